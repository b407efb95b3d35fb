#pragma once
// The main-window object's whole frame on the desktop toolkit over a headless context, with the
// chrome's seams and a window hosting the canvas area as the docking surface does, over a registry
// of spies. Widgets are found through the access tree or the chrome's shown records and clicked
// where they were drawn.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/tests/menus_kit.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/scopes.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"

namespace vt::app_ui::chrome::testing {

/// The canvas area in a window of its own over the central area.
inline void host_canvas(AppSeams& s) {
  s.docking = [](VellumtroveApp& app, ui::Area& area) {
    const ui::Rect r = area.remaining;
    ImGui::SetNextWindowPos({r.min.x, r.min.y});
    ImGui::SetNextWindowSize({r.width(), r.height()});
    const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const ui::scope::Window w("canvas_host", nullptr,
                              ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                  ImGuiWindowFlags_NoBringToFrontOnFocus);
    app.canvas_area(area, false);
  };
};

/// The object's whole frame (`logic`, then `ui` in passes until none is thrown away) driven with
/// input, and its widgets found and clicked; `target` is set by the owner.
struct WholeFrame {
  void frame(std::vector<ui::InputEvent> events = {}) {
    tk.begin_frame(ui::RawInput::of(std::move(events)), facts);
    target->raw_input_hook(tk, tk.raw());
    target->logic(tk);
    passes = 0;
    bool again = false;
    do {
      tk.begin_pass(1.0f / 60.0f);
      ui::Area root{tk, {{0, 0}, facts.inner_size}};
      target->ui(root);
      ++passes;
      again = tk.end_pass();
    } while (again);
    tk.end_frame();
  }
  std::optional<ui::access::Node> node(std::string_view label, ui::access::Role role = ui::access::Role::button) {
    for (const ui::access::Node& n : ui::access::nodes(tk))
      if (n.role == role && n.label == label) return n;
    return std::nullopt;
  }
  std::optional<ui::Rect> rect(ui::WidgetId id) {
    if (auto r = ui::rects::find(tk, id)) return r;
    return ui::rects::previous(tk, id);
  }
  std::optional<ui::Rect> rect(std::string_view label, ui::access::Role role = ui::access::Role::button) {
    const auto n = node(label, role);
    return n ? rect(n->id) : std::nullopt;
  }
  static ui::Vec2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }
  void click_at(ui::Vec2 at) {
    frame({ui::testing::move_to(at)});
    frame({ui::testing::press(at)});
    frame({ui::testing::release(at)});
    frame();
  }
  bool click(std::string_view label, ui::access::Role role = ui::access::Role::button) {
    const auto r = rect(label, role);
    if (!r) return false;
    click_at(centre(*r));
    return true;
  }

  VellumtroveApp* target = nullptr;
  ui::testing::RecordingPort port;
  ui::ImGuiToolkit tk{std::make_shared<ui::Repaints>(), port};
  ui::ViewportInfo facts{{1000, 700}, 1.0f, true, false, false, false, false};
  /// The passes the last frame laid out.
  int passes = 0;
};

/// Over `commands`, with the canvas's view operations faked and the chrome's seams as `adjust`
/// fills them; textures go to `store`.
struct ChromeWindow : WholeFrame {
  ChromeWindow(const engine::Registry& commands, const std::function<void(AppSeams&)>& adjust, float width = 1000,
               float height = 700)
      : fx(commands, [&](AppSeams& s) {
          kit::fake_canvas(s, canvas);
          host_canvas(s);
          adjust(s);
        }) {
    target = fx.app.get();
    menus::testing::ran().clear();
    app().state.language = "";
    facts.inner_size = {width, height};
    tk.set_textures(&store);
  }
  VellumtroveApp& app() { return *fx.app; }

  std::shared_ptr<kit::CanvasLog> canvas = std::make_shared<kit::CanvasLog>();
  ui::FakeTextures store;
  kit::AppFixture fx;
};

}  // namespace vt::app_ui::chrome::testing
