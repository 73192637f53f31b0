#include "common/workfile.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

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
      {"..\\DATA\\SHOP.EMR", "..\\DATA\\SHOP"},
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

}  // namespace
}  // namespace common
