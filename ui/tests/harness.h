#pragma once
// The desktop toolkit over a headless ImGui context, run one frame at a time in an 800 × 600
// window, with input given as the platform layer would give it.

#include <imgui.h>

#include <memory>
#include <vector>

#include "ui/imgui_toolkit.h"
#include "ui/scopes.h"

namespace vt::ui::testing {

struct RecordingPort final : WindowPort {
  std::vector<WindowCommand> commands;
  std::vector<OutputCommand> outputs;
  void window_command(const WindowCommand& c) override { commands.push_back(c); }
  void output(const OutputCommand& c) override { outputs.push_back(c); }
};

inline const ViewportInfo k_facts{{800, 600}, 1.0f, true, false, false, false, false};

struct Harness {
  std::shared_ptr<Repaints> repaints = std::make_shared<Repaints>();
  RecordingPort port;
  ImGuiToolkit tk{repaints, port};
  /// What the window reports each frame.
  ViewportInfo facts = k_facts;

  /// One frame with `layout` in a full-size window, every pass of it.
  template <class Layout>
  void frame(std::vector<InputEvent> events, Layout layout) {
    tk.begin_frame(RawInput::of(std::move(events)), facts);
    bool again = false;
    do {
      tk.begin_pass(1.0f / 60.0f);
      {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({800, 600});
        scope::Window w("main", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
        if (w) layout();
      }
      again = tk.end_pass();
    } while (again);
    tk.end_frame();
  }
};

inline InputEvent move_to(Vec2 p) { return event::PointerMoved{p}; }
inline InputEvent press(Vec2 p) { return event::PointerButton{p, 0, true, {}}; }
inline InputEvent release(Vec2 p) { return event::PointerButton{p, 0, false, {}}; }
inline InputEvent key(const char* name, Modifiers m = {}) { return event::Key{name, true, false, m}; }
inline InputEvent key_up(const char* name, Modifiers m = {}) { return event::Key{name, false, false, m}; }

}  // namespace vt::ui::testing
