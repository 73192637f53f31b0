// KELB3.FIL: one line holding the work-file name (at most 80 characters),
// ended by CR LF. Written in the current directory, read from the program's
// directory; a file that cannot be opened means "KELB".
#include "common/workfile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/picklist.h"
#include "common/screen/text.h"
#include "platform/console.h"
#include "platform/os.h"

namespace common {
namespace {

constexpr std::size_t kFilePartMaxLength = 12;
constexpr std::size_t kDirectoryPartMaxLength = 60;
constexpr std::size_t kBaseMaxLength = 8;       // before the "."
constexpr std::size_t kExtensionMaxLength = 4;  // the "." and three more

constexpr int kPromptRow = 24;
constexpr int kMessageRow = 25;
constexpr char kPrompt[] =
    "Enter input file name or Esc to abort: >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string CleanComponent(std::string_view component) {
  const std::size_t dot = component.find('.');
  if (dot == std::string_view::npos) return std::string(component.substr(0, kBaseMaxLength));
  std::string cleaned(component.substr(0, std::min(dot, kBaseMaxLength)));
  cleaned += component.substr(dot, kExtensionMaxLength);
  return cleaned;
}

std::string CutAtFirstDot(std::string name) {
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string RemoveBlanks(std::string name) {
  std::erase(name, ' ');
  return name.empty() ? std::string(kDefaultWorkFileName) : name;
}

std::string RemoveLeadingBlanksAndControls(const std::string& name) {
  std::size_t start = 0;
  while (start < name.size() && static_cast<unsigned char>(name[start]) <= ' ') ++start;
  return name.substr(start);
}

// Shows the name in the prompt and lets the operator replace or edit it;
// returns the key that left the field.
int AskForName(std::string& name, std::uint8_t regular, std::uint8_t entered) {
  int last_key = 0;
  int cursor_position = 0;
  screen::EditField('W', 1, kPromptRow, 0, regular, entered, last_key, cursor_position, name,
                    kPrompt);
  screen::ShowCursor();
  cursor_position = 0;
  screen::EditField('C', 1, kPromptRow, 0, regular, entered, last_key, cursor_position, name,
                    kPrompt);
  name = RemoveForbiddenCharacters(CutAtFirstDot(CleanWorkFileName(name)));
  int ignored_key = 0;
  screen::EditField('W', 1, kPromptRow, 0, regular, entered, ignored_key, cursor_position, name,
                    kPrompt);
  screen::HideCursor();
  return last_key;
}

enum class NewFileAnswer { kNo, kYes, kOther };

NewFileAnswer AskNewFile(const std::string& name, std::uint8_t regular) {
  platform::Bell();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::WriteAt(1, kMessageRow,
                  "Cannot find " + RemoveForbiddenCharacters(name) + " is this a new file? <Y/N)",
                  regular);
  const platform::Key key = screen::ReadKey();
  if (key.ch == 'N' || key.ch == 'n') return NewFileAnswer::kNo;
  if (key.ch == 'Y' || key.ch == 'y') return NewFileAnswer::kYes;
  return NewFileAnswer::kOther;
}

}  // namespace

std::string& WorkFileName() {
  static std::string name = kDefaultWorkFileName;
  return name;
}

std::string CleanPath83(std::string_view name) {
  std::string cleaned;
  if (HasDrive(name)) {
    cleaned.assign(name.substr(0, 2));
    name.remove_prefix(2);
  }
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    cleaned += CleanComponent(name.substr(start, end - start));
    if (end == name.size()) break;
    cleaned += name[end];
    start = end + 1;
  }
  return cleaned;
}

std::string CleanWorkFileName(std::string_view name) {
  std::size_t file_start = name.find_last_of("\\/");
  file_start = file_start == std::string_view::npos ? (HasDrive(name) ? 2 : 0) : file_start + 1;
  return std::string(name.substr(0, file_start)) + CleanComponent(name.substr(file_start));
}

