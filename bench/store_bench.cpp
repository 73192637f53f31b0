// store_bench: the record store's B-tree indexes against SQLite on one
// workload, at 50,000 and at 500,000 entries. A unique index of N
// five-character keys and a duplicate index of N entries with 25-character
// keys (ten records per key), both filled in random order; every key looked
// up; both walked forwards; half of each deleted; then closed (the store) or
// committed (SQLite, one transaction, synchronous=OFF, a page cache of 64 MB,
// as large as both files, each index a WITHOUT ROWID table keyed like the
// store's entries). Prints milliseconds per line and the ratio
// store / SQLite (below 1: the store is faster).
//
//   store_bench [--repeat N] [--dir DIRECTORY] [--size N]
//     best of N runs (default 3); --size runs one size only
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/store/store.h"

namespace {

constexpr int kSizes[] = {50000, 500000};
constexpr int kUniqueKeyLength = 5;
constexpr int kDuplicateKeyLength = 25;
constexpr int kRecordsPerDuplicateKey = 10;

struct Entry {
  std::string key;
  std::int32_t record_number;
};

struct Workload {
  std::vector<Entry> unique;      // insertion order
  std::vector<Entry> duplicates;  // insertion order
  std::vector<Entry> unique_lookups;
  std::vector<Entry> duplicate_lookups;
  std::vector<Entry> unique_deletions;     // half of the entries
  std::vector<Entry> duplicate_deletions;  // half of the entries
};

std::string RandomText(std::mt19937& rng, int length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> pick(0, 35);
  std::string text;
  for (int i = 0; i < length; ++i) text += kAlphabet[pick(rng)];
  return text;
}

Workload MakeWorkload(int entries) {
  std::mt19937 rng(20261212);
  Workload w;
  std::vector<std::string> keys;
  {
    std::vector<std::string> all;
    while (static_cast<int>(all.size()) < entries * 11 / 10) all.push_back(RandomText(rng, kUniqueKeyLength));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(entries);
    keys = std::move(all);
  }
  for (int i = 0; i < entries; ++i) w.unique.push_back({keys[static_cast<std::size_t>(i)], i + 1});

  // Name-like keys: a last-name part of 15 and a first-name part of 10.
  const int distinct = entries / kRecordsPerDuplicateKey;
  std::vector<std::string> names;
  for (int i = 0; i < distinct; ++i) {
    std::string last = RandomText(rng, 4 + i % 8);
    last.resize(15, ' ');
    std::string first = RandomText(rng, 3 + i % 5);
    first.resize(10, ' ');
    names.push_back(last + first);
  }
  std::vector<std::int32_t> record_numbers(entries);
  for (int i = 0; i < entries; ++i) record_numbers[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(record_numbers.begin(), record_numbers.end(), rng);
  for (int i = 0; i < entries; ++i) {
    w.duplicates.push_back({names[static_cast<std::size_t>(i % distinct)],
                            record_numbers[static_cast<std::size_t>(i)]});
  }
  std::shuffle(w.duplicates.begin(), w.duplicates.end(), rng);

  w.unique_lookups = w.unique;
  std::shuffle(w.unique_lookups.begin(), w.unique_lookups.end(), rng);
  w.duplicate_lookups = w.duplicates;
  std::shuffle(w.duplicate_lookups.begin(), w.duplicate_lookups.end(), rng);
  w.unique_deletions.assign(w.unique_lookups.begin(), w.unique_lookups.begin() + entries / 2);
  w.duplicate_deletions.assign(w.duplicate_lookups.begin(),
                               w.duplicate_lookups.begin() + entries / 2);
  return w;
}

// The timed lines, in the order they run.
enum Line {
  kBuildUnique, kBuildDuplicates, kLookUpUnique, kLookUpDuplicates, kWalkUnique,
  kWalkDuplicates, kDeleteUnique, kDeleteDuplicates, kClose, kLineCount
};
const char* const kLineNames[kLineCount] = {
    "build unique index (N x 5)",       "build duplicate index (N x 25)",
    "look up every unique key",         "look up every duplicate key",
    "walk the unique index",            "walk the duplicate index",
    "delete half of the unique",        "delete half of the duplicates",
    "close / commit"};

using Timings = std::vector<double>;  // milliseconds per line

double TimeMs(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- the record store ------------------------------------------------------

Timings RunStore(const Workload& w, const std::string& directory) {
  const std::string unique_name = directory + "/BENCH.IXC";
  const std::string duplicate_name = directory + "/BENCH.IXN";
  store::IndexFile unique;
  store::IndexFile duplicates;
  store::MakeIndex(unique, unique_name, kUniqueKeyLength, 0);
  store::MakeIndex(duplicates, duplicate_name, kDuplicateKeyLength, 1);
  Timings t(kLineCount);
  std::string key;
  std::int32_t record_number = 0;
  long found = 0;

  t[kBuildUnique] = TimeMs([&] {
    for (const Entry& e : w.unique) {
      key = e.key;
      store::AddKey(unique, e.record_number, key);
    }
  });
  t[kBuildDuplicates] = TimeMs([&] {
    for (const Entry& e : w.duplicates) {
      key = e.key;
      store::AddKey(duplicates, e.record_number, key);
    }
  });
  t[kLookUpUnique] = TimeMs([&] {
    for (const Entry& e : w.unique_lookups) {
      key = e.key;
      store::FindKey(unique, record_number, key);
      found += store::StoreOk && record_number == e.record_number;
    }
  });
  t[kLookUpDuplicates] = TimeMs([&] {
    for (const Entry& e : w.duplicate_lookups) {
      key = e.key;
      store::FindKey(duplicates, record_number, key);
      found += store::StoreOk;
    }
  });
  if (found != 2L * static_cast<long>(w.unique.size())) Die("the store did not find every key");
  long walked = 0;
  for (store::IndexFile* index : {&unique, &duplicates}) {
    t[index == &unique ? kWalkUnique : kWalkDuplicates] = TimeMs([&] {
      // From the first entry: no key is less than the empty one.
      std::string walk_key;
      store::SearchKey(*index, record_number, walk_key);
      while (store::StoreOk) {
        ++walked;
        store::NextKey(*index, record_number, walk_key);
      }
    });
  }
  if (walked != 2L * static_cast<long>(w.unique.size())) Die("the store's walk missed entries");
  t[kDeleteUnique] = TimeMs([&] {
    for (const Entry& e : w.unique_deletions) {
      key = e.key;
      record_number = e.record_number;
      store::DeleteKey(unique, record_number, key);
      if (!store::StoreOk) Die("the store could not delete a unique key");
    }
  });
  t[kDeleteDuplicates] = TimeMs([&] {
    for (const Entry& e : w.duplicate_deletions) {
      key = e.key;
      record_number = e.record_number;
      store::DeleteKey(duplicates, record_number, key);
      if (!store::StoreOk) Die("the store could not delete a duplicate entry");
    }
  });
  t[kClose] = TimeMs([&] {
    store::CloseIndex(unique);
    store::CloseIndex(duplicates);
  });
  std::remove(unique_name.c_str());
  std::remove(duplicate_name.c_str());
  return t;
}

// ---- SQLite ------------------------------------------------------------------

class Sqlite {
 public:
  explicit Sqlite(const std::string& path) : path_(path) {
    std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) Die("cannot open " + path_);
  }
  ~Sqlite() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
    std::remove(path_.c_str());
  }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error != nullptr ? error : "?";
      sqlite3_free(error);
      Die(std::string(sql) + ": " + text);
    }
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      Die(std::string(sql) + ": " + sqlite3_errmsg(db_));
    }
    statements_.push_back(statement);
    return statement;
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

