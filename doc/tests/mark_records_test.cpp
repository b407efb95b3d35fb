/*
 * Pins the JSON forms of the records that story marks refer to, such as footnotes, anchors, cross
 * references and index entries, and of anchored objects and their positions. Most tests write a
 * value, compare the exact text and read it back, or feed hand-written JSON and compare the error
 * message word for word. Key order and message wording are therefore part of what is tested. Two
 * further groups check that footnote nesting is bounded alike on reading and saving, and that
 * making an anchored object moves its item to the origin.
 */
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "doc/tests/json_helpers.h"
#include "geom/bezpath.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

// The text that `Story::empty(StoryId{0})` must write, spliced into the footnote check below. Even
// an empty story holds one paragraph and one character run of length 0, so adding or reordering a
// story key means changing this string too.
const std::string k_empty_story = R"({"id":0,"text":"","paras":[{"style":"[Basic Paragraph]"}],"chars":[{"len":0,"style":"[None]"}],"frames":[],"direction":"leftToRight","rev":0})";

TEST(MarkRecords, StoredFormsWriteEveryRequiredKeyInOrderAndReadBack) {
  const Footnote note{4, Story::empty(StoryId{0})};
  EXPECT_EQ(compact(note), R"({"id":4,"text":)" + k_empty_story + "}");
  EXPECT_EQ(compact(TextAnchor{83886081, "Intro"}), R"({"id":83886081,"name":"Intro"})");
  EXPECT_EQ(compact(CrossRef{7, "Page Number"}), R"({"target":7,"format":"Page Number"})");
  EXPECT_EQ(compact(EditorialNote{2, "Ann", "check"}), R"({"id":2,"author":"Ann","text":"check"})");
  // With no sort entries the `sort` key is left out altogether, while the range is written even at
  // its default. In the next case the sort list is not empty, so it is written in full, including
  // its empty second string.
  EXPECT_EQ(compact(IndexRef{{"Fruit", "Apple"}, {}, {}}), R"({"topics":["Fruit","Apple"],"range":{"type":"currentPage"}})");
  const IndexRef see{{"Fruit"}, {"F", ""}, {IndexRange::See{"Apple"}}};
  EXPECT_EQ(compact(see), R"({"topics":["Fruit"],"sort":["F",""],"range":{"type":"see","value":"Apple"}})");

  EXPECT_EQ(*read<Footnote>(compact(note)), note);
  EXPECT_EQ(*read<IndexRef>(compact(see)), see);
  // The array form, in declared order.
  EXPECT_EQ(*read<EditorialNote>(R"([2,"Ann","check"])"), (EditorialNote{2, "Ann", "check"}));
  // Keys may come in any order, and an unknown one such as `comment` is skipped.
  EXPECT_EQ(*read<TextAnchor>(R"({"name":"n","id":3,"comment":1})"), (TextAnchor{3, "n"}));
}

TEST(MarkRecords, IndexRangesReadEveryKindAndRefuseOthers) {
  struct Case {
    const char* json;
    IndexRange expected;
  };
  // The kinds without data accept a missing `value` or a null one, and `value` may stand before
  // `type`, so the reader cannot depend on seeing the tag first.
  const Case cases[] = {
      {R"({"type":"currentPage"})", {IndexRange::CurrentPage{}}},
      {R"({"type":"toEndOfStory","value":null})", {IndexRange::ToEndOfStory{}}},
      {R"({"value":3,"type":"nextParagraphs"})", {IndexRange::NextParagraphs{3}}},
      {R"({"type":"suppressPageRange"})", {IndexRange::SuppressPageRange{}}},
      {R"({"type":"see","value":"Pear"})", {IndexRange::See{"Pear"}}},
      {R"({"type":"seeAlso","value":"Plum"})", {IndexRange::SeeAlso{"Plum"}}},
  };
  for (const auto& c : cases) {
    auto r = read<IndexRange>(c.json);
    ASSERT_TRUE(r) << c.json << ": " << r.error().message;
    EXPECT_EQ(*r, c.expected) << c.json;
    EXPECT_EQ(*read<IndexRange>(compact(*r)), c.expected) << c.json;
  }
  EXPECT_EQ(read<IndexRange>(R"({"type":"page"})").error().message,
            "unknown variant `page`, expected one of `currentPage`, `toEndOfStory`, `nextParagraphs`, "
            "`suppressPageRange`, `see`, `seeAlso`");
  EXPECT_EQ(read<IndexRange>(R"({"type":"see"})").error().message, "missing field `value`");
  // 4294967296 is one more than a u32 can hold; it must be refused, not wrapped to 0.
  EXPECT_FALSE(read<IndexRange>(R"({"type":"nextParagraphs","value":4294967296})"));
  // No "range" reads as the page of the mark.
  EXPECT_EQ(read<IndexRef>(R"({"topics":["a"]})")->range, IndexRange{});
}

