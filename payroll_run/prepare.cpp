#include "payroll_run/prepare.h"

#include <cstdint>

#include "common/colors.h"
#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/guarded_pass.h"
#include "payroll_data/marker_file.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"
#include "platform/os.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;

constexpr char kNoPrepareDate[] = "00/00/00";
constexpr int kMessageColumn = 23;
constexpr int kMessageRow = 13;
constexpr int kMessageShownMs = 1000;

// Every PeriodTotals field the preparation clears in all three columns.
// RegularHours is missing on purpose: its Current member keeps the hours last
// entered as the next period's starting value.
constexpr PeriodTotals EmployeeRecord::*kClearedTotals[] = {
    &EmployeeRecord::RegularPay,      &EmployeeRecord::VacationPay,
    &EmployeeRecord::BonusPay,        &EmployeeRecord::ReportedTips,
    &EmployeeRecord::CollectedTips,   &EmployeeRecord::FedTax,
    &EmployeeRecord::StateTax,        &EmployeeRecord::FicaTax,
    &EmployeeRecord::MedicareTax,     &EmployeeRecord::LocalTax,
    &EmployeeRecord::SdiTax,          &EmployeeRecord::TotalDeductions,
    &EmployeeRecord::NetPay,          &EmployeeRecord::CommissionPay,
    &EmployeeRecord::VacationHours,   &EmployeeRecord::OvertimeOneHours,
    &EmployeeRecord::OvertimeTwoHours,
};

// The number in `text` as a strict integer reader takes it: leading blanks
// skipped, an optional sign, then digits up to the end; 0 otherwise.
int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The month and the two-digit year of a date "MM/DD/YY": the month from its
// first two characters (a leading blank allowed), the year from the
// seventh and eighth, both digits. False when either is missing or not a
// month and year.
bool MonthAndYear(std::string_view date, int& month, int& year) {
  if (date.size() < 8) return false;
  month = LeadingNumber(date.substr(0, 2));
  const char tens = date[6];
  const char ones = date[7];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  year = (tens - '0') * 10 + (ones - '0');
  return month >= 1 && month <= 12;
}

int QuarterOf(int month) { return (month - 1) / 3; }

void ClearColumn(EmployeeRecord& record, store::Real PeriodTotals::*column,
                 std::array<store::Real, 6> EmployeeRecord::*deductions) {
  for (PeriodTotals EmployeeRecord::*field : kClearedTotals) (record.*field).*column = store::Real{};
  for (store::Real& amount : record.*deductions) amount = store::Real{};
}

const char* LevelMessage(int level) {
  if (level == kClearMonth) return "Clearing Month Totals";
  if (level == kClearQuarter) return "Clearing Month and Quarter Totals";
  return nullptr;
}

void ClearRowFrom(int column, int row) {
  platform::TheScreen().Fill(column, row, platform::kColumns, row, common::Colors().Regular());
}

}  // namespace

std::string MpdFileName(std::string_view work_file) {
  return payroll::MarkerFileName(work_file, payroll::kPrepareMarkerExtension);
}

LastPrepare ParseLastPrepare(const std::optional<std::string>& first_line) {
  LastPrepare last;
  if (!first_line) {  // never prepared
    last.date = kNoPrepareDate;
    last.month = 12;
    return last;
  }
  last.date = first_line->substr(0, 8);
  last.month = LeadingNumber(std::string_view(*first_line).substr(0, 2));
  return last;
}

LastPrepare ReadLastPrepare(std::string_view work_file) {
  // An existing but empty file reads as an empty first line.
  return ParseLastPrepare(
      payroll::ReadMarkerLine(work_file, payroll::kPrepareMarkerExtension, std::string::npos));
}

int LevelFor(std::string_view last_prepare_date, std::string_view working_date) {
  int last_month = 0, last_year = 0, month = 0, year = 0;
  // No earlier preparation, or a date that does not read: only the period.
  if (!MonthAndYear(last_prepare_date, last_month, last_year) ||
      !MonthAndYear(working_date, month, year)) {
    return kClearPeriod;
  }
  // Two-digit years are all in one century, so they compare as they stand.
  // A working date before the last preparation clears only the period.
  if (year != last_year) return year > last_year ? kClearQuarter : kClearPeriod;
  if (month <= last_month) return kClearPeriod;
  return QuarterOf(month) != QuarterOf(last_month) ? kClearQuarter : kClearMonth;
}

int ClearingLevel(std::string_view work_file, std::string_view working_date) {
  int level = LevelFor(ReadLastPrepare(work_file).date, working_date);
  if (const char* message = LevelMessage(level)) {
    platform::TheScreen().Write(kMessageColumn, kMessageRow, message, common::Colors().Regular());
  }
  return level;
}

