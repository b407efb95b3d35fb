#pragma once
// One "TableStyle" or "CellStyle" element: identity, converted attributes (with the edge strokes of
// a cell style), version defaults, a cell style's paragraph style and the based-on link.

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_set>

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::attrs {
struct Attrs;
}
namespace vt::indd::model::table {
struct TableStyle;
struct StyleValues;
}  // namespace vt::indd::model::table
namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::styles {

/// The table or the cell styles of the document, with the based-on links that close a loop.
struct TableStyleSet {
  std::string_view element;  ///< "TableStyle" or "CellStyle"
  const std::map<std::uint32_t, model::table::TableStyle>& styles;
  const std::map<std::uint32_t, model::table::StyleValues>& values;
  /// Styles written without their based-on link, which would lead back to them.
  std::unordered_set<std::uint32_t> looping;
};

/// The set of one kind. A based-on chain that comes back to a style it passed is cut at the link
/// reaching the repeat, with one warning per loop; every chain is walked once.
[[nodiscard]] TableStyleSet table_style_set(const Writer& w, bool cell);

void table_style_element(const Writer& w, vt::idml::xml::Xml& x, const TableStyleSet& set,
                         const model::table::TableStyle& style);

/// `CaptionPosition` of a table style from DOM version 21.5 on: "AfterTable" unless stored before.
void caption_position(const Writer& w, vt::idml::xml::Xml& x, const model::attrs::Attrs& attrs);

/// The base written for `uid`: none when its link names no style of the set or loops.
[[nodiscard]] const model::table::TableStyle* written_base(const TableStyleSet& set, std::uint32_t uid);

}  // namespace vt::indd::idml::styles
