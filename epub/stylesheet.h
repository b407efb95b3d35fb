#pragma once
// The style sheet of the exports and the classes that tie it to the markup: every paragraph and
// character style gets one CSS class, unique within its kind after slugging and stable across runs
// (styles are taken in stored order), unless its export tag names a class of its own. The sheet
// carries the styles' formatting; a run's local formatting becomes an inline style.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "epub/fonts.h"

namespace vt::doc {
struct Document;
struct Styles;
class CharAttrs;
}  // namespace vt::doc

namespace vt::epub {

/// Style name → class, for one kind of style.
using ClassMap = std::map<std::string, std::string, std::less<>>;

/// A class for each name in order: its `slug`, or when another name of the list took that
/// already, the slug with "-2", "-3" … (the first free one). A repeated name takes a new class
/// and keeps the old one reserved.
[[nodiscard]] ClassMap class_names(std::span<const std::string_view> names);
[[nodiscard]] ClassMap para_classes(const doc::Styles& styles);
[[nodiscard]] ClassMap char_classes(const doc::Styles& styles);

/// Whether the markup being written is inside a `figure` element, where "figcaption" may stand.
enum class InFigure : bool { no, yes };

struct Mapping {
  std::string tag;
  std::string class_name;
  friend bool operator==(const Mapping&, const Mapping&) = default;
};
/// The element and class of text in the style: the export tag's element when it is one of the
/// elements the kind allows (case-sensitive; "p" or "span" otherwise), and its class when it has
/// one, else the class of `classes` (or the name's slug). A "figcaption" outside a figure is
/// written "p". The class holds no character that XML refuses and no story mark.
[[nodiscard]] Mapping export_mapping(const doc::Styles& styles, std::string_view name, bool is_character,
                                     const ClassMap& classes, InFigure in_figure);

/// The CSS selector of a class attribute's value ('note 2col' → '.note.\32 col'); none when it
/// holds no class.
[[nodiscard]] std::optional<std::string> class_selector(std::string_view class_attr);

/// The inline declarations for a run's local formatting (bold and italic from the font style,
/// the fill colour, underline, all caps), without trailing white space; empty when none applies.
[[nodiscard]] std::string override_css(const doc::Document& doc, const doc::CharAttrs& overrides);

/// The whole style sheet: a font-face rule per embedded font (none for the HTML export), the base
/// rules, then one rule per paragraph style and one per character style, in stored order.
[[nodiscard]] std::string stylesheet_with(const doc::Document& doc, const GenericFamilies& generic_families,
                                          std::span<const FontView> fonts);

}  // namespace vt::epub
