#pragma once
// The sixteen ways a page item's colours combine with what lies beneath. How each composites is the
// renderer's and the PDF writer's business; this fixes the set, its order (the darkening group
// before the lightening group, which is also the order `parse_blend_mode` searches) and the names.
//
// Stored form: the capitalised name ("Normal", "ColorBurn") as a JSON string, case-sensitive; a
// one-key object {"ColorBurn": null} reads the same. No aliases: forgiving spellings are the
// business of `parse_blend_mode`.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::color {

enum class BlendMode : std::uint8_t {
  normal,
  darken,
  multiply,
  color_burn,
  lighten,
  screen,
  color_dodge,
  overlay,
  soft_light,
  hard_light,
  difference,
  exclusion,
  hue,
  saturation,
  color,
  luminosity,
};

/// "ColorBurn": the stored name, also the mode's diagnostic text.
[[nodiscard]] std::string_view stored_name(BlendMode mode);
/// "Color Burn".
[[nodiscard]] std::string_view label(BlendMode mode);
/// The first mode whose label matches `text` once ASCII case, spaces, hyphens and underscores are
/// disregarded ("color-burn", "COLOR_BURN"); nothing when none does.
[[nodiscard]] std::optional<BlendMode> parse_blend_mode(std::string_view text);

void write_json(base::json::Out&, const BlendMode&);
base::json::Status read_json(const base::json::Value&, BlendMode&);

}  // namespace vt::color
