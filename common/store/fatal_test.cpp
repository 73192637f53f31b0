// Fatal store errors end the process, so each runs as a death test (or, for
// the fuzz run, a forked child); the report, and the screen as a hook saw
// it, are read back from the test's directory.
#include "common/store/fatal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "common/store/store_test_fixture.h"
#include "platform/console.h"
#include "tests/support/fatal_expected.h"

namespace store {
namespace {

using ::testing::ExitedWithCode;

using FatalTest = StoreTest;

constexpr int kIndexPage = 845;  // page size for key length 5

std::string Key(int i) {
  char text[8];
  std::snprintf(text, sizeof text, "K%02d", i);
  return text;
}

// 61 keys: leaf pages 1 (K01..K30) and 2 (K32..K61), root page 3 (K31).
void MakeSmallIndex(const std::string& name) {
  IndexFile index;
  MakeIndex(index, name, 5, 0);
  for (int i = 1; i <= 61; ++i) {
    std::string key = Key(i);
    AddKey(index, i, key);
  }
  CloseIndex(index);
}

void MakeDataFile(const std::string& name, int records) {
  DataFile file;
  MakeFile(file, name, 20);
  const std::vector<std::uint8_t> record(20, 0);
  for (int i = 0; i < records; ++i) {
    std::int32_t number = 0;
    AddRec(file, number, record.data());
  }
  CloseFile(file);
}

// Opens an index and uses it the way the payroll module does.
void UseIndex(const std::string& name) {
  IndexFile index;
  OpenIndex(index, name, 5, 0);
  std::string key = "K50";
  std::int32_t record_number = 0;
  FindKey(index, record_number, key);
  for (int i = 0; i < 200; ++i) NextKey(index, record_number, key);
  key = "K77";
  AddKey(index, 77, key);
  key = "K10";
  DeleteKey(index, record_number, key);
  CloseIndex(index);
}

void PutInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
  }
}

std::vector<std::uint8_t> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Patch(const std::string& name, void (*change)(std::vector<std::uint8_t>&)) {
  std::vector<std::uint8_t> bytes = ReadAll(name);
  change(bytes);
  WriteAll(name, bytes);
}

const std::string kOccurred = "Error occured in procedure/function ";
const std::string kResultOf = "As a result from a call to ";

struct ReportCase {
  const char* label;
  void (*provoke)();
  std::vector<std::string> body;  // the report after its time stamp line
};

