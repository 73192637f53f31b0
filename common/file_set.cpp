#include "common/file_set.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/files.h"
#include "platform/os.h"

namespace common {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".KSET-";
constexpr char kFormatLine[] = "KELB3 FILE SET 1";
constexpr char kEndLine[] = "end";
constexpr char kReplacingSuffix[] = ".set";  // renames may be under way
constexpr char kCompleteSuffix[] = ".done";  // the new set is whole

// One file of a set as its marker records it.
struct Entry {
  bool had_old = false;
  std::string target;
  std::string staged;
  std::string old;
};

std::string FolderOf(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

std::string LeafOf(const std::string& path) { return fs::path(path).filename().string(); }

// The path made absolute, with no "." or ".." and no "/" at the end, so one
// folder is always named the same way.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  std::string text = error ? path : absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string OwnPrefix() {
  return std::string(kPrefix) + std::to_string(platform::CurrentProcessId());
}

std::string MarkerPath(const std::string& folder, int pid, const char* suffix) {
  return folder + "/" + std::string(kPrefix) + std::to_string(pid) + suffix;
}

std::string SystemError() { return std::strerror(errno); }

// Every folder the set touches holds a copy of its marker, so a program
// that clears dead temporaries in any of them finds the set first.
std::vector<std::string> MarkerFolders(const std::string& marker_folder,
                                       const std::vector<Entry>& entries) {
  std::vector<std::string> folders = {marker_folder};
  for (const Entry& entry : entries) {
    const std::string folder = FolderOf(entry.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

std::string FormatMarker(const std::vector<Entry>& entries,
                         const std::vector<std::string>& folders) {
  std::string text = std::string(kFormatLine) + "\n";
  for (const std::string& folder : folders) text += "marker\t" + folder + "\n";
  for (const Entry& entry : entries) {
    text += "file\t" + std::string(entry.had_old ? "1" : "0") + "\t" + entry.target + "\t" +
            entry.staged + "\t" + entry.old + "\n";
  }
  return text + kEndLine + "\n";
}

// The entries of a marker; nullopt when it cannot be read (`readable`
// false) or is not whole (the program died while writing it, before any
// file was moved).
std::optional<std::vector<Entry>> ReadMarker(const std::string& path, bool& readable,
                                             std::vector<std::string>& folders) {
  const std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
  readable = lines.has_value();
  if (!lines || lines->size() < 2 || lines->front() != kFormatLine || lines->back() != kEndLine) {
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (std::size_t i = 1; i + 1 < lines->size(); ++i) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = (*lines)[i].find('\t', start);
      fields.push_back(
          (*lines)[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() == 2 && fields[0] == "marker" && !fields[1].empty()) {
      folders.push_back(fields[1]);
      continue;
    }
    if (fields.size() != 5 || fields[0] != "file" || fields[2].empty() || fields[4].empty()) {
      return std::nullopt;
    }
    entries.push_back({fields[1] == "1", fields[2], fields[3], fields[4]});
  }
  return entries;
}

void SyncFolders(const std::vector<Entry>& entries) {
  std::set<std::string> folders;
  for (const Entry& entry : entries) folders.insert(FolderOf(entry.target));
  for (const std::string& folder : folders) platform::SyncDirectoryOf(folder + "/.");
}

// Counts the steps of a replace, for the test hook that stops it.
class Steps {
 public:
  explicit Steps(int stop_after) : stop_after_(stop_after) {}
  // False once the hook says to stop before this step.
  bool Take() {
    if (stop_after_ >= 0 && taken_ >= stop_after_) return false;
    ++taken_;
    return true;
  }

 private:
  int stop_after_;
  int taken_ = 0;
};

enum class Outcome { kDone, kFailed, kStopped };

// Moves every new file into place, the old one aside first. Picks up where
// an earlier attempt stopped: a staged file already gone is in place.
Outcome MoveForward(const std::vector<Entry>& entries, const ReplaceHooks& hooks, Steps& steps,
                    std::string& error) {
  for (const Entry& entry : entries) {
    const bool pending = entry.staged.empty() ? platform::PathExists(entry.target)
                                              : platform::PathExists(entry.staged);
    if (!pending) continue;
    if (hooks.before_move && !hooks.before_move(entry.target)) {
      error = "the replace was stopped while moving " + entry.target + " into place";
      return Outcome::kFailed;
    }
    if (platform::PathExists(entry.target) && !platform::PathExists(entry.old)) {
      if (!steps.Take()) return Outcome::kStopped;
      if (!platform::RenamePath(entry.target, entry.old)) {
        error = "cannot move " + entry.target + " aside: " + SystemError();
        return Outcome::kFailed;
      }
    }
    if (!entry.staged.empty()) {
      if (!steps.Take()) return Outcome::kStopped;
      if (!platform::RenamePath(entry.staged, entry.target)) {
        error = "cannot move " + entry.target + " into place: " + SystemError();
        return Outcome::kFailed;
      }
    }
  }
  return Outcome::kDone;
}

// True when every new file is still staged or already in place, so the
// set can be finished.
bool CanMoveForward(const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.staged.empty() || platform::PathExists(entry.staged)) continue;
    const bool placed =
        platform::PathExists(entry.target) && (!entry.had_old || platform::PathExists(entry.old));
    if (!placed) return false;
  }
  return true;
}

// Puts the old set back: the files kept aside return, new files that had no
// old one go, staged files are removed.
void MoveBack(const std::vector<Entry>& entries) {
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const bool staged_left = !entry->staged.empty() && platform::PathExists(entry->staged);
    if (platform::PathExists(entry->old)) {
      platform::RenamePath(entry->old, entry->target);
    } else if (!entry->had_old && !entry->staged.empty() && !staged_left) {
      platform::RemoveFile(entry->target);
    }
    if (!entry->staged.empty()) platform::RemoveFile(entry->staged);
  }
  SyncFolders(entries);
}

// From "the new set is in place" on: the markers say so, then the old
// files and the markers go.
Outcome Finish(const std::vector<Entry>& entries, const std::vector<std::string>& folders, int pid,
               Steps& steps) {
  SyncFolders(entries);
  for (const std::string& folder : folders) {
    const std::string replacing = MarkerPath(folder, pid, kReplacingSuffix);
    if (!platform::PathExists(replacing)) continue;
    if (!steps.Take()) return Outcome::kStopped;
    platform::RenamePath(replacing, MarkerPath(folder, pid, kCompleteSuffix));
    platform::SyncDirectoryOf(replacing);
  }
  for (const Entry& entry : entries) {
    if (!platform::PathExists(entry.old)) continue;
    if (!steps.Take()) return Outcome::kStopped;
    platform::RemoveFile(entry.old);
  }
  SyncFolders(entries);
  // The first folder's marker (where the recovery looks first) goes last.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    const std::string complete = MarkerPath(*folder, pid, kCompleteSuffix);
    if (!platform::PathExists(complete)) continue;
    if (!steps.Take()) return Outcome::kStopped;
    platform::RemoveFile(complete);
    platform::SyncDirectoryOf(complete);
  }
  return Outcome::kDone;
}

// The markers of a set that was put back go.
void RemoveMarkers(const std::vector<std::string>& folders, int pid) {
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    for (const char* suffix : {kReplacingSuffix, kCompleteSuffix}) {
      const std::string marker = MarkerPath(*folder, pid, suffix);
      if (platform::PathExists(marker)) {
        platform::RemoveFile(marker);
        platform::SyncDirectoryOf(marker);
      }
    }
  }
}

