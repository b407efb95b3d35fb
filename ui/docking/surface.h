#pragma once
// The docking surface: draws a docking layout once a frame in the main window and runs the
// docking gestures, handing every layout edit back to its host as an `Action` instead of applying
// it. The layout is only read inside a frame; everything the surface keeps from one frame to the
// next lives in the toolkit memory under keys made from the dock area's id (`dock_key`).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/docking/apply.h"
#include "ui/docking/float_space.h"
#include "ui/docking/hits.h"
#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/vocabulary.h"
#include "ui/focus.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::ui::docking {

/// Every style size is at most this.
inline constexpr float k_max_style_size = 4096.0f;

struct DockFont {
  std::string family = "proportional";
  float size = 12.0f;
  friend bool operator==(const DockFont&, const DockFont&) = default;
};

struct DockStroke {
  float width = 1.0f;
  Premul colour;
  friend bool operator==(const DockStroke&, const DockStroke&) = default;
};

struct DockStyleTexts {
  std::string float_panel = "Float Panel";
  std::string close_panel = "Close Panel";
  std::string move_panel_to_group = "Move Panel to Group";
  std::string panels = "Panels";
  std::string resize_panels = "Resize panels";
  std::string resize_panel_window = "Resize panel window";
  std::string move_tab_group = "Move tab group";
  std::string close_tab_group = "Close Tab Group";
  std::string minimize = "Minimize";
  std::string expand = "Expand";
  std::string float_tab_group = "Float Tab Group";
  std::string move_group_to = "Move Group To";
  std::string auto_collapse_iconic = "Auto-Collapse Iconic Panels";
  std::string move_panel_column = "Move panel column";
  std::string collapse_to_icons = "Collapse to Icons";
  std::string expand_panels = "Expand Panels";
  std::string collapse_column = "Collapse column to icons";
  std::string expand_column = "Expand column";
  std::string move_panel_window = "Move panel window";
  std::string close_panel_window = "Close panel window";
  std::string close_other_panels = "Close Other Panels in Group";
  std::string maximize_frame = "Maximize Frame";
  std::string restore_frame = "Restore Frame Size";
  /// "{key}" stands for the undock key's name.
  std::string undock_hint = "Hold {key} to undock";
  friend bool operator==(const DockStyleTexts&, const DockStyleTexts&) = default;
};

/// The keys under which `localized` asks for the texts, in field order.
[[nodiscard]] std::span<const std::pair<std::string DockStyleTexts::*, std::string_view>> dock_text_keys();

struct DockStyle {
  DockFont tab_font;
  DockStyleTexts texts;
  DockStroke separator_stroke;
  DockStroke window_stroke;
  /// Left, right, top, bottom.
  std::array<bool, 4> split_zones{true, true, true, true};
  float header_height = 26.0f;
  float gap = 4.0f;
  float min_body_height = 40.0f;
  Premul panel_fill{};
  Premul strip_fill{};
  Premul hover_fill{};
  Premul text_color{};
  Premul weak_text_color{};
  Premul accent{};
  float strip_reserve = 40.0f;
  float min_tab_width = 54.0f;
  Premul window_fill{};
  Premul backdrop_fill{};
  float title_height = 14.0f;
  float edge_band = 28.0f;
  float zone_fraction = 1.0f / 3.0f;
  float drop_line_width = 4.0f;
  float column_bar_height = 14.0f;
  float icon_row_height = 28.0f;
  float dock_button_size = 28.0f;
  float dock_edge_width = 28.0f;
  float icon_size = 20.0f;
  float iconic_min_width = 36.0f;
  float iconic_max_width = 240.0f;
  float icon_label_width = 96.0f;
  bool simple_drops = false;
  bool free_zones = true;
  bool right_to_left = false;
  bool close_others_entry = false;
  bool maximize_entry = false;
  bool float_hint = false;
  bool latch_undock = false;
  bool allow_float = true;
  bool allow_native = true;
  bool close_entries = true;
  bool window_close_button = true;
  bool wheel_tabs = false;
  bool middle_click_close = false;

  /// The defaults with the colours of a look: its panel fill, extreme background, active widget
  /// fill, text, weak text and selection stroke, window fill and strokes.
  struct Look {
    Premul panel_fill, extreme_background, active_fill, text, weak_text, selection, window_fill;
    DockStroke noninteractive_stroke, window_stroke;
  };
  [[nodiscard]] static DockStyle from_visuals(const Look& look);
  /// The same from the toolkit's current colours (the defaults of `Look` outside a pass).
  [[nodiscard]] static DockStyle from_ui(Context& ctx);

  /// Every size finite, not negative and at most 4,096; the iconic range ordered; the font size,
  /// header height and drop line width above 0; the zone fraction at most 0.5.
  [[nodiscard]] bool valid() const noexcept;
  /// The style with each text the mapping answers for its key replaced; the rest unchanged.
  [[nodiscard]] DockStyle localized(const std::function<std::optional<std::string>(std::string_view)>& tr) const;
  friend bool operator==(const DockStyle&, const DockStyle&) = default;
};