const ReportCase kReportCases[] = {
    {"PutRec from CloseFile from CloseIndex",
     [] {
       IndexFile index;
       MakeIndex(index, "T.IXN", 5, 0);
       const int read_only = ::open("T.IXN", O_RDONLY);
       ::dup2(read_only, index.file.fd);
       CloseIndex(index);
     },
     {"", "Error 101: Disk write error", "", "File: T.IXN", "Record: 0", "", kOccurred + "PutRec",
      kResultOf + "CloseIndex"}},
    {"GetRec from AddRec",
     [] {
       DataFile file;
       MakeFile(file, "G.DAT", 20);
       const std::vector<std::uint8_t> record(20, 0);
       std::int32_t number = 0;
       for (int i = 0; i < 3; ++i) AddRec(file, number, record.data());
       DeleteRec(file, 3);
       ::truncate("G.DAT", 40);  // record 3 is gone from under the free list
       AddRec(file, number, record.data());
     },
     {"", "Error 100: Disk read error", "", "File: G.DAT", "Record: 3", "", kOccurred + "GetRec"}},
    {"GetRec at the record count",
     [] {
       MakeDataFile("C.DAT", 2);
       DataFile file;
       OpenFile(file, "C.DAT", 20);
       std::vector<std::uint8_t> buffer(20);
       GetRec(file, FileRecCount(file), buffer.data());
     },
     {"", "Error 100: Disk read error", "", "File: C.DAT", "Record: 3", "", kOccurred + "GetRec"}},
    {"index made again under a handle that has read it",
     [] {
       MakeSmallIndex("R.IXC");
       IndexFile index;
       OpenIndex(index, "R.IXC", 5, 0);
       std::string key = Key(1);
       std::int32_t number = 0;
       FindKey(index, number, key);  // pages read from the file
       FlushIndex(index);            // and dropped from the cache
       IndexFile again;
       MakeIndex(again, "R.IXC", 5, 0);  // the file is now its header alone
       key = Key(1);
       FindKey(index, number, key);  // the root is gone from under the handle
     },
     {"", "Error 100: Disk read error", "", "File: R.IXC", "Record: 3", "", kOccurred + "GetRec"}},
    {"PutRec on a full disk",
     [] {
       std::signal(SIGXFSZ, SIG_IGN);
       const rlimit limit{1000, 1000};
       ::setrlimit(RLIMIT_FSIZE, &limit);
       DataFile file;
       MakeFile(file, "FULL.DAT", 20);
       const std::vector<std::uint8_t> record(20, 0);
       PutRec(file, 60, record.data());
     },
     {"", "Error 101: Disk write error", "", "File: FULL.DAT", "Record: 60", "",
      kOccurred + "PutRec"}},
    {"GetRec that the system refuses",
     [] {
       MakeDataFile("W.DAT", 2);
       DataFile file;
       OpenFile(file, "W.DAT", 20);
       ::dup2(::open("W.DAT", O_WRONLY), file.fd);
       std::vector<std::uint8_t> buffer(20);
       GetRec(file, 1, buffer.data());
     },
     {"", "Error 100: Disk read error", "", "File: W.DAT", "Record: 1", "", kOccurred + "GetRec"}},
    {"PutRec on a handle opened for reading",
     [] {
       MakeDataFile("RO.DAT", 2);
       DataFile file;
       OpenFileReadOnly(file, "RO.DAT", 20);
       const std::vector<std::uint8_t> record(20, 0);
       PutRec(file, 1, record.data());
     },
     {"", "Error 5: File access denied", "", "File: RO.DAT", "Record: 1", "",
      kOccurred + "PutRec"}},
    {"record length differs at open",
     [] {
       DataFile file;
       MakeFile(file, "R.DAT", 800);
       CloseFile(file);
       OpenFile(file, "R.DAT", 848);
     },
     {"", "Error 1003: Data File created with different record size", "", "File: R.DAT",
      "Record: 0", "", kOccurred + "OpenFile"}},
    {"record too small at make",
     [] {
       DataFile file;
       MakeFile(file, "S.DAT", 13);
     },
     {"", "Error 1001: Record size is too small", "", "File: S.DAT", "Record: 0", "",
      kOccurred + "MakeFile"}},
    {"record too large at make",
     [] {
       DataFile file;
       MakeFile(file, "L.DAT", 849);
     },
     {"", "Error 1000: Record size is greater than MaxDataRecSize", "", "File: L.DAT", "Record: 0",
      "", kOccurred + "MakeFile"}},
    {"key length too large",
     [] {
       IndexFile index;
       MakeIndex(index, "K.IXN", 26, 0);
     },
     {"", "Error 1002: Key length is greater than MaxKeyLen", "", "File: K.IXN", "Record: 0", "",
      kOccurred + "MakeIndex"}},
    {"index opened with another key length",
     [] {
       IndexFile index;
       MakeIndex(index, "P.IXN", 5, 0);
       CloseIndex(index);
       OpenIndex(index, "P.IXN", 25, 0);
     },
     {"", "Error 1004: Index File created with different key or page size", "", "File: P.IXN",
      "Record: 0", "", kOccurred + "OpenIndex"}},
    {"no file name",
     [] {
       StoreErrorCode = 1005;
       Fatal(0, "");
     },
     {"", "Error 1005: Not enough memory to run this program", "", "", kOccurred}},
    {"a number without a text",
     [] {
       DataFile file;
       file.name = "U.DAT";
       StoreErrorCode = 150;
       Check(file, 7);
     },
     {"", "Error 150", "", "File: U.DAT", "Record: 7", "", kOccurred}},
};

