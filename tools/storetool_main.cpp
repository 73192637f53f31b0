// storetool: a command-line tool for maintainers and support, built on the
// record store itself. info, check and dump read files raw and read-only
// (common/store/index_check.h), so a damaged file can never crash them;
// apply runs a script of store calls so any store behaviour can be
// reproduced from a text file.
//
//   storetool info FILE RECLEN        header, record count, free list
//   storetool check FILE KEYLEN DUPS  every broken index invariant; exit 1 if any
//   storetool checkcompany W          W.DAT against its free list, W.IXC and W.IXN
//   storetool dump FILE KEYLEN        every page: number, count, left child, items
//   storetool apply SCRIPT            run store calls, one per line, print outcomes
//
// Script calls (files are known by the name they were made or opened with;
// a word in double quotes may hold blanks, with \" \\ \xNN; # starts a
// comment):
//   makefile|openfile NAME RECLEN      makeindex|openindex NAME KEYLEN DUPS
//   close|flush NAME (either kind)     closefile|flushfile|closeindex|flushindex NAME
//   addrec NAME [TEXT]                 putrec NAME N [TEXT]  (TEXT from byte 0, zeros after)
//   getrec NAME N     deleterec NAME N     count NAME
//   addkey|deletekey NAME REC KEY      findkey|searchkey NAME KEY
//   next|prev NAME                     check NAME KEYLEN DUPS  (a closed index)
// Exit status: 0 script done, 2 a line that is not a valid call (the script
// stops there), 3 a fatal store error (RECSTORE.ERR written).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/store/fatal.h"
#include "common/store/index_check.h"
#include "common/store/int_codec.h"
#include "common/store/store.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tools/storetool_company.h"

