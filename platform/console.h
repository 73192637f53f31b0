// The console: an 80 x 25 buffer of code page 437 cells that every program
// draws into, the keyboard as (scan code, character) pairs, and sound. A
// backend presents the buffer: the ncursesw terminal or, in tests, a script.
// Columns and rows are 1-based in every call, as the system's texts give them.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// One text-mode cell: a code page 437 character and an attribute byte
// (bits 0-3 foreground, bits 4-7 background).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// A key as the PC keyboard reported it.
struct Key {
  std::uint8_t scan = 0;
  std::uint8_t ch = 0;
  bool operator==(const Key&) const = default;
};

// Scan codes the system tests.
constexpr std::uint8_t kScanEsc = 1;
constexpr std::uint8_t kScanBackspace = 14;
constexpr std::uint8_t kScanTab = 15;
constexpr std::uint8_t kScanEnter = 28;
constexpr std::uint8_t kScanF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kScanF2 = 60;
constexpr std::uint8_t kScanF3 = 61;
constexpr std::uint8_t kScanF9 = 67;
constexpr std::uint8_t kScanF10 = 68;
constexpr std::uint8_t kScanHome = 71;
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanPgUp = 73;
constexpr std::uint8_t kScanLeft = 75;
constexpr std::uint8_t kScanRight = 77;
constexpr std::uint8_t kScanEnd = 79;
constexpr std::uint8_t kScanDown = 80;
constexpr std::uint8_t kScanPgDn = 81;
constexpr std::uint8_t kScanIns = 82;
constexpr std::uint8_t kScanDel = 83;
constexpr std::uint8_t kScanCtrlEnd = 117;

// Ready-made keys for tests and for code that synthesises keys.
Key KeyOf(char printable);  // printable characters carry scan 0 except where
                            // the PC gave one (Enter, Esc, Backspace, Tab)
constexpr Key kKeyEsc{kScanEsc, 27};
constexpr Key kKeyEnter{kScanEnter, 13};
constexpr Key kKeyBackspace{kScanBackspace, 8};
constexpr Key kKeyTab{kScanTab, 9};
constexpr Key FunctionKey(int n) { return Key{static_cast<std::uint8_t>(58 + n), 0}; }
constexpr Key kKeyHome{kScanHome, 0};
constexpr Key kKeyUp{kScanUp, 0};
constexpr Key kKeyPgUp{kScanPgUp, 0};
constexpr Key kKeyLeft{kScanLeft, 0};
constexpr Key kKeyRight{kScanRight, 0};
constexpr Key kKeyEnd{kScanEnd, 0};
constexpr Key kKeyDown{kScanDown, 0};
constexpr Key kKeyPgDn{kScanPgDn, 0};
constexpr Key kKeyIns{kScanIns, 0};
constexpr Key kKeyDel{kScanDel, 0};
constexpr Key kKeyCtrlEnd{kScanCtrlEnd, 0};

enum class SoundKind { kTone, kBell };

struct Sound {
  SoundKind kind = SoundKind::kBell;
  int frequency_hz = 0;  // 0 for the bell character
  int duration_ms = 0;
  bool operator==(const Sound&) const = default;
};

// The in-memory screen. Everything outside row/column 1..25/1..80 is clipped.
class Screen {
 public:
  Screen();
  Cell& At(int column, int row);  // REQUIRES: 1 <= column <= 80, 1 <= row <= 25
  const Cell& At(int column, int row) const;
  // Writes code page 437 text from (column, row) to the right, clipped at
  // column 80; no wrapping.
  void Write(int column, int row, std::string_view text, std::uint8_t attr);
  // Fills the rectangle with blanks in attr.
  void Fill(int left, int top, int right, int bottom, std::uint8_t attr);
  // The text of one row (80 characters, code page 437 bytes).
  std::string RowText(int row) const;

  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_visible = true;

 private:
  std::vector<Cell> cells_;
};

