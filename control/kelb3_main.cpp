// KELB3, the control program the operator starts. With no arguments it runs
// the login and the main menu in the terminal; "KELB3
// --set-master-password" sets the master password (asked twice, without
// echo) and ends.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "control/kelb3.h"
#include "control/master_password.h"
#include "platform/console.h"
#include "platform/os.h"

namespace {

// One line typed on the terminal with echo off; nullopt at end of input.
std::optional<std::string> AskWithoutEcho(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved{};
  const bool is_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (is_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (is_terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The login reads code page 437 characters; the terminal types UTF-8.
  return platform::Utf8ToCp437(line);
}

int SetMasterPasswordCommand() {
  const std::string settings = platform::ProgramDirectory() + control::kSettingsFileName;
  return control::SetMasterPassword(settings, AskWithoutEcho, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!platform::EnterSystemDirectory()) {
    std::cerr << "KELB3: cannot enter the folder of the system's files (KELB3_HOME, else the "
                 "programs' folder): "
              << std::strerror(errno) << "\n";
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--set-master-password") == 0) {
    return SetMasterPasswordCommand();
  }
  if (argc > 1) {
    std::cerr << "usage: KELB3                        start the payroll system\n"
                 "       KELB3 --set-master-password  change the master password\n";
    return 2;
  }
  std::unique_ptr<platform::Backend> terminal = platform::MakeTerminalBackend();
  if (!terminal) {
    std::cerr << "KELB3: no usable terminal; run it in a terminal of at least 80 x 25.\n";
    return 1;
  }
  platform::InstallBackend(std::move(terminal));
  control::ControlProgram program = control::SystemControlProgram();
  const int exit_code = control::RunControlProgram(program);
  platform::RestoreTerminal();
  if (!program.exit_message.empty()) std::cerr << program.exit_message;
  return exit_code;
}
