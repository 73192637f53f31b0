// The editors' record form: pages of masked entry fields laid over one
// byte-packed record, edited in place. Each field names its offset and type
// in the record, so an editor is a table of fields and the bytes it does
// not name are carried through untouched. Keys: Enter, Down and Tab go to
// the next field, Up to the one before, PgUp/PgDn between pages, F1 the
// editing keys (box 2), F2 the field's own help box, F3 the calculator in
// amount fields, F10 keeps, Esc discards.
#ifndef DATA_EDIT_FORM_H_
#define DATA_EDIT_FORM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace data_edit {

enum class FieldKind {
  kText,  // short string: a length byte and `width` characters
  kReal,  // 6-byte real
  kInt,   // little-endian 16-bit integer
  // A date kept as the short string "MM/DD/YY" (a length byte and 8
  // characters), edited as its six digits with the slashes fixed (mask
  // positions "&&/&&/&&"): typed with or without the slashes.
  kDate,
};

// A field's rule on its value, checked when the operator leaves it and
// again on F10: 0 when the value is allowed, else the help box that says
// why not. It sees the whole record, with the field's value stored.
using FieldCheck = std::function<int(const std::uint8_t* record)>;

struct FormField {
  int column = 1;
  int row = 1;
  std::string mask;  // prompt text, then the input positions
  FieldKind kind = FieldKind::kText;
  std::size_t offset = 0;  // in the record
  int width = 0;           // kText: the string's maximum length
  int help_box = 8;        // shown by F2
  FieldCheck check;        // may be empty
  bool required = false;   // F10 refuses a blank value (box 27)
};

// Fixed text on a page, in the regular colours.
struct FormText {
  int column = 1;
  int row = 1;
  std::string text;
};

struct FormPage {
  std::string title;
  std::vector<FormText> texts;
  std::vector<FormField> fields;
};

struct Form {
  std::string heading;  // row 1, e.g. "Federal Tax Tables"
  std::vector<FormPage> pages;
};

// Draws one page of the form with the record's values (mode "W").
void DrawFormPage(const Form& form, std::size_t page_index, const std::uint8_t* record);

// Lets the operator edit `record` (at least as long as the form's fields
// reach) on the form, starting at the first field of `first_page`. True
// when kept with F10 (every check passed and every required field filled);
// false for Esc, the record then holds whatever was typed and the caller
// discards it. The screen is left as the form drew it.
bool EditForm(const Form& form, std::uint8_t* record, std::size_t first_page = 0);

// Field value access, for checks and tests.
std::string TextAt(const std::uint8_t* record, std::size_t offset, int width);
double RealAt(const std::uint8_t* record, std::size_t offset);
std::int16_t IntAt(const std::uint8_t* record, std::size_t offset);

// Ready-made checks.
// The one-letter text is one of `letters`, or blank when blank_allowed.
FieldCheck LetterCheck(std::size_t offset, std::string letters, bool blank_allowed, int box);

// Masks: `label` padded to `label_width`, then the input positions.
std::string Mask(const std::string& label, int label_width, const std::string& positions);

}  // namespace data_edit

#endif  // DATA_EDIT_FORM_H_
