#pragma once
// designmap.xml, the package's root document: the Document element with the document-wide values,
// the references to every other part in their fixed places, and the document resources that live in
// it, each family written by its step in `designmap/resources.h`.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::item {
struct PageItem;
}
namespace vt::indd::model::style {
struct TocStyle;
}
namespace vt::indd::model::spread {
struct NamedGrid;
}

namespace vt::indd::idml {

struct Writer;

[[nodiscard]] std::string designmap(const Writer& w, std::string_view file_name);

/// Every page item the spread, master-spread and story parts write, each once, in no set order:
/// the spreads' items, the master spreads', those anchored in stories, and all their descendants.
[[nodiscard]] std::vector<const model::item::PageItem*> written_page_items(const Writer& w);
[[nodiscard]] std::set<std::uint32_t> written_items(const Writer& w);

/// A "Label" of one "KeyValuePair" per pair; nothing for no pairs.
void label(vt::idml::xml::Xml& x, std::span<const std::pair<std::string, std::string>> pairs);

/// "TOCStyle/" and the style's escaped IDML name ("$ID/" before a built-in one).
[[nodiscard]] std::string toc_style_ref(const model::style::TocStyle& s);
/// "NamedGrid/" and the grid's escaped IDML name.
[[nodiscard]] std::string named_grid_self(const model::spread::NamedGrid& g);

/// One style slot of a table-of-contents style entry as (type, value): the fallback text for uid 0,
/// nothing for a uid that is no text style of the document, else the style's reference ("string"
/// with the bare name of the two "[No … style]" styles).
[[nodiscard]] std::optional<std::pair<std::string, std::string>> toc_entry(const Writer& w, std::uint32_t uid,
                                                                            bool paragraph, std::string_view fallback);
/// "$ID/" and the text with backspace, tab, line feed, em space and em dash as "^y", "^t", "^n",
/// "^m" and "^_".
[[nodiscard]] std::string toc_separator(std::string_view text);

namespace on_master {
/// Whether one of `items` or their descendants is a text frame showing story `story`.
[[nodiscard]] bool has(std::span<const model::item::PageItem> items, std::uint32_t story);
}  // namespace on_master

}  // namespace vt::indd::idml
