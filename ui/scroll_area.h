#pragma once
// A vertical scroll area as tall as its content, up to a maximum: the toolkit's child window needs
// its height before the content is laid out, so the content's height is measured at the end and
// remembered under the area's id (temporary memory) for the next pass. The first pass of an area
// takes the maximum; a height that changed asks for another frame.

#include <string_view>

#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::ui {

class ScrollArea {
 public:
  /// Begins the area `id` of `width` (0: all the width left) and a height from `min_height` to
  /// `max_height`, its content's remembered height when it lies between them.
  ScrollArea(Context& ctx, std::string_view id, float width, float max_height, float min_height = 0.0f);
  /// Measures the content and ends the area.
  ~ScrollArea();
  ScrollArea(const ScrollArea&) = delete;
  ScrollArea& operator=(const ScrollArea&) = delete;

  /// The height the area was given in this pass.
  [[nodiscard]] float height() const noexcept { return height_; }
  /// The content height remembered for `id`, if it was measured before.
  [[nodiscard]] static const float* remembered(Context& ctx, std::string_view id);

 private:
  Context* ctx_ = nullptr;
  MemoryId key_;
  float height_ = 0.0f;
  bool begun_ = false;
};

}  // namespace vt::ui
