// The Layers panel's pure parts: the drop resolution over a fixture of rows (layer and object
// moves, refusals, no-op moves, the locked-layer override), the reveal and open state, the row
// labels with the story excerpt against the whole-text reading, and the rename gesture's timing.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/panels/layers/objects.h"
#include "app-ui/panels/layers/panel.h"
#include "app-ui/panels/layers/tests/excerpt_reference.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/story.h"

namespace vt::app_ui::panels::layers {
namespace {

using Json = base::json::Value;
using doc::ItemId;
using doc::LayerId;

// [SECTION] Drops

/// Three layers of 24-point rows: L1 (index 0) over objects a and b; L2 over a group c open on its
/// members c1 and c2; L3, locked, over d.
struct Rows {
  // The ids 1 to 3 and 10 to 15 do not overlap, so a layer id put where an object id belongs shows
  // in the printed parameters of a failed case.
  LayerId l1{1}, l2{2}, l3{3};
  ItemId a{10}, b{11}, c{12}, c1{13}, c2{14}, d{15};
  std::vector<Row> rows;
  Rows() {
    // Rows follow each other without gaps, so a pointer height divided by 24 gives the index of
    // the row under it: 80 / 24 is 3, L2's own row, and 150 / 24 is 6, the member c2.
    auto r = [](float top) { return ui::Rect{{0.0f, top}, {300.0f, top + 24.0f}}; };
    // The number after the layer's index is the row's bottom field, which reaches past the rows
    // nested in it. L1's row ends at 24 but its bottom is 72, the end of b; the group c ends at
    // 120 but its bottom is 168, the end of c2. The last flag is the layer's lock, repeated on the
    // rows of its objects.
    rows = {{RowKind::layer, {}, {}, r(0), l1, 0, 72, false},
            {RowKind::object, {}, a, r(24), l1, 0, 48, false},
            {RowKind::object, {}, b, r(48), l1, 0, 72, false},
            {RowKind::layer, {}, {}, r(72), l2, 1, 168, false},
            {RowKind::object, {}, c, r(96), l2, 1, 168, false},
            {RowKind::member, c, c1, r(120), l2, 1, 144, false},
            {RowKind::member, c, c2, r(144), l2, 1, 168, false},
            {RowKind::layer, {}, {}, r(168), l3, 2, 216, true},
            {RowKind::object, {}, d, r(192), l3, 2, 216, true}};
  }
};

// Without a group the ids are top-level objects. With one they are members of that group, and the
// cases below let them land only beside members of the same group.
LayersDrag objects(std::vector<ItemId> ids, std::optional<ItemId> group = {}) {
  return {LayersDrag::Kind::objects, std::move(ids), group, {}};
}
LayersDrag layer(LayerId id) { return {LayersDrag::Kind::layer, {}, {}, id}; }
// The payload carries no ids of its own. What it moves comes from the `tops` handed to
// `drop_command`, pairs of a selected object and the layer that holds it now.
const LayersDrag k_selection{LayersDrag::Kind::selection, {}, {}, {}};

TEST(LayersDrop, EachPayloadGivesOneCommandOrNone) {
  const Rows t;
  const std::vector<std::pair<ItemId, LayerId>> on_l1 = {{t.a, t.l1}, {t.b, t.l1}};
  // The group c stands before a here, and the expected `object.setLayer` lists the ids in that
  // same order, so the order of `tops` must carry through to the command.
  const std::vector<std::pair<ItemId, LayerId>> mixed = {{t.c, t.l2}, {t.a, t.l1}};
  struct Case {
    const char* what;
    LayersDrag drag;
    float y;
    bool command_held;
    std::span<const std::pair<ItemId, LayerId>> tops;
    std::optional<Queued> want;
  };
  // The target index counts the layers with the dragged one already taken out. L1 dropped at 170
  // lies in the upper half of L3's block (168 to 216, middle 192), so it goes before L3 at index
  // 2, which is 1 once L1 has left index 0. At 210 it goes after L3 and ends at 2.
  const auto move = [](LayerId id, std::size_t to) { return Queued{"layer.move", Json{{"id", id.value}, {"to", to}}}; };
  // A reorder names its place in one of three ways: `above` or `below` another object, or `layer`
  // with index 0 for the top of that layer.
  const auto reorder = [](Json params) { return Queued{"object.reorder", std::move(params)}; };
  // The heights pick a half of the target. For a dragged layer the target is the other layer's row
  // together with its object rows, so L1's block has its middle at 36 and 60 falls in the lower
  // half. For a dragged object it is the single row: b spans 48 to 72, so 50 means above b and 70
  // below it. A layer row takes objects as a whole, with no halves.
  const Case cases[] = {
      {"L2 above L1", layer(t.l2), 5, false, {}, move(t.l2, 0)},
      {"L2 onto its own upper half", layer(t.l2), 80, false, {}, std::nullopt},
      {"L2 onto its own lower half (over a member row)", layer(t.l2), 150, false, {}, std::nullopt},
      {"L2 just below L1's last row: its own place", layer(t.l2), 60, false, {}, std::nullopt},
      {"L1 below L3 (past the middle of L3 and its rows)", layer(t.l1), 210, false, {}, move(t.l1, 2)},
      {"L1 above L3: between L2 and L3", layer(t.l1), 170, false, {}, move(t.l1, 1)},
      {"L3 onto the top of L1", layer(t.l3), 0, false, {}, move(t.l3, 0)},
      {"a layer always lands on a locked one", layer(t.l2), 200, false, {}, move(t.l2, 2)},
      {"a onto L2's row", objects({t.a}), 80, false, {}, reorder({{"ids", {t.a.value}}, {"layer", t.l2.value}, {"index", 0}})},
      {"a onto its own layer's row, where it is the top already", objects({t.a}), 10, false, {}, std::nullopt},
      {"b onto its own layer's row: to the top", objects({t.b}), 10, false, {},
       reorder({{"ids", {t.b.value}}, {"layer", t.l1.value}, {"index", 0}})},
      {"b above a", objects({t.b}), 30, false, {}, reorder({{"ids", {t.b.value}}, {"above", t.a.value}})},
      {"a above b: where it is", objects({t.a}), 50, false, {}, std::nullopt},
      {"a below b", objects({t.a}), 70, false, {}, reorder({{"ids", {t.a.value}}, {"below", t.b.value}})},
      {"a and b onto a: onto one of themselves", objects({t.a, t.b}), 30, false, {}, std::nullopt},
      {"a onto itself", objects({t.a}), 40, false, {}, std::nullopt},
      {"a top-level object onto a member row", objects({t.a}), 130, false, {}, std::nullopt},
      {"group c into its own member", objects({t.c}), 150, false, {}, std::nullopt},
      {"a member below its sibling", objects({t.c1}, t.c), 160, false, {}, reorder({{"ids", {t.c1.value}}, {"below", t.c2.value}})},
      {"a member above its sibling: where it is", objects({t.c1}, t.c), 150, false, {}, std::nullopt},
      {"a member onto a top-level row", objects({t.c1}, t.c), 30, false, {}, std::nullopt},
      {"a member onto a layer row", objects({t.c1}, t.c), 80, false, {}, std::nullopt},
      {"a member of another group", objects({t.c1}, t.a), 160, false, {}, std::nullopt},
      {"a onto the locked L3", objects({t.a}), 180, false, {}, std::nullopt},
      {"a onto the locked L3 with Command", objects({t.a}), 180, true, {},
       reorder({{"ids", {t.a.value}}, {"layer", t.l3.value}, {"index", 0}})},
      {"a onto d of the locked L3", objects({t.a}), 200, false, {}, std::nullopt},
      {"a below d with Command", objects({t.a}), 210, true, {}, reorder({{"ids", {t.a.value}}, {"below", t.d.value}})},
      {"the selection onto the locked L3", k_selection, 180, false, on_l1, std::nullopt},
      {"the selection onto the locked L3 with Command", k_selection, 180, true, on_l1,
       Queued{"object.setLayer", Json{{"layer", t.l3.value}, {"ids", {t.a.value, t.b.value}}}}},
      {"the selection onto the layer that holds all of it", k_selection, 30, false, on_l1, std::nullopt},
      {"the selection, partly elsewhere, onto L1 (over a row of it)", k_selection, 30, false, mixed,
       Queued{"object.setLayer", Json{{"layer", t.l1.value}, {"ids", {t.c.value, t.a.value}}}}},
      {"nothing selected that the document finds", k_selection, 100, false, {}, std::nullopt},
      {"below every row", layer(t.l1), 300, false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the height differs between cases; x stays in the middle of the 300-point rows. The mark
    // that comes back with the command is left to the next test.
    const Drop got = drop_command(t.rows, c.drag, {{150.0f, c.y}, c.command_held, c.tops});
    EXPECT_EQ(got.command, c.want) << (got.command ? got.command->params.dump() : "none");
  }
}

TEST(LayersDrop, MarksAreLinesAtTheTargetsEdgesOrTheLayerRowsOutline) {
  const Rows t;
  // No `tops` are passed, so the selection's outline below is expected even though an empty `tops`
  // yields no command in the test above. The mark depends on the target, not on what would move.
  const auto mark = [&](const LayersDrag& drag, float y, bool held = false) {
    return drop_command(t.rows, drag, {{150.0f, y}, held, {}}).mark;
  };
  // Above a: its top; below a member: the row's bottom field; a group row's bottom is past its
  // members.
  EXPECT_EQ(mark(objects({t.b}), 30), (DropMark{DropMark::Kind::line, 24.0f, {}}));
  // The row of c spans 96 to 120 with its middle at 108, so 110 means below the group. The line is
  // drawn at 168, under c2, because that is where the object would land, and not at 120 between c
  // and its first member.
  EXPECT_EQ(mark(objects({t.a}), 110), (DropMark{DropMark::Kind::line, 168.0f, {}}));
  EXPECT_EQ(mark(objects({t.b}), 100), (DropMark{DropMark::Kind::line, 96.0f, {}}));
  // Onto a layer row, and the selection over any row of a layer: that layer row's outline.
  EXPECT_EQ(mark(objects({t.a}), 80), (DropMark{DropMark::Kind::outline, 0.0f, t.rows[3].rect}));
  // The pointer is over the member c1, yet the outline is the rectangle of L2's row, 72 to 96,
  // since the selection goes to a layer and not beside an object.
  EXPECT_EQ(mark(k_selection, 130), (DropMark{DropMark::Kind::outline, 0.0f, t.rows[3].rect}));
  // A layer: at the target layer row's top, or its bottom field (after its rows); nothing onto
  // its own place; the edge between two rows belongs to the upper one.
  EXPECT_EQ(mark(layer(t.l3), 5), (DropMark{DropMark::Kind::line, 0.0f, {}}));
  // L2's block runs from 72 to 168 with its middle at 120, so 150 is the lower half and the line
  // goes under the block's last row.
  EXPECT_EQ(mark(layer(t.l1), 150), (DropMark{DropMark::Kind::line, 168.0f, {}}));
  EXPECT_EQ(mark(layer(t.l2), 80), std::nullopt);
  EXPECT_EQ(mark(layer(t.l3), 24), (DropMark{DropMark::Kind::line, 0.0f, {}}));
  // Refused: no mark.
  EXPECT_EQ(mark(objects({t.a}), 180), std::nullopt);
  EXPECT_EQ(mark(objects({t.a}), 40), std::nullopt);
}

// The page is given as text, so a roman folio such as "iv" appears unchanged. Zero takes the
// plural like three does.
TEST(LayersBar, TheCountTakesTheSingularForOneLayer) {
  EXPECT_EQ(bar_text("", "1", 1), "Page: 1, 1 layer");
  EXPECT_EQ(bar_text("", "iv", 3), "Page: iv, 3 layers");
  EXPECT_EQ(bar_text("", "2", 0), "Page: 2, 0 layers");
}

// [SECTION] Reveal and open state

TEST(LayersReveal, ANewNonEmptySelectionRevealsAndOpensOnlyClosedLayersHoldingIt) {
  const std::vector<ItemId> one = {ItemId{4}}, two = {ItemId{4}, ItemId{5}};
  EXPECT_TRUE(revealed(one, nullptr)) << "nothing stored yet";
  EXPECT_FALSE(revealed(one, &one)) << "unchanged";
  // Growing the selection and shrinking it both count as a change, because the whole list of ids
  // is compared with the stored one.
  EXPECT_TRUE(revealed(two, &one));
  EXPECT_TRUE(revealed(one, &two));
  EXPECT_FALSE(revealed({}, &one)) << "an empty selection reveals nothing";
  EXPECT_FALSE(revealed({}, nullptr));
  struct Case {
    std::optional<bool> stored;
    bool active, revealed, holds;
    OpenState want;
  };
  // With nothing stored, a layer is open when it is the active one. A stored state is kept until a
  // reveal meets a layer that holds part of the selection, which opens it even when it was stored
  // closed. The second flag of the result is true just where the reveal did the opening: a layer
  // stored open gives {true, false} under the same reveal.
  const Case cases[] = {
      {{}, true, false, false, {true, false}},   {{}, false, false, false, {false, false}},
      {{}, false, true, true, {true, true}},     {false, true, true, true, {true, true}},
      {false, false, false, true, {false, false}}, {false, false, true, false, {false, false}},
      {true, false, false, false, {true, false}}, {true, false, true, true, {true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(open_state(c.stored, c.active, c.revealed, c.holds), c.want)
        << (c.stored ? (*c.stored ? "stored open" : "stored closed") : "none stored") << c.active << c.revealed << c.holds;
}

// [SECTION] Labels

struct LabelDoc {
  // The helpers add to this one document, and the references they return point at the items inside
  // it, not at local copies.
  doc::Document d = doc::make_document(doc::NewDocument{});
  const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
  const doc::Item& frame_with(std::string_view text) {
    const auto made = d.add_text_frame(s0, {0, 0}, {100, 100}, d.default_layer(), text, doc::ParaFormat{});
    EXPECT_TRUE(made);
    return *d.item(made->first);
  }
  const doc::Item& box(doc::Shape shape, std::string name = {}) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), shape, {});
    // The id comes from the document's own counter, so items made here do not collide with those
    // that `add_text_frame` creates.
    item.name = std::move(name);
    return *d.item(*d.insert_item(s0, std::move(item)));
  }
  // An image is a rectangle whose content is a graphic that points at an asset. The asset's link
  // takes its number from the assets the document holds so far, which keeps the links of
  // successive images apart.
  const doc::Item& image(std::string asset_name) {
    doc::Asset asset;
    asset.name = std::move(asset_name);
    asset.mime = "image/png";
    asset.link = "/pictures/" + std::to_string(d.assets->size()) + ".png";
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    doc::Graphic g;
    g.asset = d.add_asset(std::move(asset));
    // The content must be set before the insertion. Left as a plain rectangle, the item with a
    // blank asset name would read as the default for a rectangle instead of "<image>".
    item.content.kind = g;
    return *d.item(*d.insert_item(s0, std::move(item)));
  }
};

TEST(LayersLabels, NameThenExcerptThenAssetNameThenDefault) {
  LabelDoc t;
  const std::string thirty(30, 'x');
  struct Case {
    const char* what;
    const doc::Item* item;
    std::string want;
  };
  // The limit of 24 counts the blanks between words but neither the angle brackets nor the
  // ellipsis. The words of 11 and 12 letters make 11 + 1 + 12 = 24 and both stay. The accented
  // text tells characters from bytes: up to its fifth word it has 22 characters but 29 bytes, so
  // counting bytes would stop after the fourth word. The entries hold addresses of items in `t.d`
  // while later entries insert more, so those addresses must last through the insertions.
  const Case cases[] = {
      {"the first four words: the fifth would make 25", &t.frame_with("The quick brown fox jumps over the lazy dog"),
       "<The quick brown fox\u2026>"},
      {"one long word cut to 24 letters", &t.frame_with(thirty), "<" + std::string(24, 'x') + "\u2026>"},
      {"a word of exactly 24 letters is whole", &t.frame_with(std::string(24, 'y')), "<" + std::string(24, 'y') + ">"},
      {"white space runs and paragraphs become one blank", &t.frame_with("  Two\n\n\twords  "), "<Two words>"},
      {"words that make exactly 24 characters", &t.frame_with("abcdefghijk lmnopqrstuvw yz"),
       "<abcdefghijk lmnopqrstuvw\u2026>"},
      {"characters, not bytes", &t.frame_with("\u00e9t\u00e9 \u00e0 Z\u00fcrich \u00fcber d\u00e9j\u00e0 vu"),
       "<\u00e9t\u00e9 \u00e0 Z\u00fcrich \u00fcber d\u00e9j\u00e0\u2026>"},
      {"only line breaks fall through", &t.frame_with("\n\n\n"), "<text frame>"},
      {"an empty story falls through", &t.frame_with(""), "<text frame>"},
      {"a name wins over the text", nullptr, "Headline"},
      {"an image's asset name, trimmed", &t.image("  photo.jpg \t"), "<photo.jpg>"},
      {"a blank asset name falls through", &t.image("   "), "<image>"},
      {"an unnamed rectangle", &t.box(doc::Shape::rectangle), "<rectangle>"},
      {"an unnamed ellipse", &t.box(doc::Shape::oval), "<ellipse>"},
      {"a named ellipse", &t.box(doc::Shape::oval, "Sun"), "Sun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null item marks the one case that needs a name and a text at once. It names a local copy
    // of a fresh frame, which leaves the frame in the document unnamed.
    if (!c.item) {
      doc::Item named = t.frame_with("Some text");
      named.name = "Headline";
      EXPECT_EQ(item_label(t.d, named), c.want);
      continue;
    }
    EXPECT_EQ(item_label(t.d, *c.item), c.want);
  }
  // A frame whose story the document lacks falls through too.
  doc::Item orphan = t.frame_with("Lost");
  // Only the copy's story id changes; the label is then looked up in a document that has no story
  // under that id.
  orphan.content.text_frame_mut()->story = doc::StoryId{987654};
  EXPECT_EQ(item_label(t.d, orphan), "<text frame>");
}

TEST(LayersLabels, MarksAndControlsReadAsBlanks) {
  // The literals are split because a hex escape takes in every hex digit after it: "\x01beta"
  // would run on through the "be". The leading mark is trimmed away, and the mark and control
  // between the words count as one blank.
  const std::string marked = "\xEE\x80\x80" "Alpha\xEE\x80\x81\x01" "beta";  // U+E000, U+E001, U+0001
  const doc::Story story = doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{marked}, doc::ParaFormat{});
  // If the story dropped private-use characters when it was made, the excerpt would pass without
  // having met one.
  ASSERT_NE(story.text().find("\xEE\x80\x80"), std::string::npos) << "the mark is kept";
  EXPECT_EQ(story_excerpt(story), "<Alpha beta>");
  const doc::Story marks_only =
      doc::Story::with_text(doc::StoryId{2}, doc::MarkedText{"\xEE\x80\x80\n\xEE\x80\x81\x7f\xC2\x85"}, doc::ParaFormat{});
  // The text is made of two marks, a line break, U+007F and U+0085, so no word remains. The result
  // is then no excerpt at all, not an empty pair of brackets, which is what lets a label fall
  // through to its default.
  EXPECT_EQ(story_excerpt(marks_only), std::nullopt);
}

RC_GTEST_PROP(LayersLabels, TheExcerptReadsAsTheWholeTextNormalised, ()) {
  // Letters, blanks, line breaks, tabs, marks, controls and a two-byte letter.
  const std::vector<std::string> pieces = {"a", "Bc", "defghij", " ", "  ", "\n", "\t", "\xEE\x80\x80", "\x02",
                                           "\xC2\x90", "\xC3\xA9", "\xE2\x80\x83", "klmnopqrstuvwxyz0123"};
  // The upper bound of `inRange` is exclusive, so each number is a valid index. The list may be
  // empty, which tests the case with no excerpt. The 20-character piece next to "defghij" makes a
  // word of 27, which reaches the cut at 24; shorter pieces reach the stop between words.
  const auto parts = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, pieces.size()));
  std::string text;
  for (const std::size_t k : parts) text += pieces[k];
  const doc::Story story = doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{text}, doc::ParaFormat{});
  // The reference reads the story's own text and not `text`, so both sides start from what the
  // story stored.
  RC_ASSERT(story_excerpt(story) == testing::whole_text_excerpt(story.text()));
}

