// The small targets the tool tests before ordinary hits: the live-corner switch and diamonds of a
// lone rectangle, and the start and end brackets of selected text on a path.

#include <cmath>

#include "tools/context.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"

namespace vt::tools::select {
namespace {

// The hypotenuse comes from std::hypot, which does not overflow on squaring large differences; a
// NaN coordinate gives NaN, which the callers' `<=` tests treat as a miss.
double distance(geom::Point a, geom::Point b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Answers only for the item whose corners are switched on: the live frame is fetched afresh for
// each test, and a frame for another item than `corners_item_` counts as none.
std::optional<SelectionTool::DiamondHit> SelectionTool::diamond_at(const engine::ToolContext& ctx, geom::Point p) const {
  if (direct_ || !corners_item_) return std::nullopt;
  std::optional<corners::LiveFrame> frame = corners::live_frame(ctx);
  if (!frame || frame->id != *corners_item_) return std::nullopt;
  const std::optional<std::size_t> i = frame->diamond_at(p, ctx.zoom, tol(ctx, k_corner_widget_px));
  if (!i) return std::nullopt;
  // The index lives in its own optional, so it is still valid after the frame is moved into the
  // result.
  return DiamondHit{std::move(*frame), *i};
}

std::optional<corners::LiveFrame> SelectionTool::widget_at(const engine::ToolContext& ctx, geom::Point p) const {
  if (direct_) return std::nullopt;
  std::optional<corners::LiveFrame> frame = corners::live_frame(ctx);
  // The switch answers only while the frame's item is not `corners_item_`, the reverse of
  // `diamond_at`, so for one frame at most one of the two can hit.
  if (!frame || (corners_item_ && *corners_item_ == frame->id)) return std::nullopt;
  if (!(distance(frame->widget(ctx.zoom), p) <= tol(ctx, k_corner_widget_px))) return std::nullopt;
  return frame;
}

std::optional<BracketHit> SelectionTool::bracket_at(const engine::ToolContext& ctx, bool direct, geom::Point p) {
  return bracket_in(ctx, selected_path_texts(ctx), direct, p);
}

std::optional<BracketHit> SelectionTool::bracket_in(const engine::ToolContext& ctx,
                                                    std::span<const doc::ItemId> path_texts, bool direct,
                                                    geom::Point p) {
  const double reach = tol(ctx, k_bracket_px);
  std::optional<bool> anchor_near;
  for (const doc::ItemId id : path_texts) {
    const doc::Item* item = ctx.document->item(id);
    if (!item || item->locked) continue;
    const std::optional<PathTextInfo> info = path_type_of(ctx, id);
    if (!info) continue;
    // An anchor under the pointer is the direct tool's before any bracket.
    if (direct) {
      // Looked up at most once per call, and only when some unlocked path text is present; no
      // bracket has been tested by then, so returning here discards no hit.
      if (!anchor_near) anchor_near = anchor_at_in(ctx, ctx.selection.items, p).has_value();
      if (*anchor_near) return std::nullopt;
    }
    // The end bracket is tested first, so it wins where both lie within reach, even if the start
    // is nearer.
    for (const bool end : {true, false}) {
      const std::optional<geom::warp::WarpPosition> at = info->warp.at(end ? info->end : info->start);
      if (at && distance(info->xf.apply(at->point), p) <= reach) return BracketHit{id, end};
    }
  }
  return std::nullopt;
}

}  // namespace vt::tools::select
