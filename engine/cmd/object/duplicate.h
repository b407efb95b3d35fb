#pragma once
// Copying page items with fresh ids, detaching an item to put it back elsewhere, and two JSON
// helpers of the object commands.
//
// Every id drawn here comes from the target's one counter, depth first: an item's own id, its
// poster, then its content (a story id before the story's assets, then the items anchored in the
// story's text, cells and notes; a group's members in stacking order).

#include <map>
#include <span>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/engine_error.h"
#include "geom/affine.h"

namespace vt::engine::cmd::object {

/// Source story → its copy in the target, for one batch of copies.
using StoryMap = std::map<doc::StoryId, doc::StoryId>;

/// Copies the named items of `source` (ids naming no item are skipped) onto the spread of
/// `target`, each moved by (dx, dy) and on top; a group member lands at its place on the spread.
/// The copies' ids in the order given. Calls that pass one `stories` map copy each source story
/// once between them, so frames of one thread copied apart share one copy of its text.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> duplicate_from(
    doc::Document& target, const doc::Document& source, std::span<const doc::ItemId> ids, doc::SpreadRef spread,
    double dx, double dy, StoryMap* stories = nullptr);

/// `duplicate_from` for top-level items of `source` as they are, such as a spread's list, which
/// need no lookup.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> duplicate_items(
    doc::Document& target, const doc::Document& source, const doc::ItemList& items, doc::SpreadRef spread, double dx,
    double dy);

/// Gives the copy and everything in it fresh ids in `target`, copying its stories (once per source
/// story of the batch) and adopting its assets. Anchored items of copied stories get fresh ids too,
/// and an anchored text frame its own story.
void renumber(doc::Document& target, const doc::Document& source, doc::Item& item, StoryMap& stories);
/// Fresh ids for the items anchored in a story copied into `target` (its own text, cells and
/// notes), as `renumber` gives those of copied stories.
void renumber_anchored_items(doc::Document& target, const doc::Document& source, doc::Story& story,
                             StoryMap& stories);

/// Takes a top-level item out of its spread leaving its story alone, to be put back in the same
/// edit.
[[nodiscard]] std::expected<doc::Item, EngineError> remove_item_keep_story(doc::Document& document, doc::ItemId id);

/// Lays `patch` over `target`: objects merge key by key, anything else replaces.
void merge_json(base::json::Value& target, const base::json::Value& patch);

/// {"rotation", "scaleX", "scaleY", "shear"}: percent and degrees to four places, null when not
/// finite.
[[nodiscard]] base::json::Value values_json(const geom::Affine& xf);

}  // namespace vt::engine::cmd::object
