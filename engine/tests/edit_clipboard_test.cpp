// Copy, cut and duplicate into the session's internal clipboard: the clipboard document, its text
// halves and the helpers the paste commands read.

#include "base/json.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/anchored.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/edit/edit.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using board_kit::Board;

constexpr const char* k_fffc = "\xEF\xBF\xBC";

/// Box a; a group g (moved 50 right) of m and n; text frames t1, t2, t3 threading one story "one
/// two" and u holding its own empty story; r a graphic frame (moved 200 right) placing a 40 × 30
/// image of the asset; a box p on spread 1.
struct ClipBoard {
  Board b;
  doc::StoryId story, empty_story;
  doc::AssetId asset;

  ClipBoard() {
    b.box("a", {0, 0, 10, 10});
    std::vector<doc::Item> members;
    members.push_back(b.make("m", {0, 20, 10, 30}));
    members.push_back(b.make("n", {20, 20, 30, 30}));
    b.put(b.group("g", std::move(members), geom::Affine::translate({50, 0})));
    for (const char* t : {"t1", "t2", "t3", "u"}) b.box(t, {0, 40, 10, 50});
    story = *doc::give_empty_story(b.d, b.id("t1"));
    b.d.story_mut(story)->insert(0, "one\xE2\x80\xA8two");
    (void)doc::thread(b.d, b.id("t1"), b.id("t2"));
    (void)doc::thread(b.d, b.id("t2"), b.id("t3"));
    empty_story = *doc::give_empty_story(b.d, b.id("u"));
    doc::Asset image;
    image.id = doc::AssetId{b.d.alloc()};
    image.name = "photo.png";
    image.mime = "image/png";
    image.bytes = base::Shared<doc::Bytes>(doc::Bytes{1, 2, 3});
    asset = b.d.add_asset(image);
    doc::Asset unused = image;
    unused.id = doc::AssetId{b.d.alloc()};
    unused.bytes = base::Shared<doc::Bytes>(doc::Bytes{4});
    b.d.add_asset(unused);
    doc::Item r = b.make("r", {0, 0, 20, 20});
    r.xf = geom::Affine::translate({200, 0});
    doc::Graphic g;
    g.asset = asset;
    g.size = {40, 30};
    g.xf = geom::Affine::translate({-5, -6});
    g.crop = {1, 2, 3, 4};
    g.auto_fit = doc::Fitting::fill_proportionally;
    r.content.kind = g;
    b.put(std::move(r));
    b.box("p", {0, 0, 10, 10}, "L1", 1);
  }
  [[nodiscard]] const doc::Document& clip() const { return **b.session.clipboard_document; }
  [[nodiscard]] std::vector<std::string> clip_items() const {
    std::vector<std::string> out;
    for (const auto& item : clip().spreads->front()->items) out.push_back(b.name_of(item->id));
    return out;
  }
};

TEST(EditCopy, TheClipboardDocumentHoldsJustTheCopiedItems) {
  ClipBoard c;
  c.b.open({"m", "t3", "r", "m", "t1"});
  c.b.session.active()->selection.items.push_back(doc::ItemId{999999});
  ASSERT_TRUE(c.b(R"(edit.copy {"$expect": {"result": null}})"));
  const doc::Document& clip = c.clip();
  EXPECT_EQ(c.clip_items(), (std::vector<std::string>{"m", "t3", "r", "t1"})) << "in selection order, once each";
  for (std::size_t i = 1; i < clip.spreads->size(); ++i) EXPECT_TRUE((*clip.spreads)[i]->items.empty());
  EXPECT_EQ((*clip.spreads)[1]->pages.size(), 1u) << "pages stay";
  // The member keeps its place on the spread.
  EXPECT_EQ(clip.item(c.b.id("m"))->xf.apply({0, 0}).x, 50.0);
  ASSERT_EQ(clip.stories->size(), 1u);
  EXPECT_EQ(clip.story(c.story)->frames, (std::vector<doc::ItemId>{c.b.id("t1"), c.b.id("t3")}));
  EXPECT_EQ(clip.story(c.story)->text(), "one\xE2\x80\xA8two");
  EXPECT_EQ(clip.used_assets(), std::set<doc::AssetId>{c.asset});
  EXPECT_EQ(clip.assets->size(), 1u) << "the unused asset stays behind";
  EXPECT_TRUE(clip.check()) << clip.check().error().message();
  EXPECT_DOUBLE_EQ(c.b.session.clipboard_origin, 0.0) << "a single page's left edge";
  EXPECT_EQ(c.b.session.active()->history.undo.size(), 0u) << "copying is no step";

  // A later edit of the source does not reach the clipboard, neither through the items copied as
  // they stood (shared with the document) nor through a member copied to the top level.
  c.b.session.active()->selection = doc::Selection::of_items({c.b.id("r"), c.b.id("t3"), c.b.id("m")});
  ASSERT_TRUE(c.b(R"(transform.move {"dx": 7, "dy": 0})"));
  EXPECT_EQ(c.b.item("r").xf, geom::Affine::translate({207, 0})) << "the move reached the document";
  EXPECT_EQ(clip.item(c.b.id("r"))->xf, geom::Affine::translate({200, 0}));
  EXPECT_EQ(clip.item(c.b.id("t3"))->xf, geom::Affine::identity());
  EXPECT_EQ(clip.item(c.b.id("m"))->xf.apply({0, 0}).x, 50.0);
  ASSERT_TRUE(c.b(R"(edit.clear {"ids": [@m]})"));
  EXPECT_NE(c.clip().item(c.b.id("m")), nullptr);
  EXPECT_EQ(cmd::edit::copied_objects_text(c.b.session), "one\ntwo");
}

