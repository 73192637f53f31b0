#include "payroll_data/guarded_pass.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/company_files.h"
#include "payroll_run/posting.h"
#include "payroll_run/prepare.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

namespace fs = std::filesystem;
using payroll::GuardedPass;
using payroll::PassKind;
using payroll::RecoverInterruptedPass;

constexpr char kDate[] = "04/05/91";

std::optional<std::string> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Byte comparison of whole files, reported without the bytes.
bool Holds(const fs::path& path, const std::string& bytes) {
  const std::optional<std::string> held = Bytes(path);
  return held && *held == bytes;
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= platform::kRows; ++row) text += platform::TheScreen().RowText(row) + "\n";
  return text;
}

class GuardedPassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("guarded_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    work_file_ = (dir_ / "ACME").string();
    ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, payroll::DemoEmployees()));
    before_ = *Bytes(File("DAT"));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path File(const std::string& extension) const { return work_file_ + "." + extension; }

  // The data file as a posting would leave it: every record posted.
  std::string PostedBytes() {
    payroll::EmployeeFiles files;
    EXPECT_TRUE(payroll::OpenEmployeeFiles(files, work_file_));
    platform::UseTestBackend();
    PostPeriod(files.data);
    payroll::CloseEmployeeFiles(files);
    std::string posted = *Bytes(File("DAT"));
    WriteBytes(File("DAT"), before_);
    return posted;
  }

  fs::path dir_;
  std::string work_file_;
  std::string before_;
};

TEST_F(GuardedPassTest, AFinishedPassLeavesOnlyItsResultAndTheMarker) {
  WriteBytes(File("ADD"), "04/01/91\r\n");
  const std::string posted = PostedBytes();
  payroll::EmployeeFiles files;
  ASSERT_TRUE(payroll::OpenEmployeeFiles(files, work_file_));
  {
    GuardedPass pass(work_file_, PassKind::kPosting, kDate, files.data);
    // While the pass runs: the marker names it and keeps the old date, and
    // the copy holds the data file as it was.
    EXPECT_EQ("Add & post\r\n04/05/91\r\n04/01/91\r\n", Bytes(File("PST")));
    EXPECT_TRUE(Holds(File("PSD"), before_));
    PostPeriod(files.data);
    pass.Finish(files.data);
  }
  payroll::CloseEmployeeFiles(files);
  EXPECT_TRUE(Holds(File("DAT"), posted));
  EXPECT_EQ("04/05/91\r\n", Bytes(File("ADD")));
  EXPECT_FALSE(fs::exists(File("PST")));
  EXPECT_FALSE(fs::exists(File("PSD")));
  EXPECT_EQ(4, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()))
      << "only DAT, IXC, IXN and ADD";
  EXPECT_FALSE(RecoverInterruptedPass(work_file_)) << "nothing to put back";
}

// A pass killed halfway, for real: a child process posts half the
// employees and ends without a word. Recovery puts back the data file byte
// for byte and the old marker, says so, and a posting after it equals one
// posting.
TEST_F(GuardedPassTest, AKilledPostingIsPutBackWhole) {
  WriteBytes(File("ADD"), "04/01/91\r\n");
  const std::string posted = PostedBytes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    payroll::EmployeeFiles files;
    if (!payroll::OpenEmployeeFiles(files, work_file_)) _exit(2);
    GuardedPass pass(work_file_, PassKind::kPosting, kDate, files.data);
    int count = 0;
    payroll::ScanEmployees(files, [&](std::int32_t number, payroll::EmployeeRecord& record) {
      if (++count > 4) _exit(0);
      PostRecord(record);
      store::PutRec(files.data, number, &record);
    });
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(Holds(File("DAT"), before_)) << "the child posted part of the file";

  platform::TestBackend& backend = platform::UseTestBackend({platform::kKeyEnter});
  EXPECT_TRUE(RecoverInterruptedPass(work_file_));
  EXPECT_EQ(0u, backend.keys_left()) << "the operator read the message";
  EXPECT_TRUE(Holds(File("DAT"), before_));
  EXPECT_EQ("04/01/91\r\n", Bytes(File("ADD")));
  EXPECT_FALSE(fs::exists(File("PST")));
  EXPECT_FALSE(fs::exists(File("PSD")));
  std::string blank_screen;
  for (int row = 1; row <= platform::kRows; ++row) blank_screen += std::string(80, ' ') + "\n";
  EXPECT_EQ(blank_screen, ScreenText()) << "the box is gone again";

  CompanyRecords records;
  ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".STX", &records.state, payroll::kStateTableLength));
  ASSERT_TRUE(payroll::WriteSingleRecordFile(work_file_ + ".LTX", &records.local, payroll::kLocalTableLength));
  platform::UseTestBackend();
  EXPECT_EQ(8, CompanyFileCommand(kPostingCommand, work_file_, kDate, records));
  EXPECT_TRUE(Holds(File("DAT"), posted));
  EXPECT_EQ("04/05/91\r\n", Bytes(File("ADD")));
}

