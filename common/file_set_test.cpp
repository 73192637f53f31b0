#include "common/file_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace common {
namespace {

namespace fs = std::filesystem;

// A folder with an old set of files: A and B replaced, C new, D removed.
class FileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-set-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    dir_ = pattern;
    Write("A", "old A");
    Write("B", "old B");
    Write("D", "old D");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> all;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      if (entry.is_directory()) {
        all[entry.path().filename().string()] = "<folder>";
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      all[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }
  // The new files written beside their targets, as a caller does.
  std::vector<SetFile> StageNewSet() const {
    std::vector<SetFile> files;
    for (const char* name : {"A", "B", "C"}) {
      const std::string staged = StagedName(Path(name));
      std::ofstream(staged, std::ios::binary) << "new " << name;
      files.push_back({Path(name), staged});
    }
    files.push_back({Path("D"), ""});
    return files;
  }

  const std::map<std::string, std::string> old_set_ = {
      {"A", "old A"}, {"B", "old B"}, {"D", "old D"}};
  const std::map<std::string, std::string> new_set_ = {
      {"A", "new A"}, {"B", "new B"}, {"C", "new C"}};
  fs::path dir_;
};

TEST_F(FileSetTest, ReplacesTheWholeSetAndLeavesNothingBehind) {
  ::chmod(Path("A").c_str(), 0640);
  std::string error;
  ASSERT_TRUE(ReplaceFileSet(dir_.string(), StageNewSet(), error)) << error;
  EXPECT_EQ(new_set_, Contents());
  struct stat info {};
  ASSERT_EQ(0, ::stat(Path("A").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777) << "a replaced file keeps its mode";
  EXPECT_EQ(0, RecoverInterruptedReplaceIn(dir_.string()));
}

// Killed after any number of steps (each rename, removal and marker
// change), the next start finishes the new set; killed before the marker
// is written, the old set stays. Either way no temporary is left.
TEST_F(FileSetTest, KilledAtEveryStepRecoversOneWholeSet) {
  for (int stop = 0;; ++stop) {
    SCOPED_TRACE(stop);
    std::string error;
    ReplaceHooks hooks;
    hooks.stop_after_steps = stop;
    const bool finished = ReplaceFileSet(dir_.string(), StageNewSet(), error, hooks);
    const int recovered = RecoverInterruptedReplaceIn(dir_.string());
    EXPECT_EQ(new_set_, Contents());
    if (finished) {
      EXPECT_EQ(0, recovered);
      EXPECT_EQ(11, stop);  // 6 renames, the marker's update, 3 old files, the marker
      break;
    }
    EXPECT_EQ(1, recovered);
    fs::remove(dir_ / "C");
    Write("A", "old A");
    Write("B", "old B");
    Write("D", "old D");
    ASSERT_LT(stop, 20);
  }

  // Staged but no marker yet: the old set stays and the new files go.
  fs::remove(dir_ / "C");
  Write("A", "old A");
  Write("B", "old B");
  Write("D", "old D");
  StageNewSet();
  EXPECT_EQ(0, RecoverInterruptedReplaceIn(dir_.string()));
  EXPECT_EQ(old_set_, Contents());
}

// A set spanning two folders (a company and the shared federal table) is
// finished from whichever folder a program opens first, and then nothing
// is left in either.
TEST_F(FileSetTest, SetOverTwoFoldersIsFinishedFromEither) {
  const fs::path other = dir_ / "programs";
  fs::create_directory(other);
  const auto reset = [&] {
    Write("A", "old A");
    std::ofstream(other / "F", std::ios::binary | std::ios::trunc) << "old F";
  };
  const auto stage = [&] {
    const std::string staged_a = StagedName(Path("A"));
    const std::string staged_f = StagedName((other / "F").string());
    std::ofstream(staged_a) << "new A";
    std::ofstream(staged_f) << "new F";
    return std::vector<SetFile>{{Path("A"), staged_a}, {(other / "F").string(), staged_f}};
  };
  for (const fs::path& first : {dir_, other}) {
    for (int stop = 0;; ++stop) {
      SCOPED_TRACE(first.string() + " after " + std::to_string(stop));
      reset();
      std::string error;
      ReplaceHooks hooks;
      hooks.stop_after_steps = stop;
      const bool finished = ReplaceFileSet(dir_.string(), stage(), error, hooks);
      RecoverInterruptedReplaceIn(first.string());
      RecoverInterruptedReplaceIn((first == dir_ ? other : dir_).string());
      std::map<std::string, std::string> in_other;
      for (const fs::directory_entry& entry : fs::directory_iterator(other)) {
        std::ifstream in(entry.path(), std::ios::binary);
        in_other[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
      }
      EXPECT_EQ((std::map<std::string, std::string>{{"F", "new F"}}), in_other);
      std::map<std::string, std::string> here = Contents();
      here.erase("programs");
      EXPECT_EQ(
          (std::map<std::string, std::string>{{"A", "new A"}, {"B", "old B"}, {"D", "old D"}}),
          here);
      if (finished) break;
      ASSERT_LT(stop, 20);
    }
  }
}

// A marker cut short while being written was never acted on; a set whose
// new file vanished after the marker cannot be finished and is put back.
TEST_F(FileSetTest, SetThatCannotBeFinishedIsPutBack) {
  std::string error;
  ReplaceHooks hooks;
  hooks.stop_after_steps = 2;  // A moved aside and the new A in place
  const std::vector<SetFile> files = StageNewSet();
  ASSERT_FALSE(ReplaceFileSet(dir_.string(), files, error, hooks));
  fs::remove(files[1].staged);
  EXPECT_EQ(1, RecoverInterruptedReplaceIn(dir_.string()));
  EXPECT_EQ(old_set_, Contents());

  StageNewSet();
  Write(".KSET-" + std::to_string(::getpid()) + ".set", "KELB3 FILE SET 1\nfile\t1\t");
  EXPECT_EQ(1, RecoverInterruptedReplaceIn(dir_.string()));
  EXPECT_EQ(old_set_, Contents());
}

TEST_F(FileSetTest, FailedMovePutsEveryFileBack) {
  for (int fail_at : {1, 2, 4}) {
    SCOPED_TRACE(fail_at);
    int moves = 0;
    ReplaceHooks hooks;
    hooks.before_move = [&](const std::string&) { return ++moves < fail_at; };
    std::string error;
    EXPECT_FALSE(ReplaceFileSet(dir_.string(), StageNewSet(), error, hooks));
    EXPECT_NE(std::string::npos, error.find("stopped")) << error;
    EXPECT_EQ(old_set_, Contents());
  }
}

// Temporaries of a program still running are never touched; those of a
// dead one are cleared.
TEST_F(FileSetTest, OnlyLeftoversOfDeadProgramsAreRemoved) {
  const std::string live = std::to_string(::getppid());
  Write(".KSET-" + live + "-A", "a live program's new A");
  Write(".KSET-" + live + ".set", "KELB3 FILE SET 1\nend\n");
  Write(".KBACKUP-" + live + "-x", "");
  const std::string dead = "999999999";
  Write(".KSET-" + dead + "-B", "");
  Write(".KBACKUP-" + dead + "-y", "");
  Write(".KBACKUPS", "not ours");
  EXPECT_EQ(0, RecoverInterruptedReplaceIn(dir_.string()));
  RemoveDeadLeftovers(dir_.string(), ".KBACKUP");
  std::map<std::string, std::string> expected = old_set_;
  expected[".KSET-" + live + "-A"] = "a live program's new A";
  expected[".KSET-" + live + ".set"] = "KELB3 FILE SET 1\nend\n";
  expected[".KBACKUP-" + live + "-x"] = "";
  expected[".KBACKUPS"] = "not ours";
  EXPECT_EQ(expected, Contents());
}

}  // namespace
}  // namespace common
