#include "backup/kbackup.h"

#include <gtest/gtest.h>

#include <sstream>

#include "backup/company_backup.h"
#include "backup/test_support.h"
#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace backup {
namespace {

using screen::testing::Keys;
using testing::CompanyFolder;
using testing::FolderContents;
using testing::ReadWhole;
using testing::WriteWhole;
namespace fs = std::filesystem;

// Keeps the whole screen as it was at each key wait, so boxes that are
// erased after their key can be checked.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    std::string text;
    for (int row = 1; row <= platform::kRows; ++row)
      text += platform::Cp437ToUtf8(screen.RowText(row)) + "\n";
    screens.push_back(text);
    return TestBackend::ReadKey(screen);
  }
  // True when some screen shown at a key wait holds `text`.
  bool Showed(const std::string& text) const {
    for (const std::string& shown : screens) {
      if (shown.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> screens;
};

// The screens work on the company "DEMO" in the current folder, as KELB3.FIL
// names it.
class KbackupScreens : public CompanyFolder {
 protected:
  void SetUp() override {
    CompanyFolder::SetUp();
    old_dir_ = fs::current_path();
    fs::current_path(company_);
    setup_.work_file = "DEMO";
    setup_.backup_folder = archives_.string();
    setup_.federal_table = Federal();
    setup_.working_date = "06/14/19";
    setup_.settings_file =
        (programs_ / "KELB3.CFG").string();  // none: the built-in master password
  }
  void TearDown() override {
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    fs::current_path(old_dir_);
    CompanyFolder::TearDown();
  }

  RecordingBackend& UseKeys(const std::vector<platform::Key>& keys) {
    platform::UseTestBackend();
    auto backend = std::make_unique<RecordingBackend>(keys);
    RecordingBackend& result = *backend;
    platform::InstallBackend(std::move(backend));
    return result;
  }

  std::string MakeArchive() {
    BackupRequest request;
    request.work_file = "DEMO";
    request.folder = archives_.string();
    request.federal_table = Federal();
    request.working_date = "06/07/19";
    const BackupResult result = BackupCompany(request);
    EXPECT_TRUE(result.ok) << result.error;
    return result.archive_path;
  }

  std::map<std::string, std::string> Company() const { return FolderContents(company_); }

  // An archive made by another installation (its own key).
  std::string MakeForeignArchive() {
    UseInstallationKeyPath((root_ / "other.key").string());
    const std::string archive = MakeArchive();
    UseInstallationKeyPath((programs_ / "KELB3.KEY").string());
    return archive;
  }

  int Batch(const std::vector<std::string>& args, std::string& out, std::string& err,
            const std::string& typed_in = {}) {
    std::vector<const char*> argv = {"KBACKUP"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out_stream, err_stream;
    const int status =
        RunBatch(static_cast<int>(argv.size()), argv.data(), out_stream, err_stream, typed_in);
    out = out_stream.str();
    err = err_stream.str();
    return status;
  }

  fs::path old_dir_;
  ScreenSetup setup_;
};

TEST_F(KbackupScreens, BackupShowsCompanyAndCompleteBox) {
  RecordingBackend& keys = UseKeys(Keys({platform::kKeyEnter, "x"}));
  EXPECT_EQ(0, RunBackupScreen(setup_));
  EXPECT_TRUE(keys.Showed("Work file:    DEMO"));
  EXPECT_TRUE(keys.Showed("Working date: 06/14/19"));
  EXPECT_TRUE(keys.Showed("Backup folder: " + archives_.string()));
  ASSERT_EQ(1u, ArchiveNames().size());
  const std::string archive = (archives_ / ArchiveNames()[0]).string();
  EXPECT_TRUE(keys.Showed("Backup complete"));
  EXPECT_TRUE(keys.Showed(archive));
  EXPECT_TRUE(keys.Showed(std::to_string(fs::file_size(archive)).substr(0, 1)));
  EXPECT_TRUE(keys.Showed("7 files, every checksum read back and compared."));
  EXPECT_EQ(0u, keys.keys_left());
}

TEST_F(KbackupScreens, BackupIntoAnotherFolderOrNone) {
  // A folder typed over the default (the first character replaces it).
  const fs::path other = root_ / "usb";
  UseKeys(Keys({other.string().c_str(), platform::kKeyEnter, "x"}));
  RunBackupScreen(setup_);
  EXPECT_EQ(1, std::distance(fs::directory_iterator(other), fs::directory_iterator()));
  EXPECT_TRUE(ArchiveNames().empty());
  // Esc leaves without one.
  RecordingBackend& keys = UseKeys(Keys({platform::kKeyEsc}));
  RunBackupScreen(setup_);
  EXPECT_TRUE(ArchiveNames().empty());
  EXPECT_FALSE(keys.Showed("Backup complete"));
}

TEST_F(KbackupScreens, BackupRefusedWhilePostingIsInterrupted) {
  WriteWhole(company_ / "DEMO.PST", "ADD 06/14/19\r\n");
  RecordingBackend& keys = UseKeys(Keys({"x"}));
  RunBackupScreen(setup_);
  EXPECT_TRUE(keys.Showed("No backup now"));
  EXPECT_TRUE(keys.Showed("The last Prepare or Add & post of DEMO was interrupted."));
  EXPECT_EQ(1, keys.SoundCount(platform::SoundKind::kTone));
  EXPECT_TRUE(ArchiveNames().empty());
}

TEST_F(KbackupScreens, BackupFailureSaysWhy) {
  WriteWhole(archives_, "a file where the folder should be");
  RecordingBackend& keys = UseKeys(Keys({platform::kKeyEnter, "x"}));
  RunBackupScreen(setup_);
  EXPECT_TRUE(keys.Showed("Backup failed"));
  EXPECT_TRUE(keys.Showed("cannot make the backup folder"));
  EXPECT_TRUE(keys.Showed("No archive was left behind."));
}

TEST_F(KbackupScreens, RestoreShowsManifestAndNeedsYes) {
  const std::string archive = MakeArchive();
  const std::string name = fs::path(archive).filename().string();
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[700] ^= 1;
  WriteWhole(company_ / "DEMO.DAT", data);
  const std::map<std::string, std::string> changed = Company();

  // Anything but YES restores nothing.
  RecordingBackend& no = UseKeys(
      Keys({"DEMO", platform::kKeyEnter, platform::kKeyEnter, "no", platform::kKeyEnter, "x"}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(no.Showed("Archive:      " + name));
  EXPECT_TRUE(no.Showed("Company:      DEMO  (Harbor Hardware & Supply Co.)"));
  EXPECT_TRUE(no.Showed("Working date: 06/07/19"));
  EXPECT_TRUE(no.Showed("DEMO.DAT               7,632 bytes"));
  EXPECT_TRUE(no.Showed("KELB3.FTX"));
  EXPECT_TRUE(no.Showed("Nothing was restored"));
  EXPECT_TRUE(changed == Company());
  EXPECT_EQ(1u, ArchiveNames().size());

  // YES (typed in lower case: the field makes it upper case) restores.
  RecordingBackend& yes = UseKeys(
      Keys({"DEMO", platform::kKeyEnter, platform::kKeyEnter, "yes", platform::kKeyEnter, "x"}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(yes.Showed("Restore complete"));
  EXPECT_TRUE(yes.Showed("KELB3.FTX was restored."));
  EXPECT_TRUE(yes.Showed("The files in place before were saved in"));
  EXPECT_NE(changed.at("DEMO.DAT"), ReadWhole(company_ / "DEMO.DAT"));
  data[700] ^= 1;
  EXPECT_EQ(data, ReadWhole(company_ / "DEMO.DAT"));
  EXPECT_EQ(2u, ArchiveNames().size());  // the one picked and the saved current files
}

TEST_F(KbackupScreens, RestoreUnderAnotherName) {
  MakeArchive();
  const std::map<std::string, std::string> before = Company();
  RecordingBackend& keys = UseKeys(Keys({"DEMO", platform::kKeyEnter, "old.emr",
                                         platform::kKeyEnter, "YES", platform::kKeyEnter, "x"}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(keys.Showed("KELB3.FTX, shared by every company, is kept"));
  EXPECT_TRUE(keys.Showed("Company OLD restored from"));
  EXPECT_TRUE(keys.Showed("There were no files of OLD in place."));
  EXPECT_TRUE(keys.Showed("KELB3.FTX was kept as it was."));
  const std::map<std::string, std::string> after = Company();
  EXPECT_EQ(before.at("DEMO.DAT"), after.at("OLD.DAT"));
  EXPECT_EQ(before.at("DEMO.EMR"), after.at("OLD.EMR"));
  for (const auto& [name, bytes] : before) EXPECT_EQ(bytes, after.at(name)) << name;
}

TEST_F(KbackupScreens, DamagedArchiveRefusedThenPickAgain) {
  const std::string archive = MakeArchive();
  std::string bytes = ReadWhole(archive);
  bytes[bytes.size() / 2] ^= 0x10;
  WriteWhole(archive, bytes);
  const std::map<std::string, std::string> before = Company();
  RecordingBackend& keys = UseKeys(Keys({"DEMO", platform::kKeyEnter, "x", platform::kKeyEsc}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(keys.Showed("This archive cannot be restored"));
  EXPECT_TRUE(keys.Showed("Nothing was changed."));
  EXPECT_TRUE(keys.Showed("*.tar.gz"));
  EXPECT_EQ(0u, keys.keys_left());
  EXPECT_TRUE(before == Company());
  EXPECT_EQ(1u, ArchiveNames().size());
}

// The screen shows whose signature an archive carries; one from another
// installation is restored only after the master password.
TEST_F(KbackupScreens, ForeignArchiveNeedsTheMasterPassword) {
  MakeForeignArchive();
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[700] ^= 1;
  WriteWhole(company_ / "DEMO.DAT", data);
  const std::map<std::string, std::string> changed = Company();

  RecordingBackend& wrong = UseKeys(
      Keys({"DEMO", platform::kKeyEnter, platform::kKeyEnter, "guess", platform::kKeyEnter, "x"}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(wrong.Showed("Signature:    signed by another installation"));
  EXPECT_TRUE(wrong.Showed("Nothing was restored"));
  EXPECT_FALSE(wrong.Showed("guess"));
  EXPECT_TRUE(changed == Company());

  RecordingBackend& right =
      UseKeys(Keys({"DEMO", platform::kKeyEnter, platform::kKeyEnter, "paymaster",
                    platform::kKeyEnter, "YES", platform::kKeyEnter, "x"}));
  RunRestoreScreen(setup_);
  EXPECT_TRUE(right.Showed("Restore complete"));
  data[700] ^= 1;
  EXPECT_EQ(data, ReadWhole(company_ / "DEMO.DAT"));
}

// --verify and --restore name an archive that is not ours and accept it
// only with --accept-foreign; archive and folder names are taken from the
// folder the command was typed in.
TEST_F(KbackupScreens, BatchFormsTellForeignArchivesAndTakeNamesFromWhereTyped) {
  const std::string foreign = fs::path(MakeForeignArchive()).filename().string();
  const std::string typed_in = archives_.string();
  std::string out, err;
  EXPECT_EQ(1, Batch({"--verify", foreign}, out, err, typed_in));
  EXPECT_TRUE(err.starts_with(
      "KBACKUP: every file is whole, but the archive is signed by another installation"))
      << err;
  EXPECT_EQ(0, Batch({"--verify", foreign, "--accept-foreign"}, out, err, typed_in)) << err;
  EXPECT_NE(std::string::npos, out.find("signed by another installation")) << out;

  const std::map<std::string, std::string> before = Company();
  EXPECT_EQ(1, Batch({"--restore", foreign, "DEMO", "saved"}, out, err, typed_in));
  EXPECT_NE(std::string::npos, err.find("--accept-foreign")) << err;
  EXPECT_TRUE(before == Company());
  EXPECT_EQ(0,
            Batch({"--restore", foreign, "DEMO", "saved", "--accept-foreign"}, out, err, typed_in))
      << err;
  EXPECT_TRUE(fs::is_directory(archives_ / "saved"))
      << "the safety backup went where the command was typed";

  EXPECT_EQ(0, Batch({"--backup", "DEMO", "nightly"}, out, err, root_.string())) << err;
  EXPECT_TRUE(out.starts_with("Backup complete: " + (root_ / "nightly").string())) << out;
  EXPECT_EQ(
      0, Batch({"--verify",
                "nightly/" + fs::path(out.substr(17, out.find(' ', 17) - 17)).filename().string()},
               out, err, root_.string()))
      << err;
  EXPECT_NE(std::string::npos, out.find("signed by this installation")) << out;
}

TEST(LaunchLetter, CodeFollowedByALetter) {
  struct Case {
    std::vector<const char*> args;
    char letter;
  };
  const Case cases[] = {
      {{"KBACKUP", "4711A"}, 'A'}, {{"KBACKUP", "4711B"}, 'B'},    {{"KBACKUP", "4711", "B"}, 'B'},
      {{"KBACKUP", "4711"}, 0},    {{"KBACKUP", "4711a"}, 0},      {{"KBACKUP", "4711C"}, 0},
      {{"KBACKUP", "4712A"}, 0},   {{"KBACKUP", "4711AB"}, 0},     {{"KBACKUP"}, 0},
      {{"KBACKUP", " 4711A"}, 0},  {{"KBACKUP", "4711", "AB"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(c.letter, LaunchLetter(static_cast<int>(c.args.size()), c.args.data()));
  }
}

TEST_F(KbackupScreens, BatchForms) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string folder = archives_.string();
  const Case cases[] = {
      {{"--backup", "DEMO"}, 2, "", "usage: KBACKUP"},
      {{"--frobnicate"}, 2, "", "usage: KBACKUP"},
      {{"--backup", "NOSUCH", folder}, 1, "", "KBACKUP: no files of company NOSUCH were found\n"},
      {{"--backup", "DEMO", folder}, 0, "Backup complete: " + folder + "/DEMO-", ""},
      {{"--verify", (root_ / "none.tar.gz").string()}, 1, "", "KBACKUP: cannot read "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    std::vector<const char*> argv = {"KBACKUP"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(c.status, RunBatch(static_cast<int>(argv.size()), argv.data(), out, err));
    const std::string err_text = err.str();
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    EXPECT_TRUE(err_text.starts_with(c.err)) << err_text;
    EXPECT_LE(std::count(err_text.begin(), err_text.end(), '\n'), 1);
  }
  ASSERT_EQ(1u, ArchiveNames().size());
  const std::string archive = folder + "/" + ArchiveNames()[0];
  std::vector<const char*> verify = {"KBACKUP", "--verify", archive.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(0, RunBatch(3, verify.data(), out, err));
  EXPECT_TRUE(out.str().starts_with("Archive good: company DEMO")) << out.str();
}

TEST(WrapText, CutsAtBlanksAndSplitsLongWords) {
  EXPECT_EQ((std::vector<std::string>{"one two", "three"}), WrapText("one two three", 8));
  EXPECT_EQ((std::vector<std::string>{"abcd", "efgh", "ij k"}), WrapText("abcdefghij k", 4));
  EXPECT_TRUE(WrapText("", 10).empty());
}

}  // namespace
}  // namespace backup
