#include "platform/terminal_type.h"

#include <unistd.h>

#include <cstdlib>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace platform {

std::string TerminalTypeProblem() {
  const char* term = std::getenv("TERM");
  const std::string type = term != nullptr && *term != '\0' ? term : "";
  if (type.empty()) return "no terminal type is set (TERM is empty)";
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return "the terminal type \"" + type + "\" is not known";
  }
  const char* cup_sequence = tigetstr(const_cast<char*>("cup"));
  const bool can_place_cursor =
      cup_sequence != nullptr && cup_sequence != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!can_place_cursor) return "the terminal type \"" + type + "\" cannot place the cursor";
  return std::string();
}

bool BellPacer::RingsAt(long long now_ms) {
  if (has_rung_ && now_ms - last_ring_ms_ < kBellGapMs) return false;
  has_rung_ = true;
  last_ring_ms_ = now_ms;
  return true;
}

}  // namespace platform
