#pragma once
// The words every docking change is made of: the side of an anchor panel (`Zone`), how a panel or
// unit stands beside an anchor (`Placement`), where a moved unit goes (`Target`), the 25 kinds of
// `Action`, and the per-panel `Permissions` a caller imposes. Plain values, copied deeply and
// compared field by field.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "base/enum_names.h"
#include "ui/docking/model.h"

namespace vt::ui::docking {

/// `left` and `right` make horizontal splits, `top` and `bottom` vertical ones; `left` and `top`
/// put the new part in `first`.
enum class Zone : std::uint8_t { center, left, right, top, bottom };

inline constexpr std::array<base::EnumName<Zone>, 5> k_zone_names{{
    {Zone::center, "Center"},
    {Zone::left, "Left"},
    {Zone::right, "Right"},
    {Zone::top, "Top"},
    {Zone::bottom, "Bottom"},
}};
constexpr std::span<const base::EnumName<Zone>> enum_names(Zone) { return k_zone_names; }

struct Placement {
  /// Join the anchor's tab group, stack or dock group before `before`, or at its end.
  struct Tab {
    std::optional<PanelId> before;
    friend bool operator==(const Tab&, const Tab&) = default;
  };
  /// `center` joins the anchor's group right after the anchor; a side splits the anchor's leaf.
  struct Split {
    Zone zone = Zone::center;
    friend bool operator==(const Split&, const Split&) = default;
  };
  /// Splits the anchor's leaf at `size` and sets the nearest enclosing split of the same axis to
  /// `outer`.
  struct SplitSized {
    Zone zone = Zone::center;
    SplitSize size;
    SplitSize outer;
    friend bool operator==(const SplitSized&, const SplitSized&) = default;
  };
  /// A new tab group in the anchor's dock column, below or above the anchor's group.
  struct Group {
    bool below = false;
    std::optional<float> height;
    friend bool operator==(const Group&, const Group&) = default;
  };
  /// A new dock column after or before the anchor's column.
  struct Column {
    bool after = false;
    friend bool operator==(const Column&, const Column&) = default;
  };
  /// Along the outer edge of the main docking area on that side.
  struct Edge {
    Zone zone = Zone::center;
    friend bool operator==(const Edge&, const Edge&) = default;
  };

  std::variant<Tab, Split, SplitSized, Group, Column, Edge> kind;

