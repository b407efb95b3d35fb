/*
 * Puts the Paragraph Rules dialog into the table of dialog bodies with a fixed draw function,
 * which forwards to a replaceable body pointer. The pointer is read on each draw, so the body can
 * be set before or after the dialog is added.
 */
#include "app-ui/dialogs/style/rules_host.h"

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"

namespace vt::app_ui::dialogs::style {
namespace {

RulesBody g_body = nullptr;

void draw(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  if (g_body) return g_body(app, ctx, d);
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                             .language = app.state.language},
             fill_in(app.tr("\u201c{}\u201d is not built yet."), title(app, d)));
}

}  // namespace

void set_rules_body(RulesBody body) { g_body = body; }

void add_rules_dialog(BodyTable& table) { table.insert_or_assign(std::string(k_rules_dialog), draw); }

}  // namespace vt::app_ui::dialogs::style
