// The page cache of the index files: 31 slots shared by every open index,
// least recently used first out, modified pages written back only when
// evicted (held for writing, held_pages.h) or when their index is flushed or
// closed. Cached pages are kept byte for byte as on disk, so a page moves in
// and out with one copy.
#include "common/store/page_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/store/fatal.h"
#include "common/store/held_pages.h"
#include "common/store/page_view.h"

namespace store {
namespace internal {
namespace {

int BucketOf(const IndexFile* owner, std::int32_t page_number) {
  const std::uint64_t mixed =
      (reinterpret_cast<std::uintptr_t>(owner) ^ static_cast<std::uint32_t>(page_number)) *
      0x9E3779B97F4A7C15u;
  return static_cast<int>(mixed >> 58);  // 64 buckets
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
// again are mostly recent ones, so the search starts at that end; a slot
// just taken for a page read is the least recent one.
void Touch(int slot) {
  std::uint8_t* use = State().use_list;
  int at = use[0] == slot ? 0 : kCacheSlots - 1;
  while (use[at] != slot) --at;
  for (; at < kCacheSlots - 1; ++at) use[at] = use[at + 1];
  use[kCacheSlots - 1] = static_cast<std::uint8_t>(slot);
}

// A modified page leaving the cache is held for writing (held_pages.h).
void WriteSlot(int slot_index) {
  internal::CacheSlot& slot = State().slots[slot_index];
  HoldPage(*slot.owner, slot.page_number, BytesIn(slot_index));
  slot.modified = false;
}

// The least recently used slot that is not pinned, written back when
// modified and made free.
int TakeLeastRecentSlot() {
  const internal::StoreState& state = State();
  int position = 0;
  while (state.use_list[position] == state.pinned[0] ||
         state.use_list[position] == state.pinned[1]) {
    ++position;
  }
  const int slot = state.use_list[position];
  internal::CacheSlot& victim = State().slots[slot];
  if (victim.owner != nullptr && victim.modified) WriteSlot(slot);
  Vacate(slot);
  return slot;
}

// The bytes of page `page_number` as the store sees them: the cached copy,
// else the file's (through `scratch` when the mapping cannot serve it).
const std::uint8_t* PageBytes(IndexFile& index, std::int32_t page_number, std::uint8_t* scratch) {
  const int slot = FindSlot(index, page_number);
  if (slot >= 0) return BytesIn(slot);
  const std::uint8_t* held = HeldPage(index, page_number);
  if (held != nullptr) return held;
  const std::uint8_t* mapped = internal::MappedRecord(index.file, page_number);
  if (mapped != nullptr) return mapped;
  internal::ReadRecord(index.file, page_number, scratch);
  return scratch;
}

// Before the first free page of an open index is handed out: no page of the
// tree may be on the free list, or a split would overwrite its keys. One
// walk of the tree (the cache first, as the tree stands), without touching
// the cache's use order; from then on the store keeps the two apart itself.
void CheckFreePagesAgainstTree(IndexFile& index) {
  internal::FileBookkeeping& kept = *index.file.bookkeeping;
  if (kept.free_pages_checked) return;
  kept.free_pages_checked = true;
  if (index.root == 0) return;
  const std::int32_t records = index.file.record_count;
  std::vector<std::uint64_t> reached(static_cast<std::size_t>(records) / 64 + 1, 0);
  struct Pending {
    std::int32_t page_number;
    int depth;
  };
  std::vector<Pending> pending{{index.root, 1}};
  std::uint8_t scratch[PageSize(kMaxKeyLen)];
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    const std::int32_t page_number = next.page_number;
    if (page_number < 1 || page_number >= records || next.depth > kMaxCursorLevels) {
      internal::Damaged(index.file, page_number);
    }
    std::uint64_t& word = reached[static_cast<std::size_t>(page_number) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (page_number % 64);
    if ((word & bit) != 0 || internal::IsFree(index.file, page_number)) {
      internal::Damaged(index.file, page_number);
    }
    word |= bit;
    const std::uint8_t* bytes = PageBytes(index, page_number, scratch);
    if (!PagePossible(bytes, index.key_length, records)) {
      internal::Damaged(index.file, page_number);
    }
    const Page page(const_cast<std::uint8_t*>(bytes), index.key_length);
    if (page.LeftChild() == 0) continue;
    for (int i = 0; i <= page.Count(); ++i) pending.push_back({page.ChildAfter(i), next.depth + 1});
  }
}

}  // namespace

std::uint8_t* BytesIn(int slot) { return internal::cache_pages[slot]; }

Page PageIn(int slot) { return Page(BytesIn(slot), State().slots[slot].owner->key_length); }

void MarkModified(int slot) { State().slots[slot].modified = true; }

int FindSlot(const IndexFile& index, std::int32_t page_number) {
  const internal::StoreState& state = State();
  int slot = state.bucket_first[BucketOf(&index, page_number)];
  while (slot >= 0 && (state.slots[slot].owner != &index ||
                       state.slots[slot].page_number != page_number)) {
    slot = state.bucket_next[slot];
  }
  return slot;
}

int Fetch(IndexFile& index, std::int32_t page_number) {
  if (page_number < 1 || page_number >= index.file.record_count) {
    internal::Damaged(index.file, page_number);
  }
  int slot = FindSlot(index, page_number);
  if (slot < 0) {
    slot = TakeLeastRecentSlot();
    std::uint8_t* bytes = BytesIn(slot);
    // A held page is newer than the file's copy.
    const std::uint8_t* held = HeldPage(index, page_number);
    const std::uint8_t* mapped =
        held != nullptr ? held : internal::MappedRecord(index.file, page_number);
    if (mapped != nullptr) {
      // The slots past the count are filler: only the items in use are copied.
      const int count = std::min<int>(mapped[0], kPageItems);
      std::memcpy(bytes, mapped, 5 + static_cast<std::size_t>(count) * (index.key_length + 9u));
    } else {
      internal::ReadRecord(index.file, page_number, bytes);
    }
    // A page from disk is checked before use (the copy, which cannot change
    // under the check): a damaged one must not steer a descent out of the
    // file or into a loop, a page on the free list is not part of the tree,
    // and a page below the minimum (other than the root) would let a merge
    // copy filler in as entries.
    if (!PagePossible(bytes, index.key_length, index.file.record_count) ||
        internal::IsFree(index.file, page_number) ||
        (page_number == index.root ? bytes[0] == 0 : bytes[0] < kMinPageItems)) {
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
  if (index.file.first_free != -1) CheckFreePagesAgainstTree(index);
  const int slot = TakeLeastRecentSlot();
  page_number = internal::TakeRecordNumber(index.file);
  // A free list that hands out a page still in use is damaged.
  if (FindSlot(index, page_number) >= 0) internal::Damaged(index.file, page_number);
  Claim(slot, index, page_number);
  PageIn(slot).SetCount(0);
  PageIn(slot).SetLeftChild(0);
  Touch(slot);
  return slot;
}

void ReleasePage(IndexFile& index, int slot) {
  // A held copy written later would overwrite the free-list link.
  ForgetHeldPage(index, State().slots[slot].page_number);
  internal::FreeRecord(index.file, State().slots[slot].page_number);
  Vacate(slot);
}

// Drops every cached page of `index`; writes the modified ones, and the
// ones held for writing, when asked (in page order, with one pass).
void DropPages(IndexFile& index, bool write_modified) {
  for (int slot_index = 0; slot_index < kCacheSlots; ++slot_index) {
    internal::CacheSlot& slot = State().slots[slot_index];
    if (slot.owner != &index) continue;
    if (write_modified && slot.modified) WriteSlot(slot_index);
    Vacate(slot_index);
  }
  if (write_modified) {
    WriteHeldPages(index);
  } else {
    DropHeldPages(index);
  }
}

// The slot of a page the current operation has fetched and not yet let go:
// looked up without changing the use order. The fetch is only a safety net.
int Cached(IndexFile& index, std::int32_t page_number) {
  const int slot = FindSlot(index, page_number);
  return slot >= 0 ? slot : Fetch(index, page_number);
}

}  // namespace internal

bool ReadPage(const IndexFile& index, std::int32_t page_number, PageView& view) {
  const int slot = internal::FindSlot(index, page_number);
  if (slot >= 0) return DecodePage(internal::BytesIn(slot), index.key_length, view);
  const std::uint8_t* held = internal::HeldPage(index, page_number);
  if (held != nullptr) return DecodePage(held, index.key_length, view);
  const int key_length = index.key_length;
  if (index.file.fd < 0 || key_length < 1 || key_length > kMaxKeyLen || page_number < 1) {
    return false;
  }
  const int page_size = PageSize(key_length);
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
    const int slot = internal::State().use_list[position];
    const internal::CacheSlot& cached = internal::State().slots[slot];
    order.push_back({slot + 1, cached.owner, cached.page_number, cached.modified});
  }
  return order;
}

int CachedPageCount(const IndexFile& index) {
  int count = 0;
  for (const internal::CacheSlot& slot : internal::State().slots) count += slot.owner == &index;
  return count;
}

int ModifiedPageCount(const IndexFile& index) {
  int count = 0;
  for (const internal::CacheSlot& slot : internal::State().slots) {
    count += slot.owner == &index && slot.modified;
  }
  return count;
}

}  // namespace store
