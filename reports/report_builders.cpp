#include "reports/report_builders.h"

#include <array>

#include "payroll_data/employee_details.h"
#include "payroll_data/w4_files.h"
#include "reports/figures.h"

namespace reports {
namespace {

using payroll::EmployeeRecord;

// Building a table column by column, row by row.
class TableBuilder {
 public:
  explicit TableBuilder(Table& table) : table_(table) {}

  void Text(std::string csv_name, std::string heading, int line = 0, int slot = -1,
            Shown shown = Shown::kBoth) {
    Add({std::move(csv_name), std::move(heading), CellKind::kText, line, slot, shown, false, ""});
  }
  void Fixed(std::string text, int line, int slot) {
    Add({"", "", CellKind::kText, line, slot, Shown::kTextOnly, false, std::move(text)});
  }
  void Number(CellKind kind, std::string csv_name, std::string heading, int line = 0,
              int slot = -1, bool totalled = true) {
    Add({std::move(csv_name), std::move(heading), kind, line, slot, Shown::kBoth, totalled, ""});
  }
  void Money(std::string csv_name, std::string heading, int line = 0, int slot = -1) {
    Number(CellKind::kMoney, std::move(csv_name), std::move(heading), line, slot);
  }

  void BeginRow() { table_.rows.emplace_back(); }
  void Put(std::string text) { table_.rows.back().push_back(Cell{std::move(text), 0}); }
  void Put(std::int64_t number) { table_.rows.back().push_back(Cell{"", number}); }

