#pragma once
// Where a panel sits (`Place`), which panels travel with it (its units), whether it is showing, and
// where it belonged once closed (`Location`). Every query is read-only; the tree walks are the
// bounded leaf walk (depth first, `first` before `second`, at most 8,192 nodes), so they are safe on
// a layout that has not been validated. The `Layout` members they answer are declared in model.h.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

struct Place {
  /// A `Tabs` or `Stack` leaf of the main tree.
  struct Main {
    SplitPath path;
    friend bool operator==(const Main&, const Main&) = default;
  };
  /// A group of the `Dock` node at `path` in the main tree.
  struct Dock {
    SplitPath path;
    std::size_t column = 0;
    std::size_t group = 0;
    friend bool operator==(const Dock&, const Dock&) = default;
  };
  /// A `Tabs` or `Stack` leaf of a floating window's tree (the empty path: the whole tree).
  struct Floating {
    std::size_t window = 0;
    SplitPath path;
    friend bool operator==(const Floating&, const Floating&) = default;
  };

  std::variant<Main, Dock, Floating> kind;

  Place() = default;
  template <class K>
    requires std::constructible_from<decltype(kind), K&&>
  Place(K&& k) : kind(std::forward<K>(k)) {}
  friend bool operator==(const Place&, const Place&) = default;
};

/// The nested units a panel belongs to. `group`: its tab leaf or dock group, or the stack entry
/// alone; `column`: its dock column; `window`: its floating window.
enum class Unit : std::uint8_t { group, column, window };

enum class PanelState : std::uint8_t { absent = 0, hidden = 1, showing = 2 };

struct ColumnLocation {
  Side side = Side::start;
  float width = 0.0f;
  bool iconic = false;
  std::optional<float> iconic_width{};
  friend bool operator==(const ColumnLocation&, const ColumnLocation&) = default;
};

struct GroupLocation {
  bool minimized = false;
  std::optional<float> height;
  std::optional<ColumnLocation> column;
  friend bool operator==(const GroupLocation&, const GroupLocation&) = default;
};

/// A stack entry's `open` and `height`.
struct StackLocation {
  bool open = true;
  std::optional<float> height;
  friend bool operator==(const StackLocation&, const StackLocation&) = default;
};

/// Where a closed panel belonged; its owner keeps the panel's id beside it.
struct Location {
  /// The rectangle of the floating window it was in.
  std::optional<Bounds> floating;
  /// A panel that was next to it.
  std::optional<PanelId> anchor;
  Placement placement;
  /// Of the split that separated its leaf from the sibling subtree.
  std::optional<SplitSize> size;
  std::optional<StackLocation> stack;
  /// Every panel of the sibling subtree, when it was alone in its leaf beside one.
  std::vector<PanelId> sibling;
  std::optional<GroupLocation> group;
  friend bool operator==(const Location&, const Location&) = default;
};

// [SECTION] Tree walks

/// Every node that is not a split, with its path, in leaf order.
[[nodiscard]] std::vector<std::pair<const Node*, SplitPath>> leaves(const Node& root);
/// A `Tabs` leaf listing `panel` or a `Stack` with its entry.
[[nodiscard]] bool leaf_holds(const Node& node, std::string_view panel);
/// Tab panels, stack entries and dock groups' panels in leaf order, at most 4,096, viewing into
/// the tree.
[[nodiscard]] std::vector<std::string_view> tree_panels(const Node& root);
/// The first leaf's active tab (when in range) or first stack entry.
[[nodiscard]] std::optional<std::string_view> first_active(const Node& root);

// [SECTION] Location building blocks

/// Over a tab list (or a stack's ids): the first other panel as anchor and `Tab` before the panel
/// that followed it; nothing when `panel` is not listed.
[[nodiscard]] std::optional<Location> group_location(std::span<const PanelId> list, std::string_view panel);
/// The innermost split at which `panel` had neighbours: tab mates or a sibling subtree. Nothing
/// for a panel outside the tree or in a dock. Recursive: faults past depth 64 (validate first).
[[nodiscard]] std::optional<Location> node_location(const Node& root, std::string_view panel);
/// The tree's first panel in leaf order (a tab list's first, not its active one).
[[nodiscard]] std::optional<std::string_view> first_panel(const Node& root);
/// Appends every panel of the tree in leaf order.
void node_members(const Node& root, std::vector<PanelId>& out);

}  // namespace vt::ui::docking
