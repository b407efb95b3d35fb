/*
 * Draws two rows of icon buttons, one per align edge and one per distribute axis, and turns a
 * click into one command. Clicks are only remembered while the rows are laid out; the sends follow
 * once both rows are drawn, so no command runs in the middle of the layout.
 */
#include "app-ui/panels/properties/object_panels/align.h"

#include <optional>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/flow.h"
#include "app-ui/panels/properties/align.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;

constexpr DistributeButton k_distribute[] = {
    {"horizontal", "objdistribute-h", TR_NOOP("Distribute ↔")},
    {"vertical", "objdistribute-v", TR_NOOP("Distribute ↕")},
};

constexpr ui::Vec2 k_button{23, 21};
constexpr ui::Vec2 k_spacing{8, 8};

}  // namespace

std::span<const DistributeButton> distribute_buttons() noexcept { return k_distribute; }

void align_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const bool mirrored = i18n::is_rtl(app.state.language);
  std::optional<Json> edge;
  // 1.
  const std::span<const object::EdgeButton> edges = object::align_edges();
  // One equal size per edge, so the row follows the length of align_edges() and index i in the
  // callback addresses both lists.
  const std::vector<ui::Vec2> row_of_six(edges.size(), k_button);
  flow(ctx, row_of_six, k_spacing, mirrored, [&](std::size_t i) {
    const ui::Response r = listed(ctx, widgets::icon_toggle(ctx, edges[i].icon, false, app.tr(edges[i].tip)));
    control::add_shown_field(ctx, std::string("alignPanel:") + std::string(edges[i].edge), r.rect);
    // The edge name goes out as the argument unchanged, and it is also the suffix of the shown
    // field's name.
    if (r.clicked) edge = Json{{"edge", edges[i].edge}};
  });
  // 2.
  std::optional<Json> axis;
  const std::vector<ui::Vec2> row_of_two(std::size(k_distribute), k_button);
  flow(ctx, row_of_two, k_spacing, mirrored, [&](std::size_t i) {
    const ui::Response r = listed(ctx, widgets::icon_toggle(ctx, k_distribute[i].icon, false, app.tr(k_distribute[i].tip)));
    control::add_shown_field(ctx, std::string("distribute:") + std::string(k_distribute[i].axis), r.rect);
    // For the first button this yields {"axis": "horizontal"}, shown under the name
    // "distribute:horizontal".
    if (r.clicked) axis = Json{{"axis", k_distribute[i].axis}};
  });
  if (edge) send(app, "object.align", std::move(*edge));
  if (axis) send(app, "object.distribute", std::move(*axis));
}

}  // namespace vt::app_ui::panels::properties::object_panels
