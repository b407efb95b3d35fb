#pragma once
// The dialog drawn by the desktop toolkit over a headless ImGui context, frame by frame, with the
// pointer and keys as the platform layer gives them; its controls are found through the tags the
// dialog reports to `Options::tag_hook`.

#include <imgui.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "keymap/tests/profiles_kit.h"
#include "app-ui/dialogs/shortcuts/dialog.h"
#include "app-ui/dialogs/shortcuts/tests/catalogue.h"
#include "ui/tests/harness.h"

namespace vt::keymap::ui {

namespace t = vt::ui::testing;

struct DialogRun {
  t::Harness h;
  Keymap km;
  Options options;
  testing::FakeText text;
  DialogState state;
  Profiles* profiles = nullptr;
  vt::ui::Vec2 size{780.0f, 580.0f};
  /// Where the last pass placed the dialog.
  vt::ui::Vec2 origin;
  /// The last pass's tags, and how many rows were drawn in it.
  std::map<std::string, vt::ui::Rect> tags;
  std::map<std::string, std::string> labels;
  std::size_t rows_drawn = 0;
  int passes = 0;
  /// Something of the test's own drawn before the dialog, inside the host's modal.
  std::function<void()> before;
  bool modal = false;
  std::vector<Outcome> outcomes;

  explicit DialogRun(Keymap k, testing::FakeText t = {}) : km(std::move(k)), text(std::move(t)) {
    options.tag_hook = [this](std::string_view id, vt::ui::Rect r, std::string_view label) {
      tags[std::string(id)] = r;
      labels[std::string(id)] = std::string(label);
      if (id.starts_with("shortcuts.row.")) ++rows_drawn;
    };
  }

  void frame(std::vector<vt::ui::InputEvent> events = {}) {
    passes = 0;
    h.frame(std::move(events), [&] {
      tags.clear();
      labels.clear();
      rows_drawn = 0;
      ++passes;
      const auto draw = [&] {
        if (before) before();
        Env env{km, options, text, profiles, keymap::testing::default_only()};
        const ImVec2 at = ImGui::GetCursorScreenPos();
        origin = {at.x, at.y};
        vt::ui::Area area{h.tk, vt::ui::Rect{{at.x, at.y}, {at.x + size.x, at.y + size.y}}};
        if (auto o = ui::frame(area, env, state)) outcomes.push_back(std::move(*o));
      };
      if (!modal) return draw();
      ImGui::OpenPopup("host");
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({800, 600});
      if (ImGui::BeginPopupModal("host", nullptr, ImGuiWindowFlags_NoTitleBar)) {
        draw();
        ImGui::EndPopup();
      }
    });
  }
  [[nodiscard]] vt::ui::Vec2 centre(const std::string& tag) const {
    const vt::ui::Rect r = tags.at(tag);
    return {(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f};
  }
  void click(const std::string& tag) {
    ASSERT_TRUE(tags.contains(tag)) << tag;
    const vt::ui::Vec2 p = centre(tag);
    frame({t::move_to(p)});
    frame({t::press(p)});
    frame({t::release(p)});
    frame();
  }
  void key(const char* name, vt::ui::Modifiers m = {}) {
    frame({t::key(name, m)});
    frame({t::key_up(name, m)});
  }
  [[nodiscard]] std::string selected() const { return state.selected ? state.selected->id() : std::string(); }
};

}  // namespace vt::keymap::ui
