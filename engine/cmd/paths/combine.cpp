/*
 * Shapes are merged into one item here, or one path is cut at a point. Item paths are stored in
 * their own coordinates, while shapes on a spread and the cut point meet in spread coordinates, so
 * both commands map between the two. Merging carries each path out to the spread, combines there
 * and brings the result into the surviving item; cutting brings the point in. Both check the
 * changed items for finite values before selecting them.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>

#include "engine/cmd/object/path_edit.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/pathfinder.h"

namespace vt::engine::cmd::paths {
namespace json = base::json;
namespace {

constexpr std::string_view k_pathfinder = "object.pathfinder";
constexpr std::string_view k_split = "path.split";


/// Every anchor point and handle finite and within the extent the Boolean kernel resolves.
bool combinable(const geom::PathData& path) {
  // The test is written as "not within" because NaN fails every comparison: asking for "beyond the
  // extent" would let it pass. A path without anchors passes.
  for (const geom::SubPath& sub : path.subpaths)
    for (const geom::Anchor& a : sub.anchors)
      for (const geom::Point p : {a.point, a.in_handle, a.out_handle})
        if (!(std::abs(p.x) <= k_max_combine_extent && std::abs(p.y) <= k_max_combine_extent)) return false;
  return true;
}

bool qualifies(const doc::Item& item) {
  return !item.is_text_frame() && !item.content.group();
}

}  // namespace

// One of the listed items survives and takes the combined outline; the others are removed.
CmdResult pathfinder(Session& session, const json::Value& params) {
  // 1.
  geom::pathfinder::Op op = geom::pathfinder::Op::add;
  if (const auto text = str_param(params, "op")) {
    const auto parsed = geom::pathfinder::parse(*text);
    if (!parsed) return std::unexpected(bad(k_pathfinder, "unknown op `" + *text + "`"));
    op = *parsed;
  }
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (ids->size() < 2) return std::unexpected(bad(k_pathfinder, "select two or more shapes"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2.
    auto on_spread = on_first_spread(d, *ids, qualifies);
    if (!on_spread) return std::unexpected(std::move(on_spread.error()));
    const std::vector<doc::ItemId>& listed = *on_spread;
    // Counted again, since text frames, groups and items on other spreads may have dropped out of
    // the targets.
    if (listed.size() < 2)
      return std::unexpected(bad(k_pathfinder, "select two or more shapes on one spread (not text frames or groups)"));
    // 3.
    const doc::ItemId keeper = op == geom::pathfinder::Op::subtract ? listed.front() : listed.back();
    // 4. The extents are checked first: the kernel answers no path for geometry it can't resolve,
    // which must not read as "nothing is left".
    std::vector<geom::PathData> shapes;
    for (const doc::ItemId id : listed) {
      const auto xf = spread_xf(d, id);
      if (!xf) continue;
      // The shapes keep the order of `listed`, which matters for subtract, where the first is the
      // one that survives.
      shapes.push_back(d.item(id)->path.transformed(xf->second));
      if (!combinable(shapes.back())) return std::unexpected(bad(k_pathfinder, k_cannot_combine));
    }
    auto combined = geom::pathfinder::combine(op, shapes);
    if (!combined) {
      // A kernel failure and an empty result are told apart, so the user learns whether the
      // geometry or the lack of overlap is the cause.
      if (combined.error() == geom::pathfinder::NoResult::failed)
        return std::unexpected(bad(k_pathfinder, k_cannot_combine));
      return std::unexpected(bad(k_pathfinder, "the shapes don't overlap: nothing is left"));
    }
    // 5.
    auto inner = object::to_inner(d, keeper, k_pathfinder);
    if (!inner) return std::unexpected(std::move(inner.error()));
    for (const doc::ItemId id : listed)
      if (id != keeper)
        if (auto removed = d.remove_item(id); !removed) return std::unexpected(EngineError::from(removed.error()));
    // 6.
    geom::PathData result = combined->transformed(*inner);
    // This follows the mapping, because a mirrored keeper reverses the direction of every contour.
    orient_holes(result);
    const bool found = d.update_item(keeper, [&](doc::Item& item) {
      item.path = std::move(result);
      item.shape = doc::Shape::path;
      // The keeper's corner options belonged to its old outline and must not be applied to the new
      // one.
      item.corners = geom::CornerOptions{};
    });
    if (!found) return std::unexpected(no_such_item(keeper));
    if (auto finite = object::check_finite(d, std::span(&keeper, 1), k_pathfinder); !finite)
      return std::unexpected(finite.error());
    // 7.
    selection = doc::Selection::of_items({keeper});
    return json::Value{{"id", keeper.value}};
  });
}

// An open path becomes two items sharing the cut point. A closed one stays a single item, opened
// at that point.
CmdResult split_path(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_split, "missing id"));
  const doc::ItemId id{*raw};
  const std::optional<geom::Point> at = point_param(params, "at");
  if (!at) return std::unexpected(bad(k_split, "missing at"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2.
    if (auto editable = object::path_editable(d, id, k_split); !editable) return std::unexpected(editable.error());
    // 3.
    const std::optional<doc::ItemLoc> loc = d.find(id);
    const doc::Item* found = d.item(id);
    if (!loc || !found) return std::unexpected(no_such_item(id));
    // 4.
    if (!std::holds_alternative<doc::Content::Unassigned>(found->content.kind))
      return std::unexpected(bad(k_split, "only empty paths and frames can be cut"));
    // 5.
    auto inner = object::to_inner(d, id, k_split);
    if (!inner) return std::unexpected(std::move(inner.error()));
    // A copy of the untouched item, because the update below changes the original and the second
    // piece takes its other attributes from here.
    const doc::Item before = *found;
    const auto near = before.path.nearest(*inner * *at);
    if (!near) return std::unexpected(bad(k_split, "the object has no path"));
    // 6.
    geom::SubPath sub = before.path.subpaths[near->subpath];
    std::size_t n = sub.anchors.size();
    std::size_t k = 0;
    // A cut very near an anchor uses that anchor instead of adding one almost on top of it. The
    // remainder wraps on a closed path: with 4 anchors, the end of segment 3 is anchor 0.
    if (near->t < 0.001) {
      k = near->segment;
    } else if (near->t > 0.999) {
      k = (near->segment + 1) % n;
    } else {
      const auto inserted = sub.insert_anchor(near->segment, near->t);
      if (!inserted) return std::unexpected(bad(k_split, "the object has no path"));
      k = *inserted;
      ++n;
    }
    std::vector<geom::SubPath> pieces;
    if (!sub.closed) {
      // 7.
      if (k == 0 || k >= n - 1) return std::unexpected(bad(k_split, "that's an end point"));
      // Both pieces hold anchor k: with 5 anchors and k = 2, the head takes 0 to 2 and the tail 2
      // to 4.
      geom::SubPath head{{sub.anchors.begin(), sub.anchors.begin() + static_cast<std::ptrdiff_t>(k) + 1}, false};
      geom::SubPath tail{{sub.anchors.begin() + static_cast<std::ptrdiff_t>(k), sub.anchors.end()}, false};
      // No curve leaves the head or enters the tail at the cut, so those handles are drawn back
      // onto their points.
      head.anchors.back().out_handle = head.anchors.back().point;
      tail.anchors.front().in_handle = tail.anchors.front().point;
      pieces = {std::move(head), std::move(tail)};
    } else {
      // 8.
      geom::SubPath open{{}, false};
      // One step more than there are anchors, so the cut anchor comes first and last: n = 4 and k
      // = 1 give 1, 2, 3, 0, 1.
      for (std::size_t step = 0; step <= n; ++step) open.anchors.push_back(sub.anchors[(k + step) % n]);
      open.anchors.front().in_handle = open.anchors.front().point;
      open.anchors.back().out_handle = open.anchors.back().point;
      pieces = {std::move(open)};
    }
    // 9.
    (void)d.update_item(id, [&](doc::Item& item) {
      // Only the cut subpath is replaced; the item's other subpaths stay with it.
      item.path.subpaths[near->subpath] = pieces.front();
      if (item.shape != doc::Shape::graphic_line) item.shape = doc::Shape::path;
    });
    std::vector<doc::ItemId> result{id};
    // 10.
    if (pieces.size() == 2) {
      // The second piece carries the tail alone, under an id of its own.
      doc::Item piece = before;
      piece.id = doc::ItemId{d.alloc()};
      piece.path = geom::PathData::single(std::move(pieces[1]));
      piece.shape = doc::Shape::path;
      result.push_back(piece.id);
      if (auto inserted = object::insert_beside(d, *loc, std::move(piece), std::nullopt); !inserted)
        return std::unexpected(inserted.error());
    }
    if (auto finite = object::check_finite(d, result, k_split); !finite) return std::unexpected(finite.error());
    // 11.
    selection = doc::Selection::of_items(result);
    return json::Value{{"ids", id_list(result)}};
  });
}

}  // namespace vt::engine::cmd::paths
