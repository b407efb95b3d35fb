#pragma once
// The graphic part: the document's colours with the process and spot inks, tints, gradients and
// their stop colours, the colour groups and the stroke styles, each under the `Self` the swatch
// and stroke-style tables of `Ex` gave it, so that what the other parts name is here.

#include <string>
#include <string_view>

#include "color/color.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

struct ColorFlags {
  bool editable = true, removable = true, visible = true;
};

/// `Color` with its model, space and value, override and name.
[[nodiscard]] xml::El color_el(std::string_view self, std::string_view model, const color::Color& color,
                               std::string_view override_name, std::string_view name, ColorFlags flags);

/// Resources/Graphic.xml's finished text.
[[nodiscard]] std::string graphic_part(Ex& ex);

}  // namespace vt::idml::exporter
