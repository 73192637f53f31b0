// The keyed record store: fixed-length record files addressed by record
// number with a LIFO free list (data files), and B-tree indexes of order 30
// over them (index files), sharing one 31-page write-back cache. Ordinary
// outcomes are reported in StoreOk; everything else is fatal (fatal.h).
// Used by payroll_data and the store tools.
#ifndef COMMON_STORE_STORE_H_
#define COMMON_STORE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace store {

constexpr int kMaxDataRecSize = 848;  // MaxDataRecSize
constexpr int kMinDataRecSize = 14;   // the header fields
constexpr int kMaxKeyLen = 25;        // MaxKeyLen
constexpr int kPageItems = 60;
constexpr int kMinPageItems = 30;
constexpr int kCacheSlots = 31;
// Room for the cursor path: an order-30 tree of 2^31 keys is 7 levels deep.
constexpr int kMaxCursorLevels = 16;

constexpr int PageSize(int key_length) { return (key_length + 9) * kPageItems + 5; }

// Outcome of the last store operation; test it right after every call.
extern bool StoreOk;
// 0, or the error number about to be reported.
extern std::int16_t StoreErrorCode;
// Called once after a fatal error has been shown, before the program stops.
extern void (*StoreErrorHook)();

namespace internal {
struct FileBookkeeping;
}

// Handle of an open data file. The header fields are authoritative while
// the file is open; the header record is written only by close and flush.
struct DataFile {
  DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();  // closes the descriptor without writing anything

  int fd = -1;
  std::string name;  // as the caller gave it, at most 66 characters
  std::int32_t first_free = -1;
  std::int32_t free_count = 0;
  std::int32_t root_page = 0;
  std::uint16_t record_length = 0;
  std::int32_t record_count = 0;  // header and free records included

  // The store's own bookkeeping for the open file (the records on its free
  // list, the read-only mapping page reads are served from); not for callers.
  std::unique_ptr<internal::FileBookkeeping> bookkeeping;
};

struct CursorStep {
  std::int32_t page = 0;
  std::int32_t index = 0;
};

// Handle of an open index file.
struct IndexFile {
  IndexFile() = default;
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;
  ~IndexFile();  // drops its cached pages unwritten, as a stop without close does

  DataFile file;
  bool duplicates = false;
  std::uint8_t key_length = 0;
  std::int32_t root = 0;  // live root page; 0 when empty
  std::int32_t cursor_depth = 0;  // 0: no position
  CursorStep path[kMaxCursorLevels + 1];  // steps 1..depth; 1 is the root
};

// Every call below sets StoreOk: true on success, false only for the
// ordinary outcomes each contract names. Anything else is fatal (fatal.h):
// the call does not return, StoreErrorCode holds the error, and the report
// names the file, the record and the operation. A failed record transfer is
// 100 (read) or 101 (write); damage the store can see in a file (an
// impossible header, page, free list or tree) is 1006, raised before the
// call writes anything. REQUIRES for every call on a handle: it was made or
// opened (and not closed since), with the record or key length it was made
// with.

// Program start-up: StoreOk true, StoreErrorCode 0, no hook, the page cache
// empty and zeroed. Runs once before any other store call.
void InitStore();

// ---- Data files (record numbers are signed 32-bit; record 0 is the header)

