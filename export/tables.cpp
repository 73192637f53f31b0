#include "export/tables.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "payroll_data/w4_files.h"
#include "platform/console.h"

namespace kexport {
namespace {

using payroll::EmployeeRecord;
using payroll::PeriodTotals;

// Builds a table row by row. The columns are taken from the first row built,
// so every row must name the same columns in the same order; a table
// without records still gets its columns from a zeroed record.
class RowBuilder {
 public:
  explicit RowBuilder(Table& table) : table_(table) {}

  void Text(const std::string& name, const std::string& cp437) {
    Add(name, Value{ValueKind::kText, ExportText(cp437), 0.0});
  }
  void Number(const std::string& name, ValueKind kind, double value) {
    Add(name, Value{kind, std::string(), value});
  }
  void Integer(const std::string& name, int value) { Number(name, ValueKind::kInteger, value); }
  void Money(const std::string& name, double value) { Number(name, ValueKind::kMoney, value); }
  void Rate(const std::string& name, double value) { Number(name, ValueKind::kRate, value); }
  template <int N>
  void String(const std::string& name, const store::ShortString<N>& text) {
    Text(name, text.str());
  }

  // Ends the row: kept, or (for the column-only pass) dropped.
  void EndRow(bool keep) {
    if (table_.columns.empty()) table_.columns = std::move(columns_);
    if (keep) table_.rows.push_back(std::move(row_));
    columns_.clear();
    row_.clear();
  }

