// Inside the record store: the one state struct (work buffer, page cache,
// Enter/Leave bookkeeping) and the helpers that data files, index files,
// the fatal report and the inspection views share. Not for callers.
#ifndef COMMON_STORE_STORE_INTERNAL_H_
#define COMMON_STORE_STORE_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/store/store.h"

namespace store::internal {

constexpr int kWorkBufferSize = 2054;
constexpr int kHeaderBytes = 14;
constexpr int kMaxNameLength = 66;     // file names kept for the report
constexpr int kMaxOperationName = 40;  // operation names kept for the report
constexpr int kNameStackSize = 64;     // deeper nesting keeps only the count
constexpr int kSlotBuckets = 64;       // hash chains over the cache slots

// What the store keeps about an open file beyond its header fields.
struct FileBookkeeping {
  // A read-only mapping of the file that page reads are served from when
  // the page lies inside the bytes the file is known to hold.
  // known_size < 0: not known yet.
  const std::uint8_t* view = nullptr;
  std::size_t view_length = 0;
  std::int64_t known_size = -1;
  std::uint32_t size_epoch = 0;
  bool can_map = true;
  // The records on the free list, one bit each (records past the bits are
  // not free): filled by one walk of the list at open, kept in step by
  // taking and freeing records. A deleted record's link may read as a
  // status of 0, so scans ask here.
  std::vector<std::uint64_t> free_bits;
  // Index files: whether the free pages have been checked against the tree
  // since the file was opened. A page both free and in the tree would be
  // handed out by the next split and its keys overwritten.
  bool free_pages_checked = false;
  // Opened by OpenFileReadOnly: nothing is ever written to the file.
  bool read_only = false;
  // Index files: where each page held for writing lies in the held pages'
  // room (held_pages.h), as its offset + 1; 0 (or past the end) when the
  // page is not held.
  std::vector<std::uint32_t> held_at;
};

// An item taken out of a page (the item carried up by a split): room for
// 25 key characters whatever the index's key length.
struct MemItem {
  std::int32_t record_number;
  std::int32_t child;
  std::uint8_t key_length;
  char key[kMaxKeyLen];
};

// What a cache slot holds. Its page, byte for byte as on disk, is
// cache_pages at the same index: kept apart, so looking a page up reads one
// small table.
struct CacheSlot {
  IndexFile* owner;  // nullptr: the slot is free
  std::int32_t page_number;
  bool modified;
};

struct StoreState {
  // Header images, free-list links and filler of deleted records.
  std::uint8_t work_buffer[kWorkBufferSize];
  CacheSlot slots[kCacheSlots];
  // Slot indexes (0-based) from least to most recently used.
  std::uint8_t use_list[kCacheSlots];
  // Slots in use chained by a hash of (owner, page number), so a page is
  // found without reading every slot; -1 ends a chain.
  std::int8_t bucket_first[kSlotBuckets];
  std::int8_t bucket_next[kCacheSlots];

  // Enter/Leave bookkeeping for the report.
  // Plain members keep the state trivially destructible, so handles
  // destroyed late in the program's exit still find it intact.
  int depth;
  const char* outer_name;  // operation at depth 1
  const char* inner_name;  // operation entered last below depth 1
  const char* name_stack[kNameStackSize + 1];  // [d] = operation at depth d
  bool in_error;

  // Slots (0-based, -1 none) that taking the least recently used slot must
  // pass over: pages an algorithm still works on while it fetches another.
  int pinned[2];
};

// What InitStore does to the state: empty cache, use list 1..31, no names.
void ResetState(StoreState& state);

constexpr StoreState InitialState() {
  StoreState state{};
  for (int i = 0; i < kCacheSlots; ++i) state.use_list[i] = static_cast<std::uint8_t>(i);
  for (std::int8_t& first : state.bucket_first) first = -1;
  state.outer_name = "";
  state.inner_name = "";
  state.pinned[0] = state.pinned[1] = -1;
  return state;
}

// Set up at compile time, so the state is as InitStore leaves it even
// before InitStore runs and handles destroyed late in the program's exit
// still find it intact.
extern constinit StoreState the_state;

inline StoreState& State() { return the_state; }

// The cached pages; what they hold matters only while a slot has an owner.
extern std::uint8_t cache_pages[kCacheSlots][PageSize(kMaxKeyLen)];

// Ends the program with the damaged-file error for a record of `file`.
[[noreturn]] void Damaged(const DataFile& file, std::int32_t record_number);

// Clears a handle; closes its descriptor without writing anything.
void ResetHandle(DataFile& file, const std::string& name);
// Creates (truncating) or opens the file `name` for the handle; 0 or the PC
// error number. On success the record count is the size in whole records.
// The whole name is opened: the handle keeps only 66 characters of it, for
// the report, and a cut name could open some other file.
int CreateBound(DataFile& file, const std::string& name, int record_length);
int OpenBound(DataFile& file, const std::string& name, int record_length, bool read_only = false);
// Header record 0 from/to the handle through the work buffer.
void WriteHeader(DataFile& file);
void ReadHeader(DataFile& file);
// True when the header fields loaded from disk can describe this file. The
// root field means something only in an index file.
bool HeaderIsPossible(const DataFile& file, bool is_index);
// One walk of the free list at open, marking the records on it free. It
// stops at a link that leaves the file or comes back to a record already
// walked: the record holding it is not marked, so taking it later is
// refused as damage rather than handing out a record that may be in use.
void LoadFreeList(DataFile& file);
// Whether record `record_number` is on the file's free list.
bool IsFree(const DataFile& file, std::int32_t record_number);
void MarkFree(DataFile& file, std::int32_t record_number, bool is_free);
// Record `record_number` of `file` inside its read-only mapping, or nullptr
// when the mapping cannot serve it (not yet written, past the end, no
// mapping possible): the caller then reads with ReadRecord, which reports.
const std::uint8_t* MappedRecord(DataFile& file, std::int32_t record_number);
// Releases the file's mapping, if any.
void DropView(DataFile& file);
// GetRec, PutRec and DeleteRec as steps inside another operation: the same
// names in the report, the same fatal errors, but StoreOk is left to the
// operation that called them.
void ReadRecord(DataFile& file, std::int32_t record_number, void* buffer);
void WriteRecord(DataFile& file, std::int32_t record_number, const void* record);
void FreeRecord(DataFile& file, std::int32_t record_number);
// WriteRecord for a record whose bytes past `length` are filler: only the
// first `length` bytes are written when the file already holds the whole
// record, else the whole record. Errors are reported as PutRec's.
void WriteRecordStart(DataFile& file, std::int32_t record_number, const void* record,
                      std::size_t length);
// Takes a record number as AddRec does (free list first, else the end),
// without writing the record. A free-list head that is not on the list as
// walked is damage.
std::int32_t TakeRecordNumber(DataFile& file);

}  // namespace store::internal

#endif  // COMMON_STORE_STORE_INTERNAL_H_
