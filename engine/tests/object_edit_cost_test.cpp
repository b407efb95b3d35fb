// Object commands over many selected items cost by the items: changing one must not make every
// later lookup of the same command search what was changed before it (n items, n² work).

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/asset.h"
#include "doc/item.h"
#include "doc/item_index_internal.h"
#include "doc/tests/page_kit.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using layout_kit::Stage;

/// The id index's searches and rebuilds while `command` runs over `n` boxes on one page.
std::size_t index_work(const char* command, const char* params, bool ids_too, std::size_t n) {
  doc::Document d = layout_kit::pages(1);
  std::string ids;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 10.0 + static_cast<double>(k % 40) * 12.0;
    ids += fmt::format("{}{}", ids.empty() ? "" : ",", doc::page_kit::put(d, 0, x, x + 10.0).value);
  }
  Stage stage(std::move(d));
  const doc::ItemId first = stage.doc().spreads->front()->items.front()->id;
  EXPECT_NE(stage.doc().item(first), nullptr);  // builds the index
  const auto before = doc::ItemIndexWriter::work();
  const std::string all = ids_too ? fmt::format("\"ids\": [{}]{}{}", ids, *params ? ", " : "", params) : params;
  const auto ran = stage(fmt::format("{} {{{}}}", command, all));
  EXPECT_TRUE(ran) << command << ": " << (ran ? "" : ran.error());
  const auto after = doc::ItemIndexWriter::work();
  return (after.searches - before.searches) + (after.builds - before.builds);
}

TEST(ObjectEditCost, ManyItemsMakeNoMoreIndexSearchesThanFew) {
  struct Case {
    const char* command;
    const char* params;
    bool ids_too = true;
  };
  // Each takes every item for change in turn, then looks up the next.
  const Case cases[] = {
      {"transform.scale", R"("sx": 2, "sy": 0.5)"},
      {"transform.move", R"("dx": 5, "dy": 3)"},
      {"transform.move", R"("dx": 5, "dy": 3, "content": true)"},
      {"transform.rotate", R"("angle": 30)"},
      {"transform.shear", R"("angle": 10)"},
      {"transform.flip", R"("axis": "horizontal")"},
      {"transform.clear", ""},
      {"transform.set", R"("x": 20)"},
      {"transform.set", R"("rotation": 10)"},
      {"object.fit", R"("mode": "fitProportionally")"},
      {"object.fittingOptions", R"("autoFit": true)"},
      {"object.content", R"("type": "unassigned")"},
      {"object.textFrameOptions", R"("columns": 2)"},
      // Between the 20th and 21st columns of boxes: the boxes of both columns resized.
      {"gap.move", R"("at": [249, 5], "delta": 1)", false},
  };
  for (const Case& c : cases) {
    // Items once handed out for change used to stay marked as changed: past 64 of them every later
    // lookup searched the spread, the quadratic form searched once for nearly every further item.
    const std::size_t few = index_work(c.command, c.params, c.ids_too, 80);
    const std::size_t many = index_work(c.command, c.params, c.ids_too, 320);
    EXPECT_LE(many, few + 2) << c.command << ": " << few << " for 80 items, " << many << " for 320";
  }
}

/// The index entries compared while "transform.move" moves every item of a page of `n` boxes,
/// every tenth a group of two, against those of looking each moved id up once.
std::pair<std::size_t, std::size_t> move_probes(std::size_t n) {
  doc::Document d = layout_kit::pages(1);
  std::vector<doc::ItemId> ids;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 10.0 + static_cast<double>(k % 40) * 12.0;
    if (k % 10 != 9) {
      ids.push_back(doc::page_kit::put(d, 0, x, x + 10.0));
      continue;
    }
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    doc::ItemList members;
    members.emplace_back(doc::page_kit::box(d, x, x + 5.0));
    members.emplace_back(doc::page_kit::box(d, x + 5.0, x + 10.0));
    g.content.kind = doc::Content::Group{std::move(members)};
    ids.push_back(g.id);
    d.spread_mut(0).items.emplace_back(std::move(g));
  }
  d.forget_item_index();
  std::size_t once = 0;
  {
    const doc::Document probe = d;
    const auto before = doc::ItemIndexWriter::work();
    for (const doc::ItemId id : ids) EXPECT_TRUE(probe.find(id));
    once = doc::ItemIndexWriter::work().probes - before.probes;
  }
  Stage stage(std::move(d));
  EXPECT_NE(stage.doc().item(ids.front()), nullptr);  // builds the index
  std::string list;
  for (const doc::ItemId id : ids) list += fmt::format("{}{}", list.empty() ? "" : ",", id.value);
  const auto before = doc::ItemIndexWriter::work();
  const auto ran = stage(fmt::format(R"(transform.move {{"ids": [{}], "dx": 5, "dy": 3}})", list));
  EXPECT_TRUE(ran) << (ran ? "" : ran.error());
  return {doc::ItemIndexWriter::work().probes - before.probes, once};
}

