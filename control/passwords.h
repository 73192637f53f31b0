// The password list KELB3.PWD: three passwords, for levels 1, 2 and 3, one a
// line, each character scrambled by adding kScrambleOffset to its code
// (modulo 256). Lines end in CR LF; an empty file or missing lines read as
// empty passwords. Used by the login of the control program.
#ifndef CONTROL_PASSWORDS_H_
#define CONTROL_PASSWORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace control {

inline constexpr char kPasswordFileName[] = "KELB3.PWD";
inline constexpr std::size_t kPasswordMaxLength = 10;

// Every character a stored password can hold is a typed, upper-cased,
// printable code (32..255 except 127). Adding 7 sends those to 39..255 and
// 0..6, so a scrambled line never holds LF (10), CR (13) or Ctrl-Z (26),
// which would cut it short when the list is read back as text.
inline constexpr std::uint8_t kScrambleOffset = 7;

std::string Scramble(std::string_view password);
std::string Unscramble(std::string_view scrambled);

// Upper case as the login sees it: a to z and the code page 437 small
// letters that have a capital (ç ü é ä å æ ö ñ).
std::uint8_t UpperCaseCharacter(std::uint8_t ch);
std::string UpperCasePassword(std::string_view text);

// The three stored passwords, unscrambled; index 0 holds level 1.
using StoredPasswords = std::array<std::string, 3>;

// Reads the list (each line cut to 10 characters). nullopt when the file
// does not exist. A file that exists but cannot be read stops the program
// with the run-time error report rather than pass for a missing one, which
// would have the login create it anew.
std::optional<StoredPasswords> ReadPasswordFile(const std::string& path);

// Writes the three passwords, scrambled, as a new list renamed over the old
// one (mode 0600). A failure stops the program with the run-time error
// report; the old list is then still whole.
void WritePasswordFile(const std::string& path, const StoredPasswords& passwords);

// Creates an empty list (mode 0600) where none exists; a failure stops the
// program with the run-time error report.
void CreateEmptyPasswordFile(const std::string& path);

}  // namespace control

#endif  // CONTROL_PASSWORDS_H_
