// The Object States panel: the selection made a multi-state object, or the states of the selected
// one from "states.list" with the one showing selected, each shown on a click, and released.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/interactive/shared.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

/// A state's row: its name (document text, drawn as text, never as a widget label).
bool state_row(ui::Context& ctx, std::size_t index, const std::string& name, bool selected) {
  const ui::scope::Id scoped{int(index)};
  const bool clicked = ImGui::Selectable("##state", selected, 0, {0.0f, ImGui::GetTextLineHeight()});
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = name,
                            .selected = selected});
  paint_text(ctx, {{a.x + 2.0f, a.y}, {b.x, b.y}}, name, false);
  return clicked;
}

}  // namespace

void states(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::optional<Json> got = record_of(app, "states.list");
  const Json* names = got && got->contains("states") && (*got)["states"].is_array() ? &(*got)["states"] : nullptr;
  // 2.
  if (!names || names->empty()) {
    hint(ctx, app.tr(TR_NOOP("Select two or more objects (or a group) to make a multi-state object.")));
    const engine::DocState* state = app.session.active();
    const bool selected = state && !state->selection.items.empty();
    if (small_button(ctx, app.tr(TR_NOOP("Convert Selection to Multi-State Object")), selected))
      if (auto ran = app.run("states.create", Json::object()); !ran) app.status_error(TR_NOOP("Object States"), ran.error());
    return;
  }
  // 3.
  const std::uint64_t active = index_member(*got, "active").value_or(0);
  std::optional<std::size_t> show;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const Json& n = (*names)[i];
    if (state_row(ctx, i, n.is_string() ? n.get<std::string>() : std::string(), i == active)) show = i;
  }
  ImGui::Separator();
  const bool release = small_button(ctx, app.tr(TR_NOOP("Release to Objects")));
  if (show) (void)app.run("states.show", Json{{"index", *show}});
  if (release) (void)app.run("states.release", Json::object());
}

}  // namespace vt::app_ui::panels::interactive
