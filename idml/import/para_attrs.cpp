// `Importer::para_attrs`: the rows of paragraph formatting, each read by the one dispatch below.
#include "idml/import/para_attrs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/name_escape.h"
#include "idml/import/importer.h"
#include "idml/import/list_entries.h"
#include "idml/import/object_style.h"
#include "idml/import/para_lists.h"
#include "idml/import/table_attrs.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

using doc::ParaAttr;
using R = ParaRead;

// Turns one element's paragraph attributes and properties into a `doc::ParaAttrs` by walking
// tables of rows, where a row pairs an IDML name with a way of reading and a model key.
// `Importer::para_attrs` collects the names the element carries, lets `may_read` pass over rows
// that have nothing to find, and hands the rest to `read_para_row`, which switches on the way of
// reading. Kinds that switch doesn't know go on to `read_para_list_row`. A field whose property is
// missing stays unset, so it remains distinct from one set to a default. Clamped lengths gather in
// one `ParaNotes` and end in a single warning per element.
constexpr std::array k_rows{
    ParaRow{"Justification", R::align, ParaAttr::align},
    ParaRow{"KinsokuHangType", R::kinsoku_hang, ParaAttr::kinsoku_hang},
    ParaRow{"Mojikumi", R::mojikumi, ParaAttr::mojikumi},
    ParaRow{"KinsokuType", R::text, ParaAttr::kinsoku_type},
    ParaRow{"BunriKinshi", R::flag, ParaAttr::bunri_kinshi},
    ParaRow{"Rensuuji", R::flag, ParaAttr::rensuuji},
    ParaRow{"TreatIdeographicSpaceAsSpace", R::flag, ParaAttr::treat_ideographic_space_as_space},
    ParaRow{"AutoTcy", R::cjk_count, ParaAttr::auto_tcy},
    ParaRow{"AutoTcyIncludeRoman", R::flag, ParaAttr::auto_tcy_include_roman},
    ParaRow{"RotateSingleByteCharacters", R::flag, ParaAttr::rotate_roman},
    ParaRow{"AllowArbitraryHyphenation", R::flag, ParaAttr::roman_word_break},
    ParaRow{"GridGyoudori", R::cjk_count, ParaAttr::grid_gyoudori},
    ParaRow{"ParagraphGyoudori", R::flag, ParaAttr::paragraph_gyoudori},
    ParaRow{"KinsokuSet", R::kinsoku, ParaAttr::kinsoku},
    ParaRow{"ParagraphDirection", R::direction, ParaAttr::direction},
    ParaRow{"Kashidas", R::kashidas, ParaAttr::kashidas},
    ParaRow{"ParagraphJustification", R::text, ParaAttr::arabic_justification},
    ParaRow{"ParagraphKashidaWidth", R::opt_length, ParaAttr::paragraph_kashida_width},
    ParaRow{"LeftIndent", R::length, ParaAttr::left_indent},
    ParaRow{"RightIndent", R::length, ParaAttr::right_indent},
    ParaRow{"FirstLineIndent", R::length, ParaAttr::first_line_indent},
    ParaRow{"LastLineIndent", R::length, ParaAttr::last_line_indent},
    ParaRow{"SpaceBefore", R::length, ParaAttr::space_before},
    // The lists' name and start come here.
    ParaRow{"AllNestedStyles", R::nested, ParaAttr::nested_styles},
    ParaRow{"AllNestedLineStyles", R::nested_lines, ParaAttr::nested_line_styles},
    ParaRow{"AllGREPStyles", R::grep, ParaAttr::grep_styles},
    ParaRow{"SpaceAfter", R::length, ParaAttr::space_after},
    ParaRow{"SameParaStyleSpacing", R::same_spacing, ParaAttr::same_para_style_spacing},
    ParaRow{"DropCapLines", R::count, ParaAttr::drop_cap_lines},
    ParaRow{"DropCapCharacters", R::count, ParaAttr::drop_cap_chars},
    ParaRow{"DropcapDetail", R::drop_cap_detail, ParaAttr::drop_cap_align_left},
    ParaRow{"GridAlignment", R::grid_align, ParaAttr::grid_align},
    ParaRow{"Composer", R::composer, ParaAttr::composer},
    ParaRow{"Hyphenation", R::flag, ParaAttr::hyphenate},
    ParaRow{"HyphenateWordsLongerThan", R::count, ParaAttr::hyph_min_word},
    ParaRow{"HyphenateAfterFirst", R::count, ParaAttr::hyph_after_first},
    ParaRow{"HyphenateBeforeLast", R::count, ParaAttr::hyph_before_last},
    ParaRow{"HyphenateLadderLimit", R::count, ParaAttr::hyph_limit},
    ParaRow{"HyphenationZone", R::length, ParaAttr::hyph_zone},
    ParaRow{"HyphenateCapitalizedWords", R::flag, ParaAttr::hyph_capitalized},
    ParaRow{"HyphenateLastWord", R::flag, ParaAttr::hyph_last_word},
    ParaRow{"HyphenateAcrossColumns", R::flag, ParaAttr::hyph_across_column},
    ParaRow{"HyphenWeight", R::ratio10, ParaAttr::hyph_weight},
    ParaRow{"MinimumWordSpacing", R::ratio100, ParaAttr::word_space_min},
    ParaRow{"DesiredWordSpacing", R::ratio100, ParaAttr::word_space_desired},
    ParaRow{"MaximumWordSpacing", R::ratio100, ParaAttr::word_space_max},
    ParaRow{"MinimumLetterSpacing", R::ratio100, ParaAttr::letter_space_min},
    ParaRow{"DesiredLetterSpacing", R::ratio100, ParaAttr::letter_space_desired},
    ParaRow{"MaximumLetterSpacing", R::ratio100, ParaAttr::letter_space_max},
    ParaRow{"MinimumGlyphScaling", R::ratio100, ParaAttr::glyph_scale_min},
    ParaRow{"DesiredGlyphScaling", R::ratio100, ParaAttr::glyph_scale_desired},
    ParaRow{"MaximumGlyphScaling", R::ratio100, ParaAttr::glyph_scale_max},
    ParaRow{"AutoLeading", R::ratio100, ParaAttr::auto_leading},
    ParaRow{"SingleWordJustification", R::align, ParaAttr::single_word_justify},
    ParaRow{"KeepWithNext", R::count, ParaAttr::keep_with_next},
    ParaRow{"KeepLinesTogether", R::flag, ParaAttr::keep_lines_together},
    ParaRow{"IgnoreEdgeAlignment", R::flag, ParaAttr::ignore_optical_margin},
    ParaRow{"KeepAllLinesTogether", R::flag, ParaAttr::keep_all_lines},
    ParaRow{"KeepFirstLines", R::count, ParaAttr::keep_first},
    ParaRow{"KeepLastLines", R::count, ParaAttr::keep_last},
    ParaRow{"StartParagraph", R::start_para, ParaAttr::start_paragraph},
    ParaRow{"SpanColumnType", R::span_columns, ParaAttr::span_columns},
    ParaRow{"RuleAbove", R::rule, ParaAttr::rule_above},
    ParaRow{"RuleBelow", R::rule, ParaAttr::rule_below},
    ParaRow{"TabList", R::tabs, ParaAttr::tabs},
};
/// Where the list rows of the name and start are read.
constexpr std::size_t k_list_start_at = 23;
// Ties the index to the table: `SpaceBefore` is row 22 counted from 0, so the split falls at 23.
// Inserting or removing a row above it stops the build here until `k_list_start_at` is adjusted.
static_assert(k_rows[k_list_start_at - 1].key == ParaAttr::space_before);

