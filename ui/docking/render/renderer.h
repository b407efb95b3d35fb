#pragma once
// The drawing state of one frame of the docking surface: filled by `DockArea::show_content`, read
// and extended by every drawing step, dropped when the frame's output went to the host.

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/docking/apply.h"
#include "ui/docking/edits.h"
#include "ui/docking/render/sizing.h"
#include "ui/docking/surface.h"
#include "ui/docking/targets.h"
#include "ui/docking/window_chrome.h"
#include "ui/ids.h"
#include "ui/layers.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/tabs.h"

namespace vt::ui::docking::render {

/// The per-frame bounds of the renderer's lists.
inline constexpr std::size_t k_max_interactions = 32768;

/// The widget ids a frame registered, by open addressing: a frame registers hundreds, and a
/// node each cost more than placing the widget did.
class IdSet {
 public:
  /// False when `id` was there already.
  bool insert(WidgetId id);

 private:
  std::vector<WidgetId> slots_;
  std::size_t count_ = 0;
  bool zero_ = false;
};
inline constexpr std::size_t k_max_dividers = 8192;
inline constexpr std::size_t k_max_named_paths = 8192;

/// The tab strip's sizes, in points.
inline constexpr float k_overflow_button = 22.0f;
/// A tab's width beyond its text.
inline constexpr float k_tab_padding = 24.0f;
/// The text's inset from the tab's start edge.
inline constexpr float k_tab_text_inset = 12.0f;
/// The drag border's height along the top of a header.
inline constexpr float k_drag_border = 4.0f;
inline constexpr float k_overflow_menu_height = 360.0f;
/// A press on a tab that moves this far becomes a tab drag; a shorter one is a click.
inline constexpr float k_tab_drag_threshold = 2.0f;
/// Wheel points that make one tab step.
inline constexpr float k_wheel_points_per_step = 40.0f;

/// Where a tab group sits.
struct GroupHome {
  enum class Kind : std::uint8_t { main_tree, dock_column, floating_window };
  Kind kind = Kind::main_tree;
  /// The floating window's outer rectangle.
  Rect window;
};

/// What a group hands to its tabs, its handles and its menu.
struct GroupContext {
  std::span<const PanelId> panels;
  PanelId active;
  Rect rect;
  GroupHome home;
  bool minimized = false;
};

/// The strip's fit and the width granted to the host's extra tabs.
struct StripFit {
  tabs::TabFit fit;
  float extra = 0.0f;
  friend bool operator==(const StripFit&, const StripFit&) = default;
};
[[nodiscard]] StripFit fit_with_extra(std::span<const float> widths, std::size_t active, float strip, float extra,
                                      float min_tab_width);

/// One entry of a tab or group menu, worked out before it is drawn.
struct MenuEntry {
  /// The host's own entries, a separator, one action or event, or a list of targets to move to.
  enum class Kind : std::uint8_t { host, separator, action, targets };
  Kind kind = Kind::action;
  /// The style text, shown through the host's `action_label`.
  std::string text{};
  std::optional<Action> action{};
  std::optional<DockEvent> event{};
  std::vector<PanelId> targets{};
  /// The targets take the whole group, not the panel.
  bool group = false;
};

/// The cross-window drag state, kept with every part off until the cross-window drags are built.
struct Cross {
  std::optional<PanelId> hovered_panel;
  bool running = false;
  /// While the cross-window drags ask: a whole window may split, or join, a group of the main
  /// window.
  bool dock_window_split = false;
  bool dock_window_tab = false;
};

struct DrawnDivider {
  SplitPath path;
  /// Of the split's path in the host's layout, which names its widgets.
  PathHash host;
  Rect rect;
  /// True for a vertical split (panes above each other).
  bool vertical = false;
};

/// One side of the main tree, where a dragged panel can be docked at the layout's very edge.
struct EdgeArea {
  SplitPath path;
  std::vector<PanelId> panels;
  std::optional<Rect> rect;
  bool narrows = false;
  [[nodiscard]] static EdgeArea of(const Layout& layout, Zone zone, const PanelTest& fixed);
};

// [SECTION] Docks

/// A dock group drawn this frame, for the dock drop proposals.
struct DockGroup {
  /// Left, right, top, bottom: where a drop on that edge goes, with its preview line.
  std::array<std::optional<std::pair<targets::DockTarget, Rect>>, 4> zones;
  /// Below the tab strip, clipped to the column.
  Rect body;
  bool joinable = false;
};

struct ColumnBounds {
  float min = 0.0f;
  float max = 0.0f;
  friend bool operator==(const ColumnBounds&, const ColumnBounds&) = default;
};

struct PlacedColumn {
  std::size_t index = 0;
  float width = 0.0f;
  Rect rect;
  friend bool operator==(const PlacedColumn&, const PlacedColumn&) = default;
};

struct DockColumns {
  std::vector<ColumnBounds> bounds;
  std::vector<ColumnWant> wants;
  std::vector<float> fitted;
  /// From the dock's outer edge inwards.
  std::vector<PlacedColumn> placed;
};

struct ColumnLayout {
  Rect bar;
  Rect body;
  /// Empty for an iconic column.
  std::vector<float> heights;
};

/// A dock on `side` of `rect` beside `main`: its columns' widths within what the main node's
/// minimum width and the gap leave. The dock is on the left for a start dock left to right.
[[nodiscard]] DockRects dock_rects(Side side, std::span<const Column> columns, const Node& main, Rect rect,
                                   const DockStyle& style, DockContent& content);

// [SECTION] Icon columns and flyouts

/// The open flyout of a dock area (memory key "flyout").
struct Open {
  PanelId panel;
  friend bool operator==(const Open&, const Open&) = default;
};
/// The last flyout told to the host (memory key "flyout-reported").
struct Reported {
  std::optional<PanelId> panel;
};

/// What an icon strip asks the flyout to show this frame.
struct FlyoutRequest {
  Group group;
  /// The group's icons, clipped to the strip's visible rectangle.
  Rect block;
  Rect visible;
  /// The column's expanded width.
  float width = 0.0f;
  /// The flyout opens on the strip's left.
  bool left = false;
};

struct Iconic {
  std::vector<Rect> strips;
  /// Every panel of a collapsed column with the column's expanded width.
  std::vector<std::pair<PanelId, float>> widths;
  std::optional<FlyoutRequest> request;
  std::optional<Rect> flyout_rect;
  [[nodiscard]] std::optional<float> float_width(std::string_view panel) const;
  /// Outlines the strip under a drop line: the first strip whose rectangle shrunk by a point holds
  /// `line`'s centre. Gives the outlined rectangle.
  std::optional<Rect> outline(Rect line, const DockStyle& style) const;
};

[[nodiscard]] MemoryId flyout_key(WidgetId area);
void open_flyout(Context& ctx, WidgetId area, Open open);
/// Also the host's way to close the flyout.
void close_flyout(Context& ctx, WidgetId area);
[[nodiscard]] std::optional<Open> flyout(Context& ctx, WidgetId area);
/// The flyout's layer.
[[nodiscard]] LayerId flyout_layer(WidgetId area);

/// A map from split paths in the shown tree to those of the host's tree.
using PathMap = std::vector<std::pair<SplitPath, SplitPath>>;

/// An embedded floating window as drawn this frame: its panels in tree order, its frame and the
/// body below its title bar.
struct WindowHit {
  std::vector<PanelId> panels;
  Rect rect;
  Rect body;
};

/// What lies under the pointer among the embedded windows while panels are dragged: no window
/// (`over_window` false), a window whose own drop targets apply (no proposal), or a window that
/// swallows the drop (the blocking proposal, `unchanged`, with nothing to preview).
struct WindowBlock {
  bool over_window = false;
  std::optional<targets::DropProposal> proposal;
};

/// The opacity of a window while it is moved over a drop target, the preview showing through.
inline constexpr float k_dragged_window_opacity = 0.75f;
/// A movable window's frame starts its content this far down, below its top resize handles.
inline constexpr float k_window_handle_band = 4.0f;
/// The toolkit this program is built with draws every viewport inside the main window.
inline constexpr bool k_toolkit_embeds_viewports = true;
/// The viewport of a floating window's desktop window: the first one with that window id, which
/// takes no duplicate index.
[[nodiscard]] std::string native_viewport(WidgetId area, WindowId window);
/// The layer a floating window whose first panel is `first` is drawn in.
[[nodiscard]] LayerId floating_layer(WidgetId area, std::string_view first);

struct FrameState {
  std::vector<PanelId> hidden;
  /// Embedded floating windows drawn this frame, bottom to top.
  std::vector<WindowHit> window_hits;
  /// Top, Bottom, Left, Right; absent while a panel is maximised.
  std::optional<std::array<EdgeArea, 4>> edge_areas;
  std::optional<PanelId> maximized;
  std::vector<std::pair<PanelId, PathMap>> window_paths;
  std::optional<PathMap> main_paths;
};

/// The shown layout (none when it is the host's own) and the frame state.
struct View {
  std::optional<Layout> owned;
  FrameState state;
};
[[nodiscard]] View view(const Layout& layout, const std::optional<PanelId>& maximized,
                        const std::optional<PanelFilter>& filter, DockContent& content, bool fixed_switch);
/// The tree with the panels the filter hides removed, recording kept splits' paths.
[[nodiscard]] std::optional<Node> prune(const Node& node, SplitPath& host, SplitPath& shown,
                                        const std::function<bool(std::string_view)>& shows, PathMap& map);
[[nodiscard]] SplitPath path_of(const Place& place);

// [SECTION] Drag proposals

/// Where a dock drop goes and what a release there does: the action, or none when the drop is
/// valid but leaves the layout arranged as it is.
struct DockProposal {
  std::optional<Action> action;
  targets::DockDrop drop;
};

/// A drop tried on a copy of the layout.
struct Checked {
  enum class Outcome : std::uint8_t { refused, unchanged, changes };
  Outcome outcome = Outcome::refused;
  std::optional<Action> action;
};

/// A leaf of a drawn tree (a tab group or a stack) with its rectangle as laid out left to right,
/// and the root of its tree with the tree's rectangle.
struct DrawnLeaf {
  const Node* node = nullptr;
  Rect rect;
  const Node* root = nullptr;
  Rect root_rect;
};

namespace dock {
/// The move of the whole unit a group drag carries.
[[nodiscard]] Action group_action(const GroupDrag& drag, Target target);
}  // namespace dock

namespace preview {

/// What a drag reads of the input once a frame.
struct DragInput {
  std::optional<Vec2> pointer;
  bool primary_down = false;
  bool primary_released = false;
  bool focused = true;
  bool pointer_gone = false;
  bool escape = false;
  bool float_only = false;
  bool touch_ended = false;
  [[nodiscard]] static DragInput of(Context& ctx);
};
/// Control or Command held.
[[nodiscard]] bool float_only(Context& ctx);
[[nodiscard]] Action tab_action(const PanelId& panel, Target target);
[[nodiscard]] bool holds(const Node& node, std::string_view panel);
/// A result rectangle: faintly filled at 8 %, then outlined 2 points inside in the full colour.
void tab_outline(Painter& painter, Rect rect, Premul colour);
/// Each channel, alpha included, at `percent` %, rounded and capped at 255.
[[nodiscard]] Premul scaled(Premul c, int percent);

}  // namespace preview

/// Release closer than this to a drag's start is a click.
inline constexpr float k_click_distance = 2.0f;
/// Inside a tab strip, a dock or edge drop counts only this near its line.
inline constexpr float k_strip_line_reach = 4.0f;
/// The band of plain zones, and the inset of their highlights.
inline constexpr float k_simple_band = 40.0f;
/// The edge band with plain zones.
inline constexpr float k_simple_edge_band = 8.0f;
/// The undock hint sits this far below the pointer, padded by this much around its text.
inline constexpr float k_hint_below = 28.0f;
inline constexpr Extent k_hint_padding{12.0f, 6.0f};
/// Tab labels on a group's ghost: their inset from its left edge and the gap between them.
inline constexpr float k_ghost_label_inset = 12.0f;
inline constexpr float k_ghost_label_gap = 24.0f;

struct Renderer {
  Cross cross;
  std::vector<Rect> blocked;
  std::vector<targets::DropTarget> targets;
  std::vector<targets::DockDrop> dock_drops;
  std::vector<DockGroup> dock_groups;
  Iconic iconic;
  std::vector<WidgetId> interactions;
  DockOutput output;
  FrameState frame;
  bool auto_collapse = false;
  FloatSpace float_space;
  std::vector<DrawnDivider> dividers;
  std::vector<Monitor> monitors;
  std::optional<PanelId> raise;
  /// The floating window whose tree is being drawn: its first panel and rectangle.
  std::optional<std::pair<PanelId, Rect>> window;
  /// That window is minimised.
  bool window_minimized = false;
  WidgetId area = 0;
  const DockStyle* style = nullptr;
  DockContent* content = nullptr;
  /// The layout as the host passed it in, and the one shown.
  const Layout* layout = nullptr;
  const Layout* shown = nullptr;
  std::unordered_map<std::string_view, Place> places;
  std::unordered_map<PanelId, std::size_t> content_sizes;
  Rect area_rect;
  Rect screen_rect;
  /// The desktop, when the host opens desktop windows: where those windows stay.
  std::optional<Rect> desktop_rect;
  bool locked = false;
  bool input_blocked = false;
  NativeChoice native_choice = NativeChoice::unset;
  /// The root of the tree being drawn and its rectangle: split paths start there.
  const Node* tree_root = nullptr;
  Rect tree_rect;
  IdSet interaction_set;
  /// The stored owned-interactions list's ids, sorted at the first registration of the frame.
  std::optional<std::vector<WidgetId>> owned_before;
  /// Its memory key, made once a frame.
  std::optional<MemoryId> owned_key;
  /// The nodes being drawn from the tree's root down, with their rectangles.
  std::vector<std::pair<const Node*, Rect>> chain;
  /// The hash of each of their paths, extended a step at a time.
  std::vector<PathHash> path_hashes;
  /// Remembers node limits for the frame.
  std::optional<Sizer> sizer;

