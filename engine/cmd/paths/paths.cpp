/*
 * Registers the commands of the path family and supplies the lookup and geometry steps their
 * handlers share. The lookups place an item in spread coordinates or narrow a list of ids to
 * top-level items of one spread. The geometry step gives nested contours alternating directions,
 * using bounding boxes to avoid most exact containment tests. Nothing is remembered between calls.
 */
#include "base/json.h"
#include "engine/cmd/paths/paths.h"

#include <algorithm>
#include <cmath>

#include "engine/cmd/paths/feather.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "geom/hit.h"

namespace vt::engine::cmd::paths {
namespace json = base::json;
namespace {

/// The box of every anchor point and handle: it holds the curve, so a point outside it is outside.
std::optional<geom::Rect> control_box(const geom::SubPath& sub) {
  // No anchors means no box, and orient_holes then never counts this subpath as a container.
  if (sub.anchors.empty()) return std::nullopt;
  // Starts at the first anchor because an all-zero box would stretch to the origin: a lone anchor
  // at (100, 100) would give a box from 0 to 100.
  geom::Rect box{sub.anchors[0].point.x, sub.anchors[0].point.y, sub.anchors[0].point.x, sub.anchors[0].point.y};
  for (const geom::Anchor& a : sub.anchors) box = box.union_point(a.point).union_point(a.in_handle).union_point(a.out_handle);
  return box;
}

// Edges count as inside, so a point on the border still goes on to the exact test. A NaN
// coordinate fails the comparisons and counts as outside.
bool within(const geom::Rect& box, geom::Point p) {
  return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
}

}  // namespace

std::vector<CommandSpec> specs() {
  return {
      row("Cmd+8", "object.makeCompoundPath", "Make Compound Path", {"Object", "Paths"}, R"~({ids?} — one path from the selected paths (the backmost object's look); paths inside others become holes → {id})~", has_selection, make_compound, true, true),
      row("Cmd+Alt+Shift+8", "object.releaseCompoundPath", "Release Compound Path", {"Object", "Paths"}, R"~({ids?} — each subpath becomes its own object → {ids})~", has_selection, release_compound, true, true),
      row("Cmd+Shift+O", "type.createOutlines", "Create Outlines", {"Type"}, R"~({ids?} — text frames become compound paths of their glyphs (one per line and text colour, grouped when several, so Ungroup separates the lines) → {ids})~", has_selection, create_outlines, true, true),
      row(std::nullopt, "object.pathfinder", "Pathfinder", {"Object", "Pathfinder"}, R"~({op: add|subtract|intersect|exclude|minusBack, ids?} — combine the selected shapes into one, which keeps the frontmost object's look and content (a placed graphic stays in it); Subtract keeps the backmost → {id})~", has_selection, pathfinder, true, true),
      row(std::nullopt, "object.gradientFeather", "Gradient Feather", {"Object", "Effects"}, R"~({on?: true, radial?, angle?, start?: opacity 0–100 (100), end?: (0), from?: [x,y], to?: [x,y] (spread coords: the Gradient Feather tool's drag), ids?})~", has_selection, gradient_feather, true, true),
      row(std::nullopt, "path.split", "Split Path", {}, R"~({id, at: [x,y] (spread coords; the nearest point on the path)} — Scissors: an open path becomes two, a closed one opens there → {ids})~", has_selection, split_path, true, true),
  };
}

std::optional<std::pair<doc::SpreadRef, geom::Affine>> spread_xf(const doc::Document& document, doc::ItemId id) {
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc) return std::nullopt;
  const doc::Item* item = document.item_at(*loc);
  if (!item) return std::nullopt;
  // The item's own transform acts first. With an item shifted by 10 in a group scaled by 2, x = 5
  // becomes 15 and then 30.
  return std::pair{loc->spread, document.parent_xf(*loc) * item->xf};
}

// The ids must not be empty, as the first one is read unchecked. That one picks the spread even
// when it sits inside a group and so can't be listed itself. Order comes from the spread's item
// list, so repeated ids appear once.
std::expected<std::vector<doc::ItemId>, EngineError> on_first_spread(
    const doc::Document& document, std::span<const doc::ItemId> ids, const std::function<bool(const doc::Item&)>& keep) {
  const auto first = spread_xf(document, ids.front());
  if (!first) return std::unexpected(EngineError::from(doc::DocError::no_such_item(ids.front())));
  std::vector<doc::ItemId> listed;
  if (const doc::Spread* spread = document.spread(first->first))
    for (const auto& item : spread->items)
      if (std::find(ids.begin(), ids.end(), item->id) != ids.end() && keep(*item)) listed.push_back(item->id);
  return listed;
}

json::Value id_list(std::span<const doc::ItemId> ids) {
  // Made an array up front, so that no ids give [] and not null.
  json::Value out = json::Value::array();
  for (const doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

void orient_holes(geom::PathData& path) {
  // 1.
  const std::size_t n = path.subpaths.size();
  std::vector<geom::BezPath> shapes(n);
  std::vector<std::optional<geom::Rect>> boxes(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Converted once here, since each shape may be tested against the first anchor of every other
    // subpath.
    path.subpaths[k].to_bezpath_into(shapes[k]);
    boxes[k] = control_box(path.subpaths[k]);
  }
  // 2. The boxes spare the exact winding test for the pairs that can't contain each other, which
  // with glyph outlines is nearly all of them.
  std::vector<bool> flip(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const geom::SubPath& sub = path.subpaths[i];
    if (sub.anchors.empty()) continue;
    // One anchor stands for the whole subpath, which is enough when contours don't cross. A
    // subpath that partly overlaps another is judged by where this anchor falls.
    const geom::Point p = sub.anchors[0].point;
    std::size_t depth = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i && boxes[j] && within(*boxes[j], p) && geom::hit::fill_contains(shapes[j], geom::FillRule::non_zero, p))
        ++depth;
    // 3.
    const double area = sub.area();
    // Positive area means clockwise here. For a ring with an island the depths are 0, 1 and 2, so
    // the contours end clockwise, anticlockwise, clockwise, and the windings add up to 1, 0 and 1.
    // An area of 40 at depth 1 is flipped, and so is -12 at depth 0. Zero area is treated like
    // negative.
    flip[i] = (area > 0.0 && depth % 2 == 1) || (area <= 0.0 && depth % 2 == 0);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (flip[i]) path.subpaths[i].reverse();
}

}  // namespace vt::engine::cmd::paths
