// The working date ("MM/DD/YY", two-digit years in the 1900s) that stamps
// every payroll step: its validity rule, the one-line file KELB3.TDY in the
// current directory, and the dialog that confirms or changes it. Used by
// KELB3 after login and from the menus of KELB3 and KELBWORK.
#ifndef COMMON_DATE_H_
#define COMMON_DATE_H_

#include <string>
#include <string_view>

namespace common {

inline constexpr char kDefaultWorkingDate[] = "01/01/80";
inline constexpr char kDateFileName[] = "KELB3.TDY";
inline constexpr std::size_t kWorkingDateMaxLength = 20;

// The program's working date (at most 20 characters); "01/01/80" until read.
std::string& WorkingDate();

// Gregorian leap years as this system counts them: divisible by 4 and not by
// 4000, and when divisible by 100 also by 400.
bool IsLeapYear(int year);
// True when month/day/two-digit year is a real date; the year is 1900 + Y and
// must lie in 1600..3999.
bool IsValidDate(int month, int day, int two_digit_year);

// The working date held in a date file's lines: the first line cut to 20
// characters, "01/01/80" when the file is missing.
std::string ReadDateFile(const std::string& path);
// Writes `date` as the one line of the file (created or replaced). A file
// that cannot be created stops the program with the run-time error report.
void WriteDateFile(const std::string& path, const std::string& date);

// Sets WorkingDate() from KELB3.TDY in the current directory.
void ReadWorkingDate();

// Today's date from the computer's clock as "MM/DD/YY".
std::string ClockDate();

// The confirmation dialog on rows 13, 16 and 25: "Is this the correct date ?"
// until "Y"; "N" asks for a new date. Starts from ClockDate() when
// `from_clock`, otherwise from the stored date. On return WorkingDate() is
// confirmed and written to KELB3.TDY in the current directory.
void ConfirmDate(bool from_clock);

}  // namespace common

#endif  // COMMON_DATE_H_
