// The ncursesw backend: presents the 80 x 25 cell buffer on a real terminal
// and turns the terminal's key sequences into the PC's (scan, character)
// pairs. It owns the terminal from MakeTerminalBackend until RestoreTerminal,
// which every way out of the program reaches (exit, fatal paths, signals).
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/terminal_type.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace platform {

namespace internal {
void EndCursesKeepingScreen();  // curses_keep_screen.cpp
}  // namespace internal

namespace {

constexpr const char* kEnlargeRequest = "Please enlarge the terminal to at least 80 x 25";

// Set while curses holds the terminal; read by the signal handlers.
volatile std::sig_atomic_t g_terminal_held = 0;

void OnTerminatingSignal(int signal_number) {
  RestoreTerminal();
  std::raise(signal_number);
  _exit(128 + signal_number);
}

void InstallExitHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnTerminatingSignal;
  // Back to the default action and not blocked inside the handler, so the
  // re-raised signal ends the process with the signal's own status.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal_number, &action, nullptr);
}

// The terminal must speak UTF-8 for the box characters; an environment
// without a locale (a bare service or tmux without LANG) gets C.UTF-8.
// Only the character type is taken from the environment: numbers are
// formatted the one way the system's files and screens expect.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

// PC colour numbers (blue = 1, red = 4) to curses colour numbers
// (red = 1, blue = 4); bit 3, brightness, is handled by the caller.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend : public Backend {
 public:
  TerminalBackend() = default;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  ~TerminalBackend() override;

  bool Start();

  void Present(const Screen& screen) override;
  Key ReadKey(const Screen& screen) override;
  bool KeyWaiting() override;
  void PlaySound(const Sound& sound) override;
  void Delay(int milliseconds) override;
  char DisplayKind() const override { return has_colour_ ? 'C' : 'M'; }
  void Suspend() override;
  void Resume() override;

 private:
  bool LargeEnough() const { return LINES >= kRows && COLS >= kColumns; }
  void AskForResize();
  void WaitForSize();
  void HandleResize();
  void Draw(const Screen& screen);
  void DrawCell(int column, int row, const Cell& cell);
  attr_t AttributesOf(std::uint8_t attr, short* pair);
  short PairFor(short foreground, short background);
  void SetUpKeySequences();
  bool SkipUnknownSequence();
  std::optional<Key> Translate(int result, wint_t code) const;
  std::optional<Key> Poll(bool wait);

  bool has_colour_ = false;
  bool has_bright_colours_ = false;
  bool pair_zero_is_normal_text_ = false;
  short pair_of_[16][16] = {};
  short next_pair_ = 1;
  Screen last_;
  bool last_valid_ = false;   // last_ holds what was last presented
  bool redraw_all_ = true;    // the terminal no longer shows last_
  int cursor_state_ = -1;  // curs_set value last sent
  std::optional<Key> pending_;
  int ctrl_end_codes_[4] = {};
  int ctrl_end_code_count_ = 0;
  BellPacer bell_pacer_;
};

TerminalBackend* g_backend = nullptr;

TerminalBackend::~TerminalBackend() {
  RestoreTerminal();
  if (g_backend == this) g_backend = nullptr;
}

// A blocking read that fails for any reason but a signal means the terminal
// is gone (closed or hung up): nobody can answer, so the program ends.
void CheckTerminalStillThere(int result) {
  if (result != ERR || errno == EINTR) return;
  static int failures = 0;
  if (++failures < 3) return;
  RestoreTerminal();
  std::exit(1);
}

// Curses learns of a new size only through a signal while it holds the
// terminal; after a child program ran, ask the terminal itself.
void SyncSize() {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
}

