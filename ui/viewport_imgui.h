#pragma once
// The ImGui context of one desktop panel window: its own input state, windows and draw lists, the
// main context's font atlas and style. A frame of it runs inside the main window's frame and hands
// back its draw data, which the main window's renderer draws into the panel window. Only the
// interface thread touches it.

#include <functional>
#include <span>
#include <string>

#include "ui/feeder.h"
#include "ui/toolkit.h"

struct ImGuiContext;
struct ImDrawData;

namespace vt::ui {

class ViewportImGui {
 public:
  /// Shares `main`'s atlas, which must outlive this and be built before the first frame.
  /// `on_copy` takes what widgets copy.
  ViewportImGui(ImGuiContext* main, std::function<void(std::string)> on_copy);
  ~ViewportImGui();
  ViewportImGui(const ViewportImGui&) = delete;
  ViewportImGui& operator=(const ViewportImGui&) = delete;

  [[nodiscard]] ImGuiContext* get() const noexcept { return context_; }
  /// Makes this context current for a frame of `size` points fed with `events` (the feeder's rules:
  /// a second change of a button waits for the next frame).
  void begin(Vec2 size, float pixels_per_point, std::span<const InputEvent> events, float delta_seconds);
  /// Ends the frame, makes the previous context current again and gives the frame's draw data
  /// (valid until the next frame of this context).
  ImDrawData* end();
  [[nodiscard]] std::size_t pending() const noexcept { return feeder_.pending(); }

 private:
  ImGuiContext* context_ = nullptr;
  ImGuiContext* previous_ = nullptr;
  Feeder feeder_;
};

}  // namespace vt::ui
