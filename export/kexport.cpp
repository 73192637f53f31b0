#include "export/kexport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/menu.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/workfile.h"
#include "export/company_reader.h"
#include "export/writers.h"
#include "payroll_data/tax_tables.h"
#include "platform/console.h"
#include "platform/os.h"

namespace kexport {
namespace {

namespace fs = std::filesystem;

constexpr int kMenuHelpRow = 15;
constexpr int kWorkFileRow = 12;
constexpr int kDestinationRow = 20;
constexpr int kQuestionRow = 22;
constexpr int kMessageRow = 25;
constexpr int kDestinationWidth = 66;
constexpr char kDestinationPrompt[] = "Export to: ";
constexpr int kBoxLeft = 3;
constexpr int kBoxRight = 78;
constexpr std::size_t kBoxTextWidth = kBoxRight - kBoxLeft - 3;

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// A framed box in the help colours with the lines (cut to fit) and "Press
// Any Key to Return"; waits for a key and restores the screen.
void MessageBox(const std::vector<std::string>& lines) {
  const std::uint8_t help = common::Colors().Help();
  const int top = 8;
  const int bottom = top + static_cast<int>(lines.size()) + 3;
  if (!screen::OpenWindow(kBoxLeft, top, kBoxRight, bottom, true, true, true, help, help, help, "")) {
    return;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    screen::WriteUtf8At(kBoxLeft + 2, top + 1 + static_cast<int>(i), lines[i].substr(0, kBoxTextWidth),
                        help);
  }
  const std::string last = "Press Any Key to Return";
  screen::WriteAt(kBoxLeft + (kBoxRight - kBoxLeft + 1 - static_cast<int>(last.size())) / 2,
                  bottom - 1, last, help);
  screen::HideCursor();
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
}

// The destination field, starting from `initial`; nullopt on Esc or an
// empty answer.
std::optional<std::string> AskDestination(const std::string& initial) {
  const common::ColorScheme& colors = common::Colors();
  const std::string mask = kDestinationPrompt + std::string(kDestinationWidth, '#');
  std::string value = initial.substr(0, kDestinationWidth);
  int last_key = 0;
  int cursor = static_cast<int>(value.size());
  value.resize(kDestinationWidth, ' ');
  screen::EditField('R', 1, kDestinationRow, kMessageRow, colors.Regular(), colors.Entered(), last_key,
                    cursor, value, mask);
  screen::ClearToEndOfLine(1, kDestinationRow, colors.Regular());
  const std::string answer = Trimmed(value);
  if (last_key == platform::kScanEsc || answer.empty()) return std::nullopt;
  return answer;
}

// "... Overwrite? (Y/N)" on the question row; true only for Y. Several
// names in the way make the question plural.
bool ConfirmOverwrite(const std::string& what, std::size_t count = 1) {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, kQuestionRow, regular);
  std::string question =
      what + (count > 1 ? " already exist" : " already exists") + ". Overwrite? (Y/N) ";
  if (question.size() > 79) question = "..." + question.substr(question.size() - 76);
  screen::WriteUtf8At(1, kQuestionRow, question, regular);
  platform::Bell();
  const platform::Key key = screen::ReadKey();
  screen::ClearToEndOfLine(1, kQuestionRow, regular);
  return key.ch == 'Y' || key.ch == 'y';
}

std::unique_ptr<screen::Menu> BuildMenu() {
  auto menu = std::make_unique<screen::Menu>(common::Colors().MenuColors(),
                                             screen::MenuOptions{false, true, false});
  menu->BeginLevel(screen::Orientation::kHorizontal, 20, 16, screen::kDoubleFrame, "", kMenuHelpRow);
  menu->AddItem("CSV files", 2, 1, kCsvKey,
                "Write employees.csv, period.csv, totals.csv and w4.csv for a spreadsheet");
  menu->AddItem("SQLite database", 14, 1, kSqliteKey,
                "Write one SQLite database file with every table of the company");
  menu->AddItem("Exit", 32, 1, kExitKey, "Return to the main menu");
  menu->EndLevel();
  return menu;
}

void DrawTitle(const std::string& work_file) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t help = colors.Help();
  std::string bar;
  for (int i = 0; i < 77; ++i) bar += "═";
  screen::WriteUtf8At(1, 3, "╔" + bar + "╗", help);
  const std::string lines[] = {"KELB 3 Payroll System", "Export Company Data",
                               "Hands the company's figures to a spreadsheet or a database"};
  for (int i = 0; i < 3; ++i) {
    std::string row(77, ' ');
    row.replace((77 - lines[i].size()) / 2, lines[i].size(), lines[i]);
    screen::WriteUtf8At(1, 4 + i, "║" + row + "║", help);
  }
  screen::WriteUtf8At(1, 7, "╚" + bar + "╝", help);
  screen::ClearToEndOfLine(1, kWorkFileRow, colors.Regular());
  screen::WriteUtf8At(1, kWorkFileRow, "Work file: " + platform::Cp437ToUtf8(work_file), colors.Regular());
}

}  // namespace

