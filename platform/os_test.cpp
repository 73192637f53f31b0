#include "platform/os.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace platform {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory that is also the current directory, so names resolve
// the way the programs see them: relative to where the operator works.
class OsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("os_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    old_directory_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(old_directory_);
    fs::remove_all(root_);
  }
  fs::path root_;
  fs::path old_directory_;
};

TEST_F(OsFiles, ResolveNameMatchesEachComponent) {
  fs::create_directories("data");
  WriteBytes("data/acme.emr", "");
  WriteBytes("data/Mixed.Dat", "");
  fs::create_directories("longdirectoryname");
  WriteBytes("longdirectoryname/longcompanyname.emr", "");
  WriteBytes("longdirectoryname/longcompanyname.dat", "");
  fs::create_directories("payroll2024");
  fs::create_directories("payroll2025");
  fs::create_directories("Caf\xC3\xA9");          // Café
  fs::create_directories("\xC5\x81\xC3\xB3" "d\xC5\xBA");  // Łódź
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"data/acme.emr", "data/acme.emr"},                   // exact
      {"DATA\\ACME.EMR", "data/acme.emr"},                  // case-insensitive
      {"data\\MIXED.DAT", "data/Mixed.Dat"},
      {"LONGDIRE\\LONGCOMP.EMR", "longdirectoryname/longcompanyname.emr"},  // cut to 8.3
      {"longdire/LONGCOMP.DAT", "longdirectoryname/longcompanyname.dat"},
      {"LONGDIRE\\LONGCOMP.IXC", "longdirectoryname/LONGCOMP.IXC"},  // extension differs
      {"LONGDIRE\\LONGCOMP", "longdirectoryname/LONGCOMP"},          // two entries fit
      {"PAYROLL2\\X.DAT", "PAYROLL2/X.DAT"},                         // ambiguous prefix
      {"LONGDIR\\A.EMR", "LONGDIR/A.EMR"},                           // only 8 characters cut
      {"DATA\\NEW.EMR", "data/NEW.EMR"},                             // new file
      {"NODIR\\SUB\\X.EMR", "NODIR/SUB/X.EMR"},                      // new directories
      {"DATA\\\\ACME.EMR", "data/acme.emr"},                         // doubled separator
      {"DATA\\", "data/"},                                             // a directory
      {"CAF\x82" "\\ACME", "Caf\xC3\xA9/ACME"},      // code page 437, as shown on screen
      {"?\xA2" "D?\\ACME", "\xC5\x81\xC3\xB3" "d\xC5\xBA/ACME"},  // "?" where it has no letter
      {"ACME", "ACME"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ResolveName(c.name));
  }
}

TEST_F(OsFiles, DriveNamesTheRoot) {
  fs::create_directories("Data");
  WriteBytes("Data/acme.emr", "");
  const std::string root = root_.string();
  EXPECT_EQ(root + "/Data/acme.emr", ResolveName("C:" + root + "\\DATA\\ACME.EMR"));
  EXPECT_EQ(root + "/Data/acme.emr", ResolveName(root + "/data/ACME.EMR"));
  EXPECT_EQ("/", ResolveName("c:\\"));
}

TEST_F(OsFiles, WriteTextLinesEndsEveryLineWithCrLf) {
  ASSERT_TRUE(WriteTextLines("KELB3.FIL", {"ACME", "", "last"}));
  EXPECT_EQ("ACME\r\n\r\nlast\r\n", ReadBytes("KELB3.FIL"));
  ASSERT_TRUE(WriteTextLines("KELB3.FIL", {"B"}));  // replaces, never appends
  EXPECT_EQ("B\r\n", ReadBytes("KELB3.FIL"));
  EXPECT_FALSE(WriteTextLines("nodir/KELB3.FIL", {"x"}));
}