/// Sets the row's field; the row's kind and the field's type agree for every row of the tables.
template <class T>
void put(doc::ParaAttrs& out, ParaAttr key, T value) {
  // The key is known only at run time, while `set` needs it as a template argument; the visitor
  // bridges the two by passing the key as a tag type.
  doc::visit_attr<ParaAttr, doc::k_para_attr_count>(key, [&](auto tag) {
    constexpr ParaAttr a = decltype(tag)::value;
    // The types must match exactly, without conversion: an `int` for a `std::uint32_t` field would
    // not be stored. The `if constexpr` is needed because the lambda is compiled for fields of
    // other types too, where `set` would not accept a `T`. With `NDEBUG` defined, a mismatch
    // leaves the field unset.
    if constexpr (std::is_same_v<doc::ParaAttrType<a>, T>) out.set<a>(std::move(value));
    else assert(false && "the row's way of reading does not fit its field");
  });
}

/// A length within what the settings accept; a value moved noted under its key.
double measured(double v, ParaAttr key, ParaNotes& notes) {
  // A value the model gives no measure for becomes 0.
  const double kept = doc::imported_measure(v).value_or(0.0);
  // The same key can be pushed more than once, up to four times for a row of sides; `para_attrs`
  // drops the repeats when it builds the warning.
  if (kept != v) notes.clamped.push_back(key);
  return kept;
}

