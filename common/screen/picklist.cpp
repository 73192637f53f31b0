// Pick lists and the file picker built on them.
#include "common/screen/picklist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/screen/text.h"
#include "common/screen/window.h"

namespace screen {

namespace {

// Each byte goes through unsigned char before toupper, so bytes above 127 do not reach it as
// negative values. An empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Returns the first match in list order, or -1 when nothing matches.
int FindPrefix(const std::vector<PickEntry>& entries, std::string_view prefix) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (StartsWithNoCase(entries[i].text, prefix)) return static_cast<int>(i);
  }
  return -1;
}

// toupper and tolower in the default C locale change only A to Z, so code page 437 letters above
// 127 keep their case.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

// Trace of "AB.EMR" against "?.EMR": "?" takes A, then "." does not match B, and with no "*" seen
// the match fails. For "X.Y.EMR" against "*.emr", each failure moves resume one character on,
// until ".emr" lines up at index 3.
bool Match(std::string_view name, std::string_view mask) {
  // Iterative wildcard match with one backtrack point for the last "*".
  std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

// Worked example with width 13: the directory "ABCDEFGHIJKLM" needs 13 + 1 = 14 characters, so
// kept = 13 - 1 - 1 = 11, giving "ABCDEFGHIJK~\". When width is at most the mark's length plus
// one, kept is 0 and the result can be wider than width.
std::string FitName(std::string_view name, bool is_directory, std::size_t width) {
  const std::string mark = is_directory ? "\\" : "";
  if (name.size() + mark.size() <= width) return std::string(name) + mark;
  const std::size_t kept = width > mark.size() + 1 ? width - mark.size() - 1 : 0;
  return std::string(name.substr(0, kept)) + "~" + mark;
}

// If the current directory cannot be read, the path is kept as given. lexically_relative gives an
// empty path when the two cannot be related, and a path starting with ".." when the file lies
// outside the current directory. In both cases the name stays as given, so "/elsewhere/ACME.EMR"
// is kept whole.
std::string PickedName(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  std::filesystem::path name = path;
  if (!error) {
    const std::filesystem::path relative = path.lexically_relative(current);
    if (!relative.empty() && *relative.begin() != "..") name = relative;
  }
  return platform::Utf8ToCp437(name.string());
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  return Match(LowerAscii(name), LowerAscii(mask));
}

PickResult PickList(const std::vector<PickEntry>& entries, int left, int top, int right,
                    int bottom, int columns, const PickColors& colors, std::string_view header,
                    int initial_index) {
  // The result starts as Esc with index -1, which is what the caller sees when the window cannot
  // open or is too small to hold one inner row and column.
  PickResult result;
  result.key = platform::kKeyEsc;
  if (columns < 1 || right - left < 2 || bottom - top < 2 ||
      !OpenWindow(left, top, right, bottom, true, true, true, colors.window, colors.frame,
                  colors.header, header)) {
    return result;
  }
  HideCursor();
  const int count = static_cast<int>(entries.size());
  // Worked example: left 7, right 73 and 4 columns give 65 / 4 = 16. Each cell is a blank plus up
  // to 15 characters, so "LtMagentaOnMagenta" shows as "LtMagentaOnMage". The one leftover inner
  // column keeps the fill colour.
  const int column_width = std::max((right - left - 1) / columns, 1);
  const int visible_rows = bottom - top - 1;
  // With no entries the index is -1. Otherwise it is clamped, so 99 with 12 entries starts on 11.
  int index = count == 0 ? -1 : std::clamp(initial_index, 0, count - 1);
  int first_row = 0;  // the list row shown at the window's first row
  std::string typed;  // type-ahead prefix

  for (;;) {
    // Draw: scroll so the highlighted row is visible.
    if (index >= 0) {
      const int row = index / columns;
      if (row < first_row) first_row = row;
      if (row >= first_row + visible_rows) first_row = row - visible_rows + 1;
    }
    // The whole interior is refilled each pass, so cells left from the last draw, such as a
    // half-empty last row, do not linger.
    platform::TheScreen().Fill(left + 1, top + 1, right - 1, bottom - 1, colors.window);
    for (int r = 0; r < visible_rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const int i = (first_row + r) * columns + c;
        // Later cells in this row are also past the end, so the row stops here.
        if (i >= count) break;
        const PickEntry& entry = entries[static_cast<std::size_t>(i)];
        std::string cell = " " + entry.text.substr(0, static_cast<std::size_t>(column_width - 1));
        cell.resize(static_cast<std::size_t>(column_width), ' ');
        std::uint8_t attr = entry.alternate ? colors.alternate : colors.window;
        if (i == index) attr = entry.alternate ? colors.alternate_highlight : colors.highlight;
        WriteAt(left + 1 + c * column_width, top + 1 + r, cell, attr);
      }
    }

    const platform::Key key = ReadKey();
    // Enter and Esc both report the current index; only the key tells the caller which one was
    // pressed.
    if (key.scan == platform::kScanEnter || key.scan == platform::kScanEsc) {
      result.index = index;
      result.key = key;
      break;
    }
    // With no entries, every other key, type-ahead included, is ignored.
    if (count == 0) continue;
    const int page = visible_rows * columns;
    int target = index;
    switch (key.scan) {
      // Arrow targets are not wrapped. A target outside 0..count-1 is dropped below, so Right on
      // the last entry or Up on the first row leaves the highlight where it is.
      case platform::kScanLeft: target = index - 1; break;
      case platform::kScanRight: target = index + 1; break;
      case platform::kScanUp: target = index - columns; break;
      case platform::kScanDown: target = index + columns; break;
      // PgUp, PgDn, Home and End are clamped, so they always land on an entry.
      case platform::kScanPgUp: target = std::max(index - page, 0); break;
      case platform::kScanPgDn: target = std::min(index + page, count - 1); break;
      case platform::kScanHome: target = 0; break;
      case platform::kScanEnd: target = count - 1; break;
      // Backspace shortens the prefix but does not move the highlight.
      case platform::kScanBackspace:
        if (!typed.empty()) typed.pop_back();
        continue;
      default:
        // Only printable characters search; extended keys and DEL are ignored. Worked example
        // "bluw": "blu" finds BlueOnBlack, "bluw" finds nothing, and the search restarts from "w",
        // finding WhiteOnBlack. If the lone character also fails, the prefix is cleared and the
        // highlight stays.
        if (key.ch >= 32 && key.ch != 127) {
          typed.push_back(static_cast<char>(key.ch));
          int found = FindPrefix(entries, typed);
          if (found < 0) {
            typed.assign(1, static_cast<char>(key.ch));
            found = FindPrefix(entries, typed);
          }
          if (found < 0) {
            typed.clear();
            platform::Bell();
          } else {
            index = found;
          }
        }
        continue;
    }
    // Any movement key ends the current type-ahead search.
    typed.clear();
    if (target >= 0 && target < count) index = target;
  }
  // This is reached only through the break above, so the window opened at the start is always
  // closed here, and the tests find the screen as it was before.
  EraseTopWindow();
  return result;
}

