/*
 * Orders, mirrors and samples colour ramps, and converts them to and from JSON. Sampling walks the
 * stops in their stored order and nothing here sorts them on its own, so sort has to run first
 * when offsets may be out of order. expanded_stops calls sample to turn each uneven midpoint into
 * a real entry, and display_stops refines that list by sampling again. The JSON functions go
 * through schemas built once on first use.
 */
#include "color/gradient.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/numeric.h"
#include "color/names_internal.h"

namespace vt::color {

namespace json = base::json;

namespace {

// Indexed by the enum's value and also used for reading, so the order must follow GradientKind,
// and a changed name would no longer match stored gradients.
constexpr std::string_view k_kind_names[] = {"Linear", "Radial", "Freeform"};

// The IEEE total order as an integer key: negative floats map below positive ones with -0 just
// before +0. NaN of either sign goes after every number, so stops with a broken offset sink to the end.
std::int64_t offset_key(float offset) {
  // The key of any number fits in 32 bits, so 1 << 40 lies above them all.
  if (std::isnan(offset)) return std::int64_t{1} << 40;
  const auto bits = std::bit_cast<std::int32_t>(offset);
  // Clearing the sign bit and negating makes larger magnitudes sort lower. For -0 the masked bits
  // are 0 and the key is -1, just below the 0 of +0.
  return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) - 1 : bits;
}

const json::Record<GradientStop>& stop_schema() {
  static const auto s = json::Record<GradientStop>("GradientStop")
                            .field("offset", &GradientStop::offset, json::required)
                            .field("color", &GradientStop::color, json::required)
                            .field("opacity", &GradientStop::opacity)
                            .field("midpoint", &GradientStop::midpoint)
                            .field("swatch", &GradientStop::swatch,
                                   [](const std::optional<std::string>& s) { return !s.has_value(); });
  return s;
}

const json::Record<Gradient>& gradient_schema() {
  static const auto s = json::Record<Gradient>("Gradient")
                            .field("kind", &Gradient::kind, json::required)
                            .field("stops", &Gradient::stops, json::required);
  return s;
}

}  // namespace

std::string_view label(GradientKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  VT_CHECK(i < std::size(k_kind_names), "gradient kind outside its members");
  return k_kind_names[i];
}

Gradient Gradient::default_gradient() {
  return {GradientKind::linear,
          {GradientStop::make(0.0f, Color::rgb(1, 1, 1)), GradientStop::make(1.0f, Color::rgb(0, 0, 0))}};
}

// Stability matters because two stops at one offset form a hard edge, and swapping them would
// exchange its sides. Comparing raw floats would break the ordering std::stable_sort requires once
// a NaN appears.
void Gradient::sort() {
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
    return offset_key(a.offset) < offset_key(b.offset);
  });
}

void Gradient::reverse() {
  if (stops.empty()) return;
  // 1. The mirrored midpoints, taken from the segments last to first.
  std::vector<float> midpoints;
  midpoints.reserve(stops.size());
  // A midpoint belongs to the segment after its stop, so it moves to the stop that starts that
  // segment once reversed. Midpoints 0.3, 0.6, 0.5 become 0.4, 0.7, 0.5. The early return for no
  // stops keeps size() - 1 from wrapping.
  for (std::size_t i = stops.size() - 1; i-- > 0;) midpoints.push_back(1.0f - stops[i].midpoint);
  midpoints.push_back(0.5f);
  // 2, 3. Reverse, mirror the offsets and hand out the midpoints; the old first stop ends at 0.5.
  std::reverse(stops.begin(), stops.end());
  for (std::size_t i = 0; i < stops.size(); ++i) {
    stops[i].offset = 1.0f - stops[i].offset;
    stops[i].midpoint = midpoints[i];
  }
}

RampEntry Gradient::sample(float x) const {
  // 1-2.
  if (stops.empty()) return {x, Color::rgb(0, 0, 0), 1.0f};
  if (x <= stops.front().offset) return {x, stops.front().color, stops.front().opacity};
  // 3.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const GradientStop& a = stops[i];
    const GradientStop& b = stops[i + 1];
    // The first segment ending at or after x wins, so exactly on a hard edge the earlier stop's
    // colour is returned. A NaN position fails every comparison and ends at the last stop.
    if (!(x <= b.offset)) continue;
    const float t = (x - a.offset) / std::fmax(b.offset - a.offset, 0.000001f);
    const auto m = static_cast<float>(base::clamp_num(a.midpoint, 0.01, 0.99));
    // Two straight pieces meet at u = 0.5 where t equals the midpoint. With m = 0.25, t = 0.25
    // gives 0.5 and t = 0.625 gives 0.75. The clamp above keeps both divisors away from zero.
    const float u = t < m ? 0.5f * t / m : 0.5f + 0.5f * (t - m) / (1.0f - m);
    return {x, a.color.lerp(b.color, u), a.opacity + u * (b.opacity - a.opacity)};
  }
  // 4.
  return {x, stops.back().color, stops.back().opacity};
}

std::vector<RampEntry> Gradient::expanded_stops() const {
  std::vector<RampEntry> out;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const GradientStop& s = stops[i];
    out.push_back({s.offset, s.color, s.opacity});
    if (i + 1 < stops.size() && std::fabs(s.midpoint - 0.5f) > 0.001f) {
      // A segment from 0.2 to 0.6 with midpoint 0.25 gets its extra entry at 0.3, where sample
      // returns the half-way colour.
      const float p = s.offset + s.midpoint * (stops[i + 1].offset - s.offset);
      RampEntry mid = sample(p);
      mid.offset = p;
      out.push_back(mid);
    }
  }
  return out;
}

std::vector<RampEntry> Gradient::display_stops() const {
  const std::vector<RampEntry> expanded = expanded_stops();
  const auto is_rgb = [](const Color& c) { return std::holds_alternative<Color::Rgb>(c.value); };
  std::vector<RampEntry> out;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    const RampEntry& e = expanded[i];
    out.push_back(e);
    if (i + 1 == expanded.size()) continue;
    const RampEntry& next = expanded[i + 1];
    if ((is_rgb(e.color) && is_rgb(next.color)) || !(next.offset - e.offset > 0.0001f)) continue;
    // Fifteen inner samples make 16 steps; the segment's end is pushed by the next round. Pure RGB
    // segments skip this, as do those too short to divide, such as hard edges.
    for (int j = 1; j <= 15; ++j) out.push_back(sample(e.offset + (next.offset - e.offset) * static_cast<float>(j) / 16.0f));
  }
  return out;
}

void write_json(json::Out& o, const GradientKind& kind) {
  o.string(label(kind));
}
json::Status read_json(const json::Value& v, GradientKind& out) {
  return detail::read_unit_enum(v, k_kind_names, out);
}
void write_json(json::Out& o, const GradientStop& stop) {
  stop_schema().write(o, stop);
}
json::Status read_json(const json::Value& v, GradientStop& out) {
  return stop_schema().read(v, out);
}
void write_json(json::Out& o, const Gradient& g) {
  gradient_schema().write(o, g);
}
json::Status read_json(const json::Value& v, Gradient& out) {
  return gradient_schema().read(v, out);
}

}  // namespace vt::color
