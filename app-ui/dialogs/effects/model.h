#pragma once
// The Effects dialog: the transparency settings and the nine effects of the selected items in one
// modal window. Everything it edits is JSON in the dialog's fields: "fx" is a working copy of the
// first item's effects record, addressed by member paths; a live preview runs "object.effects" in
// an engine interaction, and OK cancels that and runs the command once.
//
// With several items selected the command carries only what the user changed against the values
// seeded at opening ("_seed"), so effects never touched keep each item's own settings.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/effects_pages.h"
#include "base/json.h"
#include "geom/units.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::effects_dialog {

using Json = base::json::Value;

inline constexpr std::string_view k_id = "effects";
inline constexpr std::string_view k_command = "object.effects";
inline constexpr std::string_view k_label = "Effects";
/// The basic feather width a switch from the dialog starts at, in points.
inline constexpr double k_feather_on = 9.0;

using Path = std::span<const std::string_view>;
/// The number at `path` under "fx" (an integer converted); anything else reads 0.
[[nodiscard]] double num(const Dialog& d, Path path);
/// The value at `path` under "fx", none when absent.
[[nodiscard]] const Json* at(const Dialog& d, Path path);
/// Writes `value` at `path` under "fx", replacing intermediates that are not objects; nothing when
/// "fx" is absent or the path empty.
void set(Dialog& d, Path path, Json value);

[[nodiscard]] bool is_on(const Json& fx, std::string_view page);
void turn_on(Json& fx, std::string_view page);
/// The list's untick: the feather's width to 0, another effect's "on" to false.
void turn_off(Json& fx, std::string_view page);

/// The dialog's fields for the selection, none with no document or no item selected (the status
/// line then says why).
[[nodiscard]] std::optional<Dialog> seeded(AppCore& app, std::string_view page);
/// Opens the dialog on `page` for the current selection, replacing the open dialog.
void open(AppCore& app, std::string_view page);

/// The parameters of "object.effects": "ids", then only the members of "fx", "opacity" and "blend"
/// that differ from the seed, and "globalLight" when set.
[[nodiscard]] Json params(const Dialog& d);
/// "OBJECT: Multiply 75%; Drop Shadow, Outer Glow".
[[nodiscard]] std::string summary(const AppCore& app, const Dialog& d);

/// One frame of the live preview: begun, re-previewed on changed parameters, or cancelled.
void keep_preview(AppCore& app, Dialog& d);
/// OK: the preview rolled back, then the command run once through the runner.
[[nodiscard]] dialogs::Outcome confirm(AppCore& app, Dialog d);

// [SECTION] Geometry of the offset and angle fields
struct Offset {
  double x = 0.0, y = 0.0;
};
/// The Cartesian offset of a light at `angle` degrees and `distance`: x = −d·cos a, y = d·sin a.
[[nodiscard]] Offset offset_of(double angle, double distance) noexcept;
/// The distance and angle (degrees) an offset stands for.
[[nodiscard]] std::pair<double, double> polar_of(Offset o) noexcept;
/// Into (−180, 180].
[[nodiscard]] double normalise(double degrees) noexcept;
/// The angle a pointer at `d` from the dial's centre (screen y down) sets, whole degrees; none
/// within `k_dial_dead` of the centre.
inline constexpr double k_dial_dead = 2.0;
[[nodiscard]] std::optional<double> dial_angle(double dx, double dy) noexcept;
/// The global light angle a page uses: the dialog's "globalLight", else the document's, else 120.
[[nodiscard]] double global_angle(const AppCore& app, const Dialog& d);
/// The active document's horizontal ruler unit, points without one.
[[nodiscard]] geom::Unit unit(const AppCore& app);

// [SECTION] The host's registries
using Body = void (*)(AppCore&, ui::Context&, Dialog&);
/// Installs the drawn body (the pages and widgets live with the panels' library).
void set_body(Body body);
void add_body(dialogs::BodyTable& table);
void add_confirm(dialogs::ConfirmTable& table);

}  // namespace vt::app_ui::effects_dialog
