/*
 * Turns key presses into actions for the selection tool. An open gesture is dealt with first, then
 * a loaded state, then corner mode, and only then the selection, where items come before guides;
 * the order decides what one Escape undoes.
 */
#include "base/json.h"

#include "tools/select/select.h"
#include "tools/select/select_internal.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::ToolKey;
namespace act = engine::action;

bool is_arrow(ToolKey key) noexcept {
  return key == ToolKey::up || key == ToolKey::down || key == ToolKey::left || key == ToolKey::right;
}

}  // namespace

engine::Actions SelectionTool::key(const engine::ToolContext& ctx, ToolKey key, engine::Mods mods) {
  // Mid-gesture the interaction is open: Escape drops it and nothing else may run inside it.
  if (busy() && !std::holds_alternative<drag::LoadedPress>(drag_)) {
    // Other keys are answered without a command, so Backspace in the middle of a drag deletes
    // nothing.
    if (key != ToolKey::escape) return {act::Handled{}};
    drag_ = drag::Idle{};
    feedback_.clear();
    // Pending choices are dropped with the gesture so that none outlives it.
    pending_toggle_.reset();
    pending_key_.reset();
    return {act::Cancel{}};
  }
  if (key == ToolKey::escape && loaded_) {
    loaded_.reset();
    // Also ends a `LoadedPress`, which the block above lets through.
    drag_ = drag::Idle{};
    return {act::Cancel{}};
  }
  // Escape leaves corner mode; when that was the selection's own frame, that is all it does.
  if (key == ToolKey::escape && corners_item_) {
    // Corner mode is cleared before the comparison, so it ends even when Escape goes on to
    // deselect something else.
    const doc::ItemId was = *std::exchange(corners_item_, std::nullopt);
    if (ctx.selection.items.size() == 1 && ctx.selection.items.front() == was) return {act::Handled{}};
  }
  const bool remove = key == ToolKey::backspace || key == ToolKey::delete_key;
  // With an increment of 2, Shift and Up give `dy` -20; y grows downwards.
  const double step = ctx.document->settings.keyboard_increment * (mods.shift ? 10.0 : 1.0);
  double dx = 0.0, dy = 0.0;
  if (key == ToolKey::up) dy = -step;
  if (key == ToolKey::down) dy = step;
  if (key == ToolKey::left) dx = -step;
  if (key == ToolKey::right) dx = step;
  if (!ctx.selection.items.empty()) {
    if (remove) return {execute("edit.clear", Value::object())};
    if (key == ToolKey::escape) return {execute("selection.set", select_ids({}))};
    if (is_arrow(key)) return {execute("transform.move", Value{{"dx", dx}, {"dy", dy}, {"copy", mods.alt}})};
  } else if (!ctx.selection.guides.empty()) {
    if (remove) return {execute("edit.clear", Value::object())};
    if (key == ToolKey::escape) return {execute("guide.deselect", Value::object())};
    if (is_arrow(key)) return {execute("guide.moveBy", Value{{"dx", dx}, {"dy", dy}})};
  }
  return {};
}

}  // namespace vt::tools::select
