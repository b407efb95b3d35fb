#include "engine/cmd/object/duplicate.h"

#include "base/json.h"

#include <cmath>

#include "doc/anchored.h"
#include "doc/anchored_items.h"
#include "doc/item_batch.h"
#include "doc/item_prefetch.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "doc/story_assets.h"
#include "doc/table_cells.h"
#include "engine/cmd/readers.h"
#include "geom/decompose.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

/// What one batch of copies shares: the stories copied so far and the assets adopted so far.
struct Batch {
  StoryMap& stories;
  /// Source asset → the target's asset for it. Adopting compares the asset's bytes with the
  /// target's, so each distinct asset is adopted once and the copies of a shared image cost a lookup.
  std::map<doc::AssetId, doc::AssetId> adopted;
};

/// The target's id for a source asset; a fresh id naming nothing when the source lacks it (each
/// time: no two missing references are made one).
doc::AssetId adopt(doc::Document& target, const doc::Document& source, doc::AssetId id, Batch& batch) {
  if (auto known = batch.adopted.find(id); known != batch.adopted.end()) return known->second;
  if (auto adopted = target.adopt_asset(source, id)) return batch.adopted.emplace(id, *adopted).first->second;
  return doc::AssetId{target.alloc()};
}

void renumber_item(doc::Document& target, const doc::Document& source, doc::Item& item, Batch& batch,
                   bool adopt_assets, std::size_t depth);

/// Fresh ids for the items anchored in a copied story's text, cells and notes. Their assets were
/// already adopted with the story's.
void renumber_anchored(doc::Document& target, const doc::Document& source, doc::Story& story, Batch& batch,
                       std::size_t depth) {
  if (depth > doc::k_max_story_depth) return;
  for (auto& [key, table] : story.tables) {
    doc::CellList& cells = table.make_mut().cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // A text holding nothing anchored or nested has nothing to renumber: its cell stays shared.
      const doc::Story& s = cells[i].text;
      if (s.objects.empty() && s.tables.empty() && s.notes.empty() && s.endnotes.empty()) continue;
      renumber_anchored(target, source, cells.mut(i).text, batch, depth + 1);
    }
  }
  for (auto* notes : {&story.notes, &story.endnotes})
    for (auto& note : *notes) renumber_anchored(target, source, note.make_mut().text, batch, depth + 1);
  for (auto& object : story.objects) renumber_item(target, source, object.make_mut().item, batch, false, depth);
}

void renumber_frame(doc::Document& target, const doc::Document& source, doc::Item& item, doc::TextFrame& frame,
                    Batch& batch, std::size_t depth) {
  StoryMap& stories = batch.stories;
  if (auto mapped = stories.find(frame.story); mapped != stories.end()) {
    frame.story = mapped->second;
    if (doc::Story* story = target.story_mut(mapped->second)) story->frames.push_back(item.id);
    return;
  }
  const doc::StoryId copy_id{target.alloc()};
  const doc::Story* original = source.story(frame.story);
  base::Shared<doc::Story> copy(original ? *original : doc::Story::empty(copy_id));
  copy.make_mut().id = copy_id;
  doc::AssetRemap assets;
  for (const doc::AssetId id : doc::story_asset_refs(*copy))
    if (const doc::AssetId adopted = adopt(target, source, id, batch); adopted != id) assets.emplace(id, adopted);
  doc::remap_story_assets(copy, assets);
  doc::Story& story = copy.make_mut();
  story.frames.clear();
  stories.emplace(frame.story, copy_id);
  renumber_anchored(target, source, story, batch, depth + 1);
  story.frames.push_back(item.id);
  target.stories.make_mut().insert_or_assign(copy_id, std::move(copy));
  frame.story = copy_id;
}

void renumber_item(doc::Document& target, const doc::Document& source, doc::Item& item, Batch& batch,
                   bool adopt_assets, std::size_t depth) {
  // 1.
  item.id = doc::ItemId{target.alloc()};
  // 2.
  if (adopt_assets && item.extras->media && item.extras->media->poster)
    item.extras.make_mut().media.make_mut().poster = adopt(target, source, *item.extras->media->poster, batch);
  // 3.
  if (auto* graphic = item.content.graphic_mut()) {
    if (adopt_assets) graphic->asset = adopt(target, source, graphic->asset, batch);
  } else if (auto* group = item.content.group_mut()) {
    for (auto& member : group->items.all_mut()) renumber_item(target, source, member.make_mut(), batch, adopt_assets, depth);
  } else if (auto* frame = item.content.text_frame_mut()) {
    renumber_frame(target, source, item, *frame, batch, depth);
  }
}

}  // namespace

void renumber_anchored_items(doc::Document& target, const doc::Document& source, doc::Story& story,
                             StoryMap& stories) {
  Batch batch{stories, {}};
  renumber_anchored(target, source, story, batch, 0);
}

void renumber(doc::Document& target, const doc::Document& source, doc::Item& item, StoryMap& stories) {
  Batch batch{stories, {}};
  renumber_item(target, source, item, batch, true, 0);
}

