#include "data_edit/kelbedit.h"

#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/file_set.h"
#include "common/screen/test_keys.h"
#include "common/store/store.h"
#include "data_edit/edit_test_fixture.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/records.h"

namespace data_edit {
namespace {

using platform::Key;
using screen::testing::Keys;

class FrameTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    module_.federal_directory = Directory();
    // Stand-ins that only count their calls, so a test sees which ran.
    auto count = [this](const char* name) {
      return [this, name](const EditContext& context) {
        ++calls_[name];
        EXPECT_EQ("ACME", context.work_file);
        EXPECT_EQ(Directory(), context.federal_directory);
      };
    };
    module_.routines = {count("federal"),  count("state"), count("local"), count("employer"),
                        count("employee"), count("index"), count("rework")};
    module_.menu = BuildEditMenu();
  }
  int Chirps() const {
    // A chirp is four rising tones.
    int tones = 0;
    for (const platform::Sound& sound : backend().sounds()) {
      if (sound.kind == platform::SoundKind::kTone) ++tones;
    }
    return tones / 4;
  }
  platform::TestBackend& backend() const {
    return static_cast<platform::TestBackend&>(platform::TheBackend());
  }

  // A sound file of the kind the name says (the guard's damage check reads
  // them): an empty employee data file, a table of one zero record.
  void MakeSound(const std::string& name) {
    const std::string extension = name.substr(name.size() - 3);
    std::vector<std::uint8_t> zeros(payroll::kEmployeeRecordLength, 0);
    if (extension == "DAT") {
      store::DataFile data;
      store::MakeFile(data, name, payroll::kEmployeeRecordLength);
      store::CloseFile(data);
    } else if (extension == "STX") {
      ASSERT_TRUE(payroll::WriteSingleRecordFile(name, zeros.data(), payroll::kStateTableLength));
    } else if (extension == "LTX") {
      ASSERT_TRUE(payroll::WriteSingleRecordFile(name, zeros.data(), payroll::kLocalTableLength));
    } else if (extension == "EMR") {
      ASSERT_TRUE(
          payroll::WriteSingleRecordFile(name, zeros.data(), payroll::kEmployerRecordLength));
    } else {
      Touch(name);
    }
  }

  EditModule module_;
  std::map<std::string, int> calls_;
};

TEST_F(FrameTest, GuardsTestTheirFilesInOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    int key;
    const char* routine;  // runs when the guard passes
    bool runs;
    int missing;  // files the company file check reports after a refusal
  };
  const Case cases[] = {
      {"federal needs nothing", {}, kFederalKey, "federal", true, 0},
      {"state refused without KELB3.FTX",
       {"ACME.STX", "ACME.LTX", "ACME.EMR", "ACME.DAT"},
       kStateKey,
       "state",
       false,
       1},
      {"state with KELB3.FTX", {"KELB3.FTX"}, kStateKey, "state", true, 0},
      {"local refused without the state table", {"KELB3.FTX"}, kLocalKey, "local", false, 4},
      {"employer refused without the local table",
       {"KELB3.FTX", "ACME.STX"},
       kEmployerKey,
       "employer",
       false,
       3},
      {"employer with the three tables",
       {"KELB3.FTX", "ACME.STX", "ACME.LTX"},
       kEmployerKey,
       "employer",
       true,
       0},
      {"employee refused without the local table though the other three are there",
       {"KELB3.FTX", "ACME.STX", "ACME.EMR", "ACME.DAT"},
       kEmployeeKey,
       "employee",
       false,
       1},
      {"employee without a data file",
       {"KELB3.FTX", "ACME.STX", "ACME.LTX", "ACME.EMR"},
       kEmployeeKey,
       "employee",
       true,
       0},
      {"index refused without the data file",
       {"KELB3.FTX", "ACME.STX", "ACME.LTX", "ACME.EMR"},
       kIndexKey,
       "index",
       false,
       1},
      {"index with only the data file", {"ACME.DAT"}, kIndexKey, "index", true, 0},
      {"rework refused without the data file", {}, kReworkKey, "rework", false, 5},
      {"rework with only the data file", {"ACME.DAT"}, kReworkKey, "rework", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries()) std::filesystem::remove(dir_ / name);
    for (const char* name : c.files) MakeSound(name);
    calls_.clear();
    platform::UseTestBackend();
    platform::TheScreen().Write(1, 20, "left from before", 7);
    if (!c.runs) backend().AddKeys({platform::kKeyEnter});  // box 12
    EXPECT_FALSE(Dispatch(module_, c.key));
    EXPECT_EQ(c.runs ? 1 : 0, calls_[c.routine]);
    EXPECT_EQ(1u, calls_.size());
    EXPECT_EQ(0u, backend().keys_left());
    EXPECT_EQ(c.missing, Chirps());
    if (!c.runs) {
      // Refused: the screen was cleared and the check ran, which cleared it again.
      EXPECT_FALSE(module_.files_checked);
      EXPECT_EQ(std::string(80, ' '), Row(20));
    }
  }
}

