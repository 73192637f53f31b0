#include "payroll_data/company_damage.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "platform/os.h"

namespace payroll {
namespace {

// Record 0 of a store file: first free, free count, root page, record length.
struct Header {
  std::int32_t first_free = -1;
  std::int32_t free_count = 0;
  std::int32_t root_page = 0;
  std::uint16_t record_length = 0;
};

std::int32_t Int32At(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return static_cast<std::int32_t>(value);
}

// One store file opened for reading, addressed by the record length it must have.
class StoreFileReader {
 public:
  StoreFileReader(const std::string& system_name, int record_length)
      : name_(system_name), record_length_(record_length) {
    in_.open(platform::ResolveName(system_name), std::ios::binary);
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    size_ = static_cast<std::int64_t>(in_.tellg());
    in_.seekg(0);
  }

  bool exists() const { return static_cast<bool>(in_); }

  // The first problem of size and header, as a line; "" when sound.
  std::string CheckShape() {
    if (size_ < record_length_) return name_ + " is shorter than its header";
    std::uint8_t bytes[14];
    if (!Read(0, bytes, sizeof bytes)) return name_ + " cannot be read";
    header_.first_free = Int32At(bytes);
    header_.free_count = Int32At(bytes + 4);
    header_.root_page = Int32At(bytes + 8);
    header_.record_length = static_cast<std::uint16_t>(bytes[12] | bytes[13] << 8);
    if (header_.record_length != record_length_) {
      return name_ + " holds records of " + std::to_string(header_.record_length) + " bytes, not " +
             std::to_string(record_length_);
    }
    if (const std::int64_t extra = size_ % record_length_; extra != 0) {
      return name_ + " ends in part of a record (" + std::to_string(extra) + " bytes)";
    }
    return "";
  }

  // Whole records, header included.
  std::int64_t records() const { return size_ / record_length_; }
  const Header& header() const { return header_; }

  // Walks the free list; the records on it, or nullopt with *problem set
  // when the list and the header disagree.
  std::optional<std::set<std::int64_t>> FreeRecords(std::string* problem) {
    std::set<std::int64_t> free;
    const std::int64_t count = records();
    if (header_.free_count < 0 || header_.free_count >= count) {
      *problem = name_ + "'s header counts " + std::to_string(header_.free_count) +
                 " free records in a file of " + std::to_string(count - 1);
      return std::nullopt;
    }
    std::int64_t at = header_.first_free;
    while (at != -1) {
      if (at < 1 || at >= count || free.count(at) != 0 ||
          static_cast<std::int64_t>(free.size()) > header_.free_count) {
        break;
      }
      free.insert(at);
      std::uint8_t link[4];
      if (!Read(at * record_length_, link, sizeof link)) break;
      at = Int32At(link);
    }
    if (at != -1 || static_cast<std::int64_t>(free.size()) != header_.free_count) {
      *problem = name_ + "'s header counts " + std::to_string(header_.free_count) +
                 " free records, but its free list " +
                 (at != -1 ? std::string("is broken") : "holds " + std::to_string(free.size()));
      return std::nullopt;
    }
    return free;
  }

  // The item-count byte of each page in use: the index's entries.
  std::int64_t EntryCount(const std::set<std::int64_t>& free_pages) {
    std::int64_t entries = 0;
    for (std::int64_t page = 1; page < records(); ++page) {
      if (free_pages.count(page) != 0) continue;
      std::uint8_t count = 0;
      if (Read(page * record_length_, &count, 1)) entries += count;
    }
    return entries;
  }

 private:
  bool Read(std::int64_t at, std::uint8_t* bytes, std::size_t length) {
    in_.clear();
    in_.seekg(at);
    in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(in_.gcount()) == length;
  }

  std::string name_;
  int record_length_;
  std::ifstream in_;
  std::int64_t size_ = 0;
  Header header_;
};

}  // namespace

CompanyDamage CheckCompanyDamage(std::string_view work_file) {
  CompanyDamage damage;
  const std::string w(work_file);

  // The data file: its records in use, when it can be read at all.
  std::optional<std::int64_t> in_use;
  StoreFileReader data(EmployeeDataName(w), kEmployeeRecordLength);
  if (data.exists()) {
    damage.problem = data.CheckShape();
    std::optional<std::set<std::int64_t>> free;
    if (!damage.found()) free = data.FreeRecords(&damage.problem);
    const Header& header = data.header();
    damage.store_refuses =
        data.records() < 1 || header.record_length != kEmployeeRecordLength ||
        header.free_count < 0 || header.free_count >= data.records() ||
        (header.first_free != -1 && (header.first_free < 1 || header.first_free >= data.records()));
    if (damage.found()) damage.part = CompanyDamage::Part::kDataFile;
    if (free) {
      in_use = data.records() - 1 - static_cast<std::int64_t>(free->size());
    } else if (data.header().record_length == kEmployeeRecordLength) {
      in_use = data.records() > 0 ? data.records() - 1 : 0;  // at most
    }
  }

  struct IndexName {
    std::string name;
    int key_length;
  };
  const IndexName indexes[] = {{CodeIndexName(w), kCodeKeyLength},
                               {NameIndexName(w), kNameKeyLength}};
  for (const IndexName& index : indexes) {
    StoreFileReader file(index.name, store::PageSize(index.key_length));
    if (!file.exists()) continue;
    std::string problem = file.CheckShape();
    std::optional<std::set<std::int64_t>> free;
    if (problem.empty()) free = file.FreeRecords(&problem);
    if (problem.empty() &&
        (file.header().root_page < 0 || file.header().root_page >= file.records())) {
      problem = index.name + "'s root page is outside the file";
    }
    if (problem.empty() && in_use) {
      const std::int64_t entries = file.EntryCount(*free);
      if (entries > *in_use) damage.unreadable = std::max(damage.unreadable, entries - *in_use);
      if (entries != *in_use) {
        problem = index.name + " names " + std::to_string(entries) + " employees, " +
                  EmployeeDataName(w) + " holds " + std::to_string(*in_use);
      }
    }
    if (!damage.found() && !problem.empty()) {
      damage.problem = problem;
      damage.part = CompanyDamage::Part::kIndex;
    }
  }

  struct TableName {
    const char* extension;
    int record_length;
  };
  const TableName tables[] = {
      {".STX", kStateTableLength}, {".LTX", kLocalTableLength}, {".EMR", kEmployerRecordLength}};
  for (const TableName& table : tables) {
    if (damage.found()) break;
    StoreFileReader file(w + table.extension, table.record_length);
    if (!file.exists()) continue;
    damage.problem = file.CheckShape();
    if (!damage.found() && file.records() < 2)
      damage.problem = w + table.extension + " holds no record";
    if (damage.found()) damage.part = CompanyDamage::Part::kTable;
  }
  if (damage.found()) damage.problem = "damaged company " + w + ": " + damage.problem;
  return damage;
}

}  // namespace payroll