/// Body heights a panel asks for in a dock group.
struct DockHeights {
  float preferred = 0.0f;
  float minimum = 0.0f;
  /// A claim on spare height; 0 for none.
  float fill = 0.0f;
  /// Each finite, not negative and at most 1,000,000.
  [[nodiscard]] bool valid() const noexcept;
};

/// A panel's size limits in points.
struct Limits {
  Extent min;
  Extent max{k_max_coordinate, k_max_coordinate};
  /// Finite, minimum not negative, maximum at least the minimum and at most 1,000,000.
  [[nodiscard]] bool valid() const noexcept;
  friend bool operator==(const Limits&, const Limits&) = default;
};

/// How the surface resolves a drop, when the host resolves it itself; built by the finishing Parts.
struct DragResolution {};

/// What the surface asks of its host, one object for every panel. The defaults are the answers
/// the surface assumes when the host has none of its own.
class DockContent {
 public:
  virtual ~DockContent() = default;
  /// 1. Draws the panel's body in `area`, the body's rectangle.
  virtual void body(std::string_view panel, Area& area) = 0;
  /// 2.
  [[nodiscard]] virtual std::string logical_label(std::string_view panel) { return std::string(panel); }
  /// 3.
  [[nodiscard]] virtual Permissions permissions(std::string_view /*panel*/) { return {}; }
  /// 4.
  [[nodiscard]] virtual Limits limits(std::string_view /*panel*/) { return {}; }
  /// 5.
  [[nodiscard]] virtual std::optional<DockHeights> dock_heights(std::string_view /*panel*/) { return std::nullopt; }
  /// 6. The content size the panel wants when it floats.
  [[nodiscard]] virtual Extent floating_size(std::string_view /*panel*/) { return {320.0f, 240.0f}; }
  /// 7.
  [[nodiscard]] virtual std::optional<std::string> icon(std::string_view /*panel*/) { return std::nullopt; }
  /// 8.
  virtual void paint_icon(std::string_view /*panel*/, Area& /*where*/) {}
  /// 9.
  [[nodiscard]] virtual bool allow_native(std::string_view /*panel*/) { return true; }
  /// 10.
  [[nodiscard]] virtual std::uint32_t window_kind(std::string_view /*panel*/) { return 0; }
  /// 11.
  virtual void window_drawn(Area& /*area*/) {}
  /// 12.
  [[nodiscard]] virtual std::optional<DragResolution> resolve_drag(const DockStyle& /*style*/) { return std::nullopt; }
  /// 13.
  [[nodiscard]] virtual std::string label(std::string_view panel, const DockStyle& /*style*/) {
    return shown(logical_label(panel));
  }
  /// A text in logical order as it is drawn (a title cut to fit its tab is cut in logical order,
  /// then shown).
  [[nodiscard]] virtual std::string shown(std::string_view text) { return std::string(text); }
  /// 14.
  [[nodiscard]] virtual std::string action_label(std::string_view panel, const DockStyle& style) {
    return label(panel, style);
  }
  /// 15.
  virtual void panel_menu(Area& /*menu*/, std::string_view /*panel*/) {}
  /// 16.
  [[nodiscard]] virtual float group_header_width(std::span<const PanelId> /*panels*/, std::size_t /*active*/,
                                                 bool /*in_window*/, float /*available*/) {
    return 0.0f;
  }
  /// 17.
  virtual void group_header(Area& /*area*/, std::span<const PanelId> /*panels*/, std::size_t /*active*/,
                            bool /*in_window*/, Rect /*header*/) {}
  /// 18.
  [[nodiscard]] virtual float group_extra_tabs_width(std::span<const PanelId> /*panels*/, std::size_t /*active*/,
                                                     bool /*in_window*/) {
    return 0.0f;
  }
  /// 19.
  virtual void group_extra_tabs(Area& /*area*/, std::span<const PanelId> /*panels*/, std::size_t /*active*/,
                                bool /*in_window*/, Rect /*rect*/) {}
  /// Whether `body` first covers its whole rectangle in an opaque colour, leaving at most its
  /// outermost point partly see-through (an anti-aliased edge): the surface's own fill under it
  /// is then drawn along that edge alone, as the rest of it never shows.
  [[nodiscard]] virtual bool opaque_body(std::string_view /*panel*/) { return false; }
};

struct DockEvent {
  struct ToggleMaximized {
    PanelId panel;
    friend bool operator==(const ToggleMaximized&, const ToggleMaximized&) = default;
  };
  struct ToggleAutoCollapse {
    friend bool operator==(const ToggleAutoCollapse&, const ToggleAutoCollapse&) = default;
  };
  struct Flyout {
    std::optional<PanelId> panel;
    friend bool operator==(const Flyout&, const Flyout&) = default;
  };
  std::variant<ToggleMaximized, ToggleAutoCollapse, Flyout> kind;
  friend bool operator==(const DockEvent&, const DockEvent&) = default;
};

/// Files over or dropped onto a separate desktop panel window (built with the desktop windows).
struct WindowFiles {
  PanelId panel;
  std::vector<std::string> hovered;
  std::vector<std::string> dropped;
};

