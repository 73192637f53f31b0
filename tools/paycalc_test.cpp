#include "tools/paycalc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/round_to_cents.h"
#include "payroll_run/calculation/withholding.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;

template <int N>
void SetBracket(BracketBlock<N>& block, int number, double over, double base_tax,
                double percent) {
  block.Over[number - 1] = over;
  block.BaseTax[number - 1] = base_tax;
  block.Percent[number - 1] = percent;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A company in a scratch directory: federal brackets, FICA, Medicare, a 5
// percent state tax with SDI and a local surtax on it; an hourly employee
// with every tax on and a salaried one exempt from all of them.
class Paycalc : public testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }

  void SetUp() override {
    directory_ = fs::path(testing::TempDir()) / ("paycalc_" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    options_.federal_directory = directory_.string() + "/";
    options_.work_file = (directory_ / "PAYCO").string();

    FederalTaxTable federal{};
    federal.FedAllowance = 2000.00;
    federal.FicaRate = 6.2;
    federal.FicaWageBase = 50000.00;
    federal.MedicareRate = 1.45;
    federal.MedicareWageBase = 125000.00;
    SetBracket(federal.FedSingleTable, 1, 1000.00, 0.00, 15.0);
    SetBracket(federal.FedSingleTable, 2, 20000.00, 2850.00, 28.0);
    StateTaxTable state{};
    state.HasIncomeTax = "Y";
    state.TaxBase = "G";
    state.TaxMethod = "P";
    state.FlatPercent = 5.0;
    state.HasSdi = "Y";
    state.SdiRate = 1.0;
    state.SdiWageBase = 20000.00;
    LocalTaxTable local{};
    local.HasIncomeTax = "Y";
    local.TaxBase = "T";
    local.TaxBaseTax = "S";
    local.TaxMethod = "P";
    local.FlatPercent = 25.0;
    ASSERT_TRUE(WriteSingleRecordFile(options_.federal_directory + "KELB3.FTX", &federal,
                                      kFederalTableLength));
    ASSERT_TRUE(WriteSingleRecordFile(options_.work_file + ".STX", &state, kStateTableLength));
    ASSERT_TRUE(WriteSingleRecordFile(options_.work_file + ".LTX", &local, kLocalTableLength));

    EmployeeRecord hourly = NewEmployee("H1", "Ann", "Hour", 'H');
    hourly.PayPeriods = 52;
    hourly.PayRate = 10.00;
    hourly.OvertimeRateOne = 15.00;
    hourly.RegularHours.Current = 40.0;
    hourly.OvertimeOneHours.Current = 5.5;  // 82.50 overtime
    hourly.FedMaritalStatus = "S";
    hourly.StateMaritalStatus = "S";
    hourly.FedExemptions = 1;
    hourly.StandingDeductions[0] = 10.00;
    hourly.StandingDeductions[1] = 5.00;
    EmployeeRecord salaried = NewEmployee("S2", "Bob", "Salary", 'S');
    salaried.PayPeriods = 26;
    salaried.PayRate = 1000.00;
    for (Flag* flag : {&salaried.FedExempt, &salaried.FicaExempt, &salaried.StateExempt,
                       &salaried.LocalExempt, &salaried.SdiExempt}) {
      *flag = "Y";
    }
    ASSERT_TRUE(WriteEmployeeFiles(options_.work_file, {hourly, salaried}));
  }

  void TearDown() override { fs::remove_all(directory_); }

  int Run(const PaycalcOptions& options) {
    out_.str("");
    err_.str("");
    return RunPaycalc(options, out_, err_);
  }

  fs::path directory_;
  PaycalcOptions options_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Paycalc, PrintsEveryCurrentFigureOfOneEmployee) {
  options_.employee_code = "h1";  // codes are stored upper case
  ASSERT_EQ(kPaycalcOk, Run(options_)) << err_.str();
  // Gross 482.50. Federal: 25,090.00 - 2,000.00 in bracket 2: 3,715.20 / 52.
  EXPECT_EQ(
      "EmployeeNo=H1\n"
      "RegularHours=40.000\n"
      "OvertimeOneHours=5.500\n"
      "OvertimeTwoHours=0.000\n"
      "VacationHours=0.000\n"
      "CommissionPay=0.00\n"
      "RegularPay=482.50\n"
      "BonusPay=0.00\n"
      "ReportedTips=0.00\n"
      "CollectedTips=0.00\n"
      "VacationPay=0.00\n"
      "FedTax=71.45\n"
      "FicaTax=29.92\n"
      "MedicareTax=7.00\n"
      "StateTax=24.13\n"
      "LocalTax=6.03\n"
      "SdiTax=4.83\n"
      "DeductionsCurrent1=10.00\n"
      "DeductionsCurrent2=5.00\n"
      "DeductionsCurrent3=0.00\n"
      "DeductionsCurrent4=0.00\n"
      "DeductionsCurrent5=0.00\n"
      "DeductionsCurrent6=0.00\n"
      "TotalDeductions=15.00\n"
      "NetPay=324.14\n",
      out_.str());
}

