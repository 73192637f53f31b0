#include "payroll_run/company_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

namespace fs = std::filesystem;

// The five files, as bits of a case's "missing" set.
constexpr unsigned kFtx = 1, kStx = 2, kLtx = 4, kEmr = 8, kDat = 16;

class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kRows; ++row) rows.push_back(screen.RowText(row));
    shown.push_back(rows);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::vector<std::string>> shown;  // shown[k][r - 1]: row r at key k
};

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class CompanyCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-chk-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    program_dir_ = dir_ + "/prog/";
    fs::create_directory(program_dir_);
    old_cwd_ = fs::current_path();
    colors_ = common::Colors();
    common::Colors().RegularFg = 14;
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    common::Colors() = colors_;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Writes the files of the company `work_file` except those in `missing`.
  void MakeCompany(const std::string& work_file, unsigned missing) {
    payroll::FederalTaxTable federal{};
    federal.FedAllowance = 4200.0;
    payroll::EmployerRecord employer{};
    employer.EmployerName = "ACME TOOLS";
    employer.CostLabels[9] = "Non Employee Workers";
    const payroll::StateTaxTable state{};
    const payroll::LocalTaxTable local{};
    if (!(missing & kFtx)) {
      ASSERT_TRUE(
          payroll::WriteSingleRecordFile(program_dir_ + "KELB3.FTX", &federal, sizeof federal));
    }
    if (!(missing & kStx)) {
      ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file + ".STX", &state, sizeof state));
    }
    if (!(missing & kLtx)) {
      ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file + ".LTX", &local, sizeof local));
    }
    if (!(missing & kEmr)) {
      ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file + ".EMR", &employer, sizeof employer));
    }
    if (!(missing & kDat)) {
      ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file, {}));
    }
  }

  RecordingBackend& Install(std::vector<platform::Key> keys) {
    auto backend = std::make_unique<RecordingBackend>(std::move(keys));
    RecordingBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    return ref;
  }

  static int ChirpCount(const RecordingBackend& backend) {
    int count = 0;
    for (const platform::Sound& sound : backend.sounds())
      count += sound.frequency_hz == kChirpStartHz;
    return count;
  }

  static bool ScreenIsBlank() {
    for (int row = 1; row <= platform::kRows; ++row) {
      if (Trimmed(platform::TheScreen().RowText(row)) != "") return false;
    }
    return true;
  }

  std::string dir_;
  std::string program_dir_;
  fs::path old_cwd_;
  common::ColorScheme colors_;
};

TEST_F(CompanyCheckTest, AllFilesPresentLoadsBothRecordsAndClearsWithoutAKey) {
  const std::string work_file = dir_ + "/ACME";
  MakeCompany(work_file, 0);
  RecordingBackend& backend = Install({});  // a key read would throw
  CompanyRecords records;
  EXPECT_TRUE(CheckCompanyFiles(work_file, records, program_dir_));
  EXPECT_TRUE(backend.sounds().empty());
  EXPECT_TRUE(ScreenIsBlank());
  EXPECT_DOUBLE_EQ(4200.0, records.federal.FedAllowance);
  EXPECT_EQ("ACME TOOLS", records.employer.EmployerName.str());
  EXPECT_EQ("Non Employee Workers", records.employer.CostLabels[9].str());
}