TEST_F(OsFiles, WritesReplaceALinkAtTheNameAndNeverTheFileItPointsTo) {
  // A link planted in the data folder, to a file and to a name not yet
  // there: every writer leaves the target alone and makes its own file.
  WriteBytes("source", "copied");
  struct Writer {
    const char* name;
    std::function<bool()> write;
    const char* expected;
  };
  const Writer writers[] = {
      {"WriteTextLines", [] { return WriteTextLines("KELB3.TDY", {"04/05/91"}); }, "04/05/91\r\n"},
      {"WriteWholeFile", [] { return WriteWholeFile("KELB3.TDY", "report"); }, "report"},
      {"CopyFileContents", [] { return CopyFileContents("source", "KELB3.TDY"); }, "copied"},
      {"CreateFileNoFollow",
       [] {
         const int fd = CreateFileNoFollow("KELB3.TDY", true);
         return fd >= 0 && ::write(fd, "rw", 2) == 2 && ::close(fd) == 0;
       },
       "rw"},
  };
  for (const Writer& writer : writers) {
    for (const bool target_exists : {true, false}) {
      SCOPED_TRACE(std::string(writer.name) + (target_exists ? " over a file" : " to nowhere"));
      fs::remove("victim");
      fs::remove("KELB3.TDY");
      if (target_exists) WriteBytes("victim", "precious");
      fs::create_symlink(root_ / "victim", "KELB3.TDY");
      ASSERT_TRUE(writer.write());
      EXPECT_FALSE(fs::is_symlink("KELB3.TDY"));
      EXPECT_EQ(writer.expected, ReadBytes("KELB3.TDY"));
      EXPECT_EQ(target_exists, fs::exists("victim"));
      if (target_exists) {
        EXPECT_EQ("precious", ReadBytes("victim"));
      }
    }
  }
}

TEST_F(OsFiles, AbandonedTempFilesGoAndALiveWritersStays) {
  std::string live;
  const int fd = CreateLockedTempFile("COLORS.INF", live);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(live).permissions() & fs::perms::all);
  for (const char* name : {"COLORS.INF.a1B2c3", "COLORS.INF.zzzzzz", "COLORS.INF.old",
                           "COLORS.INF.a1B2c3d", "OTHER.INF.a1B2c3"}) {
    WriteBytes(name, "left");
  }
  fs::create_directory("COLORS.INF.dir123");
  fs::create_symlink(root_ / "OTHER.INF.a1B2c3", "COLORS.INF.link12");
  EXPECT_EQ(2, RemoveAbandonedTempFiles("COLORS.INF"));
  EXPECT_FALSE(fs::exists("COLORS.INF.a1B2c3"));
  EXPECT_FALSE(fs::exists("COLORS.INF.zzzzzz"));
  for (const std::string& kept :
       {live, std::string("COLORS.INF.old"), std::string("COLORS.INF.a1B2c3d"),
        std::string("OTHER.INF.a1B2c3"), std::string("COLORS.INF.dir123")}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_symlink("COLORS.INF.link12"));
  ::close(fd);
  // Its writer gone, the last one goes too; a folder's path works the same.
  EXPECT_EQ(1, RemoveAbandonedTempFiles((root_ / "COLORS.INF").string()));
  EXPECT_FALSE(fs::exists(live));
}

TEST_F(OsFiles, ReadTextLinesAcceptsCrLfLfAndAnOpenLastLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"", {}},
      {"\r\n", {""}},
      {"one\r\n\x1A", {"one"}},  // PC end-of-file mark
      {"x\ry\n", {"x\ry"}},      // a lone CR is part of the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteBytes("T.TXT", c.bytes);
    const auto lines = ReadTextLines("T.TXT");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(c.lines, *lines);
  }
}

TEST_F(OsFiles, ReadTextLinesGivesNothingForMissingFileOrDirectory) {
  EXPECT_FALSE(ReadTextLines("MISSING.TXT").has_value());
  fs::create_directories("ADIR");
  EXPECT_FALSE(ReadTextLines("ADIR").has_value());
}

TEST(ErrorText, TableEntriesAndGaps) {
  struct Case {
    int number;
    std::string text;
  };
  const Case cases[] = {
      {2, "File not found"},
      {17, "Cannot rename across drives"},
      {101, "Disk write error"},
      {106, "Invalid numeric format"},
      {204, "Invalid pointer operation"},
      {1003, "Data File created with different record size"},
      {1005, "Not enough memory to run this program"},
      {0, ""},
      {7, ""},
      {150, ""},
      {1006, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.text, ErrorText(c.number));
  }
}

