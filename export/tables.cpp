#include "export/tables.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "payroll_data/employee_details.h"
#include "platform/console.h"

namespace kexport {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;

// A column name in parts, put together only when the columns are listed:
// filling a row names every column without building a string.
struct Name {
  Name(const char* whole) : base(whole) {}  // NOLINT: implicit by design
  Name(std::string_view base_part, std::string_view middle_part, int number_part = 0,
       std::string_view suffix_part = {})
      : base(base_part), middle(middle_part), number(number_part), suffix(suffix_part) {}
  std::string str() const {
    std::string name(base);
    name += middle;
    if (number > 0) name += std::to_string(number);
    name += suffix;
    return name;
  }
  std::string_view base;
  std::string_view middle;
  int number = 0;
  std::string_view suffix;
};

// Fills one row in column order; when listing columns, also records each
// column's name and kind.
class RowBuilder {
 public:
  RowBuilder(Row& row, std::vector<Column>* columns) : row_(row), columns_(columns) {}

  void Text(const Name& name, std::string_view cp437) {
    AssignExportText(Next(name, ValueKind::kText).text, cp437);
  }
  void Number(const Name& name, ValueKind kind, double value) { Next(name, kind).number = value; }
  void Integer(const Name& name, int value) { Number(name, ValueKind::kInteger, value); }
  void Money(const Name& name, double value) { Number(name, ValueKind::kMoney, value); }
  void Rate(const Name& name, double value) { Number(name, ValueKind::kRate, value); }
  template <int N>
  void String(const Name& name, const store::ShortString<N>& text) {
    Text(name, text.view());
  }
  // Ends the row: its length is the number of columns filled.
  void End() { row_.resize(next_); }

 private:
  Value& Next(const Name& name, ValueKind kind) {
    if (columns_ != nullptr) columns_->push_back(Column{name.str(), kind});
    if (next_ == row_.size()) row_.emplace_back();
    Value& value = row_[next_++];
    value.kind = kind;
    return value;
  }

