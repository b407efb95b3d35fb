/*
 * Runs the command search field for one frame, from raw key events to the chosen command.
 * `take_keys` pulls the list keys out of the input and leaves them in temporary memory, where
 * `search_field` collects them during layout. The state is copied out of memory, passed through
 * the model's steps around the drawing of field and list, and written back before a command runs.
 * The order matters: focus is read both before and after the field is drawn, since drawing it can
 * change who holds it.
 */
#include "app-ui/chrome/search.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/keys.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/input_phase.h"
#include "ui/interact.h"
#include "ui/pass_number.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

constexpr const char* k_field_label = "##app_bar_search";
constexpr std::string_view k_phase = "chrome-search-keys";
constexpr float k_list_width = 300.0f;
constexpr float k_row_height = 22.0f;

/// The keys the input phase took for the layout of the same frame.
struct Taken {
  // The pass the keys were taken in; `frame_keys` ignores keys stamped with another one.
  std::uint64_t pass = 0;
  SearchKeys keys;
};
// This slot and the two ids below derive from the state's id and differ by the value mixed in, so
// they must stay distinct from each other.
ui::MemoryId taken_id() noexcept { return search_state_id().with(0x6b657973); }
ui::MemoryId phase_id() noexcept { return search_state_id().with(0x7068617365); }
ui::MemoryId matches_id() noexcept { return search_state_id().with(0x6d617463); }

std::uint64_t pass_now(ui::Context& ctx) { return ui::pass_number(ctx, ui::k_main_viewport); }

ImU32 im(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

/// Takes the field's four keys out of the frame before the toolkit reads it, while the field has
/// or just had the focus.
void take_keys(ui::Context& ctx, ui::InputLock& lock) {
  // The input phase comes before layout, so the last pass is the newest knowledge of the focus.
  const std::optional<ui::focus::Holder>& focused = ui::last_pass_facts(ctx).focused;
  if (!takes_keys(focused && focused->id == search_id(), search_had_focus(ctx))) return;
  Taken taken{pass_now(ctx), {}};
  std::erase_if(lock.events(), [&](const ui::InputEvent& e) {
    const auto* k = std::get_if<ui::event::Key>(&e);
    // Releases and presses with a modifier stay in the frame for others to read.
    if (!k || !k->pressed || k->modifiers != ui::Modifiers{}) return false;
    std::uint32_t* count = k->key == "ArrowDown" ? &taken.keys.down
                           : k->key == "ArrowUp" ? &taken.keys.up
                           : k->key == "Enter"   ? &taken.keys.enter
                           : k->key == "Escape"  ? &taken.keys.escape
                                                 : nullptr;
    // Presses are counted rather than flagged, so two Arrow Down events in one frame move the
    // highlight two rows.
    if (count) ++*count;
    return count != nullptr;
  });
  ctx.memory().set_temporary(taken_id(), taken);
}

// Registers the hook once and leaves a mark in memory, as `search_field` calls this every frame.
void own_phase(ui::Context& ctx) {
  if (ctx.memory().temporary<bool>(phase_id())) return;
  ctx.on_input_phase(std::string(k_phase), take_keys);
  ctx.memory().set_temporary(phase_id(), true);
}

/// This frame's keys, once: a pass laid out again after a discard finds none.
SearchKeys frame_keys(ui::Context& ctx) {
  // `take` removes the entry, which is why a second layout of the same pass gets empty keys and
  // cannot run a command twice.
  const std::optional<Taken> taken = ctx.memory().take<Taken>(taken_id());
  return taken && taken->pass == pass_now(ctx) ? taken->keys : SearchKeys{};
}

// Clips to the draw list's current clip rectangle, so painted icons and text are cut off where the
// window's own content is.
ui::Painter painter_for(ui::Context& ctx, ImDrawList& list, ui::DrawListTarget& target) {
  return ui::Painter(target, ctx.viewport().pixels_per_point,
                     {{list.GetClipRectMin().x, list.GetClipRectMin().y}, {list.GetClipRectMax().x, list.GetClipRectMax().y}});
}

void paint_box(ui::Context& ctx, ui::Rect box, const theme::Tokens& tokens) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled({box.min.x, box.min.y}, {box.max.x, box.max.y}, im(tokens.field_bg), 1.0f);
  // A 1-point outline inside the box.
  list.AddRect({box.min.x + 0.5f, box.min.y + 0.5f}, {box.max.x - 0.5f, box.max.y - 0.5f}, im(tokens.control_border),
               1.0f, 0, 1.0f);
  ui::DrawListTarget target(list, *ImGui::GetFont());
  ui::Painter painter = painter_for(ctx, list, target);
  // The 14-point icon with 2 points above it sits centred in a box 18 high.
  const ui::Vec2 at{box.min.x + 3.0f, box.min.y + 2.0f};
  icons::paint(painter, {at, {at.x + 14.0f, at.y + 14.0f}}, "search", tokens.icon);
}

