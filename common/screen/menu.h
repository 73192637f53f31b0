// Pull-down menus: a bar of items, each with an optional vertical list
// below it (lists may nest further). Programs build the tree once, run it
// in their menu loop and dispatch on the chosen item's key value.
//
// Geometry: each level is given the top-left corner of its frame.
//  - A horizontal level (the bar) is three rows high; an item whose display
//    position is p starts at column left + p of the middle row. The right
//    frame column is one blank after the item that ends last.
//  - A vertical level has item p on row top + p, its text at column
//    left + 2, one blank either side of the widest item.
// The selected item is drawn in the select colour with one blank either
// side (across the whole inner width in a vertical list); the pick letter of
// the others in the hilite colour. The selected item's help line is written
// at column 1 of the level's help row, padded to the full row, in the help
// colour.
#ifndef COMMON_SCREEN_MENU_H_
#define COMMON_SCREEN_MENU_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

// The six menu attributes in the order the colour scheme hands them over.
using MenuColors = std::array<std::uint8_t, 6>;
constexpr int kMenuFrame = 0;
constexpr int kMenuHeader = 1;
constexpr int kMenuBody = 2;
constexpr int kMenuSelect = 3;
constexpr int kMenuHilite = 4;
constexpr int kMenuHelp = 5;

enum class Orientation { kHorizontal, kVertical };

// What Run reports.
struct MenuChoice {
  int key = 0;            // key value of the chosen (or current) item
  int selection_key = 0;  // 13 Enter, 27 Esc, or the pick letter typed
  bool operator==(const MenuChoice&) const = default;
};

// The three display switches.
struct MenuOptions {
  bool erase_on_exit = false;  // Run takes the menu off the screen itself
  bool show_help = true;       // the help row is written
  bool shadow = false;         // frames cast a one-cell shadow right and below
};

class Menu {
 public:
  explicit Menu(const MenuColors& colors, MenuOptions options = {});
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Building. The first BeginLevel makes the bar; a later one makes the
  // list under the item most recently added to the enclosing level.
  // frame_chars: six code page 437 characters (upper-left, lower-left,
  // upper-right, lower-right, horizontal, vertical), e.g. kDoubleFrame.
  // REQUIRES: an item to hang a nested level on; EndLevel for each BeginLevel.
  void BeginLevel(Orientation orientation, int left, int top, std::string_view frame_chars,
                  std::string_view header, int help_row);
  // pick_position: 1-based index into text of the pick letter (0: none).
  void AddItem(std::string_view text, int display_position, int pick_position, int key,
               std::string_view help);
  void EndLevel();

  // Lets the operator choose; draws the menu (saving what lies beneath on
  // the first draw) and leaves it on the screen unless erase_on_exit.
  //  - Left/Right move along the bar; when a list is pulled down, the list of
  //    the new bar item is pulled down with it.
  //  - Up/Down move within a list (Down on the bar pulls the list down).
  //  - Enter on an item with a list pulls the list down; on any other item
  //    it chooses the item (selection key 13).
  //  - The pick letter (without regard to case) of an item in the active
  //    level makes it current and acts as Enter (selection key: the letter).
  //  - Esc in a list closes that list; Esc on the bar returns the current
  //    bar item's key with selection key 27.
  // The current item of every level and which lists are pulled down are
  // kept for the next Run.
  MenuChoice Run();

  // Makes the item with this key value current at its level and every level
  // above it; the next Run opens with that item's level pulled down. False
  // when no item has the key.
  bool SetDefault(int key);

  // Takes the menu off the screen, restoring what lay beneath. With
  // reset_current the first item of every level becomes current and only
  // the bar is open.
  void Erase(bool reset_current = false);

  bool is_shown() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace screen

#endif  // COMMON_SCREEN_MENU_H_