bool TerminalBackend::Start() {
  ChooseUtf8Locale();
  if (newterm(nullptr, stdout, stdin) == nullptr) return false;
  g_terminal_held = 1;
  g_backend = this;
  InstallExitHandlers();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_escdelay(25);
  has_colour_ = has_colors();
  if (has_colour_) {
    start_color();
    has_bright_colours_ = COLORS >= 16;
    // Every colour pair is set explicitly, so a terminal whose own default
    // is dark text on white still shows light grey on black. A terminal with
    // too few pairs for all 64 (or 256) combinations lends pair 0 to light
    // grey on black, the most common one.
    const int combinations = has_bright_colours_ ? 256 : 64;
    pair_zero_is_normal_text_ = COLOR_PAIRS <= combinations;
    if (pair_zero_is_normal_text_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  SetUpKeySequences();
  if (!LargeEnough()) AskForResize();
  WaitForSize();
  return true;
}

// Terminals disagree on the sequences of the editing keys (tmux and the
// Linux console send ESC [ 1 ~ for Home where xterm sends ESC [ H), and
// terminfo names only one of them. The usual variants are bound as well, so
// no key arrives as a stray Esc followed by text.
void TerminalBackend::SetUpKeySequences() {
  struct Binding {
    const char* sequence;
    int code;
  };
  const Binding bindings[] = {
      {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},  {"\033OF", KEY_END},
      {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
      {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},  {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},  {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
      {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},  {"\033OR", KEY_F(3)},  {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)}, {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)}, {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)},
      {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
  };
  for (const Binding& binding : bindings) {
    if (key_defined(binding.sequence) == 0) define_key(binding.sequence, binding.code);
  }

  // Ctrl-End has no standard curses key: terminfo may call it kEND5, and
  // xterm-like terminals send ESC [ 1 ; 5 F whether terminfo says so or not
  // (rxvt sends ESC [ 8 ^).
  auto add = [this](int code) {
    if (code > 0 && ctrl_end_code_count_ < 4) ctrl_end_codes_[ctrl_end_code_count_++] = code;
  };
  char* from_terminfo = tigetstr("kEND5");
  if (from_terminfo != nullptr && from_terminfo != reinterpret_cast<char*>(-1)) {
    add(key_defined(from_terminfo));
  }
  for (const char* sequence : {"\033[1;5F", "\033[8^"}) {
    const int code = key_defined(sequence);
    if (code > 0) {
      add(code);
    } else if (code == 0) {
      // Bind the sequence to a key code nothing else uses.
      int free_code = KEY_MAX + 1;
      for (char* bound; (bound = keybound(free_code, 0)) != nullptr; ++free_code) std::free(bound);
      if (define_key(sequence, free_code) == OK) add(free_code);
    }
  }
}

// ESC arrived together with '[' or 'O': the rest of a key sequence that no
// binding knows. It is read to its end and dropped; reporting it as Esc
// would make a screen discard the operator's work.
bool TerminalBackend::SkipUnknownSequence() {
  timeout(0);
  wint_t code;
  const int result = get_wch(&code);
  if (result == ERR) return false;
  if (result == KEY_CODE_YES || (code != '[' && code != 'O')) {
    // Esc and then an ordinary key typed quickly: keep the key for later.
    if (result == KEY_CODE_YES) {
      ungetch(static_cast<int>(code));
    } else {
      unget_wch(static_cast<wchar_t>(code));
    }
    return false;
  }
  if (code == 'O') {
    get_wch(&code);  // SS3: one final character
    return true;
  }
  // CSI: parameter and intermediate bytes, then one final byte 0x40..0x7E.
  for (int count = 0; count < 32; ++count) {
    if (get_wch(&code) == ERR) break;
    if (code >= 0x40 && code <= 0x7E) break;
  }
  return true;
}

void TerminalBackend::AskForResize() {
  // xterm's window-size request: 25 rows, 80 columns. Terminals that do not
  // know it ignore it.
  std::fputs("\033[8;25;80t", stdout);
  std::fflush(stdout);
  // Give the terminal a moment to resize and tell us.
  timeout(50);
  for (int attempt = 0; attempt < 6 && !LargeEnough(); ++attempt) {
    wint_t code;
    const int result = get_wch(&code);
    if (result == KEY_CODE_YES && code == KEY_RESIZE) continue;
    if (result != ERR) {
      // A key typed meanwhile is not lost.
      if (result == KEY_CODE_YES) {
        ungetch(static_cast<int>(code));
      } else {
        unget_wch(static_cast<wchar_t>(code));
      }
      break;
    }
  }
  timeout(-1);
}

// Shows the one-line request and waits until the terminal is large enough.
// Keys typed meanwhile are dropped: the operator cannot see what they would do.
void TerminalBackend::WaitForSize() {
  if (LargeEnough()) return;
  redraw_all_ = true;
  timeout(-1);
  while (!LargeEnough()) {
    erase();
    curs_set(0);
    cursor_state_ = 0;
    attrset(A_NORMAL);
    mvaddnstr(0, 0, kEnlargeRequest, COLS > 0 ? COLS : 0);
    refresh();
    wint_t code;
    errno = 0;
    CheckTerminalStillThere(get_wch(&code));
  }
  erase();
  clearok(curscr, TRUE);
}

void TerminalBackend::HandleResize() {
  WaitForSize();
  // A resize may leave anything on the terminal: repaint all of it.
  erase();
  clearok(curscr, TRUE);
  redraw_all_ = true;
  if (last_valid_) {
    const Screen copy = last_;
    Draw(copy);
  }
}

short TerminalBackend::PairFor(short foreground, short background) {
  if (pair_zero_is_normal_text_ && foreground == COLOR_WHITE && background == COLOR_BLACK) return 0;
  short& pair = pair_of_[foreground][background];
  if (pair == 0) {
    if (next_pair_ >= COLOR_PAIRS) return 0;
    init_pair(next_pair_, foreground, background);
    pair = next_pair_++;
  }
  return pair;
}

attr_t TerminalBackend::AttributesOf(std::uint8_t attr, short* pair) {
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x0F;
  attr_t attributes = A_NORMAL;
  *pair = 0;
  if (!has_colour_) {
    // A monochrome display: a lit background is reverse video, a bright
    // foreground is bold.
    if ((background & 7) != 0) attributes |= A_REVERSE;
    if (foreground & 8) attributes |= A_BOLD;
    return attributes;
  }
  short fg = kCursesColour[foreground & 7];
  short bg = kCursesColour[background & 7];
  if (has_bright_colours_) {
    if (foreground & 8) fg = static_cast<short>(fg + 8);
    if (background & 8) bg = static_cast<short>(bg + 8);
  } else if (foreground & 8) {
    attributes |= A_BOLD;
  }
  *pair = PairFor(fg, bg);
  return attributes;
}

void TerminalBackend::DrawCell(int column, int row, const Cell& cell) {
  short pair;
  const attr_t attributes = AttributesOf(cell.attr, &pair);
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t wide;
  setcchar(&wide, text, attributes, pair, nullptr);
  // Writing the bottom-right cell reports an error because the cursor cannot
  // advance past it; the cell is drawn all the same.
  mvadd_wch(row - 1, column - 1, &wide);
}

void TerminalBackend::Draw(const Screen& screen) {
  const bool everything = redraw_all_ || !last_valid_;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (everything || !(cell == last_.At(column, row))) DrawCell(column, row, cell);
    }
  }
  last_ = screen;
  last_valid_ = true;
  redraw_all_ = false;
  const int wanted_cursor = screen.cursor_visible ? 1 : 0;
  if (wanted_cursor != cursor_state_) {
    curs_set(wanted_cursor);
    cursor_state_ = wanted_cursor;
  }
  move(screen.cursor_row - 1, screen.cursor_column - 1);
  refresh();
}

