#include "control/login.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "control/control_fixture.h"
#include "control/master_password.h"
#include "control/passwords.h"

namespace control {
namespace {

using platform::kKeyEnter;
using screen::testing::Keys;

class LoginTest : public testing::ControlFixture {
 protected:
  // A master password of the operator's own, PAYMASTER as it happens, so
  // the login does not offer to replace the built-in one.
  void SetUp() override {
    ControlFixture::SetUp();
    ASSERT_TRUE(WriteMasterPasswordHash(Data("KELB3.CFG"), HashPassword("PAYMASTER")));
  }
  // True when some row of the screen holds `text`.
  static bool Shown(const std::string& text) {
    for (int row = 1; row <= platform::kRows; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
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
  // Y, level 1 typed twice, then level 2 left empty: the refusal, and level
  // 2 asked again. Nothing typed is ever shown.
  Play({"paymaster", kKeyEnter, "Y", "  first ", kKeyEnter, "first", kKeyEnter, kKeyEnter});
  int count = 1;
  EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
  EXPECT_TRUE(RowHas(11, 20, "You must enter three passwords"));
  EXPECT_TRUE(RowHas(13, 20, "Password for level 1 entered."));
  EXPECT_TRUE(RowHas(15, 20, "Enter Password for level 2: "));
  EXPECT_FALSE(Shown("FIRST") || Shown("first"));
  EXPECT_EQ(Scramble("REPORTS") + "\r\n" + Scramble("PAYROLL") + "\r\n" + Scramble("EDITOR") + "\r\n",
            Contents(Data("KELB3.PWD")));

  // Two entries that differ ring the bell and are asked again; Backspace
  // takes back a character.
  platform::TestBackend& backend = Play({"paymaster",
                                         kKeyEnter,
                                         "y",
                                         "first",
                                         kKeyEnter,
                                         "first",
                                         kKeyEnter,
                                         "second",
                                         kKeyEnter,
                                         "secnod",
                                         kKeyEnter,
                                         "secx",
                                         platform::kKeyBackspace,
                                         "ond",
                                         kKeyEnter,
                                         "second",
                                         kKeyEnter,
                                         "third",
                                         kKeyEnter,
                                         "third",
                                         kKeyEnter});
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
  Play({"paymaster", kKeyEnter, "y", "caf\x82", kKeyEnter, "caf\x82", kKeyEnter, "b", kKeyEnter,
        "b", kKeyEnter, "c", kKeyEnter, "c", kKeyEnter});
  int count = 1;
  ASSERT_EQ(kMasterLevel, Login(Files(), count));
  Play({"CAF\x82", kKeyEnter});
  EXPECT_EQ(1, Login(Files(), count));
}

TEST_F(LoginTest, TheBuiltInMasterPasswordOffersToSetOne) {
  struct Case {
    const char* what;
    std::vector<platform::Key> keys;  // after the question
    bool set;
    int bells;
  };
  const Case cases[] = {
      {"Y, typed twice", Keys({"Y", "newboss", kKeyEnter, "newboss", kKeyEnter}), true, 0},
      {"entries that differ are asked again",
       Keys({"y", "newboss", kKeyEnter, "nwboss", kKeyEnter, "newboss", kKeyEnter, "NEWBOSS",
             kKeyEnter}),
       true, 1},
      {"N keeps the built-in one", Keys({"n"}), false, 0},
      {"nothing typed keeps it", Keys({"y", kKeyEnter}), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Data("KELB3.CFG"));
    Store({"REPORTS", "PAYROLL", "EDITOR"});
    std::vector<platform::Key> keys = Keys({"paymaster", kKeyEnter});
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(platform::KeyOf('n'));  // "Do you wish to change the passwords?"
    struct Recording : platform::TestBackend {
      using TestBackend::TestBackend;
      platform::Key ReadKey(const platform::Screen& screen) override {
        // The answer to the question is the eleventh key read.
        if (++reads == 11) question = screen.RowText(11) + screen.RowText(12);
        for (int row = 1; row <= platform::kRows; ++row) {
          if (screen.RowText(row).find("NEWBOSS") != std::string::npos ||
              screen.RowText(row).find("newboss") != std::string::npos) {
            echoed = true;
          }
        }
        return TestBackend::ReadKey(screen);
      }
      int reads = 0;
      std::string question;
      bool echoed = false;
    };
    auto owned = std::make_unique<Recording>(keys);
    Recording& backend = *owned;
    platform::InstallBackend(std::move(owned));
    int count = 1;
    EXPECT_EQ(kMasterLevel, Login(Files(), count));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_NE(std::string::npos, backend.question.find("This is the built-in master password"));
    EXPECT_NE(std::string::npos,
              backend.question.find("Set a master password of your own now? (Y/N)"));
    EXPECT_FALSE(backend.echoed);
    EXPECT_EQ(c.bells, backend.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(c.set ? MasterPasswordState::kSet : MasterPasswordState::kBuiltIn,
              MasterPasswordStateOf(Data("KELB3.CFG")));
    EXPECT_EQ(c.set, IsMasterPassword("NEWBOSS", Data("KELB3.CFG")));
    EXPECT_EQ(!c.set, IsMasterPassword("PAYMASTER", Data("KELB3.CFG")));
    for (int row = 11; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), Row(row)) << row;
  }
}

TEST_F(LoginTest, ADamagedSettingsFileIsSaidAndTheMasterPasswordRefused) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"empty", [](const std::string& path) { WriteFile(path, ""); }},
      {"garbage", [](const std::string& path) { WriteFile(path, "\x01\x02garbage\r\n"); }},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Data("KELB3.CFG"));
    c.damage(Data("KELB3.CFG"));
    Store({"REPORTS", "PAYROLL", "EDITOR"});
    platform::TestBackend& backend = Play({"paymaster", kKeyEnter});
    int count = 1;
    EXPECT_THROW(Login(Files(), count), platform::KeysExhausted);
    EXPECT_EQ(2, count);  // refused
    EXPECT_TRUE(
        RowHas(20, 1, " The settings file KELB3.CFG is damaged: the master password is refused."));
    EXPECT_TRUE(RowHas(21, 1, " To set it again run KELB3 --set-master-password"));
    EXPECT_EQ(3, backend.SoundCount(platform::SoundKind::kBell));
    std::filesystem::remove_all(Data("KELB3.CFG"));
  }
}

}  // namespace
}  // namespace control
