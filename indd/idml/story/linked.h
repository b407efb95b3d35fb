#pragma once
// What a story placed from a Word, RTF or spreadsheet file remembers of its import, so that an
// update of the link repeats it: the import options as typed lists, and the style mappings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/idml/defaults.h"
#include "indd/idml/properties.h"
#include "indd/model/story_link.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::story_link {

/// `name` typed "list" holding one "ListItem" per item, typed by the item.
[[nodiscard]] values::Node typed_list(std::string_view name, std::span<const attrs::Item> items);
/// The Word items of values 0 to 18 (a twentieth value, which later records hold, is not
/// written); none when a code has no name or the record holds fewer than nineteen values.
[[nodiscard]] std::optional<std::vector<attrs::Item>> word_items(const model::story_link::WordOptions& options,
                                                                 std::uint32_t major);
/// None when the table kind has no name.
[[nodiscard]] std::optional<std::vector<attrs::Item>> excel_items(const model::story_link::ExcelOptions& options);
/// The name, followed by ":*" for a style group.
[[nodiscard]] std::string group(std::string_view name, bool is_group);
/// The import options as their property node; none, with a warning naming the story, when a code
/// has no name.
[[nodiscard]] std::optional<values::Node> import_options(const Writer& w, std::uint32_t story,
                                                         const model::story_link::ImportOptions& options);
/// "ParaStyleMapping" then "CharStyleMapping" elements of `owner` (the Self of the story or
/// document); a mapping of an unknown rule is left out with a warning, as is the count of the
/// table and cell style mappings the model does not keep.
void style_mappings(const Writer& w, vt::idml::xml::Xml& x, std::string_view owner,
                    const model::story_link::StyleMappings& mappings);

}  // namespace vt::indd::idml::story_link