namespace {

/// The items to copy, and for each the transform of the groups around it (none for a top-level
/// item); `parents` is empty when every item is top-level, as a paste's are, so that a large copy
/// carries no transform per item.
struct Originals {
  std::vector<const doc::Item*> items;
  std::vector<std::optional<geom::Affine>> parents;
};

std::expected<std::vector<doc::ItemId>, EngineError> copy_in(doc::Document& target, const doc::Document& source,
                                                             const Originals& originals, doc::SpreadRef spread,
                                                             double dx, double dy, StoryMap* shared_stories) {
  // 1.
  StoryMap own_stories;
  Batch batch{shared_stories ? *shared_stories : own_stories, {}};
  const std::size_t count = originals.items.size();
  std::vector<doc::ItemId> made;
  made.reserve(count);
  std::vector<base::Shared<doc::Item>> copies;
  copies.reserve(count);
  const std::uint64_t before = target.next_id;
  // 2.
  for (std::size_t k = 0; k < count; ++k) {
    if (k + doc::k_prefetch_ahead < count) doc::prefetch_item(*originals.items[k + doc::k_prefetch_ahead]);
    auto shared = base::Shared<doc::Item>::make(*originals.items[k]);
    doc::Item& copy = shared.make_mut();
    // A member lands where it stood: its groups' transform comes with it to the top level.
    if (k < originals.parents.size() && originals.parents[k]) copy.xf = *originals.parents[k] * copy.xf;
    copy.xf.e += dx;
    copy.xf.f += dy;
    renumber_item(target, source, copy, batch, true, 0);
    if (!target.layer_mut(copy.layer)) copy.layer = target.default_layer();
    made.push_back(copy.id);
    copies.push_back(std::move(shared));
  }
  // Every id in the copies was drawn just now, above all the target held. Shown the counter as it
  // stood before them, the insert's id check spares its walk over every anchored item of the
  // document (meant for ids something may hold already), which made n copies cost n times n. The
  // copies go in as one run, which the id index takes in at once.
  const std::uint64_t drawn = target.next_id;
  target.next_id = before;
  auto inserted = doc::insert_items(target, spread, std::move(copies));
  target.next_id = drawn;
  if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
  // 3.
  return made;
}

}  // namespace

std::expected<std::vector<doc::ItemId>, EngineError> duplicate_from(doc::Document& target, const doc::Document& source,
                                                                    std::span<const doc::ItemId> ids,
                                                                    doc::SpreadRef spread, double dx, double dy,
                                                                    StoryMap* shared_stories) {
  Originals originals;
  originals.items.reserve(ids.size());
  for (const doc::ItemId id : ids) {
    const std::optional<doc::PlacedItem> found = doc::find_placed(source, id);
    if (!found) continue;
    if (found->depth > 1) {
      originals.parents.resize(originals.items.size());
      originals.parents.push_back(source.parent_xf(*source.find(id)));
    }
    originals.items.push_back(found->item);
  }
  return copy_in(target, source, originals, spread, dx, dy, shared_stories);
}

std::expected<std::vector<doc::ItemId>, EngineError> duplicate_items(doc::Document& target, const doc::Document& source,
                                                                     const doc::ItemList& items, doc::SpreadRef spread,
                                                                     double dx, double dy) {
  Originals originals;
  originals.items.reserve(items.size());
  for (const auto& item : items) originals.items.push_back(&*item);
  return copy_in(target, source, originals, spread, dx, dy, nullptr);
}

std::expected<doc::Item, EngineError> remove_item_keep_story(doc::Document& document, doc::ItemId id) {
  // 1.
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc) return std::unexpected(EngineError::from(doc::DocError::no_such_item(id)));
  // 2.
  if (loc->path.size() > 1) return std::unexpected(bad("object", "nested items can't be detached"));
  // 3.
  doc::Spread* spread = document.spread_mut(loc->spread);
  if (!spread || loc->top() >= spread->items.size())
    return std::unexpected(EngineError::from(doc::DocError::no_such_item(id)));
  // 4., 5.
  doc::Item item = spread->items[loc->top()].get();
  spread->items.erase(spread->items.begin() + static_cast<std::ptrdiff_t>(loc->top()));
  document.forget_item_index();
  return item;
}

void merge_json(json::Value& target, const json::Value& patch) {
  if (target.is_object() && patch.is_object()) {
    for (const auto& [key, value] : patch.items()) merge_json(target[key], value);
    return;
  }
  target = patch;
}

json::Value values_json(const geom::Affine& xf) {
  const geom::decompose::Decomposition d = geom::decompose::decompose(xf);
  const auto four = [](double v) -> json::Value {
    // Adding 0 turns a negative zero into 0.
    const double r = std::round(v * 10000.0) / 10000.0 + 0.0;
    if (!std::isfinite(r)) return json::Value();
    return r;
  };
  return json::Value{{"rotation", four(d.rotation)},
                     {"scaleX", four(d.scale_x * 100.0)},
                     {"scaleY", four(d.scale_y * 100.0)},
                     {"shear", four(d.shear)}};
}

}  // namespace vt::engine::cmd::object
