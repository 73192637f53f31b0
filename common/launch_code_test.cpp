#include "common/launch_code.h"

#include <vector>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(IsLaunchCode, OnlyTheExactCode) {
  struct Case { std::vector<const char*> args; bool accepted; };
  const Case cases[] = {
      {{"KELBWORK", "4711"}, true},
      {{"KELBWORK", "4711", "extra"}, true},
      {{"KELBWORK"}, false},
      {{"KELBWORK", ""}, false},
      {{"KELBWORK", "4711x"}, false},
      {{"KELBWORK", " 4711"}, false},
      {{"KELBWORK", "4712"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(c.accepted, IsLaunchCode(static_cast<int>(c.args.size()), c.args.data()));
  }
}

}  // namespace
}  // namespace common