void TerminalBackend::Present(const Screen& screen) {
  if (!g_terminal_held) return;
  WaitForSize();
  Draw(screen);
}

std::optional<Key> TerminalBackend::Translate(int result, wint_t code) const {
  if (result == KEY_CODE_YES) {
    const int key = static_cast<int>(code);
    if (key >= KEY_F(1) && key <= KEY_F(10)) return FunctionKey(key - KEY_F(0));
    switch (key) {
      case KEY_HOME:
      case KEY_FIND:
      case KEY_A1:
        return kKeyHome;
      case KEY_UP:
        return kKeyUp;
      case KEY_PPAGE:
      case KEY_A3:
        return kKeyPgUp;
      case KEY_LEFT:
        return kKeyLeft;
      case KEY_RIGHT:
        return kKeyRight;
      case KEY_END:
      case KEY_SELECT:
      case KEY_C1:
        return kKeyEnd;
      case KEY_DOWN:
        return kKeyDown;
      case KEY_NPAGE:
      case KEY_C3:
        return kKeyPgDn;
      case KEY_IC:
        return kKeyIns;
      case KEY_DC:
        return kKeyDel;
      case KEY_BACKSPACE:
        return kKeyBackspace;
      case KEY_ENTER:
        return kKeyEnter;
      default:
        break;
    }
    for (int i = 0; i < ctrl_end_code_count_; ++i) {
      if (key == ctrl_end_codes_[i]) return kKeyCtrlEnd;
    }
    if (key > KEY_MAX) {
      const char* name = keyname(key);
      if (name != nullptr && std::strcmp(name, "kEND5") == 0) return kKeyCtrlEnd;
    }
    return std::nullopt;
  }
  switch (code) {
    case 27:
      return kKeyEsc;
    case '\r':
    case '\n':
      return kKeyEnter;
    case 8:
    case 127:
      return kKeyBackspace;
    case '\t':
      return kKeyTab;
    default:
      break;
  }
  if (code < 0x80) return Key{0, static_cast<std::uint8_t>(code)};
  // A character typed outside ASCII counts only where code page 437 has it.
  std::string utf8;
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(buffer, static_cast<wchar_t>(code), &state);
  if (length == static_cast<std::size_t>(-1)) return std::nullopt;
  utf8.assign(buffer, length);
  const std::string cp437 = Utf8ToCp437(utf8);
  if (cp437.size() != 1 || cp437[0] == '?') return std::nullopt;
  return Key{0, static_cast<std::uint8_t>(cp437[0])};
}

