// console_probe: a small program for the end-to-end check of the terminal
// backend. It draws a frame of code page 437 box characters and shows the
// (scan, character) pair of every key until Esc. With a program named on
// its command line, "!" runs that program in between (no shell involved).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace {

constexpr std::uint8_t kFrameAttr = 0x1F;  // bright white on blue
constexpr std::uint8_t kTextAttr = 0x07;

void DrawFrame(platform::Screen& screen) {
  screen.Fill(1, 1, platform::kColumns, platform::kRows, kTextAttr);
  const std::string top = "\xC9" + std::string(38, '\xCD') + "\xBB";
  const std::string side = "\xBA" + std::string(38, ' ') + "\xBA";
  const std::string bottom = "\xC8" + std::string(38, '\xCD') + "\xBC";
  screen.Write(2, 2, top, kFrameAttr);
  for (int row = 3; row <= 6; ++row) screen.Write(2, row, side, kFrameAttr);
  screen.Write(2, 7, bottom, kFrameAttr);
  screen.Write(4, 3, "Console probe", kFrameAttr);
  // Shades, the full block, single lines and an accented letter.
  screen.Write(4, 4, "\xB0\xB1\xB2\xDB \xDA\xC4\xBF \xC0\xC4\xD9 caf\x82", kFrameAttr);
  screen.Write(4, 5, "Press keys; Esc ends.", kFrameAttr);
  screen.Write(platform::kColumns - 4, platform::kRows, "<END>", 0x70);
}

// Gives the terminal to a child program and takes it back, as the control
// program does for its modules.
void RunChild(char** child_argv) {
  platform::Backend& backend = platform::TheBackend();
  backend.Suspend();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(child_argv[0], child_argv);
    _exit(127);
  }
  if (pid > 0) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  backend.Resume();
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<platform::Backend> backend = platform::MakeTerminalBackend();
  if (!backend) {
    std::fputs("console_probe: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  platform::InstallBackend(std::move(backend));
  platform::Screen& screen = platform::TheScreen();
  DrawFrame(screen);
  screen.Write(4, 9, std::string("Display kind ") + platform::DisplayKind(), kTextAttr);
  // The last key on a numbered line, so a checker can tell two presses of
  // the same key apart; the earlier ones below it.
  int count = 0;
  for (;;) {
    platform::SetCursor(4, 10);
    const platform::Key key = platform::ReadKey();
    if (key == platform::kKeyEsc) break;
    if (key.ch == '!' && argc > 1) RunChild(argv + 1);
    ++count;
    const std::string pair = std::to_string(key.scan) + "/" + std::to_string(key.ch);
    screen.Fill(4, 10, 40, 10, kTextAttr);
    screen.Write(4, 10, "key #" + std::to_string(count) + " " + pair + ".", kTextAttr);
    const int history_row = 12 + (count - 1) % 12;
    screen.Fill(4, history_row, 40, history_row, kTextAttr);
    screen.Write(4, history_row, pair, kTextAttr);
  }
  platform::InstallBackend(nullptr);
  return 0;
}