 private:
  void Add(Column column) { table_.columns.push_back(std::move(column)); }
  Table& table_;
};

std::string Trimmed(const std::string& text) { return TrimRight(text); }

// The wages as taxed of employee `index`; derived from its record when the
// company was put together without them.
payroll::EmployeeCompanion CompanionOf(const Company& company, std::size_t index) {
  if (index < company.companions.size()) return company.companions[index];
  payroll::EmployeeCompanion derived =
      payroll::NewEmployeeCompanion(company.employees[index].EmployeeNo.str());
  payroll::DeriveCompanionTotals(company.employees[index], company.federal, derived);
  return derived;
}

std::string PayTypeText(const EmployeeRecord& record) { return record.PayType.str(); }

// Code, name (text), last and first name (CSV).
void IdentityColumns(TableBuilder& b) {
  b.Text("EmployeeNo", "Code");
  b.Text("", "Name", 0, -1, Shown::kTextOnly);
  b.Text("LastName", "", 0, -1, Shown::kCsvOnly);
  b.Text("FirstName", "", 0, -1, Shown::kCsvOnly);
}
void PutIdentity(TableBuilder& b, const EmployeeRecord& record) {
  b.Put(Trimmed(record.EmployeeNo.str()));
  b.Put(DisplayName(record));
  b.Put(Trimmed(record.LastName.str()));
  b.Put(Trimmed(record.FirstName.str()));
}

std::string DeductionHeading(const Company& company, int index) {
  std::string label = Trimmed(company.employer.DeductionLabels[static_cast<std::size_t>(index)].str());
  return label.empty() ? "Deduction " + std::to_string(index + 1) : label;
}

const char* SpanName(Span span) {
  switch (span) {
    case Span::kCurrent:
      return "Pay period";
    case Span::kMonth:
      return "Month to date";
    case Span::kQuarter:
      return "Quarter to date";
    case Span::kYear:
      return "Year to date";
  }
  return "";
}

// The register and the three summaries share one layout: identity and the
// six earnings with the gross on the first line, the hours and the taxes on
// the second, the deductions and the net pay on the third.
Table PayTable(const Company& company, Order order, Span span, const char* title) {
  Table table;
  table.title = title;
  table.subtitle = span == Span::kCurrent ? "Pay period ending " + company.working_date
                                          : std::string(SpanName(span)) + " as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  b.Text("PayType", "Type");
  constexpr int kFigureSlot = 3;
  b.Number(CellKind::kHours, "RegularHours", "Reg hours", 1, kFigureSlot);
  b.Number(CellKind::kHours, "OvertimeOneHours", "OT1 hours", 1);
  b.Number(CellKind::kHours, "OvertimeTwoHours", "OT2 hours", 1);
  b.Number(CellKind::kHours, "VacationHours", "Vac hours", 1);
  b.Money("RegularPay", "Regular", 0, kFigureSlot);
  b.Money("VacationPay", "Vacation");
  b.Money("BonusPay", "Bonus");
  b.Money("CommissionPay", "Commission");
  b.Money("ReportedTips", "Rep. tips");
  b.Money("CollectedTips", "Coll. tips");
  b.Money("Gross", "Gross");
  b.Money("FedTax", "Federal", 2, kFigureSlot);
  b.Money("FicaTax", "FICA", 2);
  b.Money("MedicareTax", "Medicare", 2);
  b.Money("StateTax", "State", 2);
  b.Money("LocalTax", "Local", 2);
  b.Money("SdiTax", "SDI", 2);
  for (int i = 0; i < 6; ++i) {
    b.Money("Deduction" + std::to_string(i + 1), DeductionHeading(company, i), 3, i == 0 ? kFigureSlot : -1);
  }
  b.Money("NetPay", "Net pay", 3);
  const bool current = span == Span::kCurrent;
  if (current) b.Text("DateLastPaid", "Last paid", 1, kFigureSlot + 4);

  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    const PayFigures f = PayFiguresOf(record, span);
    if (current) {
      if (IsUnemployed(record) || !HasPeriodFigures(record, company.working_date, f)) continue;
    } else if (f.IsZero()) {
      continue;
    }
    b.BeginRow();
    PutIdentity(b, record);
    b.Put(PayTypeText(record));
    for (Thousandths h : f.hours) b.Put(h);
    for (Cents c : f.earnings) b.Put(c);
    b.Put(f.gross);
    for (Cents c : f.taxes) b.Put(c);
    for (Cents c : f.deductions) b.Put(c);
    b.Put(f.net);
    if (current) b.Put(record.DateLastPaid.str());
  }
  table.notes.push_back("Employees: " + std::to_string(table.rows.size()));
  return table;
}

Table FederalQuarterTable(const Company& company, Order order) {
  Table table;
  table.title = "Quarterly Federal Figures";
  table.subtitle = "Quarter to date as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  constexpr int kFigureSlot = 2;
  b.Money("Wages", "Wages");
  b.Money("FederalTax", "Federal tax");
  b.Money("SocialSecurityWages", "SS wages");
  b.Money("SocialSecurityTips", "SS tips");
  b.Money("MedicareWages", "Medicare wages");
  b.Money("SocialSecurityTax", "SS tax", 1, kFigureSlot);
  b.Money("EmployerSocialSecurityTax", "Employer SS", 1);
  b.Money("MedicareTax", "Medicare tax", 1);
  b.Money("EmployerMedicareTax", "Employer Med.", 1);
  b.Money("TotalTaxes", "Total taxes", 1);
  b.Money("AdditionalMedicareWages", "5d Add. Med.", 1);
  int paid = 0;
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsNonEmployee(record)) continue;
    const FederalQuarter q = FederalQuarterOf(record, CompanionOf(company, index));
    if (q.wages == 0 && q.total_taxes == 0 && q.social_security_wages == 0 && q.medicare_wages == 0)
      continue;
    if (q.wages != 0) ++paid;
    b.BeginRow();
    PutIdentity(b, record);
    for (Cents c :
         {q.wages, q.federal_tax, q.social_security_wages, q.social_security_tips, q.medicare_wages,
          q.social_security_tax, q.employer_social_security_tax, q.medicare_tax,
          q.employer_medicare_tax, q.total_taxes, q.additional_medicare_wages}) {
      b.Put(c);
    }
  }
  table.notes = {"Employees paid in the quarter: " + std::to_string(paid),
                 "Federal tax I.D.: " + Trimmed(company.employer.FederalTaxId.str()),
                 "Social security wage base: " + FormatMoney(ToCents(company.federal.FicaWageBase), true),
                 "Medicare wage base: " + FormatMoney(ToCents(company.federal.MedicareWageBase), true)};
  return table;
}

Table StateQuarterTable(const Company& company, Order order) {
  Table table;
  table.title = "Quarterly State Figures";
  table.subtitle = "Quarter to date as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  b.Money("StateWages", "State wages");
  b.Money("StateTax", "State tax");
  b.Money("SdiWages", "SDI wages");
  b.Money("SdiTax", "SDI tax");
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsNonEmployee(record)) continue;
    const StateQuarter q = StateQuarterOf(record, company.state);
    if (q.state_wages == 0 && q.state_tax == 0 && q.sdi_tax == 0) continue;
    b.BeginRow();
    PutIdentity(b, record);
    for (Cents c : {q.state_wages, q.state_tax, q.sdi_wages, q.sdi_tax}) b.Put(c);
  }
  table.notes = {"State tax I.D.: " + Trimmed(company.employer.StateTaxId.str()),
                 "SDI wage base: " + FormatMoney(ToCents(company.state.SdiWageBase), true)};
  return table;
}

