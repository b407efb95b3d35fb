/*
 * Draws a docked panel from top to bottom and turns clicks into named commands run on the app. In
 * bits, selectable and right_buttons draw with ImGui and then record where each control landed, so
 * it can be found by id afterwards. show draws the conveyor and the file buttons before it looks
 * at the listing, so both stay usable when the listing fails or is empty. A click on a listed row
 * is only noted while the rows are drawn, and its command runs after the loop.
 */
#include "app-ui/panels/library.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/library_bits.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::library {

using Json = base::json::Value;

// [SECTION] Row pieces

namespace bits {

// Muted text goes through the shared hint; the other two tones differ only in the colour taken
// from the theme tokens.
void label(ui::Context& ctx, std::string_view text, float size, Tone tone) {
  if (tone == Tone::muted) {
    rows::hint(ctx, text, size);
    return;
  }
  const theme::Tokens t = theme::Tokens::get(ctx);
  (void)rows::coloured_label(ctx, text, tone == Tone::strong ? t.text_strong : t.text, size);
}

Picked selectable(ui::Context& ctx, std::string_view id, std::string_view text, bool selected,
                  std::string_view tip, float width) {
  const ui::scope::Id scoped{std::string(id).c_str()};
  // The text's own id would repeat for two rows of one name; the scope tells them apart.
  const std::string shown = std::string(text) + "##sel";
  Picked out;
  out.clicked = ImGui::Selectable(rtl::Shown(ctx, shown).c_str(), selected,
                                  ImGuiSelectableFlags_AllowDoubleClick, {width, 0.0f});
  // Set only together with clicked, so a caller that treats the two differently must test
  // double_clicked first.
  out.double_clicked = out.clicked && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0);
  if (!tip.empty() && ImGui::IsItemHovered()) rtl::tooltip(ctx, tip);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  // The node carries the plain text, without the "##sel" suffix, under the same id as the
  // rectangle recorded above.
  ui::access::Node node{ImGui::GetItemID(), ui::access::Role::button, std::string(text)};
  node.selected = selected;
  if (!tip.empty()) node.description = std::string(tip);
  ui::access::publish(ctx, std::move(node));
  return out;
}

// Walks one edge inwards by each button's width plus the gap. On a line from 0 to 200 with labels
// 40 and 30 wide, the buttons are 54 and 44 wide and start at 146 and 98; mirrored, they start at
// 0 and 58.
std::optional<std::size_t> right_buttons(ui::Context& ctx, std::span<const rows::RowButton> row,
                                         std::string_view shown, bool mirrored) {
  constexpr float pad = 14.0f, gap = 4.0f;
  // Measured before SameLine, while the cursor is still at the start of the next line, so the span
  // is the full row and not just what follows the label.
  float left = ImGui::GetCursorScreenPos().x;
  float right = left + ImGui::GetContentRegionAvail().x;
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const float w = ImGui::CalcTextSize(row[i].label.c_str()).x + pad;
    float x = left;
    if (mirrored) {
      left += w + gap;
    } else {
      right -= w;
      x = right;
      right -= gap;
    }
    // SameLine brings the cursor back to the row's line; only x is then replaced, which keeps the
    // buttons level with the label.
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({x, ImGui::GetCursorScreenPos().y});
    const ui::scope::Disabled off(!row[i].enabled);
    const ui::Response r = widgets::outline_button(ctx, row[i].label, w);
    ui::rects::record(ctx, r.id, r.rect);
    // The button's position is appended to the caller's prefix: Place on the first library row
    // becomes "library:item:0:1".
    if (!shown.empty()) control::add_shown_field(ctx, fmt::format("{}:{}", shown, i), r.rect);
    if (r.clicked && row[i].enabled) clicked = i;
  }
  return clicked;
}

}  // namespace bits

// [SECTION] Reporting

void report(AppCore& app, std::string_view context, const std::expected<Json, std::string>& result) {
  if (!result) report_err(app, context, result.error());
}

void report_err(AppCore& app, std::string_view context, const std::string& error) {
  app.status_error(context, error);
}

// [SECTION] The Library panel

