// What OK does in the Color Theme, Color Settings and Object Layer Options dialogs. The picker, the
// swatch, colour group and document layer dialogs confirm in their own modules.

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/open.h"
#include "color/settings.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

Outcome color_theme(AppCore& app, Dialog d) {
  Json params{{"name", d.s("name")}, {"colors", d.field_or("colors", Json(nullptr))}};
  Outcome r = app.run("swatch.addColorTheme", std::move(params));
  if (!r) return kept_open_with_message(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

Outcome color_settings(AppCore& app, Dialog d) {
  Json params{{"rgb", d.s("rgb")}, {"cmyk", d.s("cmyk")}, {"intent", d.s("intent")}, {"bpc", d.b("bpc")}};
  Outcome r = app.run("color.settings", std::move(params));
  if (!r) return closed(std::move(r));
  app.state.color_settings = color::active_settings();
  // Both panes' pictures, before any frame can draw one made under the old settings.
  app.drop_canvas_pictures();
  return closed(std::move(r));
}

Outcome object_layer_options(AppCore& app, Dialog d) {
  Json hidden = Json::array();
  if (const Json* layers = d.field("layers"); layers && layers->is_array())
    for (const Json& layer : *layers)
      if (layer.is_object() && layer.contains("visible") && layer["visible"] == Json(false))
        hidden.push_back(layer.contains("name") ? layer["name"] : Json(nullptr));
  const Json* given = d.field("useDefaults");
  const bool use_defaults = given && given->is_boolean() ? given->get<bool>() : hidden.empty();
  if (use_defaults) hidden = Json::array();
  return closed(run_if_built(app, "object.layerOptions", Json{{"hidden", std::move(hidden)}, {"useDefaults", use_defaults}}));
}

}  // namespace

void add_colour_confirms(ConfirmTable& table) {
  table.emplace("colorTheme", color_theme);
  table.emplace("colorSettings", color_settings);
  table.emplace("layerOptions", object_layer_options);
}

}  // namespace vt::app_ui::dialogs