// A name that matches nothing gives the baseline, so a grid alignment with an unknown name still
// sets a reference.
std::optional<doc::CharacterAlignment> grid_reference_in(std::string_view name) {
  using CA = doc::CharacterAlignment;
  static constexpr std::array<std::pair<std::string_view, CA>, 6> k_names{{{"AlignBaseline", CA::baseline},
                                                                          {"AlignEmTop", CA::em_top},
                                                                          {"AlignEmCenter", CA::em_center},
                                                                          {"AlignEmBottom", CA::em_bottom},
                                                                          {"AlignICFTop", CA::icf_top},
                                                                          {"AlignICFBottom", CA::icf_bottom}}};
  // Matching is by exact case once the white space is gone, which is why the `Icf` spellings need
  // tests of their own beside the `ICF` ones in the table.
  name = xml::trim(name);
  for (const auto& [idml, value] : k_names)
    if (idml == name) return value;
  if (name == "AlignIcfTop") return CA::icf_top;
  if (name == "AlignIcfBottom") return CA::icf_bottom;
  return CA::baseline;
}

// Reads the `ListItem` children of a list property through `read`, in document order. A missing
// property gives none and leaves the field unset, whereas a property without items gives an empty
// list, which the callers do write.
template <class Entry, class Read>
std::optional<std::vector<Entry>> list_of(const xml::El& e, std::string_view name, Read read) {
  const xml::El* list = e.prop_el(name);
  if (!list) return std::nullopt;
  std::vector<Entry> out;
  for (const xml::El& item : list->find_all("ListItem")) out.push_back(read(item));
  return out;
}

// Tries the names for no set first, then the sets the model knows by name, then the document's
// own; a model set therefore wins over an own set under the same key. A name found nowhere leaves
// the field unset. `kinsoku_sets` has to be filled before paragraphs are read, or references to
// own sets are lost.
void read_kinsoku(const Importer& im, const xml::El& e, const ParaRow& row, doc::ParaAttrs& out) {
  const auto text = e.prop(row.idml);
  if (!text) return;
  if (*text == "None" || *text == "Nothing") {
    out.set_kinsoku(doc::Kinsoku{});
    return;
  }
  if (auto set = doc::Kinsoku::named(*text)) out.set_kinsoku(std::move(*set));
  else if (const auto own = im.kinsoku_sets.find(*text); own != im.kinsoku_sets.end()) out.set_kinsoku(own->second);
}

