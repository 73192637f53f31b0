#include "backup/kbackup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "backup/company_backup.h"
#include "common/colors.h"
#include "common/date.h"
#include "common/launch_code.h"
#include "common/master_password.h"
#include "common/screen/field.h"
#include "common/screen/picklist.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "payroll_data/company_guard.h"
#include "platform/console.h"
#include "platform/os.h"

namespace backup {
namespace {

constexpr int kTitleRow = 2;
constexpr int kHintRow = 25;
constexpr std::size_t kFolderPositions = 60;
constexpr std::size_t kWorkFilePositions = 54;
constexpr std::size_t kBoxTextWidth = 64;

std::uint8_t Regular() { return common::Colors().Regular(); }

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string WithThousands(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// A clean screen with the program's title bar on row 2.
void DrawFrame(std::string_view title) {
  platform::ClearScreen(Regular());
  screen::HideCursor();
  const std::string bar = " KELB 3 Payroll System - " + std::string(title) + " ";
  screen::WriteAt(static_cast<int>(41 - bar.size() / 2), kTitleRow, bar, common::Colors().Lotus());
}

void Hint(std::string_view text) {
  screen::ClearToEndOfLine(1, kHintRow, Regular());
  screen::WriteAt(1, kHintRow, text, Regular());
}

// A framed box in the help colours, centred, its lines wrapped to the box;
// waits for a key and restores the screen.
void MessageBox(std::string_view heading, const std::vector<std::string>& paragraphs) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    for (std::string& line : WrapText(paragraph, kBoxTextWidth)) lines.push_back(std::move(line));
  }
  constexpr char kFooter[] = "Press Any Key to Return";
  std::size_t width = std::max<std::size_t>(heading.size(), sizeof kFooter - 1);
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int box_width = static_cast<int>(width) + 4;
  const int box_height = static_cast<int>(lines.size()) + 6;
  const int left = (platform::kColumns - box_width) / 2 + 1;
  const int top = std::max(1, (platform::kRows - box_height) / 2 + 1);
  const std::uint8_t help = common::Colors().Help();
  screen::HideCursor();
  if (!screen::OpenWindow(left, top, left + box_width - 1, top + box_height - 1, true, true, true,
                          help, help, help, {})) {
    return;
  }
  const auto centre = [&](std::string_view text) {
    return left + (box_width - static_cast<int>(text.size())) / 2;
  };
  screen::WriteAt(centre(heading), top + 1, heading, help);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    screen::WriteAt(left + 2, top + 3 + static_cast<int>(i), lines[i], help);
  }
  screen::WriteAt(centre(kFooter), top + box_height - 2, kFooter, help);
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
}

// A one-line text field at column 3 of `row`: the first character typed
// replaces the value, Enter keeps it. False when left with Esc.
bool AskText(int row, std::string_view prompt, std::size_t positions, char input,
             std::string& value) {
  std::string mask(prompt);
  mask.append(positions, input);
  int last_key = 0;
  int cursor = 0;
  const std::uint8_t regular = Regular();
  const std::uint8_t entered = common::Colors().Entered();
  screen::EditField('W', 3, row, 0, regular, entered, last_key, cursor, value, mask);
  screen::EditField('L', 3, row, 0, regular, entered, last_key, cursor, value, mask);
  screen::HideCursor();
  value = Trim(value);
  return last_key != platform::kScanEsc;
}

// Keys up to Enter at column 3 of `row`, nothing echoed, upper-cased and
// cut to 10 characters as the login compares them; Esc gives "".
std::string AskHiddenPassword(int row, std::string_view prompt) {
  screen::WriteAt(3, row, prompt, Regular());
  platform::Present();
  std::string typed;
  for (;;) {
    const platform::Key key = screen::ReadKey();
    if (key.scan == platform::kScanEnter) return typed;
    if (key.scan == platform::kScanEsc) return {};
    if (key.ch != 0 && typed.size() < 10) typed += static_cast<char>(std::toupper(key.ch));
  }
}

