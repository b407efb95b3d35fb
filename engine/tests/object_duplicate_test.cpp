/*
 * Checks copying items within and between documents, detaching an item from its story, and two
 * JSON helpers. The copy tests build a document by hand, pass a frozen copy of it as the source
 * and the live one as the target, then compare ids, stories, transforms and assets. Fixture
 * supplies the hardest case, a frame whose text anchors items at several depths, next to a moved
 * group. Frames and stories refer to each other, so the document's own `check()` is run after
 * copying to show that both directions still agree. The merge helper is compared with the external
 * `jq` program, which has to be installed.
 */
#include "base/json.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/anchored.h"
#include "doc/anchored_items.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace object = cmd::object;

constexpr doc::SpreadRef k_spread0 = doc::SpreadRef::doc_spread(0);

doc::Item anchored_box(doc::Document& d) {
  doc::Item it = doc::page_kit::box(d, 0, 5);
  return it;
}

// Sets only the link from the frame to its story. The caller has to list the frame's id in the
// story's `frames` too, or the two sides disagree.
doc::Item text_frame(doc::Document& d, doc::StoryId story) {
  doc::Item it = doc::page_kit::box(d, 0, 50);
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

// Inserts at the end of the story, so repeated calls keep their order after the text already
// there.
void anchor(doc::Story& s, doc::Item item) {
  s.insert_object(s.len(), base::Shared<doc::AnchoredObject>(doc::AnchoredObject{std::move(item), {}}));
}

/// Frame `main` on spread 0 flows story `text`, which anchors a box and text frame `inner` (flowing
/// story `inner_text`) in its text, a box in a footnote and a box in a table cell. Group `group`
/// moved by (100, 50) holds member `member` at (0..10, 0..10) moved by (5, 5).
struct Fixture {
  doc::Document d;
  // Ids are kept rather than pointers, because the items are moved into stories and spreads while
  // the fixture is built, and the document is then copied.
  doc::ItemId main, inner, group, member;
  doc::StoryId text, inner_text;
};

// Works from the inside out: each story is filled before it is moved into the document, and each
// item's id is noted before the item is moved away.
Fixture fixture() {
  Fixture f;
  doc::Document& d = f.d;
  d = kit::document("Copies", 1);
  // Both story ids are drawn first, as a text frame needs the id of its story before that story is
  // in the document.
  f.text = doc::StoryId{d.alloc()};
  f.inner_text = doc::StoryId{d.alloc()};
  doc::Story inner_story = doc::Story::with_text(f.inner_text, "inner", doc::ParaFormat{});
  doc::Item inner = text_frame(d, f.inner_text);
  f.inner = inner.id;
  inner_story.frames = {inner.id};
  doc::Story story = doc::Story::with_text(f.text, "main", doc::ParaFormat{});
  anchor(story, anchored_box(d));
  anchor(story, std::move(inner));
  {
    // The note is created empty and its whole content then replaced, so that the box can be
    // anchored in the note's text and not in the story around it.
    const auto note = story.insert_note(story.len(), "", doc::ParaFormat{});
    VT_CHECK(note.has_value(), "the fixture's footnote");
    // Stories of notes and table cells live inside their parent story and not in `d.stories`, so
    // they carry id 0 instead of one drawn from the document.
    doc::Story note_text = doc::Story::with_text(doc::StoryId{0}, "note", doc::ParaFormat{});
    anchor(note_text, anchored_box(d));
    *story.note_mut(*note) = std::move(note_text);
  }
  {
    doc::Table table = doc::Table::make(d.alloc(), 1, 1, 0, 0, 100.0);
    doc::Story cell = doc::Story::with_text(doc::StoryId{0}, "cell", doc::ParaFormat{});
    anchor(cell, anchored_box(d));
    table.cell_mut(0, 0)->text = std::move(cell);
    story.insert_table(story.len(), std::move(table));
  }
  doc::Item main = text_frame(d, f.text);
  f.main = main.id;
  story.frames = {main.id};
  d.stories.make_mut().emplace(f.text, std::move(story));
  d.stories.make_mut().emplace(f.inner_text, std::move(inner_story));
  d.spread_mut(0).items.emplace_back(std::move(main));

  doc::Item member = doc::page_kit::box(d, 0, 10);
  member.xf = geom::Affine::translate({5.0, 5.0});
  f.member = member.id;
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  // The member is held by the group alone and isn't in the spread's own list. Its transform is
  // relative to the group: (5, 5) inside (100, 50) puts it at (105, 55) on the spread.
  group.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(member))}};
  group.xf = geom::Affine::translate({100.0, 50.0});
  f.group = group.id;
  d.spread_mut(0).items.emplace_back(std::move(group));
  // The items were put straight into the spread's list, so a lookup index built earlier wouldn't
  // know them. It is dropped before anyone asks for an item by id.
  d.forget_item_index();
  return f;
}

