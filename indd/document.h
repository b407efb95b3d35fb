#pragma once
// The root of the INDD model and its assembly (`Reader::document`): the root's lists, the class
// objects and every later decoder in a fixed order, each failure either fatal or left out with a
// warning. Also the helpers several decoders share: the anchored-story walk, the string scans
// (each bounded to `k_scan_budget` bytes examined) and percent decoding.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/model/animation.h"
#include "indd/model/cjk.h"
#include "indd/model/color.h"
#include "indd/model/font.h"
#include "indd/model/hyperlink.h"
#include "indd/model/index.h"
#include "indd/model/prefs.h"
#include "indd/model/settings.h"
#include "indd/model/spread.h"
#include "indd/model/story.h"
#include "indd/model/story_link.h"
#include "indd/model/style.h"
#include "indd/model/variable.h"
#include "indd/model/xref.h"
#include "indd/reader.h"
#include "indd/record.h"

namespace vt::indd::model::xmp {
struct XmpDate {
  std::int64_t utc = 0;     ///< seconds since 1970-01-01T00:00:00 UTC
  std::int64_t offset = 0;  ///< the zone written with the date, seconds east of UTC
  friend bool operator==(const XmpDate&, const XmpDate&) = default;
};
}  // namespace vt::indd::model::xmp

namespace vt::indd::model::document {

/// A named, ordered set of page items for export.
struct Article {
  std::string name;
  std::vector<std::uint32_t> members;
  std::uint32_t uid = 0;
  friend bool operator==(const Article&, const Article&) = default;
};

/// A tint with its reference text and display name.
struct NamedTint {
  color::Tint tint;
  std::string reference;
  std::string name;
};

/// An index sort group: its name, whether the index includes it, and the name of its selected item.
struct IndexGroup {
  std::string name;
  bool include = false;
  std::optional<std::string> header_type{};
  friend bool operator==(const IndexGroup&, const IndexGroup&) = default;
};

/// A composite font as the class objects store it, before its entries are attached.
struct StoredCompositeFont {
  std::uint32_t uid = 0;
  object::Name name;
  std::vector<std::uint32_t> entries;
};

struct XmlTag {
  std::string name;
  std::optional<reader::Rgb> color;
};

/// What the class-object dispatcher collects.
struct ClassObjects {
  std::vector<color::Color> colors;
  std::vector<color::Tint> tints;
  std::vector<color::MixedInk> mixed_inks;
  std::vector<color::Gradient> gradients;
  std::vector<color::Ink> inks;
  std::map<std::uint32_t, color::ColorGroup> color_groups;
  std::vector<settings::Language> languages;
  std::vector<variable::TextVariable> text_variables;
  std::vector<hyperlink::Hyperlink> hyperlinks;
  std::vector<hyperlink::PageItemSource> page_item_sources;
  std::vector<hyperlink::Destination> destinations;
  std::vector<StoredCompositeFont> composite_fonts;
  std::map<std::uint32_t, cjk::CompositeFontEntry> composite_font_entries;
  std::vector<cjk::CjkTable> cjk_tables;
  std::vector<XmlTag> xml_tags;
  std::map<std::uint32_t, std::string> xml_tag_names;
  std::map<std::uint32_t, style::Style> styles;
  std::map<std::uint32_t, std::string> swatch_refs;
  std::map<std::uint32_t, font::FontFamily> fonts;
  std::map<std::uint32_t, std::string> language_names;
  std::map<std::uint32_t, style::StyleGroup> style_groups;
  std::map<std::uint32_t, style::ObjectStyle> object_styles;
  std::map<std::uint32_t, table::TableStyle> table_styles;
  std::map<std::uint32_t, table::TableStyle> cell_styles;
  std::map<std::uint32_t, table::StyleValues> table_style_values;
  std::map<std::uint32_t, table::StyleValues> cell_style_values;
  std::map<std::uint32_t, hyperlink::TextSource> text_sources;
  std::map<std::uint32_t, hyperlink::Bookmark> bookmarks;
  std::map<std::uint32_t, xref::CrossReferenceFormat> xref_formats;
};

struct CompositeFont {
  std::uint32_t uid = 0;
  object::Name name;
  std::vector<cjk::CompositeFontEntry> entries;
};

struct XmlStructure {
  std::optional<story::Story> backing_story;
  std::map<xml::Key, story::XmlElement> elements;
};

struct Document {
  prefs::Prefs prefs;
  XmlStructure xml;
  std::vector<spread::Layer> layers;
  std::vector<std::pair<std::uint8_t, std::string>> users;
  std::vector<std::pair<std::string, std::string>> label;
  std::vector<settings::NumberingList> numbering_lists;
  std::vector<IndexGroup> index_groups;
  std::vector<settings::AxialShade> axial_shades;
  std::vector<std::uint32_t> assignments;
  std::vector<Article> articles;
  std::vector<spread::NamedGrid> named_grids;
  std::vector<animation::MotionPreset> motion_presets;
  std::vector<spread::Spread> spreads;
  std::vector<spread::Spread> master_spreads;
  std::vector<story::Story> stories;
  std::vector<style::TocStyle> toc_styles;
  std::vector<style::StrokeStyle> stroke_styles;
  std::vector<color::Color> colors;
  std::vector<color::MixedInk> mixed_inks;
  std::vector<NamedTint> tints;
  std::vector<color::Gradient> gradients;
  std::vector<settings::Language> languages;
  std::vector<spread::Section> sections;
  std::vector<variable::TextVariable> text_variables;
  std::vector<hyperlink::Hyperlink> hyperlinks;
  std::vector<hyperlink::PageItemSource> page_item_sources;
  std::vector<hyperlink::Destination> destinations;
  std::vector<std::uint32_t> bookmark_order;
  std::vector<std::string> warnings;
  std::vector<CompositeFont> composite_fonts;
  std::vector<cjk::CjkTable> cjk_tables;
  std::vector<color::Ink> inks;
  std::vector<color::ColorGroup> color_groups;
  std::vector<settings::Bullet> bullets;
  std::vector<XmlTag> xml_tags;
  std::vector<xmp::XmpDate> xmp_dates;
  story_link::StyleMappings style_mappings;
  std::optional<index::Index> index;
  std::optional<std::string> assignment_string;
  std::optional<std::string> black_name;
  std::optional<settings::ConstantShade> constant_shade;
  std::optional<std::uint32_t> active_layer;
  std::optional<std::uint32_t> writer_patch;
  std::optional<std::uint32_t> writer_build;
  std::optional<settings::DocumentPreferences> document_preferences;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::map<std::uint32_t, style::Style> styles;
  std::map<std::uint32_t, std::string> swatch_refs;
  std::map<std::uint32_t, font::FontFamily> fonts;
  std::map<std::uint32_t, std::string> language_names;
  std::map<std::uint32_t, style::StyleGroup> style_groups;
  std::map<std::uint32_t, style::ObjectStyle> object_styles;
  std::map<std::uint32_t, table::TableStyle> table_styles;
  std::map<std::uint32_t, table::TableStyle> cell_styles;
  std::map<std::uint32_t, table::StyleValues> table_style_values;
  std::map<std::uint32_t, table::StyleValues> cell_style_values;
  std::map<std::uint32_t, hyperlink::TextSource> text_sources;
  std::map<std::uint32_t, hyperlink::Bookmark> bookmarks;
  std::map<std::uint32_t, xref::CrossReferenceFormat> xref_formats;
  std::map<std::uint32_t, std::uint32_t> link_source_ids;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> writer_version;
  std::optional<std::uint16_t> writer_value;
  std::optional<std::uint16_t> writer_platform;
  std::optional<std::uint8_t> users_script;

