/*
 * Works out where lines of text can run beside the objects that wrapping keeps them clear of.
 * `wrap_obstacles` walks an item tree and appends an exclusion for each wrap setting in force, on
 * the item itself or on its graphic. An exclusion is a box, sometimes with a contour, already
 * mapped into the frame's coordinates, because `wrap_slot` compares it directly with the column
 * and the baseline. `wrap_slot` then tries baselines downwards (y grows down) until the caller
 * accepts one of the stretches left free. Nothing is kept between calls.
 */
#include "compose/wrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compose/frame_record.h"
#include "doc/item.h"
#include "geom/corners.h"

namespace vt::compose::wrap {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();

// In the item's own coordinates: corners are shaped before any transform, so they scale and turn
// with the item.
geom::BezPath outline_of(const doc::Item& item) {
  return item.corners->is_none() ? item.path.to_bezpath() : geom::corners::apply(item.path, item.corners);
}

// The x extent of the ring edges over the band, each edge cut to it; none when no edge meets it.
std::optional<std::pair<double, double>> band_extent(const Rings& rings, double top, double bottom) {
  double lo = k_inf, hi = -k_inf;
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      // The modulo joins the last point to the first, so an open path counts as closed. A band
      // wholly inside a tall rectangle still meets its two sides.
      const geom::Point a = ring[i], b = ring[(i + 1) % ring.size()];
      if (std::max(a.y, b.y) < top || std::min(a.y, b.y) > bottom) continue;
      double xa = a.x, xb = b.x;
      // A level edge keeps both its ends, as interpolating would divide by almost zero. Otherwise
      // the edge is cut: from (0,0) to (10,20) with a band of 5 to 10, it gives x 2.5 and 5.
      if (std::abs(b.y - a.y) >= 1e-12) {
        auto x_at = [&](double y) { return a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x); };
        const double ylo = std::max(std::min(a.y, b.y), top), yhi = std::min(std::max(a.y, b.y), bottom);
        xa = x_at(ylo), xb = x_at(yhi);
      }
      lo = std::min({lo, xa, xb}), hi = std::max({hi, xa, xb});
    }
  }
  // With no edge met, `lo` is still infinity and `hi` minus infinity, so the test fails.
  if (!(lo <= hi)) return std::nullopt;
  return std::pair{lo, hi};
}

// Strict on both sides: a span that only touches the column's edge does not overlap it.
bool overlaps_column(double x0, double x1, const geom::Rect& column) { return x0 < column.x1 && x1 > column.x0; }

}  // namespace

// The spine lies to the right of a left page. Other values pass through, `largest_area` included,
// which `wrap_slot` settles line by line.
doc::WrapSide resolve_side(doc::WrapSide side, bool left_page) {
  using S = doc::WrapSide;
  if (side == S::towards_spine) return left_page ? S::right_side : S::left_side;
  if (side == S::away_from_spine) return left_page ? S::left_side : S::right_side;
  return side;
}

