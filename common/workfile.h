// The work-file name: the base name (drive and directory allowed, no
// extension) that all files of one company share, the dialog that names or
// picks it, and KELB3.FIL, which carries it from the control program to
// every module. Used by KELB3, KELBWORK and KELBEDIT.
#ifndef COMMON_WORKFILE_H_
#define COMMON_WORKFILE_H_

#include <string>
#include <string_view>

namespace common {

inline constexpr char kDefaultWorkFileName[] = "KELB";
inline constexpr char kWorkFileFileName[] = "KELB3.FIL";
inline constexpr std::size_t kWorkFileNameMaxLength = 80;

// The program's work-file name; "KELB" until read or chosen.
std::string& WorkFileName();

// The 8.3 cleaning: every component between "\" or "/" is cut to 8
// characters before its first "." and 4 from that "." on (dot included). A
// leading drive "X:" is kept whole and does not count against its component.
std::string CleanPath83(std::string_view name);
// The cleaning the dialog gives a work-file name: only the company's own
// name (the last component) is cut as above; the drive and directories are
// kept as they are, so a long folder such as Payroll2019 still names itself
// beside Payroll2020.
std::string CleanWorkFileName(std::string_view name);
// Removes the characters never allowed in a typed name: blank, double quote,
// + , . ; < = > [ ] |. ("/" stays: it separates directories.)
std::string RemoveForbiddenCharacters(std::string_view name);
// Turns a full file name (such as one picked in the file picker,
// "C:\DATA\SHOP.EMR") into a work-file name ("C:\DATA\SHOP"): the file part
// up to its first ".", the directory part before it, joined with a
// separator where one is needed.
std::string ReduceToWorkFileName(std::string_view full_name);
// The extension a file pattern gives the existence test: the pattern
// without its first character, blanks removed, at most 4 characters
// ("*.EMR" gives ".EMR").
std::string PatternExtension(std::string_view pattern);
// True when the system file name names an existing ordinary file.
bool SystemFileExists(const std::string& system_name);

// The first line of a work-file file, at most 80 characters; "KELB" when the
// file cannot be opened or its first line is empty.
std::string ReadWorkFileFile(const std::string& path);
// Sets WorkFileName() from ProgramDirectory() + "KELB3.FIL".
void ReadWorkFileName();
// Writes KELB3.FIL in the current directory. A file that cannot be created
// is silently skipped.
void WriteWorkFileName(const std::string& name);

// The dialog on rows 24 and 25: the operator types a name (F1 opens the file
// picker with `pattern`, Esc keeps the current work file); a name whose company file is
// missing is offered as a new company. The result becomes WorkFileName(), is
// written to KELB3.FIL and is returned. `pattern` is always "*.EMR" here.
std::string SelectWorkFile(std::string_view pattern);

// The same dialog, starting from WorkFileName(), that only returns the name:
// KELB3.FIL and WorkFileName() stay as they are. The edit module picks the
// source of a tax-table copy with it ("*.STX", "*.LTX").
std::string AskWorkFileName(std::string_view pattern);

}  // namespace common

#endif  // COMMON_WORKFILE_H_