std::string PickFile(std::string_view mask, bool list_subdirectories, int column, int first_row,
                     int last_row, int columns, const PickColors& colors,
                     std::string_view dir_path, int entry_width) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A given directory is made absolute, so a chosen file comes back as an absolute name. If the
  // directory cannot be resolved, the function returns "".
  fs::path dir = dir_path.empty() ? fs::current_path(error) : fs::absolute(fs::path(dir_path), error);
  if (error) return std::string();

  columns = std::max(columns, 1);
  // Worked example on an 80-column screen: column 10, 5 columns and entry_width 13 would need 10 +
  // 5 × 14 + 1 = 81 columns, so the width shrinks to (80 - 10 - 1) / 5 = 13, leaving 12 characters
  // for a name.
  int column_width = std::max(entry_width, 1) + 1;  // a blank and the name
  if (column + columns * column_width + 1 > platform::kColumns) {
    column_width = std::max((platform::kColumns - column - 1) / columns, 2);
  }
  // The right edge is the cells plus a frame column on each side. PickList then works out the same
  // width: (76 - 10 - 1) / 5 = 13.
  const int right = column + columns * column_width + 1;

  for (;;) {
    dir = dir.lexically_normal();
    // A path with a trailing separator has no filename after normalising, so it is cut back to its
    // parent (the root excepted). This keeps root_path comparisons and ".." working.
    if (dir.has_filename() == false && dir != dir.root_path()) dir = dir.parent_path();

    struct Found {
      std::string name;
      bool is_directory;
    };
    std::vector<Found> found;
    // A listing error ends the loop quietly and shows whatever was read before it.
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      std::error_code type_error;
      const bool is_directory = it->is_directory(type_error);
      // Entries whose type cannot be read are skipped rather than guessed.
      if (type_error) continue;
      // Directories ignore the mask and appear only with list_subdirectories. Files appear only
      // when they match the mask.
      if (is_directory ? list_subdirectories : MatchesMask(name, mask)) {
        found.push_back({name, is_directory});
      }
    }
    error.clear();
    // Directories come before files, and each group is sorted without regard to ASCII case.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      if (a.is_directory != b.is_directory) return a.is_directory;
      return LowerAscii(a.name) < LowerAscii(b.name);
    });
    const bool has_parent = list_subdirectories && dir != dir.root_path();
    // ".." is offered only when subdirectories are listed and the root has not been reached, and
    // it always comes first.
    if (has_parent) found.insert(found.begin(), Found{"..", true});

    std::vector<PickEntry> entries;
    int first_file = -1;
    for (const Found& f : found) {
      // Directories are sorted ahead of files, so the first non-directory marks where the files
      // begin. found and entries stay parallel, so picked.index indexes found below.
      if (!f.is_directory && first_file < 0) first_file = static_cast<int>(entries.size());
      // ".." gets no "\" mark. The width is one less than the column to leave room for the blank
      // PickList puts in front.
      entries.push_back({FitName(platform::Utf8ToCp437(f.name), f.is_directory && f.name != "..",
                                 static_cast<std::size_t>(column_width - 1)),
                         f.is_directory});
    }

    std::string header = platform::Utf8ToCp437((dir / std::string(mask)).string());
    const std::size_t room = static_cast<std::size_t>(std::max(right - column - 3, 4));
    // A header too long for the top line keeps its tail behind "..." (room is 76 - 10 - 3 = 63 in
    // the example above).
    if (header.size() > room) header = "..." + header.substr(header.size() - (room - 3));
    header = " " + header + " ";

    const PickResult picked =
        PickList(entries, column, first_row, right, last_row, columns, colors, header,
                 first_file < 0 ? 0 : first_file);
    // Esc returns "", and so does a window that fails to open, since PickList reports Esc then.
    if (picked.key.scan != platform::kScanEnter) return std::string();
    // Enter on an empty list lists the same directory again.
    if (picked.index < 0) continue;
    const Found& chosen = found[static_cast<std::size_t>(picked.index)];
    if (chosen.name == "..") {
      dir = dir.parent_path();
    } else if (chosen.is_directory) {
      dir /= chosen.name;
    } else {
      return (dir / chosen.name).string();
    }
  }
}

}  // namespace screen
