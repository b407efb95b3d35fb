/*
 * Works out which handle, rotate zone, content grabber, anchor, guide or item a canvas point or
 * rectangle meets, and how a dragged handle reshapes a rectangle. Geometry stored in item or
 * spread coordinates is carried to the canvas through the item's or slot's transform, and the
 * pointer tests then apply a tolerance from `tol`. The functions keep no state and read the
 * context afresh, so they need no order of calls. `handle_at` and `rotate_zone` compute the
 * selection's bounds and delegate to their `_in` variants, which serve callers that already have
 * them.
 */
#include <algorithm>
#include <cmath>

#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"
#include "tools/snap/snap.h"

namespace vt::tools::select {
namespace {

// The pointer refers into the document's own layer list, so it is valid only while that list is
// unchanged; null means no layer has the id.
const doc::Layer* find_layer(const doc::Document& d, doc::LayerId id) noexcept {
  for (const doc::Layer& layer : d.layers)
    if (layer.id == id) return &layer;
  return nullptr;
}

// Grows a running union that starts empty, so a caller can tell "nothing found" from a zero-sized
// box.
std::optional<geom::Rect> unite(std::optional<geom::Rect> all, const geom::Rect& box) {
  // A box with an infinite or NaN side is skipped, so one bad item cannot spoil the union of the
  // others.
  if (!box.is_finite()) return all;
  return all ? all->union_with(box) : box;
}

/// The one selected frame in content mode when it holds a placed graphic.
const doc::Item* lone_content_graphic(const engine::ToolContext& ctx) {
  if (ctx.selection.items.size() != 1 || !ctx.selection.content) return nullptr;
  const doc::Item* item = ctx.document->item(ctx.selection.items.front());
  if (!item || item->is_group() || !item->graphic()) return nullptr;
  return item;
}

double distance(geom::Point a, geom::Point b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

// Compares squares to spare the square root; a point exactly at distance `t` counts as within.
bool within(geom::Point a, geom::Point b, double t) noexcept {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= t * t;
}

}  // namespace

// The order is a contract: 0, 2, 4 and 6 are corners, 1 and 5 the top and bottom middles, 3 and 7
// the right and left middles. `resize_rect` and `scaled_rect` decode edges from these numbers.
std::array<geom::Point, 8> handles(const geom::Rect& r) noexcept {
  const double mx = (r.x0 + r.x1) / 2.0, my = (r.y0 + r.y1) / 2.0;
  return {geom::Point{r.x0, r.y0}, {mx, r.y0}, {r.x1, r.y0}, {r.x1, my},
          {r.x1, r.y1},            {mx, r.y1}, {r.x0, r.y1}, {r.x0, my}};
}

std::optional<std::uint8_t> handle_in(const geom::Rect& r, geom::Point p, double t) noexcept {
  const std::array<geom::Point, 8> points = handles(r);
  // On a small rectangle the squares overlap and the lowest index wins: with a box from (0,0) to
  // (4,4) and `t` 5, the point (4,4) gives handle 0, not 4.
  for (std::uint8_t h = 0; h < 8; ++h)
    if (std::fabs(points[h].x - p.x) <= t && std::fabs(points[h].y - p.y) <= t) return h;
  return std::nullopt;
}

std::optional<std::uint8_t> handle_at(const engine::ToolContext& ctx, geom::Point p) {
  return handle_at_in(ctx, selection_bounds(ctx), p);
}

std::optional<std::uint8_t> handle_at_in(const engine::ToolContext& ctx, const std::optional<geom::Rect>& bounds,
                                         geom::Point p) {
  // Frame handles step aside only when the content handles really exist. If the lone graphic has
  // no content bounds, the frame keeps its own.
  if (!bounds || (lone_content_graphic(ctx) && content_bounds(ctx))) return std::nullopt;
  return handle_in(*bounds, p, tol(ctx, k_handle_px));
}

// Tests the same squares as `handle_at_in`, but on the content's bounds, and names the frame along
// with the handle. The two never both answer for one context.
std::optional<ContentHandle> content_handle_at(const engine::ToolContext& ctx, geom::Point p) {
  const doc::Item* item = lone_content_graphic(ctx);
  if (!item) return std::nullopt;
  const std::optional<geom::Rect> bounds = content_bounds(ctx);
  if (!bounds) return std::nullopt;
  const std::optional<std::uint8_t> h = handle_in(*bounds, p, tol(ctx, k_handle_px));
  if (!h) return std::nullopt;
  return ContentHandle{item->id, *h};
}

std::optional<geom::Point> rotate_zone(const engine::ToolContext& ctx, geom::Point p) {
  return rotate_zone_in(ctx, selection_bounds(ctx), p);
}

std::optional<geom::Point> rotate_zone_in(const engine::ToolContext& ctx, const std::optional<geom::Rect>& b,
                                          geom::Point p) {
  if (!b) return std::nullopt;
  // Points inside the box or on its edge never rotate, even when they lie within the ring around a
  // corner.
  if (b->x0 <= p.x && p.x <= b->x1 && b->y0 <= p.y && p.y <= b->y1) return std::nullopt;
  const double inner = tol(ctx, k_rotate_inner_px), outer = tol(ctx, k_rotate_outer_px);
  for (const geom::Point corner : {geom::Point{b->x0, b->y0}, {b->x1, b->y0}, {b->x1, b->y1}, {b->x0, b->y1}}) {
    const double d = distance(corner, p);
    // With limits 5 and 18, a corner at (100,100) and the point (106,108), the distance is 10, so
    // the zone is hit. The pivot is the centre of the box whichever corner matched.
    if (d > inner && d <= outer) return b->center();
  }
  return std::nullopt;
}

bool holds_content(const doc::Item* item) noexcept {
  return item && !item->is_group() && (item->graphic() != nullptr || item->has_nested_items());
}

std::optional<geom::Point> grabber_center(const engine::ToolContext& ctx, doc::ItemId id) {
  const doc::Item* item = ctx.document->item(id);
  if (!item || item->locked || !holds_content(item)) return std::nullopt;
  const std::optional<geom::Affine> xf = item_canvas_xf(ctx, id);
  if (!xf) return std::nullopt;
  // The size is tested on the transformed bounding box, so zoom and rotation both affect whether a
  // frame gets a grabber.
  const geom::Rect box = xf->transform_rect_bbox(item->bounds());
  const double min = tol(ctx, k_grabber_min_px);
  const geom::Point c = box.center();
  // The negated comparison also rejects NaN sizes, which a plain `<` would let through. The centre
  // is checked separately because an infinite box passes the size test.
  if (!(box.width() >= min && box.height() >= min) || !std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
  return c;
}

std::vector<GrabberPoint> grabbers(const engine::ToolContext& ctx, std::optional<geom::Point> hover) {
  std::vector<doc::ItemId> candidates;
  // The selected frame goes in first, so `grabber_at` prefers its grabber where two are within
  // reach.
  if (ctx.selection.items.size() == 1 && !ctx.selection.text) candidates.push_back(ctx.selection.items.front());
  // The hit may be a nested item, so it is raised to its top-level ancestor. Hovering over the
  // selected frame itself adds no second entry.
  if (hover)
    if (const std::optional<ItemHit> under = hit(ctx, *hover))
      if (const std::optional<doc::ItemId> top = ctx.document->top_level_of(under->item))
        if (std::ranges::find(candidates, *top) == candidates.end()) candidates.push_back(*top);
  std::vector<GrabberPoint> out;
  for (const doc::ItemId id : candidates)
    if (const std::optional<geom::Point> c = grabber_center(ctx, id)) out.push_back({id, *c});
  return out;
}

std::optional<GrabberPoint> grabber_at(const engine::ToolContext& ctx, geom::Point p) {
  const double reach = tol(ctx, k_grabber_px);
  // The pressed point doubles as the hover point, so the frame under it is a candidate even when
  // it is not selected.
  for (const GrabberPoint& g : grabbers(ctx, p))
    if (distance(g.at, p) <= reach) return g;
  return std::nullopt;
}

std::vector<geom::Point> grabber_points(const engine::ToolContext& ctx, std::optional<geom::Point> hover) {
  std::vector<geom::Point> out;
  for (const GrabberPoint& g : grabbers(ctx, hover)) out.push_back(g.at);
  return out;
}

std::optional<geom::Rect> content_bounds(const engine::ToolContext& ctx) {
  std::optional<geom::Rect> all;
  for (const doc::ItemId id : ctx.selection.items) {
    const doc::Item* item = ctx.document->item(id);
    const std::optional<geom::Affine> canvas = item ? item_canvas_xf(ctx, id) : std::nullopt;
    if (!canvas) continue;
    // A graphic is measured by its own full size, from its origin, through its placement and the
    // frame's transform. The result can therefore reach beyond the frame or fall short of it.
    if (const doc::Graphic* g = item->is_group() ? nullptr : item->graphic()) {
      const geom::Rect own{0.0, 0.0, g->size[0], g->size[1]};
      all = unite(all, (*canvas * item->xf * g->xf).transform_rect_bbox(own));
    } else if (item->has_nested_items()) {
      // Children are united in the frame's inner coordinates first and transformed once. The box
      // can be looser than one built from each child's canvas box when the frame is rotated.
      std::optional<geom::Rect> nested;
      for (const auto& child : item->children()) nested = unite(nested, child->bounds());
      if (nested) all = unite(all, (*canvas * item->xf).transform_rect_bbox(*nested));
    } else if (const std::optional<geom::Rect> moving = snap::moving_bounds(*item)) {
      // These bounds go through the canvas transform alone, without the item's own `xf` that the
      // two cases above apply.
      all = unite(all, canvas->transform_rect_bbox(*moving));
    }
  }
  return all;
}

// The item under the point must belong to a selected content holder, and the point must also lie
// in the union of all selected contents, not just in that frame's.
bool on_selected_content(const engine::ToolContext& ctx, geom::Point p) {
  if (!ctx.selection.content) return false;
  const std::optional<ItemHit> under = hit(ctx, p);
  if (!under) return false;
  const std::optional<doc::ItemId> top = ctx.document->top_level_of(under->item);
  if (!top || !ctx.selection.contains(*top) || !holds_content(ctx.document->item(*top))) return false;
  const std::optional<geom::Rect> b = content_bounds(ctx);
  return b && b->x0 <= p.x && p.x < b->x1 && b->y0 <= p.y && p.y < b->y1;
}

std::optional<AnchorHit> anchor_at_in(const engine::ToolContext& ctx, std::span<const doc::ItemId> items,
                                      geom::Point p) {
  const double t = tol(ctx, k_handle_px);
  for (const doc::ItemId id : items) {
    const doc::Item* item = ctx.document->item(id);
    const std::optional<geom::Affine> canvas = item ? item_canvas_xf(ctx, id) : std::nullopt;
    if (!canvas) continue;
    // Maps path coordinates to the canvas; `item_canvas_xf` alone stops short of the item's own
    // transform.
    const geom::Affine m = *canvas * item->xf;
    const std::vector<geom::SubPath>& subpaths = item->path.subpaths;
    for (std::size_t s = 0; s < subpaths.size(); ++s)
      for (std::size_t a = 0; a < subpaths[s].anchors.size(); ++a) {
        const geom::Anchor& anchor = subpaths[s].anchors[a];
        // Squared distances, and the handle tests after the distance: the pen asks this on every
        // move over paths of thousands of anchors.
        if (within(m.apply(anchor.point), p, t)) return AnchorHit{id, s, a, ""};
        if (within(m.apply(anchor.in_handle), p, t) && anchor.has_in()) return AnchorHit{id, s, a, "in"};
        if (within(m.apply(anchor.out_handle), p, t) && anchor.has_out()) return AnchorHit{id, s, a, "out"};
      }
  }
  return std::nullopt;
}

std::optional<std::pair<doc::SpreadRef, geom::Point>> anchor_spread_point(const doc::Document& d, doc::ItemId id,
                                                                         std::size_t subpath, std::size_t anchor) {
  // The location supplies the spread and the parent transform. Both indices are checked before
  // use, so an anchor that has since been removed yields nothing.
  const std::optional<doc::ItemLoc> loc = d.find(id);
  const doc::Item* item = loc ? d.item(id) : nullptr;
  if (!item || subpath >= item->path.subpaths.size() || anchor >= item->path.subpaths[subpath].anchors.size())
    return std::nullopt;
  const geom::Point p = item->path.subpaths[subpath].anchors[anchor].point;
  return std::pair{loc->spread, (d.parent_xf(*loc) * item->xf).apply(p)};
}

std::vector<doc::GuideSel> guides_crossing(const engine::ToolContext& ctx, const geom::Rect& r) {
  std::vector<doc::GuideSel> out;
  // Guides that are switched off or locked as a whole cannot be picked, whatever each guide's own
  // state.
  if (!ctx.snap.guides || ctx.snap.guides_locked) return out;
  const doc::Document& d = *ctx.document;
  const CanvasLayout& layout = layout_of(ctx);
  for (const SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = d.spread(slot.spread);
    if (!spread) continue;
    const geom::Rect whole = spread->bounds();
    for (std::size_t p = 0; p < spread->pages.size(); ++p) {
      const doc::Page& page = spread->pages[p];
      const geom::Rect pb = page.bounds();
      for (std::size_t g = 0; g < page.guides.size(); ++g) {
        const doc::Guide& guide = page.guides[g];
        if (!guide.editable_in(d.layers)) continue;
        const bool vertical = guide.orientation == doc::Orientation::vertical;
        // A guide becomes a rectangle with no thickness in spread coordinates: a page guide spans
        // its page, a spread guide reaches further.
        geom::Rect seg;
        if (!guide.spread) {
          seg = vertical ? geom::Rect{guide.position, pb.y0, guide.position, pb.y1}
                         : geom::Rect{pb.x0, guide.position, pb.x1, guide.position};
        } else if (vertical) {
          seg = {guide.position, whole.y0 - k_spread_slack, guide.position, whole.y1 + k_spread_slack};
        } else {
          // Across the whole pasteboard: the canvas's width taken back into the spread.
          const geom::Rect across = slot.xf.inverse().transform_rect_bbox(layout.bounds);
          seg = {across.x0, guide.position, across.x1, guide.position};
        }
        // Transforming the segment to the canvas keeps the test right for a spread shown turned,
        // where a vertical guide may lie horizontally.
        const geom::Rect s = slot.xf.transform_rect_bbox(seg);
        // The result holds page and guide indices, which go stale once pages or guides are added
        // or removed.
        if (r.x1 >= s.x0 && r.y1 >= s.y0 && s.x1 >= r.x0 && s.y1 >= r.y0) out.push_back({slot.spread, p, g});
      }
    }
  }
  return out;
}

geom::Rect resize_rect(const geom::Rect& r, std::uint8_t h, engine::Mods mods, geom::Point p) noexcept {
  // Handles run from 0 to 7; any other value leaves the rectangle unchanged.
  if (h > 7) return r;
  const bool left = h == 0 || h == 6 || h == 7, right = h >= 2 && h <= 4;
  const bool top = h <= 2, bottom = h >= 4 && h <= 6;
  const double w = r.x1 - r.x0, ht = r.y1 - r.y0;
  const geom::Point c = r.center();
  // Only the handle's own edges move. Dragging past the opposite edge leaves `x1 < x0` or `y1 <
  // y0`, and the result is not normalised.
  geom::Rect n = r;
  if (left) n.x0 = p.x;
  if (right) n.x1 = p.x;
  if (top) n.y0 = p.y;
  if (bottom) n.y1 = p.y;
  double nw = n.x1 - n.x0, nh = n.y1 - n.y0;
  if (mods.alt) {
    // The distance from the fixed centre is doubled: sides 0 to 100 with the right edge dragged to
    // 120 give 2 * (120 - 50) = 140, so the box runs from -20 to 120. An axis the handle does not
    // touch keeps its size.
    nw = left ? 2.0 * (c.x - n.x0) : right ? 2.0 * (n.x1 - c.x) : w;
    nh = top ? 2.0 * (c.y - n.y0) : bottom ? 2.0 * (n.y1 - c.y) : ht;
    n = {c.x - nw / 2.0, c.y - nh / 2.0, c.x + nw / 2.0, c.y + nh / 2.0};
  }
  // Sides at or near zero would make the divisions below blow up, so such a rectangle is resized
  // freely despite Shift.
  if (!mods.shift || !(w > k_min_side) || !(ht > k_min_side)) return n;
  const double sx = nw / w, sy = nh / ht;
  // A middle handle follows its own axis; a corner takes the larger magnitude, sign included. A
  // 100 by 50 box at the origin with handle 4 dragged to (150,60) has scales 1.5 and 1.2, so it
  // becomes 150 by 75.
  const double s = (h == 1 || h == 5) ? sy : (h == 3 || h == 7) ? sx : (std::fabs(sx) > std::fabs(sy) ? sx : sy);
  return scaled_rect(r, h, s, mods.alt);
}

geom::Rect scaled_rect(const geom::Rect& r, std::uint8_t h, double s, bool alt) noexcept {
  const bool left = h == 0 || h == 6 || h == 7, right = h >= 2 && h <= 4;
  const bool top = h <= 2, bottom = h >= 4 && h <= 6;
  const double sw = (r.x1 - r.x0) * s, sh = (r.y1 - r.y0) * s;
  const geom::Point c = r.center();
  if (alt) return {c.x - sw / 2.0, c.y - sh / 2.0, c.x + sw / 2.0, c.y + sh / 2.0};
  geom::Rect out;
  // The edge opposite the handle stays put. On an axis the handle does not touch, the box grows
  // evenly about its centre: handle 1 at scale 2 turns x from 0..100 into -50..150.
  if (left) out.x0 = r.x1 - sw, out.x1 = r.x1;
  else if (right) out.x0 = r.x0, out.x1 = r.x0 + sw;
  else out.x0 = c.x - sw / 2.0, out.x1 = c.x + sw / 2.0;
  if (top) out.y0 = r.y1 - sh, out.y1 = r.y1;
  else if (bottom) out.y0 = r.y0, out.y1 = r.y0 + sh;
  else out.y0 = c.y - sh / 2.0, out.y1 = c.y + sh / 2.0;
  return out;
}

std::vector<doc::ItemId> marquee_hits(const engine::ToolContext& ctx, const geom::Rect& r) {
  std::vector<doc::ItemId> out;
  const doc::Document& d = *ctx.document;
  for (const SpreadSlot& slot : layout_of(ctx).slots) {
    const doc::Spread* spread = d.spread(slot.spread);
    if (!spread) continue;
    for (const auto& shared : spread->items) {
      const doc::Item& item = *shared;
      if (item.locked || item.hidden) continue;
      // An item whose layer is not found is still eligible; only a layer that exists can exclude
      // it.
      if (const doc::Layer* layer = find_layer(d, item.layer); layer && (!layer->visible || layer->locked)) continue;
      const geom::Rect b = slot.xf.transform_rect_bbox(item.bounds());
      // Strict comparisons mean that merely touching an edge does not select. Ids come out in slot
      // order, then in the spread's item order.
      if (b.x0 < r.x1 && b.x1 > r.x0 && b.y0 < r.y1 && b.y1 > r.y0) out.push_back(item.id);
    }
  }
  return out;
}

}  // namespace vt::tools::select

namespace vt::tools::select {

std::optional<PathTextInfo> path_type_of(const engine::ToolContext& ctx, doc::ItemId id) {
  const doc::Item* item = ctx.document->item(id);
  const doc::TextFrame* frame = item ? item->text_frame() : nullptr;
  if (!frame || !frame->options.path) return std::nullopt;
  const std::optional<geom::Affine> canvas = item_canvas_xf(ctx, id);
  if (!canvas) return std::nullopt;
  const doc::PathType& settings = *frame->options.path;
  geom::warp::PathWarp warp(item->path.to_bezpath(), settings.flip);
  // On a path 200 long, an unset end or one of 250 both give 200. This must be read before `warp`
  // is moved from in the return.
  const double end = std::min(settings.end.value_or(warp.length()), warp.length());
  return PathTextInfo{std::move(warp), *canvas * item->xf, settings.start, end};
}

}  // namespace vt::tools::select
