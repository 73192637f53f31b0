// Index files of the record store: B-trees of order 30 over fixed-length
// pages, fetched through one least-recently-used write-back cache of 31
// pages shared by every open index.
//
// Index file layout: a data file whose record length is the page size
// (L + 9) * 60 + 5 for key length L. Record 0 is the data-file header with
// the root page (0 when empty) in its third field; freed pages join the
// file's free list. Every other record is a page, little-endian:
//   offset                 width  meaning
//        0                     1  item count, 0..60
//        1                     4  left child page (keys before item 1; 0 in a leaf)
//        5 + (i-1)*(L+9)       4  item i (1..60): data record number
//        9 + (i-1)*(L+9)       4  item i: child page (keys after it; 0 in a leaf)
//       13 + (i-1)*(L+9)   L + 1  item i: key length byte, then L characters
// Slots past the count and key characters past the length are filler.
//
// Every page read from disk is checked before use (count, key lengths,
// children inside the file), and every descent refuses a path longer than
// the cursor has room for or one that comes back to a page already on it,
// so a damaged file ends in the damaged-file error rather than a crash or a
// loop.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "common/store/fatal.h"
#include "common/store/inspect.h"
#include "common/store/store.h"
#include "common/store/store_internal.h"

namespace store {

namespace internal {

namespace {

void PutInt32(std::uint8_t* at, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | at[i];
  return static_cast<std::int32_t>(bits);
}

}  // namespace

// Only items 1..count are packed and unpacked: the slots past the count are
// filler on disk and in memory alike. Each key length gets its own copy of
// the loops, so the key copies are fixed-size moves rather than calls.
template <int kKeyLength>
void PackItems(const MemPage& page, std::uint8_t* slot) {
  const int count = page.count;
  for (int i = 1; i <= count; ++i, slot += kKeyLength + 9) {
    const MemItem& item = page.Item(i);
    PutInt32(slot, item.record_number);
    PutInt32(slot + 4, item.child);
    slot[8] = item.key_length;
    std::memcpy(slot + 9, item.key, kKeyLength);
  }
}

// With a record count, also checks the children as the page is read: a
// leaf has none at all, an inner page one everywhere, inside the file.
template <int kKeyLength>
bool UnpackItems(const std::uint8_t* slot, MemPage& page, std::int32_t records) {
  const int count = page.count;
  const bool is_leaf = page.left_child == 0;
  // Unsigned, so one comparison rejects both 0 and pages past the end.
  const auto inside = [records](std::int32_t child) {
    return static_cast<std::uint32_t>(child) - 1u < static_cast<std::uint32_t>(records) - 1u;
  };
  if (records > 0 && !is_leaf && !inside(page.left_child)) return false;
  for (int i = 1; i <= count; ++i, slot += kKeyLength + 9) {
    MemItem& item = page.Item(i);
    item.record_number = GetInt32(slot);
    item.child = GetInt32(slot + 4);
    if (slot[8] > kKeyLength) return false;
    if (records > 0 && (is_leaf ? item.child != 0 : !inside(item.child))) return false;
    item.key_length = slot[8];
    std::memcpy(item.key, slot + 9, kKeyLength);
  }
  return true;
}

using PackItemsFunction = void (*)(const MemPage&, std::uint8_t*);
using UnpackItemsFunction = bool (*)(const std::uint8_t*, MemPage&, std::int32_t);

template <int... kLengths>
constexpr std::array<PackItemsFunction, sizeof...(kLengths)> PackTable(
    std::integer_sequence<int, kLengths...>) {
  return {&PackItems<kLengths + 1>...};
}

template <int... kLengths>
constexpr std::array<UnpackItemsFunction, sizeof...(kLengths)> UnpackTable(
    std::integer_sequence<int, kLengths...>) {
  return {&UnpackItems<kLengths + 1>...};
}

// [L - 1] handles key length L.
constexpr auto kPackItems = PackTable(std::make_integer_sequence<int, kMaxKeyLen>());
constexpr auto kUnpackItems = UnpackTable(std::make_integer_sequence<int, kMaxKeyLen>());

// UnpackPage that also checks every child against the file's record count.
bool UnpackCheckedPage(const std::uint8_t* bytes, int key_length, std::int32_t records,
                       MemPage& page) {
  if (key_length < 1 || key_length > kMaxKeyLen || bytes[0] > kPageItems) return false;
  page.count = bytes[0];
  page.left_child = GetInt32(bytes + 1);
  return kUnpackItems[static_cast<std::size_t>(key_length - 1)](bytes + 5, page, records);
}

void PackPage(const MemPage& page, int key_length, std::uint8_t* bytes) {
  bytes[0] = page.count;
  PutInt32(bytes + 1, page.left_child);
  kPackItems[static_cast<std::size_t>(key_length - 1)](page, bytes + 5);
}

bool UnpackPage(const std::uint8_t* bytes, int key_length, MemPage& page) {
  return UnpackCheckedPage(bytes, key_length, 0, page);
}

}  // namespace internal

using internal::MemItem;
using internal::MemPage;
using internal::State;

namespace {

// Pages are packed here on their way to disk and read here on their way in.
std::uint8_t page_buffer[PageSize(kMaxKeyLen)];

// ---- The page cache ---------------------------------------------------

MemPage& PageIn(int slot) { return State().pages[slot]; }
void MarkModified(int slot) { State().slots[slot].modified = true; }

int BucketOf(const IndexFile* owner, std::int32_t page_number) {
  const std::uint64_t mixed =
      (reinterpret_cast<std::uintptr_t>(owner) ^ static_cast<std::uint32_t>(page_number)) *
      0x9E3779B97F4A7C15u;
  return static_cast<int>(mixed >> 58);  // 64 buckets
}

int FindSlot(const IndexFile& index, std::int32_t page_number) {
  const internal::StoreState& state = State();
  int slot = state.bucket_first[BucketOf(&index, page_number)];
  while (slot >= 0 && (state.slots[slot].owner != &index ||
                       state.slots[slot].page_number != page_number)) {
    slot = state.bucket_next[slot];
  }
  return slot;
}

// Gives a free slot to page `page_number` of `index`.
void Claim(int slot, IndexFile& index, std::int32_t page_number) {
  internal::StoreState& state = State();
  state.slots[slot].owner = &index;
  state.slots[slot].page_number = page_number;
  state.slots[slot].modified = false;
  std::int8_t& first = state.bucket_first[BucketOf(&index, page_number)];
  state.bucket_next[slot] = first;
  first = static_cast<std::int8_t>(slot);
}

// Makes a slot free, unwritten.
void Vacate(int slot) {
  internal::StoreState& state = State();
  internal::CacheSlot& vacated = state.slots[slot];
  if (vacated.owner != nullptr) {
    std::int8_t* link = &state.bucket_first[BucketOf(vacated.owner, vacated.page_number)];
    while (*link != slot) link = &state.bucket_next[*link];
    *link = state.bucket_next[slot];
  }
  vacated.owner = nullptr;
  vacated.modified = false;
}

// Moves a slot to the most recently used end of the use list. Slots in use
// again are mostly recent ones, so the search starts at that end.
void Touch(int slot) {
  std::uint8_t* use = State().use_list;
  int at = kCacheSlots - 1;
  while (use[at] != slot) --at;
  for (; at < kCacheSlots - 1; ++at) use[at] = use[at + 1];
  use[kCacheSlots - 1] = static_cast<std::uint8_t>(slot);
}

void WriteSlot(int slot_index) {
  internal::CacheSlot& slot = State().slots[slot_index];
  IndexFile& owner = *slot.owner;
  internal::PackPage(PageIn(slot_index), owner.key_length, page_buffer);
  PutRec(owner.file, slot.page_number, page_buffer);
  slot.modified = false;
}

// The least recently used slot, written back when modified and made free.
int TakeLeastRecentSlot() {
  const int slot = State().use_list[0];
  internal::CacheSlot& victim = State().slots[slot];
  if (victim.owner != nullptr && victim.modified) WriteSlot(slot);
  Vacate(slot);
  return slot;
}

int Fetch(IndexFile& index, std::int32_t page_number) {
  if (page_number < 1 || page_number >= index.file.record_count) {
    internal::Damaged(index.file, page_number);
  }
  int slot = FindSlot(index, page_number);
  if (slot < 0) {
    slot = TakeLeastRecentSlot();
    const std::uint8_t* bytes = internal::MappedRecord(index.file, page_number);
    if (bytes == nullptr) {
      GetRec(index.file, page_number, page_buffer);
      bytes = page_buffer;
    }
    MemPage& page = PageIn(slot);
    // A page from disk is checked before use: a damaged one must not steer
    // a descent out of the file or into a loop.
    if (index.file.record_count < 1 ||
        !internal::UnpackCheckedPage(bytes, index.key_length, index.file.record_count, page)) {
      internal::Damaged(index.file, page_number);
    }
    Claim(slot, index, page_number);
  }
  Touch(slot);
  return slot;
}

// A new page for `index`, numbered as AddRec would number a record; nothing
// reaches the disk until the page is written back.
int NewPage(IndexFile& index, std::int32_t& page_number) {
  const int slot = TakeLeastRecentSlot();
  page_number = internal::TakeRecordNumber(index.file);
  // A free list that hands out a page still in use is damaged.
  if (FindSlot(index, page_number) >= 0) internal::Damaged(index.file, page_number);
  PageIn(slot).count = 0;
  PageIn(slot).left_child = 0;
  Claim(slot, index, page_number);
  Touch(slot);
  return slot;
}

void ReleasePage(IndexFile& index, int slot) {
  DeleteRec(index.file, State().slots[slot].page_number);
  Vacate(slot);
}

// Drops every cached page of `index`; writes the modified ones when asked.
void DropPages(IndexFile& index, bool write_modified) {
  for (int slot_index = 0; slot_index < kCacheSlots; ++slot_index) {
    internal::CacheSlot& slot = State().slots[slot_index];
    if (slot.owner != &index) continue;
    if (write_modified && slot.modified) WriteSlot(slot_index);
    Vacate(slot_index);
  }
}

// ---- Keys and items ----------------------------------------------------

void CutKey(const IndexFile& index, std::string& key) {
  if (key.size() > index.key_length) key.resize(index.key_length);
}

std::string_view KeyOf(const MemItem& item) {
  return std::string_view(item.key, item.key_length);
}

MemItem MakeItem(std::int32_t record_number, std::int32_t child, std::string_view key) {
  MemItem item{};
  item.record_number = record_number;
  item.child = child;
  item.key_length = static_cast<std::uint8_t>(key.size());
  std::memcpy(item.key, key.data(), key.size());
  return item;
}

// Keys by unsigned character codes, a proper prefix first; equal keys in an
// index with duplicates by record number as unsigned 32-bit values.
int Compare(const IndexFile& index, std::string_view key, std::int32_t record_number,
            const MemItem& item) {
  // Keys are short: compare eight bytes at a time (as big-endian words, so
  // the first differing byte decides), then byte by byte, without a call.
  const auto* mine_key = reinterpret_cast<const unsigned char*>(key.data());
  const auto* their_key = reinterpret_cast<const unsigned char*>(item.key);
  const std::size_t common = std::min<std::size_t>(key.size(), item.key_length);
  std::size_t i = 0;
  for (; i + 8 <= common; i += 8) {
    std::uint64_t mine_word;
    std::uint64_t their_word;
    std::memcpy(&mine_word, mine_key + i, 8);
    std::memcpy(&their_word, their_key + i, 8);
    if (mine_word != their_word) {
      return __builtin_bswap64(mine_word) > __builtin_bswap64(their_word) ? 1 : -1;
    }
  }
  for (; i < common; ++i) {
    if (mine_key[i] != their_key[i]) return mine_key[i] > their_key[i] ? 1 : -1;
  }
  if (key.size() != item.key_length) return key.size() > item.key_length ? 1 : -1;
  if (!index.duplicates) return 0;
  const auto mine = static_cast<std::uint32_t>(record_number);
  const auto theirs = static_cast<std::uint32_t>(item.record_number);
  if (mine == theirs) return 0;
  return mine > theirs ? 1 : -1;
}

struct SearchResult {
  bool present;
  int middle;  // the item when present
  int right;   // items less than the entry (before the present adjustment)
};

SearchResult SearchPage(const IndexFile& index, const MemPage& page, std::string_view key,
                        std::int32_t record_number) {
  // An empty page cannot hold the entry; the search below needs an item.
  if (page.count == 0) return {false, 0, 0};
  int left = 1;
  int right = page.count;
  int middle = 0;
  do {
    middle = (left + right) / 2;
    const int c = Compare(index, key, record_number, page.Item(middle));
    if (c <= 0) right = middle - 1;
    if (c >= 0) left = middle + 1;
  } while (right >= left);
  return {left - right > 1, middle, right};
}

// The child after item i (the left child for 0); i outside the page means a
// damaged page or cursor.
std::int32_t ChildAfter(const IndexFile& index, std::int32_t page_number, const MemPage& page,
                        int i) {
  if (i < 0 || i > page.count) internal::Damaged(index.file, page_number);
  return page.ChildAfter(i);
}

// ---- Descents ----------------------------------------------------------

// Adds a page to the cursor path, refusing a path deeper than the cursor
// can hold or one that comes back to a page already on it.
void PushCursor(IndexFile& index, std::int32_t page_number, std::int32_t item_index) {
  for (int level = 1; level <= index.cursor_depth; ++level) {
    if (index.path[level].page == page_number) internal::Damaged(index.file, page_number);
  }
  if (index.cursor_depth >= kMaxCursorLevels) internal::Damaged(index.file, page_number);
  ++index.cursor_depth;
  index.path[index.cursor_depth] = {page_number, item_index};
}

// The pages that AddKey and DeleteKey have descended through, with the
// same checks.
struct DescentPath {
  std::int32_t pages[kMaxCursorLevels] = {};
  int depth = 0;

