#pragma once
// The presentation's units and its own XML escaping: points to English Metric Units, fractions to
// thousandths of a percent, degrees to sixty-thousandths, colours to hexadecimal RGB. Every number
// written into a part is brought inside its schema type's range by `clamp`, one table of bounds,
// since a value outside it makes the presentation program ask to repair the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "color/color.h"

namespace vt::pptx::xml {

/// EMU per point.
inline constexpr double k_emu_per_pt = 12700;

/// The schema types of the values written, each with its range.
enum class Range : std::uint8_t {
  coordinate,           // ST_Coordinate: ±27,273,042,316,900
  positive_coordinate,  // ST_PositiveCoordinate: 0 to 27,273,042,316,900
  line_width,           // ST_LineWidth: 0 to 20,116,800
  percentage,           // the ±100,000,000 `pct` writes
  positive_percentage,  // ST_PositivePercentage: 0 and up
  fixed_percentage,     // ST_PositiveFixedPercentage: 0 to 100,000
  fixed_angle,          // ST_PositiveFixedAngle: 0 to 21,599,999
  slide_size,           // ST_SlideSizeCoordinate: 914,400 to 51,206,400 (1 to 56 inches)
  text_spacing,         // ST_TextPoint of `spc`: ±400,000
  spacing_points,       // ST_TextSpacingPoint of `spcPts`: 0 to 158,400
  spacing_percent,      // ST_TextSpacingPercentOrPercentString of `spcPct`: 0 to 13,200,000
  text_margin,          // ST_TextMargin of `marL`: 0 to 51,206,400
  text_indent,          // ST_TextIndent of `indent`: ±51,206,400
  font_size,            // ST_TextFontSize of `sz`: 100 to 400,000
};

struct Bounds {
  std::int64_t lo, hi;
};
[[nodiscard]] Bounds bounds(Range range);
/// `value` brought inside the range.
[[nodiscard]] std::int64_t clamp(Range range, std::int64_t value);

/// Points × 12700 rounded half away from zero, within ±27,273,042,316,900; 0 when not finite.
[[nodiscard]] std::int64_t emu(double points);
/// As `emu`, 0 for a negative result.
[[nodiscard]] std::int64_t emu_len(double points);
/// Fraction × 100000 rounded half away from zero, within ±100,000,000; 0 when not finite.
[[nodiscard]] std::int64_t pct(double fraction);
/// Degrees as sixty-thousandths in 0 to 21,599,999 (360° is 0); 0 when not finite.
[[nodiscard]] std::int64_t angle(double degrees);
/// "RRGGBB", each channel clamped to 0..1 first.
[[nodiscard]] std::string hex(const color::Float3& rgb);
/// The text with & ' < > " escaped, tab, line feed and carriage return kept and every other
/// control character, U+FFFE and U+FFFF dropped; ill-formed UTF-8 becomes U+FFFD.
[[nodiscard]] std::string esc(std::string_view text);

}  // namespace vt::pptx::xml