Table WageStatementTable(const Company& company, Order order) {
  Table table;
  table.title = "Year-End Wage Statements";
  table.subtitle = "Year to date as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  constexpr int kFigureSlot = 2;
  b.Money("Box1Wages", "1 Wages");
  b.Money("Box2FederalTax", "2 Fed. tax");
  b.Money("Box3SocialSecurityWages", "3 SS wages");
  b.Money("Box4SocialSecurityTax", "4 SS tax");
  b.Money("Box5MedicareWages", "5 Med. wages");
  b.Money("Box6MedicareTax", "6 Med. tax");
  b.Money("Box7SocialSecurityTips", "7 SS tips");
  b.Money("StateWages", "State wages", 1, kFigureSlot);
  b.Money("StateTax", "State tax", 1);
  b.Money("LocalWages", "Local wages", 1);
  b.Money("LocalTax", "Local tax", 1);
  b.Money("SdiTax", "SDI", 1);
  b.Money("Box12D", "12 D 401(k)", 1);
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsNonEmployee(record)) continue;
    const WageStatement w =
        WageStatementOf(record, CompanionOf(company, index), company.deduction_kinds);
    const std::array<Cents, 13> values = {w.wages,
                                          w.federal_tax,
                                          w.social_security_wages,
                                          w.social_security_tax,
                                          w.medicare_wages,
                                          w.medicare_tax,
                                          w.social_security_tips,
                                          w.state_wages,
                                          w.state_tax,
                                          w.local_wages,
                                          w.local_tax,
                                          w.sdi_tax,
                                          w.elective_deferrals};
    bool any = false;
    for (Cents c : values) any = any || c != 0;
    if (!any) continue;
    b.BeginRow();
    PutIdentity(b, record);
    for (Cents c : values) b.Put(c);
  }
  table.notes = {"Employer: " + Trimmed(company.employer.EmployerName.str()) +
                 ", federal tax I.D. " + Trimmed(company.employer.FederalTaxId.str()) +
                 ", state tax I.D. " + Trimmed(company.employer.StateTaxId.str())};
  return table;
}

Table NonEmployeeTable(const Company& company, Order order) {
  Table table;
  table.title = "Non-Employee Payments";
  table.subtitle = "Year to date as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  b.Money("NonEmployeePay", "Non-employee pay");
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (!IsNonEmployee(record)) continue;
    const Cents pay = NonEmployeePayOf(record, Span::kYear);
    if (pay == 0) continue;
    b.BeginRow();
    PutIdentity(b, record);
    b.Put(pay);
  }
  table.notes = {"Payer: " + Trimmed(company.employer.EmployerName.str()) + ", federal tax I.D. " +
                 Trimmed(company.employer.FederalTaxId.str())};
  return table;
}

