/*
 * Draws a checkbox, a scrolling list of change rows and two buttons for the whole list, and turns
 * clicks into named commands with JSON arguments. track_changes gets the list through kept_list
 * and hands the visible entries to change_row, which draws one row and returns the command it asks
 * for, if there is one. The command waits until the panel is drawn, and at most one is run. The
 * checkbox differs: its command runs at once and ends the panel's frame before the list is
 * fetched.
 */
#include "app-ui/panels/interactive/track_changes.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;
using rows::member_or_null;
using rows::text_of;

constexpr float k_label_size = 11.0f;



/// One change's row: its label, then Accept and Reject from the right edge. The command it asks.
std::optional<std::pair<std::string, Json>> change_row(AppCore& app, ui::Context& ctx, const Json& change,
                                                       std::size_t index) {
  // Rows use the same widget names, so the index in the id scope keeps their ids apart.
  const ui::scope::Id scoped{int(index)};
  const theme::Tokens t = theme::Tokens::get(ctx);
  // A kind other than "deleted" is labelled as added.
  const bool deleted = text_of(change, "kind") == "deleted";
  std::string label(app.tr(deleted ? TR_NOOP("Deleted") : TR_NOOP("Added")));
  label += " \u201c" + change_excerpt(text_of(change, "text")) + "\u201d";
  const std::string accept = app.tr(TR_NOOP("Accept")), reject = app.tr(TR_NOOP("Reject"));
  // Measured from the translated captions, so the buttons fit the language; the same widths place
  // the buttons and limit the label.
  const float w_accept = ImGui::CalcTextSize(accept.c_str()).x + 14.0f;
  const float w_reject = ImGui::CalcTextSize(reject.c_str()).x + 14.0f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float right = at.x + ImGui::GetContentRegionAvail().x;
  // The 8 is 4 between the buttons and 4 before Accept. With a row from 0 to 200, Accept 50 wide
  // and Reject 48, the label ends at 94, Accept starts at 98 and Reject at 152. In a very narrow
  // panel the label keeps a width of 1.
  const float label_right = std::max(at.x + 1.0f, right - w_accept - w_reject - 8.0f);
  ImGui::Dummy({right - at.x, k_change_row});
  const ui::Rect label_rect{{at.x, at.y}, {label_right, at.y + k_change_row}};
  const ui::Response shown =
      ui::interact(ctx, ImGui::GetID("change_label"), label_rect, ui::Sense{.click = true, .focusable = true});
  ui::access::publish(ctx, {.id = shown.id, .role = ui::access::Role::link, .label = label});
  if (shown.hovered) rtl::tooltip(ctx, app.tr(TR_NOOP("Show in the text")));
  properties::paint_here(ctx, [&](ui::Painter& p) {
    // Without the clip a long label would run on under the buttons.
    p.push_clip(label_rect);
    if (shown.hovered) p.fill_rect(label_rect, t.hover_bg);
    const ui::Vec2 size = p.measure_text(k_label_size, rtl::Shown(ctx, label).view());
    const float y = at.y + (k_change_row - size.y) / 2;
    p.text({at.x + 2, y}, k_label_size, t.text, rtl::Shown(ctx, label).view());
    // The strike has the width of the measured text and lies inside the clip, so it is cut where
    // the label is cut.
    if (deleted) p.line({at.x + 2, y + size.y / 2}, {at.x + 2 + size.x, y + size.y / 2}, 1.0f, t.text);
    p.pop_clip();
  });
  // Accept and Reject name a change by its story and start; the end is needed just for selecting
  // its text.
  const Json story = member_or_null(change, "story"), start = member_or_null(change, "start");
  std::optional<std::pair<std::string, Json>> out;
  if (shown.clicked || shown.activated)
    out = {"text.select", Json{{"story", story}, {"anchor", start}, {"focus", member_or_null(change, "end")}}};
  // "Reject" outermost, "Accept" before it.
  const std::array<std::pair<float, const std::string*>, 2> buttons{{{right - w_reject, &reject},
                                                                     {right - w_reject - 4.0f - w_accept, &accept}}};
  // The captions are translated text, so the address of the caption, not its wording, tells which
  // button this is.
  for (const auto& [x, caption] : buttons) {
    ImGui::SetCursorScreenPos({x, at.y + 1.0f});
    const ui::Response r = widgets::outline_button(ctx, *caption, caption == &reject ? w_reject : w_accept);
    ui::rects::record(ctx, r.id, r.rect);
    if (r.clicked)
      out = {caption == &reject ? "changes.reject" : "changes.accept", Json{{"story", story}, {"start", start}}};
  }
  // Placing the buttons moved the cursor. The next row must start exactly one row height plus
  // spacing below this one, the step the list clipper is given, or rows would drift from where the
  // clipper expects them.
  ImGui::SetCursorScreenPos({at.x, at.y + k_change_row + ImGui::GetStyle().ItemSpacing.y});
  return out;
}

}  // namespace

