// Pasting the internal clipboard: objects onto spreads of this or another document, outside text
// as a new text frame, the copied fragment and anchored objects at the insertion point, and
// objects into a frame; the anchored-object helpers the paste uses.

#include "base/json.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/anchored.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/anchored/anchored.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/board_session.h"
#include "engine/tests/engine_kit.h"
#include "format/package.h"

namespace vt::engine {
namespace {

using base::json::Value;
using board_kit::Beside;
using board_kit::Board;

/// The footnote mark, U+E00A.
constexpr const char* k_note_mark = "\xEE\x80\x8A";

// Builds the frame without adding it to the document: callers hand it to `put`, or to
// `anchor_items` for an anchored one. The graphic takes the frame's own size, so a 40 × 30 frame
// holds a 40 × 30 graphic.
doc::Item graphic_frame(Board& b, const std::string& name, const geom::Rect& r, doc::AssetId asset) {
  doc::Item it = b.make(name, r);
  doc::Graphic g;
  g.asset = asset;
  g.size = {r.width(), r.height()};
  it.content.kind = g;
  return it;
}

// The bytes are a few arbitrary numbers, not a decodable PNG; the tests look only at which asset
// an item names and whether its bytes survive. Use the id returned here, which is `add_asset`'s
// answer, rather than the one drawn for `image`: bytes the document already holds count as the
// same asset.
doc::AssetId add_image(doc::Document& d, std::vector<std::uint8_t> bytes) {
  doc::Asset image;
  image.id = doc::AssetId{d.alloc()};
  image.name = "photo.png";
  image.mime = "image/png";
  image.bytes = base::Shared<doc::Bytes>(doc::Bytes(std::move(bytes)));
  return d.add_asset(image);
}

/// Opens `target` beside the board's document and makes it active; its index.
std::size_t open_beside(Board& b, doc::Document target) { return b.session.add_document(DocState(std::move(target))); }

// The item a paste has just made, found through the selection the paste leaves. It uses EXPECT
// because gtest's ASSERT macros work only in functions returning void. The reference points into
// the active document as it is now, so fetch it again after a further command.
const doc::Item& only_selected(const Session& session) {
  const std::vector<doc::ItemId>& ids = session.active()->selection.items;
  EXPECT_EQ(ids.size(), 1u);
  return *session.active()->doc->item(ids.front());
}

// A paste keeps the distance between an object and its spread's reference, even when source and
// target spreads are laid out differently. With the box 30 pt right and 5 pt down, a plain paste
// must land at `target_ref` + 42 and y 17, the 12 pt offset included; pasting in place gives
// `target_ref` + 30 and y 5.
TEST(EditPaste, ObjectsKeepTheirDistanceFromTheSpineOrLeftEdge) {
  // The box's left edge sits 30 pt right of its spread's reference, 5 pt down.
  struct Case {
    const char* name;
    bool facing_source;
    const char* step;
    // Run once the target document is open and active, so the spread it names is one of the
    // target's.
    std::size_t spread;
    // The shift expected on top of the distance kept.
    double dx, dy;
  };
  const Case cases[] = {
      {"facing to facing, pasted", true, R"(edit.paste {"spread": 2})", 2, 12, 12},
      {"facing to facing, in place", true, R"(edit.pasteInPlace {"spread": 2})", 2, 0, 0},
      {"single pages to facing, pasted", false, R"(edit.paste {"spread": 1})", 1, 12, 12},
      {"single pages to facing, in place with null", false, R"(edit.pasteInPlace {"spread": null})", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    // Swapping in another document leaves the board's name table behind: "L1" must be pointed at
    // the new document's default layer before `box` is called, or it would still hold the id from
    // the document just replaced.
    if (c.facing_source) {
      b.d = doc::page_kit::pages(5);
      b.ids["L1"] = b.d.default_layer().value;
    }
    // Both references come from `paste_origin`, so the test fixes distances from them and not the
    // values that function returns.
    const double source_ref = cmd::edit::paste_origin(*b.d.spreads->front());
    b.box("a", {source_ref + 30, 5, source_ref + 40, 15});
    b.open({"a"});
    ASSERT_TRUE(b("edit.copy"));
    // The copy records the reference in the session, because by the time of the paste another
    // document is active.
    EXPECT_DOUBLE_EQ(b.session.clipboard_origin, source_ref);
    open_beside(b, doc::page_kit::pages(5));
    ASSERT_TRUE(b(c.step));
    const double target_ref = cmd::edit::paste_origin(*b.doc().spreads->at(c.spread));
    const doc::Item& copy = only_selected(b.session);
    // Bounds alone would not show which spread took the copy, so the spread is looked up by the
    // copy's id.
    EXPECT_EQ(b.doc().find(copy.id)->spread, doc::SpreadRef::doc_spread(c.spread));
    EXPECT_DOUBLE_EQ(copy.bounds().x0 - target_ref, 30 + c.dx);
    EXPECT_DOUBLE_EQ(copy.bounds().y0, 5 + c.dy);
  }
}

// Copies once and pastes twice into another document. Each round must give three new items, a new
// story threaded through its own two frames, and no change to the clipboard or to the source. Item
// a tests names and layers the target does not know.
TEST(EditPaste, EachPasteTakesNewIdsAndKeepsWhatTheTargetLacks) {
  Board b;
  const doc::LayerId extra = b.layer("Extra");
  doc::Item a = b.make("a", {0, 0, 10, 10}, "Extra");
  // The test defines this swatch in neither document, so the name is all the paste can carry over.
  a.fill = doc::Fill::of_swatch("Only Here");
  b.put(std::move(a));
  for (const char* t : {"t1", "t2"}) b.box(t, {0, 20, 10, 30});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t1"));
  b.d.story_mut(story)->insert(0, "threaded");
  ASSERT_TRUE(doc::thread(b.d, b.id("t1"), b.id("t2")));
  b.open({"a", "t1", "t2"});
  ASSERT_TRUE(b("edit.copy"));
  // The target document has neither the layer nor the swatch.
  open_beside(b, doc::page_kit::pages(1, doc::page_kit::k_single));
  const doc::LayerId target_layer = b.doc().default_layer();
  // Guards the layer check further down: were the two ids equal, it would pass even if the paste
  // kept the source's layer id.
  ASSERT_NE(target_layer, extra);
  std::vector<std::vector<doc::ItemId>> pasted;
  // No copy between the rounds: the second paste works from the same clipboard, which must
  // therefore not hand out the ids it gave the first time.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(b("edit.paste"));
    pasted.push_back(b.session.active()->selection.items);
  }
  ASSERT_EQ(pasted[0].size(), 3u);
  ASSERT_EQ(pasted[1].size(), 3u);
  const doc::Document& d = b.doc();
  EXPECT_EQ(d.all_items().size(), 6u) << "two sets of three";
  std::vector<doc::StoryId> stories;
  // The selection after a paste follows the order of the copied items, so index 0 is the copy of
  // a, 1 of t1 and 2 of t2.
  for (const auto& set : pasted) {
    const doc::Item& box = *d.item(set[0]);
    EXPECT_EQ(box.layer, target_layer) << "the missing layer becomes the default one";
    EXPECT_EQ(box.fill->swatch, "Only Here") << "the swatch name stays";
    const doc::StoryId s = d.item(set[1])->text_frame()->story;
    EXPECT_EQ(d.item(set[2])->text_frame()->story, s) << "threaded within the set";
    // The story's list of frames must name the new frames; left with the source's ids it would
    // point at items that this document does not hold, or at unrelated ones.
    EXPECT_EQ(d.story(s)->frames, (std::vector<doc::ItemId>{set[1], set[2]}));
    EXPECT_EQ(d.story(s)->text(), "threaded");
    stories.push_back(s);
  }
  EXPECT_NE(stories[0], stories[1]) << "each paste its own story";
  EXPECT_NE(pasted[0][0], pasted[1][0]);
  EXPECT_TRUE(b.session.clipboard_document) << "pasting keeps the clipboard";
  // The source keeps its own thread.
  ASSERT_EQ(b.session.state(0)->doc->story(story)->frames, (std::vector<doc::ItemId>{b.id("t1"), b.id("t2")}));
}

// Covers the `text` parameter, which stands for what the system clipboard holds. U+FFFC means that
// the internal clipboard's objects are wanted; other text wins over them and becomes a frame. Line
// ends are made line feeds and private marks are dropped before the text is judged empty or not.
TEST(EditPaste, OutsideTextBecomesAFrameUnlessItIsThePlaceholder) {
  struct Case {
    const char* name;
    // Whether the internal clipboard holds box a when the step runs.
    bool copy_box;
    const char* step;
    const char* story_text;  // the new frame's text; null when objects are placed or it fails
    // An 80 × 180 frame centred on `at`: [250, 50] gives x 210 to 290 and y -40 to 140. Each
    // coordinate is first limited to ±100000, so [100001, -100001] is centred at (100000, -100000)
    // and gives x 99960 to 100040 and y -100090 to -99910, while 99999 passes unchanged.
    geom::Rect frame;        // the new frame's bounds
  };
  // Pages 100 × 200 with 10 pt margins: one column 80 wide, 180 tall, centred at (50, 100).
  const Case cases[] = {
      {"the placeholder places the objects", true, R"(edit.paste {"text": "\uFFFC"})", nullptr, {}},
      {"other text makes a frame", true, R"(edit.paste {"text": "hello"})", "hello", {10, 10, 90, 190}},
      {"CR LF and a lone CR become line feeds", false, R"(edit.paste {"text": "a\r\nb\rc"})", "a\nb\nc", {10, 10, 90, 190}},
      {"an empty text counts as none", false, R"(edit.paste {"text": "", "$expect": {"error": "invalid parameters for `edit.paste`: clipboard is empty"}})", nullptr, {}},
      {"marks only", false, R"(edit.paste {"text": "\uE00A\uE1FF", "$expect": {"error": "invalid parameters for `edit.paste`: the clipboard holds no text"}})", nullptr, {}},
      {"a spread that is not there", false, R"(edit.paste {"text": "x", "spread": 7, "$expect": {"error": "invalid parameters for `edit.paste`: no such spread"}})", nullptr, {}},
      {"centred at at, past the page", false, R"(edit.paste {"text": "x", "at": [250, 50]})", "x", {210, -40, 290, 140}},
      {"at is clamped on both sides", false, R"(edit.paste {"text": "x", "at": [100001, -100001]})", "x", {99960, -100090, 100040, -99910}},
      {"at within the limit stays", false, R"(edit.paste {"text": "x", "at": [99999, -99999]})", "x", {99959, -100089, 100039, -99909}},
      {"half an at is none", false, R"(edit.paste {"text": "x", "at": [1]})", "x", {10, 10, 90, 190}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.box("a", {0, 0, 10, 10});
    b.open({"a"});
    if (c.copy_box) {
      ASSERT_TRUE(b("edit.copy"));
    }
    // The refusals pass here too: a step whose `$expect` names an error succeeds when just that
    // error comes back.
    auto ran = b(c.step);
    ASSERT_TRUE(ran) << ran.error();
    // Two kinds of case end here: those that place the copied box, checked by its not being a text
    // frame, and refusals, which have nothing more to look at.
    if (!c.story_text) {
      if (c.copy_box) {
        EXPECT_FALSE(only_selected(b.session).text_frame()) << "the box, pasted";
      }
      continue;
    }
    const doc::Item& frame = only_selected(b.session);
    ASSERT_TRUE(frame.text_frame());
    EXPECT_EQ(b.doc().story(frame.text_frame()->story)->text(), c.story_text);
    EXPECT_EQ(frame.bounds(), c.frame);
    EXPECT_EQ(frame.layer, b.session.active()->active_layer);
  }
  // No `text` at all and nothing copied, beside the empty string in the cases above: both must
  // give the same refusal.
  Board empty;
  empty.open();
  ASSERT_TRUE(empty(R"(edit.paste {"$expect": {"error": "invalid parameters for `edit.paste`: clipboard is empty"}})"));
}

// The paste first makes a frame as tall as the column, 180 pt, asks the `frame_fit` seam where the
// text ends, and shrinks to that height plus 0.5, held between 12 and 180. It then asks again, and
// a frame that became overset by shrinking returns to the full height.
TEST(EditPaste, TheNewFrameTakesTheHeightItsTextNeeds) {
  // Stands in for the composer: the text needs `need` points below the text area's top, and is
  // overset in a frame whose text area is shorter, or shorter than `overset_below`.
  struct Case {
    const char* name;
    double need;
    double overset_below;
    double height;
  };
  const Case cases[] = {
      {"the text's height and half a point", 40, 0, 40.5},
      {"never below 12 pt", 5, 0, 12},
      {"just above 12 pt", 11.6, 0, 12.1},
      {"text as tall as the margins keeps the full height", 179.6, 0, 180},
      {"overset after shrinking goes back", 40, 41, 180},
      {"not overset at the fitted height", 40, 40.5, 40.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seams seams;
    // The answer depends on the frame's height at each call, so the second question can differ
    // from the first. With need 40 the frame shrinks to 40.5: an `overset_below` of 41 makes that
    // overset and 180 comes back, while 40.5 is not below 40.5 and the frame stays. The case is
    // captured by value, so the seam holds its own copy.
    seams.frame_fit = [c](CompositionCache&, const doc::Document& d, doc::ItemId id) -> std::optional<FrameFit> {
      const geom::Rect r = d.item(id)->inner_bounds();
      const bool overset = r.height() < c.need || r.height() < c.overset_below;
      return FrameFit{overset, true, r.y0 + c.need, r.x0 + 10};
    };
    Beside b(core_registry(), complete(std::move(seams)));
    b.open();
    ASSERT_TRUE(b(R"(edit.paste {"text": "short"})"));
    const geom::Rect r = only_selected(b.session).bounds();
    EXPECT_NEAR(r.height(), c.height, 1e-9);
    // Shrinking takes the same amount off the top and bottom: the full frame runs from 10 to 190,
    // the 40.5 pt one from 79.75 to 120.25. A frame shrunk from one end only would fail here.
    EXPECT_NEAR(r.center().y, 100, 1e-9) << "centred where the full frame was";
    EXPECT_EQ(r.width(), 80);
  }
}

// Positions are byte offsets and a note mark takes three bytes. The story is "abc", the mark at 3
// to 6, then "def", nine bytes in all. Copying 1 to 7 takes "bc", the mark and "d"; pasted at 9 it
// adds six bytes and leaves the caret at 15.
TEST(EditPaste, TheCopiedFragmentGoesInWithItsNotesExceptInANote) {
  Board b;
  b.box("t", {0, 0, 50, 50});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t"));
  doc::Story& s = *b.d.story_mut(story);
  s.insert(0, "abcdef");
  const std::uint64_t note = *s.insert_note(3, "note", doc::ParaFormat{});
  b.open();
  DocState& state = *b.session.active();
  // "bc", the mark, "d".
  state.selection.text = doc::TextSel{story, 1, 7, b.id("t"), {}};
  // The text reported leaves the mark out. This plain form is what a later paste hands back, and
  // its being equal to the copied text is what selects the formatted fragment.
  ASSERT_TRUE(b(R"(edit.copy {"$expect": {"result": {"text": "bcd"}}})"));
  // At the end, with the copied text given back: formatted, the note comes along.
  state.selection.text = doc::TextSel::caret(story, 9);
  // With any other text the paste would be plain and the second note would be lost.
  ASSERT_TRUE(b(R"(edit.paste {"text": "bcd", "$expect": {"result": {"pos": 15, "formatted": true}}})"));
  const doc::Story& after = *b.doc().story(story);
  EXPECT_EQ(after.text(), std::string("abc") + k_note_mark + "def" + "bc" + k_note_mark + "d");
  EXPECT_EQ(after.notes.size(), 2u);
  EXPECT_EQ(b.session.active()->selection.text, doc::TextSel::caret(story, 15));
  // In the note's text the fragment goes in without its mark.
  b.session.active()->selection.text = doc::TextSel{story, 0, 0, std::nullopt, doc::CellAddr::footnote(note)};
  // Without its mark the fragment is three bytes, so the caret ends at 3 and not at 6. No `text`
  // is given here, and the internal fragment is still used.
  ASSERT_TRUE(b(R"(edit.paste {"$expect": {"result": {"pos": 3, "formatted": true}}})"));
  const doc::Story& now = *b.doc().story(story);
  EXPECT_EQ(now.notes.size(), 2u) << "no note inside the note";
  EXPECT_EQ(b.doc().text_story(story, doc::CellAddr::footnote(note))->text(), "bcdnote");
}

/// A source whose text and box name styles in based-on chains and swatches made of others: the run
/// "Mark" (based on "Base", 15 pt, fill "Ochre", a tint of "Umber") in a paragraph of "Body" (based
/// on "Root", fill "Dawn", a gradient of "Umber" and "Rose"), and a box in object style "Card"
/// (based on "Plain", fill "Ochre") that names "Body" for its text. Nothing names "Unused".
void styled_source(Board& b) {
  // The definitions form chains, so that a paste which brings only the names directly used leaves
  // some of them unresolved. "Base" and "Rose" also exist in `styled_target` with other values, to
  // show which side wins when names clash.
  doc::Styles& st = b.d.styles_mut();
  doc::CharacterStyle base{.name = "Base", .based_on = {}, .chars = {}, .shortcut = {}};
  base.chars.set_size(9.0);
  st.character.push_back(base);
  doc::CharacterStyle mark{.name = "Mark", .based_on = "Base", .chars = {}, .shortcut = {}};
  // The size is set on "Mark" itself and differs from both versions of "Base" (9 here, 11 in the
  // target), so the resolved size tells which definition was used.
  mark.chars.set_size(15.0);
  mark.chars.set_fill("Ochre");
  st.character.push_back(mark);
  st.paragraph.push_back(
      doc::ParagraphStyle{.name = "Root", .based_on = {}, .next_style = {}, .para = {}, .chars = {}, .shortcut = {}});
  doc::ParagraphStyle body{
      .name = "Body", .based_on = "Root", .next_style = {}, .para = {}, .chars = {}, .shortcut = {}};
  body.chars.set_fill("Dawn");
  st.paragraph.push_back(body);
  st.object.push_back(doc::ObjectStyle{.name = "Plain", .based_on = {}, .fill = {}, .stroke = {},
                                       .paragraph_style = {}, .text_frame = {}, .effects = {}});
  st.object.push_back(doc::ObjectStyle{.name = "Card", .based_on = "Plain", .fill = {}, .stroke = {},
                                       .paragraph_style = "Body", .text_frame = {}, .effects = {}});
  doc::SwatchList& list = b.d.swatches_mut();
  list.push_back(color::Swatch::color("Umber", color::Color::rgb(0.4, 0.26, 0.13)));
  // Reached only by name from "Mark" and from the box's fill; it cannot be resolved unless "Umber"
  // is there as well.
  list.push_back(color::Swatch{"Ochre", color::SwatchTint{"Umber", 0.6f}, false, true, false});
  list.push_back(color::Swatch::color("Rose", color::Color::rgb(1, 0.5, 0.5)));
  // The stops name their swatches. "Umber" has to be brought along, while "Rose" will meet the
  // target's own swatch of that name.
  color::Gradient dawn = color::Gradient::default_gradient();
  dawn.stops[0].swatch = "Umber";
  dawn.stops[1].swatch = "Rose";
  list.push_back(color::Swatch{"Dawn", color::SwatchGradient{dawn}, false, true, false});
  // Present to show that a paste brings what is used and not the whole list: the later comparison
  // of swatch names fails if this one appears.
  list.push_back(color::Swatch::color("Unused", color::Color::rgb(0, 0, 1)));
  b.box("t", {0, 0, 50, 50});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t"));
  doc::Story& s = *b.d.story_mut(story);
  s.insert(0, "plain marked");
  doc::ParaFormat para = s.para_format(0);
  para.style = "Body";
  s.set_para_format(0, para);
  // "plain " takes bytes 0 to 6 and "marked" 6 to 12, so the style covers just the second word,
  // while the paragraph style covers the whole line.
  s.format_chars(6, 12, [](doc::CharFormat& f) { f.style = "Mark"; });
  doc::Item card = b.make("c", {0, 60, 20, 80});
  card.object_style = std::string("Card");
  // The box names "Ochre" directly but reaches "Dawn" only through "Card", its paragraph style
  // "Body" and that style's fill. Copied objects and copied text therefore need the same swatches,
  // by different paths.
  card.fill = doc::Fill::of_swatch("Ochre");
  b.put(std::move(card));
}

/// A target holding the default swatches, its own "Base" (11 pt) and "Rose" (green).
doc::Document styled_target() {
  doc::Document target = doc::page_kit::pages(1, doc::page_kit::k_single);
  target.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(color::default_swatches()));
  doc::CharacterStyle base{.name = "Base", .based_on = {}, .chars = {}, .shortcut = {}};
  base.chars.set_size(11.0);
  target.styles_mut().character.push_back(base);
  target.swatches_mut().push_back(color::Swatch::color("Rose", color::Color::rgb(0, 1, 0)));
  return target;
}

// Keeps the list's order and its duplicates, so comparing two results also catches a swatch added
// twice or put in another place.
std::vector<std::string> swatch_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const color::Swatch& s : *d.swatches) out.push_back(s.name);
  return out;
}

// Pastes from `styled_source` into `styled_target` in four ways and expects the same rules of
// each: definitions come along with everything they rest on, the target's own win when names
// clash, nothing unused comes, and one undo takes it all away.
TEST(EditPaste, IntoAnotherDocumentTheNamedDefinitionsComeAlong) {
  // Text at a caret goes into an existing story; text without a caret makes a new frame. Objects
  // without a caret land on the spread, and with one they are anchored in the story.
  enum class Via { text_at_caret, text_as_frame, objects, objects_anchored };
  for (const Via via : {Via::text_at_caret, Via::text_as_frame, Via::objects, Via::objects_anchored}) {
    SCOPED_TRACE(static_cast<int>(via));
    Board b;
    styled_source(b);
    b.open();
    const doc::StoryId source_story = b.doc().item(b.id("t"))->text_frame()->story;
    const std::vector<std::string> before = swatch_names(styled_target());
    if (via == Via::text_at_caret || via == Via::text_as_frame) {
      b.session.active()->selection.text = doc::TextSel{source_story, 0, 12, b.id("t"), {}};
    } else {
      b.session.active()->selection = doc::Selection::of_items({b.id("c")});
    }
    ASSERT_TRUE(b("edit.copy"));
    // Pasting back into the source adds nothing.
    const std::size_t swatches_there = b.doc().swatches->size();
    // The source already has these definitions, so the count must stay the same. Without the clash
    // rule a paste at home would double them.
    if (via == Via::objects) {
      ASSERT_TRUE(b("edit.paste"));
      EXPECT_EQ(b.doc().swatches->size(), swatches_there);
    }
    open_beside(b, styled_target());
    doc::StoryId pasted_story{};
    if (via == Via::text_at_caret || via == Via::objects_anchored) {
      // A frame of outside text first, to paste into.
      ASSERT_TRUE(b("edit.paste {\"text\": \"x\"}"));
      pasted_story = b.doc().item(b.session.active()->selection.items.front())->text_frame()->story;
      b.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(pasted_story, 0));
      // The outside text "x" brings no definitions, so whatever appears after this point was
      // brought by the paste under test.
      ASSERT_EQ(swatch_names(b.doc()), before);
    }
    if (via == Via::text_as_frame) {
      // Exactly the copied text, so that the paste uses the formatted fragment in the new frame;
      // other text would arrive plain and carry no styles.
      ASSERT_TRUE(b("edit.paste {\"text\": \"plain marked\"}"));
      pasted_story = b.doc().item(b.session.active()->selection.items.front())->text_frame()->story;
    } else {
      ASSERT_TRUE(b("edit.paste"));
    }
    const doc::Document& d = b.doc();
    const doc::Styles& st = *d.styles;
    // The chains come along; the target's own "Base" stays as it was.
    ASSERT_NE(st.para("Body"), nullptr);
    ASSERT_NE(st.para("Root"), nullptr);
    ASSERT_NE(st.char_style("Base")->chars.size(), nullptr);
    EXPECT_EQ(*st.char_style("Base")->chars.size(), 11.0);
    // The target's size of 11 would still be found first if a second "Base" had been appended, so
    // the count is checked too.
    EXPECT_EQ(std::ranges::count_if(st.character, [](const auto& s) { return s.name == "Base"; }), 1);
    const bool objects = via == Via::objects || via == Via::objects_anchored;
    // Only what the copied content uses may come: the object styles with the box, "Mark" with the
    // text. "Body" and "Root" are needed by both, the box reaching them through "Card".
    EXPECT_EQ(st.object_style("Card") != nullptr, objects);
    EXPECT_EQ(st.object_style("Plain") != nullptr, objects);
    EXPECT_EQ(st.char_style("Mark") != nullptr, !objects);
    // The swatches used and what they are made of; the target's "Rose" stays green.
    std::vector<std::string> expected = before;
    // New swatches are appended after the target's own, in the order of the source's list. "Rose"
    // is missing from these names because the target has one already, and "Unused" because nothing
    // names it.
    for (const char* n : {"Umber", "Ochre", "Dawn"}) expected.push_back(n);
    EXPECT_EQ(swatch_names(d), expected);
    const auto rose = color::resolve(*d.swatches, "Rose", 1.0f);
    ASSERT_TRUE(rose);
    EXPECT_EQ(*rose, color::Color::rgb(0, 1, 0));
    const auto named = std::ranges::find(*d.swatches, std::string("Dawn"), &color::Swatch::name);
    ASSERT_NE(named, d.swatches->end());
    const auto* dawn = std::get_if<color::SwatchGradient>(&named->value);
    ASSERT_NE(dawn, nullptr);
    // A stop holds a colour beside its swatch name. The source's pink, (1, 0.5, 0.5), must have
    // been replaced by the target's green, or the gradient would show a colour its named swatch
    // does not have.
    EXPECT_EQ(dawn->gradient.stops[1].color, color::Color::rgb(0, 1, 0)) << "the stop follows the target's swatch";
    EXPECT_TRUE(d.check()) << d.check().error().message();
    if (!objects) {
      // The marked run draws in its own size and a fill the target can find.
      const doc::Story& text = *d.story(pasted_story);
      // Searched for rather than fixed, because the story may hold more than the pasted text:
      // pasted at the caret it stands before the "x" already there.
      const std::size_t at = text.text().find("marked");
      ASSERT_NE(at, std::string::npos);
      // Resolved as text is drawn: the paragraph's styles first, then the run's format on top. The
      // size must be 15 from "Mark", not 11 from the target's "Base" that it is based on.
      const auto props = st.resolve_char(st.resolve_para(text.para_format(text.para_at(at))).second, text.format_after(at));
      EXPECT_EQ(props.size, 15.0);
      EXPECT_EQ(props.fill, "Ochre");
      EXPECT_TRUE(color::resolve(*d.swatches, props.fill, 1.0f));
    }
    // One step: undo leaves the target's definitions as they were.
    ASSERT_TRUE(b("edit.undo"));
    // In the two ways that paste at a caret, the helper frame with "x" was an earlier step and
    // stays; the definitions came with the last step and must go with it.
    EXPECT_EQ(swatch_names(b.doc()), before);
    EXPECT_EQ(b.doc().styles->para("Body"), nullptr);
    EXPECT_EQ(b.doc().styles->object_style("Card"), nullptr);
  }
}

