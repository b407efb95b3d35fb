// Table strokes: the boundary rule, segment merging and drawing order, corner capping, and the hit
// tests on placed table fragments.

#include "compose/table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compose/composed.h"

namespace vt::compose {

// Moves the whole fragment vertically. A cell's own composition needs no change, as its positions
// are relative to the cell's origin, which does move.
void TableFrag::shift(double dy) {
  if (dy == 0) return;
  rect.y0 += dy;
  rect.y1 += dy;
  for (auto& c : cells) {
    c.rect.y0 += dy;
    c.rect.y1 += dy;
    c.inner.y0 += dy;
    c.inner.y1 += dy;
    c.origin.y += dy;
  }
  for (auto& s : strokes) {
    s.p0.y += dy;
    s.p1.y += dy;
  }
}

// Lengthens a stroke by half its weight at an end lying on a corner of the fragment, so that
// strokes meeting there fill the corner. With a rectangle from x 0 to 100, a stroke of weight 2
// along its whole top comes out from −1 to 101. A segment whose length or weight is not positive
// and finite is returned as it is.
std::pair<geom::Point, geom::Point> TableFrag::corner_capped(const table::StrokeSeg& seg) const {
  const double dx = seg.p1.x - seg.p0.x;
  const double dy = seg.p1.y - seg.p0.y;
  const double len = std::hypot(dx, dy);
  const double half = seg.weight / 2;
  if (!(len > 0) || !std::isfinite(len) || !(half > 0) || !std::isfinite(half)) return {seg.p0, seg.p1};
  const double ux = dx / len * half;
  const double uy = dy / len * half;
  const auto on_corner = [&](geom::Point p) {
    return (std::abs(p.x - rect.x0) <= 1e-6 || std::abs(p.x - rect.x1) <= 1e-6) &&
           (std::abs(p.y - rect.y0) <= 1e-6 || std::abs(p.y - rect.y1) <= 1e-6);
  };
  geom::Point a = seg.p0;
  geom::Point b = seg.p1;
  if (on_corner(a)) a = {a.x - ux, a.y - uy};
  if (on_corner(b)) b = {b.x + ux, b.y + uy};
  return {a, b};
}

}  // namespace vt::compose