// A typed work-file name: blanks removed, an extension cut off.
std::string CleanWorkFileName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if (c != ' ') name.push_back(c);
  }
  const std::size_t base_start =
      name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1;
  const std::size_t dot = name.find('.', base_start);
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void ShowBackupOutcome(const BackupResult& result) {
  if (result.ok) {
    MessageBox("Backup complete",
               {result.archive_path, WithThousands(result.archive_bytes) + " bytes, " +
                                         std::to_string(result.manifest.files.size()) +
                                         " files, every checksum read back and compared."});
  } else {
    MessageBox("Backup failed", {result.error, "No archive was left behind."});
  }
}

// The archive's manifest on rows 4 to 15.
void ShowManifest(const std::string& archive_path, const Manifest& manifest) {
  const std::uint8_t regular = Regular();
  std::string archive_name = archive_path.substr(archive_path.find_last_of('/') + 1);
  screen::WriteAt(3, 4, "Archive:      " + archive_name, regular);
  std::string company = "Company:      " + manifest.work_file;
  if (!manifest.employer.empty()) company += "  (" + manifest.employer + ")";
  screen::WriteAt(3, 5, company, regular);
  screen::WriteAt(3, 6, "Made on:      " + manifest.created + "  by version " + manifest.version,
                  regular);
  screen::WriteAt(3, 7, "Working date: " + manifest.working_date, regular);
  screen::WriteAt(3, 9, "Files, every checksum checked:", regular);
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const ManifestFile& file = manifest.files[i];
    std::string line = file.name;
    line.resize(14, ' ');
    std::string size = WithThousands(file.size);
    line += std::string(size.size() < 14 ? 14 - size.size() : 0, ' ') + size + " bytes";
    const int column = i % 2 == 0 ? 5 : 42;
    screen::WriteAt(column, 10 + static_cast<int>(i / 2), line, regular);
  }
}

// Where the picker starts: the backup folder, or the program's folder when
// there is none yet.
std::string PickerStart(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;
  return ".";
}

enum class RestoreStep { kDone, kPickAgain };