// A way of presenting the screen and reading keys.
class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the real display up to date with the screen.
  virtual void Present(const Screen& screen) = 0;
  // Presents the screen, then waits for one key.
  virtual Key ReadKey(const Screen& screen) = 0;
  // True when a key is waiting (does not consume it).
  virtual bool KeyWaiting() = 0;
  virtual void PlaySound(const Sound& sound) = 0;
  virtual void Delay(int milliseconds) = 0;
  // "M" when the display has no colours, "C" otherwise.
  virtual char DisplayKind() const = 0;
  // Gives the terminal to a child program, the program's screen left shown
  // until the child draws its own; Resume takes it again and redraws
  // everything.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// The one console of the program.
Screen& TheScreen();
Backend& TheBackend();
// Installs a backend; the previous one is destroyed. Without one, the console
// uses a test backend with no keys.
void InstallBackend(std::unique_ptr<Backend> backend);

// Convenience calls on the one console.
Key ReadKey();                 // presents, then waits for a key
void WaitForAnyKey();          // ReadKey, result discarded
bool KeyWaiting();
void Present();
void ErrorTone();              // 440 Hz for 250 ms
void Tone(int frequency_hz, int duration_ms);
void Bell();                   // the bell character
void Delay(int milliseconds);
char DisplayKind();
void ClearScreen(std::uint8_t attr);
void SetCursor(int column, int row);
void ShowCursor(bool visible);
// The PC's cursor shape as start and end scan lines. A terminal cursor has no
// shape: the cursor-off form (start line 32) hides it, any other shows it.
void SetCursorShape(int start_line, int end_line);

// Terminal backend (ncursesw). Takes the terminal, installs the handlers
// that restore it on exit, SIGTERM, SIGHUP and SIGINT, and waits while the
// terminal is smaller than 80 x 25. Returns nullptr when there is no terminal.
std::unique_ptr<Backend> MakeTerminalBackend();
// Restores the terminal if the terminal backend holds it; safe to call twice
// and from a signal handler's exit path.
void RestoreTerminal();

// Batch backend, for command-line tools without a terminal: a key wait
// prints the screen's non-blank rows to standard error and answers Enter.
std::unique_ptr<Backend> MakeBatchBackend();

// Test backend: plays scripted keys and records sounds. Running out of keys
// throws KeysExhausted, so a test fails instead of hanging.
struct KeysExhausted {};
class TestBackend : public Backend {
 public:
  explicit TestBackend(std::vector<Key> keys = {}, char display_kind = 'C');
  void AddKeys(const std::vector<Key>& keys);
  void AddText(std::string_view text);  // one key per character
  const std::vector<Sound>& sounds() const { return sounds_; }
  int SoundCount(SoundKind kind) const;
  int total_delay_ms() const { return total_delay_ms_; }
  std::size_t keys_left() const { return keys_.size() - next_key_; }

  void Present(const Screen& screen) override;
  Key ReadKey(const Screen& screen) override;
  bool KeyWaiting() override;
  void PlaySound(const Sound& sound) override;
  void Delay(int milliseconds) override;
  char DisplayKind() const override { return display_kind_; }
  void Suspend() override {}
  void Resume() override {}

 private:
  std::vector<Key> keys_;
  std::size_t next_key_ = 0;
  std::vector<Sound> sounds_;
  int total_delay_ms_ = 0;
  char display_kind_;
};

// Installs a fresh TestBackend and a blank screen; returns the backend.
TestBackend& UseTestBackend(std::vector<Key> keys = {}, char display_kind = 'C');

// Code page 437 <-> Unicode, for the terminal and for tests that compare text.
char32_t Cp437ToUnicode(std::uint8_t ch);
std::string Cp437ToUtf8(std::string_view text);
std::string Utf8ToCp437(std::string_view text);  // unknown characters become '?'

}  // namespace platform

#endif  // PLATFORM_CONSOLE_H_
