#include "control/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/colors.h"
#include "common/launch_code.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "common/workfile.h"
#include "platform/console.h"
#include "platform/os.h"

extern char** environ;

namespace control {
namespace {

constexpr int kMaxMemoryKb = 32767;

// Keeps Ctrl-C and Ctrl-\ from ending the control program while a child
// runs: the terminal sends them to the whole foreground group, and the
// child alone should answer them. Restores the previous handlers when done.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction saved_interrupt_;
  struct sigaction saved_quit_;
};

// The child's environment: ours, with KELB3_HOME naming the system's folder
// when the child could not find it by itself.
std::vector<std::string> ChildEnvironment(const std::string& module_directory,
                                          const std::string& system_directory) {
  const char* home = std::getenv("KELB3_HOME");
  const bool pass_home =
      (home != nullptr && *home != '\0') || module_directory != system_directory;
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (pass_home && std::strncmp(*entry, "KELB3_HOME=", 11) == 0) continue;
    environment.emplace_back(*entry);
  }
  if (pass_home) environment.push_back("KELB3_HOME=" + system_directory);
  return environment;
}

// One line at the top, the bell, a key, the line cleared.
void TopLineMessage(const std::string& text) {
  const std::uint8_t regular = common::Colors().Regular();
  screen::ClearToEndOfLine(1, 1, regular);
  screen::WriteAt(1, 1, text, regular);
  platform::Bell();
  screen::WaitForAnyKey();
  screen::ClearToEndOfLine(1, 1, regular);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::optional<ModuleCommand> ModuleCommandForKey(int key) {
  const std::string code = common::kLaunchCode;
  switch (key) {
    case 1: return ModuleCommand{"KELBWORK", code};
    case 2: return ModuleCommand{"KREPORT", code};
    case 3: return ModuleCommand{"KELBEDIT", code};
    case 44: return ModuleCommand{"KBACKUP", code + "A"};
    case 45: return ModuleCommand{"KBACKUP", code + "B"};
    case 46: return ModuleCommand{"KEXPORT", code};
    default: return std::nullopt;
  }
}

int FreeMemoryKb() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return kMaxMemoryKb;
  char line[256];
  long available_kb = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %ld kB", &available_kb) == 1) break;
  }
  std::fclose(file);
  // Without a reading there is nothing to refuse a start on.
  if (available_kb < 0) return kMaxMemoryKb;
  return static_cast<int>(std::min<long>(available_kb, kMaxMemoryKb));
}

int RunModule(const std::string& program_path, const std::string& argument,
              const std::string& module_directory, const std::string& system_directory,
              std::string* abnormal_end) {
  if (abnormal_end != nullptr) abnormal_end->clear();
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a child of a possibly threaded process.
  const std::vector<std::string> environment = ChildEnvironment(module_directory, system_directory);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string program_name = program_path.substr(program_path.rfind('/') + 1);
  char* argv[] = {const_cast<char*>(program_name.c_str()), const_cast<char*>(argument.c_str()),
                  nullptr};

  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec) with nothing written.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return platform::PcErrorFromErrno(errno);

  IgnoreInterrupts ignore_interrupts;
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return platform::PcErrorFromErrno(error);
  }
  if (child == 0) {
    close(report[0]);
    // An ignored signal stays ignored across exec: give the module the
    // usual Ctrl-C.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execve(program_path.c_str(), argv, envp.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof exec_error)) exec_error = 0;

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (exec_error != 0) return platform::PcErrorFromErrno(exec_error);
  if (abnormal_end != nullptr) *abnormal_end = AbnormalEnd(status);
  return 0;
}

std::string AbnormalEnd(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const char* name = strsignal(WTERMSIG(wait_status));
    return name != nullptr ? name : "signal " + std::to_string(WTERMSIG(wait_status));
  }
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) != 0) {
    return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  }
  return std::string();
}

void AbnormalEndBox(const std::string& program, const std::string& how) {
  const std::uint8_t help = common::Colors().Help();
  screen::HideCursor();
  platform::Bell();
  const std::string work_file = common::WorkFileName().empty() ? "W" : common::WorkFileName();
  const std::string lines[] = {
      program + " ended abnormally (" + how + ").",
      "",
      "What it was writing may be incomplete. Before going",
      "on, check the company's files (with the modules ended):",
      "",
      "   storetool checkcompany " + work_file,
      "",
      "Press any key to return to the menu.",
  };
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()));
  width = std::min(width, platform::kColumns - 6);
  const int left = (platform::kColumns - width) / 2 - 1;
  const int top = 8;
  const int count = static_cast<int>(std::size(lines));
  screen::OpenWindow(left, top, left + width + 3, top + count + 1, true, true, true, help, help,
                     help, "");
  int row = top + 1;
  for (const std::string& line : lines) {
    screen::WriteAt(left + 2, row++,
                    std::string_view(line).substr(0, static_cast<std::size_t>(width)), help);
  }
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
  screen::ShowCursor();
}

void StartModule(const LaunchPlace& place, const ModuleCommand& command) {
  if (place.free_memory_kb < kMemoryThresholdKb) {
    MemoryBox(place.free_memory_kb);
    return;
  }
  const std::string program_path = place.module_directory + command.program;
  if (!FileExists(program_path)) {
    TopLineMessage("Cannot find the " + place.module_directory + command.Text() + " tap any key.");
    return;
  }
  platform::ClearScreen(common::Colors().Regular());
  screen::WriteAt(1, 1, "Loading...........", common::Colors().Regular());
  platform::Present();

  // The screen stays as it is, "Loading..." included, until the module
  // draws its own.
  platform::Backend& backend = platform::TheBackend();
  backend.Suspend();
  std::string abnormal_end;
  const int result = RunModule(program_path, command.argument, place.module_directory,
                               place.system_directory, &abnormal_end);
  backend.Resume();

  if (result == 0) {
    // A crash or a failure must not pass for a normal return to the menu.
    if (!abnormal_end.empty()) AbnormalEndBox(command.program, abnormal_end);
    return;
  }
  TopLineMessage("Error number " + std::to_string(result) +
                 " Load failed., tap any key to continue");
}

void MemoryBox(int free_memory_kb) {
  const std::uint8_t help = common::Colors().Help();
  screen::HideCursor();
  platform::Bell();
  screen::OpenWindow(21, 5, 58, 17, false, true, true, help, help, help, "");
  std::string shown = std::to_string(free_memory_kb + 150);
  if (shown.size() < 3) shown.insert(0, 3 - shown.size(), ' ');
  std::string top = "╔";
  std::string bottom = "╚";
  for (int i = 0; i < 36; ++i) {
    top += "═";
    bottom += "═";
  }
  top += "╗";
  bottom += "╝";
  const std::string blank = "║" + std::string(36, ' ') + "║";
  const std::string lines[] = {
      top,
      blank,
      "║  You only have " + shown + " bytes of free   ║",
      "║  memory and you must have at least ║",
      "║  375k of free memory to run the    ║",
      "║  KELB Payroll System modules.      ║",
      blank,
      "║  If you have some TSR's loaded you ║",
      "║  might try to unload them and then ║",
      "║  run this program.                 ║",
      blank,
      "║      Press Any Key to Return       ║",
      bottom,
  };
  int row = 5;
  for (const std::string& line : lines) screen::WriteUtf8At(21, row++, line, help);
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
  screen::ShowCursor();
}

}  // namespace control
