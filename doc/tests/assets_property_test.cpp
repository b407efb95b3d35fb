/*
 * Generates random documents in which many places refer to assets, then checks that merging
 * duplicate assets and compacting unused ones leave each reference on the same file. references()
 * lists the ids in the document's own walking order, and file_of() turns an id into the contents
 * behind it, so the state before and after can be compared position by position even where ids
 * changed. The generators draw from few values and leave some ids without an asset, so that twins
 * and dangling references are common.
 */
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/assets.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

// What identifies the placed file an id refers to; none for an id no asset carries.
using FileKey = std::optional<std::tuple<std::string, std::uint32_t, PdfCrop, std::optional<std::string>, Bytes>>;

// The name is left out: assets that differ only in name count as the same file. The bytes are
// compared by content, not by buffer. An id without an asset gives none, so a dangling reference
// has to stay dangling to compare equal.
FileKey file_of(const Document& d, AssetId id) {
  const auto it = d.assets->find(id);
  if (it == d.assets->end()) return std::nullopt;
  const Asset& a = *it->second;
  return std::tuple{a.mime, a.page, a.pdf_crop, a.link, *a.bytes};
}

std::vector<AssetId> references(const Document& d) {
  std::vector<AssetId> refs;
  d.asset_refs([&refs](AssetId id) { refs.push_back(id); });
  return refs;
}

// Few distinct values, most of them the same, so that duplicates are common.
rc::Gen<Asset> arbitrary_asset(std::uint64_t id) {
  return rc::gen::exec([id] {
    Asset a;
    a.id = AssetId{id};
    a.name = *rc::gen::element<std::string>("a.png", "b.png");
    a.mime = *rc::gen::weightedElement<std::string>({{6, "image/png"}, {1, "application/pdf"}});
    const std::string contents = *rc::gen::weightedElement<std::string>({{1, ""}, {4, "one"}, {2, "two"}});
    if (!contents.empty()) a.bytes = base::Shared<Bytes>(Bytes(contents.begin(), contents.end()));
    if (*rc::gen::inRange(0, 3) == 0) a.link = *rc::gen::element<std::string>("x", "y");
    a.page = *rc::gen::weightedElement<std::uint32_t>({{6, 0}, {1, 1}});
    a.pdf_crop = *rc::gen::weightedElement<PdfCrop>({{6, PdfCrop::crop}, {1, PdfCrop::trim}});
    return a;
  });
}

// Ids 1 to 12, some of which hold no asset.
rc::Gen<AssetId> arbitrary_ref() {
  // The upper bound is exclusive. arbitrary_document() creates assets for ids 1 to 10 at most, so
  // 11 and 12 always dangle.
  return rc::gen::map(rc::gen::inRange<std::uint64_t>(1, 13), [](std::uint64_t id) { return AssetId{id}; });
}

Graphic placing(AssetId id) {
  Graphic g;
  g.asset = id;
  return g;
}

// Items referring to ids 1 to 12, with posters and group members.
rc::Gen<Item> arbitrary_item(int depth) {
  return rc::gen::exec([depth] {
    Item item = Item::make(ItemId{1}, LayerId{1}, Shape::rectangle, {});
    // Groups stop at depth 3, where an item is always a graphic; this bounds the recursion.
    // Starting from 0, that allows three groups inside one another.
    if (depth < 3 && *rc::gen::inRange(0, 4) == 0) {
      Content::Group g;
      const int n = *rc::gen::inRange(1, 4);
      for (int i = 0; i < n; ++i) g.items.emplace_back(*arbitrary_item(depth + 1));
      item.shape = Shape::group;
      item.content.kind = std::move(g);
    } else {
      item.content.kind = placing(*arbitrary_ref());
    }
    // Half of the items carry a poster too, a second reference apart from the content. Groups can
    // have one as well.
    if (*rc::gen::arbitrary<bool>()) {
      item.extras.make_mut().media = MediaOptions{};
      item.extras.make_mut().media.make_mut().poster = *arbitrary_ref();
    }
    return item;
  });
}

