/*
 * Fills the caller's table of panel bodies by passing the same `bodies` reference to one
 * registration function after another. Each function sits in its own panel's namespace and decides
 * what it adds, so panel names and draw functions stay out of this code.
 */
#include "app-ui/panels/every_body.h"

#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/color_panel.h"
#include "app-ui/panels/conditions.h"
#include "app-ui/panels/datamerge.h"
#include "app-ui/panels/glyphs.h"
#include "app-ui/panels/gradient_panel.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/interactive/track_changes.h"
#include "app-ui/panels/layers/panel.h"
#include "app-ui/panels/library.h"
#include "app-ui/panels/notes.h"
#include "app-ui/panels/pages/panel.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/links/links.h"
#include "app-ui/panels/properties/object_panels/bodies.h"
#include "app-ui/panels/separations.h"
#include "app-ui/panels/story.h"
#include "app-ui/panels/styles.h"
#include "app-ui/panels/swatches/panel.h"
#include "app-ui/panels/table.h"
#include "app-ui/panels/tabs/panel.h"
#include "app-ui/panels/typography.h"

namespace vt::app_ui::panels {

// The table is changed in place and nothing is returned; a panel whose function is not called here
// gets no body from this call.
void add_every_body(dock::BodyTable& bodies) {
  properties::add_body(bodies);
  layers::add_body(bodies);
  pages::add_body(bodies);
  swatches::add_body(bodies);
  table::add_body(bodies);
  properties::object_panels::add_body(bodies);
  styles::add_body(bodies);
  typography::add_body(bodies);
  glyphs::add_body(bodies);
  tabs::add_body(bodies);
  // Colour and gradient register through the swatches namespace, apart from its own `add_body`.
  swatches::add_color_body(bodies);
  swatches::add_gradient_body(bodies);
  separations::add_body(bodies);
  story::add_body(bodies);
  notes::add_body(bodies);
  properties::links::add_body(bodies);
  conditions::add_body(bodies);
  library::add_body(bodies);
  datamerge::add_body(bodies);
  interactive::add_track_changes_body(bodies);
  interactive::add_bodies(bodies);
}

}  // namespace vt::app_ui::panels
