// What the previewed layout dialogs share beyond the preview itself: the run after OK, the status
// line, and their places in the body and confirm tables.

#include "app-ui/dialogs/layout_dialogs.h"

#include <imgui.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"

namespace vt::app_ui::dialogs {
namespace {

constexpr float k_status_gap = 6.0f;

// Fits a three-argument draw function to the five-parameter signature of the body table. The area
// and the action are dropped, so these bodies cannot confirm or cancel through the action.
template <auto Draw>
void body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  Draw(app, ctx, d);
}

}  // namespace

Outcome run_or_reopen(AppCore& app, Dialog d, std::string_view command,
                      std::expected<base::json::Value, std::string> args) {
  // `args` carries whichever message applies: its own when a field did not read, or the command's
  // refusal, written over the moved-out arguments. Both failures then share the one return below.
  if (args) {
    Outcome r = app.run(command, std::move(*args));
    if (r) return closed(std::move(r));
    args = std::unexpected(std::move(r.error()));
  }
  return kept_open_with_message(app, std::move(d), std::move(args.error()));
}

void link_toggle(AppCore& app, ui::Context& ctx, Dialog& d, float drop) {
  constexpr float k_side = 20.0f;
  const bool linked = d.b("link");
  // The group makes the spacer and the button one item, so a caller's `SameLine` places and
  // continues past both together.
  ImGui::BeginGroup();
  ImGui::Dummy({0.0f, drop});
  if (app_ui::widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked, app.tr("Make all settings the same"),
                                 k_side, k_side)
          .clicked)
    d.fields["link"] = !linked;
  ImGui::EndGroup();
}

void status_line(AppCore& app, ui::Context& ctx, const Dialog& d) {
  const base::json::Value* status = d.field("status");
  // The gap is added only with a text to show, so a dialog without a status does not grow.
  if (!status || !status->is_string()) return;
  ImGui::Dummy({0.0f, k_status_gap});
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.color = theme::Tokens::get(ctx).text_muted},
                             .language = app.state.language},
             status->get<std::string>());
}

void add_layout_bodies(BodyTable& table) {
  table.insert_or_assign("cmd:edit.stepAndRepeat", body<step_and_repeat_dialog>);
  table.insert_or_assign("marginsAndColumns", body<margins_and_columns_dialog>);
  table.insert_or_assign("createGuides", body<create_guides_dialog>);
  table.insert_or_assign("cmd:object.cornerOptions", body<corner_options_dialog>);
}

void add_layout_confirms(ConfirmTable& table) {
  // One confirm serves both ids because `confirm_layout_dialog` picks the arguments and the
  // command from `d.id`.
  const auto layout = [](AppCore& app, Dialog d) { return confirm_layout_dialog(app, std::move(d)); };
  table.insert_or_assign("cmd:edit.stepAndRepeat", confirm_step_and_repeat);
  table.insert_or_assign("marginsAndColumns", layout);
  table.insert_or_assign("createGuides", layout);
  table.insert_or_assign("cmd:object.cornerOptions",
                         [](AppCore& app, Dialog d) { return confirm_corner_options(app, std::move(d)); });
}

}  // namespace vt::app_ui::dialogs
