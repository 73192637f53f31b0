// Replacing a set of files as one step. A company is several files (data,
// indexes, tables, markers) that only make sense together, so a restore or
// a year-end rework must leave either the whole old set or the whole new
// one, even when the program is killed or the power fails halfway.
//
// The caller writes every new file beside its target under StagedName and
// syncs it. ReplaceFileSet then writes a synced marker naming the set (the
// targets, the new files, the names the old files are kept under), renames
// the old files aside and the new ones into place, marks the set complete,
// removes the old files and last the marker. RecoverInterruptedReplace,
// called whenever a program opens a company, finds the marker of a program
// that died and finishes the set (or, when a new file has gone missing,
// puts the old set back), so one whole set is always in place.
//
// Temporary names carry the process id of their maker, ".KSET-<pid>-...",
// so leftovers of a dead program are told from those of one still running.
#ifndef COMMON_FILE_SET_H_
#define COMMON_FILE_SET_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct SetFile {
  std::string target;  // the file's own path
  std::string staged;  // the new file, in the target's folder; "" removes the target
};

// A name for the new contents of `target`, in its folder:
// "<folder>/.KSET-<pid>-<file name>".
std::string StagedName(const std::string& target);

// For tests of the way back and of an interrupted replace.
struct ReplaceHooks {
  // Called before each file of the set is moved; false makes that move fail
  // (every file is then put back as it was).
  std::function<bool(const std::string& target)> before_move;
  // Stops the replace after this many steps (renames, removals, the marker's
  // update) as if the program were killed there: nothing undone, the marker
  // left for the recovery. -1: never.
  int stop_after_steps = -1;
};

// Replaces the set, the marker written in `marker_folder` (the company's
// folder, where RecoverInterruptedReplace looks). Every staged file must
// exist and be synced. A staged file that replaces a target gets the
// target's permission bits first. Returns true when the new set is in
// place; false with `error` set when it failed, every file then as it was
// and no staged file left.
bool ReplaceFileSet(const std::string& marker_folder, const std::vector<SetFile>& files,
                    std::string& error, const ReplaceHooks& hooks = {});

// Finishes, in `folder`, every replace whose program is no longer running,
// then removes the temporary files (".KSET-<pid>-...") that dead programs
// left there. Returns the number of sets finished or put back.
int RecoverInterruptedReplaceIn(const std::string& folder);

// The same for the folder of company `work_file` (a system name). Every
// program calls this before it opens a company's files.
int RecoverInterruptedReplace(std::string_view work_file);

// Removes in `folder` the entries whose name starts with prefix + "-<pid>"
// (e.g. ".KBACKUP") made by a process that is no longer running, folders
// with their contents. Names of a live process are never touched.
void RemoveDeadLeftovers(const std::string& folder, std::string_view prefix);

// prefix + "-" + this process's id: the start of a temporary name that
// RemoveDeadLeftovers can later clear.
std::string LeftoverPrefix(std::string_view prefix);

}  // namespace common

#endif  // COMMON_FILE_SET_H_
