/*
 * Repeats a tiling pattern's cell over an area in one of two forms. tile_range finds the columns
 * and rows whose cells meet the area, and path_elements weighs the items against a budget.
 * repeat_cell copies the cell's items for each tile of such a range, while rasterise_tiling draws
 * the cell once on its own canvas and samples it for the pixels of the area, asking tile_range
 * again at each pixel. Tile offsets are formed in pattern space and carried through ctm, because
 * the cell's items are already in page space.
 */
#include "prepress/flatten/pdf/patterns.h"

#include <algorithm>
#include <cmath>

#include "geom/bezpath.h"
#include "prepress/flatten/shade/canvas.h"

namespace vt::prepress::flatten::pdf {

namespace {

using ::vt::geom::Rect;

// Ranges of k with k × step within [lo, hi].
std::optional<std::pair<std::int64_t, std::int64_t>> steps_within(double lo, double hi, double step) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step) || step == 0) return std::nullopt;
  double first = lo / step, last = hi / step;
  // Dividing by a negative step reverses the two ends. With lo -12, hi 25 and step 10 the
  // quotients -1.2 and 2.5 give k from -1 to 2.
  if (step < 0) std::swap(first, last);
  first = std::ceil(first);
  last = std::floor(last);
  // Fewer than about 1e9 steps on each axis keeps the product in TileRange::count within 64 bits.
  if (!std::isfinite(first) || !std::isfinite(last) || last < first || last - first >= 1e9) return std::nullopt;
  return std::pair{static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

void elements_of(const std::vector<Item>& items, std::size_t depth, std::size_t& n) {
  for (const auto& item : items) {
    ++n;
    if (const auto* f = std::get_if<FillItem>(&item)) n += f->path.size();
    else if (const auto* t = std::get_if<TextItem>(&item)) n += t->outline.size();
    else if (const auto* g = std::get_if<GroupItem>(&item)) {
      // Lists come from the reader, which nests at most k_max_group_depth deep.
      if (depth >= k_max_group_depth) continue;
      // A group weighs its clip, its mask's items and its own items, on top of the one already
      // counted for itself.
      if (g->clip) n += g->clip->size();
      if (g->mask) elements_of(g->mask->group.items, depth + 1, n);
      elements_of(g->items, depth + 1, n);
    }
  }
}

// The page-space box of what the items may paint; none when nothing or unknown.
std::optional<Rect> bounds_of(const std::vector<Item>& items, std::size_t depth) {
  std::optional<Rect> out;
  const auto add = [&](const std::optional<Rect>& r) {
    if (r) out = out ? out->union_with(*r) : *r;
  };
  for (const auto& item : items) {
    if (const auto* f = std::get_if<FillItem>(&item)) add(f->path.bounding_box());
    else if (const auto* t = std::get_if<TextItem>(&item)) add(t->outline.bounding_box());
    else if (const auto* im = std::get_if<ImageItem>(&item)) add(im->transform.transform_rect_bbox({0, 0, 1, 1}));
    else if (const auto* g = std::get_if<GroupItem>(&item)) {
      // A clip limits whatever the group holds, so its box replaces a walk through the items. Past
      // the depth limit the answer is a huge box, which fails the inside test in repeat_cell and
      // so forces clipping.
      if (g->clip) add(g->clip->bounding_box());
      else if (depth < k_max_group_depth) add(bounds_of(g->items, depth + 1));
      else return Rect{-1e300, -1e300, 1e300, 1e300};
    }
  }
  return out;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// The scale lowered so that `box` at it holds at most `budget` pixels, counted as the canvas rounds
// its sides up.
double within(double scale, const Rect& box, double budget) {
  const double area = scale * scale * box.width() * box.height();
  if (area > budget) scale *= std::sqrt(budget / area);
  // Then a pixel off the longer side at a time, until the rounded sides fit.
  for (int i = 0; i < 64; ++i) {
    // Rounding up can break a budget the area met. A 20 × 5.1 box with budget 100 is first scaled
    // to about 0.990, which rounds to 20 × 6 = 120; one step down by 1/20 gives 19 × 5 = 95.
    const double w = std::ceil(scale * box.width()), h = std::ceil(scale * box.height());
    if (!(w * h > budget)) break;
    scale *= 1 - 1 / std::max(w, h);
  }
  return scale;
}

}  // namespace

std::optional<TileRange> tile_range(const Rect& area, const Rect& cell, double xstep, double ystep) {
  // Solves cell.x0 + k × xstep <= area.x1 and cell.x1 + k × xstep >= area.x0 for k. Touching edges
  // count: area 0 to 25, cell 0 to 10 and step 10 give columns -1 to 2.
  const auto cols = steps_within(area.x0 - cell.x1, area.x1 - cell.x0, xstep);
  const auto rows = steps_within(area.y0 - cell.y1, area.y1 - cell.y0, ystep);
  if (!cols || !rows) return std::nullopt;
  return TileRange{cols->first, cols->second, rows->first, rows->second};
}

std::size_t path_elements(const std::vector<Item>& items) {
  std::size_t n = 0;
  elements_of(items, 0, n);
  return n;
}

std::vector<Item> repeat_cell(const Tiling& t, const TileRange& range) {
  // Under scaling or quarter turns the cell's page box is exactly the cell. Under any other turn
  // or skew the box is larger, so items inside it could still leave the cell.
  const bool upright = (t.ctm.b == 0 && t.ctm.c == 0) || (t.ctm.a == 0 && t.ctm.d == 0);
  const Rect cell_page = t.ctm.transform_rect_bbox(t.cell_box);
  const auto drawn = bounds_of(t.cell, 0);
  // Unknown bounds also lead to clipping, since nothing then shows that the items stay within the
  // cell.
  const bool clip = !upright || !drawn || !inside(*drawn, cell_page);
  const auto cell_path = ::vt::geom::rect_path(t.cell_box).transformed(t.ctm);
  std::vector<Item> out;
  out.reserve(clip ? range.count() : range.count() * t.cell.size());
  for (std::int64_t row = range.row0; row <= range.row1; ++row) {
    for (std::int64_t col = range.col0; col <= range.col1; ++col) {
      const auto offset = t.ctm.apply_vec({double(col) * t.xstep, double(row) * t.ystep});
      std::vector<Item> copy = t.cell;
      // The copy is moved in page space, so the offset has to be the transformed step and not the
      // step itself.
      shade::translate(copy, offset);
      if (!clip) {
        out.insert(out.end(), std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
        continue;
      }
      GroupItem g;
      g.items = std::move(copy);
      g.clip = cell_path.transformed(::vt::geom::Affine::translate(offset));
      out.push_back(Item{std::move(g)});
    }
  }
  return out;
}

RasterTiling rasterise_tiling(const Tiling& t, const Rect& bounds, const InkSet& inks, double scale,
                              const OverprintFlags& overprint) {
  RasterTiling out;
  // The most cells over one point: a cell 25 wide at step 10 gives floor(2.5) + 1 = 3 columns. A
  // zero step makes this infinite or NaN, which the next test turns into a failure.
  const double overlap = (std::floor(std::abs(t.cell_box.width() / t.xstep)) + 1) *
                         (std::floor(std::abs(t.cell_box.height() / t.ystep)) + 1);
  if (!std::isfinite(overlap) || overlap > k_max_tile_overlap || !t.ctm.is_invertible()) {
    out.failed = true;
    return out;
  }
  // Up to four inks leave the budgets whole; eight halve them, so pixels times inks stays level.
  const double k = std::min(4.0 / double(std::max<std::size_t>(inks.inks().size(), 1)), 1.0);
  const double area_budget = std::min(double(1 << 26) / overlap, double(1 << 24)) * k;
  const double cell_budget = double(1 << 22) * k;
  const double r = within(scale, bounds, area_budget);
  const Rect cell_page = t.ctm.transform_rect_bbox(t.cell_box);
  // Built on the lowered scale r, so it must follow it: the cell is drawn finer than the area is
  // actually sampled, unless its own budget lowers it.
  const double cr = within(4 * r, cell_page, cell_budget);
  auto cell = shade::Canvas::create(cell_page, inks, cr);
  auto area = shade::Canvas::create(bounds, inks, r);
  if (!cell || !area) {
    out.failed = true;
    return out;
  }
  // The cell's items may reach past the cell, which a turned pattern's canvas does not cut.
  GroupItem clipped;
  clipped.clip = ::vt::geom::rect_path(t.cell_box).transformed(t.ctm);
  clipped.items = t.cell;
  const Item drawn[1] = {Item{std::move(clipped)}};
  cell->draw(drawn);
  const auto to_pattern = t.ctm.inverse();
  for (std::size_t y = 0; y < area->height(); ++y) {
    for (std::size_t x = 0; x < area->width(); ++x) {
      const auto p = area->center(x, y);
      const auto q = to_pattern * p;
      // The area is a single point here, so the range holds the cells over it. With a cell from 0
      // to 25 and step 10, x = 12 gives columns -1, 0 and 1.
      const auto range = tile_range(Rect::from_point(q), t.cell_box, t.xstep, t.ystep);
      if (!range) continue;
      for (std::int64_t row = range->row0; row <= range->row1; ++row) {
        for (std::int64_t col = range->col0; col <= range->col1; ++col) {
          const auto offset = t.ctm.apply_vec({double(col) * t.xstep, double(row) * t.ystep});
          // Only the origin tile was drawn, so the pixel is moved back by the tile's offset. Rows
          // outer and columns inner matches repeat_cell, so overlapping tiles stack in the same
          // order in both forms.
          const auto s = cell->sample({p.x - offset.x, p.y - offset.y});
          if (s && s->alpha > 0) area->over(x, y, s->values, s->alpha);
        }
      }
    }
  }
  out.image = std::move(*area).into_image(overprint);
  return out;
}

}  // namespace vt::prepress::flatten::pdf