namespace {

using store::Quoted;

constexpr int kExitSound = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

void PrintUsage() {
  std::cerr << "usage: storetool info FILE RECLEN\n"
               "       storetool check FILE KEYLEN DUPS\n"
               "       storetool checkcompany W\n"
               "       storetool dump FILE KEYLEN\n"
               "       storetool apply SCRIPT\n"
               "DUPS is 0 for unique keys, 1 when duplicates are allowed.\n";
}

std::optional<std::int32_t> ParseNumber(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

void PrintHeader(const store::RawStoreFile& file) {
  const store::RawHeader& h = file.header();
  std::cout << "header: first free " << h.first_free << ", free count " << h.free_count
            << ", root page " << h.root_page << ", record length " << h.record_length << "\n";
  std::cout << "file size " << file.file_size() << " bytes: " << file.record_count()
            << " whole records of " << file.record_length();
  if (file.trailing_bytes() != 0) std::cout << " and " << file.trailing_bytes() << " bytes over";
  std::cout << "\n";
}

void PrintRecordList(const char* title, const std::vector<std::int32_t>& records) {
  std::cout << title << " (" << records.size() << "):";
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::cout << (i % 10 == 0 ? "\n  " : " ") << records[i];
  }
  std::cout << "\n";
}

int Info(const std::string& name, std::int32_t record_length) {
  std::string error;
  std::optional<store::RawStoreFile> file = store::RawStoreFile::Load(name, record_length, &error);
  if (!file) {
    std::cout << error << "\n";
    return kExitProblems;
  }
  PrintHeader(*file);
  bool sound = file->trailing_bytes() == 0;
  if (file->header().record_length != record_length) {
    std::cout << "problem: the header's record length differs from " << record_length << "\n";
    sound = false;
  }
  store::FreeListWalk free_list = store::WalkFreeList(*file);
  std::cout << "records in use: "
            << file->record_count() - 1 - static_cast<std::int64_t>(free_list.records.size())
            << "\n";
  PrintRecordList("free list", free_list.records);
  for (const std::string& problem : free_list.problems) std::cout << "problem: " << problem << "\n";
  return sound && free_list.problems.empty() ? kExitSound : kExitProblems;
}

int Check(const std::string& name, int key_length, bool duplicates) {
  store::IndexCheckReport report = store::CheckIndexFile(name, key_length, duplicates);
  for (const std::string& problem : report.problems) std::cout << "problem: " << problem << "\n";
  if (report.problems.empty()) {
    std::cout << "sound: " << report.key_count << " keys, " << report.tree_pages
              << " pages in a tree of depth " << report.depth << ", " << report.free_pages
              << " free pages\n";
    return kExitSound;
  }
  std::cout << report.problems.size() << " problem(s) in " << name << "\n";
  return kExitProblems;
}

int CheckCompany(const std::string& work_file) {
  const storetool::CompanyCheckReport report = storetool::CheckCompanyFiles(work_file);
  for (const std::string& problem : report.problems) std::cout << "problem: " << problem << "\n";
  if (!report.problems.empty()) {
    std::cout << report.problems.size() << " problem(s) in the files of " << work_file << "\n";
    return kExitProblems;
  }
  std::cout << "sound: " << report.employees << " employees, each once in both indexes; "
            << report.free_records << " free records\n";
  return kExitSound;
}

int Dump(const std::string& name, int key_length) {
  if (key_length < 1 || key_length > store::kMaxKeyLen) {
    std::cout << "key length " << key_length << " is outside 1 to " << store::kMaxKeyLen << "\n";
    return kExitUsage;
  }
  std::string error;
  std::optional<store::RawStoreFile> file =
      store::RawStoreFile::Load(name, store::PageSize(key_length), &error);
  if (!file) {
    std::cout << error << "\n";
    return kExitProblems;
  }
  PrintHeader(*file);
  store::FreeListWalk free_list = store::WalkFreeList(*file);
  for (const std::string& problem : free_list.problems) std::cout << "problem: " << problem << "\n";
  const std::set<std::int32_t> free_pages(free_list.records.begin(), free_list.records.end());
  for (std::int32_t page = 1; page < file->record_count(); ++page) {
    if (free_pages.count(page) != 0) {
      const std::int32_t link = store::GetInt32(file->Record(page));
      std::cout << "page " << page << ": free, link " << link << "\n";
      continue;
    }
    store::RawPage raw = store::ReadRawPage(*file, key_length, page);
    std::cout << "page " << page << ": count " << int(raw.item_count);
    if (raw.item_count > store::kPageItems) std::cout << " (more than " << store::kPageItems << ")";
    std::cout << ", left child " << raw.left_child << "\n";
    for (std::size_t i = 0; i < raw.items.size(); ++i) {
      const store::RawItem& item = raw.items[i];
      std::cout << "  " << i + 1 << ": record " << item.record_number << ", child "
                << item.child_page << ", key " << Quoted(item.key);
      if (item.key_length_byte > key_length) {
        std::cout << " (length byte " << int(item.key_length_byte) << ")";
      }
      std::cout << "\n";
    }
  }
  return kExitSound;
}

// ---- apply ---------------------------------------------------------------

constexpr int kExitFatal = 3;

// Splits a script line into words. A word in double quotes may hold blanks;
// inside it \" \\ and \xNN stand for a quote, a backslash and any byte. A #
// outside quotes starts a comment. False (with *error) on a broken quote.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          word += d;
          continue;
        }
        if (i >= line.size()) break;
        char e = line[i++];
        if (e == 'x') {
          unsigned value = 0;
          if (i + 2 > line.size() ||
              std::from_chars(line.data() + i, line.data() + i + 2, value, 16).ptr !=
                  line.data() + i + 2) {
            *error = "\\x needs two hex digits";
            return false;
          }
          word += static_cast<char>(value);
          i += 2;
        } else if (e == '"' || e == '\\') {
          word += e;
        } else {
          *error = std::string("unknown escape \\") + e;
          return false;
        }
      }
      if (!closed) {
        *error = "missing closing quote";
        return false;
      }
      words->push_back(std::move(word));
    } else {
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      words->emplace_back(line.substr(start, i - start));
    }
  }
  return true;
}