/// Every item id placed or anchored anywhere, repeats kept.
std::vector<std::uint64_t> every_id(const doc::Document& d) {
  std::vector<std::uint64_t> out;
  for (const doc::Item* item : d.placed_items()) out.push_back(item->id.value);
  return out;
}

// Looks among the placed items first and then among the anchored ones, so it serves for `main` as
// well as for `inner`. The frame must exist and hold text.
doc::StoryId story_of(const doc::Document& d, doc::ItemId frame) {
  const doc::Item* item = d.item(frame);
  if (!item) item = doc::anchored_item(d, frame);
  VT_CHECK(item && item->text_frame(), "a text frame");
  return item->text_frame()->story;
}

/// The id of the text frame anchored in the story's own text.
doc::ItemId anchored_frame(const doc::Document& d, doc::StoryId story) {
  // Boxes are passed over, and so is whatever is anchored in notes or cells. Without a text frame
  // the result is a default id.
  for (const auto& object : d.story(story)->objects)
    if (object->item.is_text_frame()) return object->item.id;
  return {};
}

TEST(Duplicate, AnchoredItemsInTextCellsAndNotesTakeFreshIds) {
  Fixture f = fixture();
  ASSERT_TRUE(f.d.check()) << f.d.check().error().message();
  const std::size_t before = every_id(f.d).size();
  std::vector<doc::ItemId> copies;
  // The snapshot is taken anew in each round, so the second copy is made from a document that
  // already holds the first. Ids drawn twice would show up there.
  for (int round = 0; round < 2; ++round) {
    const doc::Document snapshot = f.d;
    auto made = object::duplicate_from(f.d, snapshot, std::vector{f.main}, k_spread0, 10.0, 0.0);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->size(), 1u);
    copies.push_back(made->front());
    auto checked = f.d.check();
    ASSERT_TRUE(checked) << checked.error().message();
  }
  const std::vector<std::uint64_t> ids = every_id(f.d);
  // The four anchored items are the box and `inner` in the text, the box in the footnote and the
  // box in the table cell.
  EXPECT_EQ(ids.size(), before + 2 * 5);  // the frame and its four anchored items, twice
  // A set drops repeats, so equal sizes mean that no id occurs twice.
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size());

  // Each copy has its own story, and its anchored text frame its own story too.
  const doc::StoryId copy_story = story_of(f.d, copies[0]);
  EXPECT_NE(copy_story, f.text);
  EXPECT_NE(copy_story, story_of(f.d, copies[1]));
  const doc::ItemId copy_inner = anchored_frame(f.d, copy_story);
  ASSERT_NE(copy_inner, f.inner);
  const doc::StoryId copy_inner_story = story_of(f.d, copy_inner);
  EXPECT_NE(copy_inner_story, f.inner_text);
  // The copied story has to name the copied frame. Had its list been copied as it was, it would
  // still point at `f.inner`.
  EXPECT_EQ(f.d.story(copy_inner_story)->frames, std::vector{copy_inner});
  EXPECT_EQ(f.d.story(f.inner_text)->frames, std::vector{f.inner});
  EXPECT_EQ(f.d.story(copy_inner_story)->text(), "inner");

  // Editing the copies leaves the sources.
  ASSERT_TRUE(f.d.set_story_text(copy_inner_story, "changed"));
  ASSERT_TRUE(f.d.set_story_text(story_of(f.d, copies[1]), "other"));
  EXPECT_EQ(f.d.story(f.inner_text)->text(), "inner");
  EXPECT_NE(f.d.story(f.text)->text(), "other");
  ASSERT_TRUE(f.d.check());

  // The stored form reads back as it was written: no id had to be given anew.
  auto text = doc::write_document(f.d);
  ASSERT_TRUE(text) << text.error().message();
  auto read = doc::read_document_text(*text);
  ASSERT_TRUE(read) << read.error().message();
  // Compares the ids in order, so an item that was renumbered or moved in the list on reading
  // would fail here too.
  EXPECT_EQ(every_id(*read), every_id(f.d));
  EXPECT_EQ(story_of(*read, copy_inner), copy_inner_story);
}