// Creates `name` (truncating an existing file) and writes an empty header.
// Cannot be created: StoreOk false, StoreErrorCode 0, no report. Fatal:
// record length above 848 (1000) or below 14 (1001), after the creation.
void MakeFile(DataFile& file, const std::string& name, int record_length);
// Opens `name`, reads its header and walks its free list once. Cannot be
// opened: StoreOk false, StoreErrorCode = the system's number (2 missing).
// Fatal: the length rules of MakeFile, a header of another record length
// (1003), a header that cannot describe the file (1006). A free list that
// breaks off is not fatal here: the records after the break are not free,
// and taking one of them is refused (AddRec).
void OpenFile(DataFile& file, const std::string& name, int record_length);
// As OpenFile, for reading only: the file is opened read-only and never
// written, so a file in use elsewhere or on read-only media is left exactly
// as it was. CloseFile and FlushFile then only close or do nothing; a write
// (AddRec, PutRec, DeleteRec) is fatal with 5 (access denied).
void OpenFileReadOnly(DataFile& file, const std::string& name, int record_length);
// What OpenFile and OpenFileReadOnly would make of `name` as a file of
// `record_length`-byte records, found without opening it in the store and
// without any fatal error: kSound (it opens), kCannotOpen (`error_number`
// the system's number, 2 missing), kWrongLength (a header of another record
// length, fatal 1003 at open) or kDamaged (shorter than a header, or a header
// that cannot describe the file, fatal 1006 at open). Reads only; sets
// nothing of the store's. REQUIRES: 14 <= record_length <= 848.
enum class DataFileProbe { kSound, kCannotOpen, kWrongLength, kDamaged };
DataFileProbe ProbeDataFile(const std::string& name, int record_length, int& error_number);
// Writes the header (record 0) and closes the file.
void CloseFile(DataFile& file);
// Writes the header and commits the file to disk (fsync); it stays open.
void FlushFile(DataFile& file);
// Stores `record` (record-length bytes) in the most recently freed record,
// else at the end (the file grows by one), and returns its number. Changes
// the header only in the handle. Fatal: a free-list head that is not a
// sound free record (1006).
void AddRec(DataFile& file, std::int32_t& record_number, const void* record);
// Writes the old first free number over the record's first 4 bytes (the
// rest is filler) and makes it the first free. REQUIRES: a record in use,
// 1 <= record_number < FileRecCount, deleted at most once.
void DeleteRec(DataFile& file, std::int32_t record_number);
// Reads record `record_number` into `buffer` (record-length bytes). Fatal:
// a record at or past the end (100).
void GetRec(DataFile& file, std::int32_t record_number, void* buffer);
// Writes `record` as record `record_number`; past the end the file grows
// and FileRecCount with it.
void PutRec(DataFile& file, std::int32_t record_number, const void* record);
// Record slots, header and free records included.
std::int32_t FileRecCount(const DataFile& file);
// FileRecCount - free records - 1.
std::int32_t UsedRecCount(const DataFile& file);
// Whether the record is on the file's free list (walked once at open, kept
// in step by AddRec and DeleteRec). A scan over record numbers asks this:
// a free record's link can read as a status of 0. Sets nothing.
bool IsFreeRecord(const DataFile& file, std::int32_t record_number);

// ---- Index files
// Keys are compared as unsigned bytes, a proper prefix first; with
// duplicates an entry is its key and record number together. AddKey,
// DeleteKey, FindKey and SearchKey first cut the caller's key variable to
// the key length. Pages reach the disk only when evicted from the cache or
// when the index is flushed or closed. duplicates: 0 unique keys, non-zero
// duplicates allowed (not stored: pass the same value at every open).

// Creates an empty index (truncating an existing file). Fatal: a key length
// outside 1..25 (1002) or a file that cannot be created (the system's number).
void MakeIndex(IndexFile& index, const std::string& name, int key_length, int duplicates);
// Opens an index and walks its free list. Cannot be opened: StoreOk false,
// StoreErrorCode = the system's number. Fatal: key length outside 1..25
// (1002), a page size other than the file's (1004), an impossible header (1006).
void OpenIndex(IndexFile& index, const std::string& name, int key_length, int duplicates);
// Writes this index's modified pages and the header (with the root) and
// closes the file; its pages leave the cache.
void CloseIndex(IndexFile& index);
// As CloseIndex, then commits the file; it stays open.
void FlushIndex(IndexFile& index);
// Inserts (key, record_number). Already present: StoreOk false, nothing
// changes. Leaves the cursor without a position. Fatal: a page on the free
// list that the tree still uses, a damaged page on the way (1006).
void AddKey(IndexFile& index, std::int32_t record_number, std::string& key);
// Removes the entry (key, and with duplicates record_number); returns its
// record number. Not present: StoreOk false, nothing changes. Leaves the
// cursor without a position. Fatal: a page below the minimum or otherwise
// damaged on the way (1006).
void DeleteKey(IndexFile& index, std::int32_t& record_number, std::string& key);
// Exact search. Found: the record number, and the cursor on the entry (with
// duplicates, the one with the smallest record number). Not found: StoreOk
// false; with duplicates the key and record number then hold the next entry,
// if any.
void FindKey(IndexFile& index, std::int32_t& record_number, std::string& key);
// The first entry whose key is not less than `key`: its key and record
// number, and the cursor on it. None: StoreOk false, no cursor position.
void SearchKey(IndexFile& index, std::int32_t& record_number, std::string& key);
// The entry after (before) the cursor's, or the first (last) when the cursor
// has no position; past the end: StoreOk false and no position, so the next
// call starts again at the other end. `key` receives the entry's key.
void NextKey(IndexFile& index, std::int32_t& record_number, std::string& key);
void PrevKey(IndexFile& index, std::int32_t& record_number, std::string& key);
// Takes the cursor's position away, so that NextKey starts at the first
// entry and PrevKey at the last.
void ClearCursor(IndexFile& index);

}  // namespace store

#endif  // COMMON_STORE_STORE_H_
