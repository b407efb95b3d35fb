/*
 * Adds assets to a document's table, finds the ids that items and stories refer to, merges
 * duplicates, drops unused entries and answers yes-or-no questions about layers. The walk in
 * `asset_refs` decides what may go: when it is incomplete, merging does nothing and `used_assets`
 * counts every asset as used. References are rewritten before merged entries are erased. Remapping
 * tests each spread and story read-only first, so shared blocks that need no change stay shared.
 */
#include "doc/assets.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story_assets.h"

namespace vt::doc {

namespace {

// Tests top-level items only; a predicate that must see nested members has to descend by itself,
// as `item_uses` does.
template <class F>
bool any_item(const Spread& spread, const F& f) {
  for (const auto& item : spread.items)
    if (f(*item)) return true;
  return false;
}

template <class F>
bool any_top_level(const SpreadList& spreads, const F& f) {
  for (const auto& s : spreads)
    if (any_item(*s, f)) return true;
  return false;
}

// Over the document spreads (unless left out), the parent spreads and the stories, in walk order.
template <class OnItem, class OnStory>
bool any_placed(const Document& d, bool with_document_spreads, const OnItem& on_item, const OnStory& on_story) {
  if (with_document_spreads && any_top_level(*d.spreads, on_item)) return true;
  if (any_top_level(*d.parents, on_item)) return true;
  for (const auto& [id, story] : *d.stories)
    if (on_story(*story)) return true;
  return false;
}

std::set<AssetId> keys_of(const AssetRemap& map) {
  std::set<AssetId> keys;
  for (const auto& [from, to] : map) keys.insert(from);
  return keys;
}

}  // namespace

// [SECTION] Adding

AssetId Document::add_asset(Asset asset) {
  // A taken id is kept only when `find_same` has a match for the asset; otherwise a fresh id keeps
  // the new asset from colliding with the entry already there.
  if (assets->contains(asset.id) && !assets->find_same(asset)) asset.id = AssetId{alloc()};
  return assets.make_mut().insert(std::move(asset));
}

std::optional<AssetId> Document::adopt_asset(const Document& other, AssetId id) {
  const auto it = other.assets->find(id);
  if (it == other.assets->end()) return std::nullopt;
  // An id from the other document means nothing here, so a match is returned under this table's id
  // and a copy gets a newly allocated one.
  if (auto same = assets->find_same(*it->second)) return *same;
  Asset copy = *it->second;
  copy.id = AssetId{alloc()};
  return add_asset(std::move(copy));
}

bool Document::attach_asset_bytes(AssetId id, base::Shared<Bytes> bytes) {
  if (!assets->contains(id)) return false;
  return assets.make_mut().set_bytes(id, std::move(bytes));
}

// [SECTION] Reference walks

bool Document::asset_refs(const AssetVisitor& visit) const {
  // Below, the walk stands left of && so that it runs even after an earlier one failed; the other
  // way round, the visitor would miss all later ids.
  bool complete = true;
  for (const auto* list : {&spreads.get(), &parents.get()})
    for (const auto& s : *list)
      for (const auto& item : s->items) complete = item_refs(*item, visit) && complete;
  for (const auto& [id, story] : *stories) complete = story_refs(*story, visit) && complete;
  return complete;
}

std::set<AssetId> Document::used_assets() const {
  std::set<AssetId> used;
  if (asset_refs([&used](AssetId id) { used.insert(id); })) return used;
  // The ids gathered so far may lack some that are in use, so every id in the table is reported
  // and compaction removes nothing.
  used.clear();
  for (const auto& [id, asset] : *assets) used.insert(id);
  return used;
}

// [SECTION] Merging, compaction and remapping

std::size_t Document::merge_duplicate_assets() {
  // Only the result matters here: a reference out of the walk's reach would be missed by the
  // remapping and left pointing to an erased asset.
  if (!asset_refs([](AssetId) {})) return 0;
  AssetRemap map;
  for (const auto& [id, asset] : *assets)
    if (auto same = assets->lower_same(id)) map.emplace(id, *same);
  if (map.empty()) return 0;
  remap_assets(map);
  AssetMap& m = assets.make_mut();
  for (const auto& [from, to] : map) m.erase(from);
  return map.size();
}

void Document::compact_assets() {
  merge_duplicate_assets();
  const std::set<AssetId> used = used_assets();
  // Gathered first because erasing an entry would invalidate the iterator standing on it.
  std::vector<AssetId> unused;
  for (const auto& [id, asset] : *assets)
    if (!used.contains(id)) unused.push_back(id);
  if (unused.empty()) return;
  AssetMap& m = assets.make_mut();
  for (AssetId id : unused) m.erase(id);
}

void Document::remap_assets(const AssetRemap& map) {
  if (map.empty()) return;
  const std::set<AssetId> keys = keys_of(map);
  const auto uses = [&keys](const Item& i) { return item_uses(i, keys); };
  // Goes by index, as `spread_mut` may replace the list behind an iterator; spreads without a
  // mapped id are not opened for writing.
  for (std::size_t i = 0; i < spreads->size(); ++i)
    if (any_item(*(*spreads)[i], uses))
      for (auto& item : spread_mut(i).items.all_mut()) remap_item(item, map);
  for (std::size_t i = 0; i < parents->size(); ++i)
    if (any_item(*(*parents)[i], uses))
      for (auto& item : parent_mut(i).items.all_mut()) remap_item(item, map);
  // Collected first: unsharing the story map would end an iteration over it.
  std::vector<StoryId> using_stories;
  for (const auto& [id, story] : *stories)
    if (story_uses(*story, keys)) using_stories.push_back(id);
  for (StoryId id : using_stories) remap_story(stories.make_mut().at(id).make_mut(), map);
}

// [SECTION] What graphic frames draw

std::optional<Graphic> Item::drawn_graphic(const AssetMap& assets) const {
  const Graphic* g = graphic();
  if (!g) return std::nullopt;
  Graphic drawn = *g;
  const OptionalBlock<MediaOptions>& media = extras->media;
  if (!media || !media->poster) return drawn;
  const auto it = assets.find(*media->poster);
  if (it == assets.end() || !it->second->pixels) return drawn;
  // At least 1, since both are divisors below.
  const double pw = std::max((*it->second->pixels)[0], std::uint32_t{1});
  const double ph = std::max((*it->second->pixels)[1], std::uint32_t{1});
  drawn.asset = *media->poster;
  drawn.size = {pw, ph};
  // Fits the poster to the media's area: a 400 by 400 poster for a 200 by 100 graphic is scaled by
  // 0.5 and 0.25.
  drawn.xf = g->xf * geom::Affine::scale_non_uniform(g->size[0] / pw, g->size[1] / ph);
  return drawn;
}

// [SECTION] Graphic-layer queries

bool Document::has_graphic_layer_options() const {
  return any_placed(*this, true, [](const Item& i) { return item_layer_options(i, false); },
                    [](const Story& s) { return story_layer_options(s, false); });
}

bool Document::has_graphic_layer_visibility_overrides() const {
  return any_placed(*this, true, [](const Item& i) { return item_layer_options(i, true); },
                    [](const Story& s) { return story_layer_options(s, true); });
}

bool Document::has_unwalked_graphic_layer_visibility_overrides() const {
  return any_placed(*this, false, [](const Item& i) { return item_layer_options(i, true); },
                    [](const Story& s) { return story_layer_options(s, true); });
}

bool Document::has_explicit_all_on_pdf_layers() const {
  // An empty hidden list counts only together with the override; without the override it is no
  // explicit choice.
  const auto all_on = [](const Item& x) { return x.extras->pdf_layer_override && x.extras->pdf_hidden_layers.empty(); };
  return any_placed(*this, true, [&all_on](const Item& i) { return item_any(i, all_on); },
                    [&all_on](const Story& s) { return story_any(s, all_on); });
}

}  // namespace vt::doc
