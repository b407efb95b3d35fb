/*
 * Answers questions about a table's strokes and fills, makes cells with fresh text, and reads and
 * writes the table records as JSON. Each record has one schema, a static built on first use, and
 * both its write_json and its read_json go through it, so a key added there works in both
 * directions. Cells made here carry a story of id 0 whose paragraphs name no table.
 */
#include "doc/table_cells.h"

#include <algorithm>

#include "base/json.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

CellStroke CellStroke::none() {
  // Only the weight changes: the colour stays "[Black]", so raising the weight later gives a
  // visible black line.
  CellStroke s;
  s.weight = 0.0;
  return s;
}

std::optional<CellStroke> AltStrokes::uniform_stroke() const {
  if (skip_first != 0 || skip_last != 0) return std::nullopt;
  // A count of 0 takes its stroke out of the pattern and leaves the other one alone; with both at
  // 0 there is no pattern and no result.
  if (first == 0) return next == 0 ? std::nullopt : std::optional(next_stroke);
  if (next == 0 || first_stroke == next_stroke) return first_stroke;
  // Two different strokes alternate: only when one of them draws nothing can the other stand for
  // the pattern without changing what is seen.
  if (first_stroke.is_visible()) return std::nullopt;
  // From here first_stroke draws nothing, so it is returned only when next_stroke draws nothing
  // either, through its weight (the negated test counts NaN as no weight) or through the colour
  // "[None]". With first_stroke at weight 0 and next_stroke at 0.25 in "[Black]" the result is
  // none.
  if (!(next_stroke.weight > 0.0)) return first_stroke;
  if (next_stroke.color != "[None]") return std::nullopt;
  return first_stroke;
}

std::optional<AltFill> AltFills::fill_for(std::uint64_t index, std::uint64_t count) const {
  if (index < skip_first) return std::nullopt;
  // The test keeps the unsigned subtraction from wrapping: with count 3 and skip_last 5 the end is
  // 0 and no position is painted.
  const std::uint64_t end = skip_last > count ? 0 : count - skip_last;
  if (index >= end) return std::nullopt;
  // 64-bit, so two counts near the 32-bit limit cannot wrap the period to a small number.
  const std::uint64_t period = std::max<std::uint64_t>(std::uint64_t{first} + next, 1);
  // Positions count from the end of the skipped start. With first 2, next 1 and skip_first 1 the
  // period is 3: indices 1 and 2 take the first fill, 3 the next fill and 4 the first again. The
  // minimum period of 1 avoids a division by zero when both counts are 0; the next fill then
  // applies throughout.
  const bool in_first = (index - skip_first) % period < first;
  AltFill f = in_first ? AltFill{first_color, first_tint} : AltFill{next_color, next_tint};
  if (f.color == "[None]") return std::nullopt;
  return f;
}

const CellStroke& TableOptions::border_for(std::size_t side) const {
  // The side is compared with the array size before it is used as an index. The reference points
  // into these options, so it must not outlive them or a reset of that side.
  if (side < borders.size() && borders[side]) return *borders[side];
  return border;
}

Cell Cell::with_text(std::string_view text, const ParaFormat& format) {
  // A copy, because the table key is cleared and the caller's format must stay as it is.
  ParaFormat para = format;
  para.table.reset();
  Cell c;
  c.text = Story::with_text(StoryId{0}, text, para);
  return c;
}

Cell Cell::blank_like() const {
  // Starts from a full copy, so the fill, strokes, style and graphic come along and only the spans
  // and the text are replaced.
  Cell c = *this;
  c.row_span = 1;
  c.col_span = 1;
  ParaFormat para = text.para_format(0);
  para.table.reset();
  // The parts have to fit the empty text, with one paragraph format and one run starting at 0,
  // because the result is dereferenced directly.
  c.text = *Story::from_parts(StoryId{0}, "", {std::move(para)}, {CharRun{0, text.format_after(0)}});
  return c;
}

