#include "reports/pdf.h"

#include <hpdf.h>

#include <algorithm>
#include <memory>

#include "platform/console.h"

namespace reports {
namespace {

constexpr float kLetterWidth = 612.0f;  // points
constexpr float kLetterHeight = 792.0f;
constexpr float kMargin = 36.0f;
constexpr float kCourierAdvance = 0.6f;  // of the font size, every character
constexpr float kLeading = 1.15f;        // line spacing, of the font size
constexpr float kLargestType = 10.0f;

struct ErrorState {
  HPDF_STATUS error = 0;
  HPDF_STATUS detail = 0;
};

void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* user_data) {
  auto* state = static_cast<ErrorState*>(user_data);
  if (state->error == 0) {
    state->error = error;
    state->detail = detail;
  }
}

struct DocDeleter {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Doc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter>;

// A document with Courier ready, or null.
struct Document {
  ErrorState errors;
  Doc doc;
  HPDF_Font font = nullptr;
};

bool Open(Document& d, const std::string& title, std::string& error) {
  d.doc.reset(HPDF_New(OnError, &d.errors));
  if (!d.doc) {
    error = "cannot start a PDF document (out of memory)";
    return false;
  }
  HPDF_SetCompressionMode(d.doc.get(), HPDF_COMP_ALL);
  d.font = HPDF_GetFont(d.doc.get(), "Courier", "WinAnsiEncoding");
  HPDF_SetInfoAttr(d.doc.get(), HPDF_INFO_TITLE, ToWinAnsi(title).c_str());
  HPDF_SetInfoAttr(d.doc.get(), HPDF_INFO_CREATOR, "KREPORT");
  return d.font != nullptr && d.errors.error == 0;
}

void WriteLines(const Document& d, HPDF_Page page, const std::vector<std::string>& lines,
                std::size_t first, std::size_t end, float left, float top, float size) {
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, d.font, size);
  float y = top - size;
  for (std::size_t i = first; i < end; ++i) {
    const std::string text = ToWinAnsi(lines[i]);
    if (!text.empty()) HPDF_Page_TextOut(page, left, y, text.c_str());
    y -= size * kLeading;
  }
  HPDF_Page_EndText(page);
}

bool Finish(Document& d, std::string& pdf, std::string& error) {
  if (d.errors.error == 0) HPDF_SaveToStream(d.doc.get());
  if (d.errors.error != 0) {
    error = "the PDF library failed (error " + std::to_string(d.errors.error) + ", detail " +
            std::to_string(d.errors.detail) + ")";
    return false;
  }
  HPDF_UINT32 size = HPDF_GetStreamSize(d.doc.get());
  pdf.assign(size, '\0');
  HPDF_ReadFromStream(d.doc.get(), reinterpret_cast<HPDF_BYTE*>(pdf.data()), &size);
  pdf.resize(size);
  if (d.errors.error != 0 || size == 0) {
    error = "the PDF library could not hand over the document";
    return false;
  }
  return true;
}

}  // namespace

std::string ToWinAnsi(const std::string& cp437_line) {
  std::string out;
  out.reserve(cp437_line.size());
  for (unsigned char ch : cp437_line) {
    const char32_t code = platform::Cp437ToUnicode(ch);
    // Latin-1's printable range is where WinAnsi agrees with Unicode.
    const bool fits = (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
    out += fits ? static_cast<char>(code) : '?';
  }
  return out;
}

bool TextPagesPdf(const TextPages& pages, const std::string& title, std::string& pdf,
                  std::string& error) {
  Document d;
  if (!Open(d, title, error)) {
    if (error.empty()) error = "cannot load the Courier font";
    return false;
  }
  std::size_t longest_page = 1;
  std::size_t widest = 1;
  for (std::size_t p = 0; p < pages.page_starts.size(); ++p) {
    const std::size_t end = p + 1 < pages.page_starts.size() ? pages.page_starts[p + 1] : pages.lines.size();
    longest_page = std::max(longest_page, end - pages.page_starts[p]);
  }
  for (const std::string& line : pages.lines) widest = std::max(widest, line.size());
  auto type_size = [&](float width, float height) {
    const float by_width = (width - 2 * kMargin) / (kCourierAdvance * static_cast<float>(widest));
    const float by_height = (height - 2 * kMargin) / (kLeading * static_cast<float>(longest_page));
    return std::min({kLargestType, by_width, by_height});
  };
  const float portrait = type_size(kLetterWidth, kLetterHeight);
  const float landscape = type_size(kLetterHeight, kLetterWidth);
  const bool use_landscape = landscape > portrait;
  const float size = std::max(use_landscape ? landscape : portrait, 3.0f);

  for (std::size_t p = 0; p < pages.page_starts.size(); ++p) {
    const std::size_t end = p + 1 < pages.page_starts.size() ? pages.page_starts[p + 1] : pages.lines.size();
    HPDF_Page page = HPDF_AddPage(d.doc.get());
    if (page == nullptr) break;
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER,
                      use_landscape ? HPDF_PAGE_LANDSCAPE : HPDF_PAGE_PORTRAIT);
    WriteLines(d, page, pages.lines, pages.page_starts[p], end, kMargin,
               HPDF_Page_GetHeight(page) - kMargin, size);
  }
  return Finish(d, pdf, error);
}

bool StubsPdf(const std::vector<Stub>& stubs, const PageHeading& heading, std::string& pdf,
              std::string& error) {
  if (stubs.empty()) return TextPagesPdf(LayOutStubs(stubs, heading), "Pay Stubs", pdf, error);
  Document d;
  if (!Open(d, "Pay Stubs", error)) {
    if (error.empty()) error = "cannot load the Courier font";
    return false;
  }
  constexpr float kThird = kLetterHeight / kStubsPerPage;
  constexpr float kInset = 14.0f;  // from a third's top edge to its first line
  std::size_t longest = 1;
  for (const Stub& stub : stubs) longest = std::max(longest, stub.size());
  const float size = std::min({kLargestType,
                               (kLetterWidth - 2 * kMargin) / (kCourierAdvance * kStubWidth),
                               (kThird - 2 * kInset) / (kLeading * static_cast<float>(longest))});
  HPDF_Page page = nullptr;
  for (std::size_t i = 0; i < stubs.size(); ++i) {
    const std::size_t place = i % kStubsPerPage;
    if (place == 0) {
      page = HPDF_AddPage(d.doc.get());
      if (page == nullptr) break;
      HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
      // Cut lines between the thirds, dashed, across the whole sheet.
      const HPDF_UINT16 dash[] = {6, 4};
      HPDF_Page_SetLineWidth(page, 0.5f);
      HPDF_Page_SetDash(page, dash, 2, 0);
      for (int cut = 1; cut < kStubsPerPage; ++cut) {
        HPDF_Page_MoveTo(page, 0, kLetterHeight - kThird * static_cast<float>(cut));
        HPDF_Page_LineTo(page, kLetterWidth, kLetterHeight - kThird * static_cast<float>(cut));
      }
      HPDF_Page_Stroke(page);
    }
    const float top = kLetterHeight - kThird * static_cast<float>(place) - kInset;
    WriteLines(d, page, stubs[i], 0, stubs[i].size(), kMargin, top, size);
  }
  return Finish(d, pdf, error);
}

}  // namespace reports
