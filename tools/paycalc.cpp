#include "tools/paycalc.h"

#include <cctype>
#include <cstdio>

#include "common/date.h"
#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/federal_w4.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/calculation/round_to_cents.h"
#include "payroll_run/calculation/withholding.h"
#include "platform/files.h"
#include "platform/os.h"

namespace payroll {

const char kPaycalcUsageText[] =
    "usage: paycalc [--federal DIR] [--explain] WORKFILE [CODE]\n"
    "Calculates the pay of employee CODE (or of every employee) of the company\n"
    "WORKFILE as the pay entry would on leaving the left-hand box and pressing F9,\n"
    "and prints every current figure as Name=value lines. Reads KELB3.FTX and\n"
    "KELB3.FT2 from DIR (default: the program directory) and WORKFILE.STX, .LTX,\n"
    ".DAT, .DA2 and .EM2. Writes nothing. --explain WORKFILE CODE prints the lines\n"
    "of employee CODE's federal withholding worksheet instead.\n";

std::optional<PaycalcOptions> ParsePaycalcArgs(const std::vector<std::string>& args,
                                               const std::string& program_directory) {
  PaycalcOptions options;
  options.federal_directory = program_directory;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--federal") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return std::nullopt;
      options.federal_directory = args[++i];
    } else if (args[i] == "--explain") {
      options.explain = true;
    } else if (args[i].starts_with("-")) {
      return std::nullopt;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.empty() || positional.size() > 2 || positional[0].empty()) return std::nullopt;
  if (options.explain && positional.size() != 2) return std::nullopt;
  const char last = options.federal_directory.empty() ? '/' : options.federal_directory.back();
  if (last != '/' && last != '\\') options.federal_directory += '/';
  options.work_file = positional[0];
  if (positional.size() == 2) options.employee_code = positional[1];
  return options;
}

