#include "common/title_block.h"

#include "common/screen/text.h"

namespace common {
namespace {

constexpr std::size_t kInsideWidth = 77;
constexpr int kFirstRow = 3;
constexpr std::string_view kSystemName = "KELB 3 Payroll System";

// text with `left` spaces before it and blanks after it to fill the frame.
std::string Padded(std::string_view text, int left) {
  const std::size_t before =
      left == kCentred ? (kInsideWidth - text.size()) / 2 : static_cast<std::size_t>(left);
  return std::string(before, ' ') + std::string(text) +
         std::string(kInsideWidth - before - text.size(), ' ');
}

std::string Repeat(std::string_view text, std::size_t count) {
  std::string repeated;
  for (std::size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

}  // namespace

std::vector<std::string> TitleBlockLines(const TitleBlock& block) {
  std::string system_row = Padded(kSystemName, block.system_name_left);
  system_row.replace(0, block.version_tag.size(), block.version_tag);
  auto framed = [](const std::string& inside) { return "║" + inside + "║"; };
  const std::string blank = framed(std::string(kInsideWidth, ' '));
  return {
      "╔" + Repeat("═", kInsideWidth) + "╗",
      framed(system_row),
      blank,
      framed(Padded(block.menu_name, block.menu_name_left)),
      blank,
      framed(Padded(block.notice, kCentred)),
      blank,
      "╚" + Repeat("═", kInsideWidth) + "╝",
  };
}

void DrawTitleBlock(const TitleBlock& block, std::uint8_t attr) {
  int row = kFirstRow;
  for (const std::string& line : TitleBlockLines(block)) screen::WriteUtf8At(1, row++, line, attr);
}

}  // namespace common