std::optional<Key> TerminalBackend::Poll(bool wait) {
  timeout(wait ? -1 : 0);
  for (;;) {
    wint_t code;
    errno = 0;
    const int result = get_wch(&code);
    if (result == ERR) {
      if (!wait) return std::nullopt;
      // An interrupted wait (a signal) simply waits again.
      CheckTerminalStillThere(result);
      continue;
    }
    if (result == KEY_CODE_YES && code == KEY_RESIZE) {
      HandleResize();
      timeout(wait ? -1 : 0);
      continue;
    }
    if (result == OK && code == 27 && SkipUnknownSequence()) {
      timeout(wait ? -1 : 0);
      continue;
    }
    timeout(wait ? -1 : 0);
    if (std::optional<Key> key = Translate(result, code)) return key;
  }
}

Key TerminalBackend::ReadKey(const Screen& screen) {
  Present(screen);
  if (pending_) {
    const Key key = *pending_;
    pending_.reset();
    return key;
  }
  if (!g_terminal_held) return kKeyEsc;
  return *Poll(true);
}

bool TerminalBackend::KeyWaiting() {
  if (pending_) return true;
  if (!g_terminal_held) return false;
  pending_ = Poll(false);
  return pending_.has_value();
}

void TerminalBackend::PlaySound(const Sound& sound) {
  const long long now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  if (bell_pacer_.RingsAt(now_ms)) {
    if (g_terminal_held) {
      beep();
    } else {
      std::fputc('\a', stdout);
      std::fflush(stdout);
    }
  }
  // The tone lasts its length, as the PC's speaker did, so consecutive
  // sounds stay apart.
  if (sound.kind == SoundKind::kTone && sound.duration_ms > 0) {
    if (g_terminal_held) refresh();
    napms(sound.duration_ms);
  }
}

void TerminalBackend::Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  if (g_terminal_held) refresh();
  napms(milliseconds);
}

void TerminalBackend::Suspend() {
  if (!g_terminal_held) return;
  def_prog_mode();
  internal::EndCursesKeepingScreen();
  g_terminal_held = 0;
}

void TerminalBackend::Resume() {
  if (g_terminal_held) return;
  reset_prog_mode();
  g_terminal_held = 1;
  cursor_state_ = -1;
  // The child may have changed the size or left anything on the screen.
  SyncSize();
  refresh();
  HandleResize();
}

}  // namespace

std::string& Problem() {
  static std::string problem;
  return problem;
}

const std::string& TerminalProblem() { return Problem(); }

std::unique_ptr<Backend> MakeTerminalBackend() {
  Problem().clear();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Problem() = "standard input or output is not a terminal";
    return nullptr;
  }
  // Every screen places text by row and column: a terminal that cannot
  // (TERM=dumb, or a type the terminal database lacks) is refused before
  // anything is written to it.
  Problem() = TerminalTypeProblem();
  if (!Problem().empty()) return nullptr;
  if (g_backend != nullptr) return nullptr;  // curses holds one terminal only
  auto backend = std::make_unique<TerminalBackend>();
  if (!backend->Start()) return nullptr;
  return backend;
}

void RestoreTerminal() {
  if (!g_terminal_held) return;
  g_terminal_held = 0;
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

}  // namespace platform
