#pragma once
// The enumerations of the text-attribute vocabulary shared by the paragraph and character records,
// with their stored names, and the two leading and kerning values that carry a number. Plain
// enumerations are stored as their name (read from the name or a one-key object); `Leading` and
// `Kerning` as an object {"kind": name, "value": number}, "value" only for the member with a number.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

enum class TextDirection : std::uint8_t { left_to_right, right_to_left };

/// Which digit shapes a run shows; `default_digits` leaves the characters as typed.
enum class Digits : std::uint8_t { default_digits, arabic, hindi, farsi, native };

/// The tracked-change state of characters.
enum class ChangeMark : std::uint8_t { none, inserted, deleted };

enum class Capitalization : std::uint8_t { normal, all_caps, small_caps, open_type_all_small_caps };

/// The vertical position of characters: made by the composition (superscript, subscript) or taken
/// from the font's forms (the `ot_` members).
enum class Position : std::uint8_t {
  normal,
  superscript,
  subscript,
  ot_superscript,
  ot_subscript,
  ot_numerator,
  ot_denominator,
};

enum class Align : std::uint8_t {
  left,
  center,
  right,
  left_justified,
  center_justified,
  right_justified,
  fully_justified,
  towards_spine,
  away_from_spine,
};

enum class Composer : std::uint8_t { paragraph, single_line, japanese, japanese_single_line };

/// Alignment of a paragraph's lines to the baseline grid.
enum class GridAlign : std::uint8_t { none, all_lines, first_line_only };

enum class StartParagraph : std::uint8_t {
  anywhere,
  next_column,
  next_frame,
  next_page,
  next_odd_page,
  next_even_page,
};

inline constexpr std::array<base::EnumName<TextDirection>, 2> k_text_direction_names{
    {{TextDirection::left_to_right, "leftToRight"}, {TextDirection::right_to_left, "rightToLeft"}}};
inline constexpr std::array<base::EnumName<Digits>, 5> k_digits_names{{{Digits::default_digits, "default"},
                                                                       {Digits::arabic, "arabic"},
                                                                       {Digits::hindi, "hindi"},
                                                                       {Digits::farsi, "farsi"},
                                                                       {Digits::native, "native"}}};
inline constexpr std::array<base::EnumName<ChangeMark>, 3> k_change_mark_names{
    {{ChangeMark::none, "none"}, {ChangeMark::inserted, "inserted"}, {ChangeMark::deleted, "deleted"}}};
inline constexpr std::array<base::EnumName<Capitalization>, 4> k_capitalization_names{
    {{Capitalization::normal, "normal"},
     {Capitalization::all_caps, "allCaps"},
     {Capitalization::small_caps, "smallCaps"},
     {Capitalization::open_type_all_small_caps, "openTypeAllSmallCaps"}}};
inline constexpr std::array<base::EnumName<Position>, 7> k_position_names{
    {{Position::normal, "normal"},
     {Position::superscript, "superscript"},
     {Position::subscript, "subscript"},
     {Position::ot_superscript, "otSuperscript"},
     {Position::ot_subscript, "otSubscript"},
     {Position::ot_numerator, "otNumerator"},
     {Position::ot_denominator, "otDenominator"}}};
inline constexpr std::array<base::EnumName<Align>, 9> k_align_names{{{Align::left, "left"},
                                                                    {Align::center, "center"},
                                                                    {Align::right, "right"},
                                                                    {Align::left_justified, "leftJustified"},
                                                                    {Align::center_justified, "centerJustified"},
                                                                    {Align::right_justified, "rightJustified"},
                                                                    {Align::fully_justified, "fullyJustified"},
                                                                    {Align::towards_spine, "towardsSpine"},
                                                                    {Align::away_from_spine, "awayFromSpine"}}};
inline constexpr std::array<base::EnumName<Composer>, 4> k_composer_names{
    {{Composer::paragraph, "paragraph"},
     {Composer::single_line, "singleLine"},
     {Composer::japanese, "japanese"},
     {Composer::japanese_single_line, "japaneseSingleLine"}}};
inline constexpr std::array<base::EnumName<GridAlign>, 3> k_grid_align_names{
    {{GridAlign::none, "none"}, {GridAlign::all_lines, "allLines"}, {GridAlign::first_line_only, "firstLineOnly"}}};
inline constexpr std::array<base::EnumName<StartParagraph>, 6> k_start_paragraph_names{
    {{StartParagraph::anywhere, "anywhere"},
     {StartParagraph::next_column, "nextColumn"},
     {StartParagraph::next_frame, "nextFrame"},
     {StartParagraph::next_page, "nextPage"},
     {StartParagraph::next_odd_page, "nextOddPage"},
     {StartParagraph::next_even_page, "nextEvenPage"}}};

