#pragma once
// The paint of page items, text, cells and rules: a `Fill` for an interior and a `Stroke` for an
// outline. Neither holds a colour: both name a document swatch (a colour, tint or gradient) and
// scale it by a tint, "[None]" meaning no paint; a name no swatch carries paints nothing. The
// gradient fields are used only when the named swatch is a gradient.
//
// Readers store what they read without judging it (a negative tint or weight stays as read);
// drawing-side tests (`Stroke::is_none`, the dash tests, the outline caps) decide what is drawn.
// None of the operations here fails.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/block.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::doc {

enum class StrokeAlign : std::uint8_t { center, inside, outside };
enum class Cap : std::uint8_t { butt, round, projecting };
enum class Join : std::uint8_t { miter, round, bevel };
enum class Arrowhead : std::uint8_t {
  none,
  simple_wide,
  simple,
  triangle,
  triangle_wide,
  barbed,
  curved,
  circle,
  circle_solid,
  square,
  square_solid,
  bar,
};

std::span<const base::EnumName<StrokeAlign>> enum_names(StrokeAlign);
std::span<const base::EnumName<Cap>> enum_names(Cap);
std::span<const base::EnumName<Join>> enum_names(Join);
std::span<const base::EnumName<Arrowhead>> enum_names(Arrowhead);

/// "None", "Simple - Wide", ... "Bar".
[[nodiscard]] std::string_view label(Arrowhead);

/// Explicit gradient geometry in the item's own coordinates: start x, start y, end x, end y of a
/// linear axis, or the centre and a point on the ellipse of a radial gradient.
using GradientVector = std::array<double, 4>;

struct GradientAxis {
  geom::Point start;
  geom::Point end;
  friend bool operator==(const GradientAxis&, const GradientAxis&) = default;
};

struct GradientEllipse {
  geom::Point center;
  double rx = 0.0;
  double ry = 0.0;
  friend bool operator==(const GradientEllipse&, const GradientEllipse&) = default;
};

/// One band of a striped stroke: fractions of the weight across the stroke from one edge.
struct StripeBand {
  double start = 0.0;
  double width = 0.0;
  friend bool operator==(const StripeBand&, const StripeBand&) = default;
};

/// The kind of line a stroke draws. Only "dashed", "stripes" and "style" carry data.
struct StrokeType {
  struct Solid {
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Dashed {
    /// Dash and gap lengths in points, alternating, beginning with a dash.
    std::vector<double> pattern;
    friend bool operator==(const Dashed&, const Dashed&) = default;
  };
  struct Dotted {
    friend bool operator==(const Dotted&, const Dotted&) = default;
  };
  struct ThickThin {
    friend bool operator==(const ThickThin&, const ThickThin&) = default;
  };
  struct ThinThick {
    friend bool operator==(const ThinThick&, const ThinThick&) = default;
  };
  struct ThinThin {
    friend bool operator==(const ThinThin&, const ThinThin&) = default;
  };
  struct ThickThick {
    friend bool operator==(const ThickThick&, const ThickThick&) = default;
  };
  struct ThinThickThin {
    friend bool operator==(const ThinThickThin&, const ThinThickThin&) = default;
  };
  struct ThickThinThick {
    friend bool operator==(const ThickThinThick&, const ThickThinThick&) = default;
  };
  struct Wavy {
    friend bool operator==(const Wavy&, const Wavy&) = default;
  };
  struct Hashed {
    friend bool operator==(const Hashed&, const Hashed&) = default;
  };
  struct Stripes {
    std::vector<StripeBand> bands;
    friend bool operator==(const Stripes&, const Stripes&) = default;
  };
  /// A document stroke style by name, resolved by `Document::stroke_kind` before drawing.
  struct Style {
    std::string name;
    friend bool operator==(const Style&, const Style&) = default;
  };
  using Kind = std::variant<Solid, Dashed, Dotted, ThickThin, ThinThick, ThinThin, ThickThick, ThinThickThin,
                            ThickThinThick, Wavy, Hashed, Stripes, Style>;

  Kind kind;

  /// "Solid", "Dashed", ... "Straight Hash", "Stripes", "Custom".
  [[nodiscard]] std::string_view label() const;
  /// The bands of the banded kinds (the six fixed ones and "stripes", whose list may be empty);
  /// none for every other kind.
  [[nodiscard]] std::optional<std::vector<StripeBand>> bands() const;
  /// The filled outline of a wavy, hashed or banded stroke along `path`; none for the kinds
  /// stroked as plain lines, and also past the caps of doc/limits.h (more than 20000 waves or hash
  /// marks over `path_length_bound`, more than 64 stripe bands): such a stroke is drawn as a plain
  /// line, as too fine a dash pattern is.
  [[nodiscard]] std::optional<geom::BezPath> outline(const geom::BezPath& path, double weight,
                                                     double tolerance) const;

