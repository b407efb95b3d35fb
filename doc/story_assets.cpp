#include "doc/story_assets.h"

#include <functional>
#include <utility>
#include <variant>

#include "doc/item.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {

namespace {

constexpr std::size_t k_depth = limits::k_max_reference_depth;

// One walk serves every query: `on_item` sees each item and `on_cell` each cell's graphic, in walk
// order, and either stops the walk by answering true. A step below the depth limit is not taken and
// clears `complete`; the queries differ in what an incomplete walk means.
template <class OnItem, class OnCell>
struct Finder {
  OnItem on_item;
  OnCell on_cell;
  bool complete = true;

  bool too_deep(std::size_t depth) {
    if (depth <= k_depth) return false;
    complete = false;
    return true;
  }

  bool walk(const Item& i, std::size_t depth) {
    if (too_deep(depth)) return false;
    if (on_item(i)) return true;
    for (const auto& member : i.children())
      if (walk(*member, depth + 1)) return true;
    return false;
  }

  // The table counts at its story's depth; each of its cells one level deeper.
  bool walk(const Table& t, std::size_t depth) {
    for (const Cell& c : t.cells) {
      if (too_deep(depth + 1)) return false;
      if (c.graphic && on_cell(*c.graphic)) return true;
      if (walk(c.text, depth + 1)) return true;
    }
    return false;
  }

  bool walk(const Story& s, std::size_t depth) {
    if (too_deep(depth)) return false;
    for (const auto& o : s.objects)
      if (walk(o->item, depth + 1)) return true;
    for (const auto& [key, t] : s.tables)
      if (walk(*t, depth)) return true;
    for (const auto* notes : {&s.notes, &s.endnotes})
      for (const auto& n : *notes)
        if (walk(n->text, depth + 1)) return true;
    return false;
  }
};

template <class OnItem, class OnCell>
Finder<OnItem, OnCell> finder(OnItem on_item, OnCell on_cell) {
  return {std::move(on_item), std::move(on_cell)};
}

// A walk over the asset ids the part refers to; `found(id)` answering true stops it.
template <class Found>
auto id_finder(Found found) {
  const auto on_item = [found](const Item& i) {
    if (const Graphic* g = i.graphic(); g && found(g->asset)) return true;
    return i.extras->media && i.extras->media->poster && found(*i.extras->media->poster);
  };
  const auto on_cell = [found](const Graphic& g) { return found(g.asset); };
  return finder(on_item, on_cell);
}

template <class Part>
bool refs_of(const Part& part, const AssetVisitor& visit, std::size_t depth) {
  auto f = id_finder([&visit](AssetId id) {
    visit(id);
    return false;
  });
  f.walk(part, depth);
  return f.complete;
}

template <class Part, class Has>
bool uses_of(const Part& part, const Has& has, std::size_t depth) {
  return id_finder([&has](AssetId id) { return has.contains(id); }).walk(part, depth);
}

// Whether the test holds somewhere; a part left out below the depth limit counts as holding.
template <class Part, class OnItem, class OnCell>
bool any_of(const Part& part, const OnItem& on_item, const OnCell& on_cell, std::size_t depth) {
  auto f = finder(std::cref(on_item), std::cref(on_cell));
  return f.walk(part, depth) || !f.complete;
}

constexpr auto no_cell = [](const Graphic&) { return false; };

struct LayerOptions {
  bool overrides_only = false;
  bool operator()(const Graphic& g) const {
    return g.layer_options && (!overrides_only || g.layer_options->has_visibility_overrides());
  }
  bool operator()(const Item& i) const {
    const Graphic* g = i.graphic();
    return g && (*this)(*g);
  }
};

void rewrite(AssetId& id, const AssetRemap& map) {
  if (const auto it = map.find(id); it != map.end()) id = it->second;
}

// The item, already held for change: its graphic's asset and media poster rewritten, its members
// passed to `remap_item` one level deeper.
void remap_item_in(Item& item, const AssetRemap& map, std::size_t depth) {
  if (depth > k_depth) return;
  if (const Graphic* g = item.graphic(); g && map.contains(g->asset)) rewrite(item.graphic_mut()->asset, map);
  if (item.extras->media && item.extras->media->poster) rewrite(*item.extras.make_mut().media.make_mut().poster, map);
  if (ItemList* members = item.children_mut())
    for (auto& member : members->all_mut()) remap_item(member, map, depth + 1);
}

}  // namespace

// [SECTION] Items

bool item_refs(const Item& item, const AssetVisitor& visit, std::size_t depth) {
  return refs_of(item, visit, depth);
}

bool item_uses(const Item& item, const std::set<AssetId>& ids, std::size_t depth) {
  return uses_of(item, ids, depth);
}

bool item_any(const Item& item, const std::function<bool(const Item&)>& test, std::size_t depth) {
  return any_of(item, test, no_cell, depth);
}

bool item_layer_options(const Item& item, bool overrides_only, std::size_t depth) {
  return any_of(item, LayerOptions{overrides_only}, no_cell, depth);
}

void remap_item(base::Shared<Item>& item, const AssetRemap& map, std::size_t depth) {
  if (!uses_of(*item, map, depth)) return;
  remap_item_in(item.make_mut(), map, depth);
}

// [SECTION] Stories

bool story_refs(const Story& story, const AssetVisitor& visit, std::size_t depth) {
  return refs_of(story, visit, depth);
}

bool story_uses(const Story& story, const std::set<AssetId>& ids, std::size_t depth) {
  return uses_of(story, ids, depth);
}

std::vector<AssetId> story_asset_refs(const Story& story) {
  std::vector<AssetId> out;
  story_refs(story, [&out](AssetId id) { out.push_back(id); });
  return out;
}

bool story_any(const Story& story, const std::function<bool(const Item&)>& test, std::size_t depth) {
  return any_of(story, test, no_cell, depth);
}

bool story_layer_options(const Story& story, bool overrides_only, std::size_t depth) {
  const LayerOptions test{overrides_only};
  return any_of(story, test, test, depth);
}

void remap_story(Story& story, const AssetRemap& map, std::size_t depth) {
  if (depth > k_depth) return;
  for (auto& o : story.objects)
    if (uses_of(o->item, map, depth + 1)) remap_item_in(o.make_mut().item, map, depth + 1);
  for (auto& [key, t] : story.tables) {
    if (!uses_of(*t, map, depth)) continue;
    // Only the cells that name a remapped asset are written.
    CellList& cells = t.make_mut().cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Cell& c = cells[i];
      const bool graphic = c.graphic && map.contains(c.graphic->asset);
      const bool text = uses_of(c.text, map, depth + 1);
      if (!graphic && !text) continue;
      Cell& w = cells.mut(i);
      if (graphic) rewrite(w.graphic->asset, map);
      if (text) remap_story(w.text, map, depth + 1);
    }
  }
  for (auto* notes : {&story.notes, &story.endnotes})
    for (auto& n : *notes)
      if (uses_of(n->text, map, depth + 1)) remap_story(n.make_mut().text, map, depth + 1);
}

void remap_story_assets(base::Shared<Story>& story, const AssetRemap& map) {
  if (map.empty() || !uses_of(*story, map, 0)) return;
  remap_story(story.make_mut(), map, 0);
}

}  // namespace vt::doc
