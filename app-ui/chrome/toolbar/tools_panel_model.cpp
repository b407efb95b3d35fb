/*
 * Decides what the tools panel shows and how it reacts, as plain functions over values. Catalogue
 * groups become entries, entries become rows of indices, and tools_of leads from an entry back to
 * its tools, so a list and its indices must come from the same catalogue and column count. Column
 * choice takes a height remembered by the caller, and overflows tells whether a one-column pass
 * has to be repeated. The one state changed here is the caller's Hold, which step_hold advances
 * once per frame.
 */
#include "app-ui/chrome/toolbar/tools_panel_model.h"

#include <fmt/format.h>

namespace vt::app_ui::toolbar {

std::vector<Entry> entries(int columns) {
  std::vector<Entry> out;
  const auto groups = engine::catalog::groups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto tools = groups[g];
    // An empty group marks a separator. This test comes first because the next branch calls
    // front(), which needs at least one tool.
    if (tools.empty()) {
      out.push_back({EntryKind::separator, g, 0});
    } else if (columns == 2 && tools.front().id == "contentCollector") {
      for (std::size_t m = 0; m < tools.size(); ++m) out.push_back({EntryKind::member, g, m});
    } else {
      out.push_back({EntryKind::group, g, 0});
    }
  }
  return out;
}

std::span<const engine::ToolInfo> tools_of(const Entry& entry) {
  // The group index is used unchecked, so the entry must come from entries(). The result is a view
  // into the catalogue's tools, not a copy.
  const auto tools = engine::catalog::groups()[entry.group];
  switch (entry.kind) {
    case EntryKind::separator: return {};
    case EntryKind::member: return tools.subspan(entry.member, 1);
    case EntryKind::group: return tools;
  }
  return {};
}

std::vector<std::vector<std::size_t>> rows(std::span<const Entry> list, int columns) {
  std::vector<std::vector<std::size_t>> out;
  std::size_t i = 0;
  while (i < list.size()) {
    if (list[i].kind == EntryKind::separator) {
      out.push_back({i++});
      continue;
    }
    std::vector<std::size_t> row;
    // With two columns, kinds group, group, group, separator, group give rows {0,1}, {2}, {3},
    // {4}. This loop is what moves i past buttons, so columns must be at least 1.
    while (i < list.size() && list[i].kind != EntryKind::separator && row.size() < std::size_t(columns))
      row.push_back(i++);
    out.push_back(std::move(row));
  }
  return out;
}

const engine::ToolInfo& shown_tool(std::span<const engine::ToolInfo> tools, std::string_view current) {
  for (const engine::ToolInfo& t : tools)
    if (t.id == current) return t;
  // Needs a non-empty span, so a separator's tools must not be passed here.
  return tools.front();
}

bool holds_current(std::span<const engine::ToolInfo> tools, std::string_view current) {
  for (const engine::ToolInfo& t : tools)
    if (t.id == current) return true;
  return false;
}

std::string_view flyout_key(std::size_t group) {
  const auto groups = engine::catalog::groups();
  return group < groups.size() && !groups[group].empty() ? groups[group].front().id : std::string_view();
}

Columns columns_for(bool double_column, std::optional<float> single_height, float available) noexcept {
  // With a remembered height of 900 and 800 available, the result is {2, true}; once the user
  // picks two columns it is {2, false}. Without a remembered height nothing is forced.
  const bool forced = single_height && !double_column && *single_height > available;
  return {double_column || forced ? 2 : 1, forced};
}

bool overflows(int columns, float height, float available) noexcept { return columns == 1 && height > available; }

HoldStep step_hold(Hold& hold, bool held, bool clicked, bool grouped, double now_ms) noexcept {
  HoldStep out;
  // The click is judged before the release branch below clears the flag; in the other order,
  // letting go after a long press would also choose the tool.
  if (clicked) {
    const bool was_held = hold.flag;
    hold.flag = false;
    out.choose = !was_held;
  }
  if (!held) {
    hold.flag = false;
    hold.since.reset();
    return out;
  }
  // The start time is set on the first held frame and kept until release. A press begun at 1000
  // opens the flyout at 1350, and each later held frame asks for it again.
  if (!hold.since) hold.since = now_ms;
  if (grouped && now_ms - *hold.since >= k_hold_ms) {
    hold.flag = true;
    out.open_flyout = true;
  }
  return out;
}

std::string tool_tooltip(std::string_view name, const std::optional<std::string>& shortcut) {
  if (!shortcut || shortcut->empty()) return std::string(name);
  return fmt::format("{} ({})", name, *shortcut);
}

std::optional<std::string_view> transform_dialog_of(std::string_view tool) noexcept {
  if (tool == "selection") return "transform.move";
  if (tool == "rotate") return "transform.rotate";
  if (tool == "scale") return "transform.scale";
  if (tool == "shear") return "transform.shear";
  return std::nullopt;
}

bool opens_polygon_settings(std::string_view tool) noexcept { return tool == "polygon" || tool == "polygonFrame"; }

std::string rect_text(const ui::Rect& r) {
  return fmt::format("[[{:.1f} {:.1f}] - [{:.1f} {:.1f}]]", r.min.x, r.min.y, r.max.x, r.max.y);
}

std::string debug_line(const ui::Rect& panel, float width, const ui::Rect& remaining) {
  return fmt::format("tools panel rect {} (wanted width {}); remaining {}\n", rect_text(panel), width,
                     rect_text(remaining));
}

}  // namespace vt::app_ui::toolbar