// One open file of the script, data file or index, known by its name.
struct Handle {
  bool is_index = false;
  store::DataFile data;
  store::IndexFile index;
};

class ScriptRunner {
 public:
  // Runs one line; false (with *error) when the line is not a valid call,
  // which ends the script.
  bool RunLine(const std::vector<std::string>& words, std::string* error);
  void ReportUnclosed() const;

 private:
  using Words = std::vector<std::string>;

  Handle* Find(const std::string& name, std::string* error) {
    auto it = handles_.find(name);
    if (it == handles_.end()) {
      *error = name + " is not open";
      return nullptr;
    }
    return it->second.get();
  }
  Handle* NewHandle(const std::string& name, bool is_index, std::string* error) {
    if (handles_.count(name) != 0) {
      *error = name + " is already open";
      return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->is_index = is_index;
    Handle* raw = handle.get();
    handles_[name] = std::move(handle);
    return raw;
  }
  Handle* FindKind(const std::string& name, bool is_index, std::string* error) {
    Handle* handle = Find(name, error);
    if (handle != nullptr && handle->is_index != is_index) {
      *error = name + (is_index ? " is a data file, not an index" : " is an index, not a data file");
      return nullptr;
    }
    return handle;
  }

  // A record of the file's length: the text from byte 0, zeros after it.
  static std::vector<std::uint8_t> RecordOf(const store::DataFile& file, const std::string& text) {
    std::vector<std::uint8_t> record(file.record_length, 0);
    std::memcpy(record.data(), text.data(), std::min(text.size(), record.size()));
    return record;
  }

  static std::string Outcome() { return store::StoreOk ? "ok" : "not ok"; }

  std::map<std::string, std::unique_ptr<Handle>> handles_;
};

// Parses the words of a call against its shape: 'n' a name, 'i' a number,
// 't' a text or key; a trailing '?' makes the last word optional.
bool Shape(const std::vector<std::string>& words, std::string_view shape,
           std::vector<std::int32_t>* numbers, std::string* error) {
  const bool last_optional = !shape.empty() && shape.back() == '?';
  if (last_optional) shape.remove_suffix(1);
  const std::size_t given = words.size() - 1;
  if (given != shape.size() && !(last_optional && given + 1 == shape.size())) {
    *error = words[0] + " takes " + std::to_string(shape.size()) + " argument(s)";
    return false;
  }
  for (std::size_t i = 0; i < given; ++i) {
    if (shape[i] != 'i') continue;
    std::optional<std::int32_t> value = ParseNumber(words[i + 1]);
    if (!value) {
      *error = "\"" + words[i + 1] + "\" is not a number";
      return false;
    }
    numbers->push_back(*value);
  }
  return true;
}

bool ScriptRunner::RunLine(const Words& words, std::string* error) {
  const std::string& op = words[0];
  std::vector<std::int32_t> n;
  std::string echo = op;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const bool is_text = op == "addrec" || op == "putrec" ? i >= (op == "putrec" ? 3u : 2u)
                        : (op == "addkey" || op == "deletekey") ? i == 3
                        : (op == "findkey" || op == "searchkey") ? i == 2
                                                                 : false;
    echo += " " + (is_text ? Quoted(words[i]) : words[i]);
  }
  auto print = [&](const std::string& outcome) { std::cout << echo << " -> " << outcome << "\n"; };
  auto entry = [](std::int32_t record_number, const std::string& key) {
    return " record " + std::to_string(record_number) + " key " + Quoted(key);
  };

