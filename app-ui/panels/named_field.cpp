/*
 * Wraps a number field so that the rectangle it takes up is recorded under both its field id and
 * its accessibility node.
 */
#include "app-ui/panels/named_field.h"

#include <imgui.h>

#include "app-ui/kit/control/shown_fields.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt::app_ui::panels {

std::optional<double> named_field(ui::Context& ctx, const widgets::NumField& field, std::string_view name,
                                  float width) {
  // Read before the field is shown, since drawing it moves the cursor.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::optional<double> out = field.show(ctx);
  const ui::Rect rect{{at.x, at.y}, {at.x + width, at.y + widgets::k_field_height}};
  // Nodes are searched after show has published them.
  control::add_shown_field(ctx, field.id(), rect);
  for (const ui::access::Node& n : ui::access::nodes(ctx))
    if (n.label == name && n.role == ui::access::Role::text_field) ui::rects::record(ctx, n.id, rect);
  return out;
}

}  // namespace vt::app_ui::panels
