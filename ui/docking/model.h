#pragma once
// The docking layout: where every dockable panel is, in a tree of splits, tab groups, collapsible
// stacks and dock columns filling the main window, or in one of the floating panel windows. Plain
// data with no toolkit types: copies are deep, equality is field by field (floating windows'
// ids aside), panel ids are UTF-8 compared byte for byte.
//
// Contract: `Layout::validate` is the one check of every limit. Code holding a layout that passed
// it may follow any path to depth 64 and index any list it read from the layout. A layout read
// from outside, or edited, may be anything until it passes; only the iterative walks (validate,
// `panels`, the place queries) and destruction are safe on it. Copy, equality and the recursive
// location helpers fault (`base::Fault`) past depth 64 rather than exhaust the stack.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "ui/layout/geometry.h"

namespace vt::ui::docking {

using layout::SplitAxis;
using layout::SplitSize;

using PanelId = std::string;
/// Unsigned 64 bits, mostly above 2^53: never carried through a double.
using WindowId = std::uint64_t;
/// Steps from a tree's root, false for a split's `first` child and true for its `second`.
using SplitPath = std::vector<bool>;

// [SECTION] Limits

inline constexpr std::size_t k_max_floating = 4096;
/// Tab panels, stack entries, dock columns and group panels; a column's groups are bounded by nodes.
inline constexpr std::size_t k_max_list = 4096;
inline constexpr std::size_t k_max_panels = 4096;
inline constexpr std::size_t k_max_nodes = 8192;
/// Of a node, the root being at depth 0.
inline constexpr std::size_t k_max_depth = 64;
inline constexpr float k_max_coordinate = 1'000'000.0f;

// [SECTION] Errors

/// The error of the whole docking model, one fixed English message per kind (`message`).
enum class DockError : std::uint8_t {
  limit_exceeded,
  duplicate_panel,
  missing_panel,
  missing_destination,
  active_out_of_bounds,
  invalid_geometry,
  unsupported_placement,
  not_permitted,
  newer_version,
};

[[nodiscard]] std::string_view message(DockError error) noexcept;

// [SECTION] Values

/// [x, y, width, height] in points.
struct Bounds {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// [width, height] in points.
struct Extent {
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Extent&, const Extent&) = default;
};

/// The outer edge of the main tree on the side of horizontal splits' `first` children (`start`)
/// or of their `second` children (`end`).
enum class Side : std::uint8_t { start, end };

inline constexpr std::array<base::EnumName<Side>, 2> k_side_names{{{Side::start, "Start"}, {Side::end, "End"}}};
constexpr std::span<const base::EnumName<Side>> enum_names(Side) { return k_side_names; }

struct StackEntry {
  PanelId panel;
  bool open = true;
  /// Points.
  std::optional<float> height;
  friend bool operator==(const StackEntry&, const StackEntry&) = default;
};

/// One tab group of a dock column.
struct Group {
  std::vector<PanelId> panels;
  std::size_t active = 0;
  bool minimized = false;
  std::optional<float> height{};
  friend bool operator==(const Group&, const Group&) = default;
};

/// One column of a dock, its groups top to bottom.
struct Column {
  std::vector<Group> groups;
  float width = 0.0f;
  /// Collapsed to an icon strip.
  bool iconic = false;
  std::optional<float> iconic_width{};
  friend bool operator==(const Column&, const Column&) = default;
};

struct Monitor {
  std::optional<std::string> name;
  Bounds rect;
  float scale = 1.0f;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// [SECTION] The tree

struct Node;

/// Both children are always present: a split never has an empty side.
struct Split {
  SplitAxis axis = SplitAxis::horizontal;
  SplitSize size;
  std::unique_ptr<Node> first;
  std::unique_ptr<Node> second;

  Split() = default;
  Split(SplitAxis axis, SplitSize size, Node first, Node second);
  /// Deep; faults past depth 64.
  Split(const Split& other);
  Split& operator=(const Split& other);
  Split(Split&&) noexcept = default;
  /// Safe when `other` lies inside this split's own tree.
  Split& operator=(Split&& other) noexcept;
  ~Split() = default;
  friend bool operator==(const Split& a, const Split& b);
};

struct Tabs {
  std::vector<PanelId> panels;
  std::size_t active = 0;
  friend bool operator==(const Tabs&, const Tabs&) = default;
};

/// A collapsible stack of panels, one above the other.
struct Stack {
  std::vector<StackEntry> entries;
  friend bool operator==(const Stack&, const Stack&) = default;
};

/// The dock area on one side of the main window.
struct Dock {
  Side side = Side::start;
  std::vector<Column> columns;
  friend bool operator==(const Dock&, const Dock&) = default;
};

struct Node {
  std::variant<Split, Tabs, Stack, Dock> kind;

  /// An empty `Tabs` node.
  Node() : kind(Tabs{}) {}
  Node(Split s) : kind(std::move(s)) {}
  Node(Tabs t) : kind(std::move(t)) {}
  Node(Stack s) : kind(std::move(s)) {}
  Node(Dock d) : kind(std::move(d)) {}
  /// Deep; faults past depth 64.
  Node(const Node& other);
  Node& operator=(const Node& other);
  Node(Node&&) noexcept = default;
  /// Safe when `other` lies inside this node's own tree (a split replaced by one of its children).
  Node& operator=(Node&& other) noexcept;
  /// Iterative: a tree of any depth is freed without recursion.
  ~Node();
  /// Faults past depth 64.
  friend bool operator==(const Node& a, const Node& b);
};

/// A `Tabs` node of `panels` showing the one at `active`.
[[nodiscard]] Node tabs(std::vector<PanelId> panels, std::size_t active = 0);

// [SECTION] Layout

struct Floating {
  WindowId id = 0;
  Node root;
  Bounds rect;
  /// Present while shown as a separate desktop window: that window's rectangle.
  std::optional<Bounds> native;
  std::optional<Monitor> monitor;
  std::optional<Extent> monitor_size;
  bool minimized = false;

