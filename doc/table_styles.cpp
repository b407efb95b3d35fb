/*
 * Carries out the field-by-field override arithmetic behind table and cell styles and describes
 * how those styles are stored as JSON. Merging lays one override record over another while a
 * based-on chain is flattened; applying lays the result over the concrete strokes or alternating
 * patterns of a table. Emptiness tests sit between the two: they let callers skip sides nothing
 * was set for, and they tell the schemas which fields to omit. The schemas are built on first use
 * and serve both reading and writing.
 */
#include "doc/table_styles.h"

#include <algorithm>
#include <type_traits>

#include "base/json.h"
#include "doc/overlay_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

// These defaults, and the comparison below, pick up a newly added member by themselves. The schema
// further down and the fold that flattens a chain list fields by hand, so a new setting must be
// added there too.
TableStyle::TableStyle() noexcept = default;
TableStyle::~TableStyle() = default;
TableStyle::TableStyle(const TableStyle&) = default;
TableStyle::TableStyle(TableStyle&&) noexcept = default;
TableStyle& TableStyle::operator=(const TableStyle&) = default;
TableStyle& TableStyle::operator=(TableStyle&&) noexcept = default;
// Compares name and based-on name along with the settings, so two styles that look alike but are
// named differently are unequal.
bool operator==(const TableStyle&, const TableStyle&) = default;
// Removing noexcept from the declarations stops the build here. std::vector moves elements when it
// grows only if the move constructor cannot throw; otherwise it copies them, strings included.
static_assert(std::is_nothrow_default_constructible_v<TableStyle> &&
              std::is_nothrow_move_constructible_v<TableStyle> &&
              std::is_nothrow_move_assignable_v<TableStyle>);

namespace json = base::json;

namespace {

using detail::overlay;
using detail::put;

}  // namespace

// The initializer is positional and must follow the declaration order of CellStrokeAttrs. Swapping
// color with gap_color, or tint with gap_tint, would still compile. Since the result has all its
// fields set, merging it replaces a side completely.
CellStrokeAttrs CellStrokeAttrs::from_stroke(const CellStroke& s) {
  return {s.weight, s.color, s.tint, s.kind, s.gap_color, s.gap_tint};
}

// Call order decides the winner, so ancestors go in first. With weight 1 and a color set here,
// merging a record that sets only weight 2 gives weight 2 and the same color. A merge cannot turn
// a set field back to unset.
void CellStrokeAttrs::merge(const CellStrokeAttrs& o) {
  overlay(weight, o.weight);
  overlay(color, o.color);
  overlay(tint, o.tint);
  overlay(kind, o.kind);
  overlay(gap_color, o.gap_color);
  overlay(gap_tint, o.gap_tint);
}

// Expects a stroke that already holds the values to fall back on, such as the border in effect for
// that side.
void CellStrokeAttrs::apply_to(CellStroke& s) const {
  put(s.weight, weight);
  put(s.color, color);
  put(s.tint, tint);
  put(s.kind, kind);
  put(s.gap_color, gap_color);
  put(s.gap_tint, gap_tint);
}

// A field set to zero or to an empty string still counts as set: a tint of 0 makes the record
// non-empty.
bool CellStrokeAttrs::is_empty() const { return *this == CellStrokeAttrs{}; }

// One side with one field set is enough to keep the whole array in the stored form.
bool no_edge_attrs(const EdgeAttrs& edges) {
  return std::all_of(edges.begin(), edges.end(), [](const CellStrokeAttrs& e) { return e.is_empty(); });
}

// An inset of 0 is a set value, so it is stored and not mistaken for an absent one.
bool no_inset_attrs(const InsetAttrs& insets) {
  return std::none_of(insets.begin(), insets.end(), [](const auto& i) { return i.has_value(); });
}

// A first of 0 is carried along like other values, which lets a derived style switch off an
// ancestor's pattern: 2 overlaid with 0 gives 0, and applying that clears the fills.
void AltFillsAttrs::merge(const AltFillsAttrs& o) {
  overlay(first, o.first);
  overlay(first_color, o.first_color);
  overlay(first_tint, o.first_tint);
  overlay(next, o.next);
  overlay(next_color, o.next_color);
  overlay(next_tint, o.next_tint);
  overlay(skip_first, o.skip_first);
  overlay(skip_last, o.skip_last);
}

