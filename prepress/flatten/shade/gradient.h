#pragma once
// Axial and radial shadings kept vector: their colour function sampled adaptively into stops that
// linear interpolation follows within half an 8-bit step, a stop's values as ink tints, and the
// part of a rectangle that the gradient paints under its extend flags.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "prepress/flatten/display.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::shade {

/// Half of one step of 1/255.
inline constexpr float k_stop_tolerance = 1.0f / 510.0f;
/// Intervals this narrow are not split further.
inline constexpr float k_min_stop_interval = 1.0f / 4096.0f;

/// The ink values at position t (0 to 1 of the shading's Domain); empty when evaluation fails.
using StopSampler = std::function<std::vector<float>(float t)>;

struct ShadeStop {
  float t = 0;
  std::vector<float> values;
  friend bool operator==(const ShadeStop&, const ShadeStop&) = default;
};

/// Stops ordered by t from 0 to 1, every sample padded with zeros or cut to `n` values.
[[nodiscard]] std::vector<ShadeStop> sample_stops(std::size_t n, const StopSampler& sampler);
/// Appends the stops covering (t0, t1].
void refine(float t0, const std::vector<float>& c0, float t1, const std::vector<float>& c1, std::size_t n,
            const StopSampler& sampler, std::vector<ShadeStop>& stops);

/// The first value is a grey level, 1 white.
struct GreyInks {};
using StopInks = std::variant<GreyInks, std::vector<InkId>>;

[[nodiscard]] std::vector<std::pair<InkId, float>> stop_color(const StopInks& inks, const std::vector<float>& sample);

/// The closed path, in user space, of the part of `bounds` the gradient paints; none when both
/// ends are extended (it paints everywhere) or the axis has no length.
[[nodiscard]] std::optional<::vt::geom::BezPath> gradient_extent(const GradientShape& shape,
                                                                const std::array<bool, 2>& extend,
                                                                const ::vt::geom::Rect& bounds);

/// The convex hull of the points, as a closed path (points sorted by x then y, monotone chains).
[[nodiscard]] ::vt::geom::BezPath hull_of_circles(std::vector<::vt::geom::Point> points);

}  // namespace vt::prepress::flatten::shade
