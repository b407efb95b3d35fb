/*
 * Translates IDML names to enum values and back by linear search over constant tables, and reads
 * the ruby properties of an element into character attributes. A search stops at the first
 * matching pair, so where several names share a value, the order of the table decides which one is
 * written. The readers in `cjk` and `arabic` answer nothing for an unknown name, except the grid
 * reference, which falls back to the baseline. `ruby::read` uses the same tables together with
 * small helpers for numbers and colours, and passes most results through `put`, which sets or
 * clears one attribute.
 */
#include "idml/import/cjk_tables.h"

#include "idml/import/text_helpers.h"

#include <algorithm>
#include <array>

namespace vt::idml::import {

namespace {

// Callers name `E` explicitly, as in `find_in<LeadingModel>(k_leading, …)`, because a plain array
// converts to this span but the compiler can't deduce `E` through that conversion.
template <class E>
using Names = std::span<const IdmlName<E>>;

/// The first pair named `text` (trimmed first when asked), or nothing.
template <class E>
std::optional<E> find_in(Names<E> table, std::string_view text, bool trimmed) {
  return ruby::value(table, trimmed ? xml::trim(text) : text);
}

/// The name written for `value`: the first pair holding it.
template <class E>
std::string_view write_out(Names<E> table, E value) {
  // A value that no pair holds is written as the table's first name, so the result always has a
  // text; a new table must therefore have at least one pair, and its first one serves as the
  // default.
  return ruby::name(table, value).value_or(table.front().name);
}

using doc::AdornmentOverprint;
using doc::CharacterAlignment;
using doc::CharacterDirection;
using doc::DiacriticPosition;
using doc::KentenAlignment;
using doc::KentenKind;
using doc::KentenPosition;
using doc::LeadingModel;
using doc::WarichuAlignment;

// Each value has one name here, so a name that is read is written back unchanged.
constexpr IdmlName<LeadingModel> k_leading[] = {
    {LeadingModel::roman, "LeadingModelRoman"},           {LeadingModel::aki_below, "LeadingModelAkiBelow"},
    {LeadingModel::aki_above, "LeadingModelAkiAbove"},    {LeadingModel::center, "LeadingModelCenter"},
    {LeadingModel::center_down, "LeadingModelCenterDown"},
};

constexpr IdmlName<CharacterAlignment> k_alignment[] = {
    {CharacterAlignment::baseline, "AlignBaseline"}, {CharacterAlignment::em_top, "AlignEmTop"},
    {CharacterAlignment::em_center, "AlignEmCenter"}, {CharacterAlignment::em_bottom, "AlignEmBottom"},
    {CharacterAlignment::icf_top, "AlignIcfTop"},     {CharacterAlignment::icf_bottom, "AlignIcfBottom"},
};

// Both spellings of the ICF names are read, but the capital one comes first and is the one
// written: "AlignIcfTop" reads as `icf_top` and leaves as "AlignICFTop". `k_alignment` writes the
// same value as "AlignIcfTop", so the two tables can't be merged.
constexpr IdmlName<CharacterAlignment> k_grid_reference[] = {
    {CharacterAlignment::baseline, "AlignBaseline"}, {CharacterAlignment::em_top, "AlignEmTop"},
    {CharacterAlignment::em_center, "AlignEmCenter"}, {CharacterAlignment::em_bottom, "AlignEmBottom"},
    {CharacterAlignment::icf_top, "AlignICFTop"},     {CharacterAlignment::icf_bottom, "AlignICFBottom"},
    {CharacterAlignment::icf_top, "AlignIcfTop"},     {CharacterAlignment::icf_bottom, "AlignIcfBottom"},
};

// The last two pairs are for reading only: "true" gives `on`, which is written as "OverprintOn".
// Moving them up would change what is exported.
constexpr IdmlName<AdornmentOverprint> k_overprint[] = {
    {AdornmentOverprint::automatic, "Auto"}, {AdornmentOverprint::on, "OverprintOn"},
    {AdornmentOverprint::off, "OverprintOff"}, {AdornmentOverprint::on, "true"},
    {AdornmentOverprint::off, "false"},
};

// The last two pairs are further names for kinds listed above, so "KentenBlackBullseye" reads as
// `fisheye` and is written as "KentenFisheye". "None" has no pair, so reading it as a kind gives
// nothing.
constexpr IdmlName<KentenKind> k_kenten_kinds[] = {
    {KentenKind::sesame_dot, "KentenSesameDot"},
    {KentenKind::white_sesame_dot, "KentenWhiteSesameDot"},
    {KentenKind::fisheye, "KentenFisheye"},
    {KentenKind::black_circle, "KentenBlackCircle"},
    {KentenKind::small_black_circle, "KentenSmallBlackCircle"},
    {KentenKind::bullseye, "KentenBullseye"},
    {KentenKind::black_triangle, "KentenBlackTriangle"},
    {KentenKind::white_triangle, "KentenWhiteTriangle"},
    {KentenKind::white_circle, "KentenWhiteCircle"},
    {KentenKind::small_white_circle, "KentenSmallWhiteCircle"},
    {KentenKind::custom, "Custom"},
    {KentenKind::fisheye, "KentenBlackBullseye"},
    {KentenKind::bullseye, "KentenWhiteBullseye"},
};

constexpr IdmlName<KentenPosition> k_kenten_positions[] = {
    {KentenPosition::above_right, "AboveRight"},
    {KentenPosition::below_left, "BelowLeft"},
};

// `start` has two names; "AlignKentenStart" is read but not written.
constexpr IdmlName<KentenAlignment> k_kenten_alignments[] = {
    {KentenAlignment::center, "AlignKentenCenter"},
    {KentenAlignment::start, "AlignKentenLeft"},
    {KentenAlignment::start, "AlignKentenStart"},
};

// Several names collapse into one value: "LeftJustify", "RightJustify", "CenterJustify" and
// "Justify" all read as `justify` and are written as "FullJustify". The names in the first five
// pairs are the ones written.
constexpr IdmlName<WarichuAlignment> k_warichu[] = {
    {WarichuAlignment::automatic, "Auto"},   {WarichuAlignment::left, "Left"},
    {WarichuAlignment::center, "Center"},    {WarichuAlignment::right, "Right"},
    {WarichuAlignment::justify, "FullJustify"}, {WarichuAlignment::left, "LeftAlign"},
    {WarichuAlignment::center, "CenterAlign"}, {WarichuAlignment::right, "RightAlign"},
    {WarichuAlignment::justify, "Justify"},  {WarichuAlignment::justify, "LeftJustify"},
    {WarichuAlignment::justify, "RightJustify"}, {WarichuAlignment::justify, "CenterJustify"},
};

constexpr IdmlName<DiacriticPosition> k_diacritic[] = {
    {DiacriticPosition::default_position, "DefaultPosition"},
    {DiacriticPosition::open_type, "OpentypePosition"},
    {DiacriticPosition::open_type_from_baseline, "OpentypePositionFromBaseline"},
    {DiacriticPosition::loose, "LoosePosition"},
    {DiacriticPosition::medium, "MediumPosition"},
    {DiacriticPosition::tight, "TightPosition"},
};

constexpr IdmlName<CharacterDirection> k_direction[] = {
    {CharacterDirection::default_direction, "DefaultDirection"},
    {CharacterDirection::left_to_right, "LeftToRightDirection"},
    {CharacterDirection::right_to_left, "RightToLeftDirection"},
};

constexpr IdmlName<doc::RubyType> k_ruby_types[] = {
    {doc::RubyType::group, "GroupRuby"},
    {doc::RubyType::per_character, "PerCharacterRuby"},
};
constexpr IdmlName<doc::RubyPosition> k_ruby_positions[] = {
    {doc::RubyPosition::above_right, "AboveRight"},
    {doc::RubyPosition::below_left, "BelowLeft"},
};
constexpr IdmlName<doc::RubyOverhang> k_ruby_overhangs[] = {
    {doc::RubyOverhang::none, "None"},
    {doc::RubyOverhang::one_ruby, "RubyOverhangOneRuby"},
    {doc::RubyOverhang::half_ruby, "RubyOverhangHalfRuby"},
    {doc::RubyOverhang::one_char, "RubyOverhangOneChar"},
    {doc::RubyOverhang::half_char, "RubyOverhangHalfChar"},
    {doc::RubyOverhang::no_limit, "RubyOverhangNoLimit"},
};
constexpr IdmlName<doc::RubyParentSpacing> k_ruby_parent_spacings[] = {
    {doc::RubyParentSpacing::no_adjustment, "RubyParentNoAdjustment"},
    {doc::RubyParentSpacing::both_sides, "RubyParentBothSides"},
    {doc::RubyParentSpacing::aki_121, "RubyParent121Aki"},
    {doc::RubyParentSpacing::equal_aki, "RubyParentEqualAki"},
    {doc::RubyParentSpacing::full_justify, "RubyParentFullJustify"},
};
constexpr IdmlName<doc::RubyAlignment> k_ruby_alignments[] = {
    {doc::RubyAlignment::left, "RubyLeft"},
    {doc::RubyAlignment::center, "RubyCenter"},
    {doc::RubyAlignment::right, "RubyRight"},
    {doc::RubyAlignment::full_justify, "RubyFullJustify"},
    {doc::RubyAlignment::jis, "RubyJIS"},
    {doc::RubyAlignment::equal_aki, "RubyEqualAki"},
    {doc::RubyAlignment::one_aki, "Ruby1Aki"},
};

}  // namespace

namespace cjk {

std::optional<LeadingModel> leading_in(std::string_view name) { return find_in<LeadingModel>(k_leading, name, false); }
std::string_view leading_out(LeadingModel value) { return write_out<LeadingModel>(k_leading, value); }

std::optional<CharacterAlignment> alignment_in(std::string_view name) {
  return find_in<CharacterAlignment>(k_alignment, name, false);
}
std::string_view alignment_out(CharacterAlignment value) { return write_out<CharacterAlignment>(k_alignment, value); }

// The result isn't optional, so a caller can't tell an unknown name from an explicit
// "AlignBaseline".
CharacterAlignment grid_reference_in(std::string_view name) {
  return find_in<CharacterAlignment>(k_grid_reference, name, true).value_or(CharacterAlignment::baseline);
}
std::string_view grid_reference_out(CharacterAlignment value) {
  return write_out<CharacterAlignment>(k_grid_reference, value);
}

std::optional<AdornmentOverprint> overprint_in(std::string_view text) {
  return find_in<AdornmentOverprint>(k_overprint, text, true);
}
std::string_view overprint_out(AdornmentOverprint value) { return write_out<AdornmentOverprint>(k_overprint, value); }

std::optional<KentenKind> kenten_kind_in(std::string_view name) { return find_in<KentenKind>(k_kenten_kinds, name, true); }
std::string_view kenten_kind_out(KentenKind value) { return write_out<KentenKind>(k_kenten_kinds, value); }

std::optional<std::string_view> kenten_character(std::string_view name) {
  // The small circles and "Custom" have no entry and give nothing, which differs from the present
  // but empty text of "None". The views point at string literals and stay valid after the call.
  static constexpr std::pair<std::string_view, std::string_view> k_marks[] = {
      {"KentenSesameDot", "\uFE45"},    {"KentenWhiteSesameDot", "\uFE46"}, {"KentenFisheye", "\u25C9"},
      {"KentenBlackBullseye", "\u25C9"}, {"KentenWhiteBullseye", "\u25CE"}, {"KentenBlackTriangle", "\u25B2"},
      {"KentenWhiteTriangle", "\u25B3"}, {"KentenBlackCircle", "\u25CF"},   {"KentenWhiteCircle", "\u25CB"},
      {"None", ""},
  };
  // The name is compared as it stands, without the trimming that `kenten_kind_in` does.
  for (const auto& [kind, mark] : k_marks)
    if (kind == name) return mark;
  return std::nullopt;
}

std::optional<KentenPosition> kenten_position_in(std::string_view name) {
  return find_in<KentenPosition>(k_kenten_positions, name, true);
}
// Whatever isn't `above_right` is written as "BelowLeft"; `write_out` would instead fall back to
// the first name of the table.
std::string_view kenten_position_out(KentenPosition value) {
  return value == KentenPosition::above_right ? "AboveRight" : "BelowLeft";
}

std::optional<KentenAlignment> kenten_alignment_in(std::string_view name) {
  return find_in<KentenAlignment>(k_kenten_alignments, name, true);
}
// As with the position, one value is tested and the other name covers the rest, so this choice
// must be extended along with the enum.
std::string_view kenten_alignment_out(KentenAlignment value) {
  return value == KentenAlignment::center ? "AlignKentenCenter" : "AlignKentenLeft";
}

std::optional<WarichuAlignment> warichu_align_in(std::string_view name) {
  return find_in<WarichuAlignment>(k_warichu, name, false);
}
std::string_view warichu_align_out(WarichuAlignment value) { return write_out<WarichuAlignment>(k_warichu, value); }

}  // namespace cjk

namespace arabic {

// Test the result for presence before its value: "KashidasOff" gives an optional that holds false,
// and an unknown name gives an empty one.
std::optional<bool> kashidas_in(std::string_view name) {
  const std::string_view t = xml::trim(name);
  if (t == "KashidasOff") return false;
  if (t == "DefaultKashidas") return true;
  return std::nullopt;
}

std::optional<DiacriticPosition> diacritic_in(std::string_view name) {
  return find_in<DiacriticPosition>(k_diacritic, name, true);
}
std::string_view diacritic_out(DiacriticPosition value) { return write_out<DiacriticPosition>(k_diacritic, value); }

std::optional<CharacterDirection> direction_in(std::string_view name) {
  return find_in<CharacterDirection>(k_direction, name, true);
}
std::string_view direction_out(CharacterDirection value) { return write_out<CharacterDirection>(k_direction, value); }

}  // namespace arabic

namespace ruby {

// The arrays are local to this file, and other code reaches them through these spans. A
// namespace-scope `const` would be local too, were it not for the `extern` declarations in the
// header, so that include has to stay.
const std::span<const IdmlName<doc::RubyType>> k_types{k_ruby_types};
const std::span<const IdmlName<doc::RubyPosition>> k_positions{k_ruby_positions};
const std::span<const IdmlName<doc::RubyOverhang>> k_overhangs{k_ruby_overhangs};
const std::span<const IdmlName<doc::RubyParentSpacing>> k_parent_spacings{k_ruby_parent_spacings};
const std::span<const IdmlName<doc::RubyAlignment>> k_alignments{k_ruby_alignments};

namespace {

/// A ruby colour: "Text Color" is the text's own, the empty reference.
std::optional<std::string> ruby_color(const xml::El& e, std::string_view name, const SwatchResolver& swatch) {
  // Three results must stay apart: nothing clears the attribute, an empty string sets it to the
  // text's own colour, and a name sets that swatch. A reference the resolver can't answer counts
  // as nothing.
  const auto text = e.prop(name);
  if (!text) return std::nullopt;
  const std::string_view t = xml::trim(*text);
  if (t == "Text Color") return std::string();
  return swatch(t);
}

/// A ruby tint: negative is the text's own (explicitly automatic), else a fraction within 0 … 1.
std::optional<doc::OptSingle> ruby_tint(const xml::El& e, std::string_view name) {
  // The sign is tested before clamping, which would otherwise turn -1 into a tint of 0. So -1
  // gives a set but empty `OptSingle`, 50 gives 0.5, 150 gives 1, and an absent number gives
  // nothing.
  const auto v = finite(e, name);
  if (!v) return std::nullopt;
  if (*v < 0) return doc::OptSingle{};
  return doc::OptSingle{static_cast<float>(std::clamp(*v / 100.0, 0.0, 1.0))};
}

// Sets attribute `A`, or clears it when there is no value. Clearing matters when `attrs` already
// holds something: a property the element lacks must not leave the earlier value behind.
template <doc::CharAttr A>
void put(doc::CharAttrs& attrs, std::optional<doc::CharAttrType<A>> value) {
  if (value) attrs.set<A>(std::move(*value));
  else attrs.clear(A);
}

// An absent property and a name missing from the table give the same empty result, so `put` clears
// the attribute in both cases.
template <class E>
std::optional<E> named(const xml::El& e, std::string_view name, std::span<const IdmlName<E>> table) {
  const auto text = e.prop(name);
  if (!text) return std::nullopt;
  return value(table, xml::trim(*text));
}

// A number outside the range is pulled to the nearer bound, not refused: with bounds of -1000 and
// 1000, an offset of 1500 becomes 1000.
std::optional<double> clamped(const xml::El& e, std::string_view name, double lo, double hi) {
  const auto v = finite(e, name);
  if (!v) return std::nullopt;
  return std::clamp(*v, lo, hi);
}

// The bounds are fractions, like the result of `percent_fraction`: 0.01 and 10.0 stand for 1 % and
// 1000 %.
std::optional<double> percent(const xml::El& e, std::string_view name, double lo, double hi) {
  const auto text = e.prop(name);
  const auto v = text ? percent_fraction(*text) : std::nullopt;
  if (!v) return std::nullopt;
  return std::clamp(*v, lo, hi);
}

}  // namespace

void read(const xml::El& e, doc::CharAttrs& a, const SwatchResolver& swatch) {
  using A = doc::CharAttr;
  put<A::ruby_type>(a, named(e, "RubyType", k_types));
  put<A::ruby_alignment>(a, named(e, "RubyAlignment", k_alignments));
  put<A::ruby_position>(a, named(e, "RubyPosition", k_positions));
  put<A::ruby_x_offset>(a, clamped(e, "RubyXOffset", -1000.0, 1000.0));
  put<A::ruby_y_offset>(a, clamped(e, "RubyYOffset", -1000.0, 1000.0));
  // The font and its style are set directly, without `put`, because an absent property must not
  // clear them.
  if (const auto font = e.prop("RubyFont")) {
    std::string_view f = xml::trim(*font);
    // Keeps what comes before the first tab, so "Foo\tBar" gives "Foo". Without a tab, `find`
    // returns `npos` and `substr` keeps the whole text.
    f = f.substr(0, f.find('\t'));
    a.set_ruby_font(f == "$ID/" ? std::string() : std::string(f));
  }
  if (const auto style = e.prop("RubyFontStyle")) {
    const std::string_view s = xml::trim(*style);
    // "Nothing" still sets the attribute, to an empty style name.
    a.set_ruby_font_style(s == "Nothing" ? std::string() : std::string(s));
  }
  // A size of zero or less sets the attribute to an empty `OptNumber`, which differs from clearing
  // it. That test has to come before the clamp, which would make 0 into 0.1; a size of 2000
  // becomes 1296.
  if (const auto size = finite(e, "RubyFontSize"))
    a.set_ruby_font_size(*size <= 0 ? doc::OptNumber{} : doc::OptNumber{std::clamp(*size, 0.1, 1296.0)});
  else a.clear(A::ruby_font_size);
  put<A::ruby_x_scale>(a, percent(e, "RubyXScale", 0.01, 10.0));
  put<A::ruby_y_scale>(a, percent(e, "RubyYScale", 0.01, 10.0));
  put<A::ruby_open_type_pro>(a, e.boolean("RubyOpenTypePro"));
  // Clamping comes before the cast, since converting a negative number to an unsigned type is
  // undefined: -1 becomes 0 and 12 becomes 9. The cast drops fractions, so 2.7 is stored as 2.
  if (const auto digits = e.num("RubyAutoTcyDigits"))
    a.set_ruby_auto_tcy_digits(static_cast<std::uint32_t>(std::clamp(*digits, 0.0, 9.0)));
  else a.clear(A::ruby_auto_tcy_digits);
  put<A::ruby_auto_tcy_include_roman>(a, e.boolean("RubyAutoTcyIncludeRoman"));
  put<A::ruby_auto_tcy_auto_scale>(a, e.boolean("RubyAutoTcyAutoScale"));
  put<A::ruby_overhang>(a, e.boolean("RubyOverhang"));
  // The overhang switch and its amount come from separate properties, so either can be set while
  // the other is cleared.
  put<A::ruby_overhang_amount>(a, named(e, "RubyParentOverhangAmount", k_overhangs));
  put<A::ruby_parent_spacing>(a, named(e, "RubyParentSpacing", k_parent_spacings));
  put<A::ruby_auto_align>(a, e.boolean("RubyAutoAlign"));
  put<A::ruby_auto_scaling>(a, e.boolean("RubyAutoScaling"));
  // The upper bound is 1.0 here, not the 10.0 of the two scales above, so this value can't enlarge
  // the text.
  put<A::ruby_scaling_min>(a, percent(e, "RubyParentScalingPercent", 0.1, 1.0));
  put<A::ruby_fill>(a, ruby_color(e, "RubyFill", swatch));
  put<A::ruby_stroke>(a, ruby_color(e, "RubyStroke", swatch));
  put<A::ruby_fill_tint>(a, ruby_tint(e, "RubyTint"));
  put<A::ruby_stroke_tint>(a, ruby_tint(e, "RubyStrokeTint"));
  // Zero is a weight of its own here, unlike a font size of zero. A negative weight sets an empty
  // `OptNumber`, so only the upper bound needs enforcing: 900 becomes 800.
  if (const auto weight = finite(e, "RubyWeight"))
    a.set_ruby_stroke_weight(*weight < 0 ? doc::OptNumber{} : doc::OptNumber{std::min(*weight, 800.0)});
  else a.clear(A::ruby_stroke_weight);
  // The lambda is called on the spot to turn an absent property into an empty optional.
  // `overprint_in` trims the text and answers nothing for an unknown one, which clears the
  // attribute too.
  put<A::ruby_overprint_fill>(a, [&]() -> std::optional<AdornmentOverprint> {
    const auto t = e.prop("RubyOverprintFill");
    return t ? cjk::overprint_in(*t) : std::nullopt;
  }());
  put<A::ruby_overprint_stroke>(a, [&]() -> std::optional<AdornmentOverprint> {
    const auto t = e.prop("RubyOverprintStroke");
    return t ? cjk::overprint_in(*t) : std::nullopt;
  }());
}

}  // namespace ruby

}  // namespace vt::idml::import
