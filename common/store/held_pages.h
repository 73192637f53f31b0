// Modified index pages on their way to the disk (inside the store): a page
// evicted from the page cache is held here and written later, with the
// other held pages in file order, when the room is used up or its index is
// flushed or closed. A page evicted again before then replaces its held
// copy, so a page changed over and over is written once. Until written, a
// held page is what the store reads for it in place of the file's copy.
#ifndef COMMON_STORE_HELD_PAGES_H_
#define COMMON_STORE_HELD_PAGES_H_

#include <cstddef>
#include <cstdint>

#include "common/store/store.h"

namespace store::internal {

// Room for held pages, in bytes of page images: the indexes of a very large
// company (half a million entries each) fit, so random changes to them are
// written about once each, at the close. Memory is touched only as pages
// are held.
constexpr std::size_t kHeldPageBytes = std::size_t{64} << 20;

// Holds a copy of a page image (the page size of `index`) to be written as
// record `page_number`; an earlier copy of the same page is replaced. When
// the room is used up, every held page is written first: a failed write is
// fatal as PutRec's (101) in the calling operation.
void HoldPage(IndexFile& index, std::int32_t page_number, const std::uint8_t* bytes);

// The held image of page `page_number` of `index`, or nullptr.
const std::uint8_t* HeldPage(const IndexFile& index, std::int32_t page_number);

// Forgets the held copy of a page (one joining the free list), so it never
// overwrites what the file then holds there.
void ForgetHeldPage(const IndexFile& index, std::int32_t page_number);

// Writes the held pages of `index` in page order and lets them go. Errors as
// HoldPage's.
void WriteHeldPages(IndexFile& index);

// Writes every held page, file by file in page order. Errors as HoldPage's.
void WriteAllHeldPages();

// Lets the held pages of `index` go unwritten, as a stop would lose them.
void DropHeldPages(const IndexFile& index);

// Lets every held page go unwritten and gives back the whole room
// (InitStore).
void ResetHeldPages();

// Uses at most `bytes` of the room from now on (0: all of it), so tests can
// fill it with a few pages.
void LimitHeldRoom(std::size_t bytes);

// How many pages are held, of `index` or of every index (nullptr).
int HeldPageCount(const IndexFile* index);

}  // namespace store::internal

#endif  // COMMON_STORE_HELD_PAGES_H_
