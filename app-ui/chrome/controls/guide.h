#pragma once
// The selected ruler guide as the interface shows it, shared by the Properties panel's Ruler Guide
// section and the control bar: its position counted from the ruler origin of its own axis, in that
// ruler's unit. A committed position goes back to spread coordinates in one "guide.move".

#include "app-ui/chrome/controls/selection.h"
#include "doc/item_lookup.h"
#include "doc/selection.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels {

struct GuideField {
  doc::SpreadRef spread;
  std::size_t page = 0;
  /// In the page's guide list.
  std::size_t index = 0;
  /// The guide's position less `origin`, in points.
  double value = 0.0;
  /// The ruler origin along the guide's axis (x for a vertical guide, y for a horizontal one).
  double origin = 0.0;
  bool vertical = false;
  /// The horizontal ruler's unit for a vertical guide, the vertical ruler's for a horizontal one.
  geom::Unit unit = geom::Unit::points;

  /// The section row showing the guide: 0 for a vertical guide, 1 for a horizontal one.
  [[nodiscard]] std::size_t row() const noexcept { return vertical ? 0 : 1; }
  /// The argument of "guide.move" putting the guide at `position` (points from the ruler origin).
  [[nodiscard]] base::json::Value move_to(double position) const;
  friend bool operator==(const GuideField&, const GuideField&) = default;
};

/// The one selected guide of `selection` in `doc`; none unless exactly one guide is selected, its
/// spread, page and index exist, the ruler origin can be worked out and the value is finite.
[[nodiscard]] std::optional<GuideField> guide_field_of(const doc::Document& doc, const doc::Selection& selection);
/// The same for the active document; none without one.
[[nodiscard]] std::optional<GuideField> guide_field(const AppCore& app);

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties::object {

/// The section for one frame: "gx" for a vertical guide, "gy" for a horizontal one, the other row
/// (both without a guide) disabled and empty. A committed value runs "guide.move".
void guide_section(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::panels::properties::object
