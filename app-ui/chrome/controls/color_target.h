#pragma once
// The one rule every colour control follows: whether a colour goes to the selected text or to the
// selected objects, what that paint holds now, and how a swatch (with or without a tint) is put
// on its fill or stroke. Nothing here keeps state besides the last colour and gradient applied,
// which live in the interface state; every change is one command through `VellumtroveApp::run`.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels {

/// The paint a colour control acts on: swatch names ("[None]" included) and tints 0 to 1.
struct ColorTarget {
  std::string fill;
  float fill_tint = 1.0f;
  std::string stroke;
  float stroke_tint = 1.0f;
  friend bool operator==(const ColorTarget&, const ColorTarget&) = default;
};

/// The target an answer of "type.selectionAttrs" gives: its "chars" "fill" and "stroke", which must
/// be strings (a mixed value is not), and their tints, 1 when missing or not numbers.
[[nodiscard]] std::optional<ColorTarget> text_target_of(const base::json::Value& attrs);
/// True when colour changes go to text: a document is open and there is a text selection or a
/// caret, or Formatting Affects Text is on and a selected id names a text frame.
[[nodiscard]] bool colors_affect_text(const AppCore& app);
/// The selection's paint; none without a document, when the text query fails or reports a mixed
/// fill or stroke, or with no selected objects (table cells alone included).
[[nodiscard]] std::optional<ColorTarget> color_target(AppCore& app);
/// `color_target`, or with a document and nothing at all selected, the paint of new shapes.
[[nodiscard]] std::optional<ColorTarget> color_target_or_defaults(AppCore& app);
/// Remembers `name`, then runs "type.char" (text) or "object.fill"/"object.stroke" (objects, and
/// without a document) on the current selection. The tint travels exactly as given. Returns the
/// command's result; a failure is already on the status line.
std::expected<base::json::Value, std::string> apply_swatch(AppCore& app, bool stroke, std::string_view name,
                                                           std::optional<float> tint = std::nullopt);
/// A gradient swatch of the active document becomes the last gradient, a name painting a colour
/// (tints included) the last colour; "[None]", unknown names and no document change nothing.
void remember_swatch(AppCore& app, std::string_view name);

}  // namespace vt::app_ui::panels
