/*
 * Builds one "place.drop" from a press, its drags and its release. The press point picks the
 * spread and, for a click, the frame; the release only tells a click from a drag and gives the
 * second corner. Both points are stored in canvas coordinates, which the marquee uses directly,
 * and become spread coordinates when the action is built.
 */
#include "tools/nav/place_gun.h"

#include "base/json.h"

#include <variant>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools::nav {

engine::Actions PlaceGun::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  switch (event.phase) {
    // 1., 2.
    case engine::PointerPhase::down:
      pressed_ = true;
      press_ = current_ = event.pos;
      return {};
    case engine::PointerPhase::drag:
      current_ = event.pos;
      return {};
    case engine::PointerPhase::up: break;
    default: return {};
  }
  // 3. Only a press this tool saw ends in a drop.
  if (!pressed_) return {};
  // Cleared before the lookups, so a release that finds no spread still ends the gesture and
  // removes the marquee.
  pressed_ = false;
  current_ = event.pos;
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(press_);
  if (!under) return {};
  // Converted by the spread of the press even when the pointer is over another one, so both
  // corners of the rectangle share one coordinate system.
  const geom::Point release = layout.to_spread(under->spread, event.pos);
  const bool click = event.pos.distance(press_) < tol(ctx, k_click_px);
  if (click) {
    // Into an empty or graphic frame only: text frames and groups get a new frame.
    if (const std::optional<ItemHit> target = hit(ctx, press_)) {
      const doc::Item* item = ctx.document->item(target->item);
      if (item && !item->is_group() && (std::holds_alternative<doc::Content::Unassigned>(item->content.kind) ||
                                        (item->content.graphic() != nullptr)))
        return {engine::action::Execute{"place.drop", base::json::Value{{"frame", target->item.value}}}};
    }
  }
  // A click that found no frame to fill comes here too; with no jitter its rectangle has zero
  // width and height.
  const geom::Rect box = geom::Rect::from_points(under->at, release);
  return {engine::action::Execute{"place.drop", base::json::Value{{"spread", spread_json(under->spread)},
                                                                   {"x", under->at.x},
                                                                   {"y", under->at.y},
                                                                   {"rect", rect_json(box)}}}};
}

engine::Actions PlaceGun::key(const engine::ToolContext&, engine::ToolKey key, engine::Mods) {
  if (key == engine::ToolKey::escape) return {engine::action::SetTool{"selection"}};
  return {};
}

std::vector<engine::Overlay> PlaceGun::overlays(const engine::ToolContext&) {
  if (!pressed_) return {};
  return {engine::overlay::Marquee{geom::Rect::from_points(press_, current_)}};
}

}  // namespace vt::tools::nav