void BindKey(sqlite3_stmt* s, const std::string& key) {
  sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Runs a statement that returns no rows; false when it failed.
bool Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE;
}

Timings RunSqlite(const Workload& w, const std::string& directory) {
  Sqlite db(directory + "/bench.sqlite");
  db.Exec("PRAGMA synchronous=OFF");
  db.Exec("PRAGMA cache_size=-65536");  // 64 MB: both tables stay in memory
  db.Exec("CREATE TABLE u(key BLOB PRIMARY KEY, rec INTEGER) WITHOUT ROWID");
  db.Exec("CREATE TABLE d(key BLOB, rec INTEGER, PRIMARY KEY(key, rec)) WITHOUT ROWID");
  db.Exec("BEGIN");
  sqlite3_stmt* insert_u = db.Prepare("INSERT INTO u(key, rec) VALUES(?1, ?2)");
  sqlite3_stmt* insert_d = db.Prepare("INSERT INTO d(key, rec) VALUES(?1, ?2)");
  sqlite3_stmt* find_u = db.Prepare("SELECT rec FROM u WHERE key = ?1");
  sqlite3_stmt* find_d = db.Prepare("SELECT rec FROM d WHERE key = ?1 ORDER BY rec LIMIT 1");
  sqlite3_stmt* walk_u = db.Prepare("SELECT key, rec FROM u ORDER BY key");
  sqlite3_stmt* walk_d = db.Prepare("SELECT key, rec FROM d ORDER BY key, rec");
  sqlite3_stmt* delete_u = db.Prepare("DELETE FROM u WHERE key = ?1");
  sqlite3_stmt* delete_d = db.Prepare("DELETE FROM d WHERE key = ?1 AND rec = ?2");
  Timings t(kLineCount);
  long found = 0;

  auto insert = [&](sqlite3_stmt* s, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      BindKey(s, e.key);
      sqlite3_bind_int(s, 2, e.record_number);
      if (!Step(s)) Die("SQLite insert failed");
    }
  };
  t[kBuildUnique] = TimeMs([&] { insert(insert_u, w.unique); });
  t[kBuildDuplicates] = TimeMs([&] { insert(insert_d, w.duplicates); });
  auto look_up = [&](sqlite3_stmt* s, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      BindKey(s, e.key);
      if (sqlite3_step(s) == SQLITE_ROW) found += sqlite3_column_int(s, 0) > 0;
      sqlite3_reset(s);
    }
  };
  t[kLookUpUnique] = TimeMs([&] { look_up(find_u, w.unique_lookups); });
  t[kLookUpDuplicates] = TimeMs([&] { look_up(find_d, w.duplicate_lookups); });
  if (found != 2L * static_cast<long>(w.unique.size())) Die("SQLite did not find every key");
  long walked = 0;
  auto walk = [&](sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      // Read the row as the store's caller receives it.
      walked += sqlite3_column_bytes(s, 0) > 0 && sqlite3_column_int(s, 1) > 0;
    }
    sqlite3_reset(s);
  };
  t[kWalkUnique] = TimeMs([&] { walk(walk_u); });
  t[kWalkDuplicates] = TimeMs([&] { walk(walk_d); });
  if (walked != 2L * static_cast<long>(w.unique.size())) Die("SQLite's walk missed rows");
  t[kDeleteUnique] = TimeMs([&] {
    for (const Entry& e : w.unique_deletions) {
      BindKey(delete_u, e.key);
      if (!Step(delete_u)) Die("SQLite delete failed");
    }
  });
  t[kDeleteDuplicates] = TimeMs([&] {
    for (const Entry& e : w.duplicate_deletions) {
      BindKey(delete_d, e.key);
      sqlite3_bind_int(delete_d, 2, e.record_number);
      if (!Step(delete_d)) Die("SQLite delete failed");
    }
  });
  t[kClose] = TimeMs([&] { db.Exec("COMMIT"); });
  return t;
}

