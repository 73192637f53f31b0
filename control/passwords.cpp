#include "control/passwords.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "control/secure_file.h"
#include "platform/os.h"

namespace control {

std::string Scramble(std::string_view password) {
  std::string scrambled(password);
  for (char& ch : scrambled) {
    ch = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) + kScrambleOffset));
  }
  return scrambled;
}

std::string Unscramble(std::string_view scrambled) {
  std::string password(scrambled);
  for (char& ch : password) {
    ch = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) - kScrambleOffset));
  }
  return password;
}

std::uint8_t UpperCaseCharacter(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 135: return 128;  // ç Ç
    case 129: return 154;  // ü Ü
    case 130: return 144;  // é É
    case 132: return 142;  // ä Ä
    case 134: return 143;  // å Å
    case 145: return 146;  // æ Æ
    case 148: return 153;  // ö Ö
    case 164: return 165;  // ñ Ñ
    default: return ch;
  }
}

std::string UpperCasePassword(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) ch = static_cast<char>(UpperCaseCharacter(static_cast<std::uint8_t>(ch)));
  return upper;
}

std::optional<StoredPasswords> ReadPasswordFile(const std::string& path) {
  const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
  if (!lines) {
    const int error = errno;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
    // There but not readable as a file (a folder, no permission).
    const bool known = error != 0 && error != ENOENT;
    platform::RuntimeError(platform::PcErrorFromErrno(known ? error : EACCES), kPasswordFileName);
  }
  StoredPasswords passwords;
  for (std::size_t level = 0; level < passwords.size() && level < lines->size(); ++level) {
    passwords[level] = Unscramble(std::string_view((*lines)[level]).substr(0, kPasswordMaxLength));
  }
  return passwords;
}

void WritePasswordFile(const std::string& path, const StoredPasswords& passwords) {
  std::string content;
  for (const std::string& password : passwords) content += Scramble(password) + "\r\n";
  if (!WriteFileAtomically(path, content)) {
    platform::RuntimeError(platform::PcErrorFromErrno(errno), kPasswordFileName);
  }
}

void CreateEmptyPasswordFile(const std::string& path) {
  if (!CreateEmptyPrivateFile(path)) {
    platform::RuntimeError(platform::PcErrorFromErrno(errno), kPasswordFileName);
  }
}

}  // namespace control
