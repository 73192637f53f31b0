// Read-only views into the record store for checkers and maintenance tools:
// index pages as the store sees them (cached copy first, disk otherwise),
// the page codec, and the state of the shared page cache. Nothing here
// changes a file, a page or the cache's use order, and nothing is fatal.
#ifndef COMMON_STORE_PAGE_VIEW_H_
#define COMMON_STORE_PAGE_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/store/store.h"

namespace store {

// One meaningful item of an index page.
struct Item {
  std::int32_t record_number = 0;
  std::int32_t child = 0;  // page with the keys after this item; 0 in a leaf
  std::string key;
  bool operator==(const Item&) const = default;
};

// Items 1..count of a page (items[0] is item 1).
struct PageView {
  std::int32_t count = 0;
  std::int32_t left_child = 0;  // page with the keys before item 1; 0 in a leaf
  std::vector<Item> items;
  bool operator==(const PageView&) const = default;
};

// Decodes one page as stored on disk for key length L (PageSize(L) bytes).
// False when the bytes are impossible (count over 60, a key longer than L).
bool DecodePage(const std::uint8_t* bytes, int key_length, PageView& view);

// Page `page` of an open index: the cached copy when the cache holds it,
// otherwise the copy on disk. False when it cannot be read or is damaged.
bool ReadPage(const IndexFile& index, std::int32_t page, PageView& view);

// One slot of the shared cache.
struct CacheSlotView {
  int slot = 0;                       // 1..31
  const IndexFile* owner = nullptr;   // nullptr for a free slot
  std::int32_t page_number = 0;
  bool modified = false;
};

// The cache's slots from least to most recently used.
std::vector<CacheSlotView> CacheUseOrder();

// Pages of `index` held in the cache, and how many of them are modified.
int CachedPageCount(const IndexFile& index);
int ModifiedPageCount(const IndexFile& index);

}  // namespace store

#endif  // COMMON_STORE_PAGE_VIEW_H_
