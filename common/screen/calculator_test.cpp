#include "common/screen/calculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/screen/test_keys.h"
#include "platform/console.h"

namespace screen {
namespace {

using platform::FunctionKey;
using platform::Key;
using platform::kKeyBackspace;
using platform::kKeyDel;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyLeft;
using platform::kKeyRight;
using testing::FillPattern;
using testing::Keys;
using testing::RowUtf8;
using testing::Snapshot;

const Key kKeyF10 = FunctionKey(10);

TEST(Calculator, HandsBackTheDisplayedNumberOnF10) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    double value;
    bool taken;
  };
  const Case cases[] = {
      {"a typed number", Keys({"12.5", kKeyF10}), 12.5, true},
      {"sum with =", Keys({"12+3=", kKeyF10}), 15, true},
      {"Enter works as =", Keys({"7/2", kKeyEnter, kKeyF10}), 3.5, true},
      {"operators chain left to right", Keys({"2+3*4=", kKeyF10}), 20, true},
      {"the number being typed is what shows", Keys({"7/2", kKeyF10}), 2, true},
      {"subtraction below zero", Keys({"3-10=", kKeyF10}), -7, true},
      {"Backspace takes back a digit", Keys({"123", kKeyBackspace, kKeyF10}), 12, true},
      {"C clears", Keys({"9+9C4", kKeyF10}), 4, true},
      {"Del clears", Keys({"9", kKeyDel, "=", kKeyF10}), 0, true},
      {"one point only", Keys({"1..5", kKeyF10}), 1.5, true},
      {"Esc hands back nothing", Keys({"42", kKeyEsc}), 0, false},
      {"division by zero refuses F10", Keys({"5/0=", kKeyF10, kKeyEsc}), 0, false},
      {"a digit after an error starts again", Keys({"5/0=", "8", kKeyF10}), 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TestBackend& backend = platform::UseTestBackend(c.keys);
    const CalculatorResult result = PopUpCalculator();
    EXPECT_EQ(c.taken, result.taken);
    if (c.taken) {
      EXPECT_DOUBLE_EQ(c.value, result.value);
    }
    EXPECT_EQ(0u, backend.keys_left());
  }
}

TEST(Calculator, RestoresTheScreenAndMovesWithTheArrows) {
  platform::UseTestBackend(Keys({kKeyLeft, kKeyLeft, kKeyLeft, kKeyRight, "5", kKeyEsc}));
  FillPattern();
  const auto before = Snapshot();
  EXPECT_FALSE(PopUpCalculator().taken);
  EXPECT_TRUE(before == Snapshot());

  // Where it was left is where it opens next; read its frame while it waits.
  class Peek : public platform::TestBackend {
   public:
    using TestBackend::TestBackend;
    Key ReadKey(const platform::Screen& screen) override {
      top_row = platform::Cp437ToUtf8(screen.RowText(6));
      return TestBackend::ReadKey(screen);
    }
    std::string top_row;
  };
  auto peek = std::make_unique<Peek>(Keys({"3", kKeyF10}));
  Peek& ref = *peek;
  platform::InstallBackend(std::move(peek));
  const CalculatorResult result = PopUpCalculator();
  EXPECT_TRUE(result.taken);
  EXPECT_DOUBLE_EQ(3, result.value);
  const std::size_t corner = ref.top_row.find("╔");
  ASSERT_NE(std::string::npos, corner);
  EXPECT_EQ(47u, corner);  // column 48: two columns left of its first place, 50
}

}  // namespace
}  // namespace screen
