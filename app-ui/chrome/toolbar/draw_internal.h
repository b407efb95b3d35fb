#pragma once
// Drawing helpers the tools panel and the proxy share; this folder only.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/painter.h"

namespace vt::app_ui::toolbar::detail {

using chrome::draw::im;
inline ImVec2 iv(ui::Vec2 v) { return {v.x, v.y}; }
using WindowPainter = chrome::draw::Paint;

/// A rectangle with a rounded 1-point outline drawn outside it.
inline void outlined(ImDrawList& list, ui::Rect r, float radius, ui::Premul fill, ui::Premul outline) {
  list.AddRectFilled(iv(r.min), iv(r.max), im(fill), radius);
  list.AddRect({r.min.x - 0.5f, r.min.y - 0.5f}, {r.max.x + 0.5f, r.max.y + 0.5f}, im(outline), radius + 0.5f, 0, 1.0f);
}

/// The hover text of a control, right-to-left where its script needs it.
inline void tooltip(ui::Context& ctx, std::string_view text) {
  if (text.empty()) return;
  ImGui::BeginTooltip();
  rtl::WidgetArea area{ctx};
  area.style.color = theme::Tokens::get(ctx).text;
  (void)rtl::label(area, std::string(text));
  ImGui::EndTooltip();
}

/// Publishes a button for assistive technology and for scripts ("ui.inspect"'s panel fields).
inline void shown(ui::Context& ctx, ui::WidgetId id, std::string_view field, std::string label,
                  std::optional<bool> selected = std::nullopt) {
  ui::access::Node node{id, ui::access::Role::button, std::move(label)};
  node.selected = selected;
  ui::access::publish(ctx, std::move(node));
  if (const auto r = ui::rects::find(ctx, id)) control::add_shown_field(ctx, field, *r);
}

inline ui::WidgetId id_of(std::string_view text) { return ImGui::GetID(text.data(), text.data() + text.size()); }

}  // namespace vt::app_ui::toolbar::detail
