#include "export/writers.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "common/output_files.h"
#include "common/replace_file.h"
#include "common/store/store.h"
#include "platform/files.h"
#include "platform/os.h"

namespace kexport {
namespace {

namespace fs = std::filesystem;

// A failed record transfer on write, as the error-text table numbers it.
constexpr int kWriteFault = 101;
constexpr std::size_t kOutputBuffer = 1 << 16;
constexpr char kJournalSuffix[] = "-journal";

bool MakeFolder(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create the folder " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

std::string ErrorWithNumber(const std::string& what, int number) {
  std::string text = platform::ErrorText(number);
  return what + ": " + (text.empty() ? "error " + std::to_string(number) : text);
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The temporary files of the writer running now. Every way out removes
// them: a failure, an exception (caught by the writer) and the store's
// fatal stop (through its hook) alike; what a kill leaves is removed by the
// next writer for the same destination (RemoveStaleTemporaries).
class Temporaries {
 public:
  Temporaries() : previous_hook_(store::StoreErrorHook) {
    current_ = this;
    store::StoreErrorHook = &Temporaries::OnFatal;
  }
  ~Temporaries() {
    RemoveAll();
    store::StoreErrorHook = previous_hook_;
    current_ = nullptr;
  }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // A new empty file beside `path`, kept until Commit; "" with `error`.
  std::string Make(const std::string& path, std::string& error) {
    RemoveStaleTemporaries(path);
    int number = 0;
    // Exports hold names, addresses and pay: readable by their owner only.
    const std::string temp = common::MakeTempFileBeside(
        path, std::to_string(platform::CurrentProcessId()) + "-", number, common::FileAccess::kOwnerOnly);
    if (temp.empty()) {
      error = ErrorWithNumber("cannot create " + path, number);
      return temp;
    }
    paths_.push_back(temp);
    return temp;
  }

  // Syncs `temp` and renames it over `path`; it is then no longer ours.
  bool Commit(const std::string& temp, const std::string& path, std::string& error) {
    const int number = common::CommitTempFile(temp, path);
    std::erase(paths_, temp);
    if (number != 0) {
      error = ErrorWithNumber("cannot write " + path, number);
      return false;
    }
    return true;
  }

 private:
  void RemoveAll() {
    for (const std::string& path : paths_) {
      RemoveFile(path);
      RemoveFile(path + kJournalSuffix);
    }
    paths_.clear();
  }
  static void OnFatal() {
    if (current_ == nullptr) return;
    current_->RemoveAll();
    if (current_->previous_hook_ != nullptr) current_->previous_hook_();
  }

  static inline Temporaries* current_ = nullptr;
  void (*previous_hook_)();
  std::vector<std::string> paths_;
};

// A file written through a large buffer; the first failure is kept.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      error_ = platform::PcErrorFromErrno(errno);
      return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
    return true;
  }
  void Write(std::string_view bytes) {
    if (error_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      error_ = kWriteFault;
  }
  // Closes the file; 0 or the first error.
  int Close() {
    if (file_ != nullptr && std::fclose(file_) != 0 && error_ == 0) error_ = kWriteFault;
    file_ = nullptr;
    return error_;
  }

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

void AppendCsvValue(std::string& out, const Value& value) {
  if (value.kind == ValueKind::kText) {
    // A spreadsheet must show text as text, never run it as a formula.
    AppendCsvField(out, common::CsvSafeText(value.text));
  } else {
    AppendNumber(out, value.number, value.kind);
  }
}

void AppendCsvRow(std::string& out, const Row& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvValue(out, row[i]);
  }
  out += "\r\n";
}

void AppendCsvHeader(std::string& out, const std::vector<Column>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, columns[i].name);
  }
  out += "\r\n";
}

// SQLite identifiers are our own names; quoting them keeps any word safe.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

const char* SqlType(ValueKind kind) {
  switch (kind) {
    case ValueKind::kText:
      return "TEXT";
    case ValueKind::kInteger:
      return "INTEGER";
    default:
      return "REAL";
  }
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool Execute(sqlite3* db, const std::string& sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

bool BindValue(sqlite3_stmt* statement, int index, const Value& value) {
  switch (value.kind) {
    case ValueKind::kText:
      // The row outlives the step that reads the text.
      return sqlite3_bind_text(statement, index, value.text.data(),
                               static_cast<int>(value.text.size()), SQLITE_STATIC) == SQLITE_OK;
    case ValueKind::kInteger:
      return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value.number)) ==
             SQLITE_OK;
    default:
      return sqlite3_bind_double(statement, index, RoundTo(value.number, Decimals(value.kind))) ==
             SQLITE_OK;
  }
}

// Creates the table and prepares its insert statement.
bool CreateTable(sqlite3* db, const std::string& name, const std::vector<Column>& columns,
                 Statement& insert, std::string& error) {
  std::string create = "CREATE TABLE " + Quoted(name) + " (";
  std::string sql = "INSERT INTO " + Quoted(name) + " VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      create += ", ";
      sql += ", ";
    }
    create += Quoted(columns[i].name) + " " + SqlType(columns[i].kind);
    sql += "?";
  }
  create += ")";
  sql += ")";
  if (!Execute(db, create, error)) return false;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  insert.reset(raw);
  return true;
}

