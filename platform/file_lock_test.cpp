// Locks on one lock file: two FileLock objects in this one process stand for
// two programs, since flock locks belong to the open file description.
#include "platform/file_lock.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelblock." + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "DEMO.LCK").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(FileLockTest, ReadersShareWritersExclude) {
  using K = LockKind;
  using O = LockOutcome;
  struct Case {
    K first;
    K second;
    O outcome;
  };
  const Case cases[] = {
      {K::kShared, K::kShared, O::kHeld},
      {K::kShared, K::kExclusive, O::kBusy},
      {K::kExclusive, K::kShared, O::kBusy},
      {K::kExclusive, K::kExclusive, O::kBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.first) << " then " << int(c.second));
    FileLock first;
    ASSERT_EQ(O::kHeld, first.TryLock(path_, c.first));
    FileLock second;
    EXPECT_EQ(c.outcome, second.TryLock(path_, c.second));
    EXPECT_EQ(c.outcome == O::kHeld, second.held());
    first.Release();
    EXPECT_EQ(O::kHeld, second.TryLock(path_, c.second)) << "free once the first lets go";
  }
  EXPECT_TRUE(fs::exists(path_)) << "the lock file stays";
}

TEST_F(FileLockTest, ChangingKindWaitsForNoOne) {
  FileLock writer;
  ASSERT_EQ(LockOutcome::kHeld, writer.TryLock(path_, LockKind::kExclusive));
  EXPECT_EQ(LockOutcome::kHeld, writer.TryChange(LockKind::kShared));
  FileLock reader;
  ASSERT_EQ(LockOutcome::kHeld, reader.TryLock(path_, LockKind::kShared));
  EXPECT_EQ(LockOutcome::kBusy, writer.TryChange(LockKind::kExclusive));
  EXPECT_TRUE(writer.held());
  EXPECT_EQ(LockKind::kShared, writer.kind());
  FileLock other;
  EXPECT_EQ(LockOutcome::kBusy, other.TryLock(path_, LockKind::kExclusive)) << "still held";
  reader.Release();
  EXPECT_EQ(LockOutcome::kHeld, writer.TryChange(LockKind::kExclusive));

  FileLock moved(std::move(writer));
  EXPECT_FALSE(writer.held());
  EXPECT_EQ(LockOutcome::kBusy, other.TryLock(path_, LockKind::kShared)) << "the move keeps it";
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeFails) {
  FileLock lock;
  EXPECT_EQ(LockOutcome::kFailed,
            lock.TryLock((dir_ / "missing" / "DEMO.LCK").string(), LockKind::kShared));
  EXPECT_EQ(ENOENT, lock.error());
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace platform
