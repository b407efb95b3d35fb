/*
 * Turns stored paint values into what drawing needs: band lists and filled outlines for patterned
 * strokes, an axis or ellipse for gradients, and the names and labels of the enumerations. Results
 * come from the arguments and constant tables alone, so calls need no order. A stroke outline is
 * tried as wavy, then hashed, then banded, and each path is checked against a cap before geometry
 * is built. An empty result means the stroke has no outline of its own, not that it paints
 * nothing.
 */
#include "doc/paint.h"

#include <array>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "doc/limits.h"
#include "geom/stroke_style.h"

namespace vt::doc {

namespace {

constexpr base::EnumName<StrokeAlign> k_align_names[] = {
    {StrokeAlign::center, "center"}, {StrokeAlign::inside, "inside"}, {StrokeAlign::outside, "outside"}};
constexpr base::EnumName<Cap> k_cap_names[] = {{Cap::butt, "butt"}, {Cap::round, "round"}, {Cap::projecting, "projecting"}};
constexpr base::EnumName<Join> k_join_names[] = {{Join::miter, "miter"}, {Join::round, "round"}, {Join::bevel, "bevel"}};

struct ArrowheadName {
  base::EnumName<Arrowhead> stored;
  std::string_view label;
};
// Entries stand in enumerator order because `label` indexes this table by value:
// `Arrowhead::barbed` is 5 and finds "Barbed" at index 5.
constexpr ArrowheadName k_arrowheads[] = {
    {{Arrowhead::none, "none"}, "None"},
    {{Arrowhead::simple_wide, "simpleWide"}, "Simple - Wide"},
    {{Arrowhead::simple, "simple"}, "Simple"},
    {{Arrowhead::triangle, "triangle"}, "Triangle"},
    {{Arrowhead::triangle_wide, "triangleWide"}, "Triangle - Wide"},
    {{Arrowhead::barbed, "barbed"}, "Barbed"},
    {{Arrowhead::curved, "curved"}, "Curved"},
    {{Arrowhead::circle, "circle"}, "Circle"},
    {{Arrowhead::circle_solid, "circleSolid"}, "Circle - Solid"},
    {{Arrowhead::square, "square"}, "Square"},
    {{Arrowhead::square_solid, "squareSolid"}, "Square - Solid"},
    {{Arrowhead::bar, "bar"}, "Bar"},
};
// The stored names alone, copied out at compile time, since `enum_names` returns a span and needs
// them contiguous in static storage.
constexpr auto k_arrowhead_names = [] {
  std::array<base::EnumName<Arrowhead>, std::size(k_arrowheads)> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = k_arrowheads[i].stored;
  return r;
}();

// In the order of the kind's alternatives.
constexpr std::string_view k_stroke_labels[] = {
    "Solid",          "Dashed",          "Dotted", "Thick - Thin",  "Thin - Thick", "Thin - Thin", "Thick - Thick",
    "Thin - Thick - Thin", "Thick - Thin - Thick", "Wavy", "Straight Hash", "Stripes", "Custom"};
// Checks the count only; reordering the variant's alternatives needs the same reordering of the
// labels.
static_assert(std::size(k_stroke_labels) == std::variant_size_v<StrokeType::Kind>);

constexpr double k_degrees = 0.017453292519943295;

}  // namespace

std::span<const base::EnumName<StrokeAlign>> enum_names(StrokeAlign) { return k_align_names; }
std::span<const base::EnumName<Cap>> enum_names(Cap) { return k_cap_names; }
std::span<const base::EnumName<Join>> enum_names(Join) { return k_join_names; }
std::span<const base::EnumName<Arrowhead>> enum_names(Arrowhead) { return k_arrowhead_names; }

std::string_view label(Arrowhead a) {
  const auto i = static_cast<std::size_t>(a);
  // A value beyond the table yields an empty view instead of a read past its end.
  return i < std::size(k_arrowheads) ? k_arrowheads[i].label : std::string_view{};
}

// [SECTION] Stroke types

std::string_view StrokeType::label() const { return k_stroke_labels[kind.index()]; }

std::optional<std::vector<StripeBand>> StrokeType::bands() const {
  using B = std::vector<StripeBand>;
  return std::visit(
      [](const auto& k) -> std::optional<B> {
        using K = std::decay_t<decltype(k)>;
        // Bands are fractions of the weight, so the spaces between them are the gaps: at weight 8
        // this pair covers 0 to 4 and 6 to 8. An empty "stripes" list still comes back as a
        // present, empty vector, unlike the kinds without bands.
        if constexpr (std::is_same_v<K, ThickThin>) return B{{0.0, 0.5}, {0.75, 0.25}};
        else if constexpr (std::is_same_v<K, ThinThick>) return B{{0.0, 0.25}, {0.5, 0.5}};
        else if constexpr (std::is_same_v<K, ThinThin>) return B{{0.0, 1.0 / 3.0}, {2.0 / 3.0, 1.0 / 3.0}};
        else if constexpr (std::is_same_v<K, ThickThick>) return B{{0.0, 0.4}, {0.6, 0.4}};
        else if constexpr (std::is_same_v<K, ThinThickThin>) return B{{0.0, 0.2}, {0.35, 0.3}, {0.8, 0.2}};
        else if constexpr (std::is_same_v<K, ThickThinThick>) return B{{0.0, 0.35}, {0.45, 0.1}, {0.65, 0.35}};
        else if constexpr (std::is_same_v<K, Stripes>) return k.bands;
        else return std::nullopt;
      },
      kind);
}

namespace {

// Whether a pattern of `period` points may be laid along the path: the same bound the dash test
// puts on a dash pattern's repeats, so a stored stroke cannot ask for millions of marks.
bool within_repeats(const geom::BezPath& path, double period) {
  // The bound is never shorter than the path, so the test errs towards refusing. A NaN period
  // fails the comparison, and a path of length 0 passes.
  const double length = path_length_bound(path);
  return std::isfinite(length) && period > 0.0 && length / period <= limits::k_max_pattern_repeats;
}

}  // namespace

std::optional<geom::BezPath> StrokeType::outline(const geom::BezPath& path, double weight, double tolerance) const {
  // 1. Wavy: one wave is 16 samples over max(4w, 2) points.
  if (std::holds_alternative<Wavy>(kind)) {
    // `fmax` ignores a NaN operand, so the period stays at least 2 whatever the weight. At weight
    // 1 a wave takes 4 points.
    if (!within_repeats(path, std::fmax(4.0 * weight, 2.0))) return std::nullopt;
    return geom::stroke_style::wavy(path, weight, tolerance);
  }
  // 2. Hashed: one mark every max(0.6w, 1) points.
  if (std::holds_alternative<Hashed>(kind)) {
    if (!within_repeats(path, std::fmax(0.6 * weight, 1.0))) return std::nullopt;
    return geom::stroke_style::hashed(path, weight, tolerance);
  }
  // 3. The banded kinds; each band offsets and strokes the whole path once.
  auto list = bands();
  // Solid, dashed and dotted strokes end here, as does a named style that has not been resolved.
  if (!list) return std::nullopt;
  if (list->size() > limits::k_max_stripe_bands) return std::nullopt;
  std::vector<geom::stroke_style::Band> geom_bands;
  geom_bands.reserve(list->size());
  for (const StripeBand& b : *list) geom_bands.push_back({b.start, b.width});
  return geom::stroke_style::stripes(path, geom_bands, weight, tolerance);
}

bool StrokeType::valid_dash_pattern(std::span<const double> values) {
  if (values.empty() || values.size() > limits::k_max_dash_values) return false;
  bool any_positive = false;
  for (double v : values) {
    // Zero is let through ahead of the range test, so {0, 3} is valid while {0, 0} fails for want
    // of a positive value.
    if (v == 0.0) continue;
    // Negated so that NaN is refused too.
    if (!(v >= 0.1 && v <= 10000.0)) return false;
    any_positive = true;
  }
  return any_positive;
}

bool StrokeType::expandable_dashes(std::span<const double> pattern, double length) {
  if (pattern.size() > limits::k_max_dash_values) return false;
  double sum = 0.0;
  for (double v : pattern) {
    if (!(v >= 0.0) || !std::isfinite(v)) return false;
    sum += v;
  }
  // An empty or all-zero pattern stops here, before the division. With {6, 3} the sum is 9, so 900
  // points make 100 repeats.
  if (!std::isfinite(length) || !(sum > 0.0)) return false;
  return length / sum <= limits::k_max_pattern_repeats;
}

// [SECTION] Fill and stroke

Fill Fill::of_swatch(std::string name) {
  Fill f;
  f.swatch = std::move(name);
  return f;
}

GradientAxis Fill::linear_axis(const geom::Rect& bounds) const {
  // 1. An explicit vector wins.
  if (gradient_vector) {
    const auto& v = *gradient_vector;
    return {{v[0], v[1]}, {v[2], v[3]}};
  }
  // 2. Through the centre at the angle, positive turning counter-clockwise on a y-down page.
  const double theta = gradient_angle.value_or(0.0) * k_degrees;
  const double w = bounds.width(), h = bounds.height();
  const geom::Point c = bounds.center();
  // 3. Half the box's extent along the axis; 4. a degenerate box still gets a short axis.
  double d = (w * std::abs(std::cos(theta)) + h * std::abs(std::sin(theta))) * 0.5;
  // Also catches a NaN extent. An empty box at the origin gets half-length 0.0005.
  if (!(d > 1e-9)) d = base::max_num(base::max_num(w, h), 0.001) * 0.5;
  // 5. The two ends.
  const double dx = std::cos(theta) * d, dy = std::sin(theta) * d;
  // The y signs are opposed because y grows downwards. For a 200 by 100 box at 90 degrees, d is 50
  // and the axis runs from the bottom edge's middle to the top's.
  return {{c.x - dx, c.y + dy}, {c.x + dx, c.y - dy}};
}

GradientEllipse Fill::radial_ellipse(const geom::Rect& bounds) const {
  const double w = bounds.width(), h = bounds.height();
  const bool sized = w > 1e-9 && h > 1e-9;
  const double aspect = sized ? h / w : 1.0;
  if (gradient_vector) {
    const auto& v = *gradient_vector;
    // Dividing the y distance by the aspect turns the ellipse into a circle, whose radius is then
    // rx. For a 200 by 100 box the aspect is 0.5; an end 30 across and 20 down gives hypot(30, 40)
    // = 50, so rx is 50 and ry 25.
    const double r = std::hypot(v[2] - v[0], (v[3] - v[1]) / aspect);
    return {{v[0], v[1]}, r, aspect * r};
  }
  if (sized) return {bounds.center(), w * 0.5, h * 0.5};
  // A flat box gets a circle on its longer side: 100 by 0 gives radius 50.
  const double r = base::max_num(base::max_num(w, h), 0.001) * 0.5;
  return {bounds.center(), r, r};
}

Stroke Stroke::none() {
  Stroke s;
  s.swatch = "[None]";
  return s;
}

// The weight is not carried over, so a stroke of weight 0 can yield a fill whose `is_none` is
// false; test the stroke's own `is_none` first.
Fill Stroke::as_fill() const {
  Fill f;
  f.swatch = swatch;
  f.tint = tint;
  f.gradient_angle = gradient_angle;
  f.gradient_vector = gradient_vector;
  f.overprint = overprint;
  return f;
}

double Stroke::extent() const {
  if (start == Arrowhead::none && end == Arrowhead::none) return weight;
  // The floor keeps room for arrowheads on hairlines: weight 0.25 reaches 2.75, not 1.375.
  return 5.5 * base::max_num(weight, 0.5);
}

// A Bézier curve is never longer than its control polygon, which makes the sum a bound. An empty
// path gives 0, and a non-finite total is refused by both repeat tests.
double path_length_bound(const geom::BezPath& path) {
  double total = 0.0;
  path.for_each_segment([&total](const geom::PathSeg& seg) {
    if (const auto* l = seg.as_line()) total += l->p0.distance(l->p1);
    else if (const auto* q = seg.as_quad()) total += q->p0.distance(q->p1) + q->p1.distance(q->p2);
    else if (const auto* c = seg.as_cubic())
      total += c->p0.distance(c->p1) + c->p1.distance(c->p2) + c->p2.distance(c->p3);
  });
  return total;
}

}  // namespace vt::doc