// Reads a T and gives back its compact text. Because the result type no longer mentions T, the
// instantiations for different records share one function pointer type and can sit in the same
// case table.
template <class T>
json::Result<std::string> read_back(std::string_view text) {
  auto r = read<T>(text);
  if (!r) return std::unexpected(r.error());
  return compact(*r);
}

TEST(MarkRecords, ReadingRefusesMissingKeysAndWrongTypesByName) {
  struct Case {
    const char* what;
    json::Result<std::string> (*read)(std::string_view);
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"note without text", &read_back<Footnote>, R"({"id":1})", "missing field `text`"},
      {"note without id", &read_back<Footnote>, R"({"text":{}})", "missing field `id`"},
      {"note as a number", &read_back<Footnote>, "3", "invalid type: integer `3`, expected struct Footnote"},
      {"anchor without name", &read_back<TextAnchor>, R"({"id":1})", "missing field `name`"},
      {"xref without target", &read_back<CrossRef>, R"({"format":""})", "missing field `target`"},
      {"editorial without author", &read_back<EditorialNote>, R"({"id":1,"text":""})", "missing field `author`"},
      {"editorial as a string", &read_back<EditorialNote>, R"("x")",
       R"(invalid type: string "x", expected struct EditorialNote)"},
      {"index ref without topics", &read_back<IndexRef>, R"({"range":{"type":"currentPage"}})",
       "missing field `topics`"},
  };
  for (const auto& c : cases) {
    auto r = c.read(c.json);
    // Stops the test if the read succeeds, since `error()` may be used only on a failed result.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
  }
}

// A story whose first footnote holds a story whose first footnote ... `depth` notes down.
Story nested_notes(std::size_t depth, StoryId id) {
  // Builds from the inside out: this deepest story has plain text and no note, and each pass of
  // the loop wraps the story so far in a new one.
  Story s = Story::with_text(StoryId{0}, "deepest", ParaFormat{});
  for (std::size_t d = 0; d < depth; ++d) {
    // The footnote mark in the text is what gives the new story a `notes[0]` to fill. Just the
    // last pass, which makes the outermost story, uses `id`; the stories inside keep id 0. With
    // depth 2 the passes use 0 and then `id`.
    Story up = Story::with_text(d + 1 == depth ? id : StoryId{0}, MarkedText{mark_bytes(MarkKind::footnote)}, ParaFormat{});
    up.notes[0].make_mut().text = std::move(s);
    s = std::move(up);
  }
  return s;
}

TEST(MarkRecords, NotesNestedPastTheLimitAreRefused) {
  // The parser's own bound lifted, so only the note limit can refuse.
  const auto read_deep = [](const Story& s) {
    return json::from_value<Story>(*json::parse(compact(s), {.max_depth = 1000}));
  };
  // The limit is inclusive: 32 notes below the outer story still read, and 33 do not.
  const Story ok = nested_notes(limits::k_max_note_depth, StoryId{1});
  auto back = read_deep(ok);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, ok);
  EXPECT_EQ(back->check(), std::nullopt);
  EXPECT_EQ(read_deep(nested_notes(limits::k_max_note_depth + 1, StoryId{1})).error().message,
            "notes nested deeper than 32");
  EXPECT_TRUE(read_deep(ok));  // the refusal leaves the reader ready for the next one

  // A document the reader refuses for its notes is never saved; one at the limit reopens.
  for (std::size_t depth : {limits::k_max_note_depth, limits::k_max_note_depth + 1, std::size_t{200}}) {
    Document d;
    const StoryId id{d.alloc()};
    // The map key and the outermost story must carry the same id, which is why `id` is also handed
    // to `nested_notes`.
    d.stories.make_mut().emplace(id, nested_notes(depth, id));
    auto text = write_document(d);
    if (depth <= limits::k_max_note_depth) {
      ASSERT_TRUE(text) << text.error().message();
      EXPECT_TRUE(read_document_text(*text)) << depth;
    } else {
      ASSERT_FALSE(text) << depth;
      // Past the file's own nesting bound the writer names the path first.
      if (depth == limits::k_max_note_depth + 1) {
        // At 33 notes the JSON still fits within 256 levels, so the note limit is what refuses. At
        // 200 notes the JSON itself nests too deep, and that message comes instead.
        EXPECT_EQ(text.error().message(), "story s1: notes nested deeper than 32");
      } else {
        EXPECT_TRUE(text.error().message().ends_with("nests deeper than 256 levels")) << text.error().message();
      }
    }
  }
}

