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

// Program start-up of the store; runs once before any other store call.
void InitStore();

// Data files (record numbers are signed 32-bit; record 0 is the header).
void MakeFile(DataFile& file, const std::string& name, int record_length);
void OpenFile(DataFile& file, const std::string& name, int record_length);
void CloseFile(DataFile& file);
void FlushFile(DataFile& file);  // header written, then fsync
void AddRec(DataFile& file, std::int32_t& record_number, const void* record);
void DeleteRec(DataFile& file, std::int32_t record_number);
void GetRec(DataFile& file, std::int32_t record_number, void* buffer);
void PutRec(DataFile& file, std::int32_t record_number, const void* record);
std::int32_t FileRecCount(const DataFile& file);
std::int32_t UsedRecCount(const DataFile& file);
// Whether the record is on the file's free list (walked once at open, kept
// in step by AddRec and DeleteRec). A scan over record numbers asks this:
// a free record's link can read as a status of 0.
bool IsFreeRecord(const DataFile& file, std::int32_t record_number);

// Index files. Keys longer than the key length are cut in the caller's
// variable first. duplicates: 0 unique keys, non-zero duplicates allowed.
void MakeIndex(IndexFile& index, const std::string& name, int key_length, int duplicates);
void OpenIndex(IndexFile& index, const std::string& name, int key_length, int duplicates);
void CloseIndex(IndexFile& index);
void FlushIndex(IndexFile& index);
void AddKey(IndexFile& index, std::int32_t record_number, std::string& key);
void DeleteKey(IndexFile& index, std::int32_t& record_number, std::string& key);
void FindKey(IndexFile& index, std::int32_t& record_number, std::string& key);
void SearchKey(IndexFile& index, std::int32_t& record_number, std::string& key);
void NextKey(IndexFile& index, std::int32_t& record_number, std::string& key);
void PrevKey(IndexFile& index, std::int32_t& record_number, std::string& key);

}  // namespace store

#endif  // COMMON_STORE_STORE_H_
