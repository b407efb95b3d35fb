// The Hyperlinks panel: the new link's text and New, then the document's hyperlinks from
// "hyperlink.list", each going to its source or deleted.

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

constexpr float k_url_width = 170.0f;

// Needs a real selection: a bare caret, where anchor equals focus, does not count as text, so then
// only a selected item enables New. Without an active document the answer is false.
bool can_link(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  if (!state) return false;
  const auto& text = state->selection.text;
  return (text && text->anchor != text->focus) || !state->selection.items.empty();
}

}  // namespace

void hyperlinks(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1. The text survives frames and stays after a link was made.
  const ui::MemoryId key = ui::MemoryId::of("new_hyperlink_url");
  // `text` is a local that ends with the frame, so it is read from memory before the field edits
  // it and written back straight after. The literal is only the starting value while nothing is
  // stored.
  std::string text = ctx.memory().temporary_or(key, std::string("https://"));
  (void)text_field(ctx, key, text, app.tr(TR_NOOP("Hyperlink URL")), k_url_width);
  ctx.memory().set_temporary(key, text);
  const std::string caption = app.tr(TR_NOOP("New"));
  // New shares the field's row only when the width left exceeds the field, the caption and 24
  // pixels of slack. A caption 30 wide needs more than 224; in a narrower panel the button falls
  // to the next line.
  if (ImGui::GetContentRegionAvail().x > k_url_width + ImGui::CalcTextSize(caption.c_str()).x + 24.0f) ImGui::SameLine();
  const bool enabled = can_link(app);
  // Clicks are only noted while drawing and run after the last row, so no command runs while the
  // list is still being read. One slot means a later click in the pass replaces an earlier one.
  std::optional<std::pair<std::string, Json>> run;
  if (small_button(ctx, caption, enabled)) run = {"hyperlink.create", new_link(text)};
  if (enabled && ImGui::IsItemHovered())
    rtl::tooltip(area.context, app.tr(TR_NOOP("Hyperlink from the selected text or frames")));
  // 2.
  ImGui::Separator();
  // 3.
  const std::shared_ptr<const Json> kept = kept_list(app, ctx, "hyperlink.list");
  // A reference into the JSON that `kept` owns, so the pointer must stay in scope until the rows
  // are drawn.
  const Json& list = *kept;
  if (list.empty()) {
    hint(ctx, app.tr(TR_NOOP("No hyperlinks. Select text or a frame, type a URL and click New.")));
  } else {
    // 4. Rows of one height, so those outside the scrolled view are skipped.
    const std::array<std::string, 1> row_buttons{app.tr(TR_NOOP("Delete"))};
    const std::string page_word = app.tr(TR_NOOP("Page"));
    ImGuiListClipper clipper;
    // The clipper works out positions from this step alone: a frame 20 high with 4 of spacing
    // makes 24 per row. If the rows took another height, the scroll range and the choice of
    // visible rows would be off.
    clipper.Begin(int(list.size()), ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const Json& link = list[std::size_t(i)];
        const std::string hover = link_hover(rows::member_or_null(link, "dest"), page_word);
        const RowClick click = item_row(ctx, std::size_t(i), rows::text_of(link, "name"), hover, row_buttons);
        const Json id = rows::member_or_null(link, "id");
        if (click.name) run = {"hyperlink.goToSource", Json{{"id", id}}};
        if (click.button) run = {"hyperlink.delete", Json{{"id", id}}};
      }
    clipper.End();
  }
  if (!run) return;
  const bool creating = run->first == "hyperlink.create";
  auto ran = app.run(run->first, std::move(run->second));
  // Only a failed creation is reported here; a failed jump or deletion adds no status message at
  // this point.
  if (!ran && creating) app.status_error(TR_NOOP("Hyperlinks"), ran.error());
}

}  // namespace vt::app_ui::panels::interactive