struct DockOutput {
  std::vector<Action> actions;
  std::vector<DockEvent> events;
  std::vector<InputEvent> forwarded;
  std::vector<WindowFiles> window_files;
  std::optional<PanelId> focused;
  std::optional<PanelId> group_dropped;
  /// A window moved by its title and let go over nothing that took it: its first panel and the
  /// pointer's position then.
  std::optional<std::pair<PanelId, Vec2>> window_dropped;
  std::optional<Modifiers> modifiers;
  std::optional<DockError> error;
};

/// Which panels the layout frame shows: all, only fixed ones, or fixed ones and those the
/// predicate keeps.
struct PanelFilter {
  std::function<bool(std::string_view)> keep;
};

enum class NativeChoice : std::uint8_t { unset, on, off };

/// Built by the host every frame.
struct DockArea {
  std::optional<PanelFilter> filter;
  std::vector<Rect> blocked;
  std::vector<Monitor> monitors;
  std::optional<PanelId> raise;
  std::optional<PanelId> maximized;
  WidgetId area = 0;
  std::function<void()> input_hook;
  std::optional<Rect> screen;
  bool locked = false;
  bool auto_collapse = false;
  bool input_blocked = false;
  NativeChoice native_choice = NativeChoice::unset;

  DockArea& raise_panel(PanelId panel) {
    raise = std::move(panel);
    return *this;
  }
  DockArea& blocked_rects(std::span<const Rect> rects) {
    blocked.assign(rects.begin(), rects.end());
    return *this;
  }

  /// Runs one frame in `area`'s free rectangle: draws `layout` and returns what the gestures did.
  /// The layout is only read.
  [[nodiscard]] DockOutput show_content(Area& ui, const Layout& layout, const DockStyle& style,
                                        DockContent& content) const;
  /// The named regions the last drawn frame recorded (none after a refused frame).
  [[nodiscard]] std::vector<std::pair<hits::Hit, Rect>> hit_rects(Context& ctx) const;
  /// The viewport of the separate desktop window that shows floating window `window` of `area`.
  [[nodiscard]] static std::string window_viewport(WidgetId area, WindowId window);
};

/// The running tab drag (memory key "drag").
struct Drag {
  PanelId panel;
  Vec2 start{};
  Rect rect{};
  Vec2 offset{};
  bool latched = false;
};

/// The running drag of a whole unit (memory key "group-drag").
struct GroupDrag {
  enum class Kind : std::uint8_t { window_move, group_move, column_move };
  PanelId panel;
  std::vector<PanelId> panels;
  Bounds source;
  Vec2 grab;
  Rect rect;
  Kind kind = Kind::group_move;
};

/// Lives from the end of a frame with a running drag to the start of the next (memory key
/// "drag-frame"): the layout the frame was given and the actions it produced.
struct DragFrame {
  Layout layout;
  std::vector<Action> actions;
};

/// Starts a tab drag of `panel` from `rect` at the pointer's position; false (nothing stored)
/// without a pointer position, or with a position or rectangle that is not usable.
bool begin_drag(Context& ctx, WidgetId area, std::string_view panel, Rect rect);
/// Cancels whatever docking drag runs, under one hold of the memory's lock.
void cancel_drag(Context& ctx, WidgetId area);
/// A copy of the float space the last frame stored.
[[nodiscard]] std::optional<FloatSpace> float_space(Context& ctx, WidgetId area);

/// The tab that held the keyboard focus at the end of the last frame (memory key "tab-focus"):
/// where it sat then, and whether that frame produced actions, so that a tab moved by its own
/// frame keeps the focus and one moved by anyone else gives it up.
struct TabFocus {
  PanelId panel;
  Place place;
  bool acted = false;
};
/// The panel whose tab held the keyboard focus at the end of the last frame, if any.
[[nodiscard]] std::optional<PanelId> focused_tab(Context& ctx, WidgetId area);

/// The memory texts of the surface's records, each combined with the dock area's id
/// (`dock_key(area, text)`); the per-widget ones with the widget's id as well
/// (`dock_key(area, pointer_anchor, widget)`).
namespace keys {
inline constexpr std::string_view input_blocked = "input-blocked";
inline constexpr std::string_view blocked_focus = "blocked-focus";
inline constexpr std::string_view drag = "drag";
inline constexpr std::string_view group_drag = "group-drag";
inline constexpr std::string_view group_drag_highlighted = "group-drag-highlighted";
inline constexpr std::string_view window_drag = "window-drag";
inline constexpr std::string_view drag_frame = "drag-frame";
inline constexpr std::string_view tab_focus = "tab-focus";
inline constexpr std::string_view float_space = "float-space";
inline constexpr std::string_view owned = "owned-interactions";
inline constexpr std::string_view pointer_resize = "pointer-resize";
inline constexpr std::string_view pointer_anchor = "pointer-anchor";
inline constexpr std::string_view cancel_native = "cancel-native";
inline constexpr std::string_view hit_rects = "hit-rects";
}  // namespace keys

}  // namespace vt::ui::docking