// Every point a pass can stop at, as the files stand there. Recovery always
// ends with the data file and the command's marker as they were before.
TEST_F(GuardedPassTest, RecoveryPutsBackEveryInterruptedState) {
  const std::string half_done = before_.substr(0, before_.size() / 2) +
                                std::string(before_.size() - before_.size() / 2, 'x');
  struct Case {
    const char* what;
    const char* pass_marker;
    std::optional<std::string> data;  // nullopt: no data file at all
    bool has_copy;
    std::optional<std::string> command_marker;  // as the crash left it
    const char* command_extension;
    std::optional<std::string> marker_after;    // what recovery leaves
    const char* message;
  };
  const Case cases[] = {
      {"marker written, data not yet moved", "Add & post\r\n04/05/91\r\n04/01/91\r\n", before_,
       false, "04/01/91\r\n", "ADD", "04/01/91\r\n", "The last Add & post was interrupted"},
      {"data moved aside, no copy back yet", "Add & post\r\n04/05/91\r\n04/01/91\r\n",
       std::nullopt, true, "04/01/91\r\n", "ADD", "04/01/91\r\n",
       "The last Add & post was interrupted"},
      {"half the records written", "Prepare\r\n04/05/91\r\n03/28/91\r\n", half_done, true,
       "03/28/91\r\n", "MPD", "03/28/91\r\n", "The last Prepare was interrupted"},
      {"new marker written, pass marker not yet removed", "Add & post\r\n04/05/91\r\n", half_done,
       true, "04/05/91\r\n", "ADD", std::nullopt, "The last Add & post was interrupted"},
      {"first preparation: no MPD before", "Prepare\r\n04/05/91\r\n", half_done, true,
       "04/05/91\r\n", "MPD", std::nullopt, "The last Prepare was interrupted"},
      {"a damaged pass marker still puts the data back", "garbage\r\n", half_done, true,
       "04/01/91\r\n", "ADD", "04/01/91\r\n", "The last Prepare or Add & post was interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* extension : {"ADD", "MPD", "PSD", "DAT"}) fs::remove(File(extension));
    WriteBytes(File("PST"), c.pass_marker);
    if (c.has_copy) WriteBytes(File("PSD"), before_);
    if (c.data) WriteBytes(File("DAT"), *c.data);
    if (c.command_marker) WriteBytes(File(c.command_extension), *c.command_marker);

    platform::UseTestBackend();
    struct Spy : platform::TestBackend {
      using TestBackend::TestBackend;
      platform::Key ReadKey(const platform::Screen& screen) override {
        text.clear();
        for (int row = 1; row <= platform::kRows; ++row) text += screen.RowText(row) + "\n";
        return TestBackend::ReadKey(screen);
      }
      std::string text;
    };
    auto spy = std::make_unique<Spy>(std::vector<platform::Key>{platform::kKeyEnter});
    Spy& seen = *spy;
    platform::InstallBackend(std::move(spy));
    EXPECT_TRUE(RecoverInterruptedPass(work_file_));
    EXPECT_NE(std::string::npos, seen.text.find(c.message)) << seen.text;
    EXPECT_NE(std::string::npos, seen.text.find("Press Any Key to Continue"));
    EXPECT_TRUE(Holds(File("DAT"), before_));
    EXPECT_EQ(c.marker_after, Bytes(File(c.command_extension)));
    EXPECT_FALSE(fs::exists(File("PST")));
    EXPECT_FALSE(fs::exists(File("PSD")));
  }
}

TEST_F(GuardedPassTest, ACopyWithoutPassMarkerIsLeftOverOrPutBack) {
  // The pass finished but for removing its copy: the copy goes.
  WriteBytes(File("PSD"), "stale");
  platform::UseTestBackend();
  EXPECT_FALSE(RecoverInterruptedPass(work_file_));
  EXPECT_FALSE(fs::exists(File("PSD")));
  EXPECT_TRUE(Holds(File("DAT"), before_));
  // A copy with no data file beside it is the only data there is.
  fs::rename(File("DAT"), File("PSD"));
  EXPECT_FALSE(RecoverInterruptedPass(work_file_));
  EXPECT_TRUE(Holds(File("DAT"), before_));
}

// SIGTERM, SIGHUP and SIGINT during the pass wait for its end; then the
// program ends by the signal, with the pass complete.
TEST_F(GuardedPassTest, TerminatingSignalsWaitForTheEndOfThePass) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    for (const char* extension : {"ADD", "PST", "PSD"}) fs::remove(File(extension));
    WriteBytes(File("DAT"), before_);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(signal_number, SIG_DFL);
      payroll::EmployeeFiles files;
      if (!payroll::OpenEmployeeFiles(files, work_file_)) _exit(2);
      GuardedPass pass(work_file_, PassKind::kPosting, kDate, files.data);
      kill(getpid(), signal_number);
      PostPeriod(files.data);
      pass.Finish(files.data);
      _exit(0);  // not reached: the held signal ends the program here
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ("04/05/91\r\n", Bytes(File("ADD")));
    EXPECT_FALSE(fs::exists(File("PST")));
    EXPECT_FALSE(Holds(File("DAT"), before_));
  }
}