namespace {

constexpr base::EnumName<RowHeightMode> k_row_height_mode_names[] = {{RowHeightMode::at_least, "atLeast"},
                                                                      {RowHeightMode::exactly, "exactly"}};
constexpr base::EnumName<RowKind> k_row_kind_names[] = {
    {RowKind::header, "header"}, {RowKind::body, "body"}, {RowKind::footer, "footer"}};

bool no_borders(const std::array<std::optional<CellStroke>, 4>& borders) {
  // True for four unset sides, which is also what a missing "borders" key reads back as.
  return std::none_of(borders.begin(), borders.end(), [](const auto& b) { return b.has_value(); });
}

const json::Record<CellStroke>& cell_stroke_schema() {
  // The quoted keys are the stored form: after renaming one, documents already written would no
  // longer supply it and the default would be used instead.
  static const auto s = json::Record<CellStroke>("CellStroke")
                            .field("weight", &CellStroke::weight)
                            .field("color", &CellStroke::color)
                            .field("tint", &CellStroke::tint)
                            .field("kind", &CellStroke::kind)
                            .field("gapColor", &CellStroke::gap_color, json::omit_default)
                            .field("gapTint", &CellStroke::gap_tint, json::omit_default);
  return s;
}

const json::Record<AltStrokes>& alt_strokes_schema() {
  static const auto s = json::Record<AltStrokes>("AltStrokes")
                            .field("first", &AltStrokes::first)
                            .field("next", &AltStrokes::next)
                            .field("firstStroke", &AltStrokes::first_stroke)
                            .field("nextStroke", &AltStrokes::next_stroke)
                            .field("skipFirst", &AltStrokes::skip_first)
                            .field("skipLast", &AltStrokes::skip_last);
  return s;
}

const json::Record<AltFills>& alt_fills_schema() {
  static const auto s = json::Record<AltFills>("AltFills")
                            .field("first", &AltFills::first)
                            .field("firstColor", &AltFills::first_color)
                            .field("firstTint", &AltFills::first_tint)
                            .field("next", &AltFills::next)
                            .field("nextColor", &AltFills::next_color)
                            .field("nextTint", &AltFills::next_tint)
                            .field("skipFirst", &AltFills::skip_first)
                            .field("skipLast", &AltFills::skip_last);
  return s;
}

const json::Record<TableOptions>& table_options_schema() {
  static const auto s = json::Record<TableOptions>("TableOptions")
                            .field("direction", &TableOptions::direction)
                            .field("border", &TableOptions::border)
                            .field("borders", &TableOptions::borders, no_borders)
                            .field("spaceBefore", &TableOptions::space_before)
                            .field("spaceAfter", &TableOptions::space_after)
                            .field("repeatHeader", &TableOptions::repeat_header)
                            .field("repeatFooter", &TableOptions::repeat_footer)
                            .field("altRows", &TableOptions::alt_rows, stored::is_absent)
                            .field("altCols", &TableOptions::alt_cols, stored::is_absent)
                            .field("rowStrokes", &TableOptions::row_strokes, stored::is_absent)
                            .field("columnStrokes", &TableOptions::column_strokes, stored::is_absent);
  return s;
}

const json::Record<Row>& row_schema() {
  static const auto s =
      json::Record<Row>("Row").field("height", &Row::height).field("mode", &Row::mode).field("kind", &Row::kind);
  return s;
}

const json::Record<Column>& column_schema() {
  // Without the requirement a missing width would read as the default 0, a column with no room.
  static const auto s = json::Record<Column>("Column").field("width", &Column::width, json::required);
  return s;
}

const json::Record<Cell>& cell_schema() {
  static const auto s =
      json::Record<Cell>("Cell")
          .field("rowSpan", &Cell::row_span)
          .field("colSpan", &Cell::col_span)
          .field("text", &Cell::text, json::required)
          .field("fill", &Cell::fill)
          .field("fillTint", &Cell::fill_tint)
          .field("insets", &Cell::insets)
          .field("vj", &Cell::vj)
          .field("firstBaseline", &Cell::first_baseline, json::omit_default)
          .field("firstBaselineMin", &Cell::first_baseline_min, json::omit_default)
          .field("rotation", &Cell::rotation)
          .field("strokes", &Cell::strokes)
          .field("borderOverrides", &Cell::border_overrides)
          .field("strokeDefined", &Cell::stroke_defined, json::omit_default)
          .field("strokePriorities", &Cell::stroke_priorities, json::omit_default)
          .field("style", &Cell::style, json::omit_default)
          .field("graphic", &Cell::graphic, stored::is_absent);
  return s;
}

}  // namespace

// The argument only selects the overload by its type; its value is not used. The span refers to a
// constexpr array at namespace scope, so it stays valid.
std::span<const base::EnumName<RowHeightMode>> enum_names(RowHeightMode) { return k_row_height_mode_names; }
std::span<const base::EnumName<RowKind>> enum_names(RowKind) { return k_row_kind_names; }

void write_json(json::Out& o, const CellStroke& v) { cell_stroke_schema().write(o, v); }
json::Status read_json(const json::Value& v, CellStroke& out) { return cell_stroke_schema().read(v, out); }
void write_json(json::Out& o, const AltStrokes& v) { alt_strokes_schema().write(o, v); }
json::Status read_json(const json::Value& v, AltStrokes& out) { return alt_strokes_schema().read(v, out); }
void write_json(json::Out& o, const AltFills& v) { alt_fills_schema().write(o, v); }
json::Status read_json(const json::Value& v, AltFills& out) { return alt_fills_schema().read(v, out); }
void write_json(json::Out& o, const TableOptions& v) { table_options_schema().write(o, v); }
json::Status read_json(const json::Value& v, TableOptions& out) { return table_options_schema().read(v, out); }
void write_json(json::Out& o, const Row& v) { row_schema().write(o, v); }
json::Status read_json(const json::Value& v, Row& out) { return row_schema().read(v, out); }
void write_json(json::Out& o, const Column& v) { column_schema().write(o, v); }
json::Status read_json(const json::Value& v, Column& out) { return column_schema().read(v, out); }
void write_json(json::Out& o, const Cell& v) { cell_schema().write(o, v); }
json::Status read_json(const json::Value& v, Cell& out) { return cell_schema().read(v, out); }

}  // namespace vt::doc
