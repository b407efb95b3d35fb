#pragma once
// The Effects dialog's drawn half, built with the panels' library for its swatch combo: the body
// (page list, summary, Preview), the ten pages and the field widgets they are made of, each bound
// to one value under "fx" by a member path and written back with `set` as soon as it changes.
// `connect` installs the body in the dialog host.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app-ui/dialogs/effects/model.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::effects_dialog {

inline constexpr float k_drag_width = 70.0f;
inline constexpr float k_measure_width = 90.0f;
inline constexpr float k_field_height = 20.0f;
inline constexpr float k_swatch_width = 150.0f;
/// Points per point dragged.
inline constexpr double k_length_speed = 0.25;
inline constexpr double k_max_length = 10000.0;
inline constexpr float k_dial_side = 26.0f;
inline constexpr float k_dial_radius = 11.0f;

/// The body of one frame: the level row, the page list with its switches, the summary, the page,
/// the Preview box and the status line.
void show(AppCore& app, ui::Context& ctx, Dialog& d);
/// The page `page` (an identifier outside the table shows the title "Transparency" alone).
void page_ui(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view page);
/// Makes `show` the dialog's body.
void connect();

// [SECTION] Field widgets
/// 6 points of space, then `text` in the 12-point semibold face.
void heading(AppCore& app, ui::Context& ctx, std::string_view text);
/// Whether a combo box's face puts its text against its right edge: in a right-to-left language,
/// unless the dialog's frame draws the whole body reflected.
[[nodiscard]] bool face_from_right(const AppCore& app, ui::Context& ctx);
bool flag(AppCore& app, ui::Context& ctx, Dialog& d, Path path, std::string_view label);
/// A number stored as shown, 0 to 100 (or `lo`..`hi`) with the suffix "%".
bool percent(ui::Context& ctx, Dialog& d, Path path, double lo = 0.0, double hi = 100.0);
/// A fraction shown times 100.
bool percent_of_one(ui::Context& ctx, Dialog& d, Path path);
/// A length in points shown in `unit`; typed text reads with `parse_measure`.
bool measure(ui::Context& ctx, Dialog& d, Path path, geom::Unit unit);
enum class Axis : bool { x, y };
/// The X or Y offset of `effect`'s distance and angle (the global angle under global light).
bool offset(ui::Context& ctx, Dialog& d, std::string_view effect, geom::Unit unit, Axis axis, double global);
/// The dial and a drag field: the angle at `path` with `own`, else the dialog's "globalLight".
bool angle(ui::Context& ctx, Dialog& d, Path path, bool own, double global);
bool swatch(AppCore& app, ui::Context& ctx, Dialog& d, Path path);

/// A drag field over `value` in `lo`..`hi` showing `shown`, whose typed text `read` turns into a
/// value (none leaves it): the new value, clamped.
std::optional<double> drag_field(ui::Context& ctx, std::string_view id, double value, double lo, double hi,
                                 double speed, float width, const std::string& shown,
                                 const std::function<std::optional<double>(std::string_view)>& read);

/// Typed text read as a length in `unit` (its own suffix and small sums allowed), in points.
[[nodiscard]] std::function<std::optional<double>(std::string_view)> length_in(geom::Unit unit);

/// The round dial over `value` degrees: clicks and drags set it from the pointer, the arrow keys
/// step it while focused, and the accessibility requests step or set it. The new value, normalised.
std::optional<double> angle_dial(ui::Context& ctx, std::string_view id, double value);

}  // namespace vt::app_ui::effects_dialog
