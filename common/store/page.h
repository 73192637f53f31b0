// The page codec of the index files: one page image, cached or read from
// disk, seen through its index's key length. Used by the page cache and the
// B-tree (inside the store) and by the inspection views.
//
// Index file layout: a data file whose record length is the page size
// (L + 9) * 60 + 5 for key length L. Record 0 is the data-file header with
// the root page (0 when empty) in its third field; freed pages join the
// file's free list. Every other record is a page, little-endian:
//   offset                 width  meaning
//        0                     1  item count, 0..60
//        1                     4  left child page (keys before item 1; 0 in a leaf)
//        5 + (i-1)*(L+9)       4  item i (1..60): data record number
//        9 + (i-1)*(L+9)       4  item i: child page (keys after it; 0 in a leaf)
//       13 + (i-1)*(L+9)   L + 1  item i: key length byte, then L characters
// Slots past the count and key characters past the length are filler.
#ifndef COMMON_STORE_PAGE_H_
#define COMMON_STORE_PAGE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/store/int_codec.h"
#include "common/store/store.h"
#include "common/store/store_internal.h"

namespace store::internal {

// A page image (cached or read from disk) seen through the index's key
// length. Items are numbered 1..60 as on disk; only 1..count are meaningful.
class Page {
 public:
  Page(std::uint8_t* bytes, int key_length)
      : bytes_(bytes), key_length_(key_length), stride_(key_length + 9) {}

  int Count() const { return bytes_[0]; }
  void SetCount(int count) { bytes_[0] = static_cast<std::uint8_t>(count); }
  std::int32_t LeftChild() const { return GetInt32(bytes_ + 1); }
  void SetLeftChild(std::int32_t page_number) { PutInt32(bytes_ + 1, page_number); }

  std::int32_t RecordNumber(int i) const { return GetInt32(At(i)); }
  std::int32_t Child(int i) const { return GetInt32(At(i) + 4); }
  void SetChild(int i, std::int32_t page_number) { PutInt32(At(i) + 4, page_number); }
  // Pages from disk have been checked, but a damaged tree can make the
  // repairs count in filler items: a length byte never reaches past the key.
  std::string_view Key(int i) const {
    const std::uint8_t* at = At(i);
    return std::string_view(reinterpret_cast<const char*>(at + 9), KeyLength(at));
  }
  // The page below the keys after item i; the left child for i = 0.
  std::int32_t ChildAfter(int i) const { return i == 0 ? LeftChild() : Child(i); }

  MemItem Item(int i) const {
    const std::uint8_t* at = At(i);
    MemItem item{};
    item.record_number = GetInt32(at);
    item.child = GetInt32(at + 4);
    item.key_length = static_cast<std::uint8_t>(KeyLength(at));
    std::memcpy(item.key, at + 9, static_cast<std::size_t>(key_length_));
    return item;
  }
  void SetItem(int i, const MemItem& item) {
    std::uint8_t* at = At(i);
    PutInt32(at, item.record_number);
    PutInt32(at + 4, item.child);
    at[8] = item.key_length;
    std::memcpy(at + 9, item.key, static_cast<std::size_t>(key_length_));
  }
  // Items from..from+n-1 of another page (of the same index) to to..to+n-1.
  void CopyItems(int to, const Page& from, int from_index, int n) {
    if (n > 0) std::memcpy(At(to), from.At(from_index), Bytes(n));
  }
  void CopyItem(int to, const Page& from, int from_index) { CopyItems(to, from, from_index, 1); }
  // Items first..last of this page moved to start at `to`; they may overlap.
  void MoveItems(int first, int last, int to) {
    if (last >= first) std::memmove(At(to), At(first), Bytes(last - first + 1));
  }

 private:
  std::uint8_t* At(int i) const { return bytes_ + 5 + (i - 1) * stride_; }
  int KeyLength(const std::uint8_t* at) const { return std::min<int>(at[8], key_length_); }
  std::size_t Bytes(int n) const { return static_cast<std::size_t>(n * stride_); }

  std::uint8_t* bytes_;
  int key_length_;
  int stride_;
};

// Whether a page image can be used: count at most 60, key length bytes at
// most the key length and, given the file's record count (records > 0),
// children: a leaf has none at all, an inner page one everywhere, inside
// the file. With records = 0 the children are not looked at.
bool PagePossible(const std::uint8_t* bytes, int key_length, std::int32_t records);

}  // namespace store::internal

#endif  // COMMON_STORE_PAGE_H_
