#pragma once
// Paragraph formatting as IDML attributes and properties, for paragraph ranges and paragraph
// styles alike. The writer walks the import's own rows (`import::para_rows` and the list rows), so
// that an attribute has one written form on both sides. Only what the record sets is written.
// Rows without a writer yet: nested, line and GREP styles.

#include <string_view>
#include <vector>

#include "doc/para_attrs.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The IDML names of the rows `attrs` sets that have no writer yet, appended to `names` where not
/// among them already, in the import's row order.
void unwritten_para_attrs(const doc::ParaAttrs& attrs, std::vector<std::string_view>& names);

/// Writes every set attribute of `attrs` that has a writer onto `element`, appending property
/// elements to `props`.
void para_attrs(Ex& ex, xml::El& element, std::vector<xml::El>& props, const doc::ParaAttrs& attrs);

}  // namespace vt::idml::exporter
