/*
 * Turns one decoded attribute value into an IDML type name with its value, or into nothing when
 * the value holds the wrong alternative, falls outside what its kind accepts or names an object
 * that cannot be found. The public calls `value`, `value_text` and `attr_values` all run the one
 * switch in `convert`, which reads a number, text or struct out of the value and, for references,
 * searches the document held by the `Writer`. Text results travel as a string inside the result,
 * which is how the two text-only calls tell them from records, lists and attribute pairs. No state
 * is kept between calls; the one thing noted outside the result is an unknown code, and only
 * `attr_values` does that.
 */
#include "indd/idml/attrs/kind.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "indd/attrs.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::kind {

// Serves twice: as the lookup for class references, and as the pattern a kind's own table must
// equal, entry by entry and in the same order, before `convert` resolves a custom stroke. The ids
// have gaps, so an id such as 23101 finds no name.
const std::array<EnumEntry, 16> k_stroke_styles = {{
    {23081, "Solid"},
    {23082, "Dashed"},
    {23095, "Canned Dashed 4x4"},
    {23096, "Canned Dashed 3x2"},
    {23097, "Canned Dotted"},
    {23098, "Wavy"},
    {23099, "Straight Hash"},
    {23100, "Right Slant Hash"},
    {23102, "White Diamond"},
    {23103, "Japanese Dots"},
    {45060, "ThinThin"},
    {45061, "ThinThick"},
    {45062, "ThickThin"},
    {45063, "ThickThick"},
    {45065, "ThickThinThick"},
    {45082, "Triple_Stroke"},
}};

