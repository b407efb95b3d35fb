#pragma once
// Opening a panel from the program's Window menu as a person would: the menu's title, then each
// entry of `path` (submenus first) clicked once it is shown.

#include <gtest/gtest.h>

#include <initializer_list>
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

/// Window, then each of `path`; false (and a failed test) when one is not shown.
inline bool open_from_window_menu(Program& p, std::initializer_list<std::string_view> path) {
  const Json bar = p.settled([](const Json& s) { return rect_of(s["menuBar"], "title", "Window").has_value(); });
  const auto window = rect_of(bar["menuBar"], "title", "Window");
  EXPECT_TRUE(window) << bar["menuBar"].dump();
  if (!window) return false;
  click_centre(p, *window);
  for (const std::string_view label : path)
    if (!click_entry(p, label)) return false;
  return true;
}

}  // namespace vt::app_ui
