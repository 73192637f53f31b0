// Pull-down menus. The tree is plain data; what is pulled down is the chain
// of current items from the bar, open_depth levels deep. Every key redraws
// the screen as it was before the menu appeared and then the open levels on
// top, so closing a list never leaves anything behind.
#include "common/screen/menu.h"

#include <algorithm>
#include <cctype>

#include "common/screen/text.h"
#include "platform/console.h"

namespace screen {

namespace {

struct Level;

struct Item {
  std::string text;
  int position = 1;
  int pick = 0;  // 1-based index of the pick letter in text, 0 for none
  int key = 0;
  std::string help;
  std::unique_ptr<Level> sub;
};

struct Level {
  Orientation orientation = Orientation::kHorizontal;
  int left = 1;
  int top = 1;
  std::string frame;
  std::string header;
  int help_row = 0;
  std::vector<Item> items;
  int current = 0;

  int Right() const {
    int right = left + 2;
    for (const Item& item : items) {
      const int length = static_cast<int>(item.text.size());
      if (orientation == Orientation::kHorizontal) {
        right = std::max(right, left + item.position + length + 1);
      } else {
        right = std::max(right, left + length + 3);
      }
    }
    return right;
  }
  int Bottom() const {
    if (orientation == Orientation::kHorizontal) return top + 2;
    int bottom = top + 2;
    for (const Item& item : items) bottom = std::max(bottom, top + item.position + 1);
    return bottom;
  }
  bool HasOpenableSub(int index) const {
    const Item& item = items[static_cast<std::size_t>(index)];
    return item.sub && !item.sub->items.empty();
  }
};

char PickLetter(const Item& item) {
  if (item.pick < 1 || item.pick > static_cast<int>(item.text.size())) return 0;
  return item.text[static_cast<std::size_t>(item.pick - 1)];
}

bool FindPath(Level& level, int key, std::vector<std::pair<Level*, int>>& path) {
  for (std::size_t i = 0; i < level.items.size(); ++i) {
    path.emplace_back(&level, static_cast<int>(i));
    if (level.items[i].key == key) return true;
    if (level.items[i].sub && FindPath(*level.items[i].sub, key, path)) return true;
    path.pop_back();
  }
  return false;
}

void ResetCurrent(Level& level) {
  level.current = 0;
  for (Item& item : level.items) {
    if (item.sub) ResetCurrent(*item.sub);
  }
}

}  // namespace

struct Menu::Impl {
  MenuColors colors{};
  MenuOptions options;
  std::unique_ptr<Level> root;
  std::vector<Level*> building;  // levels begun and not yet ended
  int open_depth = 0;            // lists pulled down below the bar
  bool shown = false;
  std::vector<platform::Cell> beneath;  // the whole screen before the menu

  // The bar and the levels pulled down from it.
  std::vector<Level*> Chain() {
    std::vector<Level*> chain;
    Level* level = root.get();
    while (level != nullptr) {
      chain.push_back(level);
      if (static_cast<int>(chain.size()) > open_depth) break;
      if (level->items.empty() || !level->HasOpenableSub(level->current)) break;
      level = level->items[static_cast<std::size_t>(level->current)].sub.get();
    }
    open_depth = static_cast<int>(chain.size()) - 1;
    return chain;
  }

  void SaveBeneath() {
    const platform::Screen& screen = platform::TheScreen();
    beneath.clear();
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int column = 1; column <= platform::kColumns; ++column) {
        beneath.push_back(screen.At(column, row));
      }
    }
  }

  void RestoreBeneath() {
    platform::Screen& screen = platform::TheScreen();
    std::size_t index = 0;
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int column = 1; column <= platform::kColumns; ++column) {
        screen.At(column, row) = beneath[index++];
      }
    }
  }

  void DrawShadow(const Level& level) {
    platform::Screen& screen = platform::TheScreen();
    const int right = level.Right();
    const int bottom = level.Bottom();
    for (int row = level.top + 1; row <= bottom + 1; ++row) screen.At(right + 1, row).attr = 8;
    for (int column = level.left + 1; column <= right + 1; ++column) screen.At(column, bottom + 1).attr = 8;
  }

  void DrawLevel(const Level& level) {
    const int right = level.Right();
    const int bottom = level.Bottom();
    if (options.shadow) DrawShadow(level);
    platform::TheScreen().Fill(level.left + 1, level.top + 1, right - 1, bottom - 1,
                               colors[kMenuBody]);
    FrameBox(level.left, level.top, right, bottom, level.frame, colors[kMenuFrame]);
    if (!level.header.empty()) {
      const int inner = right - level.left - 1;
      const std::string shown = level.header.substr(0, static_cast<std::size_t>(inner));
      WriteAt(level.left + 1 + (inner - static_cast<int>(shown.size())) / 2, level.top, shown,
              colors[kMenuHeader]);
    }
    for (std::size_t i = 0; i < level.items.size(); ++i) {
      const Item& item = level.items[i];
      const bool selected = static_cast<int>(i) == level.current;
      int column, row;
      if (level.orientation == Orientation::kHorizontal) {
        column = level.left + item.position;
        row = level.top + 1;
        if (selected) WriteAt(column - 1, row, " " + item.text + " ", colors[kMenuSelect]);
      } else {
        column = level.left + 2;
        row = level.top + item.position;
        if (selected) {
          platform::TheScreen().Fill(level.left + 1, row, right - 1, row, colors[kMenuSelect]);
          WriteAt(column, row, item.text, colors[kMenuSelect]);
        }
      }
      if (!selected) {
        WriteAt(column, row, item.text, colors[kMenuBody]);
        if (PickLetter(item) != 0) {
          WriteAt(column + item.pick - 1, row, std::string(1, PickLetter(item)), colors[kMenuHilite]);
        }
      }
    }
  }

  void Draw() {
    RestoreBeneath();
    const std::vector<Level*> chain = Chain();
    for (const Level* level : chain) DrawLevel(*level);
    const Level& active = *chain.back();
    if (options.show_help && active.help_row >= 1 && active.help_row <= platform::kRows &&
        !active.items.empty()) {
      std::string help = active.items[static_cast<std::size_t>(active.current)].help;
      help.resize(platform::kColumns, ' ');
      WriteAt(1, active.help_row, help, colors[kMenuHelp]);
    }
  }

  void MoveBar(int step) {
    Level& bar = *root;
    const bool was_pulled = open_depth > 0;
    const int count = static_cast<int>(bar.items.size());
    bar.current = (bar.current + step + count) % count;
    open_depth = was_pulled && bar.HasOpenableSub(bar.current) ? 1 : 0;
  }
};

