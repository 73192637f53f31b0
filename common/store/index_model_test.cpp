// The B-tree index against a model: long random runs of AddKey, DeleteKey,
// FindKey, SearchKey, NextKey and PrevKey on unique and duplicate indexes,
// each outcome compared with a std::multiset, and the raw invariant check
// after every batch with a close and reopen in between. Also the checker's
// own test: damaged files must be reported, never crash it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/store/index_check.h"
#include "common/store/store.h"

namespace store {
namespace {

using ::testing::HasSubstr;

// The store orders entries by key (unsigned bytes) and, with duplicates, by
// record number as unsigned 32-bit.
struct ModelEntry {
  std::string key;
  std::int32_t record_number = 0;
  bool operator<(const ModelEntry& other) const {
    if (key != other.key) return key < other.key;
    return static_cast<std::uint32_t>(record_number) <
           static_cast<std::uint32_t>(other.record_number);
  }
};
using Model = std::multiset<ModelEntry>;

// Short names: the store keeps at most 66 characters of a file name.
std::string TempName(const std::string& stem) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  // The process id keeps runs of the same test in other build folders apart.
  return testing::TempDir() + "kelbm" + std::to_string(std::hash<std::string>{}(test) % 1000000) +
         "_" + std::to_string(getpid()) + "_" + stem;
}

struct Config {
  const char* label;
  int key_length;
  bool duplicates;
  const char* alphabet;     // small alphabets make repeated keys likely
  std::int32_t max_record;  // small ranges make repeated (key, record) likely
  unsigned seed;
};

void PrintTo(const Config& config, std::ostream* os) { *os << config.label; }

class IndexModelTest : public testing::TestWithParam<Config> {
 protected:
  void SetUp() override {
    InitStore();
    name_ = TempName("model.ixn");
    std::remove(name_.c_str());
    rng_.seed(GetParam().seed);
  }
  void TearDown() override { std::remove(name_.c_str()); }