  void node(Area& ui, const Node& node, Rect rect, SplitPath& path);
  void contents(Area& ui, std::string_view panel, Rect body);
  [[nodiscard]] std::optional<Place> place(std::string_view panel) const;
  [[nodiscard]] Permissions permissions(std::string_view panel) const;
  void register_interaction(Context& ctx, WidgetId id);
  /// The same for several, finding the stored list once.
  void register_interactions(Context& ctx, std::span<const WidgetId> ids);
  void note_edge(const SplitPath& path, Rect rect);
  [[nodiscard]] const EdgeArea* edge_area(Zone zone) const;
  /// The path itself when the host's layout is shown (no copy: every divider asks).
  [[nodiscard]] const SplitPath& original_path(const SplitPath& shown_path) const;
  /// `rect` mirrored about the centre of the area when the style is right-to-left.
  [[nodiscard]] Rect mirrored(Rect rect) const;
  [[nodiscard]] Sizer& sizes();
  void group(Area& ui, std::span<const PanelId> panels, std::size_t active, bool minimized, Rect rect,
             const GroupHome& home);
  /// One tab; `group` is absent for a stack entry's header.
  void tab(Area& ui, const PanelId& panel, Rect rect, bool active, Rect group_rect, const GroupContext* group);
  void group_handle(Area& ui, std::string_view name, Rect rect, const GroupContext& group, bool movable);

