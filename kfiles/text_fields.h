// Fixed-width text fields of the bank and W-2 files: cut or padded to their
// width, upper case, blanks trimmed.
#ifndef KFILES_TEXT_FIELDS_H_
#define KFILES_TEXT_FIELDS_H_

#include <string>
#include <string_view>

namespace kfiles {

// `text` cut to `width` characters or padded with blanks on the right.
std::string Left(std::string_view text, std::size_t width);
// Letters a..z made upper case; other bytes as they are.
std::string Upper(std::string text);
// Without blanks at either end.
std::string TrimBlanks(std::string_view text);

}  // namespace kfiles

#endif  // KFILES_TEXT_FIELDS_H_