// "Record Store Fatal Error generated at  H:M:S M/D/YYYY", numbers without
// leading zeros.
bool IsTimeStampLine(const std::string& line) {
  const std::string prefix = "Record Store Fatal Error generated at  ";
  if (line.rfind(prefix, 0) != 0) return false;
  int hour = -1, minute = -1, second = -1, month = 0, day = 0, year = 0, used = 0;
  const std::string stamp = line.substr(prefix.size());
  if (std::sscanf(stamp.c_str(), "%d:%d:%d %d/%d/%d%n", &hour, &minute, &second, &month, &day,
                  &year, &used) != 6) {
    return false;
  }
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d:%d:%d %d/%d/%d", hour, minute, second, month, day,
                year);
  return used == static_cast<int>(stamp.size()) && stamp == expected && hour < 24 &&
         minute < 60 && second < 61 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         year >= 1000 && year <= 9999;
}

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.label; }

class FatalReportTest : public StoreTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(FatalReportTest, ReportNamesTheErrorTheFileAndTheOperations) {
  EXPECT_EXIT(GetParam().provoke(), ExitedWithCode(0), "");
  const std::vector<std::string> lines = ReportLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(IsTimeStampLine(lines[0])) << lines[0];
  EXPECT_EQ(GetParam().body, ReportBody());
}

INSTANTIATE_TEST_SUITE_P(Errors, FatalReportTest, testing::ValuesIn(kReportCases));

TEST_F(FatalTest, MakeFileCreatesTheFileBeforeRefusingItsLength) {
  EXPECT_EXIT(
      {
        DataFile file;
        MakeFile(file, "S.DAT", 13);
      },
      ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists("S.DAT"));
}

// The hook sees the screen as the box left it; it records what it saw.
void RecordScreenHook() {
  std::ofstream out("HOOK.TXT", std::ios::binary | std::ios::app);
  const platform::Screen& screen = platform::TheScreen();
  out << "CALL\n";
  for (int row = 18; row <= 24; ++row) out << screen.RowText(row) << "\n";
  out << int(screen.At(5, 18).attr) << " " << int(screen.At(8, 20).attr) << " "
      << int(screen.At(1, 24).attr) << " " << screen.cursor_column << "," << screen.cursor_row
      << "\n";
  auto* backend = dynamic_cast<platform::TestBackend*>(&platform::TheBackend());
  if (backend != nullptr) {
    for (const platform::Sound& sound : backend->sounds()) {
      out << "sound " << sound.frequency_hz << " " << sound.duration_ms << "\n";
    }
    out << "keys left " << backend->keys_left() << "\n";
  }
}

