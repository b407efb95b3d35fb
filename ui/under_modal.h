#pragma once
// What lies under the top-most modal window is not drawn. The window's background is opaque, so the
// pixels under it never show: the dim the toolkit lays over the rest of the display, and every
// window below the modal, are drawn around it instead of beneath it. A software rasteriser pays
// for every pixel it fills, hidden or not.
//
// The hole is the modal's rectangle shrunk past its title and menu bars, rounded corners and
// border, in whole points. A draw command below it keeps its triangles and loses the hole from its
// clip rectangle, as up to four commands; one whose clip rectangle does not fall on whole
// framebuffer pixels is left as it is, so the outer edges of what is drawn never move.

#include <optional>
#include <vector>

#include "ui/toolkit.h"

struct ImDrawData;

namespace vt::ui::under_modal {

/// `clip` without `hole`: nothing when the hole covers it, `clip` itself when they do not overlap,
/// else the bands above and below the hole across the whole width, then left and right of it.
[[nodiscard]] std::vector<Rect> outside(Rect clip, Rect hole);

/// On unless turned off: the picture test and the frame benchmark draw without it to compare.
void set_enabled(bool on) noexcept;
[[nodiscard]] bool enabled() noexcept;

/// One frame's cut, begun after the toolkit's frame has ended and before it renders: the toolkit's
/// own dim is silenced and an identical one put at the same place in the draw order.
class Cut {
 public:
  /// With the current context's top-most visible modal, if any and if its background is opaque.
  Cut();
  ~Cut();
  Cut(const Cut&) = delete;
  Cut& operator=(const Cut&) = delete;
  /// The hole in points; none when nothing is cut this frame.
  [[nodiscard]] const std::optional<Rect>& hole() const noexcept { return hole_; }
  /// Takes the hole out of the commands below the modal in the rendered `data`, and puts the dim's
  /// colour back.
  void apply(ImDrawData& data);

 private:
  std::optional<Rect> hole_;
  const void* modal_list_ = nullptr;
  const void* dim_list_ = nullptr;
  float saved_alpha_ = -1.0f;
};

}  // namespace vt::ui::under_modal
