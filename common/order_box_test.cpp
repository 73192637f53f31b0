#include "common/order_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/screen/test_keys.h"
#include "platform/console.h"

namespace common {
namespace {

using screen::testing::Keys;

// Keeps the screen as it was at the first key read, while the box was up.
class FirstKeyBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    if (first_screen.empty()) {
      for (int row = 1; row <= platform::kRows; ++row) {
        first_screen.push_back(screen.RowText(row));
        first_attrs.push_back(screen.At(24, row).attr);
      }
    }
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::string> first_screen;
  std::vector<std::uint8_t> first_attrs;
};

TEST(ChooseOrder, AcceptsNCAndAbandonsOnXOrEscRingingForAnythingElse) {
  struct Case {
    std::vector<platform::Key> keys;
    char expected;
    int bells;
  };
  const Case cases[] = {
      {Keys({"N"}), 'N', 0},
      {Keys({"c"}), 'C', 0},
      {Keys({"x"}), 'X', 0},
      {Keys({platform::kKeyEsc}), 'X', 0},
      {Keys({"q", platform::kKeyEnter, platform::FunctionKey(1), "n"}), 'N', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto backend = std::make_unique<platform::TestBackend>(c.keys);
    platform::TestBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    screen::testing::FillPattern();
    const auto before = screen::testing::Snapshot();

    EXPECT_EQ(c.expected, ChooseOrder());

    EXPECT_EQ(c.bells, ref.SoundCount(platform::SoundKind::kBell));
    EXPECT_EQ(0u, ref.keys_left());
    EXPECT_EQ(before, screen::testing::Snapshot());
  }
}

TEST(ChooseOrder, DrawsTheBoxInTheHelpColours) {
  const ColorScheme saved = Colors();
  Colors().HelpFg = 14;
  Colors().HelpBg = 1;
  auto backend = std::make_unique<FirstKeyBackend>(Keys({"C"}));
  FirstKeyBackend& ref = *backend;
  platform::InstallBackend(std::move(backend));
  ChooseOrder();
  Colors() = saved;

  auto row = [&](int r) {
    return platform::Cp437ToUtf8(ref.first_screen[static_cast<std::size_t>(r - 1)].substr(23, 32));
  };
  std::string double_line;
  for (int i = 0; i < 30; ++i) double_line += "═";
  EXPECT_EQ("╔" + double_line + "╗", row(9));
  EXPECT_EQ("║                              ║", row(10));
  EXPECT_EQ("║  The printed output may be   ║", row(11));
  EXPECT_EQ("║  sorted by the following:    ║", row(12));
  EXPECT_EQ("║  \"N\" - By last name, first   ║", row(14));
  EXPECT_EQ("║        name.                 ║", row(15));
  EXPECT_EQ("║  \"C\" - By employee number.   ║", row(16));
  EXPECT_EQ("║  Enter your choice now:      ║", row(18));
  EXPECT_EQ("║        (N or C  only)        ║", row(20));
  EXPECT_EQ("║        <Esc> to Abort        ║", row(22));
  EXPECT_EQ("╚" + double_line + "╝", row(23));
  for (int r = 9; r <= 23; ++r) EXPECT_EQ(0x1E, ref.first_attrs[static_cast<std::size_t>(r - 1)]);
}

}  // namespace
}  // namespace common
