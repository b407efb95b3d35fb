#pragma once
// The window chrome's shared routines: the one-line text cut the tabs use, the clamping of a
// window rectangle into its bounds, the geometry of an edge or corner resize anchored at the
// opposite edges, and the desktop window under a screen point. The title bar and the frame that
// draw with them are in window_chrome.h.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ui/docking/model.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::chrome {

/// The mark a cut text ends in.
inline constexpr std::string_view k_ellipsis = "\xE2\x80\xA6";

struct Truncated {
  std::string text;
  /// The text was cut (the caller shows the whole text on hover).
  bool cut = false;
};
/// `text` on one line of at most `max_width` points as `width` measures it: whole when it fits,
/// else its longest prefix (cut between characters, never inside one) that fits with "…" after
/// it, or nothing but the cut when not even "…" fits.
[[nodiscard]] Truncated truncated(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width);
/// The same for a text in logical order drawn as `shape` gives it: the cut keeps the logical start,
/// so a right-to-left title keeps its first words and shows the mark at its left. The result is
/// shaped.
[[nodiscard]] Truncated truncated(std::string_view text, float max_width,
                                  const std::function<float(std::string_view)>& width,
                                  const std::function<std::string(std::string_view)>& shape);

/// `rect` moved and shrunk into `bounds` (each size at least 1 point); unchanged when the bounds are
/// not a usable rectangle.
[[nodiscard]] Rect clamp(Rect rect, Rect bounds);

}  // namespace vt::ui::docking::chrome

namespace vt::ui::docking::resize {

/// A resize from one edge or corner: the other edges stay where they were.
struct AnchoredResize {
  Rect start;
  /// Which edges move: -1 the left (top), 1 the right (bottom), 0 neither.
  int dx = 0, dy = 0;
  /// The pointer less the grabbed point.
  Vec2 offset;
  /// None unless the rectangle is finite with a positive size, the pointer finite and the direction
  /// one of the eight.
  [[nodiscard]] static std::optional<AnchoredResize> make(Rect start, Vec2 pointer, int dx, int dy);
  /// The rectangle with the grabbed edges at the pointer, within the sizes and the bounds; none
  /// when the inputs cannot give one (see the checks in the definition).
  [[nodiscard]] std::optional<Rect> rect(Vec2 pointer, Rect bounds, Extent min, Extent max) const;
};

}  // namespace vt::ui::docking::resize

namespace vt::ui::docking::desktop {

struct Nowhere {
  friend bool operator==(const Nowhere&, const Nowhere&) = default;
};
struct OnMain {
  Vec2 at;
  friend bool operator==(const OnMain&, const OnMain&) = default;
};
struct OnPanel {
  PanelId panel;
  Vec2 at;
  friend bool operator==(const OnPanel&, const OnPanel&) = default;
};
using WindowHit = std::variant<Nowhere, OnMain, OnPanel>;

/// The desktop window under `p`: the panel windows (front to back) of which the first `above` lie
/// above the main window, then the main window, then the rest; `skip` is never found. The point is
/// given relative to the found window's top-left corner.
[[nodiscard]] WindowHit window_at(std::span<const std::pair<PanelId, Rect>> windows, std::size_t above,
                                  std::optional<Rect> main, const std::optional<PanelId>& skip, Vec2 p);

}  // namespace vt::ui::docking::desktop