  if (op == "makefile" || op == "openfile") {
    if (!Shape(words, "ni", &n, error)) return false;
    Handle* h = NewHandle(words[1], false, error);
    if (h == nullptr) return false;
    if (op == "makefile") {
      store::MakeFile(h->data, words[1], n[0]);
    } else {
      store::OpenFile(h->data, words[1], n[0]);
    }
    print(store::StoreOk ? "ok" : "not ok (error " + std::to_string(store::StoreErrorCode) + ")");
    if (!store::StoreOk) handles_.erase(words[1]);
  } else if (op == "makeindex" || op == "openindex") {
    if (!Shape(words, "nii", &n, error)) return false;
    Handle* h = NewHandle(words[1], true, error);
    if (h == nullptr) return false;
    if (op == "makeindex") {
      store::MakeIndex(h->index, words[1], n[0], n[1]);
    } else {
      store::OpenIndex(h->index, words[1], n[0], n[1]);
    }
    print(store::StoreOk ? "ok" : "not ok (error " + std::to_string(store::StoreErrorCode) + ")");
    if (!store::StoreOk) handles_.erase(words[1]);
  } else if (op == "close" || op == "closefile" || op == "closeindex" || op == "flush" ||
             op == "flushfile" || op == "flushindex") {
    if (!Shape(words, "n", &n, error)) return false;
    Handle* h = op == "close" || op == "flush" ? Find(words[1], error)
                                               : FindKind(words[1], op.ends_with("index"), error);
    if (h == nullptr) return false;
    const bool closing = op.starts_with("close");
    if (h->is_index) {
      closing ? store::CloseIndex(h->index) : store::FlushIndex(h->index);
    } else {
      closing ? store::CloseFile(h->data) : store::FlushFile(h->data);
    }
    print(Outcome());
    if (closing) handles_.erase(words[1]);
  } else if (op == "addrec") {
    if (!Shape(words, "nt?", &n, error)) return false;
    Handle* h = FindKind(words[1], false, error);
    if (h == nullptr) return false;
    std::vector<std::uint8_t> record = RecordOf(h->data, words.size() > 2 ? words[2] : "");
    std::int32_t record_number = 0;
    store::AddRec(h->data, record_number, record.data());
    print(Outcome() + " record " + std::to_string(record_number));
  } else if (op == "putrec") {
    if (!Shape(words, "nit?", &n, error)) return false;
    Handle* h = FindKind(words[1], false, error);
    if (h == nullptr) return false;
    std::vector<std::uint8_t> record = RecordOf(h->data, words.size() > 3 ? words[3] : "");
    store::PutRec(h->data, n[0], record.data());
    print(Outcome());
  } else if (op == "deleterec") {
    if (!Shape(words, "ni", &n, error)) return false;
    Handle* h = FindKind(words[1], false, error);
    if (h == nullptr) return false;
    store::DeleteRec(h->data, n[0]);
    print(Outcome());
  } else if (op == "getrec") {
    if (!Shape(words, "ni", &n, error)) return false;
    Handle* h = FindKind(words[1], false, error);
    if (h == nullptr) return false;
    std::vector<std::uint8_t> record(h->data.record_length, 0);
    store::GetRec(h->data, n[0], record.data());
    std::size_t used = record.size();
    while (used > 0 && record[used - 1] == 0) --used;  // zero fill is not shown
    print(Outcome() + " " +
          Quoted(std::string_view(reinterpret_cast<const char*>(record.data()), used)));
  } else if (op == "count") {
    if (!Shape(words, "n", &n, error)) return false;
    Handle* h = FindKind(words[1], false, error);
    if (h == nullptr) return false;
    print("records " + std::to_string(store::FileRecCount(h->data)) + ", in use " +
          std::to_string(store::UsedRecCount(h->data)));
  } else if (op == "addkey" || op == "deletekey") {
    if (!Shape(words, "nit", &n, error)) return false;
    Handle* h = FindKind(words[1], true, error);
    if (h == nullptr) return false;
    std::int32_t record_number = n[0];
    std::string key = words[3];
    if (op == "addkey") {
      store::AddKey(h->index, record_number, key);
    } else {
      store::DeleteKey(h->index, record_number, key);
    }
    print(Outcome() + entry(record_number, key));
  } else if (op == "findkey" || op == "searchkey") {
    if (!Shape(words, "nt", &n, error)) return false;
    Handle* h = FindKind(words[1], true, error);
    if (h == nullptr) return false;
    std::int32_t record_number = 0;
    std::string key = words[2];
    if (op == "findkey") {
      store::FindKey(h->index, record_number, key);
    } else {
      store::SearchKey(h->index, record_number, key);
    }
    print(Outcome() + entry(record_number, key));
  } else if (op == "next" || op == "prev" || op == "nextkey" || op == "prevkey") {
    if (!Shape(words, "n", &n, error)) return false;
    Handle* h = FindKind(words[1], true, error);
    if (h == nullptr) return false;
    std::int32_t record_number = 0;
    std::string key;
    if (op.starts_with("next")) {
      store::NextKey(h->index, record_number, key);
    } else {
      store::PrevKey(h->index, record_number, key);
    }
    print(store::StoreOk ? "ok" + entry(record_number, key) : "not ok");
  } else if (op == "check") {
    // The raw check reads the disk, which lags behind an open index's cache.
    if (!Shape(words, "nii", &n, error)) return false;
    if (handles_.count(words[1]) != 0) {
      *error = words[1] + " must be closed before it is checked";
      return false;
    }
    store::IndexCheckReport report = store::CheckIndexFile(words[1], n[0], n[1] != 0);
    if (report.problems.empty()) {
      print("sound, " + std::to_string(report.key_count) + " keys, depth " +
            std::to_string(report.depth) + ", " + std::to_string(report.tree_pages) +
            " pages, " + std::to_string(report.free_pages) + " free");
    } else {
      print(std::to_string(report.problems.size()) + " problem(s)");
      for (const std::string& problem : report.problems) std::cout << "  " << problem << "\n";
    }
  } else {
    *error = "unknown call " + op;
    return false;
  }
  return true;
}

