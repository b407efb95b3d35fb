#include "doc/assets.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fault.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/limits.h"

namespace vt::doc {

namespace {

constexpr std::size_t k_depth = limits::k_max_reference_depth;

const Graphic* graphic_of(const Item& item) { return std::get_if<Graphic>(&item.content.kind); }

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

void remap_item_in(Item& item, const AssetRemap& map) {
  if (auto* g = std::get_if<Graphic>(&item.content.kind))
    if (const auto it = map.find(g->asset); it != map.end()) g->asset = it->second;
  if (item.media && item.media->poster)
    if (const auto it = map.find(*item.media->poster); it != map.end()) item.media->poster = it->second;
}

// These walks do not look into anchored objects, notes or tables yet: a story holding any of them
// makes the walks incomplete, so that no asset it may use is merged away or dropped.
bool story_hides_references(const Story& s) {
  if (!s.objects.empty() || !s.notes.empty() || !s.endnotes.empty()) return true;
  for (std::size_t i = 0; i < s.para_count(); ++i)
    if (s.para_format(i).table) return true;
  return false;
}

std::set<AssetId> keys_of(const AssetRemap& map) {
  std::set<AssetId> keys;
  for (const auto& [from, to] : map) keys.insert(from);
  return keys;
}

void remap_item(base::Shared<Item>& item, const AssetRemap& map, const std::set<AssetId>& keys, std::size_t depth) {
  if (depth > k_depth || !item_uses(*item, keys, depth)) return;
  Item& m = item.make_mut();
  remap_item_in(m, map);
  if (ItemList* members = m.children_mut())
    for (auto& member : *members) remap_item(member, map, keys, depth + 1);
}

// Merge candidates are bucketed by what `same_file` compares, so only likely matches are compared.
std::size_t candidate_hash(const Asset& a) {
  const std::string_view bytes(reinterpret_cast<const char*>(a.bytes->data()), a.bytes->size());
  std::size_t h = std::hash<std::string_view>{}(a.mime);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string_view>{}(bytes));
  mix(a.page);
  mix(a.link ? std::hash<std::string>{}(*a.link) : 0);
  return h;
}

}  // namespace

// [SECTION] Adding

std::optional<AssetId> find_same_asset(const AssetMap& assets, const Asset& asset) {
  for (const auto& [id, existing] : assets)
    if (existing->same_file(asset)) return id;
  return std::nullopt;
}

AssetId insert_asset(AssetMap& assets, Asset asset) {
  if (auto same = find_same_asset(assets, asset)) return *same;
  if (asset.has_bytes()) {
    for (const auto& [id, existing] : assets) {
      if (existing->same_bytes(asset)) {
        asset.bytes = existing->bytes;
        break;
      }
    }
  }
  const AssetId id = asset.id;
  // Replacing another file under a reused id would make every reference to it draw the new one.
  VT_CHECK(!assets.contains(id), "asset id already holds another file");
  assets.emplace(id, base::Shared<Asset>(std::move(asset)));
  return id;
}

AssetId Document::add_asset(Asset asset) {
  if (assets->contains(asset.id) && !find_same_asset(*assets, asset)) asset.id = AssetId{alloc()};
  return insert_asset(assets.make_mut(), std::move(asset));
}

std::optional<AssetId> Document::adopt_asset(const Document& other, AssetId id) {
  const auto it = other.assets->find(id);
  if (it == other.assets->end()) return std::nullopt;
  if (auto same = find_same_asset(*assets, *it->second)) return *same;
  Asset copy = *it->second;
  copy.id = AssetId{alloc()};
  return add_asset(std::move(copy));
}

bool Document::attach_asset_bytes(AssetId id, base::Shared<Bytes> bytes) {
  if (!assets->contains(id)) return false;
  assets.make_mut().at(id).make_mut().bytes = std::move(bytes);
  return true;
}

// [SECTION] Reference walks

bool item_refs(const Item& item, const AssetVisitor& visit, std::size_t depth) {
  if (depth > k_depth) return false;
  if (const Graphic* g = graphic_of(item)) visit(g->asset);
  if (item.media && item.media->poster) visit(*item.media->poster);
  bool complete = true;
  for (const auto& member : item.children()) complete = item_refs(*member, visit, depth + 1) && complete;
  return complete;
}

bool item_uses(const Item& item, const std::set<AssetId>& ids, std::size_t depth) {
  if (depth > k_depth) return false;
  if (const Graphic* g = graphic_of(item); g && ids.contains(g->asset)) return true;
  if (item.media && item.media->poster && ids.contains(*item.media->poster)) return true;
  for (const auto& member : item.children())
    if (item_uses(*member, ids, depth + 1)) return true;
  return false;
}