 private:
  void Add(const std::string& name, Value value) {
    if (table_.columns.empty()) columns_.push_back(Column{name, value.kind});
    row_.push_back(std::move(value));
  }
  Table& table_;
  std::vector<Column> columns_;
  std::vector<Value> row_;
};

template <typename Record>
Table BuildTable(const std::string& name, const std::vector<Record>& records,
                 const std::function<void(RowBuilder&, const Record&)>& fill) {
  Table table;
  table.name = name;
  RowBuilder builder(table);
  if (records.empty()) {
    const Record zeroed{};
    fill(builder, zeroed);
    builder.EndRow(false);
  }
  for (const Record& record : records) {
    fill(builder, record);
    builder.EndRow(true);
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

std::string Numbered(const std::string& name, int number) { return name + std::to_string(number); }

template <int N>
void Brackets(RowBuilder& row, const std::string& name, const payroll::BracketBlock<N>& block) {
  for (int i = 0; i < N; ++i) row.Money(name + "_Over" + std::to_string(i + 1), block.Over[i]);
  for (int i = 0; i < N; ++i) row.Money(name + "_BaseTax" + std::to_string(i + 1), block.BaseTax[i]);
  for (int i = 0; i < N; ++i) row.Rate(name + "_Percent" + std::to_string(i + 1), block.Percent[i]);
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

}  // namespace

int Decimals(ValueKind kind) {
  switch (kind) {
    case ValueKind::kMoney: return 2;
    case ValueKind::kHours: return 3;
    case ValueKind::kRate: return 4;
    default: return 0;
  }
}

double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::string FormatNumber(double value, ValueKind kind) {
  const int decimals = Decimals(kind);
  // The value in units of the last decimal, as an integer-valued double;
  // printed with %.0f it gives exact digits at any magnitude.
  const double units = std::round(value * std::pow(10.0, decimals));
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(units));
  std::string digits(buffer);
  if (digits.size() < static_cast<std::size_t>(decimals) + 1) {
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  return (units < 0 ? "-" : "") + digits;
}

std::string ExportText(const std::string& cp437) {
  std::size_t end = cp437.size();
  while (end > 0 && cp437[end - 1] == ' ') --end;
  return platform::Cp437ToUtf8(std::string_view(cp437).substr(0, end));
}

Table EmployeesTable(const std::vector<EmployeeRecord>& employees) {
  return BuildTable<EmployeeRecord>("employees", employees, [](RowBuilder& row, const EmployeeRecord& e) {
    row.String("EmployeeNo", e.EmployeeNo);
    row.String("FirstName", e.FirstName);
    row.String("LastName", e.LastName);
    row.String("DateLastPaid", e.DateLastPaid);
    row.Integer("PayPeriods", e.PayPeriods);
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
      row.Money(Numbered("StandingDeduction", i + 1), e.StandingDeductions[i]);
    }
  });
}

Table PeriodTable(const std::vector<EmployeeRecord>& employees) {
  return BuildTable<EmployeeRecord>("period", employees, [](RowBuilder& row, const EmployeeRecord& e) {
    row.String("EmployeeNo", e.EmployeeNo);
    for (const TotalField& field : kTotalFields) {
      row.Number(field.name, field.kind, (e.*field.member).Current);
    }
    for (int i = 0; i < kDeductionCount; ++i) {
      row.Money(Numbered("Deduction", i + 1), e.DeductionsCurrent[i]);
    }
    for (const TotalField& field : kTrailingTotalFields) {
      row.Number(field.name, field.kind, (e.*field.member).Current);
    }
  });
}

// The wages as taxed, in the companion record's order.
struct TaxedField {
  const char* name;
  PeriodTotals payroll::EmployeeCompanion::*member;
};
constexpr TaxedField kTaxedFields[] = {
    {"SocialSecurityWages", &payroll::EmployeeCompanion::SocialSecurityWages},
    {"SocialSecurityTips", &payroll::EmployeeCompanion::SocialSecurityTips},
    {"MedicareWages", &payroll::EmployeeCompanion::MedicareWages},
    {"AddlMedicareWages", &payroll::EmployeeCompanion::AddlMedicareWages},
    {"AddlMedicareTax", &payroll::EmployeeCompanion::AddlMedicareTax},
    {"FederalWages", &payroll::EmployeeCompanion::FederalWages},
};

Table TotalsTable(const std::vector<EmployeeRecord>& employees,
                  const std::vector<payroll::EmployeeCompanion>& companions) {
  // Without a companion per employee (a caller that has none) the wages as
  // taxed are left out.
  const bool taxed = companions.size() == employees.size();
  std::size_t next = 0;  // the row's employee; past the end for a table without rows
  return BuildTable<EmployeeRecord>(
      "totals", employees, [&](RowBuilder& row, const EmployeeRecord& e) {
        row.String("EmployeeNo", e.EmployeeNo);
        auto three = [&row](const std::string& name, ValueKind kind, double mtd, double qtd,
                            double ytd) {
          row.Number(name + "_MTD", kind, mtd);
          row.Number(name + "_QTD", kind, qtd);
          row.Number(name + "_YTD", kind, ytd);
        };
        for (const TotalField& field : kTotalFields) {
          const PeriodTotals& totals = e.*field.member;
          three(field.name, field.kind, totals.MTD, totals.QTD, totals.YTD);
        }
        for (int i = 0; i < kDeductionCount; ++i) {
          three(Numbered("Deduction", i + 1), ValueKind::kMoney, e.DeductionsMTD[i],
                e.DeductionsQTD[i], e.DeductionsYTD[i]);
        }
        for (const TotalField& field : kTrailingTotalFields) {
          const PeriodTotals& totals = e.*field.member;
          three(field.name, field.kind, totals.MTD, totals.QTD, totals.YTD);
        }
        const std::size_t at = next++;
        if (!taxed) return;
        const payroll::EmployeeCompanion companion =
            at < companions.size() ? companions[at] : payroll::EmployeeCompanion{};
        for (const TaxedField& field : kTaxedFields) {
          const PeriodTotals& totals = companion.*field.member;
          three(field.name, ValueKind::kMoney, totals.MTD, totals.QTD, totals.YTD);
        }
      });
}

Table W4Table(const std::vector<EmployeeRecord>& employees,
              const std::vector<payroll::EmployeeCompanion>& companions) {
  using payroll::EmployeeCompanion;
  std::vector<EmployeeCompanion> rows = companions;
  rows.resize(employees.size());
  for (std::size_t i = 0; i < employees.size(); ++i)
    rows[i].EmployeeNo = employees[i].EmployeeNo.str();
  return BuildTable<EmployeeCompanion>("w4", rows, [](RowBuilder& row, const EmployeeCompanion& c) {
    row.String("EmployeeNo", c.EmployeeNo);
    // An empty kind is a form of 2019 or earlier.
    row.Text("W4Kind", std::string(1, payroll::IsFrom2020(c) ? payroll::kW4From2020
                                                             : payroll::kW4Before2020));
    row.String("FilingStatus", c.FilingStatus);
    row.String("Step2", c.Step2);
    row.Money("Step3", c.Step3);
    row.Money("Step4a", c.Step4a);
    row.Money("Step4b", c.Step4b);
  });
}

Table FederalW4Table(const std::optional<payroll::FederalCompanion>& table) {
  using payroll::FederalCompanion;
  return BuildTable<FederalCompanion>("federal_w4_table", AsList(table),
                                      [](RowBuilder& row, const FederalCompanion& t) {
                                        row.Integer("TaxYear", t.TaxYear);
                                        row.Money("Step1Jointly", t.Step1Jointly);
                                        row.Money("Step1Other", t.Step1Other);
                                        row.Money("AddlMedicareThreshold", t.AddlMedicareThreshold);
                                        row.Rate("AddlMedicareRate", t.AddlMedicareRate);
                                        Brackets(row, "HeadStandard", t.HeadStandard);
                                        Brackets(row, "Step2Single", t.Step2Single);
                                        Brackets(row, "Step2Married", t.Step2Married);
                                        Brackets(row, "Step2Head", t.Step2Head);
                                      });
}

Table DeductionKindsTable(const std::optional<payroll::EmployerCompanion>& kinds) {
  using payroll::EmployerCompanion;
  return BuildTable<EmployerCompanion>("deduction_kinds", AsList(kinds),
                                       [](RowBuilder& row, const EmployerCompanion& k) {
                                         for (int i = 0; i < kDeductionCount; ++i) {
                                           row.Text(Numbered("DeductionKind", i + 1),
                                                    std::string(1, payroll::DeductionKindOf(k, i)));
                                         }
                                       });
}

Table EmployerTable(const std::optional<payroll::EmployerRecord>& employer) {
  using payroll::EmployerRecord;
  return BuildTable<EmployerRecord>("employer", AsList(employer), [](RowBuilder& row, const EmployerRecord& r) {
    row.String("EmployerName", r.EmployerName);
    row.String("EmployerStreet", r.EmployerStreet);
    row.String("EmployerCity", r.EmployerCity);
    row.String("EmployerState", r.EmployerState);
    row.String("EmployerZip", r.EmployerZip);
    row.String("FederalTaxId", r.FederalTaxId);
    row.String("StateTaxId", r.StateTaxId);
    row.String("LocalTaxId", r.LocalTaxId);
    for (int i = 0; i < 6; ++i) row.String(Numbered("DeductionLabel", i + 1), r.DeductionLabels[i]);
    for (int i = 0; i < 10; ++i) row.String(Numbered("CostLabel", i + 1), r.CostLabels[i]);
  });
}

Table FederalTable(const std::optional<payroll::FederalTaxTable>& table) {
  using payroll::FederalTaxTable;
  return BuildTable<FederalTaxTable>("federal_table", AsList(table), [](RowBuilder& row, const FederalTaxTable& t) {
    row.Money("FedAllowance", t.FedAllowance);
    row.Rate("MedicareRate", t.MedicareRate);
    row.Money("MedicareWageBase", t.MedicareWageBase);
    row.Rate("FicaRate", t.FicaRate);
    row.Money("FicaWageBase", t.FicaWageBase);
    Brackets(row, "FedSingleTable", t.FedSingleTable);
    Brackets(row, "FedMarriedTable", t.FedMarriedTable);
  });
}

Table StateTable(const std::optional<payroll::StateTaxTable>& table) {
  using payroll::StateTaxTable;
  return BuildTable<StateTaxTable>("state_table", AsList(table), [](RowBuilder& row, const StateTaxTable& t) {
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
    for (int i = 0; i < 4; ++i) row.Money(Numbered("CaCreditsSingle", i + 1), t.CaCreditsSingle[i]);
    for (int i = 0; i < 4; ++i) row.Money(Numbered("CaCreditsMarried", i + 1), t.CaCreditsMarried[i]);
    Brackets(row, "SingleTable", t.SingleTable);
    Brackets(row, "MarriedTable", t.MarriedTable);
    Brackets(row, "HeadOfHouseholdTable", t.HeadOfHouseholdTable);
    row.String("HalfFedTax", t.HalfFedTax);
  });
}

Table LocalTable(const std::optional<payroll::LocalTaxTable>& table) {
  using payroll::LocalTaxTable;
  return BuildTable<LocalTaxTable>("local_table", AsList(table), [](RowBuilder& row, const LocalTaxTable& t) {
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
  });
}

}  // namespace kexport
