#pragma once
// The docking commands: what a caller asks in user terms (float this group at x and y, dock it in
// a new column on the end side, put it left of that panel), and `DockCommand::to_actions`, the
// docking actions that carry one out against the current layout. Nothing here changes a layout.

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "ui/docking/float_space.h"
#include "ui/docking/model.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking::command {

enum class ZoneName : std::uint8_t { tab, center, left, right, top, bottom, above, below };

/// Absent, explicitly none (null), or a panel.
using Before = std::optional<std::optional<PanelId>>;

/// What moves with the panel: itself, its group (tab group, stack entry or dock group), or its
/// column (its whole floating window when it floats).
enum class Unit : std::uint8_t { panel, group, column };

/// A zone and a before-panel as a placement beside `anchor`, `fallback` standing in for no zone.
[[nodiscard]] std::expected<Placement, DockError> zoned_placement(const Layout& layout, bool rtl,
                                                                  std::string_view anchor,
                                                                  std::optional<ZoneName> zone,
                                                                  const Before& before, ZoneName fallback);
/// The move action of `unit` to `to`.
[[nodiscard]] Action unit_to(Unit unit, const Layout& layout, const PanelId& panel, Target to);
/// The panels of the moving unit; empty when they cannot be told.
[[nodiscard]] std::vector<PanelId> members(const Layout& layout, std::string_view panel, Unit unit);
/// The panels of the last column of the dock on `side`.
[[nodiscard]] std::vector<PanelId> last_column(const Layout& layout, Side side);
[[nodiscard]] std::optional<std::size_t> group_len(const Layout& layout, std::string_view panel);

/// The short form of the common actions ("ui.dock" with "operation").
struct DockOperation {
  struct Open { PanelId panel; };
  struct Close { PanelId panel; };
  struct Activate { PanelId panel; };
  struct Float { PanelId panel; Bounds rect; };
  struct MoveFloating { PanelId panel; Bounds rect; };
  struct Move {
    PanelId panel;
    PanelId target;
    std::optional<ZoneName> zone{};
    Before before{};
  };
  struct SetStackOpen { PanelId panel; bool open = false; };
  struct ResizeStack { PanelId panel; std::optional<float> height; };
  struct ResizeSplit { SplitPath path; SplitSize size; };
  std::variant<Open, Close, Activate, Float, MoveFloating, Move, SetStackOpen, ResizeStack, ResizeSplit> kind;
};

/// The body of "ui.dock": an action, or an operation.
struct UiDock {
  std::variant<Action, DockOperation> kind;
};

/// A floating window's position and size as given; absent values are not given.
struct GivenRect {
  std::optional<float> x{}, y{}, width{}, height{};
  [[nodiscard]] bool any() const { return x || y || width || height; }
  [[nodiscard]] Bounds over(Bounds r) const;
};

struct DockCommand {
  struct Layout { Action action; };
  struct Move {
    PanelId panel;
    PanelId anchor;
    std::optional<ZoneName> zone{};
    Before before{};
    bool group = false;
    std::optional<Placement> placement{};
  };
  struct Float {
    PanelId panel;
    GivenRect rect{};
    bool group = false;
    bool column = false;
  };
  struct Dock {
    PanelId panel;
    std::optional<PanelId> anchor{};
    std::optional<ZoneName> zone{};
    Before before{};
    bool group = false;
    bool column = false;
    std::optional<Side> side{};
  };
  struct Activate { PanelId panel; };
  struct Close { PanelId panel; };
  struct CloseGroup { PanelId panel; };
  struct CloseOthers { PanelId panel; };
  struct Minimize { PanelId panel; std::optional<bool> minimized{}; };
  struct Iconic { PanelId panel; std::optional<bool> iconic{}; };
  struct Window { PanelId panel; std::optional<bool> native{}; };
  struct Workspace { std::string name; };
  struct NewWorkspace { std::string name; };
  struct DeleteWorkspace { std::string name; };
  struct ResetWorkspace {};
  struct Lock { std::optional<bool> locked; };

  std::variant<Layout, Move, Float, Dock, Activate, Close, CloseGroup, CloseOthers, Minimize, Iconic, Window,
               Workspace, NewWorkspace, DeleteWorkspace, ResetWorkspace, Lock, UiDock>
      kind;

  /// The actions, in order, that carry the command out on `layout`; empty when nothing changes.
  /// `rtl`: the interface's writing direction.
  [[nodiscard]] std::expected<std::vector<Action>, DockError> to_actions(const docking::Layout& layout, bool rtl,
                                                                         const FloatSpace& space) const;
};

/// The rectangle a floated unit gets: its recorded or default size within the float area, 24
/// points in from its top-left corner, the given values replacing these.
[[nodiscard]] Bounds default_rect(const docking::Layout& layout, const FloatSpace& space, std::string_view panel,
                                  Unit unit, const GivenRect& given);

}  // namespace vt::ui::docking::command

namespace vt::ui::docking::command {
/// From the JSON of a command ("command" selecting the kind), with the kit's error texts; a
/// "ui.dock" body that is neither an action nor an operation fails with the untagged-enum text.
[[nodiscard]] base::json::Result<DockCommand> read_command_value(const base::json::Value& value);
/// From outside text: a key twice fails, nesting is limited as for a layout.
[[nodiscard]] base::json::Result<DockCommand> read_command(std::string_view text);
}  // namespace vt::ui::docking::command
