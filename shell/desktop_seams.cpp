#include "shell/desktop_seams.h"

#include <memory>

#include "app-ui/about/about.h"
#include "app-ui/app/app.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/dialogs/cell_options_body.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/style/bullets.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/dock/bodies.h"
#include "app-ui/effects_dialog/widgets.h"
#include "app-ui/menus/connect.h"
#include "app-ui/menus/keys.h"
#include "app-ui/panel_docking/show.h"
#include "app-ui/panels/every_body.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/pickers.h"
#include "app-ui/story_editor/story_editor.h"
#include "app-ui/taskbar/taskbar.h"
#include "app-ui/theme/fonts.h"
#include "app-ui/toolbar/proxy.h"

namespace vt::shell {

app_ui::AppSeams desktop_seams() {
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::menus::keys::connect(seams);
  app_ui::theme::connect(seams);
  app_ui::canvas::connect(seams);
  app_ui::about::connect(seams);
  app_ui::dialogs::connect(seams);
  app_ui::story_editor::connect(seams);
  app_ui::menus::connect(seams);
  app_ui::chrome::connect(seams, [](app_ui::VellumtroveApp& a) { return app_ui::panels::preflight_errors(a); });
  app_ui::chrome::connect_control_bar(seams);
  app_ui::taskbar::connect(seams);
  app_ui::toolbar::connect(seams);
  app_ui::dialogs::set_corner_shape_face(&app_ui::panels::properties::object::corner_shape_button);
  app_ui::dialogs::connect_cell_options();
  app_ui::dialogs::connect_find_font();
  app_ui::dialogs::style::connect_char_sections();
  app_ui::dialogs::style::connect_bullets_section();
  app_ui::dialogs::style::connect_para_sections();
  app_ui::dialogs::style_cjk::connect();
  app_ui::effects_dialog::connect();
  auto bodies = std::make_shared<app_ui::dock::BodyTable>();
  app_ui::panels::add_every_body(*bodies);
  app_ui::panel_docking::connect(seams, std::move(bodies));
  return seams;
}

}  // namespace vt::shell
