#pragma once
// The layout the application shows: the one stored in the interface state, else a default built
// from the older settings ("floating", "iconGroups", "dockTab", "openPanel", "dockExpanded"). Every
// application layout has one shape, `with_canvas`: the canvas pseudo-panel beside a dock on the end
// side. A stored layout without the canvas is of the older dock-only form, which the interface
// state's reader converts with `from_dock_only`.
//
// Stored layouts are outside input: every walk here is bounded (64 levels for the rebuilding
// walks, 8,192 nodes for `dock_columns`, 4,096 ids for `valid`); what lies beyond is left out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/kit/panel_registry.h"
#include "app-ui/kit/state/nested.h"
#include "ui/docking/model.h"

namespace vt::app_ui::state {
struct UiState;
struct DockingSeams;
}

namespace vt::app_ui::panel_docking {

/// Points.
inline constexpr float k_column_width = 260.0f;
inline constexpr float k_collapsed_width = 37.0f;
inline constexpr float k_saved_collapsed_width = 150.0f;
inline constexpr float k_open_panel_height = 260.0f;
inline constexpr ui::docking::Extent k_default_window{280.0f, 360.0f};
/// Levels the rebuilding walks follow, nodes `dock_columns` visits, ids `valid` looks at.
inline constexpr std::size_t k_rebuild_depth = 64;
inline constexpr std::size_t k_max_visited = 8192;
inline constexpr std::size_t k_max_checked_ids = 4096;

/// The 18 default icon groups, in order.
[[nodiscard]] std::span<const std::vector<std::string>> default_icon_groups();

/// The stable id of the default layout's floating window of `panel`: SipHash-1-3 with zero keys
/// over "vellumtrove-default-float", 0xFF, the id, 0xFF; the highest bit set.
[[nodiscard]] ui::docking::WindowId default_window_id(std::string_view panel) noexcept;
/// SipHash-1-3 of `bytes` with the keys `k0`, `k1`.
[[nodiscard]] std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

/// The default layout the state's older settings describe, built afresh.
[[nodiscard]] ui::docking::Layout default_layout(const state::UiState& state);
/// The stored layout as the docking model reads it, else the default. Built again only when the
/// stored value (by identity: it is immutable and held here) or the default's inputs (by value)
/// changed; an unchanged frame compares and allocates nothing. A stored value that does not read
/// as a layout gives the empty layout (the per-frame repair removes it).
[[nodiscard]] std::shared_ptr<const ui::docking::Layout> layout_of(const state::UiState& state);
/// No layout is stored, or the stored one reads and `valid` accepts it; decided once per stored
/// value, as `layout_of` reads it.
[[nodiscard]] bool stored_layout_valid(const state::UiState& state);
/// The stored layout read; none when there is none or it does not read.
[[nodiscard]] std::optional<ui::docking::Layout> typed(const state::Layout& stored);
/// The layout as the interface state holds it.
[[nodiscard]] state::Layout stored(const ui::docking::Layout& layout);

/// The main tree a split of a tab group holding only the canvas and an end dock of `columns`, at a
/// fixed second size of the columns' shown widths; the windows unchanged.
[[nodiscard]] ui::docking::Layout with_canvas(std::vector<ui::docking::Column> columns,
                                              std::vector<ui::docking::Floating> floating);
/// A collapsed column of the saved icon groups (collapsed width 150), else of the default groups
/// and then every registry panel not placed yet (37); none without a group.
[[nodiscard]] std::optional<ui::docking::Column> icon_column(const std::optional<state::IconGroups>& saved,
                                                             Placed& placed);
/// The dock columns of the main tree, depth first, at most 8,192 nodes visited.
[[nodiscard]] std::vector<const ui::docking::Column*> dock_columns(const ui::docking::Layout& layout);
/// Validates, holds only the canvas and exact registry ids, and holds the canvas in the main tree.
[[nodiscard]] bool valid(const ui::docking::Layout& layout);
/// No panel of the layout is the canvas.
[[nodiscard]] bool dock_only(const ui::docking::Layout& layout);
/// An older layout's node as columns of tab groups: a vertical split's columns merged into one.
[[nodiscard]] std::vector<std::vector<ui::docking::Group>> dock_only_columns(const ui::docking::Node& node,
                                                                             std::size_t depth, Placed& placed);
/// The node with only the panels not placed yet; none for a dock or when nothing is left.
[[nodiscard]] std::optional<ui::docking::Node> unplaced_tree(const ui::docking::Node& node, std::size_t depth,
                                                             Placed& placed);
/// An older dock-only layout as an application layout (its columns reversed, 260 wide, collapsed
/// unless `expanded`; its windows' unplaced panels; the hidden panels claimed; the icon column);
/// none when the old one fails validation or the result is not `valid`.
[[nodiscard]] std::optional<ui::docking::Layout> from_dock_only(const ui::docking::Layout& old,
                                                                std::span<const std::string> hidden, bool expanded,
                                                                const std::optional<state::IconGroups>& icon_groups);

/// The interface state reader's docking decisions: the docking model's readers, `dock_only`, and
/// `from_dock_only` (a layout it gives up on is logged with its JSON before it is dropped).
[[nodiscard]] state::DockingSeams docking_seams();

}  // namespace vt::app_ui::panel_docking
