/*
 * Fills the docking host's table with two free functions keyed by panel identifier, so neither
 * panel needs an object here.
 */
#include "app-ui/panels/properties/object_panels/panels.h"

#include "app-ui/dock/bodies.h"
#include "app-ui/panels/properties/object_panels/stroke.h"
#include "app-ui/panels/properties/object_panels/wrap.h"

namespace vt::app_ui::panels::properties::object_panels {

void add_body(dock::BodyTable& bodies) {
  bodies.set("stroke", stroke_panel);
  bodies.set("textWrap", wrap_panel);
}

}  // namespace vt::app_ui::panels::properties::object_panels