TEST_F(Paycalc, AllEmployeesInRecordOrderAndNothingWritten) {
  std::vector<std::string> before;
  for (const char* extension : {".DAT", ".IXC", ".IXN", ".STX", ".LTX"}) {
    before.push_back(ReadBytes(options_.work_file + extension));
  }
  ASSERT_EQ(kPaycalcOk, Run(options_)) << err_.str();
  const std::string out = out_.str();
  const std::size_t second = out.find("\nEmployeeNo=S2\n");
  ASSERT_NE(std::string::npos, second);
  EXPECT_EQ(0u, out.find("EmployeeNo=H1\n"));
  EXPECT_NE(std::string::npos, out.find("NetPay=324.14\n\nEmployeeNo=S2"));
  // Exempt from every tax: gross only.
  const std::string salaried = out.substr(second);
  EXPECT_NE(std::string::npos, salaried.find("RegularPay=1000.00\n"));
  EXPECT_NE(std::string::npos, salaried.find("FedTax=0.00\n"));
  EXPECT_NE(std::string::npos, salaried.find("NetPay=1000.00\n"));

  std::size_t i = 0;
  for (const char* extension : {".DAT", ".IXC", ".IXN", ".STX", ".LTX"}) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(before[i++], ReadBytes(options_.work_file + extension));
  }
}

TEST_F(Paycalc, MissingFilesAndUnknownCodesFail) {
  struct Case {
    const char* what;
    const char* remove;  // file removed, relative to the scratch directory
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"federal table", "KELB3.FTX", nullptr, "cannot read the federal tax table"},
      {"state table", "PAYCO.STX", nullptr, "cannot read the state tax table"},
      {"local table", "PAYCO.LTX", nullptr, "cannot read the local tax table"},
      {"employee data", "PAYCO.DAT", nullptr, "cannot open the employee data file"},
      {"unknown code", nullptr, "ZZ9", "no employee with the code ZZ9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.remove != nullptr) fs::remove(directory_ / c.remove);
    PaycalcOptions options = options_;
    if (c.code != nullptr) options.employee_code = c.code;
    EXPECT_EQ(kPaycalcMissing, Run(options));
    EXPECT_NE(std::string::npos, err_.str().find(c.message)) << err_.str();
    EXPECT_EQ("", out_.str());
  }
  // A table file without its record.
  store::DataFile empty;
  store::MakeFile(empty, options_.work_file + ".LTX", kLocalTableLength);
  store::CloseFile(empty);
  EXPECT_EQ(kPaycalcMissing, Run(options_));
  EXPECT_NE(std::string::npos, err_.str().find("cannot read the local tax table"))
      << err_.str();
}

// Any name the system can open, however deep the folder; figures printed as
// the system rounds them, not as printf rounds their binary values.
TEST_F(Paycalc, DeepFoldersAndTheSystemsRounding) {
  const fs::path deep = directory_ / std::string(70, 'd') / "payroll 2019";
  fs::create_directories(deep);
  for (const char* name : {"KELB3.FTX", "PAYCO.STX", "PAYCO.LTX"}) {
    fs::copy_file(directory_ / name, deep / name);
  }
  EmployeeRecord odd = NewEmployee("R3", "Rae", "Round", 'S');
  odd.PayPeriods = 26;
  odd.PayRate = 1000.00;
  for (Flag* flag : {&odd.FedExempt, &odd.FicaExempt, &odd.StateExempt, &odd.LocalExempt,
                     &odd.SdiExempt}) {
    *flag = "Y";
  }
  odd.VacationHours.Current = 2.0005;  // binary 2.000499999...
  odd.StandingDeductions[0] = 16.275;  // binary 16.27499999...
  PaycalcOptions options = options_;
  options.federal_directory = deep.string() + "/";
  options.work_file = (deep / "PAYCO").string();
  ASSERT_TRUE(WriteEmployeeFiles(options.work_file, {odd}));
  ASSERT_EQ(kPaycalcOk, Run(options)) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("VacationHours=2.001\n")) << out_.str();
  EXPECT_NE(std::string::npos, out_.str().find("DeductionsCurrent1=16.28\n")) << out_.str();
}

