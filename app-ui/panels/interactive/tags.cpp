// The Tags panel: the document's tags with their colours, tagging and untagging the selection,
// the tag markers, the tagged structure (kept per revision, only the rows in view drawn), the DTD
// and its problems, and XML export and import.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/interactive/layout_rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/white_space.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

constexpr float k_name_width = 140.0f;
constexpr float k_square = 12.0f;

// Accepts exactly three numbers; anything else gives none, and the row then has no square.
// Fractions are cut and values clamped, so 300, 127.9 and -5 become 255, 127 and 0, drawn opaque.
std::optional<ImU32> tag_colour(const Json& tag) {
  if (!tag.is_object() || !tag.contains("color")) return std::nullopt;
  const Json& c = tag["color"];
  if (!c.is_array() || c.size() != 3) return std::nullopt;
  int rgb[3];
  for (std::size_t i = 0; i < 3; ++i) {
    if (!c[i].is_number()) return std::nullopt;
    rgb[i] = std::clamp(int(c[i].get<double>()), 0, 255);
  }
  return IM_COL32(rgb[0], rgb[1], rgb[2], 255);
}

/// One tag: its square, its name as a frameless button and Delete at the row's right end.
RowClick tag_row(AppCore& app, ui::Context& ctx, std::size_t index, const Json& tag, bool enabled) {
  // Rows are told apart by position, so tags with equal names still get separate ids.
  const ui::scope::Id scoped{int(index)};
  RowClick out;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight(), right = at.x + ImGui::GetContentRegionAvail().x;
  if (const auto colour = tag_colour(tag)) {
    const ImVec2 lo{at.x, at.y + (height - k_square) / 2.0f};
    ImGui::GetWindowDrawList()->AddRectFilled(lo, {lo.x + k_square, lo.y + k_square}, *colour, 2.0f);
  }
  const std::string name = rows::text_of(tag, "name");
  const std::string del = app.tr(TR_NOOP("Delete"));
  // This reserves 6 more than the padding small_button adds. A caption 40 wide reserves 60 while
  // the button takes 54, so it ends 6 short of the row's right edge.
  const float del_w = ImGui::CalcTextSize(del.c_str()).x + 20.0f;
  // The name starts at the same place with or without a square, which keeps the names in one
  // column.
  ImGui::SetCursorScreenPos({at.x + k_square + 6.0f, at.y});
  // In a row 300 wide with 60 reserved for Delete, the name starts at 18 and gets 300 - 60 - 8 -
  // 18 = 214, ending 8 before the button.
  const float name_w = std::max(1.0f, right - del_w - 8.0f - ImGui::GetCursorScreenPos().x);
  {
    // The scope closes before Delete is drawn, so a tag can be deleted even when there is nothing
    // to apply it to.
    const ui::scope::Disabled off(!enabled);
    // The name is drawn, never passed as a widget label: "##" or "%" in it stay text.
    out.name = ImGui::Selectable("##tag", false, ImGuiSelectableFlags_AllowItemOverlap, {name_w, height}) && enabled;
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ui::rects::record(ctx, ImGui::GetItemID(), {{lo.x, lo.y}, {hi.x, hi.y}});
    publish_shown(ctx, fmt::format("tag:{}", name));
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = name, .enabled = enabled});
    if (enabled && ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr(TR_NOOP("Tag the selection")));
    paint_text(ctx, {{lo.x + 2.0f, lo.y}, {hi.x, hi.y}}, name, false);
  }
  ImGui::SetCursorScreenPos({right - del_w, at.y});
  // The row has one button, so the index is 0 and the caller tests only whether it is set.
  if (small_button(ctx, del)) out.button = 0;
  ImGui::SetCursorScreenPos({at.x, at.y + height});
  ImGui::Dummy({0.0f, 0.0f});
  return out;
}