  Placement() = default;
  template <class K>
    requires std::constructible_from<decltype(kind), K&&>
  Placement(K&& k) : kind(std::forward<K>(k)) {}
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct Target {
  struct At {
    PanelId anchor;
    Placement placement;
    friend bool operator==(const At&, const At&) = default;
  };
  /// A new dock on that side of the main tree.
  struct NewDock {
    Side side = Side::start;
    friend bool operator==(const NewDock&, const NewDock&) = default;
  };
  /// A new floating window at `rect`, else at the unit's remembered rectangle or a default.
  struct Float {
    std::optional<Bounds> rect;
    friend bool operator==(const Float&, const Float&) = default;
  };

  std::variant<At, NewDock, Float> kind;

  Target() = default;
  template <class K>
    requires std::constructible_from<decltype(kind), K&&>
  Target(K&& k) : kind(std::forward<K>(k)) {}
  friend bool operator==(const Target&, const Target&) = default;
};

/// One docking edit, naming its panel (all but `ResizeSplit`, which names a main-tree split).
struct Action {
  struct Move {
    PanelId panel;
    PanelId anchor;
    Placement placement;
    friend bool operator==(const Move&, const Move&) = default;
  };
  struct Float {
    PanelId panel;
    Bounds rect;
    friend bool operator==(const Float&, const Float&) = default;
  };
  struct Close {
    PanelId panel;
    friend bool operator==(const Close&, const Close&) = default;
  };
  struct Activate {
    PanelId panel;
    friend bool operator==(const Activate&, const Activate&) = default;
  };
  struct Open {
    PanelId panel;
    std::optional<PanelId> anchor;
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct OpenAt {
    PanelId panel;
    PanelId anchor;
    Placement placement;
    friend bool operator==(const OpenAt&, const OpenAt&) = default;
  };
  struct MoveFloating {
    PanelId panel;
    Bounds rect;
    friend bool operator==(const MoveFloating&, const MoveFloating&) = default;
  };
  struct ResizeSplit {
    SplitPath path;
    SplitSize size;
    friend bool operator==(const ResizeSplit&, const ResizeSplit&) = default;
  };
  struct ResizeWindowSplit {
    PanelId panel;
    SplitPath path;
    SplitSize size;
    friend bool operator==(const ResizeWindowSplit&, const ResizeWindowSplit&) = default;
  };
  struct SetStackOpen {
    PanelId panel;
    bool open = false;
    friend bool operator==(const SetStackOpen&, const SetStackOpen&) = default;
  };
  struct ResizeStack {
    PanelId panel;
    std::optional<float> height;
    friend bool operator==(const ResizeStack&, const ResizeStack&) = default;
  };
  struct MoveGroup {
    PanelId panel;
    Target to;
    friend bool operator==(const MoveGroup&, const MoveGroup&) = default;
  };
  struct MoveColumn {
    PanelId panel;
    Target to;
    friend bool operator==(const MoveColumn&, const MoveColumn&) = default;
  };
  struct MoveWindow {
    PanelId panel;
    Target to;
    friend bool operator==(const MoveWindow&, const MoveWindow&) = default;
  };
  struct CloseGroup {
    PanelId panel;
    friend bool operator==(const CloseGroup&, const CloseGroup&) = default;
  };
  struct CloseWindow {
    PanelId panel;
    friend bool operator==(const CloseWindow&, const CloseWindow&) = default;
  };
  struct CloseOthers {
    PanelId panel;
    friend bool operator==(const CloseOthers&, const CloseOthers&) = default;
  };
  struct SetMinimized {
    PanelId panel;
    bool minimized = false;
    friend bool operator==(const SetMinimized&, const SetMinimized&) = default;
  };
  struct SetIconic {
    PanelId panel;
    bool iconic = false;
    friend bool operator==(const SetIconic&, const SetIconic&) = default;
  };
  struct ResizeColumn {
    PanelId panel;
    float width = 0.0f;
    friend bool operator==(const ResizeColumn&, const ResizeColumn&) = default;
  };
  struct ResizeGroup {
    PanelId panel;
    std::optional<float> height;
    friend bool operator==(const ResizeGroup&, const ResizeGroup&) = default;
  };
  struct ResizeIconic {
    PanelId panel;
    std::optional<float> width;
    friend bool operator==(const ResizeIconic&, const ResizeIconic&) = default;
  };
  /// Shown as a separate desktop window at `rect`, or back inside the main window.
  struct SetNative {
    PanelId panel;
    std::optional<Bounds> rect;
    friend bool operator==(const SetNative&, const SetNative&) = default;
  };
  struct SetMonitor {
    PanelId panel;
    std::optional<Monitor> monitor;
    std::optional<Extent> monitor_size;
    friend bool operator==(const SetMonitor&, const SetMonitor&) = default;
  };
  struct MovePanel {
    PanelId panel;
    Target to;
    friend bool operator==(const MovePanel&, const MovePanel&) = default;
  };

  std::variant<Move, Float, Close, Activate, Open, OpenAt, MoveFloating, ResizeSplit, ResizeWindowSplit,
               SetStackOpen, ResizeStack, MoveGroup, MoveColumn, MoveWindow, CloseGroup, CloseWindow, CloseOthers,
               SetMinimized, SetIconic, ResizeColumn, ResizeGroup, ResizeIconic, SetNative, SetMonitor, MovePanel>
      kind;

  template <class K>
    requires std::constructible_from<decltype(kind), K&&>
  Action(K&& k) : kind(std::forward<K>(k)) {}
  friend bool operator==(const Action&, const Action&) = default;
};

inline constexpr std::size_t k_action_kinds = std::variant_size_v<decltype(Action::kind)>;

/// What one panel allows, as a permission function gives it for a panel id.
struct Permissions {
  /// Moved, rearranged, or carried along when its unit moves.
  bool movable = true;
  /// Into a new floating window or a separate desktop window.
  bool floatable = true;
  bool closable = true;
  /// Other panels may join it as tabs (`Tab`, `Split` with `center`).
  bool tab_target = true;
  /// Other panels may be split off beside it (`Split` with a side, `SplitSized`).
  bool split_target = true;

  /// Neither moved, closed nor joined: edge placements pass over such panels.
  [[nodiscard]] constexpr bool fixed() const noexcept { return !movable && !closable && !tab_target; }
  /// What a locked arrangement leaves: the drop targets only.
  [[nodiscard]] constexpr Permissions locked() const noexcept { return {false, false, false, tab_target, split_target}; }
  friend bool operator==(const Permissions&, const Permissions&) = default;
};

/// The canvas pseudo-panel's id.
inline constexpr std::string_view k_canvas_panel = "canvas";

/// The panel-docking host's permission function: nothing for the canvas, everything otherwise.
[[nodiscard]] Permissions model_permissions(std::string_view panel) noexcept;

}  // namespace vt::ui::docking