TEST(EditCopy, AContentSelectionCopiesTheImageAsAFrameOfItsOwn) {
  ClipBoard c;
  c.b.open({"r"});
  c.b.session.active()->selection.content = true;
  ASSERT_TRUE(c.b("edit.copy"));
  const doc::Item& frame = *c.clip().item(c.b.id("r"));
  EXPECT_EQ(frame.path.bounds(), std::optional<geom::Rect>(geom::Rect{0, 0, 40, 30}));
  EXPECT_EQ(frame.xf, geom::Affine::translate({195, -6})) << "where the image was shown";
  const auto& image = *frame.content.graphic();
  EXPECT_EQ(image.xf, geom::Affine::identity());
  EXPECT_EQ(image.crop, doc::Sides{});
  EXPECT_EQ(image.auto_fit, doc::Fitting::none);
  EXPECT_EQ(image.asset, c.asset);
  EXPECT_EQ(frame.fill, doc::Item::make(frame.id, frame.layer, doc::Shape::rectangle, {}).fill);
}

TEST(EditCopy, TextHalfAndObjectHalf) {
  ClipBoard c;
  c.b.open({"a"});
  DocState& s = *c.b.session.active();
  // Objects first, then text: the text half leaves the objects alone.
  ASSERT_TRUE(c.b("edit.copy"));
  EXPECT_EQ(cmd::edit::copied_objects_text(c.b.session), k_fffc) << "no text frame copied";
  EXPECT_TRUE(cmd::edit::is_objects_placeholder(c.b.session, k_fffc));
  s.selection.text = doc::TextSel{c.story, 2, 8, c.b.id("t1"), {}};
  ASSERT_TRUE(c.b(R"(edit.copy {"$expect": {"result": {"text": "e\ntw"}}})"));
  ASSERT_TRUE(c.b.session.clipboard_text);
  EXPECT_EQ(c.b.session.clipboard_text->story->text(), "e\xE2\x80\xA8tw");
  EXPECT_TRUE(c.b.session.clipboard_document) << "a text copy keeps the objects";
  EXPECT_FALSE(cmd::edit::is_objects_placeholder(c.b.session, k_fffc)) << "copied text is no placeholder";
  // A caret copies the items instead and drops the copied text.
  s.selection.text = doc::TextSel::caret(c.story, 1);
  s.selection.items = {c.b.id("t1"), c.b.id("u"), c.b.id("t2")};
  ASSERT_TRUE(c.b(R"(edit.copy {"$expect": {"result": null}})"));
  EXPECT_FALSE(c.b.session.clipboard_text);
  EXPECT_EQ(cmd::edit::copied_objects_text(c.b.session), "one\ntwo") << "one line per story, the empty one left out";
  EXPECT_TRUE(cmd::edit::is_objects_placeholder(c.b.session, "one\r\ntwo"));
  EXPECT_FALSE(cmd::edit::is_objects_placeholder(c.b.session, "one two"));
  // The clipboard is the session's: it outlives the document.
  c.b.session.close_document(0);
  EXPECT_TRUE(c.b.session.clipboard_document);
}