// The process id in a temporary name that starts with `prefix` + "-";
// 0 when it has none.
int PidIn(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() <= prefix.size() + 1 || name[prefix.size()] != '-')
    return 0;
  long pid = 0;
  std::size_t at = prefix.size() + 1;
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 100000000; ++at) {
    pid = pid * 10 + (name[at] - '0');
  }
  if (at == prefix.size() + 1) return 0;
  if (at < name.size() && name[at] != '-' && name[at] != '.') return 0;
  return static_cast<int>(pid);
}

}  // namespace

std::string StagedName(const std::string& target) {
  return FolderOf(target) + "/" + OwnPrefix() + "-" + LeafOf(target);
}

std::string LeftoverPrefix(std::string_view prefix) {
  return std::string(prefix) + "-" + std::to_string(platform::CurrentProcessId());
}

bool ReplaceFileSet(const std::string& marker_folder, const std::vector<SetFile>& files,
                    std::string& error, const ReplaceHooks& hooks) {
  std::vector<Entry> entries;
  const auto give_up = [&](std::string why) {
    for (const SetFile& file : files) {
      if (!file.staged.empty()) platform::RemoveFile(file.staged);
    }
    error = std::move(why);
    return false;
  };
  for (const SetFile& file : files) {
    Entry entry;
    entry.target = Absolute(file.target);
    entry.staged = file.staged.empty() ? std::string() : Absolute(file.staged);
    entry.old = FolderOf(entry.target) + "/" + OwnPrefix() + "-" + LeafOf(entry.target) + ".old";
    entry.had_old = platform::PathExists(entry.target);
    for (const std::string* path : {&entry.target, &entry.staged}) {
      if (path->find_first_of("\t\r\n") != std::string::npos)
        return give_up("unusable file name " + *path);
    }
    if (!entry.staged.empty() && FolderOf(entry.staged) != FolderOf(entry.target)) {
      return give_up(entry.staged + " is not in the folder of " + entry.target);
    }
    if (!entry.staged.empty() && !platform::IsRegularFile(entry.staged)) {
      return give_up("the new " + entry.target + " is missing");
    }
    // The file keeps the access its owner gave it.
    if (entry.had_old && !entry.staged.empty()) {
      if (const std::optional<unsigned> mode = platform::FileMode(entry.target)) {
        platform::SetFileMode(entry.staged, *mode);
      }
    }
    platform::RemoveFile(entry.old);
    entries.push_back(std::move(entry));
  }

  const int pid = platform::CurrentProcessId();
  const std::vector<std::string> folders = MarkerFolders(Absolute(marker_folder), entries);
  RemoveMarkers(folders, pid);  // left by a program that had our id
  for (const Entry& entry : entries) {
    if (!entry.staged.empty()) platform::SyncFile(entry.staged);
  }
  SyncFolders(entries);
  const std::string marker_text = FormatMarker(entries, folders);
  for (const std::string& folder : folders) {
    const std::string marker = MarkerPath(folder, pid, kReplacingSuffix);
    if (!platform::WriteNewFileSynced(marker, marker_text, 0600)) {
      const std::string why = "cannot write " + marker + ": " + SystemError();
      RemoveMarkers(folders, pid);
      return give_up(why);
    }
  }

  const platform::TerminatingSignalsHeld held;
  Steps steps(hooks.stop_after_steps);
  switch (MoveForward(entries, hooks, steps, error)) {
    case Outcome::kStopped:
      error = "stopped";
      return false;
    case Outcome::kFailed:
      MoveBack(entries);
      RemoveMarkers(folders, pid);
      return false;
    case Outcome::kDone:
      break;
  }
  if (Finish(entries, folders, pid, steps) == Outcome::kStopped) {
    error = "stopped";
    return false;
  }
  return true;
}

