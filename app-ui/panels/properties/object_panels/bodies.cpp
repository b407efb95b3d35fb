/*
 * Fills two registries: docked panel bodies, keyed by name in the given table, and sections of the
 * Properties panel, set through set_section. Registering the bodies also registers the sections,
 * while the sections can be set again without touching a body table.
 */
#include "app-ui/panels/properties/object_panels/bodies.h"

#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/properties/align.h"
#include "app-ui/panels/properties/flex.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/object_panels/align.h"
#include "app-ui/panels/properties/object_panels/attributes.h"
#include "app-ui/panels/properties/object_panels/effects.h"
#include "app-ui/panels/properties/object_panels/pathfinder.h"
#include "app-ui/panels/properties/object_panels/stroke.h"
#include "app-ui/panels/properties/object_panels/wrap.h"

namespace vt::app_ui::panels::properties::object_panels {

void add_sections() {
  set_section(Section::align, [](SectionCall& c) {
    object::align_row(c.app, c.ui);
    return false;
  });
  set_section(Section::pathfinder, [](SectionCall& c) {
    pathfinder_row(c.app, c.ui);
    return false;
  });
  set_section(Section::object_quick_actions, [](SectionCall& c) {
    // The quick actions need the call's info, so without it the section draws nothing; the other
    // three sections need only the app and the ui.
    if (c.info) object::quick_actions_object(c.app, c.ui, *c.info);
    return false;
  });
  set_section(Section::flex, [](SectionCall& c) {
    flex::flex_section(c.app, c.ui);
    return false;
  });
}

void add_body(dock::BodyTable& bodies) {
  // The string is the key under which the body is stored, so it must match the panel's name
  // exactly.
  bodies.set("align", align_panel);
  bodies.set("pathfinder", pathfinder_panel);
  flex::add_flex_body(bodies);
  bodies.set("stroke", stroke_panel);
  bodies.set("textWrap", wrap_panel);
  bodies.set("effects", effects_panel);
  bodies.set("attributes", attributes_panel);
  add_sections();
}

}  // namespace vt::app_ui::panels::properties::object_panels