TEST(EditCopy, PlainTextAndPasteOrigins) {
  const doc::Story story = doc::Story::with_text(
      doc::StoryId{1}, doc::MarkedText{"a\xEE\x80\x89" "b\xEE\x87\xBF" "c\xE2\x80\xA8" "d\xEE\x88\x80" "e"}, {});
  EXPECT_EQ(cmd::edit::plain(story), "abc\nd\xEE\x88\x80" "e") << "U+E200 is no mark";

  const doc::Document facing = doc::page_kit::pages(3, doc::page_kit::k_facing);
  const doc::Spread& pair = *(*facing.spreads)[1];
  ASSERT_EQ(pair.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(cmd::edit::paste_origin(pair), pair.spine_x());
  const doc::Document single = doc::page_kit::pages(1, doc::page_kit::k_single);
  EXPECT_DOUBLE_EQ(cmd::edit::paste_origin(*(*single.spreads)[0]), (*single.spreads)[0]->bounds().x0);
}

TEST(EditCut, CutsTheSelectionAsOneStep) {
  // Scripts and the interface do not check keys, so a cut may be handed "ids": they must not
  // delete what was never copied, nor turn the emptying of a content selection into a removal.
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    bool content;
    const char* params;
    std::size_t deleted;
    std::vector<std::string> left;
    std::vector<std::string> copied;
  };
  const Case cases[] = {
      {"the selected items", {"a", "g"}, false, "{}", 2, {"t1", "t2", "t3", "u", "r", "p"}, {"a", "g"}},
      {"named ids are no part of a cut", {"a"}, false, R"({"ids": [@r]})", 1,
       {"g", "t1", "t2", "t3", "u", "r", "p"}, {"a"}},
      {"a content selection empties the frame its image was copied from", {"r"}, true, R"({"ids": [@r]})", 1,
       {"a", "g", "t1", "t2", "t3", "u", "r", "p"}, {"r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipBoard cb;
    cb.b.open(c.selected);
    DocState& s = *cb.b.session.active();
    s.selection.content = c.content;
    cb.b.session.clipboard_text = ClipboardText{base::Shared<doc::Story>(doc::Story{}), "old"};
    const auto cut = cb.b.session.execute("edit.cut", kit::json_of(cb.b.with_ids(c.params)));
    ASSERT_TRUE(cut) << cut.error().text();
    EXPECT_EQ(*cut, (Value{{"deleted", c.deleted}}));
    std::vector<std::string> left = cb.b.order();
    for (const auto& item : cb.b.doc().spreads->at(1)->items) left.push_back(cb.b.name_of(item->id));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(cb.clip_items(), c.copied);
    EXPECT_FALSE(cb.b.session.clipboard_text);
    ASSERT_EQ(s.history.undo.size(), 1u);
    EXPECT_EQ(s.history.undo.back().label, "Cut");
    if (c.content) {
      EXPECT_EQ(s.selection.items, std::vector<doc::ItemId>{cb.b.id("r")});
    }
  }
}

TEST(EditCut, AFailedTextDeletionKeepsTheCopiedText) {
  // The core has no text family, so the deletion the cut runs fails as any failure would.
  ClipBoard c;
  c.b.open({"a"});
  c.b.session.active()->selection.text = doc::TextSel{c.story, 0, 3, c.b.id("t1"), {}};
  ASSERT_TRUE(c.b(R"(edit.cut {"$expect": {"error": "unknown command `text.delete`"}})"));
  ASSERT_TRUE(c.b.session.clipboard_text);
  EXPECT_EQ(c.b.session.clipboard_text->text, "one");
  EXPECT_FALSE(c.b.session.clipboard_document);
  EXPECT_EQ(c.b.doc().story(c.story)->text(), "one\xE2\x80\xA8two");
}

/// A graphic frame placing `asset`, not yet placed.
doc::Item graphic_frame(Board& b, const std::string& name, doc::AssetId asset) {
  doc::Item it = b.make(name, {0, 0, 20, 20});
  doc::Graphic g;
  g.asset = asset;
  g.size = {20, 20};
  it.content.kind = g;
  return it;
}

doc::AssetId another_asset(doc::Document& d, std::uint8_t byte) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "more.png";
  a.mime = "image/png";
  a.bytes = base::Shared<doc::Bytes>(doc::Bytes{byte});
  return d.add_asset(a);
}

// The copy takes the selection in one pass, reading each item's stories and assets as it takes
// it: whatever is selected, in any order, with repeats, missing ids and content selections, the
// clipboard holds what its own document answers when read afresh: the copied items once each in
// selection order, the assets its items and stories use, and each copied story with just the
// copied frames. The board holds groups (one around a graphic), a threaded story holding an
// anchored graphic, frames of their own stories, graphics and items on a second spread.
RC_GTEST_PROP(EditCopy, TheClipboardAnswersAsItsDocumentReadAfresh, ()) {
  ClipBoard c;
  const doc::AssetId anchored_asset = another_asset(c.b.d, 5);
  const doc::AssetId grouped_asset = another_asset(c.b.d, 6);
  another_asset(c.b.d, 7);
  doc::Story& story = *c.b.d.story_mut(c.story);
  story.insert_object(3, base::Shared<doc::AnchoredObject>(
                             doc::AnchoredObject::make(graphic_frame(c.b, "anchored", anchored_asset), {})));
  std::vector<doc::Item> members;
  members.push_back(graphic_frame(c.b, "q", grouped_asset));
  members.push_back(c.b.make("o", {0, 0, 5, 5}));
  c.b.put(c.b.group("h", std::move(members)), 1);
  const std::vector<std::string> names{"a", "g", "m", "n", "t1", "t2", "t3", "u", "r", "p", "h", "q", "o"};
  std::vector<std::string> picked = *rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(names));
  if (*rc::gen::arbitrary<bool>()) std::sort(picked.begin(), picked.end(), [&](const auto& x, const auto& y) {
    return c.b.id(x).value < c.b.id(y).value;
  });
  c.b.open(picked);
  std::vector<doc::ItemId>& selected = c.b.session.active()->selection.items;
  if (*rc::gen::arbitrary<bool>())
    selected.insert(selected.begin() + *rc::gen::inRange<std::size_t>(0, selected.size() + 1), doc::ItemId{999999});
  c.b.session.active()->selection.content = *rc::gen::arbitrary<bool>();
  const std::vector<doc::ItemId> asked = selected;
  if (asked.empty()) return;
  RC_ASSERT(c.b("edit.copy").has_value());
  const doc::Document& clip = c.clip();
  const doc::Document& source = c.b.doc();

  std::vector<doc::ItemId> expected;
  for (const doc::ItemId id : asked)
    if (source.item(id) && std::ranges::find(expected, id) == expected.end()) expected.push_back(id);
  std::vector<doc::ItemId> held;
  for (const auto& item : clip.spreads->front()->items) held.push_back(item->id);
  RC_ASSERT(held == expected);

  std::set<doc::AssetId> kept;
  for (const auto& [id, asset] : *clip.assets) kept.insert(id);
  RC_ASSERT(kept == clip.used_assets());

  std::set<doc::ItemId> frames;
  for (const doc::ItemId id : clip.all_items())
    if (clip.item(id)->is_text_frame()) frames.insert(id);
  for (const auto& [id, copied] : *clip.stories) {
    std::vector<doc::ItemId> want;
    for (const doc::ItemId f : source.story(id)->frames)
      if (frames.contains(f)) want.push_back(f);
    RC_ASSERT(copied->frames == want);
    RC_ASSERT(copied->text() == source.story(id)->text());
  }
  for (const doc::ItemId f : frames) RC_ASSERT(clip.stories->contains(clip.item(f)->text_frame()->story));
}

TEST(EditDuplicate, CopiesTwelvePointsOnAsOneStep) {
  ClipBoard c;
  c.b.open({"a"});
  const std::size_t before = c.b.doc().all_items().size();
  ASSERT_TRUE(c.b(R"(edit.duplicate
document.history {"$expect": {"result": {"undo": ["Duplicate"], "redo": []}}})"));
  ASSERT_EQ(c.b.doc().all_items().size(), before + 1);
  const std::vector<doc::ItemId>& selected = c.b.session.active()->selection.items;
  ASSERT_EQ(selected.size(), 1u);
  const doc::Item& copy = *c.b.doc().item(selected[0]);
  EXPECT_NE(copy.id, c.b.id("a"));
  EXPECT_EQ(copy.xf.apply({0, 0}), (geom::Point{12, 12}));
  EXPECT_EQ(c.b.item("a").xf.apply({0, 0}), (geom::Point{0, 0}));
  EXPECT_FALSE(c.b.session.clipboard_document) << "the clipboard is not touched";
  ASSERT_TRUE(c.b(R"(edit.deselectAll
edit.duplicate {"$expect": {"error": "command `edit.duplicate` is not available right now: nothing selected"}})"));
}

}  // namespace
}  // namespace vt::engine
