#include "payroll_run/posting.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/colors.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/marker_file.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/round_to_cents.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;
using store::Real;

constexpr char kNoPostingDate[] = "00/00/00";
constexpr int kQuestionColumn = 4;
constexpr int kQuestionRow = 13;
constexpr int kProgressColumn = 25;
constexpr int kProgressRow = 12;
constexpr int kClosingRow = 13;
constexpr int kClosingWidth = 49;
constexpr int kClosingLinesShownMs = 1000;
// The progress line reaches the terminal at most this often: presenting it
// for every employee cost more than the posting itself.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Money: every sum is rounded to whole cents.
constexpr PeriodTotals EmployeeRecord::*kMoneyTotals[] = {
    &EmployeeRecord::RegularPay,    &EmployeeRecord::VacationPay,  &EmployeeRecord::BonusPay,
    &EmployeeRecord::ReportedTips,  &EmployeeRecord::CollectedTips, &EmployeeRecord::FedTax,
    &EmployeeRecord::StateTax,      &EmployeeRecord::FicaTax,      &EmployeeRecord::MedicareTax,
    &EmployeeRecord::LocalTax,      &EmployeeRecord::SdiTax,       &EmployeeRecord::TotalDeductions,
    &EmployeeRecord::NetPay,        &EmployeeRecord::CommissionPay,
};
// Hours keep their thousandths: sums are not rounded.
constexpr PeriodTotals EmployeeRecord::*kHourTotals[] = {
    &EmployeeRecord::RegularHours,     &EmployeeRecord::VacationHours,
    &EmployeeRecord::OvertimeOneHours, &EmployeeRecord::OvertimeTwoHours,
};

// RoundToCents, with a shortcut for the usual posting sum. RoundToCents
// first takes the exact decimal expansion to 11 significant digits, which
// below $10,000,000 moves the value by at most 0.005 cents; so unless the
// hundredths lie within 0.01 of a half cent, both roundings land on the
// nearest cent, and that is computed directly. Posting rounds sixty sums per
// employee, and the decimal expansion would be most of its time.
double RoundSumToCents(double sum) {
  const double cents = std::fabs(sum) * 100.0;
  if (cents < 1e9) {
    const double whole = std::floor(cents);
    const double fraction = cents - whole;
    if (std::fabs(fraction - 0.5) > 0.01) {
      const double rounded = fraction > 0.5 ? whole + 1.0 : whole;
      if (rounded == 0.0) return 0.0;
      return (sum < 0 ? -1.0 : 1.0) * (rounded / 100.0);
    }
  }
  return payroll::RoundToCents(sum);
}

// Adds each Current figure into one total column (MTD, QTD or YTD).
void PostColumn(EmployeeRecord& record, Real PeriodTotals::*column,
                std::array<Real, 6> EmployeeRecord::*deductions) {
  for (PeriodTotals EmployeeRecord::*field : kMoneyTotals) {
    PeriodTotals& totals = record.*field;
    totals.*column = RoundSumToCents(double(totals.*column) + double(totals.Current));
  }
  for (std::size_t i = 0; i < record.DeductionsCurrent.size(); ++i) {
    Real& total = (record.*deductions)[i];
    total = RoundSumToCents(double(total) + double(record.DeductionsCurrent[i]));
  }
  for (PeriodTotals EmployeeRecord::*field : kHourTotals) {
    PeriodTotals& totals = record.*field;
    totals.*column = double(totals.*column) + double(totals.Current);
  }
}

void ClearRowFrom(int column, int row) {
  platform::TheScreen().Fill(column, row, platform::kColumns, row, common::Colors().Regular());
}

void WriteRegular(int column, int row, std::string_view text) {
  platform::TheScreen().Write(column, row, text, common::Colors().Regular());
}

}  // namespace

std::string AddMarkerFileName(std::string_view work_file) {
  return payroll::MarkerFileName(work_file, payroll::kPostingMarkerExtension);
}

std::string ReadAddMarker(std::string_view work_file) {
  return payroll::ReadMarkerLine(work_file, payroll::kPostingMarkerExtension, 8)
      .value_or(kNoPostingDate);
}

bool AskAddAgain(std::string_view work_file, std::string_view working_date) {
  if (ReadAddMarker(work_file) != working_date) return true;
  platform::ErrorTone();
  WriteRegular(kQuestionColumn, kQuestionRow,
               "It appears the totals were already added today do you want to ADD again?");
  platform::Key key = platform::ReadKey();
  bool again = std::toupper(key.ch) == 'Y';
  ClearRowFrom(kQuestionColumn, kQuestionRow);
  return again;
}

void PostCompanion(payroll::EmployeeCompanion& companion) {
  for (PeriodTotals payroll::EmployeeCompanion::*field : payroll::kCompanionTotals) {
    PeriodTotals& totals = companion.*field;
    for (Real PeriodTotals::*column :
         {&PeriodTotals::MTD, &PeriodTotals::QTD, &PeriodTotals::YTD}) {
      totals.*column = RoundSumToCents(double(totals.*column) + double(totals.Current));
    }
  }
}

void PostRecord(EmployeeRecord& record) {
  PostColumn(record, &PeriodTotals::MTD, &EmployeeRecord::DeductionsMTD);
  PostColumn(record, &PeriodTotals::QTD, &EmployeeRecord::DeductionsQTD);
  PostColumn(record, &PeriodTotals::YTD, &EmployeeRecord::DeductionsYTD);
}

int PostPeriod(store::DataFile& employee_data, store::DataFile* companions) {
  using Clock = std::chrono::steady_clock;
  int employee_count = 0;
  // The first employee is shown at once, later ones when the interval has
  // passed since the screen was last shown.
  Clock::time_point next_present = Clock::now();
  payroll::ScanEmployees(employee_data, [&](std::int32_t record_number, EmployeeRecord& record) {
    WriteRegular(kProgressColumn, kProgressRow, "Working on employee " + record.EmployeeNo.str());
    const Clock::time_point now = Clock::now();
    if (now >= next_present) {
      platform::Present();
      next_present = now + kProgressInterval;
    }
    PostRecord(record);
    store::PutRec(employee_data, record_number, &record);
    payroll::EmployeeCompanion companion;
    if (companions != nullptr &&
        payroll::ReadEmployeeCompanion(*companions, record_number, record.EmployeeNo.str(),
                                       companion)) {
      PostCompanion(companion);
      payroll::WriteEmployeeCompanion(*companions, record_number, companion);
    }
    ++employee_count;
  });
  const std::string blanks(kClosingWidth, ' ');
  WriteRegular(kProgressColumn, kProgressRow, "Finished adding the totals." + std::string(22, ' '));
  WriteRegular(kProgressColumn, kClosingRow, "Cleaning and closing files.");
  // Long enough to be read before they are blanked.
  platform::Delay(kClosingLinesShownMs);
  WriteRegular(kProgressColumn, kProgressRow, blanks);
  WriteRegular(kProgressColumn, kClosingRow, blanks);
  return employee_count;
}

std::string PostingSummaryLine(int employee_count, std::string_view working_date) {
  return "Posted " + std::to_string(employee_count) +
         (employee_count == 1 ? " employee" : " employees") + " for " + std::string(working_date);
}

void WriteAddMarker(std::string_view work_file, std::string_view working_date) {
  payroll::WriteMarkerFile(work_file, payroll::kPostingMarkerExtension,
                           {std::string(working_date)});
}

}  // namespace payroll_run