int RecoverInterruptedReplaceIn(const std::string& folder) {
  const std::string dir = Absolute(folder);
  int recovered = 0;
  std::set<int> unreadable;  // their files stay for a person to look at
  std::vector<std::string> names = platform::FolderEntries(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const int pid = PidIn(name, kPrefix.substr(0, kPrefix.size() - 1));
    if (pid == 0 || platform::OtherProcessIsAlive(pid)) continue;
    const bool is_replacing = name == LeafOf(MarkerPath(dir, pid, kReplacingSuffix));
    const bool is_complete = name == LeafOf(MarkerPath(dir, pid, kCompleteSuffix));
    if (!is_replacing && !is_complete) continue;
    const std::string marker = dir + "/" + name;
    if (!platform::PathExists(marker)) continue;  // finished with an earlier marker of its set
    bool readable = false;
    std::vector<std::string> folders;
    const std::optional<std::vector<Entry>> entries = ReadMarker(marker, readable, folders);
    if (!entries) {
      // A marker cut short was never acted on: only staged files exist.
      if (is_replacing && readable) {
        platform::RemoveFile(marker);
        platform::SyncDirectoryOf(marker);
        ++recovered;
      } else {
        unreadable.insert(pid);
      }
      continue;
    }
    bool complete = is_complete;
    for (const std::string& folder : folders) {
      complete = complete || platform::PathExists(MarkerPath(folder, pid, kCompleteSuffix));
    }
    if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    const platform::TerminatingSignalsHeld held;
    const ReplaceHooks no_hooks;
    Steps steps(-1);
    std::string error;
    if (complete || (CanMoveForward(*entries) &&
                     MoveForward(*entries, no_hooks, steps, error) == Outcome::kDone)) {
      Finish(*entries, folders, pid, steps);
    } else {
      MoveBack(*entries);
      RemoveMarkers(folders, pid);
    }
    ++recovered;
  }
  for (const std::string& name : platform::FolderEntries(dir)) {
    const int pid = PidIn(name, kPrefix.substr(0, kPrefix.size() - 1));
    if (pid != 0 && unreadable.count(pid) == 0 && !platform::OtherProcessIsAlive(pid)) {
      platform::RemoveTree(dir + "/" + name);
    }
  }
  return recovered;
}

int RecoverInterruptedReplace(std::string_view work_file) {
  return RecoverInterruptedReplaceIn(
      FolderOf(platform::ResolveName(std::string(work_file) + ".EMR")));
}

void RemoveDeadLeftovers(const std::string& folder, std::string_view prefix) {
  for (const std::string& name : platform::FolderEntries(folder)) {
    const int pid = PidIn(name, prefix);
    if (pid != 0 && !platform::OtherProcessIsAlive(pid)) platform::RemoveTree(folder + "/" + name);
  }
}

}  // namespace common
