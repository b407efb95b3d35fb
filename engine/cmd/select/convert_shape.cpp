/*
 * Turns items into a named shape, fitted to their inner bounds or, for open and closed paths, made
 * from their own anchors. `convert_shape` reads the parameters and runs `convert` on the targets
 * inside one edit. `convert` takes the shape kind and any text frame refusal from `k_targets`,
 * then picks the geometry by the same name. The table and the branches must therefore stay in
 * step.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>

#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/select/select.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::select {
namespace json = base::json;
namespace {

constexpr std::string_view k_id = "object.convertShape";

struct Target {
  std::string_view name;
  doc::Shape shape;
  /// A text frame can't take it: the refusal.
  std::string_view text_frame_refusal = {};
};

// Several names share one `doc::Shape`: the four rectangles differ only in their corner options. A
// name added here without a branch in `convert` would fall to its last case and come out as an
// open path.
constexpr Target k_targets[] = {
    {"rectangle", doc::Shape::rectangle},
    {"roundedRectangle", doc::Shape::rectangle},
    {"beveledRectangle", doc::Shape::rectangle},
    {"inverseRoundedRectangle", doc::Shape::rectangle},
    {"ellipse", doc::Shape::oval},
    {"triangle", doc::Shape::polygon},
    {"polygon", doc::Shape::polygon},
    {"line", doc::Shape::graphic_line, "a text frame can't become a line"},
    {"orthogonalLine", doc::Shape::graphic_line, "a text frame can't become a line"},
    {"openPath", doc::Shape::path, "a text frame needs a closed path"},
    {"closedPath", doc::Shape::path},
};

}  // namespace

// A sixth of the shorter side, held between 1 and 12: 60 by 30 gives 5, 3 by 100 gives 1 (from
// 0.5), 120 by 90 gives 12 (from 15).
double corner_radius(double w, double h) noexcept { return std::fmin(std::fmax(std::fmin(w, h) / 6.0, 1.0), 12.0); }

// Both refusals come before the first write to `item`, so a refused item is left as it was.
std::expected<void, std::string> convert(doc::Item& item, std::string_view to, const PolygonPrefs& polygon) {
  const auto target = std::ranges::find(k_targets, to, &Target::name);
  if (target == std::end(k_targets)) return std::unexpected(fmt::format("unknown shape `{}`", to));
  if (!target->text_frame_refusal.empty() && item.is_text_frame())
    return std::unexpected(std::string(target->text_frame_refusal));
  const geom::Rect b = item.inner_bounds();
  const std::array<double, 4> box{b.x0, b.y0, b.x1, b.y1};
  const double r = corner_radius(b.width(), b.height());
  const double mid_x = (b.x0 + b.x1) / 2.0;
  const double mid_y = (b.y0 + b.y1) / 2.0;
  // Starts at the defaults, so shapes that set no corners below drop those the item had.
  geom::CornerOptions corners;
  geom::PathData path;
  if (to == "rectangle") {
    path = geom::shapes::rectangle(b);
  } else if (to == "roundedRectangle") {
    path = geom::shapes::rectangle(b);
    corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, r);
  } else if (to == "beveledRectangle") {
    path = geom::shapes::rectangle(b);
    corners = geom::CornerOptions::uniform(geom::CornerShape::bevel, r);
  } else if (to == "inverseRoundedRectangle") {
    path = geom::shapes::rectangle(b);
    corners = geom::CornerOptions::uniform(geom::CornerShape::inverse_rounded, r);
  } else if (to == "ellipse") {
    path = geom::shapes::ellipse(b);
  } else if (to == "triangle") {
    // A triangle ignores the polygon preferences and has three sides with no inset.
    path = object::polygon_in(box, 3, 0.0);
  } else if (to == "polygon") {
    path = object::polygon_in(box, polygon.sides, polygon.inset);
  } else if (to == "line") {
    path = geom::shapes::line({b.x0, b.y0}, {b.x1, b.y1});
  } else if (to == "orthogonalLine") {
    // The line runs through the middle along the longer side, and a square counts as wide: from
    // the origin, 40 by 40 gives (0, 20) to (40, 20) and 30 by 80 gives (15, 0) to (15, 80).
    path = b.width() >= b.height() ? geom::shapes::line({b.x0, mid_y}, {b.x1, mid_y})
                                   : geom::shapes::line({mid_x, b.y0}, {mid_x, b.y1});
  } else {
    // Open and closed paths keep the anchors and the corner options.
    path = item.path;
    for (geom::SubPath& sub : path.subpaths) sub.closed = to == "closedPath";
    corners = item.corners;
  }
  item.path = std::move(path);
  item.shape = target->shape;
  item.corners = corners;
  return {};
}

CmdResult convert_shape(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> to = str_param(params, "to");
  if (!to) return std::unexpected(bad(k_id, "`to` required"));
  // 2.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 3.
  const PolygonPrefs polygon{session.prefs.polygon_sides, session.prefs.star_inset};
  // 4. The edit's copy is dropped on the first refusal, so earlier conversions go with it.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t changed = 0;
    for (doc::ItemId id : *ids) {
      const doc::Item* item = d.item(id);
      // Skipped ids are no error and aren't counted: two frames and a group give "changed" 2.
      if (!item || item->is_group()) continue;
      // Carries the outcome out of the update callback, whose refusal must end the whole edit and
      // not just this item.
      std::expected<void, std::string> done;
      (void)d.update_item(id, [&](doc::Item& it) { done = convert(it, *to, polygon); });
      if (!done) return std::unexpected(bad(k_id, done.error()));
      ++changed;
    }
    // 5.
    return json::Value{{"changed", changed}};
  });
}

}  // namespace vt::engine::cmd::select
