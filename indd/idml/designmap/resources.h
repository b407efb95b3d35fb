#pragma once
// The document resources the designmap holds in its own text, one step per family, each writing at
// the current position of the designmap's writer.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::document {
struct Document;
struct IndexGroup;
}
namespace vt::indd::model::settings {
struct Language;
}
namespace vt::indd::model::cjk {
struct MojikumiSettings;
}

namespace vt::indd::idml {

struct Writer;

namespace families {

/// The languages by ascending uid, model order among equal ones.
void languages(const Writer& w, vt::idml::xml::Xml& x);
/// The vendor text of a language's hyphenation or spelling vendor; `list` holds the languages the
/// default vendor (code 0 without a name) serves.
[[nodiscard]] std::optional<std::string> vendor(const model::settings::Language& language, std::uint8_t kind,
                                                std::string_view name, std::span<const std::string_view> list);
/// The languages the default hyphenation and spelling vendors serve.
[[nodiscard]] std::span<const std::string_view> hyphenation_languages();
[[nodiscard]] std::span<const std::string_view> spelling_languages();

/// Every kinsoku table, then every mojikumi table, each kind in model order. A mojikumi table with
/// a class or priority past what the import reads back is left out with a warning.
void cjk_tables(const Writer& w, vt::idml::xml::Xml& x);
/// The mojikumi attributes and Properties of the open table element.
void custom_mojikumi(vt::idml::xml::Xml& x, const model::cjk::MojikumiSettings& settings);

/// The numbering lists (one default list when the document has none), the named grids and the
/// motion presets.
void lists_grids(const Writer& w, vt::idml::xml::Xml& x);

/// The cross-reference formats by ascending key, and the index when the document has one.
void xrefs_index(const Writer& w, vt::idml::xml::Xml& x);
/// The index sort options, each with its position as priority.
void sort_options(const Writer& w, vt::idml::xml::Xml& x);
/// The "HeaderType" of a sort option, or none.
[[nodiscard]] std::optional<std::string_view> index_header_type(std::string_view name, std::string_view header);
/// Index topics deeper than this are left out with a warning: the import's reader stops there.
inline constexpr std::size_t k_max_topic_depth = 100;
/// Each uid under which a topic is known, mapped to the topic's Self; a later topic of the same uid
/// wins. Topics past `k_max_topic_depth` are not written and not mapped.
[[nodiscard]] std::map<std::uint32_t, std::string> topic_refs(const model::document::Document& d);

/// The swatch panel's colour groups, the first the root; a member without a swatch reference is
/// skipped, still counted.
void color_groups(const Writer& w, vt::idml::xml::Xml& x);
/// The bullet definitions; one of an unknown character type or font is skipped, still counted.
void bullets(const Writer& w, vt::idml::xml::Xml& x);
/// The InCopy assignments, from the version's default element; none when the tables have none.
void assignments(const Writer& w, vt::idml::xml::Xml& x);
/// The articles; a member whose page item is not written is left out with a warning.
void articles(const Writer& w, vt::idml::xml::Xml& x);

/// The document's text variables by name, byte-wise, one per name, each with the settings child
/// its type and the model's values give.
void text_variables(const Writer& w, vt::idml::xml::Xml& x);

/// The uids of the text and paragraph destinations the stories write (writing them ahead).
[[nodiscard]] std::unordered_set<std::uint32_t> written_text_destinations(const Writer& w);
/// The page, URL and external-page destinations, the page-item sources, the hyperlinks whose source
/// (a page-item source or a text source the stories write) and destination the package holds, then
/// the bookmarks.
void hyperlinks(const Writer& w, vt::idml::xml::Xml& x);
/// Bookmarks nest at most this deep below a top-level one; deeper children are not written.
inline constexpr std::size_t k_max_bookmark_depth = 64;
/// The bookmark tree from the top-level order, each bookmark at most once; one whose destination is
/// not written is left out with its children.
void bookmarks(const Writer& w, vt::idml::xml::Xml& x, const std::unordered_set<std::uint32_t>& in_stories);

/// One of the document preference elements: written when the tables mark it present for the
/// version (three of them also past a version), from the model's values, the values derived from
/// the edition and version, and the tables' defaults beneath.
void preference_element(const Writer& w, vt::idml::xml::Xml& x, std::string_view name);
/// "ConditionalTextPreference", which comes before the Preferences.xml reference.
void preferences_before_resources(const Writer& w, vt::idml::xml::Xml& x);
/// The other ten, in their order.
void preferences_after_resources(const Writer& w, vt::idml::xml::Xml& x);

}  // namespace families
}  // namespace vt::indd::idml
