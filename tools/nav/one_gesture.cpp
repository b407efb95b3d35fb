/*
 * Turns pointer events into commands for moving gaps, collecting and placing conveyor content, and
 * putting type on a path. Only the gap tool carries a gesture from event to event: the press
 * records the spread, its transform and the start point, drags preview the displacement, and the
 * release commits. The other tools act on a single event and look up what lies under the pointer
 * at that moment.
 */
#include "tools/nav/one_gesture.h"

#include "base/json.h"

#include <cmath>
#include <variant>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using engine::Actions;
namespace act = engine::action;

}  // namespace

Actions GapTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  switch (e.phase) {
    case engine::PointerPhase::down: {
      // 1.
      dragging_ = false;
      // Cleared before the lookup, so that a press that finds no spread leaves the drags after it
      // without effect.
      spread_.reset();
      const CanvasLayout& layout = layout_of(ctx);
      if (const std::optional<SpreadPoint> sp = layout.spread_at(e.pos)) {
        spread_ = sp->spread;
        xf_ = layout.xf(sp->spread);
        press_ = sp->at;
      }
      return {};
    }
    case engine::PointerPhase::drag: {
      // 2. Through the press's own transform, so a spread shown turned still drags in its units.
      if (!spread_) return {};
      // Measured from the press, not from the last event, so each preview carries the whole
      // displacement.
      const geom::Vec2 d = xf_.inverse().apply(e.pos) - press_;
      Actions out;
      if (!dragging_) {
        // Tested only until the drag has begun. After that the pointer may come back to the start
        // and still preview a displacement near zero.
        if (d.hypot() < tol(ctx, k_drag_threshold_px)) return {};
        dragging_ = true;
        // Sent in the same batch as the first preview and ahead of it, so no preview falls outside
        // the interaction.
        out.push_back(act::Begin{"Move Gap"});
      }
      out.push_back(act::Preview{"gap.move", Value{{"spread", spread_json(*spread_)},
                                                   {"at", Value::array({press_.x, press_.y})},
                                                   {"dx", d.x},
                                                   {"dy", d.y}}});
      return out;
    }
    case engine::PointerPhase::up: {
      // 3.
      spread_.reset();
      const bool was = dragging_;
      dragging_ = false;
      // A commit goes out only if a begin did; a plain click returns nothing.
      if (was) return {act::Commit{}};
      return {};
    }
    default: return {};
  }
}

Actions ConveyorTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  if (e.phase != engine::PointerPhase::down) return {};
  if (placing_) {
    const std::optional<SpreadPoint> sp = layout_of(ctx).spread_at(e.pos);
    if (!sp) return {};
    return {act::Execute{"conveyor.place", Value{{"spread", spread_json(sp->spread)},
                                                 {"x", sp->at.x},
                                                 {"y", sp->at.y},
                                                 {"keep", e.mods.alt}}}};
  }
  const std::optional<ItemHit> under = hit(ctx, e.pos);
  if (!under) return {};
  return {act::Execute{"conveyor.collect", Value{{"ids", Value::array({under->item.value})}}}};
}

Actions PathTypeTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  // The object under the release counts, wherever the press was.
  if (e.phase != engine::PointerPhase::up) return {};
  const std::optional<ItemHit> under = hit(ctx, e.pos);
  if (!under) return {};
  const doc::Item* item = ctx.document->item(under->item);
  // A plain path or shape only: not a frame holding text or a graphic, nor a group.
  if (!item || !std::holds_alternative<doc::Content::Unassigned>(item->content.kind)) return {};
  return {act::Execute{"type.onPath", Value{{"id", under->item.value}}}, act::SetTool{"type"}};
}

}  // namespace vt::tools::nav
