// The numbered help and warning boxes shared by the modules: pop-up text
// boxes, drawn in the help colours, that wait for a key and then restore what
// they covered. Callers (the company file check, the lookup, the pay entry
// and calculation screens) ask for a box by its number, 1 to 28.
#ifndef COMMON_HELP_BOXES_H_
#define COMMON_HELP_BOXES_H_

#include <string>
#include <vector>

namespace common {

// One page of a box: its window (1-based, inclusive) and its text rows, one
// per screen row between the top and bottom borders, in code page 437, as
// they stand after the left border. Each row is framed to border_width
// columns from the window's left column; that is the window's width except
// for box 2, whose 79-column rows leave the last column of its window blank.
struct HelpBoxPage {
  int left = 1;
  int top = 1;
  int right = 1;
  int bottom = 1;
  int border_width = 1;
  std::vector<std::string> rows;
};

// The pages of box `number`: two for boxes 7 and 13, one for the others of
// 1..28, none for any other number.
std::vector<HelpBoxPage> HelpBoxPages(int number);

// The screen row `row_index` (0 the top border, rows.size() + 1 the bottom
// border) of a page as drawn from the window's left column.
std::string HelpBoxLine(const HelpBoxPage& page, int row_index);

// Shows box `number` page by page, each until a key is pressed, restoring
// the screen under it; hides the cursor while the box is up and shows it
// again afterwards. Returns the character of the key that dismissed the last
// page (box 27's caller acts on it); 0 when the number is outside 1..28 and
// nothing was shown. A window that cannot be opened stops the program after
// the memory message.
char ShowHelpBox(int number);

}  // namespace common

#endif  // COMMON_HELP_BOXES_H_