TEST(Duplicate, PlacesOffsetsLayersAndMissingIds) {
  Fixture f = fixture();
  const doc::Document source = f.d;
  // Id 999 belongs to no item and is passed over without an error, which leaves two copies for
  // three ids.
  auto made = object::duplicate_from(f.d, source, std::vector{f.member, doc::ItemId{999}, f.group}, k_spread0, 10.0, -5.0);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->size(), 2u);
  // The member lands where it stood on the spread, then moves by the offset.
  EXPECT_EQ(f.d.item((*made)[0])->xf, geom::Affine::translate({115.0, 50.0}));
  EXPECT_EQ(f.d.item((*made)[1])->xf, geom::Affine::translate({110.0, 45.0}));
  // Only the group's own transform takes the offset. Moving its children as well would shift them
  // twice.
  EXPECT_EQ(f.d.item((*made)[1])->children()[0]->xf, geom::Affine::translate({5.0, 5.0}));
  // Copies go on top in the order given.
  const doc::ItemList& items = (*f.d.spreads)[0]->items;
  EXPECT_EQ(items[items.size() - 2]->id, (*made)[0]);
  EXPECT_EQ(items.back()->id, (*made)[1]);
  EXPECT_TRUE(f.d.check());
  // Given after a top-level item, the member still takes its group's transform and the item before
  // it takes none.
  {
    Fixture g = fixture();
    const doc::Document from = g.d;
    auto after = object::duplicate_from(g.d, from, std::vector{g.group, g.member}, k_spread0, 0.0, 0.0);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 2u);
    EXPECT_EQ(g.d.item((*after)[0])->xf, geom::Affine::translate({100.0, 50.0}));
    EXPECT_EQ(g.d.item((*after)[1])->xf, geom::Affine::translate({105.0, 55.0}));
  }

  // A copy whose layer the target lacks lands on its first layer.
  doc::Document other = kit::document("Other");
  auto moved = object::duplicate_from(other, source, std::vector{f.group}, k_spread0, 0.0, 0.0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(other.item(moved->front())->layer, other.default_layer());

  // Unlike a missing item, a missing spread fails the whole call.
  auto nowhere = object::duplicate_from(f.d, source, std::vector{f.group}, doc::SpreadRef::doc_spread(7), 0.0, 0.0);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().text(), "no spread Doc(7)");
}

// The last and the first of three linked frames are copied, in that order. They share one new
// story, whose `frames` follow the order of the request and not that of the source thread; the
// text is copied whole although the middle frame stays behind.
TEST(Duplicate, FramesOfOneThreadShareOneStoryInCopyOrder) {
  doc::Document d = kit::document("Thread");
  const doc::StoryId story_id{d.alloc()};
  doc::Story story = doc::Story::with_text(story_id, "flowing text", doc::ParaFormat{});
  std::vector<doc::ItemId> frames;
  for (int k = 0; k < 3; ++k) {
    doc::Item frame = text_frame(d, story_id);
    frames.push_back(frame.id);
    d.spread_mut(0).items.emplace_back(std::move(frame));
  }
  story.frames = frames;
  d.stories.make_mut().emplace(story_id, std::move(story));
  d.forget_item_index();
  const doc::Document source = d;
  const std::uint64_t next = d.next_id;
  auto made = object::duplicate_from(d, source, std::vector{frames[2], frames[0]}, k_spread0, 0.0, 0.0);
  ASSERT_TRUE(made);
  // The first frame and the new story take consecutive ids, the frame's first.
  EXPECT_EQ((*made)[0].value, next + 1);
  const doc::StoryId copy{next + 2};
  EXPECT_EQ(d.story(copy)->frames, *made);
  EXPECT_EQ(d.story(copy)->text(), "flowing text");
  EXPECT_EQ(d.story(story_id)->frames, frames);
  EXPECT_TRUE(d.check());
}

TEST(Duplicate, PlacedGraphicsShareTheirAssetWithinADocumentAndCopyItOnceIntoAnother) {
  doc::Document d = kit::document("Graphic");
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "photo.png";
  asset.mime = "image/png";
  asset.bytes = base::Shared<doc::Bytes>(doc::Bytes{1, 2, 3});
  // The graphic has to refer to the id that `add_asset` returns, which is the one the document
  // files the asset under.
  const doc::AssetId stored = d.add_asset(asset);
  doc::Item picture = doc::page_kit::box(d, 0, 10);
  doc::Graphic graphic;
  graphic.asset = stored;
  picture.content.kind = std::move(graphic);
  const doc::ItemId id = picture.id;
  d.spread_mut(0).items.emplace_back(std::move(picture));
  d.forget_item_index();
  const auto asset_of = [](const doc::Document& in, doc::ItemId item) { return in.item(item)->graphic()->asset; };

  const doc::Document source = d;
  auto within = object::duplicate_from(d, source, std::vector{id}, k_spread0, 0.0, 0.0);
  ASSERT_TRUE(within);
  EXPECT_EQ(asset_of(d, within->front()), stored);
  // Both pictures refer to the one stored asset, so its bytes aren't kept twice.
  EXPECT_EQ(d.assets->size(), 1u);

  doc::Document other = kit::document("Other");
  auto first = object::duplicate_from(other, source, std::vector{id}, k_spread0, 0.0, 0.0);
  auto second = object::duplicate_from(other, source, std::vector{id}, k_spread0, 0.0, 0.0);
  ASSERT_TRUE(first && second);
  // The second copy into the same target finds the asset brought by the first and uses it again.
  // The two copies are compared with each other and not with `stored`, as the id in the target
  // document isn't part of the promise.
  EXPECT_EQ(other.assets->size(), 1u);
  EXPECT_EQ(asset_of(other, first->front()), asset_of(other, second->front()));
  EXPECT_TRUE(other.check());
}

