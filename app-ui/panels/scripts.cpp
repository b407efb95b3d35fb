/*
 * Draws the script list with its buttons, name field and editor, and runs or loads scripts. The
 * scripts live in the application state as pairs of name and text, while the selected index is
 * kept in the toolkit's temporary memory under one key shared by the panel and the loader. Each
 * frame reads the index, lets rows and buttons change it, edits the chosen script, and runs one
 * last, before writing the index back.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/library.h"
#include "app-ui/panels/library_bits.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/theme/fonts.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::library {

using Json = base::json::Value;

namespace {

constexpr std::string_view k_context = TR_NOOP("Scripts");
constexpr float k_editor_rows = 8.0f;

// The search resumes after the inserted text, so a `to` that contains `from` cannot loop forever.
// `from` must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Takes its strings by value, so they stay valid even when the running script changes the list
// they came from.
void run_script(AppCore& app, std::string name, std::string text) {
  auto ran = app.run("script.run", Json{{"text", std::move(text)}});
  if (!ran) {
    app.status(fmt::format("{}: {}", name, ran.error()));
    return;
  }
  const auto steps = ran->is_object() ? ran->find("steps") : ran->end();
  std::string shown = app.tr(TR_NOOP("{name}: {count} step(s) done"));
  // The count is shown as its JSON text: {"steps": 3} gives "3", and an answer without "steps"
  // gives "null".
  const std::string count = ran->is_object() && steps != ran->end() ? steps->dump() : "null";
  // The count first: a script's name may itself hold "{count}".
  replace_all(shown, "{count}", count);
  replace_all(shown, "{name}", name);
  app.status(std::move(shown));
}

/// The monospace editor over the script's text, as wide as the panel and eight rows high.
void editor(ui::Context& ctx, const std::string& name, std::string& text) {
  ImFont* mono = theme::font(ctx, {"monospace", 11.5f});
  if (mono) ImGui::PushFont(mono);
  const float h = k_editor_rows * ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
  // ImGui calls this when the typed text outgrows the buffer. The string is resized to the new
  // length and its storage may move, so the new address has to be handed back.
  const auto resize = [](ImGuiInputTextCallbackData* data) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
    return 0;
  };
  ctx.want_glyphs(text);
  // A text the field cannot give back unchanged is shown, never rewritten behind the user's back.
  const ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_AllowTabInput |
      (ui::field_can_edit(text) ? ImGuiInputTextFlags_None : ImGuiInputTextFlags_ReadOnly);
  // Editing happens on a copy, which replaces the script only in a frame where the field reports a
  // change.
  std::string edited = text;
  // The buffer size counts the terminating NUL, which a string holds beyond its capacity, hence
  // the + 1.
  if (ImGui::InputTextMultiline("##script_text", edited.data(), edited.capacity() + 1, {-1.0f, h}, flags,
                                resize, &edited))
    text = std::move(edited);
  if (mono) ImGui::PopFont();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const ui::Rect r{{a.x, a.y}, {b.x, b.y}};
  ui::rects::record(ctx, ImGui::GetItemID(), r);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = name});
  control::add_shown_field(ctx, "scripts:text", r);
}

}  // namespace

// The number comes from the list's length, not from the names in use: with two scripts the next is
// "Script 3", even if one already has that name.
std::string new_script_name(std::size_t count) {
  return fmt::format("Script {}", count + 1);
}

// Selects the row above the deleted one: deleting index 2 selects 1, and deleting index 0 keeps 0,
// which is then the former second script or, in an emptied list, no row.
std::size_t after_delete(std::size_t selected) noexcept {
  return selected == 0 ? 0 : selected - 1;
}

ui::MemoryId selected_key() {
  return ui::MemoryId::of("scripts_sel");
}

// Each failing step reports to the status line and returns before the list is touched, so a script
// is added whole or not at all.
void load_script(AppCore& app, const std::string& path, ui::MemoryId key) {
  // 1.
  if (!app.services.read_file) {
    app.status_error(k_context, std::string("no file access"));
    return;
  }
  // 2. A file known to be too large is refused before a byte of it is read.
  std::error_code ec;
  // If the size cannot be determined the check is skipped and reading goes on; `script_text`
  // applies the same limit to the bytes actually read.
  if (const std::uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > k_max_script_bytes) {
    app.status_error(k_context, std::string("the file is larger than 1 MiB"));
    return;
  }
  const auto bytes = app.services.read_file(path);
  if (!bytes) {
    app.status_error(k_context, bytes.error());
    return;
  }
  // 3.
  auto text = script_text(*bytes);
  if (!text) {
    app.status_error(k_context, text.error());
    return;
  }
  // 4.
  std::string name = file_stem(path);
  if (name.empty()) name = "Script";
  // 5.
  app.state.scripts.push_back({std::move(name), std::move(*text)});
  // Selects the new script, which is the last one. Without a toolkit there is no selection to set.
  if (app.toolkit) app.toolkit->memory().set_temporary(key, app.state.scripts.size() - 1);
}

void scripts(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  auto& list = app.state.scripts;
  const ui::MemoryId key = selected_key();
  // The remembered index may lie past the end if the list shrank elsewhere, so it is compared with
  // the size before each use as an index.
  std::size_t selected = ctx.memory().temporary_or(key, std::size_t{0});
  std::optional<std::size_t> run;
  // 1.
  if (list.empty()) rows::hint(ctx, app.tr(TR_NOOP("No scripts. Add one below.")));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bits::Picked picked = bits::selectable(ctx, fmt::format("script{}", i), list[i][0], i == selected);
    if (picked.clicked) selected = i;
    if (picked.double_clicked) run = i;
  }
  // 2.
  ImGui::Separator();
  // 3.
  const std::array<rows::RowButton, 4> row{{{app.tr(TR_NOOP("Run")), !list.empty()},
                                            {app.tr(TR_NOOP("New"))},
                                            {app.tr(TR_NOOP("Load…"))},
                                            {app.tr(TR_NOOP("Delete")), !list.empty()}}};
  // No click becomes 4, one past the last button, and lands in the default case. The case numbers
  // follow the order of `row`.
  switch (rows::buttons(ctx, row, i18n::is_rtl(app.state.language), "scripts").value_or(4)) {
    case 0:
      run = selected;
      break;
    case 1:
      list.push_back({new_script_name(list.size()), std::string(k_new_script_text)});
      selected = list.size() - 1;
      break;
    case 2:
      // The callback captures only the key, by value, and gets the application as an argument, so
      // it holds no reference to this frame's locals.
      app.ask_open("script", true, [key](AppCore& a, const std::string& path) {
        load_script(a, path, key);
        return std::expected<Json, std::string>(Json(nullptr));
      });
      break;
    case 3:
      if (selected < list.size()) {
        list.erase(list.begin() + std::ptrdiff_t(selected));
        selected = after_delete(selected);
      }
      break;
    default:
      break;
  }
  // 4.
  if (selected < list.size()) {
    // The index scopes the widget ids, so each script's fields are separate items to ImGui and a
    // half-finished edit does not carry over when another row is selected.
    const ui::scope::Id scoped{int(selected)};
    (void)rows::named_text(ctx, "##script_name", list[selected][0], app.tr(TR_NOOP("Script name")), -1.0f);
    editor(ctx, app.tr(TR_NOOP("Script text")), list[selected][1]);
  }
  // 5. Copies: the run may change the list through the interface state.
  if (run && *run < list.size()) run_script(app, list[*run][0], list[*run][1]);
  // 6.
  ctx.memory().set_temporary(key, selected);
}

}  // namespace vt::app_ui::panels::library
