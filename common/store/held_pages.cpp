// Held pages: evicted index pages kept in one fixed room until they are
// written; each index file's bookkeeping tells, per page number, where its
// held copy lies. Random inserts and deletes evict a modified page on nearly
// every call; holding them turns many writes of the same pages into one
// pass in file order. The room is static storage, so holding a page never
// allocates memory (but for an index's table of places growing with it).
#include "common/store/held_pages.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "common/store/store_internal.h"

namespace store::internal {
namespace {

// The most pages the room can hold: pages of the shortest key.
constexpr int kMaxHeldPages = static_cast<int>(kHeldPageBytes / PageSize(1));

// A page taken into the room. Its copy is still to be written while its
// owner's place for it names this offset; an owner that lets all its pages
// go unwritten (a handle reset or destroyed) is cleared from here.
struct HeldEntry {
  IndexFile* owner;
  std::int32_t page_number;
  std::uint32_t offset;  // of the image in held_bytes
};

std::uint8_t held_bytes[kHeldPageBytes];
HeldEntry entries[kMaxHeldPages];  // in the order taken
std::int32_t write_order[kMaxHeldPages];
int entry_count = 0;
int live_count = 0;
std::size_t bytes_used = 0;
std::size_t room_bytes = kHeldPageBytes;  // less only in tests

std::uint32_t* PlaceOf(const IndexFile& index, std::int32_t page_number) {
  std::vector<std::uint32_t>& places = index.file.bookkeeping->held_at;
  const auto at = static_cast<std::size_t>(page_number);
  return page_number >= 0 && at < places.size() ? &places[at] : nullptr;
}

bool IsLive(const HeldEntry& entry) {
  if (entry.owner == nullptr) return false;
  const std::uint32_t* place = PlaceOf(*entry.owner, entry.page_number);
  return place != nullptr && *place == entry.offset + 1;
}

// Empties the room once nothing in it is still to be written.
void ResetWhenEmpty() {
  if (live_count != 0) return;
  entry_count = 0;
  bytes_used = 0;
}

// The bytes of a page image that mean something: the slots past the count
// are filler.
std::size_t UsedBytes(const IndexFile& owner, const std::uint8_t* bytes) {
  return 5 + static_cast<std::size_t>(std::min<int>(bytes[0], kPageItems)) *
                 (owner.key_length + 9u);
}

// Writes the held pages (of `only`, or all when nullptr) file by file in
// page order, and lets them go.
void WriteHeld(const IndexFile* only) {
  int count = 0;
  for (int i = 0; i < entry_count; ++i) {
    if ((only == nullptr || entries[i].owner == only) && IsLive(entries[i])) {
      write_order[count++] = i;
    }
  }
  std::sort(write_order, write_order + count, [](std::int32_t a, std::int32_t b) {
    const HeldEntry& x = entries[a];
    const HeldEntry& y = entries[b];
    if (x.owner != y.owner) return std::less<const IndexFile*>()(x.owner, y.owner);
    return x.page_number < y.page_number;
  });
  for (int i = 0; i < count; ++i) {
    HeldEntry& entry = entries[write_order[i]];
    IndexFile& owner = *entry.owner;
    const std::uint8_t* bytes = held_bytes + entry.offset;
    WriteRecordStart(owner.file, entry.page_number, bytes, UsedBytes(owner, bytes));
    *PlaceOf(owner, entry.page_number) = 0;
    entry.owner = nullptr;
    --live_count;
  }
  ResetWhenEmpty();
}

}  // namespace

void HoldPage(IndexFile& index, std::int32_t page_number, const std::uint8_t* bytes) {
  std::uint32_t* place = PlaceOf(index, page_number);
  const std::size_t used = UsedBytes(index, bytes);
  if (place == nullptr || *place == 0) {
    const std::size_t size = PageSize(index.key_length);
    if (entry_count == kMaxHeldPages || bytes_used + size > room_bytes) WriteHeld(nullptr);
    std::vector<std::uint32_t>& places = index.file.bookkeeping->held_at;
    if (place == nullptr) {
      // Room for the whole file at once, so a growing index seldom grows this.
      const std::size_t wanted = std::max({static_cast<std::size_t>(index.file.record_count) + 64,
                                           static_cast<std::size_t>(page_number) + 1,
                                           places.size() + places.size() / 2});
      places.resize(wanted, 0);
      place = &places[static_cast<std::size_t>(page_number)];
    }
    entries[entry_count++] = {&index, page_number, static_cast<std::uint32_t>(bytes_used)};
    // The filler is written only where the file must grow to a whole page:
    // zeros, so what reaches the disk follows from the operations alone.
    std::memset(held_bytes + bytes_used + used, 0, size - used);
    *place = static_cast<std::uint32_t>(bytes_used) + 1;
    bytes_used += size;
    ++live_count;
  }
  // Only what means something is copied; the rest of the image is filler.
  std::memcpy(held_bytes + (*place - 1), bytes, used);
}

const std::uint8_t* HeldPage(const IndexFile& index, std::int32_t page_number) {
  const std::uint32_t* place = PlaceOf(index, page_number);
  return place == nullptr || *place == 0 ? nullptr : held_bytes + (*place - 1);
}

void ForgetHeldPage(const IndexFile& index, std::int32_t page_number) {
  std::uint32_t* place = PlaceOf(index, page_number);
  if (place == nullptr || *place == 0) return;
  *place = 0;
  --live_count;
  ResetWhenEmpty();
}

void WriteHeldPages(IndexFile& index) {
  if (live_count != 0) WriteHeld(&index);
}

void WriteAllHeldPages() {
  if (live_count != 0) WriteHeld(nullptr);
}

void DropHeldPages(const IndexFile& index) {
  for (int i = 0; i < entry_count; ++i) {
    if (entries[i].owner != &index) continue;
    if (IsLive(entries[i])) --live_count;
    entries[i].owner = nullptr;
  }
  index.file.bookkeeping->held_at.clear();
  ResetWhenEmpty();
}

void ResetHeldPages() {
  for (int i = 0; i < entry_count; ++i) {
    if (entries[i].owner != nullptr) DropHeldPages(*entries[i].owner);
  }
  live_count = 0;
  ResetWhenEmpty();
  room_bytes = kHeldPageBytes;
}

void LimitHeldRoom(std::size_t bytes) {
  room_bytes = bytes == 0 || bytes > kHeldPageBytes ? kHeldPageBytes : bytes;
}

int HeldPageCount(const IndexFile* index) {
  int count = 0;
  for (int i = 0; i < entry_count; ++i) {
    count += (index == nullptr || entries[i].owner == index) && IsLive(entries[i]);
  }
  return count;
}

}  // namespace store::internal
