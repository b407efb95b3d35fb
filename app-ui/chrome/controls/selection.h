#pragma once
// What the property sections and the bars share about the selection: its summary and text
// attributes, the preflight error count, and the small helpers of the sections' grid (transient
// flags, blocks, the document's unit, an edit sent as a command).
//
// `sel_info` and `text_attrs` are asked by several panels and bars each frame, so both remember
// their last answer keyed by the document revision and the selection value: every command installs
// a new revision and every selection change changes the key, so a remembered answer is never one
// of an older document or selection.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::engine {
class Session;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels {

/// The summary of the selected page items: their combined box in ruler coordinates and the first
/// item's paint, corner, wrap and kind.
struct SelInfo {
  /// x0, y0, x1, y1 in points from the ruler origin.
  std::array<double, 4> bounds{};
  std::size_t count = 0;
  std::string_view kind;
  std::string fill_swatch;
  std::string stroke_swatch;
  std::string stroke_type = "solid";
  double stroke_weight = 0.0;
  std::uint8_t stroke_align = 0;
  double opacity = 1.0;
  std::uint8_t corner_shape = 0;
  double corner_size = 0.0;
  std::string_view wrap_mode = "none";
  std::array<double, 4> wrap_offsets{};
  bool wrap_invert = false;
  std::string wrap_side;
  std::string wrap_contour;
  std::optional<std::uint32_t> columns;
  bool shadow = false;
  bool is_graphic = false;
  bool is_text_frame = false;
  bool locked = false;
  friend bool operator==(const SelInfo&, const SelInfo&) = default;
};

/// The summary built afresh from the session: none without a document, without selected items,
/// when a selected id names no item, or when the first item's spread has no ruler origin there.
[[nodiscard]] std::optional<SelInfo> compute_sel_info(const engine::Session& session);
/// `compute_sel_info`, remembered for the active document's revision, its selection and the
/// stroke preference.
[[nodiscard]] std::optional<SelInfo> sel_info(const engine::Session& session);
[[nodiscard]] std::optional<SelInfo> sel_info(const AppCore& app);
/// How many times `sel_info` built the summary afresh on this thread (its memo missed).
[[nodiscard]] std::uint64_t sel_info_runs() noexcept;
/// The answer of the query "type.selectionAttrs" with {"mixed": true} when it succeeds and is not
/// null, remembered as `sel_info` is.
[[nodiscard]] std::optional<base::json::Value> text_attrs(AppCore& app);
/// The "chars" (`shown_chars`) or "para" (`shown_para`) member of a `text_attrs` answer, with every
/// attribute that "charsMixed" or "paraMixed" lists set to null, so that a field reads a value
/// that differs over the selection as absent and shows empty. A mixed leading becomes points
/// without a value, which every reader shows empty rather than as automatic leading. An empty
/// object when the member is missing.
[[nodiscard]] base::json::Value shown_chars(const base::json::Value& attrs);
[[nodiscard]] base::json::Value shown_para(const base::json::Value& attrs);
/// The number of preflight issues of severity "error" in the active document at 150 ppi; 0 without
/// one. Remembered process-wide for the document's revision.
[[nodiscard]] std::size_t preflight_errors(AppCore& app);
/// How many times `preflight_errors` ran the check (its memo missed).
[[nodiscard]] std::uint64_t preflight_runs() noexcept;

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties {

/// The transient flag under `key`, else `fallback`; never saved.
[[nodiscard]] bool temp_bool(ui::Context& ui, std::string_view key, bool fallback);
void set_temp_bool(ui::Context& ui, std::string_view key, bool value);
/// A full-width block `height` tall taken from the layout (hover sensing only): its rectangle.
ui::Rect block(ui::Context& ui, float height);
/// The rectangle at `origin` + (dx, dy), `w` × `h`.
[[nodiscard]] constexpr ui::Rect sub(ui::Vec2 origin, float dx, float dy, float w, float h) noexcept {
  return {{origin.x + dx, origin.y + dy}, {origin.x + dx + w, origin.y + dy + h}};
}
/// The active document's horizontal unit; picas without a document.
[[nodiscard]] geom::Unit units(const AppCore& app);
/// A section's edit: runs the command through the application and reports a failure there.
void send(AppCore& app, std::string_view id, base::json::Value params);

}  // namespace vt::app_ui::panels::properties
