#include "app-ui/dialogs/bodies.h"

#include <array>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/register.h"
#include "app-ui/dialogs/color_picker.h"
#include "app-ui/dialogs/command_form.h"
#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/preferences.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/style/change_format.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/options.h"
#include "app-ui/dialogs/style/local.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/load_styles.h"
#include "app-ui/dialogs/style/delete_style.h"
#include "app-ui/dialogs/style_cjk/ruby.h"
#include "app-ui/dialogs/effects/model.h"
#include "app-ui/dialogs/new_document/draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/dialogs/pages_panel_options.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "app-ui/kit/theme/tokens.h"

namespace vt::app_ui::dialogs {
namespace {

/// Kinds with a title whose body lands with their own module: none now.
constexpr std::array<std::string_view, 0> k_pending{};

/// A line saying that this dialog is not built yet, under its title.
void stand_in(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  std::string text = fill_in(app.tr("\u201c{}\u201d is not built yet."), title(app, d));
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                             .language = app.state.language},
             std::move(text));
}

BodyTable build() {
  BodyTable table;
  add_message_bodies(table);
  add_document_bodies(table);
  add_output_dialog_bodies(table);
  add_layout_bodies(table);
  new_document::add_body(table);
  section_options::add_body(table);
  pages_panel::add_body(table);
  add_preferences_body(table);
  options::add_bodies(table);
  style::add_bodies(table);
  style::add_load_styles_body(table);
  style::add_delete_style_bodies(table);
  style::add_local_body(table);
  style_cjk::add_ruby_body(table);
  color_picker::add_body(table);
  add_object_dialog_bodies(table);
  add_info_theme_font_bodies(table);
  add_settings_bodies(table);
  add_place_import_bodies(table);
  add_workspace_menu_bodies(table);
  add_reference_bodies(table);
  add_find_change_body(table);
  add_change_format_body(table);
  effects_dialog::add_body(table);
  // try_emplace leaves an existing entry alone, so an id still listed in k_pending after its
  // module registered a body keeps the real one. That holds only while this loop comes last.
  for (const std::string_view id : k_pending) table.try_emplace(std::string(id), stand_in);
  return table;
}

}  // namespace

const BodyTable& body_table() {
  // A function-local static is initialised once, even if several threads arrive together, and
  // later calls return the same table.
  static const BodyTable table = build();
  return table;
}

std::span<const std::string_view> pending_bodies() noexcept { return k_pending; }

void draw_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action) {
  const BodyTable& table = body_table();
  // The table wins over the prefix test below, so a "cmd:" id can be given a body of its own. The
  // generic form receives neither the area nor the action and therefore cannot ask through it for
  // the dialog to be confirmed.
  if (const auto it = table.find(std::string_view(d.id)); it != table.end()) return it->second(app, ctx, d, area, action);
  if (d.id.starts_with("cmd:")) command_form(app, ctx, d);
}

}  // namespace vt::app_ui::dialogs
