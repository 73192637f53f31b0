/*
 * Checks a closed index file by reading it raw from disk and collects every broken rule as a line
 * of text in one IndexCheckReport. CheckIndexFile sets the order: it validates the key length,
 * loads the whole file as pages of PageSize(key_length), and checks the file size and the header's
 * record length. It then follows the free list and walks the B-tree depth-first from the header's
 * root. Last, it sweeps for pages that are neither reached nor free. TreeWalk shares the free-page
 * set and the report by reference, filling entries, counts and depth as it goes, so damaged data
 * gives report lines rather than errors.
 */
#include "common/store/index_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "common/store/int_codec.h"
#include "common/store/store.h"
#include "platform/os.h"

namespace store {
namespace {

// Order problems show entries in this form, the key escaped by Quoted so blanks and control bytes
// are visible.
std::string DescribeEntry(const IndexEntry& entry) {
  return "(" + std::to_string(entry.record_number) + ", " + Quoted(entry.key) + ")";
}

// Ranges of consecutive numbers, so a file with thousands of lost pages
// gives a readable line: "5-9, 12".
std::string Ranges(const std::vector<std::int32_t>& sorted) {
  std::ostringstream out;
  // Input must be ascending. For {5, 6, 7, 9, 12}, j runs from index 0 to 2 and prints "5-7", then
  // "9", then "12", giving "5-7, 9, 12". An empty vector gives "".
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (i != 0) out << ", ";
    out << sorted[i];
    if (j != i) out << "-" << sorted[j];
    i = j + 1;
  }
  return out.str();
}

// The depth-first walk of CheckIndexFile. Pages are visited at most once, so
// a damaged file with loops or shared children still ends, and the depth is
// capped so a long chain of one-item pages cannot exhaust the stack.
class TreeWalk {
 public:
  // Holds references only, so the file, the free-page set and the report must outlive the walk.
  TreeWalk(const RawStoreFile& file, int key_length, bool duplicates,
           const std::set<std::int32_t>& free_pages, IndexCheckReport& report)
      : file_(file), key_length_(key_length), duplicates_(duplicates),
        free_pages_(free_pages), report_(report) {}

  // The root counts as depth 1, so an index whose root is itself a leaf reports depth 1.
  void Run(std::int32_t root) { Visit(root, 1, "the header's root"); }
  const std::set<std::int32_t>& visited() const { return visited_; }

 private:
  static constexpr int kDepthLimit = kMaxCursorLevels;

  void Problem(std::string text) { report_.problems.push_back(std::move(text)); }

  // The checks run in a fixed order. The range check comes first so no read leaves the file, and
  // the depth cap comes before marking, so a page is marked visited only when it is read. Marking
  // before reading stops loops, and a page also on the free list is reported but still walked.
  void Visit(std::int32_t page, int depth, const std::string& from) {
    // Page 0 is the header. record_count excludes a torn tail, so a child pointing into it is out
    // of range.
    if (page < 1 || page >= file_.record_count()) {
      Problem(from + " points to page " + std::to_string(page) +
              ", outside the file (pages 1 to " + std::to_string(file_.record_count() - 1) + ")");
      return;
    }
    if (depth > kDepthLimit) {
      Problem("page " + std::to_string(page) + " lies deeper than " +
              std::to_string(kDepthLimit) + " levels; not followed");
      return;
    }
    if (!visited_.insert(page).second) {
      Problem("page " + std::to_string(page) + " is reached twice (from " + from + ")");
      return;
    }
    if (free_pages_.count(page) != 0) {
      Problem("page " + std::to_string(page) + " is in the tree and on the free list");
    }
    ++report_.tree_pages;
    const RawPage raw = ReadRawPage(file_, key_length_, page);
    const std::string name = "page " + std::to_string(page);
    CheckCount(raw, name, depth == 1);

    // A page is a leaf only when every child pointer, the left one included, is zero. One nonzero
    // pointer makes it inner, and then each zero pointer is a problem.
    const bool is_leaf = raw.left_child == 0 &&
        std::all_of(raw.items.begin(), raw.items.end(),
                    [](const RawItem& item) { return item.child_page == 0; });
    if (!is_leaf) {
      if (raw.left_child == 0) Problem(name + " has child pages but no left child");
      for (std::size_t i = 0; i < raw.items.size(); ++i) {
        if (raw.items[i].child_page == 0) {
          Problem(name + " item " + std::to_string(i + 1) + " has no child in an inner page");
        }
      }
    } else {
      NoteLeafDepth(name, depth);
    }

    // The left child is visited first, then each item followed by its right child. This in-order
    // walk is what lets Emit check key order across pages.
    if (raw.left_child != 0) Visit(raw.left_child, depth + 1, name + " left child");
    for (std::size_t i = 0; i < raw.items.size(); ++i) {
      const RawItem& item = raw.items[i];
      const std::string item_name = name + " item " + std::to_string(i + 1);
      // The key was already cut to key_length by ReadRawPage, so only the stored byte is judged
      // here.
      if (item.key_length_byte > key_length_) {
        Problem(item_name + " has key length " + std::to_string(item.key_length_byte) +
                ", more than " + std::to_string(key_length_));
      }
      Emit(IndexEntry{item.key, item.record_number}, item_name);
      if (item.child_page != 0) Visit(item.child_page, depth + 1, item_name);
    }
  }

