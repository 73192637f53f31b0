// Modified pages evicted from the cache are held and written later: the
// store must read them back meanwhile, write them all at flush and close,
// never let a freed page's held copy overwrite its free-list link, and
// report a failed write as a disk write error from the call that writes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/store/held_pages.h"
#include "common/store/index_check.h"
#include "common/store/page_view.h"
#include "common/store/store.h"
#include "common/store/store_test_fixture.h"

namespace store {
namespace {

using ::testing::ExitedWithCode;
using ::testing::IsEmpty;
using internal::HeldPageCount;
using internal::LimitHeldRoom;

using HeldPagesTest = StoreTest;

constexpr int kUniquePage = PageSize(5);
constexpr int kDuplicatePage = PageSize(25);

std::string UniqueKey(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%05d", n);
  return text;
}

std::string DuplicateKey(int n) { return "NAME" + std::to_string(n % 97); }

// Numbers 1..count in a shuffled order.
std::vector<int> Shuffled(int count, unsigned seed) {
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
  std::mt19937 random(seed);
  std::shuffle(numbers.begin(), numbers.end(), random);
  return numbers;
}

void Add(IndexFile& index, int n, const std::string& key) {
  std::string text = key;
  AddKey(index, n, text);
  ASSERT_TRUE(StoreOk) << key;
}

void Remove(IndexFile& index, int n, const std::string& key) {
  std::string text = key;
  std::int32_t record_number = n;
  DeleteKey(index, record_number, text);
  ASSERT_TRUE(StoreOk) << key;
}

// The entries a closed file holds; every invariant of the file must hold.
std::vector<IndexEntry> EntriesOnDisk(const std::string& name, int key_length, bool duplicates) {
  IndexCheckReport report = CheckIndexFile(name, key_length, duplicates);
  EXPECT_THAT(report.problems, IsEmpty()) << name;
  return report.entries;
}

std::vector<IndexEntry> Expected(const std::vector<int>& numbers,
                                 std::string (*key_of)(int)) {
  std::vector<IndexEntry> entries;
  for (int n : numbers) entries.push_back({key_of(n), n});
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.record_number < b.record_number;
  });
  return entries;
}

void BuildUnique(IndexFile& index, const std::string& name, int count) {
  MakeIndex(index, name, 5, 0);
  for (int n : Shuffled(count, 7)) Add(index, n, UniqueKey(n));
}

TEST_F(HeldPagesTest, EvictedPagesAreReadBackAndReachTheFileAtClose) {
  IndexFile index;
  BuildUnique(index, "H.IXC", 3000);
  EXPECT_GT(HeldPageCount(&index), 0);
  EXPECT_EQ(static_cast<std::size_t>(kUniquePage), FileBytes("H.IXC").size())
      << "nothing but the header written before the close";
  // Every page, held or cached, is seen as the store sees it.
  for (std::int32_t page = 1; page < FileRecCount(index.file); ++page) {
    PageView view;
    EXPECT_TRUE(ReadPage(index, page, view)) << page;
  }
  for (int n = 1; n <= 3000; ++n) {
    std::string key = UniqueKey(n);
    std::int32_t record_number = 0;
    FindKey(index, record_number, key);
    ASSERT_TRUE(StoreOk) << key;
    EXPECT_EQ(n, record_number);
  }
  const std::int32_t pages = FileRecCount(index.file);
  CloseIndex(index);
  EXPECT_EQ(0, HeldPageCount(nullptr));
  EXPECT_EQ(static_cast<std::size_t>(pages) * kUniquePage, FileBytes("H.IXC").size());
  std::vector<int> all(3000);
  for (int n = 1; n <= 3000; ++n) all[static_cast<std::size_t>(n - 1)] = n;
  EXPECT_EQ(Expected(all, UniqueKey), EntriesOnDisk("H.IXC", 5, false));
}

// Two indexes share the room; a small room fills and is written over and
// over. Deleting half releases pages that may be held; re-adding after a
// reopen takes them from the free list, whose links must be intact.
struct RoomCase {
  const char* label;
  std::size_t room_bytes;  // 0: the whole room
};

// The label names the case in test lists (not the struct's raw bytes).
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.label; }

class HeldPagesRoomTest : public HeldPagesTest, public testing::WithParamInterface<RoomCase> {};

