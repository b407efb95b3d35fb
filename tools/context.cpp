#include "tools/context.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "doc/hit_test.h"
#include "doc/parents.h"
#include "tools/layout.h"

namespace vt::tools {
namespace {

double hit_tolerance(const engine::ToolContext& ctx) noexcept { return tol(ctx, k_hit_tolerance_px); }

const doc::Layer* find_layer(const doc::Document& d, doc::LayerId id) noexcept {
  for (const doc::Layer& layer : d.layers)
    if (layer.id == id) return &layer;
  return nullptr;
}

/// A parent item that may be shown on a page, and how far the page lies right of its parent page.
struct Candidate {
  const doc::Item* item = nullptr;
  double offset = 0.0;
};

/// What `hit` found, with the point in the coordinates of the spread it found it on.
struct Under {
  ItemHit hit;
  geom::Point at;
};

std::optional<Under> hit_under(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<SpreadPoint> under = layout_of(ctx).spread_at(canvas);
  if (!under) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const double tolerance = hit_tolerance(ctx);
  if (!under->spread.is_parent()) {
    const std::optional<doc::ItemId> id = d.hit_item(under->spread.index, under->at, tolerance);
    if (!id) return std::nullopt;
    return Under{{under->spread, *id}, under->at};
  }
  const doc::Spread* spread = d.spread(under->spread);
  if (!spread) return std::nullopt;
  for (std::size_t k = spread->items.size(); k-- > 0;) {
    const doc::Item& item = *spread->items[k];
    if (!item.locked && doc::item_hit(item, under->at, tolerance)) return Under{{under->spread, item.id}, under->at};
  }
  return std::nullopt;
}

/// A spread point in the coordinates the item's own transform applies in. The hit tests answer
/// top-level items, whose parent coordinates are the spread's; mapping through the enclosing
/// groups keeps this right for any item they may answer.
geom::Point in_parent(const doc::Document& d, doc::ItemId id, geom::Point at) {
  if (const std::optional<doc::ItemLoc> loc = d.find(id)) return d.parent_xf(*loc).inverse().apply(at);
  return at;
}

}  // namespace

double tol(const engine::ToolContext& ctx, double pixels) noexcept {
  // fmax, unlike std::max, turns a zoom that is not a number into the floor.
  return pixels / std::fmax(ctx.zoom, k_min_tolerance_zoom);
}

std::optional<ItemHit> hit(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<Under> under = hit_under(ctx, canvas);
  if (!under) return std::nullopt;
  return under->hit;
}

std::optional<ItemHit> hit_text_frame(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<Under> top = hit_under(ctx, canvas);
  if (!top) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const doc::Item* item = d.item(top->hit.item);
  if (!item) return std::nullopt;
  if (item->is_text_frame()) return top->hit;
  const std::optional<doc::ItemId> frame = doc::hit_descendant(
      *item, [](const doc::Item& i) { return i.is_text_frame(); }, in_parent(d, top->hit.item, top->at), hit_tolerance(ctx));
  if (!frame) return std::nullopt;
  return ItemHit{top->hit.spread, *frame};
}

std::optional<ItemHit> hit_member(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<Under> top = hit_under(ctx, canvas);
  if (!top) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const doc::Item* item = d.item(top->hit.item);
  if (!item) return top->hit;
  const double tolerance = hit_tolerance(ctx);
  geom::Point at = in_parent(d, top->hit.item, top->at);
  // Only groups are entered: a frame's pasted items are its content, which the frame answers for.
  while (item->is_group()) {
    const geom::Point own = item->xf.inverse().apply(at);
    const doc::Item* front = nullptr;
    const auto shown = item->shown_children();
    for (auto it = shown.rbegin(); it != shown.rend() && !front; ++it)
      if (!it->second->hidden && doc::item_hit(*it->second, own, tolerance)) front = it->second;
    // A group hit only through a hidden member answers itself.
    if (!front) break;
    item = front;
    at = own;
  }
  return ItemHit{top->hit.spread, item->id};
}

std::optional<ParentItemHit> hit_parent_on_page(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<SpreadPoint> under = layout_of(ctx).spread_at(canvas);
  if (!under || under->spread.is_parent()) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const doc::Spread* spread = d.spread(under->spread);
  if (!spread) return std::nullopt;
  // 1., 2.
  const std::optional<std::size_t> page_index = spread->page_at_x(under->at.x);
  if (!page_index) return std::nullopt;
  const doc::Page& page = spread->pages[*page_index];
  if (!page.show_parent_items) return std::nullopt;
  // 3.
  std::vector<Candidate> candidates;
  for (const doc::ParentPage& shown : doc::shown_parent_pages(d, under->spread, *page_index)) {
    const doc::Spread* parent = d.spread(doc::SpreadRef::parent_spread(shown.parent));
    if (!parent || shown.page >= parent->pages.size()) continue;
    const double offset = page.x - parent->pages[shown.page].x;
    const bool split = parent->pages.size() >= 2;
    for (const auto& shared : parent->items) {
      const doc::Item& item = *shared;
      if (std::ranges::find(page.overridden, item.id) != page.overridden.end()) continue;
      if (split) {
        const geom::Rect b = item.bounds();
        if (parent->page_at_x((b.x0 + b.x1) / 2.0) != shown.page) continue;
      }
      candidates.push_back(Candidate{&item, offset});
    }
  }
  // 4.
  std::ranges::stable_sort(candidates, {}, [&](const Candidate& c) { return d.layer_rank(c.item->layer); });
  // 5.
  const double tolerance = hit_tolerance(ctx);
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const doc::Item& item = *it->item;
    if (item.locked || item.hidden) continue;
    if (const doc::Layer* layer = find_layer(d, item.layer); layer && (!layer->visible || layer->locked)) continue;
    if (doc::item_hit(item, {under->at.x - it->offset, under->at.y}, tolerance))
      return ParentItemHit{d.first_page_of_spread(under->spread.index) + *page_index, item.id};
  }
  return std::nullopt;
}

std::optional<geom::Affine> item_canvas_xf(const engine::ToolContext& ctx, doc::ItemId item) {
  const std::optional<doc::ItemLoc> loc = ctx.document->find(item);
  if (!loc) return std::nullopt;
  return layout_of(ctx).xf(loc->spread) * ctx.document->parent_xf(*loc);
}

std::optional<geom::Rect> selection_bounds(const engine::ToolContext& ctx) {
  std::optional<geom::Rect> all;
  const CanvasLayout& layout = layout_of(ctx);
  for (const doc::ItemId id : ctx.selection.items) {
    // One lookup an item: a large selection asks for every one of them.
    const std::optional<doc::ItemLoc> loc = ctx.document->find(id);
    const doc::Item* item = loc ? ctx.document->item_at(*loc) : nullptr;
    if (!item) continue;
    const geom::Affine xf = layout.xf(loc->spread) * ctx.document->parent_xf(*loc);
    const std::optional<geom::Rect> own = item->bounds_under(geom::Affine::identity());
    if (!own) continue;
    const geom::Rect box = xf.transform_rect_bbox(*own);
    all = all ? all->union_with(box) : box;
  }
  return all;
}

}  // namespace vt::tools
