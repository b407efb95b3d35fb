#pragma once
// The app bar's decisions without the toolkit: its metrics by window arrangement, the rectangles of
// the right-hand controls, the caption buttons and the resize zones, where a press drags the window,
// whether the centred title fits, and the parameters of the commands it runs. The drawing part
// (app_bar.h) only measures, places and forwards what these give.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::chrome {

/// How the window is framed: the platform's buttons inside a full-size content area, no system
/// frame at all (the bar draws caption buttons, a drag area and resize zones), the menus in the
/// system menu bar.
struct Arrangement {
  bool native_title_buttons = false;
  bool custom_frame = false;
  bool native_menu_bar = false;
  friend bool operator==(const Arrangement&, const Arrangement&) = default;
};

/// The bottom band under the bar's content.
inline constexpr float k_band = 7.0f;
inline constexpr float k_bottom_margin = 6.0f;
/// The caption buttons and the gap left of them.
inline constexpr float k_caption_width = 46.0f;
inline constexpr float k_caption_height = 36.0f;
inline constexpr float k_caption_gap = 8.0f;
inline constexpr float k_caption_area = 3.0f * k_caption_width + k_caption_gap;
/// The title keeps this far from the menus and the right-hand controls, or is not drawn.
inline constexpr float k_title_clearance = 12.0f;
/// A remembered width of the right-hand controls is kept while the measured one is this close.
inline constexpr float k_width_tolerance = 0.5f;
/// Resize zones: the depth of an edge, the side of a corner.
inline constexpr float k_edge_depth = 4.0f;
inline constexpr float k_corner = 10.0f;

struct BarMetrics {
  /// The content height h; the panel is h + the band.
  float height = 36.0f;
  float home_icon = 24.0f;
  float left_margin = 8.0f;
  float right_margin = 10.0f;
  [[nodiscard]] float panel_height() const noexcept { return height + k_band; }
  friend bool operator==(const BarMetrics&, const BarMetrics&) = default;
};
[[nodiscard]] BarMetrics bar_metrics(Arrangement arrangement) noexcept;

/// The panel's rectangle at the top of `area`, and its content rectangle C (the panel less its
/// inner margins: none above, 6 below).
[[nodiscard]] ui::Rect panel_rect(ui::Rect area, const BarMetrics& m) noexcept;
[[nodiscard]] ui::Rect content_rect(ui::Rect panel, const BarMetrics& m) noexcept;
/// Where the bar's own content ends on the right: before the caption buttons with a custom frame.
[[nodiscard]] float right_limit(ui::Rect content, Arrangement arrangement) noexcept;

/// The right-hand slot's width: the larger of the available width less 1 and the remembered width.
[[nodiscard]] float tools_slot_width(float available, float remembered) noexcept;
/// Whether a measured width of the right-hand controls replaces the remembered one (and the frame is
/// laid out again).
[[nodiscard]] bool tools_width_changed(float measured, float remembered) noexcept;

/// The right-hand controls, placed from the slot's right edge leftwards.
struct RightControls {
  ui::Rect search, switcher, share;
  /// The controls' left edge: the title's right limit.
  float left = 0.0f;
  /// From `left` to the slot's right edge.
  float width = 0.0f;
};
inline constexpr float k_search_width = 125.0f;
inline constexpr float k_search_height = 18.0f;
inline constexpr float k_share_size = 22.0f;
/// `switcher` the switcher's measured size; every control centred on `centre_y`.
[[nodiscard]] RightControls right_controls(float slot_right, float centre_y, ui::Vec2 switcher) noexcept;

/// Whether the decisive point lies in the window's drag zone: at or below `content.top + h`, or
/// between the menus' end and the controls' start (both known).
[[nodiscard]] bool in_drag_zone(std::optional<ui::Vec2> point, ui::Rect content, float h,
                                std::optional<float> menus_end, std::optional<float> tools_start) noexcept;

/// The title's left edge, centred on the whole content, and whether it is painted between the
/// limits.
[[nodiscard]] float title_x(ui::Rect content, float width) noexcept;
[[nodiscard]] bool title_visible(float x, float width, float left_limit, float right_limit) noexcept;
/// "Pellam Layout", or "Pellam Layout — {}" with the document's title made valid UTF-8 and isolated
/// when it reads right to left; `format` is the translated pattern.
[[nodiscard]] std::string title_text(std::string_view format, std::optional<std::string_view> document_title);

/// One caption button, from the right edge leftwards: close, maximise (or restore), minimise.
struct CaptionButton {
  std::string_view command;
  /// English; "Restore" while maximised.
  std::string_view label;
  ui::Rect rect;
};
/// The three 46 × 36 buttons at the right of `area`, centred vertically.
[[nodiscard]] std::array<CaptionButton, 3> caption_layout(ui::Rect area, bool maximized) noexcept;
/// The parameters a caption button or the drag area's double click runs its command with.
[[nodiscard]] base::json::Value caption_params(std::string_view command, bool maximized);
[[nodiscard]] base::json::Value maximize_params(bool maximized);

/// A glyph as 1-point strokes inside the 10 × 10 box centred on `centre`.
struct Stroke {
  ui::Vec2 a, b;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
[[nodiscard]] std::vector<Stroke> caption_glyph(std::string_view label, ui::Vec2 centre);

struct ResizeZone {
  std::string_view edge;
  ui::Rect rect;
  ui::CursorIcon cursor = ui::CursorIcon::arrow;
};
/// The eight zones along the window's content rectangle, corners first; none while maximised or
/// full screen.
[[nodiscard]] std::vector<ResizeZone> resize_zones(ui::Rect window, bool maximized, bool full_screen);

/// The built-in workspaces in the switcher's order.
inline constexpr std::array<std::string_view, 8> k_builtin_workspaces = {
    "Advanced",           "Book", "Digital Publishing",
    "Essentials",         "Essentials Classic",
    "Interactive for PDF", "Printing and Proofing", "Typography"};

/// One entry of the workspace drop-down: its untranslated name and whether it is current.
struct WorkspaceEntry {
  std::string name;
  bool selected = false;
  friend bool operator==(const WorkspaceEntry&, const WorkspaceEntry&) = default;
};
/// The built-in workspaces, then the saved ones in stored order.
[[nodiscard]] std::vector<WorkspaceEntry> workspace_entries(std::string_view current,
                                                            const std::vector<std::string>& saved);

}  // namespace vt::app_ui::chrome
