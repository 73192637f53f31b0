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
constexpr int kSayPauseMs = 1500;
constexpr int kDamagedSettingsRow = 20;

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

// A new password typed blind at (column, row): nothing is shown, Backspace
// takes back the last character, Enter ends; printable characters only, at
// most 10 (the bell for more). Returned cleaned as the list stores it.
std::string ReadNewPassword(int column, int row) {
  screen::GotoXY(column, row);
  screen::ShowCursor();
  std::string typed;
  while (true) {
    const platform::Key key = screen::ReadKey();
    if (key.scan == platform::kScanEnter) break;
    if (key.scan == platform::kScanBackspace) {
      if (!typed.empty()) typed.pop_back();
    } else if (key.ch >= 32 && key.ch != 127) {
      if (typed.size() < kPasswordMaxLength) {
        typed += static_cast<char>(key.ch);
      } else {
        platform::Bell();
      }
    }
  }
  screen::HideCursor();
  return CleanEnteredPassword(typed);
}

// One question at a time on the question row.
void Say(const std::string& text) {
  screen::ClearToEndOfLine(1, kQuestionRow, Regular());
  screen::WriteAt(20, kQuestionRow, text, Regular());
}

// A new password typed twice without echo on `row` ("Enter <what>:", then
// "Type <what> again:"). Returns it, or "" when the first entry was empty;
// two entries that differ ring the bell, are said so and are asked again.
std::string AskTwice(int row, const std::string& what) {
  while (true) {
    const std::string first_prompt = "Enter " + what + ": ";
    screen::ClearToEndOfLine(1, row, Regular());
    screen::WriteAt(20, row, first_prompt, Regular());
    const std::string first = ReadNewPassword(20 + static_cast<int>(first_prompt.size()), row);
    if (first.empty()) {
      screen::ClearToEndOfLine(1, row, Regular());
      return first;
    }
    const std::string second_prompt = "Type " + what + " again: ";
    screen::ClearToEndOfLine(1, row, Regular());
    screen::WriteAt(20, row, second_prompt, Regular());
    const std::string second = ReadNewPassword(20 + static_cast<int>(second_prompt.size()), row);
    screen::ClearToEndOfLine(1, row, Regular());
    if (first == second) return first;
    platform::Bell();
    Say("The two entries differ; type it twice again.");
  }
}

// The built-in master password is the same on every installation: after a
// login with it the operator is told so and may set one at once.
void OfferToSetMasterPassword(const std::string& settings_file) {
  screen::WriteAt(20, kQuestionRow, "This is the built-in master password, the same everywhere.",
                  Regular());
  screen::WriteAt(20, kQuestionRow + 1, "Set a master password of your own now? (Y/N) ", Regular());
  const platform::Key answer = screen::ReadKey();
  ClearRows(kQuestionRow, kQuestionRow + 1);
  if (answer.ch != 'Y' && answer.ch != 'y') return;
  Say("Up to 10 characters, typed twice; nothing is shown.");
  const std::string password = AskTwice(kPromptRow, "the new master password");
  const std::string hash = password.empty() ? std::string() : HashPassword(password);
  if (password.empty()) {
    Say("Nothing typed: the built-in master password stays.");
  } else if (hash.empty() || !WriteMasterPasswordHash(settings_file, hash)) {
    platform::Bell();
    Say("It could not be stored; the built-in master password stays.");
  } else {
    Say("The new master password is set.");
  }
  platform::Delay(kSayPauseMs);
  screen::ClearToEndOfLine(1, kQuestionRow, Regular());
}

}  // namespace

LoginFiles LoginFilesIn(const std::string& directory) {
  return LoginFiles{directory + kPasswordFileName, directory + kSettingsFileName};
}

int Login(const LoginFiles& files, int& wrong_password_count) {
  const StoredPasswords stored = LoadPasswords(files.password_file);
  const MasterPasswordState master = MasterPasswordStateOf(files.settings_file);
  if (master == MasterPasswordState::kDamaged) {
    // The master password is refused; the operator must know why and how
    // to mend it, for without a list it is the only way in.
    screen::WriteAt(1, kDamagedSettingsRow,
                    " The settings file KELB3.CFG is damaged: the master password is refused.",
                    Regular());
    screen::WriteAt(
        1, kDamagedSettingsRow + 1,
        " To set it again run KELB3 --set-master-password (a folder KELB3.CFG:", Regular());
    screen::WriteAt(1, kDamagedSettingsRow + 2,
                    " move it away first; without KELB3.CFG the built-in one applies).", Regular());
  }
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
  if (level == kMasterLevel && master == MasterPasswordState::kBuiltIn) {
    OfferToSetMasterPassword(files.settings_file);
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
  // Each password typed twice and never shown: a secret on the screen is
  // one more person who knows it.
  for (std::size_t level = 0; level < entered.size(); ++level) {
    const int row = 13 + 2 * static_cast<int>(level);
    const std::string what = "Password for level " + std::to_string(level + 1);
    while (entered[level].empty()) {
      entered[level] = AskTwice(row, what);
      if (entered[level].empty()) {
        platform::Bell();
        Say("You must enter three passwords");
      }
    }
    screen::ClearToEndOfLine(1, kQuestionRow, Regular());
    screen::WriteAt(20, row, what + " entered.", Regular());
  }
  screen::HideCursor();
  WritePasswordFile(password_file, entered);
}

}  // namespace control
