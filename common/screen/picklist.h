// Pick lists: entries laid out in several columns inside a framed window,
// moved through with the arrow keys and found by typing their first
// letters. The colour setup's colour list and the work-file dialog's file
// picker use them.
#ifndef COMMON_SCREEN_PICKLIST_H_
#define COMMON_SCREEN_PICKLIST_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace screen {

// The six pick-list colours, in the order the colour scheme gives them.
struct PickColors {
  std::uint8_t window = 15;
  std::uint8_t frame = 15;
  std::uint8_t header = 7;
  std::uint8_t highlight = 112;
  std::uint8_t alternate = 15;            // entries marked alternate (directories)
  std::uint8_t alternate_highlight = 112;
};

struct PickEntry {
  std::string text;        // code page 437
  bool alternate = false;  // drawn in the alternate colours
};

struct PickResult {
  int index = -1;      // 0-based entry under the highlight; -1 when the list is empty
  platform::Key key;   // the key that left the list: Enter or Esc
};

// Shows entries row by row, `columns` to a row, in a framed window from
// (left, top) to (right, bottom) with header centred on the top line; each
// column is (right - left - 1) / columns wide and entries too long for it
// are cut. Starts with initial_index highlighted (clamped) and scrolls by
// rows. Keys: arrows, Home, End, PgUp, PgDn; printable characters search
// (type-ahead): the highlight goes to the first entry that starts with the
// characters typed so far, without regard to case (Backspace takes one back;
// a character that matches nothing starts a new search from it, or rings
// the bell). Enter or Esc leave. The window is erased on return.
// Returns index -1 with key Esc when the window cannot be opened.
PickResult PickList(const std::vector<PickEntry>& entries, int left, int top, int right,
                    int bottom, int columns, const PickColors& colors, std::string_view header,
                    int initial_index = 0);

// File picker: lists, in dir_path (empty: the current directory), the files
// whose names match mask ("*.EMR"; * and ? wildcards, without regard to
// case) and, with list_subdirectories, the subdirectories as "NAME\" in the
// alternate colours and ".." to go up. Names too long for their column are
// cut with a "~" (a directory keeps its "\"); the highlight starts on the
// first file. Enter on a directory moves into it; Enter on a file returns
// its full absolute name ("/home/pay/ACME.EMR"); Esc returns "". The window's top-left corner is (column, first_row), its
// bottom row last_row, its width columns entries of up to entry_width
// characters (narrower when the screen's right edge needs it): 13 holds an
// 8.3 name with its "\", longer names such as backup archives need more.
std::string PickFile(std::string_view mask, bool list_subdirectories, int column, int first_row,
                     int last_row, int columns, const PickColors& colors,
                     std::string_view dir_path = {}, int entry_width = 13);

// A name as a column of `width` characters shows it: whole when it fits
// (with "\" after a directory), else cut and marked "~" ("LONGCOMPANY~",
// "PAYROLL201~\").
std::string FitName(std::string_view name, bool is_directory, std::size_t width);

// A picked file's name as the work-file dialog takes it: relative to the
// current directory when the file lies under it ("DATA/ACME.EMR"), as given
// otherwise, in code page 437 (letters it lacks become "?").
std::string PickedName(const std::filesystem::path& path);

// True when name matches the wildcard mask without regard to case
// ("*.emr" matches "ACME.EMR"; "*" matches any run, "?" one character).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace screen

#endif  // COMMON_SCREEN_PICKLIST_H_
