#include "data_edit/form.h"

#include <algorithm>
#include <cstring>

#include "common/colors.h"
#include "common/help_boxes.h"
#include "common/screen/calculator.h"
#include "common/screen/field.h"
#include "common/screen/text.h"
#include "common/store/real.h"
#include "platform/console.h"

namespace data_edit {
namespace {

constexpr int kKeysHelpBox = 2;
constexpr int kMissingEntriesBox = 27;
constexpr int kKeyLineRow = 24;
constexpr int kMessageRow = 25;
constexpr int kDateWidth = 8;  // "MM/DD/YY"
constexpr char kKeyLine[] = "F1 Keys  F2 Help  F3 Calculator  PgUp/PgDn Page  F10 Keep  Esc Discard";

void StoreText(std::uint8_t* record, std::size_t offset, int width, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
  record[offset] = static_cast<std::uint8_t>(length);
  std::memcpy(record + offset + 1, text.data(), length);
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool FieldIsBlank(const FormField& field, const std::uint8_t* record) {
  switch (field.kind) {
    case FieldKind::kText:
      return IsBlank(TextAt(record, field.offset, field.width));
    case FieldKind::kDate:
      return IsBlank(TextAt(record, field.offset, kDateWidth));
    case FieldKind::kReal:
      return RealAt(record, field.offset) == 0;
    case FieldKind::kInt:
      return IntAt(record, field.offset) == 0;
  }
  return true;
}

// Runs the entry field in `mode` over the record's value and stores it back.
int EditValue(char mode, const FormField& field, std::uint8_t* record) {
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t entered = common::Colors().Entered();
  int last_key = 0;
  int cursor = 0;
  switch (field.kind) {
    case FieldKind::kText: {
      std::string value = TextAt(record, field.offset, field.width);
      const std::string before = value;
      screen::EditField(mode, field.column, field.row, kMessageRow, regular, entered, last_key,
                        cursor, value, field.mask);
      // An untouched value keeps its bytes, filler included.
      if (value != before) StoreText(record, field.offset, field.width, value);
      break;
    }
    case FieldKind::kDate: {
      // The digits of "MM/DD/YY", whatever stands between them.
      const std::string stored =
          TextAt(record, field.offset, kDateWidth) + std::string(kDateWidth, ' ');
      std::string value;
      for (const std::size_t at : {0, 1, 3, 4, 6, 7}) value += stored[at];
      const std::string before = value;
      screen::EditField(mode, field.column, field.row, kMessageRow, regular, entered, last_key,
                        cursor, value, field.mask);
      if (value != before) {
        const std::string date = IsBlank(value) ? std::string(kDateWidth, ' ')
                                                : value.substr(0, 2) + "/" + value.substr(2, 2) +
                                                      "/" + value.substr(4, 2);
        StoreText(record, field.offset, kDateWidth, date);
      }
      break;
    }
    case FieldKind::kReal: {
      double value = RealAt(record, field.offset);
      const double before = value;
      screen::EditField(mode, field.column, field.row, kMessageRow, regular, entered, last_key,
                        cursor, value, field.mask);
      if (value != before) store::EncodeReal(value, record + field.offset);
      break;
    }
    case FieldKind::kInt: {
      std::int16_t value = IntAt(record, field.offset);
      const std::int16_t before = value;
      screen::EditField(mode, field.column, field.row, kMessageRow, regular, entered, last_key,
                        cursor, value, field.mask);
      if (value != before) {
        record[field.offset] = static_cast<std::uint8_t>(value & 0xFF);
        record[field.offset + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
      }
      break;
    }
  }
  return last_key;
}

// The field's check; on a refusal the tone and the box that says why.
bool Passes(const FormField& field, const std::uint8_t* record) {
  if (!field.check) return true;
  const int box = field.check(record);
  if (box == 0) return true;
  platform::ErrorTone();
  common::ShowHelpBox(box);
  return false;
}

struct Position {
  std::size_t page = 0;
  std::size_t field = 0;
};

// The next (or previous) field, running on across pages and round the form.
Position Step(const Form& form, Position at, bool forward) {
  const std::size_t page_count = form.pages.size();
  if (forward) {
    if (at.field + 1 < form.pages[at.page].fields.size()) return {at.page, at.field + 1};
    std::size_t page = at.page;
    do {
      page = (page + 1) % page_count;
    } while (form.pages[page].fields.empty() && page != at.page);
    return {page, 0};
  }
  if (at.field > 0) return {at.page, at.field - 1};
  std::size_t page = at.page;
  do {
    page = (page + page_count - 1) % page_count;
  } while (form.pages[page].fields.empty() && page != at.page);
  return {page, form.pages[page].fields.empty() ? 0 : form.pages[page].fields.size() - 1};
}

Position TurnPage(const Form& form, Position at, bool forward) {
  const std::size_t page_count = form.pages.size();
  const std::size_t page = forward ? (at.page + 1) % page_count : (at.page + page_count - 1) % page_count;
  return {page, 0};
}

// F10: every required field, then every check, page by page. True, with the
// first field that fails in `fault`, after telling the operator; false when
// all pass.
// `abandon` is set when the operator answers the missing-entries box with Esc.
bool FindFault(const Form& form, const std::uint8_t* record, Position& fault, bool& abandon) {
  for (std::size_t p = 0; p < form.pages.size(); ++p) {
    for (std::size_t f = 0; f < form.pages[p].fields.size(); ++f) {
      const FormField& field = form.pages[p].fields[f];
      if (field.required && FieldIsBlank(field, record)) {
        platform::ErrorTone();
        abandon = common::ShowHelpBox(kMissingEntriesBox) == 27;
        fault = {p, f};
        return true;
      }
    }
  }
  for (std::size_t p = 0; p < form.pages.size(); ++p) {
    for (std::size_t f = 0; f < form.pages[p].fields.size(); ++f) {
      if (!Passes(form.pages[p].fields[f], record)) {
        fault = {p, f};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string TextAt(const std::uint8_t* record, std::size_t offset, int width) {
  const int length = std::min<int>(record[offset], width);
  return std::string(reinterpret_cast<const char*>(record + offset + 1),
                     static_cast<std::size_t>(length));
}

double RealAt(const std::uint8_t* record, std::size_t offset) {
  return store::DecodeReal(record + offset);
}

std::int16_t IntAt(const std::uint8_t* record, std::size_t offset) {
  return static_cast<std::int16_t>(record[offset] | (record[offset + 1] << 8));
}

FieldCheck LetterCheck(std::size_t offset, std::string letters, bool blank_allowed, int box) {
  return [offset, letters, blank_allowed, box](const std::uint8_t* record) {
    const std::string value = TextAt(record, offset, 1);
    if (IsBlank(value)) return blank_allowed ? 0 : box;
    return letters.find(value[0]) == std::string::npos ? box : 0;
  };
}

std::string Mask(const std::string& label, int label_width, const std::string& positions) {
  std::string mask = label;
  if (static_cast<int>(mask.size()) < label_width) mask.resize(static_cast<std::size_t>(label_width), ' ');
  return mask + positions;
}

void DrawFormPage(const Form& form, std::size_t page_index, const std::uint8_t* record) {
  const common::ColorScheme& colors = common::Colors();
  const std::uint8_t regular = colors.Regular();
  const FormPage& page = form.pages[page_index];
  screen::HideCursor();
  platform::ClearScreen(regular);
  screen::WriteAt(2, 1, form.heading, regular);
  const std::string page_text =
      "Page " + std::to_string(page_index + 1) + " of " + std::to_string(form.pages.size());
  screen::WriteAt(static_cast<int>(80 - page_text.size()), 1, page_text, regular);
  screen::FrameBox(1, 2, 80, 23, screen::kDoubleFrame, regular);
  if (!page.title.empty()) {
    const std::string title = " " + page.title + " ";
    screen::WriteAt(static_cast<int>(41 - title.size() / 2), 2, title, regular);
  }
  for (const FormText& text : page.texts) screen::WriteAt(text.column, text.row, text.text, regular);
  for (const FormField& field : page.fields) {
    // Mode "W" only shows, so the record is not changed.
    EditValue('W', field, const_cast<std::uint8_t*>(record));
  }
  screen::WriteAt(2, kKeyLineRow, kKeyLine, regular);
}

bool EditForm(const Form& form, std::uint8_t* record, std::size_t first_page) {
  Position at{std::min(first_page, form.pages.size() - 1), 0};
  std::size_t drawn_page = form.pages.size();  // none yet
  while (true) {
    if (at.page != drawn_page) {
      DrawFormPage(form, at.page, record);
      drawn_page = at.page;
    }
    const FormPage& page = form.pages[at.page];
    if (page.fields.empty()) {
      // A page of text only: any key but Esc and F10 turns it.
      const platform::Key key = screen::ReadKey();
      if (key.scan == platform::kScanEsc) return false;
      at = TurnPage(form, at, key.scan != platform::kScanPgUp && key.scan != platform::kScanUp);
      continue;
    }
    const FormField& field = page.fields[at.field];
    screen::ShowCursor();
    const int last_key = EditValue('L', field, record);
    screen::HideCursor();
    switch (last_key) {
      case platform::kScanEsc:
        return false;
      case platform::kScanF1:
        common::ShowHelpBox(kKeysHelpBox);
        break;
      case platform::kScanF2:
        common::ShowHelpBox(field.help_box);
        break;
      case platform::kScanF3:
        if (field.kind == FieldKind::kReal) {
          const screen::CalculatorResult result = screen::PopUpCalculator();
          double fitted = 0;
          if (result.taken && !screen::FitRealToMask(result.value, field.mask, fitted)) {
            platform::ErrorTone();  // too wide for the field: never stored
          } else if (result.taken) {
            store::EncodeReal(fitted, record + field.offset);
            EditValue('W', field, record);
          }
        }
        break;
      case platform::kScanF10: {
        // Missing required entries first (box 27 lets the operator give up),
        // then every field's own rule.
        Position fault;
        bool abandon = false;
        if (!FindFault(form, record, fault, abandon)) return true;
        if (abandon) return false;
        at = fault;
        break;
      }
      case platform::kScanEnter:
      case platform::kScanDown:
      case platform::kScanTab:
        if (Passes(field, record)) at = Step(form, at, true);
        break;
      case platform::kScanUp:
        if (Passes(field, record)) at = Step(form, at, false);
        break;
      case platform::kScanPgDn:
      case platform::kScanPgUp:
        if (Passes(field, record)) at = TurnPage(form, at, last_key == platform::kScanPgDn);
        break;
      default:
        break;
    }
  }
}

}  // namespace data_edit
