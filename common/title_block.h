// The boxed title at the top of each program's menu screen: a double frame
// 79 columns wide on rows 3 to 10 holding the system's name, the menu's
// name and a line saying what the program is for. The programs differ only
// in where the two names sit and in that line.
#ifndef COMMON_TITLE_BLOCK_H_
#define COMMON_TITLE_BLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A left padding that puts the text in the middle of the frame (the extra
// space of an odd difference goes to the right).
inline constexpr int kCentred = -1;

struct TitleBlock {
  // Spaces before "KELB 3 Payroll System" inside the frame, or kCentred.
  int system_name_left = kCentred;
  // Written over the start of the system name's row, e.g. " Ver 3.2".
  // REQUIRES: shorter than system_name_left.
  std::string_view version_tag = {};
  std::string_view menu_name = {};
  // Spaces before menu_name inside the frame, or kCentred.
  int menu_name_left = kCentred;
  // What the program is for; always centred.
  std::string_view notice = {};
};

// The block's eight rows as UTF-8 text, each 79 characters on the screen.
// REQUIRES: every text fits in the 77 columns inside the frame at its
// padding.
std::vector<std::string> TitleBlockLines(const TitleBlock& block);

// Writes the rows at column 1, rows 3 to 10, in attr.
void DrawTitleBlock(const TitleBlock& block, std::uint8_t attr);

}  // namespace common

#endif  // COMMON_TITLE_BLOCK_H_
