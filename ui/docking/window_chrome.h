#pragma once
// The chrome drawn around floating content: the title bar of floating and desktop panel windows
// (a drag area, an optional menu button and close button, the title cut to fit), the frame that
// holds a floating window or a flyout as a layer of its own with eight resize handles, and the
// painting of a drop preview. The callers decide what a drag, a click or a new rectangle means.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/surface.h"
#include "ui/response.h"

namespace vt::ui::docking::chrome {

/// The look the chrome is drawn in, taken from the surface's style.
struct ChromeStyle {
  DockFont font;
  DockStroke border;
  Premul window_fill{}, bar_fill{}, text{}, dim_text{}, focus{};
  bool right_to_left = false;
  [[nodiscard]] static ChromeStyle of(const DockStyle& style);
};

/// Where a title bar's parts lie in a bar rectangle.
struct TitleLayout {
  Rect drag;
  std::optional<Rect> menu;
  std::optional<Rect> close;
  /// The rectangle the close cross runs corner to corner of, when given; else the cross spans
  /// `cross_half` each way from the close button's centre.
  std::optional<Rect> cross;
  float cross_half = 0.0f;
};

struct TitleResponse {
  Response drag;
  std::optional<Response> menu;
  std::optional<Response> close;
};

struct TitleBar {
  std::optional<std::string> text;
  /// The drag area's id; the buttons' ids derive from it.
  WidgetId id = 0;
  /// The drag area's accessible name.
  std::string label;
  /// Accessible names of the menu and close buttons, when there are such buttons.
  std::optional<std::string> menu;
  std::optional<std::string> close;
  /// The close button's hit rectangle and its cross's rectangle, already mirrored by the caller.
  std::optional<std::pair<Rect, Rect>> close_geometry;
  bool movable = false;

  /// Sets the title, dropping an earlier one.
  TitleBar& title(std::string t) {
    text = std::move(t);
    return *this;
  }
  [[nodiscard]] TitleLayout layout(Rect bar, bool right_to_left) const;
  TitleResponse show(Area& ui, Rect bar, const ChromeStyle& style) const;
};

struct FloatingFrame {
  Rect rect;
  Extent min_size;
  Extent max_size{k_max_coordinate, k_max_coordinate};
  /// The frame's layer; the handles' ids derive from it.
  WidgetId id = 0;
  /// Every handle's accessible name.
  std::string label;
  float opacity = 1.0f;
  /// What the frame stays in; none for the toolkit's content rectangle.
  std::optional<Rect> bounds;
  bool resizable = true;
  /// Drawn into a desktop window of its own: what lies beyond the main window is drawn and
  /// reached as well.
  bool desktop = false;

  struct Handle {
    std::string_view name;
    Rect rect;
    int dx = 0, dy = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
  };
  /// The eight handles of a frame rectangle in order; those of an unusable rectangle are left out.
  [[nodiscard]] static std::vector<Handle> handles_of(Rect r);
  /// The minimum raised to 40 × 38 and capped by the maximum, and the maximum.
  [[nodiscard]] std::pair<Extent, Extent> resize_limits() const;

  struct Shown {
    /// The rectangle the handles ask for this frame.
    std::optional<Rect> resized;
    std::vector<Response> handles;
    /// The frame as drawn (clamped into the bounds) and its body.
    Rect rect;
    Rect body;
    bool open = false;
  };
  /// Shows the frame as its own layer, calling `content` with the layer's interface and the body.
  Shown show(Context& ctx, const ChromeStyle& style, const std::function<void(Area&, Rect)>& content) const;
  /// The resize handles over `frame`; a later handle's rectangle wins.
  std::pair<std::optional<Rect>, std::vector<Response>> handles(Context& ctx, Rect frame, Rect bounds,
                                                                const ChromeStyle& style) const;
};

/// The fill of a filled drop preview: every channel, alpha included, times 0.15, rounded.
[[nodiscard]] Premul preview_fill(Premul c);
/// A drop preview: stroked 2 points inside the rectangle, filled faintly when `filled`.
void drop_preview(Rect r, Premul colour, bool filled);

}  // namespace vt::ui::docking::chrome