TEST(PcErrorFromErrno, MapsToThePcNumbers) {
  struct Case {
    int errno_value;
    int pc_error;
  };
  const Case cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
                        {EBADF, 6},  {ENOMEM, 8},  {EIO, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(c.pc_error, PcErrorFromErrno(c.errno_value));
  }
}

TEST(RuntimeError, ReportsOnStandardErrorAndFails) {
  EXPECT_EXIT(RuntimeError(100, "KELB3.FIL"), ::testing::ExitedWithCode(100),
              "Runtime error 100: Disk read error \\(KELB3.FIL\\)");
  EXPECT_EXIT(RuntimeError(150), ::testing::ExitedWithCode(150), "Runtime error 150\n");
  // Exit statuses have 8 bits; larger numbers still end with a failure.
  EXPECT_EXIT(RuntimeError(1005), ::testing::ExitedWithCode(1), "Runtime error 1005: Not enough memory");
}

TEST(ProgramDirectory, HoldsTheRunningProgram) {
  const std::string& directory = ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ('/', directory.back());
  EXPECT_TRUE(fs::exists(directory + "platform_test"));
  EXPECT_EQ(directory, ExecutableDirectory());
}

// KELB3_HOME moves the system's files and the current directory; the
// program's own folder stays where the executable is. The folder is fixed at
// first use, so each case runs in a fresh process.
TEST(ProgramDirectory, FollowsKelb3Home) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path base = fs::temp_directory_path() / ("kelbhome." + std::to_string(getpid()));
  fs::create_directories(base / "data");
  EXPECT_EXIT(
      {
        fs::current_path(base);
        setenv("KELB3_HOME", "data", 1);
        const bool ok = ProgramDirectory() == (base / "data").string() + "/" &&
                        EnterHomeDirectory() && fs::current_path() == base / "data" &&
                        ProgramDirectory() == (base / "data").string() + "/" &&
                        fs::exists(ExecutableDirectory() + "platform_test");
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(base);  // the fresh process made a folder of its own
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Names on the command line stay relative to the folder the command was
  // typed in.
  EXPECT_EXIT(
      {
        fs::create_directories(base / "typed");
        fs::current_path(base / "typed");
        const bool kept_before = CommandLineName("ACME") == "ACME";
        setenv("KELB3_HOME", (base / "data").c_str(), 1);
        const std::string typed = (base / "typed").string() + "/";
        const bool ok = kept_before && EnterHomeDirectory() &&
                        fs::current_path() == base / "data" &&
                        CommandLineName("ACME") == typed + "ACME" &&
                        CommandLineName("pay\\ACME.EMR") == typed + "pay\\ACME.EMR" &&
                        CommandLineName("out/r.csv") == typed + "out/r.csv" &&
                        CommandLineName("/srv/ACME") == "/srv/ACME" &&
                        CommandLineName("\\PAY\\ACME") == "\\PAY\\ACME" &&
                        CommandLineName("C:ACME") == "C:ACME" && CommandLineName("-") == "-";
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(base);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Without KELB3_HOME the interactive programs enter their own folder,
  // wherever they were started from; with it, its folder.
  EXPECT_EXIT(
      {
        unsetenv("KELB3_HOME");
        fs::current_path(base);
        const bool ok = EnterSystemDirectory() &&
                        fs::current_path().string() + "/" == ExecutableDirectory() &&
                        ProgramDirectory() == ExecutableDirectory();
        fs::remove_all(base);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        fs::current_path(base);
        setenv("KELB3_HOME", "data", 1);
        const bool ok = EnterSystemDirectory() && fs::current_path() == base / "data";
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(base);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  fs::create_directories(base / "data");
  EXPECT_EXIT(
      {
        setenv("KELB3_HOME", (base / "missing").c_str(), 1);
        const bool entered = EnterHomeDirectory();
        fs::remove_all(base);
        std::exit(entered ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  fs::remove_all(base);
}

}  // namespace
}  // namespace platform
