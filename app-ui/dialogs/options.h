#pragma once
// The swatch, colour group and layer option dialogs: each opens from the document (failing, and
// leaving any open dialog alone, when what it names is gone), keeps everything it shows in the
// dialog's fields, and on OK turns them into one engine command, so one undo takes it back. A
// refused command keeps the dialog open as typed with the engine's text in "status".

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "color/color.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::options {

inline constexpr std::string_view k_swatch_dialog = "swatchOptions";
inline constexpr std::string_view k_group_dialog = "colorGroupOptions";
inline constexpr std::string_view k_layer_dialog = "layerSettings";

// [SECTION] Colour fields
/// Writes "mode" and that model's value fields for `color`: `model` ("cmyk", "rgb", "gray"), else
/// the colour's own. Percentages to one decimal, RGB whole 0 to 255; other models' keys stay.
void set_color(base::json::Value& fields, const color::Color& color, std::optional<std::string_view> model = {});
/// The colour the value fields of "mode" describe, each clamped; none when a key is missing or
/// not a JSON number.
[[nodiscard]] std::optional<color::Color> dialog_color(const base::json::Value& fields);
/// [r, g, b], {"model": "cmyk", ...} or {"gray": level}, components 0 to 1.
[[nodiscard]] base::json::Value color_json(const color::Color& color);

// [SECTION] Swatch and colour group
std::expected<void, std::string> open_swatch_options(AppCore& app, std::string_view name);
void swatch_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// The parameters of "swatch.options", or none for a swatch that cannot be edited.
[[nodiscard]] std::optional<base::json::Value> swatch_options_params(const Dialog& d);
[[nodiscard]] Outcome confirm_swatch_options(AppCore& app, Dialog d);

std::expected<void, std::string> open_color_group_options(AppCore& app, std::string_view name);
void color_group_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
[[nodiscard]] Outcome confirm_color_group_options(AppCore& app, Dialog d);

// [SECTION] Layer
struct LayerColor {
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};
/// The sixteen fixed layer colours in the order the list shows them.
[[nodiscard]] std::span<const LayerColor> layer_colors() noexcept;
/// The name of the field's colour: a fixed entry's, "Custom" for any other three bytes, "Black"
/// when the field is not three whole numbers 0 to 255.
[[nodiscard]] std::string_view layer_color_name(const base::json::Value* rgb);

std::expected<void, std::string> open_layer_options(AppCore& app, std::optional<std::uint64_t> id);
void layer_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// The parameters of "layer.set": every key, always.
[[nodiscard]] base::json::Value layer_options_params(const Dialog& d);
[[nodiscard]] Outcome confirm_layer_options(AppCore& app, Dialog d);

// [SECTION] Shared pieces
/// The translated caption of a grid row, laid out for the reading direction.
void caption(AppCore& app, ui::Context& ctx, std::string_view english);
/// The "status" field under 6 points of space; nothing while it is empty.
void status(AppCore& app, ui::Context& ctx, const Dialog& d);

void add_bodies(BodyTable& table);
void add_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs::options
