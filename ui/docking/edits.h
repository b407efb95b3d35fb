#pragma once
// Moving units and the docking tree edits. A tab group, a dock column or a floating window travels
// as one `Moving` record from `detail::take_unit` to `detail::insert_moving`; both rest on the tree
// edits below them (splitting a leaf, sized splits, stacking groups into a tree, flattening them).
//
// Contract: everything in `detail` edits a layout in place and may leave it half-changed when it
// fails, so only the transactional entry points (apply.h) call it, on a copy they validate before
// it replaces the layout. The functions outside `detail` are read-only: the docking surface
// proposes drops with them. On a layout that passed `Layout::validate` every walk here is bounded
// by the limits (leaf walks and the dock search take at most 8,192 nodes, the edge walk stops after
// 65 levels); `shape` and `same_arrangement` recurse along the tree's depth and fault
// (`base::Fault`) past depth 64, as copy and equality do.

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

/// A predicate on panel ids (which panels are fixed, which count for an edge).
using PanelTest = std::function<bool(std::string_view)>;

/// A unit in transit: its panels as tab groups, and what of its column or window comes along.
struct Moving {
  /// Present when a whole floating window moves, so that floating it again keeps its id.
  std::optional<WindowId> window;
  std::vector<Group> groups;
  /// A dock column's width, or the width of the floating window the unit came from.
  std::optional<float> width;
  std::optional<float> iconic_width;
  /// A moved window's own tree.
  std::optional<Node> tree;
  std::optional<Bounds> rect;
  std::optional<Bounds> native;
  bool minimized = false;
  bool iconic = false;

  [[nodiscard]] static Moving group(Group g);
};

// [SECTION] Read-only queries

/// Every panel as a tab group, leaf by leaf: a tab leaf or a stack becomes one group (a stack's
/// active 0), a dock gives copies of its groups column by column.
[[nodiscard]] std::vector<Group> tree_groups(const Node& root);

/// The path of the main tree's dock on `side`.
[[nodiscard]] std::optional<SplitPath> dock_path(const Layout& layout, Side side);

/// The main-tree node an `Edge(zone)` placement splits: past the side docks, and towards the side
/// holding the panels `counts` accepts while only one side holds any.
[[nodiscard]] SplitPath edge_path(const Layout& layout, Zone zone, const PanelTest& counts);
/// Whether `counts` moves the edge away from the plain edge between the docks.
[[nodiscard]] bool edge_narrows(const Layout& layout, Zone zone, const PanelTest& counts);
/// The first main-tree panel (docks included, `excluded` ones not) whose `test` equals `wanted`,
/// else the first such panel at all.
[[nodiscard]] std::optional<PanelId> edge_anchor(const Layout& layout, bool wanted, const PanelTest& test,
                                                 const PanelTest& excluded);

/// What dropping on `zone` of `anchor` means where the anchor sits: a split beside a tree leaf;
/// in a dock a group above or below, a tab, or a column before or after (mirrored by `mirror`).
[[nodiscard]] std::optional<Placement> placement_for_zone(const Layout& layout, std::string_view anchor, Zone zone,
                                                          bool mirror);

/// The depth of the split a sized split beside a leaf at `path` would resize, on `axis`: the
/// innermost split of that axis on the path whose divider lies on `zone`'s side of the leaf, else
/// the innermost of that axis at all. `nodes[d]` is the node at depth d along the path; nodes
/// that are not splits are passed over.
[[nodiscard]] std::optional<std::size_t> sized_split_depth(const SplitPath& path, Zone zone,
                                                           std::span<const Node* const> nodes, SplitAxis axis);

/// The layout reduced to what `same_arrangement` compares: chains of same-axis splits as
/// right-leaning chains of even ratios, sizes, heights, widths and rectangles dropped. A chain of
/// many operands may come out deeper than the depth limit: compare with `same_arrangement`, which
/// walks the chains without building them.
[[nodiscard]] Layout shape(const Layout& layout);
/// Equal shapes, window ids included: panels, their order, active tabs, open, minimised and iconic
/// flags and dock sides count; sizes, same-axis nesting and geometry do not.
[[nodiscard]] bool same_arrangement(const Layout& a, const Layout& b);

namespace detail {

/// Which tree of a layout: the main tree, or floating window `window`.
struct TreeRef {
  std::optional<std::size_t> window;
};

/// Removes the unit (group, column or window) holding `panel`.
[[nodiscard]] std::expected<Moving, DockError> take_unit(Layout& layout, std::string_view panel, Unit unit);
/// Empty path: the whole tree (a window leaves the list). Otherwise the node at `path`, its parent
/// split replaced by the other child.
[[nodiscard]] std::optional<Node> take_node_in(Layout& layout, TreeRef tree, const SplitPath& path);
/// `fixed` tells the fixed panels an `Edge` placement on a fixed anchor narrows towards.
[[nodiscard]] std::expected<void, DockError> insert_moving(Layout& layout, Moving moving, const Target& target,
                                                           const PanelTest& fixed);
/// Joins the unit's panels to the tab leaf, stack or dock group at `place`, at `index` or the end.
[[nodiscard]] std::expected<void, DockError> merge(Layout& layout, const Place& place, std::optional<std::size_t> index,
                                                   Moving moving);

/// Every panel of the groups in order, and the first group's active tab (within its panels).
[[nodiscard]] std::pair<std::vector<PanelId>, std::size_t> flatten(const std::vector<Group>& groups);
/// Inserts `ids` at `at` (the end when absent or past it) and shows the one `offset` into them.
void splice(std::vector<PanelId>& list, std::size_t& active, std::optional<std::size_t> at, std::vector<PanelId> ids,
            std::size_t offset);

/// Replaces the node at `path` by an even split of it and `node`, `node` on `zone`'s side.
[[nodiscard]] bool split_frame(Node& root, const SplitPath& path, Node node, Zone zone);
/// The same with the new split at `size`, and the enclosing split `sized_split_depth` picks for the
/// zone's axis set to `outer`; refused at the root, for `center` and beside a dock.
[[nodiscard]] bool split_frame_sized(Node& root, const SplitPath& path, Node node, Zone zone, SplitSize size,
                                     SplitSize outer);
/// The groups one above the other, each `Tabs` leaf's share by its height (the mean of the usable
/// heights standing in for the others).
[[nodiscard]] std::optional<Node> stack_tree(const std::vector<Group>& groups);

}  // namespace detail

}  // namespace vt::ui::docking
