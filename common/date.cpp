// KELB3.TDY: one line holding the working date "MM/DD/YY", ended by CR LF.
// Readers take at most 20 characters of the first line; a file that cannot
// be opened means "01/01/80".
#include "common/date.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/os.h"

namespace common {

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

}  // namespace common
