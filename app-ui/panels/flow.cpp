/*
 * Lays out the whole wrapping row first, then moves the ImGui cursor to each place and calls
 * `draw` there, item by item.
 */
#include "app-ui/panels/flow.h"

#include <imgui.h>

#include <algorithm>

#include "ui/interact.h"
#include "ui/layout/flow_row.h"
#include "ui/response.h"

namespace vt::app_ui::panels {

void flow(ui::Context& ctx, std::span<const ui::Vec2> sizes, ui::Vec2 spacing, bool mirrored,
          const std::function<void(std::size_t)>& draw) {
  if (!ui::in_pass(ctx)) return;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::clamp(ImGui::GetContentRegionAvail().x, 0.0f, ui::layout::k_max_flow_extent);
  const std::optional<ui::layout::FlowRow> row = ui::layout::flow_row(sizes, width, spacing, mirrored);
  if (!row) return;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    ImGui::SetCursorScreenPos({origin.x + row->items[i].min.x, origin.y + row->items[i].min.y});
    draw(i);
  }
  // Each item moved the cursor, so it returns to the origin, and a single dummy then claims the
  // row's full height in ImGui's layout.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({width, row->height});
}

const ui::Response& listed(ui::Context& ctx, const ui::Response& r) {
  ui::rects::record(ctx, r.id, r.rect);
  return r;
}

}  // namespace vt::app_ui::panels