std::string change_excerpt(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  // The limit counts decoded characters, not bytes, so a multi-byte character is not cut in half.
  // "a\nb" counts as three and reads "a¶b". Nothing marks a text that was cut.
  for (std::size_t n = 0; n < k_change_chars && pos < text.size(); ++n) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    if (d.code_point == U'\n')
      out += "\u00b6";
    else
      out.append(text.substr(pos, d.length));
    pos += d.length;
  }
  return out;
}

void track_changes(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // 1.
  bool tracking = state->doc->settings.track_changes;
  const ui::Response box = widgets::checkbox(ctx, app.tr(TR_NOOP("Track Changes in All Stories")), tracking);
  ui::rects::record(ctx, box.id, box.rect);
  if (box.changed) {
    (void)app.run("changes.track", Json{{"on", tracking}});
    return;
  }
  // 2. Every edit of a tracked story moves the changes, and every edit raises the revision.
  const std::shared_ptr<const Json> got = kept_list(app, ctx, "changes.list");
  const bool any = !got->empty();
  // 3.
  ImGui::Separator();
  // 4.
  if (!any) {
    rows::hint(ctx, app.tr(TR_NOOP("No changes.")));
    return;
  }
  // 5. Rows of one height, so the rows outside the scrolled view are skipped.
  const Json& list = *got;
  const float step = k_change_row + ImGui::GetStyle().ItemSpacing.y;
  // With a spacing of 4 a step is 26, so 3 changes make the area 78 tall and 10 reach the limit of
  // 260; from there on the list scrolls.
  const float height = std::min(k_list_height, step * float(list.size()));
  // Kept until the drawing is done, because a command may change the very changes being listed. A
  // later click in the same frame replaces an earlier one.
  std::optional<std::pair<std::string, Json>> run;
  if (ImGui::BeginChild("changes_list", {0.0f, height}, false)) {
    ImGuiListClipper clipper;
    clipper.Begin(int(list.size()), step);
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const Json& change = list[std::size_t(i)];
        // An entry that is no object still takes a full row, which keeps the rows after it at the
        // clipper's positions.
        if (!change.is_object()) {
          ImGui::Dummy({0.0f, k_change_row});
          continue;
        }
        if (auto asked = change_row(app, ctx, change, std::size_t(i))) run = std::move(asked);
      }
    clipper.End();
  }
  // ImGui wants EndChild even when BeginChild answered false, so it stands outside the if.
  ImGui::EndChild();
  // 6.
  ImGui::Separator();
  // The order matters: index 0 of the clicked button is read below as accepting, the other as
  // rejecting.
  const std::array<rows::RowButton, 2> all{{{app.tr(TR_NOOP("Accept All"))}, {app.tr(TR_NOOP("Reject All"))}}};
  if (const auto clicked = rows::buttons(ctx, all, i18n::is_rtl(app.state.language)))
    run = {*clicked == 0 ? "changes.acceptAll" : "changes.rejectAll", Json::object()};
  if (run) (void)app.run(run->first, std::move(run->second));
}

void add_track_changes_body(dock::BodyTable& bodies) { bodies.set("trackChanges", track_changes); }

}  // namespace vt::app_ui::panels::interactive
