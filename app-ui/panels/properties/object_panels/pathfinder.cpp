/*
 * Draws rows of icon buttons from constant tables and sends the command of the one clicked.
 * `buttons` lays out a single row and returns a pointer to the clicked entry, `run_button` turns
 * that entry into a command with parsed parameters, and the full panel and the single row both
 * rest on these two. The drawing code knows no particular command, so a button is defined by its
 * table entry alone. The command goes out after the drawing, in the same pass.
 */
#include "app-ui/panels/properties/object_panels/pathfinder.h"

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/flow.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;

// Parameters are kept as JSON text so that the tables can be constexpr; a mistake in one does not
// show until the click, when it parses to null. The labels are translated while drawing.
constexpr PathButton k_paths[] = {
    {"path-join", "path.join", "{}", TR_NOOP("Join Path")},
    {"path-open", "object.convertShape", R"({"to": "openPath"})", TR_NOOP("Open Path")},
    {"path-close", "object.convertShape", R"({"to": "closedPath"})", TR_NOOP("Close Path")},
    {"path-reverse", "path.reverse", "{}", TR_NOOP("Reverse Path")},
};
constexpr PathButton k_pathfinder[] = {
    {"pf-add", "object.pathfinder", R"({"op": "add"})", TR_NOOP("Add")},
    {"pf-subtract", "object.pathfinder", R"({"op": "subtract"})", TR_NOOP("Subtract")},
    {"pf-intersect", "object.pathfinder", R"({"op": "intersect"})", TR_NOOP("Intersect")},
    {"pf-exclude", "object.pathfinder", R"({"op": "exclude"})", TR_NOOP("Exclude Overlap")},
    {"pf-minus-back", "object.pathfinder", R"({"op": "minusBack"})", TR_NOOP("Minus Back")},
};
constexpr PathButton k_shapes[] = {
    {"shape-rect", "object.convertShape", R"({"to": "rectangle"})", TR_NOOP("Rectangle")},
    {"shape-rounded", "object.convertShape", R"({"to": "roundedRectangle"})", TR_NOOP("Rounded Rectangle")},
    {"shape-beveled", "object.convertShape", R"({"to": "beveledRectangle"})", TR_NOOP("Beveled Rectangle")},
    {"shape-inverse", "object.convertShape", R"({"to": "inverseRoundedRectangle"})", TR_NOOP("Inverse Rounded Rectangle")},
    {"shape-ellipse", "object.convertShape", R"({"to": "ellipse"})", TR_NOOP("Ellipse")},
    {"shape-triangle", "object.convertShape", R"({"to": "triangle"})", TR_NOOP("Triangle")},
    {"shape-polygon", "object.convertShape", R"({"to": "polygon"})", TR_NOOP("Polygon")},
    {"shape-line", "object.convertShape", R"({"to": "line"})", TR_NOOP("Line")},
    {"shape-orthogonal", "object.convertShape", R"({"to": "orthogonalLine"})", TR_NOOP("Orthogonal Line")},
};
constexpr PathButton k_points[] = {
    {"point-plain", "path.convertPoints", R"({"kind": "plain"})", TR_NOOP("Plain")},
    {"point-corner", "path.convertPoints", R"({"kind": "corner"})", TR_NOOP("Corner")},
    {"point-smooth", "path.convertPoints", R"({"kind": "smooth"})", TR_NOOP("Smooth")},
    {"point-symmetrical", "path.convertPoints", R"({"kind": "symmetrical"})", TR_NOOP("Symmetrical")},
};
const PathGroup k_groups[] = {
    {TR_NOOP("Paths:"), k_paths},
    {TR_NOOP("Pathfinder:"), k_pathfinder},
    {TR_NOOP("Convert Shape:"), k_shapes},
    {TR_NOOP("Convert Point:"), k_points},
};

constexpr ui::Vec2 k_button{23, 21};

/// The buttons in a row at `spacing`: the one clicked in this frame, if any. Each is listed for
/// scripts under its icon name.
const PathButton* buttons(AppCore& app, ui::Context& ctx, std::span<const PathButton> row, ui::Vec2 spacing) {
  const PathButton* clicked = nullptr;
  // With one size for every button, `flow` can work out the line breaks before any of them is
  // drawn.
  const std::vector<ui::Vec2> sizes(row.size(), k_button);
  flow(ctx, sizes, spacing, i18n::is_rtl(app.state.language), [&](std::size_t i) {
    const ui::Response r = listed(ctx, widgets::icon_toggle(ctx, row[i].icon, false, app.tr(row[i].tip)));
    // The icon name serves as the script identifier too, so two buttons shown in one panel must
    // not share an icon.
    control::add_shown_field(ctx, row[i].icon, r.rect);
    // The pointer refers to the constant table behind `row`, so it stays valid after the lambda
    // and this call have ended.
    if (r.clicked) clicked = &row[i];
  });
  return clicked;
}

void run_button(AppCore& app, const PathButton* b) {
  if (b) send(app, b->command, button_params(*b));
}

}  // namespace

std::span<const PathGroup> path_groups() noexcept { return k_groups; }

// The text "{}" gives an empty object, which is not the same as the null returned for text that
// fails to parse.
Json button_params(const PathButton& b) {
  base::json::Result<Json> parsed = base::json::parse(b.params);
  return parsed ? std::move(*parsed) : Json();
}

void pathfinder_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const PathButton* clicked = nullptr;
  for (const PathGroup& g : k_groups) {
    // 1.
    space(4);
    rtl::WidgetArea label{ctx};
    (void)rtl::label(label, app.tr(g.label));
    space(2);
    // A row without a click returns null and must not overwrite the click an earlier row reported,
    // hence the test before the assignment.
    if (const PathButton* b = buttons(app, ctx, g.buttons, k_group_spacing)) clicked = b;
  }
  // 2.
  run_button(app, clicked);
}

void pathfinder_row(AppCore& app, ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return;
  // Buttons sit 8 apart across, against 12 in the full panel; wrapped lines keep the panel's
  // distance of 8.
  run_button(app, buttons(app, ctx, k_pathfinder, {k_row_spacing, k_group_spacing.y}));
}

}  // namespace vt::app_ui::panels::properties::object_panels
