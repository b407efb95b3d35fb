#pragma once
// The icon drawings as data: each is a list of floats read as operations, an operation code
// followed by its arguments (grid units). Codes lie far outside the grid, so a list that lost an
// argument is caught by `well_formed` rather than drawn as something else.
//
//   W w                  stroke width from here on
//   L n x y …            open polyline of n points        C n x y …   closed polyline
//   F x y x y x y        filled triangle                  A n x y …   filled polygon of any shape
//   R x0 y0 x1 y1        rectangle outline                B x0 y0 x1 y1   filled rectangle
//   O cx cy r            circle                           D cx cy r   disc
//   E rx ry              32-point ellipse about (10, 10)
//   G cx cy r a0 a1 n    open arc of n points from a0 to a1 degrees (y down, so 90 is below)
//   T k x y size         text k of `k_texts`, centred on the point
//   K f                  the caller's colour times f      P r g b a   a fixed colour
//   U                    the caller's colour again

#include <cstdint>
#include <span>
#include <string_view>

namespace vt::app_ui::icons::table {

inline constexpr float W = 1001, L = 1002, C = 1003, F = 1004, A = 1005, R = 1006, B = 1007, O = 1008, D = 1009,
                       E = 1010, G = 1011, T = 1012, K = 1013, P = 1014, U = 1015;

/// The letters of the glyph icons, by index.
inline constexpr std::string_view k_texts[] = {"A", "a", "T", "fx", "VA", "1", "2", "3", "\u00B6", "i", "OT"};
enum Text : std::uint8_t { tA, ta, tT, tfx, tVA, t1, t2, t3, tPilcrow, ti, tOT };

struct Drawing {
  std::string_view name;
  std::span<const float> ops;
};

/// The parts of the table, one translation unit each.
[[nodiscard]] std::span<const Drawing> tools() noexcept;
[[nodiscard]] std::span<const Drawing> panels() noexcept;
[[nodiscard]] std::span<const Drawing> text() noexcept;
[[nodiscard]] std::span<const Drawing> layout() noexcept;

/// Every argument present, counts in range, text indices known.
[[nodiscard]] bool well_formed(std::span<const float> ops) noexcept;

/// The drawing of a name, or null.
[[nodiscard]] const Drawing* find(std::string_view name) noexcept;

}  // namespace vt::app_ui::icons::table
