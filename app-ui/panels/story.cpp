/*
 * Draws two controls from one answer of the "type.selectionAttrs" query and turns an edit into a
 * "story.options" command. The attributes are reduced to plain values, the controls are drawn from
 * those, and a change goes out at once with just the key that was edited. Nothing is kept between
 * frames, so the next query decides what is shown.
 */
#include "app-ui/panels/story.h"

#include <imgui.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::story {

using Json = base::json::Value;

// Each step falls back to the defaults: attributes that are not an object, a missing
// "storyOptions" or a value of the wrong type leave the box unchecked or the size empty.
Shown shown(const Json& attrs) {
  Shown out;
  if (!attrs.is_object()) return out;
  const auto it = attrs.find("storyOptions");
  if (it == attrs.end() || !it->is_object()) return out;
  const auto optical = it->find("opticalMargin");
  out.optical = optical != it->end() && optical->is_boolean() && optical->get<bool>();
  const auto size = it->find("opticalMarginSize");
  if (size != it->end() && size->is_number()) out.size = size->get<double>();
  return out;
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::optional<Json> attrs = query(app, ctx, "type.selectionAttrs", Json::object());
  const Shown now = attrs ? shown(*attrs) : Shown{};
  // Without an answer both controls are still drawn, but disabled; the `attrs` tests below also
  // keep a command from going out.
  const ui::scope::Disabled off(!attrs);
  // 2.
  bool optical = now.optical;
  const ui::Response box = widgets::checkbox(ctx, app.tr(TR_NOOP("Optical Margin Alignment")), optical);
  ui::rects::record(ctx, box.id, box.rect);
  control::add_shown_field(ctx, "story:opticalMargin", box.rect);
  if (box.changed && attrs) (void)app.run("story.options", Json{{"opticalMargin", optical}});
  const std::string name = app.tr(TR_NOOP("Optical Margin Size"));
  const std::optional<double> size =
      chrome::icon_field(ctx, "font-size", name,
                         widgets::NumField::number("storyOpticalMarginSize", now.size, " pt", 1)
                             .range(k_min_size, k_max_size)
                             .width(72.0f)
                             .name(name));
  // Read straight after the field, since the toolkit reports the rectangle of the last item only.
  // The loop then ties that rectangle to the access node with the field's name and role.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  for (const ui::access::Node& n : ui::access::nodes(ctx))
    if (n.label == name && n.role == ui::access::Role::text_field) ui::rects::record(ctx, n.id, {{lo.x, lo.y}, {hi.x, hi.y}});
  if (size && attrs) (void)app.run("story.options", Json{{"opticalMarginSize", *size}});
}

void add_body(dock::BodyTable& bodies) { bodies.set("story", show); }

}  // namespace vt::app_ui::panels::story
