// The guard every program passes before it works on a company: the damage
// check over a table of damaged companies, the lock between two holders in
// this one process (flock locks belong to the open file description, so
// they conflict as two programs would), the interrupted pass, and the
// screen form's boxes.
#include "payroll_data/company_guard.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/store/store.h"
#include "payroll_data/company_damage.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "platform/console.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using Part = CompanyDamage::Part;

constexpr std::int64_t kRecord = kEmployeeRecordLength;

std::string Bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The demo company (8 employees, no deleted ones) in a folder of its own,
// which is the current directory while the test runs.
class CompanyGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("kelbguard." + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    std::string error;
    ASSERT_TRUE(MakeDemoCompany("DEMO", "KELB3.FTX", error)) << error;
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // A spy console: the screen as it stood at each key read.
  struct Spy : platform::TestBackend {
    using TestBackend::TestBackend;
    platform::Key ReadKey(const platform::Screen& screen) override {
      std::string text;
      for (int row = 1; row <= platform::kRows; ++row) text += screen.RowText(row) + "\n";
      seen.push_back(text);
      return TestBackend::ReadKey(screen);
    }
    std::vector<std::string> seen;
  };
  Spy& UseSpy(std::vector<platform::Key> keys) {
    auto spy = std::make_unique<Spy>(std::move(keys));
    Spy& installed = *spy;
    platform::InstallBackend(std::move(spy));
    return installed;
  }

  fs::path old_cwd_;
  fs::path dir_;
};

void RemoveOneNameKey() {
  EmployeeFiles files;
  ASSERT_TRUE(OpenEmployeeFiles(files, "DEMO"));
  EmployeeRecord record{};
  store::GetRec(files.data, 2, &record);
  std::string key = NameKey(record);
  std::int32_t number = 2;
  store::DeleteKey(files.name_index, number, key);
  ASSERT_TRUE(store::StoreOk);
  CloseEmployeeFiles(files);
}

TEST_F(CompanyGuardTest, DamageCheckNamesTheFileAndWhatIsWrong) {
  struct Case {
    const char* label;
    void (*damage)();
    const char* problem;  // after "damaged company DEMO: "
    Part part;
    std::int64_t unreadable;
  };
  const Case cases[] = {
      {"sound", [] {}, "", Part::kNone, 0},
      {"data file cut by three whole records", [] { fs::resize_file("DEMO.DAT", 6 * kRecord); },
       "DEMO.IXC names 8 employees, DEMO.DAT holds 5", Part::kIndex, 3},
      {"data file cut inside a record", [] { fs::resize_file("DEMO.DAT", 6 * kRecord + 100); },
       "DEMO.DAT ends in part of a record (100 bytes)", Part::kDataFile, 3},
      {"data file one byte short", [] { fs::resize_file("DEMO.DAT", 9 * kRecord - 1); },
       "DEMO.DAT ends in part of a record (847 bytes)", Part::kDataFile, 1},
      {"data file cut inside its header", [] { fs::resize_file("DEMO.DAT", 9); },
       "DEMO.DAT is shorter than its header", Part::kDataFile, 0},
      {"header free count wrong",
       [] {
         std::string bytes = Bytes("DEMO.DAT");
         bytes[4] = 2;
         WriteBytes("DEMO.DAT", bytes);
       },
       "DEMO.DAT's header counts 2 free records, but its free list holds 0", Part::kDataFile, 0},
      {"name index one entry short", RemoveOneNameKey,
       "DEMO.IXN names 7 employees, DEMO.DAT holds 8", Part::kIndex, 0},
      {"state table one byte short",
       [] { fs::resize_file("DEMO.STX", fs::file_size("DEMO.STX") - 1); },
       "DEMO.STX ends in part of a record (845 bytes)", Part::kTable, 0},
  };
  const std::string sound_dat = Bytes("DEMO.DAT");
  const std::string sound_ixn = Bytes("DEMO.IXN");
  const std::string sound_stx = Bytes("DEMO.STX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes("DEMO.DAT", sound_dat);
    WriteBytes("DEMO.IXN", sound_ixn);
    WriteBytes("DEMO.STX", sound_stx);
    c.damage();
    const std::string damaged_dat = Bytes("DEMO.DAT");
    const CompanyDamage damage = CheckCompanyDamage("DEMO");
    EXPECT_EQ(*c.problem == '\0' ? "" : "damaged company DEMO: " + std::string(c.problem),
              damage.problem);
    EXPECT_EQ(c.part, damage.part);
    EXPECT_EQ(c.unreadable, damage.unreadable);
    EXPECT_EQ(damaged_dat, Bytes("DEMO.DAT")) << "nothing written";
  }
}

TEST_F(CompanyGuardTest, ReadersShareAndAWriterIsAlone) {
  using A = CompanyAccess;
  struct Case {
    A first;
    A second;
    bool second_ok;
  };
  const Case cases[] = {{A::kRead, A::kRead, true},
                        {A::kRead, A::kWrite, false},
                        {A::kWrite, A::kRead, false},
                        {A::kWrite, A::kWrite, false}};
  for (const Case& c : cases) {
    const CompanyGuard first = GuardCompany("DEMO", c.first);
    ASSERT_TRUE(first.ok()) << first.problem;
    const CompanyGuard second = GuardCompany("DEMO", c.second);
    EXPECT_EQ(c.second_ok ? "" : "Company DEMO is in use by another program", second.problem);
    EXPECT_EQ(c.second_ok, second.lock.held());
  }
  EXPECT_TRUE(fs::exists("DEMO.LCK"));
}