// Anchored items, and down to two levels of tables whose cells place graphics and hold stories, and
// of footnotes and endnotes.
rc::Gen<Story> arbitrary_story(int depth) {
  return rc::gen::exec([depth] {
    Story s = Story::with_text(StoryId{0}, "text", ParaFormat{});
    const int objects = *rc::gen::inRange(0, 3);
    for (int i = 0; i < objects; ++i) s.insert_object(0, base::Shared<AnchoredObject>(AnchoredObject{*arbitrary_item(1), {}}));
    // Stories at depth 2 hold anchored items only, which ends the recursion through cells and
    // notes.
    if (depth >= 2) return s;
    if (*rc::gen::inRange(0, 3) == 0) {
      Table t = Table::make(1, 1, 2, 0, 0, 100);
      for (std::size_t i = 0; i < t.cells.size(); ++i) {
        Cell& c = t.cells.mut(i);
        // Graphic and text are drawn independently, so a cell can have both, one or neither.
        if (*rc::gen::arbitrary<bool>()) c.graphic = placing(*arbitrary_ref());
        if (*rc::gen::arbitrary<bool>()) c.text = *arbitrary_story(depth + 1);
      }
      s.insert_table(s.len(), std::move(t));
    }
    if (*rc::gen::arbitrary<bool>()) *s.note_mut(*s.insert_note(0, "n", ParaFormat{})) = *arbitrary_story(depth + 1);
    if (*rc::gen::arbitrary<bool>()) *s.endnote_mut(*s.insert_endnote(0, "e", ParaFormat{})) = *arbitrary_story(depth + 1);
    return s;
  });
}

// Draws values directly with *, which RapidCheck allows only while a property or gen::exec is
// running, so this must be called from inside a property.
Document arbitrary_document() {
  Document d;
  const int spreads = *rc::gen::inRange(1, 3);
  for (int s = 0; s < spreads; ++s) {
    Spread spread;
    const int items = *rc::gen::inRange(1, 9);
    for (int i = 0; i < items; ++i) spread.items.emplace_back(*arbitrary_item(0));
    d.spreads.make_mut().emplace_back(std::move(spread));
  }
  for (std::uint64_t id = 1; id <= 10; ++id)
    if (*rc::gen::inRange(0, 4) != 0) d.assets.make_mut().emplace(AssetId{id}, *arbitrary_asset(id));
  const int stories = *rc::gen::inRange(0, 3);
  for (int i = 0; i < stories; ++i) {
    Story story = *arbitrary_story(0);
    story.id = StoryId{static_cast<std::uint64_t>(20 + i)};
    d.stories.make_mut().insert_or_assign(story.id, std::move(story));
  }
  // Lies above the asset ids up to 10 and the story ids 20 and 21.
  d.next_id = 30;
  return d;
}

RC_GTEST_PROP(AssetsProperty, MergingKeepsEveryReferenceOnTheSameFile, ()) {
  Document d = arbitrary_document();
  const Document before = d;
  const std::vector<AssetId> refs_before = references(before);

  const std::size_t removed = d.merge_duplicate_assets();
  RC_ASSERT(removed == before.assets->size() - d.assets->size());

  const std::vector<AssetId> refs_after = references(d);
  RC_ASSERT(refs_after.size() == refs_before.size());
  for (std::size_t i = 0; i < refs_after.size(); ++i) {
    // Merging changes no items, so entry i is the same place in the document in both lists.
    RC_ASSERT(file_of(d, refs_after[i]) == file_of(before, refs_before[i]));
    RC_ASSERT(refs_after[i] <= refs_before[i]);  // folded onto a lower id, or left alone
  }
  // Nothing left is the same file as another, and each removed asset has a kept twin below it.
  for (const auto& [id, a] : *d.assets)
    for (const auto& [other, b] : *d.assets) RC_ASSERT(id == other || !a->same_file(*b));
  for (const auto& [id, a] : *before.assets) {
    if (d.assets->contains(id)) continue;
    // A removed asset must have a surviving twin with a lower id. If none is found, value_or gives
    // id itself, and id < id fails the property.
    RC_ASSERT(d.assets->find_same(*a).value_or(id) < id);
  }
}

RC_GTEST_PROP(AssetsProperty, CompactionKeepsExactlyWhatIsReferenced, ()) {
  Document d = arbitrary_document();
  const Document before = d;
  const std::vector<AssetId> refs_before = references(before);
  d.compact_assets();
  const std::vector<AssetId> refs_after = references(d);
  for (std::size_t i = 0; i < refs_after.size(); ++i)
    RC_ASSERT(file_of(d, refs_after[i]) == file_of(before, refs_before[i]));
  // Shows that nothing unreferenced is kept. The comparison above covers the other half: dropping
  // an asset still in use would turn its file_of() result into none.
  const std::set<AssetId> used(refs_after.begin(), refs_after.end());
  for (const auto& [id, a] : *d.assets) RC_ASSERT(used.contains(id));
}

}  // namespace
}  // namespace vt::doc
