// The module launcher: starts KELBWORK, KELBEDIT and the outside modules
// (KREPORT, KBACKUP, KEXPORT) as child programs with the launch code as
// their one argument and waits for them. The terminal is handed to the child
// and taken back, redrawn, when it ends. Nothing is swapped: the control
// program keeps its memory while the child runs.
#ifndef CONTROL_LAUNCHER_H_
#define CONTROL_LAUNCHER_H_

#include <optional>
#include <string>

namespace control {

// A module's command: the program's file name and its one argument, the
// launch code (followed by "A" or "B" for backup and restore).
struct ModuleCommand {
  std::string program;
  std::string argument;
  // "KELBWORK 4711": the program, a blank and the argument.
  std::string Text() const { return program + " " + argument; }
  bool operator==(const ModuleCommand&) const = default;
};

// The command of a main-menu key value: 1 KELBWORK, 2 KREPORT, 3 KELBEDIT,
// 44 KBACKUP (backup), 45 KBACKUP (restore), 46 KEXPORT; nullopt otherwise.
std::optional<ModuleCommand> ModuleCommandForKey(int key);

// Below this much free memory at start-up (KB) no module is started.
inline constexpr int kMemoryThresholdKb = 224;

// The memory available at start-up in KB, capped at 32767.
int FreeMemoryKb();

// Where a module is started from and what it is told.
struct LaunchPlace {
  std::string module_directory;  // the programs' folder, ending in "/"
  std::string system_directory;  // the folder of the system's files, ending in "/"
  int free_memory_kb = 32767;
};

// Starts the module and waits for it. Shows the memory box when memory was
// short at start-up, the "Cannot find the " line when the program file is
// missing, "Loading..........." until the module draws its own screen, the
// "Error number " line when it cannot be started, and the abnormal-end box
// when it ended by a signal or with a non-zero exit status; each message
// waits for a key. The caller erases its menu and shows the cursor before,
// and redraws its screen after.
void StartModule(const LaunchPlace& place, const ModuleCommand& command);

// Runs `program_path` with `argument` as its one argument, in the current
// directory, without a shell, and waits for it. While it runs, Ctrl-C and
// Ctrl-\ do not reach this program (the child gets them as usual). When the
// system's folder differs from the programs' folder, or KELB3_HOME is set,
// the child gets KELB3_HOME naming the system's folder, so it finds the same
// files. Returns 0 when the program ran, otherwise the error number of its
// start (2 not found, 5 access denied, ...). When it ran, `abnormal_end`
// (if given) is set to AbnormalEnd of how it ended.
int RunModule(const std::string& program_path, const std::string& argument,
              const std::string& module_directory, const std::string& system_directory,
              std::string* abnormal_end = nullptr);

// How a child that ended with `wait_status` (waitpid's) ended, when not
// normally: the signal's name ("Segmentation fault") or "exit status N";
// empty for a normal end with status 0.
std::string AbnormalEnd(int wait_status);

// The box that says a module ended abnormally ("KELBEDIT ended abnormally
// (Segmentation fault).") and suggests storetool checkcompany on the work
// file; waits for a key.
void AbnormalEndBox(const std::string& program, const std::string& how);

// The box shown instead of a module when memory is short.
void MemoryBox(int free_memory_kb);

}  // namespace control

#endif  // CONTROL_LAUNCHER_H_