namespace {

// Opens the employee data file for reading only: paycalc leaves every file
// as it found it, even one KELBWORK has open.
bool OpenForReading(store::DataFile& file, const std::string& name, std::ostream& err) {
  store::OpenFileReadOnly(file, name, kEmployeeRecordLength);
  if (!store::StoreOk) {
    err << "paycalc: cannot open the employee data file " << name << "\n";
    return false;
  }
  return true;
}

bool Loaded(bool loaded, const char* what, const std::string& name, std::ostream& err) {
  if (!loaded) err << "paycalc: cannot read the " << what << " " << name
                   << " (missing, or without its record)\n";
  return loaded;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Codes are stored upper case and blank-padded to five positions.
bool CodeMatches(const EmployeeRecord& record, const std::string& wanted) {
  std::string code = TrimRight(wanted);
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return TrimRight(record.EmployeeNo.str()) == code;
}

// Rounded as the system rounds (16.275 shows 16.28, where printf alone would
// give the binary value's 16.27), halves away from zero.
void PrintFigure(std::ostream& out, const char* name, double value, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, RoundToDecimals(value, decimals));
  out << name << "=" << text << "\n";
}

void PrintCurrentFigures(std::ostream& out, const EmployeeRecord& r) {
  out << "EmployeeNo=" << TrimRight(r.EmployeeNo.str()) << "\n";
  const struct {
    const char* name;
    const PeriodTotals& totals;
  } hours[] = {{"RegularHours", r.RegularHours},
               {"OvertimeOneHours", r.OvertimeOneHours},
               {"OvertimeTwoHours", r.OvertimeTwoHours},
               {"VacationHours", r.VacationHours}};
  for (const auto& h : hours) PrintFigure(out, h.name, h.totals.Current, 3);
  const struct {
    const char* name;
    const PeriodTotals& totals;
  } money[] = {{"CommissionPay", r.CommissionPay}, {"RegularPay", r.RegularPay},
               {"BonusPay", r.BonusPay},           {"ReportedTips", r.ReportedTips},
               {"CollectedTips", r.CollectedTips}, {"VacationPay", r.VacationPay},
               {"FedTax", r.FedTax},               {"FicaTax", r.FicaTax},
               {"MedicareTax", r.MedicareTax},     {"StateTax", r.StateTax},
               {"LocalTax", r.LocalTax},           {"SdiTax", r.SdiTax}};
  for (const auto& m : money) PrintFigure(out, m.name, m.totals.Current, 2);
  for (std::size_t i = 0; i < r.DeductionsCurrent.size(); ++i) {
    const std::string name = "DeductionsCurrent" + std::to_string(i + 1);
    PrintFigure(out, name.c_str(), r.DeductionsCurrent[i], 2);
  }
  PrintFigure(out, "TotalDeductions", r.TotalDeductions.Current, 2);
  PrintFigure(out, "NetPay", r.NetPay.Current, 2);
}

void PrintLine(std::ostream& out, const char* name, const std::string& value) {
  out << name << "=" << value << "\n";
}

// The lines of the federal withholding, as the calculation just ran it.
void PrintExplanation(std::ostream& out, const EmployeeRecord& r, const EmployeeCompanion& w4,
                      const TaxTables& tables) {
  out << "EmployeeNo=" << TrimRight(r.EmployeeNo.str()) << "\n";
  const TaxableWages wages = TaxableWagesOf(r, tables.employer);
  if (!FlagIs(r.FedExempt, 'N')) {
    PrintLine(out, "W4", IsFrom2020(w4) ? "2020 or later" : "2019 or earlier");
    PrintLine(out, "FedExempt", r.FedExempt.str() + " (no federal tax calculated)");
    PrintFigure(out, "FedTax", r.FedTax.Current, 2);
    return;
  }
  const int periods = r.PayPeriods;
  if (!IsFrom2020(w4)) {
    PrintLine(out, "W4", "2019 or earlier (allowance method)");
    PrintLine(out, "MaritalStatus", r.FedMaritalStatus.str());
    PrintFigure(out, "PeriodWages", wages.income, 2);
    PrintLine(out, "PayPeriods", std::to_string(periods));
    const double annual = RoundToCents(periods * wages.income);
    PrintFigure(out, "AnnualWages", annual, 2);
    PrintFigure(out, "Allowances", r.FedExemptions * double(tables.federal.FedAllowance), 2);
    PrintFigure(out, "TaxableAnnual",
                RoundToCents(annual - r.FedExemptions * double(tables.federal.FedAllowance)), 2);
    if (periods > 0) {
      const double annual_tax = AnnualFederalTax(tables.federal, periods, r.FedExemptions,
                                                 wages.income, FirstChar(r.FedMaritalStatus));
      PrintFigure(out, "AnnualTax", annual_tax, 2);
      PrintFigure(out, "TaxPerPeriod", annual_tax / periods, 4);
    }
    PrintFigure(out, "Extra", r.AddlFedWithholding, 2);
    PrintFigure(out, "FedTax", r.FedTax.Current, 2);
    return;
  }
  PrintLine(out, "W4", "2020 or later (Worksheet 1A)");
  if (tables.federal_w4 == nullptr) {
    PrintLine(out, "FedTax", "not calculated: no KELB3.FT2");
    return;
  }
  const Worksheet1A w = FederalWorksheet(tables.federal, *tables.federal_w4, w4, wages.income,
                                         periods, r.AddlFedWithholding);
  PrintLine(out, "FilingStatus", w4.FilingStatus.str());
  PrintLine(out, "Step2", w.step2 ? "Y" : "N");
  PrintFigure(out, "PeriodWages", w.period_wages, 2);
  PrintLine(out, "PayPeriods", std::to_string(w.pay_periods));
  PrintFigure(out, "AnnualWages", w.annual_wages, 2);
  PrintFigure(out, "OtherIncome", w.other_income, 2);
  PrintFigure(out, "Deductions", w.deductions, 2);
  PrintFigure(out, "Adjustment", w.adjustment, 2);
  PrintFigure(out, "AdjustedAnnualWages", w.adjusted_annual, 2);
  PrintLine(out, "Schedule", w.schedule);
  char row[160];
  std::snprintf(row, sizeof row, "%d: over %.2f, base %.2f, %.2f percent", w.row, w.row_over,
                w.row_base, w.row_percent);
  PrintLine(out, "ScheduleRow", w.row > 0 ? row : "none (nothing above the first bound)");
  PrintFigure(out, "TentativeAnnual", w.annual_tentative, 2);
  PrintFigure(out, "TentativePerPeriod", w.tentative, 4);
  PrintFigure(out, "Credits", w.credits, 4);
  PrintFigure(out, "AfterCredits", w.after_credits, 4);
  PrintFigure(out, "Extra", w.extra, 2);
  PrintFigure(out, "FedTax", r.FedTax.Current, 2);
}

// The working date the year warning compares with: KELB3.TDY beside the
// federal table, else the clock's.
std::string WorkingDateFor(const PaycalcOptions& options) {
  const std::string file = options.federal_directory + common::kDateFileName;
  if (platform::IsRegularFile(platform::ResolveName(file))) return common::ReadDateFile(file);
  return common::ClockDate();
}

}  // namespace