  void CheckCount(const RawPage& raw, const std::string& name, bool is_root) {
    const int count = raw.item_count;
    // count is the raw stored byte, while items holds at most kPageItems of them. The branches
    // exclude each other, so an overfull page is never also judged for its minimum. The root has
    // no minimum beyond being non-empty.
    if (count > kPageItems) {
      Problem(name + " holds " + std::to_string(count) + " items, more than " +
              std::to_string(kPageItems) + " (only 60 read)");
    } else if (is_root && count == 0) {
      Problem(name + " is the root and holds no items");
    } else if (!is_root && count < kMinPageItems) {
      Problem(name + " holds " + std::to_string(count) + " items, fewer than " +
              std::to_string(kMinPageItems));
    }
  }

  void NoteLeafDepth(const std::string& name, int depth) {
    // The first leaf reached, the leftmost, sets the depth, and every later leaf is compared with
    // it.
    if (report_.depth == 0) {
      report_.depth = depth;
    } else if (depth != report_.depth) {
      Problem(name + " is a leaf at depth " + std::to_string(depth) +
              ", other leaves are at depth " + std::to_string(report_.depth));
    }
  }

  // Keys must ascend strictly over the whole walk; with duplicates the
  // record number (unsigned) breaks ties, as the store compares entries.
  void Emit(const IndexEntry& entry, const std::string& where) {
    ++report_.key_count;
    if (!report_.entries.empty()) {
      const IndexEntry& previous = report_.entries.back();
      bool ascends = previous.key < entry.key;
      // Without duplicates, equal keys never ascend. With duplicates, record numbers compare
      // unsigned: (k, 5) then (k, -1) ascends, since -1 becomes 4294967295.
      if (duplicates_ && previous.key == entry.key) {
        ascends = static_cast<std::uint32_t>(previous.record_number) <
                  static_cast<std::uint32_t>(entry.record_number);
      }
      if (!ascends) {
        Problem(where + " " + DescribeEntry(entry) + " does not follow " +
                DescribeEntry(previous) + " in order");
      }
    }
    // Appended even when out of order, so entries mirrors the tree order exactly as walked.
    report_.entries.push_back(entry);
  }

  const RawStoreFile& file_;
  int key_length_;
  bool duplicates_;
  const std::set<std::int32_t>& free_pages_;
  IndexCheckReport& report_;
  std::set<std::int32_t> visited_;
};

}  // namespace

std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : text) {
    // The unsigned byte keeps values from 0x80 up positive. 0xE9 splits into nibbles E and 9 and
    // prints as \xE9, and a newline prints as \x0A.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::optional<RawStoreFile> RawStoreFile::Load(const std::string& name, int record_length,
                                               std::string* error) {
  // Rejected before the file is opened.
  if (record_length < kMinDataRecSize) {
    *error = "record length " + std::to_string(record_length) + " is below " +
             std::to_string(kMinDataRecSize);
    return std::nullopt;
  }
  const std::string path = platform::ResolveName(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + name;
    return std::nullopt;
  }
  RawStoreFile file;
  file.bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + name;
    return std::nullopt;
  }
  // At least one whole record is required, since record 0 holds the header read below.
  if (file.bytes_.size() < static_cast<std::size_t>(record_length)) {
    *error = name + " holds " + std::to_string(file.bytes_.size()) +
             " bytes, less than one record of " + std::to_string(record_length);
    return std::nullopt;
  }
  file.record_length_ = record_length;
  const std::size_t whole = file.bytes_.size() / static_cast<std::size_t>(record_length);
  // Clamped so every record number fits in int32.
  file.record_count_ = static_cast<std::int32_t>(std::min<std::size_t>(whole, INT32_MAX));
  const std::uint8_t* p = file.bytes_.data();
  file.header_.first_free = GetInt32(p);
  file.header_.free_count = GetInt32(p + 4);
  file.header_.root_page = GetInt32(p + 8);
  file.header_.record_length = GetUint16(p + 12);
  return file;
}

const std::uint8_t* RawStoreFile::Record(std::int32_t n) const {
  // The size_t product avoids int overflow for high record numbers. The caller keeps n in range.
  return bytes_.data() + static_cast<std::size_t>(n) * static_cast<std::size_t>(record_length_);
}

