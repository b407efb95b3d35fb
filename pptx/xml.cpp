/*
 * Turns points, fractions, degrees, colours and text into the integers and strings a presentation
 * part holds. Lengths and fractions go through one helper that rounds and clamps while the value
 * is still a double, and so does nothing with the narrower schema ranges. A caller writing a line
 * width, margin or font size therefore still has to pass the result through the range table. No
 * state is kept between calls.
 */
#include "pptx/xml.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::pptx::xml {

namespace {

constexpr std::int64_t k_max_coordinate = 27273042316900;

/// A finite value × factor rounded half away from zero, within ±limit (a product past the
/// doubles' range is infinite, and clamps too).
std::int64_t scaled(double value, double factor, std::int64_t limit) {
  // Clamping comes before the cast because converting a double outside the integer's range is
  // undefined. NaN would pass through the clamp, so callers test for finite input first.
  const double lim = static_cast<double>(limit);
  return static_cast<std::int64_t>(std::clamp(std::round(value * factor), -lim, lim));
}

}  // namespace

Bounds bounds(Range range) {
  switch (range) {
    case Range::coordinate: return {-k_max_coordinate, k_max_coordinate};
    case Range::positive_coordinate: return {0, k_max_coordinate};
    case Range::line_width: return {0, 20116800};
    case Range::percentage: return {-100000000, 100000000};
    case Range::positive_percentage: return {0, 100000000};
    case Range::fixed_percentage: return {0, 100000};
    case Range::fixed_angle: return {0, 21599999};
    case Range::slide_size: return {914400, 51206400};
    case Range::text_spacing: return {-400000, 400000};
    case Range::spacing_points: return {0, 158400};
    case Range::spacing_percent: return {0, 13200000};
    case Range::text_margin: return {0, 51206400};
    case Range::text_indent: return {-51206400, 51206400};
    case Range::font_size: return {100, 400000};
  }
  // Reached only by a value that is no enumerator; its range holds nothing but 0.
  return {0, 0};
}

std::int64_t clamp(Range range, std::int64_t value) {
  const Bounds b = bounds(range);
  return std::clamp(value, b.lo, b.hi);
}

std::int64_t emu(double points) {
  if (!std::isfinite(points)) return 0;
  return scaled(points, k_emu_per_pt, k_max_coordinate);
}

std::int64_t emu_len(double points) { return std::max<std::int64_t>(emu(points), 0); }

std::int64_t pct(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  return scaled(fraction, 100000, 100000000);
}

std::int64_t angle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double d = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here, written as 16200000.
  if (d < 0) d += 360.0;
  const auto a = static_cast<std::int64_t>(std::round(d * 60000.0));
  // Rounding can reach a full turn: 359.999999° gives 21600000, which has to wrap to 0 to stay in
  // range.
  return a % 21600000;
}

std::string hex(const color::Float3& rgb) {
  const auto channel = [](float c) {
    // NaN is replaced first, since clamp would return it unchanged and the integer cast below
    // needs a number. A channel of 0.5 gives 127.5, rounds to 128 and prints as 80.
    const double v = std::isnan(c) ? 0.0 : std::clamp(static_cast<double>(c), 0.0, 1.0);
    return std::min(255, static_cast<int>(std::round(v * 255.0)));
  };
  return fmt::format("{:02X}{:02X}{:02X}", channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const char32_t c = d.code_point;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // This break leaves the switch, not the loop, so the dropped character is still stepped
        // over below.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) break;
        if (c >= 0x80) base::utf8::encode(c, out);
        else out.push_back(static_cast<char>(c));
    }
    at += d.length;
  }
  return out;
}

}  // namespace vt::pptx::xml