bool InsertRow(sqlite3* db, sqlite3_stmt* insert, const Row& row, std::string& error) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (!BindValue(insert, static_cast<int>(i) + 1, row[i])) {
      error = sqlite3_errmsg(db);
      return false;
    }
  }
  const int stepped = sqlite3_step(insert);
  sqlite3_reset(insert);
  if (stepped != SQLITE_DONE) {
    error = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

bool FillDatabase(const std::string& temp_path, const CompanyData& data, std::string& error,
                  std::size_t& count) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(temp_path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) {
    error = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
    return false;
  }
  // A new file that is thrown away whole on any failure needs no journal;
  // it is synced once, before it is renamed into place.
  if (!Execute(db.get(), "PRAGMA journal_mode = OFF", error) ||
      !Execute(db.get(), "PRAGMA synchronous = OFF", error) || !Execute(db.get(), "BEGIN", error)) {
    return false;
  }
  Statement inserts[std::size(kEmployeeTables)];
  for (std::size_t t = 0; t < std::size(kEmployeeTables); ++t) {
    if (!CreateTable(db.get(), TableName(kEmployeeTables[t]), ColumnsOf(kEmployeeTables[t]),
                     inserts[t], error)) {
      return false;
    }
  }
  bool ok = true;
  Row row;
  data.for_each_employee([&](const payroll::EmployeeRecord& record) {
    ++count;
    for (std::size_t t = 0; ok && t < std::size(kEmployeeTables); ++t) {
      FillRow(kEmployeeTables[t], record, row);
      ok = InsertRow(db.get(), inserts[t].get(), row, error);
    }
  });
  if (!ok) return false;
  for (const Table& table : SingleRecordTables(data)) {
    Statement insert;
    if (!CreateTable(db.get(), table.name, table.columns, insert, error)) return false;
    for (const Row& single : table.rows) {
      if (!InsertRow(db.get(), insert.get(), single, error)) return false;
    }
  }
  for (Statement& insert : inserts) insert.reset();
  if (!Execute(db.get(), "COMMIT", error)) return false;
  if (sqlite3_close(db.release()) != SQLITE_OK) {
    error = "the database could not be closed";
    return false;
  }
  return true;
}