  std::string RandomKey() {
    const std::string alphabet = GetParam().alphabet;
    // Now and then a key longer than the key length, which the store cuts.
    const int max_length = GetParam().key_length + (Pick(20) == 0 ? 3 : 0);
    const int length = 1 + Pick(max_length);
    std::string key;
    for (int i = 0; i < length; ++i) key += alphabet[Pick(static_cast<int>(alphabet.size()))];
    return key;
  }
  std::string Cut(const std::string& key) const {
    return key.substr(0, static_cast<std::size_t>(GetParam().key_length));
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::int32_t RandomRecord() { return 1 + Pick(GetParam().max_record); }

  // An entry of the model near a random key. REQUIRES: the model is not empty.
  const ModelEntry& NearEntry() {
    auto it = model_.lower_bound(ModelEntry{RandomKey(), 0});
    return it == model_.end() ? *model_.begin() : *it;
  }

  Model::iterator FirstWithKey(const std::string& key) {
    return model_.lower_bound(ModelEntry{key, 0});
  }
  Model::iterator FindEntry(const std::string& key, std::int32_t record_number) {
    if (!GetParam().duplicates) {
      auto it = FirstWithKey(key);
      return it != model_.end() && it->key == key ? it : model_.end();
    }
    auto it = model_.find(ModelEntry{key, record_number});
    return it;
  }

  void ExpectEntry(Model::iterator it, std::int32_t record_number, const std::string& key) {
    ASSERT_NE(it, model_.end());
    EXPECT_EQ(it->key, key);
    EXPECT_EQ(it->record_number, record_number);
  }

  void DoAdd() {
    std::string key = RandomKey();
    const std::int32_t record_number = RandomRecord();
    const std::string cut = Cut(key);
    const bool present = FindEntry(cut, record_number) != model_.end();
    AddKey(index_, record_number, key);
    EXPECT_EQ(key, cut);
    EXPECT_EQ(StoreOk, !present) << "AddKey " << cut << " " << record_number;
    if (!present) model_.insert(ModelEntry{cut, record_number});
    cursor_ = model_.end();
  }

  void DoDelete() {
    // Mostly entries that exist, so the tree shrinks as well as grows.
    std::string key;
    std::int32_t record_number = RandomRecord();
    if (!model_.empty() && Pick(4) != 0) {
      const ModelEntry& near = NearEntry();
      key = near.key;
      record_number = near.record_number;
    } else {
      key = RandomKey();
    }
    const std::string cut = Cut(key);
    auto it = FindEntry(cut, record_number);
    std::int32_t in_out = GetParam().duplicates ? record_number : RandomRecord();
    DeleteKey(index_, in_out, key);
    EXPECT_EQ(StoreOk, it != model_.end()) << "DeleteKey " << cut << " " << record_number;
    if (it != model_.end()) {
      EXPECT_EQ(in_out, it->record_number);
      model_.erase(it);
    }
    cursor_ = model_.end();
  }

  void DoFind() {
    std::string key = Pick(2) == 0 && !model_.empty() ? NearEntry().key : RandomKey();
    const std::string cut = Cut(key);
    std::int32_t record_number = -7;
    FindKey(index_, record_number, key);
    auto first = FirstWithKey(cut);
    const bool found = first != model_.end() && first->key == cut;
    EXPECT_EQ(StoreOk, found) << "FindKey " << cut;
    if (found) {
      EXPECT_EQ(record_number, first->record_number);
      cursor_ = first;
    } else if (GetParam().duplicates) {
      // The lookup went on to the next entry and left it in the variables.
      if (first != model_.end()) ExpectEntry(first, record_number, key);
      cursor_ = first;
    } else {
      // The cursor stands on the last entry below the key, if any.
      cursor_ = first == model_.begin() ? model_.end() : std::prev(first);
    }
  }

  void DoSearch() {
    std::string key = RandomKey();
    const std::string cut = Cut(key);
    std::int32_t record_number = -7;
    SearchKey(index_, record_number, key);
    auto first = FirstWithKey(cut);
    EXPECT_EQ(StoreOk, first != model_.end()) << "SearchKey " << cut;
    if (first != model_.end()) ExpectEntry(first, record_number, key);
    cursor_ = first;
  }

  void DoStep(bool forward) {
    std::int32_t record_number = -7;
    std::string key;
    if (forward) {
      NextKey(index_, record_number, key);
      cursor_ = cursor_ == model_.end() ? model_.begin() : std::next(cursor_);
    } else {
      PrevKey(index_, record_number, key);
      cursor_ = cursor_ == model_.begin() ? model_.end()
              : cursor_ == model_.end()   ? std::prev(model_.end())
                                          : std::prev(cursor_);
    }
    EXPECT_EQ(StoreOk, cursor_ != model_.end()) << (forward ? "NextKey" : "PrevKey");
    if (cursor_ != model_.end()) ExpectEntry(cursor_, record_number, key);
  }

  // Closes the index, checks the file raw against the model, and reopens.
  void CloseCheckReopen() {
    CloseIndex(index_);
    IndexCheckReport report = CheckIndexFile(name_, GetParam().key_length, GetParam().duplicates);
    EXPECT_THAT(report.problems, testing::IsEmpty());
    std::vector<IndexEntry> expected;
    for (const ModelEntry& entry : model_) expected.push_back({entry.key, entry.record_number});
    EXPECT_EQ(report.entries, expected);
    OpenIndex(index_, name_, GetParam().key_length, GetParam().duplicates);
    ASSERT_TRUE(StoreOk);
    cursor_ = model_.end();
  }

  // weights: add, delete, find, search, next, prev.
  void RunBatch(int calls, const int (&weights)[6]) {
    int total = 0;
    for (int w : weights) total += w;
    for (int i = 0; i < calls && !HasFailure(); ++i) {
      int roll = Pick(total);
      int op = 0;
      while (roll >= weights[op]) roll -= weights[op++];
      switch (op) {
        case 0: DoAdd(); break;
        case 1: DoDelete(); break;
        case 2: DoFind(); break;
        case 3: DoSearch(); break;
        case 4: DoStep(true); break;
        default: DoStep(false); break;
      }
    }
  }

  std::int64_t FileSize() {
    std::ifstream in(name_, std::ios::binary | std::ios::ate);
    return static_cast<std::int64_t>(in.tellg());
  }

  std::string name_;
  IndexFile index_;
  Model model_;
  Model::iterator cursor_ = model_.end();  // end(): no position
  std::mt19937 rng_;
};

TEST_P(IndexModelTest, RandomCallsMatchTheModel) {
  MakeIndex(index_, name_, GetParam().key_length, GetParam().duplicates);
  ASSERT_TRUE(StoreOk);
  constexpr int kGrow[6] = {6, 2, 2, 2, 3, 3};
  constexpr int kShrink[6] = {1, 7, 2, 2, 3, 3};
  constexpr int kBatch = 2500;
  int max_depth = 0;
  for (int batch = 0; batch < 16 && !HasFailure(); ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    RunBatch(kBatch, batch < 10 ? kGrow : kShrink);
    CloseCheckReopen();
    max_depth = std::max(max_depth, CheckIndexFile(name_, GetParam().key_length,
                                                   GetParam().duplicates).depth);
  }
  // The run must have grown a tree of three levels, or splits and merges
  // between inner pages went untested.
  EXPECT_GE(max_depth, 3);

  // Emptying the index leaves root 0 and every page on the free list; the
  // freed pages are reused before the file grows.
  while (!model_.empty() && !HasFailure()) {
    ModelEntry entry = *model_.begin();
    std::int32_t record_number = entry.record_number;
    DeleteKey(index_, record_number, entry.key);
    ASSERT_TRUE(StoreOk);
    model_.erase(model_.begin());
  }
  CloseCheckReopen();
  const std::int64_t emptied_size = FileSize();
  IndexCheckReport empty = CheckIndexFile(name_, GetParam().key_length, GetParam().duplicates);
  EXPECT_EQ(empty.tree_pages, 0);
  EXPECT_GT(empty.free_pages, 20);
  for (int i = 0; i < 600 && !HasFailure(); ++i) DoAdd();
  CloseCheckReopen();
  EXPECT_EQ(FileSize(), emptied_size);
  CloseIndex(index_);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, IndexModelTest,
    testing::Values(Config{"Unique5", 5, false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1000000, 11},
                    Config{"Duplicates25", 25, true, "AB ", 40, 23},
                    Config{"Duplicates5", 5, true, "ABCD", 300, 37},
                    Config{"Unique25", 25, false, "ABCDEFGHIJKLMNOP", 1000000, 41}),
    [](const testing::TestParamInfo<Config>& info) { return std::string(info.param.label); });

// ---- the checker on damaged files -----------------------------------------

class IndexCheckTest : public testing::Test {
 protected:
  static constexpr int kKeyLength = 5;
  static constexpr int kPageSize = PageSize(kKeyLength);

