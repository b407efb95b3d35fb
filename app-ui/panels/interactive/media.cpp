// The Media panel: the selected placed video or sound from "media.get", its three playback
// switches and its poster image, chosen through a file question or removed.

#include <imgui.h>

#include <optional>
#include <string>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"

namespace vt::app_ui::panels::interactive {

using Json = base::json::Value;

void media(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::optional<Json> got = record_of(app, "media.get");
  if (!got) {
    hint(ctx, app.tr(TR_NOOP("Select a placed video or sound (File \u203a Place a .mp4, .mov, .mp3, .wav \u2026).")));
    return;
  }
  // 2. Document text, so drawn unformatted.
  const std::string heading = media_heading(*got);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  // Reserves the row that the heading is painted over. GetItemRectSize below reads the last item,
  // so no other item may come between the two.
  ImGui::Dummy({ImGui::GetContentRegionAvail().x, height});
  const ui::WidgetId heading_id = ImGui::GetID("media_heading");
  const ui::Rect room{{at.x, at.y}, {at.x + ImGui::GetItemRectSize().x, at.y + height}};
  paint_text(ctx, room, heading, true);
  // Painted text is no ImGui item, so its rectangle and its accessible label are registered by
  // hand under an id made for it.
  ui::rects::record(ctx, heading_id, room);
  ui::access::publish(ctx, {.id = heading_id, .role = ui::access::Role::label, .label = heading});
  // 3.
  std::optional<Json> run;
  for (const MediaOption& o : k_media_options) {
    bool on = flag_of(*got, o.key);
    const ui::Response box = widgets::checkbox(ctx, app.tr(o.label), on);
    ui::rects::record(ctx, box.id, box.rect);
    // Sends only the switch that changed, for example {"loop": true}.
    if (box.changed) run = Json{{o.key, on}};
  }
  // 4.
  (void)label(ctx, app.state.language, app.tr(TR_NOOP("Poster")));
  ImGui::SameLine();
  // This button leaves `run` alone, since the parameters need a path that only the file question
  // supplies. The callback captures nothing, so it does not depend on this frame's locals.
  if (small_button(ctx, app.tr(TR_NOOP("Choose Image\u2026"))))
    ask_then_run(app, "place", TR_NOOP("Media"), "media.options",
                 [](const std::string& path) { return Json{{"poster", Json{{"path", path}}}}; });
  const auto poster = got->find("poster");
  // The end test comes first because an absent key has no value to inspect. An absent poster and a
  // null one both hide the None button.
  if (poster != got->end() && !poster->is_null()) {
    ImGui::SameLine();
    // Removal is an explicit null under the key, not a missing key.
    if (small_button(ctx, app.tr(TR_NOOP("None")))) run = Json{{"poster", nullptr}};
  }
  // 5.
  note(ctx, app.tr(TR_NOOP("Plays in EPUB export; print and PDF show the poster.")));
  if (run) (void)app.run("media.options", std::move(*run));
}

}  // namespace vt::app_ui::panels::interactive
