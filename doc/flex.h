#pragma once
// Auto-layout container settings: an item is such a container exactly when it carries a
// `FlexLayout` ("flex"), and only one whose content is a group is laid out. Values are stored as
// given; the arrangement treats a negative or non-finite padding or gap as 0.

#include <array>
#include <cstdint>
#include <span>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

enum class FlexDirection : std::uint8_t { row, row_reverse, column, column_reverse };
enum class FlexJustify : std::uint8_t { flex_start, center, flex_end, space_between, space_around, space_evenly };
enum class FlexAlign : std::uint8_t { start, center, end };
enum class FlexSize : std::uint8_t { fixed, automatic };

std::span<const base::EnumName<FlexDirection>> enum_names(FlexDirection);
std::span<const base::EnumName<FlexJustify>> enum_names(FlexJustify);
std::span<const base::EnumName<FlexAlign>> enum_names(FlexAlign);
/// "fixed", "auto".
std::span<const base::EnumName<FlexSize>> enum_names(FlexSize);

[[nodiscard]] constexpr bool is_row(FlexDirection d) {
  return d == FlexDirection::row || d == FlexDirection::row_reverse;
}
[[nodiscard]] constexpr bool is_reverse(FlexDirection d) {
  return d == FlexDirection::row_reverse || d == FlexDirection::column_reverse;
}
/// The modes that spread free space between members rather than moving the whole line.
[[nodiscard]] constexpr bool distributes(FlexJustify j) {
  return j == FlexJustify::space_between || j == FlexJustify::space_around || j == FlexJustify::space_evenly;
}

struct FlexLayout {
  FlexDirection direction = FlexDirection::row;
  /// Effective only while the main-axis size is fixed.
  bool wrap = false;
  FlexJustify justify = FlexJustify::flex_start;
  FlexAlign align = FlexAlign::start;
  FlexSize width = FlexSize::fixed;
  FlexSize height = FlexSize::fixed;
  /// Top, left, bottom, right.
  std::array<double, 4> padding{};
  /// Between neighbours along a horizontal axis, and along a vertical one.
  double gap_h = 0.0;
  double gap_v = 0.0;
  friend bool operator==(const FlexLayout&, const FlexLayout&) = default;
};

/// All nine keys always written.
void write_json(base::json::Out&, const FlexLayout&);
base::json::Status read_json(const base::json::Value&, FlexLayout&);

}  // namespace vt::doc
