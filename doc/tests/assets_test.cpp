/*
 * Exercises how a document stores the files placed in it: their JSON records, the rules for
 * calling two assets one file, and the adding, adopting, merging, compacting and remapping of
 * assets. The helpers build small documents from graphics, groups and stories. A test then takes a
 * copy of the document, changes the original and compares the two. Documents are copy-on-write, so
 * same_object against the earlier copy shows what an operation left shared, while plain equality
 * shows only the contents. Depth is the other recurring theme: when a walk meets nesting beyond
 * its limit, the document must keep its assets, because an unseen reference could name one of
 * them.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/assets.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "doc/story_assets.h"
#include "doc/table_grid.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Builds a new buffer on each call, so two assets with equal contents start out with separate
// buffers. A later same_object on their bytes can therefore hold only if the document code made
// them share.
base::Shared<Bytes> bytes_of(std::string_view text) { return base::Shared<Bytes>(Bytes(text.begin(), text.end())); }

// Empty contents leave bytes unset instead of attaching an empty buffer, which is how the tests
// get an asset whose file has not been loaded. Assets that don't pass a name share "a.png", so a
// test about names has to give its own.
Asset png(std::uint64_t id, std::string_view contents, std::string name = "a.png") {
  Asset a;
  a.id = AssetId{id};
  a.name = std::move(name);
  a.mime = "image/png";
  if (!contents.empty()) a.bytes = bytes_of(contents);
  return a;
}

// The fixed 100 by 50 size matters to the poster test, which works out where the corner of this
// area lands.
Item graphic_item(std::uint64_t id, std::uint64_t asset) {
  Item i = Item::make(ItemId{id}, LayerId{1}, Shape::rectangle, {});
  Graphic g;
  g.asset = AssetId{asset};
  g.size = {100, 50};
  i.content.kind = g;
  return i;
}

// The members are moved into the group, and a caller that wants to compare a member later must
// keep its own shared handle.
Item group_of(std::uint64_t id, ItemList members) {
  Item i = Item::make(ItemId{id}, LayerId{1}, Shape::group, {});
  i.content.kind = Content::Group{std::move(members)};
  return i;
}

// An item `levels` group levels below the top-level item, placing `asset`.
Item nested(std::size_t levels, std::uint64_t asset) {
  // Wraps from the inside out: zero levels returns the bare graphic, and nested(2, 5) returns
  // group 2001 holding group 2000 holding item 1000, which places asset 5.
  Item inner = graphic_item(1000, asset);
  for (std::size_t l = 0; l < levels; ++l) inner = group_of(2000 + l, {base::Shared<Item>(inner)});
  return inner;
}

// Fills in spreads only. Assets, stories and next_id stay at their defaults, so a test that writes
// the document or checks ids sets the counter itself.
Document with_spreads(std::vector<ItemList> spreads) {
  Document d;
  for (auto& items : spreads) {
    Spread s;
    s.items = std::move(items);
    d.spreads.make_mut().emplace_back(std::move(s));
  }
  return d;
}

// The item at this position must hold a graphic directly, since the result is dereferenced without
// a check. Going through a group needs children() first, as the merge test does.
const Graphic& graphic_at(const Document& d, std::size_t spread, std::size_t item) {
  return *(*d.spreads)[spread]->items[item]->graphic();
}

// [SECTION] The record

TEST(AssetJson, StoresEightKeysLeavingOutDefaultsAndNeverTheBytes) {
  // The record has bytes here, yet the text shows no trace of them: a reader gets the description
  // and the bytes arrive separately.
  Asset a = png(7, "\x89PNG");
  EXPECT_EQ(compact(a), R"({"id":7,"name":"a.png","mime":"image/png"})");
  a.link = "Links/a.png";
  a.pixels = std::array<std::uint32_t, 2>{640, 480};
  a.page = 1;
  a.pdf_crop = PdfCrop::content_visible;
  a.pdf_box = AssetBox{0, 0, 0.5, 1};
  const std::string text = compact(a);
  EXPECT_EQ(text, R"({"id":7,"name":"a.png","mime":"image/png","link":"Links/a.png","pixels":[640,480],"page":1,)"
                  R"("pdfCrop":"contentVisible","pdfBox":[0.0,0.0,0.5,1.0]})");
  auto back = read<Asset>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_FALSE(back->has_bytes());
  // The record read back has no bytes, so they are cleared here before comparing. The remaining
  // fields must then match exactly.
  a.bytes = {};
  EXPECT_EQ(*back, a);

  // An explicit null reads the same as an absent key for the optional fields, and a missing
  // pdfCrop falls back to crop, the value that is left out on writing.
  auto nulls = read<Asset>(R"({"id":1,"name":"n","mime":"m","link":null,"pixels":null,"pdfBox":null})");
  ASSERT_TRUE(nulls) << nulls.error().message;
  EXPECT_FALSE(nulls->link || nulls->pixels || nulls->pdf_box);
  EXPECT_EQ(nulls->pdf_crop, PdfCrop::crop);
}

// The messages are compared in full, so a change of wording or of the variant order breaks this
// test. Variant names are case-sensitive: `Trim` is refused although `trim` exists.
TEST(AssetJson, RefusalsNameWhatIsWrong) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"name":"n","mime":"m"})", "missing field `id`"},
      {R"({"id":1,"mime":"m"})", "missing field `name`"},
      {R"({"id":1,"name":"n"})", "missing field `mime`"},
      {R"({"id":1,"name":"n","mime":"m","pdfCrop":"Trim"})",
       "unknown variant `Trim`, expected one of `crop`, `art`, `trim`, `bleed`, `media`, `contentVisible`, `contentAll`"},
      {R"({"id":1,"name":"n","mime":"m","pixels":[1,2,3]})", "invalid length 3, expected an array of length 2"},
      {R"({"id":1,"name":"n","mime":"m","page":-1})", "invalid value: integer `-1`, expected u32"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = read<Asset>(text);
    // ASSERT rather than EXPECT, because reading error() from a successful result on the next line
    // would not be valid.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(Asset, Queries) {
  Asset pdf;
  pdf.mime = "application/pdf";
  // The unit box is accepted for a PDF, while the same box on a PNG a few lines down gives
  // nothing, so the answer depends on the mime type as well as on the numbers. A width of 0.00005,
  // a height of 1001 and a NaN edge are each rejected.
  EXPECT_EQ(pdf.shown({0, 0, 1, 1}), (AssetBox{0, 0, 1, 1}));
  EXPECT_EQ(pdf.shown({0, 0, 0.00005, 1}), std::nullopt);
  EXPECT_EQ(pdf.shown({0, 0, 1, 1001}), std::nullopt);
  EXPECT_EQ(pdf.shown({0, 0, 1, std::nan("")}), std::nullopt);
  EXPECT_EQ(png(1, "").shown({0, 0, 1, 1}), std::nullopt);
  EXPECT_EQ(pdf.shown_box(), std::nullopt);

  // A content box is pending only while the crop is one of the content kinds and no box is known.
  // Trim never waits for one, and setting pdf_box ends the wait for content_all.
  EXPECT_FALSE(pdf.content_box_pending());
  pdf.pdf_crop = PdfCrop::trim;
  EXPECT_FALSE(pdf.content_box_pending());
  pdf.pdf_crop = PdfCrop::content_all;
  EXPECT_TRUE(pdf.content_box_pending());
  pdf.pdf_box = AssetBox{0.1, 0.1, 0.9, 0.9};
  EXPECT_FALSE(pdf.content_box_pending());
  EXPECT_EQ(pdf.shown_box(), pdf.pdf_box);

  for (std::string_view mime : {"image/jpeg", "image/webp", "image/tiff", "image/png", "image/gif", "image/bmp",
                                "image/vnd.adobe.photoshop"}) {
    Asset a;
    a.mime = mime;
    EXPECT_TRUE(a.is_raster()) << mime;
  }
  // The mime type is compared exactly, so "image/PNG" does not count as raster even though
  // "image/png" does. SVG is an image type but not a raster one.
  for (std::string_view mime : {"image/svg+xml", "application/pdf", "image/PNG", ""}) {
    Asset a;
    a.mime = mime;
    EXPECT_FALSE(a.is_raster()) << mime;
  }
}

// Identity rests on the bytes, link, page and crop. The id, name and pixel size are left out,
// because the same file can be placed twice under different names or measured at different times.
TEST(Asset, SameFileComparesWhatIdentifiesThePlacedFile) {
  const Asset base = png(1, "abc", "one.png");
  struct Case {
    const char* what;
    Asset other;
    bool same;
  };
  Asset renamed = png(2, "abc", "two.png");
  renamed.pixels = std::array<std::uint32_t, 2>{3, 4};
  Asset other_page = png(2, "abc");
  other_page.page = 1;
  Asset other_crop = png(2, "abc");
  other_crop.pdf_crop = PdfCrop::bleed;
  // The bytes still equal those of the base asset, so the link alone makes this a different file.
  Asset linked = png(2, "abc");
  linked.link = "a.png";
  const Case cases[] = {{"name and pixel size differ", renamed, true},
                        {"other bytes", png(2, "abd"), false},
                        {"other page", other_page, false},
                        {"other crop", other_crop, false},
                        {"one has a link", linked, false},
                        {"one has no bytes", png(2, ""), false}};
  // Each pair is compared both ways round, since merging must not depend on which asset is met
  // first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(base.same_file(c.other), c.same);
    EXPECT_EQ(c.other.same_file(base), c.same);
  }

  Asset bare_a = png(1, ""), bare_b = png(2, "");
  EXPECT_FALSE(bare_a.same_file(bare_b));  // nothing says they are one file
  // Without bytes an equal link is enough to identify the file, and a different link separates the
  // two again.
  bare_a.link = bare_b.link = "shared/x.png";
  EXPECT_TRUE(bare_a.same_file(bare_b));
  bare_b.link = "shared/y.png";
  EXPECT_FALSE(bare_a.same_file(bare_b));
}

// [SECTION] Adding and adopting

TEST(Assets, AddingTheSameFileReturnsTheExistingIdAndEqualBytesShareOneBuffer) {
  Document d;
  // alloc() steps the counter and returns the new value, so this asset gets 1. The second call
  // below draws 2, which goes unused because the file is already present, and the third draws 3.
  const AssetId first = d.add_asset(png(d.alloc(), "pixels", "one.png"));
  const auto before = d.assets;
  EXPECT_EQ(d.add_asset(png(d.alloc(), "pixels", "other name.png")), first);
  // Compares the whole map by value, so the repeated add may neither insert an entry nor rename
  // the existing one to "other name.png".
  EXPECT_EQ(*d.assets, *before);

  // Page 1 of the same bytes is a separate asset with its own id, but it must end up on the first
  // asset's buffer, so placing many pages of one large file does not multiply its memory.
  Asset page_two = png(d.alloc(), "pixels");
  page_two.page = 1;
  const AssetId second = d.add_asset(page_two);
  EXPECT_EQ(second, AssetId{3});
  ASSERT_EQ(d.assets->size(), 2u);
  EXPECT_TRUE(d.assets->at(second)->bytes.same_object(d.assets->at(first)->bytes));
}

TEST(Assets, AReusedIdNeverReplacesAnotherFile) {
  Document d;
  // The counter already stands at 4, so the first asset's id is in use properly. The second asset
  // arrives with the same id and other bytes, and is given 5 from the counter instead of
  // overwriting the first.
  d.next_id = 4;
  d.add_asset(png(4, "first"));
  const AssetId second = d.add_asset(png(4, "second"));
  EXPECT_EQ(second, AssetId{5});
  EXPECT_EQ(*d.assets->at(AssetId{4})->bytes, (Bytes{'f', 'i', 'r', 's', 't'}));
  // The id inside the stored asset has to be rewritten along with its map key, or the two would
  // disagree.
  EXPECT_EQ(d.assets->at(second)->id, second);
  EXPECT_EQ(d.add_asset(png(4, "first")), AssetId{4});  // the same file again: no new id
  EXPECT_EQ(d.next_id, 5u);

  AssetMap map;
  map.insert(png(1, "a"));
  // The map on its own has no counter to draw a fresh id from, so insert throws when the id
  // belongs to another file, and the entry already there stays as it was.
  EXPECT_THROW(map.insert(png(1, "b")), base::Fault);
  EXPECT_EQ(*map.at(AssetId{1})->bytes, (Bytes{'a'}));
}

TEST(Assets, AdoptingSharesTheBytesAndDrawsANewId) {
  Document from;
  // With the counter at 40 the first alloc() returns 41, the id looked up in the source document
  // below. The target starts at 5, so the adopted copy becomes 6: ids belong to one document and
  // cannot be carried over.
  from.next_id = 40;
  from.add_asset(png(from.alloc(), "pixels"));
  Document to;
  to.next_id = 5;
  const auto adopted = to.adopt_asset(from, AssetId{41});
  ASSERT_EQ(adopted, AssetId{6});
  EXPECT_TRUE(to.assets->at(*adopted)->bytes.same_object(from.assets->at(AssetId{41})->bytes));
  EXPECT_EQ(to.adopt_asset(from, AssetId{41}), adopted);  // already here: no second copy
  EXPECT_EQ(to.next_id, 6u);
  // An id the source does not have yields no value rather than a fault.
  EXPECT_EQ(to.adopt_asset(from, AssetId{99}), std::nullopt);
}

TEST(Assets, AttachingBytesUnsharesOnlyThatAsset) {
  Document d;
  d.add_asset(png(1, ""));
  // Neither asset has bytes or a link, so add_asset cannot take them for one file and both are
  // kept.
  d.add_asset(png(2, "", "b.png"));
  d.next_id = 2;
  const Document earlier = d;
  EXPECT_TRUE(d.attach_asset_bytes(AssetId{2}, bytes_of("data")));
  // Attaching to an unknown id reports false and does not create an asset.
  EXPECT_FALSE(d.attach_asset_bytes(AssetId{3}, bytes_of("data")));
  EXPECT_TRUE(d.assets->at(AssetId{2})->has_bytes());
  // The earlier copy must not gain the bytes, which means asset 2 was copied before the change,
  // while asset 1 is still one object in both documents.
  EXPECT_FALSE(earlier.assets->at(AssetId{2})->has_bytes());
  EXPECT_TRUE(d.assets->at(AssetId{1}).same_object(earlier.assets->at(AssetId{1})));
}

// [SECTION] Merging, compaction and remapping

TEST(Assets, DuplicatesCollapseOntoTheLowestIdWithEveryReference) {
  // Together the items cover the places a reference can sit: a direct graphic, a graphic inside a
  // group, a video's poster and an item on a parent spread.
  Item video = graphic_item(20, 4);
  video.extras.make_mut().media = MediaOptions{};
  video.extras.make_mut().media.make_mut().poster = AssetId{9};
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 5))},
                             {base::Shared<Item>(group_of(11, {base::Shared<Item>(video)}))},
                             {base::Shared<Item>(graphic_item(12, 4))}});
  Spread parent;
  parent.items = {base::Shared<Item>(graphic_item(13, 9))};
  d.parents.make_mut().push_back(parent);
  // The entries go straight into the map because add_asset would return the existing id for equal
  // bytes, and no duplicates would exist to merge.
  for (std::uint64_t id : {3, 5, 9}) d.assets.make_mut().emplace(AssetId{id}, png(id, "same"));
  d.assets.make_mut().emplace(AssetId{4}, png(4, "different"));
  d.next_id = 20;
  const Document earlier = d;

  // Assets 3, 5 and 9 share contents, so 5 and 9 fold onto 3 and the count is 2. Asset 4 has other
  // contents and keeps its id.
  EXPECT_EQ(d.merge_duplicate_assets(), 2u);
  std::vector<AssetId> left;
  for (const auto& [id, a] : *d.assets) left.push_back(id);
  EXPECT_EQ(left, (std::vector<AssetId>{AssetId{3}, AssetId{4}}));
  EXPECT_EQ(graphic_at(d, 0, 0).asset, AssetId{3});
  const Item& member = *(*d.spreads)[1]->items[0]->children()[0];
  // The video's own asset 4 stays while its poster moves from 9 to 3, so the two references of one
  // item are mapped independently.
  EXPECT_EQ(member.graphic()->asset, AssetId{4});
  EXPECT_EQ(member.extras->media->poster, AssetId{3});
  EXPECT_EQ((*d.parents)[0]->items[0]->graphic()->asset, AssetId{3});
  // What used no mapped id stays shared; the earlier version is untouched.
  EXPECT_TRUE((*d.spreads)[2].same_object((*earlier.spreads)[2]));
  EXPECT_EQ(graphic_at(earlier, 0, 0).asset, AssetId{5});
  EXPECT_EQ(earlier.assets->size(), 4u);

  // A second run finds nothing left to merge, so merging may be repeated at no cost to the
  // document.
  EXPECT_EQ(d.merge_duplicate_assets(), 0u);
}

TEST(Assets, AssetsWithoutBytesMergeOnlyThroughALink) {
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 2))}});
  Asset a = png(1, ""), b = png(2, ""), c = png(3, ""), e = png(4, "");
  // Assets 3 and 4 have the same link and become one. Assets 1 and 2 have neither bytes nor link,
  // and their equal names do not count as evidence, so both survive.
  c.link = e.link = "Links/x.png";
  for (const Asset& x : {a, b, c, e}) d.assets.make_mut().emplace(x.id, x);
  EXPECT_EQ(d.merge_duplicate_assets(), 1u);
  EXPECT_FALSE(d.assets->contains(AssetId{4}));
  EXPECT_TRUE(d.assets->contains(AssetId{1}) && d.assets->contains(AssetId{2}));
}

TEST(Assets, CompactionMergesThenDropsWhatNothingUses) {
  // 64 group levels is the deepest nesting this walk still completes, so asset 5 at the bottom has
  // to be found.
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 2)), base::Shared<Item>(nested(64, 5))}});
  for (std::uint64_t id : {1, 2, 3, 5}) d.assets.make_mut().emplace(AssetId{id}, png(id, std::to_string(id)));
  d.assets.make_mut().emplace(AssetId{6}, png(6, "2"));
  // Assets 1 and 3 are placed nowhere. Asset 6 repeats the contents of 2 but no item refers to it,
  // so it is not among the used ones either.
  EXPECT_EQ(d.used_assets(), (std::set<AssetId>{AssetId{2}, AssetId{5}}));
  d.compact_assets();
  std::vector<AssetId> left;
  for (const auto& [id, a] : *d.assets) left.push_back(id);
  EXPECT_EQ(left, (std::vector<AssetId>{AssetId{2}, AssetId{5}}));
}

TEST(Assets, AWalkTooDeepKeepsEveryAsset) {
  // One level more than the previous test allows.
  Document d = with_spreads({{base::Shared<Item>(nested(65, 5))}});
  for (std::uint64_t id : {1, 2, 5}) d.assets.make_mut().emplace(AssetId{id}, png(id, "same"));
  // False means the walk was cut short. used_assets then reports every id in the map, and merging
  // and compaction change nothing, although the three assets have equal contents and would
  // otherwise collapse: an unseen reference to a removed id would be left dangling.
  EXPECT_FALSE(d.asset_refs([](AssetId) {}));
  EXPECT_EQ(d.used_assets(), (std::set<AssetId>{AssetId{1}, AssetId{2}, AssetId{5}}));
  EXPECT_EQ(d.merge_duplicate_assets(), 0u);
  d.compact_assets();
  EXPECT_EQ(d.assets->size(), 3u);
}

// [SECTION] Stories

base::Shared<AnchoredObject> anchored(Item item) {
  return base::Shared<AnchoredObject>(AnchoredObject::make(std::move(item), {}));
}

// Story 30: an anchored group (assets 2, 3), a table whose first cell places 4 and whose second
// cell's text anchors 8, a footnote anchoring 9 and an endnote anchoring 5.
Story story_with_everything() {
  Story s = Story::with_text(StoryId{30}, "Text with marks.", ParaFormat{});
  s.insert_object(4, anchored(group_of(40, {base::Shared<Item>(graphic_item(41, 2)),
                                            base::Shared<Item>(graphic_item(42, 3))})));
  Table t = Table::make(7, 1, 2, 0, 0, 200);
  // The graphic is copied out within this one statement, while the temporary item that owns it
  // still exists. It is set on the cell itself, unlike the next one, which is anchored in the
  // cell's text.
  t.cell_mut(0, 0)->graphic = *graphic_item(0, 4).graphic();
  t.cell_mut(0, 1)->text.insert_object(0, anchored(graphic_item(43, 8)));
  s.insert_table(s.len(), std::move(t));
  // insert_note gives back the handle through which note_mut finds the new note, so the object can
  // only be anchored after the note has been inserted.
  const auto note = s.insert_note(2, "note", ParaFormat{});
  s.note_mut(*note)->insert_object(0, anchored(graphic_item(44, 9)));
  const auto endnote = s.insert_endnote(1, "endnote", ParaFormat{});
  s.endnote_mut(*endnote)->insert_object(0, anchored(graphic_item(45, 5)));
  return s;
}

// Counts the notes first, so a test that reads through it fails if a remap duplicated the footnote
// instead of replacing it. The result refers into the list and must not outlive the story.
const Footnote& only(const RecordList<Footnote>& notes) {
  EXPECT_EQ(notes.size(), 1u);
  return *notes.at(0);
}

TEST(Assets, StoryWalksEnterObjectsCellsAndNotesInOrder) {
  const Story s = story_with_everything();
  // The order follows the kind of record, not the position in the text: anchored objects, then
  // tables cell by cell, then footnotes, then endnotes. The endnote goes in at position 1 and the
  // footnote at 2, both before the object at 4, yet their assets come last.
  EXPECT_EQ(story_asset_refs(s), (std::vector<AssetId>{AssetId{2}, AssetId{3}, AssetId{4}, AssetId{8}, AssetId{9},
                                                         AssetId{5}}));
  EXPECT_TRUE(story_refs(s, [](AssetId) {}));
  for (std::uint64_t id : {3, 4, 8, 9, 5}) EXPECT_TRUE(story_uses(s, {AssetId{id}})) << id;
  // 7 is the id of the table, which must not be mistaken for an asset id.
  EXPECT_FALSE(story_uses(s, {AssetId{1}, AssetId{7}}));
  // Item 45 sits in the endnote, the last place visited, so finding it shows that the search goes
  // all the way through.
  EXPECT_TRUE(story_any(s, [](const Item& i) { return i.id == ItemId{45}; }));
  EXPECT_FALSE(story_any(s, [](const Item& i) { return i.id == ItemId{1}; }));
}

TEST(Assets, CompactionAndMergingReachIntoStoriesCopyingOnlyWhatChanges) {
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 1))}});
  for (std::uint64_t id : {1, 2, 3, 4, 5, 6, 7}) d.assets.make_mut().emplace(AssetId{id}, png(id, std::to_string(id)));
  // Assets 8 and 9 repeat the contents of 2 and 3. In story 30 the second cell's anchored graphic
  // uses 8 and the footnote uses 9, so those two references have to change.
  d.assets.make_mut().emplace(AssetId{8}, png(8, "2"));
  d.assets.make_mut().emplace(AssetId{9}, png(9, "3"));
  d.stories.make_mut().insert_or_assign(StoryId{30}, story_with_everything());
  Story bystander = Story::with_text(StoryId{31}, "x", ParaFormat{});
  // Story 31 is the only user of asset 6. It keeps 6 alive through compaction and contains nothing
  // that gets remapped.
  bystander.insert_object(0, anchored(graphic_item(46, 6)));
  d.stories.make_mut().insert_or_assign(StoryId{31}, bystander);
  d.next_id = 50;
  const Document earlier = d;

  d.compact_assets();
  std::vector<AssetId> left;
  for (const auto& [id, a] : *d.assets) left.push_back(id);
  // 8 and 9 are merged away and 7 is dropped as unused. The others are each reached from the
  // spread or from a story.
  EXPECT_EQ(left, (std::vector<AssetId>{AssetId{1}, AssetId{2}, AssetId{3}, AssetId{4}, AssetId{5}, AssetId{6}}));

  const Story& now = *d.stories->at(StoryId{30});
  const Story& was = *earlier.stories->at(StoryId{30});
  EXPECT_EQ(story_asset_refs(now), (std::vector<AssetId>{AssetId{2}, AssetId{3}, AssetId{4}, AssetId{2}, AssetId{3},
                                                           AssetId{5}}));
  EXPECT_EQ(story_asset_refs(was), story_asset_refs(story_with_everything()));
  // Only the parts holding 8 or 9 were copied: the table and the footnote, not the group or the
  // endnote, nor the story without either.
  EXPECT_FALSE(now.tables.at(7).same_object(was.tables.at(7)));
  EXPECT_FALSE(now.notes.at(0).same_object(was.notes.at(0)));
  EXPECT_TRUE(now.objects.at(0).same_object(was.objects.at(0)));
  EXPECT_TRUE(now.endnotes.at(0).same_object(was.endnotes.at(0)));
  EXPECT_TRUE(d.stories->at(StoryId{31}).same_object(earlier.stories->at(StoryId{31})));
  // The spread places only asset 1, which is not remapped, so even the list of spreads is still
  // the earlier object.
  EXPECT_TRUE(d.spreads.same_object(earlier.spreads));
  EXPECT_EQ(only(now.notes).text.objects.at(0)->item.graphic()->asset, AssetId{3});
}

TEST(Assets, RemappingAStoryTouchesNothingWithoutAMappedId) {
  auto shared = base::Shared<Story>(story_with_everything());
  const auto earlier = shared;
  remap_story_assets(shared, {});
  // The story uses 2 but not 1. Only the ids being replaced matter, so an id that appears solely
  // as a target must not cause a copy.
  remap_story_assets(shared, {{AssetId{1}, AssetId{2}}});
  EXPECT_TRUE(shared.same_object(earlier));
  // Asset 5 is anchored in the endnote alone, so the story and that note are replaced while the
  // table stays shared.
  remap_story_assets(shared, {{AssetId{5}, AssetId{1}}});
  EXPECT_FALSE(shared.same_object(earlier));
  EXPECT_EQ(story_asset_refs(*shared).back(), AssetId{1});
  EXPECT_EQ(story_asset_refs(*earlier).back(), AssetId{5});
  EXPECT_TRUE(shared->tables.at(7).same_object(earlier->tables.at(7)));
}

TEST(Assets, LayerQueriesLookIntoAnchoredGraphicsAndCells) {
  Graphic optioned = *graphic_item(0, 1).graphic();
  optioned.layer_options = GraphicLayerOptions{};
  // A layer_options value can be present yet list no layers. These two graphics keep the cases
  // apart: optioned has empty options, overriding has an entry in layers.
  Graphic overriding = optioned;
  overriding.layer_options->layers = {{{"HasPrintState", "true"}}};

  Story in_object = Story::with_text(StoryId{5}, "x", ParaFormat{});
  Item framed = graphic_item(20, 1);
  framed.content.kind = optioned;
  in_object.insert_object(0, anchored(group_of(21, {base::Shared<Item>(framed)})));
  // With false the query asks whether layer options are present at all, with true whether they
  // carry layer overrides. The graphic sits inside an anchored group, so members have to be
  // searched as well.
  EXPECT_TRUE(story_layer_options(in_object, false));
  EXPECT_FALSE(story_layer_options(in_object, true));

  Story in_cell = Story::with_text(StoryId{6}, "x", ParaFormat{});
  Table t = Table::make(1, 2, 2, 0, 0, 200);
  t.cell_mut(1, 1)->graphic = overriding;
  in_cell.insert_table(0, std::move(t));
  EXPECT_TRUE(story_layer_options(in_cell, true));
  EXPECT_FALSE(story_layer_options(story_with_everything(), false));

  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 1))}});
  d.stories.make_mut().insert_or_assign(in_object.id, in_object);
  EXPECT_TRUE(d.has_graphic_layer_options());
  // The document-level queries reach into stories: the first story supplies options without
  // overrides, and the answer changes only when the second, with its table cell, is added.
  EXPECT_FALSE(d.has_graphic_layer_visibility_overrides());
  d.stories.make_mut().insert_or_assign(in_cell.id, in_cell);
  EXPECT_TRUE(d.has_graphic_layer_visibility_overrides());
  EXPECT_TRUE(d.has_unwalked_graphic_layer_visibility_overrides());

  EXPECT_FALSE(d.has_explicit_all_on_pdf_layers());
  Item all_on = graphic_item(22, 1);
  // The flag alone, with no hidden layers named, is what counts as explicitly showing all layers.
  all_on.extras.make_mut().pdf_layer_override = true;
  Story with_all_on = Story::with_text(StoryId{7}, "x", ParaFormat{});
  with_all_on.insert_object(0, anchored(all_on));
  d.stories.make_mut().insert_or_assign(with_all_on.id, with_all_on);
  EXPECT_TRUE(d.has_explicit_all_on_pdf_layers());
}

// A story holding `item` anchored directly, in a table cell's text, or in a footnote's text: each
// step in adds a level, so the item's own depth is 1 or 2.
Story holding(std::string_view where, Item item) {
  Story s = Story::with_text(StoryId{3}, "x", ParaFormat{});
  if (where == "object") {
    s.insert_object(0, anchored(std::move(item)));
  } else if (where == "cell") {
    Table t = Table::make(1, 1, 1, 0, 0, 100);
    t.cell_mut(0, 0)->text.insert_object(0, anchored(std::move(item)));
    s.insert_table(0, std::move(t));
  } else {
    s.note_mut(*s.insert_note(0, "n", ParaFormat{}))->insert_object(0, anchored(std::move(item)));
  }
  return s;
}

TEST(Assets, StoryWalksStopBelowTheDepthLimit) {
  const std::pair<std::string_view, std::size_t> cases[] = {{"object", 1}, {"cell", 2}, {"note", 2}};
  for (const auto& [where, steps] : cases) {
    SCOPED_TRACE(where);
    // The steps into the story use up part of the same limit, so an item anchored in a cell or
    // note may be nested one level less than one anchored directly.
    const std::size_t deepest = limits::k_max_reference_depth - steps;
    const Story fits = holding(where, nested(deepest, 5));
    EXPECT_TRUE(story_refs(fits, [](AssetId) {}));
    EXPECT_EQ(story_asset_refs(fits), std::vector<AssetId>{AssetId{5}});
    EXPECT_FALSE(story_layer_options(fits, false));
    EXPECT_FALSE(story_any(fits, [](const Item&) { return false; }));

    const Story too_deep = holding(where, nested(deepest + 1, 5));
    // One level deeper, each query gives up in its own way. story_refs reports false, the list
    // comes back empty and story_uses says no, so whether the walk was complete has to be read
    // from story_refs. The two searches answer true instead, even with a predicate that never
    // matches, because absence could not be established.
    EXPECT_FALSE(story_refs(too_deep, [](AssetId) {}));
    EXPECT_TRUE(story_asset_refs(too_deep).empty());
    EXPECT_FALSE(story_uses(too_deep, {AssetId{5}}));
    EXPECT_TRUE(story_layer_options(too_deep, false));
    EXPECT_TRUE(story_any(too_deep, [](const Item&) { return false; }));

    Document d;
    for (std::uint64_t id : {1, 5, 6}) d.assets.make_mut().emplace(AssetId{id}, png(id, "same"));
    d.stories.make_mut().insert_or_assign(too_deep.id, too_deep);
    // A story that cannot be walked fully has the same effect as a spread: each asset counts as
    // used, and the three equal ones are not merged.
    EXPECT_EQ(d.used_assets(), (std::set<AssetId>{AssetId{1}, AssetId{5}, AssetId{6}}));
    d.compact_assets();
    EXPECT_EQ(d.assets->size(), 3u);
  }
}

TEST(Assets, AnEmptyRemapCopiesNothing) {
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 2))}});
  const Document earlier = d;
  d.remap_assets({});
  // Asset 2 is placed here but only as the target of the mapping, and 7 is placed nowhere, so
  // nothing has to be copied.
  d.remap_assets({{AssetId{7}, AssetId{2}}});
  EXPECT_TRUE(d.spreads.same_object(earlier.spreads));
}

// [SECTION] Layer queries and what frames draw

TEST(Assets, LayerQueriesLookThroughMembersAndParents) {
  Item plain = graphic_item(10, 1);
  Item optioned = graphic_item(11, 1);
  Graphic g = *optioned.graphic();
  g.layer_options = GraphicLayerOptions{};
  // The item takes its own copy of g, so adding layers to g two lines down gives overrides to the
  // third item only.
  optioned.content.kind = g;
  Item overriding = graphic_item(12, 1);
  g.layer_options->layers = {{{"CurrentVisibility", "false"}, {"OriginalVisibility", "true"}}};
  overriding.content.kind = g;

  Document d = with_spreads({{base::Shared<Item>(plain)}});
  EXPECT_FALSE(d.has_graphic_layer_options());
  EXPECT_FALSE(d.has_explicit_all_on_pdf_layers());

  // The options are now one group level down, and the group has to be searched to find them.
  d.spread_mut(0).items.push_back(base::Shared<Item>(group_of(13, {base::Shared<Item>(optioned)})));
  EXPECT_TRUE(d.has_graphic_layer_options());
  EXPECT_FALSE(d.has_graphic_layer_visibility_overrides());

  // Parent spreads are searched too: the only graphic with overrides is placed there.
  Spread parent;
  parent.items = {base::Shared<Item>(overriding)};
  d.parents.make_mut().push_back(parent);
  EXPECT_TRUE(d.has_graphic_layer_visibility_overrides());
  EXPECT_TRUE(d.has_unwalked_graphic_layer_visibility_overrides());

  Item explicit_all = plain;
  explicit_all.extras.make_mut().pdf_layer_override = true;
  d.spread_mut(0).items.push_back(base::Shared<Item>(explicit_all));
  EXPECT_TRUE(d.has_explicit_all_on_pdf_layers());
  // Naming a hidden layer cancels the answer although the flag is still set, since not every layer
  // is shown any more. The spread holds a separate copy of the item, so the changed one must be
  // put back for the query to see it.
  explicit_all.extras.make_mut().pdf_hidden_layers = {"Notes"};
  d.spread_mut(0).items.back() = base::Shared<Item>(explicit_all);
  EXPECT_FALSE(d.has_explicit_all_on_pdf_layers());

  // Beyond the depth limit counts as found.
  EXPECT_TRUE(item_layer_options(nested(65, 1), false));
  EXPECT_FALSE(item_layer_options(nested(64, 1), false));
}

TEST(Assets, AVideoFrameDrawsItsPosterOverTheSameArea) {
  AssetMap assets;
  Asset poster = png(8, "");
  // A pixel height of 0 is raised to 1 in the drawn size, which keeps the scaling from the poster
  // to the video's area from dividing by zero.
  poster.pixels = std::array<std::uint32_t, 2>{400, 0};
  assets.emplace(poster.id, base::Shared<Asset>(poster));
  assets.emplace(AssetId{9}, base::Shared<Asset>(png(9, "")));  // pixel size unknown

  Item video = graphic_item(10, 4);
  Graphic g = *video.graphic();
  // Scales by 2 and then moves by (10, 20), so the video's far corner (100, 50) lands at (210,
  // 120).
  g.xf = geom::Affine{2, 0, 0, 2, 10, 20};
  video.content.kind = g;
  EXPECT_EQ(video.drawn_graphic(assets), g);  // no media options

  video.extras.make_mut().media = MediaOptions{};
  video.extras.make_mut().media.make_mut().poster = AssetId{8};
  auto drawn = video.drawn_graphic(assets);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->asset, AssetId{8});
  EXPECT_EQ(drawn->size, (std::array<double, 2>{400, 1}));
  // The poster's corner (400, 1) lands where the video's (100, 50) did.
  const geom::Point far = drawn->xf * geom::Point{400, 1};
  EXPECT_DOUBLE_EQ(far.x, 210);
  EXPECT_DOUBLE_EQ(far.y, 120);

  // Asset 9 exists but has no pixel size, and 77 is not in the map. In both cases the video's own
  // graphic is drawn unchanged.
  for (std::uint64_t missing : {9, 77}) {
    video.extras.make_mut().media.make_mut().poster = AssetId{missing};
    EXPECT_EQ(video.drawn_graphic(assets), g) << missing;
  }
  EXPECT_EQ(Item::make(ItemId{1}, LayerId{1}, Shape::rectangle, {}).drawn_graphic(assets), std::nullopt);
}

// [SECTION] The document

TEST(Assets, TheReaderRefusesAnAssetIdBeyondTheCounter) {
  Document d;
  d.assets.make_mut().emplace(AssetId{5}, png(5, ""));
  // The counter may equal the highest id in use, because alloc() steps it before handing out a
  // value. One lower, and the next id drawn would collide with asset 5.
  d.next_id = 5;
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  ASSERT_TRUE(read_document_text(*text));
  d.next_id = 4;
  EXPECT_FALSE(write_document(d));  // never written, so the stored form comes from the value tree
  auto refused = read_document(document_value(d).value());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "next_id behind existing ids");

  // Filed under a lower key than its own id: still refused.
  auto misfiled = read_document_text(R"({"title": "", "settings": {}, "spreads": [], "parents": [], "layers": [], "stories": {},
      "styles": {"paragraph": [], "character": [], "object": [], "defaultParagraph": "p", "defaultCharacter": "c",
                 "defaultTextFrame": "t", "defaultGraphicFrame": "g"},
      "swatches": [], "sections": [], "nextId": 3, "assets": {"2": {"id": 8, "name": "n", "mime": "m"}}})");
  ASSERT_FALSE(misfiled);
  EXPECT_EQ(misfiled.error().message(), "next_id behind existing ids");
}

TEST(Assets, ReadingMergesDuplicatesOnceTheLoaderHasAttachedTheBytes) {
  // The item places the higher of the two ids, so a merge has to show both in the map and in the
  // item's reference.
  Document d = with_spreads({{base::Shared<Item>(graphic_item(10, 3))}});
  d.assets.make_mut().emplace(AssetId{2}, png(2, ""));
  d.assets.make_mut().emplace(AssetId{3}, png(3, "", "copy.png"));
  d.next_id = 10;
  const auto tree = document_value(d);
  ASSERT_TRUE(tree) << tree.error().message();

  // Without bytes nothing tells the two apart.
  auto bare = read_document(*tree);
  ASSERT_TRUE(bare) << bare.error().message();
  EXPECT_EQ(bare->assets->size(), 2u);

  std::vector<AssetId> attached;
  auto loaded = read_document(*tree, [&attached](Document& doc) -> std::expected<void, DocError> {
    // The ids are gathered first and the bytes attached in a second loop, because attaching
    // changes the map that this loop is iterating over.
    for (const auto& [id, asset] : *doc.assets) attached.push_back(id);
    for (AssetId id : attached) doc.attach_asset_bytes(id, bytes_of("same bytes"));
    return {};
  });
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(attached, (std::vector<AssetId>{AssetId{2}, AssetId{3}}));
  // Merging runs after the callback returns. The bytes are equal by then, so asset 3 folds onto 2
  // and the graphic follows.
  ASSERT_EQ(loaded->assets->size(), 1u);
  EXPECT_EQ(graphic_at(*loaded, 0, 0).asset, AssetId{2});

  // An error from the callback stops the reading and is passed on with its message unchanged.
  auto refused = read_document(*tree, [](Document&) -> std::expected<void, DocError> {
    return std::unexpected(DocError::plain("asset entry `assets/3` missing"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "asset entry `assets/3` missing");
}

}  // namespace
}  // namespace vt::doc
