#pragma once
// The fixed grid of the property sections: a section takes a full-width block (`block`), cuts field
// rectangles out of it (`sub`) and puts one field into each with `place`. A placed field takes no
// space from the panel (the block took it) and sits at its rectangle's left, vertically centred on
// the height it drew in the frame before, so fields side by side in one block never push each other.

#include <utility>

#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties {

namespace detail {
/// Opens the child area at `r`: the cursor at the rectangle, the available width its width, the
/// parent's layout saved.
struct PlaceScope {
  explicit PlaceScope(ui::Context& ctx, ui::Rect r);
  ~PlaceScope();
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

 private:
  bool active_ = false;
  float cursor_[2]{};
  float max_[2]{};
  float line_height_ = 0.0f;
  float prev_line_height_ = 0.0f;
  float work_max_x_ = 0.0f;
  float content_max_x_ = 0.0f;
  float top_ = 0.0f;
  unsigned id_ = 0;
  ui::Context* ctx_ = nullptr;
};
}  // namespace detail

/// Runs `draw` (one field, given the drawing context) in a child area at `r`; gives what it gives.
template <class Draw>
decltype(auto) place(ui::Context& ctx, ui::Rect r, Draw&& draw) {
  const detail::PlaceScope scope(ctx, r);
  return std::forward<Draw>(draw)(ctx);
}

}  // namespace vt::app_ui::panels::properties