namespace {

namespace v = model::attrs::v;
using model::attrs::Value;

/// A real, a signed 32-bit or an unsigned 16-bit number; `any` admits an unsigned 32-bit one too.
std::optional<double> number(const Value& value, bool any = false) {
  if (const auto* f = std::get_if<v::F64>(&value.v)) return f->value;
  // The sign is kept here, so a stored -1 still reads as -1 for the kinds that test for it.
  if (const auto* i = std::get_if<v::I32>(&value.v)) return i->value;
  if (const auto* s = std::get_if<v::U16>(&value.v)) return s->value;
  // Without `any` an unsigned 32-bit value is refused, so kinds such as `percent` give nothing for
  // it. With `any`, 4294967295 stays that large number and does not match -1.
  if (const auto* u = std::get_if<v::U32>(&value.v); u && any) return u->value;
  return std::nullopt;
}

/// A whole number taken as unsigned 32 bits.
std::optional<std::uint32_t> whole(const Value& value) {
  // A negative number wraps: -1 becomes 4294967295, and `long_value` prints it so. A real is not
  // accepted by this helper at all.
  if (const auto* i = std::get_if<v::I32>(&value.v)) return static_cast<std::uint32_t>(i->value);
  if (const auto* u = std::get_if<v::U32>(&value.v)) return u->value;
  if (const auto* s = std::get_if<v::U16>(&value.v)) return s->value;
  return std::nullopt;
}

// The first matching entry wins. The returned view points at the table's characters, so callers
// copy it into a string.
std::optional<std::string_view> lookup(EnumTable table, std::uint32_t value) {
  const auto it = std::ranges::find(table, value, &EnumEntry::value);
  if (it == table.end()) return std::nullopt;
  return it->name;
}

Result text(std::string_view type, std::string value) { return {std::string(type), attrs::PropValue(std::move(value))}; }

// The stored reference is used as it stands, with no prefix or escaping added. Callers that give
// uid 0 a meaning must test for it before coming here.
std::optional<Result> swatch(const Writer& w, std::uint32_t uid) {
  const auto it = w.document.swatch_refs.find(uid);
  if (it == w.document.swatch_refs.end()) return std::nullopt;
  return text("object", it->second);
}

std::optional<Result> font_family(const Writer& w, std::uint32_t uid) {
  const auto it = w.document.fonts.find(uid);
  if (it == w.document.fonts.end()) return std::nullopt;
  return text("string", w.family_names(it->second).first);
}

// Unlike the swatch and font helpers this one has no "nothing" outcome, so a character style
// reference yields text for every uid.
std::string character_style(const Writer& w, std::uint32_t uid) { return w.style_ref(uid, false); }

// `refused` tells a bad list from an empty one: both return no records, but an empty list without
// the flag is still a valid result.
attrs::Records tab_list(const v::TabStops& stops, bool& refused) {
  static constexpr std::array<std::string_view, 4> k_alignments = {"LeftAlign", "CenterAlign", "RightAlign", "CharacterAlign"};
  attrs::Records out;
  for (const auto& s : stops.stops) {
    // The check keeps the index inside `k_alignments`. One stop with an unknown alignment drops
    // the whole list, not just that stop.
    if (s.alignment > 3) {
      refused = true;
      return {};
    }
    out.push_back({{"Alignment", "enumeration", std::string(k_alignments[s.alignment])},
                   {"AlignmentCharacter", "string", s.align_on.value_or(".")},
                   {"Leader", "string", s.leader},
                   {"Position", "unit", format::num(s.position)}});
  }
  return out;
}

attrs::Field delimiter_field(const model::attrs::NestedStyle& s) {
  static constexpr std::array<std::string_view, 8> k_delimiters = {"Dropcap", "AnyWord",        "AnyCharacter", "Tabs",
                                                                   "EndNestedStyle", "Digits", "Sentence",     "Repeat"};
  // The first eight delimiter values are named ones, so 1 gives "AnyWord". From 8 on, the style's
  // own text is the delimiter and is written as a string.
  const auto at = static_cast<std::size_t>(s.delimiter);
  if (at < k_delimiters.size()) return {"Delimiter", "enumeration", std::string(k_delimiters[at])};
  return {"Delimiter", "string", s.text};
}

// `which` must agree with the kind of list held: a mismatch, like an empty list, gives nothing
// instead of an empty "list" result.
std::optional<Result> style_records(const Writer& w, const v::Styles& styles, Case which) {
  if (!styles.items) return std::nullopt;
  attrs::Records out;
  auto applied = [&](std::uint32_t uid) { return attrs::Field{"AppliedCharacterStyle", "object", character_style(w, uid)}; };
  if (which == Case::nested_styles) {
    const auto* list = std::get_if<std::vector<model::attrs::NestedStyle>>(&*styles.items);
    if (list == nullptr || list->empty()) return std::nullopt;
    for (const auto& s : *list)
      out.push_back({applied(s.style), delimiter_field(s), {"Repetition", "long", fmt::format("{}", s.repetition)},
                     {"Inclusive", "boolean", s.inclusive ? "true" : "false"}});
  } else if (which == Case::grep_styles) {
    const auto* list = std::get_if<std::vector<model::attrs::GrepStyle>>(&*styles.items);
    if (list == nullptr || list->empty()) return std::nullopt;
    for (const auto& s : *list) out.push_back({applied(s.style), {"GrepExpression", "string", s.expression}});
  } else {
    // The last branch stands for `line_styles`, since `convert` passes only the three style cases.
    // `RepeatLast` is the fixed text "-1" for every entry.
    const auto* list = std::get_if<std::vector<model::attrs::LineStyle>>(&*styles.items);
    if (list == nullptr || list->empty()) return std::nullopt;
    for (const auto& s : *list)
      out.push_back({applied(s.style), {"LineCount", "long", fmt::format("{}", s.lines)}, {"RepeatLast", "long", "-1"}});
  }
  return Result{"list", std::move(out)};
}

std::optional<Result> cjk_table(const Writer& w, std::uint32_t uid) {
  // Uid 0 means no table and is answered before the search, so it is not mistaken for a table that
  // cannot be found.
  if (uid == 0) return text("enumeration", "Nothing");
  const auto& tables = w.document.cjk_tables;
  const auto it = std::ranges::find(tables, uid, &model::cjk::CjkTable::uid);
  if (it == tables.end()) return std::nullopt;
  // Built-in tables are written by enumeration name, not by reference; one whose name has no
  // mapping gives nothing rather than a reference made from its internal name.
  if (it->name.builtin) {
    if (const auto name = builtin_cjk_table(it->name.text)) return text("enumeration", std::string(*name));
    return std::nullopt;
  }
  const bool mojikumi = it->is_mojikumi;
  // A mojikumi table without its content is not referred to. A kinsoku table is not held to this
  // test.
  if (mojikumi && !it->mojikumi) return std::nullopt;
  return text("object", fmt::format("{}/{}", mojikumi ? "MojikumiTable" : "KinsokuTable", base::escape_name(it->name.text)));
}

std::optional<Result> convert(const Writer& w, const Kind& k, const Value& value) {
  const model::document::Document& d = w.document;
  switch (k.which) {
    case Case::number:
      if (const auto n = number(value, true)) return text("unit", format::num(*n));
      return std::nullopt;
    case Case::number_in_range:
      // Both ends belong to the range, and a number outside it gives nothing; it is not clamped.
      if (const auto n = number(value); n && k.low <= *n && *n <= k.high) return text("unit", format::num(*n));
      return std::nullopt;
    case Case::percent:
      // A stored fraction becomes a percentage: 0.5 is written as 50.
      if (const auto n = number(value)) return text("unit", format::num(*n * 100));
      return std::nullopt;
    case Case::scaled:
      // `low` holds the factor here. Rounding to nine decimals removes floating-point noise: 0.1
      // times 3 is 0.30000000000000004 and comes out as 0.3.
      if (const auto n = number(value)) return text("unit", format::num(std::round(*n * k.low * 1e9) / 1e9));
      return std::nullopt;
    case Case::thousandths:
      if (const auto n = number(value)) {
        // This one value is written as a fixed text in exponent form and bypasses the number
        // formatter.
        if (*n == 100000000) return text("unit", "1e+11");
        // Adding 0.0 turns a negative zero into a plain one: -0.0004 rounds to -0.0 and would
        // otherwise keep its sign.
        return text("unit", format::num(std::round(*n * 1000) + 0.0));
      }
      return std::nullopt;
    case Case::long_value:
      if (const auto n = whole(value)) return text("long", fmt::format("{}", *n));
      return std::nullopt;
    case Case::non_zero_long:
      // Zero gives nothing, so the property is left out instead of being written as 0.
      if (const auto n = whole(value); n && *n != 0) return text("long", fmt::format("{}", *n));
      return std::nullopt;
    case Case::hundred_for_minus_one:
      // Only -1 is replaced; other numbers pass unchanged. The next case is the mirror image,
      // turning 100 into -1.
      if (const auto n = number(value, true)) return text("unit", format::num(*n == -1 ? 100 : *n));
      return std::nullopt;
    case Case::minus_one_for_hundred:
      if (const auto n = number(value, true)) return text("unit", format::num(*n == 100 ? -1 : *n));
      return std::nullopt;
    case Case::number_or_enumeration:
      if (const auto n = number(value)) {
        // The sentinel is compared exactly, before formatting. Other numbers take the type name
        // the kind carries, which need not be "unit".
        if (*n == k.low) return text("enumeration", std::string(k.name));
        return text(k.type, format::num(*n));
      }
      return std::nullopt;
    case Case::number_or_auto:
      // Negative numbers stand for "Auto"; zero is still written as a number.
      if (const auto n = number(value)) return *n < 0 ? text("enumeration", "Auto") : text("unit", format::num(*n));
      return std::nullopt;
    case Case::flag_equals:
      // Every whole number gives an answer here: with `n` at 2, a 2 is "true" while 0 and 1 are
      // both "false".
      if (const auto n = whole(value)) return text("boolean", *n == k.n ? "true" : "false");
      return std::nullopt;
    case Case::boolean:
      // Only 0 and 1 convert. A 2 gives nothing, which `attr_values` then notes as an unknown
      // code.
      if (const auto n = whole(value); n && *n <= 1) return text("boolean", *n == 1 ? "true" : "false");
      return std::nullopt;
    case Case::enumeration:
    case Case::enumeration_text:
      // Both kinds search the kind's own table and differ only in the type name given with the
      // text.
      if (const auto n = whole(value))
        if (const auto name = lookup(k.table, *n))
          return text(k.which == Case::enumeration ? "enumeration" : "string", std::string(*name));
      return std::nullopt;
    case Case::stroke_type_ref: {
      const auto* ref = std::get_if<v::Pair>(&value.v);
      if (ref == nullptr) return std::nullopt;
      const std::uint32_t uid = ref->first, cls = ref->second;
      // Uid 0 marks a built-in stroke, identified by its class alone. Class 23082 with
      // `k_stroke_styles` as the table gives the kind's prefix followed by "Dashed".
      if (uid == 0) {
        if (const auto name = lookup(k.table, cls)) return text("object", fmt::format("{}{}", k.prefix, *name));
        return std::nullopt;
      }
      // The contents are compared because the kind holds only a span, and an equal copy of the
      // table must count too. A kind with another table gets nothing for a non-zero uid.
      const bool builtin_table = std::ranges::equal(k.table, k_stroke_styles, [](const EnumEntry& a, const EnumEntry& b) {
        return a.value == b.value && a.name == b.name;
      });
      if (!builtin_table || cls != k_custom_stroke_class) return std::nullopt;
      const auto it = std::ranges::find(d.stroke_styles, uid, &model::style::StrokeStyle::uid);
      if (it == d.stroke_styles.end()) return std::nullopt;
      return text("object", custom_stroke_ref(*it));
    }
    case Case::stroke_class_ref: {
      const auto* ref = std::get_if<v::TableStroke>(&value.v);
      // A reference whose second part is not 0 is refused even when its class is a known built-in
      // one.
      if (ref == nullptr || ref->second != 0) return std::nullopt;
      // This class is answered ahead of the lookup because `k_stroke_styles` has no entry for it.
      if (ref->first == 66572) return text("object", "n");
      if (const auto name = lookup(k_stroke_styles, ref->first)) return text("object", fmt::format("StrokeStyle/$ID/{}", *name));
      return std::nullopt;
    }
    case Case::point:
      if (const auto* p = std::get_if<v::Point>(&value.v)) return text("unit", format::nums(std::array{p->x, p->y}));
      return std::nullopt;
    case Case::swatch:
    case Case::swatch_or_text_color:
    case Case::swatch_or_none: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      // Uid 0 depends on the kind: "Text Color" as a string, "Swatch/None" as an object, or, for
      // plain `swatch`, an ordinary search like other uids.
      if (*uid == 0 && k.which == Case::swatch_or_text_color) return text("string", "Text Color");
      if (*uid == 0 && k.which == Case::swatch_or_none) return text("object", "Swatch/None");
      return swatch(w, *uid);
    }
    case Case::font_or_composite_font: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      const auto it = d.fonts.find(*uid);
      if (it == d.fonts.end()) return std::nullopt;
      // A composite font is recognised by sharing the font's name, not by uid. This runs before
      // the family lookup, so a match is written as a composite reference.
      for (const auto& composite : d.composite_fonts)
        if (composite.name.text == it->second.name)
          return text("object", fmt::format("CompositeFont/{}", base::escape_name(composite.name.text)));
      return font_family(w, *uid);
    }
    case Case::font_family:
    case Case::font_family_or_empty: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      // Only this kind gives uid 0 a text of its own; plain `font_family` looks it up like other
      // uids.
      if (*uid == 0 && k.which == Case::font_family_or_empty) return text("string", "$ID/");
      return font_family(w, *uid);
    }
    case Case::numbering_list_ref: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      const auto it = std::ranges::find(d.numbering_lists, *uid, &model::settings::NumberingList::uid);
      if (it == d.numbering_lists.end()) return std::nullopt;
      return text("object", fmt::format("NumberingList/{}", base::escape_name(it->name)));
    }
    case Case::text_value:
      if (const auto* s = std::get_if<v::String>(&value.v)) return text("string", s->text);
      return std::nullopt;
    case Case::builtin_text:
      // An empty glyph text gives nothing, as the bare "$ID/" prefix would name no entry.
      if (const auto* g = std::get_if<v::Glyph>(&value.v); g && !g->text.empty()) return text("string", "$ID/" + g->text);
      return std::nullopt;
    case Case::open_type_features: {
      // Every feature is a list entry of its own, so that two or more are kept too.
      const auto* f = std::get_if<v::Features>(&value.v);
      if (f == nullptr || f->list.empty()) return std::nullopt;
      attrs::Lists lists;
      // A feature `tag` with number 1 becomes the pair of a string, "$ID/" plus the tag, and the
      // long "1"; the order of the decoded list is kept.
      for (const auto& [tag, n] : f->list) lists.push_back({{"string", "$ID/" + tag}, {"long", fmt::format("{}", n)}});
      return Result{"list", std::move(lists)};
    }
    case Case::numbers:
      if (const auto* dashes = std::get_if<v::Dashes>(&value.v)) return text("unit", format::nums(dashes->lengths));
      return std::nullopt;
    case Case::dashes_and_gaps:
      // The lengths play no part here; only the `word` decides, while `numbers` above writes the
      // lengths and ignores the `word`.
      if (const auto* dashes = std::get_if<v::Dashes>(&value.v); dashes && dashes->word == 3)
        return text("enumeration", "DashesAndGaps");
      return std::nullopt;
    case Case::text_or_nothing:
    case Case::nothing_if_empty:
      // A font style that is not empty is kept as text in both kinds.
      if (const auto* s = std::get_if<v::String>(&value.v))
        return s->text.empty() ? text("enumeration", "Nothing") : text("string", s->text);
      return std::nullopt;
    case Case::non_empty_text:
      // Empty text is dropped here, in contrast to the two kinds above, which write "Nothing" for
      // it.
      if (const auto* t = std::get_if<v::Text>(&value.v); t && !t->text.empty()) return text("string", t->text);
      return std::nullopt;
    case Case::language_ref: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      const auto it = d.language_names.find(*uid);
      if (it == d.language_names.end()) return std::nullopt;
      // "Neutral" is written as the fixed "[No Language]"; other names go through `builtin_key`.
      return text("string", it->second == "Neutral" ? "[No Language]" : object::builtin_key(it->second));
    }
    case Case::character_style_ref:
      if (const auto uid = whole(value)) return text("object", character_style(w, *uid));
      return std::nullopt;
    case Case::cell_style_ref: {
      const auto uid = whole(value);
      if (!uid) return std::nullopt;
      // Uid 0 is written as "n" without a search; other uids must exist among the cell styles or
      // nothing is given.
      if (*uid == 0) return text("object", "n");
      const auto it = d.cell_styles.find(*uid);
      if (it == d.cell_styles.end()) return std::nullopt;
      return text("object", fmt::format("CellStyle/{}", base::escape_name(w.grouped_name(*uid, it->second.name, it->second.builtin))));
    }
    case Case::cjk_table_ref:
      if (const auto uid = whole(value)) return cjk_table(w, *uid);
      return std::nullopt;
    case Case::tab_list:
      if (const auto* stops = std::get_if<v::TabStops>(&value.v)) {
        bool refused = false;
        attrs::Records records = tab_list(*stops, refused);
        // The flag must be read before the records are used, as a refused list comes back looking
        // like an empty one.
        if (refused) return std::nullopt;
        return Result{"list", std::move(records)};
      }
      return std::nullopt;
    case Case::nested_styles:
    case Case::grep_styles:
    case Case::line_styles:
      if (const auto* styles = std::get_if<v::Styles>(&value.v)) return style_records(w, *styles, k.which);
      return std::nullopt;
    case Case::bullet_char:
      // Bullets and restart policies yield attribute pairs, so the type name is left empty.
      if (const auto* b = std::get_if<v::BulletChar>(&value.v))
        if (auto pairs = bullet_char(b->first, b->second)) return Result{"", std::move(*pairs)};
      return std::nullopt;
    case Case::restart_policies:
      if (const auto* t = std::get_if<v::Triple>(&value.v))
        if (auto pairs = restart_policies(t->a, t->b, t->c)) return Result{"", std::move(*pairs)};
      return std::nullopt;
  }
  // Each case above returns by itself, so this is reached only by a `which` outside the
  // enumerators.
  return std::nullopt;
}

}  // namespace