std::string PrepareSummaryLine(const PrepareSummary& summary) {
  std::string line = "Prepared " + std::to_string(summary.employee_count) +
                     (summary.employee_count == 1 ? " employee" : " employees");
  if (summary.level == kClearQuarter) return line + ": month and quarter totals cleared";
  if (summary.level == kClearMonth) return line + ": month totals cleared";
  return line + ": period figures cleared";
}

void ClearForLevel(EmployeeRecord& record, int level) {
  ClearColumn(record, &PeriodTotals::Current, &EmployeeRecord::DeductionsCurrent);
  if (level >= kClearMonth) {
    record.RegularHours.MTD = store::Real{};
    ClearColumn(record, &PeriodTotals::MTD, &EmployeeRecord::DeductionsMTD);
  }
  if (level >= kClearQuarter) {
    record.RegularHours.QTD = store::Real{};
    ClearColumn(record, &PeriodTotals::QTD, &EmployeeRecord::DeductionsQTD);
  }
}

void ClearCompanionForLevel(payroll::EmployeeCompanion& companion, int level) {
  for (PeriodTotals payroll::EmployeeCompanion::*field : payroll::kCompanionTotals) {
    PeriodTotals& totals = companion.*field;
    totals.Current = store::Real{};
    if (level >= kClearMonth) totals.MTD = store::Real{};
    if (level >= kClearQuarter) totals.QTD = store::Real{};
  }
}

std::optional<PrepareSummary> PreparePeriod(std::string_view work_file,
                                            std::string_view working_date) {
  payroll::RecoverInterruptedPass(work_file);
  payroll::EmployeeFiles files;
  if (!payroll::OpenEmployeeFiles(files, std::string(work_file))) {
    payroll::ReportEmployeeFilesMissing();
    return std::nullopt;
  }
  PrepareSummary summary;
  summary.level = ClearingLevel(work_file, working_date);
  // All or nothing: an interrupted preparation is put back as a whole when
  // the files are next opened, and the MPD file keeps the old date.
  payroll::GuardedPass pass(work_file, payroll::PassKind::kPrepare, working_date, files.data);
  // The companions, where the company has them, are cleared in the same pass.
  store::DataFile companions;
  const bool has_companions = payroll::OpenEmployeeCompanion(companions, work_file);
  payroll::ScanEmployees(files, [&](std::int32_t record_number, EmployeeRecord& record) {
    ClearForLevel(record, summary.level);
    store::PutRec(files.data, record_number, &record);
    payroll::EmployeeCompanion companion;
    if (has_companions && payroll::ReadEmployeeCompanion(companions, record_number,
                                                         record.EmployeeNo.str(), companion)) {
      ClearCompanionForLevel(companion, summary.level);
      payroll::WriteEmployeeCompanion(companions, record_number, companion);
    }
    ++summary.employee_count;
  });
  pass.Finish(files.data, has_companions ? &companions : nullptr);  // writes the MPD file
  if (has_companions) store::CloseFile(companions);
  // A new period: no pay of it has been kept uncalculated yet.
  if (const int error = payroll::ClearUncalculated(work_file)) {
    platform::RuntimeError(error, std::string(work_file) + "." + payroll::kUncalculatedExtension);
  }
  platform::ShowCursor(false);
  // The level's message stays long enough to be read.
  if (LevelMessage(summary.level) != nullptr) platform::Delay(kMessageShownMs);
  payroll::CloseEmployeeFiles(files);
  ClearRowFrom(kMessageColumn, kMessageRow);
  return summary;
}

bool YearTotalsLeftFromLastYear(std::string_view work_file, std::string_view working_date) {
  int last_month = 0, last_year = 0, month = 0, year = 0;
  if (!MonthAndYear(ReadLastPrepare(work_file).date, last_month, last_year) ||
      !MonthAndYear(working_date, month, year) || year <= last_year) {
    return false;
  }
  store::DataFile data;
  store::OpenFileReadOnly(data, std::string(work_file) + ".DAT", payroll::kEmployeeRecordLength);
  if (!store::StoreOk) return false;  // Prepare itself reports the missing files
  bool any = false;
  payroll::ScanEmployees(data, [&](std::int32_t, EmployeeRecord& record) {
    if (any) return;
    any = record.RegularHours.YTD != 0.0;
    for (PeriodTotals EmployeeRecord::*field : kClearedTotals) any = any || (record.*field).YTD != 0.0;
    for (const store::Real& amount : record.DeductionsYTD) any = any || amount != 0.0;
  });
  store::CloseFile(data);
  return any;
}

}  // namespace payroll_run
