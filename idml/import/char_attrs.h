#pragma once
// The character formatting of one IDML element (a character or paragraph range, or a style) as a
// `CharAttrs` override record, driven by one table of the IDML attributes read. An attribute the
// element does not state, or states in a form not accepted, stays unset so that the style chain
// gives it. Numbers the text commands would refuse are left out and counted, never clamped into
// something the package did not say.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doc/char_attrs.h"
#include "idml/import/cjk_tables.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// How a row's value is taken from the element: `property` is the attribute, else the text of
/// the same-named child of `Properties`; `number` and `flag` read that trimmed; `attribute` reads
/// the element's own attribute only.
enum class CharRead : std::uint8_t { property, number, flag, attribute };

/// What a row makes of its value.
enum class CharRule : std::uint8_t {
  font_family,    // up to a tab, a composite font by its `Self`, else the family name
  font_style,     // unset for "Nothing"
  leading,        // "Auto" or points
  kerning,        // the method, else a manual value
  in_range,       // the number as it is, kept only within the row's range
  percent,        // the number ÷ 100, kept only when the number lies within the row's range
  clamped,        // the number clamped to the row's range
  fraction,       // the number ÷ 100, clamped to the row's range
  count,          // clamped to the row's range, the fraction dropped
  aki,            // negative is automatic
  tint,           // the tint rule: negative full, else ÷ 100 capped at 1
  adornment_tint, // negative automatic, else capped at 100 and ÷ 100
  positive_size,  // 0 or less automatic
  swatch,         // a swatch reference
  text_or_swatch, // "Text Color" the text's own colour, else a swatch reference
  line_detail,    // a weight or offset above −9000, else automatic
  flag,
  text,           // untrimmed
  trimmed_text,
  kenten_font,    // "$ID/" the empty text
  kenten_style,   // "Nothing" the empty text
  named,          // through the row's name table
  features,       // the OpenType switches
  ruby,           // the ruby flag, text and settings
  kenten_kind,    // the kind and its mark
  conditions,
  language,       // every leading "$ID/" removed
};

/// A name table of a `named` row: the IDML name as the underlying value of the key's enumeration.
using NameReader = std::optional<std::uint8_t> (*)(std::string_view name);

struct CharRow {
  std::uint8_t row;        ///< the row of the attribute table; rows of several names repeat it
  std::string_view idml;   ///< the IDML name read
  CharRead read;
  CharRule rule;
  doc::CharAttr key;       ///< the model attribute set
  double low = 0.0, high = 0.0;
  NameReader names = nullptr;
};

/// The rows in the order they are read.
[[nodiscard]] std::span<const CharRow> char_rows();

/// What the reader needs of the importer.
struct CharRefs {
  ruby::SwatchResolver swatch;
  /// Composite fonts by `Self`: "CompositeFont/" and the font's name.
  const std::unordered_map<std::string, std::string>* composite_fonts = nullptr;
  /// Condition names by `Self`.
  const std::unordered_map<std::string, std::string>* conditions = nullptr;
};

/// How many values of each row were left out as out of range, by position in `char_rows()`.
using OutOfRange = std::unordered_map<std::size_t, std::uint64_t>;

/// The element's character formatting; values out of range counted in `out_of_range` when given.
[[nodiscard]] doc::CharAttrs read_char_attrs(const xml::El& element, const CharRefs& refs,
                                             OutOfRange* out_of_range = nullptr);

/// The report texts for what `counts` holds, in row order: "{} character settings out of range
/// were left out: {}" with the count and the IDML name, each after `label` and ": ".
[[nodiscard]] std::vector<std::string> out_of_range_entries(std::string_view label, const OutOfRange& counts);

}  // namespace vt::idml::import
