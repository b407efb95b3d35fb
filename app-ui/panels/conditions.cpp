/*
 * Draws the list of conditions with an eye, a tick and a context menu per row, and turns clicks
 * into commands. The panel's show function copies the conditions and the selection's state, lets
 * each row note what was asked, and runs the rows' commands after the list is drawn. Applying a
 * condition travels in Row and its failure is shown in the status line; visibility, deletion and
 * removal share one slot in which a later request replaces an earlier one. The name being typed
 * for a new condition is kept in the context's temporary memory between frames.
 */
#include "app-ui/panels/conditions.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/condition.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::conditions {
namespace {

using Json = base::json::Value;

ui::MemoryId new_name_key() { return ui::MemoryId::of("new_condition_name"); }

// One instance is shared by all rows of a frame, so it holds the request of the last row that was
// clicked.
struct Row {
  std::optional<Json> command;  // what the row's controls asked
  bool reported = false;         // a failure reads "Conditional Text: …"
  bool needs_selection = false;  // a name clicked without selected text
};

// At alpha 255 a premultiplied colour equals the straight one, so the bytes can be passed on
// without scaling.
ui::Premul opaque(const std::array<std::uint8_t, 3>& c) { return {c[0], c[1], c[2], 255}; }

// Runs no command itself. Clicks on the name go to out, the eye and the menu go to run, and show
// acts on both once the rows are done.
void condition_row(AppCore& app, ui::Context& ctx, const doc::Condition& c, bool applied, bool has_text,
                   const std::vector<std::string>& names, Row& out, std::optional<std::pair<std::string, Json>>& run) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float x = at.x, y = at.y, r = at.x + ImGui::GetContentRegionAvail().x;
  // Reserves the row in ImGui's layout. The eye, the box and the name are then placed by absolute
  // coordinates from the corner read before this call.
  ImGui::Dummy({r - x, k_row_height});
  // Puts the condition's name on the ID stack, so the fixed IDs for the eye, the name and the menu
  // differ from row to row. It relies on condition names being distinct.
  const ui::scope::Id scoped{c.name.c_str()};
  // The eye box.
  const ui::Rect eye_rect{{x + 2, y + 3}, {x + 18, y + 19}};
  const std::string eye_tip = app.tr(TR_NOOP("Show / hide text with this condition"));
  const ui::Response eye = ui::interact(ctx, ImGui::GetID("cond_eye"), eye_rect, ui::Sense{.click = true, .focusable = true});
  ui::access::publish(ctx, {.id = eye.id, .role = ui::access::Role::check_box, .label = eye_tip, .selected = c.visible,
                            .description = c.name});
  if (eye.hovered) rtl::tooltip(ctx, eye_tip);
  // Asks for the opposite of the visibility in the copied list, as it stood when the frame began.
  if (eye.clicked || eye.activated) run = {"condition.options", Json{{"name", c.name}, {"visible", !c.visible}}};
  // The name area.
  const ui::Rect name_rect{{x + 42, y}, {r - 24, y + k_row_height}};
  const ui::Response name = ui::interact(ctx, ImGui::GetID("cond_name"), name_rect, ui::Sense{.click = true, .focusable = true});
  ui::access::publish(ctx, {.id = name.id, .role = ui::access::Role::button, .label = c.name, .selected = applied});
  if (name.clicked || name.activated) {
    // Without selected text there is nothing to apply to. The click is only noted here, and show
    // tells the user to select text.
    if (!has_text)
      out.needs_selection = true;
    else {
      out.command = toggle(c.name, names);
      out.reported = true;
    }
  }
  properties::paint_here(ctx, [&](ui::Painter& p) {
    if (c.visible) icons::paint(p, eye_rect, "eye", t.text_muted);
    const ui::Rect box{{x + 24, y + 5}, {x + 36, y + 17}};
    p.stroke_rect(box, 1.0f, t.text_muted, ui::StrokeAlign::inside);
    if (applied) {
      const float cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2;
      const std::array<ui::Vec2, 3> tick{{{box.min.x + 2, cy}, {cx, box.max.y - 3}, {box.max.x - 2, box.min.y + 3}}};
      p.polyline(tick, 1.5f, t.text_strong);
    }
    // The hover fill comes before the name is drawn; painted later, it would cover the text.
    if (name.hovered) p.fill_rect(name_rect, t.hover_bg);
    const ui::Vec2 size = p.measure_text(12.5f, rtl::Shown(ctx, c.name).view());
    p.text({x + 46, y + (k_row_height - size.y) / 2}, 12.5f, t.text, rtl::Shown(ctx, c.name).view());
    p.fill_rect({{r - 20, y + 5}, {r - 6, y + 17}}, opaque(c.color));
  });
  // The context menu.
  const ImGuiID popup = ImGui::GetID("cond_menu");
  if (name.clicked_by[1]) {
    ImGui::OpenPopupEx(popup);
    // The position applies to the next window begun, so this must stay directly ahead of the
    // BeginPopupEx call.
    ImGui::SetNextWindowPos(ImGui::GetMousePos());
  }
  // EndPopup may be called only when this returns true, so it sits inside the block. The popup ID
  // was made under the row's ID scope, which gives each condition a menu of its own.
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    const std::string label = app.tr(TR_NOOP("Delete Condition"));
    const bool chosen = ImGui::Selectable(rtl::Shown(ctx, label).c_str());
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = label});
    if (chosen) {
      run = {"condition.delete", Json{{"name", c.name}}};
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void new_condition(AppCore& app, ui::Context& ctx) {
  std::string name = ctx.memory().temporary_or(new_name_key(), std::string());
  (void)rows::named_text(ctx, "##new_condition_name", name, app.tr(TR_NOOP("New condition name")), 150.0f);
  ImGui::SameLine();
  const std::array<rows::RowButton, 1> row{{{app.tr(TR_NOOP("New"))}}};
  if (rows::buttons(ctx, row, i18n::is_rtl(app.state.language))) {
    // A name made only of white space trims to nothing, and the click then runs no command. The
    // field keeps its text.
    const std::string trimmed(doc::trim_white_space(name));
    if (!trimmed.empty()) {
      auto ran = app.run("condition.new", Json{{"name", trimmed}});
      // The field is emptied on success alone. After a failure the typed name stays, so the user
      // can correct it instead of typing it again.
      if (ran)
        name.clear();
      else
        app.status_error(TR_NOOP("Conditional Text"), ran.error());
    }
  }
  // The text field edited a local copy, so it is stored on each frame, changed or not. Without
  // this the typing would be lost on the next frame.
  ctx.memory().set_temporary(new_name_key(), std::move(name));
}

}  // namespace