  /// The size a floating window would get for the panel alone, for the group of `panels`, both
  /// from a given size; `record_float` keeps both for every panel of a drawn group.
  [[nodiscard]] Extent float_size(std::string_view panel, Extent size) const;
  [[nodiscard]] Extent group_float_size(std::span<const PanelId> panels, Extent size) const;
  void record_float(std::span<const PanelId> panels, Extent one, Extent group);
  /// The panel's measured content height of this frame, or of the last one.
  [[nodiscard]] const FloatSpace::ContentHeight* measured(std::string_view panel) const;

  /// The tab menu: the host's entries, float, move and close, then the group's entries.
  /// `group_rect` is the group's (or stack's) rectangle as laid out left to right.
  [[nodiscard]] std::vector<MenuEntry> tab_menu(const PanelId& panel, Rect group_rect, const GroupContext* group) const;
  [[nodiscard]] std::vector<MenuEntry> group_menu(const GroupContext& group, const PanelId& panel) const;
  /// A menu button labelled with the host's `action_label` of `text`; closes the menu when chosen.
  bool menu_action(std::string_view text);
  /// A menu button with the panel's tab text.
  bool menu_label(const PanelId& panel);
  void show_menu(Context& ctx, std::span<const MenuEntry> entries, const PanelId& panel);
  /// Opens the popup of `owner` on a secondary click (or Enter or Space with `opens_on_keys`),
  /// closes it on a primary click, and draws the entries while it is open.
  void context_menu(Context& ctx, WidgetId owner, const Response& r, bool opens_on_keys,
                    const std::function<std::vector<MenuEntry>()>& entries, const PanelId& panel);
  /// The panel's place is a whole floating window.
  [[nodiscard]] bool window_root(std::string_view panel) const;
  /// A floating rectangle 24 points into `group`, of `size`, within the screen.
  [[nodiscard]] Bounds float_rect(Rect group, Extent size) const;

