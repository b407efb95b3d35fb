// Tables of stories in the form the import's table reader reads: rows, columns and the table's
// options first, then the owner of each merged area with its settings and text.
#include "idml/export/tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "geom/bezpath.h"
#include "idml/export/items.h"
#include "idml/export/stories.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

using xml::El;

constexpr std::array<std::string_view, 4> k_edges = {"TopEdge", "LeftEdge", "BottomEdge", "RightEdge"};
constexpr std::array<std::string_view, 4> k_borders = {"TopBorder", "LeftBorder", "BottomBorder", "RightBorder"};
constexpr std::array<std::string_view, 4> k_insets = {"TopInset", "LeftInset", "BottomInset", "RightInset"};

/// A complete stroke; the gap only when it is not the default none at full tint.
doc::CellStrokeAttrs full(const doc::CellStroke& stroke) {
  doc::CellStrokeAttrs a = doc::CellStrokeAttrs::from_stroke(stroke);
  if (stroke.gap_color == "[None]" && stroke.gap_tint == 1.0f) {
    a.gap_color.reset();
    a.gap_tint.reset();
  }
  return a;
}

/// The cell's graphic as an inline rectangle framing it, in the cell's coordinates; none without a
/// graphic or when its asset is not in the document.
std::optional<El> cell_graphic(Ex& ex, const doc::Cell& cell) {
  if (!cell.graphic || !ex.document.assets->contains(cell.graphic->asset)) return std::nullopt;
  const doc::Graphic& g = *cell.graphic;
  const geom::Rect box = g.xf.transform_rect_bbox(geom::Rect{0, 0, g.size[0], g.size[1]});
  doc::Item frame = doc::Item::make(doc::ItemId{0}, ex.document.default_layer(), doc::Shape::rectangle,
                                    geom::PathData::from_bezpath(geom::rect_path(box)));
  frame.content.kind = doc::Block<doc::Graphic>(g);
  El el = item_el(ex, frame, frame.xf);
  el.set("Self", ex.fresh());
  el.push(El::make("AnchoredObjectSetting").attr("AnchoredPosition", "InlinePosition").attr("AnchorYoffset", "0"));
  return el;
}

/// Appends the range to the paragraph's text: before the `Br` that closes it, which moves into a
/// range of its own in the format it had.
void append_to_paragraph(El& paragraph, El range) {
  El* last = nullptr;
  for (xml::Node& n : paragraph.children)
    if (El* c = n.el(); c && c->name == std::string_view("CharacterStyleRange")) last = c;
  const auto is_br = [](const xml::Node& n) { return n.el() && n.el()->name == std::string_view("Br"); };
  if (!last || last->children.empty() || !is_br(last->children.back())) {
    paragraph.push(std::move(range));
    return;
  }
  last->children.pop_back();
  El closing = El::make("CharacterStyleRange");
  closing.attrs = last->attrs;
  if (const El* props = last->find("Properties")) closing.push(*props);
  closing.push(El::make("Br"));
  paragraph.push(std::move(range));
  paragraph.push(std::move(closing));
}

