#include <imgui.h>

#include <cmath>
#include <numbers>

#include "app-ui/dialogs/effects/widgets.h"
#include "ui/access.h"
#include "ui/focus.h"
#include "ui/interact.h"
#include "ui/mirror.h"

namespace vt::app_ui::effects_dialog {
namespace {

constexpr float k_focus_radius = 13.0f;
constexpr float k_ring_stroke = 1.2f;
constexpr float k_hand_stroke = 1.4f;

/// Presses of the arrow keys taken from this frame's input, as one signed step count.
double arrow_steps(ui::Context& ctx) {
  double steps = 0.0;
  for (const bool shift : {false, true}) {
    const double size = shift ? 10.0 : 1.0;
    const ui::Modifiers mods{.shift = shift};
    steps += size * double(ui::take_key(ctx, "ArrowRight", mods) + ui::take_key(ctx, "ArrowUp", mods));
    steps -= size * double(ui::take_key(ctx, "ArrowLeft", mods) + ui::take_key(ctx, "ArrowDown", mods));
  }
  return steps;
}

}  // namespace

std::optional<double> angle_dial(ui::Context& ctx, std::string_view id, double value) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // An angle is a direction on the page: in a reflected body the dial moves whole, unreflected.
  const ui::mirror::Keep whole(ctx);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({k_dial_side, k_dial_side});
  const ui::WidgetId wid = ImGui::GetID(id.data(), id.data() + id.size());
  const ui::Rect rect{{at.x, at.y}, {at.x + k_dial_side, at.y + k_dial_side}};
  const ui::Response r = ui::interact(ctx, wid, rect, ui::Sense{.click = true, .drag = true, .focusable = true});
  // A press anywhere else takes the keyboard focus away, as it does from a text field.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ui::contains(rect, {ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y}))
    ui::focus::surrender(ctx, wid);
  const bool focused = ui::focus::has(ctx, wid);
  const float cx = at.x + k_dial_side / 2.0f, cy = at.y + k_dial_side / 2.0f;

  std::optional<double> next;
  // 5. The pointer while it presses or drags the dial.
  if (r.clicked || r.dragged || r.drag_started) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (const std::optional<double> a = dial_angle(p.x - cx, p.y - cy)) next = *a;
  }
  // 4. Keys stay with the focused dial, so they never move the focus.
  if (focused)
    if (const double steps = arrow_steps(ctx); steps != 0.0) next = next.value_or(value) + steps;
  for (const ui::access::Request& q : ui::access::take(ctx, wid)) {
    switch (q.action) {
      case ui::access::Action::increment: next = next.value_or(value) + 1.0; break;
      case ui::access::Action::decrement: next = next.value_or(value) - 1.0; break;
      case ui::access::Action::set_value:
        if (q.value && std::isfinite(*q.value)) next = *q.value;
        break;
    }
  }
  // 6.
  if (next) next = normalise(*next);
  const double shown = next.value_or(value);

  // 3.
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  list.AddCircle({cx, cy}, k_dial_radius, ink, 0, k_ring_stroke);
  const double rad = shown * std::numbers::pi / 180.0;
  list.AddLine({cx, cy}, {cx + k_dial_radius * float(std::cos(rad)), cy - k_dial_radius * float(std::sin(rad))}, ink,
               k_hand_stroke);
  if (focused) list.AddCircle({cx, cy}, k_focus_radius, ImGui::GetColorU32(ImGuiCol_NavHighlight), 0, k_ring_stroke);
  ui::access::publish(ctx, {.id = wid,
                            .role = ui::access::Role::slider,
                            .label = "Angle",
                            .value = shown,
                            .min = -180.0,
                            .max = 180.0,
                            .step = 1.0,
                            .actions = {ui::access::Action::increment, ui::access::Action::decrement,
                                        ui::access::Action::set_value}});
  return next;
}

}  // namespace vt::app_ui::effects_dialog
