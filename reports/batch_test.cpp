#include "reports/batch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/w4_files.h"
#include "reports/figures.h"
#include "reports/report_table.h"
#include "reports/test_company.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program found on PATH with arguments, without a shell; its exit
// status, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The small test company written to disk as the edit module would.
class BatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-rep-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    work_file_ = dir_ + "/SMALL";
    federal_ = dir_ + "/KELB3.FTX";
    const Company company = testing::SmallCompany();
    ASSERT_TRUE(payroll::WriteSingleRecordFile(federal_, &company.federal, sizeof company.federal));
    ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".EMR", &company.employer,
                                               sizeof company.employer));
    ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".STX", &company.state, sizeof company.state));
    const payroll::LocalTaxTable local{};
    ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".LTX", &local, sizeof local));
    ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, company.employees));
    std::ofstream(work_file_ + ".ADD", std::ios::binary) << "05/31/19\r\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().parent_path() == dir_ && entry.path().filename().string().rfind("SMALL", 0) == 0) {
        files[entry.path().filename().string()] = ReadWhole(entry.path());
      }
    }
    files["KELB3.FTX"] = ReadWhole(federal_);
    return files;
  }

  int Batch(const std::vector<std::string>& args, std::string& err) {
    BatchRequest request;
    std::string error;
    if (!ParseBatch(args, request, error)) {
      err = error;
      return 1;
    }
    std::ostringstream out;
    std::ostringstream errors;
    const int status = RunBatch(request, "06/14/19", federal_, out, errors);
    err = errors.str();
    return status;
  }

  std::string dir_;
  std::string work_file_;
  std::string federal_;
};

TEST(BatchParse, RefusesWrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--report", "payroll", "--format", "text", "W", "O"}, "unknown report payroll"},
      {{"--report", "register", "--format", "html", "W", "O"}, "unknown format html (text, csv or pdf)"},
      {{"--report", "register", "--format", "text", "--order", "age", "W", "O"},
       "unknown order age (code or name)"},
      {{"--report", "register", "W", "O"}, "--report and --format are required"},
      {{"--report", "register", "--format", "text", "W"}, "give the work file and the output file"},
      {{"--report", "register", "--format", "text", "--copies", "2", "W", "O"}, "unknown option --copies"},
      {{"--report", "register", "--format"}, "--format needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    BatchRequest request;
    std::string error;
    EXPECT_FALSE(ParseBatch(c.args, request, error));
    EXPECT_EQ(c.error, error);
  }
  BatchRequest request;
  std::string error;
  ASSERT_TRUE(ParseBatch({"--order", "name", "--format", "pdf", "--report", "w2", "pay/DEMO.EMR", "-"},
                         request, error));
  EXPECT_EQ(ReportKind::kWageStatements, request.report);
  EXPECT_EQ(Format::kPdf, request.format);
  EXPECT_EQ(Order::kName, request.order);
  EXPECT_EQ("pay/DEMO", request.work_file);
  EXPECT_TRUE(IsBatchCommand({"--report"}));
  EXPECT_FALSE(IsBatchCommand({"4711"}));
}

TEST_F(BatchTest, EveryReportInEveryFormatLeavesTheCompanyFilesAsTheyWere) {
  const auto before = Snapshot();
  for (const ReportInfo& info : AllReports()) {
    for (const char* format : {"text", "csv", "pdf"}) {
      SCOPED_TRACE(std::string(info.name) + " " + format);
      const std::string kind = format;
      const std::string output = dir_ + "/out-" + info.name + "." + (kind == "text" ? "txt" : kind);
      std::string err;
      ASSERT_EQ(0, Batch({"--report", info.name, "--format", format, work_file_, output}, err)) << err;
      const std::string body = ReadWhole(output);
      EXPECT_FALSE(body.empty());
      EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
                fs::status(output).permissions() & fs::perms::all);
      if (kind == "pdf") {
        EXPECT_EQ(0u, body.rfind("%PDF-", 0));
      } else if (kind == "text") {
        EXPECT_NE(std::string::npos, body.find("Small, \"Quoted\" Co."));
      } else {
        EXPECT_NE(std::string::npos, body.find("\r\nTOTAL,"));
      }
    }
  }
  EXPECT_TRUE(before == Snapshot());
  EXPECT_FALSE(fs::exists(dir_ + "/RECSTORE.ERR"));
}

TEST_F(BatchTest, TheAddMarkerDecidesWhetherThePeriodIsPosted) {
  Company company;
  std::string error;
  ASSERT_TRUE(LoadCompany(work_file_, federal_, "06/14/19", company, error)) << error;
  EXPECT_EQ(5u, company.employees.size());
  EXPECT_FALSE(company.period_posted);
  std::ofstream(work_file_ + ".ADD", std::ios::binary) << "06/14/19\r\n";
  ASSERT_TRUE(LoadCompany(work_file_, federal_, "06/14/19", company, error)) << error;
  EXPECT_TRUE(company.period_posted);
}

