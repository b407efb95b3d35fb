#pragma once
// The paste_svg family: "edit.pasteSvg" turns SVG markup from another program's clipboard into
// page items: paths with their fills and strokes, groups as groups. Colours become unnamed
// swatches "R={} G={} B={}", reusing a swatch of the same value.
//
// The markup is outside input. It reaches the shape reader only through the image library's
// preflight (no network, no document type subset or entities, no XInclude, depth and event caps,
// 16 MiB), `href` is never fetched and images are left out. What comes out is checked too: art
// whose points, bounds or weights are not finite, or which would lie past ±100,000 pt once placed,
// is refused, so nothing unstorable reaches the document.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/paint.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/bezpath.h"
#include "images/svg_shapes.h"

namespace vt::engine {
class Session;
}  // namespace vt::engine

namespace vt::engine::cmd::paste_svg {

using Rgb = images::svg::Rgb;

/// Groups nested deeper than this are left out with everything in them.
inline constexpr int k_max_group_depth = 64;
/// Art placed past this far from the spread's origin, either way, is refused; "at" is held to it.
inline constexpr double k_max_extent = 100'000.0;

struct ArtFill {
  Rgb color{};
  double opacity = 1.0;
};

struct ArtStroke {
  Rgb color{};
  double opacity = 1.0;
  double weight = 1.0;
  /// Points; empty for a solid stroke.
  std::vector<double> dashes;
  double miter_limit = 4.0;
  doc::Cap cap = doc::Cap::butt;
  doc::Join join = doc::Join::miter;
};

struct Art;

struct ArtPath {
  /// Points, in the art's own placement.
  geom::BezPath path;
  std::optional<ArtFill> fill;
  std::optional<ArtStroke> stroke;
  double opacity = 1.0;
};

struct ArtGroup {
  std::vector<Art> children;
  double opacity = 1.0;
};

struct Art {
  std::variant<ArtPath, ArtGroup> kind;
};

/// What the conversion met and left out or changed.
struct Stats {
  std::size_t gradients = 0;
  std::size_t images = 0;
  std::size_t mixed_opacity = 0;
  bool too_deep = false;
};

/// The 1 declaration, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// The clipboard text is SVG markup: its first 4096 bytes, less a byte-order mark and leading white
/// space, start with "<" and hold "<svg".
[[nodiscard]] bool is_svg_markup(std::string_view text);

/// x to four decimal places, halves away from zero.
[[nodiscard]] double round(double x);

/// The group's children at depth `depth` as art, SVG user units taken as CSS pixels (0.75 pt).
[[nodiscard]] std::vector<Art> convert(const images::svg::Group& group, int depth, Stats& stats);

/// The union of the exact bounds of every path's curves (stroke widths not included); none
/// without a path that has a segment.
[[nodiscard]] std::optional<geom::Rect> bounds(std::span<const Art> art);

/// Every point, weight and dash length of the art is finite.
[[nodiscard]] bool is_finite(std::span<const Art> art);

/// The name of a swatch of the colour: the first plain RGB swatch of exactly that value, else a new
/// unnamed, hidden swatch "R={} G={} B={}" made unique by " 2", " 3", … and appended.
[[nodiscard]] std::string swatch_for(doc::Document& d, Rgb color);

/// The items of the art on `layer`, moved by `move`; members take their ids before their group.
/// Groups left without members and paths without subpaths are dropped.
[[nodiscard]] std::vector<doc::Item> build(doc::Document& d, std::span<const Art> art, doc::LayerId layer,
                                           geom::Vec2 move);

/// "edit.pasteSvg" → {"ids", "warnings"}.
[[nodiscard]] CmdResult paste_svg(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::paste_svg
