#pragma once
// The two preference elements built from their own option records: "FootnoteOption" and the
// attributes of "IndexOptions", each with the fixed values of a document that stores none.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/idml/defaults.h"
#include "indd/model/note_options.h"

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::resources {

/// The whole element, its numbering and rule properties under one "Properties" child.
[[nodiscard]] values::Node footnote_option(const Writer& w, const model::prefs::FootnoteOptions* options);
/// The Self of the first style of that kind and exactly that name outside every style group, in
/// uid order; else the kind's "[No … style]".
[[nodiscard]] std::string index_style(const Writer& w, const model::prefs::Flagged& name, bool paragraph);
[[nodiscard]] std::vector<std::pair<std::string, std::string>> index_options(const Writer& w,
                                                                             const model::prefs::IndexOptions* options);

}  // namespace vt::indd::idml::resources
