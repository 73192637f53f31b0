#include "control/kelb3.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "common/date.h"
#include "control/control_fixture.h"
#include "control/launcher.h"
#include "control/passwords.h"
#include "platform/os.h"

namespace control {
namespace {

using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyLeft;

// A module stand-in: records how it was started in BIN/ran.NAME.
constexpr char kRecordingModule[] =
    "#!/bin/sh\n"
    "{ echo \"$#\"; echo \"$1\"; echo \"${KELB3_HOME-unset}\"; pwd; } >\"$0.ran\"\n"
    "exit 0\n";

class Kelb3Test : public testing::ControlFixture {
 protected:
  void InstallModule(const char* name, const char* script = kRecordingModule) {
    WriteFile(Module(name), script, 0755);
  }
  std::string Ran(const char* name) const { return Contents(Module(name) + ".ran"); }
  bool WasStarted(const char* name) const { return std::filesystem::exists(Module(name) + ".ran"); }
};

TEST(ModuleCommand, ProgramsAndArguments) {
  struct Case { int key; const char* text; };
  const Case cases[] = {{1, "KELBWORK 4711"}, {2, "KREPORT 4711"},  {3, "KELBEDIT 4711"},
                        {44, "KBACKUP 4711A"}, {45, "KBACKUP 4711B"}, {46, "KEXPORT 4711"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(ModuleCommandForKey(c.key).has_value());
    EXPECT_EQ(c.text, ModuleCommandForKey(c.key)->Text());
  }
  for (int key : {0, 4, 5, 41, 42, 43, 51, 52}) EXPECT_FALSE(ModuleCommandForKey(key)) << key;
}

TEST_F(Kelb3Test, ModuleGetsTheLaunchCodeAloneAndTheSystemFolder) {
  InstallModule("KBACKUP");
  Play({});
  StartModule(LaunchPlace{program_.module_directory, program_.system_directory, 32767},
              *ModuleCommandForKey(kRestoreKey));
  // One argument; started in the current directory; told where the system's
  // files are. A normal end brings no message.
  const std::string data = program_.system_directory;
  EXPECT_EQ("1\n4711B\n" + data + "\n" + data.substr(0, data.size() - 1) + "\n", Ran("KBACKUP"));
  EXPECT_TRUE(RowHas(1, 1, "Loading..........."));
  EXPECT_EQ(std::string::npos, Row(1).find("Error"));
}

TEST_F(Kelb3Test, AModuleThatEndsAbnormallyIsSaidInABox) {
  struct Case {
    const char* script;
    const char* how;  // nullptr: a normal end, no box
  };
  const Case cases[] = {
      {"#!/bin/sh\nkill -SEGV $$\n", "Segmentation fault"},
      {"#!/bin/sh\nexit 3\n", "exit status 3"},
      {"#!/bin/sh\nexit 0\n", nullptr},
  };
  common::WorkFileName() = "ACME";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    InstallModule("KELBEDIT", c.script);
    platform::ClearScreen(7);
    platform::TestBackend& backend = Play({});
    const LaunchPlace place{program_.module_directory, program_.system_directory, 32767};
    if (c.how == nullptr) {
      StartModule(place, *ModuleCommandForKey(kEditKey));
      EXPECT_EQ(0, backend.SoundCount(platform::SoundKind::kBell));
      continue;
    }
    EXPECT_THROW(StartModule(place, *ModuleCommandForKey(kEditKey)), platform::KeysExhausted);
    std::string box;
    for (int row = 1; row <= platform::kRows; ++row) box += Row(row) + "\n";
    EXPECT_NE(std::string::npos,
              box.find("KELBEDIT ended abnormally (" + std::string(c.how) + ")."));
    EXPECT_NE(std::string::npos, box.find("storetool checkcompany ACME"));
    EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kBell));
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    Play({" "});
    StartModule(place, *ModuleCommandForKey(kEditKey));  // the same again, a key ends the box
    EXPECT_EQ(0, screen::WindowCount());
  }
}

TEST_F(Kelb3Test, InterruptsDuringAModuleDoNotEndTheControlProgram) {
  InstallModule("KELBWORK", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\n");
  struct sigaction before;
  sigaction(SIGINT, nullptr, &before);
  Play({});
  StartModule(LaunchPlace{program_.module_directory, program_.system_directory, 32767},
              *ModuleCommandForKey(kPayKey));
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);  // the usual handling is back
}