El cell_el(Ex& ex, const doc::Cell& cell, const std::string& table_self, std::size_t r, std::size_t c, std::size_t ncols) {
  El e = El::make("Cell")
             .attr("Self", fmt::format("{}i{}", table_self, r * ncols + c))
             .attr("Name", fmt::format("{}:{}", c, r))
             .attr("RowSpan", cell.row_span)
             .attr("ColumnSpan", cell.col_span)
             .attr("AppliedCellStyle", cell_style_self(cell.style))
             .attr("FillColor", ex.sw(cell.fill))
             .attr("FillTint", pct(cell.fill_tint));
  for (std::size_t side = 0; side < 4; ++side) e.set(k_insets[side], values::num(cell.insets[side]));
  e.set("VerticalJustification", names::vj_out(cell.vj));
  e.set("FirstBaselineOffset", names::first_baseline_out(cell.first_baseline));
  e.set("MinimumFirstBaselineOffset", values::num(cell.first_baseline_min));
  e.set("RotationAngle", values::num(cell.rotation));
  // A side stated on the element reads back as set on the cell; a stroke the cell only took from
  // its style is written too, so that it reads back the same whatever styles the package holds.
  // The reader takes a positive priority for a border override.
  for (std::size_t side = 0; side < 4; ++side) {
    const bool overrides = cell.border_overrides[side];
    if (cell.stroke_defined[side] || overrides || cell.strokes[side] != doc::CellStroke{})
      cell_stroke_attrs(ex, e, k_edges[side], full(cell.strokes[side]));
    const std::int32_t priority =
        overrides && !cell.stroke_defined[side] ? std::max(cell.stroke_priorities[side], 1) : cell.stroke_priorities[side];
    if (priority != 0) e.set(fmt::format("{}StrokePriority", k_edges[side]), priority);
  }
  std::vector<El> paras = story_paras(ex, cell.text);
  if (std::optional<El> graphic = cell_graphic(ex, cell)) {
    e.set("ClipContentToCell", true);
    if (paras.empty()) paras.push_back(psr_el(ex, doc::ParaFormat{}));
    append_to_paragraph(paras.front(), csr_el(ex, doc::CharFormat{}).child(std::move(*graphic)));
  }
  for (El& para : paras) e.push(std::move(para));
  return e;
}

}  // namespace

void cell_stroke_attrs(const Ex& ex, El& e, std::string_view stem, const doc::CellStrokeAttrs& a) {
  const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
  if (a.weight) e.set(name("StrokeWeight"), values::num(*a.weight));
  if (a.color) e.set(name("StrokeColor"), ex.sw(*a.color));
  if (a.tint) e.set(name("StrokeTint"), pct(*a.tint));
  if (a.kind) e.set(name("StrokeType"), ex.stroke_ref(*a.kind));
  if (a.gap_color) e.set(name("StrokeGapColor"), ex.sw(*a.gap_color));
  if (a.gap_tint) e.set(name("StrokeGapTint"), pct(*a.gap_tint));
}

void alt_fill_attrs(const Ex& ex, El& e, std::string_view kind, const doc::AltFillsAttrs& a) {
  const auto count = [&](std::string_view name, const std::optional<std::uint32_t>& v) {
    if (v) e.set(fmt::format(fmt::runtime(name), kind), *v);
  };
  count("Start{}FillCount", a.first);
  if (a.first_color) e.set(fmt::format("Start{}FillColor", kind), ex.sw(*a.first_color));
  if (a.first_tint) e.set(fmt::format("Start{}FillTint", kind), pct(*a.first_tint));
  count("End{}FillCount", a.next);
  if (a.next_color) e.set(fmt::format("End{}FillColor", kind), ex.sw(*a.next_color));
  if (a.next_tint) e.set(fmt::format("End{}FillTint", kind), pct(*a.next_tint));
  count("SkipFirstAlternatingFill{}s", a.skip_first);
  count("SkipLastAlternatingFill{}s", a.skip_last);
}

void alt_stroke_attrs(const Ex& ex, El& e, std::string_view kind, const doc::AltStrokesAttrs& a) {
  cell_stroke_attrs(ex, e, fmt::format("Start{}", kind), a.first_stroke);
  // The next column stroke's type has a name of its own.
  doc::CellStrokeAttrs next = a.next_stroke;
  if (kind == "Column" && next.kind) e.set("EndColumnLineStyle", ex.stroke_ref(*std::exchange(next.kind, std::nullopt)));
  cell_stroke_attrs(ex, e, fmt::format("End{}", kind), next);
  const auto count = [&](std::string_view name, const std::optional<std::uint32_t>& v) {
    if (v) e.set(fmt::format(fmt::runtime(name), kind), *v);
  };
  count("Start{}StrokeCount", a.first);
  count("End{}StrokeCount", a.next);
  count("SkipFirstAlternatingStroke{}s", a.skip_first);
  count("SkipLastAlternatingStroke{}s", a.skip_last);
}

doc::AltFillsAttrs fills_attrs(const doc::AltFills& f) {
  return {f.first, f.first_color, f.first_tint, f.next, f.next_color, f.next_tint, f.skip_first, f.skip_last};
}