std::vector<std::string> HookLines() {
  std::ifstream in("HOOK.TXT", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

std::string BoxRow(const std::string& inside) {
  std::string row = "    \xBA" + inside;
  row.resize(74, ' ');
  return row + "\xBA     ";
}

TEST_F(FatalTest, BoxShowsTheErrorAndWaitsForAKeyBeforeTheHook) {
  EXPECT_EXIT(
      {
        StoreErrorHook = RecordScreenHook;
        DataFile file;
        MakeFile(file, "R.DAT", 800);
        CloseFile(file);
        OpenFile(file, "R.DAT", 848);
      },
      ExitedWithCode(0), "");
  const std::vector<std::string> expected = {
      "CALL",
      "    \xC9" + Repeat('\xCD', 23) + " Record Store Error " + Repeat('\xCD', 26) + "\xBB     ",
      BoxRow(""),
      BoxRow("  1003: Data File created with different record size"),
      BoxRow(""),
      BoxRow(Repeat(' ', 15) + "See RECSTORE.ERR for more information"),
      "    \xC8" + Repeat('\xCD', 69) + "\xBC     ",
      Repeat(' ', 80),
      "15 15 7 1,24",
      "sound 220 200",
      "keys left 0",
  };
  EXPECT_EQ(expected, HookLines());
}

TEST_F(FatalTest, ReportThatCannotBeCreatedIsSaidOnTheBox) {
  std::filesystem::create_directory("RECSTORE.ERR");
  EXPECT_EXIT(
      {
        StoreErrorHook = RecordScreenHook;
        StoreErrorCode = 150;
        Fatal(0, "");
      },
      ExitedWithCode(0), "");
  const std::vector<std::string> lines = HookLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(BoxRow("  150"), lines[3]);
  EXPECT_EQ(BoxRow(Repeat(' ', 13) + "Could not create error file RECSTORE.ERR"), lines[5]);
}

TEST_F(FatalTest, ReportNeverWritesThroughALinkAtItsName) {
  { std::ofstream("victim") << "precious"; }
  std::filesystem::create_symlink(std::filesystem::absolute("victim"), "RECSTORE.ERR");
  EXPECT_EXIT(
      {
        StoreErrorHook = RecordScreenHook;
        StoreErrorCode = 150;
        Fatal(0, "");
      },
      ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::is_symlink("RECSTORE.ERR"));
  std::ifstream victim("victim");
  EXPECT_EQ("precious", std::string(std::istreambuf_iterator<char>(victim), {}));
  std::ifstream report("RECSTORE.ERR");
  EXPECT_NE(std::string::npos,
            std::string(std::istreambuf_iterator<char>(report), {}).find("Error 150"));
  std::filesystem::remove("victim");
}

TEST_F(FatalTest, ConsoleWithoutKeysStillStopsWithTheReport) {
  EXPECT_EXIT(
      {
        platform::UseTestBackend({});
        StoreErrorCode = 101;
        Fatal(4, "NOKEY.DAT");
      },
      ExitedWithCode(0), "");
  const std::vector<std::string> body = ReportBody();
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ("Error 101: Disk write error", body[1]);
}

void FailingHook() {
  std::ofstream("HOOK.TXT", std::ios::app) << "CALL\n";
  DataFile file;
  file.name = "SECOND.DAT";
  StoreErrorCode = 101;
  Check(file, 0);
}

TEST_F(FatalTest, HookThatFailsStopsAtOnceWithoutASecondReport) {
  EXPECT_EXIT(
      {
        StoreErrorHook = FailingHook;
        StoreErrorCode = 1005;
        Fatal(0, "");
      },
      ExitedWithCode(0), "");
  EXPECT_EQ(std::vector<std::string>{"CALL"}, HookLines());
  const std::vector<std::string> body = ReportBody();
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ("Error 1005: Not enough memory to run this program", body[1]);
}

// A batch form has no screen to show the box on and no operator to press a
// key: the report, one line on standard error and a failure status.
TEST_F(FatalTest, BatchFormPrintsOneLineAndFails) {
  MakeDataFile("C.DAT", 2);
  EXPECT_EXIT(
      {
        UseBatchFatalReport("KREPORT");
        StoreErrorHook = RecordScreenHook;
        DataFile file;
        OpenFile(file, "C.DAT", 20);
        std::vector<std::uint8_t> buffer(20);
        GetRec(file, 3, buffer.data());
      },
      ExitedWithCode(1),
      "^KREPORT: Error 100: Disk read error \\(C\\.DAT, record 3\\); see RECSTORE\\.ERR\n$");
  EXPECT_EQ((std::vector<std::string>{"", "Error 100: Disk read error", "", "File: C.DAT",
                                      "Record: 3", "", kOccurred + "GetRec"}),
            ReportBody());
  const std::vector<std::string> hook = HookLines();
  ASSERT_FALSE(hook.empty()) << "the hook still runs";
  EXPECT_THAT(hook, testing::Contains("keys left 1")) << "no key read";
  EXPECT_THAT(hook, testing::Not(testing::Contains(testing::HasSubstr("sound")))) << "no tone";
  EXPECT_EQ(std::string(80, ' '), hook.at(2)) << "no box";
}

TEST_F(FatalTest, BatchFormSaysWhenTheReportCannotBeCreated) {
  std::filesystem::create_directory("RECSTORE.ERR");
  EXPECT_EXIT(
      {
        UseBatchFatalReport("paycalc", 3);
        StoreErrorCode = 1006;
        Fatal(0, "");
      },
      ExitedWithCode(3),
      "^paycalc: Error 1006: File is damaged; could not create RECSTORE\\.ERR\n$");
}

// Outside a death test a fatal error must fail the test, not end it with
// status 0 as the programs do (tests/support/test_main.cpp).
TEST_F(FatalTest, UnexpectedFatalErrorFailsTheTest) {
  std::fflush(nullptr);
  for (const bool expected : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (expected) kelb_test::ExpectFatalErrors();
      MakeDataFile("C.DAT", 1);
      DataFile file;
      OpenFile(file, "C.DAT", 20);
      std::vector<std::uint8_t> buffer(20);
      GetRec(file, 9, buffer.data());
      _exit(5);  // not reached
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(expected ? 0 : kelb_test::kUnexpectedFatalStatus, WEXITSTATUS(status));
  }
}

TEST_F(FatalTest, ErrorTextsCoverTheTableAndTheDamagedFileCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {2, "File not found"},        {5, "File access denied"},
      {17, "Cannot rename across drives"}, {100, "Disk read error"},
      {106, "Invalid numeric format"}, {204, "Invalid pointer operation"},
      {1004, "Index File created with different key or page size"},
      {kDamagedFileError, "File is damaged"}, {7, ""}, {150, ""}, {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, StoreErrorText(c.code));
  }
}

// ---- Damaged files ---------------------------------------------------------

struct DamageCase {
  const char* label;
  void (*damage)();  // makes the damaged file
  void (*use)();     // opens and uses it
  std::vector<std::string> body;
};

const std::string kDamaged = "Error 1006: File is damaged";

const DamageCase kDamageCases[] = {
    {"index cut short of its root",
     [] {
       MakeSmallIndex("X.IXC");
       ::truncate("X.IXC", 2 * kIndexPage);
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 0", "", kOccurred + "OpenIndex"}},
    {"index cut inside its header",
     [] {
       MakeSmallIndex("X.IXC");
       ::truncate("X.IXC", 10);
     },
     [] { UseIndex("X.IXC"); },
     {"", "Error 100: Disk read error", "", "File: X.IXC", "Record: 0", "", kOccurred + "GetRec"}},
    {"garbage header with the right record length",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) {
         PutInt32(bytes, 0, 0x12345678);
         PutInt32(bytes, 4, -5);
       });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 0", "", kOccurred + "OpenIndex"}},
    {"garbage header",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) {
         std::fill(bytes.begin(), bytes.begin() + 14, 0xAB);
       });
     },
     [] { UseIndex("X.IXC"); },
     {"", "Error 1004: Index File created with different key or page size", "", "File: X.IXC",
      "Record: 0", "", kOccurred + "OpenIndex"}},
    {"item count 200",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) { bytes.at(3 * kIndexPage) = 200; });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 3", "", kOccurred + "FindKey"}},
    {"root whose child is itself",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) { PutInt32(bytes, 3 * kIndexPage + 9, 3); });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 3", "", kOccurred + "FindKey"}},
    {"leaf that points back up to the root",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) {
         const std::size_t page = 2 * kIndexPage;
         PutInt32(bytes, page + 1, 3);
         for (int i = 0; i < 30; ++i) PutInt32(bytes, page + 9 + static_cast<std::size_t>(i) * 14, 3);
       });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 3", "", kOccurred + "NextKey"}},
    {"child beyond the end of the file",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) { PutInt32(bytes, 3 * kIndexPage + 1, 99); });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 3", "", kOccurred + "FindKey"}},
    {"key length byte longer than the key",
     [] {
       MakeSmallIndex("X.IXC");
       Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) { bytes.at(2 * kIndexPage + 13) = 30; });
     },
     [] { UseIndex("X.IXC"); },
     {"", kDamaged, "", "File: X.IXC", "Record: 2", "", kOccurred + "FindKey"}},
    {"free-list link of 0",
     [] {
       MakeDataFile("F.DAT", 3);
       DataFile file;
       OpenFile(file, "F.DAT", 20);
       DeleteRec(file, 2);
       CloseFile(file);
       Patch("F.DAT", [](std::vector<std::uint8_t>& bytes) { PutInt32(bytes, 2 * 20, 0); });
     },
     [] {
       DataFile file;
       OpenFile(file, "F.DAT", 20);
       std::int32_t number = 0;
       const std::vector<std::uint8_t> record(20, 0);
       AddRec(file, number, record.data());
       AddRec(file, number, record.data());
     },
     {"", kDamaged, "", "File: F.DAT", "Record: 2", "", kOccurred + "AddRec"}},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagedFileTest : public StoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, EndsInTheReport) {
  GetParam().damage();
  EXPECT_EXIT(GetParam().use(), ExitedWithCode(0), "");
  EXPECT_EQ(GetParam().body, ReportBody());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, testing::ValuesIn(kDamageCases));

