/*
 * Tests the pull-down menu by building the payroll menu, a horizontal bar with three vertical
 * lists, and feeding it scripted keys through the test console backend. Each test then checks the
 * returned MenuChoice, the characters and colours left on the screen, or what Erase puts back.
 * Every test builds a fresh menu with PayrollMenu and may call SetDefault to choose the starting
 * item by its key before Run. RunWith also checks that every queued key was used, so a menu that
 * returns early or waits for more input fails the test.
 */
#include "common/screen/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/screen/test_keys.h"
#include "common/screen/text.h"
#include "platform/console.h"

namespace screen {

// gtest finds this printer by argument-dependent lookup, so it sits in namespace screen next to
// MenuChoice and not in the anonymous namespace; failure messages then show both keys rather than
// raw bytes.
void PrintTo(const MenuChoice& choice, std::ostream* os) {
  *os << "{key " << choice.key << ", selection " << choice.selection_key << "}";
}

namespace {

using platform::Key;
using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyLeft;
using platform::kKeyRight;
using platform::kKeyUp;
using testing::FillPattern;
using testing::Keys;
using testing::RowUtf8;
using testing::Snapshot;

// The built-in menu colours: frame, header, body, select, hilite, help.
const MenuColors kColors = {15, 15, 7, 112, 14, 11};

// The payroll module's menu: a bar at column 27, row 17 and three lists
// whose top corners join the bar's bottom line.
std::unique_ptr<Menu> PayrollMenu() {
  auto menu = std::make_unique<Menu>(kColors, MenuOptions{false, true, false});
  // Row 16, the last argument here, is where the test below finds the current item's help text.
  menu->BeginLevel(Orientation::kHorizontal, 27, 17, kDoubleFrame, "", 16);
  // In the bar the second argument is the item's column offset from the frame's left edge: Pay
  // lands at 27 + 2 = 29 and the U of Utilities at 27 + 7 = 34, which the colour checks rely on.
  // The fourth argument is the key Run returns for the item.
  menu->AddItem("Pay", 2, 1, 1, "Payroll file prep, data entry and posting routines");
  // Row 19 is the bar's bottom line, so this list's top corners become the ╦ marks at columns 29
  // and 42 of that line.
  menu->BeginLevel(Orientation::kVertical, 29, 19, kJoinedDoubleFrame, "", 16);
  menu->AddItem("Prepare", 1, 1, 11, "Prepare file for payroll data");
  menu->AddItem("Enter", 2, 1, 12, "Enter payroll data for this pay period");
  menu->AddItem("Add & post", 3, 1, 13, "Add the totals and post the figures");
  menu->EndLevel();
  menu->AddItem("Utilities", 7, 1, 2, "Routines to change date, filename, etc.");
  menu->BeginLevel(Orientation::kVertical, 33, 19, kJoinedDoubleFrame, "", 16);
  menu->AddItem("Date", 1, 1, 21, "Change the date");
  menu->AddItem("Filename", 2, 1, 22, "Select a different file to work on");
  menu->EndLevel();
  menu->AddItem("Exit", 18, 1, 3, "Return to main menu module");
  menu->BeginLevel(Orientation::kVertical, 42, 19, kJoinedDoubleFrame, "", 16);
  menu->AddItem("Stay", 1, 1, 31, "Stay in payroll module do not exit");
  menu->AddItem("Exit", 2, 1, 32, "Exit payroll entry and return to main menu");
  menu->EndLevel();
  menu->EndLevel();
  return menu;
}

// The selection key in the result is the character code of the key that ended the run: 13 for
// Enter, 27 for Esc, or the letter as typed.
MenuChoice RunWith(Menu& menu, std::vector<Key> keys) {
  platform::TestBackend& backend = platform::UseTestBackend();
  backend.AddKeys(keys);
  const MenuChoice choice = menu.Run();
  EXPECT_EQ(0u, backend.keys_left());
  return choice;
}

TEST(Menu, DrawsThePayrollBarAndJoinedList) {
  auto menu = PayrollMenu();
  // A list item as the default opens its list with that item current, so a single Enter chooses
  // it.
  ASSERT_TRUE(menu->SetDefault(12));
  EXPECT_EQ((MenuChoice{12, 13}), RunWith(*menu, Keys({kKeyEnter})));
  // The menu stays on the screen as it was when the choice was made.
  EXPECT_EQ("Enter payroll data for this pay period", RowUtf8(16, 1, 38));
  // Columns 39 to 80 of the help row are blank, so the 38-character help text does not leave older
  // text beside it.
  EXPECT_EQ(std::string(42, ' '), RowUtf8(16, 39, 42));
  EXPECT_EQ("╔══════════════════════╗", RowUtf8(17, 27, 24));
  EXPECT_EQ("║ Pay  Utilities  Exit ║", RowUtf8(18, 27, 24));
  EXPECT_EQ("╚═╦════════════╦═══════╝", RowUtf8(19, 27, 24));
  EXPECT_EQ("║ Prepare    ║", RowUtf8(20, 29, 14));
  EXPECT_EQ("║ Enter      ║", RowUtf8(21, 29, 14));
  EXPECT_EQ("║ Add & post ║", RowUtf8(22, 29, 14));
  EXPECT_EQ("╚════════════╝", RowUtf8(23, 29, 14));

  const platform::Screen& screen = platform::TheScreen();
  EXPECT_EQ(kColors[kMenuFrame], screen.At(27, 17).attr);
  EXPECT_EQ(kColors[kMenuHelp], screen.At(1, 16).attr);
  // The selected item is painted in the select colour across its whole cell, including the blanks
  // on each side (columns 28 to 32 for " Pay ").
  EXPECT_EQ(kColors[kMenuSelect], screen.At(28, 18).attr);   // " Pay " of the bar
  EXPECT_EQ(kColors[kMenuSelect], screen.At(32, 18).attr);
  // Items that are not selected show their first letter in the hilite colour and the rest in the
  // body colour, as columns 34 and 35 show.
  EXPECT_EQ(kColors[kMenuHilite], screen.At(34, 18).attr);   // the U of Utilities
  EXPECT_EQ(kColors[kMenuBody], screen.At(35, 18).attr);
  EXPECT_EQ(kColors[kMenuSelect], screen.At(30, 21).attr);   // the whole "Enter" row
  EXPECT_EQ(kColors[kMenuSelect], screen.At(41, 21).attr);
  EXPECT_EQ(kColors[kMenuHilite], screen.At(31, 20).attr);   // the P of Prepare
}

TEST(Menu, ExitListSitsUnderItsOwnCorner) {
  auto menu = PayrollMenu();
  ASSERT_TRUE(menu->SetDefault(3));
  // Enter on the Exit bar item opens its list on Stay, Down moves to Exit, and Enter chooses key
  // 32.
  EXPECT_EQ((MenuChoice{32, 13}), RunWith(*menu, Keys({kKeyEnter, kKeyDown, kKeyEnter})));
  // The Exit list's corners join the bar line at offsets 15 and 22, that is columns 42 and 49.
  EXPECT_EQ("╚══════════════╦══════╦╝", RowUtf8(19, 27, 24));
  EXPECT_EQ("║ Stay ║", RowUtf8(20, 42, 8));
  EXPECT_EQ("║ Exit ║", RowUtf8(21, 42, 8));
  EXPECT_EQ("╚══════╝", RowUtf8(22, 42, 8));
}

TEST(Menu, KeysChooseItems) {
  struct Case {
    const char* what;
    int start_key;
    std::vector<Key> keys;
    MenuChoice expected;
  };
  const Case cases[] = {
      {"Enter pulls the list down, Enter chooses", 3, Keys({kKeyEnter, kKeyEnter}), {31, 13}},
      {"Down on the bar pulls the list down", 1, Keys({kKeyDown, kKeyEnter}), {11, 13}},
      {"Left along the bar", 3, Keys({kKeyLeft, kKeyLeft, kKeyEnter, kKeyEnter}), {11, 13}},
      {"Right wraps round the bar", 3, Keys({kKeyRight, kKeyEnter, kKeyEnter}), {11, 13}},
      {"the list follows Left", 3, Keys({kKeyEnter, kKeyLeft, kKeyDown, kKeyEnter}), {22, 13}},
      {"the list follows Right", 1, Keys({kKeyEnter, kKeyRight, kKeyEnter}), {21, 13}},
      {"Up wraps round a list", 11, Keys({kKeyUp, kKeyEnter}), {13, 13}},
      {"Down wraps round a list", 13, Keys({kKeyDown, kKeyEnter}), {11, 13}},
      {"pick letters, either case", 3, Keys({"p", "A"}), {13, 'A'}},
      {"pick letter in the open list", 3, Keys({"u", "f"}), {22, 'f'}},
      {"pick letter E under Exit is Exit", 3, Keys({kKeyEnter, "e"}), {32, 'e'}},
      {"unknown letter rings and is ignored", 3, Keys({"z", kKeyEnter, "s"}), {31, 's'}},
      {"Esc closes the list, Esc on the bar leaves", 3, Keys({kKeyEnter, kKeyEsc, kKeyEsc}), {3, 27}},
      {"Esc from a list item returns the bar item", 12, Keys({kKeyEsc, kKeyLeft, kKeyEsc}), {3, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto menu = PayrollMenu();
    ASSERT_TRUE(menu->SetDefault(c.start_key));
    EXPECT_EQ(c.expected, RunWith(*menu, c.keys));
  }
}

// The menu keeps its current items and open list between runs until Erase(true) resets them.
TEST(Menu, CurrentItemsAreKeptBetweenRuns) {
  auto menu = PayrollMenu();
  EXPECT_EQ((MenuChoice{12, 'e'}), RunWith(*menu, Keys({"p", "e"})));
  menu->Erase();
  EXPECT_EQ((MenuChoice{12, 13}), RunWith(*menu, Keys({kKeyEnter})));
  menu->Erase();
  // As after posting: Prepare current in its list, then Exit on the bar.
  ASSERT_TRUE(menu->SetDefault(11));
  ASSERT_TRUE(menu->SetDefault(3));
  EXPECT_EQ((MenuChoice{11, 13}), RunWith(*menu, Keys({kKeyRight, kKeyEnter, kKeyEnter})));
  menu->Erase();
  // Reset: the first item of every level, only the bar open.
  menu->Erase(true);
  EXPECT_EQ((MenuChoice{1, 27}), RunWith(*menu, Keys({kKeyEsc})));
  // An unknown key leaves the menu unchanged and returns false.
  EXPECT_FALSE(menu->SetDefault(99));
}

TEST(Menu, EraseRestoresTheScreenBeneath) {
  platform::UseTestBackend();
  FillPattern();
  const auto before = Snapshot();
  auto menu = PayrollMenu();
  // The keys are Enter (open the Pay list), Left twice (Exit, then Utilities, each opening its
  // list), then Esc to close the list and Esc to leave on Utilities (2).
  static_cast<platform::TestBackend&>(platform::TheBackend()).AddKeys(Keys({kKeyEnter, kKeyLeft, kKeyLeft, kKeyEsc, kKeyEsc}));
  EXPECT_EQ((MenuChoice{2, 27}), menu->Run());  // Pay, Exit, Utilities
  EXPECT_TRUE(menu->is_shown());
  // Only the bar is left: the lists opened on the way left nothing behind.
  EXPECT_TRUE(Snapshot()[(21 - 1) * 80 + 45 - 1] == before[(21 - 1) * 80 + 45 - 1]);
  menu->Erase();
  EXPECT_FALSE(menu->is_shown());
  EXPECT_TRUE(before == Snapshot());
}

TEST(Menu, EraseOnExitSwitch) {
  platform::TestBackend& backend = platform::UseTestBackend(Keys({"d"}));
  FillPattern();
  const auto before = Snapshot();
  // With the first option set, Run erases the menu itself: the screen matches the snapshot without
  // a call to Erase.
  Menu menu(kColors, MenuOptions{true, true, false});
  menu.BeginLevel(Orientation::kVertical, 10, 5, kSingleFrame, "Menu", 0);
  menu.AddItem("Done", 1, 1, 7, "");
  menu.EndLevel();
  EXPECT_EQ((MenuChoice{7, 'd'}), menu.Run());
  EXPECT_EQ(0u, backend.keys_left());
  EXPECT_TRUE(before == Snapshot());
}

}  // namespace
}  // namespace screen
