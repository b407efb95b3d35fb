#pragma once
// What a widget of the kit reports about itself in the pass it is shown: where it is and how the
// pointer and the keyboard dealt with it.

#include <array>
#include <optional>

#include "ui/focus.h"
#include "ui/toolkit.h"

namespace vt::ui {

struct Response {
  WidgetId id = 0;
  Rect rect;
  /// The toolkit window (its root) the widget was drawn on: its layer.
  WidgetId layer = 0;
  bool hovered = false;
  bool clicked = false;
  /// Its value changed in this pass.
  bool changed = false;
  bool has_focus = false;
  /// The pointer holds it.
  bool dragged = false;
  bool drag_started = false;
  bool drag_stopped = false;
  /// Released over the widget after a press on it, by button (primary, secondary, middle); `clicked`
  /// is the primary button's.
  std::array<bool, 3> clicked_by{};
  bool double_clicked = false;
  /// Enter or Space while the widget holds the keyboard focus.
  bool activated = false;
  /// The pointer's movement in this pass while the widget is dragged (0 in the pass it starts).
  Vec2 delta;
  /// Where the press that holds the widget began, while it is held and in the pass it is let go.
  std::optional<Vec2> press_origin;

  /// Both widgets as one: the rectangle spanning both, and each flag set when either has it; the
  /// identity and layer stay this one's.
  [[nodiscard]] Response united(const Response& other) const noexcept;
};

/// Whether a widget may be shown now: the context draws with the toolkit, inside one of its passes
/// and one of its windows. Shown at any other time, the kit's widgets draw nothing and take no input.
[[nodiscard]] bool in_pass(Context& ctx) noexcept;

/// The toolkit's last item (a text field, a button of its own) as a response, to anchor a popup to.
[[nodiscard]] Response last_item(Context& ctx);

}  // namespace vt::ui