std::vector<std::string> applied_names(const Json& attrs) {
  std::vector<std::string> out;
  // Each level's type is checked before the next is looked up, so null or malformed attributes
  // give an empty list. Order and duplicates are kept as they come.
  if (!attrs.is_object()) return out;
  const auto chars = attrs.find("chars");
  if (chars == attrs.end() || !chars->is_object()) return out;
  const auto names = chars->find("conditions");
  if (names == chars->end() || !names->is_array()) return out;
  for (const Json& n : *names)
    if (n.is_string()) out.push_back(n.get<std::string>());
  return out;
}

Json toggle(std::string_view name, const std::vector<std::string>& applied) {
  // The names are compared exactly, including case. With "Draft" applied, a click on "Draft" asks
  // for on = false, and a click on "draft" asks for on = true.
  const bool carried = std::find(applied.begin(), applied.end(), name) != applied.end();
  return Json{{"name", std::string(name)}, {"on", !carried}};
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1. A copy: a command run below replaces the document.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  const std::vector<doc::Condition> list = state->doc->conditions;
  // Kept as a plain bool because the New button can run a command before this is read again
  // further down, and state may no longer describe the document by then.
  const bool has_text = state->selection.text.has_value();
  // Asked once per frame for all rows. If the query gives nothing, no row is ticked and the remove
  // button stays hidden.
  const std::optional<Json> attrs = query(app, ctx, "type.selectionAttrs", Json::object());
  const std::vector<std::string> names = attrs ? applied_names(*attrs) : std::vector<std::string>{};
  // 2.
  if (list.empty()) rows::hint(ctx, app.tr(TR_NOOP("No conditions. Create one, then select text and click it to apply.")));
  // 3.
  Row row;
  std::optional<std::pair<std::string, Json>> run;
  for (const doc::Condition& c : list) {
    const bool applied = std::find(names.begin(), names.end(), c.name) != names.end();
    condition_row(app, ctx, c, applied, has_text, names, row, run);
  }
  // 4.
  ImGui::Dummy({0.0f, 6.0f});
  // 5.
  new_condition(app, ctx);
  // 6.
  if (has_text && !names.empty()) {
    // Offered only when the selection carries at least one condition. The request names no
    // condition, a null name with "only" set, in contrast to the toggles above, which name one.
    const std::array<rows::RowButton, 1> remove{{{app.tr(TR_NOOP("Remove Conditions from Selection"))}}};
    if (rows::buttons(ctx, remove, i18n::is_rtl(app.state.language)))
      run = {"condition.apply", Json{{"name", nullptr}, {"only", true}}};
  }
  if (row.needs_selection) app.status(app.tr(TR_NOOP("Select text to apply a condition")));
  // The toggle runs before the other request. A click on a name is the one whose error reaches the
  // status line here; the result of the command after it is dropped.
  if (row.command) {
    auto ran = app.run("condition.apply", std::move(*row.command));
    if (!ran) app.status_error(TR_NOOP("Conditional Text"), ran.error());
  }
  if (run) (void)app.run(run->first, std::move(run->second));
}

void add_body(dock::BodyTable& bodies) { bodies.set("conditions", show); }

}  // namespace vt::app_ui::panels::conditions