/// The field itself; whether its text changed.
bool draw_field(AppCore& app, ui::Context& ctx, ui::Rect box, const theme::Tokens& tokens, std::string& query) {
  // The font may be null; then the current one stays, and the pop below is skipped to match.
  ImFont* font = ctx.font(ui::k_proportional, 11.0f);
  if (font) ImGui::PushFont(font);
  const float text_height = ImGui::GetFontSize();
  // Padding centres the text vertically: a box 18 high with text 11 high gets 3.5 above and below.
  // The height is read after the font is pushed, and a low box gives 0 rather than a negative
  // padding.
  ui::scope::StyleVar vars(ImGuiStyleVar_FramePadding, ImVec2(2.0f, std::max(0.0f, (box.height() - text_height) * 0.5f)));
  vars.push(ImGuiStyleVar_FrameBorderSize, 0.0f);
  // The toolkit's own frame is made transparent, because `paint_box` has already drawn the
  // background and border.
  ui::scope::StyleColor colours(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  colours.push(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0))
      .push(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0))
      .push(ImGuiCol_Text, im(tokens.text))
      .push(ImGuiCol_TextDisabled, im(tokens.text_muted));
  // Starts right of the icon, which ends 17 points in. The width gives up 22 points, 19 on the
  // left and 3 on the right, so a box 125 wide leaves 103 for the text.
  ImGui::SetCursorScreenPos({box.min.x + 19.0f, box.min.y});
  ImGui::SetNextItemWidth(std::max(1.0f, box.width() - 22.0f));
  const std::string hint = app.tr("Search");
  // The field's id is the one `search_id` gives, whatever window it is drawn in.
  ImGui::PushOverrideID(0);
  const bool changed = rtl::text_field_hinted(ctx, k_field_label, query, hint.c_str());
  ImGui::PopID();
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr("Search commands"));
  ui::access::publish(ctx, {.id = search_id(), .role = ui::access::Role::text_field, .label = hint});
  if (font) ImGui::PopFont();
  return changed;
}

struct ListSeen {
  std::optional<std::size_t> clicked;
  bool pointer_over = false;
};

/// The result list below the field's right end, the highlighted row first filled.
ListSeen draw_list(AppCore& app, ui::Context& ctx, ui::Rect box, const std::vector<menus::quick_apply::QuickItem>& results,
                   const std::vector<bool>& enabled, std::size_t highlighted, const theme::Tokens& tokens) {
  ListSeen seen;
  // The pivot puts the window's top right corner at this point, so the list grows leftwards and
  // down from the field's right end.
  ImGui::SetNextWindowPos({box.max.x, box.max.y + 2.0f}, ImGuiCond_Always, {1.0f, 0.0f});
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetNextWindowContentSize({k_list_width, 0.0f});
  const ui::scope::StyleColor bg(ImGuiCol_WindowBg, ImGui::GetColorU32(ImGuiCol_PopupBg));
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
  // An ordinary window coloured like a popup. It does not take the focus on appearing, so typing
  // goes on in the field.
  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  const std::string name = fmt::format("##app_bar_search_matches{:x}", matches_id().value);
  const ui::scope::Window window(name.c_str(), nullptr, k_flags);
  if (!window) return seen;
  // Raised on each draw, since a window that never takes the focus on appearing could otherwise
  // lie behind others.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  seen.pointer_over = ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows);
  rtl::TextFormat format;
  format.color = tokens.text;
  rtl::TextFormat weak = format;
  weak.color = tokens.text_muted;
  if (results.empty()) {
    const rtl::GalleyRef line = rtl::plain(ctx, app.tr("No matching commands"), weak);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy({k_list_width, line->size.y});
    ImDrawList& list = *ImGui::GetWindowDrawList();
    ui::DrawListTarget target(list, *ImGui::GetFont());
    ui::Painter painter = painter_for(ctx, list, target);
    rtl::draw(painter, *line, {p.x, p.y});
    return seen;
  }
  const bool right_to_left = i18n::is_rtl(app.state.language);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const menus::quick_apply::QuickItem& it = results[i];
    // Each row is labelled "##row", so the index in the id scope is what tells them apart.
    const ui::scope::Id id(static_cast<int>(i));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 b{a.x + k_list_width, a.y + k_row_height};
    if (i == highlighted) list.AddRectFilled(a, b, im(tokens.hover_bg), 2.0f);
    bool clicked = false;
    {
      const ui::scope::Disabled disabled(!enabled[i]);
      // The toolkit's hover fill is hidden, leaving the fill above to mark the row the arrow keys
      // are on.
      const ui::scope::StyleColor clear(ImGuiCol_HeaderHovered, IM_COL32(0, 0, 0, 0));
      clicked = ImGui::Selectable("##row", false, ImGuiSelectableFlags_DontClosePopups, {k_list_width, k_row_height});
    }
    if (clicked && enabled[i]) seen.clicked = i;
    // Refers to the last item submitted, so it must be read before another item follows the
    // selectable.
    const ui::WidgetId row = ImGui::GetItemID();
    ui::rects::record(ctx, row, {{a.x, a.y}, {b.x, b.y}});
    ui::access::Node node{row, ui::access::Role::button, it.label};
    node.enabled = bool(enabled[i]);
    node.selected = i == highlighted;
    ui::access::publish(ctx, std::move(node));
    ui::DrawListTarget target(list, *ImGui::GetFont());
    ui::Painter painter = painter_for(ctx, list, target);
    rtl::TextFormat f = enabled[i] ? format : weak;
    const rtl::GalleyRef label = rtl::plain(ctx, it.label, f);
    const float y = (a.y + b.y) * 0.5f;
    // Label and shortcut swap sides for right-to-left languages. In a row from 0 to 300, a label
    // 80 wide starts at 4, or at 216 when mirrored.
    rtl::draw(painter, *label, {right_to_left ? b.x - 4.0f - label->size.x : a.x + 4.0f, y - label->size.y * 0.5f});
    if (it.shortcut) {
      const rtl::GalleyRef keys = rtl::plain(ctx, menus::entry_state::shortcut_text(*it.shortcut), weak);
      rtl::draw(painter, *keys, {right_to_left ? a.x + 4.0f : b.x - 4.0f - keys->size.x, y - keys->size.y * 0.5f});
    }
  }
  return seen;
}