Table CostTable(const Company& company) {
  Table table;
  table.title = "Cost Report";
  table.subtitle = "By cost group as of " + company.working_date;
  TableBuilder b(table);
  b.Text("CostGroup", "Group");
  b.Text("CostLabel", "Cost label");
  constexpr std::array<Span, 4> kSpans = {Span::kCurrent, Span::kMonth, Span::kQuarter, Span::kYear};
  constexpr std::array<const char*, 4> kSpanCsv = {"Period", "Month", "Quarter", "Year"};
  for (int s = 0; s < 4; ++s) {
    const std::string prefix = kSpanCsv[static_cast<std::size_t>(s)];
    const bool first = s == 0;
    b.Fixed(s == 0 ? "Pay period" : s == 1 ? "Month" : s == 2 ? "Quarter" : "Year", s, 2);
    b.Money(prefix + "Gross", first ? "Gross pay" : "", s, 3);
    b.Money(prefix + "EmployerFica", first ? "Employer FICA" : "", s);
    b.Money(prefix + "EmployerMedicare", first ? "Employer Medicare" : "", s);
    b.Money(prefix + "NonEmployeePay", first ? "Non-employee pay" : "", s);
    b.Money(prefix + "TotalCost", first ? "Total cost" : "", s);
  }
  // Group 0 collects employees without a valid group, so the totals still
  // cover everyone.
  std::array<std::array<std::array<Cents, 5>, 4>, payroll::kCostGroupCount + 1> sums{};
  for (const EmployeeRecord& record : company.employees) {
    const auto group = static_cast<std::size_t>(payroll::CostGroupOf(record));
    for (std::size_t s = 0; s < 4; ++s) {
      const Span span = kSpans[s];
      if (span == Span::kCurrent && IsUnemployed(record)) continue;
      const Cents gross = WagesOf(record, span);
      const Cents fica = ToCents(MemberOf(record.FicaTax, span));
      const Cents medicare = ToCents(MemberOf(record.MedicareTax, span));
      const Cents non_employee = IsNonEmployee(record) ? NonEmployeePayOf(record, span) : 0;
      std::array<Cents, 5>& cell = sums[group][s];
      cell[0] += gross;
      cell[1] += fica;
      cell[2] += medicare;
      cell[3] += non_employee;
      cell[4] += gross + fica + medicare + non_employee;
    }
  }
  for (std::size_t group = 1; group <= payroll::kCostGroupCount + 1; ++group) {
    const std::size_t g = group % (payroll::kCostGroupCount + 1);  // 1..10, then 0
    if (g == 0) {
      bool any = false;
      for (const auto& span_sums : sums[0]) for (Cents c : span_sums) any = any || c != 0;
      if (!any) continue;
    }
    b.BeginRow();
    b.Put(g == 0 ? std::string("-") : std::to_string(g));
    b.Put(g == 0 ? std::string("No cost group") : Trimmed(company.employer.CostLabels[g - 1].str()));
    for (std::size_t s = 0; s < 4; ++s) {
      b.Put(std::string());  // the span's name
      for (Cents c : sums[g][s]) b.Put(c);
    }
  }
  return table;
}

Table EmployeeListTable(const Company& company, Order order) {
  Table table;
  table.title = "Employee List";
  table.subtitle = "Active employees as of " + company.working_date;
  TableBuilder b(table);
  IdentityColumns(b);
  b.Text("Street", "Street");
  b.Text("City", "City");
  b.Text("State", "St");
  b.Text("Zip", "Zip");
  constexpr int kFigureSlot = 2;
  b.Text("PayType", "Type", 1, kFigureSlot);
  b.Number(CellKind::kRate, "PayRate", "Pay rate", 1, -1, false);
  b.Number(CellKind::kRate, "OvertimeRateOne", "OT1 rate", 1, -1, false);
  b.Number(CellKind::kRate, "RateTwo", "OT2 rate", 1, -1, false);
  b.Number(CellKind::kCount, "PayPeriods", "Periods", 1, -1, false);
  b.Number(CellKind::kCount, "CostGroup", "Cost", 1, -1, false);
  b.Text("FedMaritalStatus", "Fed status", 2, kFigureSlot);
  b.Number(CellKind::kCount, "FedExemptions", "Fed exempt.", 2, -1, false);
  b.Text("StateMaritalStatus", "St status", 2);
  b.Number(CellKind::kCount, "StateExemptions", "St exempt.", 2, -1, false);
  b.Number(CellKind::kCount, "StateExtraAllowances", "Extra allow.", 2, -1, false);
  b.Number(CellKind::kMoney, "AddlFedWithholding", "Addl fed", 2, -1, false);
  b.Number(CellKind::kMoney, "AddlStateWithholding", "Addl state", 2, -1, false);
  b.Text("FicaExempt", "FICA ex", 3, kFigureSlot);
  b.Text("FedExempt", "Fed ex", 3);
  b.Text("StateExempt", "State ex", 3);
  b.Text("LocalExempt", "Local ex", 3);
  b.Text("SdiExempt", "SDI ex", 3);
  for (int i = 0; i < 6; ++i) {
    // What the standing deductions come to each period is worth a total.
    b.Number(CellKind::kMoney, "StandingDeduction" + std::to_string(i + 1), DeductionHeading(company, i),
             4, i == 0 ? kFigureSlot : -1, true);
  }
  for (std::size_t index : EmployeeOrder(company, order)) {
    const EmployeeRecord& record = company.employees[index];
    if (IsUnemployed(record)) continue;
    const payroll::EmployeeAddress address = payroll::AddressOf(record);
    b.BeginRow();
    PutIdentity(b, record);
    b.Put(Trimmed(address.street));
    b.Put(Trimmed(address.city));
    b.Put(Trimmed(address.state));
    b.Put(Trimmed(address.zip));
    b.Put(PayTypeText(record));
    b.Put(ToTenThousandths(record.PayRate));
    b.Put(ToTenThousandths(record.OvertimeRateOne));
    b.Put(ToTenThousandths(record.RateTwo));
    b.Put(std::int64_t{record.PayPeriods});
    b.Put(std::int64_t{payroll::CostGroupOf(record)});
    b.Put(record.FedMaritalStatus.str());
    b.Put(std::int64_t{record.FedExemptions});
    b.Put(record.StateMaritalStatus.str());
    b.Put(std::int64_t{record.StateExemptions});
    b.Put(std::int64_t{record.StateExtraAllowances});
    b.Put(ToCents(record.AddlFedWithholding));
    b.Put(ToCents(record.AddlStateWithholding));
    for (const payroll::Flag* flag : {&record.FicaExempt, &record.FedExempt, &record.StateExempt,
                                      &record.LocalExempt, &record.SdiExempt}) {
      b.Put(flag->str());
    }
    for (const payroll::Real& amount : record.StandingDeductions) b.Put(ToCents(amount));
  }
  table.notes.push_back("Employees: " + std::to_string(table.rows.size()));
  return table;
}

}  // namespace