TEST_F(FrameTest, TitleBlockAndWorkFileLine) {
  common::Colors().HelpFg = 15;
  common::Colors().HelpBg = 4;
  common::WorkFileName() = "C:\\PAY\\ACME";
  platform::TheScreen().Write(1, 1, "row one", 7);
  DrawTitleBlock();
  const std::string bar(77, '\xCD');
  EXPECT_EQ(std::string(80, ' '), Row(1));
  EXPECT_EQ("\xC9" + bar + "\xBB ", Row(3));
  EXPECT_EQ(
      "\xBA                          KELB 3 Payroll System                              \xBA ",
      Row(4));
  EXPECT_EQ(
      "\xBA                              Data Edit Menu                                 \xBA ",
      Row(6));
  for (int row : {5, 7, 9}) EXPECT_EQ("\xBA" + std::string(77, ' ') + "\xBA ", Row(row));
  EXPECT_EQ('\xBA', Row(8)[0]);
  EXPECT_EQ('\xBA', Row(8)[78]);
  EXPECT_EQ("\xC8" + bar + "\xBC ", Row(10));
  EXPECT_EQ(common::MakeAttr(15, 4), platform::TheScreen().At(1, 8).attr);
  EXPECT_EQ("Work file: C:\\PAY\\ACME ", Row(15).substr(0, 23));
}

TEST_F(FrameTest, MenuGeometryTextsAndHelpLines) {
  module_.menu->SetDefault(kExitBarKey);
  // Right along the bar to Tax, pull it down, stop on "cOpy Local".
  platform::UseTestBackend().AddKeys(
      Keys({platform::kKeyRight, platform::kKeyDown, platform::kKeyUp}));
  EXPECT_THROW(module_.menu->Run(), platform::KeysExhausted);
  EXPECT_EQ(std::string("\xC9"), Row(17).substr(20, 1));
  EXPECT_EQ(" Tax  Data files  Utility  Exit ", Row(18).substr(21, 32));
  EXPECT_EQ("\xCB", Row(19).substr(22, 1));
  EXPECT_EQ("Copy Local tax tables to new filename", Row(16).substr(0, 37));
  EXPECT_EQ(" cOpy Local ", Row(24).substr(23, 12));
}

TEST_F(FrameTest, ExitStayReturnsExitExitLeaves) {
  Touch("KELB3.FTX");
  module_.menu->SetDefault(kExitBarKey);
  platform::UseTestBackend().AddText("es");  // Exit, Stay
  EXPECT_FALSE(MenuPass(module_));
  backend().AddText("e");  // the Exit list is still down: its Exit
  EXPECT_TRUE(MenuPass(module_));
  // Esc closes the list; Esc on the bar chooses nothing.
  backend().AddKeys({platform::kKeyEsc, platform::kKeyEsc});
  EXPECT_FALSE(MenuPass(module_));
  EXPECT_EQ(0u, backend().keys_left());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(FrameTest, WholeRunStartsOnExitAndLeavesAGreyScreen) {
  for (const char* name : {"KELB3.FTX", "ACME.STX", "ACME.LTX", "ACME.EMR", "ACME.DAT"})
    Touch(name);
  std::ofstream("KELB3.FIL") << "ACME\r\n";
  // All files there: no key for the check. Exit is the default, so "e" then
  // Enter on its first item... Stay; then Down, Enter: Exit.
  platform::UseTestBackend().AddKeys(
      Keys({platform::kKeyEnter, platform::kKeyEnter, platform::kKeyEnter, platform::kKeyDown,
            platform::kKeyEnter}));
  EXPECT_EQ(0, RunEditModule());
  EXPECT_EQ(0u, backend().keys_left());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row));
  EXPECT_EQ(7, platform::TheScreen().At(40, 12).attr);
}

// A restore or rework killed while swapping its files in is finished when
// the module next opens the company, and the operator is told.
TEST_F(FrameTest, InterruptedSwapIsFinishedAtStartAndTold) {
  for (const char* name : {"KELB3.FTX", "ACME.STX", "ACME.LTX", "ACME.EMR", "ACME.DAT"})
    Touch(name);
  std::ofstream("KELB3.FIL") << "ACME\r\n";
  const std::string staged = common::StagedName(Directory() + "ACME.DAT");
  Touch(std::filesystem::path(staged).filename().string(), "reworked");
  std::string error;
  common::ReplaceHooks killed;
  killed.stop_after_steps = 1;  // the old data file moved aside, the new one not yet in place
  ASSERT_FALSE(
      common::ReplaceFileSet(Directory(), {{Directory() + "ACME.DAT", staged}}, error, killed));
  platform::UseTestBackend().AddKeys(
      Keys({"x", platform::kKeyEnter, platform::kKeyEnter, platform::kKeyEnter, platform::kKeyDown,
            platform::kKeyEnter}));
  EXPECT_EQ(0, RunEditModule());
  EXPECT_EQ(0u, backend().keys_left());
  EXPECT_EQ("reworked", Contents("ACME.DAT"));
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(Directory())) {
    EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
  }
}

}  // namespace
}  // namespace data_edit
