#include "tools/paycalc.h"

#include <cctype>
#include <cstdio>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_data/tax_tables.h"
#include "payroll_run/calculation/pay_calculation.h"
#include "payroll_run/calculation/round_to_cents.h"

namespace payroll {

const char kPaycalcUsageText[] =
    "usage: paycalc [--federal DIR] WORKFILE [CODE]\n"
    "Calculates the pay of employee CODE (or of every employee) of the company\n"
    "WORKFILE as the pay entry would on leaving the left-hand box and pressing F9,\n"
    "and prints every current figure as Name=value lines. Reads KELB3.FTX from DIR\n"
    "(default: the program directory) and WORKFILE.STX, .LTX and .DAT. Writes nothing.\n";

std::optional<PaycalcOptions> ParsePaycalcArgs(const std::vector<std::string>& args,
                                               const std::string& program_directory) {
  PaycalcOptions options;
  options.federal_directory = program_directory;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--federal") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return std::nullopt;
      options.federal_directory = args[++i];
    } else if (args[i].starts_with("-")) {
      return std::nullopt;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.empty() || positional.size() > 2 || positional[0].empty()) return std::nullopt;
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
  store::DataFile data;
  if (!OpenForReading(data, EmployeeDataName(options.work_file), err)) {
    return kPaycalcMissing;
  }

  const TaxTables tables{federal, state, local};
  int shown = 0;
  ScanEmployees(data, [&](std::int32_t, EmployeeRecord& record) {
    if (options.employee_code && !CodeMatches(record, *options.employee_code)) return;
    // Leaving the left-hand box, then F9 in the calculation box.
    ComputeGross(record);
    CalculatePay(record, tables);
    record.NetPay.Current = NetPayOf(record);
    if (shown++ > 0) out << "\n";
    PrintCurrentFigures(out, record);
  });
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
