// The eyedropper and the colour-theme tool: one click, one command or dialog; neither opens an
// interaction.

#include "base/json.h"

#include <algorithm>
#include <variant>

#include "doc/hit_test.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/xform/xform.h"

namespace vt::tools::xform {
namespace {

using base::json::Value;
using engine::Actions;
namespace act = engine::action;

// A layer id that matches no layer counts as visible: an item is skipped only when its layer is
// found and switched off.
bool layer_hidden(const doc::Document& d, doc::LayerId id) {
  const auto layer = std::ranges::find(d.layers, id, &doc::Layer::id);
  return layer != d.layers.end() && !layer->visible;
}

/// The topmost decided answer of the spread's items at the point, layers by rank.
bool raster_shows(const doc::Document& d, const doc::Spread& spread, geom::Point at) {
  std::vector<const doc::Item*> order;
  for (const auto& item : spread.items) order.push_back(&*item);
  // The sort must be stable: items of equal rank keep their order in the spread, so the backward
  // walk below meets the highest layer first and, within one rank, the later item first.
  std::ranges::stable_sort(order, {}, [&](const doc::Item* i) { return d.layer_rank(i->layer); });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (layer_hidden(d, (*it)->layer)) continue;
    // True and false both end the walk, false because something else covers the point; no answer
    // passes the point on to the item beneath.
    if (const std::optional<bool> shown = image_under::shows(d, **it, geom::Affine::identity(), 0, at)) return *shown;
  }
  return false;
}

/// Whether the item's own outline, filled, covers the point (parent coordinates).
std::optional<bool> opaque_at(const doc::Item& item, geom::Point p) {
  // The answer is never true, since a fill can hide an image but is none. An unfilled item leaves
  // the point to whatever lies beneath it.
  if (item.fill->is_none()) return std::nullopt;
  if (doc::item_hit(item, p, 0.0)) return false;
  return std::nullopt;
}

}  // namespace

namespace image_under {

// `p` stays in the outermost coordinates through the whole recursion, while `parent` gains one
// item's `xf` per level and is inverted to bring the point to that item.
std::optional<bool> shows(const doc::Document& document, const doc::Item& item, const geom::Affine& parent, int depth,
                          geom::Point p) {
  // 1.
  if (depth > k_max_depth || item.hidden) return std::nullopt;
  const geom::Affine full = parent * item.xf;
  // The hit test takes points in the item's parent coordinates.
  const geom::Point in_parent = parent.inverse().apply(p);
  // 2.
  if (item.content.group()) {
    const auto shown = item.shown_children();
    // Children are asked last to first and the first answer wins, so one that leaves the point
    // undecided lets the next one down speak.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (const std::optional<bool> answer = shows(document, *it->second, full, depth + 1, p)) return answer;
    // A frame holding pasted items covers with its own fill where they leave it bare.
    if (item.is_group()) return std::nullopt;
    return opaque_at(item, in_parent);
  }
  // 4.
  if (const doc::Graphic* g = item.graphic()) {
    // The outline is tested before the asset is looked up: a miss is undecided, but a hit on a
    // frame whose asset is missing answers false.
    if (!doc::item_hit(item, in_parent, 0.0)) return std::nullopt;
    const auto asset = document.assets->find(g->asset);
    return asset != document.assets->end() && asset->second->is_raster();
  }
  // 3.
  return opaque_at(item, in_parent);
}

}  // namespace image_under

// Only the press acts. The cases are tried in order and the first that fits returns its one
// command, so sampling goes before both ways of matching.
Actions EyedropperTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  if (e.phase != engine::PointerPhase::down) return {};
  const doc::Document& d = *ctx.document;
  const doc::Selection& sel = ctx.selection;
  const std::optional<ItemHit> under = hit(ctx, e.pos);
  // 1. The first click chooses what later clicks apply to.
  if (sel.items.empty() && !sel.text && !sel.cells) {
    if (!under) return {};
    return {act::Execute{"selection.set", Value{{"ids", Value::array({under->item.value})}}}};
  }
  // 2.
  const CanvasLayout& layout = layout_of(ctx);
  if (const std::optional<SpreadPoint> sp = layout.spread_at(e.pos))
    if (const doc::Spread* spread = d.spread(sp->spread); spread && raster_shows(d, *spread, sp->at)) {
      Value params{{"at", Value::array({sp->at.x, sp->at.y})}, {"spread", spread_json(sp->spread)}};
      // The item hit need not be the image: an unfilled frame over a photo is hit while the photo
      // shows through it, and the frame is named here.
      if (under) params["matchFrom"] = under->item.value;
      if (ctx.stroke) params["target"] = "stroke";
      return {act::Execute{"color.sample", std::move(params)}};
    }
  // 3.
  if (!under) return {};
  const doc::Item* item = d.item(under->item);
  // Reached only where no raster shows. With text selected, an item that is no text frame still
  // falls through to plain matching.
  if (sel.text && item && item->is_text_frame()) {
    const geom::Point at = layout.to_spread(under->spread, e.pos);
    return {act::Execute{"type.pickUpFormat",
                         Value{{"frame", under->item.value}, {"point", Value::array({at.x, at.y})}}}};
  }
  return {act::Execute{"object.matchAttributes", Value{{"from", under->item.value}}}};
}

Actions ColorThemeTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  if (e.phase != engine::PointerPhase::down) return {};
  const std::optional<ItemHit> under = hit(ctx, e.pos);
  if (!under) return {};
  const doc::Item* item = ctx.document->item(under->item);
  // Any placed graphic will do here, raster or not, and the selection plays no part.
  if (!item || !item->graphic()) return {};
  return {act::Dialog{"colorTheme", Value{{"id", under->item.value}}}};
}

}  // namespace vt::tools::xform
