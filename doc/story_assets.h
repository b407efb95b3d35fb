#pragma once
// The asset reference walks inside stories, and the rewriting of references they drive. A story's
// walk visits its anchored objects' items (members depth first), then each table's cells in order
// (the cell's own graphic, then the cell's text as a story of its own), then its footnotes' and its
// endnotes' texts. Each step into a member, an object, a cell or a note goes one level deeper; a
// step below `limits::k_max_reference_depth` is not taken, and the walk calls itself incomplete.
//
// Rewriting is copy-on-write: an item, object, table, note or story is unshared only when it holds a
// reference the map rewrites, so every earlier copy of the document keeps its references.

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

#include "base/shared.h"
#include "doc/assets.h"
#include "doc/ids.h"

namespace vt::doc {

class Story;
struct Item;

/// Hands every asset id the story refers to, in walk order, to `visit`, the story counting at
/// `depth`; false when the walk left out something below the depth limit.
bool story_refs(const Story& story, const AssetVisitor& visit, std::size_t depth = 0);
/// The story's walk meets an id of `ids`; what lies below the depth limit is not looked at.
[[nodiscard]] bool story_uses(const Story& story, const std::set<AssetId>& ids, std::size_t depth = 0);
/// The ids the story's walk meets, in walk order, repeats kept.
[[nodiscard]] std::vector<AssetId> story_asset_refs(const Story& story);
/// `test` holds for an item the story holds (anchored objects and their members, in its cells' and
/// notes' texts too); something below the depth limit counts as holding.
[[nodiscard]] bool story_any(const Story& story, const std::function<bool(const Item&)>& test,
                             std::size_t depth = 0);
/// A placed graphic of an item the story holds, or of one of its cells, has layer options (with
/// `overrides_only`, options overriding some layer's visibility); below the depth limit counts as
/// having them.
[[nodiscard]] bool story_layer_options(const Story& story, bool overrides_only, std::size_t depth = 0);

/// Rewrites the shared item's references through `map`, unsharing it only when it or a member
/// holds a mapped id; nothing below the depth limit.
void remap_item(base::Shared<Item>& item, const AssetRemap& map, std::size_t depth = 0);
/// The story, already held for change: its objects, tables and notes that hold a mapped id are
/// unshared and rewritten; the others stay shared.
void remap_story(Story& story, const AssetRemap& map, std::size_t depth = 0);
/// The shared story rewritten through `map`, unshared only when it holds a mapped id; an empty map
/// changes nothing.
void remap_story_assets(base::Shared<Story>& story, const AssetRemap& map);

}  // namespace vt::doc
