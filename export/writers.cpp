#include "export/writers.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "common/replace_file.h"
#include "platform/os.h"

namespace kexport {
namespace {

namespace fs = std::filesystem;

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

std::string CsvValue(const Value& value) {
  return value.kind == ValueKind::kText ? CsvField(value.text) : FormatNumber(value.number, value.kind);
}

// SQLite identifiers are our own names; quoting them keeps any word safe.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

const char* SqlType(ValueKind kind) {
  switch (kind) {
    case ValueKind::kText: return "TEXT";
    case ValueKind::kInteger: return "INTEGER";
    default: return "REAL";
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
      return sqlite3_bind_text(statement, index, value.text.data(), static_cast<int>(value.text.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    case ValueKind::kInteger:
      return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value.number)) == SQLITE_OK;
    default:
      return sqlite3_bind_double(statement, index, RoundTo(value.number, Decimals(value.kind))) ==
             SQLITE_OK;
  }
}

bool WriteTable(sqlite3* db, const Table& table, std::string& error) {
  std::string create = "CREATE TABLE " + Quoted(table.name) + " (";
  std::string insert = "INSERT INTO " + Quoted(table.name) + " VALUES (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) {
      create += ", ";
      insert += ", ";
    }
    create += Quoted(table.columns[i].name) + " " + SqlType(table.columns[i].kind);
    insert += "?";
  }
  create += ")";
  insert += ")";
  if (!Execute(db, create, error)) return false;

  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, insert.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  Statement statement(raw);
  for (const std::vector<Value>& row : table.rows) {
    sqlite3_reset(statement.get());
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (!BindValue(statement.get(), static_cast<int>(i) + 1, row[i])) {
        error = sqlite3_errmsg(db);
        return false;
      }
    }
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
      error = sqlite3_errmsg(db);
      return false;
    }
  }
  return true;
}

bool FillDatabase(const std::string& temp_path, const CompanyData& data, std::string& error) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(temp_path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (opened != SQLITE_OK) {
    error = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
    return false;
  }
  if (!Execute(db.get(), "BEGIN", error)) return false;
  for (const Table& table : AllTables(data)) {
    if (!WriteTable(db.get(), table, error)) return false;
  }
  if (!Execute(db.get(), "COMMIT", error)) return false;
  if (sqlite3_close(db.release()) != SQLITE_OK) {
    error = "the database could not be closed";
    return false;
  }
  return true;
}

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvText(const Table& table) {
  std::string text;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) text += ',';
    text += CsvField(table.columns[i].name);
  }
  text += "\r\n";
  for (const std::vector<Value>& row : table.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      text += CsvValue(row[i]);
    }
    text += "\r\n";
  }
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

std::vector<Table> AllTables(const CompanyData& data) {
  return {EmployeesTable(data.employees),
          PeriodTable(data.employees),
          TotalsTable(data.employees, data.companions),
          W4Table(data.employees, data.companions),
          EmployerTable(data.employer),
          FederalTable(data.federal),
          StateTable(data.state),
          LocalTable(data.local),
          FederalW4Table(data.federal_w4),
          DeductionKindsTable(data.deduction_kinds)};
}

bool WriteCsvFiles(const CompanyData& data, const std::string& folder, std::string& error) {
  if (!MakeFolder(folder, error)) return false;
  const Table tables[] = {EmployeesTable(data.employees), PeriodTable(data.employees),
                          TotalsTable(data.employees, data.companions),
                          W4Table(data.employees, data.companions)};
  static_assert(std::size(tables) == std::size(kCsvFileNames));
  // All are written in full before any replaces its old file.
  std::vector<std::string> temp_paths;
  auto drop_temps = [&temp_paths] {
    for (const std::string& temp : temp_paths) ::unlink(temp.c_str());
  };
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    const std::string path = (fs::path(folder) / kCsvFileNames[i]).string();
    int number = 0;
    const std::string temp = common::WriteTempFileBeside(path, CsvText(tables[i]), number);
    if (temp.empty()) {
      drop_temps();
      error = ErrorWithNumber("cannot write " + path, number);
      return false;
    }
    temp_paths.push_back(temp);
  }
  for (std::size_t i = 0; i < temp_paths.size(); ++i) {
    const std::string path = (fs::path(folder) / kCsvFileNames[i]).string();
    const int number = common::CommitTempFile(temp_paths[i], path);
    if (number != 0) {
      for (std::size_t j = i + 1; j < temp_paths.size(); ++j) ::unlink(temp_paths[j].c_str());
      error = ErrorWithNumber("cannot write " + path, number);
      return false;
    }
  }
  return true;
}

bool WriteSqliteFile(const CompanyData& data, const std::string& path, std::string& error) {
  const fs::path parent = fs::path(path).parent_path();
  if (!MakeFolder(parent.string(), error)) return false;
  int number = 0;
  const std::string temp = common::MakeTempFileBeside(path, number);
  if (temp.empty()) {
    error = ErrorWithNumber("cannot create " + path, number);
    return false;
  }
  if (!FillDatabase(temp, data, error)) {
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    error = "cannot write " + path + ": " + error;
    return false;
  }
  number = common::CommitTempFile(temp, path);
  if (number != 0) {
    error = ErrorWithNumber("cannot write " + path, number);
    return false;
  }
  return true;
}

}  // namespace kexport