RestoreStep RestorePicked(const ScreenSetup& setup, const std::string& archive_path) {
  DrawFrame("Restore");
  screen::WriteAt(3, 4, "Checking every file of the archive ...", Regular());
  platform::Present();
  std::string error;
  Origin origin = Origin::kUnsigned;
  const std::optional<Manifest> manifest = VerifyArchive(archive_path, error, &origin);
  if (!manifest || origin == Origin::kAltered) {
    if (manifest) error = "The archive was " + OriginText(origin) + ".";
    MessageBox("This archive cannot be restored", {error, "Nothing was changed."});
    return RestoreStep::kPickAgain;
  }
  DrawFrame("Restore");
  ShowManifest(archive_path, *manifest);
  screen::WriteAt(3, 8, "Signature:    " + OriginText(origin), Regular());

  Hint("Enter: restore under this name; type another to restore beside it; Esc: back");
  std::string target = manifest->work_file;
  for (;;) {
    if (!AskText(17, "Restore as work file: ", kWorkFilePositions, '>', target)) {
      return RestoreStep::kPickAgain;
    }
    target = CleanWorkFileName(target);
    if (!target.empty()) break;
    platform::Bell();
  }
  const bool same_name = std::equal(target.begin(), target.end(), manifest->work_file.begin(),
                                    manifest->work_file.end(), [](char a, char b) {
                                      return std::toupper(static_cast<unsigned char>(a)) ==
                                             std::toupper(static_cast<unsigned char>(b));
                                    });
  screen::WriteAt(3, 19, "The files of " + target + " in place are backed up first, then replaced.",
                  Regular());
  screen::WriteAt(3, 20,
                  same_name
                      ? "KELB3.FTX, the federal table every company shares, is restored too."
                      : "KELB3.FTX, shared by every company, is kept (restored only when missing).",
                  Regular());
  // An archive from elsewhere could hold anything (a raised pay rate):
  // only whoever knows the master password may put it in place.
  const bool foreign = origin != Origin::kThisInstallation;
  if (foreign) {
    Hint("This archive is " + OriginText(origin) + "; the master password is needed");
    if (!common::IsMasterPassword(AskHiddenPassword(21, "Master password: "),
                                  setup.settings_file)) {
      MessageBox("Nothing was restored", {"The archive is " + OriginText(origin) +
                                              " and the master password was not given.",
                                          "The files in place are unchanged."});
      return RestoreStep::kDone;
    }
  }
  Hint("Type YES and Enter to restore; anything else leaves without a change");
  std::string answer;
  AskText(22, "Type YES to restore: ", 3, '>', answer);
  if (answer != "YES") {
    MessageBox("Nothing was restored", {"The files in place are unchanged."});
    return RestoreStep::kDone;
  }

  // A target other than the company this module holds is replaced under
  // its own exclusive lock.
  std::optional<platform::FileLock> target_lock;
  if (platform::ResolveName(payroll::CompanyLockName(target)) !=
      platform::ResolveName(payroll::CompanyLockName(setup.work_file))) {
    target_lock = payroll::GuardCompanyOnScreen(target, payroll::CompanyAccess::kWrite,
                                                payroll::DamageCheck::kSkip);
    if (!target_lock) return RestoreStep::kDone;
  }
  Hint("");
  screen::WriteAt(3, 23, "Restoring ...", Regular());
  platform::Present();
  RestoreRequest request;
  request.archive_path = archive_path;
  request.work_file = target;
  request.backup_folder = setup.backup_folder;
  request.federal_table = setup.federal_table;
  request.working_date = setup.working_date;
  request.accept_foreign = foreign;
  const RestoreResult result = RestoreCompany(request);
  if (!result.ok) {
    MessageBox("The restore failed", {result.error, "The files in place are as they were."});
    return RestoreStep::kDone;
  }
  std::vector<std::string> lines = {"Company " + target + " restored from " +
                                    archive_path.substr(archive_path.find_last_of('/') + 1) + "."};
  lines.push_back(result.saved_archive.empty()
                      ? "There were no files of " + target + " in place."
                      : "The files in place before were saved in " + result.saved_archive);
  if (manifest->Find(kFederalTableName) != nullptr) {
    lines.push_back(result.federal_table_restored ? "KELB3.FTX was restored."
                                                  : "KELB3.FTX was kept as it was.");
  }
  if (manifest->Find(kFederalCompanionName) != nullptr) {
    lines.push_back(result.federal_companion_restored ? "KELB3.FT2 was restored."
                                                      : "KELB3.FT2 was kept as it was.");
  }
  MessageBox("Restore complete", lines);
  return RestoreStep::kDone;
}

int Usage(std::ostream& err) {
  err << "usage: KBACKUP --backup W DIR | --verify ARCHIVE | --restore ARCHIVE W [DIR]"
         " [--accept-foreign]\n";
  return 2;
}

}  // namespace

char LaunchLetter(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return 0;
  const std::string first = argv[1];
  const std::string code = common::kLaunchCode;
  std::string letter;
  if (first.size() == code.size() + 1 && first.compare(0, code.size(), code) == 0) {
    letter = first.substr(code.size());
  } else if (first == code && argc >= 3 && argv[2] != nullptr) {
    letter = argv[2];
  }
  if (letter == "A" || letter == "B") return letter[0];
  return 0;
}

bool IsBatchCommand(int argc, const char* const* argv) {
  return argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]).starts_with("--");
}

