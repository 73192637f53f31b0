#include "control/login.h"

#include <cstdint>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "control/master_password.h"
#include "platform/console.h"

namespace control {
namespace {

constexpr int kPromptRow = 14;
constexpr int kQuestionRow = 11;
constexpr int kMessageRow = 25;
constexpr int kBellPauseMs = 350;
constexpr int kWrongPasswordLimit = 3;

std::uint8_t Regular() { return common::Colors().Regular(); }

void ThreeBells() {
  for (int i = 0; i < 3; ++i) {
    platform::Bell();
    platform::Delay(kBellPauseMs);
  }
}

void ClearRows(int first, int last) {
  for (int row = first; row <= last; ++row) screen::ClearToEndOfLine(1, row, Regular());
}

// Step 1: the stored passwords, or, when the list is missing, the warning
// and a new empty list.
StoredPasswords LoadPasswords(const std::string& password_file) {
  if (std::optional<StoredPasswords> stored = ReadPasswordFile(password_file)) return *stored;
  screen::WriteAt(18, kPromptRow, "Password list not found, enter the MASTER PASSWORD", Regular());
  ThreeBells();
  screen::ClearToEndOfLine(18, kPromptRow, Regular());
  screen::WriteAt(35, kPromptRow, "Wait", Regular());
  platform::Present();
  CreateEmptyPasswordFile(password_file);
  return StoredPasswords{};
}

// Step 2: keys up to Enter, nothing echoed, every character upper-cased;
// there is no editing, so Backspace is a character like any other.
std::string ReadPassword() {
  screen::WriteAt(10, kPromptRow, "Please enter the proper PASSWORD and press the Return Key.",
                  Regular());
  std::string typed;
  while (true) {
    const platform::Key key = screen::ReadKey();
    if (key.scan == platform::kScanEnter) return typed;
    if (typed.size() < kPasswordMaxLength) typed += static_cast<char>(UpperCaseCharacter(key.ch));
  }
}

// Step 4: level 3 first, so a password stored for several levels gives the
// highest; an empty stored password never matches a typed one.
int MatchLevel(const std::string& typed, const StoredPasswords& stored, const LoginFiles& files) {
  for (int level = 3; level >= 1; --level) {
    const std::string& password = stored[static_cast<std::size_t>(level - 1)];
    if (!password.empty() && password == typed) return level;
  }
  return IsMasterPassword(typed, files.settings_file) ? kMasterLevel : kLoginFailed;
}

// Leading and trailing blanks and control characters go; at most 10 stay.
std::string CleanEnteredPassword(const std::string& value) {
  auto is_trimmed = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
  std::size_t first = 0;
  std::size_t last = value.size();
  while (first < last && is_trimmed(value[first])) ++first;
  while (last > first && is_trimmed(value[last - 1])) --last;
  // The field forces only a to z to capitals; the login also raises the
  // accented letters, so the list must hold them raised too.
  return UpperCasePassword(value.substr(first, last - first)).substr(0, kPasswordMaxLength);
}

}  // namespace

LoginFiles LoginFilesIn(const std::string& directory) {
  return LoginFiles{directory + kPasswordFileName, directory + kSettingsFileName};
}

int Login(const LoginFiles& files, int& wrong_password_count) {
  const StoredPasswords stored = LoadPasswords(files.password_file);
  int level = kLoginFailed;
  while (level == kLoginFailed) {
    const std::string typed = ReadPassword();
    if (typed.empty()) {
      platform::Bell();
      continue;
    }
    level = MatchLevel(typed, stored, files);
    if (level != kLoginFailed) break;
    screen::ClearToEndOfLine(10, kPromptRow, Regular());
    screen::WriteAt(20, kPromptRow, "Please Enter the Right Password!", Regular());
    ThreeBells();
    screen::ClearToEndOfLine(10, kPromptRow, Regular());
    ++wrong_password_count;
    if (wrong_password_count >= kWrongPasswordLimit) {
      screen::HideCursor();
      ClearRows(11, 25);
      return kLoginFailed;
    }
  }
  if (level == kMasterLevel) {
    screen::WriteAt(20, kQuestionRow, "Do you wish to change the passwords? ", Regular());
    const platform::Key answer = screen::ReadKey();
    if (answer.ch == 'Y' || answer.ch == 'y') ChangePasswords(files.password_file);
  }
  screen::HideCursor();
  ClearRows(11, 25);
  return level;
}

void ChangePasswords(const std::string& password_file) {
  StoredPasswords entered;
  screen::ClearToEndOfLine(20, kQuestionRow, Regular());
  screen::ClearToEndOfLine(10, kPromptRow, Regular());
  screen::ShowCursor();
  const common::ColorScheme& colors = common::Colors();
  static constexpr const char* kMasks[] = {
      "Enter Password for level 1 >>>>>>>>>>",
      "Enter Password for level 2 >>>>>>>>>>",
      "Enter Password for level 3 >>>>>>>>>>",
  };
  while (true) {
    for (std::size_t level = 0; level < entered.size(); ++level) {
      const int row = 13 + 2 * static_cast<int>(level);
      int last_key = 0;
      int cursor_position = 0;
      std::string value = entered[level];
      screen::EditField('W', 20, row, kMessageRow, colors.Regular(), colors.Entered(), last_key,
                        cursor_position, value, kMasks[level]);
      screen::EditField('C', 20, row, kMessageRow, colors.Regular(), colors.Entered(), last_key,
                        cursor_position, value, kMasks[level]);
      entered[level] = CleanEnteredPassword(value);
    }
    if (!entered[0].empty() && !entered[1].empty() && !entered[2].empty()) break;
    platform::Bell();
    screen::WriteAt(24, kQuestionRow, "You must enter three passwords", Regular());
  }
  screen::HideCursor();
  WritePasswordFile(password_file, entered);
}

}  // namespace control
