// The stored split axis and split size on arbitrary bytes. What reads is written and reads back as
// the same value; a size that reads always lays out a sound rectangle into finite panes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "ui/layout/geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vt::base::json;
  namespace layout = vt::ui::layout;
  const auto tree = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;
  layout::SplitAxis axis{};
  if (read_json(*tree, axis)) {
    auto again = json::read_text<layout::SplitAxis>(json::to_text(axis));
    VT_CHECK(again && *again == axis, "an axis that was read reads back");
  }
  layout::SplitSize split{};
  if (read_json(*tree, split)) {
    VT_CHECK(std::isfinite(split.value), "a size that reads is finite");
    auto again = json::read_text<layout::SplitSize>(json::to_text(split));
    VT_CHECK(again && *again == split, "a size that was read reads back");
    const auto l = layout::split_rect({{0, 0}, {640, 480}}, axis, split, 4, 40);
    VT_CHECK(l && std::isfinite(l->first_size) && l->first_size >= 0.0f && l->first_size <= l->available,
             "a size that reads lays out");
  }
  return 0;
}
