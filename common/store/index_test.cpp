#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/store/page_view.h"
#include "common/store/store.h"
#include "common/store/store_test_fixture.h"

namespace store {
namespace {

using ::testing::ElementsAre;

using IndexTest = StoreTest;

std::string KeyNumber(int i, const char* format = "K%02d") {
  char text[32];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

void Add(IndexFile& index, std::int32_t record_number, std::string key) {
  AddKey(index, record_number, key);
  ASSERT_TRUE(StoreOk) << key;
}

void Remove(IndexFile& index, std::string key, std::int32_t record_number = 0) {
  DeleteKey(index, record_number, key);
  ASSERT_TRUE(StoreOk) << key;
}

struct Entry {
  std::string key;
  std::int32_t record_number;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> WalkForward(IndexFile& index) {
  std::vector<Entry> entries;
  index.cursor_depth = 0;
  std::string key;
  std::int32_t record_number = 0;
  for (NextKey(index, record_number, key); StoreOk; NextKey(index, record_number, key)) {
    entries.push_back({key, record_number});
  }
  return entries;
}

std::vector<Entry> WalkBackward(IndexFile& index) {
  std::vector<Entry> entries;
  index.cursor_depth = 0;
  std::string key;
  std::int32_t record_number = 0;
  for (PrevKey(index, record_number, key); StoreOk; PrevKey(index, record_number, key)) {
    entries.push_back({key, record_number});
  }
  return entries;
}

// Keys of a page, for compact expectations.
std::vector<std::string> PageKeys(const IndexFile& index, std::int32_t page) {
  PageView view;
  EXPECT_TRUE(ReadPage(index, page, view)) << "page " << page;
  std::vector<std::string> keys;
  for (const Item& item : view.items) keys.push_back(item.key);
  return keys;
}

std::vector<std::string> KeyRange(int first, int last) {
  std::vector<std::string> keys;
  for (int i = first; i <= last; ++i) keys.push_back(KeyNumber(i));
  return keys;
}

// Levels from the root down the leftmost edge.
int TreeHeight(const IndexFile& index) {
  int height = 0;
  for (std::int32_t page = index.root; page != 0; ++height) {
    PageView view;
    if (!ReadPage(index, page, view)) return -1;
    page = view.left_child;
  }
  return height;
}

TEST_F(IndexTest, EmptyIndexHasNoEntries) {
  IndexFile index;
  MakeIndex(index, "EMPTY.IXC", 5, 0);
  ASSERT_TRUE(StoreOk);
  std::string key = "A";
  std::int32_t record_number = 99;
  NextKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  PrevKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  FindKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  SearchKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  DeleteKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  CloseIndex(index);
}

TEST_F(IndexTest, SixtyFirstInsertSplitsTheRootIntoThreePages) {
  IndexFile index;
  MakeIndex(index, "SPLIT.IXC", 5, 0);
  for (int i = 1; i <= 61; ++i) Add(index, i * 10, KeyNumber(i));
  EXPECT_EQ(4, FileRecCount(index.file));
  EXPECT_EQ(845u, FileBytes("SPLIT.IXC").size()) << "pages stay in the cache until flushed";
  EXPECT_EQ(3, index.root);
  EXPECT_EQ(KeyRange(1, 30), PageKeys(index, 1));
  EXPECT_EQ(KeyRange(32, 61), PageKeys(index, 2));
  EXPECT_EQ(std::vector<std::string>{"K31"}, PageKeys(index, 3));
  FlushIndex(index);
  EXPECT_EQ(0, CachedPageCount(index));

  // Byte layout: header, then pages of (5 + 9) * 60 + 5 = 845 bytes.
  const std::vector<std::uint8_t> bytes = FileBytes("SPLIT.IXC");
  ASSERT_EQ(4u * 845, bytes.size());
  EXPECT_EQ(-1, Int32At(bytes, 0));
  EXPECT_EQ(0, Int32At(bytes, 4));
  EXPECT_EQ(3, Int32At(bytes, 8)) << "root";
  EXPECT_EQ(845, bytes[12] | (bytes[13] << 8));
  const std::size_t root = 3 * 845;
  EXPECT_EQ(1, bytes[root]) << "item count";
  EXPECT_EQ(1, Int32At(bytes, root + 1)) << "left child";
  EXPECT_EQ(310, Int32At(bytes, root + 5)) << "item 1 record";
  EXPECT_EQ(2, Int32At(bytes, root + 9)) << "item 1 child";
  EXPECT_EQ("\x03K31", std::string(bytes.begin() + root + 13, bytes.begin() + root + 17));
  const std::size_t leaf = 1 * 845;
  EXPECT_EQ(30, bytes[leaf]);
  EXPECT_EQ(0, Int32At(bytes, leaf + 1));
  for (int i = 1; i <= 30; ++i) {
    SCOPED_TRACE(i);
    const std::size_t item = leaf + 5 + static_cast<std::size_t>(i - 1) * 14;
    EXPECT_EQ(i * 10, Int32At(bytes, item));
    EXPECT_EQ(0, Int32At(bytes, item + 4));
    EXPECT_EQ("\x03" + KeyNumber(i), std::string(bytes.begin() + item + 8, bytes.begin() + item + 12));
  }

  // The same pages come back after a reopen.
  CloseIndex(index);
  OpenIndex(index, "SPLIT.IXC", 5, 0);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(3, index.root);
  EXPECT_EQ(KeyRange(32, 61), PageKeys(index, 2));
  CloseIndex(index);
}

TEST_F(IndexTest, SplitPutsTheCarriedItemWhereItBelongs) {
  // The full page holds the even keys 2..120; the odd key decides r.
  struct Case {
    int key;
    std::vector<std::string> root;
    std::string left_last;
    std::string right_first;
  };
  const Case cases[] = {
      {1, {"K060"}, "K058", "K062"},    // r = 0
      {59, {"K060"}, "K059", "K062"},   // r = 29: item 30 moves up
      {61, {"K061"}, "K060", "K062"},   // r = 30: the carried item moves up
      {63, {"K062"}, "K060", "K063"},   // r = 31
      {121, {"K062"}, "K060", "K064"},  // r = 60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    IndexFile index;
    MakeIndex(index, "R.IXC", 5, 0);
    for (int i = 1; i <= 60; ++i) Add(index, i, KeyNumber(2 * i, "K%03d"));
    Add(index, 1000, KeyNumber(c.key, "K%03d"));
    EXPECT_EQ(c.root, PageKeys(index, index.root));
    const std::vector<std::string> left = PageKeys(index, 1);
    const std::vector<std::string> right = PageKeys(index, 2);
    ASSERT_EQ(30u, left.size());
    ASSERT_EQ(30u, right.size());
    EXPECT_EQ(c.left_last, left.back());
    EXPECT_EQ(c.right_first, right.front());
    EXPECT_TRUE(std::is_sorted(left.begin(), left.end()));
    EXPECT_TRUE(std::is_sorted(right.begin(), right.end()));
    PageView root;
    ASSERT_TRUE(ReadPage(index, index.root, root));
    EXPECT_EQ(1, root.left_child);
    EXPECT_EQ(2, root.items[0].child);
    CloseIndex(index);
  }
}

TEST_F(IndexTest, UniqueAndDuplicateIndexesRefuseOnlyRepeatedEntries) {
  IndexFile unique;
  MakeIndex(unique, "U.IXC", 5, 0);
  Add(unique, 1, "AAA");
  std::string key = "AAA";
  AddKey(unique, 2, key);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ((std::vector<Entry>{{"AAA", 1}}), WalkForward(unique));
  CloseIndex(unique);

  IndexFile dups;
  MakeIndex(dups, "D.IXN", 25, 1);
  Add(dups, 1, "AAA");
  Add(dups, 2, "AAA");
  AddKey(dups, 2, key);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ((std::vector<Entry>{{"AAA", 1}, {"AAA", 2}}), WalkForward(dups));
  CloseIndex(dups);
}

TEST_F(IndexTest, DuplicatesAreFoundInRecordNumberOrderAsUnsigned) {
  IndexFile index;
  MakeIndex(index, "DUP.IXN", 25, 1);
  Add(index, 7, "SMITH");
  Add(index, 3, "SMITH");
  Add(index, 12, "SMITH");
  Add(index, -1, "SMITH");  // 0xFFFFFFFF sorts last
  Add(index, 5, "JONES");
  Add(index, 9, "TAYLOR");

  std::string key = "SMITH";
  std::int32_t record_number = 0;
  FindKey(index, record_number, key);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(3, record_number);
  std::vector<std::int32_t> following;
  for (NextKey(index, record_number, key); StoreOk && key == "SMITH";
       NextKey(index, record_number, key)) {
    following.push_back(record_number);
  }
  EXPECT_THAT(following, ElementsAre(7, 12, -1));

  key = "SMITHSON";  // absent: the next entry comes back with StoreOk false
  FindKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ("TAYLOR", key);
  EXPECT_EQ(9, record_number);

  Remove(index, "SMITH", 12);  // deleting one duplicate leaves the others
  key = "SMITH";
  DeleteKey(index, record_number = 12, key);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ((std::vector<Entry>{{"JONES", 5}, {"SMITH", 3}, {"SMITH", 7}, {"SMITH", -1},
                                {"TAYLOR", 9}}),
            WalkForward(index));
  CloseIndex(index);
}

TEST_F(IndexTest, SearchKeyFindsTheFirstEntryNotLess) {
  IndexFile index;
  MakeIndex(index, "S.IXC", 5, 0);
  Add(index, 2, "B");
  Add(index, 4, "D");
  Add(index, 6, "F");
  struct Case {
    std::string search;
    bool found;
    std::string key;
    std::int32_t record_number;
  };
  const Case cases[] = {
      {"A", true, "B", 2},  {"B", true, "B", 2},   {"C", true, "D", 4},
      {"DA", true, "F", 6}, {"F", true, "F", 6},   {"G", false, "G", -7},
      {"", true, "B", 2},   {"\xFF", false, "\xFF", -7},  // unsigned order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    std::string key = c.search;
    std::int32_t record_number = -7;
    SearchKey(index, record_number, key);
    EXPECT_EQ(c.found, StoreOk);
    EXPECT_EQ(c.key, key);
    EXPECT_EQ(c.record_number, record_number);
  }
  // Above every key the cursor has no position: NextKey starts again.
  std::string key = "Z";
  std::int32_t record_number = 0;
  SearchKey(index, record_number, key);
  NextKey(index, record_number, key);
  EXPECT_EQ("B", key);
  CloseIndex(index);
}

TEST_F(IndexTest, WalksWrapAroundAtBothEnds) {
  for (int size : {1, 3, 61, 700}) {
    SCOPED_TRACE(size);
    IndexFile index;
    MakeIndex(index, "W.IXC", 5, 0);
    std::vector<int> order(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(size));
    for (int i : order) Add(index, i + 1, KeyNumber(i, "%04d"));

    std::vector<Entry> expected;
    for (int i = 0; i < size; ++i) expected.push_back({KeyNumber(i, "%04d"), i + 1});
    EXPECT_EQ(expected, WalkForward(index));
    std::vector<Entry> backward = WalkBackward(index);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(expected, backward);

    // Past the end StoreOk is false once, then the walk starts over.
    std::string key;
    std::int32_t record_number = 0;
    NextKey(index, record_number, key);
    EXPECT_EQ("0000", key);
    PrevKey(index, record_number, key);
    EXPECT_FALSE(StoreOk);
    PrevKey(index, record_number, key);
    EXPECT_TRUE(StoreOk);
    EXPECT_EQ(KeyNumber(size - 1, "%04d"), key);
    NextKey(index, record_number, key);
    EXPECT_FALSE(StoreOk);
    NextKey(index, record_number, key);
    EXPECT_EQ("0000", key);

    // From a found key, both directions continue from it.
    if (size > 2) {
      key = KeyNumber(size / 2, "%04d");
      FindKey(index, record_number, key);
      ASSERT_TRUE(StoreOk);
      NextKey(index, record_number, key);
      EXPECT_EQ(KeyNumber(size / 2 + 1, "%04d"), key);
      PrevKey(index, record_number, key);
      PrevKey(index, record_number, key);
      EXPECT_EQ(KeyNumber(size / 2 - 1, "%04d"), key);

      // With the cursor cleared, the walks start again at the ends.
      ClearCursor(index);
      NextKey(index, record_number, key);
      EXPECT_EQ("0000", key);
      FindKey(index, record_number, key = KeyNumber(size / 2, "%04d"));
      ClearCursor(index);
      PrevKey(index, record_number, key);
      EXPECT_EQ(KeyNumber(size - 1, "%04d"), key);
    }
    CloseIndex(index);
  }
}

TEST_F(IndexTest, LongKeysAreCutToTheKeyLength) {
  IndexFile index;
  MakeIndex(index, "CUT.IXN", 25, 0);
  std::string key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
  AddKey(index, 4, key);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXY", key);
  std::string other = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-something-else";
  std::int32_t record_number = 0;
  FindKey(index, record_number, other);
  EXPECT_TRUE(StoreOk);
  EXPECT_EQ(4, record_number);
  EXPECT_EQ(key, other);
  EXPECT_EQ((std::vector<Entry>{{key, 4}}), WalkForward(index));
  CloseIndex(index);
}

// 62 keys: page 1 holds K01..K30, the root K31, page 2 K32..K62 (31 items).
void BuildRightHeavy(IndexFile& index) {
  MakeIndex(index, "B.IXC", 5, 0);
  for (int i = 1; i <= 62; ++i) Add(index, i, KeyNumber(i));
  ASSERT_EQ(3, index.root);
}

TEST_F(IndexTest, UnderfullPageBorrowsFromItsRightNeighbourThenMerges) {
  IndexFile index;
  BuildRightHeavy(index);
  Remove(index, "K05");  // page 1 falls to 29; page 2 can spare one
  std::vector<std::string> left = KeyRange(1, 4);
  for (const std::string& key : KeyRange(6, 31)) left.push_back(key);
  EXPECT_EQ(left, PageKeys(index, 1));
  EXPECT_EQ(std::vector<std::string>{"K32"}, PageKeys(index, 3));
  EXPECT_EQ(KeyRange(33, 62), PageKeys(index, 2));
  EXPECT_EQ(-1, index.file.first_free);

  Remove(index, "K06");  // page 2 has exactly 30: merge, and the root empties
  EXPECT_EQ(1, index.root);
  EXPECT_EQ(60u, PageKeys(index, 1).size());
  EXPECT_EQ(3, index.file.first_free) << "the old root was released last";
  EXPECT_EQ(2, index.file.free_count);
  FlushIndex(index);
  const std::vector<std::uint8_t> bytes = FileBytes("B.IXC");
  EXPECT_EQ(2, Int32At(bytes, 3 * 845)) << "page 3 links to page 2";
  EXPECT_EQ(-1, Int32At(bytes, 2 * 845));
  EXPECT_EQ(1, Int32At(bytes, 8)) << "root";

  // The next split takes the freed pages, most recently freed first.
  Add(index, 100, "K99");
  EXPECT_EQ(30u, PageKeys(index, 1).size());
  EXPECT_EQ(30u, PageKeys(index, 3).size());
  EXPECT_EQ(2, index.root);
  EXPECT_EQ(4, FileRecCount(index.file)) << "no growth while pages are free";
  CloseIndex(index);
}

TEST_F(IndexTest, UnderfullLastChildBorrowsFromItsLeftNeighbourThenMerges) {
  IndexFile index;
  MakeIndex(index, "L.IXC", 5, 0);
  for (int i = 1; i <= 61; ++i) Add(index, i, KeyNumber(i));
  Add(index, 100, "K00");  // page 1: K00..K30 (31 items)
  Remove(index, "K61");
  EXPECT_EQ(std::vector<std::string>{"K30"}, PageKeys(index, 3));
  EXPECT_EQ(KeyRange(0, 29), PageKeys(index, 1));
  EXPECT_EQ(KeyRange(31, 60), PageKeys(index, 2));

  Remove(index, "K60");
  EXPECT_EQ(1, index.root);
  EXPECT_EQ(KeyRange(0, 59), PageKeys(index, 1));
  EXPECT_EQ(3, index.file.first_free);
  EXPECT_EQ(2, index.file.free_count);
  CloseIndex(index);
}

TEST_F(IndexTest, DeletingAnInnerKeyTakesItsPredecessor) {
  IndexFile index;
  BuildRightHeavy(index);
  std::int32_t record_number = 0;
  std::string key = "K31";
  DeleteKey(index, record_number, key);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(31, record_number) << "the deleted entry's record comes back";
  // K30 moved up; page 1 fell to 29 and borrowed K30's successor back.
  EXPECT_EQ(std::vector<std::string>{"K32"}, PageKeys(index, 3));
  std::vector<std::string> left = KeyRange(1, 30);
  EXPECT_EQ(left, PageKeys(index, 1));
  EXPECT_EQ(KeyRange(33, 62), PageKeys(index, 2));
  CloseIndex(index);
}

TEST_F(IndexTest, DeletingEverythingFreesEveryPageForReuse) {
  IndexFile index;
  MakeIndex(index, "ALL.IXC", 5, 0);
  std::vector<int> order(2000);
  for (int i = 0; i < 2000; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i : order) Add(index, i + 1, KeyNumber(i, "%05d"));
  const std::int32_t pages = FileRecCount(index.file);
  std::vector<int> removal = order;
  std::shuffle(removal.begin(), removal.end(), std::mt19937(8));
  for (int i : removal) Remove(index, KeyNumber(i, "%05d"));
  EXPECT_EQ(0, index.root);
  EXPECT_EQ(pages - 1, index.file.free_count);
  EXPECT_TRUE(WalkForward(index).empty());
  std::string key = "00001";
  std::int32_t record_number = 0;
  DeleteKey(index, record_number, key);
  EXPECT_FALSE(StoreOk);

  CloseIndex(index);
  OpenIndex(index, "ALL.IXC", 5, 0);
  for (int i : order) Add(index, i + 1, KeyNumber(i, "%05d"));
  EXPECT_EQ(pages, FileRecCount(index.file)) << "freed pages come back before the file grows";
  EXPECT_EQ(2000u, WalkForward(index).size());
  CloseIndex(index);
}

TEST_F(IndexTest, IndexesShareTheCacheWithoutMixingPages) {
  IndexFile codes;
  IndexFile names;
  MakeIndex(codes, "CO.IXC", 5, 0);
  MakeIndex(names, "CO.IXN", 25, 1);
  std::mt19937 random(3);
  std::vector<Entry> expected_names;
  for (int i = 1; i <= 3000; ++i) {
    Add(codes, i, KeyNumber(i * 7919 % 100000, "%05d"));
    const std::string name = "NAME" + std::to_string(random() % 500);
    Add(names, i, name);
    expected_names.push_back({name, i});
  }
  std::sort(expected_names.begin(), expected_names.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.record_number < b.record_number;
  });
  EXPECT_LE(CachedPageCount(codes) + CachedPageCount(names), kCacheSlots);
  CloseIndex(codes);
  CloseIndex(names);

  OpenIndex(names, "CO.IXN", 25, 1);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(expected_names, WalkForward(names));
  CloseIndex(names);
}

TEST_F(IndexTest, TreesGrowPastFourLevels) {
  IndexFile index;
  MakeIndex(index, "TALL.IXC", 6, 0);
  constexpr int kKeys = 70000;  // ascending inserts leave half-full pages
  for (int i = 0; i < kKeys; ++i) Add(index, i + 1, KeyNumber(i, "%06d"));
  EXPECT_GE(TreeHeight(index), 4);
  const std::vector<Entry> forward = WalkForward(index);
  ASSERT_EQ(static_cast<std::size_t>(kKeys), forward.size());
  for (int i = 0; i < kKeys; i += 997) EXPECT_EQ(KeyNumber(i, "%06d"), forward[static_cast<std::size_t>(i)].key);
  EXPECT_EQ(static_cast<std::size_t>(kKeys), WalkBackward(index).size());
  for (int i = 0; i < kKeys; i += 2) Remove(index, KeyNumber(i, "%06d"));
  EXPECT_EQ(static_cast<std::size_t>(kKeys / 2), WalkForward(index).size());
  CloseIndex(index);
}

// ---- The cache's use order -------------------------------------------------

// Page numbers from least to most recently used at the recent end of the
// cache's use list; 0 for a free slot.
std::vector<std::int32_t> RecentPages(std::size_t how_many) {
  const std::vector<CacheSlotView> order = CacheUseOrder();
  std::vector<std::int32_t> pages;
  for (std::size_t i = order.size() - how_many; i < order.size(); ++i) {
    pages.push_back(order[i].owner == nullptr ? 0 : order[i].page_number);
  }
  return pages;
}

// Three levels from ascending keys: every page but the last of a level
// holds 30 items, so the leftmost pages are at the minimum.
struct ThreeLevels {
  std::int32_t root, left_inner, right_inner, first_leaf, second_leaf, right_first_leaf;
};

ThreeLevels MakeThreeLevels(IndexFile& index) {
  MakeIndex(index, "USE.IXC", 5, 0);
  for (int i = 1; i <= 2000; ++i) Add(index, i, KeyNumber(i, "K%04d"));
  FlushIndex(index);  // every slot free, so the order below is the calls' own
  PageView root;
  PageView left;
  PageView right;
  EXPECT_TRUE(ReadPage(index, index.root, root));
  EXPECT_TRUE(ReadPage(index, root.left_child, left));
  EXPECT_TRUE(ReadPage(index, root.items.at(0).child, right));
  EXPECT_EQ(1, root.count);
  EXPECT_EQ(30, left.count);
  EXPECT_GT(right.count, 30) << "the right inner page can lend";
  return {index.root, root.left_child, root.items[0].child, left.left_child,
          left.items.at(0).child, right.left_child};
}

// Deleting from the first leaf merges it with the second; the left inner
// page falls to 29 and borrows from the right one. Each step fetches only
// the pages it works on: the root, the left inner page, the first leaf on
// the way down, then the second leaf (released by the merge, its slot free
// where it stood), then the right inner page.
TEST_F(IndexTest, RepairAboveTheLeavesFetchesOnlyTheNeighbour) {
  IndexFile index;
  const ThreeLevels tree = MakeThreeLevels(index);
  std::string key = KeyNumber(5, "K%04d");
  std::int32_t record_number = 0;
  DeleteKey(index, record_number, key);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(tree.root, index.root);
  EXPECT_EQ((std::vector<std::int32_t>{tree.root, tree.left_inner, tree.first_leaf, 0,
                                       tree.right_inner}),
            RecentPages(5));
  EXPECT_EQ(60u, PageKeys(index, tree.first_leaf).size()) << "29 + the parent's item + 30";
  CloseIndex(index);
}

// From the first entry under the right inner page, PrevKey climbs two
// levels to the root's item, fetching each level's page as it climbs.
TEST_F(IndexTest, PrevKeyFetchesEachLevelAsItClimbs) {
  IndexFile index;
  const ThreeLevels tree = MakeThreeLevels(index);
  PageView leaf;
  ASSERT_TRUE(ReadPage(index, tree.right_first_leaf, leaf));
  std::string key = leaf.items.at(0).key;
  std::int32_t record_number = 0;
  FindKey(index, record_number, key);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ((std::vector<std::int32_t>{tree.root, tree.right_inner, tree.right_first_leaf}),
            RecentPages(3));
  PrevKey(index, record_number, key);
  ASSERT_TRUE(StoreOk);
  PageView root;
  ASSERT_TRUE(ReadPage(index, tree.root, root));
  EXPECT_EQ(root.items.at(0).key, key);
  EXPECT_EQ((std::vector<std::int32_t>{tree.right_first_leaf, tree.right_inner, tree.root}),
            RecentPages(3));
  CloseIndex(index);
}

}  // namespace
}  // namespace store
