#pragma once
// An ImGui context of our own: display size, the built font atlas and the back-end facts the
// renderer would set, but no renderer. The desktop toolkit runs on one; headless tests drive one
// directly. Only the interface thread may touch it.

#include "ui/toolkit.h"

struct ImGuiContext;
struct ImDrawData;
struct ImFont;

namespace vt::ui {

class HeadlessContext {
 public:
  explicit HeadlessContext(Vec2 display_size = {1280.0f, 800.0f});
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  [[nodiscard]] ImGuiContext* get() const noexcept { return context_; }
  /// Makes this the current context of the thread (there is one current context per thread).
  void make_current() const;
  void set_display(Vec2 size_points, float framebuffer_scale);
  /// The font's atlas texture in RGBA, for the renderer to upload.
  [[nodiscard]] Image atlas() const;
  [[nodiscard]] ImFont& font() const;

  void new_frame(float delta_seconds = 1.0f / 60.0f);
  /// Ends the frame and builds its draw data.
  ImDrawData* render();
  /// Ends the frame without drawing it (a discarded pass).
  void discard();

 private:
  ImGuiContext* context_ = nullptr;
};

}  // namespace vt::ui
