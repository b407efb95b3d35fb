#pragma once
// The preference tree: values already in IDML form, filed under the IDML element and attribute
// that will hold them, in the order the reader's steps appended them. Element and attribute names
// are the reader's own constants; only the texts come from the file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "indd/attrs.h"
#include "indd/model/item.h"
#include "indd/model/note_options.h"
#include "indd/model/spread.h"
#include "indd/model/style.h"

namespace vt::indd::model::prefs {

/// One attribute of a preference element ("Document" for the designmap's Document element).
struct PrefValue {
  std::string_view element;
  std::string_view name;
  std::string value;
  friend bool operator==(const PrefValue&, const PrefValue&) = default;
};

using NamedTexts = std::vector<std::pair<std::string_view, std::string>>;

/// A nested element inside a Properties child.
struct PrefNode {
  std::string_view name;
  NamedTexts attrs;
  std::vector<PrefNode> children;
  friend bool operator==(const PrefNode&, const PrefNode&) = default;
};

/// A Properties child holding text of an IDML `type`.
struct PropText {
  std::string text;
  std::string_view kind;
  friend bool operator==(const PropText&, const PropText&) = default;
};
/// A Properties child carrying attributes only.
struct PropAttributes {
  NamedTexts attrs;
  friend bool operator==(const PropAttributes&, const PropAttributes&) = default;
};
/// A Properties child holding nested elements.
struct PropNodes {
  std::vector<PrefNode> nodes;
  friend bool operator==(const PropNodes&, const PropNodes&) = default;
};
using PrefProp = std::variant<PropText, PropAttributes, PropNodes>;

/// Red, green and blue from 0 to 1.
using Triple = std::array<double, 3>;

struct UiColorValue {
  std::string_view element;
  std::string_view name;
  Triple color{};
  friend bool operator==(const UiColorValue&, const UiColorValue&) = default;
};

struct Property {
  std::string_view element;
  std::string_view name;
  PrefProp content;
  friend bool operator==(const Property&, const Property&) = default;
};

struct RawValue {
  std::string_view element;
  std::string_view name;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

struct GridEntry {
  std::string_view element;
  spread::GridData grid;
  std::optional<double> number;
  friend bool operator==(const GridEntry&, const GridEntry&) = default;
};

/// The document's interface colour: a colour, or the last save record's flag when the document
/// names none.
struct DocUiRgb {
  Triple color{};
  friend bool operator==(const DocUiRgb&, const DocUiRgb&) = default;
};
struct DocUiFlagTrue {
  friend bool operator==(const DocUiFlagTrue&, const DocUiFlagTrue&) = default;
};
struct DocUiFlagFalse {
  friend bool operator==(const DocUiFlagFalse&, const DocUiFlagFalse&) = default;
};
using DocUiColor = std::variant<DocUiRgb, DocUiFlagTrue, DocUiFlagFalse>;

struct Prefs {
  std::vector<PrefValue> values;
  std::vector<UiColorValue> ui_colors;
  std::vector<Property> properties;
  std::vector<RawValue> raw;
  std::vector<GridEntry> grids;
  std::vector<std::array<std::uint32_t, 3>> page_item_default_entries;
  std::vector<std::array<std::uint32_t, 2>> page_item_default_refs;
  std::optional<attrs::Attrs> text_defaults, page_item_defaults, page_item_attribute_base;
  /// Absent only in the empty preferences.
  std::optional<style::AnchorSettings> anchor;
  std::optional<DocUiColor> doc_ui_color;
  /// Default paragraph and character style.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> default_text_styles;
  /// Object styles of new graphic frames, text frames and frame grids.
  std::optional<std::array<std::uint32_t, 3>> default_object_styles;
  /// Stroke width and stroke colour uid of text frames' column rule.
  std::optional<std::pair<double, std::uint32_t>> column_rule;
  /// Space before footnotes, whether they span columns, space between them.
  std::optional<std::tuple<double, bool, double>> text_frame_footnotes;
  std::optional<item::Contour> contour;
  /// The document's footnote and index options; none until their step reads them.
  std::optional<FootnoteOptions> footnotes;
  std::optional<IndexOptions> index_options;
  /// 0 spread, 1 page, 2 spine.
  std::uint8_t ruler_origin = 0;

  /// The empty preferences: also those of a document without a preference object.
  [[nodiscard]] static Prefs empty() { return {}; }
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

}  // namespace vt::indd::model::prefs