  /// Dates and the black colorant's name from the XMP packet; may rename the black's tints.
  void read_xmp(std::span<const std::uint8_t> packet);
};

/// The stories of the text frames among a story's anchored items, depth first, in key order.
[[nodiscard]] std::vector<std::uint32_t> anchored_stories(const story::Story& story);

/// Percent escapes of two hexadecimal digits decoded, then the bytes read as UTF-8.
/// `repaired`, when given, is set when a decoded sequence was not UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text, bool* repaired = nullptr);

/// Part `k` of a dotted version text as a decimal u32 with one optional leading "+".
[[nodiscard]] std::optional<std::uint32_t> version_part(std::string_view text, std::size_t k);

}  // namespace vt::indd::model::document

namespace vt::indd::model::strings {

/// The most bytes one scan examines (offsets tried and bytes read); past it the scan finds nothing.
inline constexpr std::size_t k_scan_budget = std::size_t{16} << 20;

/// What a scan examined, for the tests of its budget.
struct ScanStats {
  std::size_t examined = 0;
};

/// The offset and name of the first name record from `start` that `test` accepts.
[[nodiscard]] std::optional<std::pair<std::size_t, object::Name>> find_flagged_string(
    object::Encoding encoding, std::span<const std::uint8_t> bytes, std::size_t start,
    const std::function<bool(const object::Name&)>& test, ScanStats* stats = nullptr);

/// The first string from `start` that can be read.
[[nodiscard]] std::optional<std::string> find_string(object::Encoding encoding, std::span<const std::uint8_t> bytes,
                                                     std::size_t start, ScanStats* stats = nullptr);

}  // namespace vt::indd::model::strings
