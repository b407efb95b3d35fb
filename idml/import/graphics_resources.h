#pragma once
// The colour resources of a package's graphic part: colours, tints, stroke styles, inks, gradients
// and colour groups, read into the importer by `Importer::read_graphics`. The helpers here are the
// parts of that pass that need no importer.

#include <optional>
#include <string>
#include <string_view>

#include "color/color.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// A `Color` element's value by its `Space`: RGB of 0–255, LAB, else CMYK of percentages; none
/// with too few numbers or a component that is not finite.
[[nodiscard]] std::optional<color::Color> color_value_of(const xml::El& color);

/// The name of a tint that has none: "{base} {percent}%".
[[nodiscard]] std::string tint_name(std::string_view base, double percent);

}  // namespace vt::idml::import