  void SetUp() override {
    InitStore();
    name_ = TempName("check.ixc");
    std::remove(name_.c_str());
  }
  void TearDown() override { std::remove(name_.c_str()); }

  // A sound two-level index of 61 keys: a root of one item over two leaves
  // of 30.
  void MakeSoundIndex() {
    IndexFile index;
    MakeIndex(index, name_, kKeyLength, 0);
    for (int i = 1; i <= 61; ++i) {
      std::string key = "K" + std::to_string(1000 + i);
      AddKey(index, i, key);
      ASSERT_TRUE(StoreOk);
    }
    CloseIndex(index);
  }

  void Patch(std::int64_t offset, std::vector<std::uint8_t> bytes) {
    std::fstream file(name_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> Int32Bytes(std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  }
  static std::int64_t PageOffset(std::int32_t page) { return std::int64_t{page} * kPageSize; }
  static std::int64_t ItemOffset(std::int32_t page, int item) {
    return PageOffset(page) + 5 + (item - 1) * (kKeyLength + 9);
  }

  std::string name_;
};

TEST_F(IndexCheckTest, SoundIndexHasNoProblems) {
  MakeSoundIndex();
  IndexCheckReport report = CheckIndexFile(name_, kKeyLength, false);
  EXPECT_THAT(report.problems, testing::IsEmpty());
  EXPECT_EQ(report.key_count, 61);
  EXPECT_EQ(report.tree_pages, 3);
  EXPECT_EQ(report.depth, 2);
}

TEST_F(IndexCheckTest, EveryKindOfDamageIsReported) {
  // The 61-key file: root page 3 holds K1031 over leaves 1 (K1001..K1030)
  // and 2 (K1032..K1061).
  struct Case {
    const char* what;
    std::int64_t offset;
    std::vector<std::uint8_t> bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"item count over 60", PageOffset(1), {200}, "more than 60"},
      {"leaf below 30 items", PageOffset(2), {29}, "fewer than 30"},
      {"keys out of order", ItemOffset(1, 2) + 9, {5, 'Z', 'Z', 'Z', 'Z', 'Z'}, "in order"},
      {"key length byte too long", ItemOffset(1, 3) + 8, {9}, "key length 9"},
      {"child out of range", ItemOffset(3, 1) + 4, Int32Bytes(77), "outside the file"},
      {"page reached twice", ItemOffset(3, 1) + 4, Int32Bytes(1), "reached twice"},
      {"inner page without a left child", PageOffset(3) + 1, Int32Bytes(0), "no left child"},
      {"inner item without a child", ItemOffset(3, 1) + 4, Int32Bytes(0), "no child in an inner"},
      {"tree page on the free list", 0, Int32Bytes(1), "in the tree and on the free list"},
      {"free count wrong", 4, Int32Bytes(3), "the header counts 3"},
      {"root out of range", 8, Int32Bytes(-4), "outside the file"},
      {"page size", 12, {0x10, 0x00}, "record length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSoundIndex();
    Patch(c.offset, c.bytes);
    IndexCheckReport report = CheckIndexFile(name_, kKeyLength, false);
    EXPECT_THAT(report.problems, testing::Contains(HasSubstr(c.expected)));
  }
}

TEST_F(IndexCheckTest, TruncatedAndMissingFilesAreProblemsNotCrashes) {
  EXPECT_THAT(CheckIndexFile(name_, kKeyLength, false).problems,
              testing::ElementsAre(HasSubstr("cannot open")));
  MakeSoundIndex();
  // Cut the file inside page 2: the root's right child is now outside.
  std::ifstream in(name_, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  in.close();
  bytes.resize(static_cast<std::size_t>(PageOffset(2) + 100));
  std::ofstream(name_, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  IndexCheckReport report = CheckIndexFile(name_, kKeyLength, false);
  EXPECT_THAT(report.problems, testing::Contains(HasSubstr("whole number of pages")));
  EXPECT_THAT(report.problems, testing::Contains(HasSubstr("outside the file")));
}

}  // namespace
}  // namespace store