/// Steps 6 and 7: the root and only the rows of elements in view, each cut to what it shows.
std::optional<Json> structure_rows(ui::Context& ctx, const Json* structure) {
  // A null pointer is accepted and treated like a result that is not an object: the root line is
  // still drawn, under the name "Root".
  const bool ok = structure && structure->is_object();
  const std::string root = ok && structure->contains("root") && (*structure)["root"].is_string()
                               ? (*structure)["root"].get<std::string>()
                               : std::string("Root");
  hint(ctx, root);
  if (!ok || !structure->contains("elements") || !(*structure)["elements"].is_array()) return std::nullopt;
  const Json& elements = (*structure)["elements"];
  std::optional<Json> picked;
  ImGuiListClipper clipper;
  // The clipper works out the visible range from this height alone, so it must equal the step of a
  // row: the Selectable's frame height plus the item spacing. With 24 + 4 = 28, a view 280 high
  // formats about ten rows, however long the list is.
  clipper.Begin(int(elements.size()), ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const Json& e = elements[std::size_t(i)];
      // The views borrow from the structure's own strings, so the caller must keep that value
      // alive for the whole call. An element without a tag or text still takes its row, which
      // keeps the count given to the clipper right.
      const std::string_view tag = e.is_object() && e.contains("tag") && e["tag"].is_string()
                                       ? std::string_view(e["tag"].get_ref<const std::string&>()) : std::string_view();
      const std::string_view text = e.is_object() && e.contains("text") && e["text"].is_string()
                                        ? std::string_view(e["text"].get_ref<const std::string&>()) : std::string_view();
      const std::string shown = fmt::format("  <{}> {}", tag, structure_cut(text));
      const ui::scope::Id id{i};
      // Taken before the item, since the text is painted from the row's start and not from the
      // edge of the Selectable's box.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float height = ImGui::GetFrameHeight();
      if (ImGui::Selectable("##element", false, 0, {ImGui::GetContentRegionAvail().x, height}) && e.is_object() &&
          e.contains("id"))
        picked = e["id"];
      const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
      ui::rects::record(ctx, ImGui::GetItemID(), {{lo.x, lo.y}, {hi.x, hi.y}});
      ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::link, .label = shown});
      paint_text(ctx, {{at.x, at.y}, {hi.x, hi.y}}, shown, false);
    }
  // Leaves the cursor below the full height of the list, so what follows is not drawn over rows
  // that were skipped.
  clipper.End();
  return picked;
}

using Problems = std::optional<std::vector<std::string>>;

// Always returns a value, because none means to the panel that there is no validation to show. A
// problem with path "a/b" and message "not allowed" becomes "a/b: not allowed".
Problems problems_of(const Json& result) {
  if (!result.is_object() || !result.contains("problems") || !result["problems"].is_array()) return std::vector<std::string>{};
  std::vector<std::string> out;
  for (const Json& p : result["problems"]) out.push_back(fmt::format("{}: {}", rows::text_of(p, "path"), rows::text_of(p, "message")));
  return out;
}

}  // namespace