// Reads the column type and the two gutters independently, so an element that carries just a
// gutter still sets it.
void read_span(const xml::El& e, doc::ParaAttrs& out, ParaNotes& notes) {
  if (const auto type = trimmed(e, "SpanColumnType")) {
    const std::optional<std::string> count_text = e.prop("SpanSplitColumnCount");
    // A missing or unreadable count becomes 0. A span takes that 0 as it is, while a split is
    // raised to at least 2: `SplitColumns` with a count of "1" gives two columns.
    const std::uint32_t count = count_text ? decimal_u32(*count_text).value_or(0) : 0;
    if (*type == "SpanColumns") out.set_span_columns(doc::SpanColumns::span(count));
    else if (*type == "SplitColumns") out.set_span_columns(doc::SpanColumns::split(std::max<std::uint32_t>(count, 2)));
    else out.set_span_columns(doc::SpanColumns::single());
  }
  // The gutters are noted under their own keys rather than the row's, so the warning names the one
  // that was clamped.
  if (const auto v = e.num("SplitColumnInsideGutter"))
    out.set_split_inside_gutter(measured(*v, ParaAttr::split_inside_gutter, notes));
  if (const auto v = e.num("SplitColumnOutsideGutter"))
    out.set_split_outside_gutter(measured(*v, ParaAttr::split_outside_gutter, notes));
}

// Passes the stops through the model's `sanitized_list` before storing them, and counts on the
// importer how many lists that changed. The count runs across elements.
void read_tabs(Importer& im, const xml::El& e, doc::ParaAttrs& out) {
  auto read = list_of<doc::TabStop>(e, "TabList", tab_stop_of);
  if (!read) return;
  // The list as read is kept beside the repaired one because the comparison below needs both.
  doc::TabStops repaired = doc::TabStop::sanitized_list(*read);
  // The limit test makes the counter stop at its maximum instead of wrapping to 0.
  if (tab_list_repaired(*read, repaired) && im.repaired_tab_lists < std::numeric_limits<std::uint64_t>::max())
    ++im.repaired_tab_lists;
  out.set_tabs(std::move(repaired));
}

/// The names the element carries: its attributes and the children of its first `Properties`. Most
/// ranges carry a few of the rows' names, and a row whose names are missing reads nothing.
std::vector<std::string_view> names_of(const xml::El& e) {
  // These are views, not copies, so the result must not outlive the element or a change to its
  // names.
  std::vector<std::string_view> names;
  for (const auto& [name, value] : e.attrs) names.push_back(name.view());
  if (const xml::El* props = e.find("Properties"))
    for (const xml::El& child : props->elements()) names.push_back(child.local());
  return names;
}

// A cheap test ahead of the real reading. It may say yes to a row that then finds nothing, but a
// no skips the row altogether, so it has to cover the names that can make a row write something. A
// new kind that can write without the name in `idml` needs a case here.
bool may_read(const ParaRow& row, std::span<const std::string_view> names) {
  const auto has = [&](std::string_view name) { return std::ranges::find(names, name) != names.end(); };
  switch (row.read) {
    case R::sides: {
      // The name must contain "{}". For example, "ParagraphBorder{}LineWeight" splits into
      // "ParagraphBorder" and "LineWeight", which lets "ParagraphBorderTopLineWeight" through.
      const std::string_view prefix = row.idml.substr(0, row.idml.find("{}"));
      const std::string_view suffix = row.idml.substr(row.idml.find("{}") + 2);
      return std::ranges::any_of(names, [&](std::string_view n) { return n.starts_with(prefix) && n.ends_with(suffix); });
    }
    case R::corners:
      // The suffix test matters because the prefix alone would also match names such as
      // "ParagraphBorderColor".
      return std::ranges::any_of(names, [&](std::string_view n) {
        return n.starts_with(row.idml) && (n.ends_with("CornerOption") || n.ends_with("CornerRadius"));
      });
    case R::span_columns:
      // Any one of the three names is enough, since `read_span` handles them separately. The
      // column count is left out because it has no effect without the type.
      return has("SpanColumnType") || has("SplitColumnInsideGutter") || has("SplitColumnOutsideGutter");
    case R::rule:
      return std::ranges::any_of(rule_suffixes(), [&](std::string_view suffix) {
               // Comparing the length as well means the name is exactly prefix plus suffix, with
               // nothing between them, and no joined string has to be built for the test.
               return std::ranges::any_of(names, [&](std::string_view n) { return n.size() == row.idml.size() + suffix.size() &&
                                                                                  n.starts_with(row.idml) && n.ends_with(suffix); });
             }) ||
             (row.idml == "RuleAbove" && has("KeepRuleAboveInFrame"));
    default:
      // Enough also for rows that consult a second property, such as `GridAlignment` with
      // `GridAlignFirstLineOnly`: they write nothing unless their own name is present.
      return has(row.idml);
  }
}

}  // namespace

