#include "control/master_password.h"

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

std::string KeyPrefix() { return std::string(kMasterPasswordKey) + "="; }

}  // namespace

MasterPasswordState MasterPasswordStateOf(const std::string& settings_path) {
  struct stat info;
  if (lstat(settings_path.c_str(), &info) != 0 && errno == ENOENT) {
    return MasterPasswordState::kBuiltIn;
  }
  const std::optional<std::string> hash = ReadMasterPasswordHash(settings_path);
  return hash && !hash->empty() && (*hash)[0] == '$' ? MasterPasswordState::kSet
                                                     : MasterPasswordState::kDamaged;
}

bool WriteMasterPasswordHash(const std::string& settings_path, const std::string& hash) {
  const std::string prefix = KeyPrefix();
  std::string content;
  bool replaced = false;
  if (const std::optional<std::vector<std::string>> lines =
          platform::ReadTextLines(settings_path)) {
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
    out << "Cannot write " << settings_path << ": " << std::strerror(errno)
        << "; nothing changed.\n";
    return 1;
  }
  out << "The master password is changed (stored as a hash in " << settings_path << ").\n";
  return 0;
}

}  // namespace control
