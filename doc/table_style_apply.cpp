// Table and cell styles flattened through their based-on chains and applied to tables and cells.

#include <algorithm>
#include <array>
#include <optional>

#include "base/numeric.h"
#include "doc/overlay_internal.h"
#include "doc/style_chain_internal.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"

namespace vt::doc {

namespace {

constexpr std::string_view k_no_cell_style = "[None]";
constexpr std::string_view k_basic_table = "[Basic Table]";

using detail::overlay;
using detail::put;

void merge_edges(EdgeAttrs& into, const EdgeAttrs& from) {
  for (std::size_t side = 0; side < 4; ++side) into[side].merge(from[side]);
}

void fill_edges(EdgeAttrs& into, const CellStroke& stroke) { into.fill(CellStrokeAttrs::from_stroke(stroke)); }

AltFillsAttrs all_fields_of(const AltFills& f) {
  return {f.first, f.first_color, f.first_tint, f.next, f.next_color, f.next_tint, f.skip_first, f.skip_last};
}

// The numbered steps fold one style of the chain into the flattened record.
void fold(CellStyle& r, const CellStyle& s) {
  // 1.
  overlay(r.fill, s.fill);
  overlay(r.fill_tint, s.fill_tint);
  // 2. All four insets become side overrides, replacing what ancestors set per side.
  if (s.insets)
    for (std::size_t side = 0; side < 4; ++side) r.inset_overrides[side] = (*s.insets)[side];
  // 3.
  for (std::size_t side = 0; side < 4; ++side) overlay(r.inset_overrides[side], s.inset_overrides[side]);
  // 4.
  overlay(r.vj, s.vj);
  overlay(r.first_baseline, s.first_baseline);
  overlay(r.first_baseline_min, s.first_baseline_min);
  // 5. The all-sides stroke replaces every side whole, ancestors' partial sides included.
  if (s.stroke) fill_edges(r.strokes, *s.stroke);
  // 6.
  merge_edges(r.strokes, s.strokes);
  // 7.
  overlay(r.paragraph_style, s.paragraph_style);
}

void fold(TableStyle& r, const TableStyle& s) {
  // 1.
  overlay(r.header, s.header);
  overlay(r.body, s.body);
  overlay(r.footer, s.footer);
  overlay(r.left_column, s.left_column);
  overlay(r.right_column, s.right_column);
  overlay(r.header_same_as_body, s.header_same_as_body);
  overlay(r.footer_same_as_body, s.footer_same_as_body);
  overlay(r.left_column_same_as_body, s.left_column_same_as_body);
  overlay(r.right_column_same_as_body, s.right_column_same_as_body);
  // 2.
  if (s.border) fill_edges(r.borders, *s.border);
  // 3.
  merge_edges(r.borders, s.borders);
  // 4.
  if (s.alt_rows) r.row_fills = all_fields_of(*s.alt_rows);
  // 5.
  r.row_fills.merge(s.row_fills);
  r.column_fills.merge(s.column_fills);
  // 6.
  r.row_strokes.merge(s.row_strokes);
  r.column_strokes.merge(s.column_strokes);
  // 7.
  overlay(r.space_before, s.space_before);
  overlay(r.space_after, s.space_after);
}

template <class S>
S flatten(std::span<const S> styles, std::string_view name) {
  S r;
  r.name = name;
  for (const S* s : detail::chain_in(styles, name)) fold(r, *s);
  return r;
}

bool is_true(const std::optional<bool>& flag) { return flag.value_or(false); }

/// The region's cell style name: the body's when its "same as body" flag is true.
const std::optional<std::string>& region_name(const TableStyle& t, const std::optional<std::string>& own,
                                              const std::optional<bool>& same_as_body) {
  return is_true(same_as_body) ? t.body : own;
}

/// A region style ready to apply, or none when the name is unset or "[None]".
std::optional<CellStyle> region_style(std::span<const CellStyle> cell_styles, const std::optional<std::string>& name) {
  if (!name || *name == k_no_cell_style) return std::nullopt;
  return resolve_cell_style(cell_styles, *name);
}

void apply_borders(TableOptions& o, const TableStyle& t) {
  // 1. A whole border clears the sides, which then follow it.
  if (t.border) {
    o.border = *t.border;
    o.borders = {};
  }
  // 2.
  bool any_side = false;
  for (std::size_t side = 0; side < 4; ++side) {
    if (t.borders[side].is_empty()) continue;
    any_side = true;
    CellStroke stroke = o.border_for(side);
    t.borders[side].apply_to(stroke);
    o.borders[side] = std::move(stroke);
  }
  // 3. Made explicit from the strokes in effect before the border itself moves.
  if (any_side) {
    std::array<CellStroke, 4> effective;
    for (std::size_t side = 0; side < 4; ++side) effective[side] = o.border_for(side);
    o.border = effective[0];
    for (std::size_t side = 0; side < 4; ++side) o.borders[side] = effective[side];
  }
}

}  // namespace

CellStyle resolve_cell_style(std::span<const CellStyle> styles, std::string_view name) {
  return flatten(styles, name);
}

TableStyle resolve_table_style(std::span<const TableStyle> styles, std::string_view name) {
  return flatten(styles, name);
}

TableStyle Styles::resolve_table_style(std::string_view name) const {
  return doc::resolve_table_style(std::span<const TableStyle>(table), name);
}

void CellStyle::apply_to(Cell& cell) const {
  // 1.
  put(cell.fill, fill);
  put(cell.fill_tint, fill_tint);
  // 2.
  put(cell.insets, insets);
  for (std::size_t side = 0; side < 4; ++side) put(cell.insets[side], inset_overrides[side]);
  // 3.
  put(cell.vj, vj);
  put(cell.first_baseline, first_baseline);
  put(cell.first_baseline_min, first_baseline_min);
  // 4.
  if (stroke) {
    cell.strokes.fill(*stroke);
    cell.border_overrides.fill(true);
    cell.stroke_defined.fill(true);
  }
  // 5.
  for (std::size_t side = 0; side < 4; ++side) {
    if (strokes[side].is_empty()) continue;
    strokes[side].apply_to(cell.strokes[side]);
    cell.border_overrides[side] = true;
    cell.stroke_defined[side] = true;
  }
  // 6.
  if (paragraph_style) {
    cell.text.edit_formats([&](ParaFormat& p) { p.style = *paragraph_style; }, [](CharFormat&) {});
    cell.text.rev = base::saturating_add<std::uint64_t>(cell.text.rev, 1);
  }
  // 7.
  cell.style = name == k_no_cell_style ? std::string() : name;
}

void TableStyle::apply_to(Table& table, std::span<const CellStyle> cell_styles) const {
  TableOptions& o = table.options;
  // 1.-3.
  apply_borders(o, *this);
  // 4.
  if (alt_rows) o.alt_rows = alt_rows;
  // 5.
  row_fills.apply_to(o.alt_rows);
  column_fills.apply_to(o.alt_cols);
  row_strokes.apply_to(o.row_strokes);
  column_strokes.apply_to(o.column_strokes);
  // 6.
  put(o.space_before, space_before);
  put(o.space_after, space_after);
  // 7. Region styles, each flattened once for the whole table.
  const std::size_t nrows = table.nrows();
  const std::size_t ncols = table.ncols();
  if (nrows > 0 && ncols > 0) {
    const std::optional<CellStyle> body_style = region_style(cell_styles, body);
    const std::optional<std::string>& left_name = region_name(*this, left_column, left_column_same_as_body);
    const std::optional<CellStyle> left_style = region_style(cell_styles, left_name);
    const std::optional<CellStyle> right_style =
        region_style(cell_styles, region_name(*this, right_column, right_column_same_as_body));
    const std::optional<CellStyle> header_style =
        region_style(cell_styles, region_name(*this, header, header_same_as_body));
    const std::optional<CellStyle> footer_style =
        region_style(cell_styles, region_name(*this, footer, footer_same_as_body));
    const bool rtl = o.direction == TextDirection::right_to_left;

    // 7.2. A set left candidate claims the column even when its name is "[None]", which then
    // applies nothing; in a one-column table it wins over the right.
    auto column_style = [&](std::size_t c) -> const std::optional<CellStyle>* {
      const std::size_t visual = rtl ? ncols - 1 - c : c;
      if (visual == 0 && left_name) return &left_style;
      if (visual == ncols - 1) return &right_style;
      return nullptr;
    };
    auto row_style = [&](RowKind kind) -> const std::optional<CellStyle>* {
      switch (kind) {
        case RowKind::header:
          return &header_style;
        case RowKind::footer:
          return &footer_style;
        case RowKind::body:
          break;
      }
      return nullptr;
    };

    // 7.4. Positions past the cell list have no cell; the rows from there on are not visited.
    for (std::size_t r = 0; r < nrows && r * ncols < table.cells.size(); ++r) {
      const std::optional<CellStyle>* row = row_style(table.rows[r].kind);
      for (std::size_t c = 0; c < ncols; ++c) {
        const std::size_t index = r * ncols + c;
        if (index >= table.cells.size()) break;
        // 7.5. Body, column, row: the later wins.
        const std::array<const std::optional<CellStyle>*, 3> styles{&body_style, column_style(c), row};
        if (std::ranges::none_of(styles, [](const auto* s) { return s && *s; })) continue;
        Cell& cell = table.cells.mut(index);
        for (const std::optional<CellStyle>* s : styles)
          if (s && *s) (*s)->apply_to(cell);
      }
    }
  }
  // 8.
  table.style = name == k_basic_table ? std::string() : name;
}

}  // namespace vt::doc
