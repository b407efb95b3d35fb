/*
 * Subpaths of several items are gathered into one item, or an item's subpaths are spread over
 * items of their own. Gathering must change coordinates, since each item has its own placement.
 * Releasing need not, since every piece starts as a copy of the item it came from.
 */
#include "base/json.h"

#include <algorithm>

#include "engine/cmd/object/path_edit.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::paths {
namespace json = base::json;
namespace {

constexpr std::string_view k_make = "object.makeCompoundPath";
constexpr std::string_view k_release = "object.releaseCompoundPath";


}  // namespace

CmdResult make_compound(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (ids->size() < 2) return std::unexpected(bad(k_make, "select two or more paths"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2., 3.
    auto on_spread = on_first_spread(d, *ids, [](const doc::Item&) { return true; });
    if (!on_spread) return std::unexpected(std::move(on_spread.error()));
    const std::vector<doc::ItemId>& listed = *on_spread;
    if (listed.empty()) return std::unexpected(bad(k_make, "the paths must be on one spread"));
    // 4.
    const doc::ItemId keeper = listed.front();
    const auto keeper_xf = spread_xf(d, keeper);
    if (!keeper_xf) return std::unexpected(no_such_item(keeper));
    std::vector<geom::SubPath> gathered = d.item(keeper)->path.subpaths;
    // 5.
    std::optional<geom::Affine> into_keeper;
    for (std::size_t k = 1; k < listed.size(); ++k) {
      const doc::Item* item = d.item(listed[k]);
      const auto xf = spread_xf(d, listed[k]);
      // A group is passed over before the removal below, so it stays in the document.
      if (!item || !xf || item->content.group()) continue;
      // The inverse is worked out once, when the first other item needs it.
      if (!into_keeper) {
        if (!object::invertible(keeper_xf->second)) return std::unexpected(bad(k_make, object::k_not_invertible));
        into_keeper = keeper_xf->second.inverse();
      }
      for (const geom::SubPath& sub : item->path.subpaths) {
        geom::SubPath mapped = sub;
        // The item's own transform applies first, then the keeper's inverse. With the item moved
        // by 30 and the keeper by 10, x = 0 becomes 30 on the spread and 20 in the keeper, so
        // nothing shifts visibly.
        for (geom::Anchor& a : mapped.anchors) a = a.transform(*into_keeper * xf->second);
        gathered.push_back(std::move(mapped));
      }
      // The subpaths have been copied by now; `item` must not be used after this.
      if (auto removed = d.remove_item(listed[k]); !removed) return std::unexpected(EngineError::from(removed.error()));
    }
    // 6.
    geom::PathData path{std::move(gathered)};
    // Done once everything is gathered, since whether a contour is a hole depends on the others.
    orient_holes(path);
    const bool found = d.update_item(keeper, [&](doc::Item& item) {
      item.path = std::move(path);
      item.shape = doc::Shape::path;
    });
    if (!found) return std::unexpected(no_such_item(keeper));
    if (auto finite = object::check_finite(d, std::span(&keeper, 1), k_make); !finite)
      return std::unexpected(finite.error());
    // 7.
    selection = doc::Selection::of_items({keeper});
    return json::Value{{"id", keeper.value}};
  });
}

CmdResult release_compound(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> listed;
    for (const doc::ItemId id : *ids) {
      // 1.
      const doc::Item* found = d.item(id);
      if (!found) continue;
      // 2.
      if (found->path.subpaths.size() < 2 || found->content.group()) {
        // Nothing to release, but the item stays in the resulting selection.
        listed.push_back(id);
        continue;
      }
      // 3.
      const std::optional<doc::ItemLoc> loc = d.find(id);
      if (!loc) return std::unexpected(no_such_item(id));
      const std::size_t position = loc->path.back();
      const doc::Item before = *found;
      // 4.
      (void)d.update_item(id, [&](doc::Item& item) { item.path = geom::PathData::single(before.path.subpaths[0]); });
      listed.push_back(id);
      // 5.
      for (std::size_t k = 1; k < before.path.subpaths.size(); ++k) {
        doc::Item piece = before;
        piece.path = geom::PathData::single(before.path.subpaths[k]);
        piece.id = doc::ItemId{d.alloc()};
        // The first subpath's item keeps the content. Copied along, a text frame's content would
        // make two items name the same story.
        piece.content = doc::Content{};
        listed.push_back(piece.id);
        // Pieces follow the original in subpath order: from position 3, subpaths 1 and 2 go to 4
        // and 5.
        if (auto inserted = object::insert_beside(d, *loc, std::move(piece), position + k); !inserted)
          return std::unexpected(inserted.error());
      }
    }
    // 6.
    selection = doc::Selection::of_items(listed);
    return json::Value{{"ids", id_list(listed)}};
  });
}

}  // namespace vt::engine::cmd::paths
