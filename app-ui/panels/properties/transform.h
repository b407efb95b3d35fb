#pragma once
// The Transform section of the Properties panel: X, Y, W and H of the selection's bounds at the
// shared reference point, its rotation, scale and shear, the reference-point proxy, the constrain
// toggle, and the rotate and flip buttons. The fields of one block committed in one frame become
// one "transform.set" (one undo step); nothing is sent while a value is typed, nor for a value
// equal to the one shown. The reference point lives in the interface state, so the control bar's
// proxy (the same `ref_point_proxy`) and this one always show the same point.

#include <array>
#include <cstdint>
#include <optional>

#include "app-ui/chrome/controls/ref_point.h"
#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties::object {

/// The constrain-proportions flag's key in the toolkit's memory (`temp_bool`).
inline constexpr std::string_view k_constrain_key = "constrain_wh";

/// X and Y of the reference point and the box's W and H.
struct Geometry {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};
/// The bounds (x0, y0, x1, y1) seen at reference point `ref` (0 to 8 row by row; above 8 reads 8).
[[nodiscard]] Geometry geometry_at(const std::array<double, 4>& bounds, std::uint8_t ref) noexcept;

/// The first block's values committed in one frame.
struct GeometryEdit {
  std::optional<double> x{}, y{}, width{}, height{};
};
/// The argument of the one "transform.set" for a frame's commits, "ref" included; none without a
/// commit. With `constrain`, a committed W or H whose shown value was above 0 brings the other side
/// along in proportion, unless that side was committed in the same frame too.
[[nodiscard]] std::optional<base::json::Value> geometry_command(const GeometryEdit& edit, const Geometry& shown,
                                                                bool constrain, std::uint8_t ref);

/// The section for one frame; nothing without a selection summary.
void transform_section(AppCore& app, ui::Context& ctx, const SelInfo& info);

}  // namespace vt::app_ui::panels::properties::object