TEST_F(CompanyCheckTest, ReportsEachFileWithAChirpPerMissingOneAndBox12) {
  struct Case {
    const char* name;
    unsigned missing;
  };
  const Case cases[] = {
      {"federal table only", kFtx},
      {"state table and employee data", kStx | kDat},
      {"employer data", kEmr},
      {"all five", kFtx | kStx | kLtx | kEmr | kDat},
  };
  const struct {
    unsigned bit;
    int row;
    const char* label;
  } lines[] = {{kFtx, 12, "Federal tax tables file. - "},
               {kStx, 13, "State tax tables file. - "},
               {kLtx, 14, "Local tax tables file. - "},
               {kEmr, 15, "Employer data file. - "},
               {kDat, 16, "Employee data file. - "}};

  int company_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string work_file = dir_ + "/CO" + std::to_string(++company_number);
    fs::remove(program_dir_ + "KELB3.FTX");  // shared by the companies
    MakeCompany(work_file, c.missing);

    CompanyRecords records;
    records.federal.FedAllowance = 1.0;  // what an earlier check left
    records.employer.EmployerName = "OLD COMPANY";
    RecordingBackend& backend = Install({platform::KeyOf(' ')});
    EXPECT_FALSE(CheckCompanyFiles(work_file, records, program_dir_));

    int missing_count = 0;
    for (const auto& line : lines) missing_count += (c.missing & line.bit) != 0;
    EXPECT_EQ(missing_count, ChirpCount(backend));
    ASSERT_EQ(1u, backend.shown.size());  // the key of box 12
    const std::vector<std::string>& rows = backend.shown[0];
    EXPECT_EQ("Checking your files for " + work_file + " company", Trimmed(rows[7 - 1].substr(9)));
    EXPECT_EQ("The files if missing must be created", Trimmed(rows[9 - 1].substr(9, 40)));
    EXPECT_EQ("in the following order:", Trimmed(rows[10 - 1].substr(9, 40)));
    for (const auto& line : lines) {
      const std::string expected =
          std::string(line.label) + ((c.missing & line.bit) ? "MISSING" : "OK");
      EXPECT_EQ(std::string(12, ' ') + expected, Trimmed(rows[line.row - 1].substr(0, 48)));
    }
    EXPECT_EQ(" Press Any Key to Return", rows[19 - 1].substr(51, 24));  // box 12 is up
    EXPECT_TRUE(ScreenIsBlank());

    // Records of files that are missing stay as they were.
    EXPECT_DOUBLE_EQ((c.missing & kFtx) ? 1.0 : 4200.0, records.federal.FedAllowance);
    EXPECT_EQ((c.missing & kEmr) ? "OLD COMPANY" : "ACME TOOLS",
              records.employer.EmployerName.str());
  }
}

TEST_F(CompanyCheckTest, WorkFileWithoutDirectoryUsesTheCurrentDirectoryButNotForTheFederalTable) {
  fs::current_path(dir_);
  MakeCompany(dir_ + "/ACME", kFtx);
  // A federal table beside the company does not count: it belongs in the
  // program's directory.
  payroll::FederalTaxTable federal{};
  ASSERT_TRUE(payroll::WriteSingleRecordFile(dir_ + "/KELB3.FTX", &federal, sizeof federal));
  RecordingBackend& backend = Install({platform::kKeyEnter});
  CompanyRecords records;
  EXPECT_FALSE(CheckCompanyFiles("ACME", records, program_dir_));
  EXPECT_EQ(1, ChirpCount(backend));
  ASSERT_EQ(1u, backend.shown.size());
  EXPECT_EQ("Federal tax tables file. - MISSING", Trimmed(backend.shown[0][12 - 1].substr(12, 36)));
  EXPECT_EQ("Employee data file. - OK", Trimmed(backend.shown[0][16 - 1].substr(12, 36)));

  Install({});
  MakeCompany(dir_ + "/ACME", 0);
  EXPECT_TRUE(CheckCompanyFiles("ACME", records, program_dir_));
}

TEST_F(CompanyCheckTest, UnusableFilesCountAsMissing) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& work_file, const std::string& program_dir);
    int row;
  };
  const Case cases[] = {
      {"employee data is a directory",
       [](const std::string& work_file, const std::string&) {
         fs::remove(work_file + ".DAT");
         fs::create_directory(work_file + ".DAT");
       },
       16},
      {"federal table without its record",
       [](const std::string&, const std::string& program_dir) {
         store::DataFile file;
         store::MakeFile(file, program_dir + "KELB3.FTX", sizeof(payroll::FederalTaxTable));
         store::CloseFile(file);
       },
       12},
  };
  int company_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string work_file = dir_ + "/BAD" + std::to_string(++company_number);
    MakeCompany(work_file, 0);
    c.spoil(work_file, program_dir_);
    RecordingBackend& backend = Install({platform::kKeyEsc});
    CompanyRecords records;
    EXPECT_FALSE(CheckCompanyFiles(work_file, records, program_dir_));
    EXPECT_EQ(1, ChirpCount(backend));
    ASSERT_EQ(1u, backend.shown.size());
    EXPECT_NE(std::string::npos, backend.shown[0][c.row - 1].find("- MISSING"));
  }
}

}  // namespace
}  // namespace payroll_run
