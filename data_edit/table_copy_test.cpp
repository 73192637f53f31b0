#include "data_edit/table_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "common/screen/test_keys.h"
#include "data_edit/edit_test_fixture.h"

namespace data_edit {
namespace {

using screen::testing::Keys;

class TableCopyTest : public EditTest {
 protected:
  int Bells() const {
    return static_cast<platform::TestBackend&>(platform::TheBackend()).SoundCount(platform::SoundKind::kBell);
  }
  std::size_t KeysLeft() const {
    return static_cast<platform::TestBackend&>(platform::TheBackend()).keys_left();
  }
  // Sets a file's modification time to a fixed moment in 1993.
  void SetOldTime(const std::string& name) const {
    const struct timespec times[2] = {{740000000, 0}, {740000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0));
  }
  time_t ModificationTime(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(0, ::stat((dir_ / name).c_str(), &st));
    return st.st_mtim.tv_sec;
  }
};

TEST_F(TableCopyTest, CleansTheNewName) {
  struct Case { const char* typed; const char* cleaned; };
  const Case cases[] = {
      {"NEWCO.TXT", "NEWCO"},      {"NEW CO+1", "NEWCO1"},   {"  NEWCO  ", "NEWCO"},
      {"A\"B,C;D<E=F>G[H]I|J", "ABCDEFGHIJ"},                {"SUB/NEWCO", "SUB/NEWCO"},
      {"NEW.CO.STX", "NEW"},       {"", ""},                 {"\tX\x01", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.cleaned, CleanNewFileName(c.typed));
  }
  EXPECT_EQ(40u, CleanNewFileName(std::string(50, 'A')).size());
}

TEST_F(TableCopyTest, CopyStateCases) {
  struct Case {
    const char* name;
    std::vector<platform::Key> keys;  // after the source "OLDCO" is picked
    const char* made;                 // the file the copy made, or ""
    int bells;
    const char* lock;  // the target company's lock file, once the copy took it
  };
  const Case cases[] = {
      {"own name: one bell, nothing changed", Keys({"oldco\r"}), "", 1, ""},
      {"extension cut", Keys({"NEWCO.TXT\r"}), "NEWCO.STX", 0, "NEWCO.LCK"},
      {"blank and plus removed", Keys({"NEW CO+1\r"}), "NEWCO1.STX", 0, "NEWCO1.LCK"},
      {"Esc: nothing copied", Keys({"NEWCO", platform::kKeyEsc}), "", 0, ""},
      {"an empty name is refused", Keys({"\r"}), "", 1, ""},
      {"overwrite answered N keeps the old table", Keys({"TAKEN\rn"}), "", 0, "TAKEN.LCK"},
      {"overwrite answered Y", Keys({"TAKEN\rY"}), "TAKEN.STX", 0, "TAKEN.LCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Entries()) std::filesystem::remove(dir_ / name);
    Touch("OLDCO.STX", "state table of OLDCO");
    Touch("TAKEN.STX", "older table");
    SetOldTime("OLDCO.STX");
    platform::UseTestBackend(Keys({"oldco\r"}));
    static_cast<platform::TestBackend&>(platform::TheBackend()).AddKeys(c.keys);
    CopyStateTables();
    EXPECT_EQ(0u, KeysLeft());
    EXPECT_EQ(c.bells, Bells());
    EXPECT_EQ("state table of OLDCO", Contents("OLDCO.STX"));
    std::vector<std::string> expected = {"OLDCO.STX", "TAKEN.STX"};
    if (std::string(c.made) == "TAKEN.STX") {
      EXPECT_EQ("state table of OLDCO", Contents("TAKEN.STX"));
    } else {
      EXPECT_EQ("older table", Contents("TAKEN.STX"));
      if (*c.made != '\0') expected.insert(expected.begin(), c.made);
    }
    if (*c.lock != '\0') expected.push_back(c.lock);
    std::sort(expected.begin(), expected.end());
    // No temporary file is left behind.
    EXPECT_EQ(expected, Entries());
    if (*c.made != '\0') {
      EXPECT_EQ("state table of OLDCO", Contents(c.made));
      EXPECT_EQ(ModificationTime("OLDCO.STX"), ModificationTime(c.made));
    }
    // A copy made is named on row 24 with its full name; otherwise the row is clear.
    const std::string copied =
        *c.made == '\0' ? "" : "Copied OLDCO.STX to " + (dir_ / c.made).string();
    EXPECT_EQ(copied + std::string(80 - copied.size(), ' '), Row(24));
    EXPECT_EQ("ACME", common::WorkFileName());
    EXPECT_FALSE(Exists("KELB3.FIL"));
  }
}

TEST_F(TableCopyTest, AsksBeforeOverwriting) {
  Touch("OLDCO.LTX", "local");
  Touch("TAKEN.LTX", "older");
  platform::UseTestBackend(Keys({"oldco\r", "taken\r"}));
  EXPECT_THROW(CopyLocalTables(), platform::KeysExhausted);
  EXPECT_EQ(std::string(kOverwriteQuestion), Row(24).substr(0, sizeof kOverwriteQuestion - 1));
}

TEST_F(TableCopyTest, MissingSourceRingsTheBell) {
  // The dialog asks whether GHOST is a new file (one bell); Y takes it, and
  // the copy finds no GHOST.LTX (a second bell).
  platform::UseTestBackend(Keys({"ghost\rY", "NEWCO\r"}));
  CopyLocalTables();
  EXPECT_EQ(2, Bells());
  EXPECT_FALSE(Exists("NEWCO.LTX"));
}

TEST_F(TableCopyTest, SameFileByDeviceAndInode) {
  Touch("A.STX");
  Touch("B.STX");
  ASSERT_EQ(0, ::link((dir_ / "A.STX").c_str(), (dir_ / "LINKED.STX").c_str()));
  struct Case { const char* source; const char* copy; bool same; int error; };
  const Case cases[] = {
      {"A.STX", "A.STX", true, 0},        {"a.stx", "A.STX", true, 0},
      {"A.STX", "LINKED.STX", true, 0},   {"A.STX", "B.STX", false, 0},
      {"A.STX", "NEW.STX", false, 0},     {"GONE.STX", "A.STX", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.copy);
    const SameFileResult result = SameFile(c.source, c.copy);
    EXPECT_EQ(c.same, result.same);
    EXPECT_EQ(c.error, result.error);
  }
}

TEST_F(TableCopyTest, CopyFileResults) {
  Touch("A.STX", std::string(40000, 'a'));
  EXPECT_EQ(1, CopyFile("GONE.STX", "B.STX"));
  EXPECT_EQ(2, CopyFile("A.STX", "NODIR/B.STX"));
  EXPECT_EQ(0, CopyFile("A.STX", "B.STX"));
  EXPECT_EQ(std::string(40000, 'a'), Contents("B.STX"));
}

TEST_F(TableCopyTest, FullDiskLeavesNoPartialFileAndTheOldTarget) {
  Touch("A.STX", std::string(40000, 'a'));
  Touch("B.STX", "old target");
  // A file size limit makes the disk "full" part way through the copy.
  auto copy_on_a_full_disk = [this] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = CopyFile("A.STX", "B.STX");
    const bool clean = Contents("B.STX") == "old target" &&
                       Entries() == std::vector<std::string>{"A.STX", "B.STX"};
    _exit(result == 4 && clean ? 0 : 1);
  };
  EXPECT_EXIT(copy_on_a_full_disk(),
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace data_edit
