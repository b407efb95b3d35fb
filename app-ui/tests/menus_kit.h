#pragma once
// The menus on the desktop toolkit over a headless context, with the main-window object of the
// test kit over a registry of spies: every command the tests choose records its id and parameters.
// Widgets are found through the accessibility tree (role and label) and clicked at the rectangle
// they were shown at, never by pixels.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/command.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::menus::testing {

using Json = base::json::Value;

/// The commands the spies saw, in order.
inline std::vector<std::pair<std::string, Json>>& ran() {
  static std::vector<std::pair<std::string, Json>> k_ran;
  return k_ran;
}

template <const char* Id>
engine::CmdResult spy(engine::Session&, const Json& params) {
  ran().emplace_back(Id, params);
  return Json(nullptr);
}

inline constexpr char k_undo[] = "edit.undo";
inline constexpr char k_redo[] = "edit.redo";
inline constexpr char k_change_case[] = "type.changeCase";
inline constexpr char k_paragraph[] = "style.paragraph.apply";
inline constexpr char k_character[] = "style.character.apply";

inline std::optional<std::string> never(const engine::Session&) { return "nothing to redo"; }

/// Undo and Change Case run; Redo is never available.
inline const engine::Registry& spies() {
  static const engine::Registry r({
      {.id = k_undo, .label = "Undo", .params = "{}", .run = spy<k_undo>},
      {.id = k_redo, .label = "Redo", .params = "{}", .available = never, .run = spy<k_redo>},
      {.id = k_change_case, .label = "Change Case", .params = "{case}", .run = spy<k_change_case>},
      {.id = k_paragraph, .label = "Apply Paragraph Style", .params = "{name}", .run = spy<k_paragraph>},
      {.id = k_character, .label = "Apply Character Style", .params = "{name}", .run = spy<k_character>},
  });
  return r;
}

struct MenuRun {
  explicit MenuRun(const std::function<void(AppSeams&)>& adjust = {}) : fx(spies(), adjust) {
    ran().clear();
    app().state.language = "";
  }
  kit::AppFixture fx;
  ui::testing::Harness h;
  /// What each frame draws.
  std::function<void()> draw;
  VellumtroveApp& app() { return *fx.app; }

  void frame(std::vector<ui::InputEvent> events = {}) { h.frame(std::move(events), [&] { if (draw) draw(); }); }
  /// The node of the last pass with this role and label.
  std::optional<ui::access::Node> node(std::string_view label, ui::access::Role role = ui::access::Role::button) {
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.role == role && n.label == label) return n;
    return std::nullopt;
  }
  bool shown(std::string_view label) { return node(label).has_value(); }
  std::optional<ui::Rect> rect(std::string_view label) {
    const auto n = node(label);
    if (!n) return std::nullopt;
    // Between frames the pass the node was shown in is the one before.
    if (auto r = ui::rects::find(h.tk, n->id)) return r;
    return ui::rects::previous(h.tk, n->id);
  }
  static ui::Vec2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }
  void click_at(ui::Vec2 at) {
    frame({ui::testing::move_to(at)});
    frame({ui::testing::press(at)});
    frame({ui::testing::release(at)});
    frame();
  }
  /// Clicks the widget labelled so; false when it is not shown.
  bool click(std::string_view label) {
    const auto r = rect(label);
    if (!r) return false;
    click_at(centre(*r));
    return true;
  }
  /// Moves the pointer onto it and waits for a submenu to open.
  bool hover(std::string_view label) {
    const auto r = rect(label);
    if (!r) return false;
    for (int i = 0; i < 6; ++i) frame({ui::testing::move_to(centre(*r))});
    return true;
  }
};

}  // namespace vt::app_ui::menus::testing
