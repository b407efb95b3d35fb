// The Media panel: the selected placed video or sound from "media.get", its three playback
// switches and its poster image, chosen through a file question or removed.

#include <imgui.h>

#include <optional>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/theme/tokens.h"
#include "app-ui/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"

namespace vt::app_ui::panels::interactive {

using Json = base::json::Value;

void media(VellumtroveApp& app, ui::Area& area) {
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
  ctx.want_glyphs(heading);
  const ui::Premul strong = theme::Tokens::get(ctx).text_strong;
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(strong.r / 255.0f, strong.g / 255.0f, strong.b / 255.0f, strong.a / 255.0f));
  ImGui::TextUnformatted(heading.data(), heading.data() + heading.size());
  ImGui::PopStyleColor();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ui::WidgetId heading_id = ImGui::GetID("media_heading");
  ui::rects::record(ctx, heading_id, {{lo.x, lo.y}, {hi.x, hi.y}});
  ui::access::publish(ctx, {.id = heading_id, .role = ui::access::Role::label, .label = heading});
  // 3.
  std::optional<Json> run;
  for (const MediaOption& o : k_media_options) {
    bool on = flag_of(*got, o.key);
    const ui::Response box = widgets::checkbox(ctx, app.tr(o.label), on);
    ui::rects::record(ctx, box.id, box.rect);
    if (box.changed) run = Json{{o.key, on}};
  }
  // 4.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(app.tr(TR_NOOP("Poster")).c_str());
  ImGui::SameLine();
  if (small_button(ctx, app.tr(TR_NOOP("Choose Image\u2026"))))
    ask_then_run(app, "place", TR_NOOP("Media"), "media.options",
                 [](const std::string& path) { return Json{{"poster", Json{{"path", path}}}}; });
  const auto poster = got->find("poster");
  if (poster != got->end() && !poster->is_null()) {
    ImGui::SameLine();
    if (small_button(ctx, app.tr(TR_NOOP("None")))) run = Json{{"poster", nullptr}};
  }
  // 5.
  note(ctx, app.tr(TR_NOOP("Plays in EPUB export; print and PDF show the poster.")));
  if (run) (void)app.run("media.options", std::move(*run));
}

}  // namespace vt::app_ui::panels::interactive