namespace vt::compose::table {
namespace {

// How many rows or columns a span really covers: at least 1 and no more than remain. A span of 5
// at index 3 of 6 gives 3; the test on `at` keeps the unsigned subtraction from wrapping.
std::size_t span_of(std::uint32_t span, std::size_t at, std::size_t count) {
  const std::size_t s = std::max<std::uint32_t>(span, 1);
  return at >= count ? 1 : std::min(count - at, s);
}

// `Table::cell` inlined: the stroke readers ask it several times for every side of a table.
const doc::Cell* cell_of(const doc::Table& t, std::size_t r, std::size_t c) {
  const std::size_t ncols = t.ncols();
  if (r >= t.nrows() || c >= ncols) return nullptr;
  const std::size_t i = r * ncols + c;
  return i < t.cells.size() ? &t.cells[i] : nullptr;
}

// Resolves a grid slot to the cell that covers it, so the slots under a merged cell all yield the
// same row and column. The caller must keep r and c inside the grid and pass `owners` with an
// entry per slot, row by row.
CellRef ref_at(const doc::Table& t, std::span<const doc::GridPos> owners, std::size_t r, std::size_t c) {
  const auto [orow, ocol] = owners[r * t.ncols() + c];
  return {orow, ocol, cell_of(t, orow, ocol)};
}

bool rtl(const doc::Table& t) { return t.options.direction == doc::TextDirection::right_to_left; }

}  // namespace

// Names where the stroke came from, not how it looks. Alternating strokes all share one source, so
// a run of them can merge across cells.
std::optional<StrokeSource> BoundaryStroke::source() const {
  switch (from) {
    case From::none:
      return std::nullopt;
    case From::alternating:
      return StrokeSource{true, 0, 0, 0};
    case From::cell:
      return StrokeSource{false, row, col, side};
  }
  return std::nullopt;
}

namespace {

/// The rule's decision, pointing at the winning stroke: the table's, or `alternating`'s value.
struct Pick {
  BoundaryStroke::From from = BoundaryStroke::From::none;
  // Borrowed from the table or from the caller's alternating value, both of which must outlive the
  // pick.
  const doc::CellStroke* stroke = nullptr;
  std::int32_t priority = 0;
  std::size_t row = 0, col = 0, side = 0;
};

// Decides which stroke is drawn between two neighbouring cells, a being the one above or on the
// page's left. Sides count 0 top, 1 left, 2 bottom, 3 right, so callers pass 2 and 0 for a
// horizontal line and 3 and 1 for a vertical one. At an outer edge one cell is null, and the
// other's override or else the table's border is taken.
Pick pick_boundary(const doc::Table& table, const CellRef& a, const CellRef& b, std::size_t side_a,
                   std::size_t side_b, const std::optional<doc::CellStroke>& alternating) {
  using From = BoundaryStroke::From;
  if (a.cell == nullptr && b.cell == nullptr) return {};
  if (a.cell == nullptr || b.cell == nullptr) {
    const CellRef& one = a.cell != nullptr ? a : b;
    const std::size_t side = a.cell != nullptr ? side_a : side_b;
    if (one.cell->border_overrides[side])
      return {From::cell, &one.cell->strokes[side], one.cell->stroke_priorities[side], one.row, one.col, side};
    return {From::cell, &table.options.border_for(side), 0, one.row, one.col, side};
  }
  const auto defines = [](const doc::Cell& c, std::size_t s) {
    return c.stroke_defined[s] || c.border_overrides[s] || c.stroke_priorities[s] != 0;
  };
  const bool def_a = defines(*a.cell, side_a);
  const bool def_b = defines(*b.cell, side_b);
  const std::int32_t pa = a.cell->stroke_priorities[side_a];
  const std::int32_t pb = b.cell->stroke_priorities[side_b];
  // The alternating pattern applies just where neither cell has a say; a definition, an override
  // or a non-zero priority on either side rules it out.
  if (!def_a && !b.cell->stroke_defined[side_b] && !b.cell->border_overrides[side_b] && pb == 0 && alternating)
    return {From::alternating, &*alternating, 0, 0, 0, 0};
  const bool vis_a = a.cell->strokes[side_a].is_visible();
  const bool vis_b = b.cell->strokes[side_b].is_visible();
  bool a_wins = false;
  // Priority decides first, then whether the side is defined, then visibility, and b takes what is
  // left. With priorities −1 and 0, b wins even if a is overridden; with both 0 and both
  // undefined, a wins only if its stroke is visible and b's is not.
  if (pa != pb)
    a_wins = pa > pb;
  else if (def_a != def_b)
    a_wins = def_a;
  else
    a_wins = vis_a && !vis_b;
  if (a_wins) return {From::cell, &a.cell->strokes[side_a], pa, a.row, a.col, side_a};
  return {From::cell, &b.cell->strokes[side_b], pb, b.row, b.col, side_b};
}

}  // namespace

BoundaryStroke boundary_stroke(const doc::Table& table, const CellRef& a, const CellRef& b, std::size_t side_a,
                               std::size_t side_b, const std::optional<doc::CellStroke>& alternating) {
  const Pick p = pick_boundary(table, a, b, side_a, side_b, alternating);
  if (p.stroke == nullptr) return {};
  return {p.from, *p.stroke, p.priority, p.row, p.col, p.side};
}

namespace {

/// A segment still carrying its drawing priority.
struct PendingSeg {
  StrokeSeg seg;
  std::int32_t priority = 0;
};

std::optional<StrokeSource> source_of(const Pick& p) {
  return BoundaryStroke{p.from, {}, p.priority, p.row, p.col, p.side}.source();
}

/// Appends the boundary's segment or extends the last one from the same source; the stroke is
/// copied only into a new segment.
void push_pick(std::vector<PendingSeg>& segs, std::optional<StrokeSource>& last, const doc::CellStroke*& last_stroke,
               const Pick& pick, geom::Point p0, geom::Point p1) {
  const auto src = source_of(pick);
  if (!src || !pick.stroke->is_visible()) {
    last.reset();
    return;
  }
  const doc::CellStroke& s = *pick.stroke;
  // Cells with like strokes but different sources keep separate segments; a cell spanning three
  // columns that supplies the whole stretch gives one segment, not three.
  if (last && *last == *src && !segs.empty()) {
    PendingSeg& back = segs.back();
    const StrokeSeg& b = back.seg;
    // The same stroke object has the same values as the segment made from it.
    const bool same_values = pick.stroke == last_stroke ||
                             (b.weight == s.weight && b.tint == s.tint && b.gap_tint == s.gap_tint &&
                              b.color == s.color && b.gap_color == s.gap_color && b.kind == s.kind);
    // The ends must meet exactly. Along a row line both come from the same edge expression and do;
    // between rows, a gap starts a new segment.
    if (b.p1.x == p0.x && b.p1.y == p0.y && same_values && back.priority == pick.priority) {
      back.seg.p1 = p1;
      last = src;
      last_stroke = pick.stroke;
      return;
    }
  }
  segs.push_back({StrokeSeg{s.kind, s.color, s.gap_color, s.weight, s.tint, s.gap_tint, p0, p1}, pick.priority});
  last = src;
  last_stroke = pick.stroke;
}

}  // namespace

namespace {
// A pattern that skips rows or columns at either end cannot be given as one stroke, so it counts
// as none.
std::optional<doc::CellStroke> uniform(const std::optional<doc::AltStrokes>& alt) {
  if (!alt || alt->skip_first != 0 || alt->skip_last != 0) return std::nullopt;
  return alt->uniform_stroke();
}
}  // namespace

std::optional<doc::CellStroke> uniform_row_stroke(const doc::Table& table) { return uniform(table.options.row_strokes); }
std::optional<doc::CellStroke> uniform_column_stroke(const doc::Table& table) {
  return uniform(table.options.column_strokes);
}

// Walks the horizontal lines, then the vertical ones, and returns merged segments in drawing
// order. `rows` holds the rows placed in this fragment and sets who neighbours whom, while
// `heights` is indexed by table row and `edges` holds ncols + 1 offsets from the table's starting
// side.
std::vector<StrokeSeg> fragment_strokes(const doc::Table& table, std::span<const doc::GridPos> owners,
                                        std::span<const PlacedRow> rows, std::span<const double> heights,
                                        std::span<const double> edges, double x, double bottom) {
  const std::size_t ncols = table.ncols();
  const std::size_t m = rows.size();
  const bool r2l = rtl(table);
  const double right = x + edges[ncols];
  const auto row_stroke = uniform_row_stroke(table);
  const auto col_stroke = uniform_column_stroke(table);
  static const std::optional<doc::CellStroke> k_none;
  const auto [b0, b1] = table.body_rows();
  const auto body = [&](std::size_t r) { return r >= b0 && r < b1; };
  std::vector<PendingSeg> segs;
  std::optional<StrokeSource> last;
  const doc::CellStroke* last_stroke = nullptr;

  for (std::size_t k = 0; k <= m; ++k) {
    last.reset();
    const double y = k < m ? rows[k].y : bottom;
    const bool alt = k > 0 && k < m && body(rows[k - 1].row) && body(rows[k].row);
    const std::optional<doc::CellStroke>& a = alt ? row_stroke : k_none;
    for (std::size_t v = 0; v < ncols; ++v) {
      // Columns are visited from the page's left in both directions, so that each segment ends
      // where the next begins and can be extended.
      const std::size_t j = r2l ? ncols - 1 - v : v;
      const CellRef above = k > 0 ? ref_at(table, owners, rows[k - 1].row, j) : CellRef{};
      const CellRef below = k < m ? ref_at(table, owners, rows[k].row, j) : CellRef{};
      // Both slots belong to one merged cell: no line crosses it, and the run is broken here.
      if (above.cell != nullptr && below.cell != nullptr && above.row == below.row && above.col == below.col) {
        last.reset();
        continue;
      }
      // Right to left, offsets are mirrored at the right edge: with x 0 and edges 0, 10, 30,
      // column 1 runs from 0 to 20 and column 0 from 20 to 30.
      const double xa = r2l ? right - edges[j + 1] : x + edges[j];
      const double xb = r2l ? right - edges[j] : x + edges[j + 1];
      push_pick(segs, last, last_stroke, pick_boundary(table, above, below, 2, 0, a), {xa, y}, {xb, y});
    }
  }
  for (std::size_t k = 0; k <= ncols; ++k) {
    last.reset();
    const double xk = r2l ? right - edges[k] : x + edges[k];
    for (const PlacedRow& entry : rows) {
      const CellRef lo = k > 0 ? ref_at(table, owners, entry.row, k - 1) : CellRef{};
      const CellRef hi = k < ncols ? ref_at(table, owners, entry.row, k) : CellRef{};
      const CellRef& left = r2l ? hi : lo;
      const CellRef& right_cell = r2l ? lo : hi;
      if (left.cell != nullptr && right_cell.cell != nullptr && left.row == right_cell.row &&
          left.col == right_cell.col) {
        last.reset();
        continue;
      }
      const std::optional<doc::CellStroke>& a = body(entry.row) ? col_stroke : k_none;
      push_pick(segs, last, last_stroke, pick_boundary(table, left, right_cell, 3, 1, a), {xk, entry.y},
                {xk, entry.y + heights[entry.row]});
    }
  }
  // Higher priorities come last and so are painted over lower ones. The sort must be stable: at
  // equal priority the vertical strokes stay after the horizontal ones.
  std::stable_sort(segs.begin(), segs.end(),
                   [](const PendingSeg& a, const PendingSeg& b) { return a.priority < b.priority; });
  std::vector<StrokeSeg> out;
  out.reserve(segs.size());
  for (auto& s : segs) out.push_back(std::move(s.seg));
  return out;
}

// Works out the alternating strokes and body range once, for many reads. Picks may point at the
// strokes stored here, so what a read returns must not outlive the reader.
SideStrokeReader::SideStrokeReader(const doc::Table& table, std::span<const doc::GridPos> owners)
    : table_(table),
      owners_(owners),
      row_alt_(uniform_row_stroke(table)),
      col_alt_(uniform_column_stroke(table)),
      body_(table.body_rows()) {}

// Lists the strokes along one side of a cell, unmerged, with an entry for each grid row or column
// the cell covers there. The span returned is overwritten by the next read. An unknown side or a
// slot without a cell gives an empty list.
std::span<const SideStrokeRef> SideStrokeReader::read(std::size_t row, std::size_t col, std::size_t side) {
  const doc::Table& table = table_;
  const auto owners = owners_;
  out_.clear();
  const std::size_t nrows = table.nrows();
  const std::size_t ncols = table.ncols();
  const doc::Cell* cell = cell_of(table, row, col);
  if (cell == nullptr || row >= nrows || col >= ncols || side > 3) return out_;
  const std::size_t rend = row + span_of(cell->row_span, row, nrows);
  const std::size_t cend = col + span_of(cell->col_span, col, ncols);
  const CellRef self{row, col, cell};
  const bool r2l = rtl(table);
  const auto add = [&](const CellRef& other, const Pick& b, std::size_t boundary) {
    if (b.from == BoundaryStroke::From::none) return;
    std::optional<doc::GridPos> n;
    if (other.cell != nullptr) n = doc::GridPos{other.row, other.col};
    out_.push_back({n, b.stroke, boundary});
  };
  if (side == 0 || side == 2) {
    const bool top = side == 0;
    const std::size_t nr = top ? row : rend;  // the neighbour's row, when there is one
    const bool has = top ? row > 0 : rend < nrows;
    const std::optional<doc::CellStroke>& a = row_alternating(top ? row : rend);
    for (std::size_t j = col; j < cend; ++j) {
      const CellRef other = has ? ref_at(table, owners, top ? nr - 1 : nr, j) : CellRef{};
      // The upper cell goes first whichever side is asked for, since ties go to the second one;
      // swapping them would disagree with the drawn strokes.
      add(other, top ? pick_boundary(table, other, self, 2, 0, a) : pick_boundary(table, self, other, 2, 0, a),
          top ? row : rend);
    }
    return out_;
  }
  const bool left = side == 1;
  // The neighbour's grid column lies below the cell on the page's left in a left-to-right table.
  const bool lower = left != r2l;
  const bool has = lower ? col > 0 : cend < ncols;
  // Right to left, the left side of a cell at column 1 spanning 2 lies on boundary 3 and faces
  // column 3.
  const std::size_t boundary = lower ? col : cend;
  for (std::size_t i = row; i < rend; ++i) {
    const CellRef other = has ? ref_at(table, owners, i, lower ? col - 1 : cend) : CellRef{};
    const std::optional<doc::CellStroke>& a = col_alternating(i);
    add(other, left ? pick_boundary(table, other, self, 3, 1, a) : pick_boundary(table, self, other, 3, 1, a),
        boundary);
  }
  return out_;
}

const std::optional<doc::CellStroke>& SideStrokeReader::row_alternating(std::size_t line) const {
  static const std::optional<doc::CellStroke> k_none;
  const auto body = [&](std::size_t r) { return r >= body_.first && r < body_.second; };
  return line > 0 && line < table_.nrows() && body(line - 1) && body(line) ? row_alt_ : k_none;
}

const std::optional<doc::CellStroke>& SideStrokeReader::col_alternating(std::size_t row) const {
  static const std::optional<doc::CellStroke> k_none;
  return row >= body_.first && row < body_.second ? col_alt_ : k_none;
}

const doc::CellStroke* SideStrokeReader::between_rows(const CellRef& above, const CellRef& below,
                                                      std::size_t line) const {
  return pick_boundary(table_, above, below, 2, 0, row_alternating(line)).stroke;
}

const doc::CellStroke* SideStrokeReader::between_cols(const CellRef& lower, const CellRef& higher,
                                                      std::size_t row) const {
  // The cell on the page's left comes first: the higher grid column in a right-to-left table.
  const bool r2l = rtl(table_);
  return pick_boundary(table_, r2l ? higher : lower, r2l ? lower : higher, 3, 1, col_alternating(row)).stroke;
}

// Copies the strokes out, because the reader they may point into ends with this call.
std::vector<SideStroke> cell_side_strokes(const doc::Table& table, std::span<const doc::GridPos> owners,
                                          std::size_t row, std::size_t col, std::size_t side) {
  SideStrokeReader reader(table, owners);
  std::vector<SideStroke> out;
  for (const SideStrokeRef& r : reader.read(row, col, side)) out.push_back({r.neighbour, *r.stroke, r.boundary});
  return out;
}

// Finds the nearest row or column border within t of the point. Cells are tested at their bottom
// and their trailing side, the left one in a right-to-left table, so the table's top and leading
// edge are not candidates.
std::optional<BorderHit> hit_border(const ComposedStory& composition, std::size_t frame,
                                    std::span<const doc::Table* const> tables, geom::Point p, double t) {
  if (frame >= composition.frames.size() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(t))
    return std::nullopt;
  std::optional<BorderHit> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (const TableFrag& frag : composition.frames[frame].tables) {
    const geom::Rect& r = frag.rect;
    if (!(r.x0 - t <= p.x && p.x < r.x1 + t && r.y0 - t <= p.y && p.y < r.y1 + t)) continue;
    const auto it = std::ranges::find_if(tables, [&](const doc::Table* tb) { return tb != nullptr && tb->id == frag.table; });
    if (it == tables.end()) continue;
    const doc::Table& table = **it;
    for (const PlacedCell& pc : frag.cells) {
      const doc::Cell* cell = pc.row < table.nrows() && pc.col < table.ncols() ? table.cell(pc.row, pc.col) : nullptr;
      if (cell == nullptr) continue;
      const geom::Rect& cr = pc.rect;
      if (cr.y0 <= p.y && p.y <= cr.y1) {
        const double d = std::abs(p.x - (rtl(table) ? cr.x0 : cr.x1));
        // The strict comparison keeps the first of equal distances, so a point equally near both
        // borders of a cell gets the column border.
        if (d <= t && d < best_d) {
          best_d = d;
          best = BorderHit{frag.table, pc.col + span_of(cell->col_span, pc.col, table.ncols()) - 1, true, rtl(table)};
        }
      }
      if (cr.x0 <= p.x && p.x <= cr.x1) {
        const double d = std::abs(p.y - cr.y1);
        if (d <= t && d < best_d) {
          best_d = d;
          best = BorderHit{frag.table, pc.row + span_of(cell->row_span, pc.row, table.nrows()) - 1, false, false};
        }
      }
    }
  }
  return best;
}

// Returns the first cell holding the point, with text index 0 if the cell has no composed text or
// the callback finds nothing.
std::optional<CellHit> hit_cell_with(const ComposedStory& composition, std::size_t frame, geom::Point p,
                                     const TextHitFn& hit) {
  if (frame >= composition.frames.size()) return std::nullopt;
  const auto inside = [&](const geom::Rect& r) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; };
  for (const TableFrag& frag : composition.frames[frame].tables) {
    if (!inside(frag.rect)) continue;
    for (const PlacedCell& pc : frag.cells) {
      if (!inside(pc.rect)) continue;
      std::optional<std::uint64_t> index;
      if (pc.composition && !pc.composition->frames.empty() && hit)
        index = hit(*pc.composition, {p.x - pc.origin.x, p.y - pc.origin.y});
      return CellHit{frag.table, pc.row, pc.col, index.value_or(0)};
    }
  }
  return std::nullopt;
}

