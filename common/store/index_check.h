// Raw, read-only inspection of store files for maintenance: the header, the
// free list and the B-tree pages read straight from disk with every offset
// and count checked, never through the page cache. Used by storetool and by
// the store's tests; the file must not be open in the store while it is read
// (the cache may hold pages the disk has not seen yet).
#ifndef COMMON_STORE_INDEX_CHECK_H_
#define COMMON_STORE_INDEX_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Text as the tools print keys and records: in double quotes, a quote or
// backslash escaped, any byte outside printable ASCII as \xNN, so trailing
// blanks and control bytes show. Store scripts read the same form back.
std::string Quoted(std::string_view text);

// Header fields of record 0 (data and index files alike):
//   offset width  meaning
//        0     4  first free record, -1 when the free list is empty
//        4     4  free record count
//        8     4  root page (index files; 0 in a data file)
//       12     2  record length
struct RawHeader {
  std::int32_t first_free = -1;
  std::int32_t free_count = 0;
  std::int32_t root_page = 0;
  std::uint16_t record_length = 0;
};

// A whole store file in memory, addressed by the record length the caller
// expects (as the store itself positions records).
class RawStoreFile {
 public:
  // Reads the file named as the system names files (platform::ResolveName).
  // nullopt with *error set when it cannot be read or is shorter than a header.
  static std::optional<RawStoreFile> Load(const std::string& name, int record_length,
                                          std::string* error);

  const RawHeader& header() const { return header_; }
  int record_length() const { return record_length_; }
  std::int64_t file_size() const { return static_cast<std::int64_t>(bytes_.size()); }
  // Whole records, header and free records included.
  std::int32_t record_count() const { return record_count_; }
  // Bytes after the last whole record (a torn write); 0 in a sound file.
  std::int64_t trailing_bytes() const { return file_size() - std::int64_t{record_count_} * record_length_; }
  // Start of record n; REQUIRES: 0 <= n < record_count().
  const std::uint8_t* Record(std::int32_t n) const;

 private:
  std::vector<std::uint8_t> bytes_;
  RawHeader header_;
  int record_length_ = 0;
  std::int32_t record_count_ = 0;
};

// The free list as far as it can be followed: the record numbers in list
// order, and the problems that stopped or spoiled the walk (a link out of
// range, a loop, a length other than the header's free count).
struct FreeListWalk {
  std::vector<std::int32_t> records;
  std::vector<std::string> problems;
};
FreeListWalk WalkFreeList(const RawStoreFile& file);

// One item of a page as stored.
struct RawItem {
  std::int32_t record_number = 0;
  std::int32_t child_page = 0;
  std::uint8_t key_length_byte = 0;  // as stored; may exceed the key length in a damaged page
  std::string key;                   // cut to the index's key length
};

// One index page as stored (page layout, key length L, all little-endian):
//   offset            width  meaning
//        0                1  item count, 0 to 60
//        1                4  left child page (0 in a leaf)
//   5 + (i-1)*(L+9)       4  item i: data record number
//   9 + (i-1)*(L+9)       4  item i: child page (0 in a leaf)
//  13 + (i-1)*(L+9)   1 + L  item i: key length byte and L characters
struct RawPage {
  std::uint8_t item_count = 0;  // as stored; items holds at most 60
  std::int32_t left_child = 0;
  std::vector<RawItem> items;
};
// REQUIRES: file loaded with PageSize(key_length), 1 <= page < record_count().
RawPage ReadRawPage(const RawStoreFile& file, int key_length, std::int32_t page);

struct IndexEntry {
  std::string key;
  std::int32_t record_number = 0;
  bool operator==(const IndexEntry&) const = default;
};

struct IndexCheckReport {
  std::vector<std::string> problems;  // empty when the index is sound
  std::int64_t key_count = 0;
  std::int32_t tree_pages = 0;
  std::int32_t free_pages = 0;
  int depth = 0;  // levels from the root down to the leaves; 0 when empty
  std::vector<IndexEntry> entries;  // in tree order, as far as the walk got
};

// Walks a closed index file and reports every broken invariant: header and
// page size, item counts (1..60 in the root, 30..60 elsewhere), key length
// bytes, child pointers (all zero in a leaf, none zero above), key order
// (strictly ascending by key, or by key then unsigned record number with
// duplicates), equal leaf depth, pages reached twice, the free list, and
// pages neither in the tree nor free. Never fails on damaged data.
IndexCheckReport CheckIndexFile(const std::string& name, int key_length, bool duplicates);

}  // namespace store

#endif  // COMMON_STORE_INDEX_CHECK_H_