std::span<const ParaRow> para_rows() { return k_rows; }

// A property of nothing but white space comes back as an empty string, not as none, so callers
// treat it as present.
std::optional<std::string> trimmed(const xml::El& e, std::string_view name) {
  auto p = e.prop(name);
  if (p) *p = std::string(xml::trim(*p));
  return p;
}

// Dispatches on the way of reading. Where the property is missing, the cases leave `out` as it
// was; what happens to text that isn't understood differs by kind, some leaving the field unset
// and others writing a fallback. Kinds without a case here are passed to `read_para_list_row`.
void read_para_row(Importer& im, const xml::El& e, const ParaRow& row, doc::ParaAttrs& out, ParaNotes& notes) {
  const ParaAttr key = row.key;
  switch (row.read) {
    case R::text:
      if (auto v = e.prop(row.idml)) put(out, key, std::move(*v));
      return;
    case R::length:
      if (const auto v = e.num(row.idml)) put(out, key, measured(*v, key, notes));
      return;
    case R::opt_length:
      if (const auto v = e.num(row.idml)) put(out, key, doc::OptNumber(measured(*v, key, notes)));
      return;
    case R::count:
      if (const auto v = e.num(row.idml)) put(out, key, counted(*v));
      return;
    case R::cjk_count:
      // Dropping the fraction and clamping come before the cast, so the cast gets a number in
      // range: 2.9 gives 2, −3 gives 0 and 5000 gives 1000.
      if (const auto v = e.num(row.idml)) put(out, key, static_cast<std::uint32_t>(std::clamp(std::trunc(*v), 0.0, 1000.0)));
      return;
    case R::ratio10:
      if (const auto v = e.num(row.idml)) put(out, key, *v / 10.0);
      return;
    case R::ratio100:
      // Percentages become factors, so 120 is stored as 1.2. No range is applied here.
      if (const auto v = e.num(row.idml)) put(out, key, *v / 100.0);
      return;
    case R::flag:
      if (const auto v = e.boolean(row.idml)) put(out, key, *v);
      return;
    case R::tint:
      // `values::tint` takes the optional number itself, so a missing number and one without a
      // tint both end in the same test.
      if (const auto v = values::tint(e.num(row.idml))) put(out, key, *v);
      return;
    case R::align:
      // An unknown alignment name leaves the field unset. The kinds from `stroke_type` to
      // `list_align` differ: they store whatever their lookup gives for the text.
      if (const auto v = trimmed(e, row.idml))
        if (const auto a = names::align_in(*v)) put(out, key, *a);
      return;
    case R::start_para:
      if (const auto v = trimmed(e, row.idml))
        if (const auto s = names::start_para_in(*v)) put(out, key, *s);
      return;
    case R::swatch:
      if (const auto v = trimmed(e, row.idml)) put(out, key, im.swatch_ref(*v));
      return;
    case R::char_style:
      if (const auto v = trimmed(e, row.idml)) put(out, key, im.char_style_ref(*v));
      return;
    case R::stroke_type:
      if (const auto v = trimmed(e, row.idml)) put(out, key, values::stroke_type_in(*v));
      return;
    case R::cap:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::cap_in(*v));
      return;
    case R::join:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::join_in(*v));
      return;
    case R::box_width:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::box_width_in(*v));
      return;
    case R::box_top:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::box_top_in(*v));
      return;
    case R::box_bottom:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::box_bottom_in(*v));
      return;
    case R::list_align:
      if (const auto v = trimmed(e, row.idml)) put(out, key, names::list_align_in(*v));
      return;
    case R::numbering_format:
      // Read without trimming here, unlike the names above.
      if (const auto v = e.prop(row.idml))
        if (const auto s = names::numbering_format_in(*v)) put(out, key, *s);
      return;
    case R::sides: {
      doc::Sides sides{};
      bool any = false;
      static constexpr std::array<std::string_view, 4> k_sides{"Top", "Left", "Bottom", "Right"};
      // The index fixes the order of the stored array as top, left, bottom, right. With
      // "ParagraphShading{}Offset", index 1 asks for "ParagraphShadingLeftOffset". The pattern
      // comes from the row at run time, hence `fmt::runtime`.
      for (std::size_t i = 0; i < 4; ++i)
        if (const auto v = e.num(fmt::format(fmt::runtime(row.idml), k_sides[i]))) {
          sides[i] = measured(*v, key, notes);
          any = true;
        }
      // The four sides are one field. A single side present writes them all, with the missing ones
      // at their initial value; with no side present the field stays unset.
      if (any) put(out, key, sides);
      return;
    }
    case R::corners:
      if (auto c = corners(e, row.idml)) put(out, key, *c);
      return;
    case R::kinsoku_hang:
      // The text is compared as written, and an unknown one leaves the field unset.
      if (const auto v = e.prop(row.idml)) {
        if (*v == "None") out.set_kinsoku_hang(doc::KinsokuHang::none);
        else if (*v == "KinsokuHangRegular") out.set_kinsoku_hang(doc::KinsokuHang::regular);
        else if (*v == "KinsokuHangForce") out.set_kinsoku_hang(doc::KinsokuHang::force);
      }
      return;
    case R::mojikumi:
      if (const auto v = e.prop(row.idml)) {
        // A reference to one of the document's own tables is replaced by what the importer stored
        // for it; any other text is kept as an unescaped name. The tables must be registered
        // before this runs, or their references are stored as plain names.
        const auto table = im.mojikumi_tables.find(*v);
        out.set_mojikumi(table != im.mojikumi_tables.end() ? table->second : base::unescape_name(*v));
      }
      return;
    case R::kinsoku:
      return read_kinsoku(im, e, row, out);
    case R::direction:
      // Any value other than "RightToLeftDirection" counts as left to right, even an empty one.
      if (const auto v = trimmed(e, row.idml))
        out.set_direction(*v == "RightToLeftDirection" ? doc::TextDirection::right_to_left : doc::TextDirection::left_to_right);
      return;
    case R::kashidas:
      if (const auto v = trimmed(e, row.idml)) {
        if (*v == "KashidasOff") out.set_kashidas(false);
        else if (*v == "DefaultKashidas") out.set_kashidas(true);
      }
      return;
    case R::nested:
      if (auto list = list_of<doc::NestedStyle>(e, row.idml, [&](const xml::El& i) { return nested_style_of(im, i); })) {
        // A leading drop-cap entry also supplies the separate drop cap style, and the entry itself
        // stays in the list. This has to come before the next line, which moves the list away.
        if (!list->empty() && list->front().is_drop_cap()) out.set_drop_cap_style(list->front().style);
        out.set_nested_styles(std::move(*list));
      }
      return;
    case R::nested_lines:
      if (auto list = list_of<doc::NestedLineStyle>(e, row.idml, [&](const xml::El& i) { return nested_line_style_of(im, i); }))
        out.set_nested_line_styles(std::move(*list));
      return;
    case R::grep:
      if (auto list = list_of<doc::GrepStyle>(e, row.idml, [&](const xml::El& i) { return grep_style_of(im, i); }))
        out.set_grep_styles(std::move(*list));
      return;
    case R::same_spacing:
      if (const auto v = trimmed(e, row.idml)) {
        const auto n = xml::read_number(*v);
        // Text that isn't a finite number is stored as an empty `OptNumber`, which differs from a
        // missing property: that leaves the field unset.
        out.set_same_para_style_spacing(n && std::isfinite(*n) ? doc::OptNumber(measured(*n, key, notes)) : std::nullopt);
      }
      return;
    case R::drop_cap_detail:
      if (const auto v = e.num(row.idml); v && *v >= 0) {
        // Bit 0 is the left alignment and bit 1 the scaling for descenders: 1 sets the first, 2
        // the second, 3 both. Both flags are written each time, so 0 turns them off explicitly,
        // while a negative number touches neither.
        const std::uint32_t bits = counted(*v);
        out.set_drop_cap_align_left((bits & 1u) != 0);
        out.set_drop_cap_scale_descenders((bits & 2u) != 0);
      }
      return;
    case R::grid_align:
      if (const auto v = trimmed(e, row.idml)) {
        // Returns early so that the grid reference stays unset when there is no grid alignment.
        if (*v == "None") {
          out.set_grid_align(doc::GridAlign::none);
          return;
        }
        // The comparison with `true` is on an optional, so a missing flag counts as false and
        // gives all lines.
        out.set_grid_align(e.boolean("GridAlignFirstLineOnly") == true ? doc::GridAlign::first_line_only
                                                                       : doc::GridAlign::all_lines);
        if (const auto reference = grid_reference_in(*v)) out.set_grid_reference(*reference);
      }
      return;
    case R::composer:
      if (const auto v = e.prop(row.idml)) out.set_composer(composer_in(*v));
      return;
    case R::span_columns:
      return read_span(e, out, notes);
    case R::rule:
      if (auto r = im.rule(e, row.idml)) put(out, key, std::move(*r));
      return;
    case R::tabs:
      return read_tabs(im, e, out);
    default:
      // Reached by the kinds that only the list tables use. A kind handled in neither switch
      // writes nothing and gives no error.
      return read_para_list_row(e, row, out);
  }
}

