/*
 * Turns the single selected ruler guide into an editable number and back again. guide_field takes
 * the active session's document and selection and hands them to guide_field_of, which checks the
 * selected indices and subtracts the ruler origin. guide_section draws the X and Y rows from that
 * result, and a committed value goes through move_to, which adds the origin back. The field is
 * worked out again for each pass and nothing of it is kept between frames.
 */
#include "app-ui/chrome/controls/guide.h"

#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/session.h"

namespace vt::app_ui::panels {

// Undoes the subtraction in guide_field_of: with an origin of 100, a guide at 172 is shown as 72,
// and entering 90 sends 190.
base::json::Value GuideField::move_to(double position) const {
  return base::json::Value{
      {"spread", base::json::to_value(spread)}, {"page", page}, {"index", index}, {"position", position + origin}};
}

std::optional<GuideField> guide_field_of(const doc::Document& d, const doc::Selection& selection) {
  // 1.
  if (selection.guides.size() != 1) return std::nullopt;
  const doc::GuideSel& g = selection.guides.front();
  const doc::Spread* spread = d.spread(g.spread);
  // The selection names the guide by reference and indices, so each step is checked before the
  // next one is used as a subscript; one that no longer fits the document gives no field.
  if (!spread || g.page >= spread->pages.size()) return std::nullopt;
  const doc::Page& page = spread->pages[g.page];
  if (g.index >= page.guides.size()) return std::nullopt;
  const doc::Guide& guide = page.guides[g.index];
  // 2. A horizontal guide counts from the origin over its page's middle, wherever it was clicked.
  const bool vertical = guide.orientation == doc::Orientation::vertical;
  const std::optional<geom::Point> origin =
      d.ruler_origin(g.spread, vertical ? guide.position : page.x + page.width / 2.0);
  if (!origin) return std::nullopt;
  // 3.
  GuideField out;
  out.spread = g.spread;
  out.page = g.page;
  out.index = g.index;
  out.vertical = vertical;
  out.origin = vertical ? origin->x : origin->y;
  out.value = guide.position - out.origin;
  out.unit = vertical ? d.settings.horizontal_units : d.settings.vertical_units;
  if (!std::isfinite(out.value) || !std::isfinite(out.origin)) return std::nullopt;
  return out;
}

std::optional<GuideField> guide_field(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  if (!state) return std::nullopt;
  return guide_field_of(*state->doc, state->selection);
}

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties::object {

void guide_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  const std::optional<GuideField> guide = guide_field(app);
  // The second row starts at 25 and is 21 high, so the two rows end exactly at 46.
  const ui::Vec2 o = block(ui, 46).min;
  struct Row {
    std::string_view caption, id;
  };
  static constexpr Row k_rows[] = {{"X:", "gx"}, {"Y:", "gy"}};
  // Held until both rows are drawn, so the command cannot change the document between one row and
  // the next.
  std::optional<double> committed;
  for (std::size_t r = 0; r < std::size(k_rows); ++r) {
    const float y = 25.0f * float(r);
    // 1.
    place(ui, sub(o, 40, y, 18, 21), [&](ui::Context& c) { return widgets::caption_w(c, k_rows[r].caption, 18.0f); });
    // 2.
    const bool mine = guide && guide->row() == r;
    const auto v = place_field(ui, sub(o, 59, y, 135, 21), k_rows[r].id,
                               widgets::NumField::measure(std::string(k_rows[r].id),
                                                          mine ? std::optional(guide->value) : std::nullopt,
                                                          mine ? guide->unit : units(app))
                                   .width(135.0f)
                                   .enabled(mine));
    if (mine && v) committed = v;
  }
  // 3.
  if (committed) send(app, "guide.move", guide->move_to(*committed));
}

}  // namespace vt::app_ui::panels::properties::object
