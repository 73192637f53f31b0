#include "reports/stubs.h"

#include <algorithm>
#include <array>

#include "payroll_run/calculation/pay_calculation.h"
#include "reports/figures.h"
#include "reports/report_builders.h"

namespace reports {
namespace {

using payroll::EmployeeRecord;

std::string Pad(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return text;
}
std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string Money(double dollars) { return FormatMoney(ToCents(dollars), true); }

// The columns of a half: a label, then this period wide enough for the
// gross of six "######.##" earnings with separators ("5,999,999.94"), then
// the year to date for totals of up to 11 digits ("999,999,999.99"). A blank
// stands before each column even if a figure should overflow it.
constexpr std::size_t kLabelWidth = 16;
constexpr std::size_t kCurrentWidth = 12;
constexpr std::size_t kYearWidth = 14;
constexpr std::size_t kHalfWidth = kLabelWidth + 1 + kCurrentWidth + 1 + kYearWidth;
constexpr std::size_t kRightHalf = kHalfWidth + 2;
static_assert(kRightHalf + kHalfWidth == static_cast<std::size_t>(kStubWidth));

// A line of one of the two halves: label and two right-aligned columns.
std::string HalfLine(const std::string& label, const std::string& current,
                     const std::string& year) {
  return Pad(label, kLabelWidth) + " " + Right(current, kCurrentWidth) + " " +
         Right(year, kYearWidth);
}

// A figure line: label, this period, year to date.
std::string FigureLine(const std::string& label, double current, double year) {
  return HalfLine(label, Money(current), Money(year));
}

// Two halves side by side, two blanks between.
std::vector<std::string> SideBySide(const std::vector<std::string>& left,
                                    const std::vector<std::string>& right) {
  std::vector<std::string> lines;
  const std::size_t count = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string l = i < left.size() ? left[i] : "";
    const std::string r = i < right.size() ? right[i] : "";
    lines.push_back(TrimRight(Pad(l, kRightHalf) + r));
  }
  return lines;
}

Stub BuildStub(const Company& company, std::size_t index) {
  const EmployeeRecord& record = company.employees[index];
  const payroll::EmployerRecord& employer = company.employer;
  const bool posted = company.period_posted;
  auto ytd = [&](const payroll::PeriodTotals& totals) { return YearToDate(totals, posted); };

  Stub stub;
  const std::string city_line = TrimRight(employer.EmployerCity.str()) + ", " +
                                TrimRight(employer.EmployerState.str()) + " " +
                                TrimRight(employer.EmployerZip.str());
  const std::string period = PayPeriodName(record.PayPeriods) + " pay period ending " + company.working_date;
  stub.push_back(TrimRight(Pad(TrimRight(employer.EmployerName.str()), kRightHalf) + "PAY STUB"));
  stub.push_back(TrimRight(Pad(TrimRight(employer.EmployerStreet.str()), kRightHalf) + "Employee " +
                           TrimRight(record.EmployeeNo.str())));
  stub.push_back(TrimRight(Pad(city_line, kRightHalf) + DisplayName(record)));
  stub.push_back(period);
  stub.push_back(std::string(kStubWidth, '-'));

  const std::string figure_heading = HalfLine("", "Current", "YTD");
  const double net_current = payroll::NetPayOf(record);
  const double net_year = posted ? double(record.NetPay.YTD) : double(record.NetPay.YTD) + net_current;

  if (IsNonEmployee(record)) {
    const double current = -double(record.DeductionsCurrent[5]);
    const double year = -(posted ? double(record.DeductionsYTD[5])
                                 : double(record.DeductionsYTD[5]) + double(record.DeductionsCurrent[5]));
    stub.push_back(figure_heading);
    stub.push_back(FigureLine("Non-employee pay", current, year));
  } else {
    std::vector<std::string> left = {HalfLine("Hours", "Current", "Rate")};
    auto hours_line = [&](const char* label, double hours, const std::string& rate) {
      left.push_back(HalfLine(label, FormatHours(ToThousandths(hours)), rate));
    };
    hours_line("Regular", record.RegularHours.Current,
               FormatRate(ToTenThousandths(record.PayRate)));
    hours_line("Overtime one", record.OvertimeOneHours.Current,
               FormatRate(ToTenThousandths(record.OvertimeRateOne)));
    hours_line("Overtime two", record.OvertimeTwoHours.Current,
               FormatRate(ToTenThousandths(record.RateTwo)));
    hours_line("Vacation", record.VacationHours.Current, "");
    left.push_back("");
    left.push_back(HalfLine("Taxes", "Current", "YTD"));
    const std::array<std::pair<const char*, const payroll::PeriodTotals*>, 6> taxes = {{
        {"Federal", &record.FedTax}, {"FICA", &record.FicaTax}, {"Medicare", &record.MedicareTax},
        {"State", &record.StateTax}, {"Local", &record.LocalTax}, {"SDI", &record.SdiTax}}};
    for (const auto& [label, totals] : taxes) left.push_back(FigureLine(label, totals->Current, ytd(*totals)));

    std::vector<std::string> right = {HalfLine("Earnings", "Current", "YTD")};
    const std::array<std::pair<const char*, const payroll::PeriodTotals*>, 6> earnings = {{
        {"Regular pay", &record.RegularPay}, {"Vacation pay", &record.VacationPay},
        {"Bonus", &record.BonusPay}, {"Commission", &record.CommissionPay},
        {"Reported tips", &record.ReportedTips}, {"Collected tips", &record.CollectedTips}}};
    double gross_year = 0.0;
    for (const auto& [label, totals] : earnings) {
      right.push_back(FigureLine(label, totals->Current, ytd(*totals)));
      gross_year += ToCents(ytd(*totals)) / 100.0;
    }
    right.push_back(FigureLine("Gross pay", payroll::TaxableGross(record), gross_year));
    // Pre-tax deductions make the income-tax wage smaller than the gross:
    // then it is shown too.
    if (index < company.companions.size()) {
      const payroll::PeriodTotals& taxable = company.companions[index].FederalWages;
      if (ToCents(taxable.Current) != ToCents(payroll::TaxableGross(record)) ||
          ToCents(ytd(taxable)) != ToCents(gross_year)) {
        right.push_back(FigureLine("Taxable wages", taxable.Current, ytd(taxable)));
      }
    }
    right.push_back(HalfLine("Deductions", "Current", "YTD"));
    for (int i = 0; i < 6; ++i) {
      const auto d = static_cast<std::size_t>(i);
      std::string label = TrimRight(employer.DeductionLabels[d].str());
      if (label.empty()) label = "Deduction " + std::to_string(i + 1);
      const double current = record.DeductionsCurrent[d];
      const double year = posted ? double(record.DeductionsYTD[d])
                                 : double(record.DeductionsYTD[d]) + double(record.DeductionsCurrent[d]);
      right.push_back(FigureLine(label, current, year));
    }
    for (const std::string& line : SideBySide(left, right)) stub.push_back(line);
  }
  stub.push_back(std::string(kStubWidth, '-'));
  stub.push_back(Pad("", kRightHalf) + FigureLine("NET PAY", net_current, net_year));
  return stub;
}

}  // namespace