bool item_any(const Item& item, const std::function<bool(const Item&)>& test, std::size_t depth) {
  if (depth > k_depth || test(item)) return true;
  for (const auto& member : item.children())
    if (item_any(*member, test, depth + 1)) return true;
  return false;
}

bool item_layer_options(const Item& item, bool overrides_only, std::size_t depth) {
  return item_any(
      item,
      [overrides_only](const Item& i) {
        const Graphic* g = graphic_of(i);
        return g && g->layer_options && (!overrides_only || g->layer_options->has_visibility_overrides());
      },
      depth);
}

bool Document::asset_refs(const AssetVisitor& visit) const {
  bool complete = true;
  for (const auto* list : {&spreads.get(), &parents.get()})
    for (const auto& s : *list)
      for (const auto& item : s->items) complete = item_refs(*item, visit) && complete;
  for (const auto& [id, story] : *stories)
    if (story_hides_references(*story)) complete = false;
  return complete;
}

std::set<AssetId> Document::used_assets() const {
  std::set<AssetId> used;
  if (asset_refs([&used](AssetId id) { used.insert(id); })) return used;
  used.clear();
  for (const auto& [id, asset] : *assets) used.insert(id);
  return used;
}

// [SECTION] Merging, compaction and remapping

std::size_t Document::merge_duplicate_assets() {
  if (!asset_refs([](AssetId) {})) return 0;
  AssetRemap map;
  std::unordered_map<std::size_t, std::vector<const Asset*>> kept;
  for (const auto& [id, asset] : *assets) {
    if (!asset->has_bytes() && !asset->link) continue;
    auto& bucket = kept[candidate_hash(*asset)];
    const Asset* same = nullptr;
    for (const Asset* k : bucket) {
      if (k->same_file(*asset)) {
        same = k;
        break;
      }
    }
    if (same)
      map.emplace(id, same->id);
    else
      bucket.push_back(asset.operator->());
  }
  if (map.empty()) return 0;
  remap_assets(map);
  AssetMap& m = assets.make_mut();
  for (const auto& [from, to] : map) m.erase(from);
  return map.size();
}

void Document::compact_assets() {
  merge_duplicate_assets();
  const std::set<AssetId> used = used_assets();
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
  for (std::size_t i = 0; i < spreads->size(); ++i)
    if (any_item(*(*spreads)[i], uses))
      for (auto& item : spread_mut(i).items) remap_item(item, map, keys, 0);
  for (std::size_t i = 0; i < parents->size(); ++i)
    if (any_item(*(*parents)[i], uses))
      for (auto& item : parent_mut(i).items) remap_item(item, map, keys, 0);
}

// [SECTION] What graphic frames draw

std::optional<Graphic> Item::drawn_graphic(const AssetMap& assets) const {
  const Graphic* g = graphic_of(*this);
  if (!g) return std::nullopt;
  Graphic drawn = *g;
  if (!media || !media->poster) return drawn;
  const auto it = assets.find(*media->poster);
  if (it == assets.end() || !it->second->pixels) return drawn;
  const double pw = std::max((*it->second->pixels)[0], std::uint32_t{1});
  const double ph = std::max((*it->second->pixels)[1], std::uint32_t{1});
  drawn.asset = *media->poster;
  drawn.size = {pw, ph};
  drawn.xf = g->xf * geom::Affine::scale_non_uniform(g->size[0] / pw, g->size[1] / ph);
  return drawn;
}

// [SECTION] Graphic-layer queries

bool Document::has_graphic_layer_options() const {
  const auto f = [](const Item& i) { return item_layer_options(i, false); };
  return any_top_level(*spreads, f) || any_top_level(*parents, f);
}

bool Document::has_graphic_layer_visibility_overrides() const {
  const auto f = [](const Item& i) { return item_layer_options(i, true); };
  return any_top_level(*spreads, f) || any_top_level(*parents, f);
}

bool Document::has_unwalked_graphic_layer_visibility_overrides() const {
  return any_top_level(*parents, [](const Item& i) { return item_layer_options(i, true); });
}

bool Document::has_explicit_all_on_pdf_layers() const {
  const auto f = [](const Item& i) {
    return item_any(i, [](const Item& x) { return x.pdf_layer_override && x.pdf_hidden_layers.empty(); });
  };
  return any_top_level(*spreads, f) || any_top_level(*parents, f);
}

}  // namespace vt::doc
