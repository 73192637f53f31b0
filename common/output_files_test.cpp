#include "common/output_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/replace_file.h"

namespace common {
namespace {

namespace fs = std::filesystem;

TEST(OutputNameProblem, RefusesSystemNamesAndWrongExtensions) {
  struct Case {
    const char* path;
    bool allowed;
  };
  const Case csv_cases[] = {
      {"W.csv", true},
      {"reports/DEMO-register-2019-06-14.CSV", true},
      {"C:\\PAY\\out.Csv", true},
      // The system's own names, whatever the case and folder.
      {"KELB3.PWD", false},
      {"kelb3.cfg", false},
      {"sub/KELB3.FIL", false},
      {"KELB3.TDY", false},
      {"KELB3.csv", false},
      {"COLORS.INF", false},
      {"recstore.err", false},
      // Company files: a report named so would stand in for a company's file.
      {"W.PST", false},
      {"W.mpd", false},
      {"pay\\ACME.DAT", false},
      {"ACME.lck", false},
      // Wrong or missing extension, or no file name at all.
      {"W.txt", false},
      {"W", false},
      {"W.csv.bak", false},
      {".csv", false},
      {"dir/", false},
      {"", false},
  };
  for (const Case& c : csv_cases) {
    SCOPED_TRACE(c.path);
    const std::string problem = OutputNameProblem(c.path, {".csv"});
    EXPECT_EQ(c.allowed, problem.empty()) << problem;
  }
  EXPECT_EQ("", OutputNameProblem("out/W.db", {".sqlite", ".db"}));
  EXPECT_EQ("", OutputNameProblem("W.SQLITE", {".sqlite", ".db"}));
  EXPECT_EQ("the file name W.csv must end in .sqlite or .db",
            OutputNameProblem("W.csv", {".sqlite", ".db"}));
  EXPECT_EQ("KELB3.PWD is a name the system uses for its own files; choose another name",
            OutputNameProblem("KELB3.PWD", {".csv"}));
}

TEST(CsvSafeText, QuotesFormulaStartsOnly) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"=SUM(A1)", "'=SUM(A1)"}, {"+1", "'+1"},   {"-2", "'-2"},
      {"@cmd", "'@cmd"},         {"\tx", "'\tx"}, {"\rx", "'\rx"},
      {"Smith", "Smith"},        {"A=B", "A=B"},  {"", ""},
      {"'quoted", "'quoted"},    {" =x", " =x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.written, CsvSafeText(c.text));
  }
}

TEST(WriteFileReplacing, OwnerOnlyFilesAreMode0600WhateverTheUmask) {
  std::string pattern = (fs::temp_directory_path() / "kelb-out-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const fs::path folder(pattern);
  const mode_t old_mask = ::umask(022);
  const std::string private_file = (folder / "report.csv").string();
  const std::string ordinary_file = (folder / "COLORS.INF").string();
  // An existing world-readable report is replaced by a private one.
  std::ofstream(private_file) << "old";
  ::chmod(private_file.c_str(), 0644);
  EXPECT_EQ(0, WriteFileReplacing(private_file, "names and pay", FileAccess::kOwnerOnly));
  EXPECT_EQ(0, WriteFileReplacing(ordinary_file, "colours"));
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(0, ::stat(private_file.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  ASSERT_EQ(0, ::stat(ordinary_file.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace common
