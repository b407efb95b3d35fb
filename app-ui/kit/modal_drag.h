#pragma once
// Modal windows open centred on the window's content area and move when their title bar is
// dragged. Each modal's placement is kept in the context's temporary memory under its identifier;
// it starts centred again whenever the modal was not built in the pass before (it was closed) or
// the content area changed size. A moved modal is clamped so that it stays reachable: at least
// 100 points of it (or all of a narrower one) inside at either side, its top never above the
// content area, and its title bar never below it. While it sits exactly centred the toolkit's
// keep-on-screen placement holds instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui::modal_drag {

struct Placement {
  /// From the centred position, in points.
  ui::Vec2 offset;
  /// The last pass the modal was built in.
  std::uint64_t pass = 0;
  /// The content area's size when the placement was last reset.
  float width = 0.0f;
  float height = 0.0f;
  /// From the modal's top edge to the bottom of its title bar, as the last drag measured it.
  float title_band = 0.0f;
  friend bool operator==(const Placement&, const Placement&) = default;
};

/// Points of a moved modal that stay inside at either side (all of a narrower one).
inline constexpr float k_kept_width = 100.0f;

/// `offset` limited so that a modal of `width` × `height` centred in `content` keeps
/// min(width, 100) points inside at either side, its top inside and min(title_band, height) points
/// of it above the bottom. Upper bounds first, then lower ones: where they cross, the lower wins.
[[nodiscard]] ui::Vec2 clamp(ui::Rect content, ui::Vec2 offset, float width, float height, float title_band) noexcept;

/// The top-left corner that keeps a modal of `size` inside `content` when it fits, and its top-left
/// corner inside when it does not.
[[nodiscard]] ui::Vec2 keep_on_screen(ui::Rect content, ui::Vec2 top_left, ui::Vec2 size) noexcept;

/// Where to show a modal this pass.
struct Modal {
  std::string id;
  /// The centre of the content area displaced by the placement's offset.
  ui::Vec2 centre;
  /// The modal's size from the toolkit's record of it, when it was shown before.
  std::optional<ui::Vec2> size;
  ui::Rect content;
  /// The offset is exactly zero: the modal is kept on screen as a whole.
  bool keep_on_screen = true;
  /// Places the toolkit's next window; the caller begins its modal popup named `id` after it.
  void place() const;
  /// Places it and begins the toolkit's modal popup `id`, which its body cannot move, with
  /// `flags` (the toolkit's window flags) besides; the caller ends the popup when this is true.
  [[nodiscard]] bool begin(int flags = 0) const;
  /// Called inside the begun modal: while its size differs from the one it was placed by (an
  /// auto-sized window still fitting its content), asks for the frame that places it again,
  /// rather than leaving it misplaced until the next input.
  void settle(ui::Context& ctx) const;
};

/// The placement of modal `id` brought up to date (see the header comment) and where to show it.
[[nodiscard]] Modal modal(ui::Context& ctx, std::string_view id);
/// Makes `title` (screen points) the modal's drag handle, sensed under the modal's identifier
/// combined with "title_drag": an open hand over it, a closed one while dragged, and the drag added
/// to the placement's offset. Call inside the modal, after `modal`.
void title_drag(ui::Context& ctx, std::string_view id, ui::Rect title);
/// The placement kept for `id`, if any.
[[nodiscard]] std::optional<Placement> placement(ui::Context& ctx, std::string_view id);

}  // namespace vt::app_ui::modal_drag