// Damage the store can see before it acts on it stops the program before
// anything is written, rather than losing keys.
TEST_F(FatalTest, FreeListNamingAPageOfTheTreeStopsTheSplitThatWouldReuseIt) {
  {
    IndexFile index;
    MakeIndex(index, "X.IXC", 5, 0);
    for (int i = 1; i <= 2000; ++i) {
      char key[8];
      std::snprintf(key, sizeof key, "K%04d", i);
      std::string text = key;
      AddKey(index, i, text);
    }
    CloseIndex(index);
  }
  // The leftmost leaf, page 1, is put on the free list. Its count (30) and
  // left child (0) read as a link to page 30, so the list looks sound.
  Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) {
    PutInt32(bytes, 0, 1);
    PutInt32(bytes, 4, 1);
  });
  const std::vector<std::uint8_t> before = ReadAll("X.IXC");
  EXPECT_EXIT(
      {
        IndexFile index;
        OpenIndex(index, "X.IXC", 5, 0);
        for (int i = 1; i <= 60; ++i) {  // enough to split the rightmost leaf
          std::string key = "Z" + std::to_string(1000 + i);
          AddKey(index, 5000 + i, key);
        }
        CloseIndex(index);
      },
      ExitedWithCode(0), "");
  const std::vector<std::string> body = ReportBody();
  ASSERT_GE(body.size(), 7u);
  EXPECT_EQ(kDamaged, body[1]);
  EXPECT_EQ(kOccurred + "AddKey", body[6]);
  EXPECT_EQ(before, ReadAll("X.IXC")) << "nothing written";
}

