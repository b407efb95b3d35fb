#pragma once
// The New Document dialog's model: the fields it keeps in the dialog record, how settings seed
// them, the cards of each tab, unit changes, the arrow steps, the validity check and the argument
// object of "file.new" built from the fields. The fields may come from a script ("ui.dialog.set"),
// so every reader here takes any JSON and answers without failing.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "geom/units.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::new_document {

/// The measure fields in the order unit changes and the validity check visit them.
inline constexpr std::array<std::string_view, 15> k_measure_keys = {
    "width",        "height",      "gutter",      "marginTop",  "marginBottom",
    "marginInside", "marginOutside", "bleedTop",  "bleedBottom", "bleedInside",
    "bleedOutside", "slugTop",     "slugBottom",  "slugInside", "slugOutside"};
inline constexpr std::array<std::string_view, 3> k_count_keys = {"pages", "startPage", "columns"};
/// Count fields are sent within 1 .. this.
inline constexpr double k_max_count = 9999.0;
/// An arrow step never leaves a measure above this (216 inches), the engine's largest page side.
inline constexpr double k_max_measure = 15552.0;
/// Edge values count as linked when each lies this close to the top one.
inline constexpr double k_linked_within = 1e-6;
/// A recent entry or saved preset matches a built-in preset this close in each side.
inline constexpr double k_preset_within = 0.01;

enum class Kind : std::uint8_t { measure, count };

/// One entry of a tab's list.
struct Card {
  /// Written to "preset" when chosen: "[Default]", a preset name, "saved:" + name, "recent:" + i.
  std::string key;
  std::string label;
  doc::NewDocument settings;
  /// The page size matches no built-in preset of its intent.
  bool custom = false;
};

/// The fields describing the settings (without "tab", "preset", "name" and "presetName").
[[nodiscard]] base::json::Value fields_for(const doc::NewDocument& settings);
/// `fields_for` with the recent tab, the default card and empty names.
[[nodiscard]] base::json::Value defaults_for(const doc::NewDocument& settings);
/// `defaults_for` of the default new document: what a dialog opened by id starts from.
[[nodiscard]] base::json::Value defaults();

/// The field "units" as a unit; picas when missing or no unit name.
[[nodiscard]] geom::Unit units(const Dialog& dialog);
/// Converts every measure field that reads in the old unit to the new one; the rest stay as typed.
void set_units(Dialog& dialog, geom::Unit unit);
/// A measure field in points: a text in the dialog's unit, a number as points; finite only.
[[nodiscard]] std::optional<double> measure(const Dialog& dialog, std::string_view key);
/// One arrow step on a field (direction +1 or −1); a measure step starts from `minimum` when the
/// field does not read.
void nudge(Dialog& dialog, std::string_view key, Kind kind, int direction, double minimum);
/// The text of the first invalid field (measures, then counts), none when all present ones read.
[[nodiscard]] std::optional<std::string> invalid_field(const Dialog& dialog);
/// "Invalid value: {text trimmed}" translated.
[[nodiscard]] std::string invalid_message(const AppCore& app, std::string_view text);
/// The argument object of "file.new".
[[nodiscard]] base::json::Value params(const Dialog& dialog);
/// `params` without "title" and without null entries: what a preset stores and a recent entry is.
[[nodiscard]] base::json::Value stored_params(const Dialog& dialog);

/// The cards of a tab: "saved" and "recent" lead with the default card; any other tab lists the
/// built-in presets of its intent (web, mobile, else print).
[[nodiscard]] std::vector<Card> cards(const AppCore& app, std::string_view tab);
/// The first built-in preset of the settings' intent of the same size; none without one.
[[nodiscard]] std::optional<std::string_view> preset_name(const doc::NewDocument& settings);
/// Applies a card: its settings' fields and its key; the typed name and the tab stay.
void select(Dialog& dialog, const Card& card);
/// Saves the settings as preset `name` (trimmed) and selects its card; the engine's message on
/// failure, the fields then unchanged.
[[nodiscard]] std::expected<void, std::string> save_preset(AppCore& app, Dialog& dialog,
                                                           std::string_view name);

}  // namespace vt::app_ui::new_document