// Pasting objects with a text selection replaces the selected text by one mark for each object.
// "cd" at 2 to 4 goes and two marks of three bytes come, so the caret ends at 2 + 6 = 8. The
// copies have new ids, and the originals stay where they were.
TEST(EditPaste, CopiedFramesAnchorAtTheCaretInOrder) {
  Board b;
  b.box("t", {0, 0, 50, 50});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t"));
  b.d.story_mut(story)->insert(0, "abcdef");
  const doc::AssetId asset = add_image(b.d, {1, 2, 3});
  b.put(graphic_frame(b, "g", {100, 100, 140, 130}, asset));
  b.box("a", {0, 60, 10, 70});
  b.open({"g", "a"});
  ASSERT_TRUE(b("edit.copy"));
  // The selected "cd" goes; two marks come in its place.
  b.session.active()->selection.text = doc::TextSel{story, 2, 4, b.id("t"), {}};
  ASSERT_TRUE(b(R"(edit.paste {"$expect": {"result": {"pos": 8, "anchored": 2}}})"));
  const doc::Story& s = *b.doc().story(story);
  // The literal is split before "ef" because a hex escape takes every hex digit that follows:
  // "\x8Eef" would be read as one escape.
  EXPECT_EQ(s.text(), "ab\xEE\x80\x8E\xEE\x80\x8E" "ef");
  ASSERT_EQ(s.objects.size(), 2u);
  const doc::Item& first = s.objects[0]->item;
  EXPECT_TRUE(first.graphic()) << "in the order copied";
  EXPECT_NE(first.id, b.id("g"));
  EXPECT_NE(s.objects[1]->item.id, b.id("a"));
  // An anchored item is placed by its mark, so its place on the spread is dropped: the frame
  // copied from (100, 100) has its corner at the origin.
  EXPECT_EQ(first.bounds().origin(), (geom::Point{0, 0}));
  EXPECT_EQ(b.doc().item(b.id("g"))->graphic()->asset, asset) << "the source stays";
  EXPECT_EQ(b.session.active()->selection.text, (doc::TextSel{story, 8, 8, b.id("t"), {}}));
}