std::string RemoveForbiddenCharacters(std::string_view name) {
  static constexpr std::string_view kForbidden = " \"+,.;<=>[]|";
  std::string kept;
  for (char c : name) {
    if (kForbidden.find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

std::string ReduceToWorkFileName(std::string_view full_name) {
  const std::size_t last_separator = full_name.find_last_of("\\/:");
  const std::size_t file_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;

  std::string_view file_part = full_name.substr(file_start);
  file_part = file_part.substr(0, std::min(file_part.find('.'), kFilePartMaxLength));

  // The directory keeps its final separator only where dropping it would
  // change the directory: a root ("\", "C:\") or a bare drive ("C:").
  std::string directory(full_name.substr(0, file_start));
  char separator = '\\';
  if (!directory.empty() && IsSeparator(directory.back())) {
    const bool is_root = directory.size() == 1 || directory[directory.size() - 2] == ':';
    separator = directory.back();
    if (!is_root) directory.pop_back();
  }
  directory = directory.substr(0, kDirectoryPartMaxLength);
  if (directory.starts_with("..")) directory.erase(0, 2);

  // Joined with a separator whenever the directory does not already end in
  // one (or in a drive's ":"), so "\PAY" and "ACME" make "\PAY\ACME".
  std::string name = directory;
  if (!name.empty() && !IsSeparator(name.back()) && name.back() != ':') name += separator;
  name += file_part;
  name = name.substr(0, kWorkFileNameMaxLength);

  // A drive given twice ("C:C:\DATA\SHOP") is given once.
  if (name.size() >= 4 && name[1] == ':' && name.compare(0, 2, name, 2, 2) == 0) name.erase(0, 2);
  return name;
}

std::string PatternExtension(std::string_view pattern) {
  std::string extension;
  for (char c : pattern.substr(std::min<std::size_t>(1, pattern.size()))) {
    if (c != ' ') extension += c;
  }
  return extension.substr(0, kExtensionMaxLength);
}

bool SystemFileExists(const std::string& system_name) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::ResolveName(system_name), error);
}

std::string ReadWorkFileFile(const std::string& path) {
  std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
  if (!lines || lines->empty() || lines->front().empty()) return kDefaultWorkFileName;
  return lines->front().substr(0, kWorkFileNameMaxLength);
}

void ReadWorkFileName() {
  WorkFileName() =
      ReadWorkFileFile(platform::ResolveName(platform::ProgramDirectory() + kWorkFileFileName));
}

void WriteWorkFileName(const std::string& name) {
  // Creating can fail (a read-only directory): the choice still holds for
  // this run, so nothing is said.
  platform::WriteTextLines(platform::ResolveName(kWorkFileFileName), {name});
}

}  // namespace common

namespace common {

std::string SelectWorkFile(std::string_view pattern) {
  const std::string name = AskWorkFileName(pattern);
  WriteWorkFileName(name);
  WorkFileName() = name;
  return name;
}

std::string AskWorkFileName(std::string_view pattern) {
  const std::string current = WorkFileName();
  std::string name = current;
  LoadPickColors(platform::DisplayKind());
  const std::uint8_t regular = Colors().Regular();
  const std::uint8_t entered = Colors().Entered();
  const std::string extension = PatternExtension(pattern);

  bool escaped = false;
  bool selected = false;
  while (!selected) {
    screen::WriteAt(1, kMessageRow, "Press F1 for Directory Help", regular);
    bool ask_again = true;
    while (ask_again) {
      ask_again = false;
      // A full file name (from the picker, or a name with an extension)
      // becomes a work-file name first.
      if (name.find('.') != std::string::npos) name = ReduceToWorkFileName(name);

      const int last_key = AskForName(name, regular, entered);
      if (last_key == platform::kScanF1) {
        // A picker left with Esc keeps the name as it was.
        const std::string picked =
            screen::PickFile(pattern, true, 10, 10, 20, 5, ThePickColors());
        // Relative where it can be, so it fits the field.
        if (!picked.empty()) name = screen::PickedName(picked);
        ask_again = true;
        continue;
      }

      name = CleanWorkFileName(RemoveForbiddenCharacters(RemoveLeadingBlanksAndControls(name)));
      if (last_key == platform::kScanEsc) {
        escaped = true;
        selected = true;
      } else if (SystemFileExists(name + extension)) {
        selected = true;
      } else {
        switch (AskNewFile(name, regular)) {
          case NewFileAnswer::kNo:
            ask_again = true;  // the question stays on row 25
            break;
          case NewFileAnswer::kYes:
            name = RemoveBlanks(name);
            screen::ClearToEndOfLine(1, kMessageRow, regular);
            selected = true;
            break;
          case NewFileAnswer::kOther:
            name = RemoveBlanks(name);
            screen::ClearToEndOfLine(1, kMessageRow, regular);
            break;
        }
      }
    }
  }

  // The prompt promises that Esc aborts: the company stays the one in use
  // (switching to "KELB", which rarely exists, left every file missing).
  if (escaped) name = current;
  const std::string blanks(79, ' ');
  screen::WriteAt(1, kPromptRow, blanks, regular);
  screen::WriteAt(1, kMessageRow, blanks, regular);
  return name.substr(0, kWorkFileNameMaxLength);
}

}  // namespace common
