/*
 * Carries the panel's options through a dialog and back: `open_options` turns the current ones
 * into fields, `body` edits those fields frame by frame, and `confirm` builds options from them
 * and stores the result as JSON in `app.state`. Until that confirmation the edits live only in the
 * dialog's fields. Opening, body and confirm are tied together by `k_dialog_id`, so both tables
 * must be filled under that same key.
 */
#include "app-ui/dialogs/pages_panel_options.h"

#include <imgui.h>

#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/panels/pages/options.h"

namespace vt::app_ui::dialogs::pages_panel {
namespace {

using Json = base::json::Value;
using panels::pages::IconSize;
using panels::pages::Options;
using panels::pages::PanelResize;

void body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  namespace w = widgets;
  const std::string_view lang = app.state.language;
  std::vector<w::Entry> sizes, resizes;
  for (const IconSize v : panels::pages::k_icon_sizes)
    sizes.push_back({std::string(panels::pages::key(v)), std::string(panels::pages::label(v))});
  for (const PanelResize v : panels::pages::k_resizes)
    resizes.push_back({std::string(panels::pages::key(v)), std::string(panels::pages::label(v))});
  // Draws one size list with its thumbnail tick. The list comes first, so picking "extraSmall"
  // greys the tick in the same frame. The tick's value is not cleared, so it returns with a larger
  // size.
  const auto size_row = [&](std::string_view field, std::string_view thumbs_field) {
    rtl::text(ctx, app.tr("Size:"));
    ImGui::SameLine();
    w::translated_combo(lang, ctx, d, field, sizes);
    ImGui::BeginDisabled(d.s(field) == "extraSmall");
    w::check(ctx, d, thumbs_field, app.tr("Show Thumbnails"));
    ImGui::EndDisabled();
  };
  w::heading(ctx, lang, app.tr("Pages"));
  size_row("pageSize", "pageThumbnails");
  w::heading(ctx, lang, app.tr("Parents"));
  size_row("parentSize", "parentThumbnails");
  w::check(ctx, d, "parentsVertical", app.tr("Show Vertically"));
  w::heading(ctx, lang, app.tr("Panel Layout"));
  // Read once before the radios, so both are drawn from the same choice even in the frame where a
  // click changes it.
  const std::string layout = d.s("layout");
  if (w::radio(ctx, lang, "pp_pages_on_top", app.tr("Pages on Top"), layout == "pagesOnTop"))
    d.fields["layout"] = "pagesOnTop";
  if (w::radio(ctx, lang, "pp_parents_on_top", app.tr("Parents on Top"), layout == "parentsOnTop"))
    d.fields["layout"] = "parentsOnTop";
  rtl::text(ctx, app.tr("Resize:"));
  ImGui::SameLine();
  w::translated_combo(lang, ctx, d, "resize", resizes);
}

Outcome confirm(AppCore& app, Dialog d) {
  const Options next = panels::pages::options_from_fields(d.fields, panels::pages::current_options(app));
  app.state.pages_panel.json = state::StoredJson(panels::pages::options_json(next));
  // No command ran, so there is no answer to pass on but null.
  return closed(Json(nullptr));
}

}  // namespace

void open_options(AppCore& app) {
  app.open_dialog(std::string(panels::pages::k_dialog_id),
              panels::pages::dialog_fields(panels::pages::current_options(app)));
}

void add_body(BodyTable& table) { table.insert_or_assign(std::string(panels::pages::k_dialog_id), body); }
void add_confirm(ConfirmTable& table) {
  table.insert_or_assign(std::string(panels::pages::k_dialog_id), confirm);
}

}  // namespace vt::app_ui::dialogs::pages_panel