  Row& row_;
  std::vector<Column>* columns_;
  std::size_t next_ = 0;
};

template <typename Record>
using Filler = void (*)(RowBuilder&, const Record&);

template <typename Record>
std::vector<Column> ColumnsFrom(Filler<Record> fill) {
  std::vector<Column> columns;
  Row scratch;
  const Record zeroed{};
  RowBuilder builder(scratch, &columns);
  fill(builder, zeroed);
  return columns;
}

template <typename Record>
void Fill(Filler<Record> fill, const Record& record, Row& row) {
  RowBuilder builder(row, nullptr);
  fill(builder, record);
  builder.End();
}

template <typename Record>
Table BuildTable(const std::string& name, const std::vector<Record>& records, Filler<Record> fill) {
  Table table;
  table.name = name;
  table.columns = ColumnsFrom(fill);
  for (const Record& record : records) {
    table.rows.emplace_back();
    Fill(fill, record, table.rows.back());
  }
  return table;
}

template <typename Record>
std::vector<Record> AsList(const std::optional<Record>& record) {
  if (!record) return {};
  return {*record};
}

// The totals of the employee record in their order, hours first.
struct TotalField {
  const char* name;
  PeriodTotals EmployeeRecord::*member;
  ValueKind kind;
};
constexpr TotalField kTotalFields[] = {
    {"RegularHours", &EmployeeRecord::RegularHours, ValueKind::kHours},
    {"OvertimeOneHours", &EmployeeRecord::OvertimeOneHours, ValueKind::kHours},
    {"OvertimeTwoHours", &EmployeeRecord::OvertimeTwoHours, ValueKind::kHours},
    {"VacationHours", &EmployeeRecord::VacationHours, ValueKind::kHours},
    {"CommissionPay", &EmployeeRecord::CommissionPay, ValueKind::kMoney},
    {"RegularPay", &EmployeeRecord::RegularPay, ValueKind::kMoney},
    {"BonusPay", &EmployeeRecord::BonusPay, ValueKind::kMoney},
    {"ReportedTips", &EmployeeRecord::ReportedTips, ValueKind::kMoney},
    {"CollectedTips", &EmployeeRecord::CollectedTips, ValueKind::kMoney},
    {"FedTax", &EmployeeRecord::FedTax, ValueKind::kMoney},
    {"StateTax", &EmployeeRecord::StateTax, ValueKind::kMoney},
    {"FicaTax", &EmployeeRecord::FicaTax, ValueKind::kMoney},
    {"MedicareTax", &EmployeeRecord::MedicareTax, ValueKind::kMoney},
    {"LocalTax", &EmployeeRecord::LocalTax, ValueKind::kMoney},
    {"SdiTax", &EmployeeRecord::SdiTax, ValueKind::kMoney},
};
// After the deductions, as in the record.
constexpr TotalField kTrailingTotalFields[] = {
    {"TotalDeductions", &EmployeeRecord::TotalDeductions, ValueKind::kMoney},
    {"NetPay", &EmployeeRecord::NetPay, ValueKind::kMoney},
    {"VacationPay", &EmployeeRecord::VacationPay, ValueKind::kMoney},
};
constexpr int kDeductionCount = 6;

template <int N>
void Brackets(RowBuilder& row, const char* name, const payroll::BracketBlock<N>& block) {
  for (int i = 0; i < N; ++i) row.Money(Name(name, "_Over", i + 1), block.Over[i]);
  for (int i = 0; i < N; ++i) row.Money(Name(name, "_BaseTax", i + 1), block.BaseTax[i]);
  for (int i = 0; i < N; ++i) row.Rate(Name(name, "_Percent", i + 1), block.Percent[i]);
}

// The standard deduction, allowance and tax deduction rules, which the
// state and local tables hold alike.
template <typename TaxTable>
void DeductionRuleColumns(RowBuilder& row, const TaxTable& t) {
  row.String("StdDeductionKind", t.StdDeductionKind);
  // Amounts or percentages, as StdDeductionKind says: four decimals.
  row.Rate("StdDeductionSingle", t.StdDeductionSingle);
  row.Rate("StdDeductionMarried", t.StdDeductionMarried);
  row.Money("StdDeductionMin", t.StdDeductionMin);
  row.Money("StdDeductionMax", t.StdDeductionMax);
  row.String("StdDeductionWhen", t.StdDeductionWhen);
  row.Money("PersonalAllowanceSingle", t.PersonalAllowanceSingle);
  row.Money("PersonalAllowanceMarried", t.PersonalAllowanceMarried);
  row.String("PersonalAllowanceWhen", t.PersonalAllowanceWhen);
  row.Money("ExemptionAllowance", t.ExemptionAllowance);
  row.String("ExemptionAllowanceWhen", t.ExemptionAllowanceWhen);
  row.String("DeductFicaMedicare", t.DeductFicaMedicare);
  row.String("DeductFedTax", t.DeductFedTax);
  row.String("TaxDeductionWhen", t.TaxDeductionWhen);
}

void EmployeesRow(RowBuilder& row, const EmployeeRecord& e) {
  row.String("EmployeeNo", e.EmployeeNo);
  row.String("FirstName", e.FirstName);
  row.String("LastName", e.LastName);
  row.String("DateLastPaid", e.DateLastPaid);
  row.Integer("PayPeriods", e.PayPeriods);
  // Rates are kept to four decimals (15.125 an hour).
  row.Rate("PayRate", e.PayRate);
  row.Rate("OvertimeRateOne", e.OvertimeRateOne);
  row.Rate("RateTwo", e.RateTwo);
  row.String("PayType", e.PayType);
  row.String("FedMaritalStatus", e.FedMaritalStatus);
  row.String("StateMaritalStatus", e.StateMaritalStatus);
  row.Integer("FedExemptions", e.FedExemptions);
  row.Integer("StateExemptions", e.StateExemptions);
  row.Integer("StateExtraAllowances", e.StateExtraAllowances);
  row.String("FicaExempt", e.FicaExempt);
  row.String("FedExempt", e.FedExempt);
  row.String("StateExempt", e.StateExempt);
  row.String("LocalExempt", e.LocalExempt);
  row.String("SdiExempt", e.SdiExempt);
  row.Money("AddlFedWithholding", e.AddlFedWithholding);
  row.Money("AddlStateWithholding", e.AddlStateWithholding);
  for (int i = 0; i < kDeductionCount; ++i) {
    row.Money(Name("StandingDeduction", "", i + 1), e.StandingDeductions[i]);
  }
  // The editor's own standing fields, after the columns older exports had.
  const payroll::EmployeeAddress address = payroll::AddressOf(e);
  row.Text("Street", address.street);
  row.Text("City", address.city);
  row.Text("State", address.state);
  row.Text("Zip", address.zip);
  row.Integer("CostGroup", payroll::CostGroupOf(e));
  row.Money("AllocatedTips", payroll::AllocatedTipsOf(e));
}

void PeriodRow(RowBuilder& row, const EmployeeRecord& e) {
  row.String("EmployeeNo", e.EmployeeNo);
  for (const TotalField& field : kTotalFields)
    row.Number(field.name, field.kind, (e.*field.member).Current);
  for (int i = 0; i < kDeductionCount; ++i)
    row.Money(Name("Deduction", "", i + 1), e.DeductionsCurrent[i]);
  for (const TotalField& field : kTrailingTotalFields) {
    row.Number(field.name, field.kind, (e.*field.member).Current);
  }
}

void Three(RowBuilder& row, const Name& name, ValueKind kind, double mtd, double qtd, double ytd) {
  row.Number(Name(name.base, name.middle, name.number, "_MTD"), kind, mtd);
  row.Number(Name(name.base, name.middle, name.number, "_QTD"), kind, qtd);
  row.Number(Name(name.base, name.middle, name.number, "_YTD"), kind, ytd);
}

void TotalsRow(RowBuilder& row, const EmployeeRecord& e) {
  row.String("EmployeeNo", e.EmployeeNo);
  for (const TotalField& field : kTotalFields) {
    const PeriodTotals& totals = e.*field.member;
    Three(row, field.name, field.kind, totals.MTD, totals.QTD, totals.YTD);
  }
  for (int i = 0; i < kDeductionCount; ++i) {
    Three(row, Name("Deduction", "", i + 1), ValueKind::kMoney, e.DeductionsMTD[i],
          e.DeductionsQTD[i], e.DeductionsYTD[i]);
  }
  for (const TotalField& field : kTrailingTotalFields) {
    const PeriodTotals& totals = e.*field.member;
    Three(row, field.name, field.kind, totals.MTD, totals.QTD, totals.YTD);
  }
}

Filler<EmployeeRecord> FillerOf(EmployeeTable table) {
  switch (table) {
    case EmployeeTable::kEmployees:
      return EmployeesRow;
    case EmployeeTable::kPeriod:
      return PeriodRow;
    case EmployeeTable::kTotals:
      break;
  }
  return TotalsRow;
}

void EmployerRow(RowBuilder& row, const payroll::EmployerRecord& r) {
  row.String("EmployerName", r.EmployerName);
  row.String("EmployerStreet", r.EmployerStreet);
  row.String("EmployerCity", r.EmployerCity);
  row.String("EmployerState", r.EmployerState);
  row.String("EmployerZip", r.EmployerZip);
  row.String("FederalTaxId", r.FederalTaxId);
  row.String("StateTaxId", r.StateTaxId);
  row.String("LocalTaxId", r.LocalTaxId);
  for (int i = 0; i < 6; ++i) row.String(Name("DeductionLabel", "", i + 1), r.DeductionLabels[i]);
  for (int i = 0; i < 10; ++i) row.String(Name("CostLabel", "", i + 1), r.CostLabels[i]);
}

void FederalRow(RowBuilder& row, const payroll::FederalTaxTable& t) {
  row.Money("FedAllowance", t.FedAllowance);
  row.Rate("MedicareRate", t.MedicareRate);
  row.Money("MedicareWageBase", t.MedicareWageBase);
  row.Rate("FicaRate", t.FicaRate);
  row.Money("FicaWageBase", t.FicaWageBase);
  Brackets(row, "FedSingleTable", t.FedSingleTable);
  Brackets(row, "FedMarriedTable", t.FedMarriedTable);
}

void StateRow(RowBuilder& row, const payroll::StateTaxTable& t) {
  row.String("StateCode", t.StateCode);
  row.String("HasSdi", t.HasSdi);
  row.String("HasIncomeTax", t.HasIncomeTax);
  row.String("TaxMethod", t.TaxMethod);
  row.Rate("FlatPercent", t.FlatPercent);
  row.String("TaxBase", t.TaxBase);
  DeductionRuleColumns(row, t);
  row.Rate("SdiRate", t.SdiRate);
  row.Money("SdiWageBase", t.SdiWageBase);
  row.String("HasWageLimit", t.HasWageLimit);
  row.Money("WageLimit", t.WageLimit);
  row.Money("CaEstDeductionAllowance", t.CaEstDeductionAllowance);
  row.Money("CaStdDeductionLow", t.CaStdDeductionLow);
  row.Money("CaStdDeductionHigh", t.CaStdDeductionHigh);
  for (int i = 0; i < 4; ++i) row.Money(Name("CaCreditsSingle", "", i + 1), t.CaCreditsSingle[i]);
  for (int i = 0; i < 4; ++i) row.Money(Name("CaCreditsMarried", "", i + 1), t.CaCreditsMarried[i]);
  Brackets(row, "SingleTable", t.SingleTable);
  Brackets(row, "MarriedTable", t.MarriedTable);
  Brackets(row, "HeadOfHouseholdTable", t.HeadOfHouseholdTable);
  row.String("HalfFedTax", t.HalfFedTax);
}

void LocalRow(RowBuilder& row, const payroll::LocalTaxTable& t) {
  row.String("HasIncomeTax", t.HasIncomeTax);
  row.String("TaxMethod", t.TaxMethod);
  row.Rate("FlatPercent", t.FlatPercent);
  row.String("TaxBase", t.TaxBase);
  row.String("TaxBaseTax", t.TaxBaseTax);
  DeductionRuleColumns(row, t);
  Brackets(row, "SingleTable", t.SingleTable);
  Brackets(row, "MarriedTable", t.MarriedTable);
  row.String("HasWageLimit", t.HasWageLimit);
  row.Money("WageLimit", t.WageLimit);
}

constexpr double kScales[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

}  // namespace

int Decimals(ValueKind kind) {
  switch (kind) {
    case ValueKind::kMoney:
      return 2;
    case ValueKind::kHours:
      return 3;
    case ValueKind::kRate:
      return 4;
    default:
      return 0;
  }
}

CompanyData CompanyOf(std::vector<EmployeeRecord> employees) {
  CompanyData data;
  data.for_each_employee = [records = std::move(employees)](const EmployeeVisitor& visit) {
    for (const EmployeeRecord& record : records) visit(record);
  };
  return data;
}

const char* TableName(EmployeeTable table) {
  switch (table) {
    case EmployeeTable::kEmployees:
      return "employees";
    case EmployeeTable::kPeriod:
      return "period";
    case EmployeeTable::kTotals:
      break;
  }
  return "totals";
}

std::vector<Column> ColumnsOf(EmployeeTable table) { return ColumnsFrom(FillerOf(table)); }

void FillRow(EmployeeTable table, const EmployeeRecord& record, Row& row) {
  Fill(FillerOf(table), record, row);
}

Table BuildEmployeeTable(EmployeeTable table, const std::vector<EmployeeRecord>& employees) {
  return BuildTable(TableName(table), employees, FillerOf(table));
}

Table EmployeesTable(const std::vector<EmployeeRecord>& employees) {
  return BuildEmployeeTable(EmployeeTable::kEmployees, employees);
}

Table PeriodTable(const std::vector<EmployeeRecord>& employees) {
  return BuildEmployeeTable(EmployeeTable::kPeriod, employees);
}

Table TotalsTable(const std::vector<EmployeeRecord>& employees) {
  return BuildEmployeeTable(EmployeeTable::kTotals, employees);
}

Table EmployerTable(const std::optional<payroll::EmployerRecord>& employer) {
  return BuildTable<payroll::EmployerRecord>("employer", AsList(employer), EmployerRow);
}

Table FederalTable(const std::optional<payroll::FederalTaxTable>& table) {
  return BuildTable<payroll::FederalTaxTable>("federal_table", AsList(table), FederalRow);
}

Table StateTable(const std::optional<payroll::StateTaxTable>& table) {
  return BuildTable<payroll::StateTaxTable>("state_table", AsList(table), StateRow);
}

Table LocalTable(const std::optional<payroll::LocalTaxTable>& table) {
  return BuildTable<payroll::LocalTaxTable>("local_table", AsList(table), LocalRow);
}

std::vector<Table> SingleRecordTables(const CompanyData& data) {
  return {EmployerTable(data.employer), FederalTable(data.federal), StateTable(data.state),
          LocalTable(data.local)};
}

double RoundTo(double value, int decimals) {
  const double scale = kScales[decimals];
  return std::round(value * scale) / scale;
}

void AppendNumber(std::string& out, double value, ValueKind kind) {
  const int decimals = Decimals(kind);
  // The value in units of the last decimal, as an integer-valued double.
  const double units = std::round(value * kScales[decimals]);
  char buffer[400];
  char* end = buffer + sizeof buffer;
  char* first = end;
  const double magnitude = std::fabs(units);
  if (magnitude < 1e18) {
    // Exact in 64 bits: the digits by hand, the common case.
    auto whole = static_cast<std::uint64_t>(magnitude);
    do {
      *--first = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
  } else {
    // %.0f gives exact digits at any magnitude.
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    first = buffer;
    end = buffer + length;
  }
  const std::string_view raw(first, static_cast<std::size_t>(end - first));
  const std::size_t places = static_cast<std::size_t>(decimals);
  // At least one digit before the point: "0.05", not ".05".
  const std::size_t width = raw.size() > places ? raw.size() : places + 1;
  const std::size_t padding = width - raw.size();
  if (units < 0) out += '-';
  for (std::size_t i = 0; i < width; ++i) {
    if (places > 0 && i == width - places) out += '.';
    out += i < padding ? '0' : raw[i - padding];
  }
}

std::string FormatNumber(double value, ValueKind kind) {
  std::string text;
  AppendNumber(text, value, kind);
  return text;
}

void AssignExportText(std::string& out, std::string_view cp437) {
  std::size_t end = cp437.size();
  while (end > 0 && cp437[end - 1] == ' ') --end;
  cp437 = cp437.substr(0, end);
  out.clear();
  for (char c : cp437) {
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
      out += c;
    } else {
      out += platform::Cp437ToUtf8(std::string_view(&c, 1));
    }
  }
}

std::string ExportText(std::string_view cp437) {
  std::string text;
  AssignExportText(text, cp437);
  return text;
}

}  // namespace kexport
