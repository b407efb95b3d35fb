/*
 * Draws the controls above the command table: the area as tabs or as a menu, the filter menu, the
 * search field, the key-search button and the Keyboard toggle. Widths are added up first to decide
 * between one row and two, then a row placer positions the items from the reading start. Area and
 * filter choices come back as optional values and are stored once the whole header is drawn, so
 * the controls of one frame agree on the current choice. The search part changes the state itself,
 * after the control concerned has been submitted.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/tabs.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace {

float text_width(const std::string& t) { return t.empty() ? 0.0f : ImGui::CalcTextSize(t.c_str()).x; }

}  // namespace

void Draw::header() const {
  std::optional<AreaId> chosen;
  if (env.options.area_tabs) chosen = area_tabs();
  const ImGuiStyle& s = ImGui::GetStyle();
  const float sx = s.ItemSpacing.x, px = s.FramePadding.x;
  const float x0 = ImGui::GetCursorScreenPos().x;
  const float avail = ImGui::GetContentRegionAvail().x;
  // The room a menu needs besides its label: 200 for the widest menu and a gap after both label
  // and menu. `button_width` counts frame padding that a plain label lacks, so it is taken off
  // again. With spacing 8 and padding 4 this is 16 - 8 + 200 = 208.
  const float menu = 2.0f * sx - 2.0f * px + 200.0f;
  const float filter_w = button_width(ui("Filter:")) + menu;
  const float show_w = env.options.area_tabs ? 0.0f : button_width(ui("Show:")) + menu;
  const float kw = env.options.keyboard_map ? sx + button_width(ui("Keyboard")) : 0.0f;
  // Uses the field's least width, 120, and the key button's 20, the same numbers `search` lays out
  // with; they have to change together. `kw` already contains its own gap.
  const float search_w = kw + button_width(ui("Search:")) - 2.0f * px + 120.0f + 20.0f + 3.0f * sx;
  const bool one_row = filter_w + show_w + search_w <= avail;

  // Laid out from the start side, so that a right-to-left dialog reads its header from the right.
  Flow row{*this, {{x0, 0.0f}, {x0 + avail, 0.0f}}, false};
  std::optional<Filter> filter;
  if (!env.options.area_tabs) {
    const std::string label = vis(ui("Show:"));
    row.text(label);
    if (auto a = area_combo(row, label)) chosen = std::move(a);
  }
  {
    const std::string label = vis(ui("Filter:"));
    row.text(label);
    filter = filter_combo(row, label);
  }
  // The row was created without wrapping, so this is its one possible break and the search always
  // moves down as a whole.
  if (!one_row) row.new_line();
  search(row, kw);
  row.end();
  if (filter) state.filter = *filter;
  if (chosen) state.set_area(std::move(*chosen));
}

std::optional<AreaId> Draw::area_tabs() const {
  const std::vector<AreaEntry> areas = state.areas;
  const float px = ImGui::GetStyle().FramePadding.x;
  std::vector<float> widths;
  widths.reserve(areas.size());
  for (const AreaEntry& a : areas) widths.push_back(text_width(vis(a.label)) + 2.0f * px);
  const auto at = std::ranges::find_if(areas, [&](const AreaEntry& a) { return a.id == state.area; });
  // If the current area is not in the list, the first tab is drawn as selected, while `state.area`
  // keeps its value.
  const std::size_t selected = at == areas.end() ? 0 : static_cast<std::size_t>(at - areas.begin());
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const vui::Rect strip{{origin.x, origin.y},
                        {origin.x + ImGui::GetContentRegionAvail().x, origin.y + ImGui::GetFrameHeight() + 4.0f}};
  // Divides the strip's width among the tabs. `shown` pairs an index with the width granted, which
  // may differ from the one asked for, and `overflow` holds the indexes that go under More.
  const vui::tabs::TabFit fit = vui::tabs::fit(widths, selected, strip.width(), k_min_tab, k_more_button);
  std::optional<AreaId> chosen;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  float x = strip.min.x;
  for (const auto& [index, width] : fit.shown) {
    const float left = lead(strip, x, width);
    // Advanced before the index check, so an entry that is skipped still takes up its width.
    x += width;
    if (index >= areas.size()) continue;
    const vui::Rect r{{left, strip.min.y}, {left + width, strip.max.y}};
    const std::string label = vis(areas[index].label);
    const bool is_selected = index == selected;
    ImGui::SetCursorScreenPos({r.min.x, r.min.y});
    // Every tab's button is called "area", so the index is what gives each its own ImGui identity.
    ImGui::PushID(static_cast<int>(index));
    // ImGui does not accept an invisible button of zero width. The hover and focus queries repeat
    // the test because without a button they would answer for the item before it.
    const bool clicked = width > 0.0f && ImGui::InvisibleButton("area", {width, r.height()});
    const bool hovered = width > 0.0f && ImGui::IsItemHovered();
    const bool focused = width > 0.0f && ImGui::IsItemFocused();
    ImGui::PopID();
    if (is_selected) {
      list.AddRectFilled({r.min.x, r.max.y - 2.0f}, {r.max.x, r.max.y}, col(style.selection_a));
    } else if (hovered) {
      list.AddRectFilled(im(r.min), im(r.max), col(visuals.widgets.hovered.weak_bg_fill), 2.0f);
    }
    // Leaves 2 points free on each side. The label is cut first and then centred by the width it
    // has left.
    const OneLine line = one_line({{label, is_selected ? strong_color() : text_color()}}, std::fmax(width - 4.0f, 0.0f));
    paint(list, {r.min.x + (width - line.width) / 2.0f, r.min.y + (r.height() - ImGui::GetTextLineHeight()) / 2.0f},
          line);
    if (focused && width > 4.0f && r.height() > 4.0f)
      list.AddRect({r.min.x + 2.0f, r.min.y + 2.0f}, {r.max.x - 2.0f, r.max.y - 2.0f}, col(visuals.selection_stroke));
    vui::access::publish(ctx, vui::access::Node{.id = vui::dock_id(id, "area." + area_key(areas[index].id)),
                                                .role = vui::access::Role::button,
                                                .label = areas[index].label,
                                                .selected = is_selected});
    tag(areas[index].id, r, areas[index].label);
    // Remembered, not applied, so the remaining tabs are still drawn against the old selection.
    if (clicked) chosen = areas[index].id;
  }
  if (!fit.overflow.empty()) {
    const float w = fit.overflow_button;
    // More stands at the reading end of the strip, which is the left edge in a right-to-left
    // dialog.
    const float left = env.text.rtl() ? strip.min.x : strip.max.x - w;
    ImGui::SetCursorScreenPos({left, strip.min.y});
    const std::string more = ui("More");
    if (ImGui::Button((vis(more) + "##more").c_str(), {w, strip.height()})) ImGui::OpenPopup("more");
    // Tagged before the popup is drawn, while the button is still the last item that `item_rect`
    // can report.
    tagged("shortcuts.areas.more", item_rect(), more);
    if (ImGui::BeginPopup("more")) {
      for (std::size_t index : fit.overflow) {
        if (index >= areas.size()) continue;
        if (entry(index, vis(areas[index].label), false)) chosen = areas[index].id;
        tag(areas[index].id, item_rect(), areas[index].label);
      }
      ImGui::EndPopup();
    }
  }
  // The tabs and More have moved the cursor about. Going back and reserving the whole strip makes
  // the next content start below it, whichever button came last.
  ImGui::SetCursorScreenPos({strip.min.x, strip.min.y});
  ImGui::Dummy({strip.width(), strip.height()});
  return chosen;
}

std::optional<AreaId> Draw::area_combo(Flow& row, const std::string& label) const {
  const auto current = std::ranges::find_if(state.areas, [&](const AreaEntry& a) { return a.id == state.area; });
  // An area missing from the list leaves the menu's preview empty; the entries can still be
  // chosen.
  const std::string shown = current == state.areas.end() ? std::string() : vis(current->label);
  std::optional<AreaId> chosen;
  (void)row.place(combo_width(shown));
  combo("area", label, shown, [&] {
    for (std::size_t i = 0; i < state.areas.size(); ++i) {
      const AreaEntry& a = state.areas[i];
      if (entry(i, vis(a.label), a.id == state.area)) chosen = a.id;
      tag(a.id, item_rect(), a.label);
    }
  });
  return chosen;
}

std::optional<Filter> Draw::filter_combo(Flow& row, const std::string& label) const {
  std::optional<Filter> chosen;
  const std::string shown = vis(filter_label(state.filter, env.text));
  (void)row.place(combo_width(shown));
  combo("filter", label, shown, [&] {
    for (const Filter f : {Filter::All, Filter::WithShortcut, Filter::Changed, Filter::Conflicts}) {
      // The enumerator's number serves as both the entry's identity and the end of its tag, so
      // reordering `Filter` renames the tags.
      const auto index = static_cast<std::size_t>(f);
      if (entry(index, vis(filter_label(f, env.text)), f == state.filter)) chosen = f;
      tagged("shortcuts.filter." + std::to_string(index), item_rect(), filter_label(f, env.text));
    }
  });
  return chosen;
}

float Draw::combo_needs(const std::string& selected) const {
  // Text with padding, plus a square for the arrow and the inner gap: 60 + 20 + 4 gives 84.
  return button_width(selected) + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
}

float Draw::combo_width(const std::string& selected) const {
  // 84 is raised to 120 and 250 is held at 200. The width may thus be smaller than the need, which
  // `combo` makes up for with a tooltip.
  return std::fmin(std::fmax(combo_needs(selected), k_combo_width), k_max_combo);
}

void Draw::combo(std::string_view name, const std::string& label, const std::string& selected,
                 const std::function<void()>& contents) const {
  const float needed = combo_needs(selected);
  const float width = combo_width(selected);
  ImGui::SetNextItemWidth(width);
  // ImGui shows no label of its own for a "##" name; the visible one was drawn by the row, and
  // `label` just goes to the tag.
  const std::string identity = "##" + std::string(name);
  if (ImGui::BeginCombo(identity.c_str(), selected.c_str())) {
    // Runs while the menu is open, before this call returns, so the callers' lambdas can safely
    // capture locals by reference.
    contents();
    ImGui::EndCombo();
  }
  if (needed > width && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", selected.c_str());
  tagged("shortcuts." + std::string(name), item_rect(), label);
}

void Draw::search(Flow& row, float kw) const {
  const ImGuiStyle& s = ImGui::GetStyle();
  const std::string label = vis(ui("Search:"));
  row.text(label);
  const float avail = row.left();
  // Takes what remains after the key button, the toggle and two gaps, between 120 and 240. With
  // 400 left, `kw` 80 and spacing 8, 284 becomes 240; with 200 left, 84 becomes 120. When less
  // than 120 is left, the lower bound shrinks to that.
  const float field_w = std::clamp(avail - 20.0f - kw - 2.0f * s.ItemSpacing.x, std::fmin(avail, 120.0f), 240.0f);
  (void)row.place(field_w);
  ImGui::SetNextItemWidth(field_w);
  // The field edits a copy, so the state sees a new query just when the text was edited, through
  // `set_query`.
  std::string text = state.query;
  const bool edited = vui::text_field(ctx, "##search", text);
  // Only while it is edited: the Escape that ends the edit is the field's, the next one the dialog's.
  if (ImGui::IsItemActive()) state.skip_keys = true;
  tagged("shortcuts.search", item_rect(), label);
  if (edited) state.set_query(std::move(text));
  // The key-search button.
  const vui::Rect at = row.place(20.0f);
  const float h = at.height();
  // A 20-point square centred on the row's height: a row 26 high leaves 3 above and 3 below.
  const vui::Rect box{{at.min.x, at.min.y + (h - 20.0f) / 2.0f}, {at.max.x, at.min.y + (h + 20.0f) / 2.0f}};
  // A recording for another target, such as a command's shortcut, does not light this button and
  // is not stopped by it.
  const bool searching = state.recording && std::holds_alternative<target::Search>(state.recording->target);
  const std::string key_label = ui("Search by key");
  const vui::WidgetId key_id = vui::dock_id(id, "searchKey");
  const vui::Response r = icon_button(key_id, box, key_label, searching, true, paint_keyboard);
  // Whether the button has just lost the focus. Asked on every call, not just while searching, and
  // used at the end to stop a search recording.
  const bool left = vui::focus::turned_false(ctx, vui::MemoryId::of("shortcuts.searchKey"), vui::focus::has(ctx, key_id));
  tagged("shortcuts.searchKey", box, key_label);
  if (env.options.keyboard_map) {
    const std::string keyboard = ui("Keyboard");
    (void)row.place(button_width(keyboard));
    // Kept in a local so that the colour push and pop stay paired and the published state matches
    // what was drawn; the toggle takes effect afterwards.
    const bool shown = !state.keyboard_hidden;
    if (shown) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    const bool toggled = ImGui::Button((vis(keyboard) + "##keyboard").c_str());
    if (shown) ImGui::PopStyleColor();
    vui::access::publish(ctx, vui::access::Node{.id = vui::dock_id(id, "keyboard"), .role = vui::access::Role::button,
                                                .label = keyboard, .selected = shown});
    if (toggled) state.keyboard_hidden = !state.keyboard_hidden;
    tagged("shortcuts.keyboard", item_rect(), keyboard);
  }
  // A click comes before a loss of focus in the same frame: it stops a running key search or
  // starts one, and the focus is looked at just when there was no click.
  if (r.clicked) {
    if (searching) state.stop_recording();
    else {
      state.record(env, target::Search{});
      // The button takes the focus as recording starts, so that moving the focus elsewhere later
      // can end the recording in the branch below.
      vui::focus::request(ctx, key_id);
    }
  } else if (searching && left) {
    state.stop_recording();
  }
}

}  // namespace vt::keymap::ui::view
