// The page cache shared by every open index (inside the store): 31 slots
// of pages byte for byte as on disk, a use list from least to most recently
// used, write-back on eviction (through the held pages, held_pages.h), flush
// and close. The B-tree works on pages through the slot numbers these calls
// return; a slot stays valid until the next call that may take a slot
// (Fetch, NewPage), unless it is pinned.
#ifndef COMMON_STORE_PAGE_CACHE_H_
#define COMMON_STORE_PAGE_CACHE_H_

#include <cstdint>

#include "common/store/page.h"
#include "common/store/store.h"
#include "common/store/store_internal.h"

namespace store::internal {

// The bytes of a slot's page, and the page seen through its owner's key length.
std::uint8_t* BytesIn(int slot);
Page PageIn(int slot);
// Every change to a cached page marks it, so it is written back.
void MarkModified(int slot);

// The slot holding page `page_number` of `index`, or -1; the use order is
// not touched.
int FindSlot(const IndexFile& index, std::int32_t page_number);

// The page in the cache (read from disk into the least recently used slot,
// written back first if modified, when it is not there), moved to the most
// recently used end. A page from disk is checked first: impossible bytes,
// a page on the free list, or one below the minimum (other than the root)
// are the damaged-file error.
int Fetch(IndexFile& index, std::int32_t page_number);

// The slot of a page the current operation has fetched and not yet let go,
// looked up without changing the use order (fetched only as a safety net).
int Cached(IndexFile& index, std::int32_t page_number);

// A new page for `index`: the least recently used slot, numbered as AddRec
// would number a record (free list first); count and left child 0, nothing
// written until it is written back. Before the first free page of an open
// index is handed out, the tree is checked to hold none of the free pages.
int NewPage(IndexFile& index, std::int32_t& page_number);

// The page joins its file's free list (DeleteRec); the slot becomes free
// where it stands in the use list.
void ReleasePage(IndexFile& index, int slot);

// Frees every slot of `index`, writing the modified ones first when asked.
void DropPages(IndexFile& index, bool write_modified);

// Keeps up to two slots from being taken while another page is fetched.
class PinnedSlots {
 public:
  PinnedSlots(int first, int second) {
    State().pinned[0] = first;
    State().pinned[1] = second;
  }
  ~PinnedSlots() { State().pinned[0] = State().pinned[1] = -1; }
  PinnedSlots(const PinnedSlots&) = delete;
  PinnedSlots& operator=(const PinnedSlots&) = delete;
};

}  // namespace store::internal

#endif  // COMMON_STORE_PAGE_CACHE_H_
