#pragma once
// Character formatting as IDML attributes and properties, for text ranges and character styles
// alike. The writer walks the import's own rows (`import::char_rows`), so that every attribute the
// import reads has its written form here and the two cannot drift apart. Only what the record sets
// is written; unset, automatic and a value are three different outputs.

#include <vector>

#include "doc/char_attrs.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// Writes every attribute `attrs` sets onto `element` and appends its property elements to
/// `props`; plain font families are noted in `ex.fonts`.
void char_attrs(Ex& ex, xml::El& element, std::vector<xml::El>& props, const doc::CharAttrs& attrs);

/// Records the family with the style in the font table.
void note_font(Ex& ex, const std::string& family, const std::string& style);

}  // namespace vt::idml::exporter