TEST_F(CompanyGuardTest, BatchFormRefusesAnInterruptedPassAndDamage) {
  const std::string data = Bytes("DEMO.DAT");
  WriteBytes("DEMO.PST", "Add & post\r\n06/14/19\r\n");
  WriteBytes("DEMO.PSD", data);
  WriteBytes("DEMO.DAT", data.substr(0, data.size() / 2));
  const CompanyGuard interrupted = GuardCompany("DEMO", CompanyAccess::kRead);
  EXPECT_EQ("the last Prepare or Add & post of DEMO was interrupted: start KELBWORK to put it back",
            interrupted.problem);
  EXPECT_FALSE(interrupted.damaged);
  EXPECT_TRUE(fs::exists("DEMO.PST") && fs::exists("DEMO.PSD")) << "nothing put back";

  fs::remove("DEMO.PST");
  fs::remove("DEMO.PSD");
  const CompanyGuard damaged = GuardCompany("DEMO", CompanyAccess::kRead);
  EXPECT_TRUE(damaged.damaged);
  EXPECT_EQ(CheckCompanyDamage("DEMO").problem, damaged.problem);
  EXPECT_TRUE(damaged.lock.held()) << "a forced backup goes on under the lock";
  EXPECT_TRUE(GuardCompany("DEMO", CompanyAccess::kRead, DamageCheck::kSkip).ok());
}

TEST_F(CompanyGuardTest, ScreenFormSaysTheCompanyIsInUse) {
  const CompanyGuard other = GuardCompany("DEMO", CompanyAccess::kRead);
  ASSERT_TRUE(other.ok());
  WriteBytes("DEMO.PST", "Add & post\r\n06/14/19\r\n");
  Spy& spy = UseSpy({platform::kKeyEnter});
  const std::string before = platform::TheScreen().RowText(10);
  EXPECT_FALSE(GuardCompanyOnScreen("DEMO", CompanyAccess::kRead));
  ASSERT_EQ(1u, spy.seen.size());
  EXPECT_NE(std::string::npos, spy.seen[0].find("Company DEMO is in use by another program."))
      << spy.seen[0];
  EXPECT_EQ(before, platform::TheScreen().RowText(10)) << "the box is gone";
  EXPECT_TRUE(fs::exists("DEMO.PST")) << "no recovery under another holder";
}

TEST_F(CompanyGuardTest, ScreenFormPutsAnInterruptedPassBackUnderTheExclusiveLock) {
  const std::string data = Bytes("DEMO.DAT");
  WriteBytes("DEMO.PST", "Add & post\r\n06/14/19\r\n");
  WriteBytes("DEMO.PSD", data);
  WriteBytes("DEMO.DAT", data.substr(0, 3 * kRecord));
  Spy& spy = UseSpy({platform::kKeyEnter});
  const std::optional<platform::FileLock> lock = GuardCompanyOnScreen("DEMO", CompanyAccess::kRead);
  ASSERT_TRUE(lock);
  EXPECT_EQ(platform::LockKind::kShared, lock->kind()) << "back to what a reader needs";
  ASSERT_EQ(1u, spy.seen.size());
  EXPECT_NE(std::string::npos, spy.seen[0].find("The last Add & post was interrupted"));
  EXPECT_EQ(data, Bytes("DEMO.DAT"));
  EXPECT_FALSE(fs::exists("DEMO.PST"));
}

TEST_F(CompanyGuardTest, ScreenFormOffersTheIndexRebuild) {
  struct Case {
    const char* label;
    void (*damage)();
    platform::Key answer;
    bool opened;
    const char* shown;
  };
  const Case cases[] = {
      {"index entry lost, rebuilt", RemoveOneNameKey, platform::KeyOf('y'), true,
       "Rebuild the indexes from the data file? (Y/N)"},
      {"index entry lost, declined", RemoveOneNameKey, platform::KeyOf('n'), false,
       "DEMO.IXN names 7 employees"},
      {"data file cut: three employees lost", [] { fs::resize_file("DEMO.DAT", 6 * kRecord); },
       platform::KeyOf('Y'), true, "3 employees named in the indexes cannot be read"},
      {"data file torn: no rebuild offered", [] { fs::resize_file("DEMO.DAT", 9 * kRecord - 1); },
       platform::kKeyEnter, false, "Restore the company from a backup"},
      {"state table torn", [] { fs::resize_file("DEMO.STX", fs::file_size("DEMO.STX") - 1); },
       platform::kKeyEnter, false, "DEMO.STX ends in part of a record"},
  };
  const std::string sound_dat = Bytes("DEMO.DAT");
  const std::string sound_ixc = Bytes("DEMO.IXC");
  const std::string sound_ixn = Bytes("DEMO.IXN");
  const std::string sound_stx = Bytes("DEMO.STX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes("DEMO.DAT", sound_dat);
    WriteBytes("DEMO.IXC", sound_ixc);
    WriteBytes("DEMO.IXN", sound_ixn);
    WriteBytes("DEMO.STX", sound_stx);
    c.damage();
    const std::string damaged_dat = Bytes("DEMO.DAT");
    Spy& spy = UseSpy({c.answer});
    const std::optional<platform::FileLock> lock =
        GuardCompanyOnScreen("DEMO", CompanyAccess::kWrite);
    EXPECT_EQ(c.opened, lock.has_value());
    ASSERT_EQ(1u, spy.seen.size());
    EXPECT_NE(std::string::npos, spy.seen[0].find(c.shown)) << spy.seen[0];
    EXPECT_EQ(c.opened, !CheckCompanyDamage("DEMO").found());
    EXPECT_EQ(damaged_dat, Bytes("DEMO.DAT")) << "the data file is left as it is";
  }
}

}  // namespace
}  // namespace payroll