bool IsBatchCommand(int argc, const char* const* argv) {
  return argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]).starts_with("--");
}

bool ReadCompanyForExport(const std::string& work_file, CompanyData& data, std::string& error) {
  return ReadCompany(work_file, platform::ProgramDirectory() + payroll::kFederalTableFile, data, error);
}

std::string DefaultExportFolder(const std::string& work_file) {
  const fs::path company = platform::ResolveName(work_file + ".DAT");
  return (company.parent_path() / "EXPORT").string();
}

std::string DefaultSqliteFile(const std::string& work_file) {
  const fs::path company = platform::ResolveName(work_file + ".DAT");
  return (fs::path(DefaultExportFolder(work_file)) / (company.stem().string() + ".sqlite")).string();
}

int RunBatch(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 3 || (args[0] != "--csv" && args[0] != "--sqlite") || args[1].empty() ||
      args[2].empty()) {
    err << kUsageLine << '\n';
    return 2;
  }
  const bool csv = args[0] == "--csv";
  const std::string& work_file = args[1];
  const std::string& destination = args[2];
  if (csv) {
    const std::vector<std::string> existing = ExistingCsvFiles(destination);
    if (!existing.empty()) {
      err << "KEXPORT: " << JoinNames(existing) << " already in " << destination
          << "; nothing written (remove them or choose another folder)\n";
      return 1;
    }
  } else if (Exists(destination)) {
    err << "KEXPORT: " << destination
        << " already exists; nothing written (remove it or choose another name)\n";
    return 1;
  }
  CompanyData data;
  std::string error;
  const bool ok = ReadCompanyForExport(work_file, data, error) &&
                  (csv ? WriteCsvFiles(data, destination, error)
                       : WriteSqliteFile(data, destination, error));
  if (!ok) {
    err << "KEXPORT: " << error << '\n';
    return 1;
  }
  return 0;
}

void ExportCommand(int key, const std::string& work_file) {
  const bool csv = key == kCsvKey;
  const std::optional<std::string> answer =
      AskDestination(csv ? DefaultExportFolder(work_file) : DefaultSqliteFile(work_file));
  if (!answer) return;
  const std::string destination = platform::ResolveName(*answer);
  if (csv) {
    const std::vector<std::string> existing = ExistingCsvFiles(destination);
    if (!existing.empty() && !ConfirmOverwrite(JoinNames(existing), existing.size())) return;
  } else if (Exists(destination) && !ConfirmOverwrite(destination)) {
    return;
  }
  CompanyData data;
  std::string error;
  const bool ok = ReadCompanyForExport(work_file, data, error) &&
                  (csv ? WriteCsvFiles(data, destination, error)
                       : WriteSqliteFile(data, destination, error));
  if (!ok) {
    screen::ErrorTone();
    MessageBox({"Export failed:", error});
    return;
  }
  const std::string count = std::to_string(data.employees.size()) + " employee" +
                            (data.employees.size() == 1 ? "" : "s");
  if (csv) {
    MessageBox({"Export complete: " + count + " in employees.csv, period.csv, totals.csv, w4.csv",
                "in " + destination});
  } else {
    MessageBox({"Export complete: " + count + " and the employer and tax tables", "in " + destination});
  }
}

int RunExportModule() {
  platform::ClearScreen(screen::TextAttr());
  const char display_kind = platform::DisplayKind();
  common::LoadColorScheme(display_kind);
  screen::SetTextAttr(common::Colors().Regular());
  common::ReadWorkFileName();
  const std::string work_file = common::WorkFileName();
  screen::HideCursor();
  platform::ClearScreen(common::Colors().Regular());
  DrawTitle(work_file);

  std::unique_ptr<screen::Menu> menu = BuildMenu();
  for (;;) {
    const screen::MenuChoice choice = menu->Run();
    if (choice.selection_key == 27 || choice.key == kExitKey) break;
    menu->Erase(false);
    ExportCommand(choice.key, work_file);
  }
  menu->Erase(false);
  platform::ClearScreen(7);
  screen::SetTextAttr(7);
  platform::ShowCursor(true);
  return 0;
}

}  // namespace kexport
