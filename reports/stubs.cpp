#include "reports/stubs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "payroll_data/employee_details.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/calculation/round_to_cents.h"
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
std::string Money(Cents cents) { return FormatMoney(cents, true); }

// The stub is a header of two halves (the employer and the pay date and
// period on the left, the employee and the address on the right), the
// earnings across the whole width, then the taxes and the deductions side
// by side, then the net pay. A blank stands before each column even if a
// figure should overflow it.
constexpr std::size_t kHalf = 44;
constexpr std::size_t kRightHalf = kHalf + 2;

// Earnings: label, hours, rate, this period, year-to-date hours, year to
// date. This period is wide enough for the gross of six "######.##"
// earnings with separators ("5,999,999.94"), year to date for totals of up
// to 11 digits ("999,999,999.99").
constexpr std::size_t kEarningLabel = 16;
constexpr std::size_t kHoursWidth = 11;
constexpr std::size_t kRateWidth = 11;
constexpr std::size_t kCurrentWidth = 12;
constexpr std::size_t kYearWidth = 14;
constexpr std::size_t kEarningWidth = kEarningLabel + 1 + kHoursWidth + 1 + kRateWidth + 1 +
                                      kCurrentWidth + 1 + kHoursWidth + 1 + kYearWidth;
static_assert(kEarningWidth <= static_cast<std::size_t>(kStubWidth));

// Taxes (left) and deductions (right, under the employer's full labels of
// up to 25 characters). A deduction of the period is one "######.##" amount.
constexpr std::size_t kTaxLabel = 8;
constexpr std::size_t kTaxWidth = kTaxLabel + 1 + kCurrentWidth + 1 + kYearWidth;
constexpr std::size_t kDeductionLabel = 25;
constexpr std::size_t kDeductionCurrent = 11;
constexpr std::size_t kDeductionsAt = kTaxWidth + 2;
static_assert(kDeductionsAt + kDeductionLabel + 1 + kDeductionCurrent + 1 + kYearWidth ==
              static_cast<std::size_t>(kStubWidth));

// One earnings line; a figure left out is printed blank.
struct EarningLine {
  std::string label;
  std::optional<Thousandths> hours;
  std::optional<TenThousandths> rate;
  Cents current = 0;
  std::optional<Thousandths> year_hours;
  std::optional<Cents> year;
  bool IsZero() const {
    return hours.value_or(0) == 0 && current == 0 && year_hours.value_or(0) == 0 &&
           year.value_or(0) == 0;
  }
};

// A line of figures with this period and the year to date.
struct FigureLine {
  std::string label;
  Cents current = 0;
  Cents year = 0;
};

// Everything a stub shows of one employee, in whole cents, hours in
// thousandths and rates in ten-thousandths: the text lines and the CSV row
// are both made from it.
struct StubFigures {
  std::string pay_date;      // the working date
  std::string period_start;  // empty when the frequency has no span
  std::string period_name;   // "Weekly", ...
  payroll::EmployeeAddress address;
  // Regular (or salary, draw), overtime one, overtime two, vacation.
  std::array<EarningLine, 4> paid_time;
  std::array<bool, 4> paid_time_shown{};
  // The part of the regular or vacation pay that is not hours x rate (pay
  // typed in by hand, or changed after the calculation), so that the
  // lines still add up to the gross.
  EarningLine other_regular;
  EarningLine other_vacation;
  std::array<FigureLine, 4> extras;  // bonus, commission, reported tips, collected tips
  FigureLine gross;
  std::optional<FigureLine> non_employee;
  std::array<FigureLine, 6> taxes;
  std::array<FigureLine, 6> deductions;
  FigureLine net;
};