std::optional<Result> value(const Writer& w, const Kind& k, const model::attrs::Value& v) { return convert(w, k, v); }

std::optional<std::string> value_text(const Writer& w, const Kind& k, const model::attrs::Value& v) {
  auto r = convert(w, k, v);
  if (!r) return std::nullopt;
  // Records, lists and attribute pairs count as no text, so a caller cannot tell them here from a
  // failed conversion.
  if (auto* s = std::get_if<std::string>(&r->second)) return std::move(*s);
  return std::nullopt;
}

// The output follows the order of `rows`, not of the attribute list, and a row whose code is
// absent leaves no entry. The type name of each result is dropped.
std::vector<std::pair<std::string, std::string>> attr_values(const Writer& w, const model::attrs::Attrs& list,
                                                             std::span<const Row> rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& row : rows) {
    const model::attrs::Value* v = list.get(row.code);
    if (v == nullptr) continue;
    auto r = convert(w, row.kind, *v);
    if (!r) {
      // Only kinds with a closed set of codes are noted. A number outside its range, or a swatch
      // that is not found, is skipped without a note.
      if (row.kind.enumeration_like()) list.unknown_code(row.code, *v);
      continue;
    }
    // A row whose kind gives records, lists or pairs adds nothing here and is not noted either;
    // those kinds need `value`.
    if (auto* s = std::get_if<std::string>(&r->second)) out.emplace_back(std::string(row.name), std::move(*s));
  }
  return out;
}