// Most actions are queued in `runs` and carried out at the end, so deleting a tag or changing the
// selection does not alter the document halfway through drawing it. Creating a tag runs at once
// because its outcome decides whether the typed name is cleared, and validating because its result
// is shown further down in the same frame.
void tags(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const std::shared_ptr<const Json> info = panels::kept_query(app, ctx, "xml.tags", Json::object());
  if (!info || !info->is_object()) return;
  const engine::DocState* state = app.session.active();
  if (!state) return;
  const bool objects = !state->selection.items.empty();
  // A caret, whose anchor equals its focus, does not count as a range.
  const bool range = state->selection.text && state->selection.text->anchor != state->selection.text->focus;
  const TagButtons buttons = tag_buttons(objects, range);
  const bool dtd = flag_of(*info, "dtd");
  // Command names are held as plain pointers, so their text must last until the closing loop;
  // `buttons` is a local of this function for that reason too.
  std::vector<std::pair<const char*, Json>> runs;
  // 1.
  const ui::MemoryId name_key = ui::MemoryId::of("new_tag_name");
  // The typed name lives in the context's memory between frames: it is read here, edited by the
  // field and written back after the New button has been handled.
  std::string name = ctx.memory().temporary_or(name_key, std::string());
  (void)text_field(ctx, name_key, name, app.tr(TR_NOOP("New tag")), k_name_width);
  // The placeholder is painted over the empty field using the last item's rectangle, so this must
  // come before the next widget.
  if (name.empty()) {
    const ImVec2 lo = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText({lo.x + 4.0f, lo.y + 3.0f}, ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                        app.tr(TR_NOOP("New tag")).c_str());
  }
  ImGui::SameLine();
  if (small_button(ctx, app.tr(TR_NOOP("New")))) {
    // " Intro " creates "Intro", and a name of white space alone runs nothing.
    const std::string trimmed(doc::trim_white_space(name));
    if (!trimmed.empty()) {
      auto made = app.run("xml.newTag", Json{{"name", trimmed}});
      // Cleared only on success, so a refused name stays in the field to be corrected.
      if (made) name.clear();
      else app.status_error(TR_NOOP("Tags"), made.error());
    }
  }
  ctx.memory().set_temporary(name_key, name);
  // 2.
  if (info->contains("tags") && (*info)["tags"].is_array()) {
    const Json& list = (*info)["tags"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const RowClick click = tag_row(app, ctx, i, list[i], buttons.enabled);
      const std::string tag = rows::text_of(list[i], "name");
      // The same command later serves Untag Selection, which passes a null tag in place of a name.
      if (click.name) runs.emplace_back(buttons.command.data(), Json{{"tag", tag}});
      if (click.button) runs.emplace_back("xml.deleteTag", Json{{"name", tag}});
    }
  }
  // 3.
  if (buttons.enabled && small_button(ctx, app.tr(TR_NOOP("Untag Selection"))))
    runs.emplace_back(buttons.command.data(), Json{{"tag", nullptr}});
  // 4.
  bool markers = app.state.tag_markers;
  // `markers` is a copy: the box flips the copy and the command carries the new value to the
  // application's state.
  if (check_box(ctx, app.tr(TR_NOOP("Show Tag Markers")), markers))
    runs.emplace_back("view.tagMarkers", Json{{"on", markers}});
  // 5.
  ImGui::Separator();
  heading(ctx, "tags_structure", app.tr(TR_NOOP("Structure")));
  // 6, 7.
  const std::shared_ptr<const Json> structure = panels::kept_query(app, ctx, "xml.structure", Json::object());
  // The clicked element's id is wrapped in an array of one.
  if (auto id = structure_rows(ctx, structure.get())) runs.emplace_back("selection.set", Json{{"ids", Json::array({*id})}});
  // 8.
  const ui::MemoryId problems_key = ui::MemoryId::of("dtd_problems");
  // None means no validation to show, an empty list a valid structure, and a filled list the
  // problems found.
  Problems problems = ctx.memory().temporary_or(problems_key, Problems{});
  if (small_button(ctx, app.tr(TR_NOOP("Load DTD\u2026"))))
    ask_then_run(app, "dtd", TR_NOOP("Load DTD"), "xml.loadDtd", [](const std::string& path) { return Json{{"path", path}}; });
  ImGui::SameLine();
  // Enabled only with a DTD loaded. A failed validation leaves the earlier list as it was.
  if (small_button(ctx, app.tr(TR_NOOP("Validate")), dtd))
    if (engine::CmdResult got = app.session.execute("xml.validate", Json::object())) problems = problems_of(*got);
  // SameLine belongs inside the condition: without the button it would pull the next item up onto
  // this row.
  if (dtd) {
    ImGui::SameLine();
    if (small_button(ctx, app.tr(TR_NOOP("Delete DTD")))) {
      runs.emplace_back("xml.deleteDtd", Json::object());
      // The list was made against the DTD being deleted, so it goes with it.
      problems.reset();
    }
  }
  // 9.
  if (problems) {
    if (problems->empty()) hint(ctx, app.tr(TR_NOOP("The structure is valid.")));
    for (const std::string& p : *problems) hint(ctx, fmt::format("\u26a0 {}", p));
  }
  // Written back every frame, so a reset list also replaces the stored one.
  ctx.memory().set_temporary(problems_key, problems);
  // 10.
  ImGui::Separator();
  if (small_button(ctx, app.tr(TR_NOOP("Export XML\u2026")))) runs.emplace_back("app.exportXml", Json::object());
  ImGui::SameLine();
  if (small_button(ctx, app.tr(TR_NOOP("Import XML\u2026"))))
    ask_then_run(app, "xml", TR_NOOP("Import XML"), "file.importXml", [](const std::string& path) { return Json{{"path", path}}; });
  // Commands run in the order they were queued, each consuming its parameters once. Results are
  // dropped here, so a failure does not stop the commands after it.
  for (auto& [command, params] : runs) (void)app.run(command, std::move(params));
}

}  // namespace vt::app_ui::panels::interactive
