#pragma once
// Gestures on the style dialog sections drawn by the panel kit, aimed at the places the sections
// record for scripts (`control::add_shown_field`): a click, a typed entry, a combo row.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/tests/panel_kit.h"

namespace vt::app_ui::dialogs::style::testing {

/// Where the last pass showed `id`; none when it showed no such field.
inline std::optional<ui::Rect> shown(kit::PanelKit& k, std::string_view id) {
  if (const auto* fields = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& f : *fields)
      if (f.id == id) return f.rect;
  return std::nullopt;
}

inline std::string shown_ids(kit::PanelKit& k) {
  std::string out;
  if (const auto* fields = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& f : *fields) out += f.id + " ";
  return out;
}

inline bool click_shown(kit::PanelKit& k, std::string_view id) {
  const std::optional<ui::Rect> r = shown(k, id);
  EXPECT_TRUE(r) << "nothing shown as " << id << " among " << shown_ids(k);
  if (!r) return false;
  k.click(kit::centre(*r));
  k.step(2);
  return true;
}

/// Clicks the field shown as `id`, selects its text, types `text` and presses `leave`.
inline bool enter(kit::PanelKit& k, std::string_view id, std::string_view text, const char* leave = "Enter") {
  if (!click_shown(k, id)) return false;
  k.frame({ui::testing::key("A", {.ctrl = true})});
  k.frame({ui::testing::key_up("A")});
  if (text.empty()) k.key("Backspace");
  k.type(text);
  k.key(leave);
  k.step(3);
  return true;
}

/// Opens the combo shown as `id` and clicks its list row `row` (0 the first).
inline void pick(kit::PanelKit& k, std::string_view id, std::size_t row) {
  ASSERT_TRUE(click_shown(k, id));
  const ImGuiWindow* popup = nullptr;
  for (const ImGuiPopupData& p : GImGui->OpenPopupStack) popup = p.Window;
  ASSERT_NE(popup, nullptr) << "the list of " << id << " did not open";
  const ui::Vec2 at{popup->Pos.x + 30, popup->Pos.y + ImGui::GetStyle().WindowPadding.y +
                                           ImGui::GetTextLineHeightWithSpacing() * (float(row) + 0.5f)};
  k.click(at);
  k.step(2);
}

}  // namespace vt::app_ui::dialogs::style::testing
