#pragma once
// A toolkit window laid exactly over a rectangle of the main window, with no padding, border,
// background, title, scrolling or focus of its own, and never brought to the front: what the
// canvas and the docking area draw their own painting into.

#include <imgui.h>

#include <cmath>
#include <string>

#include "ui/scopes.h"
#include "ui/toolkit.h"

namespace vt::ui::scope {

class AreaWindow : NoCopy {
 public:
  static constexpr ImGuiWindowFlags k_flags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse;

  AreaWindow(const std::string& name, Rect rect)
      : padding_(ImGuiStyleVar_WindowPadding, placed(rect)),
        border_(ImGuiStyleVar_WindowBorderSize, 0.0f),
        window_(name.c_str(), nullptr, k_flags) {}

 private:
  /// Places the next window over `r`; no padding.
  static ImVec2 placed(Rect r) {
    ImGui::SetNextWindowPos({r.min.x, r.min.y});
    ImGui::SetNextWindowSize({std::fmax(r.width(), 1.0f), std::fmax(r.height(), 1.0f)});
    return {0.0f, 0.0f};
  }
  StyleVar padding_;
  StyleVar border_;
  Window window_;
};

}  // namespace vt::ui::scope