TEST_F(FatalTest, PageBelowTheMinimumStopsTheMergeThatWouldCopyFiller) {
  MakeSmallIndex("X.IXC");
  // Leaf page 2 (K32..K61) cut to 20 items; deleting from its left
  // neighbour would merge 30 of "its" items.
  Patch("X.IXC", [](std::vector<std::uint8_t>& bytes) { bytes.at(2 * kIndexPage) = 20; });
  const std::vector<std::uint8_t> before = ReadAll("X.IXC");
  EXPECT_EXIT(
      {
        IndexFile index;
        OpenIndex(index, "X.IXC", 5, 0);
        std::string key = Key(5);
        std::int32_t record_number = 0;
        DeleteKey(index, record_number, key);
        CloseIndex(index);
      },
      ExitedWithCode(0), "");
  EXPECT_EQ((std::vector<std::string>{"", kDamaged, "", "File: X.IXC", "Record: 2", "",
                                      kOccurred + "DeleteKey"}),
            ReportBody());
  const std::vector<std::uint8_t> after = ReadAll("X.IXC");
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) ADD_FAILURE() << "byte " << i << " changed";
  }
}

// Random byte changes to a sound index: every run must end normally or in
// the report, never in a crash (a signal, or a sanitizer's non-zero exit)
// or a hang (the alarm).
TEST_F(FatalTest, RandomlyDamagedIndexesNeverCrashOrHang) {
  {
    IndexFile index;
    MakeIndex(index, "SOUND.IXN", 8, 1);
    std::mt19937 random(1);
    for (int i = 1; i <= 400; ++i) {
      std::string key = "N" + std::to_string(random() % 150);
      AddKey(index, i, key);
    }
    for (int i = 1; i <= 400; i += 3) {
      std::string key = "N" + std::to_string(i % 150);
      std::int32_t record_number = i;
      DeleteKey(index, record_number, key);
    }
    CloseIndex(index);
  }
  const std::vector<std::uint8_t> sound = ReadAll("SOUND.IXN");
  std::mt19937 random(2024);
  int reported = 0;
  for (int run = 0; run < 150; ++run) {
    std::vector<std::uint8_t> bytes = sound;
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // Half the changes hit the bytes that shape the tree: the header, a
      // page's count and left child, an item's child or key length.
      std::size_t at = random() % bytes.size();
      if (random() % 2 == 0) {
        const std::size_t page_size = 17 * 60 + 5;  // key length 8
        const std::size_t page = random() % (bytes.size() / page_size);
        const std::size_t item = random() % 60;
        const std::size_t offsets[] = {0, 1, 2, 5 + item * 17 + 4, 5 + item * 17 + 5,
                                       5 + item * 17 + 8, 8, 9};
        at = page * page_size + offsets[random() % std::size(offsets)];
      }
      std::uint8_t value = static_cast<std::uint8_t>(random());
      if (random() % 3 == 0) value = static_cast<std::uint8_t>(random() % 16);  // small page numbers
      bytes[at] = value;
    }
    WriteAll("FUZZ.IXN", bytes);
    std::remove("RECSTORE.ERR");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kelb_test::ExpectFatalErrors();
      alarm(60);
      platform::UseTestBackend({platform::kKeyEnter});
      InitStore();
      IndexFile index;
      OpenIndex(index, "FUZZ.IXN", 8, 1);
      std::string key;
      std::int32_t record_number = 0;
      for (int step = 0; step < 1000 && StoreOk; ++step) NextKey(index, record_number, key);
      if (StoreOk) _exit(3);  // a walk longer than the index: a loop
      for (int step = 0; step < 1000; ++step) {
        PrevKey(index, record_number, key);
        if (!StoreOk) break;
      }
      for (int i = 0; i < 60; ++i) {
        key = "N" + std::to_string(i * 7 % 170);
        FindKey(index, record_number, key);
        key = "N" + std::to_string(i * 11 % 170);
        if (i % 2 == 0) {
          AddKey(index, 1000 + i, key);
        } else {
          record_number = i;
          DeleteKey(index, record_number, key);
        }
      }
      CloseIndex(index);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "run " << run << " ended by signal " << WTERMSIG(status);
    ASSERT_EQ(0, WEXITSTATUS(status)) << "run " << run;
    reported += std::filesystem::exists("RECSTORE.ERR");
  }
  // The changes must reach the checks, or this run proves little.
  EXPECT_GT(reported, 10);
}

}  // namespace
}  // namespace store
