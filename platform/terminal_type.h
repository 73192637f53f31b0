// Whether the terminal named by TERM can show the console: the terminal
// database is asked before curses takes the terminal. Used by the terminal
// backend only; kept apart because the database's header defines a macro
// for every capability name.
#ifndef PLATFORM_TERMINAL_TYPE_H_
#define PLATFORM_TERMINAL_TYPE_H_

#include <string>

namespace platform {

// Empty when the terminal type is known and can place the cursor;
// otherwise what is wrong, naming the type.
std::string TerminalTypeProblem();

// Why MakeTerminalBackend last returned nullptr, for the program's message:
// "standard input or output is not a terminal", "the terminal type "dumb"
// cannot place the cursor", "the terminal type "foo" is not known"; empty
// when it has not failed.
const std::string& TerminalProblem();

// A terminal has one sound, its bell. The terminal backend plays each tone
// for its length (the program waits) and rings the bell when a sound starts
// unless it rang less than kBellGapMs before: the tones of one chirp follow
// each other closer than that and ring once, while sounds that last at
// least that long (a chirp, the error tone) ring once each.
class BellPacer {
 public:
  static constexpr int kBellGapMs = 100;
  // True when a sound starting at now_ms (a steady clock) rings the bell.
  bool RingsAt(long long now_ms);

 private:
  bool has_rung_ = false;
  long long last_ring_ms_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_TERMINAL_TYPE_H_
