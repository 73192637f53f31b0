#include "control/passwords.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "control/master_password.h"

namespace control {
namespace {

namespace fs = std::filesystem;

class PasswordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("kelb3_pwd_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static unsigned Mode(const std::string& path) {
    struct stat info;
    EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
    return info.st_mode & 0777;
  }

  fs::path dir_;
};

// Every character a password can hold: what the keyboard types, upper-cased.
std::string AllowedCharacters() {
  std::string characters;
  for (int code = 32; code <= 255; ++code) {
    if (code == 127) continue;
    characters += static_cast<char>(UpperCaseCharacter(static_cast<std::uint8_t>(code)));
  }
  return characters;
}

TEST(Scramble, NeverMakesALineEndOrEndOfFile) {
  for (char ch : AllowedCharacters()) {
    const auto scrambled = static_cast<std::uint8_t>(Scramble(std::string(1, ch))[0]);
    SCOPED_TRACE(static_cast<int>(static_cast<std::uint8_t>(ch)));
    EXPECT_NE(10, scrambled);
    EXPECT_NE(13, scrambled);
    EXPECT_NE(26, scrambled);
    EXPECT_EQ(std::string(1, ch), Unscramble(std::string(1, static_cast<char>(scrambled))));
  }
  EXPECT_EQ("HZ", Scramble("AS"));  // 65 + 7, 83 + 7
}

TEST(UpperCase, LettersAndAccentedCapitals) {
  EXPECT_EQ("PAYROLL 1!", UpperCasePassword("payRoll 1!"));
  // ç ü é ä å æ ö ñ become Ç Ü É Ä Å Æ Ö Ñ; à has no capital and stays.
  EXPECT_EQ("\x80\x9A\x90\x8E\x8F\x92\x99\xA5\x85",
            UpperCasePassword("\x87\x81\x82\x84\x86\x91\x94\xA4\x85"));
}

TEST_F(PasswordFiles, EveryAllowedCharacterSurvivesTheFile) {
  const std::string all = AllowedCharacters();
  for (std::size_t start = 0; start < all.size(); start += 30) {
    StoredPasswords written;
    for (std::size_t level = 0; level < 3; ++level) {
      written[level] = all.substr(std::min(all.size(), start + level * 10), kPasswordMaxLength);
    }
    WritePasswordFile(Path("KELB3.PWD"), written);
    const std::optional<StoredPasswords> read = ReadPasswordFile(Path("KELB3.PWD"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(written, *read) << "from character " << start;
  }
}

TEST_F(PasswordFiles, WrittenAsThreeScrambledCrLfLinesOwnerOnly) {
  WritePasswordFile(Path("KELB3.PWD"), {"REPORTS", "PAYROLL", "EDITOR"});
  EXPECT_EQ(Scramble("REPORTS") + "\r\n" + Scramble("PAYROLL") + "\r\n" + Scramble("EDITOR") + "\r\n",
            Contents(Path("KELB3.PWD")));
  EXPECT_EQ(0600u, Mode(Path("KELB3.PWD")));
  // Rewriting replaces the list whole and leaves no temporary file behind.
  WritePasswordFile(Path("KELB3.PWD"), {"A", "B", "C"});
  EXPECT_EQ(Scramble("A") + "\r\n" + Scramble("B") + "\r\n" + Scramble("C") + "\r\n",
            Contents(Path("KELB3.PWD")));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(PasswordFiles, ReadingShortLongAndMissingLists) {
  EXPECT_FALSE(ReadPasswordFile(Path("KELB3.PWD")).has_value());

  CreateEmptyPasswordFile(Path("KELB3.PWD"));
  EXPECT_EQ(0600u, Mode(Path("KELB3.PWD")));
  EXPECT_EQ((StoredPasswords{"", "", ""}), ReadPasswordFile(Path("KELB3.PWD")));

  // LF line ends, a line longer than 10, a last line missing.
  Write(Path("KELB3.PWD"), Scramble("ABCDEFGHIJKLM") + "\n" + Scramble("XY"));
  EXPECT_EQ((StoredPasswords{"ABCDEFGHIJ", "XY", ""}), ReadPasswordFile(Path("KELB3.PWD")));
}

TEST_F(PasswordFiles, AListThatCannotBeReadIsNotTakenForAMissingOne) {
  fs::create_directory(Path("KELB3.PWD"));  // there, but not a readable file
  EXPECT_EXIT(ReadPasswordFile(Path("KELB3.PWD")), ::testing::ExitedWithCode(5),
              "Runtime error 5");
}

TEST_F(PasswordFiles, MasterPasswordDefaultsToTheBuiltInValue) {
  EXPECT_TRUE(IsMasterPassword("PAYMASTER", Path("KELB3.CFG")));
  EXPECT_FALSE(IsMasterPassword("PAYMASTE", Path("KELB3.CFG")));
  EXPECT_FALSE(IsMasterPassword("paymaster", Path("KELB3.CFG")));
  // A settings file without a hash never falls back to the default.
  Write(Path("KELB3.CFG"), "Other=1\r\n");
  EXPECT_FALSE(IsMasterPassword("PAYMASTER", Path("KELB3.CFG")));
}

TEST_F(PasswordFiles, SetMasterPasswordStoresOnlyASaltedHash) {
  Write(Path("KELB3.CFG"), "Other=1\r\n");
  std::ostringstream out;
  int asked = 0;
  const auto ask = [&](const char*) -> std::optional<std::string> {
    ++asked;
    return std::string("newboss9");
  };
  EXPECT_EQ(0, SetMasterPassword(Path("KELB3.CFG"), ask, out)) << out.str();
  EXPECT_EQ(2, asked);

  const std::string stored = Contents(Path("KELB3.CFG"));
  EXPECT_EQ(std::string::npos, stored.find("NEWBOSS9"));
  EXPECT_EQ(std::string::npos, stored.find("newboss9"));
  EXPECT_NE(std::string::npos, stored.find("Other=1\r\n"));
  EXPECT_NE(std::string::npos, stored.find("MasterPasswordHash=$"));
  EXPECT_EQ(0600u, Mode(Path("KELB3.CFG")));

  // The login upper-cases what is typed, so the password is kept upper-cased.
  EXPECT_TRUE(IsMasterPassword("NEWBOSS9", Path("KELB3.CFG")));
  EXPECT_FALSE(IsMasterPassword("PAYMASTER", Path("KELB3.CFG")));

  // The same password twice gives two different hashes: they are salted.
  ASSERT_EQ(0, SetMasterPassword(Path("KELB3.CFG"), ask, out));
  EXPECT_NE(stored, Contents(Path("KELB3.CFG")));
  EXPECT_TRUE(IsMasterPassword("NEWBOSS9", Path("KELB3.CFG")));
}

TEST_F(PasswordFiles, SetMasterPasswordRefusesWhatTheLoginCouldNeverMatch) {
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    const char* says;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "Nothing changed"},
      {"", "", "cannot be empty"},
      {"ELEVENCHARS", "ELEVENCHARS", "at most 10 characters"},
      {"TAB\tHERE", "TAB\tHERE", "control characters"},
      {"ONEWAY", "OTHERWAY", "differ"},
      {"ONEWAY", std::nullopt, "differ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    int asked = 0;
    const auto ask = [&](const char*) { return asked++ == 0 ? c.first : c.second; };
    std::ostringstream out;
    EXPECT_EQ(1, SetMasterPassword(Path("KELB3.CFG"), ask, out));
    EXPECT_NE(std::string::npos, out.str().find(c.says)) << out.str();
    EXPECT_FALSE(fs::exists(Path("KELB3.CFG")));
  }
}

}  // namespace
}  // namespace control