  /// A window holding `root` at `rect`, with a fresh id, drawn inside the main window.
  [[nodiscard]] static Floating make(Node root, Bounds rect);
  /// The same with a `Tabs` root of `panels`.
  [[nodiscard]] static Floating single(std::vector<PanelId> panels, std::size_t active, Bounds rect);

  /// The panel ids of the window's tree in leaf order, at most 4,096, viewing into the window.
  [[nodiscard]] std::vector<std::string_view> panels() const;
  [[nodiscard]] bool contains(std::string_view panel) const;

  /// Every field but `id`.
  friend bool operator==(const Floating& a, const Floating& b);
};

struct Place;
struct Location;
struct Action;
struct Permissions;
enum class Unit : std::uint8_t;
enum class PanelState : std::uint8_t;

struct Layout {
  std::optional<Node> root;
  std::vector<Floating> floating;

  /// The first limit the layout breaks, in the fixed order of the checks; iterative and bounded
  /// by the limits, whatever the layout holds.
  [[nodiscard]] std::expected<void, DockError> validate() const;

  /// Every panel id: the main tree depth first, `first` before `second`, then each floating
  /// window; at most 4,096 ids, 8,192 nodes of the main tree and 4,096 windows. The views point
  /// into the layout.
  [[nodiscard]] std::vector<std::string_view> panels() const;
  [[nodiscard]] bool contains(std::string_view panel) const;

  // The place queries (places.h): read-only, iterative, and safe on any layout; a place names a
  // node of the layout it came from until the next edit.

  /// Floating windows first, then the main tree.
  [[nodiscard]] std::optional<Place> place(std::string_view panel) const;
  /// Each panel id (viewing into the layout) to its place, in one pass; the first place wins.
  [[nodiscard]] std::unordered_map<std::string_view, Place> places() const;
  /// The node at a main or floating place's path; nothing for a dock place or a path that no
  /// longer leads to a node.
  [[nodiscard]] const Node* node_of(const Place& place) const;
  [[nodiscard]] std::optional<std::size_t> index_in(const Place& place, std::string_view panel) const;
  [[nodiscard]] const Group* group(const Place& place) const;
  [[nodiscard]] const Column* column(const Place& place) const;
  [[nodiscard]] Group* group_mut(const Place& place);
  [[nodiscard]] Column* column_mut(const Place& place);
  [[nodiscard]] bool same_group(std::string_view a, std::string_view b) const;
  /// `missing_panel` when absent; `unsupported_placement` outside a dock.
  [[nodiscard]] std::expected<Column*, DockError> column_of(std::string_view panel);
  /// The panels that travel with `panel` when its unit moves, in layout order.
  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> members(std::string_view panel, Unit unit) const;
  [[nodiscard]] PanelState panel_state(std::string_view panel) const;
  /// The panels, in `panels` order, beside which `panel` may be dropped: not itself, not its
  /// group's, and accepted by `accept`. The views point into the layout.
  [[nodiscard]] std::vector<std::string_view> move_targets(std::string_view panel,
                                                           const std::function<bool(std::string_view)>& accept) const;
  /// Validates first; `missing_panel` when the panel is not placed.
  [[nodiscard]] std::expected<Location, DockError> location(std::string_view panel) const;
  /// The panels `action` would close.
  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> closed_by(const Action& action) const;

  // Applying actions (apply.h): on a copy that must pass `validate` before it replaces the layout;
  // a refusal leaves the layout as it was. The result is the panels the action closed.

  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> apply_with_permissions(
      Action action, const std::function<Permissions(std::string_view)>& permissions);
  /// Everything permitted.
  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> apply(Action action);

  /// Puts a closed panel back at its remembered location (restore.h), all-or-nothing.
  [[nodiscard]] std::expected<void, DockError> restore(std::string_view panel, const Location& location);

  friend bool operator==(const Layout&, const Layout&) = default;
};

/// Process-wide, from any thread: a counter started once at a random value below 2^63.
[[nodiscard]] WindowId fresh_window_id() noexcept;

// [SECTION] Geometry rules, for values before they enter a layout

/// Finite with magnitude at most 1,000,000, and a positive width and height.
[[nodiscard]] bool valid_rect(const Bounds& rect) noexcept;
/// Finite, not negative, at most 1 for a ratio and 1,000,000 for a fixed size.
[[nodiscard]] bool valid_size(SplitSize size) noexcept;
/// Absent, or finite, not negative and at most 1,000,000.
[[nodiscard]] bool valid_height(std::optional<float> height) noexcept;
/// Absent values pass; a monitor needs a valid rectangle and a finite positive scale, a size
/// finite positive values at most 1,000,000.
[[nodiscard]] bool valid_monitor(const std::optional<Monitor>& monitor, const std::optional<Extent>& size) noexcept;
/// A column's width and icon-strip width: finite, positive and at most 1,000,000.
[[nodiscard]] bool valid_column_width(float width) noexcept;

}  // namespace vt::ui::docking