// The copied box keeps its place on the spread if it overlaps the frame, and is centred in it
// otherwise. The frame covers 100 to 150 both ways, so a 10 × 10 box from far away gets its corner
// at 125 - 5 = 120. A box ending exactly at (100, 100) shares no area with the frame and is
// centred too.
TEST(EditPasteInto, NestsTheObjectsInTheFrame) {
  struct Case {
    const char* name;
    geom::Rect copied;       // the copied box, on the spread
    geom::Point shown;       // where the nested box's corner is shown afterwards
  };
  // The target: 50 × 50 at (100, 100) through its transform, holding a graphic.
  const Case cases[] = {
      {"far away: centred in the frame", {0, 0, 10, 10}, {120, 120}},
      {"overlapping: stays", {95, 95, 105, 105}, {95, 95}},
      {"only touching: centred", {90, 90, 100, 100}, {120, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.box("a", c.copied);
    const doc::AssetId asset = add_image(b.d, {1});
    // The rectangle is in the frame's own coordinates and the transform set next moves it. A paste
    // that ignored the frame's transform would put the nested box 100 pt off.
    doc::Item target = graphic_frame(b, "f", {0, 0, 50, 50}, asset);
    target.xf = geom::Affine::translate({100, 100});
    b.put(std::move(target));
    b.open({"a"});
    ASSERT_TRUE(b(R"(edit.copy
selection.set {"ids": [@f]}
edit.pasteInto {"$expect": {"result": {"id": @f, "items": 1}}})"));
    const doc::Item& frame = b.item("f");
    ASSERT_EQ(frame.children().size(), 1u) << "the graphic is replaced";
    EXPECT_FALSE(frame.graphic());
    const doc::Item& nested = *frame.children()[0];
    EXPECT_NE(nested.id, b.id("a"));
    // A member's transform is relative to its frame, so both are applied, the member's first, to
    // get back to the spread.
    const geom::Point at = (frame.xf * nested.xf).apply({c.copied.x0, c.copied.y0});
    EXPECT_NEAR(at.x, c.shown.x, 1e-9);
    EXPECT_NEAR(at.y, c.shown.y, 1e-9);
    // The frame stays selected, not the nested copy, so pasting again goes into the same frame.
    EXPECT_EQ(b.session.active()->selection.items, std::vector<doc::ItemId>{b.id("f")});
  }
}

// Each refusal on a fresh board with box a selected for the copy. The scripts hold the expected
// error text, so a script that runs through means that the right refusal came. With nothing copied
// the command is unavailable and does not start; the other refusals come from inside it.
TEST(EditPasteInto, Refusals) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"two selected", R"(edit.copy
selection.set {"ids": [@a, @f]}
edit.pasteInto {"$expect": {"error": "invalid parameters for `edit.pasteInto`: select one frame to paste into"}})"},
      {"a group", R"~(edit.copy
edit.pasteInto {"id": @g, "$expect": {"error": "invalid parameters for `edit.pasteInto`: paste into a graphic or empty frame (not a group or text frame)"}})~"},
      {"a text frame", R"~(edit.copy
edit.pasteInto {"id": @t, "$expect": {"error": "invalid parameters for `edit.pasteInto`: paste into a graphic or empty frame (not a group or text frame)"}})~"},
      {"no such item", R"(edit.copy
edit.pasteInto {"id": 99999, "$expect": {"error": "no such item i99999"}})"},
      {"nothing copied", R"(edit.pasteInto {"id": @f, "$expect": {"error": "command `edit.pasteInto` is not available right now: clipboard is empty"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.box("a", {0, 0, 10, 10});
    b.box("f", {50, 50, 60, 60});
    b.box("t", {0, 100, 10, 110});
    (void)doc::give_empty_story(b.d, b.id("t"));
    std::vector<doc::Item> members;
    members.push_back(b.make("m", {0, 20, 10, 30}));
    b.put(b.group("g", std::move(members)));
    b.open({"a"});
    auto ran = b(c.script);
    ASSERT_TRUE(ran) << ran.error();
  }
  // Copied text alone with a text selection: the command runs and finds no objects.
  Board b;
  b.box("t", {0, 0, 50, 50});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t"));
  b.d.story_mut(story)->insert(0, "abc");
  b.open();
  // Copied text is enough to make the command available, so this gets past the "clipboard is
  // empty" refusal and reaches the check for objects.
  b.session.active()->selection.text = doc::TextSel{story, 0, 2, b.id("t"), {}};
  ASSERT_TRUE(b(R"(edit.copy
edit.pasteInto {"id": @t, "$expect": {"error": "invalid parameters for `edit.pasteInto`: the clipboard holds no objects"}})"));
}

/// Every item id of the document, members and anchored items of stories included.
std::vector<doc::ItemId> every_id(const doc::Document& d) {
  std::vector<doc::ItemId> out;
  const std::function<void(const doc::Item&)> visit = [&](const doc::Item& it) { out.push_back(it.id); };
  // Items on parent spreads count as well, since ids must be unique across the whole document and
  // not just on its pages.
  for (const auto* list : {&*d.spreads, &*d.parents})
    for (const auto& spread : *list)
      for (const auto& item : spread->items) item->walk(visit);
  // Anchored items live in their stories and on no spread, so walking the spreads alone would miss
  // them.
  for (const auto& [id, story] : *d.stories)
    for (const auto& object : story->objects) object->item.walk(visit);
  return out;
}

// Five items are copied: t1, t2, g, h and r. They hold three more, m and n in the group and k in
// the text of h, so two pastes must give ten items on the spread and sixteen ids in all. The same
// checks run on the pasted document and again after saving and loading it.
TEST(EditPaste, ABoardGoesToAnotherDocumentAndBackThroughTheFile) {
  // Threaded t1 and t2, a group g of m and n, a frame h whose text holds an anchored image, and a
  // placed image r; the target already holds the same image bytes under its own id.
  Board b;
  for (const char* t : {"t1", "t2"}) b.box(t, {0, 0, 40, 20});
  const doc::StoryId thread = *doc::give_empty_story(b.d, b.id("t1"));
  b.d.story_mut(thread)->insert(0, "one two");
  ASSERT_TRUE(doc::thread(b.d, b.id("t1"), b.id("t2")));
  std::vector<doc::Item> members;
  members.push_back(b.make("m", {0, 30, 10, 40}));
  members.push_back(b.make("n", {20, 30, 30, 40}));
  b.put(b.group("g", std::move(members), geom::Affine::translate({5, 0})));
  const std::vector<std::uint8_t> bytes{7, 7, 7};
  const doc::AssetId asset = add_image(b.d, bytes);
  b.box("h", {0, 50, 60, 90});
  const doc::StoryId held = *doc::give_empty_story(b.d, b.id("h"));
  b.d.story_mut(held)->insert(0, "x");
  // Offset 1 is just after the "x" in h, so k is anchored there and is copied only as part of h's
  // story.
  ASSERT_TRUE(cmd::anchored::anchor_items(b.d, held, 1, std::vector{graphic_frame(b, "k", {0, 0, 8, 8}, asset)},
                                          doc::AnchorPosition{}));
  b.put(graphic_frame(b, "r", {0, 100, 40, 130}, asset));
  b.open({"t1", "t2", "g", "h", "r"});
  ASSERT_TRUE(b("edit.copy"));

  doc::Document target = doc::page_kit::pages(1, doc::page_kit::k_single);
  (void)target.alloc();
  // The id thrown away just above moves the target's counter on, so the image takes a later one.
  // Pasted graphics must name this id and not the one the source uses for the same bytes.
  const doc::AssetId own = add_image(target, bytes);
  open_beside(b, std::move(target));
  ASSERT_TRUE(b("edit.paste\nedit.paste"));
  const doc::Document& d = b.doc();
  std::vector<doc::ItemId> ids = every_id(d);
  EXPECT_EQ(ids.size(), 2u * 8u) << "t1, t2, g, m, n, h, k and r, twice";
  // Sorted first because `adjacent_find` sees only equal neighbours.
  std::ranges::sort(ids);
  EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end()) << "ids unique";
  EXPECT_TRUE(d.check()) << d.check().error().message();
  EXPECT_EQ(d.assets->size(), 1u) << "the same bytes are the same asset";

  // Reads the spread in blocks of five, in the order copied: t1, t2, g, h, r at `5 * set` to `5 *
  // set + 4`. The size is asserted first, since the indexing depends on it; a failed ASSERT leaves
  // only this lambda, not the test.
  const auto check_target = [&](const doc::Document& doc, const char* when) {
    SCOPED_TRACE(when);
    const auto& items = doc.spreads->front()->items;
    ASSERT_EQ(items.size(), 10u);
    // A set, so that two pastes sharing one anchored id would leave a single entry and fail the
    // count.
    std::set<doc::ItemId> anchored;
    for (std::size_t set = 0; set < 2; ++set) {
      const doc::Item& t1 = *items[5 * set];
      const doc::Item& t2 = *items[5 * set + 1];
      const doc::Story& story = *doc.story(t1.text_frame()->story);
      EXPECT_EQ(t2.text_frame()->story, story.id);
      EXPECT_EQ(story.frames, (std::vector<doc::ItemId>{t1.id, t2.id}));
      EXPECT_EQ(story.text(), "one two");
      EXPECT_EQ(items[5 * set + 2]->children().size(), 2u);
      const doc::Story& inner = *doc.story(items[5 * set + 3]->text_frame()->story);
      ASSERT_EQ(inner.objects.size(), 1u);
      anchored.insert(inner.objects[0]->item.id);
      EXPECT_EQ(inner.objects[0]->item.graphic()->asset, own);
      EXPECT_EQ(items[5 * set + 4]->graphic()->asset, own);
    }
    EXPECT_EQ(anchored.size(), 2u) << "each paste anchors a fresh copy";
    EXPECT_FALSE(anchored.contains(b.id("k")));
    EXPECT_TRUE(doc.check()) << doc.check().error().message();
  };
  check_target(d, "pasted");
  auto saved = format::save(d);
  ASSERT_TRUE(saved) << saved.error().message();
  auto reopened = format::load(*saved);
  ASSERT_TRUE(reopened) << reopened.error().message();
  check_target(reopened->document, "reopened");
  EXPECT_EQ(*reopened->document.assets->begin()->second->bytes, doc::Bytes(bytes));
}

// Notes and endnotes go together with their marks, while anchors and objects stay with theirs. The
// result is a new story, and the one passed in keeps its note.
TEST(EditPaste, StripObjectsKeepsAnchorsObjectsAndVariables) {
  doc::Story story = doc::Story::with_text(doc::StoryId{1}, "abc", doc::ParaFormat{});
  (void)story.insert_note(1, "n", doc::ParaFormat{});
  // In "abc" the object goes after "b", at 2, plus the three bytes of the note mark already
  // standing before it.
  story.insert_object(2 + 3, base::Shared<doc::AnchoredObject>(doc::AnchoredObject{}));
  // Put in after the note and the object because at offset 0 it shifts everything behind it; done
  // first, it would make their offsets wrong.
  ASSERT_TRUE(story.insert_anchor(0, "here"));
  (void)story.insert_endnote(story.len(), "e", doc::ParaFormat{});
  const doc::Story out = cmd::edit::strip_objects(story);
  // Split into pieces because a, b and c are hex digits and would otherwise be taken into the
  // escape before them.
  EXPECT_EQ(out.text(), "\xEE\x80\x8B" "a" "b\xEE\x80\x8E" "c");
  EXPECT_TRUE(out.notes.empty());
  EXPECT_TRUE(out.endnotes.empty());
  EXPECT_EQ(out.objects.size(), 1u);
  EXPECT_EQ(story.notes.size(), 1u) << "the story given is left alone";
  // U+E000 is dropped here and U+E1FF in the "marks only" case of the outside text test, so
  // together they fix both ends of the range that is removed.
  EXPECT_EQ(cmd::edit::outside_text("a\xEE\x80\x80" "b\xEE\x88\x80").value(), "ab\xEE\x88\x80") << "U+E200 is no mark";
}

// Calls the helpers directly, without a command. `check_item` must look through nested groups for
// text frames, and `anchor_items` must accept any offset and return the position after the last
// mark it put in.
TEST(Anchored, CheckItemAndAnchorItems) {
  Board b;
  b.box("t", {0, 0, 50, 50});
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("t"));
  b.d.story_mut(story)->insert(0, "a\xC3\xA9z");
  // A text frame two groups down is found.
  std::vector<doc::Item> inner;
  inner.push_back(*b.d.item(b.id("t")));
  std::vector<doc::Item> outer;
  outer.push_back(b.group("inner", std::move(inner)));
  const doc::Item deep = b.group("outer", std::move(outer));
  const auto refused = cmd::anchored::check_item(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `anchored.insert`: text frames can't be anchored yet");
  const doc::Item box = b.make("x", {5, 5, 15, 25});
  EXPECT_TRUE(cmd::anchored::check_item(box));

  const doc::Item items[] = {box, b.make("y", {0, 0, 1, 1})};
  // Inside the two-byte é: the marks go before it.
  auto at = cmd::anchored::anchor_items(b.d, story, 2, items, doc::AnchorPosition{});
  ASSERT_TRUE(at);
  // The bytes are "a" at 0, é at 1 and 2, "z" at 3. Offset 2 falls inside é and moves back to 1;
  // two marks of three bytes follow, so the answer is 1 + 6 = 7. A mark put in at 2 would cut the
  // character in two.
  EXPECT_EQ(*at, 7u);
  const doc::Story& s = *b.d.story(story);
  EXPECT_EQ(s.text(), "a\xEE\x80\x8E\xEE\x80\x8E\xC3\xA9z");
  EXPECT_EQ(s.objects[0]->item.id, b.id("x"));
  EXPECT_EQ(s.objects[0]->item.bounds().origin(), (geom::Point{0, 0}));
  // Past the end: at the end.
  const std::size_t length = s.len();
  // The story is now 10 bytes long, 4 of text and 6 of marks. Offset 500 is taken as 10, and one
  // more mark ends at 13.
  EXPECT_EQ(cmd::anchored::anchor_items(b.d, story, 500, std::span(items, 1), doc::AnchorPosition{}).value(),
            length + 3);
  const auto missing = cmd::anchored::anchor_items(b.d, doc::StoryId{987}, 0, items, doc::AnchorPosition{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "no such story s987");
}

// [SECTION] The text branches, beside a stand-in for the text family the core does not build

/// What the stand-in "text.insert" was handed, in order.
std::vector<Value>& inserts() {
  // A function static outlives each test and each board, so a test that reads the list has to
  // clear it first.
  static std::vector<Value> calls;
  return calls;
}

/// Types the text over the selected range and leaves the caret after it → {"pos"}.
CmdResult fake_insert(Session& session, const Value& params) {
  // Recorded before anything can fail, so the list shows that the command was called even when the
  // edit is refused.
  inserts().push_back(params);
  const std::string text = cmd::str_param(params, "text").value_or("");
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::TextSel& sel = *selection.text;
    doc::Story* story = d.text_story_mut(sel.story, sel.cell);
    if (!story) return std::unexpected(EngineError::message("no story"));
    // Both ends are limited to the story's length, so a selection left over from longer text
    // cannot reach past the end. The caret then goes behind the new text: typing "hello " at 11
    // leaves it at 17.
    const std::size_t from = std::min(sel.range().first, story->len());
    story->replace(from, std::min(sel.range().second, story->len()), text);
    sel.anchor = sel.focus = from + text.size();
    return Value{{"pos", sel.focus}};
  });
}

