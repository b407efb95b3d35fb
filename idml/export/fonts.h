#pragma once
// The fonts part: the composite fonts of the style sheets, then every family and style the parts
// written before it named. A font is described by its names only; nothing is looked up, so a
// package written here names the fonts of the document whether this machine has them or not.

#include <string>
#include <vector>

#include "doc/composite_font.h"
#include "idml/export/context.h"

namespace vt::idml::exporter {

/// The `Self` of each composite font by position (`first_named_selfs` of "CompositeFont/"): text
/// names the first font of a name by "CompositeFont/" and its escaped name.
[[nodiscard]] std::vector<std::string> composite_font_selfs(const std::vector<doc::CompositeFont>& fonts);

/// Resources/Fonts.xml's finished text. Each composite-font entry's family and style join the
/// font table first, so a family only a composite font names is listed too.
[[nodiscard]] std::string fonts_part(Ex& ex);

}  // namespace vt::idml::exporter