  [[nodiscard]] DockColumns dock_columns(Side side, std::span<const Column> columns, Rect dock) const;
  [[nodiscard]] ColumnBounds column_bounds(const Column& column) const;
  [[nodiscard]] ColumnLayout column_layout(const Column& column, Rect rect) const;
  [[nodiscard]] float group_min(const Group& group) const;
  [[nodiscard]] std::optional<std::array<float, 3>> dock_heights(const Group& group) const;
  /// Draws a dock laid out left to right in `rect`; `largest` is the widest a column may grow.
  void dock(Area& ui, Side side, std::span<const Column> columns, Rect rect, float largest);
  void column_groups(Area& ui, const Column& column, std::span<const float> heights, Rect body, Rect visible);

  /// The icons of a collapsed column in `strip` (screen coordinates), shown within `visible`.
  void icon_groups(Area& ui, const Column& column, Rect strip, Rect visible, bool left);
  /// Draws the flyout the strips asked for this frame, or closes it.
  void flyout(Area& ui);
  /// Tells the host when the open flyout changed.
  void report_flyout(Context& ctx);

  // Floating windows drawn inside the main window, above the docked layout.
  /// Every floating window of the frame, in the stacking order the user gave them.
  void floating(Area& ui, std::span<const Floating> windows);
  /// The windows that are not shown as desktop windows, in order: all of them while the toolkit
  /// embeds every viewport.
  [[nodiscard]] std::vector<const Floating*> native_windows(Context& ctx, std::vector<const Floating*> windows);
  /// Whether `window` is shown as a desktop window of its own.
  [[nodiscard]] bool on_desktop(const Floating& window) const;
  /// What `window` stays in: the desktop for a desktop window, else the screen of the main window.
  [[nodiscard]] Rect window_bounds(const Floating& window) const;
  /// What a window that `panel` floats into stays in.
  [[nodiscard]] Rect float_bounds(std::string_view panel) const;
  /// The window's (minimum, maximum) size, title bar included.
  [[nodiscard]] std::pair<Extent, Extent> window_limits(const Floating& window);
  /// The stored rectangle within the window's limits, kept inside the screen area.
  [[nodiscard]] Rect window_rect(const Floating& window);
  /// Where the window's tree is laid out: the drawn window less its title bar and handle band.
  [[nodiscard]] Rect window_body(const Floating& window);
  /// Every panel allows moving and the surface is not locked.
  [[nodiscard]] bool window_movable(const Floating& window);
  /// The style shows close buttons, every panel allows closing and the surface is not locked.
  [[nodiscard]] bool window_closable(const Floating& window);
  /// 0.75 while this window is moved over a drop target, else 1.
  [[nodiscard]] float drag_opacity(Context& ctx, const PanelId& first) const;
  void window_contents(Area& ui, const Floating& window, Rect inner, Rect outer, const chrome::ChromeStyle& style);
  void floating_body(Area& ui, const Floating& window, Rect body, Rect outer);
  /// A window moved by its title was let go: unless it went into the layout, the output names it
  /// as dropped at the pointer.
  void drop_window(const GroupDrag& drag, bool float_only, Vec2 pointer);
  /// The embedded window under `pointer` (the dragged window itself skipped for a window move) and
  /// whether it blocks the drop.
  [[nodiscard]] WindowBlock window_block(std::span<const PanelId> dragged, bool window_move, Vec2 pointer) const;
  /// The auto-collapse check box of a column menu; true when clicked.
  bool auto_collapse_item();


