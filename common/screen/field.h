// Masked entry fields: the one way the operator types a value, for text, real
// and integer variables. Used by every dialog and the pay entry screens.
// The field is drawn on the console; keys come from platform::ReadKey.
#ifndef COMMON_SCREEN_FIELD_H_
#define COMMON_SCREEN_FIELD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The mask: its leading text, up to the first input character, is the prompt
// (drawn in regular_attr at column, row); the rest is the field (drawn in
// entered_attr). Input characters:
//   #  any printable character (in real fields: a digit, "-" or ".")
//   >  any printable character, letters forced to upper case
//   <  any printable character, letters forced to lower case
//   &  a decimal digit
//   ~  a hexadecimal digit
// Other characters after the first input character are fixed text that the
// cursor skips; a text value holds only the input positions ("&&/&&/&&"
// edits a six-character value). Typing the fixed character the cursor has
// just passed (the "/" after "12") is taken as typing over it, so "12/31/99"
// and "123199" give the same value. In a real field one "." among the "#"
// positions fixes the decimals: "######.##" shows 2 decimals right-aligned
// in 9 positions. The point stays where the mask puts it: while the field is
// edited the whole part stands left-aligned before it and the decimals after
// it, digits (and a "-" in the whole part) go only into "#" positions,
// typing "." moves to the decimals, and the cursor stops on the point at the
// end of the whole part. A digit that has no position left there, or past
// the last decimal, is refused with the error tone: a number too wide for
// its mask is never typed (so in every number field, inserting into a full
// one). A real field without a point, and an integer field,
// take the number as one string over its positions.
//
// Modes:
//   'W'  shows prompt and value only; no key is read, last_key is 0.
//   'R'  edits the current value from cursor_pos.
//   'L'  the first character typed replaces the whole value; any editing
//        key pressed first (Left, Right, End, ...) switches to 'R'.
//   'C'  the first character typed replaces the whole value, whatever
//        editing keys came before it.
// Editing keys: Left, Right, Home, End, Backspace, Del, Ctrl-End (delete to
// the end), Ins (insert/overwrite, kept between fields). Any other key that
// is not a typed character ends the field: its scan code goes to last_key
// (Enter 28, Esc 1, F1 59, F3 61, F10 68, Up 72, PgUp 73, Down 80, PgDn 81,
// Tab 15). A typed character that the mask refuses sounds the bell.
//
// cursor_pos: 0-based input position where editing starts (clamped to the
// field; in a real field with a fixed point the point counts as one); on
// return, where the cursor was when the field was left. The cursor is shown
// while editing and hidden afterwards.
//
// Values: a text value comes back padded with blanks to the number of input
// positions when it was changed, unchanged otherwise. A real or integer
// keeps its value unless the text was changed; a changed real is rounded to
// the field's decimals. An integer outside -32768..32767 (or a number that
// does not read as one) shows "Out Of Range" at column 1 of message_row for
// half a second and the field is edited again (message_row 0: no message,
// just the bell); so does a real that does not read as a number. A blank
// number reads as 0.
void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, std::string& value,
               std::string_view mask);
void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, double& value,
               std::string_view mask);
void EditField(char mode, int column, int row, int message_row, std::uint8_t regular_attr,
               std::uint8_t entered_attr, int& last_key, int& cursor_pos, std::int16_t& value,
               std::string_view mask);

// Insert (true) or overwrite (false, the start-up state) for typed
// characters; Ins toggles it inside a field.
bool InsertMode();
void SetInsertMode(bool insert);

// How a real is shown in a field of the given mask ("######.##" and 12.5 ->
// "    12.50"); too wide a number shows as "*" in every position.
std::string FormatRealForMask(double value, std::string_view mask);

// A number from outside the field (the calculator's) made fit for a real
// field's mask, prompt included: rounded to its decimals into `fitted`;
// false when the field cannot show it, which must then not be stored.
bool FitRealToMask(double value, std::string_view mask, double& fitted);

}  // namespace screen

#endif  // COMMON_SCREEN_FIELD_H_
