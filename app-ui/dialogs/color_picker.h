#pragma once
// The modal colour picker ("colorPicker") and the loading of a colour profile chosen by the user.
// The picker keeps everything in its fields: "target", "text", "hex", "model", "rgb" (0 to 255),
// "cmyk" (0 to 100), "edited" and "hexEdit". CMYK values stay as opened until an RGB value, the
// square or the hex text changes them, so a CMYK colour never makes a round trip through RGB; OK
// sends nothing until something was edited.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "base/json.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::dialogs::color_picker {

/// One frame's edit of the picker.
struct Edit {
  enum class Kind : std::uint8_t { none, picker, hex, rgb, cmyk };
  Kind kind = Kind::none;
  /// The RGB bytes the square chose (picker).
  std::array<double, 3> rgb{};
  /// The field changed (rgb: 0 to 2, cmyk: 0 to 3) and its new value.
  std::size_t channel = 0;
  double value = 0.0;
  /// The hex text as typed.
  std::string text;
};

/// The values the body shows: "rgb" or else "hex", "cmyk" or else converted, and the model.
struct Values {
  std::array<double, 3> rgb{};
  std::array<double, 4> cmyk{};
  bool cmyk_model = false;
  friend bool operator==(const Values&, const Values&) = default;
};
[[nodiscard]] Values values_of(const Dialog& d);
/// The fields after `edit`: the values recomputed by its kind, "edited" set by any edit, and
/// "rgb", "cmyk", "model" and "hex" written back.
void apply(Dialog& d, const Edit& edit);
/// The body: the square with its hue bar, the RGB and CMYK grid and the hex field.
void body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// The "object.color" parameters OK sends; none when nothing was edited; "no colour" when the
/// chosen model's array is missing.
[[nodiscard]] std::expected<std::optional<base::json::Value>, std::string> confirm_params(const Dialog& d);
[[nodiscard]] Outcome confirm(AppCore& app, Dialog d);

void add_body(BodyTable& table);
void add_confirm(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs::color_picker

namespace vt::app_ui::dialogs {

/// Loads the ICC profile at `path` as a working space: on success it moves to the end of the
/// loaded profiles and an open Color Settings dialog offers it at once; a failure goes to the
/// status line and changes nothing.
void load_color_profile(AppCore& app, const std::string& path);
/// Asks for an ICC profile with the open-file dialog and loads the one chosen.
void ask_color_profile(AppCore& app);

}  // namespace vt::app_ui::dialogs
