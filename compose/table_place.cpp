// Table placement: cell composition, row heights and blocks, and the flow of row blocks down the
// frame columns with repeated header and footer rows.

#include <algorithm>
#include <cmath>

#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "compose/table.h"
#include "doc/para_attrs.h"

namespace vt::compose::table {
namespace {

constexpr double k_cell_frame_height = 1'000'000.0;

std::size_t span_of(std::uint32_t span, std::size_t at, std::size_t count) {
  const std::size_t s = std::max<std::uint32_t>(span, 1);
  return at >= count ? 1 : std::min(count - at, s);
}

struct Grid {
  const doc::Table& table;
  std::vector<doc::GridPos> owners;
  std::size_t nrows;
  std::size_t ncols;
  [[nodiscard]] bool is_owner(std::size_t r, std::size_t c) const {
    return owners[r * ncols + c] == doc::GridPos{r, c} && table.cell(r, c) != nullptr;
  }
};

std::shared_ptr<const ComposedStory> compose_once(const doc::Cell& cell, const FrameSpec& start, double width,
                                                  double height, const TableServices& services) {
  FrameSpec spec;
  spec.options = doc::TextFrameOptions{};
  spec.options.first_baseline = cell.first_baseline;
  spec.options.first_baseline_min = cell.first_baseline_min;
  spec.rect = {0, 0, width, height};
  spec.left_page = start.left_page;
  spec.cell_flag = start.cell_flag;
  return services.compose ? services.compose(cell.text, spec) : nullptr;
}

CellLayout compose_cell(const doc::Cell& cell, double width, const FrameSpec& start, const TableServices& services) {
  CellLayout out;
  out.composition = compose_once(cell, start, width, k_cell_frame_height, services);
  if (!out.composition || out.composition->frames.empty()) return out;
  {
    const FrameText& f = out.composition->frames.front();
    if (!f.notes.empty() && !f.lines.empty()) {
      double bottom = -std::numeric_limits<double>::infinity();
      for (const Line& l : f.lines) bottom = std::max(bottom, l.baseline + l.descent);
      const double h = k_cell_frame_height - f.notes.front().top + bottom + services.note_space_before;
      if (auto again = compose_once(cell, start, width, h, services)) out.composition = std::move(again);
      if (out.composition->frames.empty()) return out;
    }
  }
  const FrameText& f = out.composition->frames.front();
  std::vector<CellLineExtent> ext;
  ext.reserve(f.lines.size());
  for (const Line& l : f.lines) ext.push_back({l.baseline, l.baseline + l.descent});
  for (const PlacedObject& o : f.objects) {
    if (o.line >= ext.size()) continue;
    if (services.custom_anchor && services.custom_anchor(*o.item)) continue;
    ext[o.line].bottom = std::max(ext[o.line].bottom, o.position.y + o.height);
  }
  const double bottom_inset = cell.insets[2];
  out.height = 0;
  for (const CellLineExtent& e : ext) {
    out.fits.push_back(e.fit_height(bottom_inset));
    out.height = std::max(out.height, out.fits.back());
  }
  for (const PlacedNote& n : f.notes) out.height = std::max(out.height, n.bottom);
  return out;
}

// The lines that fit the cell, kept; what belonged to dropped lines removed.
std::shared_ptr<const ComposedStory> truncated(const CellLayout& layout, double inner_height) {
  ComposedStory copy = *layout.composition;
  FrameText& f = copy.frames.mut(0);
  std::size_t keep = 0;
  while (keep < layout.fits.size() && keep < f.lines.size() && layout.fits[keep] <= inner_height + 0.01) ++keep;
  const bool dropped = keep < f.lines.size();
  const std::uint64_t dropped_start = dropped ? f.lines[keep].start : 0;
  f.lines.resize(keep);
  std::erase_if(f.objects, [&](const PlacedObject& o) { return o.line >= keep; });
  std::erase_if(f.tables, [&](const TableFrag& t) { return t.line >= keep; });
  f.end = keep > 0 ? f.lines[keep - 1].end : f.start;
  if (dropped) copy.overset = dropped_start;
  return std::make_shared<const ComposedStory>(std::move(copy));
}

struct EmitArgs {
  const TableAt& at;
  const Grid& grid;
  std::span<const std::shared_ptr<const CellLayout>> layouts;
  std::span<const double> heights;
  std::span<const double> edges;
  std::size_t header_count;
  std::size_t body_count;
  double x;
};

// A fragment's line record in the frame's line list.
Line fragment_line(const TableAt& at, const FragMemo& m, double right) {
  Line line;
  line.start = at.mark;
  line.end = at.mark + 3;
  line.para = at.para;
  line.x0 = line.text_x0 = m.clip_x0;
  line.x1 = line.text_x1 = m.clip_x1;
  line.baseline = m.bottom;
  line.ascent = m.bottom - m.top;
  line.leading = m.bottom - m.top;
  line.descent = 0;
  line.para_first = m.first;
  line.para_last = m.last;
  line.column = static_cast<std::uint32_t>(m.column);
  line.end_x = right;
  line.word_spacing = 1.0;
  return line;
}

// Appends the fragment and its line record to its frame.
void append_fragment(const TableAt& at, const FragMemo& m, double right, FrameList& composed) {
  FrameText& out = composed.mut(m.frame);
  out.lines.push_back(fragment_line(at, m, right));
  TableFrag& frag = out.tables.emplace_back(m.frag);
  frag.mark = at.mark;
  frag.line = out.lines.size() - 1;
}

TableFrag emit(const EmitArgs& a, std::span<const PlacedRow> rows, double top, double bottom, bool first, bool last,
               std::size_t column) {
  const doc::Table& t = *a.at.table;
  const std::size_t nrows = a.grid.nrows;
  const std::size_t ncols = a.grid.ncols;
  const double right = a.x + a.edges[ncols];
  const bool r2l = t.options.direction == doc::TextDirection::right_to_left;
  const auto [b0, b1] = t.body_rows();
  TableFrag frag;
  for (const PlacedRow& entry : rows) {
    const std::size_t r = entry.row;
    for (std::size_t c = 0; c < ncols; ++c) {
      if (!a.grid.is_owner(r, c)) continue;
      const doc::Cell& cell = *t.cell(r, c);
      const std::size_t span = span_of(cell.col_span, c, ncols);
      const std::size_t last_row = r + span_of(cell.row_span, r, nrows) - 1;
      double cell_bottom = entry.y + a.heights[r];
      if (const auto it = std::ranges::find(rows, last_row, &PlacedRow::row); it != rows.end())
        cell_bottom = it->y + a.heights[last_row];
      geom::Rect rect{a.x + a.edges[c], entry.y, a.x + a.edges[c + span], cell_bottom};
      if (r2l) {
        rect.x0 = right - a.edges[c + span];
        rect.x1 = right - a.edges[c];
      }
      std::optional<CellFill> fill;
      if (cell.has_fill()) {
        fill = CellFill{cell.fill, cell.fill_tint};
      } else if (r >= b0 && r < b1) {
        std::optional<doc::AltFill> alt;
        if (t.options.alt_rows) alt = t.options.alt_rows->fill_for(r - a.header_count, a.body_count);
        if (!alt && t.options.alt_cols) alt = t.options.alt_cols->fill_for(c, ncols);
        if (alt) fill = CellFill{alt->color, alt->tint};
      }
      const auto& in = cell.insets;  // top, left, bottom, right
      const geom::Rect inner{rect.x0 + in[1], rect.y0 + in[0], rect.x1 - in[3], rect.y1 - in[2]};
      const std::shared_ptr<const CellLayout>& layout = a.layouts[r * ncols + c];
      const double content = layout ? layout->height : 0;
      const double inner_h = (rect.y1 - in[2]) - (rect.y0 + in[0]);
      const double spare = inner_h - content;
      double offset = 0;
      if (spare > 0 && cell.vj == doc::VerticalJustification::center) offset = spare / 2;
      if (spare > 0 && cell.vj == doc::VerticalJustification::bottom) offset = spare;
      PlacedCell pc;
      pc.graphic = cell.graphic;
      // A graphic that fits its cell fits the content box laid out here: the one it was placed by
      // came from the stored row heights, which a row outgrows with its content.
      if (pc.graphic && pc.graphic->auto_fit != doc::Fitting::none) {
        if (auto fitted = pc.graphic->fitted({0, 0, inner.width(), inner.height()}, pc.graphic->auto_fit))
          pc.graphic->xf = *fitted;
      }
      pc.fill = std::move(fill);
      pc.text = base::Shared<doc::Story>(cell.text);
      pc.row = static_cast<std::uint32_t>(r);
      pc.col = static_cast<std::uint32_t>(c);
      pc.rect = rect;
      pc.inner = inner;
      pc.origin = {rect.x0 + in[1], rect.y0 + in[0] + offset};
      pc.repeated = entry.repeated;
      const auto& comp = layout ? layout->composition : nullptr;
      if (spare >= -0.01 && !(comp && comp->is_overset())) {
        pc.composition = comp;
      } else {
        pc.overset = true;
        pc.composition = comp && !comp->frames.empty() ? truncated(*layout, inner_h) : comp;
      }
      frag.cells.push_back(std::move(pc));
    }
  }
  frag.strokes = fragment_strokes(t, a.grid.owners, rows, a.heights, a.edges, a.x, bottom);
  frag.table = t.id;
  frag.mark = a.at.mark;
  frag.rect = {a.x, top, right, bottom};
  frag.column = static_cast<std::int32_t>(column);
  frag.first = first;
  frag.last = last;
  return frag;
}

// Whether a fragment of the earlier placement was made from the same inputs as the one about to
// be emitted: its geometry and rows, and for each of its rows the height, the owner grid, the
// cells and their layouts.
bool same_inputs(const FragMemo& was, const FragMemo& now, const TableMemo& before, const TableMemo& after) {
  if (!(static_cast<const FragInputs&>(was) == static_cast<const FragInputs&>(now))) return false;
  const std::size_t ncols = after.in.layout.ncols;
  for (const PlacedRow& row : now.rows) {
    const std::size_t r = row.row;
    if (before.heights[r] != after.heights[r]) return false;
    for (std::size_t c = 0; c < ncols; ++c) {
      const std::size_t i = r * ncols + c;
      if (before.owners[i] != after.owners[i] || !before.cells[i].same_object(after.cells[i]) ||
          before.layouts[i] != after.layouts[i])
        return false;
      // The owner of a cell covered by a span, whose strokes and rectangle the fragment draws.
      const std::size_t o = before.owners[i].first * ncols + before.owners[i].second;
      if (o < before.cells.size() && (!before.cells[o].same_object(after.cells[o]) || before.layouts[o] != after.layouts[o]))
        return false;
    }
  }
  return true;
}

// Whether an earlier placement's memo has its per-cell lists the same size as this one's: made
// from the same number of rows and columns, they are.
bool same_sizes(const TableMemo& before, const TableMemo& after) {
  return before.cells.size() == after.cells.size() && before.layouts.size() == after.layouts.size() &&
         before.inner.size() == after.inner.size() && before.heights.size() == after.heights.size() &&
         before.owners.size() == after.owners.size();
}

}  // namespace

double CellLineExtent::fit_height(double bottom_inset) const { return std::max(baseline, bottom - bottom_inset); }

bool search_cells(const FrameText& frame, const geom::Affine& xf, std::uint32_t depth, const CellSearch& search) {
  for (const TableFrag& t : frame.tables) {
    for (const PlacedCell& c : t.cells) {
      if (!c.composition || c.composition->frames.empty()) continue;
      // The cell's own coordinates are placed at its origin in the frame, then the frame's transform.
      if (search(*c.composition, xf * geom::Affine::translate({c.origin.x, c.origin.y}), depth + 1)) return true;
    }
  }
  return false;
}

std::optional<double> content_bottom(const FrameText& frame, std::optional<std::uint32_t> column) {
  std::optional<double> out;
  for (const TableFrag& t : frame.tables) {
    if (column && t.column != static_cast<std::int32_t>(*column)) continue;
    out = out ? std::max(*out, t.rect.y1) : t.rect.y1;
  }
  return out;
}

bool place_table(const TableAt& at, std::span<const FrameSpec> frames, std::span<const std::vector<geom::Rect>> columns,
                 Cursor& cursor, FrameList& composed, const TableServices& services, const TableMemo* before,
                 TableMemo* after) {
  if (at.table == nullptr) return false;
  const doc::Table& t = *at.table;
  const std::size_t nframes = std::min({frames.size(), columns.size(), composed.size()});
  if (cursor.frame >= nframes || t.nrows() == 0 || t.ncols() == 0) return false;
  if (columns[cursor.frame].empty()) return false;
  const Grid grid{t, t.owners(), t.nrows(), t.ncols()};
  const std::size_t nrows = grid.nrows;
  const std::size_t ncols = grid.ncols;
  const doc::ParaProps defaults;
  const doc::ParaProps& props = at.props != nullptr ? *at.props : defaults;

  // Widths, columns and the table's edges.
  const auto column_rect = [&] {
    const auto& cols = columns[cursor.frame];
    return cols[std::min(cursor.column, cols.size() - 1)];
  };
  geom::Rect clip = cursor.clip(column_rect());
  const double available = std::max(clip.width() - props.left_indent - props.right_indent, 1.0);
  const double width = t.width();
  const double scale = width > available && width > 0 ? available / width : 1.0;
  std::vector<double> edges(ncols + 1, 0.0);
  for (std::size_t i = 0; i < ncols; ++i) edges[i + 1] = edges[i] + t.columns[i].width * scale;
  const double total = edges[ncols];
  double offset = 0;
  switch (props.align) {
    case doc::Align::center:
    case doc::Align::center_justified:
      offset = (available - total) / 2;
      break;
    case doc::Align::right:
    case doc::Align::right_justified:
      offset = available - total;
      break;
    default:
      break;
  }
  // Kept from the first column: a continuation in another column stands at the same place in it.
  const double lead = props.left_indent + std::max(offset, 0.0);
  double x = clip.x0 + lead;

  // This placement's memo, filled as it goes; an earlier one is read only where it describes the
  // same table apart from its cells.
  TableMemo memo;
  const FrameSpec& start = frames[cursor.frame];
  memo.in.layout = {nrows, ncols, start.left_page, start.cell_flag};
  memo.in.options = t.options;
  memo.in.edges = edges;
  {
    const auto [b0, b1] = t.body_rows();
    memo.in.header_count = b0;
    memo.in.body_count = b1 - b0;
  }
  memo.cells.assign(t.cells.handles().begin(), t.cells.handles().end());
  memo.cells.resize(nrows * ncols);
  memo.inner.assign(nrows * ncols, 0.0);
  memo.layouts.resize(nrows * ncols);
  const bool comparable = before != nullptr && before->in.layout == memo.in.layout &&
                          before->cells.size() == memo.cells.size() && before->layouts.size() == memo.layouts.size() &&
                          before->inner.size() == memo.inner.size();

  // Row blocks, never split. A block's rows depend on its own cells alone (a cell spanning rows
  // makes them one block), so a block is laid out when placement first reaches it: a table that
  // runs out of frames never composes the rows it did not reach.
  std::vector<std::size_t> block_start(nrows, 0);
  std::vector<std::size_t> block_end(nrows, nrows);
  for (std::size_t s = 0; s < nrows;) {
    std::size_t end = s + 1;
    for (std::size_t j = s; j < end; ++j) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (!grid.is_owner(j, c)) continue;
        const std::size_t reach = std::min<std::size_t>(nrows, j + std::max<std::uint32_t>(t.cell(j, c)->row_span, 1));
        end = std::max(end, reach);
      }
    }
    for (std::size_t j = s; j < end; ++j) {
      block_start[j] = s;
      block_end[j] = end;
    }
    s = end;
  }

  std::vector<std::shared_ptr<const CellLayout>>& layouts = memo.layouts;
  std::vector<double>& heights = memo.heights;
  heights.assign(nrows, 0.0);
  std::vector<bool> laid_out(nrows, false);
  // Every owner cell of the block composed once, before its rows are measured; a cell laid out
  // before at the same width keeps its layout. Then the rows' heights, then the shortfall of the
  // block's row-spanning cells.
  const auto lay_out_block = [&](std::size_t b0, std::size_t b1) {
    for (std::size_t r = b0; r < b1; ++r) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (!grid.is_owner(r, c)) continue;
        const std::size_t i = r * ncols + c;
        const doc::Cell& cell = *t.cell(r, c);
        const std::size_t span = span_of(cell.col_span, c, ncols);
        const double inner = std::max(edges[c + span] - edges[c] - cell.insets[1] - cell.insets[3], 1.0);
        memo.inner[i] = inner;
        if (comparable && before->layouts[i] && before->inner[i] == inner &&
            before->cells[i].same_object(memo.cells[i])) {
          layouts[i] = before->layouts[i];
          continue;
        }
        layouts[i] = std::make_shared<const CellLayout>(compose_cell(cell, inner, start, services));
        ++memo.cells_composed;
      }
    }
    for (std::size_t r = b0; r < b1; ++r) {
      const doc::Row& row = t.rows[r];
      if (row.mode == doc::RowHeightMode::exactly) {
        heights[r] = std::max(row.height, 0.0);
        continue;
      }
      double need = 0;
      for (std::size_t c = 0; c < ncols; ++c) {
        if (!grid.is_owner(r, c)) continue;
        const doc::Cell& cell = *t.cell(r, c);
        if (cell.row_span > 1) continue;
        const double content = layouts[r * ncols + c] ? layouts[r * ncols + c]->height : 0;
        need = std::max(need, content + cell.insets[0] + cell.insets[2]);
      }
      heights[r] = std::max(row.height, need);
    }
    for (std::size_t r = b0; r < b1; ++r) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (!grid.is_owner(r, c)) continue;
        const doc::Cell& cell = *t.cell(r, c);
        if (cell.row_span < 2) continue;
        const std::size_t end = std::min<std::size_t>(nrows, r + cell.row_span);
        const double needed =
            (layouts[r * ncols + c] ? layouts[r * ncols + c]->height : 0) + cell.insets[0] + cell.insets[2];
        double sum = 0;
        for (std::size_t i = r; i < end; ++i) sum += heights[i];
        if (sum >= needed) continue;
        for (std::size_t i = end; i-- > r;) {
          if (t.rows[i].mode != doc::RowHeightMode::exactly) {
            heights[i] += needed - sum;
            break;
          }
        }
      }
    }
    for (std::size_t r = b0; r < b1; ++r) laid_out[r] = true;
  };
  // The rows [from, to) laid out, with the whole of every block they touch.
  const auto lay_out = [&](std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; r = block_end[r])
      if (!laid_out[r]) lay_out_block(block_start[r], block_end[r]);
  };

  const auto [body0, body1] = t.body_rows();
  const std::size_t nheader = body0;
  const std::size_t nbody = body1 - body0;
  lay_out(0, nheader);
  lay_out(body1, nrows);
  double footer_h = 0;
  for (std::size_t r = body1; r < nrows; ++r) footer_h += heights[r];
  memo.owners = grid.owners;
  const TableMemo* earlier = comparable && before->in == memo.in && same_sizes(*before, memo) ? before : nullptr;

  EmitArgs args{at, grid, layouts, heights, edges, nheader, nbody, x};
  // Emits a fragment, or takes over the earlier placement's fragment made from the same inputs.
  const auto emit_here = [&](std::span<const PlacedRow> rows, double top, double bottom, double clip_x0, double clip_x1,
                             bool first, bool last, std::size_t frame, std::size_t column) {
    auto m = std::make_shared<FragMemo>();
    m->rows.assign(rows.begin(), rows.end());
    m->top = top;
    m->bottom = bottom;
    m->clip_x0 = clip_x0;
    m->clip_x1 = clip_x1;
    m->x = args.x;
    m->frame = frame;
    m->column = column;
    m->first = first;
    m->last = last;
    const std::size_t k = memo.frags.size();
    std::shared_ptr<const FragMemo> kept;
    if (earlier != nullptr && k < earlier->frags.size() && same_inputs(*earlier->frags[k], *m, *earlier, memo)) {
      kept = earlier->frags[k];
    } else {
      m->frag = emit(args, rows, top, bottom, first, last, column);
      ++memo.frags_emitted;
      kept = std::move(m);
    }
    append_fragment(at, *kept, args.x + edges[ncols], composed);
    memo.frags.push_back(std::move(kept));
  };
  std::vector<PlacedRow> placed;
  double y = cursor.has_line ? cursor.last_baseline + cursor.last_pos.first + cursor.space_before + t.options.space_before
                             : clip.y0;
  double top = y;
  const auto append = [&](std::size_t from, std::size_t to, bool repeated) {
    for (std::size_t r = from; r < to; ++r) {
      placed.push_back({r, y, repeated});
      y += heights[r];
    }
  };
  append(0, nheader, false);
  bool first = true;

  double reserve = 0;
  double limit = 0;
  bool at_top = false;
  const auto column_start = [&] {
    reserve = 0;
    if (services.notes_area) {
      if (const auto area = services.notes_area(columns[cursor.frame], cursor.column); area && services.notes_reserve)
        reserve = services.notes_reserve(cursor.frame, cursor.column, area->width());
    }
    limit = clip.y1 - reserve + 0.01;
    at_top = std::abs(top - clip.y0) < 1e-6 && !cursor.has_line;
  };
  std::size_t blocks = 0;
  // Nothing is drawn past a column's bottom: a footer that does not fit even an empty column
  // leaves the table unplaceable, as a block does.
  const auto footer_unplaceable = [&] { return at_top && reserve == 0 && clip.y0 + footer_h > limit; };
  // On to the next column that has a rectangle, the header rows at its top; false when the
  // frames run out.
  const auto next_column = [&] {
    do {
      cursor.next_column(columns.first(nframes));
    } while (cursor.frame < nframes && columns[cursor.frame].empty());
    if (cursor.frame >= nframes) return false;
    clip = cursor.clip(column_rect());
    x = clip.x0 + lead;
    args.x = x;
    placed.clear();
    y = clip.y0;
    top = y;
    blocks = 0;
    column_start();
    if (first)
      append(0, nheader, false);
    else if (t.options.repeat_header)
      append(0, nheader, true);
    return true;
  };
  column_start();
  if (footer_unplaceable()) return false;

  for (std::size_t r = body0; r < body1;) {
    const std::size_t end = std::max(r + 1, std::min(block_end[r], body1));
    lay_out(r, end);
    double block_h = 0;
    for (std::size_t i = r; i < end; ++i) block_h += heights[i];
    const double below = y + block_h;
    bool place = below + footer_h <= limit;
    if (!place && blocks == 0 && reserve == 0 && at_top) {
      if (below > limit) return false;
      place = true;
    }
    if (place) {
      append(r, end, false);
      ++blocks;
      r = end;
      continue;
    }
    if (blocks > 0) {
      // A block placed without the footer's room leaves none for a repeated footer.
      if (t.options.repeat_footer && body1 < nrows && y + footer_h <= limit) append(body1, nrows, true);
      emit_here(placed, top, y, clip.x0, clip.x1, first, false, cursor.frame, cursor.column);
      first = false;
    }
    if (!next_column() || footer_unplaceable()) return false;
  }
  // The footer goes where it fits: after the last block, else in a later column, where the header
  // rows repeated above it are left out when the two do not fit together. A table of header rows
  // alone must fit as well: nothing above checked them.
  while ((body1 < nrows || nbody == 0) && y + footer_h > limit) {
    if (blocks == 0 && at_top && reserve == 0) return false;
    if (blocks > 0) {
      emit_here(placed, top, y, clip.x0, clip.x1, first, false, cursor.frame, cursor.column);
      first = false;
    }
    if (!next_column() || footer_unplaceable()) return false;
    if (!first && y + footer_h > limit) {
      placed.clear();
      y = clip.y0;
    }
  }
  append(body1, nrows, false);
  emit_here(placed, top, y, clip.x0, clip.x1, first, true, cursor.frame, cursor.column);
  if (after != nullptr) *after = std::move(memo);
  cursor.has_line = true;
  cursor.last_baseline = y;
  cursor.last_pos.first = 0;
  cursor.space_before = t.options.space_after;
  return true;
}

}  // namespace vt::compose::table