// A date "MM/DD/YY" (years 80..99 are 19YY, the others 20YY).
std::optional<std::chrono::year_month_day> ParseDate(const std::string& text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int yy = std::stoi(text.substr(6, 2));
  const std::chrono::year_month_day date{std::chrono::year{yy < 80 ? 2000 + yy : 1900 + yy},
                                         std::chrono::month{unsigned(std::stoi(text.substr(0, 2)))},
                                         std::chrono::day{unsigned(std::stoi(text.substr(3, 2)))}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatDate(const std::chrono::year_month_day& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%02d", unsigned(date.month()), unsigned(date.day()),
                int(date.year()) % 100);
  return text;
}

// The first day of the pay period that ends on the pay date: weekly and
// biweekly 7 and 14 days, semimonthly the half of the month the pay date
// is in (from the 1st or the 16th), monthly, quarterly and semiannual the
// day after the same date one, three or six months earlier (from the 1st
// when the pay date is a month's last day). Empty for other frequencies or
// a date that cannot be read.
std::string PeriodStart(const std::string& pay_date, int periods_per_year) {
  using namespace std::chrono;
  const std::optional<year_month_day> end = ParseDate(pay_date);
  if (!end) return "";
  const sys_days end_day{*end};
  const bool month_end = end->day() == year_month_day_last{end->year() / end->month() / last}.day();
  auto months_back = [&](int count) {
    const year_month first = end->year() / end->month() - months{count};
    if (month_end) return FormatDate(year_month_day{sys_days{(first + months{1}) / day{1}}});
    const year_month_day_last last_day{first / last};
    const day d = std::min(end->day(), last_day.day());
    return FormatDate(year_month_day{sys_days{first / d} + days{1}});
  };
  switch (periods_per_year) {
    case 52:
      return FormatDate(year_month_day{end_day - days{6}});
    case 26:
      return FormatDate(year_month_day{end_day - days{13}});
    case 24:
      return FormatDate(end->year() / end->month() / day{end->day() <= day{15} ? 1u : 16u});
    case 12:
      return months_back(1);
    case 4:
      return months_back(3);
    case 2:
      return months_back(6);
    default:
      return "";
  }
}

Cents Product(double rate, double hours) { return ToCents(payroll::RoundToCents(rate * hours)); }

StubFigures FiguresOf(const Company& company, const EmployeeRecord& record) {
  const bool posted = company.period_posted;
  auto year = [&](const payroll::PeriodTotals& totals) {
    return ToCents(YearToDate(totals, posted));
  };
  auto year_hours = [&](const payroll::PeriodTotals& totals) {
    return ToThousandths(YearToDate(totals, posted));
  };
  auto hours = [](const payroll::PeriodTotals& totals) { return ToThousandths(totals.Current); };
  const char type = PayTypeOf(record);
  const bool non_employee = IsNonEmployee(record);

  StubFigures f;
  f.pay_date = company.working_date;
  f.period_start = PeriodStart(company.working_date, record.PayPeriods);
  f.period_name = PayPeriodName(record.PayPeriods);
  f.address = payroll::AddressOf(record);

  const Cents regular_pay = ToCents(record.RegularPay.Current);
  const Cents vacation_pay = ToCents(record.VacationPay.Current);
  f.other_regular.label = "Other regular";
  f.other_vacation.label = "Other vacation";
  if (type == 'H') {
    // As the calculation makes them: each hours x rate rounded to cents.
    const double rate = record.PayRate;
    const std::array<std::pair<double, const payroll::PeriodTotals*>, 4> lines = {
        {{rate, &record.RegularHours},
         {record.OvertimeRateOne, &record.OvertimeOneHours},
         {record.RateTwo, &record.OvertimeTwoHours},
         {rate, &record.VacationHours}}};
    const std::array<const char*, 4> labels = {"Regular", "Overtime one", "Overtime two",
                                               "Vacation"};
    for (std::size_t i = 0; i < 4; ++i) {
      EarningLine& line = f.paid_time[i];
      line.label = labels[i];
      line.hours = hours(*lines[i].second);
      line.rate = ToTenThousandths(lines[i].first);
      line.current = Product(lines[i].first, lines[i].second->Current);
      line.year_hours = year_hours(*lines[i].second);
      f.paid_time_shown[i] = true;
    }
    // The year's regular pay holds both overtimes: one total is kept.
    f.paid_time[0].year = year(record.RegularPay);
    f.paid_time[3].year = year(record.VacationPay);
    f.other_regular.current =
        regular_pay - f.paid_time[0].current - f.paid_time[1].current - f.paid_time[2].current;
    f.other_vacation.current = vacation_pay - f.paid_time[3].current;
  } else {
    // Salary and draw are the pay rate of the period; the hours are not
    // what the pay is worked out from.
    const bool salaried = type == 'S' || type == 'C';
    EarningLine& regular = f.paid_time[0];
    regular.label = type == 'S' ? "Salary" : type == 'C' ? "Draw" : "Regular pay";
    regular.current = regular_pay;
    regular.year = year(record.RegularPay);
    if (!salaried) {
      regular.hours = hours(record.RegularHours);
      regular.year_hours = year_hours(record.RegularHours);
    }
    const std::array<std::pair<const char*, const payroll::PeriodTotals*>, 2> overtime = {
        {{"Overtime one", &record.OvertimeOneHours}, {"Overtime two", &record.OvertimeTwoHours}}};
    for (std::size_t i = 0; i < 2; ++i) {
      EarningLine& line = f.paid_time[i + 1];
      line.label = overtime[i].first;
      line.hours = hours(*overtime[i].second);
      line.year_hours = year_hours(*overtime[i].second);
      f.paid_time_shown[i + 1] = !line.IsZero();  // hours without pay of their own
    }
    EarningLine& vacation = f.paid_time[3];
    vacation.label = "Vacation";
    vacation.hours = hours(record.VacationHours);
    vacation.current = vacation_pay;
    vacation.year_hours = year_hours(record.VacationHours);
    vacation.year = year(record.VacationPay);
    f.paid_time_shown[0] = true;
    f.paid_time_shown[3] = true;
  }
  const std::array<std::pair<const char*, const payroll::PeriodTotals*>, 4> extras = {
      {{"Bonus", &record.BonusPay},
       {"Commission", &record.CommissionPay},
       {"Reported tips", &record.ReportedTips},
       {"Collected tips", &record.CollectedTips}}};
  for (std::size_t i = 0; i < 4; ++i) {
    f.extras[i] = {extras[i].first, ToCents(extras[i].second->Current), year(*extras[i].second)};
  }
  // The gross is the sum of the lines above it, in both columns.
  f.gross.label = "Gross pay";
  for (const EarningLine* line : {&f.paid_time[0], &f.paid_time[1], &f.paid_time[2],
                                  &f.other_regular, &f.paid_time[3], &f.other_vacation}) {
    f.gross.current += line->current;
    f.gross.year += line->year.value_or(0);
  }
  for (const FigureLine& line : f.extras) {
    f.gross.current += line.current;
    f.gross.year += line.year;
  }

  const std::array<std::pair<const char*, const payroll::PeriodTotals*>, 6> taxes = {
      {{"Federal", &record.FedTax},
       {"FICA", &record.FicaTax},
       {"Medicare", &record.MedicareTax},
       {"State", &record.StateTax},
       {"Local", &record.LocalTax},
       {"SDI", &record.SdiTax}}};
  for (std::size_t i = 0; i < 6; ++i) {
    f.taxes[i] = {taxes[i].first, ToCents(taxes[i].second->Current), year(*taxes[i].second)};
  }
  for (std::size_t i = 0; i < 6; ++i) {
    const double current = record.DeductionsCurrent[i];
    const double in_year =
        posted ? double(record.DeductionsYTD[i])
               : double(record.DeductionsYTD[i]) + double(record.DeductionsCurrent[i]);
    std::string label = TrimRight(company.employer.DeductionLabels[i].str());
    if (label.empty()) label = "Deduction " + std::to_string(i + 1);
    f.deductions[i] = {label, ToCents(current), ToCents(in_year)};
  }
  // A non-employee's deduction-6 credit is the non-employee pay.
  if (non_employee) {
    f.non_employee =
        FigureLine{"Non-employee pay", -f.deductions[5].current, -f.deductions[5].year};
  }
  const Cents net_current = ToCents(payroll::NetPayOf(record));
  f.net = {"NET PAY", net_current,
           posted ? ToCents(record.NetPay.YTD) : ToCents(record.NetPay.YTD) + net_current};
  return f;
}

std::string EarningText(const EarningLine& line) {
  auto hours = [](const std::optional<Thousandths>& h) { return h ? FormatHours(*h) : ""; };
  return TrimRight(Pad(line.label, kEarningLabel) + " " + Right(hours(line.hours), kHoursWidth) +
                   " " + Right(line.rate ? FormatRate(*line.rate) : "", kRateWidth) + " " +
                   Right(Money(line.current), kCurrentWidth) + " " +
                   Right(hours(line.year_hours), kHoursWidth) + " " +
                   Right(line.year ? Money(*line.year) : "", kYearWidth));
}

std::string FigureText(const FigureLine& line, std::size_t label_width, std::size_t current_width) {
  return Pad(line.label, label_width) + " " + Right(Money(line.current), current_width) + " " +
         Right(Money(line.year), kYearWidth);
}

// Two blocks of lines side by side, the right one starting at `right_at`.
std::vector<std::string> SideBySide(const std::vector<std::string>& left,
                                    const std::vector<std::string>& right, std::size_t right_at) {
  std::vector<std::string> lines;
  const std::size_t count = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string l = i < left.size() ? left[i] : "";
    const std::string r = i < right.size() ? right[i] : "";
    lines.push_back(TrimRight(Pad(l, right_at) + r));
  }
  return lines;
}

