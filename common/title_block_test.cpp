#include "common/title_block.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace common {
namespace {

std::string Inside(int left, std::string_view text) {
  return "\xBA" + std::string(left, ' ') + std::string(text) +
         std::string(77 - left - text.size(), ' ') + "\xBA";
}

// The programs' screen tests cover rows placed by column; centring, with
// its odd leftover space, and the version tag are checked here.
TEST(TitleBlock, CentredRowsAndVersionTag) {
  const TitleBlock centred{.menu_name = "Reports Menu", .notice = "Odd notice"};
  const std::vector<std::string> lines = TitleBlockLines(centred);
  ASSERT_EQ(8u, lines.size());
  for (const std::string& line : lines) EXPECT_EQ(79u, platform::Utf8ToCp437(line).size());
  EXPECT_EQ("\xC9" + std::string(77, '\xCD') + "\xBB", platform::Utf8ToCp437(lines[0]));
  EXPECT_EQ(Inside(28, "KELB 3 Payroll System"), platform::Utf8ToCp437(lines[1]));
  EXPECT_EQ(Inside(32, "Reports Menu"), platform::Utf8ToCp437(lines[3]));
  EXPECT_EQ(Inside(33, "Odd notice"), platform::Utf8ToCp437(lines[5]));
  EXPECT_EQ("\xC8" + std::string(77, '\xCD') + "\xBC", platform::Utf8ToCp437(lines[7]));

  const TitleBlock tagged{.system_name_left = 26, .version_tag = " Ver 3.2", .menu_name = "M"};
  EXPECT_EQ("\xBA Ver 3.2" + std::string(18, ' ') + "KELB 3 Payroll System" + std::string(30, ' ') +
                "\xBA",
            platform::Utf8ToCp437(TitleBlockLines(tagged)[1]));
}

}  // namespace
}  // namespace common
