/*
 * Shows four check boxes for the first selected item and sends at most one command per frame. The
 * values are copied out of the document, the boxes edit the copies, and the change goes back
 * through "object.attributes" after the grid is drawn. Labels, values and keys share one index, so
 * their order must agree.
 */
#include "app-ui/panels/properties/object_panels/attributes.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/properties/object_panels/rows.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;

constexpr AttributeBox k_boxes[] = {{"overprintFill", TR_NOOP("Overprint Fill")},
                                    {"overprintStroke", TR_NOOP("Overprint Stroke")},
                                    {"nonprinting", TR_NOOP("Nonprinting")},
                                    {"overprintGap", TR_NOOP("Overprint Gap")}};
constexpr float k_column_gap = 16.0f;
constexpr float k_row_gap = 6.0f;

}  // namespace

std::span<const AttributeBox> attribute_boxes() noexcept { return k_boxes; }

void attributes_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  // No open document, an empty selection and an id the document doesn't find all end in the same
  // notice.
  const doc::Item* found = state && !state->selection.items.empty() ? state->doc->item(state->selection.items.front()) : nullptr;
  if (!found) {
    notice(ctx, app.tr("Select an object."));
    return;
  }
  const doc::Item item = *found;
  // Same order as k_boxes: a value moved here without its entry there would be sent under another
  // attribute's key.
  std::array<bool, 4> values{item.fill->overprint, item.stroke->overprint, item.nonprinting, item.stroke->gap_overprint};
  // 2. Two columns, the row ending after the second and the fourth box.
  const ui::scope::Id scope{"attributes_panel"};
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{k_column_gap, k_row_gap});
  std::array<std::string, 4> labels;
  float first_column = 0.0f;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    labels[k] = app.tr(k_boxes[k].label);
    // Even indexes form the left column, so only labels 0 and 2 decide its width, in whatever
    // language is shown.
    if (k % 2 == 0) first_column = std::max(first_column, ImGui::CalcTextSize(labels[k].c_str()).x);
  }
  // With the cursor at 8, a widest label of 90, a frame height of 20 and an inner spacing of 4,
  // the second column starts at 8 + 90 + 20 + 4 + 16 = 138.
  const float second_x =
      ImGui::GetCursorPosX() + first_column + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + k_column_gap;
  std::optional<std::size_t> toggled;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k % 2 == 1) ImGui::SameLine(second_x);
    const ui::Response box = widgets::checkbox(ctx, labels[k], values[k]);
    ui::rects::record(ctx, box.id, box.rect);
    if (box.changed) toggled = k;
  }
  // 3.
  if (toggled) {
    Json params = Json::object();
    // Ticking the third box sends {"nonprinting": true}.
    params[std::string(k_boxes[*toggled].key)] = values[*toggled];
    (void)app.run("object.attributes", std::move(params));
  }
}

}  // namespace vt::app_ui::panels::properties::object_panels