// Names must match exactly, including case. The returned view points at a string literal, so it
// stays valid after the call.
std::optional<std::string_view> builtin_cjk_table(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> k_tables[] = {
      {"kHardKinsokuName", "HardKinsoku"},
      {"kSoftKinsokuName", "SoftKinsoku"},
      {"kKoreanKinsokuName", "KoreanKinsoku"},
      {"kSimpChineseKinsokuName", "SimplifiedChineseKinsoku"},
      {"kTradChineseKinsokuName", "TraditionalChineseKinsoku"},
      {"kMojikumiDefaultName1", "LineEndAllOneHalfEmEnum"},
      {"kMojikumiDefaultName2", "OneEmIndentLineEndUkeOneHalfEmEnum"},
      {"kMojikumiDefaultName10", "LineEndAllOneEmEnum"},
      {"kMojikumiDefaultName14", "LineEndPeriodOneEmEnum"},
      {"kMojikumiDefaultName15", "TradChineseDefault"},
      {"kMojikumiDefaultName16", "SimpChineseDefault"},
  };
  for (const auto& [from, to] : k_tables)
    if (from == name) return to;
  return std::nullopt;
}

// The prefix depends on `dashed` alone: a stroke that is not dashed is written as striped. The
// name is escaped because it follows a slash in the reference.
std::string custom_stroke_ref(const model::style::StrokeStyle& s) {
  return fmt::format("{}/{}", s.dashed ? "DashedStrokeStyle" : "StripedStrokeStyle", base::escape_name(s.name));
}

