#pragma once
// How an item's settings elements combine with those of its object style chain: one element laid
// over another, the effects a style's category switches off, and the light angle of a shadow.

#include <array>
#include <optional>
#include <string_view>

#include "doc/effects.h"
#include "geom/corners.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// Nesting below which `overlay` merges child by child; deeper, the other element replaces the base.
inline constexpr int k_max_overlay_depth = 32;

/// `other` merged into `base`: its attributes and properties win over the base's, its children are
/// merged into the base's children of the same local name at the same position among them.
void overlay(xml::El& base, const xml::El& other, int depth = 0);
/// The enable attribute of an effect settings element ("DropShadowSetting" → "EnableDropShadow").
[[nodiscard]] std::optional<std::string_view> effect_flag(std::string_view local_name);
/// A `GradientFeatherSetting`: angle, the first and last usable stops' opacities, radial or linear,
/// and the gradient line when `GradientStart` and a positive `Length` give one.
[[nodiscard]] doc::GradientFeather gradient_feather_in(const xml::El& setting);
/// The four corners (top left, top right, bottom right, bottom left) of a paragraph's border or
/// shading box from `{prefix}{TopLeft…}CornerOption` and `…CornerRadius`: a missing shape is none, a
/// missing radius 12, a negative one 0; none when no corner has a shape or a finite radius.
[[nodiscard]] std::optional<std::array<geom::Corner, 4>> corners(const xml::El& element, std::string_view prefix);
/// The light angle of a shadow offset: 135 for none, else atan2(y, −x) in degrees within [0, 360).
[[nodiscard]] double names_angle(double x, double y);

}  // namespace vt::idml::import