  /// For dash patterns from outside: 1 to 64 values, each 0 or within [0.1, 10000], one above 0.
  [[nodiscard]] static bool valid_dash_pattern(std::span<const double> values);
  /// Whether drawing may expand `pattern` along a path of `length`: at most 64 values, each 0 or
  /// positive and finite, a positive sum, a finite length and at most 20000 repeats.
  [[nodiscard]] static bool expandable_dashes(std::span<const double> pattern, double length);

  friend bool operator==(const StrokeType&, const StrokeType&) = default;
};

/// A named stroke style of the document.
struct StrokeStyleDef {
  std::string name;
  StrokeType kind;
  friend bool operator==(const StrokeStyleDef&, const StrokeStyleDef&) = default;
};

/// A default-constructed fill paints nothing.
struct Fill {
  std::string swatch = "[None]";
  float tint = 1.0f;
  /// Degrees; absent counts as 0 (left to right).
  std::optional<double> gradient_angle;
  /// Replaces the angle when present. A block: seldom set, and a fill is copied with every item.
  OptionalBlock<GradientVector> gradient_vector;
  bool overprint = false;

  [[nodiscard]] static Fill none() { return {}; }
  /// A fill of `name` at full tint (not `swatch`, which is the field holding that name).
  [[nodiscard]] static Fill of_swatch(std::string name);
  /// Exactly when the swatch is "[None]"; the tint plays no part.
  [[nodiscard]] bool is_none() const { return swatch == "[None]"; }
  /// A linear gradient's axis over `bounds` (the painted path's box in the item's coordinates):
  /// the vector when present, else through the centre at the angle, as long as the box's extent
  /// along it (0.001 at least for a degenerate box); positive angles turn the axis upwards.
  [[nodiscard]] GradientAxis linear_axis(const geom::Rect& bounds) const;
  /// A radial gradient's ellipse over `bounds`: centred on the vector's start with the box's
  /// aspect and passing through its end, else inscribed in the box. The angle plays no part.
  [[nodiscard]] GradientEllipse radial_ellipse(const geom::Rect& bounds) const;

  friend bool operator==(const Fill&, const Fill&) = default;
};

/// A default-constructed stroke is black, 1 point, solid and centred (`Stroke::none` has
/// "[None]" instead).
struct Stroke {
  std::string swatch = "[Black]";
  float tint = 1.0f;
  double weight = 1.0;
  StrokeType kind;
  StrokeAlign align = StrokeAlign::center;
  Cap cap = Cap::butt;
  Join join = Join::miter;
  double miter_limit = 4.0;
  Arrowhead start = Arrowhead::none;
  Arrowhead end = Arrowhead::none;
  /// The paint between dashes, dots and bands of a non-solid kind.
  std::string gap_swatch = "[None]";
  float gap_tint = 1.0f;
  bool overprint = false;
  bool gap_overprint = false;
  std::optional<double> gradient_angle;
  OptionalBlock<GradientVector> gradient_vector;

  [[nodiscard]] static Stroke none();
  /// When the weight is not above 0 (NaN included) or the swatch is "[None]".
  [[nodiscard]] bool is_none() const { return !(weight > 0.0) || swatch == "[None]"; }
  /// The stroke's swatch, tint, gradient fields and overprint as a fill (no gap paint).
  [[nodiscard]] Fill as_fill() const;
  /// How far the paint may reach from the path: the weight itself without arrowheads (returned as
  /// it is, even negative), else 5.5 × max(weight, 0.5), a NaN weight counting as 0.5.
  [[nodiscard]] double extent() const;

  friend bool operator==(const Stroke&, const Stroke&) = default;
};

/// An upper bound of the path's length: the sum of its segments' control-polygon lengths, a close
/// counting as a line back to its subpath's start. No arc length is evaluated.
[[nodiscard]] double path_length_bound(const geom::BezPath& path);

// Stored forms. A stroke type is an object tagged by "kind" ({"kind": "dashed", "pattern": [6.0,
// 3.0]}); a band is [start, width]; the enumerations are bare strings.
void write_json(base::json::Out&, const StripeBand&);
base::json::Status read_json(const base::json::Value&, StripeBand&);
void write_json(base::json::Out&, const StrokeType&);
base::json::Status read_json(const base::json::Value&, StrokeType&);
void write_json(base::json::Out&, const StrokeStyleDef&);
base::json::Status read_json(const base::json::Value&, StrokeStyleDef&);
void write_json(base::json::Out&, const Fill&);
base::json::Status read_json(const base::json::Value&, Fill&);
void write_json(base::json::Out&, const Stroke&);
base::json::Status read_json(const base::json::Value&, Stroke&);

}  // namespace vt::doc