// Reads the element's own formatting into a fresh `ParaAttrs`; `label` serves only to name the
// element in the warning.
doc::ParaAttrs Importer::para_attrs(const xml::El& e, std::string_view label) {
  doc::ParaAttrs out;
  ParaNotes notes;
  const std::vector<std::string_view> names = names_of(e);
  if (names.empty()) return out;
  const auto read = [&](std::span<const ParaRow> rows) {
    for (const ParaRow& row : rows)
      if (may_read(row, names)) read_para_row(*this, e, row, out, notes);
  };
  // The main table is read in two pieces around the list name and start. Clamped keys are noted in
  // reading order, so moving these calls also changes the order of the names in the warning.
  read(para_rows().first(k_list_start_at));
  read(para_list_start_rows());
  read(para_rows().subspan(k_list_start_at));
  read(para_list_rows());
  if (!notes.clamped.empty()) {
    std::vector<std::string_view> keys;
    // Repeats are dropped by stored name, keeping the first: three border offsets out of range are
    // reported as one key.
    for (const ParaAttr key : notes.clamped)
      if (std::ranges::find(keys, doc::stored_key_of(key)) == keys.end()) keys.push_back(doc::stored_key_of(key));
    // Passing the largest double through the same clamp yields the bound itself, so the message
    // follows the model's limit without a second constant. The dereference relies on that call
    // giving a value.
    const double limit = *doc::imported_measure(std::numeric_limits<double>::max());
    warn("para values", fmt::format("{}: {} outside ±{} pt, kept at the limit", label, fmt::join(keys, ", "), limit));
  }
  return out;
}

}  // namespace vt::idml::import