bool WriteCsvFilesOrThrow(const CompanyData& data, const std::string& folder, std::string& error,
                          std::size_t& count) {
  if (!MakeFolder(folder, error)) return false;
  Temporaries temporaries;
  constexpr std::size_t kFiles = std::size(kEmployeeTables);
  std::string paths[kFiles];
  std::string temps[kFiles];
  OutputFile files[kFiles];
  std::string line;
  for (std::size_t t = 0; t < kFiles; ++t) {
    paths[t] = (fs::path(folder) / kCsvFileNames[t]).string();
    temps[t] = temporaries.Make(paths[t], error);
    if (temps[t].empty()) return false;
    if (!files[t].Open(temps[t])) {
      error = ErrorWithNumber("cannot write " + paths[t], files[t].Close());
      return false;
    }
    line.clear();
    AppendCsvHeader(line, ColumnsOf(kEmployeeTables[t]));
    files[t].Write(line);
  }
  Row row;
  data.for_each_employee([&](const payroll::EmployeeRecord& record) {
    ++count;
    for (std::size_t t = 0; t < kFiles; ++t) {
      FillRow(kEmployeeTables[t], record, row);
      line.clear();
      AppendCsvRow(line, row);
      files[t].Write(line);
    }
  });
  // All three are written in full before any replaces its old file.
  for (std::size_t t = 0; t < kFiles; ++t) {
    const int number = files[t].Close();
    if (number != 0) {
      error = ErrorWithNumber("cannot write " + paths[t], number);
      return false;
    }
  }
  for (std::size_t t = 0; t < kFiles; ++t) {
    if (!temporaries.Commit(temps[t], paths[t], error)) return false;
  }
  return true;
}

bool WriteSqliteFileOrThrow(const CompanyData& data, const std::string& path, std::string& error,
                            std::size_t& count) {
  if (!MakeFolder(fs::path(path).parent_path().string(), error)) return false;
  Temporaries temporaries;
  const std::string temp = temporaries.Make(path, error);
  if (temp.empty()) return false;
  if (!FillDatabase(temp, data, error, count)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return temporaries.Commit(temp, path, error);
}

// Whether `name` is one of ours for `base`: base + "." + digits + "-" + six
// letters or digits (mkstemp's), perhaps with SQLite's journal suffix.
// Returns the maker's process id, or 0.
int MakerOf(std::string_view name, std::string_view base) {
  if (name.size() < base.size() + 1 || name.substr(0, base.size()) != base ||
      name[base.size()] != '.')
    return 0;
  std::string_view rest = name.substr(base.size() + 1);
  if (rest.ends_with(kJournalSuffix)) rest.remove_suffix(std::size(kJournalSuffix) - 1);
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() != dash + 7) return 0;
  int pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    pid = pid * 10 + (rest[i] - '0');
  }
  for (std::size_t i = dash + 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  }
  return pid;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
  const fs::path destination(path);
  const std::string base = destination.filename().string();
  const fs::path folder =
      destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int pid = MakerOf(name, base);
    if (pid != 0 && pid != platform::CurrentProcessId() && !platform::OtherProcessIsAlive(pid))
      stale.push_back(it->path());
  }
  for (const fs::path& file : stale) fs::remove(file, ec);
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

std::string CsvText(const Table& table) {
  std::string text;
  AppendCsvHeader(text, table.columns);
  for (const Row& row : table.rows) AppendCsvRow(text, row);
  return text;
}

std::vector<std::string> ExistingCsvFiles(const std::string& folder) {
  std::vector<std::string> existing;
  for (const char* name : kCsvFileNames) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / name, ec)) existing.push_back(name);
  }
  return existing;
}

bool WriteCsvFiles(const CompanyData& data, const std::string& folder, std::string& error,
                   std::size_t* employee_count) {
  std::size_t count = 0;
  if (employee_count != nullptr) *employee_count = 0;
  try {
    const bool ok = WriteCsvFilesOrThrow(data, folder, error, count);
    if (employee_count != nullptr) *employee_count = count;
    return ok;
  } catch (const std::bad_alloc&) {
    error = "cannot write the CSV files in " + folder + ": out of memory";
    return false;
  }
}

bool WriteSqliteFile(const CompanyData& data, const std::string& path, std::string& error,
                     std::size_t* employee_count) {
  std::size_t count = 0;
  if (employee_count != nullptr) *employee_count = 0;
  try {
    const bool ok = WriteSqliteFileOrThrow(data, path, error, count);
    if (employee_count != nullptr) *employee_count = count;
    return ok;
  } catch (const std::bad_alloc&) {
    error = "cannot write " + path + ": out of memory";
    return false;
  }
}

}  // namespace kexport