// Prepare and the company file check meet an interrupted pass before they
// open anything (Enter and Add & post do through CompanyFileCommand, above).
TEST_F(GuardedPassTest, PrepareAndTheCheckPutBackFirst) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Prepare" : "company file check");
    WriteBytes(File("PST"), "Prepare\r\n04/05/91\r\n03/28/91\r\n");
    WriteBytes(File("PSD"), before_);
    WriteBytes(File("DAT"), std::string(before_.size(), 'x'));
    WriteBytes(File("MPD"), "04/05/91\r\n");
    platform::TestBackend& backend = platform::UseTestBackend({platform::kKeyEnter});
    if (way == 0) {
      ASSERT_TRUE(PreparePeriod(work_file_, "04/05/91").has_value());
      // Then it prepared the data as it was before.
      EXPECT_EQ("04/05/91\r\n", Bytes(File("MPD")));
      EXPECT_EQ(8u, payroll::ReadEverySlot(work_file_).size());
    } else {
      backend.AddKeys({platform::kKeyEnter});  // the missing-files box
      CompanyRecords records;
      CheckCompanyFiles(work_file_, records, dir_.string() + "/");
      EXPECT_TRUE(Holds(File("DAT"), before_));
      EXPECT_EQ("03/28/91\r\n", Bytes(File("MPD")));
    }
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_FALSE(fs::exists(File("PST")));
    WriteBytes(File("DAT"), before_);
  }
}

// The employee companion file is part of the pass: posted with the data
// file when the pass ends, put back with it when the pass was interrupted,
// and its copy never left behind.
TEST_F(GuardedPassTest, TheCompanionFileGoesWithTheDataFile) {
  ASSERT_EQ(payroll::CompanionFile::kCreated,
            payroll::EnsureEmployeeCompanion(work_file_, payroll::DemoFederalTable()));
  const std::string companion_before = *Bytes(File("DA2"));
  const auto pass_over = [&](bool finish) {
    payroll::EmployeeFiles files;
    ASSERT_TRUE(payroll::OpenEmployeeFiles(files, work_file_));
    {
      GuardedPass pass(work_file_, PassKind::kPosting, kDate, files.data);
      EXPECT_TRUE(Holds(File("PS2"), companion_before));
      store::DataFile companions;
      ASSERT_TRUE(payroll::OpenEmployeeCompanion(companions, work_file_));
      payroll::EmployeeCompanion c;
      ASSERT_TRUE(payroll::ReadEmployeeCompanion(companions, 1, "10001", c));
      c.MedicareWages.Current = 740.00;
      PostCompanion(c);
      payroll::WriteEmployeeCompanion(companions, 1, c);
      if (finish) {
        pass.Finish(files.data, &companions);
      } else {
        store::FlushFile(companions);  // as far as a killed pass got
      }
      store::CloseFile(companions);
    }
    payroll::CloseEmployeeFiles(files);
  };

  pass_over(false);
  platform::UseTestBackend({platform::kKeyEnter});
  EXPECT_TRUE(RecoverInterruptedPass(work_file_));
  EXPECT_TRUE(Holds(File("DA2"), companion_before)) << "put back with the data file";
  EXPECT_FALSE(fs::exists(File("PS2")));

  pass_over(true);
  EXPECT_FALSE(fs::exists(File("PS2")));
  store::DataFile companions;
  ASSERT_TRUE(payroll::OpenEmployeeCompanionReadOnly(companions, work_file_));
  payroll::EmployeeCompanion posted;
  ASSERT_TRUE(payroll::ReadEmployeeCompanion(companions, 1, "10001", posted));
  store::CloseFile(companions);
  EXPECT_DOUBLE_EQ(740.00, posted.MedicareWages.YTD);

  // A copy without a pass marker is a leftover.
  WriteBytes(File("PS2"), "stale");
  EXPECT_FALSE(RecoverInterruptedPass(work_file_));
  EXPECT_FALSE(fs::exists(File("PS2")));
  EXPECT_FALSE(Holds(File("DA2"), "stale"));
}

}  // namespace
}  // namespace payroll_run