  // Drag proposals, previews and the ends of drags.
  [[nodiscard]] std::optional<targets::DockDrop> dock_drop(std::span<const PanelId> dragged, Vec2 p);
  [[nodiscard]] bool in_tab_strip_past(std::span<const PanelId> dragged, Vec2 p) const;
  [[nodiscard]] bool dock_covered(const std::optional<PanelId>& panel, Vec2 p) const;
  [[nodiscard]] std::optional<DockProposal> dock_tab_proposal(const PanelId& panel, Vec2 p);
  [[nodiscard]] std::optional<DockProposal> dock_group_proposal(const GroupDrag& drag, Vec2 p);
  [[nodiscard]] Checked checked(const Action& action);
  /// The layout `action` makes of a copy of the frame's, under the frame's permissions; each
  /// action is tried once a frame.
  [[nodiscard]] const std::expected<Layout, DockError>& trial(const Action& action);
  [[nodiscard]] PermissionFn permission_fn() const;
  /// A window move, or a group move of a window's whole content.
  [[nodiscard]] bool moves_window(const GroupDrag& drag) const;
  /// `docks` receives the tree's dock nodes with their rectangles.
  [[nodiscard]] std::vector<DrawnLeaf> drawn_groups(const Layout& layout, Sizer& sizer,
                                                    std::vector<DrawnLeaf>* docks = nullptr);
  [[nodiscard]] std::optional<targets::DropProposal> tab_proposal(const PanelId& panel, Vec2 p);
  [[nodiscard]] std::optional<targets::DropProposal> resolve_roomy(const PanelId& panel,
                                                                   std::span<const targets::DropTarget> list, Vec2 p);
  /// Fills in `unchanged`; `group` moves the whole unit instead of the panel alone.
  [[nodiscard]] targets::DropProposal settled(targets::DropProposal q, const PanelId& panel, const GroupDrag* group);
  /// Asked once a frame for each action.
  [[nodiscard]] bool leaves_room(const Action& action);
  [[nodiscard]] std::optional<Placement> sized_split(const PanelId& moved, const GroupDrag* group,
                                                     const targets::DropProposal& q);
  [[nodiscard]] const targets::DropTarget* group_target(const GroupDrag& drag, Vec2 p) const;
  [[nodiscard]] std::optional<targets::DropProposal> group_proposal(const GroupDrag& drag, Vec2 p);
  [[nodiscard]] std::optional<targets::DropProposal> group_proposal_at(const GroupDrag& drag,
                                                                       const targets::DropTarget& target, Vec2 p);
  [[nodiscard]] std::optional<targets::DropProposal> valid_group(const GroupDrag& drag,
                                                                 std::optional<targets::DropProposal> q);
  [[nodiscard]] std::optional<targets::DropProposal> extra_proposal(std::span<const PanelId> dragged, bool window_move,
                                                                    Vec2 p);
  [[nodiscard]] std::optional<targets::DropProposal> edge_proposal(std::span<const PanelId> dragged, Vec2 p);
  [[nodiscard]] std::optional<PanelId> edge_anchor(const EdgeArea& area, Zone side, std::span<const PanelId> dragged);