// The IRS's own worked example of the 2019 percentage method: married, four
// allowances, 1,000.00 a week withholds 46.54 with the demo's table.
TEST(DemoFederalTable, TheIrsWorkedExample) {
  const double annual = payroll::AnnualFederalTax(payroll::DemoFederalTable2019(), 52, 4, 1000.00, 'M');
  EXPECT_DOUBLE_EQ(2420.00, annual);
  EXPECT_DOUBLE_EQ(46.54, payroll::RoundToCents(annual / 52));
}

// The figures a line names, employee by employee, from paycalc's output.
std::map<std::string, std::map<std::string, std::string>> Figures(const std::string& out) {
  std::map<std::string, std::map<std::string, std::string>> figures;
  std::istringstream lines(out);
  std::string line, code;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    if (name == "EmployeeNo") code = line.substr(equals + 1);
    figures[code][name] = line.substr(equals + 1);
  }
  return figures;
}

// The demo as it was made before the companion files (2019 tables; no
// KELB3.FT2, W.DA2 or W.EM2) pays to the cent what it paid before them:
// the figures below are those paycalc printed for it then. The same after
// KELBWORK's first opening made W.DA2 from the employee file.
TEST_F(Paycalc, ACompanyMadeBeforeTheCompanionFilesPaysAsBefore) {
  options_.work_file = (directory_ / "DEMO").string();
  std::string error;
  ASSERT_TRUE(MakeDemoCompany(options_.work_file, options_.federal_directory + "KELB3.FTX", error,
                              DemoEdition::k2019))
      << error;
  const char* const names[] = {"FedTax", "FicaTax", "MedicareTax", "StateTax", "SdiTax", "NetPay"};
  const std::map<std::string, std::vector<std::string>> before = {
      {"10001", {"66.61", "45.88", "10.73", "16.86", "7.40", "567.52"}},
      {"10002", {"159.83", "148.80", "34.80", "26.44", "24.00", "1801.13"}},
      {"10003", {"25.38", "24.80", "5.80", "2.54", "4.00", "287.48"}},
      {"10004", {"103.05", "109.12", "25.52", "14.06", "17.60", "1430.65"}},
      {"10005", {"652.21", "322.40", "75.40", "102.47", "52.00", "3655.52"}},
      {"10006", {"0.00", "0.00", "0.00", "0.00", "0.00", "1500.00"}},
      {"10007", {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}},
      {"10008", {"0.00", "23.06", "5.39", "0.00", "3.72", "359.83"}},
  };
  for (bool companion_made : {false, true}) {
    SCOPED_TRACE(companion_made ? "with W.DA2" : "as made");
    if (companion_made) {
      ASSERT_EQ(CompanionFile::kCreated,
                EnsureEmployeeCompanion(options_.work_file, DemoFederalTable2019()));
    }
    ASSERT_EQ(kPaycalcOk, Run(options_)) << err_.str();
    // No companion table: its year is unknown, and paycalc says so.
    EXPECT_EQ(0u, err_.str().find("Federal tables are for an unknown year;")) << err_.str();
    const auto figures = Figures(out_.str());
    ASSERT_EQ(before.size(), figures.size());
    for (const auto& [code, values] : before) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], figures.at(code).at(names[i])) << code << " " << names[i];
      }
    }
  }
}

