#include "control/master_password.h"

#include <crypt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "control/passwords.h"
#include "control/secure_file.h"
#include "platform/os.h"

namespace control {
namespace {

// crypt(3) settings in order of preference; both are slow, salted hashes.
constexpr const char* kHashPrefixes[] = {"$y$", "$6$"};

std::string CryptWith(std::string_view password, const char* setting) {
  // crypt_data is large (tens of KB): keep it off the stack.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string phrase(password);
  const char* hashed = crypt_r(phrase.c_str(), setting, data.get());
  // Failure is reported as null or as a string starting with "*".
  if (hashed == nullptr || hashed[0] == '*') return std::string();
  return hashed;
}

// Compares without stopping at the first difference.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string KeyPrefix() { return std::string(kMasterPasswordKey) + "="; }

}  // namespace

std::string HashPassword(std::string_view password) {
  for (const char* prefix : kHashPrefixes) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source asks the library for the system's own randomness.
    if (crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting) == nullptr) continue;
    std::string hash = CryptWith(password, setting);
    if (!hash.empty()) return hash;
  }
  return std::string();
}

bool PasswordMatchesHash(std::string_view password, const std::string& hash) {
  if (hash.empty() || hash[0] != '$') return false;
  const std::string computed = CryptWith(password, hash.c_str());
  return !computed.empty() && SameText(computed, hash);
}

std::optional<std::string> ReadMasterPasswordHash(const std::string& settings_path) {
  const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(settings_path);
  if (!lines) {
    struct stat info;
    if (stat(settings_path.c_str(), &info) != 0 && errno == ENOENT) {
      return std::string(kDefaultMasterPasswordHash);
    }
    return std::nullopt;
  }
  const std::string prefix = KeyPrefix();
  for (const std::string& line : *lines) {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size()) {
      return line.substr(prefix.size());
    }
  }
  return std::nullopt;
}

MasterPasswordState MasterPasswordStateOf(const std::string& settings_path) {
  struct stat info;
  if (lstat(settings_path.c_str(), &info) != 0 && errno == ENOENT) {
    return MasterPasswordState::kBuiltIn;
  }
  const std::optional<std::string> hash = ReadMasterPasswordHash(settings_path);
  return hash && !hash->empty() && (*hash)[0] == '$' ? MasterPasswordState::kSet
                                                     : MasterPasswordState::kDamaged;
}

bool IsMasterPassword(std::string_view typed, const std::string& settings_path) {
  const std::optional<std::string> hash = ReadMasterPasswordHash(settings_path);
  return hash && PasswordMatchesHash(typed, *hash);
}

bool WriteMasterPasswordHash(const std::string& settings_path, const std::string& hash) {
  const std::string prefix = KeyPrefix();
  std::string content;
  bool replaced = false;
  if (const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(settings_path)) {
    for (const std::string& line : *lines) {
      if (line.compare(0, prefix.size(), prefix) == 0) {
        if (replaced) continue;
        content += prefix + hash + "\r\n";
        replaced = true;
      } else {
        content += line + "\r\n";
      }
    }
  }
  if (!replaced) content += prefix + hash + "\r\n";
  return WriteFileAtomically(settings_path, content);
}

int SetMasterPassword(const std::string& settings_path,
                      const std::function<std::optional<std::string>(const char*)>& ask,
                      std::ostream& out) {
  const std::optional<std::string> first = ask("New master password: ");
  if (!first) {
    out << "Nothing changed.\n";
    return 1;
  }
  // The login upper-cases what is typed and compares at most 10
  // characters, so only such a password could ever be matched.
  const std::string password = UpperCasePassword(*first);
  if (password.empty()) {
    out << "The master password cannot be empty; nothing changed.\n";
    return 1;
  }
  if (password.size() > kPasswordMaxLength) {
    out << "The master password can have at most 10 characters; nothing changed.\n";
    return 1;
  }
  for (char ch : password) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 32 || code == 127) {
      out << "The master password cannot hold control characters; nothing changed.\n";
      return 1;
    }
  }
  const std::optional<std::string> second = ask("Type it again: ");
  if (!second || UpperCasePassword(*second) != password) {
    out << "The two entries differ; nothing changed.\n";
    return 1;
  }
  const std::string hash = HashPassword(password);
  if (hash.empty()) {
    out << "The password could not be hashed; nothing changed.\n";
    return 1;
  }
  if (!WriteMasterPasswordHash(settings_path, hash)) {
    out << "Cannot write " << settings_path << ": " << std::strerror(errno) << "; nothing changed.\n";
    return 1;
  }
  out << "The master password is changed (stored as a hash in " << settings_path << ").\n";
  return 0;
}

}  // namespace control