  /// The painter of the preview layer, moved to the top of the tooltip band.
  [[nodiscard]] Painter& preview_painter(Context& ctx);
  void paint_drop_line(Painter& painter, Rect rect, bool plain);
  [[nodiscard]] std::optional<Rect> result_rect(const Action& action, std::span<const PanelId> panels);
  void paint_tab_proposal(Painter& painter, const Drag& drag, const std::optional<targets::DropProposal>& q, Vec2 p);
  void paint_dock_preview(Painter& painter, const DockProposal& d, std::span<const PanelId> panels);
  [[nodiscard]] Rect group_ghost(const GroupDrag& drag, Vec2 p) const;
  bool paint_group_drag(Painter& painter, const GroupDrag& drag, bool float_only, Vec2 p);
  void paint_float_hint(Painter& painter, Vec2 p);

  void finish_drag(Context& ctx);
  void finish_group_drag(Context& ctx);
  void drop_group(const GroupDrag& drag, bool float_flag, Vec2 p);
  /// Offers the drag to the host; true when the host takes it.
  bool host_drop(Context& ctx, bool ended);
  /// `rect` kept reachable inside the screen.
  [[nodiscard]] Rect clamp_float(Rect rect) const;
  /// The painter set for this frame instead of the preview layer's (tests record through it).
  Painter* painter_override = nullptr;
  /// Open from the first preview painted in a frame until the frame's drags are done.
  struct PreviewLayer;
  std::shared_ptr<PreviewLayer> preview_layer;

