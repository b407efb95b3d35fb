#pragma once
// A gradient: a kind and an ordered list of colour stops, each with an opacity and the midpoint of
// the segment to the next stop. Geometry (angle, ends, ellipse) belongs to the paint that uses it.
//
// Stored form: {"kind": "Linear", "stops": [...]}, both required; a stop is {"offset", "color",
// "opacity", "midpoint"[, "swatch"]}, "offset" and "color" required, "opacity" 1 and "midpoint" 0.5
// when absent, "swatch" written only when the stop has one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "color/color.h"

namespace vt::color {

enum class GradientKind : std::uint8_t { linear, radial, freeform };

/// "Linear", "Radial", "Freeform": the stored names are the labels.
[[nodiscard]] std::string_view label(GradientKind kind);

struct GradientStop {
  float offset = 0.0f;  // 0 at the start, 1 at the end
  Color color;
  float opacity = 1.0f;
  /// Where in the segment to the next stop the colour is half-way; unused on the last stop.
  float midpoint = 0.5f;
  /// The swatch the colour was taken from; the colour itself is always in `color`.
  std::optional<std::string> swatch;

  /// Opaque, even midpoint, no swatch.
  [[nodiscard]] static GradientStop make(float offset, Color color) {
    return {offset, color, 1.0f, 0.5f, std::nullopt};
  }

  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

/// One entry of a gradient's colour ramp as consumers draw it.
struct RampEntry {
  float offset = 0.0f;
  Color color;
  float opacity = 1.0f;
  friend bool operator==(const RampEntry&, const RampEntry&) = default;
};

struct Gradient {
  GradientKind kind = GradientKind::linear;
  std::vector<GradientStop> stops;

  /// The gradient new swatches start from: linear, white at 0 to black at 1.
  [[nodiscard]] static Gradient default_gradient();

  /// Stable sort by offset, -0 before +0 and NaN offsets after every number.
  void sort();
  /// Mirrors the gradient end for end; each segment keeps its half-way point at the mirrored place.
  void reverse();

  // Through the active colour settings: CMYK stops interpolate in CMYK, grey in grey, the rest in
  // display RGB (Color::lerp).

  /// The colour and opacity at a position, with each segment's midpoint bias; opaque black without stops.
  [[nodiscard]] RampEntry sample(float position) const;
  /// The stops plus an entry at every midpoint away from 0.5, so linear interpolation keeps the bias.
  [[nodiscard]] std::vector<RampEntry> expanded_stops() const;
  /// The expanded stops with segments involving CMYK or grey followed in 16 steps.
  [[nodiscard]] std::vector<RampEntry> display_stops() const;

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

void write_json(base::json::Out&, const GradientKind&);
base::json::Status read_json(const base::json::Value&, GradientKind&);
void write_json(base::json::Out&, const GradientStop&);
base::json::Status read_json(const base::json::Value&, GradientStop&);
void write_json(base::json::Out&, const Gradient&);
base::json::Status read_json(const base::json::Value&, Gradient&);

}  // namespace vt::color
