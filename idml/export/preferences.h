#pragma once
// The preferences part: the document settings IDML keeps as preference objects (page size, bleed
// and slug, units and ruler origin, grids, pasteboard, footnote options, blending space, EPUB
// split, superscript and subscript) and the margins of the first parent page.

#include <string>

#include "idml/export/context.h"

namespace vt::idml::exporter {

/// Resources/Preferences.xml's finished text.
[[nodiscard]] std::string preferences_part(Ex& ex);

}  // namespace vt::idml::exporter
