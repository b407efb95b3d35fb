#pragma once
// The arithmetic of transparency composition on subtractive ink tints: 0 is no ink, 1 full ink,
// one value per ink of the page's ink set in id order, the process inks first. Nothing is turned
// into RGB; the non-separable blend modes read the first three tints as complemented RGB for one
// formula, and Black and the spots follow their own rules. Every tint and opacity passes `unit`,
// the one clamp (non-finite values count as 0). Computed in 32-bit floats.
//
// Blend codes are the PDF interpreter's (0 Normal … 15 Luminosity), which differ from the stored
// order of `color::BlendMode`: `pdf_blend_code` and `blend_mode_of` are the one mapping.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "color/blend.h"
#include "prepress/flatten/display.h"

namespace vt::prepress::flatten::compose {

namespace blend_code {
inline constexpr std::uint8_t normal = 0, multiply = 1, screen = 2, overlay = 3, darken = 4, lighten = 5,
                              color_dodge = 6, color_burn = 7, hard_light = 8, soft_light = 9, difference = 10,
                              exclusion = 11, hue = 12, saturation = 13, color = 14, luminosity = 15;
}  // namespace blend_code

/// The interpreter's code of a document blend mode.
[[nodiscard]] std::uint8_t pdf_blend_code(color::BlendMode mode);
/// The document blend mode of an interpreter code; none past 15.
[[nodiscard]] std::optional<color::BlendMode> blend_mode_of(std::uint8_t code);

/// A colour with alpha.
struct Px {
  std::vector<float> values;
  float alpha = 0;
  /// The inks some colour composited here names; empty: none. A blend never puts ink on a plate
  /// no object paints (Difference of two empty tints would give a full one).
  std::vector<bool> named = {};
};

/// The value limited to 0..1; NaN and infinities give 0.
[[nodiscard]] float unit(float v);

using SeparableFn = float (*)(float b, float s);
/// The function of a separable mode (codes 1 to 11) on additive values: b backdrop, s source;
/// null for the other codes.
[[nodiscard]] SeparableFn separable(std::uint8_t code);
[[nodiscard]] float screen(float b, float s);
[[nodiscard]] float hard_light(float b, float s);

using Rgb = std::array<float, 3>;
[[nodiscard]] float lum(const Rgb& c);
[[nodiscard]] float sat(const Rgb& c);
[[nodiscard]] Rgb set_sat(const Rgb& c, float s);
[[nodiscard]] Rgb set_lum(const Rgb& c, float l);
/// `c` brought into 0..1 around its luminosity `l`, with `n` and `x` its smallest and largest
/// components.
[[nodiscard]] Rgb clip_color(const Rgb& c, float l, float n, float x);

/// The blend of tints `cb` (backdrop) and `cs` (source) under `code`: Normal and unknown codes
/// give `cs`; separable modes work on complements per ink; non-separable ones blend the first
/// three tints as RGB, take Black from the source for Luminosity and from the backdrop otherwise,
/// and leave the spots Normal.
[[nodiscard]] std::vector<float> blend(std::span<const float> cb, std::span<const float> cs, std::uint8_t code);

/// `cs` with alpha `as` over `backdrop` under blend `code`. With `painted`, inks not painted keep
/// the backdrop's values exactly.
[[nodiscard]] Px composite(float as, const Px& backdrop, std::span<const float> cs,
                           const std::vector<bool>* painted, std::uint8_t code);

/// The flat colour of one shape.
struct Source {
  std::vector<float> values;  ///< one tint per ink
  /// Absent: the shape knocks out every ink. Present (it overprints): the inks it paints.
  std::optional<std::vector<bool>> painted;
  InkColor color;  ///< the item's own colour, reused when composition leaves it unchanged
  OverprintFlags overprint;
  /// The inks its colour names (all for All); empty: every ink.
  std::vector<bool> named = {};
};

struct GroupNode;
struct Leaf {
  std::size_t shape = 0;
};

/// One node of a group's composition tree: a shape, or a group of nodes.
struct Node;

struct GroupNode {
  std::vector<Node> children;  ///< the visible children in paint order
  std::size_t start = 0;  ///< the first shape created inside the group
  std::size_t end = 0;  ///< one past the last
  float opacity = 1;  ///< through `unit`
  bool isolated = false;
  bool knockout = false;
  /// No soft mask, neither flag, opacity 1, blend Normal: draws as its children would.
  bool plain = true;
  std::uint8_t blend_mode = 0;

  /// The children, plain child groups replaced by their own elements.
  [[nodiscard]] std::vector<Node> elements() &&;
};

struct Node : std::variant<Leaf, GroupNode> {
  using variant::variant;
};

/// Composes the nodes of one group over one region, whose stack `covers` is (ascending shape
/// indices). `sources` has one entry per shape of the group.
struct Composer {
  std::span<const std::size_t> covers;
  std::span<const std::optional<Source>> sources;

  [[nodiscard]] bool covered(const Node& node) const;
  /// The node's coverage of the region, 0..1.
  [[nodiscard]] float alpha(const Node& node) const;
  /// The group's coverage before its opacity.
  [[nodiscard]] float group_alpha(const GroupNode& group) const;
  /// The colour after painting `node` over `backdrop`.
  [[nodiscard]] Px draw(const Node& node, Px backdrop) const;
};

}  // namespace vt::prepress::flatten::compose