std::optional<attrs::Pairs> bullet_char(std::uint32_t type, std::uint32_t code) {
  static constexpr std::array<std::string_view, 3> k_types = {"UnicodeOnly", "UnicodeWithFont", "GlyphWithFont"};
  // Keeps the index inside `k_types`; the code is not checked and is written in decimal, so 8226
  // gives "8226".
  if (type > 2) return std::nullopt;
  return attrs::Pairs{{"BulletCharacterType", std::string(k_types[type])}, {"BulletCharacterValue", fmt::format("{}", code)}};
}

std::optional<attrs::Pairs> restart_policies(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Only (0, 0, 0) and (1, 1, 1) have a form. Unequal levels such as (0, 1, 1) stop here, while
  // (1, 1, 0) and (2, 2, 2) pass this test and fall through to nothing.
  if (a != b) return std::nullopt;
  if (a == 0 && c == 0) return attrs::Pairs{{"RestartPolicy", "AnyPreviousLevel"}, {"LowerLevel", "0"}, {"UpperLevel", "0"}};
  if (a == 1 && c == 1) return attrs::Pairs{{"RestartPolicy", "AfterSpecificLevel"}, {"LowerLevel", "1"}, {"UpperLevel", "1"}};
  return std::nullopt;
}

}  // namespace vt::indd::idml::kind
