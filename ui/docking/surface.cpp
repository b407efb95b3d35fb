/*
 * Runs one frame of the docking surface and keeps the records that link it to the next.
 * `show_content` checks its input, cancels drags and focus that no longer fit the layout, draws
 * through a `Renderer`, then stores what the next frame needs. The layout is never edited here:
 * edits leave as actions in the returned output, and the next frame compares the layout it gets
 * with what those actions would have made. `begin_drag` and `cancel_drag` write and clear the same
 * memory records, keyed by the dock area's id, that the frame reads. The style functions convert,
 * localize and range-check the values a frame depends on.
 */
#include "ui/docking/surface.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ui/docking/edits.h"
#include "ui/docking/hits.h"
#include "ui/docking/render/cross.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/input.h"
#include "ui/docking/render/native.h"
#include "ui/docking/render/renderer.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking {

namespace {

// Finds the focused tab by recomputing the id of every panel's tab and comparing it with the focus
// holder, as an id cannot be turned back into a panel. When nothing matches, or the panel has no
// place, control reaches the removal at the end, so a stale record never outlives the focus it
// described.
void record_tab_focus(Context& ctx, WidgetId area, const Layout& layout,
                      const std::unordered_map<std::string_view, Place>& places, bool acted) {
  const MemoryId key = dock_key(area, keys::tab_focus);
  if (const std::optional<focus::Holder> h = focus::holder(ctx))
    for (const std::string_view p : layout.panels())
      if (dock_id(area, "tab", p) == h->id) {
        const auto at = places.find(p);
        if (at == places.end()) break;
        ctx.memory().set_temporary(key, TabFocus{PanelId(p), at->second, acted});
        return;
      }
  ctx.memory().remove(key);
}

using T = DockStyleTexts;
// The one table behind both `dock_text_keys` and `localized`. A text missing here could not be
// translated, so a new field in `DockStyleTexts` needs a row.
constexpr std::pair<std::string T::*, std::string_view> k_text_keys[] = {
    {&T::float_panel, "dock.float"},
    {&T::close_panel, "dock.close"},
    {&T::move_panel_to_group, "dock.movePanelTo"},
    {&T::panels, "dock.panels"},
    {&T::resize_panels, "dock.resize"},
    {&T::resize_panel_window, "dock.resizeWindow"},
    {&T::move_tab_group, "dock.moveGroup"},
    {&T::close_tab_group, "dock.closeGroup"},
    {&T::minimize, "dock.minimize"},
    {&T::expand, "dock.expand"},
    {&T::float_tab_group, "dock.floatGroup"},
    {&T::move_group_to, "dock.moveGroupTo"},
    {&T::auto_collapse_iconic, "dock.autoCollapse"},
    {&T::move_panel_column, "dock.moveColumn"},
    {&T::collapse_to_icons, "dock.collapseToIcons"},
    {&T::expand_panels, "dock.expandPanels"},
    {&T::collapse_column, "dock.collapseColumn"},
    {&T::expand_column, "dock.expandColumn"},
    {&T::move_panel_window, "dock.moveWindow"},
    {&T::close_panel_window, "dock.closeWindow"},
    {&T::close_other_panels, "dock.closeOthers"},
    {&T::maximize_frame, "dock.maximize"},
    {&T::restore_frame, "dock.restoreFrame"},
    {&T::undock_hint, "dock.floatHint"},
};

// Turns a straight-alpha toolkit colour into premultiplied bytes: each colour channel is
// multiplied by alpha, clamped to 0..1, scaled and rounded. A channel of 0.5 at alpha 0.5 gives
// 0.25 * 255 + 0.5 = 64.25, so 64, with an alpha byte of 128. Clamping comes before the cast
// because converting an out-of-range float to an integer is undefined.
Premul premul(const ImVec4& c) {
  auto ch = [&](float v) { return std::uint8_t(std::clamp(v * c.w, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.x), ch(c.y), ch(c.z), std::uint8_t(std::clamp(c.w, 0.0f, 1.0f) * 255.0f + 0.5f)};
}

bool size_ok(float v) { return std::isfinite(v) && v >= 0.0f && v <= k_max_style_size; }

}  // namespace

std::span<const std::pair<std::string DockStyleTexts::*, std::string_view>> dock_text_keys() { return k_text_keys; }

// Only colours and the two strokes come from the look; sizes, texts and switches keep their
// defaults.
DockStyle DockStyle::from_visuals(const Look& look) {
  DockStyle s;
  s.separator_stroke = look.noninteractive_stroke;
  s.window_stroke = look.window_stroke;
  s.panel_fill = look.panel_fill;
  s.strip_fill = look.extreme_background;
  s.hover_fill = look.active_fill;
  s.text_color = look.text;
  s.weak_text_color = look.weak_text;
  s.accent = look.selection;
  s.window_fill = look.window_fill;
  // Every channel, alpha included, times 0.6 plus 0.5, truncated and capped at 255.
  auto back = [](std::uint8_t v) { return std::uint8_t(std::min(255.0, std::floor(v * 0.6 + 0.5))); };
  // The input is premultiplied, so scaling alpha with the colours keeps the hue and makes the fill
  // more see-through. A channel of 200 gives 120.5, stored as 120, and an opaque alpha of 255
  // becomes 153.
  s.backdrop_fill = {back(look.panel_fill.r), back(look.panel_fill.g), back(look.panel_fill.b), back(look.panel_fill.a)};
  return s;
}

DockStyle DockStyle::from_ui(Context& ctx) {
  Look look{};
  // The toolkit's style is read only inside a pass; elsewhere the value-initialised look goes
  // through unchanged.
  if (in_pass(ctx)) {
    const ImGuiStyle& st = ImGui::GetStyle();
    look.panel_fill = premul(st.Colors[ImGuiCol_WindowBg]);
    look.extreme_background = premul(st.Colors[ImGuiCol_TitleBg]);
    look.active_fill = premul(st.Colors[ImGuiCol_ButtonActive]);
    look.text = premul(st.Colors[ImGuiCol_Text]);
    look.weak_text = premul(st.Colors[ImGuiCol_TextDisabled]);
    look.selection = premul(st.Colors[ImGuiCol_SeparatorActive]);
    look.window_fill = premul(st.Colors[ImGuiCol_PopupBg]);
    look.noninteractive_stroke = {1.0f, premul(st.Colors[ImGuiCol_Separator])};
    look.window_stroke = {1.0f, premul(st.Colors[ImGuiCol_Border])};
  }
  return from_visuals(look);
}

bool DockStyle::valid() const noexcept {
  for (const float v : {header_height, gap, min_body_height, separator_stroke.width, tab_font.size, strip_reserve,
                        min_tab_width, window_stroke.width, title_height, edge_band, zone_fraction, drop_line_width,
                        column_bar_height, icon_row_height, dock_button_size, dock_edge_width, icon_size,
                        iconic_min_width, iconic_max_width, icon_label_width})
    if (!size_ok(v)) return false;
  // The loop lets 0 through for every size, so those that must be positive are tested again here.
  // Equal iconic widths pass.
  return iconic_min_width <= iconic_max_width && tab_font.size > 0.0f && header_height > 0.0f &&
         drop_line_width > 0.0f && zone_fraction <= 0.5f;
}

// A key answered with nullopt keeps its current text, while an empty string counts as an answer
// and replaces it. `tr` must hold a callable, since calling an empty `std::function` throws.
DockStyle DockStyle::localized(const std::function<std::optional<std::string>(std::string_view)>& tr) const {
  DockStyle out = *this;
  for (const auto& [field, key] : k_text_keys)
    if (auto text = tr(key)) out.texts.*field = std::move(*text);
  return out;
}

// The three heights are checked one by one and not against each other: a minimum above the
// preferred height passes.
bool DockHeights::valid() const noexcept {
  for (const float v : {preferred, minimum, fill})
    if (!std::isfinite(v) || v < 0.0f || v > k_max_coordinate) return false;
  return true;
}

bool Limits::valid() const noexcept {
  for (const float v : {min.width, min.height, max.width, max.height})
    if (!std::isfinite(v)) return false;
  // Equal minimum and maximum pass, which fixes the panel's size.
  return min.width >= 0.0f && min.height >= 0.0f && max.width >= min.width && max.height >= min.height &&
         max.width <= k_max_coordinate && max.height <= k_max_coordinate;
}

// [SECTION] Drags

bool begin_drag(Context& ctx, WidgetId area, std::string_view panel, Rect rect) {
  const ImGuiContext* g = ctx.imgui_context();
  if (!g || !ImGui::IsMousePosValid(&g->IO.MousePos) || !usable_rect(rect)) return false;
  const Vec2 p{g->IO.MousePos.x, g->IO.MousePos.y};
  // ImGui marks a missing pointer with a huge negative but finite position, which
  // `IsMousePosValid` rejects; this test is for an infinite coordinate, which that call lets
  // through.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // Where the pointer holds the rectangle, kept inside it: with a rectangle from x 100 to 160 and
  // the pointer at 170, the offset is 60, not 70.
  const Vec2 offset{std::clamp(p.x - rect.min.x, 0.0f, rect.width()), std::clamp(p.y - rect.min.y, 0.0f, rect.height())};
  ctx.memory().set_temporary(dock_key(area, keys::drag), Drag{PanelId(panel), p, rect, offset, false});
  return true;
}

// Clears the drag records, queues the affected widgets in the `cancel_native` list and ends the
// toolkit's own drag if it belongs to this area. The dragged widget is looked up before the locked
// block and stopped after it, so neither call runs while the memory is held.
void cancel_drag(Context& ctx, WidgetId area) {
  bool stop = false;
  const std::optional<WidgetId> dragged = dragged_widget(ctx);
  ctx.memory().with_lock([&](Memory& m) {
    m.remove(dock_key(area, keys::drag));
    m.remove(dock_key(area, keys::group_drag));
    m.remove(dock_key(area, keys::window_drag));
    // Taking the list also removes it, so a second cancel before the next drawn frame does not
    // queue the same widgets twice.
    const std::vector<WidgetId> owned = m.take<std::vector<WidgetId>>(dock_key(area, keys::owned)).value_or(std::vector<WidgetId>{});
    const std::optional<WidgetId> resize = m.take<WidgetId>(dock_key(area, keys::pointer_resize));
    auto& cancel = m.temporary_or(dock_key(area, keys::cancel_native), std::vector<WidgetId>{});
    if (resize) {
      m.remove(dock_key(area, keys::pointer_anchor, *resize));
      cancel.push_back(*resize);
    }
    for (const WidgetId id : owned) {
      m.remove(dock_key(area, keys::pointer_anchor, id));
      cancel.push_back(id);
    }
    // Only a drag of this area's resize handle or of a widget the last drawn frame owned is
    // stopped; a slider dragged elsewhere in the program goes on.
    stop = dragged && ((resize && *resize == *dragged) || std::find(owned.begin(), owned.end(), *dragged) != owned.end());
  });
  if (stop) stop_dragging(ctx);
}

std::optional<FloatSpace> float_space(Context& ctx, WidgetId area) {
  // A refused frame returns before this record is replaced, so the answer may come from an
  // earlier, drawn frame.
  if (const FloatSpace* f = ctx.memory().temporary<FloatSpace>(dock_key(area, keys::float_space))) return *f;
  return std::nullopt;
}

std::optional<PanelId> focused_tab(Context& ctx, WidgetId area) {
  if (const TabFocus* t = ctx.memory().temporary<TabFocus>(dock_key(area, keys::tab_focus))) return t->panel;
  return std::nullopt;
}

// [SECTION] The frame

std::vector<std::pair<hits::Hit, Rect>> DockArea::hit_rects(Context& ctx) const { return hits::hit_rects(ctx, area); }

std::string DockArea::window_viewport(WidgetId area, WindowId window) {
  return render::native_viewport(area, window);
}

// The order of the steps matters: records of the previous frame are judged before drawing, and
// replaced only after the drag ends have run. A refused frame returns early with just the error
// set and leaves most of those records as they were.
DockOutput DockArea::show_content(Area& ui, const Layout& layout, const DockStyle& style, DockContent& content) const {
  Context& ctx = ui.context;
  Memory& memory = ctx.memory();
  // 1. The hook for desktop windows' input comes with them.
  const Rect free = ui.remaining;

  // 2. Refusals.
  DockOutput refused;
  if (auto ok = layout.validate(); !ok) {
    refused.error = ok.error();
  } else {
    // The content is asked for limits only once the style and rectangle have passed. A single
    // panel with invalid limits refuses the whole frame.
    bool geometry = style.valid() && usable_rect(free);
    if (geometry)
      for (const std::string_view p : layout.panels())
        if (!content.limits(p).valid()) {
          geometry = false;
          break;
        }
    if (!geometry) refused.error = DockError::invalid_geometry;
  }
  if (refused.error) {
    cancel_drag(ctx, area);
    hits::record_nothing(ctx, area);
    return refused;
  }

  // 3. Blocked input cancels a running drag once per blocking.
  const MemoryId blocked_key = dock_key(area, keys::input_blocked);
  // Remembers the previous value so that only the change to blocked cancels. For frames with
  // false, true, true, false, true, the second and the fifth cancel.
  const bool was_blocked = memory.temporary<bool>(blocked_key) && *memory.temporary<bool>(blocked_key);
  if (input_blocked && !was_blocked) cancel_drag(ctx, area);
  memory.set_temporary(blocked_key, input_blocked);

  // 4. A drag whose layout was changed by someone else is cancelled.
  if (auto recorded = memory.take<DragFrame>(dock_key(area, keys::drag_frame))) {
    // Two outcomes are accepted: the host left the layout as it was, or it applied the recorded
    // actions. The second is checked by replaying them on a copy, where an action that fails is
    // skipped. Any other arrangement means the drag's start no longer matches, so it is cancelled.
    if (!same_arrangement(layout, recorded->layout)) {
      Layout replay = recorded->layout;
      for (const Action& a : recorded->actions) (void)replay.apply(a);
      if (!same_arrangement(layout, replay)) cancel_drag(ctx, area);
    }
  }

  // 5. A focused tab whose panel left, or was moved by someone other than its own frame.
  if (const TabFocus* tf = memory.temporary<TabFocus>(dock_key(area, keys::tab_focus))) {
    const WidgetId tab = dock_id(area, "tab", tf->panel);
    if (focus::has(ctx, tab)) {
      const std::optional<Place> now = layout.place(tf->panel);
      // A panel that left gives up the focus in any case. One that moved keeps it only if the
      // recorded frame produced actions, as the move is then taken to be its own.
      if (!now || (*now != tf->place && !tf->acted)) focus::surrender(ctx, tab);
    }
  }

  // 6. The shown view, the places and last frame's content heights.
  render::View v = render::view(layout, maximized, filter, content, !style.simple_drops);
  // `shown` may refer into `v`, and the renderer keeps pointers to it, so `v` must live until
  // drawing is done. Only its state is moved out below.
  const Layout& shown = v.owned ? *v.owned : layout;
  render::Renderer r;
  r.frame = std::move(v.state);
  r.blocked = blocked;
  r.monitors = monitors;
  r.raise = raise;
  r.area = area;
  r.style = &style;
  r.content = &content;
  r.layout = &layout;
  r.shown = &shown;
  // Taken from the host's layout, not the shown one, so panels hidden by a filter or by maximizing
  // still have a place for the focus record and keep their content heights.
  r.places = layout.places();
  r.area_rect = free;
  r.screen_rect = free;
  if (screen) {
    // The overlap of the two rectangles: a free range of 0 to 800 and a screen range of 100 to
    // 1000 give 100 to 800.
    r.screen_rect = {{std::max(free.min.x, screen->min.x), std::max(free.min.y, screen->min.y)},
                     {std::min(free.max.x, screen->max.x), std::min(free.max.y, screen->max.y)}};
  }
  if (const bool* desktop = memory.persisted<bool>(render::native::desktop_support_key()); desktop && *desktop)
    if (const Rect* bounds = memory.temporary<Rect>(render::native::desktop_bounds_key())) r.desktop_rect = *bounds;
  r.locked = locked;
  r.input_blocked = input_blocked;
  r.native_choice = native_choice;
  r.auto_collapse = auto_collapse;
  if (const FloatSpace* last = memory.temporary<FloatSpace>(dock_key(area, keys::float_space)))
    for (const FloatSpace::ContentHeight& e : last->content_heights)
      if (r.places.contains(e.panel)) {
        // Stores the entry's index, so it must be read before the push: the first kept panel gets
        // 0. Panels no longer in the layout are dropped here.
        r.content_sizes[e.panel] = r.float_space.content_heights.size();
        r.float_space.content_heights.push_back(e);
      }
  r.float_space.left = free.min.x;
  r.float_space.top = free.min.y;
  r.float_space.right = free.max.x;
  r.float_space.bottom = free.max.y;
  r.float_space.skip_narrowing = style.simple_drops;

  // 7. The main tree, the flyout and the floating windows; the ends of drags are steps of their
  // own. Over a blocked rectangle the surface's own widgets take no pointer input; a drag already
  // running goes on, as its end checks the rectangles itself, and so does a popup under the
  // pointer, which the toolkit already keeps the windows behind it from.
  const ImGuiContext* imgui = ctx.imgui_context();
  const std::optional<Vec2> at = render::draw::pointer(ctx);
  const ImGuiWindow* over = imgui ? imgui->HoveredWindow : nullptr;
  const bool over_popup = over && over->RootWindow && (over->RootWindow->Flags & ImGuiWindowFlags_Popup);
  const bool pointer_blocked =
      imgui && imgui->ActiveId == 0 && !over_popup && at &&
      std::any_of(blocked.begin(), blocked.end(), [&](const Rect& b) { return vt::ui::contains(b, *at); });
  // The flag is a stack, so the pop further down tests the same stored bool. Evaluating the
  // condition again there could differ, as drawing can change the active widget, and would
  // unbalance the stack.
  if (pointer_blocked) ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
  // With an empty main tree no area rectangle is recorded, but the flyout and floating windows
  // still run.
  if (shown.root) {
    r.tree_root = &*shown.root;
    r.tree_rect = free;
    SplitPath path;
    r.node(ui, *shown.root, free, path);
    rects::record(ctx, dock_id(area, "area"), free);
  }
  r.flyout(ui);
  r.report_flyout(ctx);
  r.floating(ui, shown.floating);
  if (pointer_blocked) ImGui::PopItemFlag();
  render::native::forward_desktop_keys(ctx, r.output);
  r.finish_group_drag(ctx);
  r.finish_drag(ctx);
  render::cross::end_cross(ctx, area);
  r.preview_layer.reset();

  // 8. The hit regions: this frame's widgets with their rectangles, named from the host's layout.
  hits::record(ctx, area, layout, r.interactions);

  // 9.
  record_tab_focus(ctx, area, layout, r.places, !r.output.actions.empty());

  // 10. A running drag keeps the layout it expects and the actions it produced.
  const std::optional<WidgetId> held = dragged_widget(ctx);
  // A drag counts as running if any one of four sources says so. The held widget covers drags with
  // no record of their own, provided this frame drew that widget.
  const bool running = r.cross.running ||
                       (held && std::find(r.interactions.begin(), r.interactions.end(), *held) != r.interactions.end()) ||
                       memory.temporary<Drag>(dock_key(area, keys::drag)) ||
                       memory.temporary<GroupDrag>(dock_key(area, keys::group_drag));
  // Stores a copy of the layout as given, before the host applies anything. Step 4 takes the
  // record out each time, so without a running drag there is nothing to compare.
  if (running) memory.set_temporary(dock_key(area, keys::drag_frame), DragFrame{layout, r.output.actions});

  // 11.
  memory.remove(dock_key(area, keys::cancel_native));
  // The float space is moved out and must not be read from `r` afterwards. The owned widgets
  // stored next are what a later `cancel_drag` works from.
  memory.set_temporary(dock_key(area, keys::float_space), std::move(r.float_space));
  memory.set_temporary(dock_key(area, keys::owned), r.interactions);

  // 12.
  if (ctx.will_discard()) {
    // In a pass that will be discarded, hovering is cleared but dropped files are still handed
    // over. An entry with both keeps only its dropped files; one with hovered files alone
    // disappears.
    for (WindowFiles& f : r.output.window_files) f.hovered.clear();
    std::erase_if(r.output.window_files, [](const WindowFiles& f) { return f.dropped.empty(); });
  }
  // The explicit move is needed because a member of a local object is not moved implicitly on
  // return; without it the output would be copied.
  return std::move(r.output);
}

}  // namespace vt::ui::docking
