#pragma once
// Assets stored once per document: adding, adopting from another document, merging duplicates,
// dropping what nothing uses, and rewriting references. The reference walks visit every item of the
// document spreads, then of the parent spreads, members depth first, then every story in id order
// (doc/story_assets.h); a walk that would go deeper than `limits::k_max_reference_depth` stops and
// reports itself incomplete, and then nothing is merged or removed, so a referenced asset is never
// lost. The item walks are defined with the story walks (story_assets.cpp), which they share.
//
//
// `Document::add_asset`, `adopt_asset`, `used_assets`, `merge_duplicate_assets`, `compact_assets`,
// `remap_assets`, `asset_refs`, `attach_asset_bytes` and the graphic-layer queries are declared with
// `Document` and defined with these.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "doc/asset.h"
#include "doc/ids.h"

namespace vt::doc {

struct Item;

using AssetVisitor = std::function<void(AssetId)>;
using AssetRemap = std::map<AssetId, AssetId>;

/// Hands every asset id the item and its members refer to (graphic, media poster) to `visit`, the
/// item counting at `depth`; false when the walk had to stop below the depth limit.
bool item_refs(const Item& item, const AssetVisitor& visit, std::size_t depth = 0);
/// The item or a member within the depth limit refers to an id of `ids`.
[[nodiscard]] bool item_uses(const Item& item, const std::set<AssetId>& ids, std::size_t depth = 0);
/// `test` holds for the item or a member; deeper than the limit counts as holding.
[[nodiscard]] bool item_any(const Item& item, const std::function<bool(const Item&)>& test, std::size_t depth = 0);
/// A placed graphic of the item or a member has layer options (with `overrides_only`, options that
/// override some layer's visibility); deeper than the limit counts as having them.
[[nodiscard]] bool item_layer_options(const Item& item, bool overrides_only, std::size_t depth = 0);

}  // namespace vt::doc
