// Leaving curses for a child program without leaving the screen.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace platform::internal {

// endwin() without the terminal's "leave the alternate screen" string
// (rmcup): the program's screen stays shown until the child draws its own,
// instead of the shell's flashing up in between. Resuming enters it again
// as usual. The string is blanked in curses' own copy for the one call
// (setting the term.h variable would change only a copy curses no longer
// reads).
void EndCursesKeepingScreen() {
  char* const leave = tigetstr("rmcup");
  if (leave == nullptr || leave == reinterpret_cast<char*>(-1) || *leave == '\0') {
    endwin();
    return;
  }
  const char first = *leave;
  *leave = '\0';
  endwin();
  *leave = first;
}

}  // namespace platform::internal