int RunPaycalc(const PaycalcOptions& options, std::ostream& out, std::ostream& err) {
  FederalTaxTable federal{};
  StateTaxTable state{};
  LocalTaxTable local{};
  const std::string federal_name = options.federal_directory + kFederalTableFile;
  if (!Loaded(LoadFederalTable(federal_name, federal), "federal tax table", federal_name, err) ||
      !Loaded(LoadStateTable(options.work_file, state), "state tax table",
              options.work_file + ".STX", err) ||
      !Loaded(LoadLocalTable(options.work_file, local), "local tax table",
              options.work_file + ".LTX", err)) {
    return kPaycalcMissing;
  }
  FederalCompanion federal_w4{};
  const bool has_federal_w4 =
      LoadFederalCompanion(options.federal_directory + kFederalCompanionFile, federal_w4);
  EmployerCompanion employer_w4{};
  LoadEmployerCompanion(options.work_file, employer_w4);
  const std::string warning =
      FederalYearWarning(has_federal_w4 ? &federal_w4 : nullptr, WorkingDateFor(options));
  if (!warning.empty()) err << warning << "\n";
  store::DataFile data;
  if (!OpenForReading(data, EmployeeDataName(options.work_file), err)) {
    return kPaycalcMissing;
  }
  store::DataFile companions;
  const bool has_companions = OpenEmployeeCompanionReadOnly(companions, options.work_file);

  const TaxTables tables{federal, state, local, has_federal_w4 ? &federal_w4 : nullptr,
                         &employer_w4};
  int shown = 0;
  ScanEmployees(data, [&](std::int32_t record_number, EmployeeRecord& record) {
    if (options.employee_code && !CodeMatches(record, *options.employee_code)) return;
    // The companion as KELBWORK would have it: made from the record when the
    // company has none yet.
    EmployeeCompanion companion = NewEmployeeCompanion(record.EmployeeNo.str());
    if (!has_companions ||
        !ReadEmployeeCompanion(companions, record_number, record.EmployeeNo.str(), companion)) {
      DeriveCompanionTotals(record, federal, companion);
    }
    // Leaving the left-hand box, then F9 in the calculation box.
    ComputeGross(record);
    if (CalculatePay(record, &companion, tables) == PayCalculation::kNoW4Tables) {
      err << "paycalc: employee " << TrimRight(record.EmployeeNo.str()) << ": "
          << kNoW4TablesMessage << "\n";
    }
    record.NetPay.Current = NetPayOf(record);
    if (shown++ > 0) out << "\n";
    if (options.explain) {
      PrintExplanation(out, record, companion, tables);
    } else {
      PrintCurrentFigures(out, record);
    }
  });
  if (has_companions) store::CloseFile(companions);
  if (options.employee_code && shown == 0) {
    err << "paycalc: no employee with the code " << *options.employee_code << " in "
        << EmployeeDataName(options.work_file) << "\n";
    store::CloseFile(data);
    return kPaycalcMissing;
  }
  store::CloseFile(data);
  return kPaycalcOk;
}

}  // namespace payroll