  void Push(const IndexFile& index, std::int32_t page_number) {
    for (int level = 0; level < depth; ++level) {
      if (pages[level] == page_number) internal::Damaged(index.file, page_number);
    }
    if (depth >= kMaxCursorLevels) internal::Damaged(index.file, page_number);
    pages[depth++] = page_number;
  }
  void Pop() { --depth; }
};

// Finds the entry (key, 0) and leaves the cursor on it, or on the last
// entry below it, or without a position.
void PositioningSearch(IndexFile& index, std::int32_t& record_number, std::string& key) {
  CutKey(index, key);
  StoreOk = false;
  index.cursor_depth = 0;
  std::int32_t page_number = index.root;
  while (page_number != 0 && !StoreOk) {
    PushCursor(index, page_number, 0);
    const MemPage& page = PageIn(Fetch(index, page_number));
    const SearchResult found = SearchPage(index, page, key, 0);
    int right = found.right;
    if (found.present) {
      record_number = page.Item(found.middle).record_number;
      right = found.middle;
      StoreOk = true;
    }
    const std::int32_t child = ChildAfter(index, page_number, page, right);
    index.path[index.cursor_depth].index = right;
    page_number = child;
  }
  if (!StoreOk && index.cursor_depth > 0) {
    while (index.cursor_depth > 1 && index.path[index.cursor_depth].index == 0) {
      --index.cursor_depth;
    }
    if (index.path[index.cursor_depth].index == 0) index.cursor_depth = 0;
  }
}

void ReturnItem(const MemItem& item, std::int32_t& record_number, std::string& key) {
  record_number = item.record_number;
  key.assign(KeyOf(item));
}

// ---- Insertion ---------------------------------------------------------

struct Insertion {
  Insertion(IndexFile& index_in, std::string_view key_in, std::int32_t record_number_in)
      : index(index_in), key(key_in), record_number(record_number_in) {}
  IndexFile& index;
  std::string_view key;
  std::int32_t record_number;
  bool pass_up = false;
  MemItem carried{};
  DescentPath path;
};

// Puts the carried item into page P after item r, splitting a full page
// around its middle item, which becomes the carried item.
void PutCarried(Insertion& insertion, std::int32_t page_number, int r) {
  IndexFile& index = insertion.index;
  const int page_slot = Fetch(index, page_number);  // deeper steps may have evicted it
  MemPage& page = PageIn(page_slot);
  if (page.count < kPageItems) {
    for (int i = page.count; i >= r + 1; --i) page.Item(i + 1) = page.Item(i);
    page.Item(r + 1) = insertion.carried;
    ++page.count;
    insertion.pass_up = false;
  } else {
    std::int32_t new_number = 0;
    // P was just fetched, so it is the most recent slot and stays cached.
    const int new_slot = NewPage(index, new_number);
    MemPage& fresh = PageIn(new_slot);
    MemItem middle;
    if (r <= kMinPageItems) {
      if (r == kMinPageItems) {
        middle = insertion.carried;
      } else {
        middle = page.Item(30);
        for (int i = 29; i >= r + 1; --i) page.Item(i + 1) = page.Item(i);
        page.Item(r + 1) = insertion.carried;
      }
      for (int i = 1; i <= 30; ++i) fresh.Item(i) = page.Item(30 + i);
    } else {
      const int r2 = r - 30;
      middle = page.Item(31);
      for (int i = 1; i <= r2 - 1; ++i) fresh.Item(i) = page.Item(31 + i);
      fresh.Item(r2) = insertion.carried;
      for (int i = r2 + 1; i <= 30; ++i) fresh.Item(i) = page.Item(30 + i);
    }
    page.count = kMinPageItems;
    fresh.count = kMinPageItems;
    fresh.left_child = middle.child;
    middle.child = new_number;
    insertion.carried = middle;
    MarkModified(new_slot);
  }
  MarkModified(page_slot);
}

void Insert(Insertion& insertion, std::int32_t page_number) {
  if (page_number == 0) {
    insertion.pass_up = true;
    insertion.carried = MakeItem(insertion.record_number, 0, insertion.key);
    return;
  }
  IndexFile& index = insertion.index;
  insertion.path.Push(index, page_number);
  const MemPage& page = PageIn(Fetch(index, page_number));
  const SearchResult found = SearchPage(index, page, insertion.key, insertion.record_number);
  if (found.present) {
    StoreOk = false;
    insertion.pass_up = false;
    insertion.path.Pop();
    return;
  }
  const int right = found.right;
  Insert(insertion, ChildAfter(index, page_number, page, right));
  if (insertion.pass_up) PutCarried(insertion, page_number, right);
  insertion.path.Pop();
}

// ---- Deletion ----------------------------------------------------------

struct Deletion {
  Deletion(IndexFile& index_in, std::string_view key_in, std::int32_t& record_number_in)
      : index(index_in), key(key_in), record_number(record_number_in) {}
  IndexFile& index;
  std::string_view key;
  std::int32_t& record_number;
  bool too_small = false;
  DescentPath path;
};

// Q (child s of P) has fallen below 30 items: borrow from a neighbour that
// can spare some, or merge with it.
void Repair(Deletion& deletion, std::int32_t parent_number, std::int32_t page_number, int s) {
  IndexFile& index = deletion.index;
  // Both fetched last, so fetching the neighbour cannot evict them.
  const int parent_slot = Fetch(index, parent_number);
  const int page_slot = Fetch(index, page_number);
  MemPage& parent = PageIn(parent_slot);
  MemPage& page = PageIn(page_slot);
  if (parent.count == 0 || s < 0 || s > parent.count) internal::Damaged(index.file, parent_number);

  if (s < parent.count) {  // a right neighbour
    ++s;
    const std::int32_t neighbour_number = parent.Item(s).child;
    if (neighbour_number == parent_number || neighbour_number == page_number) {
      internal::Damaged(index.file, parent_number);
    }
    const int neighbour_slot = Fetch(index, neighbour_number);
    MemPage& neighbour = PageIn(neighbour_slot);
    const int k = (neighbour.count - 29) / 2;
    page.Item(30) = parent.Item(s);
    page.Item(30).child = neighbour.left_child;
    if (k > 0) {  // borrow k items
      for (int i = 1; i <= k - 1; ++i) page.Item(30 + i) = neighbour.Item(i);
      parent.Item(s) = neighbour.Item(k);
      parent.Item(s).child = neighbour_number;
      neighbour.left_child = neighbour.Item(k).child;
      neighbour.count = static_cast<std::uint8_t>(neighbour.count - k);
      for (int i = 1; i <= neighbour.count; ++i) neighbour.Item(i) = neighbour.Item(i + k);
      page.count = static_cast<std::uint8_t>(29 + k);
      deletion.too_small = false;
      MarkModified(neighbour_slot);
    } else {  // merge the neighbour into Q
      for (int i = 1; i <= 30; ++i) page.Item(30 + i) = neighbour.Item(i);
      for (int i = s; i <= parent.count - 1; ++i) parent.Item(i) = parent.Item(i + 1);
      page.count = kPageItems;
      --parent.count;
      ReleasePage(index, neighbour_slot);
      deletion.too_small = parent.count < kMinPageItems;
    }
    MarkModified(page_slot);
  } else {  // the left neighbour
    const std::int32_t neighbour_number = s == 1 ? parent.left_child : parent.Item(s - 1).child;
    if (neighbour_number == parent_number || neighbour_number == page_number) {
      internal::Damaged(index.file, parent_number);
    }
    const int neighbour_slot = Fetch(index, neighbour_number);
    MemPage& neighbour = PageIn(neighbour_slot);
    int b = neighbour.count + 1;
    const int k = (neighbour.count - 29) / 2;
    if (k > 0) {  // borrow k items
      for (int i = 29; i >= 1; --i) page.Item(i + k) = page.Item(i);
      page.Item(k) = parent.Item(s);
      page.Item(k).child = page.left_child;
      b -= k;
      for (int i = 1; i <= k - 1; ++i) page.Item(i) = neighbour.Item(b + i);
      page.left_child = neighbour.Item(b).child;
      parent.Item(s) = neighbour.Item(b);
      parent.Item(s).child = page_number;
      neighbour.count = static_cast<std::uint8_t>(b - 1);
      page.count = static_cast<std::uint8_t>(29 + k);
      deletion.too_small = false;
      MarkModified(page_slot);
    } else {  // merge Q into the neighbour
      neighbour.Item(b) = parent.Item(s);
      neighbour.Item(b).child = page.left_child;
      for (int i = 1; i <= 29; ++i) neighbour.Item(b + i) = page.Item(i);
      neighbour.count = kPageItems;
      --parent.count;
      ReleasePage(index, page_slot);
      deletion.too_small = parent.count < kMinPageItems;
    }
    MarkModified(neighbour_slot);
  }
  MarkModified(parent_slot);
}

// Replaces item m of P by its predecessor, the last item of the rightmost
// leaf under Q.
void ReplaceByPredecessor(Deletion& deletion, std::int32_t page_number,
                          std::int32_t parent_number, int m) {
  IndexFile& index = deletion.index;
  deletion.path.Push(index, page_number);
  const MemPage& page = PageIn(Fetch(index, page_number));
  if (page.count == 0) internal::Damaged(index.file, page_number);
  const std::int32_t below = page.Item(page.count).child;
  if (below != 0) {
    const int c = page.count;
    ReplaceByPredecessor(deletion, below, parent_number, m);
    if (deletion.too_small) Repair(deletion, page_number, below, c);
  } else {
    const int page_slot = Fetch(index, page_number);
    const int parent_slot = Fetch(index, parent_number);
    MemPage& leaf = PageIn(page_slot);
    MemPage& parent = PageIn(parent_slot);
    if (m < 1 || m > parent.count) internal::Damaged(index.file, parent_number);
    MemItem& last = leaf.Item(leaf.count);
    last.child = parent.Item(m).child;
    parent.Item(m) = last;
    --leaf.count;
    deletion.too_small = leaf.count < kMinPageItems;
    MarkModified(parent_slot);
    MarkModified(page_slot);
  }
  deletion.path.Pop();
}

void Delete(Deletion& deletion, std::int32_t page_number) {
  if (page_number == 0) {
    StoreOk = false;
    deletion.too_small = false;
    return;
  }
  IndexFile& index = deletion.index;
  deletion.path.Push(index, page_number);
  const int page_slot = Fetch(index, page_number);
  MemPage& page = PageIn(page_slot);
  const SearchResult found = SearchPage(index, page, deletion.key, deletion.record_number);
  const int right = found.right;
  const std::int32_t below = ChildAfter(index, page_number, page, right);
  if (found.present) {
    const int m = found.middle;
    deletion.record_number = page.Item(m).record_number;
    if (below == 0) {  // a leaf: close the gap
      const int old_count = page.count;
      --page.count;
      deletion.too_small = page.count < kMinPageItems;
      for (int i = m + 1; i <= old_count; ++i) page.Item(i - 1) = page.Item(i);
      MarkModified(page_slot);
    } else {
      ReplaceByPredecessor(deletion, below, page_number, m);
      if (deletion.too_small) Repair(deletion, page_number, below, right);
    }
  } else {
    Delete(deletion, below);
    if (deletion.too_small) Repair(deletion, page_number, below, right);
  }
  deletion.path.Pop();
}

// Bounds a key length given by the caller; 0 when it cannot describe pages.
int PageSizeFor(int key_length) {
  return key_length >= 1 && key_length <= kMaxKeyLen ? PageSize(key_length) : 0;
}

void ResetIndex(IndexFile& index, const std::string& name) {
  DropPages(index, false);
  internal::ResetHandle(index.file, name);
  index.duplicates = false;
  index.key_length = 0;
  index.root = 0;
  index.cursor_depth = 0;
}

void CheckKeyLength(const IndexFile& index, int key_length) {
  if (key_length < 1 || key_length > kMaxKeyLen) StoreErrorCode = 1002;
  Check(index.file, 0);
}

}  // namespace

IndexFile::~IndexFile() { DropPages(*this, false); }

void MakeIndex(IndexFile& index, const std::string& name, int key_length, int duplicates) {
  StoreOperation operation("MakeIndex");
  ResetIndex(index, name);
  const int page_size = PageSizeFor(key_length);
  StoreErrorCode = static_cast<std::int16_t>(internal::CreateBound(index.file, name, page_size));
  CheckKeyLength(index, key_length);
  index.file.first_free = -1;
  index.file.free_count = 0;
  index.file.root_page = 0;
  internal::WriteHeader(index.file);
  index.file.record_count = 1;
  StoreOk = true;
  index.duplicates = duplicates != 0;
  index.key_length = static_cast<std::uint8_t>(key_length);
}

void OpenIndex(IndexFile& index, const std::string& name, int key_length, int duplicates) {
  StoreOperation operation("OpenIndex");
  const int page_size = PageSizeFor(key_length);
  ResetIndex(index, name);
  StoreErrorCode = static_cast<std::int16_t>(internal::OpenBound(index.file, name, page_size));
  StoreOk = (StoreErrorCode == 0);
  if (!StoreOk) return;
  CheckKeyLength(index, key_length);
  internal::ReadHeader(index.file);
  if (index.file.record_length != page_size) {
    StoreErrorCode = 1004;
    Check(index.file, 0);
  }
  if (!internal::HeaderIsPossible(index.file)) internal::Damaged(index.file, 0);
  index.duplicates = duplicates != 0;
  index.key_length = static_cast<std::uint8_t>(key_length);
  index.root = index.file.root_page;
  index.cursor_depth = 0;
}

void CloseIndex(IndexFile& index) {
  StoreOperation operation("CloseIndex");
  DropPages(index, true);
  index.file.root_page = index.root;
  CloseFile(index.file);
}

void FlushIndex(IndexFile& index) {
  StoreOperation operation("FlushIndex");
  DropPages(index, true);
  index.file.root_page = index.root;
  FlushFile(index.file);
}

void AddKey(IndexFile& index, std::int32_t record_number, std::string& key) {
  StoreOperation operation("AddKey");
  CutKey(index, key);
  StoreOk = true;
  Insertion insertion(index, key, record_number);
  Insert(insertion, index.root);
  if (insertion.pass_up) {  // the tree grows a level
    std::int32_t new_root = 0;
    const int slot = NewPage(index, new_root);
    MemPage& page = PageIn(slot);
    page.count = 1;
    page.left_child = index.root;
    page.Item(1) = insertion.carried;
    MarkModified(slot);
    index.root = new_root;
  }
  index.cursor_depth = 0;
}

void DeleteKey(IndexFile& index, std::int32_t& record_number, std::string& key) {
  StoreOperation operation("DeleteKey");
  CutKey(index, key);
  StoreOk = true;
  Deletion deletion(index, key, record_number);
  Delete(deletion, index.root);
  if (deletion.too_small) {  // the root may have emptied: the tree shrinks a level
    const int slot = Fetch(index, index.root);
    if (PageIn(slot).count == 0) {
      index.root = PageIn(slot).left_child;
      ReleasePage(index, slot);
    }
  }
  index.cursor_depth = 0;
}

void FindKey(IndexFile& index, std::int32_t& record_number, std::string& key) {
  StoreOperation operation("FindKey");
  PositioningSearch(index, record_number, key);
  if (!StoreOk && index.duplicates) {
    // With duplicates the search stops just before the first entry with
    // this key; the next entry tells whether there is one.
    char remembered[kMaxKeyLen];
    const std::size_t remembered_length = key.size();
    std::memcpy(remembered, key.data(), remembered_length);
    NextKey(index, record_number, key);
    StoreOk = StoreOk && std::string_view(key) == std::string_view(remembered, remembered_length);
  }
}

void SearchKey(IndexFile& index, std::int32_t& record_number, std::string& key) {
  StoreOperation operation("SearchKey");
  PositioningSearch(index, record_number, key);
  if (!StoreOk) NextKey(index, record_number, key);
}

void NextKey(IndexFile& index, std::int32_t& record_number, std::string& key) {
  StoreOperation operation("NextKey");
  std::int32_t page_number = index.root;
  if (index.cursor_depth != 0) {
    const CursorStep& step = index.path[index.cursor_depth];
    const MemPage& page = PageIn(Fetch(index, step.page));
    page_number = ChildAfter(index, step.page, page, step.index);
  }
  while (page_number != 0) {  // down the leftmost edge
    PushCursor(index, page_number, 0);
    page_number = PageIn(Fetch(index, page_number)).left_child;
  }
  if (index.cursor_depth != 0) {
    while (index.cursor_depth > 1) {  // up while the level is exhausted
      const CursorStep& step = index.path[index.cursor_depth];
      if (step.index != PageIn(Fetch(index, step.page)).count) break;
      --index.cursor_depth;
    }
    CursorStep& step = index.path[index.cursor_depth];
    const MemPage& page = PageIn(Fetch(index, step.page));
    if (step.index >= 0 && step.index < page.count) {
      ++step.index;
      ReturnItem(page.Item(step.index), record_number, key);
    } else {
      index.cursor_depth = 0;
    }
  }
  StoreOk = index.cursor_depth != 0;
}

void PrevKey(IndexFile& index, std::int32_t& record_number, std::string& key) {
  StoreOperation operation("PrevKey");
  std::int32_t page_number = index.root;
  if (index.cursor_depth != 0) {
    CursorStep& step = index.path[index.cursor_depth];
    const MemPage& page = PageIn(Fetch(index, step.page));
    --step.index;
    page_number = ChildAfter(index, step.page, page, step.index);
  }
  while (page_number != 0) {  // down the rightmost edge
    const MemPage& page = PageIn(Fetch(index, page_number));
    PushCursor(index, page_number, page.count);
    page_number = page.ChildAfter(page.count);
  }
  if (index.cursor_depth != 0) {
    while (index.cursor_depth > 1 && index.path[index.cursor_depth].index == 0) {
      --index.cursor_depth;
    }
    const CursorStep& step = index.path[index.cursor_depth];
    const MemPage& page = PageIn(Fetch(index, step.page));
    if (step.index > 0 && step.index <= page.count) {
      ReturnItem(page.Item(step.index), record_number, key);
    } else {
      index.cursor_depth = 0;
    }
  }
  StoreOk = index.cursor_depth != 0;
}

// ---- Inspection ----------------------------------------------------------

namespace {

void ViewOf(const MemPage& page, PageView& view) {
  view.count = page.count;
  view.left_child = page.left_child;
  view.items.clear();
  for (int i = 1; i <= page.count; ++i) {
    const MemItem& item = page.Item(i);
    view.items.push_back({item.record_number, item.child, std::string(KeyOf(item))});
  }
}

}  // namespace

bool DecodePage(const std::uint8_t* bytes, int key_length, PageView& view) {
  if (key_length < 1 || key_length > kMaxKeyLen) return false;
  MemPage page;
  if (!internal::UnpackPage(bytes, key_length, page)) return false;
  ViewOf(page, view);
  return true;
}

bool ReadPage(const IndexFile& index, std::int32_t page_number, PageView& view) {
  const int slot = FindSlot(index, page_number);
  if (slot >= 0) {
    ViewOf(PageIn(slot), view);
    return true;
  }
  const int page_size = PageSizeFor(index.key_length);
  if (index.file.fd < 0 || page_size == 0 || page_number < 1) return false;
  std::uint8_t bytes[PageSize(kMaxKeyLen)];
  const off_t offset = static_cast<off_t>(page_number) * page_size;
  if (::pread(index.file.fd, bytes, static_cast<std::size_t>(page_size), offset) != page_size) {
    return false;
  }
  return DecodePage(bytes, index.key_length, view);
}

std::vector<CacheSlotView> CacheUseOrder() {
  std::vector<CacheSlotView> order;
  for (int position = 0; position < kCacheSlots; ++position) {
    const int slot = State().use_list[position];
    const internal::CacheSlot& cached = State().slots[slot];
    order.push_back({slot + 1, cached.owner, cached.page_number, cached.modified});
  }
  return order;
}

int CachedPageCount(const IndexFile& index) {
  int count = 0;
  for (const internal::CacheSlot& slot : State().slots) count += slot.owner == &index;
  return count;
}

int ModifiedPageCount(const IndexFile& index) {
  int count = 0;
  for (const internal::CacheSlot& slot : State().slots) {
    count += slot.owner == &index && slot.modified;
  }
  return count;
}

}  // namespace store