void AltFillsAttrs::apply_to(std::optional<AltFills>& fills) const {
  // Without this return an empty override would still drop an existing pattern whose first is 0.
  if (is_empty()) return;
  AltFills f = fills.value_or(AltFills{});
  put(f.first, first);
  put(f.first_color, first_color);
  put(f.first_tint, first_tint);
  put(f.next, next);
  put(f.next_color, next_color);
  put(f.next_tint, next_tint);
  put(f.skip_first, skip_first);
  put(f.skip_last, skip_last);
  // Tests the combined pattern, not the override alone. First 2, next 1 overridden by next 3 stays
  // on as 2 and 3; overridden by first 0 it is dropped whole, so a later override starts again
  // from the default colors and counts.
  if (f.first == 0)
    fills.reset();
  else
    fills = std::move(f);
}

bool AltFillsAttrs::is_empty() const { return *this == AltFillsAttrs{}; }

// The two strokes merge by field rather than being replaced, so a derived style that changes only
// the first stroke's weight keeps the inherited color.
void AltStrokesAttrs::merge(const AltStrokesAttrs& o) {
  overlay(first, o.first);
  overlay(next, o.next);
  first_stroke.merge(o.first_stroke);
  next_stroke.merge(o.next_stroke);
  overlay(skip_first, o.skip_first);
  overlay(skip_last, o.skip_last);
}

void AltStrokesAttrs::apply_to(std::optional<AltStrokes>& strokes) const {
  // Needed because the last line always stores a pattern: an empty override would otherwise give a
  // table without one the default pattern.
  if (is_empty()) return;
  AltStrokes s = strokes.value_or(AltStrokes{});
  put(s.first, first);
  put(s.next, next);
  first_stroke.apply_to(s.first_stroke);
  next_stroke.apply_to(s.next_stroke);
  put(s.skip_first, skip_first);
  put(s.skip_last, skip_last);
  strokes = std::move(s);
}

bool AltStrokesAttrs::is_empty() const { return *this == AltStrokesAttrs{}; }

