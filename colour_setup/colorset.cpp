#include "colour_setup/colorset.h"

#include <array>
#include <string_view>

#include "common/replace_file.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "platform/console.h"
#include "platform/os.h"

namespace colour_setup {
namespace {

// Help lines and the menu's look.
constexpr int kHelpRow = 1;
constexpr int kBarLeft = 16;
constexpr int kBarTop = 2;
constexpr int kMenuListLeft = 36;
constexpr int kDoneListLeft = 38;
constexpr int kListTop = 4;

// The colour pick list: its window and fixed colours (window, frame,
// header, highlight, alternate, alternate highlight).
constexpr int kPickLeft = 7;
constexpr int kPickTop = 2;
constexpr int kPickRight = 73;
constexpr int kPickBottom = 15;
constexpr int kPickColumns = 4;
constexpr screen::PickColors kPickColors{31, 31, 112, 112, 31, 112};
constexpr char kPickHeader[] = " Colors Available For Installation ";

struct ColorNameEntry {
  const char* name;
  int colour;
};
// Foregrounds in the list's order (alphabetical by name).
constexpr std::array<ColorNameEntry, 16> kForegrounds = {{
    {"Black", 0},    {"Blue", 1},     {"Brown", 6},     {"Cyan", 3},
    {"DkGray", 8},   {"Green", 2},    {"LtBlue", 9},    {"LtCyan", 11},
    {"LtGray", 7},   {"LtGreen", 10}, {"LtMagenta", 13}, {"LtRed", 12},
    {"Magenta", 5},  {"Red", 4},      {"White", 15},    {"Yellow", 14},
}};
// Backgrounds are the eight colours without the blink bit, in number order.
constexpr std::array<ColorNameEntry, 8> kBackgrounds = {{
    {"Black", 0}, {"Blue", 1},    {"Green", 2}, {"Cyan", 3},
    {"Red", 4},   {"Magenta", 5}, {"Brown", 6}, {"LtGray", 7},
}};

std::uint8_t Exchanged(std::uint8_t attr) {
  return static_cast<std::uint8_t>(((attr & 15) << 4) | (attr >> 4));
}

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string ColorFilePath() { return platform::ResolveName(kColorFileName); }

// Takes the remembered cursor back, as the program found it.
struct SavedCursor {
  int column = 1;
  int row = 1;
  bool visible = true;
};

SavedCursor RememberCursor() {
  const platform::Screen& screen = platform::TheScreen();
  return {screen.cursor_column, screen.cursor_row, screen.cursor_visible};
}

void LeaveScreen(const SavedCursor& cursor) {
  platform::ClearScreen(screen::TextAttr());
  platform::SetCursor(cursor.column, cursor.row);
  platform::ShowCursor(cursor.visible);
  platform::Present();
}

void SaveFailedBox(int error) {
  const std::uint8_t attr = screen::TextAttr();
  std::string reason = platform::ErrorText(error);
  if (reason.empty()) reason = "error " + std::to_string(error);
  const std::string lines[] = {
      std::string("Cannot save ") + kColorFileName + ": " + reason + ".",
      "The colours were not changed.",
      "Press any key.",
  };
  screen::OpenWindow(10, 9, 70, 15, true, true, true, attr, attr, attr, "");
  int row = 10;
  for (const std::string& line : lines) {
    screen::WriteAt(12, row, std::string_view(line).substr(0, 57), attr);
    row += 2;
  }
  platform::ErrorTone();
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
}

void AfterMenuColourChange(ColorSetup& setup, int key) {
  setup.menu->Erase(true);
  setup.menu = BuildColorMenu(setup.menu_colors);
  setup.menu->SetDefault(key);
}

}  // namespace

const std::vector<NamedColor>& ColorList() {
  static const std::vector<NamedColor> list = [] {
    std::vector<NamedColor> colours;
    for (const ColorNameEntry& fg : kForegrounds) {
      for (const ColorNameEntry& bg : kBackgrounds) {
        if (bg.colour == fg.colour) continue;
        colours.push_back({std::string(fg.name) + "On" + bg.name,
                           static_cast<std::uint8_t>(bg.colour * 16 + fg.colour)});
      }
    }
    return colours;
  }();
  return list;
}

std::string ColorName(int number) {
  if (number < 1 || number > kColorCount) return std::string();
  return ColorList()[static_cast<std::size_t>(number - 1)].name;
}

std::uint8_t ColorAttr(int number) {
  if (number < 1 || number > kColorCount) return 0;
  return ColorList()[static_cast<std::size_t>(number - 1)].attr;
}

ColorSetup WorkingValues(const std::optional<std::vector<std::string>>& file_lines) {
  common::ColorScheme scheme;
  common::ApplyColorFile(file_lines, 'C', scheme);
  ColorSetup setup;
  setup.regular = scheme.Regular();
  setup.entered = scheme.Entered();
  setup.help = scheme.Help();
  setup.lotus = scheme.Lotus();
  setup.menu_colors = {scheme.MenuFrame, 7, scheme.MenuBody, scheme.MenuSelect, scheme.MenuHilite,
                       scheme.MenuHelp};
  return setup;
}

std::vector<std::string> ColorFileLines(const ColorSetup& setup) {
  std::vector<std::string> lines;
  for (std::uint8_t attr : {setup.regular, setup.entered, setup.help, setup.lotus}) {
    lines.push_back(std::to_string(attr & 15));
    lines.push_back(std::to_string(attr / 16));
  }
  for (int role : {screen::kMenuFrame, screen::kMenuBody, screen::kMenuSelect, screen::kMenuHilite,
                   screen::kMenuHelp}) {
    lines.push_back(std::to_string(setup.menu_colors[static_cast<std::size_t>(role)]));
  }
  return lines;
}

int SaveColorFile(const std::string& path, const ColorSetup& setup) {
  std::string bytes;
  for (const std::string& line : ColorFileLines(setup)) bytes += line + "\r\n";
  return common::WriteFileReplacing(path, bytes);
}

std::unique_ptr<screen::Menu> BuildColorMenu(const screen::MenuColors& colors) {
  // No mouse, the help row written, no shadows.
  auto menu = std::make_unique<screen::Menu>(colors, screen::MenuOptions{false, true, false});
  using screen::Orientation;
  menu->BeginLevel(Orientation::kHorizontal, kBarLeft, kBarTop, screen::kDoubleFrame, "", kHelpRow);
  menu->AddItem("Regular", 2, 1, kRegularKey,
                "Color used for regular information text & prompts (Recommend Black Background)");
  menu->AddItem("Entered", 11, 1, kEnteredKey, "Color used for active data entry text");
  menu->AddItem("Help", 20, 1, kHelpKey, "Color used for help screens");
  menu->AddItem("Menu", 26, 1, kMenuBarKey, "Colors used in the menu system");
  menu->BeginLevel(Orientation::kVertical, kMenuListLeft, kListTop, screen::kJoinedDoubleFrame, "",
                   kHelpRow);
  menu->AddItem("Frame", 1, 1, kFrameKey, "Color for menu frames");
  menu->AddItem("Body", 2, 1, kBodyKey, "Color used for body of menu");
  menu->AddItem("Select", 3, 1, kSelectKey, "Color used for the selected item");
  menu->AddItem("Hilite", 4, 1, kHiliteKey, "Color used for the pick character of each item");
  menu->AddItem("Help", 5, 1, kMenuHelpKey, "Color used for the menu help text");
  menu->AddItem("Lotus", 6, 1, kLotusKey, "Color used for the \"Lotus\" style menus");
  menu->EndLevel();
  menu->AddItem("Done", 32, 1, kDoneBarKey, "Finished exit color selection routines and save");
  menu->BeginLevel(Orientation::kVertical, kDoneListLeft, kListTop, screen::kJoinedDoubleFrame, "",
                   kHelpRow);
  menu->AddItem("Quit", 1, 1, kQuitKey, "Exit this routine without saving new colors");
  menu->AddItem("Save & quit", 2, 1, kSaveKey, "Save new colors and exit this routine");
  menu->EndLevel();
  menu->EndLevel();
  return menu;
}

void DrawSample(const ColorSetup& setup) {
  using screen::WriteAt;
  using screen::WriteUtf8At;
  WriteAt(1, 24, "   NEXT  PREVIOUS  EDIT  HELP  EXIT " + std::string(42, ' '), setup.lotus);
  WriteAt(19, 24, " EDIT ", Exchanged(setup.lotus));
  WriteAt(12, 25, "This above line is the color of the \"lotus\" type menus.", setup.regular);

  WriteAt(8, 7, "This routine will allow you to change the default colors", setup.regular);
  WriteAt(8, 8, std::string("of the various text and menu displays in the ") + "KELB 3",
          setup.regular);
  WriteAt(8, 9, "program.  You will see the results below and in the above  ", setup.regular);
  WriteAt(8, 10, "menu as you make your changes.  On exit you may elect to", setup.regular);
  WriteAt(8, 11, "save the changes or exit without making the changes.    ", setup.regular);

  WriteAt(2, 18, "Regular Information Text", setup.regular);
  WriteAt(2, 20, "Data Entry Text:", setup.regular);
  WriteAt(19, 20, "Data Entered           ", setup.entered);

  const std::string blank_row = "║" + std::string(30, ' ') + "║";
  WriteUtf8At(46, 14, "╔" + Repeat("═", 30) + "╗", setup.help);
  WriteUtf8At(46, 15, blank_row, setup.help);
  WriteUtf8At(46, 16, "║  This is a sample of the     ║", setup.help);
  WriteUtf8At(46, 17, "║  HELP windows.  Choose the   ║", setup.help);
  WriteUtf8At(46, 18, "║  colors that you desire to   ║", setup.help);
  WriteUtf8At(46, 19, "║  be displayed.               ║", setup.help);
  WriteUtf8At(46, 20, blank_row, setup.help);
  WriteUtf8At(46, 21, "║    Press Any Key to Return   ║", setup.help);
  WriteUtf8At(46, 22, "╚" + Repeat("═", 30) + "╝", setup.help);
}

std::uint8_t PickColor(ColorSetup& setup) {
  static const std::vector<screen::PickEntry> entries = [] {
    std::vector<screen::PickEntry> names;
    for (const NamedColor& colour : ColorList()) names.push_back({colour.name, false});
    return names;
  }();
  const screen::PickResult result =
      screen::PickList(entries, kPickLeft, kPickTop, kPickRight, kPickBottom, kPickColumns,
                       kPickColors, kPickHeader, setup.last_pick - 1);
  // Enter and Esc alike take the highlighted colour; only a window that
  // could not open (index -1) keeps the last one.
  if (result.index >= 0) setup.last_pick = result.index + 1;
  return ColorAttr(setup.last_pick);
}

bool MenuPass(ColorSetup& setup, bool& save) {
  const screen::MenuChoice choice = setup.menu->Run();
  // Esc on the bar backs out of the menu; it picks nothing.
  const int key = choice.selection_key == 27 ? 0 : choice.key;
  std::uint8_t* pair_value = nullptr;
  int menu_role = -1;
  switch (key) {
    case kRegularKey: pair_value = &setup.regular; break;
    case kEnteredKey: pair_value = &setup.entered; break;
    case kHelpKey: pair_value = &setup.help; break;
    case kLotusKey: pair_value = &setup.lotus; break;
    case kFrameKey: menu_role = screen::kMenuFrame; break;
    case kBodyKey: menu_role = screen::kMenuBody; break;
    case kSelectKey: menu_role = screen::kMenuSelect; break;
    case kHiliteKey: menu_role = screen::kMenuHilite; break;
    case kMenuHelpKey: menu_role = screen::kMenuHelp; break;
    case kQuitKey:
    case kSaveKey:
      save = key == kSaveKey;
      return false;
    default: break;
  }
  if (pair_value != nullptr) {
    *pair_value = PickColor(setup);
    // The menu comes off first: it puts back the screen it covered, which
    // still shows the old sample.
    setup.menu->Erase(false);
    DrawSample(setup);
  } else if (menu_role >= 0) {
    setup.menu_colors[static_cast<std::size_t>(menu_role)] = PickColor(setup);
    AfterMenuColourChange(setup, key);
    DrawSample(setup);
  }
  setup.menu->Erase(false);
  return true;
}

Outcome RunColorSetup() {
  if (platform::DisplayKind() == 'M') return Outcome::kRefused;
  // A save killed before its rename leaves a temporary file; drop it.
  platform::RemoveAbandonedTempFiles(ColorFilePath());
  const SavedCursor cursor = RememberCursor();
  platform::SetCursorShape(0, 0);

  ColorSetup setup = WorkingValues(platform::ReadTextLines(ColorFilePath()));
  platform::ClearScreen(screen::TextAttr());
  DrawSample(setup);
  setup.menu = BuildColorMenu(setup.menu_colors);

  bool save = false;
  while (MenuPass(setup, save)) {
  }
  Outcome outcome = save ? Outcome::kSaved : Outcome::kQuit;
  if (save) {
    const int error = SaveColorFile(ColorFilePath(), setup);
    // As the other programs do with a file they cannot use: say so and go
    // on with what there is. The old file, if any, is whole.
    if (error != 0) {
      SaveFailedBox(error);
      outcome = Outcome::kSaveFailed;
    }
  }
  LeaveScreen(cursor);
  return outcome;
}

}  // namespace colour_setup
