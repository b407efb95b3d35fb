#pragma once
// The styles part: the character, paragraph, cell, table and object styles of the document in
// their root groups, each with its based-on (and next) style and its settings, nested into style
// groups by the "/" of their names (a built-in name in brackets is never grouped), then every
// numbered list. The built-in styles every range, cell, table and item may name are written even
// when the document's lists lack them. The TOC style is not written yet.

#include <string>

#include "idml/export/context.h"

namespace vt::idml::exporter {

/// Resources/Styles.xml as finished XML; fonts the styles use are noted in `ex.fonts`.
[[nodiscard]] std::string styles_part(Ex& ex);

}  // namespace vt::idml::exporter