TEST(AnchoredObjects, PositionsReadWithTheirDefaultsAndRoundTrip) {
  using P = AnchorPosition;
  EXPECT_EQ(read<P>(R"({"kind":"aboveLine"})")->kind, P{P::AboveLine{}}.kind);
  // "kind" anywhere; keys of other kinds ignored.
  const auto custom = read<P>(R"({"space_after":2,"kind":"custom"})");
  ASSERT_TRUE(custom);
  const auto& c = std::get<P::Custom>(custom->kind);
  EXPECT_EQ(c.x_relative, AnchorRelative::anchor);
  EXPECT_EQ(c, P::Custom{});
  EXPECT_EQ(read<P>(R"({"y_offset":3})").error().message, "missing field `kind`");
  EXPECT_EQ(read<P>(R"({"kind":"floating"})").error().message,
            "unknown variant `floating`, expected one of `inline`, `aboveLine`, `custom`");
  // `align` belongs to the `aboveLine` kind, so here its value is checked; a bad value is an error
  // and does not fall back to the default.
  EXPECT_EQ(read<P>(R"({"kind":"aboveLine","align":"middle"})").error().message,
            "unknown variant `middle`, expected one of `left`, `center`, `right`");

  const P example{P::Custom{AnchorRelative::page_margin, AnchorRelative::anchor, 0, 12, 0, 0, true, false}};
  // The kind's fields sit beside `kind` in one flat object. Offsets are doubles and keep their
  // `.0`, while the two points are written as integers.
  EXPECT_EQ(compact(example),
            R"({"kind":"custom","x_relative":"pageMargin","y_relative":"anchor","x_offset":0.0,"y_offset":12.0,)"
            R"("object_point":0,"ref_point":0,"keep_within_column":true,"spine_relative":false})");
  // Covers the three kinds with fractional, negative and very large offsets, which must compare
  // equal after passing through text.
  const P positions[] = {P{P::Inline{-2.5}}, P{P::AboveLine{AnchorAlign::right, 1.5, 3}}, example,
                         P{P::Custom{AnchorRelative::page_edge, AnchorRelative::column_edge, -1e300, 0.1, 8, 255,
                                     false, true}}};
  for (const P& p : positions) EXPECT_EQ(*read<P>(compact(p)), p) << compact(p);
}

Item rect_item(geom::Rect r) {
  return Item::make(ItemId{5}, LayerId{1}, Shape::rectangle, geom::PathData::from_bezpath(geom::rect_path(r)));
}

TEST(AnchoredObjects, MakingAnObjectMovesItsBoundsToTheOrigin) {
  // The rectangle runs from (100, 50) to (160, 90), so at the origin it becomes 60 wide and 40
  // high.
  const AnchoredObject o = AnchoredObject::make(rect_item({100, 50, 160, 90}), {});
  EXPECT_EQ(o.item.bounds(), (geom::Rect{0, 0, 60, 40}));
  EXPECT_EQ(o.size(), (std::pair<double, double>{60, 40}));
  EXPECT_EQ(o.position, AnchorPosition{});

  // Rotated, the outline's own bounds are moved, so it touches both axes at the origin.
  Item turned = rect_item({10, 10, 30, 20});
  turned.xf = geom::Affine::rotate(std::numbers::pi / 6).then_translate({200, 300});
  const geom::Rect before = turned.bounds();
  const AnchoredObject r = AnchoredObject::make(turned, {});
  // Rotation makes the bounds inexact, hence the tolerance of 1e-9. The move itself changes just
  // the translation, so the matrix coefficient below is compared exactly.
  const geom::Rect after = r.item.bounds();
  EXPECT_NEAR(after.x0, 0, 1e-9);
  EXPECT_NEAR(after.y0, 0, 1e-9);
  EXPECT_NEAR(after.width(), before.width(), 1e-9);
  EXPECT_NEAR(after.height(), before.height(), 1e-9);
  EXPECT_EQ(r.item.xf.a, turned.xf.a);  // the linear part stays

  // The default object: the placeholder item inline at 0, reading back as itself.
  const AnchoredObject d;
  EXPECT_EQ(d.item.id, ItemId{0});
  EXPECT_EQ(d.item.shape, Shape::rectangle);
  // A closed rectangle of four corners, all at the origin.
  ASSERT_EQ(d.item.path.subpaths.size(), 1u);
  const geom::SubPath& outline = d.item.path.subpaths[0];
  EXPECT_TRUE(outline.closed);
  ASSERT_EQ(outline.anchors.size(), 4u);
  for (const geom::Anchor& a : outline.anchors) EXPECT_EQ(a.point, (geom::Point{0, 0}));
  EXPECT_EQ(d.size(), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(*read<AnchoredObject>(compact(d)), d);
  // A missing position falls back to the default, but a missing item is an error, although a
  // default item exists in code.
  auto no_position = read<AnchoredObject>(R"({"item":)" + json::to_text(d.item, json::Style::compact) + "}");
  ASSERT_TRUE(no_position) << no_position.error().message;
  EXPECT_EQ(no_position->position, AnchorPosition{});
  EXPECT_EQ(read<AnchoredObject>(R"({"position":{"kind":"inline"}})").error().message, "missing field `item`");
}

}  // namespace
}  // namespace vt::doc