FreeListWalk WalkFreeList(const RawStoreFile& file) {
  FreeListWalk walk;
  std::set<std::int32_t> seen;
  std::int32_t current = file.header().first_free;
  std::string from = "the header's first free";
  // -1 ends the list. Any other link must name a record from 1 to record_count() - 1, and a repeat
  // ends the walk as a loop.
  while (current != -1) {
    if (current < 1 || current >= file.record_count()) {
      walk.problems.push_back("free list: " + from + " is " + std::to_string(current) +
                              ", outside the file (records 1 to " +
                              std::to_string(file.record_count() - 1) + ")");
      break;
    }
    if (!seen.insert(current).second) {
      walk.problems.push_back("free list: " + from + " leads back to record " +
                              std::to_string(current) + " (a loop)");
      break;
    }
    walk.records.push_back(current);
    from = "the link in record " + std::to_string(current);
    // The first four bytes of a free record hold the link to the next one.
    current = GetInt32(file.Record(current));
  }
  // The count is compared only after an unbroken walk, so a cut-off walk does not also report a
  // misleading length.
  if (walk.problems.empty() &&
      static_cast<std::int64_t>(walk.records.size()) != file.header().free_count) {
    walk.problems.push_back("free list holds " + std::to_string(walk.records.size()) +
                            " records, the header counts " +
                            std::to_string(file.header().free_count));
  }
  return walk;
}

RawPage ReadRawPage(const RawStoreFile& file, int key_length, std::int32_t page) {
  const std::uint8_t* p = file.Record(page);
  RawPage raw;
  raw.item_count = p[0];
  raw.left_child = GetInt32(p + 1);
  const int count = std::min<int>(raw.item_count, kPageItems);
  // Each item is a 4-byte record number, a 4-byte child, a length byte and key_length characters.
  // With key length 5, an item is 14 bytes and item 2 starts at offset 19.
  const int item_size = key_length + 9;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* item = p + 5 + i * item_size;
    RawItem out;
    out.record_number = GetInt32(item);
    out.child_page = GetInt32(item + 4);
    out.key_length_byte = item[8];
    // The key is cut to the smaller of the stored byte and the key length, so a damaged byte
    // cannot read past the item.
    const int length = std::min<int>(item[8], key_length);
    out.key.assign(reinterpret_cast<const char*>(item + 9), static_cast<std::size_t>(length));
    raw.items.push_back(std::move(out));
  }
  return raw;
}

IndexCheckReport CheckIndexFile(const std::string& name, int key_length, bool duplicates) {
  IndexCheckReport report;
  // Checked before PageSize is used to size pages.
  if (key_length < 1 || key_length > kMaxKeyLen) {
    report.problems.push_back("key length " + std::to_string(key_length) +
                              " is outside 1 to " + std::to_string(kMaxKeyLen));
    return report;
  }
  const int page_size = PageSize(key_length);
  std::string error;
  std::optional<RawStoreFile> file = RawStoreFile::Load(name, page_size, &error);
  if (!file) {
    report.problems.push_back(error);
    return report;
  }
  // Trailing bytes are only reported, since whole pages can still be checked.
  if (file->trailing_bytes() != 0) {
    report.problems.push_back("file size " + std::to_string(file->file_size()) +
                              " is not a whole number of pages of " + std::to_string(page_size) +
                              " bytes");
  }
  // Without the right page size every page offset would be wrong, and the
  // rest of the report would be noise.
  if (file->header().record_length != page_size) {
    report.problems.push_back("header record length is " +
                              std::to_string(file->header().record_length) + ", key length " +
                              std::to_string(key_length) + " needs pages of " +
                              std::to_string(page_size));
    return report;
  }

  FreeListWalk free_list = WalkFreeList(*file);
  report.problems.insert(report.problems.end(), free_list.problems.begin(),
                         free_list.problems.end());
  // Kept as a set for lookups during the walk and the final sweep.
  const std::set<std::int32_t> free_pages(free_list.records.begin(), free_list.records.end());
  report.free_pages = static_cast<std::int32_t>(free_pages.size());

  TreeWalk walk(*file, key_length, duplicates, free_pages, report);
  // Root 0 means an empty tree. Then depth stays 0 and every page not on the free list is reported
  // as lost.
  if (file->header().root_page != 0) walk.Run(file->header().root_page);

  std::vector<std::int32_t> lost;
  // The sweep starts at 1 to skip the header. It runs in ascending order, so lost is sorted as
  // Ranges requires.
  for (std::int32_t page = 1; page < file->record_count(); ++page) {
    if (walk.visited().count(page) == 0 && free_pages.count(page) == 0) lost.push_back(page);
  }
  if (!lost.empty()) {
    report.problems.push_back("pages neither in the tree nor on the free list: " + Ranges(lost));
  }
  return report;
}

}  // namespace store
