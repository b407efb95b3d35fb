#pragma once
// The text conversions IDML import and export share besides the plain name tables: the number
// format, `Self` ids, style names with their built-in names, font families, layer colours, stroke
// types, leading, nested-style end conditions and the escaped separator texts. Each is pure: `*_in`
// reads IDML text into a program value and never fails (an unknown text gives a fixed default or
// none), `*_out` gives the IDML text of a program value.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "doc/attr_enums.h"
#include "doc/nested_styles.h"
#include "doc/paint.h"

namespace vt::idml::values {

/// One built-in style: the program's name and the name IDML gives it.
struct BuiltinStyle {
  std::string_view program;
  std::string_view idml;
};
using BuiltinStyles = std::span<const BuiltinStyle>;

extern const std::array<BuiltinStyle, 2> k_paragraph_builtins;
extern const std::array<BuiltinStyle, 1> k_character_builtins;
extern const std::array<BuiltinStyle, 3> k_object_builtins;
extern const std::array<BuiltinStyle, 2> k_table_builtins;
extern const std::array<BuiltinStyle, 1> k_cell_builtins;

using Rgb8 = std::array<std::uint8_t, 3>;

/// One UI colour of an IDML layer: its table name ("Light Blue"), its IDML name ("LightBlue").
struct LayerColor {
  std::string_view name;
  std::string_view idml;
  Rgb8 rgb;
};
extern const std::array<LayerColor, 16> k_layer_colors;

/// The IDML text of a floating-point value: rounded to 9 decimals with halves away from zero, then
/// a plain integer, or the shortest fixed-point digits that read back; "0" for NaN, infinities and
/// negative zero. Every finite value gives digits: rounding is skipped where it would overflow.
[[nodiscard]] std::string num(double value);
/// Two numbers separated by one space.
[[nodiscard]] std::string pt(double x, double y);

/// The IDML name of a program style name: a built-in by its row, any other name with "\" and ":"
/// escaped by "\" and the group separator "/" written ":".
[[nodiscard]] std::string style_name_out(BuiltinStyles builtins, std::string_view program_name);
/// The program name of an IDML style name; the inverse of `style_name_out`. One leading "$ID/"
/// is dropped, and a "\" that escapes nothing is kept.
[[nodiscard]] std::string style_name_in(BuiltinStyles builtins, std::string_view idml_name);
/// "ParagraphStyle/Heads%3aTitle": the kind, "/" and the escaped IDML name.
[[nodiscard]] std::string style_self(std::string_view kind, BuiltinStyles builtins,
                                     std::string_view program_name);

/// The family of an IDML font text: before the first tab, leading white space and one "$ID/"
/// removed; none when nothing but white space is left.
[[nodiscard]] std::optional<std::string> font_family_in(std::string_view text);

/// The building-block type a cross-reference definition's tag stands for, given the text between
/// its "<" and ">" (trimmed, a closing "/" off, trimmed again, then its first word); empty for a
/// tag the definition shows as written.
[[nodiscard]] std::string_view xref_block_type(std::string_view tag_content);
/// The tag's content as `xref_block_type` reads it.
[[nodiscard]] std::string_view xref_tag(std::string_view tag_content);

/// The colour of an IDML UI colour name (exact, case-sensitive), or none.
[[nodiscard]] std::optional<Rgb8> layer_color_in(std::string_view idml_name);
/// The IDML name of exactly that colour, or none (the caller writes the triple).
[[nodiscard]] std::optional<std::string_view> layer_color_out(const Rgb8& rgb);

/// A stroke-type reference; a custom stroke style by its name (its `Self` unescaped), anything
/// unknown as solid.
[[nodiscard]] doc::StrokeType stroke_type_in(std::string_view reference);
[[nodiscard]] std::string stroke_type_out(const doc::StrokeType& type);

/// "Auto" exactly gives automatic leading, a finite number (trimmed) points; otherwise none.
[[nodiscard]] std::optional<doc::Leading> leading_in(std::string_view text);
/// (value text, the property's `type` attribute).
[[nodiscard]] std::pair<std::string, std::string_view> leading_out(const doc::Leading& leading);

/// The type "string" gives `chars` with the value untrimmed; any other type looks the trimmed
/// value up, an unknown one giving `words`.
[[nodiscard]] doc::NestedUntil nested_until_in(std::string_view type, std::string_view value);
/// (the property's `type` attribute, value text).
[[nodiscard]] std::pair<std::string_view, std::string> nested_until_out(const doc::NestedUntil& until);

/// "^^" reads as "^", "^t" and "^y" as a tab; any other "^" is kept.
[[nodiscard]] std::string toc_separator_in(std::string_view text);
/// "^" as "^^", then a tab as "^t".
[[nodiscard]] std::string toc_separator_out(std::string_view text);
/// A tab as "^t".
[[nodiscard]] std::string list_text_out(std::string_view text);

}  // namespace vt::idml::values
