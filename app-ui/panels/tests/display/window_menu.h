#pragma once
// Walking the menu bar's Window menu as a person would, for the panels' window tests.

#include <string_view>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {

/// Clicks the menu entry `label` of the open menus once it is shown.
inline bool click_entry(Program& p, std::string_view label) {
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", label).has_value(); });
  const auto entry = rect_of(open["menuEntries"], "label", label);
  EXPECT_TRUE(entry) << label << ": " << open["menuEntries"].dump();
  if (!entry) return false;
  click_centre(p, *entry);
  return true;
}

/// Opens Window › `group` › `panel`; false (and a failed test) when an entry is not shown.
inline bool open_panel(Program& p, std::string_view group, std::string_view panel) {
  const Json bar = p.settled([](const Json& s) { return rect_of(s["menuBar"], "title", "Window").has_value(); });
  const auto window = rect_of(bar["menuBar"], "title", "Window");
  EXPECT_TRUE(window) << bar["menuBar"].dump();
  if (!window) return false;
  click_centre(p, *window);
  return click_entry(p, group) && click_entry(p, panel);
}

}  // namespace vt::app_ui