TEST_P(HeldPagesRoomTest, TwoIndexesKeepEveryEntryThroughFlushCloseAndReopen) {
  LimitHeldRoom(GetParam().room_bytes);
  constexpr int kCount = 4000;
  const std::vector<int> order = Shuffled(kCount, 11);
  IndexFile unique;
  IndexFile duplicates;
  MakeIndex(unique, "U.IXC", 5, 0);
  MakeIndex(duplicates, "D.IXN", 25, 1);
  for (int n : order) {
    Add(unique, n, UniqueKey(n));
    Add(duplicates, n, DuplicateKey(n));
  }
  FlushIndex(unique);
  EXPECT_EQ(0, HeldPageCount(&unique));
  EXPECT_EQ(Expected(order, UniqueKey), EntriesOnDisk("U.IXC", 5, false));

  std::vector<int> kept(order.begin() + kCount / 2, order.end());
  for (int i = 0; i < kCount / 2; ++i) {
    const int n = order[static_cast<std::size_t>(i)];
    Remove(unique, n, UniqueKey(n));
    Remove(duplicates, n, DuplicateKey(n));
  }
  CloseIndex(unique);
  CloseIndex(duplicates);
  EXPECT_EQ(0, HeldPageCount(nullptr));
  EXPECT_EQ(Expected(kept, UniqueKey), EntriesOnDisk("U.IXC", 5, false));
  EXPECT_EQ(Expected(kept, DuplicateKey), EntriesOnDisk("D.IXN", 25, true));

  OpenIndex(unique, "U.IXC", 5, 0);
  OpenIndex(duplicates, "D.IXN", 25, 1);
  ASSERT_GT(unique.file.free_count, 0);
  ASSERT_GT(duplicates.file.free_count, 0);
  for (int i = 0; i < kCount / 2; ++i) {
    const int n = order[static_cast<std::size_t>(i)];
    Add(unique, n, UniqueKey(n));
    Add(duplicates, n, DuplicateKey(n));
  }
  CloseIndex(unique);
  CloseIndex(duplicates);
  EXPECT_EQ(Expected(order, UniqueKey), EntriesOnDisk("U.IXC", 5, false));
  EXPECT_EQ(Expected(order, DuplicateKey), EntriesOnDisk("D.IXN", 25, true));
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, HeldPagesRoomTest,
    testing::Values(RoomCase{"WholeRoom", 0}, RoomCase{"ThreePages", 3 * kDuplicatePage},
                    RoomCase{"FortyPages", 40 * kDuplicatePage}),
    [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.label); });

// A handle whose pages are all held (its cached ones evicted by a walk of
// another index) while its file is made again under another handle.
TEST_F(HeldPagesTest, FileMadeOverAnotherHandlesFileNeverReceivesItsHeldPages) {
  LimitHeldRoom(8 * kDuplicatePage);
  IndexFile walked;
  BuildUnique(walked, "O.IXC", 3000);
  CloseIndex(walked);
  IndexFile stale;
  BuildUnique(stale, "S.IXC", 3000);
  OpenIndex(walked, "O.IXC", 5, 0);
  std::string key;
  std::int32_t record_number = 0;
  for (NextKey(walked, record_number, key); StoreOk;) NextKey(walked, record_number, key);
  ASSERT_EQ(0, ModifiedPageCount(stale));
  ASSERT_GT(HeldPageCount(&stale), 0);

  IndexFile fresh;
  MakeIndex(fresh, "S.IXC", 5, 0);
  for (int n = 1; n <= 10; ++n) Add(fresh, n, UniqueKey(n));
  CloseIndex(fresh);
  // Another index fills the room again and again meanwhile.
  IndexFile other;
  BuildUnique(other, "T.IXC", 3000);
  CloseIndex(other);
  EXPECT_EQ(Expected({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, UniqueKey),
            EntriesOnDisk("S.IXC", 5, false));
}

// As a stop without close loses them: the room may fill later, when the
// handle is gone.
TEST_F(HeldPagesTest, HandleDroppedWithoutCloseLetsItsHeldPagesGo) {
  LimitHeldRoom(8 * kDuplicatePage);
  std::vector<std::uint8_t> dropped;
  {
    IndexFile index;
    BuildUnique(index, "G.IXC", 3000);
    ASSERT_GT(HeldPageCount(&index), 0);
    dropped = FileBytes("G.IXC");
  }
  EXPECT_EQ(0, HeldPageCount(nullptr));
  IndexFile other;
  BuildUnique(other, "O.IXC", 3000);
  CloseIndex(other);
  EXPECT_EQ(dropped, FileBytes("G.IXC"));
}

// A write of held pages that fails is the disk write error of PutRec, as
// the eviction's own write was, naming the page.
struct FailedWriteCase {
  const char* label;
  std::size_t room_bytes;  // 0: the whole room, written at the close
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.label; }

class HeldPagesWriteTest : public HeldPagesTest,
                           public testing::WithParamInterface<FailedWriteCase> {};

TEST_P(HeldPagesWriteTest, FailedWriteIsTheDiskWriteError) {
  LimitHeldRoom(GetParam().room_bytes);
  EXPECT_EXIT(
      {
        IndexFile index;
        MakeIndex(index, "W.IXC", 5, 0);
        for (int n = 1; n <= 1500; ++n) Add(index, n, UniqueKey(n * 7919 % 1500 + 1));
        // From here on every write to the file fails.
        ::dup2(::open("W.IXC", O_RDONLY), index.file.fd);
        for (int n = 1501; n <= 3000; ++n) Add(index, n, UniqueKey(n * 7919 % 1500 + 1501));
        CloseIndex(index);
      },
      ExitedWithCode(0), "");
  const std::vector<std::string> body = ReportBody();
  ASSERT_EQ(7u, body.size()) << testing::PrintToString(body);
  EXPECT_EQ("Error 101: Disk write error", body[1]);
  EXPECT_EQ("File: W.IXC", body[3]);
  EXPECT_NE("Record: 0", body[4]) << "a page, not the header";
  EXPECT_EQ("Error occured in procedure/function PutRec", body[6]);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, HeldPagesWriteTest,
    testing::Values(FailedWriteCase{"AtClose", 0},
                    FailedWriteCase{"WhenTheRoomFills", 4 * kUniquePage}),
    [](const testing::TestParamInfo<FailedWriteCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace store