TEST(RemoveKeepStory, DetachesTopLevelItemsOnly) {
  Fixture f = fixture();
  auto taken = object::remove_item_keep_story(f.d, f.main);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, f.main);
  EXPECT_EQ(f.d.find(f.main), std::nullopt);
  // The story goes on listing the detached frame. Until the caller places the item again or mends
  // the list, the story names a frame that `find` doesn't return.
  EXPECT_EQ(f.d.story(f.text)->frames, std::vector{f.main});
  auto nested = object::remove_item_keep_story(f.d, f.member);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().text(), "invalid parameters for `object`: nested items can't be detached");
  auto missing = object::remove_item_keep_story(f.d, doc::ItemId{999});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "no such item i999");
}

TEST(ValuesJson, PercentAndDegreesToFourPlaces) {
  EXPECT_EQ(base::json::dump(object::values_json(geom::Affine{}), base::json::Style::compact),
            R"({"rotation":0.0,"scaleX":100.0,"scaleY":100.0,"shear":0.0})");
  // One third is 33.33333... percent. The exact comparison holds only because the value itself is
  // rounded to four places, not just its printed form.
  EXPECT_EQ(object::values_json(geom::Affine::scale_non_uniform(1.0 / 3.0, 1.0))["scaleX"], 33.3333);
}

// [SECTION] merge_json against jq's `*`

Value random_object(std::mt19937_64& rng, int depth) {
  static const char* keys[] = {"a", "b", "c", "dropShadow", "opacity"};
  Value o = Value::object();
  for (std::uint64_t n = rng() % 4; n > 0; --n) {
    const char* key = keys[rng() % 5];
    switch (rng() % (depth > 2 ? 4 : 6)) {
      case 0: o[key] = static_cast<std::int64_t>(rng() % 1000); break;
      case 1: o[key] = nullptr; break;
      case 2: o[key] = std::string(keys[rng() % 5]); break;
      case 3: o[key] = Value::array({static_cast<std::int64_t>(rng() % 3)}); break;
      default: o[key] = random_object(rng, depth + 1); break;
    }
  }
  return o;
}

// `-c` prints each merged pair on a line of its own, which the caller relies on to split the
// output. Error output is joined in, so a failing or absent `jq` shows up in the test's message.
std::string jq_output(const std::filesystem::path& input) {
  return kit::command_output("jq -c '.[] | .[0] * .[1]' '" + input.string() + "' 2>&1");
}

TEST(MergeJson, AgreesWithJqOnObjects) {
  // The fixed seed gives the same 300 pairs on each run, so a failure can be repeated.
  std::mt19937_64 rng(20261219);
  Value pairs = Value::array();
  std::vector<Value> ours;
  for (int k = 0; k < 300; ++k) {
    Value target = random_object(rng, 0);
    const Value patch = random_object(rng, 0);
    // The pair has to be stored before the merge, which changes `target` in place; otherwise `jq`
    // would be given our result as its input.
    pairs.push_back(Value::array({target, patch}));
    object::merge_json(target, patch);
    ours.push_back(std::move(target));
  }
  // The process id keeps test runs at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt_merge_jq_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before `jq` opens it.
  std::ofstream(dir / "pairs.json") << base::json::dump(pairs, base::json::Style::compact);
  const std::string out = jq_output(dir / "pairs.json");
  // Removed before the checks, as a fatal one returns from the test at once and would leave the
  // directory behind.
  std::filesystem::remove_all(dir);
  std::vector<Value> theirs;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    auto v = base::json::parse(out.substr(at, end - at));
    ASSERT_TRUE(v) << out.substr(0, 300);
    theirs.push_back(std::move(*v));
  }
  // Fatal, because the loop below uses the same index for both lists.
  ASSERT_EQ(theirs.size(), ours.size()) << out.substr(0, 300);
  for (std::size_t k = 0; k < ours.size(); ++k) EXPECT_EQ(ours[k], theirs[k]) << pairs[k].dump();
  // Arrays are replaced whole, and a patch over a value that is no object replaces it.
  Value target = Value::array({1, 2});
  // These cases are written out by hand, since `jq` gives an error for `*` on two arrays or on a
  // number and an object.
  object::merge_json(target, Value::array({1}));
  EXPECT_EQ(target, Value::array({1}));
  target = 5;
  object::merge_json(target, Value{{"a", 1}});
  EXPECT_EQ(target, (Value{{"a", 1}}));
}

}  // namespace
}  // namespace vt::engine