 private:
  void split(Area& ui, const Node& node, const Split& s, Rect rect, SplitPath& path);
  void stack(Area& ui, const Stack& s, Rect rect);
  void wheel_tabs(Context& ctx, std::span<const PanelId> panels, std::size_t active, Rect strip, Rect extra);
  /// A tab's minimise state: present for a dock column's group and a floating window's root group.
  [[nodiscard]] std::optional<bool> minimise_state(const PanelId& panel, const GroupContext* group) const;
  /// A drag on a widget that moved at least the tab drag threshold from its press.
  [[nodiscard]] static bool drag_moved(Context& ctx, const Response& r);
  /// The scroll offset of a column's content taller than `visible`, moved by the wheel over it.
  [[nodiscard]] float scrolled(Context& ctx, WidgetId id, Rect visible, float content_height);
  void column_menu(Context& ctx, const Column& column, WidgetId bar, const Response& r);
  void icon(Area& ui, const PanelId& panel, const Group& group, Rect cell, Rect visible, bool open_group);
  [[nodiscard]] bool flyout_dismissed(Context& ctx, Rect visible);
  void resize_actions(const Resize& r);
  void floating_window(Area& ui, const Floating& window);
  void keep_stacking(Context& ctx, std::span<const Floating> windows);
  /// What a window's drawing asks of it again and again, worked out once a frame.
  struct WindowFacts {
    std::vector<std::string_view> panels;
    bool movable = false;
    bool closable = false;
    /// The title bar with the handle band of a movable window.
    float chrome = 0.0f;
    Extent min, max;
    Rect rect;
  };
  [[nodiscard]] WindowFacts facts_of(const Floating& window);
  /// One trial edit of the frame, with what the frame asks of its result again and again.
  struct Trial {
    Action action;
    std::expected<Layout, DockError> result;
    /// The result arranges the panels as the frame's layout does.
    std::optional<bool> unchanged;
    std::optional<bool> room;
  };
  [[nodiscard]] Trial& trial_entry(const Action& action);
  [[nodiscard]] bool unchanged_by(Trial& t);
  [[nodiscard]] bool room_after(const std::expected<Layout, DockError>& after);
  /// This frame's trial edits and its own leaves' drawn sizes (by first panel).
  std::deque<Trial> trials;
  std::optional<std::unordered_map<std::string, Extent>> drawn_before;
  std::optional<std::vector<DrawnLeaf>> drawn_now;
  /// The frame's own leaves as drawn, laid out once a frame.
  const std::vector<DrawnLeaf>& drawn_frame();
  /// The zone highlights of the hovered target: counted shapes and their zones.
  void paint_zones(Painter& painter, const targets::DropTarget& target, bool own,
                   const std::function<std::optional<targets::DropProposal>(Vec2)>& at, std::optional<Zone> active);
  void paint_proposal(Painter& painter, const targets::DropProposal& q, const Action& action,
                      std::span<const PanelId> panels, bool own, bool hint, Vec2 p);
  [[nodiscard]] WindowFacts facts_of(const Floating& window, Sizer& sizer);
  /// A window's body as `window_body` gives it, for a window of a trial layout.
  [[nodiscard]] Rect body_with(const Floating& window, Sizer& sizer);
  /// Those of the window being drawn, else worked out afresh.
  const WindowFacts& facts(const Floating& window);
  std::optional<std::pair<const Floating*, WindowFacts>> drawing;
  WindowFacts scratch_facts;
  void title_bar(Area& ui, const Floating& window, Rect bar, Rect outer, const chrome::ChromeStyle& style);
  /// The dividers drawn inside a split that may cross its own, in drawing order.
  [[nodiscard]] std::vector<std::size_t> crossing_candidates(const Split& s, bool vertical) const;
  /// Each split's entry in `dividers`.
  std::unordered_map<const Node*, std::size_t> divider_at;
};

}  // namespace vt::ui::docking::render
