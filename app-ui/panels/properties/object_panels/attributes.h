#pragma once
// The docked Attributes panel: four check boxes for the print attributes of the first selected
// item, each toggle one "object.attributes" carrying only its own key.

#include <span>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

struct AttributeBox {
  std::string_view key, label;
};
/// The boxes in grid order, row by row: Overprint Fill, Overprint Stroke, Nonprinting, Overprint Gap.
[[nodiscard]] std::span<const AttributeBox> attribute_boxes() noexcept;

/// The panel for one frame: the body of the panel "attributes".
void attributes_panel(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
