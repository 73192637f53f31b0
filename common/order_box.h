// The order choice box: asks whether employees are to be taken by last and
// first name ("N") or by employee code ("C"). Used by the pay entry lookup
// and by the reports; the caller opens the index of the chosen order.
#ifndef COMMON_ORDER_BOX_H_
#define COMMON_ORDER_BOX_H_

namespace common {

// Opens a window from column 24, row 9 to column 55, row 23 in the help
// colours (saving what it covers), writes the box and reads keys until one
// is accepted: "N" or "C" (either case), or "X" / Esc to abandon. Any other
// key rings the bell and is read again. Restores the screen and returns
// 'N', 'C' or 'X'.
char ChooseOrder();

}  // namespace common

#endif  // COMMON_ORDER_BOX_H_