void Report(int entries, int repeat, const Timings& store_ms, const Timings& sqlite_ms) {
  std::printf("\nN = %d\n%-38s %10s %10s %8s\n", entries, "line", "store ms", "SQLite ms",
              "ratio");
  double total_store = 0;
  double total_sqlite = 0;
  for (int i = 0; i < kLineCount; ++i) {
    std::printf("%-38s %10.2f %10.2f %8.2f\n", kLineNames[i], store_ms[i], sqlite_ms[i],
                store_ms[i] / sqlite_ms[i]);
    total_store += store_ms[i];
    total_sqlite += sqlite_ms[i];
  }
  std::printf("%-38s %10.2f %10.2f %8.2f\n", "total", total_store, total_sqlite,
              total_store / total_sqlite);
  std::printf("(best of %d runs; ratio = store / SQLite, below 1 the store is faster)\n", repeat);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  int only_size = 0;
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      directory = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      only_size = std::max(100, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: store_bench [--repeat N] [--dir DIRECTORY] [--size N]\n");
      return 2;
    }
  }
  std::string made_directory;
  if (directory.empty()) {
    char pattern[] = "/tmp/store_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) Die("cannot make a temporary directory");
    directory = made_directory = pattern;
  }

  store::InitStore();
  std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  if (only_size != 0) sizes = {only_size};
  for (int entries : sizes) {
    const Workload workload = MakeWorkload(entries);
    Timings best_store(kLineCount, 1e300);
    Timings best_sqlite(kLineCount, 1e300);
    for (int run = 0; run < repeat; ++run) {
      const Timings s = RunStore(workload, directory);
      const Timings q = RunSqlite(workload, directory);
      for (int i = 0; i < kLineCount; ++i) {
        best_store[i] = std::min(best_store[i], s[i]);
        best_sqlite[i] = std::min(best_sqlite[i], q[i]);
      }
    }
    Report(entries, repeat, best_store, best_sqlite);
  }
  if (!made_directory.empty()) rmdir(made_directory.c_str());
  return 0;
}
