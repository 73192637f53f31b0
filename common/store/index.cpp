// Index files of the record store: B-trees of order 30 over the pages of
// page.h, fetched through the shared page cache (page_cache.h). Each open
// index carries a cursor, the path from the root to the current entry.
//
// Every page read from disk is checked before use (page_cache.h), and every
// descent refuses a path longer than the cursor has room for or one that
// comes back to a page already on it, so a damaged file ends in the
// damaged-file error rather than a crash or a loop.
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "common/store/fatal.h"
#include "common/store/page.h"
#include "common/store/page_cache.h"
#include "common/store/store.h"
#include "common/store/store_internal.h"

namespace store {

using internal::Cached;
using internal::Fetch;
using internal::MarkModified;
using internal::MemItem;
using internal::NewPage;
using internal::Page;
using internal::PageIn;
using internal::PinnedSlots;
using internal::ReleasePage;

namespace {

// ---- Keys and items ----------------------------------------------------

void CutKey(const IndexFile& index, std::string& key) {
  if (key.size() > index.key_length) key.resize(index.key_length);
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
            const Page& page, int i) {
  const std::string_view other = page.Key(i);
  // Keys are short: compare eight bytes at a time (as big-endian words, so
  // the first differing byte decides), then byte by byte, without a call.
  const auto* mine_key = reinterpret_cast<const unsigned char*>(key.data());
  const auto* their_key = reinterpret_cast<const unsigned char*>(other.data());
  const std::size_t common = std::min(key.size(), other.size());
  std::size_t at = 0;
  for (; at + 8 <= common; at += 8) {
    std::uint64_t mine_word;
    std::uint64_t their_word;
    std::memcpy(&mine_word, mine_key + at, 8);
    std::memcpy(&their_word, their_key + at, 8);
    if (mine_word != their_word) {
      if constexpr (std::endian::native == std::endian::little) {
        mine_word = __builtin_bswap64(mine_word);
        their_word = __builtin_bswap64(their_word);
      }
      return mine_word > their_word ? 1 : -1;
    }
  }
  for (; at < common; ++at) {
    if (mine_key[at] != their_key[at]) return mine_key[at] > their_key[at] ? 1 : -1;
  }
  if (key.size() != other.size()) return key.size() > other.size() ? 1 : -1;
  if (!index.duplicates) return 0;
  const auto mine = static_cast<std::uint32_t>(record_number);
  const auto theirs = static_cast<std::uint32_t>(page.RecordNumber(i));
  if (mine == theirs) return 0;
  return mine > theirs ? 1 : -1;
}

struct SearchResult {
  bool present;
  int middle;  // the item when present
  int right;   // items less than the entry (before the present adjustment)
};

SearchResult SearchPage(const IndexFile& index, const Page& page, std::string_view key,
                        std::int32_t record_number) {
  // An empty page cannot hold the entry; the search below needs an item.
  if (page.Count() == 0) return {false, 0, 0};
  int left = 1;
  int right = page.Count();
  int middle = 0;
  do {
    middle = (left + right) / 2;
    const int c = Compare(index, key, record_number, page, middle);
    if (c <= 0) right = middle - 1;
    if (c >= 0) left = middle + 1;
  } while (right >= left);
  return {left - right > 1, middle, right};
}

// The child after item i (the left child for 0); i outside the page means a
// damaged page or cursor.
std::int32_t ChildAfter(const IndexFile& index, std::int32_t page_number, const Page& page,
                        int i) {
  if (i < 0 || i > page.Count()) internal::Damaged(index.file, page_number);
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
    const Page page = PageIn(Fetch(index, page_number));
    const SearchResult found = SearchPage(index, page, key, 0);
    int right = found.right;
    if (found.present) {
      record_number = page.RecordNumber(found.middle);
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

void ReturnItem(const Page& page, int i, std::int32_t& record_number, std::string& key) {
  record_number = page.RecordNumber(i);
  key.assign(page.Key(i));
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
  Page page = PageIn(page_slot);
  if (page.Count() < kPageItems) {
    page.MoveItems(r + 1, page.Count(), r + 2);
    page.SetItem(r + 1, insertion.carried);
    page.SetCount(page.Count() + 1);
    insertion.pass_up = false;
  } else {
    std::int32_t new_number = 0;
    // P was just fetched, so it is the most recent slot and stays cached.
    const int new_slot = NewPage(index, new_number);
    Page fresh = PageIn(new_slot);
    MemItem middle;
    if (r <= kMinPageItems) {
      if (r == kMinPageItems) {
        middle = insertion.carried;
      } else {
        middle = page.Item(30);
        page.MoveItems(r + 1, 29, r + 2);
        page.SetItem(r + 1, insertion.carried);
      }
      fresh.CopyItems(1, page, 31, 30);
    } else {
      const int r2 = r - 30;
      middle = page.Item(31);
      fresh.CopyItems(1, page, 32, r2 - 1);
      fresh.SetItem(r2, insertion.carried);
      fresh.CopyItems(r2 + 1, page, r2 + 31, 30 - r2);
    }
    page.SetCount(kMinPageItems);
    fresh.SetCount(kMinPageItems);
    fresh.SetLeftChild(middle.child);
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
  const Page page = PageIn(Fetch(index, page_number));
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
  // P and Q were fetched on the way down; only the neighbour is fetched
  // here, and P and Q stay put while it is.
  const int parent_slot = Cached(index, parent_number);
  const int page_slot = Cached(index, page_number);
  const PinnedSlots pinned(parent_slot, page_slot);
  Page parent = PageIn(parent_slot);
  Page page = PageIn(page_slot);
  if (parent.Count() == 0 || s < 0 || s > parent.Count()) {
    internal::Damaged(index.file, parent_number);
  }

  if (s < parent.Count()) {  // a right neighbour
    ++s;
    const std::int32_t neighbour_number = parent.Child(s);
    if (neighbour_number == parent_number || neighbour_number == page_number) {
      internal::Damaged(index.file, parent_number);
    }
    const int neighbour_slot = Fetch(index, neighbour_number);
    Page neighbour = PageIn(neighbour_slot);
    const int k = (neighbour.Count() - 29) / 2;
    page.CopyItem(30, parent, s);
    page.SetChild(30, neighbour.LeftChild());
    if (k > 0) {  // borrow k items
      page.CopyItems(31, neighbour, 1, k - 1);
      parent.CopyItem(s, neighbour, k);
      parent.SetChild(s, neighbour_number);
      neighbour.SetLeftChild(neighbour.Child(k));
      const int left = neighbour.Count() - k;
      neighbour.MoveItems(k + 1, k + left, 1);
      neighbour.SetCount(left);
      page.SetCount(29 + k);
      deletion.too_small = false;
      MarkModified(neighbour_slot);
    } else {  // merge the neighbour into Q
      page.CopyItems(31, neighbour, 1, 30);
      parent.MoveItems(s + 1, parent.Count(), s);
      page.SetCount(kPageItems);
      parent.SetCount(parent.Count() - 1);
      ReleasePage(index, neighbour_slot);
      deletion.too_small = parent.Count() < kMinPageItems;
    }
    MarkModified(page_slot);
  } else {  // the left neighbour
    const std::int32_t neighbour_number = s == 1 ? parent.LeftChild() : parent.Child(s - 1);
    if (neighbour_number == parent_number || neighbour_number == page_number) {
      internal::Damaged(index.file, parent_number);
    }
    const int neighbour_slot = Fetch(index, neighbour_number);
    Page neighbour = PageIn(neighbour_slot);
    int b = neighbour.Count() + 1;
    const int k = (neighbour.Count() - 29) / 2;
    if (k > 0) {  // borrow k items
      page.MoveItems(1, 29, 1 + k);
      page.CopyItem(k, parent, s);
      page.SetChild(k, page.LeftChild());
      b -= k;
      page.CopyItems(1, neighbour, b + 1, k - 1);
      page.SetLeftChild(neighbour.Child(b));
      parent.CopyItem(s, neighbour, b);
      parent.SetChild(s, page_number);
      neighbour.SetCount(b - 1);
      page.SetCount(29 + k);
      deletion.too_small = false;
      MarkModified(page_slot);
    } else {  // merge Q into the neighbour
      neighbour.CopyItem(b, parent, s);
      neighbour.SetChild(b, page.LeftChild());
      neighbour.CopyItems(b + 1, page, 1, 29);
      neighbour.SetCount(kPageItems);
      parent.SetCount(parent.Count() - 1);
      ReleasePage(index, page_slot);
      deletion.too_small = parent.Count() < kMinPageItems;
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
  const Page page = PageIn(Fetch(index, page_number));
  if (page.Count() == 0) internal::Damaged(index.file, page_number);
  const std::int32_t below = page.Child(page.Count());
  if (below != 0) {
    const int c = page.Count();
    ReplaceByPredecessor(deletion, below, parent_number, m);
    if (deletion.too_small) Repair(deletion, page_number, below, c);
  } else {
    const int page_slot = Cached(index, page_number);
    const PinnedSlots pinned(page_slot, -1);
    const int parent_slot = Fetch(index, parent_number);
    Page leaf = PageIn(page_slot);
    Page parent = PageIn(parent_slot);
    if (m < 1 || m > parent.Count()) internal::Damaged(index.file, parent_number);
    const int last = leaf.Count();
    leaf.SetChild(last, parent.Child(m));
    parent.CopyItem(m, leaf, last);
    leaf.SetCount(last - 1);
    deletion.too_small = leaf.Count() < kMinPageItems;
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
  Page page = PageIn(page_slot);
  const SearchResult found = SearchPage(index, page, deletion.key, deletion.record_number);
  const int right = found.right;
  const std::int32_t below = ChildAfter(index, page_number, page, right);
  if (found.present) {
    const int m = found.middle;
    deletion.record_number = page.RecordNumber(m);
    if (below == 0) {  // a leaf: close the gap
      const int old_count = page.Count();
      page.SetCount(old_count - 1);
      deletion.too_small = page.Count() < kMinPageItems;
      page.MoveItems(m + 1, old_count, m);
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
  internal::DropPages(index, false);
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

IndexFile::~IndexFile() { internal::DropPages(*this, false); }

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
  if (!internal::HeaderIsPossible(index.file, true)) internal::Damaged(index.file, 0);
  internal::LoadFreeList(index.file);
  index.duplicates = duplicates != 0;
  index.key_length = static_cast<std::uint8_t>(key_length);
  index.root = index.file.root_page;
  index.cursor_depth = 0;
}

void CloseIndex(IndexFile& index) {
  StoreOperation operation("CloseIndex");
  internal::DropPages(index, true);
  index.file.root_page = index.root;
  CloseFile(index.file);
}

void FlushIndex(IndexFile& index) {
  StoreOperation operation("FlushIndex");
  internal::DropPages(index, true);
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
    Page page = PageIn(slot);
    page.SetCount(1);
    page.SetLeftChild(index.root);
    page.SetItem(1, insertion.carried);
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
    if (PageIn(slot).Count() == 0) {
      index.root = PageIn(slot).LeftChild();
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
    const Page page = PageIn(Fetch(index, step.page));
    page_number = ChildAfter(index, step.page, page, step.index);
  }
  while (page_number != 0) {  // down the leftmost edge
    PushCursor(index, page_number, 0);
    page_number = PageIn(Fetch(index, page_number)).LeftChild();
  }
  if (index.cursor_depth != 0) {
    while (index.cursor_depth > 1) {  // up while the level is exhausted
      const CursorStep& step = index.path[index.cursor_depth];
      if (step.index != PageIn(Fetch(index, step.page)).Count()) break;
      --index.cursor_depth;
    }
    CursorStep& step = index.path[index.cursor_depth];
    const Page page = PageIn(Fetch(index, step.page));
    if (step.index >= 0 && step.index < page.Count()) {
      ++step.index;
      ReturnItem(page, step.index, record_number, key);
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
    const Page page = PageIn(Fetch(index, step.page));
    --step.index;
    page_number = ChildAfter(index, step.page, page, step.index);
  }
  while (page_number != 0) {  // down the rightmost edge
    const Page page = PageIn(Fetch(index, page_number));
    PushCursor(index, page_number, page.Count());
    page_number = page.ChildAfter(page.Count());
  }
  if (index.cursor_depth != 0) {
    while (index.cursor_depth > 1 && index.path[index.cursor_depth].index == 0) {
      --index.cursor_depth;
      Fetch(index, index.path[index.cursor_depth].page);
    }
    const CursorStep& step = index.path[index.cursor_depth];
    const Page page = PageIn(Fetch(index, step.page));
    if (step.index > 0 && step.index <= page.Count()) {
      ReturnItem(page, step.index, record_number, key);
    } else {
      index.cursor_depth = 0;
    }
  }
  StoreOk = index.cursor_depth != 0;
}

void ClearCursor(IndexFile& index) { index.cursor_depth = 0; }

}  // namespace store