// A move of many items looks each up once: the place found serves the move, the finite check and
// the container test, and a box's ids are not gathered to learn that moving it moved none. Four
// lookups an item made a drag of 2,000 items cost 2.6 to 2.7 times one of 1,000.
TEST(ObjectEditCost, AMoveLooksEachItemUpOnce) {
  for (const std::size_t n : {100u, 800u}) {
    SCOPED_TRACE(n);
    const auto [moved, once] = move_probes(n);
    EXPECT_GT(once, n);
    EXPECT_LE(moved, once + once / 2) << moved << " entries compared, " << once << " for one lookup an item";
  }
}

// One-item commands cost the id index by what they change, not by the page they change: on a page
// of 500 boxes or of 5,000 each writes the same entries, builds and searches nothing, and every box
// is found where it is afterwards, the command settled as the window leaves it.
TEST(ObjectEditCost, OneItemCommandsWriteTheSameIndexEntriesWhateverThePageHolds) {
  struct Case {
    const char* setup;  // run before the counting starts, or empty
    const char* command;
    bool restacks = true;
  };
  const Case cases[] = {
      {"", R"(object.arrange {{"ids": [{0}], "to": "front"}})"},
      {"", R"(object.arrange {{"ids": [{1}], "to": "back"}})"},
      {"", R"(object.arrange {{"ids": [{0}], "to": "forward"}})"},
      {"", R"(object.arrange {{"ids": [{1}], "to": "backward"}})"},
      {"", R"(object.group {{"ids": [{0}, {1}]}})"},
      {R"(object.group {{"ids": [{0}, {1}]}})", R"(object.ungroup {{}})"},
      {"", R"(object.reorder {{"ids": [{0}], "above": {1}}})"},
      {"", R"(object.reorder {{"ids": [{1}, {0}], "index": 0}})"},
      {"", R"(guide.add {{"orientation": "horizontal", "position": 100}})", false},
  };
  for (const auto& [setup, command, restacks] : cases) {
    SCOPED_TRACE(command);
    std::vector<std::size_t> written;
    for (const std::size_t n : {500u, 5'000u}) {
      SCOPED_TRACE(n);
      doc::Document d = layout_kit::pages(1);
      std::vector<doc::ItemId> ids;
      for (std::size_t k = 0; k < n; ++k) ids.push_back(doc::page_kit::put(d, 0, 10.0, 20.0));
      Stage stage(std::move(d));
      if (*setup) {
        ASSERT_TRUE(stage(fmt::format(fmt::runtime(setup), ids[3].value, ids[7].value)));
      }
      ASSERT_NE(stage.doc().item(ids.front()), nullptr);  // builds the index
      const doc::Document was = stage.doc();
      const auto before = doc::ItemIndexWriter::work();
      const auto ran = stage(fmt::format(fmt::runtime(command), ids[3].value, ids[7].value));
      ASSERT_TRUE(ran) << ran.error();
      ASSERT_NE(stage.doc().item(ids[3]), nullptr);
      const auto after = doc::ItemIndexWriter::work();
      EXPECT_EQ(after.builds - before.builds, 0u);
      EXPECT_EQ(after.searches - before.searches, 0u);
      written.push_back(after.entries_written - before.entries_written);
      const doc::Document& now = stage.doc();
      const auto order = [](const doc::Document& x) {
        std::vector<std::uint64_t> out;
        for (const auto& it : x.spreads->front()->items) out.push_back(it->id.value);
        return out;
      };
      EXPECT_EQ(order(now) != order(was), restacks);
      doc::Document fresh = now;
      fresh.forget_item_index();
      for (std::size_t k = 0; k < n; k += 37) ASSERT_EQ(now.find(ids[k]), fresh.find(ids[k])) << k;
      for (const std::size_t k : {3u, 7u}) ASSERT_EQ(now.find(ids[k]), fresh.find(ids[k])) << k;
    }
    EXPECT_EQ(written[0], written[1]);
  }
}

// A paste puts its copies in as one run: the id index takes each new id in once, where one
// insertion at a time rewrote its entries once per doubling of the pasted count, and nothing is
// rebuilt or searched. Half the document's boxes are copied, so the run stays smaller than the
// document's own and is not merged with it.
TEST(ObjectEditCost, APasteWritesEachNewIdIntoTheIndexOnce) {
  for (const std::size_t n : {200u, 1'000u}) {
    SCOPED_TRACE(n);
    doc::Document d = layout_kit::pages(1);
    std::string ids;
    for (std::size_t k = 0; k < 2 * n; ++k) {
      const double x = 10.0 + static_cast<double>(k % 40) * 12.0;
      const doc::ItemId id = doc::page_kit::put(d, 0, x, x + 10.0);
      if (k % 2 == 0) ids += fmt::format("{}{}", ids.empty() ? "" : ",", id.value);
    }
    Stage stage(std::move(d));
    ASSERT_TRUE(stage(fmt::format("selection.set {{\"ids\": [{}]}}", ids)));
    ASSERT_TRUE(stage("edit.copy {}"));
    const auto before = doc::ItemIndexWriter::work();
    ASSERT_TRUE(stage("edit.paste {}"));
    const auto after = doc::ItemIndexWriter::work();
    EXPECT_EQ(after.entries_written - before.entries_written, n);
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.searches - before.searches, 0u);
    EXPECT_EQ(stage.state().selection.items.size(), n);
    EXPECT_EQ(stage.doc().all_items().size(), 3 * n);
  }
}

/// The bytes hashed while `n` graphics of one image are copied and pasted, and the assets the
/// document holds after.
std::pair<std::uint64_t, std::size_t> paste_hashing(std::size_t n) {
  doc::Document d = layout_kit::pages(1);
  doc::Asset image;
  image.id = doc::AssetId{d.alloc()};
  image.name = "photo.png";
  image.mime = "image/png";
  image.bytes = base::Shared<doc::Bytes>(doc::Bytes(4096, 7));
  const doc::AssetId asset = d.add_asset(image);
  std::string ids;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 10.0 + static_cast<double>(k % 40) * 12.0;
    const doc::ItemId id = doc::page_kit::put(d, 0, x, x + 10.0);
    EXPECT_TRUE(d.update_item(id, [&](doc::Item& it) {
      doc::Graphic g;
      g.asset = asset;
      g.size = {10, 10};
      it.content.kind = g;
    }));
    ids += fmt::format("{}{}", ids.empty() ? "" : ",", id.value);
  }
  Stage stage(std::move(d));
  EXPECT_TRUE(stage(fmt::format("selection.set {{\"ids\": [{}]}}", ids)));
  EXPECT_TRUE(stage("edit.copy {}"));
  const auto before = doc::AssetMap::work();
  EXPECT_TRUE(stage("edit.paste {}"));
  const auto after = doc::AssetMap::work();
  EXPECT_EQ(stage.state().selection.items.size(), n);
  return {after.hashed_bytes - before.hashed_bytes, stage.doc().assets->size()};
}

// A paste adopts each distinct asset once: the copies of one image cost a lookup each, not a hash
// of its bytes each.
TEST(ObjectEditCost, APasteHashesEachImageOnce) {
  const auto [few, few_assets] = paste_hashing(10);
  const auto [many, many_assets] = paste_hashing(200);
  EXPECT_GT(few, 0u);
  EXPECT_EQ(many, few);
  // The image met again is the document's own: one asset however many copies.
  EXPECT_EQ(few_assets, 1u);
  EXPECT_EQ(many_assets, 1u);
}

}  // namespace
}  // namespace vt::engine
