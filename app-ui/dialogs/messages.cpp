// The bodies that only show a text and at most one check box, and the confirms that belong to
// them: an alert closes, the page deletion warning deletes the pages, the revert question reverts.

#include <imgui.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_file_size = 13.0f;
constexpr float k_file_gap = 4.0f;
constexpr float k_check_gap = 8.0f;

// Builds a fresh area on every call, so a body may change the style of its own copy, as the alert
// does for the file name, without touching the text drawn after it.
rtl::WidgetArea text_area(AppCore& app, ui::Context& ctx, BodyArea area) {
  return rtl::WidgetArea{.context = ctx,
                         .available_width = area.width,
                         .style = {.color = theme::Tokens::get(ctx).text},
                         .wrap = rtl::WrapMode::wrap,
                         .language = app.state.language};
}

void alert(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
  if (const std::string file = d.s("file"); !file.empty()) {
    rtl::WidgetArea a = text_area(app, ctx, area);
    a.style.family = std::string(theme::k_semibold);
    a.style.size = k_file_size;
    // A file name may run in the other direction than the interface language. Isolating it keeps
    // its characters from reordering with what surrounds them.
    rtl::label(a, rtl::isolate(file));
    ImGui::Dummy({0.0f, k_file_gap});
  }
  rtl::label(text_area(app, ctx, area), d.s("message"));
}

void close_document(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
  rtl::label(text_area(app, ctx, area),
             fill_in(app.tr("\u201c{}\u201d has changes that are not saved. Save them before closing?"), d.s("title")));
}

void revert_document(AppCore& app, ui::Context& ctx, Dialog&, BodyArea area, Action&) {
  rtl::label(text_area(app, ctx, area),
             app.tr(TR_NOOP("Revert to the saved version? Changes made since it was saved will be lost.")));
}

void update_link(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
  rtl::label(text_area(app, ctx, area),
             fill_in(app.tr("\u201c{}\u201d has been edited in this layout. Updating replaces those edits with the "
                            "text from the file."),
                     d.s("files")));
}

void delete_pages(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
  // The plural wording needs an array of at least two entries: [3, 4] gives "pages", while [3], a
  // missing field or a value that is no array gives "page".
  const Json* pages = d.field("pages");
  const bool several = pages && pages->is_array() && pages->size() > 1;
  rtl::label(text_area(app, ctx, area),
             app.tr(several ? TR_NOOP("The affected pages contain objects. Delete the pages anyway?")
                            : TR_NOOP("The affected page contains objects. Delete the page anyway?")));
  ImGui::Dummy({0.0f, k_check_gap});
  widgets::check(ctx, d, "dontShowAgain", app.tr("Don't show again"));
}

// An alert has nothing to carry out, so it closes with a null result.
Outcome confirm_alert(AppCore&, Dialog) { return closed(Json(nullptr)); }

Outcome confirm_revert(AppCore& app, Dialog d) {
  // The question was asked of one document; a revert never reaches another.
  const engine::DocState* active = app.session.active();
  // The active document can change while the question is open. Its view id must equal the "uid"
  // the dialog was opened with; with no active document, or another one, the dialog closes with an
  // error and nothing is reverted.
  if (!active || Json(active->view_id) != d.field_or("uid", Json(nullptr)))
    return closed(std::unexpected(app.tr(TR_NOOP("Cancelled: the document the dialog was for has closed"))));
  // The command is given no document id, so the comparison above is what ties it to the document
  // asked about.
  return closed(app.run("file.revert", Json::object()));
}

Outcome confirm_delete_pages(AppCore& app, Dialog d) {
  // The choice is stored before the command runs, so it holds even when the deletion fails. An
  // unticked box leaves the flag as it was rather than clearing it.
  if (d.b("dontShowAgain")) app.state.skip_delete_pages_warning = true;
  // The page list goes to the command as the dialog holds it; a missing field is sent as an empty
  // array.
  return closed(app.run("layout.pages.delete", Json{{"pages", d.field_or("pages", Json::array())}}));
}

}  // namespace

void add_message_bodies(BodyTable& table) {
  table.emplace("alert", alert);
  table.emplace("closeDocument", close_document);
  table.emplace("revertDocument", revert_document);
  table.emplace("updateLink", update_link);
  table.emplace("deletePages", delete_pages);
}

// The keys must be the same as in the body table, since a dialog's text and its confirm are found
// under one name.
void add_message_confirms(ConfirmTable& table) {
  table.emplace("alert", confirm_alert);
  table.emplace("deletePages", confirm_delete_pages);
  table.emplace("revertDocument", confirm_revert);
}

}  // namespace vt::app_ui::dialogs