std::string PayPeriodName(int periods_per_year) {
  switch (periods_per_year) {
    case 52:
      return "Weekly";
    case 26:
      return "Biweekly";
    case 24:
      return "Semimonthly";
    case 12:
      return "Monthly";
    case 4:
      return "Quarterly";
    case 2:
      return "Semiannual";
    default:
      return std::to_string(periods_per_year) + " periods a year";
  }
}

std::vector<Stub> BuildStubs(const Company& company, Order order) {
  std::vector<Stub> stubs;
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsUnemployed(record) || !IsPaidInPeriod(record, company.working_date)) continue;
    stubs.push_back(BuildStub(company, index));
  }
  return stubs;
}

TextPages LayOutStubs(const std::vector<Stub>& stubs, const PageHeading& heading) {
  TextPages pages;
  pages.width = kStubWidth;
  if (stubs.empty()) {
    pages.page_starts.push_back(0);
    pages.lines = PageHeaderLines(heading, "Pay Stubs", "Pay period ending " + heading.working_date, 1, 80);
    pages.lines.push_back("No employees were paid in this period.");
    return pages;
  }
  const std::string cut_line = std::string(kStubWidth - 4, '-') + " cut";
  for (std::size_t i = 0; i < stubs.size(); ++i) {
    if (i % kStubsPerPage == 0) {
      pages.page_starts.push_back(pages.lines.size());
    } else {
      pages.lines.push_back("");
      pages.lines.push_back(cut_line);
      pages.lines.push_back("");
    }
    for (const std::string& line : stubs[i]) pages.lines.push_back(line);
  }
  return pages;
}

}  // namespace reports
