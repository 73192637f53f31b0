// KELB3.TDY: one line holding the working date "MM/DD/YY", ended by CR LF.
// Readers take at most 20 characters of the first line; a file that cannot
// be opened means "01/01/80".
#include "common/date.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "platform/console.h"
#include "platform/os.h"

namespace common {
namespace {

constexpr int kQuestionRow = 13;
constexpr int kEntryRow = 16;
constexpr int kMessageRow = 25;
constexpr int kDialogColumn = 17;
constexpr int kAnswerColumn = 65;
constexpr char kDateMask[] = "Enter the proper date: (eg. MM/DD/YY) &&/&&/&&";

// Two characters of a date text, safe on a short or damaged one.
std::string DatePart(const std::string& date, std::size_t start) {
  return start < date.size() ? date.substr(start, 2) : std::string();
}

// A two-digit part as a number; -1 when it is not two digits.
int PartNumber(const std::string& part) {
  if (part.size() != 2 || !std::isdigit(static_cast<unsigned char>(part[0])) ||
      !std::isdigit(static_cast<unsigned char>(part[1]))) {
    return -1;
  }
  return (part[0] - '0') * 10 + (part[1] - '0');
}

// Shows the date and reads keys until "Y" or "N". Right after a refused
// date the operator, who has just typed one, naturally presses Enter to try
// again: then Enter counts as "N" and opens the date field at once.
char AskDateIsCorrect(const std::string& date, std::uint8_t regular, std::uint8_t entered,
                      bool after_refusal) {
  screen::WriteAt(kDialogColumn, kQuestionRow,
                  "Is this the correct date ? " + DatePart(date, 0) + "/" + DatePart(date, 3) +
                      "/" + DatePart(date, 6),
                  regular);
  screen::ShowCursor();
  while (true) {
    screen::WriteAt(kAnswerColumn, kQuestionRow, " ", entered);
    screen::GotoXY(kAnswerColumn, kQuestionRow);
    const platform::Key key = screen::ReadKey();
    const char answer = static_cast<char>(std::toupper(key.ch));
    if (answer == 'Y' || answer == 'N') return answer;
    if (after_refusal && key.scan == platform::kScanEnter) return 'N';
  }
}

// The date field: the typed month, day and year as one string of six
// characters (shorter when the field was left untouched).
std::string AskForDate(std::uint8_t regular, std::uint8_t entered) {
  std::string typed;
  int last_key = 0;
  int cursor_position = 0;
  screen::EditField('W', kDialogColumn, kEntryRow, kMessageRow, regular, entered, last_key,
                    cursor_position, typed, kDateMask);
  screen::EditField('R', kDialogColumn, kEntryRow, kMessageRow, regular, entered, last_key,
                    cursor_position, typed, kDateMask);
  // Esc abandons the field: whatever was typed, the date is empty and so
  // refused.
  if (last_key == platform::kScanEsc) return std::string();
  return typed;
}

}  // namespace

std::string& WorkingDate() {
  static std::string date = kDefaultWorkingDate;
  return date;
}

bool IsLeapYear(int year) {
  if (year % 4 != 0 || year % 4000 == 0) return false;
  if (year % 100 == 0) return year % 400 == 0;
  return true;
}

bool IsValidDate(int month, int day, int two_digit_year) {
  const int year = 1900 + two_digit_year;
  if (year < 1600 || year > 3999) return false;
  if (month < 1 || month > 12) return false;
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last_day = kDaysInMonth[month - 1];
  if (month == 2 && IsLeapYear(year)) last_day = 29;
  return day >= 1 && day <= last_day;
}

std::string ReadDateFile(const std::string& path) {
  std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
  if (!lines) return kDefaultWorkingDate;
  if (lines->empty()) return "";
  return lines->front().substr(0, kWorkingDateMaxLength);
}

void WriteDateFile(const std::string& path, const std::string& date) {
  errno = 0;
  if (!platform::WriteTextLines(path, {date})) {
    platform::RuntimeError(errno != 0 ? platform::PcErrorFromErrno(errno) : 5, kDateFileName);
  }
}

void ReadWorkingDate() {
  WorkingDate() = ReadDateFile(platform::ResolveName(kDateFileName));
}

std::string ClockDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  return text;
}

void ConfirmDate(bool from_clock) {
  const std::uint8_t regular = Colors().Regular();
  const std::uint8_t entered = Colors().Entered();
  bool after_refusal = false;
  while (true) {
    // Every start, and every start over after a bad date, takes the
    // starting date afresh.
    std::string date;
    if (from_clock) {
      date = ClockDate();
    } else {
      ReadWorkingDate();
      date = WorkingDate();
    }
    bool start_over = false;
    while (!start_over) {
      const char answer = AskDateIsCorrect(date, regular, entered, after_refusal);
      after_refusal = false;
      screen::ClearToEndOfLine(20, 18, regular);
      if (answer == 'Y') {
        screen::HideCursor();
        for (int row : {kQuestionRow, kEntryRow, kMessageRow}) {
          screen::ClearToEndOfLine(kDialogColumn, row, regular);
        }
        WorkingDate() = date.substr(0, kWorkingDateMaxLength);
        WriteDateFile(platform::ResolveName(kDateFileName), WorkingDate());
        return;
      }
      const std::string typed = AskForDate(regular, entered);
      const std::string month = DatePart(typed, 0);
      const std::string day = DatePart(typed, 2);
      const std::string year = DatePart(typed, 4);
      screen::ClearToEndOfLine(kDialogColumn, kEntryRow, regular);
      const int year_number = PartNumber(year);
      if (year_number >= 0 && IsValidDate(PartNumber(month), PartNumber(day), year_number)) {
        date = month + "/" + day + "/" + year;
      } else {
        screen::ErrorTone();
        screen::WriteAt(kDialogColumn, kEntryRow, "Improper date entered start over again",
                        regular);
        start_over = true;
        after_refusal = true;
      }
    }
  }
}

}  // namespace common