std::string DisplayName(const EmployeeRecord& record) {
  const std::string last = Trimmed(record.LastName.str());
  const std::string first = Trimmed(record.FirstName.str());
  if (first.empty()) return last;
  if (last.empty()) return first;
  return last + ", " + first;
}

const std::vector<ReportInfo>& AllReports() {
  static const std::vector<ReportInfo> reports = {
      {ReportKind::kRegister, "register", "Payroll Register", true, true},
      {ReportKind::kStubs, "stubs", "Pay Stubs", true, true},
      {ReportKind::kMonth, "month", "Month-to-Date Summary", true, true},
      {ReportKind::kQuarter, "quarter", "Quarter-to-Date Summary", true, true},
      {ReportKind::kYear, "year", "Year-to-Date Summary", true, true},
      {ReportKind::kFederalQuarter, "federal-quarter", "Quarterly Federal Figures", true, true},
      {ReportKind::kStateQuarter, "state-quarter", "Quarterly State Figures", true, true},
      {ReportKind::kWageStatements, "w2", "Year-End Wage Statements", true, true},
      {ReportKind::kNonEmployee, "1099", "Non-Employee Payments", true, true},
      {ReportKind::kCost, "cost", "Cost Report", false, true},
      {ReportKind::kEmployees, "employees", "Employee List", true, true},
  };
  return reports;
}

const ReportInfo& InfoOf(ReportKind kind) {
  for (const ReportInfo& info : AllReports()) {
    if (info.kind == kind) return info;
  }
  return AllReports().front();
}

std::optional<ReportKind> ReportByName(std::string_view name) {
  for (const ReportInfo& info : AllReports()) {
    if (name == info.name) return info.kind;
  }
  return std::nullopt;
}

Table BuildTable(ReportKind kind, const Company& company, Order order) {
  switch (kind) {
    case ReportKind::kRegister:
    case ReportKind::kStubs:
      return PayTable(company, order, Span::kCurrent, "Payroll Register");
    case ReportKind::kMonth:
      return PayTable(company, order, Span::kMonth, "Month-to-Date Summary");
    case ReportKind::kQuarter:
      return PayTable(company, order, Span::kQuarter, "Quarter-to-Date Summary");
    case ReportKind::kYear:
      return PayTable(company, order, Span::kYear, "Year-to-Date Summary");
    case ReportKind::kFederalQuarter:
      return FederalQuarterTable(company, order);
    case ReportKind::kStateQuarter:
      return StateQuarterTable(company, order);
    case ReportKind::kWageStatements:
      return WageStatementTable(company, order);
    case ReportKind::kNonEmployee:
      return NonEmployeeTable(company, order);
    case ReportKind::kCost:
      return CostTable(company);
    case ReportKind::kEmployees:
      return EmployeeListTable(company, order);
  }
  return Table{};
}

}  // namespace reports
