#include "app-ui/dialogs/preview.h"

#include "app-ui/app/app.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

/// The last argument object the engine accepted in this interaction.
constexpr const char* k_good = "_previewedGood";

}  // namespace

void keep_preview(VellumtroveApp& app, Dialog& d, bool on, const PreviewArgs& args,
                  const PreviewOptions& options) {
  const base::json::Value* previous = d.field("_previewed");
  if (!on) {
    if (!previous) return;
    drop_preview(app, d);
    if (options.untick_drops_status) d.fields.erase("status");
    return;
  }
  if (!args) {
    d.fields["status"] = args.error();
    return;
  }
  if (previous && *previous == *args) return;
  if (!previous) {
    if (auto begun = app.session.begin_interaction(options.label); !begun) {
      if (options.begin_failure_status) d.fields["status"] = begun.error().text();
      return;
    }
    d.fields.erase(k_good);
  }
  d.fields["_previewed"] = *args;
  if (auto shown = app.session.preview(options.command, *args); shown) {
    d.fields.erase("status");
    d.fields[k_good] = *args;
    return;
  } else {
    d.fields["status"] = shown.error().text();
  }
  // A refused preview starts from the document before the interaction: the last good one is shown
  // again so that a typo does not blank the canvas.
  if (const base::json::Value* good = d.field(k_good)) (void)app.session.preview(options.command, *good);
}

void drop_preview(VellumtroveApp& app, Dialog& d) {
  if (!d.field("_previewed")) return;
  app.session.cancel_interaction();
  d.fields.erase("_previewed");
  d.fields.erase(k_good);
}

}  // namespace vt::app_ui::dialogs