Menu::Menu(const MenuColors& colors, MenuOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->colors = colors;
  impl_->options = options;
}

Menu::~Menu() = default;

void Menu::BeginLevel(Orientation orientation, int left, int top, std::string_view frame_chars,
                      std::string_view header, int help_row) {
  auto level = std::make_unique<Level>();
  level->orientation = orientation;
  level->left = left;
  level->top = top;
  level->frame = std::string(frame_chars);
  level->frame.resize(6, ' ');
  level->header = std::string(header);
  level->help_row = help_row;
  Level* raw = level.get();
  if (impl_->building.empty()) {
    impl_->root = std::move(level);
  } else {
    Level& parent = *impl_->building.back();
    if (parent.items.empty()) return;  // nothing to hang it on: dropped
    parent.items.back().sub = std::move(level);
  }
  impl_->building.push_back(raw);
}

void Menu::AddItem(std::string_view text, int display_position, int pick_position, int key,
                   std::string_view help) {
  if (impl_->building.empty()) return;
  Item item;
  item.text = std::string(text);
  item.position = std::max(display_position, 1);
  item.pick = pick_position;
  item.key = key;
  item.help = std::string(help);
  impl_->building.back()->items.push_back(std::move(item));
}

void Menu::EndLevel() {
  if (!impl_->building.empty()) impl_->building.pop_back();
}

MenuChoice Menu::Run() {
  Impl& menu = *impl_;
  if (!menu.root || menu.root->items.empty()) return MenuChoice{0, 27};
  if (!menu.shown) {
    menu.SaveBeneath();
    menu.shown = true;
  }
  MenuChoice choice;
  for (;;) {
    menu.Draw();
    const std::vector<Level*> chain = menu.Chain();
    Level& active = *chain.back();
    const int count = static_cast<int>(active.items.size());
    const bool vertical = active.orientation == Orientation::kVertical;
    const platform::Key key = ReadKey();
    int selection_key = 0;  // set when the key chooses the current item
    switch (key.scan) {
      case platform::kScanEsc:
        if (menu.open_depth > 0) {
          --menu.open_depth;
          continue;
        }
        choice = {active.items[static_cast<std::size_t>(active.current)].key, 27};
        break;
      case platform::kScanLeft:
      case platform::kScanRight: {
        const int step = key.scan == platform::kScanLeft ? -1 : 1;
        if (!vertical) {
          active.current = (active.current + step + count) % count;
        } else if (menu.open_depth > 0 && menu.root->orientation == Orientation::kHorizontal) {
          menu.MoveBar(step);
        }
        continue;
      }
      case platform::kScanUp:
      case platform::kScanDown: {
        const int step = key.scan == platform::kScanUp ? -1 : 1;
        if (vertical) {
          active.current = (active.current + step + count) % count;
        } else if (key.scan == platform::kScanDown && active.HasOpenableSub(active.current)) {
          ++menu.open_depth;
        }
        continue;
      }
      case platform::kScanHome:
        active.current = 0;
        continue;
      case platform::kScanEnd:
        active.current = count - 1;
        continue;
      case platform::kScanEnter:
        selection_key = 13;
        break;
      default:
        if (key.ch > 32 && key.ch != 127) {
          const int wanted = std::toupper(key.ch);
          auto found = std::find_if(active.items.begin(), active.items.end(), [&](const Item& item) {
            return PickLetter(item) != 0 &&
                   std::toupper(static_cast<unsigned char>(PickLetter(item))) == wanted;
          });
          if (found != active.items.end()) {
            active.current = static_cast<int>(found - active.items.begin());
            selection_key = key.ch;
            break;
          }
        }
        platform::Bell();
        continue;
    }
    if (selection_key != 0) {
      if (active.HasOpenableSub(active.current)) {
        ++menu.open_depth;
        continue;
      }
      choice = {active.items[static_cast<std::size_t>(active.current)].key, selection_key};
    }
    break;
  }
  menu.Draw();
  if (menu.options.erase_on_exit) Erase(false);
  return choice;
}

bool Menu::SetDefault(int key) {
  if (!impl_->root) return false;
  std::vector<std::pair<Level*, int>> path;
  if (!FindPath(*impl_->root, key, path)) return false;
  for (auto& [level, index] : path) level->current = index;
  impl_->open_depth = static_cast<int>(path.size()) - 1;
  return true;
}

void Menu::Erase(bool reset_current) {
  if (impl_->shown) {
    impl_->RestoreBeneath();
    impl_->shown = false;
  }
  if (reset_current && impl_->root) {
    ResetCurrent(*impl_->root);
    impl_->open_depth = 0;
  }
}

bool Menu::is_shown() const { return impl_->shown; }

}  // namespace screen