namespace {

// Decides whether Add Selection is enabled. No active document counts as no selection.
bool has_selection(const AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  return state && !state->selection.items.empty();
}

void conveyor(AppCore& app, ui::Context& ctx) {
  // A copy: "conveyor.clear" below empties the list.
  const auto entries = app.session.conveyor;
  bits::label(ctx, fmt::format("{} ({})", app.tr(TR_NOOP("Conveyor")), entries.size()));
  if (entries.empty()) {
    bits::label(ctx,
                app.tr(TR_NOOP(
                    "Collect objects with the Content Collector (B); place them with the Content Placer.")),
                10.5f, bits::Tone::muted);
    return;
  }
  // The separator goes in only once there is text before it, so A and B join as "A, B" with
  // nothing leading or trailing.
  std::string names;
  for (const auto& [name, data] : entries) names += (names.empty() ? "" : ", ") + name;
  bits::label(ctx, names, 10.5f);
  const std::array<rows::RowButton, 1> clear{{{app.tr(TR_NOOP("Clear"))}}};
  if (rows::buttons(ctx, clear, i18n::is_rtl(app.state.language), "library:conveyor"))
    (void)app.run("conveyor.clear", Json::object());
}

void open_buttons(AppCore& app, ui::Context& ctx) {
  const std::array<rows::RowButton, 2> row{{{app.tr(TR_NOOP("New Library…"))}, {app.tr(TR_NOOP("Open…"))}}};
  // An empty optional equals neither 0 nor 1, so a frame without a click passes both branches
  // below.
  const std::optional<std::size_t> clicked = rows::buttons(ctx, row, i18n::is_rtl(app.state.language), "library:open");
  if (clicked == 0) {
    // The runner puts "library.new"'s own error in the status line.
    report(app, TR_NOOP("Library"),
           app.ask_save("Library.vtlib", true, [](AppCore& a, const std::string& path) {
             (void)a.run("library.new", Json{{"path", path}});
             return std::expected<Json, std::string>(Json(nullptr));
           }));
  } else if (clicked == 1) {
    // The callback can run frames later, so it captures nothing from this frame and works on the
    // AppCore it is handed. It reports a failed "library.open" itself and then answers with
    // success.
    app.ask_open("library", true, [](AppCore& a, const std::string& path) {
      if (auto ran = a.run("library.open", Json{{"path", path}}); !ran)
        report_err(a, TR_NOOP("Library"), ran.error());
      return std::expected<Json, std::string>(Json(nullptr));
    });
  }
}

}  // namespace

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1, 2.
  conveyor(app, ctx);
  // 3.
  ImGui::Separator();
  // 4.
  open_buttons(app, ctx);
  // 5. Asked every frame: the library is a file, not part of any document's revision.
  const engine::CmdResult listed = app.session.execute("library.list", Json::object());
  // Any error from the listing is taken to mean that no library is open.
  if (!listed) {
    bits::label(ctx, app.tr(TR_NOOP("No library open.")), 11.0f, bits::Tone::muted);
    return;
  }
  // 6.
  const std::array<rows::RowButton, 1> add{{{app.tr(TR_NOOP("Add Selection")), has_selection(app)}}};
  if (rows::buttons(ctx, add, i18n::is_rtl(app.state.language), "library:add"))
    if (auto ran = app.run("library.add", Json::object()); !ran)
      app.status_error(TR_NOOP("Library"), ran.error());
  // 7.
  ImGui::Separator();
  // 8.
  if (!listed->is_array() || listed->empty()) {
    bits::label(ctx, app.tr(TR_NOOP("The library is empty. Select objects and Add Selection.")), 11.0f,
                bits::Tone::muted);
    return;
  }
  // Holds at most one command per frame. Running it inside the loop would change the library while
  // the remaining rows are still drawn from the list fetched before.
  std::optional<std::pair<std::string, Json>> run;
  for (std::size_t i = 0; i < listed->size(); ++i) {
    const Json& item = (*listed)[i];
    // Every row has the same two button labels, and names may repeat; the row number keeps their
    // ids apart.
    const ui::scope::Id scoped{int(i)};
    ImGui::AlignTextToFramePadding();
    // An entry that is not an object still gets a row: its name is looked up in an empty object,
    // and its command would carry a null index.
    bits::label(ctx, rows::text_of(item.is_object() ? item : Json::object(), "name"));
    const std::array<rows::RowButton, 2> row{{{app.tr(TR_NOOP("Delete"))}, {app.tr(TR_NOOP("Place"))}}};
    const std::optional<std::size_t> clicked = bits::right_buttons(ctx, row, fmt::format("library:item:{}", i));
    if (!clicked) continue;
    // The index goes back exactly as it came, whatever its type.
    const Json index = item.is_object() ? rows::member_or_null(item, "index") : Json();
    // Position 0 is Delete and 1 is Place, following the order of the row array, so reordering the
    // labels means changing this test too.
    run = {*clicked == 0 ? "library.remove" : "library.place", Json{{"index", index}}};
  }
  if (!run) return;
  const bool placing = run->first == "library.place";
  auto ran = app.run(run->first, std::move(run->second));
  if (!ran && placing) app.status_error(TR_NOOP("Library"), ran.error());
}

void add_body(dock::BodyTable& bodies) {
  bodies.set("library", show);
  bodies.set("book", book);
  bodies.set("scripts", scripts);
}

}  // namespace vt::app_ui::panels::library
