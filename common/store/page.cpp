#include "common/store/page.h"

#include <string>

#include "common/store/page_view.h"

namespace store {
namespace internal {

bool PagePossible(const std::uint8_t* bytes, int key_length, std::int32_t records) {
  if (key_length < 1 || key_length > kMaxKeyLen || bytes[0] > kPageItems) return false;
  const int count = bytes[0];
  const int stride = key_length + 9;
  const bool check_children = records > 0;
  // Unsigned, so one comparison rejects both 0 and pages past the end.
  const auto inside = [records](std::int32_t child) {
    return static_cast<std::uint32_t>(child) - 1u < static_cast<std::uint32_t>(records) - 1u;
  };
  const std::int32_t left_child = GetInt32(bytes + 1);
  const bool is_leaf = left_child == 0;
  if (check_children && !is_leaf && !inside(left_child)) return false;
  // One loop per kind of page keeps the per-item test short.
  const std::uint8_t* at = bytes + 5;
  if (!check_children) {
    for (int i = 1; i <= count; ++i, at += stride) {
      if (at[8] > key_length) return false;
    }
  } else if (is_leaf) {
    for (int i = 1; i <= count; ++i, at += stride) {
      if (at[8] > key_length || GetInt32(at + 4) != 0) return false;
    }
  } else {
    for (int i = 1; i <= count; ++i, at += stride) {
      if (at[8] > key_length || !inside(GetInt32(at + 4))) return false;
    }
  }
  return true;
}

}  // namespace internal

namespace {

void ViewOf(const internal::Page& page, PageView& view) {
  view.count = page.Count();
  view.left_child = page.LeftChild();
  view.items.clear();
  for (int i = 1; i <= page.Count(); ++i) {
    view.items.push_back({page.RecordNumber(i), page.Child(i), std::string(page.Key(i))});
  }
}

}  // namespace

bool DecodePage(const std::uint8_t* bytes, int key_length, PageView& view) {
  if (!internal::PagePossible(bytes, key_length, 0)) return false;
  // The view only reads the page.
  ViewOf(internal::Page(const_cast<std::uint8_t*>(bytes), key_length), view);
  return true;
}

}  // namespace store
