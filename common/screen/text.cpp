// Text output, boxes, cursor and keys on the one console.
#include "common/screen/text.h"

#include <algorithm>

namespace screen {

namespace {

std::uint8_t& CurrentAttr() {
  static std::uint8_t attr = 7;
  return attr;
}

}  // namespace

void WriteAt(int column, int row, std::string_view text, std::uint8_t attr) {
  platform::TheScreen().Write(column, row, text, attr);
}

void WriteUtf8At(int column, int row, std::string_view utf8_text, std::uint8_t attr) {
  WriteAt(column, row, platform::Utf8ToCp437(utf8_text), attr);
}

void SetTextAttr(std::uint8_t attr) { CurrentAttr() = attr; }
std::uint8_t TextAttr() { return CurrentAttr(); }
void WriteAt(int column, int row, std::string_view text) { WriteAt(column, row, text, TextAttr()); }

void ClearToEndOfLine(int column, int row, std::uint8_t attr) {
  if (column > platform::kColumns) return;
  platform::TheScreen().Fill(std::max(column, 1), row, platform::kColumns, row, attr);
}

void ClearToEndOfLine(int column, int row) { ClearToEndOfLine(column, row, TextAttr()); }

void FrameBox(int left, int top, int right, int bottom, std::string_view frame_chars,
              std::uint8_t attr) {
  if (frame_chars.size() < 6 || left >= right || top >= bottom) return;
  platform::Screen& screen = platform::TheScreen();
  auto put = [&](int column, int row, char ch) {
    platform::Cell& cell = screen.At(column, row);
    cell.ch = static_cast<std::uint8_t>(ch);
    cell.attr = attr;
  };
  for (int column = left + 1; column < right; ++column) {
    put(column, top, frame_chars[4]);
    put(column, bottom, frame_chars[4]);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, frame_chars[5]);
    put(right, row, frame_chars[5]);
  }
  put(left, top, frame_chars[0]);
  put(left, bottom, frame_chars[1]);
  put(right, top, frame_chars[2]);
  put(right, bottom, frame_chars[3]);
}

void Box(int left, int top, int right, int bottom, std::uint8_t attr) {
  FrameBox(left, top, right, bottom, kSingleFrame, attr);
}

void Box(int left, int top, int right, int bottom) { Box(left, top, right, bottom, TextAttr()); }

void GotoXY(int column, int row) { platform::SetCursor(column, row); }
void ShowCursor() { platform::ShowCursor(true); }
void HideCursor() { platform::ShowCursor(false); }

platform::Key ReadKey() {
  platform::Key key = platform::ReadKey();
  if (key.scan == 0) {
    switch (key.ch) {
      case 13: key.scan = platform::kScanEnter; break;
      case 27: key.scan = platform::kScanEsc; break;
      case 8: key.scan = platform::kScanBackspace; break;
      case 9: key.scan = platform::kScanTab; break;
      default: break;
    }
  }
  return key;
}

void WaitForAnyKey() { (void)ReadKey(); }

void ErrorTone() { platform::ErrorTone(); }

std::vector<std::string> WrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace screen
