/*
 * Walks one table of rows in order and turns what an element states into typed values on an
 * override record. `Reader` first gathers the stated names, skips the rows they do not touch, and
 * sends the others by rule to a reader of numbers, flags or texts, or to a step that takes several
 * names at once. The row order matters, because the kenten kind is remembered at its own row and
 * its mark is settled only at a later one. `put` and `put_named` bridge from a key known at run
 * time to the type of its attribute. The importer supplies the lookups and one running count of
 * refused numbers, which it later turns into warnings.
 */
#include "idml/import/char_attrs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

using A = doc::CharAttr;
using R = CharRead;
using U = CharRule;

// `In` is a template argument so that each instance is a plain function that fits `NameReader`.
// `E` must be the enumeration of the row's key, since `put_named` casts the byte back without
// knowing where it came from. An unknown name gives nothing, and the attribute stays unset.
template <class E, std::optional<E> (*In)(std::string_view)>
std::optional<std::uint8_t> as_byte(std::string_view name) {
  const auto v = In(name);
  if (!v) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

// These three trim for themselves because `textual` hands a row's name table the untrimmed text.
std::optional<doc::Capitalization> caps(std::string_view t) { return names::caps_in(xml::trim(t)); }
std::optional<doc::Position> position(std::string_view t) { return names::position_in(xml::trim(t)); }
std::optional<doc::Digits> digits(std::string_view t) { return names::digits_in(xml::trim(t)); }

// The ranges the text commands' setters and fields accept: type size 0.1 … 1296 pt, tracking
// −1000 … 10000, scales 1 … 1000 %, baseline shift ±5000 pt, skew ±85°, stroke weight 0 … 1000 pt,
// tate-chu-yoko offsets ±1000 pt, warichu size 1 … 1000 % and line spacing ±10000 pt, emphasis
// distance ±1296 pt; the diacritic offsets, which no command sets, the lengths an import keeps.
constexpr double k_measure = 15552.0;
// Above the largest 32-bit count, so on the count rows that use it as the upper bound the ceiling
// in `number` is the one that applies.
constexpr double k_big = 1e10;

// A row's position here is its key in `OutOfRange`; the first member is not unique (28 stands four
// times). The numbers 29 and 48 are tested in `Reader`, so renumbering those rows means changing
// the tests too. For the OpenType row the name is only a prefix to look for.
constexpr CharRow k_rows[] = {
    {1, "AppliedFont", R::property, U::font_family, A::font_family},
    {2, "FontStyle", R::property, U::font_style, A::font_style},
    {3, "PointSize", R::number, U::in_range, A::size, 0.1, 1296.0},
    {4, "Leading", R::property, U::leading, A::leading},
    {5, "KerningMethod", R::property, U::kerning, A::kerning},
    {6, "Tracking", R::number, U::in_range, A::tracking, -1000.0, 10000.0},
    {7, "LeadingAki", R::number, U::aki, A::leading_aki},
    {8, "TrailingAki", R::number, U::aki, A::trailing_aki},
    {9, "Tsume", R::number, U::fraction, A::tsume, 0.0, 1.0},
    {10, "Jidori", R::number, U::count, A::jidori, 0.0, 10000.0},
    {11, "LeadingModel", R::property, U::named, A::leading_model, 0, 0, as_byte<doc::LeadingModel, cjk::leading_in>},
    {12, "CharacterAlignment", R::property, U::named, A::character_alignment, 0, 0,
     as_byte<doc::CharacterAlignment, cjk::alignment_in>},
    {13, "HorizontalScale", R::number, U::percent, A::h_scale, 1.0, 1000.0},
    {14, "VerticalScale", R::number, U::percent, A::v_scale, 1.0, 1000.0},
    {15, "BaselineShift", R::number, U::in_range, A::baseline_shift, -5000.0, 5000.0},
    {16, "Skew", R::number, U::in_range, A::skew, -85.0, 85.0},
    {17, "FillColor", R::property, U::swatch, A::fill},
    {18, "FillTint", R::number, U::tint, A::fill_tint},
    {19, "StrokeColor", R::property, U::swatch, A::stroke},
    {20, "StrokeTint", R::number, U::tint, A::stroke_tint},
    {21, "StrokeWeight", R::number, U::in_range, A::stroke_weight, 0.0, 1000.0},
    {22, "StrokeAlignment", R::property, U::named, A::stroke_behind_fill},
    {23, "Capitalization", R::property, U::named, A::capitalization, 0, 0, as_byte<doc::Capitalization, caps>},
    {24, "Position", R::property, U::named, A::position, 0, 0, as_byte<doc::Position, position>},
    {25, "Underline", R::flag, U::flag, A::underline},
    {26, "StrikeThru", R::flag, U::flag, A::strikethrough},
    {27, "Ligatures", R::flag, U::flag, A::ligatures},
    {28, "UnderlineColor", R::property, U::text_or_swatch, A::underline_color},
    {28, "UnderlineTint", R::number, U::tint, A::underline_tint},
    {28, "UnderlineWeight", R::number, U::line_detail, A::underline_weight},
    {28, "UnderlineOffset", R::number, U::line_detail, A::underline_offset},
    {29, "StrikeThruColor", R::property, U::text_or_swatch, A::strikethrough_color},
    {29, "StrikeThruTint", R::number, U::tint, A::strikethrough_tint},
    {29, "StrikeThruWeight", R::number, U::line_detail, A::strikethrough_weight},
    {29, "StrikeThruOffset", R::number, U::line_detail, A::strikethrough_offset},
    {30, "OTF", R::flag, U::features, A::otf_features},
    {31, "GlyphForm", R::property, U::text, A::glyph_form},
    {32, "NoBreak", R::flag, U::flag, A::no_break},
    {33, "Tatechuyoko", R::flag, U::flag, A::tate_chu_yoko},
    {34, "TatechuyokoXOffset", R::number, U::in_range, A::tate_chu_yoko_x_offset, -1000.0, 1000.0},
    {34, "TatechuyokoYOffset", R::number, U::in_range, A::tate_chu_yoko_y_offset, -1000.0, 1000.0},
    {35, "Warichu", R::flag, U::flag, A::warichu},
    {36, "WarichuLines", R::number, U::count, A::warichu_lines, 2.0, k_big},
    {37, "WarichuSize", R::number, U::in_range, A::warichu_size, 1.0, 1000.0},
    {37, "WarichuLineSpacing", R::number, U::in_range, A::warichu_line_spacing, -10000.0, 10000.0},
    {38, "WarichuAlignment", R::property, U::named, A::warichu_alignment, 0, 0,
     as_byte<doc::WarichuAlignment, cjk::warichu_align_in>},
    {39, "WarichuCharsBeforeBreak", R::number, U::count, A::warichu_chars_before_break, 0.0, k_big},
    {39, "WarichuCharsAfterBreak", R::number, U::count, A::warichu_chars_after_break, 0.0, k_big},
    {40, "RubyFlag", R::flag, U::ruby, A::ruby},
    {41, "KentenKind", R::attribute, U::kenten_kind, A::kenten},
    {42, "DigitsType", R::property, U::named, A::digits, 0, 0, as_byte<doc::Digits, digits>},
    {43, "CharacterDirection", R::property, U::named, A::character_direction, 0, 0,
     as_byte<doc::CharacterDirection, arabic::direction_in>},
    {44, "Kashidas", R::property, U::named, A::allow_kashidas},
    {45, "DiacriticPosition", R::property, U::named, A::diacritic_position, 0, 0,
     as_byte<doc::DiacriticPosition, arabic::diacritic_in>},
    {46, "XOffsetDiacritic", R::number, U::in_range, A::diacritic_x_offset, -k_measure, k_measure},
    {46, "YOffsetDiacritic", R::number, U::in_range, A::diacritic_y_offset, -k_measure, k_measure},
    {47, "PositionalForm", R::property, U::text, A::positional_form},
    {48, "KentenFont", R::property, U::kenten_font, A::kenten_font},
    {49, "KentenFontStyle", R::property, U::kenten_style, A::kenten_font_style},
    {50, "KentenFontSize", R::number, U::positive_size, A::kenten_size},
    {51, "KentenXScale", R::number, U::percent, A::kenten_x_scale, -k_big, k_big},
    {51, "KentenYScale", R::number, U::percent, A::kenten_y_scale, -k_big, k_big},
    {52, "KentenPlacement", R::number, U::in_range, A::kenten_distance, -1296.0, 1296.0},
    {53, "KentenPosition", R::property, U::named, A::kenten_position, 0, 0,
     as_byte<doc::KentenPosition, cjk::kenten_position_in>},
    {54, "KentenAlignment", R::property, U::named, A::kenten_alignment, 0, 0,
     as_byte<doc::KentenAlignment, cjk::kenten_alignment_in>},
    {55, "KentenCharacterSet", R::property, U::text, A::kenten_character_set},
    {56, "KentenFillColor", R::property, U::text_or_swatch, A::kenten_fill},
    {57, "KentenStrokeColor", R::property, U::text_or_swatch, A::kenten_stroke},
    {58, "KentenTint", R::number, U::adornment_tint, A::kenten_fill_tint},
    {59, "KentenStrokeTint", R::number, U::adornment_tint, A::kenten_stroke_tint},
    {60, "KentenWeight", R::number, U::aki, A::kenten_stroke_weight},
    {61, "KentenOverprintFill", R::property, U::named, A::kenten_overprint_fill, 0, 0,
     as_byte<doc::AdornmentOverprint, cjk::overprint_in>},
    {61, "KentenOverprintStroke", R::property, U::named, A::kenten_overprint_stroke, 0, 0,
     as_byte<doc::AdornmentOverprint, cjk::overprint_in>},
    {62, "ShataiMagnification", R::number, U::in_range, A::shatai_magnification, -k_big, k_big},
    {63, "ShataiDegreeAngle", R::number, U::percent, A::shatai_angle, -k_big, k_big},
    {64, "ShataiAdjustRotation", R::flag, U::flag, A::shatai_adjust_rotation},
    {64, "ShataiAdjustTsume", R::flag, U::flag, A::shatai_adjust_tsume},
    {65, "AppliedConditions", R::attribute, U::conditions, A::conditions},
    {66, "AppliedLanguage", R::property, U::language, A::language},
};

/// Sets `key` to `value` when the key's type is `T`: one function per value type, not per row.
template <class T>
void put(doc::CharAttrs& a, A key, T value) {
  // A key whose type is not exactly `T` is passed over silently, so a row's rule and its key must
  // agree: a rule that puts a `double` on an `OptNumber` key would leave the attribute unset.
  doc::visit_attr<A, doc::k_char_attr_count>(key, [&]<A K>(doc::CharAttrTag<K>) {
    if constexpr (std::is_same_v<doc::CharAttrType<K>, T>) a.set<K>(std::move(value));
  });
}

/// Sets an enumeration `key` from the underlying value a name table gave.
void put_named(doc::CharAttrs& a, A key, std::uint8_t value) {
  doc::visit_attr<A, doc::k_char_attr_count>(key, [&]<A K>(doc::CharAttrTag<K>) {
    using T = doc::CharAttrType<K>;
    // Keys that are not enumerations are left alone here, which is why `textual` handles its two
    // on/off keys before it reaches the name tables.
    if constexpr (std::is_enum_v<T>) a.set<K>(static_cast<T>(value));
  });
}

// Good for one element and one `run`, which moves the record out. It holds references to the
// element and the lookups, and `names_` and `kind_` are views, so the element must outlive it.
class Reader {
 public:
  Reader(const xml::El& e, const CharRefs& refs, OutOfRange* counts) : e_(e), refs_(refs), counts_(counts) {
    // The names the element states, gathered once: a range states few of the rows, and looking
    // every row up in its attributes and properties would cost more than reading what is there.
    for (const auto& [name, value] : e.attrs) names_.push_back(name.view());
    if (const xml::El* properties = e.find("Properties"))
      for (const xml::El& child : properties->elements()) names_.push_back(child.local());
  }

  doc::CharAttrs run() {
    for (std::size_t i = 0; i < std::size(k_rows); ++i) {
      const CharRow& row = k_rows[i];
      // The mark of the kind waits until after the positional form, as the kind's own step does.
      if (row.row == 48) kind_mark();
      // The position goes along with the row because a refused number is counted by position.
      if (stated(row)) read(i, row);
    }
    return std::move(a_);
  }

 private:
  bool states(std::string_view name) const { return std::ranges::find(names_, name) != names_.end(); }
  bool states_prefix(std::string_view prefix) const {
    return std::ranges::any_of(names_, [&](std::string_view n) { return n.starts_with(prefix); });
  }
  // Unstated rows leave their fields unset, on a record that starts with every field unset.
  bool stated(const CharRow& row) const {
    // Some rows answer to more than their own name. The OpenType and ruby rows are due when any
    // name with their prefix is there, and kerning is due on a value alone, without a method.
    switch (row.rule) {
      case U::features: return states_prefix("OTF");
      case U::ruby: return states_prefix("Ruby");
      case U::kerning: return states("KerningMethod") || states("KerningValue");
      default: break;
    }
    // One name in the longer spelling makes all four rows of 29 count as stated; `text` then finds
    // nothing for those that are not there, and they stay unset.
    if (row.row == 29) return states(row.idml) || states_prefix("StrikeThrough");
    return states(row.idml);
  }

  std::optional<std::string> text(const CharRow& row) const {
    if (row.read == R::attribute) {
      const auto v = e_.get(row.idml);
      return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    // When this finds nothing on row 29, the name is rebuilt: "StrikeThruTint" loses "StrikeThru"
    // and is looked up as "StrikeThroughTint". The short spelling wins if both are present.
    auto v = e_.prop(row.idml);
    // Strike-through details are also read under the published spelling.
    if (!v && row.row == 29) v = e_.prop(fmt::format("StrikeThrough{}", row.idml.substr(std::string_view("StrikeThru").size())));
    return v;
  }

  // Without a resolver, or with a reference it does not know, there is no name and the caller
  // leaves the attribute unset.
  std::optional<std::string> swatch(std::string_view reference) const {
    return refs_.swatch ? refs_.swatch(xml::trim(reference)) : std::nullopt;
  }

  void out_of_range(std::size_t i) {
    // Counting is optional. A new entry starts at zero, and rows that share a number, such as the
    // two of 37, are counted apart.
    if (counts_) ++(*counts_)[i];
  }

  void read(std::size_t i, const CharRow& row) {
    // These five rules read several names or need the element itself, so they leave before the
    // single text is fetched. Conditions stay unset when no table of them was given.
    switch (row.rule) {
      case U::features: read_otf_features(e_, a_); return;
      case U::ruby: ruby(); return;
      case U::kenten_kind: kenten_kind(); return;
      case U::conditions:
        if (refs_.conditions) applied_conditions(e_, *refs_.conditions, a_);
        return;
      case U::kerning: kerning(); return;
      default: break;
    }
    const auto t = text(row);
    if (!t) return;
    if (row.read == R::number) number(i, row, *t);
    else if (row.read == R::flag) {
      // Only these two lowercase words are taken; "1" or "True" leaves the flag unset.
      const std::string_view f = xml::trim(*t);
      if (f == "true" || f == "false") put<bool>(a_, row.key, f == "true");
    } else textual(row, *t);
  }

  void number(std::size_t i, const CharRow& row, std::string_view t) {
    const auto read = xml::read_number(xml::trim(t));
    // Text that is no finite number is dropped without being counted; the count is for real
    // numbers outside the range.
    if (!read || !std::isfinite(*read)) return;
    const double v = *read;
    switch (row.rule) {
      case U::in_range:
      case U::percent:
        // The bounds are inclusive and apply to the number as written, before the division: a
        // HorizontalScale of 150 lies within 1 to 1000 and becomes 1.5, while 1200 is counted and
        // left out.
        if (v < row.low || v > row.high) return out_of_range(i);
        return put<double>(a_, row.key, row.rule == U::percent ? percent_fraction(t).value_or(v / 100.0) : v);
      // Here the bounds apply after the division: a Tsume of 50 gives 0.5, and 150 gives 1.5,
      // which is cut to 1.
      case U::fraction: return put<double>(a_, row.key, std::clamp(percent_fraction(t).value_or(v / 100.0), row.low, row.high));
      // The clamp must come before the cast, as converting a double beyond the 32-bit range is
      // undefined. The cast drops the fraction: WarichuLines of 3.7 gives 3, and 1 is raised to 2.
      case U::count:
        return put<std::uint32_t>(a_, row.key,
                                  static_cast<std::uint32_t>(std::clamp(v, row.low, std::min(row.high, 4294967295.0))));
      // An empty `OptNumber` is still put on the record, so automatic is stated and differs from
      // leaving the key unset. Zero stays a plain zero here, unlike under `positive_size`.
      case U::aki: return put<doc::OptNumber>(a_, row.key, v < 0 ? doc::OptNumber{} : doc::OptNumber{v});
      case U::tint:
        if (const auto tint = values::tint(v)) put<float>(a_, row.key, *tint);
        return;
      // 40 gives 0.4, 250 is cut to 100 and gives 1, and −1 gives automatic.
      case U::adornment_tint:
        return put<doc::OptSingle>(a_, row.key,
                                   v < 0 ? doc::OptSingle{} : doc::OptSingle{static_cast<float>(std::min(v, 100.0) / 100.0)});
      case U::positive_size: return put<doc::OptNumber>(a_, row.key, v > 0 ? doc::OptNumber{v} : doc::OptNumber{});
      case U::line_detail:
        // −9000 or less is the written form of automatic, which is a setting of its own.
        return put<doc::OptNumber>(a_, row.key, v > -9000.0 ? doc::OptNumber{v} : doc::OptNumber{});
      default: return;
    }
  }

  // Both forms of the text are needed: comparisons and references use the trimmed one, while the
  // font style and plain texts are stored with their spaces.
  void textual(const CharRow& row, const std::string& t) {
    const std::string_view trimmed = xml::trim(t);
    switch (row.rule) {
      case U::font_family: return font_family(t);
      case U::font_style:
        if (trimmed != "Nothing" && trimmed != "$ID/Nothing") a_.set_font_style(t);
        return;
      case U::leading:
        if (trimmed == "Auto") a_.set_leading(doc::Leading::automatic());
        else if (const auto v = xml::read_number(trimmed); v && std::isfinite(*v)) a_.set_leading(doc::Leading::points(*v));
        return;
      case U::swatch:
        if (const auto name = swatch(trimmed)) put<std::string>(a_, row.key, *name);
        return;
      // The empty string stands for the text's own colour. A reference that cannot be resolved
      // must therefore leave the key unset rather than store an empty name.
      case U::text_or_swatch:
        if (trimmed == "Text Color") put<std::string>(a_, row.key, std::string());
        else if (const auto name = swatch(trimmed)) put<std::string>(a_, row.key, *name);
        return;
      case U::text: return put<std::string>(a_, row.key, t);
      case U::trimmed_text: return put<std::string>(a_, row.key, std::string(trimmed));
      // Only a text that is exactly "$ID/" becomes empty; one with more after the prefix is kept
      // whole.
      case U::kenten_font: a_.set_kenten_font(trimmed == "$ID/" ? std::string() : std::string(trimmed)); return;
      case U::kenten_style: a_.set_kenten_font_style(trimmed == "Nothing" ? std::string() : std::string(trimmed)); return;
      // The prefix may be repeated, so it is removed in a loop: "$ID/$ID/X" gives "X".
      case U::language: {
        std::string_view rest = trimmed;
        while (rest.starts_with("$ID/")) rest.remove_prefix(4);
        a_.set_language(std::string(rest));
        return;
      }
      case U::named:
        // These two keys have no name table in their rows. A new named row needs either a table or
        // a branch ahead of the last one, which calls `row.names` without testing it for null.
        if (row.key == A::stroke_behind_fill) {
          if (trimmed == "OutsideAlignment") a_.set_stroke_behind_fill(true);
          else if (trimmed == "CenterAlignment") a_.set_stroke_behind_fill(false);
        } else if (row.key == A::allow_kashidas) {
          if (const auto on = arabic::kashidas_in(t)) a_.set_allow_kashidas(*on);
        } else if (const auto v = row.names(t)) {
          put_named(a_, row.key, *v);
        }
        return;
      default: return;
    }
  }

  void font_family(std::string_view t) {
    // With no tab the whole text is the name. Line breaks are cut from both ends but spaces are
    // not; only the composite font lookup trims those.
    std::string_view name = t.substr(0, t.find('\t'));
    while (!name.empty() && (name.front() == '\r' || name.front() == '\n')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
    // Composite fonts come first, because the text is then a reference and the font's name has to
    // be taken from the map.
    if (refs_.composite_fonts && !refs_.composite_fonts->empty())
      if (const auto found = refs_.composite_fonts->find(std::string(xml::trim(name)));
          found != refs_.composite_fonts->end()) {
        a_.set_font_family(found->second);
        return;
      }
    if (auto family = values::font_family_in(name)) a_.set_font_family(std::move(*family));
  }

  void kerning() {
    if (const auto method = e_.prop("KerningMethod")) {
      std::string_view m = xml::trim(*method);
      while (m.starts_with("$ID/")) m.remove_prefix(4);
      // A known method settles the matter and `KerningValue` is ignored. Any other method falls
      // through to the value.
      if (m == "Metrics" || m == "Metrics - Roman Only") return (void)a_.set_kerning(doc::Kerning::metrics());
      if (m == "Optical") return (void)a_.set_kerning(doc::Kerning::optical());
      if (m == "None") return (void)a_.set_kerning(doc::Kerning::none());
    }
    // The comparison also turns away NaN and infinities. What it refuses is not counted as out of
    // range.
    if (const auto v = e_.num("KerningValue"); v && std::abs(*v) < 1e10) a_.set_kerning(doc::Kerning::manual(*v));
  }

  void ruby() {
    std::optional<bool> on = e_.boolean("RubyFlag");
    // The flag may also be a number, with anything but zero meaning on.
    if (!on)
      if (const auto n = e_.num("RubyFlag")) on = *n != 0.0;
    // Off is written as an empty text, and so is on without a `RubyString`. With no flag at all
    // the text stays untouched, but the other ruby settings are still read.
    if (on) a_.set_ruby(*on ? e_.prop("RubyString").value_or("") : std::string());
    ruby::read(e_, a_, [this](std::string_view reference) { return swatch(reference); });
  }

  void kenten_kind() {
    // Kept for `kind_mark`, which runs several rows later.
    kind_ = e_.get("KentenKind");
    if (!kind_) return;
    // Any kind but "None" switches the marks on, even a name the tables do not know.
    a_.set_kenten(*kind_ != "None");
    if (const auto mark = cjk::kenten_character(*kind_)) a_.set_kenten_character(std::string(*mark));
    // For "Custom" the element's own character replaces whatever the table gave; without one, the
    // character is cleared so that no stale mark remains.
    if (*kind_ == "Custom") {
      if (auto custom = e_.prop("KentenCustomCharacter")) a_.set_kenten_character(std::move(*custom));
      else a_.clear(A::kenten_character);
    }
  }

  // Fills in the kind's own mark only where no character, or an empty one, stands by now, so a
  // custom character survives. A kind the table does not know changes nothing.
  void kind_mark() {
    if (!kind_) return;
    const auto kind = cjk::kenten_kind_in(*kind_);
    if (!kind) return;
    a_.set_kenten_kind(*kind);
    const std::string* mark = a_.kenten_character();
    if (!mark || mark->empty())
      if (const auto own = doc::mark(*kind)) a_.set_kenten_character(std::string(*own));
  }

  const xml::El& e_;
  const CharRefs& refs_;
  OutOfRange* counts_;
  doc::CharAttrs a_;
  std::optional<std::string_view> kind_;
  std::vector<std::string_view> names_;
};

}  // namespace

// The span views a constant table, so it stays valid for the whole run, and its positions are the
// keys of `OutOfRange`.
std::span<const CharRow> char_rows() { return k_rows; }

doc::CharAttrs read_char_attrs(const xml::El& element, const CharRefs& refs, OutOfRange* out_of_range) {
  return Reader(element, refs, out_of_range).run();
}

std::vector<std::string> out_of_range_entries(std::string_view label, const OutOfRange& counts) {
  // The counts come in no fixed order, so they are sorted by position to make the report
  // repeatable. Each key must be a position in the table, as it indexes `k_rows` below. With label
  // "Body" and 3 at position 5, the entry reads "Body: 3 character settings out of range were left
  // out: Tracking".
  const std::map<std::size_t, std::uint64_t> ordered(counts.begin(), counts.end());
  std::vector<std::string> out;
  for (const auto& [row, n] : ordered)
    out.push_back(fmt::format("{}: {} character settings out of range were left out: {}", label, n, k_rows[row].idml));
  return out;
}

}  // namespace vt::idml::import

namespace vt::idml::import {

doc::CharAttrs Importer::char_attrs(const xml::El& element) {
  // The lookups point into the importer itself and are used only during this call. Refused numbers
  // add up in `chars_out_of_range` from element to element.
  const CharRefs refs{[this](std::string_view reference) -> std::optional<std::string> { return swatch_ref(reference); },
                      &composite_fonts, &condition_refs};
  return read_char_attrs(element, refs, &chars_out_of_range);
}

void Importer::report_char_ranges(std::string_view label) {
  if (chars_out_of_range.empty()) return;
  for (std::string& entry : out_of_range_entries(label, chars_out_of_range)) warn("character range", std::move(entry));
  // Cleared so that the next label starts from nothing. Call this once a label's elements are
  // read, or their counts will be reported under the following label.
  chars_out_of_range.clear();
}

}  // namespace vt::idml::import
