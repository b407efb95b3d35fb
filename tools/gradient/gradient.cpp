/*
 * Turns a drag into a gradient or gradient feather command on a set of objects. The press fixes
 * the targets and opens an interaction, each drag far enough from the start previews the command,
 * and the release commits or cancels it. `drag_` holds the press between events, and `overlays`
 * draws the line from it.
 */
#include "tools/gradient/gradient.h"

#include "base/json.h"

#include <cmath>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools::gradient {
namespace {

using base::json::Value;
using engine::Actions;
namespace act = engine::action;

constexpr double k_eighth_turn = 0.7853981633974483;

Value ids_json(const std::vector<doc::ItemId>& ids) {
  Value out = Value::array();
  for (const doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

}  // namespace

GradientTool GradientTool::feather() {
  GradientTool t;
  t.feather_ = true;
  return t;
}

Actions GradientTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  const CanvasLayout& layout = layout_of(ctx);
  switch (e.phase) {
    case engine::PointerPhase::down: {
      // 1.
      std::vector<doc::ItemId> targets = ctx.selection.items;
      // A selection takes precedence; only without one is the object under the pointer used,
      // raised to its top-level item.
      if (targets.empty())
        if (const std::optional<ItemHit> under = hit(ctx, e.pos))
          if (const std::optional<doc::ItemId> top = ctx.document->top_level_of(under->item)) targets.push_back(*top);
      const std::optional<SpreadPoint> sp = layout.spread_at(e.pos);
      if (!sp || targets.empty()) return {};
      drag_ = Drag{std::move(targets), e.pos, sp->at, sp->spread};
      moved_ = false;
      return {act::Begin{feather_ ? "Gradient Feather" : "Gradient"}};
    }
    case engine::PointerPhase::drag: {
      // 2.
      if (!drag_) return {};
      geom::Point end = e.pos;
      if (e.mods.shift) {
        // Turns the direction to the nearest 45° and keeps the length: 30° is 0.67 steps, which
        // rounds to 1.
        const geom::Vec2 v = end - drag_->start;
        // std::round takes halves away from zero.
        const double turned = std::round(v.atan2() / k_eighth_turn) * k_eighth_turn;
        end = drag_->start + geom::Vec2::from_angle(turned) * v.hypot();
      }
      // Set before the distance test, so the line is drawn even while the drag is too short to
      // preview.
      moved_ = true;
      current_ = end;
      if (end.distance(drag_->start) < tol(ctx, k_min_vector_px)) return {};
      // Only the offset is converted, so the end stays in the coordinates of the spread where the
      // drag began.
      const geom::Vec2 d = layout.delta_to_spread(drag_->spread, end.x - drag_->start.x, end.y - drag_->start.y);
      const geom::Point from = drag_->start_in_spread, to = from + d;
      return {act::Preview{feather_ ? "object.gradientFeather" : "object.gradient",
                           Value{{"ids", ids_json(drag_->targets)},
                                 {"from", Value::array({from.x, from.y})},
                                 {"to", Value::array({to.x, to.y})}}}};
    }
    case engine::PointerPhase::up: {
      // 3.
      if (!drag_) return {};
      // Has to be worked out before the reset, which discards the start point.
      const bool far = moved_ && current_.distance(drag_->start) >= tol(ctx, k_min_vector_px);
      drag_.reset();
      moved_ = false;
      if (far) return {act::Commit{}};
      return {act::Cancel{}};
    }
    default: return {};
  }
}

std::vector<engine::Overlay> GradientTool::overlays(const engine::ToolContext&) {
  if (!drag_ || !moved_) return {};
  return {engine::overlay::Line{drag_->start, current_, {0, 0, 0}, false}};
}

}  // namespace vt::tools::gradient