TEST_F(BatchTest, ErrorsAreOneLineAndExitOne) {
  const auto before = Snapshot();
  std::string err;
  // Names the system reads or writes are refused whether the file exists or not.
  struct Refusal {
    const char* format;
    std::string output;
    std::string error;
  };
  const Refusal refusals[] = {
      {"csv", work_file_ + ".DAT",
       "SMALL.DAT is a name the system uses for its own files; choose another name"},
      {"csv", dir_ + "/KELB3.PWD",
       "KELB3.PWD is a name the system uses for its own files; choose another name"},
      {"text", dir_ + "/kelb3.cfg",
       "kelb3.cfg is a name the system uses for its own files; choose another name"},
      {"csv", dir_ + "/W.PST",
       "W.PST is a name the system uses for its own files; choose another name"},
      {"pdf", dir_ + "/COLORS.INF",
       "COLORS.INF is a name the system uses for its own files; choose another name"},
      {"csv", dir_ + "/register.txt", "the file name register.txt must end in .csv"},
      {"text", dir_ + "/register", "the file name register must end in .txt"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.output);
    EXPECT_EQ(1, Batch({"--report", "register", "--format", r.format, work_file_, r.output}, err));
    EXPECT_EQ("KREPORT: " + r.error + "\n", err);
  }
  EXPECT_TRUE(before == Snapshot());
  for (const char* never_written :
       {"/KELB3.PWD", "/kelb3.cfg", "/W.PST", "/COLORS.INF", "/register"}) {
    EXPECT_FALSE(fs::exists(dir_ + never_written)) << never_written;
  }
  EXPECT_EQ(1, Batch({"--report", "register", "--format", "csv", dir_ + "/NONE", dir_ + "/out.csv"}, err));
  EXPECT_EQ("KREPORT: cannot read the employer file " + dir_ + "/NONE.EMR\n", err);
  EXPECT_EQ(1, Batch({"--report", "register", "--format", "csv", work_file_, dir_ + "/no/such/dir/out.csv"}, err));
  EXPECT_EQ(0u, err.rfind("KREPORT: cannot write " + dir_ + "/no/such/dir/out.csv", 0)) << err;
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n'));
  // Without the federal table the capped wages would all come out 0.
  fs::remove(federal_);
  EXPECT_EQ(1, Batch({"--report", "w2", "--format", "csv", work_file_, dir_ + "/w2.csv"}, err));
  EXPECT_EQ("KREPORT: the federal tax tables file KELB3.FTX is missing; its wage bases are needed\n", err);
  EXPECT_EQ(0, Batch({"--report", "register", "--format", "csv", work_file_, dir_ + "/reg.csv"}, err));
}

TEST_F(BatchTest, StubsPdfShowsTheStubFiguresWhenItsTextIsExtracted) {
  const std::string pdf = dir_ + "/stubs.pdf";
  std::string err;
  ASSERT_EQ(0, Batch({"--report", "stubs", "--format", "pdf", work_file_, pdf}, err)) << err;
  const std::string text_file = dir_ + "/stubs.txt";
  const int status = RunProgram({"pdftotext", "-layout", pdf, text_file});
  if (status == 127 || status == -1) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  ASSERT_EQ(0, status);
  const std::string text = ReadWhole(text_file);
  for (const char* expected : {"PAY STUB", "Employee A0003", "Zeta, Ann", "Small, \"Quoted\" Co.",
                               "12,000.00", "442.46", "Non-employee pay", "1,500.00", "Medical"}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  }
  // Three stubs fit one page.
  EXPECT_EQ(0, std::count(text.begin(), text.end(), '\f') - 1);
}

TEST_F(BatchTest, WageStatementsReadTheCompanionFilesAndWriteNothing) {
  // The companion made as a program that writes makes it; Bob (A0001) then
  // had 100.00 of deduction 1 taken as a 401(k).
  ASSERT_EQ(payroll::CompanionFile::kCreated,
            payroll::EnsureEmployeeCompanion(work_file_, testing::SmallCompany().federal));
  store::DataFile file;
  ASSERT_TRUE(payroll::OpenEmployeeCompanion(file, work_file_));
  payroll::EmployeeCompanion bob{};
  std::int32_t at = 1;
  while (at < store::FileRecCount(file) && !payroll::ReadEmployeeCompanion(file, at, "A0001", bob))
    ++at;
  ASSERT_LT(at, store::FileRecCount(file));
  bob.FederalWages.YTD = bob.FederalWages.YTD - 100.0;
  payroll::WriteEmployeeCompanion(file, at, bob);
  store::CloseFile(file);
  payroll::EmployerCompanion kinds{};
  kinds.DeductionKind[0] = "K";
  ASSERT_TRUE(payroll::SaveEmployerCompanion(work_file_, kinds));
  const auto before = Snapshot();

  std::string err;
  const std::string output = dir_ + "/w2.csv";
  ASSERT_EQ(0, Batch({"--report", "w2", "--format", "csv", work_file_, output}, err)) << err;
  const std::string csv = ReadWhole(output);
  const std::size_t header_end = csv.find("\r\n");
  EXPECT_NE(std::string::npos, csv.substr(0, header_end).find(",Box12D")) << csv;
  const std::size_t row = csv.find("A0001,");
  ASSERT_NE(std::string::npos, row) << csv;
  const std::string line = csv.substr(row, csv.find("\r\n", row) - row);
  EXPECT_NE(std::string::npos,
            line.find(FormatMoney(ToCents(double(bob.FederalWages.YTD)), false) + ","))
      << line;
  EXPECT_EQ("100.00", line.substr(line.rfind(',') + 1)) << line;
  EXPECT_TRUE(before == Snapshot());
}

}  // namespace
}  // namespace reports
