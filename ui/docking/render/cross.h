#pragma once
// Docking gestures that start in one window and end in another: the pointer record every window
// taking part rewrites, the window a pointer is over, the floating window a drop on bare desktop
// makes, the group drag standing for a moved window and the Escape that ends a drag elsewhere.

#include <optional>
#include <variant>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/render/body.h"
#include "ui/docking/render/native.h"
#include "ui/docking/surface.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::render::cross {

/// The pointer of a running docking drag in the window where it runs (memory "drag-pointer").
struct DragPointer {
  bool in_window = false;
  WindowId window = 0;
  std::optional<WindowId> moving{};
  /// That window's top-left corner on the desktop.
  std::optional<Vec2> origin{};
  /// In that window's coordinates.
  std::optional<Vec2> pointer{};
  bool primary_down = false;
  bool primary_released = false;
  bool escape = false;
  bool command = false;
  bool from_tab = false;
  friend bool operator==(const DragPointer&, const DragPointer&) = default;
};

/// The drop surface of one desktop window, in its own coordinates.
struct Surface {
  WindowId window = 0;
  Rect rect;
  std::optional<Vec2> origin;
};

/// What one window's pass knows when it records the pointer.
struct PointerFacts {
  bool in_window = false;
  WindowId window = 0;
  std::optional<Vec2> origin{};
  std::optional<native::WindowDrag> move{};
  /// The latest pointer position, else the interaction position.
  std::optional<Vec2> pointer{};
  bool primary_down = false;
  bool primary_released = false;
  /// Escape pressed in this viewport.
  bool escape = false;
  bool command = false;
};
/// The record of this pass: the stored record's pointer carried over when this window reports
/// none and the stored one was made for the same window; `escape_elsewhere` the taken
/// "drag-escape" flag.
[[nodiscard]] DragPointer make_pointer(const std::optional<DragPointer>& stored, bool escape_elsewhere,
                                       const PointerFacts& facts);

/// Makes the pass's record of the drag of dock area `area` from `facts`, stores it under
/// "drag-pointer" and gives it.
DragPointer record_pointer(Context& ctx, WidgetId area, const PointerFacts& facts);
/// At the end of the frame's drag steps: "drag-pointer" goes once no docking drag of the area runs.
void end_cross(Context& ctx, WidgetId area);

/// Whether a plain Escape of the window being drawn (`in_window`, `window`) must be consumed and
/// passed on as "drag-escape": the stored drag holds the button down in another window.
[[nodiscard]] bool escape_elsewhere(const std::optional<DragPointer>& stored, bool in_window, WindowId window);

struct Main {
  Vec2 at;
  friend bool operator==(const Main&, const Main&) = default;
};
struct Window {
  WindowId window = 0;
  Vec2 at;
  friend bool operator==(const Window&, const Window&) = default;
};
struct Nowhere {
  Vec2 at;
  friend bool operator==(const Nowhere&, const Nowhere&) = default;
};
using Destination = std::variant<Main, Window, Nowhere>;

/// Where the record's pointer is: over the main window, a desktop window (the moved one skipped)
/// or bare desktop. Without desktop positions the window's own surface (`drawn` when it is the
/// record's window, else its entry of `surfaces`) decides. None without a pointer.
[[nodiscard]] std::optional<Destination> destination(const DragPointer& pointer, const body_drag::Desktop& desktop,
                                                     const std::vector<Surface>& surfaces,
                                                     const Surface* drawn = nullptr);

/// The main-window rectangle of a floating window of `size` whose grab point `grab` lands on the
/// record's desktop pointer; without desktop positions, at `area`'s top-left and kept in it.
[[nodiscard]] Rect desktop_float(const DragPointer& pointer, const std::optional<Bounds>& main_rect, Extent size,
                                 Vec2 grab, Rect area);

/// The drag of floating window `window` as a whole; none when it is missing or empty.
[[nodiscard]] std::optional<GroupDrag> window_group_drag(const Layout& layout, WindowId window);

/// The memory texts of the records, combined with the dock area's id.
namespace keys {
inline constexpr std::string_view drag_pointer = "drag-pointer";
inline constexpr std::string_view drag_escape = "drag-escape";
inline constexpr std::string_view drag_highlighted = "drag-highlighted";
}  // namespace keys

}  // namespace vt::ui::docking::render::cross