// [SECTION] The rename gesture

TEST(LayersRename, OnlyASlowSecondPlainClickOnTheObjectSelectedAloneRenames) {
  const double delay = 0.3;
  struct Case {
    const char* what;
    SecondClick click;
    bool want;
  };
  // With 0.8 seconds this click does start a rename. The variants below each change one field of
  // it, so a refusal can come only from that field. The earlier click is at 0.0, so the time
  // between the two equals `since` without rounding, which the cases at exactly the limits need.
  const auto second = [&](double since) {
    return SecondClick{false, false, false, 0.0, since, delay, true};
  };
  SecondClick shift = second(0.8);
  shift.modifier = true;
  SecondClick square = second(0.8);
  square.on_square = true;
  SecondClick doubled = second(0.8);
  doubled.double_clicked = true;
  SecondClick first = second(0.8);
  first.previous.reset();
  SecondClick others = second(0.8);
  others.only_this_selected = false;
  // The span is open at both ends: the gap must be greater than the double-click delay, 0.3 here,
  // and less than `k_rename_window`.
  const Case cases[] = {
      {"0.2 s: within the double-click delay", second(0.2), false},
      {"0.8 s", second(0.8), true},
      {"just past the delay", second(delay + 1e-6), true},
      {"exactly the delay", second(delay), false},
      {"just short of 1.5 s", second(k_rename_window - 1e-6), true},
      {"exactly 1.5 s", second(k_rename_window), false},
      {"2 s", second(2.0), false},
      {"Shift or Command held", shift, false},
      {"on the selection square", square, false},
      {"a double click", doubled, false},
      {"no earlier click", first, false},
      {"another object selected too", others, false},
  };
  for (const Case& c : cases) EXPECT_EQ(starts_rename(c.click), c.want) << c.what;
  // The cases above are built from the constant and would still pass if it were 1.4, so its value
  // is fixed here.
  EXPECT_EQ(k_rename_window, 1.5);
}

}  // namespace
}  // namespace vt::app_ui::panels::layers
