#include "control/login.h"

#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "control/passwords.h"

namespace control {
namespace {

using platform::kKeyEnter;
using screen::testing::Keys;

class LoginTest : public testing::ControlFixture {
 protected:
  LoginFiles Files() const { return LoginFilesIn(program_.system_directory); }
  void Store(const StoredPasswords& passwords) { WritePasswordFile(Data("KELB3.PWD"), passwords); }
};

TEST_F(LoginTest, LevelsFromTheList) {
  struct Case {
    const char* what;
    StoredPasswords stored;
    int count_before;
    std::vector<platform::Key> keys;
    int level;
    int count_after;
    int bells;
  };
  const StoredPasswords demo = {"REPORTS", "PAYROLL", "EDITOR"};
  const Case cases[] = {
      {"lower case matches", demo, 1, Keys({"payroll", kKeyEnter}), 2, 1, 0},
      {"level 1", demo, 1, Keys({"Reports", kKeyEnter}), 1, 1, 0},
      {"same password at 1 and 3 gives 3", {"SAME", "OTHER", "SAME"}, 1,
       Keys({"same", kKeyEnter}), 3, 1, 0},
      {"empty Enter only beeps", demo, 1, Keys({kKeyEnter, kKeyEnter, "editor", kKeyEnter}), 3, 1, 2},
      {"only 10 characters count", {"ABCDEFGHIJ", "X", "Y"}, 1,
       Keys({"abcdefghijKLMNOP", kKeyEnter}), 1, 1, 0},
      {"wrong, then right", demo, 1, Keys({"nope", kKeyEnter, "payroll", kKeyEnter}), 2, 2, 3},
      {"no editing: Backspace is typed", demo, 1,
       Keys({"payrolx", platform::kKeyBackspace, "l", kKeyEnter, "payroll", kKeyEnter}), 2, 2, 3},
      {"the second wrong password of the run fails", demo, 2, Keys({"nope", kKeyEnter}),
       kLoginFailed, 3, 3},
      {"master password, N keeps the list", demo, 1, Keys({"paymaster", kKeyEnter, "n"}),
       kMasterLevel, 1, 0},
      {"the master password is no level password", {"", "", ""}, 1,
       Keys({"PAYMASTER", kKeyEnter, "x"}), kMasterLevel, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.stored);
    const std::string before = Contents(Data("KELB3.PWD"));
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    int count = c.count_before;
    EXPECT_EQ(c.level, Login(Files(), count));
    EXPECT_EQ(c.count_after, count);
    EXPECT_EQ(c.bells, backend.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(before, Contents(Data("KELB3.PWD")));
    for (int row = 11; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row)) << row;
    EXPECT_FALSE(platform::TheScreen().cursor_visible);
  }
}

TEST_F(LoginTest, PromptAndWrongPasswordMessage) {
  Store({"REPORTS", "PAYROLL", "EDITOR"});
  platform::TestBackend& backend = Play({"nope", kKeyEnter});
  int count = 1;
  EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
  // The message has been cleared again; the prompt is back.
  EXPECT_TRUE(RowHas(14, 10, "Please enter the proper PASSWORD and press the Return Key."));
  EXPECT_EQ(3, backend.SoundCount(platform::SoundKind::kBell));
  EXPECT_EQ(3 * 350, backend.total_delay_ms());

  // Nothing typed is shown.
  Play({"secret"});
  EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
  EXPECT_EQ(std::string::npos, Row(14).find("SECRET"));
  EXPECT_EQ(std::string::npos, Row(14).find("secret"));
}

TEST_F(LoginTest, MissingListIsCreatedEmptyAndOnlyTheMasterPasswordWorks) {
  platform::TestBackend& backend = Play({"reports", kKeyEnter});
  int count = 1;
  EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
  EXPECT_TRUE(RowHas(14, 10, "Please enter the proper PASSWORD"));
  // The warning rang three times before the list was made.
  EXPECT_EQ(6, backend.SoundCount(platform::SoundKind::kBell));
  EXPECT_EQ(2, count);
  EXPECT_EQ("", Contents(Data("KELB3.PWD")));
  struct stat info;
  ASSERT_EQ(0, stat(Data("KELB3.PWD").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // The next start finds the empty list: still only the master password.
  Play({"PAYMASTER", kKeyEnter, "n"});
  count = 1;
  EXPECT_EQ(kMasterLevel, Login(Files(), count));
  EXPECT_EQ("", Contents(Data("KELB3.PWD")));
}

TEST_F(LoginTest, MasterPasswordChangesTheList) {
  Store({"REPORTS", "PAYROLL", "EDITOR"});
  // Y, then level 2 left blank: the refusal, and all three asked again,
  // showing what was typed so far (Enter keeps a shown value).
  Play({"paymaster", kKeyEnter, "Y", "  first ", kKeyEnter, kKeyEnter, "third", kKeyEnter});
  int count = 1;
  EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
  EXPECT_TRUE(RowHas(11, 24, "You must enter three passwords"));
  EXPECT_TRUE(RowHas(13, 20, "Enter Password for level 1 FIRST     "));
  EXPECT_TRUE(RowHas(17, 20, "Enter Password for level 3 THIRD     "));
  EXPECT_EQ(Scramble("REPORTS") + "\r\n" + Scramble("PAYROLL") + "\r\n" + Scramble("EDITOR") + "\r\n",
            Contents(Data("KELB3.PWD")));

  platform::TestBackend& backend =
      Play({"paymaster", kKeyEnter, "y", "first", kKeyEnter, kKeyEnter, "third", kKeyEnter,
            kKeyEnter, "second", kKeyEnter, kKeyEnter});
  count = 1;
  EXPECT_EQ(kMasterLevel, Login(Files(), count));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kBell));
  EXPECT_EQ((StoredPasswords{"FIRST", "SECOND", "THIRD"}), ReadPasswordFile(Data("KELB3.PWD")));

  // The new list is in force at the next login.
  Play({"second", kKeyEnter});
  EXPECT_EQ(2, Login(Files(), count));
}

TEST_F(LoginTest, AccentedLettersAreStoredAsTheLoginTypesThem) {
  Store({"A", "B", "C"});
  // é typed in the change dialog and at the login both become É.
  Play({"paymaster", kKeyEnter, "y", "caf\x82", kKeyEnter, "b", kKeyEnter, "c", kKeyEnter});
  int count = 1;
  ASSERT_EQ(kMasterLevel, Login(Files(), count));
  Play({"CAF\x82", kKeyEnter});
  EXPECT_EQ(1, Login(Files(), count));
}

}  // namespace
}  // namespace control