std::string CityLine(const std::string& city, const std::string& state, const std::string& zip) {
  std::string line = TrimRight(city);
  const std::string state_zip = TrimRight(TrimRight(state) + " " + TrimRight(zip));
  const std::size_t start = state_zip.find_first_not_of(' ');
  if (start != std::string::npos) line += (line.empty() ? "" : ", ") + state_zip.substr(start);
  return line;
}

std::string PeriodText(const StubFigures& f) {
  if (f.period_start.empty()) return "Period ending " + f.pay_date + " (" + f.period_name + ")";
  return "Period " + f.period_start + " to " + f.pay_date + " (" + f.period_name + ")";
}

Stub BuildStub(const Company& company, const EmployeeRecord& record) {
  const payroll::EmployerRecord& employer = company.employer;
  const StubFigures f = FiguresOf(company, record);
  const bool non_employee = IsNonEmployee(record);

  Stub stub;
  const std::vector<std::string> employer_block = {
      TrimRight(employer.EmployerName.str()), TrimRight(employer.EmployerStreet.str()),
      CityLine(employer.EmployerCity.str(), employer.EmployerState.str(),
               employer.EmployerZip.str()),
      "Pay date " + f.pay_date, PeriodText(f)};
  std::vector<std::string> employee_block = {
      "PAY STUB", "Employee " + TrimRight(record.EmployeeNo.str()), DisplayName(record)};
  if (!TrimRight(f.address.street).empty()) employee_block.push_back(TrimRight(f.address.street));
  const std::string city = CityLine(f.address.city, f.address.state, f.address.zip);
  if (!city.empty()) employee_block.push_back(city);
  for (const std::string& line : SideBySide(employer_block, employee_block, kRightHalf)) {
    stub.push_back(line);
  }
  stub.push_back(std::string(kStubWidth, '-'));

  // A non-employee's stub shows what was paid and withheld and leaves out
  // the lines that are zero throughout. An employee's stub shows every line.
  auto shown = [&](Cents current, Cents year) {
    return !non_employee || current != 0 || year != 0;
  };
  stub.push_back(TrimRight(Pad("Earnings", kEarningLabel) + " " + Right("Hours", kHoursWidth) +
                           " " + Right("Rate", kRateWidth) + " " + Right("Current", kCurrentWidth) +
                           " " + Right("YTD hours", kHoursWidth) + " " + Right("YTD", kYearWidth)));
  for (std::size_t i = 0; i < 4; ++i) {
    if (f.paid_time_shown[i] && (!non_employee || !f.paid_time[i].IsZero())) {
      stub.push_back(EarningText(f.paid_time[i]));
    }
    const EarningLine& other = i == 2 ? f.other_regular : f.other_vacation;
    if ((i == 2 || i == 3) && other.current != 0) stub.push_back(EarningText(other));
  }
  auto money_line = [](const FigureLine& line) {
    return EarningText(
        {line.label, std::nullopt, std::nullopt, line.current, std::nullopt, line.year});
  };
  for (const FigureLine& line : f.extras) {
    if (shown(line.current, line.year)) stub.push_back(money_line(line));
  }
  if (shown(f.gross.current, f.gross.year)) stub.push_back(money_line(f.gross));
  if (f.non_employee) stub.push_back(money_line(*f.non_employee));

  std::vector<std::string> taxes;
  for (const FigureLine& line : f.taxes) {
    if (shown(line.current, line.year)) taxes.push_back(FigureText(line, kTaxLabel, kCurrentWidth));
  }
  std::vector<std::string> deductions;
  for (std::size_t i = 0; i < 6; ++i) {
    if (non_employee && i == 5) continue;  // shown as the non-employee pay
    const FigureLine& line = f.deductions[i];
    if (shown(line.current, line.year)) {
      deductions.push_back(FigureText(line, kDeductionLabel, kDeductionCurrent));
    }
  }
  if (!taxes.empty()) {
    taxes.insert(taxes.begin(), Pad("Taxes", kTaxLabel) + " " + Right("Current", kCurrentWidth) +
                                    " " + Right("YTD", kYearWidth));
  }
  if (!deductions.empty()) {
    deductions.insert(deductions.begin(), Pad("Deductions", kDeductionLabel) + " " +
                                              Right("Current", kDeductionCurrent) + " " +
                                              Right("YTD", kYearWidth));
  }
  if (!taxes.empty() || !deductions.empty()) {
    stub.push_back("");
    for (const std::string& line : SideBySide(taxes, deductions, kDeductionsAt))
      stub.push_back(line);
  }
  stub.push_back(std::string(kStubWidth, '-'));
  // Under the deductions' columns; this period as wide as the gross.
  stub.push_back(Pad("", kDeductionsAt) + FigureText(f.net, kDeductionLabel - 1, kCurrentWidth));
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

Table StubsTable(const Company& company, Order order) {
  Table table;
  table.title = "Pay Stubs";
  table.subtitle = "Pay date " + company.working_date;
  auto column = [&](const std::string& name, CellKind kind, bool totalled = true) {
    table.columns.push_back({name, name, kind, 0, -1, Shown::kBoth, totalled, ""});
  };
  for (const char* name : {"EmployeeNo", "LastName", "FirstName", "Street", "City", "State", "Zip",
                           "PayDate", "PeriodStart", "PayPeriod"}) {
    column(name, CellKind::kText);
  }
  const std::array<const char*, 4> paid_time = {"Regular", "OvertimeOne", "OvertimeTwo",
                                                "Vacation"};
  for (const char* name : paid_time) {
    column(std::string(name) + "Hours", CellKind::kHours);
    column(std::string(name) + "Rate", CellKind::kRate, false);
    column(std::string(name) + "Pay", CellKind::kMoney);
  }
  const std::array<const char*, 4> extras = {"BonusPay", "CommissionPay", "ReportedTips",
                                             "CollectedTips"};
  const std::array<const char*, 6> taxes = {"FedTax",   "FicaTax",  "MedicareTax",
                                            "StateTax", "LocalTax", "SdiTax"};
  column("OtherRegularPay", CellKind::kMoney);
  column("OtherVacationPay", CellKind::kMoney);
  for (const char* name : extras) column(name, CellKind::kMoney);
  column("Gross", CellKind::kMoney);
  column("NonEmployeePay", CellKind::kMoney);
  for (const char* name : taxes) column(name, CellKind::kMoney);
  for (int i = 1; i <= 6; ++i) column("Deduction" + std::to_string(i), CellKind::kMoney);
  column("NetPay", CellKind::kMoney);
  for (const char* name : paid_time) column(std::string(name) + "HoursYTD", CellKind::kHours);
  column("RegularPayYTD", CellKind::kMoney);
  column("VacationPayYTD", CellKind::kMoney);
  for (const char* name : extras) column(std::string(name) + "YTD", CellKind::kMoney);
  column("GrossYTD", CellKind::kMoney);
  column("NonEmployeePayYTD", CellKind::kMoney);
  for (const char* name : taxes) column(std::string(name) + "YTD", CellKind::kMoney);
  for (int i = 1; i <= 6; ++i) column("Deduction" + std::to_string(i) + "YTD", CellKind::kMoney);
  column("NetPayYTD", CellKind::kMoney);

  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsUnemployed(record) || !IsPaidInPeriod(record, company.working_date)) continue;
    const StubFigures f = FiguresOf(company, record);
    std::vector<Cell> row;
    auto text = [&](const std::string& value) { row.push_back(Cell{TrimRight(value), 0}); };
    auto number = [&](std::int64_t value) { row.push_back(Cell{"", value}); };
    text(record.EmployeeNo.str());
    text(record.LastName.str());
    text(record.FirstName.str());
    text(f.address.street);
    text(f.address.city);
    text(f.address.state);
    text(f.address.zip);
    text(f.pay_date);
    text(f.period_start);
    text(f.period_name);
    for (const EarningLine& line : f.paid_time) {
      number(line.hours.value_or(0));
      number(line.rate.value_or(0));
      number(line.current);
    }
    number(f.other_regular.current);
    number(f.other_vacation.current);
    for (const FigureLine& line : f.extras) number(line.current);
    number(f.gross.current);
    number(f.non_employee ? f.non_employee->current : 0);
    for (const FigureLine& line : f.taxes) number(line.current);
    for (std::size_t i = 0; i < 6; ++i)
      number(f.non_employee && i == 5 ? 0 : f.deductions[i].current);
    number(f.net.current);
    for (const EarningLine& line : f.paid_time) number(line.year_hours.value_or(0));
    number(f.paid_time[0].year.value_or(0));
    number(f.paid_time[3].year.value_or(0));
    for (const FigureLine& line : f.extras) number(line.year);
    number(f.gross.year);
    number(f.non_employee ? f.non_employee->year : 0);
    for (const FigureLine& line : f.taxes) number(line.year);
    for (std::size_t i = 0; i < 6; ++i) number(f.non_employee && i == 5 ? 0 : f.deductions[i].year);
    number(f.net.year);
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::vector<Stub> BuildStubs(const Company& company, Order order) {
  std::vector<Stub> stubs;
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsUnemployed(record) || !IsPaidInPeriod(record, company.working_date)) continue;
    stubs.push_back(BuildStub(company, record));
  }
  return stubs;
}

TextPages LayOutStubs(const std::vector<Stub>& stubs, const PageHeading& heading) {
  TextPages pages;
  pages.width = kStubWidth;
  if (stubs.empty()) {
    pages.page_starts.push_back(0);
    pages.lines =
        PageHeaderLines(heading, "Pay Stubs", "Pay period ending " + heading.working_date, 1, 80);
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