namespace {

// Omission test for nested override records; optionals use stored::is_absent, and the per-side
// arrays have their own functions.
constexpr auto is_empty_attrs = [](const auto& a) { return a.is_empty(); };

// The function-local static is initialized once, on the first call, even with several threads. The
// key strings are the stored format, so renaming one changes which existing data can be read.
const json::Record<CellStrokeAttrs>& cell_stroke_attrs_schema() {
  static const auto s = json::Record<CellStrokeAttrs>("CellStrokeAttrs")
                            .field("weight", &CellStrokeAttrs::weight, stored::is_absent)
                            .field("color", &CellStrokeAttrs::color, stored::is_absent)
                            .field("tint", &CellStrokeAttrs::tint, stored::is_absent)
                            .field("kind", &CellStrokeAttrs::kind, stored::is_absent)
                            .field("gapColor", &CellStrokeAttrs::gap_color, stored::is_absent)
                            .field("gapTint", &CellStrokeAttrs::gap_tint, stored::is_absent);
  return s;
}

const json::Record<AltFillsAttrs>& alt_fills_attrs_schema() {
  static const auto s = json::Record<AltFillsAttrs>("AltFillsAttrs")
                            .field("first", &AltFillsAttrs::first, stored::is_absent)
                            .field("firstColor", &AltFillsAttrs::first_color, stored::is_absent)
                            .field("firstTint", &AltFillsAttrs::first_tint, stored::is_absent)
                            .field("next", &AltFillsAttrs::next, stored::is_absent)
                            .field("nextColor", &AltFillsAttrs::next_color, stored::is_absent)
                            .field("nextTint", &AltFillsAttrs::next_tint, stored::is_absent)
                            .field("skipFirst", &AltFillsAttrs::skip_first, stored::is_absent)
                            .field("skipLast", &AltFillsAttrs::skip_last, stored::is_absent);
  return s;
}

const json::Record<AltStrokesAttrs>& alt_strokes_attrs_schema() {
  static const auto s = json::Record<AltStrokesAttrs>("AltStrokesAttrs")
                            .field("first", &AltStrokesAttrs::first, stored::is_absent)
                            .field("next", &AltStrokesAttrs::next, stored::is_absent)
                            .field("firstStroke", &AltStrokesAttrs::first_stroke, is_empty_attrs)
                            .field("nextStroke", &AltStrokesAttrs::next_stroke, is_empty_attrs)
                            .field("skipFirst", &AltStrokesAttrs::skip_first, stored::is_absent)
                            .field("skipLast", &AltStrokesAttrs::skip_last, stored::is_absent);
  return s;
}

// The all-sides values and the single-side overrides are stored under separate keys, so a style
// keeps the distinction that flattening removes.
const json::Record<CellStyle>& cell_style_schema() {
  static const auto s = json::Record<CellStyle>("CellStyle")
                            .field("name", &CellStyle::name)
                            .field("basedOn", &CellStyle::based_on, stored::is_absent)
                            .field("fill", &CellStyle::fill, stored::is_absent)
                            .field("fillTint", &CellStyle::fill_tint, stored::is_absent)
                            .field("insets", &CellStyle::insets, stored::is_absent)
                            .field("insetOverrides", &CellStyle::inset_overrides, no_inset_attrs)
                            .field("vj", &CellStyle::vj, stored::is_absent)
                            .field("firstBaseline", &CellStyle::first_baseline, stored::is_absent)
                            .field("firstBaselineMin", &CellStyle::first_baseline_min, stored::is_absent)
                            .field("stroke", &CellStyle::stroke, stored::is_absent)
                            .field("strokes", &CellStyle::strokes, no_edge_attrs)
                            .field("paragraphStyle", &CellStyle::paragraph_style, stored::is_absent);
  return s;
}

// A "same as body" flag set to false is distinct from an unset one: when a chain is flattened,
// false in a derived style overrides true in its ancestor, and the region goes back to its own
// cell style name.
const json::Record<TableStyle>& table_style_schema() {
  static const auto s = json::Record<TableStyle>("TableStyle")
                            .field("name", &TableStyle::name)
                            .field("basedOn", &TableStyle::based_on, stored::is_absent)
                            .field("headerSameAsBody", &TableStyle::header_same_as_body, stored::is_absent)
                            .field("footerSameAsBody", &TableStyle::footer_same_as_body, stored::is_absent)
                            .field("leftColumnSameAsBody", &TableStyle::left_column_same_as_body, stored::is_absent)
                            .field("rightColumnSameAsBody", &TableStyle::right_column_same_as_body, stored::is_absent)
                            .field("header", &TableStyle::header, stored::is_absent)
                            .field("body", &TableStyle::body, stored::is_absent)
                            .field("footer", &TableStyle::footer, stored::is_absent)
                            .field("leftColumn", &TableStyle::left_column, stored::is_absent)
                            .field("rightColumn", &TableStyle::right_column, stored::is_absent)
                            .field("border", &TableStyle::border, stored::is_absent)
                            .field("borders", &TableStyle::borders, no_edge_attrs)
                            .field("altRows", &TableStyle::alt_rows, stored::is_absent)
                            .field("rowFills", &TableStyle::row_fills, is_empty_attrs)
                            .field("columnFills", &TableStyle::column_fills, is_empty_attrs)
                            .field("rowStrokes", &TableStyle::row_strokes, is_empty_attrs)
                            .field("columnStrokes", &TableStyle::column_strokes, is_empty_attrs)
                            .field("spaceBefore", &TableStyle::space_before, stored::is_absent)
                            .field("spaceAfter", &TableStyle::space_after, stored::is_absent);
  return s;
}

}  // namespace

// Both directions of a type go through the same schema, so the keys written and the keys read stay
// in step.
void write_json(json::Out& o, const CellStrokeAttrs& v) { cell_stroke_attrs_schema().write(o, v); }
json::Status read_json(const json::Value& v, CellStrokeAttrs& out) { return cell_stroke_attrs_schema().read(v, out); }
void write_json(json::Out& o, const AltFillsAttrs& v) { alt_fills_attrs_schema().write(o, v); }
json::Status read_json(const json::Value& v, AltFillsAttrs& out) { return alt_fills_attrs_schema().read(v, out); }
void write_json(json::Out& o, const AltStrokesAttrs& v) { alt_strokes_attrs_schema().write(o, v); }
json::Status read_json(const json::Value& v, AltStrokesAttrs& out) { return alt_strokes_attrs_schema().read(v, out); }
void write_json(json::Out& o, const CellStyle& v) { cell_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, CellStyle& out) { return cell_style_schema().read(v, out); }
void write_json(json::Out& o, const TableStyle& v) { table_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, TableStyle& out) { return table_style_schema().read(v, out); }

}  // namespace vt::doc
