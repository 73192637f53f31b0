// KFILES, the files a business hands on: hours imported from a time clock
// (--import-hours), direct-deposit payments as a NACHA file (--ach) and W-2s
// filed electronically (--efw2). Batch forms without a screen; started with
// the launch code it only shows which batch forms there are.
#ifndef KFILES_KFILES_H_
#define KFILES_KFILES_H_

#include <ostream>
#include <string>
#include <vector>

namespace kfiles {

// The usage text the batch forms print for --help and after a usage error.
std::string BatchUsage();

// True when the command line asks for a batch form (its first word starts
// with "--").
bool IsBatchCommand(const std::vector<std::string>& args);

// Runs a batch form. `typed_in` is the folder the command was typed in
// (input and output files named relatively are found there); the work file
// is taken relative to the current folder, as the other programs take it;
// `federal_table` is the path of KELB3.FTX and `working_date` the date of
// KELB3.TDY. Exit status: 0 done, 1 refused or failed (why on `err`), 2 a
// wrong command line.
int RunBatch(const std::vector<std::string>& args, const std::string& typed_in,
             const std::string& federal_table, const std::string& working_date, std::ostream& out,
             std::ostream& err);

// A relative `name` taken in `folder`; an absolute one as it is.
std::string PathTypedIn(const std::string& folder, const std::string& name);

// The screen form: says which batch forms there are and waits for a key.
int RunScreen();

}  // namespace kfiles

#endif  // KFILES_KFILES_H_