int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const std::string& typed_in) {
  std::vector<std::string> args;
  bool accept_foreign = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--accept-foreign") {
      accept_foreign = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.empty()) return Usage(err);
  // Archive and folder names are the operator's, meant from where the
  // command was typed; company names are the system's, from its folder.
  const auto typed_path = [&](const std::string& name) {
    if (typed_in.empty() || name.empty() || name.front() == '/') return name;
    return typed_in + (typed_in.back() == '/' ? "" : "/") + name;
  };
  common::ReadWorkingDate();
  const auto fail = [&](const std::string& why) {
    err << "KBACKUP: " << why << '\n';
    return 1;
  };
  if (args[0] == "--backup" && args.size() == 3 && !accept_foreign) {
    BackupRequest request;
    request.work_file = args[1];
    request.folder = typed_path(args[2]);
    request.working_date = common::WorkingDate();
    const BackupResult result = BackupCompany(request);
    if (!result.ok) return fail(result.error);
    out << "Backup complete: " << result.archive_path << " (" << result.archive_bytes
        << " bytes)\n";
    return 0;
  }
  if (args[0] == "--verify" && args.size() == 2) {
    std::string error;
    Origin origin = Origin::kUnsigned;
    const std::optional<Manifest> manifest = VerifyArchive(typed_path(args[1]), error, &origin);
    if (!manifest) return fail(error);
    if (origin == Origin::kAltered) return fail("the archive was " + OriginText(origin));
    if (origin != Origin::kThisInstallation && !accept_foreign) {
      return fail("every file is whole, but the archive is " + OriginText(origin) +
                  " (--accept-foreign accepts it)");
    }
    out << "Archive good: company " << manifest->work_file << ", made " << manifest->created
        << ", working date " << manifest->working_date << ", " << manifest->files.size()
        << " files, " << OriginText(origin) << "\n";
    return 0;
  }
  if (args[0] == "--restore" && (args.size() == 3 || args.size() == 4)) {
    RestoreRequest request;
    request.archive_path = typed_path(args[1]);
    request.work_file = args[2];
    request.backup_folder = args.size() == 4 ? typed_path(args[3]) : DefaultBackupFolder();
    request.working_date = common::WorkingDate();
    request.accept_foreign = accept_foreign;
    const RestoreResult result = RestoreCompany(request);
    if (!result.ok) {
      if (result.origin == Origin::kOtherInstallation || result.origin == Origin::kUnsigned) {
        if (!accept_foreign && !result.manifest.files.empty()) {
          return fail("the archive is " + OriginText(result.origin) +
                      "; nothing was changed (--accept-foreign restores it)");
        }
      }
      return fail(result.error + "; nothing was changed");
    }
    out << "Restore complete: " << request.work_file;
    if (!result.saved_archive.empty())
      out << "; the files in place before are in " << result.saved_archive;
    out << '\n';
    return 0;
  }
  return Usage(err);
}

int RunBackupScreen(const ScreenSetup& setup) {
  DrawFrame("Backup");
  const std::uint8_t regular = Regular();
  screen::WriteAt(3, 4, "Work file:    " + setup.work_file, regular);
  const std::string employer = ReadEmployerName(platform::ResolveName(setup.work_file + ".EMR"));
  if (!employer.empty()) screen::WriteAt(3, 5, "Employer:     " + employer, regular);
  screen::WriteAt(3, 6, "Working date: " + setup.working_date, regular);
  if (InProgressMarkerExists(setup.work_file)) {
    platform::ErrorTone();
    MessageBox("No backup now",
               {"The last Prepare or Add & post of " + setup.work_file + " was interrupted.",
                "Start the payroll module once so it puts the data back, then make the backup."});
    return 0;
  }
  Hint("Enter starts the backup into this folder; Esc leaves without one");
  std::string folder = setup.backup_folder;
  if (!AskText(8, "Backup folder: ", kFolderPositions, '#', folder) || folder.empty()) return 0;
  Hint("");
  screen::WriteAt(3, 10, "Writing the archive and reading it back ...", regular);
  platform::Present();
  BackupRequest request;
  request.work_file = setup.work_file;
  request.folder = folder;
  request.federal_table = setup.federal_table;
  request.working_date = setup.working_date;
  ShowBackupOutcome(BackupCompany(request));
  return 0;
}

int RunRestoreScreen(const ScreenSetup& setup) {
  for (;;) {
    DrawFrame("Restore");
    screen::WriteAt(3, 4, "Pick the backup to restore and press Enter; Esc leaves.", Regular());
    common::LoadPickColors(platform::DisplayKind());
    const std::string picked =
        screen::PickFile("*.tar.gz", true, 3, 6, 22, 2, common::ThePickColors(),
                         PickerStart(setup.backup_folder), 34);
    if (picked.empty()) return 0;
    if (RestorePicked(setup, picked) == RestoreStep::kDone) return 0;
  }
}

}  // namespace backup