// The year line on standard error: the companion table's year against the
// working date in KELB3.TDY beside the federal table.
TEST_F(Paycalc, TablesOfAnotherYearAreToldOnStandardError) {
  struct Case {
    int table_year;  // 0: no KELB3.FT2
    const char* date;
    const char* line;
  };
  const Case cases[] = {
      {0, "12/13/26",
       "Federal tables are for an unknown year; the working date is in 2026: "
       "update them in KELBEDIT\n"},
      {2026, "01/05/27",
       "Federal tables are for 2026; the working date is in 2027: update them "
       "in KELBEDIT\n"},
      {2026, "12/13/26", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    fs::remove(directory_ / "KELB3.FT2");
    if (c.table_year != 0) {
      FederalCompanion table = DemoFederalCompanion();
      table.TaxYear = static_cast<std::int16_t>(c.table_year);
      ASSERT_TRUE(SaveFederalCompanion(options_.federal_directory + "KELB3.FT2", table));
    }
    std::ofstream(directory_ / "KELB3.TDY") << c.date << "\r\n";
    ASSERT_EQ(kPaycalcOk, Run(options_));
    EXPECT_EQ(c.line, err_.str());
  }
}

// --explain: the worksheet's lines for a 2020-or-later W-4, with this
// fixture's federal table (single: 15 % over 1,000, 28 % over 20,000).
TEST_F(Paycalc, ExplainPrintsTheWorksheetLines) {
  ASSERT_TRUE(
      SaveFederalCompanion(options_.federal_directory + "KELB3.FT2", DemoFederalCompanion()));
  store::DataFile companions;
  store::MakeFile(companions, EmployeeCompanionName(options_.work_file), kEmployeeCompanionLength);
  EmployeeCompanion w4 = NewEmployeeCompanion("H1   ");
  w4.W4Kind = "N";
  w4.Step3 = 520.00;
  WriteEmployeeCompanion(companions, 1, w4);
  store::CloseFile(companions);
  options_.employee_code = "H1";
  options_.explain = true;
  ASSERT_EQ(kPaycalcOk, Run(options_)) << err_.str();
  // 482.50 x 52 = 25,090.00 - 8,600.00 = 16,490.00: 15,490.00 x 15 % =
  // 2,323.50 a year, 44.6827 a period, less 520.00 / 52 = 10.00.
  EXPECT_EQ(
      "EmployeeNo=H1\n"
      "W4=2020 or later (Worksheet 1A)\n"
      "FilingStatus=S\n"
      "Step2=N\n"
      "PeriodWages=482.50\n"
      "PayPeriods=52\n"
      "AnnualWages=25090.00\n"
      "OtherIncome=0.00\n"
      "Deductions=0.00\n"
      "Adjustment=8600.00\n"
      "AdjustedAnnualWages=16490.00\n"
      "Schedule=single, standard\n"
      "ScheduleRow=1: over 1000.00, base 0.00, 15.00 percent\n"
      "TentativeAnnual=2323.50\n"
      "TentativePerPeriod=44.6827\n"
      "Credits=10.0000\n"
      "AfterCredits=34.6827\n"
      "Extra=0.00\n"
      "FedTax=34.68\n",
      out_.str());
  // A 2019-or-earlier W-4: the allowance method's lines.
  options_.employee_code = "S2";
  ASSERT_EQ(kPaycalcOk, Run(options_)) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find("W4=2019 or earlier\nFedExempt=Y")) << out_.str();
}

TEST(ParsePaycalcArgs, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    const char* federal_directory;
    const char* work_file;
    const char* code;
  };
  const Case cases[] = {
      {{"ACME"}, true, "/prog/", "ACME", nullptr},
      {{"ACME", "00012"}, true, "/prog/", "ACME", "00012"},
      {{"--federal", "/tables", "C:\\PAY\\ACME"}, true, "/tables/", "C:\\PAY\\ACME", nullptr},
      {{"ACME", "7", "--federal", "T\\"}, true, "T\\", "ACME", "7"},
      {{}, false, "", "", nullptr},
      {{"--federal"}, false, "", "", nullptr},
      {{"--federal", "/tables"}, false, "", "", nullptr},
      {{"ACME", "1", "2"}, false, "", "", nullptr},
      {{"-x", "ACME"}, false, "", "", nullptr},
      {{"--explain", "ACME", "7"}, true, "/prog/", "ACME", "7"},
      {{"--explain", "ACME"}, false, "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const std::optional<PaycalcOptions> options = ParsePaycalcArgs(c.args, "/prog/");
    ASSERT_EQ(c.valid, options.has_value());
    if (!options) continue;
    EXPECT_EQ(c.federal_directory, options->federal_directory);
    EXPECT_EQ(c.work_file, options->work_file);
    EXPECT_EQ(c.code != nullptr, options->employee_code.has_value());
    if (c.code != nullptr) {
      EXPECT_EQ(c.code, *options->employee_code);
    }
  }
}

}  // namespace
}  // namespace payroll
