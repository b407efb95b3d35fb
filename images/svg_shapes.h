#pragma once
// SVG as a tree of drawable shapes, for turning other programs' vector art into page items: nested
// groups with their opacity, paths (visibility, segments, absolute transform, fill and stroke),
// images and text. Only a document `svg_preflight` passes is parsed (no network, no document type
// subset, no XInclude, bounded depth and events, 16 MiB), so what the tree reader meets is bounded
// before it starts; on top of that the elements visited, `use` expansions included, and the path
// segments made are capped (`SvgShapeLimits`). No reference leaves the document: `href` is
// followed only to an element of the same document ("#id"), never fetched.
//
// What is read: svg, g, a, switch (as groups), path, rect (rounded too), circle, ellipse, line,
// polyline, polygon, use of an element in the document, image (kept as a node, never loaded) and
// text (its glyph outlines); presentation attributes and the "style" attribute for
// fill, stroke, their opacities, stroke width, dashes, miter limit, cap and join, opacity,
// visibility, display and color; transforms; the outer viewBox. Paints are colours, gradients
// (with their stops, following "href" between gradients) and patterns. Style sheets, clipping,
// masks, filters and markers are not read.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"

namespace vt::images::svg {

using Rgb = std::array<std::uint8_t, 3>;

struct Paint {
  enum class Kind : std::uint8_t { color, linear_gradient, radial_gradient, pattern };
  Kind kind = Kind::color;
  /// The colour, or a gradient's first stop colour.
  Rgb color{0, 0, 0};
  /// A gradient's stop count.
  std::size_t stops = 0;
  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Fill {
  Paint paint;
  double opacity = 1.0;
  friend bool operator==(const Fill&, const Fill&) = default;
};

enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, miter_clip, round, bevel };

struct Stroke {
  Paint paint;
  double opacity = 1.0;
  double width = 1.0;
  /// In user units; none for a solid stroke.
  std::optional<std::vector<double>> dasharray;
  double miterlimit = 4.0;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Path {
  bool visible = true;
  /// In the element's user units.
  geom::BezPath segments;
  /// From user units to the document's CSS pixels, the outer viewBox included.
  geom::Affine transform;
  std::optional<Fill> fill;
  std::optional<Stroke> stroke;
};

struct Node;

struct Group {
  double opacity = 1.0;
  std::vector<Node> children;
};

/// An image element, left as it is: its data is never decoded here.
struct Image {};

/// A text element as the outlines of its glyphs: one path of all its characters on one line from its
/// x and y (font family, size, weight, style and anchor read; positions of spans are not), in the
/// face the font database gives for them.
struct Text {
  Group outlines;
};

struct Node {
  std::variant<Group, Path, Image, Text> kind;
};

struct Tree {
  /// The document size in CSS pixels.
  double width = 0.0;
  double height = 0.0;
  Group root;
};

struct ShapeLimits {
  /// Elements visited, each `use` expansion counted again.
  std::size_t elements = 200'000;
  /// Path segments made, over the whole document.
  std::size_t segments = 1'000'000;
};

/// The shapes of an SVG document (SVGZ inflated first); none when it fails the preflight, is not
/// well-formed XML with an outer svg element, or passes a limit.
[[nodiscard]] std::optional<Tree> shape_tree(std::span<const std::uint8_t> data, const ShapeLimits& limits = {});

/// The segments of path data ("M 0 0 L 10 10 z"); reading stops at the first error, keeping what
/// came before it, as SVG renderers do. False when the cap on segments was reached.
bool parse_path_data(std::string_view d, geom::BezPath& out, std::size_t& segment_budget);

}  // namespace vt::images::svg
