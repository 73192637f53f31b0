// Files the programs write for the operator (reports, exports): which names
// they may take, how a CSV text cell is kept from turning into a formula, and
// that they are created readable by their owner only.
#ifndef COMMON_OUTPUT_FILES_H_
#define COMMON_OUTPUT_FILES_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace common {

// Why `path` may not name an output file, or "" when it may. The final
// component must end in one of `extensions` (".csv", ".sqlite"; compared
// without regard to case) and must not be a name the system itself reads or
// writes, whether or not such a file exists: KELB3.* (the password list,
// settings, work-file name, working date, federal table), COLORS.INF,
// RECSTORE.ERR, and any company file (.EMR .DAT .IXC .IXN .STX .LTX .MPD
// .ADD .PST .PSD .LCK .DA2 .EM2). Standard output ("-") is the caller's to allow.
std::string OutputNameProblem(std::string_view path,
                              std::initializer_list<std::string_view> extensions);

// A CSV text cell as it is written: a spreadsheet takes a cell that starts
// with =, +, -, @, tab or carriage return as a formula, so such text gets a
// leading apostrophe. Only for text; numbers are written as they are.
std::string CsvSafeText(std::string_view text);

}  // namespace common

#endif  // COMMON_OUTPUT_FILES_H_
