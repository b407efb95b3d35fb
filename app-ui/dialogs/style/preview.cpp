/*
 * Brings the preview in step with the dialog in a fixed order: ask whether a preview is still
 * alive, roll back if it is no longer wanted, check the justification, build the parameters,
 * compare them with those last tried, open the interaction if there is none, run the command. What
 * lasts between frames is the session's open interaction and the dialog's own fields "_previewed"
 * and "status".
 */
#include "app-ui/dialogs/style/preview.h"

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/style/confirm.h"
#include "app-ui/dialogs/style/justification.h"
#include "app-ui/dialogs/style/options.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style {

using Json = base::json::Value;

Json style_preview_params(const Dialog& d) {
  const bool paragraph = d.id == k_paragraph_dialog;
  Json p{{"name", d.s("name")}, {"chars", char_attrs_of(d)}};
  if (paragraph) p["para"] = para_attrs_of(d);
  if (const Json* based = d.field("basedOn")) {
    const std::string name = d.s("basedOn");
    // Both names mean no parent, so "[None]" is sent as null, while "Body" goes out as the field
    // holds it.
    p["basedOn"] = name == "[No Paragraph Style]" || name == "[None]" ? Json(nullptr) : *based;
  }
  if (paragraph && d.b("resetToBase")) p["resetToBase"] = true;
  return p;
}

void style_options_preview(AppCore& app, Dialog& d) {
  // 1. An edit from outside committed the preview: there is nothing left to roll back.
  const bool previewing = preview_alive(app, d);
  // 2.
  if (!d.b("preview") || d.b("new")) {
    if (previewing) {
      drop_preview(app, d);
      d.fields.erase("status");
    }
    return;
  }
  // 3.
  if (d.id == k_paragraph_dialog)
    if (std::optional<std::string> message = check_paragraph_style_justification(app, d)) {
      drop_preview(app, d);
      d.fields["status"] = std::move(*message);
      return;
    }
  // 4., 5.
  Json params = style_preview_params(d);
  // The dereference relies on a live preview having "_previewed" set.
  if (previewing && *d.field("_previewed") == params) return;
  // 6.
  if (!previewing) {
    // A refusal returns before anything is marked, so the next frame tries to begin again.
    if (engine::Outcome begun = app.session.begin_interaction(k_style_preview_label); !begun) {
      d.fields["status"] = begun.error().text();
      return;
    }
    mark_previewed_document(app, d, k_style_preview_label);
  }
  // 7., 8.
  const std::string_view command =
      d.id == k_paragraph_dialog ? "style.paragraph.edit" : "style.character.edit";
  if (engine::Outcome shown = app.session.preview(command, params); shown)
    d.fields.erase("status");
  else
    d.fields["status"] = shown.error().text();
  d.fields["_previewed"] = std::move(params);
}

}  // namespace vt::app_ui::dialogs::style
