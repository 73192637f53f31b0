// All-or-nothing Prepare and Add & post. Both rewrite every employee record
// in place; a program killed halfway (power, kill -9, a closed terminal)
// must not leave some employees done and others not. Before the pass the
// data file is moved aside as a safety copy and the pass marker W + ".PST"
// says a pass is in progress; after it the data is synced, the command's own
// marker written, and the pass marker and copy removed. When the company
// files are next opened, RecoverInterruptedPass puts an interrupted pass's
// data file back.
#ifndef PAYROLL_DATA_GUARDED_PASS_H_
#define PAYROLL_DATA_GUARDED_PASS_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/store/store.h"
#include "platform/os.h"

namespace payroll {

// W + ".PST", the pass marker (other programs, such as a backup, look for
// it):
//   line 1  the command, "Prepare" or "Add & post"
//   line 2  the working date of the pass
//   line 3  the first line of the command's marker (W + ".MPD" or
//           W + ".ADD") as it was before the pass; absent when there was none
// It exists only while the safety copy W + ".PSD" is complete and synced,
// and W + ".PS2", the copy of the employee companion file W + ".DA2" (when
// the company has one), which the pass rewrites with the data file.
inline constexpr char kPassMarkerExtension[] = "PST";
inline constexpr char kSafetyCopyExtension[] = "PSD";
inline constexpr char kCompanionCopyExtension[] = "PS2";

enum class PassKind { kPrepare, kPosting };

// The command's name as the pass marker and the operator's message give it.
const char* PassCommandName(PassKind kind);

class GuardedPass {
 public:
  // Starts a pass over `data`, the open employee data file of `work_file`
  // (nothing written to it yet, and W.DA2 not open): holds SIGHUP, SIGTERM
  // and SIGINT until Finish, copies W.DA2 to W.PS2 (synced) when it is
  // there, writes the pass marker, moves the data file aside as the safety
  // copy (synced), copies it back under its own name and reopens `data` on
  // the copy. A failure puts the data file back and stops the module with
  // the run-time error report.
  GuardedPass(std::string_view work_file, PassKind kind, std::string_view working_date,
              store::DataFile& data);
  GuardedPass(const GuardedPass&) = delete;
  GuardedPass& operator=(const GuardedPass&) = delete;

  // Ends the pass once every record is written: syncs `data` and, when
  // given, the companion file (both still open), writes the working date to
  // the command's marker, removes the pass marker and then the safety
  // copies, and lets held signals through.
  void Finish(store::DataFile& data, store::DataFile* companion = nullptr);

 private:
  std::string work_file_;
  PassKind kind_;
  std::string working_date_;
  std::optional<platform::TerminatingSignalsHeld> held_;
};

// When the pass marker of `work_file` is there, the last Prepare or Add &
// post was interrupted: tells the operator so in a box, puts the safety copy
// back as the data file (and W.PS2 as W.DA2), puts the command's marker
// back as it was, removes the pass marker and, after a key, restores the
// screen. True when it did. A safety copy left without a pass marker (a
// pass that finished all but removing it) is removed, as is a W.PS2. REQUIRES: no company file of
// `work_file` is open. Failures stop the module with the run-time error report.
bool RecoverInterruptedPass(std::string_view work_file);

}  // namespace payroll

#endif  // PAYROLL_DATA_GUARDED_PASS_H_
