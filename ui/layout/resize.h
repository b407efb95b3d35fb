#pragma once
// The handle between two panes: dragged with the pointer, moved with the arrow keys of its axis
// while it holds the keyboard focus, and operable by assistive technology (increment, decrement
// and, with a value range, set-value). It reports the distance moved in the pass; the caller turns
// that into a size (SplitLayout::resized). A handle given nonsense (non-finite or empty rectangle,
// grab margin outside 0 … 4,096, step not positive, inverted range) takes no input and moves 0.

#include <optional>
#include <string>

#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::ui::layout {

inline constexpr float k_max_grab_margin = 4096.0f;

struct ValueRange {
  double current = 0.0;
  double min = 0.0;
  double max = 0.0;
};

struct ResizeHandle {
  /// The visible handle.
  Rect rect;
  std::string label;
  std::optional<ValueRange> range;
  WidgetId id = 0;
  Premul hovered_fill, dragged_fill, focused_fill;
  /// Extra hit area on both sides across the handle, in points.
  float grab_margin = 4.0f;
  /// Points an arrow key or an accessibility step moves the handle.
  float step = 8.0f;
  /// A vertical split's handle, which moves up and down.
  bool vertical = false;
  /// Keys and accessibility steps move the other way.
  bool reversed = false;
  /// Shown among overlapping widgets, of which the one added last wins the pointer (interact.h).
  bool overlap = false;

  struct Shown {
    Response response;
    /// Along the handle's axis, in points; 0 when nothing moved it.
    float distance = 0.0f;
  };
  /// Shows the handle in the toolkit's current window.
  [[nodiscard]] Shown show(Context& ctx) const;
};

/// Keeps the keyboard focus on a handle while the pointer drags it: taken when the drag starts
/// and given up when it stops, unless the handle held the focus before the drag.
void drag_focus(Context& ctx, const Response& response);

}  // namespace vt::ui::layout