void move_focus(ui::Context& ctx, const SearchOutcome& out) {
  if (out.focus == FocusMove::restore) {
    ui::focus::request(ctx, out.restore_to);
  } else if (out.focus == FocusMove::surrender) {
    // An active text field would go on receiving input, so its active state is cleared along with
    // the focus.
    if (ImGui::GetActiveID() == search_id()) ImGui::ClearActiveID();
    ui::focus::surrender(ctx, search_id());
  }
}

}  // namespace

// Must agree with the label and the zero id pushed in `draw_field`; if either changed alone, the
// focus tests here would look for a widget that is not drawn.
ui::WidgetId search_id() noexcept { return ImHashStr(k_field_label, 0, 0); }

ui::MemoryId search_state_id() noexcept { return ui::MemoryId::of("app_bar_search").with(ui::MemoryId::of("state").value); }

bool search_had_focus(ui::Context& ctx) { return menus::keys::search_had_focus(ctx); }

void search_field(AppCore& app, ui::Context& ctx, ui::Rect box) {
  if (!ui::in_pass(ctx)) return;
  own_phase(ctx);
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  ui::Memory& memory = ctx.memory();
  // 1.
  SearchState state = memory.temporary_or(search_state_id(), SearchState{});
  // 2.
  ui::rects::record(ctx, search_id(), box);
  paint_box(ctx, box, tokens);
  // 3.
  const SearchKeys keys = frame_keys(ctx);
  // Read before the field is drawn; comparing it with the value afterwards shows whether the focus
  // was gained in this frame.
  const bool focused_before = ui::focus::has(ctx, search_id());
  const std::optional<ui::focus::Holder> holder = ui::focus::holder(ctx);
  before_field(state, {focused_before, search_had_focus(ctx), holder ? std::optional(holder->id) : std::nullopt});
  // 4, 5.
  const bool changed = draw_field(app, ctx, box, tokens, state.query);
  const bool focused = ui::focus::has(ctx, search_id());
  after_field(state, changed, focused && !focused_before);
  // 6.
  std::vector<menus::quick_apply::QuickItem> results;
  // A closed field leaves the results empty, so no index can be chosen below.
  if (state.open) results = menus::quick_apply::command_search(app, state.query);
  std::vector<bool> enabled;
  enabled.reserve(results.size());
  // Kept parallel to `results`: the same index serves the row, its enabled flag and the chosen
  // command.
  for (const auto& r : results) enabled.push_back(app.menu_enabled(r.command));
  // The highlight moves on a copy for drawing only, as `list_step` applies the same keys to the
  // real state. Moving both would turn one Arrow Down from row 0 into row 2.
  SearchState shown = state;
  navigate(shown, keys, results.size());
  // 7.
  ListSeen seen;
  if (list_shown(shown)) seen = draw_list(app, ctx, box, results, enabled, shown.selected, tokens);
  // 8.
  const SearchOutcome out = list_step(state, {keys, enabled, seen.clicked, seen.pointer_over, focused});
  move_focus(ctx, out);
  // 9.
  memory.set_temporary(search_state_id(), state);
  // Counts the focus from either side of the drawing, so a frame in which the field lost it still
  // counts as focused for the next one.
  menus::keys::remember_search_focus(ctx, focused_before || focused);
  // 10.
  if (out.chosen) menus::invoke::activate(app, results[*out.chosen].command, base::json::Value(nullptr));
}

}  // namespace vt::app_ui::chrome
