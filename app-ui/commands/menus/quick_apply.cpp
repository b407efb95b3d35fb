/*
 * Finds styles and commands by typed text, and draws the palette that lists and runs them. The
 * command list is built once and its lower-cased forms are cached beside it, as are the translated
 * labels and the style names, so a search is a plain substring test over prepared text. palette is
 * meant to be called each frame: app.state.palette holds the query while it is open and no value
 * while it is closed, and the edited text is written back at the end. quick_apply_items feeds that
 * palette, while command_search is a separate search over commands alone, with translated labels.
 */
#include "app-ui/commands/menus/quick_apply.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <memory>
#include <unordered_map>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/modal_drag.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "engine/families.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/modal.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::menus::quick_apply {
namespace {

using Json = base::json::Value;

// Only the UI commands are checked against this list; a command from the engine's table is not
// held back by it.
constexpr auto k_hidden = std::to_array<std::string_view>({
    "window.workspace",        "window.deleteWorkspace",     "window.setShortcut",  "window.resetShortcuts",
    "window.importShortcuts",  "window.hideMenuItem",        "window.uiScale",      "window.brightness",
    "window.floatPanel",       "window.dockPanel",           "window.panel.layout", "window.panel.move",
    "window.panel.float",      "window.panel.dock",          "window.panel.activate", "window.panel.close",
    "window.panel.closeGroup", "window.resize",              "help.app",            "app.openRecent",
    "app.swatchOptionsDialog", "app.colorGroupOptionsDialog", "app.flattener",      "view.screenMode",
    "view.zoom",               "window.taskBarPin",          "window.panel",        "window.panel.window",
    "window.workspace.lock",   "window.panel.closeOthers",   "window.panel.minimize", "window.panel.iconic",
    "window.workspace.new",    "window.workspace.delete",    "ui.dock",             "ui.dock.reset",
    "window.resetWorkspace",
});
// Adding or removing an id above needs this count changed with it.
static_assert(k_hidden.size() == 37);

constexpr auto k_cjk_only = std::to_array<std::string_view>({"type.tateChuYoko", "app.rubyDialog", "type.kenten",
                                                             "type.warichu"});

constexpr std::string_view k_palette = "palette";

// Both texts must already be lower-cased. An empty query matches everything, which is why the
// palette lists commands before anything is typed.
bool contains(std::string_view lowered, std::string_view query) {
  return query.empty() || lowered.find(query) != std::string_view::npos;
}

/// The searchable commands with their lower-cased labels and ids, made once per run.
struct Commands {
  // The three vectors run in parallel: index i is the same command in each, and in
  // translated_lower's list too. Reordering or filtering one alone would match a command by
  // another's name.
  std::vector<QuickCommand> list;
  std::vector<std::string> label_lower, id_lower;
};

const Commands& commands() {
  static const Commands k_commands = [] {
    Commands c;
    // An engine command is listed when it has a menu place or a shortcut; one with neither cannot
    // be found by searching.
    for (const engine::CommandSpec& s : engine::command_specs())
      if (!s.menu.empty() || s.shortcut) c.list.push_back({s.id, s.label, s.shortcut});
    for (const ui_commands::UiCommand& u : ui_commands::all()) {
      if (std::ranges::find(k_hidden, u.id) != k_hidden.end()) continue;
      // An empty shortcut text becomes none, so later code has one way to test for a missing
      // shortcut.
      c.list.push_back({u.id, u.label, u.shortcut.empty() ? std::nullopt : std::optional(u.shortcut)});
    }
    for (const QuickCommand& q : c.list) {
      c.label_lower.push_back(lower(q.label));
      c.id_lower.push_back(lower(q.id));
    }
    return c;
  }();
  return k_commands;
}

/// The commands' translated labels, lower-cased, for the language last asked about.
const std::vector<std::string>& translated_lower(const AppCore& app) {
  // Each language gets its own list on first use and keeps it, so switching back costs no new
  // translation. The lists follow the order of commands().list.
  static std::unordered_map<std::string, std::vector<std::string>> k_by_language;
  auto [it, made] = k_by_language.try_emplace(app.state.language);
  if (made)
    for (const QuickCommand& q : commands().list) it->second.push_back(lower(app.tr(q.label)));
  return it->second;
}

/// The lower-cased names of a document's styles, kept with the names they came from: a document
/// whose style names differ in any way is lowered afresh, so the forms can never be stale.
struct StyleNames {
  std::vector<std::string> names, lowered;
};

template <class List>
void gather(std::vector<std::string_view>& out, const List& list) {
  // These are views into the styles' own names, so the result must be used before the styles
  // change.
  for (const auto& s : list) out.push_back(s.name);
}

const std::vector<std::string>& lowered_styles(std::span<const std::string_view> names) {
  static StyleNames k_kept;
  // One set of names is kept, for all documents together: alternating between two documents with
  // different styles lowers the names again on each switch. The returned reference holds the new
  // forms after such a call, so it should not be kept across calls.
  if (!std::ranges::equal(names, k_kept.names)) {
    k_kept.names.assign(names.begin(), names.end());
    k_kept.lowered.clear();
    for (const std::string_view n : names) k_kept.lowered.push_back(lower(n));
  }
  return k_kept.lowered;
}

// The false turns key repeat off, so a held Enter or Escape acts once.
bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

std::string lower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  // Lower-casing can lengthen UTF-8: "Ⱥ" takes two bytes and "ⱥ" three. Nine of them need 27 bytes
  // against a buffer of 18 + 8 = 26, which is the case the second attempt is for.
  std::string out(text.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // ICU calls return at once when handed a failed status, so the overflow of the first attempt
    // must be cleared before the second.
    status = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU returns the full length needed, so the next attempt fits exactly. The
      // missing terminator then raises only a warning, which U_FAILURE does not count.
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    // Failure gives the text back unchanged, so a search still works but minds the case of that
    // text.
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(text);
}

// The candidates are lower-cased here but the query is not: callers pass it through lower first.
bool quick_match(std::string_view query, std::span<const std::string_view> candidates) {
  if (query.empty()) return true;
  return std::ranges::any_of(candidates, [&](std::string_view c) { return contains(lower(c), query); });
}

std::span<const std::string_view> hidden_commands() noexcept { return k_hidden; }

bool cjk_only(std::string_view id) noexcept { return std::ranges::find(k_cjk_only, id) != k_cjk_only.end(); }

std::span<const QuickCommand> quick_commands() { return commands().list; }

std::vector<QuickItem> quick_apply_items(const AppCore& app, std::string_view query, bool cjk_on) {
  // 1.
  const std::string q = lower(query);
  std::vector<QuickItem> out;
  // 2, 3.
  if (const engine::DocState* state = app.session.active(); state && !q.empty()) {
    const doc::Styles& styles = *state->doc->styles;
    std::vector<std::string_view> names;
    gather(names, styles.paragraph.items());
    // The counts mark where each kind ends in the joined list. With 3 paragraph and 2 character
    // styles, indexes 0 to 2 are paragraph, 3 and 4 character, and 5 onward object styles.
    const std::size_t characters = names.size();
    gather(names, styles.character.items());
    const std::size_t objects = names.size();
    gather(names, styles.object);
    const std::vector<std::string>& lowered = lowered_styles(names);
    for (std::size_t i = 0; i < names.size() && out.size() < k_max_items; ++i) {
      // Styles whose names start with a bracket are left out, whatever the query.
      if (names[i].starts_with('[') || !contains(lowered[i], q)) continue;
      const bool paragraph = i < characters, character = !paragraph && i < objects;
      out.push_back({std::string(names[i]),
                     paragraph ? "style.paragraph.apply" : character ? "style.character.apply" : "style.object.apply",
                     Json{{"name", std::string(names[i])}}, std::nullopt,
                     paragraph   ? TR_NOOP("Paragraph Style")
                     : character ? TR_NOOP("Character Style")
                                 : TR_NOOP("Object Style")});
    }
  }
  // 4.
  const Commands& c = commands();
  // Commands share the limit with the styles already found, so many matching styles leave fewer
  // places for commands, or none.
  for (std::size_t i = 0; i < c.list.size() && out.size() < k_max_items; ++i) {
    const QuickCommand& cmd = c.list[i];
    if (!contains(c.label_lower[i], q) && !contains(c.id_lower[i], q)) continue;
    if (!cjk_on && cjk_only(cmd.id)) continue;
    std::optional<std::string> shortcut;
    if (cmd.shortcut) shortcut = std::string(*cmd.shortcut);
    out.push_back({std::string(cmd.label), std::string(cmd.id), Json::object(), std::move(shortcut), ""});
  }
  // 5.
  return out;
}

std::vector<QuickItem> command_search(const AppCore& app, std::string_view query) {
  // 1.
  const std::size_t first = query.find_first_not_of(" \t\n\r\f\v");
  // A blank query finds nothing here, while quick_apply_items answers an empty one with commands.
  if (first == std::string_view::npos) return {};
  // For "  pdf " the first kept index is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
  // Spaces between words stay.
  query = query.substr(first, query.find_last_not_of(" \t\n\r\f\v") - first + 1);
  const std::string q = lower(query);
  // 2.
  const Commands& c = commands();
  const std::vector<std::string>& translated = translated_lower(app);
  std::vector<QuickItem> out;
  for (std::size_t i = 0; i < c.list.size() && out.size() < k_max_items; ++i) {
    const QuickCommand& cmd = c.list[i];
    if (!ui_commands::shown(app, cmd.id)) continue;
    // An id can come from both the engine's and the UI's table; the first match wins, and engine
    // commands come first in the list.
    if (std::ranges::any_of(out, [&](const QuickItem& it) { return it.command == cmd.id; })) continue;
    // The untranslated label and the id count as well, so a command can be found by them in any
    // interface language.
    if (!contains(translated[i], q) && !contains(c.label_lower[i], q) && !contains(c.id_lower[i], q)) continue;
    // 3.
    out.push_back({app.tr(cmd.label), std::string(cmd.id), Json(nullptr), entry_state::shortcut_of(app, cmd.id), ""});
  }
  return out;
}

bool palette_open(const AppCore& app) noexcept { return app.state.palette.has_value(); }

// An empty string means open with nothing typed. Closing has to reset the optional, since clearing
// the text would leave the palette open.
void open_palette(AppCore& app) { app.state.palette = std::string(); }

void palette(AppCore& app, ui::Context& ctx) {
  if (ctx.imgui_context() == nullptr) return;
  const std::string name(k_palette);
  // 1. A palette closed from elsewhere leaves the toolkit's stack too.
  if (!app.state.palette) {
    if (ui::modal_open(ctx, name)) const ui::Modal gone(ctx, name, false);
    return;
  }
  // 2.
  std::string query = *app.state.palette;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Equal minimum and maximum widths fix the width at the body plus both paddings, while the
  // height follows the content.
  ImGui::SetNextWindowSizeConstraints({k_body_width + style.WindowPadding.x * 2.0f, 0.0f},
                                      {k_body_width + style.WindowPadding.x * 2.0f, FLT_MAX});
  const modal_drag::Modal placed = modal_drag::modal(ctx, name);
  placed.place();
  // This is a copy because the items end with the block below. The command runs only after that
  // block has closed the modal and the palette state is reset, so a command that sets the palette
  // state itself is not overwritten.
  std::optional<QuickItem> chosen;
  bool escape = false;
  {
    const ui::Modal modal(ctx, name, true,
                          ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                              ImGuiWindowFlags_NoSavedSettings);
    // Returning here leaves app.state.palette as it was, so the palette stays open in the state
    // and is tried again next frame.
    if (!modal) return;
    // 2.1. The field keeps the keyboard while the palette is open.
    // The field takes the focus in the next frame, which comes at once so that the first key
    // typed is not spent on it.
    if (!ImGui::IsAnyItemActive()) {
      ImGui::SetKeyboardFocusHere();
      ctx.request_repaint();
    }
    ImGui::SetNextItemWidth(k_body_width);
    const std::string hint = app.tr("Search styles and commands…");
    (void)rtl::text_field_hinted(ctx, "##palette_query", query, hint.c_str());
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = hint});
    // 2.2.
    const std::vector<QuickItem> items = quick_apply_items(app, query, app.cjk_features());
    // 2.3.
    const bool enter = (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) && !ImGui::GetIO().KeyCtrl &&
                       !ImGui::GetIO().KeySuper;
    // 2.4.
    const float list_height =
        std::min(k_list_max_height, float(items.size()) * (k_row_height + style.ItemSpacing.y) + style.ItemSpacing.y);
    // Enter is read only inside the row loop, so with no matches it does nothing and the palette
    // stays open.
    if (!items.empty()) {
      const ui::scope::Child rows("##palette_rows", {k_row_width + style.ScrollbarSize, list_height});
      const theme::Tokens tokens = theme::Tokens::get(ctx);
      rtl::TextFormat format;
      format.color = tokens.text;
      rtl::TextFormat weak = format;
      weak.color = tokens.text_muted;
      const bool right_to_left = i18n::is_rtl(app.state.language);
      for (std::size_t i = 0; i < items.size(); ++i) {
        // Enter picks row 0, the top match. The loop goes on to draw the rest, so a click on a
        // later row in the same frame replaces that choice.
        const QuickItem& it = items[i];
        // The rows share the label "##row", so the index is what keeps their ids apart.
        const ui::scope::Id id(static_cast<int>(i));
        ImDrawList* list = ImGui::GetWindowDrawList();
        // 2.5.
        if (ImGui::Selectable("##row", false, ImGuiSelectableFlags_DontClosePopups, {k_row_width, k_row_height}) ||
            (i == 0 && enter))
          chosen = it;
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
        ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = it.label});
        ui::DrawListTarget target(*list, *ImGui::GetFont());
        // The draw list's clip rectangle goes to the painter so that text of half-scrolled rows is
        // cut at the list's edge.
        ui::Painter painter(target, ctx.viewport().pixels_per_point,
                            {{list->GetClipRectMin().x, list->GetClipRectMin().y},
                             {list->GetClipRectMax().x, list->GetClipRectMax().y}});
        const rtl::GalleyRef label = rtl::plain(ctx, it.label, format);
        // A shortcut takes the side text before the group does. Styles carry a group and no
        // shortcut; commands carry an empty group, so one without a shortcut shows nothing there.
        const std::string side = it.shortcut ? entry_state::shortcut_text(*it.shortcut)
                                 : it.group.empty() ? std::string()
                                                    : app.tr(it.group);
        const float y = (a.y + b.y) * 0.5f;
        // In a row from x 10 to 410, a label 100 wide starts at 14 left to right, and at 410 - 4 -
        // 100 = 306 right to left. The side text below takes the opposite edge.
        rtl::draw(painter, *label, {right_to_left ? b.x - 4.0f - label->size.x : a.x + 4.0f, y - label->size.y * 0.5f});
        if (!side.empty()) {
          const rtl::GalleyRef right = rtl::plain(ctx, side, weak);
          rtl::draw(painter, *right, {right_to_left ? a.x + 4.0f : b.x - 4.0f - right->size.x, y - right->size.y * 0.5f});
        }
      }
    }
    // 2.6.
    escape = key_pressed(ImGuiKey_Escape);
    // This closes the popup being drawn, so it has to be called before the modal's scope ends.
    if (chosen || escape) ImGui::CloseCurrentPopup();
  }
  // 3.
  if (chosen || escape)
    app.state.palette.reset();
  else
    app.state.palette = std::move(query);
  // 4.
  if (chosen) (void)app.run(chosen->command, chosen->params);
}

}  // namespace vt::app_ui::menus::quick_apply