void ScriptRunner::ReportUnclosed() const {
  for (const auto& [name, handle] : handles_) {
    std::cout << name << " left open: nothing more is written to it\n";
  }
}

int Apply(const std::string& script_name) {
  std::optional<std::vector<std::string>> lines = platform::ReadTextLines(script_name);
  if (!lines) {
    std::cerr << "storetool: cannot read " << script_name << "\n";
    return kExitUsage;
  }
  platform::InstallBackend(platform::MakeBatchBackend());
  store::InitStore();
  // A script that died must not look like one that ran.
  store::UseBatchFatalReport("storetool", kExitFatal);
  ScriptRunner runner;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    std::vector<std::string> words;
    std::string error;
    bool ok = SplitWords((*lines)[i], &words, &error);
    if (ok && words.empty()) continue;
    if (ok) ok = runner.RunLine(words, &error);
    if (!ok) {
      std::cout.flush();
      std::cerr << script_name << ":" << i + 1 << ": " << error << "\n";
      runner.ReportUnclosed();
      return kExitUsage;
    }
  }
  runner.ReportUnclosed();
  return kExitSound;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto number = [&](std::size_t i) { return ParseNumber(args[i]); };
  if (args.size() == 3 && args[0] == "info" && number(2)) return Info(args[1], *number(2));
  if (args.size() == 4 && args[0] == "check" && number(2) && number(3)) {
    return Check(args[1], *number(2), *number(3) != 0);
  }
  if (args.size() == 2 && args[0] == "checkcompany") return CheckCompany(args[1]);
  if (args.size() == 3 && args[0] == "dump" && number(2)) return Dump(args[1], *number(2));
  if (args.size() == 2 && args[0] == "apply") return Apply(args[1]);
  PrintUsage();
  return kExitUsage;
}