doc::AltStrokesAttrs strokes_attrs(const doc::AltStrokes& s) {
  return {s.first, s.next, full(s.first_stroke), full(s.next_stroke),
          s.skip_first, s.skip_last};
}

std::string table_style_self(std::string_view name) {
  return values::style_self("TableStyle", values::k_table_builtins, name.empty() ? std::string_view("[Basic Table]") : name);
}

std::string cell_style_self(std::string_view name) {
  return values::style_self("CellStyle", values::k_cell_builtins, name.empty() ? std::string_view("[None]") : name);
}

El table_el(Ex& ex, const doc::Table& t) {
  const std::size_t header = t.header_rows(), footer = t.footer_rows();
  const doc::TableOptions& o = t.options;
  // Table ids are keys of their stories, which two stories may share: the id is a fresh one.
  const std::string self = ex.fresh();
  El e = El::make("Table")
             .attr("Self", self)
             .attr("HeaderRowCount", header)
             .attr("FooterRowCount", footer)
             .attr("BodyRowCount", t.nrows() - header - footer)
             .attr("ColumnCount", t.ncols())
             .attr("AppliedTableStyle", table_style_self(t.style))
             .attr("TableDirection", o.direction == doc::TextDirection::right_to_left ? "RightToLeftDirection" : "LeftToRightDirection")
             .attr("SpaceBefore", values::num(o.space_before))
             .attr("SpaceAfter", values::num(o.space_after))
             .attr("HeaderBehavior", o.repeat_header ? "RepeatOnEachTextColumn" : "RepeatOnce")
             .attr("FooterBehavior", o.repeat_footer ? "RepeatOnEachTextColumn" : "RepeatOnce");
  // The reader knows borders by side only: the table-wide border is written on every side when it
  // is not the default one, else only the sides that replace it.
  const bool own_border = o.border != doc::TableOptions{}.border;
  for (std::size_t side = 0; side < 4; ++side)
    if (own_border || o.borders[side]) cell_stroke_attrs(ex, e, k_borders[side], full(o.border_for(side)));
  // Counts of 0 switch off fills a table style would give; zero stroke counts would make a pattern.
  doc::AltFillsAttrs no_fills;
  no_fills.first = no_fills.next = 0;
  alt_fill_attrs(ex, e, "Row", o.alt_rows ? fills_attrs(*o.alt_rows) : no_fills);
  alt_fill_attrs(ex, e, "Column", o.alt_cols ? fills_attrs(*o.alt_cols) : no_fills);
  if (o.row_strokes) alt_stroke_attrs(ex, e, "Row", strokes_attrs(*o.row_strokes));
  if (o.column_strokes) alt_stroke_attrs(ex, e, "Column", strokes_attrs(*o.column_strokes));
  for (std::size_t r = 0; r < t.nrows(); ++r) {
    // The reader takes the single height of an exact row and the minimum of a growing one.
    const double h = t.rows[r].height;
    const bool exact = t.rows[r].mode == doc::RowHeightMode::exactly;
    e.push(El::make("Row")
               .attr("Self", fmt::format("{}Row{}", self, r))
               .attr("Name", r)
               .attr("SingleRowHeight", values::num(std::isnan(h) ? 3.0 : exact ? h : std::max(h, 3.0)))
               .attr("MinimumHeight", values::num(std::isnan(h) ? 0.0 : std::max(h, 0.0)))
               .attr("AutoGrow", !exact));
  }
  for (std::size_t c = 0; c < t.ncols(); ++c)
    e.push(El::make("Column").attr("Self", fmt::format("{}Column{}", self, c)).attr("Name", c).attr("SingleColumnWidth", values::num(t.columns[c].width)));
  // Covered positions have no element: the reader makes them blank as merging does.
  const std::vector<doc::GridPos> owners = t.owners();
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c)
      if (owners[r * t.ncols() + c] == doc::GridPos{r, c})
        if (const doc::Cell* cell = t.cell(r, c)) e.push(cell_el(ex, *cell, self, r, c, t.ncols()));
  return e;
}

}  // namespace vt::idml::exporter
