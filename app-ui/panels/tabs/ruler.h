#pragma once
// The tab ruler: a strip showing a paragraph's tab stops and indents, edited with the pointer. It
// changes nothing itself; each frame it reports at most one edit, which the Tabs panel and the
// style dialog's Tabs section each turn into their own change. Positions are in points from the
// text column's left edge. The geometry, hit test and gestures are pure so they can be checked
// without a window; `ruler` only feeds them the toolkit's pointer and paints.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tab_stops.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::tabs {

inline constexpr double k_fallback_width = 468.0;
inline constexpr double k_max_width = 15552.0;
/// How far above or below the ruler a dragged stop must be held to be removed on release.
inline constexpr float k_drag_off = 24.0f;
inline constexpr float k_height = 40.0f;
inline constexpr float k_min_width = 120.0f;
inline constexpr float k_zero_inset = 10.0f;
inline constexpr float k_strip = 15.0f;
inline constexpr float k_hit_radius = 6.0f;

struct TabRuler {
  std::optional<std::size_t> selected;
  /// Pixels per point instead of fitting the column into the ruler.
  std::optional<float> scale;
  std::vector<doc::TabStop> stops;
  double left_indent = 0.0;
  /// Relative to the left indent.
  double first_line_indent = 0.0;
  /// From the column's right edge.
  double right_indent = 0.0;
  double width = 0.0;
  geom::Unit unit = geom::Unit::points;
};

enum class Indent : std::uint8_t { left, first_line, right };
/// "leftIndent", "firstLineIndent", "rightIndent".
[[nodiscard]] std::string_view key(Indent i) noexcept;

struct RulerEdit {
  enum class Kind : std::uint8_t { none, select, add, move, remove, indent };
  Kind kind = Kind::none;
  std::size_t index = 0;
  /// The stop's position, or the indent's value as the paragraph stores it.
  double value = 0.0;
  Indent indent = Indent::left;
  friend bool operator==(const RulerEdit&, const RulerEdit&) = default;
};

/// The gesture in progress, kept between frames.
struct Drag {
  enum class What : std::uint8_t { stop, new_stop, indent };
  What what = What::stop;
  std::size_t index = 0;
  Indent indent = Indent::left;
  double position = 0.0;
  bool off = false;
  friend bool operator==(const Drag&, const Drag&) = default;
};

struct Geometry {
  ui::Rect rect;
  /// The column width drawn.
  double w = k_fallback_width;
  /// Pixels per point, finite and positive.
  double s = 1.0;
  [[nodiscard]] double x0() const noexcept { return double(rect.min.x) + k_zero_inset; }
  [[nodiscard]] double x(double position) const noexcept { return x0() + position * s; }
  [[nodiscard]] float strip_bottom() const noexcept { return rect.min.y + k_strip; }
  /// The pointer's x in half points (half away from zero), limited to 0 .. `limit` before anything
  /// reads it as a number of steps.
  [[nodiscard]] double snap(double px, double limit) const noexcept;
  /// None while the scale is not finite and positive (a collapsed ruler, a zoom not yet known).
  [[nodiscard]] static std::optional<Geometry> of(ui::Rect rect, const TabRuler& r) noexcept;
};
/// `width` when finite and over 1, at most 15552; else 468.
[[nodiscard]] double column_width(double width) noexcept;

struct Hit {
  enum class Kind : std::uint8_t { none, strip, stop, marker };
  Kind kind = Kind::none;
  std::size_t index = 0;
  Indent indent = Indent::left;
  friend bool operator==(const Hit&, const Hit&) = default;
};
[[nodiscard]] Hit hit(const Geometry& g, const TabRuler& r, ui::Vec2 at) noexcept;

/// What the pointer did to the ruler this frame.
struct Gesture {
  bool drag_started = false;
  bool dragging = false;
  bool drag_stopped = false;
  bool clicked = false;
  std::optional<ui::Vec2> press_origin{};
  ui::Vec2 pointer;
};
struct Step {
  std::optional<Drag> drag;
  RulerEdit edit;
};
/// One frame of the gestures: the drag to keep and the edit to report.
[[nodiscard]] Step advance(const Geometry& g, const TabRuler& r, std::optional<Drag> drag, const Gesture& in);

/// Draws and runs the ruler; `salt` tells apart the callers' rulers ("panel", "style").
RulerEdit ruler(ui::Area& area, std::string_view salt, const TabRuler& r);

/// The four alignment buttons, the current one shown selected: the one clicked this frame.
std::optional<doc::TabAlign> align_buttons(ui::Area& area, const std::function<std::string(std::string_view)>& tr,
                                           doc::TabAlign current);

/// A one-line field of `width` that reports its text only on the frame it loses focus with a text
/// other than `current`; what is typed survives a new `current` while it has focus.
std::optional<std::string> text_commit(ui::Area& area, std::string_view salt, const std::string& current, bool enabled,
                                       std::string_view accessible_name, float width);

}  // namespace vt::app_ui::panels::tabs