std::optional<Rings> flatten_rings(const geom::BezPath& path, const geom::Affine& m) {
  Rings rings;
  std::size_t count = 0;
  // The transform comes first, so the 0.25 applies in the target's units whatever the scale of
  // `m`.
  geom::flatten(path.transformed(m), 0.25, [&](const geom::PathEl& el) {
    // Elements past the limit are only counted. The whole result is then refused, so that callers
    // fall back on something simpler and never wrap around a truncated outline.
    if (++count > k_max_ring_elements) return;
    if (el.kind == geom::PathElKind::move_to) {
      rings.push_back({el.p[0]});
    } else if (el.kind == geom::PathElKind::line_to) {
      if (rings.empty()) rings.emplace_back();
      rings.back().push_back(el.p[0]);
    }
  });
  if (count > k_max_ring_elements) return std::nullopt;
  // A single point has no edge, and a non-finite one would spoil the extents. Only the ring
  // concerned is dropped.
  std::erase_if(rings, [](const std::vector<geom::Point>& r) {
    return r.size() < 2 || std::ranges::any_of(r, [](geom::Point p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
  });
  if (rings.empty()) return std::nullopt;
  return rings;
}

std::optional<geom::Rect> rings_bounds(const Rings& rings) {
  std::optional<geom::Rect> box;
  for (const auto& ring : rings)
    for (geom::Point p : ring) box = box ? box->union_with(geom::Rect::from_point(p)) : geom::Rect::from_point(p);
  return box;
}

std::optional<Contour> Contour::of(const geom::BezPath& path, const geom::Affine& m, double offset) {
  std::optional<Rings> rings = flatten_rings(path, m);
  if (!rings || !std::isfinite(offset)) return std::nullopt;
  // A negative offset counts as 0, so a contour is never shrunk.
  return Contour{std::move(*rings), {}, std::max(offset, 0.0)};
}

Contour Contour::clipped(const geom::BezPath& path, const geom::Affine& m) const {
  Contour out = *this;
  // A clip that cannot be flattened leaves the contour as it was. An empty `within` means no
  // clipping, not that everything is clipped away.
  if (std::optional<Rings> clip = flatten_rings(path, m)) out.within = std::move(*clip);
  return out;
}

geom::Rect Contour::bounds() const {
  geom::Rect box = rings_bounds(rings).value_or(geom::Rect{});
  if (const std::optional<geom::Rect> clip = rings_bounds(within)) {
    box.x0 = std::max(box.x0, clip->x0), box.y0 = std::max(box.y0, clip->y0);
    // The upper edges are held at or above the lower ones, so a clip that misses the rings gives a
    // flat box, not an inverted one: rings 0 to 10 with clip 20 to 30 give 20 to 20, before the
    // offset is added.
    box.x1 = std::max(std::min(box.x1, clip->x1), box.x0), box.y1 = std::max(std::min(box.y1, clip->y1), box.y0);
  }
  return {box.x0 - offset, box.y0 - offset, box.x1 + offset, box.y1 + offset};
}

Contour Contour::transformed(const geom::Affine& m) const {
  Contour out = *this;
  for (Rings* list : {&out.rings, &out.within})
    for (auto& ring : *list)
      for (geom::Point& p : ring) p = m.apply(p);
  return out;
}

// A path taken from the graphic comes with the item's outline as its clip. When the graphic has no
// such path, the item's outline is used alone.
ContourPath contour_path(const doc::Item& item, doc::ContourType type) {
  const doc::Graphic* g = item.graphic();
  if (g != nullptr && type == doc::ContourType::bounding_box) {
    if (const auto shown = g->shown_bounds(item.inner_bounds())) return {geom::rect_path(*shown), outline_of(item)};
  }
  if (g != nullptr && type == doc::ContourType::same_as_clipping) {
    if (auto region = g->clip_region()) return {std::move(region->path), outline_of(item)};
  }
  return {outline_of(item), std::nullopt};
}

geom::Rect spread_rect(const doc::Item& item, const geom::Affine& parent) {
  // Only `parent` is applied here, since a group's bounds are taken as already including its own
  // transform.
  if (item.is_group()) return parent.transform_rect_bbox(item.bounds());
  return item.path.transformed(parent * item.xf).bounds().value_or(geom::Rect{});
}

Exclusion wrap_exclusion(const doc::TextWrap& settings, const geom::Rect& rect, bool group, const doc::Item& item,
                         const geom::Affine& item_to_spread, const geom::Affine& spread_to_frame, bool left_page) {
  using M = doc::WrapMode;
  Exclusion ex;
  ex.mode = settings.mode;
  ex.side = resolve_side(settings.side, left_page);
  const geom::Affine m = spread_to_frame * item_to_spread;
  // A path set in the wrap settings comes before everything else and ignores the offsets. Modes
  // that do not follow a contour keep just its bounds. If it cannot be flattened, the cases below
  // apply.
  if (settings.path) {
    if (std::optional<Contour> c = Contour::of(settings.path->to_bezpath(), m, 0)) {
      ex.bounds = c->bounds();
      if (settings.mode == M::bounding_box || settings.mode == M::contour) ex.contour = std::move(c);
      return ex;
    }
  }
  if (settings.mode == M::contour && !group) {
    const ContourPath cp = contour_path(item, settings.contour);
    // A contour has one distance all round, the first offset; the other three count only for the
    // box below.
    if (std::optional<Contour> c = Contour::of(cp.path, m, settings.offsets[0])) {
      if (cp.clip) *c = c->clipped(*cp.clip, m);
      ex.bounds = c->bounds();
      ex.contour = std::move(c);
      return ex;
    }
  }
  const auto& [top, left, bottom, right] = settings.offsets;
  // The offsets are added in spread coordinates, before the mapping to the frame. Offsets 2, 3, 4,
  // 5 turn (10, 10, 50, 50) into (7, 8, 55, 54).
  ex.bounds = spread_to_frame.transform_rect_bbox({rect.x0 - left, rect.y0 - top, rect.x1 + right, rect.y1 + bottom});
  return ex;
}

Exclusion exclusion(const doc::Item& item, const geom::Affine& parent, const geom::Affine& spread_to_frame,
                    bool left_page) {
  return wrap_exclusion(item.wrap, spread_rect(item, parent), item.is_group(), item, parent * item.xf, spread_to_frame,
                        left_page);
}

std::optional<Exclusion> graphic_exclusion(const doc::Item& item, const geom::Affine& item_to_spread,
                                           const geom::Affine& spread_to_frame,
                                           const std::function<bool(double)>& left_page_at) {
  const doc::Graphic* g = item.graphic();
  if (g == nullptr) return std::nullopt;
  const std::optional<geom::Rect> shown = g->shown_bounds(item.inner_bounds());
  if (!shown) return std::nullopt;
  const geom::Rect rect = item_to_spread.transform_rect_bbox(*shown);
  return wrap_exclusion(g->wrap, rect, false, item, item_to_spread, spread_to_frame, left_page_at(rect.center().x));
}

void wrap_obstacles(const doc::Item& item, const geom::Affine& parent, const geom::Affine& spread_to_frame,
                    doc::ItemId frame, const LeftPageTest& left_page, unsigned depth, std::vector<Exclusion>& out) {
  // Returning here also leaves out the item's graphic and everything nested in it.
  if (item.id == frame || depth > k_max_wrap_depth || item.hidden) return;
  const geom::Affine m = parent * item.xf;
  if (item.wrap->mode != doc::WrapMode::none)
    out.push_back(exclusion(item, parent, spread_to_frame, left_page(spread_rect(item, parent).center().x)));
  if (const doc::Graphic* g = item.graphic(); g != nullptr && g->wrap.mode != doc::WrapMode::none) {
    if (std::optional<Exclusion> ex = graphic_exclusion(item, m, spread_to_frame, left_page)) out.push_back(std::move(*ex));
  }
  // Children are visited even when the group itself has no wrap, with the group's transform now
  // part of their parent transform.
  if (item.is_group()) {
    for (const auto& [index, child] : item.shown_children())
      wrap_obstacles(*child, m, spread_to_frame, frame, left_page, depth + 1, out);
  }
}

std::optional<Slots> wrap_slot(const FrameSpec& frame, const geom::Rect& column, const LineQuery& q,
                               const std::function<bool(double, double)>& accept) {
  using M = doc::WrapMode;
  const double y_start = q.y;
  double y = q.y;
  const auto& exclusions = frame.exclusions;
  for (int pass = 0; pass < k_max_slot_passes; ++pass) {
    double next = k_inf;
    // A jump object over the line moves the baseline below it, onto the grid when there is one.
    double jump_bottom = -k_inf;
    for (const Exclusion& ex : exclusions) {
      if (ex.mode != M::jump_object || !ex.wraps_line(q.line_start) || !overlaps_column(ex.bounds.x0, ex.bounds.x1, column))
        continue;
      // The tolerance lets a line resting exactly at the object's bottom plus the clearance pass;
      // otherwise the same object would push it again on the next pass.
      if (y > ex.bounds.y0 + 0.000001 && y - q.clearance < ex.bounds.y1 - 0.000001) jump_bottom = std::max(jump_bottom, ex.bounds.y1);
    }
    if (jump_bottom > -k_inf) {
      next = jump_bottom + q.clearance;
      if (q.grid_step > 0)
        next = y_start + q.grid_step * std::max(std::ceil((next - y_start - 0.0000005) / q.grid_step), 0.0);
    } else {
      const double band_top = y - q.above;
      std::vector<outline::Interval> slots;
      if (frame.outline) slots = frame.outline->intervals(column.x0, column.x1, band_top, y + std::max(q.below, 0.0));
      else slots.push_back({column.x0, column.x1});
      bool subtracted = false;
      for (const Exclusion& ex : exclusions) {
        if (!ex.wraps_line(q.line_start) || ex.bounds.y0 >= y) continue;
        // The object's bottom is not tested, so every baseline below its top is closed in this
        // column and the search ends without a slot.
        if (ex.mode == M::jump_to_next_column) {
          if (overlaps_column(ex.bounds.x0, ex.bounds.x1, column)) {
            slots.clear();
            break;
          }
          continue;
        }
        if ((ex.mode != M::bounding_box && ex.mode != M::contour) || ex.bounds.y1 <= band_top) continue;
        double bx0 = ex.bounds.x0, bx1 = ex.bounds.x1;
        if (ex.contour) {
          const Contour& c = *ex.contour;
          // The band grows by the offset vertically and the extent horizontally, so an object just
          // above or below the line still keeps its distance.
          const double top = band_top - c.offset, bottom = y + c.offset;
          auto extent = band_extent(c.rings, top, bottom);
          if (!extent) continue;
          if (!c.within.empty()) {
            const auto clip = band_extent(c.within, top, bottom);
            if (!clip) continue;
            extent = std::pair{std::max(extent->first, clip->first), std::min(extent->second, clip->second)};
            if (extent->first > extent->second) continue;
          }
          bx0 = extent->first - c.offset, bx1 = extent->second + c.offset;
        }
        if (!overlaps_column(bx0, bx1, column)) continue;
        using S = doc::WrapSide;
        S side = ex.side;
        // `side` is where text may run, so the other side is blocked out to the column edge. In a
        // column 0 to 100, an object at 20 to 50 leaves 20 and 50, so text goes right and 0 to 50
        // is blocked. A tie goes left.
        if (side == S::largest_area) side = (bx0 - column.x0) < (column.x1 - bx1) ? S::right_side : S::left_side;
        if (side == S::right_side) bx0 = column.x0;
        else if (side == S::left_side) bx1 = column.x1;
        std::vector<outline::Interval> kept;
        kept.reserve(slots.size() + 1);
        for (const outline::Interval& s : slots) {
          if (!(bx1 > s.left && bx0 < s.right)) {
            kept.push_back(s);
            continue;
          }
          // A block strictly inside a slot splits it: 0 to 100 less 30 to 60 leaves 0 to 30 and 60
          // to 100.
          if (bx0 > s.left) kept.push_back({s.left, bx0});
          if (bx1 < s.right) kept.push_back({bx1, s.right});
        }
        slots = std::move(kept);
        subtracted = true;
      }
      // An uncut column is exempt, so a narrow one still reaches `accept`.
      if (frame.outline || subtracted)
        std::erase_if(slots, [&](const outline::Interval& s) { return s.right - s.left < 1.5 * q.min_unit; });
      if (q.rtl) std::ranges::reverse(slots);
      const auto first = std::ranges::find_if(slots, [&](const outline::Interval& s) { return accept(s.left, s.right); });
      // Slots after the accepted one are returned in reading order without having been put to
      // `accept`.
      if (first != slots.end()) return Slots{y, std::vector(first, slots.end())};

      bool contoured = false;
      for (const Exclusion& ex : exclusions) {
        if (!ex.wraps_line(q.line_start) || ex.mode == M::jump_object || !(ex.bounds.y0 < y) || !(ex.bounds.y1 > band_top)) continue;
        // At this baseline the line's top just meets the object's bottom. The nearest such bottom
        // wins, so no opening between objects is skipped.
        next = std::min(next, ex.bounds.y1 + q.above);
        contoured = contoured || ex.contour.has_value();
      }
      // Along a contour or frame outline the free width can change at any height, so the search
      // moves down by at most 1.
      if (frame.outline || contoured) next = std::min(next, y + 1);
      // Without an object to get past, going lower would change nothing; a step that does not
      // advance would only repeat this pass.
      if (!std::isfinite(next) || !(next > y)) return std::nullopt;
    }
    y = next;
    if (std::isnan(y) || y > column.y1) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vt::compose::wrap