// Prefers the cell's own placement to a repeated one, wherever it comes, and falls back on the
// first repeat. The result points into the composition, which must stay alive and unchanged.
std::optional<FoundCell> find_cell(const ComposedStory& composition, std::uint64_t table, std::size_t row,
                                   std::size_t col) {
  std::optional<FoundCell> repeated;
  for (std::size_t f = 0; f < composition.frames.size(); ++f) {
    for (const TableFrag& frag : composition.frames[f].tables) {
      if (frag.table != table) continue;
      for (const PlacedCell& pc : frag.cells) {
        if (pc.row != row || pc.col != col) continue;
        if (!pc.repeated) return FoundCell{&frag, f, &pc};
        if (!repeated) repeated = FoundCell{&frag, f, &pc};
        break;
      }
    }
  }
  return repeated;
}

std::optional<CellCaret> cell_caret_with(const ComposedStory& composition, std::uint64_t table, std::size_t row,
                                         std::size_t col, std::uint64_t index, const CaretFn& caret) {
  const auto found = find_cell(composition, table, row, col);
  if (!found) return std::nullopt;
  const PlacedCell& pc = *found->cell;
  std::optional<CellCaret> c;
  if (pc.composition && caret) c = caret(*pc.composition, index);
  if (!c) return CellCaret{found->frame, pc.origin.x, pc.origin.y + 10, 9, 3};
  // The callback answers in the cell's own coordinates, so the position is moved by the cell's
  // origin and the frame replaced by the outer one.
  c->frame = found->frame;
  c->x += pc.origin.x;
  c->baseline += pc.origin.y;
  return c;
}

}  // namespace vt::compose::table