constexpr std::span<const base::EnumName<TextDirection>> enum_names(TextDirection) { return k_text_direction_names; }
constexpr std::span<const base::EnumName<Digits>> enum_names(Digits) { return k_digits_names; }
constexpr std::span<const base::EnumName<ChangeMark>> enum_names(ChangeMark) { return k_change_mark_names; }
constexpr std::span<const base::EnumName<Capitalization>> enum_names(Capitalization) { return k_capitalization_names; }
constexpr std::span<const base::EnumName<Position>> enum_names(Position) { return k_position_names; }
constexpr std::span<const base::EnumName<Align>> enum_names(Align) { return k_align_names; }
constexpr std::span<const base::EnumName<Composer>> enum_names(Composer) { return k_composer_names; }
constexpr std::span<const base::EnumName<GridAlign>> enum_names(GridAlign) { return k_grid_align_names; }
constexpr std::span<const base::EnumName<StartParagraph>> enum_names(StartParagraph) { return k_start_paragraph_names; }


/// `ch` shown in the digit set `digits` selects: a European, Arabic-Indic or extended Arabic-Indic
/// digit becomes the same digit of the chosen set; `native` takes the set from `language` (a
/// language name such as "Hindi" or a tag such as "ar-EG") and keeps the digit where that language
/// has none. Every other character, digits of other scripts included, comes back unchanged.
[[nodiscard]] char32_t map(Digits digits, char32_t ch, std::string_view language);

/// True for the single-line composers, which break one line at a time.
[[nodiscard]] constexpr bool single_line(Composer c) {
  return c == Composer::single_line || c == Composer::japanese_single_line;
}
/// True for the two Japanese composers.
[[nodiscard]] constexpr bool japanese(Composer c) {
  return c == Composer::japanese || c == Composer::japanese_single_line;
}
[[nodiscard]] constexpr bool is_justified(Align a) {
  return a == Align::left_justified || a == Align::center_justified || a == Align::right_justified ||
         a == Align::fully_justified;
}
/// The alignment's display label ("Justify all lines").
[[nodiscard]] std::string_view label(Align a);

// [SECTION] Values with a number

enum class LeadingKind : std::uint8_t { automatic, points };
inline constexpr std::array<base::EnumName<LeadingKind>, 2> k_leading_kind_names{
    {{LeadingKind::automatic, "auto"}, {LeadingKind::points, "points"}}};
constexpr std::span<const base::EnumName<LeadingKind>> enum_names(LeadingKind) { return k_leading_kind_names; }

/// The distance between baselines: automatic (derived from the font size) or fixed in points.
struct Leading {
  LeadingKind kind = LeadingKind::automatic;
  /// Points; kept at 0 and ignored for automatic leading.
  double value = 0.0;

  static constexpr Leading automatic() { return {}; }
  static constexpr Leading points(double pt) { return {LeadingKind::points, pt}; }

  friend constexpr bool operator==(const Leading& a, const Leading& b) {
    return a.kind == b.kind && (a.kind != LeadingKind::points || a.value == b.value);
  }
};

enum class KerningKind : std::uint8_t { metrics, optical, none, manual };
inline constexpr std::array<base::EnumName<KerningKind>, 4> k_kerning_kind_names{{{KerningKind::metrics, "metrics"},
                                                                                  {KerningKind::optical, "optical"},
                                                                                  {KerningKind::none, "none"},
                                                                                  {KerningKind::manual, "manual"}}};
constexpr std::span<const base::EnumName<KerningKind>> enum_names(KerningKind) { return k_kerning_kind_names; }

/// Spacing between character pairs: the font's, optical, none, or a manual amount in thousandths
/// of an em.
struct Kerning {
  KerningKind kind = KerningKind::metrics;
  /// Thousandths of an em; kept at 0 and ignored unless the kerning is manual.
  double value = 0.0;

  static constexpr Kerning metrics() { return {}; }
  static constexpr Kerning optical() { return {KerningKind::optical, 0.0}; }
  static constexpr Kerning none() { return {KerningKind::none, 0.0}; }
  static constexpr Kerning manual(double thousandths) { return {KerningKind::manual, thousandths}; }

  friend constexpr bool operator==(const Kerning& a, const Kerning& b) {
    return a.kind == b.kind && (a.kind != KerningKind::manual || a.value == b.value);
  }
};

void write_json(base::json::Out&, const Leading&);
base::json::Status read_json(const base::json::Value&, Leading&);
void write_json(base::json::Out&, const Kerning&);
base::json::Status read_json(const base::json::Value&, Kerning&);

}  // namespace vt::doc