TEST_F(Kelb3Test, StartFailures) {
  const LaunchPlace place{program_.module_directory, program_.system_directory, 32767};
  // A missing program: the full path and command at the top, the bell.
  platform::TestBackend& backend = Play({});
  EXPECT_THROW(StartModule(place, *ModuleCommandForKey(kExportKey)), platform::KeysExhausted);
  EXPECT_TRUE(RowHas(1, 1, "Cannot find the " + program_.module_directory + "KEXPORT 4711 tap any key."));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kBell));
  Play({"x"});
  StartModule(place, *ModuleCommandForKey(kExportKey));
  EXPECT_EQ(std::string(80, ' '), Row(1));

  // A program file that cannot be run: the start's error number.
  WriteFile(Module("KREPORT"), "not a program", 0644);
  Play({});
  EXPECT_THROW(StartModule(place, *ModuleCommandForKey(kReportsKey)), platform::KeysExhausted);
  EXPECT_TRUE(RowHas(1, 1, "Error number 5 Load failed., tap any key to continue"));
}

TEST_F(Kelb3Test, MemoryBoxWhenMemoryWasShort) {
  InstallModule("KELBWORK");
  Play({});
  EXPECT_THROW(StartModule(LaunchPlace{program_.module_directory, program_.system_directory, 100},
                           *ModuleCommandForKey(kPayKey)),
               platform::KeysExhausted);
  EXPECT_TRUE(RowHas(5, 21, "╔════════════════════════════════════╗"));
  EXPECT_TRUE(RowHas(7, 21, "║  You only have 250 bytes of free   ║"));
  EXPECT_TRUE(RowHas(16, 21, "║      Press Any Key to Return       ║"));
  EXPECT_FALSE(WasStarted("KELBWORK"));
}

TEST_F(Kelb3Test, LevelBoxRefusesPayAtLevel1AndEditAtLevel2) {
  InstallModule("KELBWORK");
  InstallModule("KELBEDIT");
  struct Case { int level; const char* pick; int required; const char* program; };
  const Case cases[] = {{1, "p", 2, "KELBWORK"}, {2, "d", 3, "KELBEDIT"}, {1, "D", 3, "KELBEDIT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    program_.password_level = c.level;
    Play({c.pick});
    EXPECT_THROW(MenuPass(program_), platform::KeysExhausted);
    const std::vector<std::string> box = LevelBoxLines(c.required);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(RowHas(11 + i, 23, box[static_cast<std::size_t>(i)])) << i;
    EXPECT_TRUE(RowHas(19, 23, c.required == 2 ? "║     A LEVEL 2 PASSWORD      ║"
                                               : "║     A LEVEL 3 PASSWORD      ║"));
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    Play({c.pick, "x"});
    EXPECT_TRUE(MenuPass(program_));
    EXPECT_FALSE(WasStarted(c.program));
  }
}

TEST_F(Kelb3Test, ModulesStartAtTheirLevels) {
  for (const char* name : {"KELBWORK", "KELBEDIT", "KREPORT"}) InstallModule(name);
  program_.password_level = 3;
  Play({"p"});
  EXPECT_TRUE(MenuPass(program_));
  EXPECT_EQ("1\n4711\n", Ran("KELBWORK").substr(0, 7));
  Play({"D"});
  EXPECT_TRUE(MenuPass(program_));
  EXPECT_TRUE(WasStarted("KELBEDIT"));
  program_.password_level = 1;
  Play({"r"});
  EXPECT_TRUE(MenuPass(program_));
  EXPECT_TRUE(WasStarted("KREPORT"));
  EXPECT_FALSE(platform::TheScreen().cursor_visible);
}

TEST_F(Kelb3Test, EscChoosesNothing) {
  InstallModule("KELBWORK");
  program_.password_level = 3;
  // Move to Pay without choosing it, then Esc on the bar.
  Play({kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyEsc});
  EXPECT_TRUE(MenuPass(program_));
  EXPECT_FALSE(WasStarted("KELBWORK"));
}

TEST_F(Kelb3Test, ExitThenStayReturnsExitThenExitEnds) {
  program_.password_level = 1;
  Play({kKeyEnter, kKeyEnter});
  EXPECT_TRUE(MenuPass(program_));
  Play({kKeyEnter, kKeyDown, kKeyEnter});
  EXPECT_FALSE(MenuPass(program_));
  Play({"e", "e"});
  EXPECT_FALSE(MenuPass(program_));
}

TEST_F(Kelb3Test, TitleMenuAndWorkFileLine) {
  program_.password_level = 1;
  Play({});
  EXPECT_THROW(MenuPass(program_), platform::KeysExhausted);
  const std::vector<std::string> title = TitleBlockLines();
  for (std::size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ(79u, platform::Utf8ToCp437(title[i]).size()) << i;
    EXPECT_TRUE(RowHas(3 + static_cast<int>(i), 1, title[i])) << i;
  }
  EXPECT_TRUE(RowHas(4, 1, "║ Ver 3.2                  KELB 3 Payroll System"));
  EXPECT_TRUE(RowHas(13, 1, "Work file: KELB "));
  EXPECT_TRUE(RowHas(14, 1, "Exit to DOS"));
  EXPECT_TRUE(RowHas(16, 20, "║ Pay  Reports  eDit  Utility  Exit ║"));
}

TEST_F(Kelb3Test, UtilityPasswordChangesTheLevelOrEndsTheProgram) {
  WritePasswordFile(Data("KELB3.PWD"), {"REPORTS", "PAYROLL", "EDITOR"});
  program_.password_level = 1;
  Play({"u", "p", "editor", kKeyEnter});
  EXPECT_TRUE(MenuPass(program_));
  EXPECT_EQ(3, program_.password_level);
  // The wrong password at start-up counted: this one is the second.
  program_.wrong_password_count = 2;
  Play({"u", "p", "nope", kKeyEnter});
  EXPECT_FALSE(MenuPass(program_));
  // Once the terminal is given back the operator is told why, and the
  // program fails.
  EXPECT_EQ("KELB3: two wrong passwords; the program ends.\n", program_.exit_message);
  EXPECT_EQ(1, program_.exit_status);
}

TEST_F(Kelb3Test, TooFewFilesEndsBeforeTheLogin) {
  program_.null_device = Data("no-such-device");
  platform::TestBackend& backend = Play({});
  EXPECT_FALSE(StartUp(program_));
  EXPECT_TRUE(RowHas(1, 1, "You must change your CONFIG.SYS file before using KELB 3."));
  EXPECT_TRUE(RowHas(2, 1, "You must have the line FILES = 16 as a mimimum in the CONFIG.SYS file."));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kBell));
  EXPECT_FALSE(std::filesystem::exists(Data("KELB3.PWD")));
  EXPECT_NE(std::string::npos, program_.exit_message.find("FILES = 16"));
}

