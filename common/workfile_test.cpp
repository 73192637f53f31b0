#include "common/workfile.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "platform/console.h"
#include "platform/os.h"

namespace common {
namespace {

TEST(CleanPath83, CutsEveryComponent) {
  struct Case { const char* name; const char* expected; };
  const Case cases[] = {
      {"BIGCOMPANY", "BIGCOMPA"},
      {"C:\\PAYROLL\\ACME", "C:\\PAYROLL\\ACME"},
      {"ACME.EMRX", "ACME.EMR"},
      {"LONGDIRECTORY\\LONGFILENAME.TEXT", "LONGDIRE\\LONGFILE.TEX"},
      {"long.directory/verylongname", "long.dir/verylong"},
      {"C:BIGCOMPANY", "C:BIGCOMPA"},
      {"\\DATA\\", "\\DATA\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, CleanPath83(c.name));
  }
}

TEST(CleanWorkFileName, CutsOnlyTheCompanysOwnName) {
  struct Case { const char* name; const char* expected; };
  const Case cases[] = {
      {"BIGCOMPANY", "BIGCOMPA"},
      {"PAYROLL2019\\ACME", "PAYROLL2019\\ACME"},
      {"Payroll2019/BIGCOMPANY", "Payroll2019/BIGCOMPA"},
      {"C:\\LONGDIRECTORY\\LONGFILENAME.TEXT", "C:\\LONGDIRECTORY\\LONGFILE.TEX"},
      {"C:BIGCOMPANY", "C:BIGCOMPA"},
      {"\\DATA\\", "\\DATA\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, CleanWorkFileName(c.name));
  }
}

TEST(RemoveForbiddenCharacters, KeepsSeparators) {
  EXPECT_EQ("ABCDEFGHIJKLM/N\\O:P",
            RemoveForbiddenCharacters("A B\"C+D,E.F;G<H=I>J[K]L|M/N\\O:P"));
}

TEST(ReduceToWorkFileName, SplitsDirectoryAndFile) {
  struct Case { const char* full; const char* expected; };
  const Case cases[] = {
      {"C:\\DATA\\SHOP.EMR", "C:\\DATA\\SHOP"},
      {"ACME.EMR", "ACME"},
      {"acme.emr", "acme"},
      {"C:\\ACME.EMR", "C:\\ACME"},
      {"C:ACME.EMR", "C:ACME"},
      {"\\ACME.EMR", "\\ACME"},
      // Four-character directories still get their separator.
      {"\\PAY\\ACME.EMR", "\\PAY\\ACME"},
      {"C:\\X\\ACME.EMR", "C:\\X\\ACME"},
      {"/work/run/acme.emr", "/work/run/acme"},
      {"..\\DATA\\SHOP.EMR", "\\DATA\\SHOP"},  // a leading ".." is dropped
      {"C:C:\\DATA\\SHOP.EMR", "C:\\DATA\\SHOP"},
      {"COCOA.EMR", "COCOA"},  // only a doubled drive is dropped
      {"VERYLONGFILENAME.EMR", "VERYLONGFILE"},
      {"C:\\DATA\\SHOP.OLD.EMR", "C:\\DATA\\SHOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(c.expected, ReduceToWorkFileName(c.full));
  }
  const std::string long_directory = "\\" + std::string(70, 'D');
  EXPECT_EQ(long_directory.substr(0, 60) + "\\ACME", ReduceToWorkFileName(long_directory + "\\ACME.EMR"));
}

TEST(PatternExtension, DropsFirstCharacterAndBlanks) {
  EXPECT_EQ(".EMR", PatternExtension("*.EMR"));
  EXPECT_EQ(".EMR", PatternExtension("* .EM RX"));
  EXPECT_EQ("", PatternExtension(""));
}

class WorkFileFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelb-fil-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "KELB3.FIL").string(); }
  std::filesystem::path dir_;
};

TEST_F(WorkFileFileTest, ReaderCases) {
  struct Case { const char* name; const char* contents; std::string expected; };
  const std::string long_name(100, 'N');
  const Case cases[] = {
      {"missing", nullptr, "KELB"},
      {"one line", "C:\\PAYROLL\\ACME\r\n", "C:\\PAYROLL\\ACME"},
      {"LF and a second line", "ACME\nOTHER\n", "ACME"},
      {"empty file", "", "KELB"},
      {"cut to 80 characters", long_name.c_str(), long_name.substr(0, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path());
    if (c.contents) std::ofstream(Path(), std::ios::binary) << c.contents;
    EXPECT_EQ(c.expected, ReadWorkFileFile(Path()));
  }
}

// The dialog writes KELB3.FIL and looks for company files in the current
// directory: each test runs in a fresh one, named short enough that its
// absolute path survives the 8.3 cleaning.
class SelectWorkFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/kwXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Colors() = ColorScheme{};
    WorkFileName() = "KELB";
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }
  void Touch(const char* name) const { std::ofstream(dir_ / name) << "x"; }
  std::string WrittenName() const {
    std::ifstream in(dir_ / "KELB3.FIL", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Row(int row) { return platform::TheScreen().RowText(row); }
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

TEST_F(SelectWorkFileTest, TypedNames) {
  struct Case {
    const char* name;
    const char* keys;
    const char* expected;
    int bells;  // one per "Cannot find" question
  };
  const Case cases[] = {
      {"existing company ends at once", "acme.emr\r", "ACME", 0},
      {"directory kept, new company", "C:\\PAYROLL\\ACME\rY", "C:\\PAYROLL\\ACME", 1},
      {"long name cut", "bigcompany\ry", "BIGCOMPA", 1},
      {"Esc keeps the current company", "SHOP\x1b", "ACME", 0},
      {"listed characters removed", "a;c+m e\r", "ACME", 0},
      {"N offers the prompt again", "NEWCO\rN\rY", "NEWCO", 2},
      {"N, then a new name", "NEWCO\rNacme\r", "ACME", 1},
      {"another key starts over", "NEWCO\rx\ry", "NEWCO", 2},
      {"Enter keeps the current name", "\r", "ACME", 0},
  };
  Touch("acme.emr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFileName() = "ACME";
    std::filesystem::remove(dir_ / "KELB3.FIL");
    platform::TestBackend& backend = platform::UseTestBackend();
    backend.AddText(c.keys);
    EXPECT_EQ(c.expected, SelectWorkFile("*.EMR"));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(c.expected, WorkFileName());
    EXPECT_EQ(std::string(c.expected) + "\r\n", WrittenName());
    EXPECT_EQ(c.bells, backend.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(std::string(80, ' '), Row(24));
    EXPECT_EQ(std::string(80, ' '), Row(25));
  }
}

TEST_F(SelectWorkFileTest, ShowsPromptAndQuestion) {
  // A full file name is reduced to a work-file name before it is offered.
  WorkFileName() = "C:\\DATA\\SHOP.EMR";
  platform::UseTestBackend();
  EXPECT_THROW(SelectWorkFile("*.EMR"), platform::KeysExhausted);
  EXPECT_EQ("Enter input file name or Esc to abort: C:\\DATA\\SHOP", Row(24).substr(0, 51));
  EXPECT_EQ("Press F1 for Directory Help", Row(25).substr(0, 27));

  platform::UseTestBackend().AddText("new co\r");
  EXPECT_THROW(SelectWorkFile("*.EMR"), platform::KeysExhausted);
  EXPECT_EQ("Cannot find NEWCO is this a new file? <Y/N)", Row(25).substr(0, 43));
  EXPECT_EQ(std::string(37, ' '), Row(25).substr(43));
}

TEST_F(SelectWorkFileTest, PickedFileBecomesTheName) {
  Touch("ACME.EMR");
  platform::TestBackend& backend = platform::UseTestBackend();
  backend.AddKeys({platform::FunctionKey(1)});
  backend.AddText("A\r\r");  // find ACME.EMR in the picker, pick it, accept it
  // Relative to the current directory, where it lies.
  EXPECT_EQ("ACME", SelectWorkFile("*.EMR"));
  EXPECT_EQ("ACME\r\n", WrittenName());
}

// Two long folders that agree in their first eight letters: the one picked
// is the one selected, and its name resolves to its files.
TEST_F(SelectWorkFileTest, APickedCompanyUnderALongFolderIsThatCompany) {
  for (const char* folder : {"Payroll2019", "Payroll2020", "Caf\xC3\xA9"}) {
    std::filesystem::create_directories(dir_ / folder);
    std::ofstream(dir_ / folder / "ACME.EMR") << folder;
  }
  struct Case { const char* typed; const char* expected; const char* folder; };
  const Case cases[] = {
      {"payroll2020", "Payroll2020/ACME", "Payroll2020"},
      {"payroll2019", "Payroll2019/ACME", "Payroll2019"},
      {"caf", "Caf\x82/ACME", "Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    platform::TestBackend& backend = platform::UseTestBackend();
    backend.AddKeys({platform::FunctionKey(1)});
    backend.AddText(c.typed);
    backend.AddText("\r\r\r");  // into the folder, pick ACME.EMR, accept the name
    EXPECT_EQ(c.expected, SelectWorkFile("*.EMR"));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ("./" + std::string(c.folder) + "/ACME.EMR",
              "./" + platform::ResolveName(std::string(c.expected) + ".EMR"));
  }
}

TEST_F(SelectWorkFileTest, AskingOnlyLeavesTheWorkFileAlone) {
  Touch("OLDCO.STX");
  WorkFileName() = "ACME";
  platform::UseTestBackend().AddText("oldco\r");
  EXPECT_EQ("OLDCO", AskWorkFileName("*.STX"));
  EXPECT_EQ("ACME", WorkFileName());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KELB3.FIL"));
}

}  // namespace
}  // namespace common