/// Deletes the selected range, leaving the caret at its start.
CmdResult fake_delete(Session& session, const Value&) {
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::TextSel& sel = *selection.text;
    doc::Story* story = d.text_story_mut(sel.story, sel.cell);
    if (!story) return std::unexpected(EngineError::message("no story"));
    // The start is moved back to the beginning of a character, so neither the cut nor the caret
    // left there falls inside a multi-byte one.
    const std::size_t from = story->floor_char_boundary(std::min(sel.range().first, story->len()));
    story->delete_range(from, std::min(sel.range().second, story->len()));
    sel.anchor = sel.focus = from;
    return cmd::ok();
  });
}

std::vector<CommandSpec> fake_text_specs() {
  // The ids have to be exactly "text.insert" and "text.delete", as the edit commands reach the
  // text family by these names. Both functions count on a text selection, and their rows name
  // `cmd::has_text`.
  return {cmd::row(std::nullopt, "text.insert", "Type", {}, "{text, raw?: bool}", cmd::has_text, fake_insert, true, true),
          cmd::row(std::nullopt, "text.delete", "Delete Text", {}, "{forward?: bool, word?: bool}", cmd::has_text,
                   fake_delete, true, true)};
}

const Registry& with_text() {
  static const std::vector<Family> families = [] {
    std::vector<Family> out(core_families().begin(), core_families().end());
    out.push_back({"text", fake_text_specs});
    return out;
  }();
  // Built at the first call and kept until the program ends, so the reference stays good for each
  // board that uses it. The families are static too and are made before it.
  static const Registry registry = Registry::from_families(families);
  return registry;
}