TEST_F(Kelb3Test, StartRemovesWhatKilledWritesLeftButNotALiveWritersFile) {
  for (const char* name :
       {"KELB3.CFG.ab12CD", "KELB3.PWD.Zz9911", "KELB3.CFG.old", "KELB3.PWD.1"}) {
    WriteFile(Data(name), "left");
  }
  std::string live;
  const int fd = platform::CreateLockedTempFile(Data("KELB3.PWD"), live);
  ASSERT_GE(fd, 0);
  program_.null_device = Data("no-such-device");  // StartUp ends early
  Play({});
  EXPECT_FALSE(StartUp(program_));
  EXPECT_FALSE(std::filesystem::exists(Data("KELB3.CFG.ab12CD")));
  EXPECT_FALSE(std::filesystem::exists(Data("KELB3.PWD.Zz9911")));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(Data("KELB3.CFG.old")));
  EXPECT_TRUE(std::filesystem::exists(Data("KELB3.PWD.1")));
  close(fd);
}

[[noreturn]] void CountWithEightMoreFiles() {
  // The limit is on descriptor numbers: leave exactly 8 free ones below it.
  int free_slots = 0;
  int limit_value = 0;
  while (free_slots < 8) {
    if (fcntl(limit_value, F_GETFD) == -1) ++free_slots;
    ++limit_value;
  }
  const rlimit limit{static_cast<rlim_t>(limit_value), static_cast<rlim_t>(limit_value)};
  setrlimit(RLIMIT_NOFILE, &limit);
  std::exit(CountOpenAttempts("/dev/null"));
}

TEST(CountOpenAttempts, CountsTheFailedAttempt) {
  EXPECT_EQ(20, CountOpenAttempts("/dev/null"));
  EXPECT_EQ(1, CountOpenAttempts("/no/such/device"));
  // A process allowed only 8 more open files makes 9 attempts: too few.
  EXPECT_EXIT(CountWithEightMoreFiles(), ::testing::ExitedWithCode(9), "");
}

TEST_F(Kelb3Test, WholeRunLoginDateAndExit) {
  WritePasswordFile(Data("KELB3.PWD"), {"REPORTS", "PAYROLL", "EDITOR"});
  WriteFile(Data("KELB3.FIL"), "DEMO\r\n");
  Play({"payroll", kKeyEnter, "y", kKeyEnter, kKeyDown, kKeyEnter});
  EXPECT_EQ(0, RunControlProgram(program_));
  EXPECT_EQ(2, program_.password_level);
  EXPECT_EQ(common::ClockDate() + "\r\n", Contents(Data("KELB3.TDY")));
  EXPECT_EQ("DEMO", common::WorkFileName());
  EXPECT_TRUE(platform::TheScreen().cursor_visible);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row)) << row;
}

}  // namespace
}  // namespace control
