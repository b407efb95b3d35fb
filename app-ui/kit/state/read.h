#pragma once
// ui.json in and out. The file is outside input, read once at start on the interface thread: it is
// capped at k_max_ui_json_bytes, parsed with the JSON kit's depth limit (a repeated key keeps its
// later value), and its docking keys are repaired before the typed read, so that a damaged or older
// dock layout costs only itself, never the whole file. The clean flag tells the caller whether
// anything had to be dropped; the caller keeps a copy of the file when it is false.
//
// The docking checks come in as `DockingSeams`: by default a layout and a location are what the
// docking model's readers read, so the repair drops an unreadable "docking" value or hidden-panel
// location and keeps the rest of the file. The panel docking gives its own (`panel_docking::docking_seams`);
// without it no layout is dock-only and the migration keeps layouts as they are.
//
// The writer refuses whatever the reader would refuse, so a file it wrote always reads back.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/kit/state/nested.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/json_fwd.h"

namespace vt::app_ui::state {

/// A longer ui.json is not read, and the writer refuses a longer text. Room for the most shortcut
/// sets and dock layouts a user gathers, far below what would strain memory at start.
inline constexpr std::uint64_t k_max_ui_json_bytes = std::uint64_t{16} << 20;

/// Deeper nesting is not parsed. A docking tree takes two levels a node: the deepest valid layout
/// of a saved workspace (a dock at depth 64) needs 139 levels, and one the docking reader refuses
/// by itself (a window of 66 nested splits) 141; past those a file is a damaged one.
inline constexpr std::size_t k_ui_json_nesting = 160;

/// Whether `v` reads as a docking layout, and as the location of a hidden panel.
[[nodiscard]] bool docking_layout_reads(const base::json::Value& v);
[[nodiscard]] bool docking_location_reads(const base::json::Value& v);

/// What the docking model and the panel docking decide about stored layouts.
struct DockingSeams {
  /// A "docking" value reads as a layout; null is handled before.
  std::function<bool(const base::json::Value&)> layout_reads = docking_layout_reads;
  /// A value reads as the `Location` of a hidden panel.
  std::function<bool(const base::json::Value&)> location_reads = docking_location_reads;
  /// None of the layout's panels is the canvas: a layout of the older dock-only form.
  std::function<bool(const Layout&)> dock_only = [](const Layout&) { return false; };
  /// The conversion of a dock-only layout, given the hidden panel ids in order, the dock-expanded
  /// flag and the icon groups; none when it gives up.
  std::function<std::optional<Layout>(const Layout&, const std::vector<std::string>&, bool,
                                      const std::optional<IconGroups>&)>
      from_dock_only = [](const Layout& layout, const std::vector<std::string>&, bool,
                          const std::optional<IconGroups>&) { return std::optional<Layout>(layout); };
};

struct ReadState {
  UiState state;
  /// Nothing was dropped or given up.
  bool clean = true;
  /// The file named an interface language: the user's choice, which the locale does not replace.
  bool language_given = false;
};

/// The state in `bytes`: the repair of the docking keys (top level and each saved workspace), the
/// typed read, the clearing of stale open panels and the migration of dock-only layouts. Fails with
/// the JSON reader's error for text past the cap, text that is not JSON, a top level that is not an
/// object, or any key failing the typed read; no state is produced then.
[[nodiscard]] base::json::Result<ReadState> read_preferences(std::string_view bytes, const DockingSeams& seams = {});

/// Repairs "docking" and "dockingHidden" of one object in place: a "docking" that does not read as
/// a layout is removed; unreadable entries of an object or array "dockingHidden" are removed; a
/// "dockingHidden" of any other kind, null included, is removed. False when anything was dropped;
/// true for a value that is not an object.
bool recover_docking(base::json::Value& value, const DockingSeams& seams = {});

/// The open panel a built-in workspace opens: "swatches" for "Printing and Proofing", "buttons" for
/// "Interactive for PDF", "liquid" for "Digital Publishing"; none for any other name.
[[nodiscard]] std::optional<std::string_view> builtin_open_panel(std::string_view workspace);

/// Clears open-panel names no workspace asks for: a saved workspace keeps only "liquid", "buttons"
/// or "swatches"; the state keeps its own only when it is what the current workspace opens (the
/// first saved workspace of that exact name, else the built-in one).
void clear_stale_open_panels(UiState& state);

/// Converts one dock-only layout in place. With no layout, or one that is not dock-only, nothing
/// changes. A conversion that gives up leaves no layout and returns false ("floating" untouched);
/// one that succeeds keeps only the "tabs" entry of `floating`.
bool migrate(std::optional<Layout>& docking, std::vector<FloatingPanel>& floating, const HiddenPanels& hidden,
             bool dock_expanded, const std::optional<IconGroups>& icon_groups, const DockingSeams& seams = {});

/// The text stored as ui.json (two-space indent, keys in write order), or why it would not read
/// back, naming the field: a docking layout or hidden-panel location the docking model does not
/// read, a number that is not finite, a text that is not UTF-8, a text past the cap.
[[nodiscard]] std::expected<std::string, std::string> ui_json_text(const UiState& state);

}  // namespace vt::app_ui::state
