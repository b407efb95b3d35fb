/*
 * Gives each blend mode its stored name and its label from two tables indexed by the enum's value.
 * JSON uses the stored names in both directions, typed text is matched against the labels, and a
 * match's position is cast straight back to a mode.
 */
#include "color/blend.h"

#include <array>

#include "color/names_internal.h"

namespace vt::color {

namespace json = base::json;

namespace {

constexpr std::string_view k_stored[] = {
    "Normal",    "Darken",    "Multiply",   "ColorBurn", "Lighten", "Screen",     "ColorDodge", "Overlay",
    "SoftLight", "HardLight", "Difference", "Exclusion", "Hue",     "Saturation", "Color",      "Luminosity"};
constexpr std::string_view k_labels[] = {"Normal",     "Darken",     "Multiply",    "Color Burn",
                                         "Lighten",    "Screen",     "Color Dodge", "Overlay",
                                         "Soft Light", "Hard Light", "Difference",  "Exclusion",
                                         "Hue",        "Saturation", "Color",       "Luminosity"};
// The count is tied to luminosity, so a mode added before it without a name in both tables stops
// the build. Order goes unchecked: each entry must stand at its mode's value.
static_assert(std::size(k_stored) == static_cast<std::size_t>(BlendMode::luminosity) + 1);
static_assert(std::size(k_labels) == std::size(k_stored));

std::size_t index_of(BlendMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  VT_CHECK(i < std::size(k_stored), "blend mode outside its sixteen members");
  return i;
}

}  // namespace

std::string_view stored_name(BlendMode mode) {
  return k_stored[index_of(mode)];
}
std::string_view label(BlendMode mode) {
  return k_labels[index_of(mode)];
}

std::optional<BlendMode> parse_blend_mode(std::string_view text) {
  // "COLOR_BURN" and the label "Color Burn" both fold to "colorburn", found at position 3, which
  // is color_burn.
  const std::string wanted = detail::fold_name(text);
  for (std::size_t i = 0; i < std::size(k_labels); ++i)
    if (detail::fold_name(k_labels[i]) == wanted) return static_cast<BlendMode>(i);
  return std::nullopt;
}

void write_json(json::Out& o, const BlendMode& mode) {
  o.string(stored_name(mode));
}

json::Status read_json(const json::Value& v, BlendMode& out) {
  return detail::read_unit_enum(v, k_stored, out);
}

}  // namespace vt::color