/// The text board on the registry with the stand-in text family.
struct TextBoard : board_kit::TextBoard {
  TextBoard() : board_kit::TextBoard(with_text(), default_seams()) {}
};

TEST(EditCutText, CopiesAndDeletesAsOneStep) {
  TextBoard t;
  board_kit::cut_hello_as_one_step(t);
}

// Separates the two ways text can go in. Plain text must be handed to `text.insert` once, cleaned
// and with `raw` set; the formatted fragment must not pass through it at all. With the caret at
// 11, the six bytes of "hello " end at 17 either way, so the recorded calls are what tells them
// apart.
TEST(EditPasteText, PlainPastesGoThroughTextInsertRaw) {
  struct Case {
    const char* name;
    bool copy_objects;  // a and u copied as objects instead of the text "hello "
    const char* step;
    const char* typed;  // what "text.insert" was handed; null when it was not run
    const char* after;  // story t afterwards
  };
  // The caret is at the end of "hello world".
  const Case cases[] = {
      {"without formatting and without text: the copied text", false,
       R"(edit.pasteWithoutFormatting {"$expect": {"result": {"pos": 17}}})", "hello ", "hello worldhello "},
      {"without formatting, given text, marks and CR cleaned", false,
       R"(edit.pasteWithoutFormatting {"text": "a\r\nb\uE00Ac\rd"})", "a\nbc\nd", "hello worlda\nbc\nd"},
      {"without formatting, the copied text is still plain", false,
       R"(edit.pasteWithoutFormatting {"text": "hello "})", "hello ", "hello worldhello "},
      {"an empty text is given and holds nothing", false,
       R"(edit.pasteWithoutFormatting {"text": "", "$expect": {"error": "invalid parameters for `edit.paste`: the clipboard holds no text"}})",
       nullptr, "hello world"},
      {"other text than the copied one goes in plain", false, R"(edit.paste {"text": "outside"})", "outside",
       "hello worldoutside"},
      {"the copied text goes in formatted, not typed", false,
       R"(edit.paste {"text": "hello ", "$expect": {"result": {"pos": 17, "formatted": true}}})", nullptr,
       "hello worldhello "},
      {"a text frame among the copied objects: their texts instead", true, R"(edit.paste)", "other",
       "hello worldother"},
      {"in place without text: the same", true, R"(edit.pasteInPlace)", "other", "hello worldother"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBoard t;
    t.open({"a", "u"});
    // `open` has selected a and u; the text selection takes their place unless the case wants them
    // copied as objects.
    if (!c.copy_objects) t.select_text(t.t_story, 0, 6);
    ASSERT_TRUE(t("edit.copy"));
    t.select_text(t.t_story, 11, 11);
    inserts().clear();
    auto ran = t(c.step);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(t.text(t.t_story), c.after);
    if (c.typed) {
      ASSERT_EQ(inserts().size(), 1u);
      // Compares the whole parameter object, so an extra or missing key fails as well as a wrong
      // text.
      EXPECT_EQ(inserts()[0], (Value{{"text", c.typed}, {"raw", true}}));
    } else {
      EXPECT_TRUE(inserts().empty());
    }
  }
}

// Objects are not anchored inside a note, and box a has no text to type in its place, so the paste
// has nothing to use and says that the clipboard is empty although a was copied.
TEST(EditPasteText, InANoteCopiedObjectsWithoutTextAreNothing) {
  TextBoard t;
  const std::uint64_t note = *t.b.d.story_mut(t.t_story)->insert_note(5, "n", doc::ParaFormat{});
  t.open({"a"});
  ASSERT_TRUE(t("edit.copy"));
  t.session.active()->selection =
      doc::Selection::of_text(doc::TextSel{t.t_story, 1, 1, std::nullopt, doc::CellAddr::footnote(note)});
  ASSERT_TRUE(t(R"(edit.paste {"$expect": {"error": "invalid parameters for `edit.paste`: clipboard is empty"}})"));
}

// A frame pasted into again holds only the new copy: what it held goes as a deletion takes it, the
// nested text frame out of its story and that story with it, and undo brings it back.
TEST(EditPasteInto, PastingIntoAFilledFrameDeletesWhatItHeldWithItsStory) {
  TextBoard t;
  const doc::AssetId asset = add_image(t.b.d, {1});
  t.b.put(graphic_frame(t.b, "f", {200, 200, 300, 300}, asset));
  t.open({"t"});
  const std::size_t stories = t.doc().stories->size();
  ASSERT_TRUE(t(R"(edit.copy
selection.set {"ids": [@f]}
edit.pasteInto)"));
  // Taken after the first paste, as the state that undoing the second one must restore in full,
  // the first copy's story included.
  const base::json::Value once = *doc::document_value(t.doc());
  ASSERT_EQ(t.doc().stories->size(), stories + 1);
  // No selection step is needed: the first paste left f selected. The new copy brings a story and
  // the old one's goes, so the count stays at one more than at the start.
  ASSERT_TRUE(t("edit.pasteInto"));
  const auto checked = t.doc().check();
  ASSERT_TRUE(checked) << checked.error().message();
  EXPECT_EQ(t.doc().stories->size(), stories + 1) << "the first copy's story went with its frame";
  ASSERT_EQ(t.doc().item(t.b.id("f"))->children().size(), 1u);
  ASSERT_TRUE(t("edit.undo"));
  EXPECT_EQ(*doc::document_value(t.doc()), once);
}

enum class Act { select_items, select_text, copy, cut, paste, paste_in_place, paste_text, paste_into, undo, redo, swap };

// Runs 1 to 39 random steps over two documents with one shared clipboard. After each step both
// documents must pass `check`, and at the end undoing everything must give both back as they were.
// Commands may refuse, but must not fail with an internal error.
RC_GTEST_PROP(EditClipboard, RandomPastesKeepBothDocumentsSoundAndUndoToTheStart, ()) {
  TextBoard t;
  std::vector<doc::Item> members;
  members.push_back(t.b.make("m", {0, 120, 10, 130}));
  t.b.put(t.b.group("g", std::move(members)));
  const doc::AssetId asset = add_image(t.b.d, {1, 2});
  t.b.put(graphic_frame(t.b, "r", {20, 120, 40, 140}, asset));
  RC_ASSERT(doc::thread(t.b.d, t.b.id("t"), t.b.id("u")).has_value());
  t.open();
  t.session.add_document(DocState(doc::page_kit::pages(3)));
  Session& s = t.session;
  std::vector<Value> start;
  // Index 0 is the text board and 1 the document of three pages. They are kept as JSON values, so
  // the comparison at the end covers what the document format writes and not the selection.
  for (std::size_t i = 0; i < 2; ++i) start.push_back(*doc::document_value(*s.state(i)->doc));

  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 40);
  for (std::size_t step = 0; step < steps; ++step) {
    // Fetched again on each round, because a swap changes which document is active and a command
    // changes its contents.
    DocState& state = *s.active();
    const doc::Document& d = *state.doc;
    const Act act = *rc::gen::element(Act::select_items, Act::select_text, Act::copy, Act::cut, Act::paste,
                                      Act::paste_in_place, Act::paste_text, Act::paste_into, Act::undo, Act::redo,
                                      Act::swap);
    const std::vector<doc::ItemId> all = d.all_items();
    // Stays empty when a step only sets the selection or swaps documents, or has nothing to work
    // on, so the error check below skips it.
    std::optional<CmdResult> ran;
    switch (act) {
      case Act::select_items: {
        std::vector<doc::ItemId> chosen;
        // `elementOf` needs at least one element, hence the test for empty. The chosen list may
        // itself be empty or name an item twice, and the commands must cope with both.
        if (!all.empty()) chosen = *rc::gen::container<std::vector<doc::ItemId>>(rc::gen::elementOf(all));
        state.selection = doc::Selection::of_items(std::move(chosen));
        state.selection.content = *rc::gen::arbitrary<bool>();
        break;
      }
      case Act::select_text: {
        if (d.stories->empty()) break;
        std::vector<doc::StoryId> ids;
        for (const auto& [id, _] : *d.stories) ids.push_back(id);
        const doc::StoryId id = *rc::gen::elementOf(ids);
        const std::size_t len = d.story(id)->len();
        // The upper bound is exclusive, so `len + 1` lets an end fall at the very end of the text.
        // The two ends are drawn apart: x may lie behind y, equal it, or fall inside a multi-byte
        // character.
        const std::size_t x = *rc::gen::inRange<std::size_t>(0, len + 1);
        const std::size_t y = *rc::gen::inRange<std::size_t>(0, len + 1);
        state.selection = doc::Selection::of_text(doc::TextSel{id, x, y, std::nullopt, {}});
        break;
      }
      case Act::copy: ran = s.execute("edit.copy", Value::object()); break;
      case Act::cut: ran = s.execute("edit.cut", Value::object()); break;
      // Draws 0, 1 or 2 whatever the active document has; a spread that is not there gives an
      // ordinary refusal.
      case Act::paste: ran = s.execute("edit.paste", Value{{"spread", *rc::gen::inRange<int>(0, 3)}}); break;
      case Act::paste_in_place: ran = s.execute("edit.pasteInPlace", Value::object()); break;
      case Act::paste_text:
        // Plain words, the placeholder U+FFFC that asks for the copied objects, and a text with CR
        // LF, each at a point that may lie off the page.
        ran = s.execute("edit.paste", Value{{"text", *rc::gen::element<std::string>("words", "\xEF\xBF\xBC", "a\r\nb")},
                                            {"at", Value::array({*rc::gen::inRange<int>(-500, 500), 40})}});
        break;
      case Act::paste_into:
        // Any item may be drawn, so groups and text frames, which the command refuses, are tried
        // along with graphic and empty frames.
        if (!all.empty()) ran = s.execute("edit.pasteInto", Value{{"id", (*rc::gen::elementOf(all)).value}});
        break;
      case Act::undo: ran = s.execute("edit.undo", Value::object()); break;
      case Act::redo: ran = s.execute("edit.redo", Value::object()); break;
      case Act::swap: s.set_active(1 - *s.active_index()); break;
    }
    if (ran && !*ran) RC_ASSERT(ran->error().kind != EngineErrorKind::internal);
    // Both documents are checked, not just the active one, so an edit that reached into the other
    // one would show at the step that caused it.
    for (std::size_t i = 0; i < 2; ++i) {
      const auto checked = s.state(i)->doc->check();
      if (!checked) RC_FAIL(checked.error().message());
    }
  }
  // Every change was one step: undoing them all gives back both documents as they were.
  for (std::size_t i = 0; i < 2; ++i) {
    // Each document has its own undo history, so each is made active and emptied in turn. A
    // command that changed a document without recording a step would leave a difference from
    // `start`.
    s.set_active(i);
    while (!s.active()->history.undo.empty()) RC_ASSERT(s.execute("edit.undo", Value::object()).has_value());
    RC_ASSERT(*doc::document_value(*s.active()->doc) == start[i]);
  }
}

}  // namespace
}  // namespace vt::engine
