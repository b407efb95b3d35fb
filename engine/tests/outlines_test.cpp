/*
 * Runs `type.createOutlines` on small sheets and checks the path items that take a text frame's
 * place. The glyph outlines come from a function put into the session's `frame_glyphs` seam, so no
 * real text is composed and the seam has to be set before the command runs. Command scripts name
 * items through the sheet's name table, as `$text` does, and the resulting document is then read
 * directly. The cases cover how glyphs are gathered into paths, where the result lands in the
 * stacking order or a group, and which inputs leave the frame alone or are refused.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/paths/paths.h"
#include "engine/tests/path_kit.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using namespace path_kit;

/// A glyph outline of two squares, the second inside the first as a counter, drawn the same way.
geom::BezPath ring(double x) {
  // Both squares come from the same helper and so wind the same way. The opposite area signs
  // checked later can therefore only come from the command turning the inner contour round.
  geom::BezPath out = geom::shapes::rectangle({x, 0, x + 10, 10}).to_bezpath();
  out.extend(geom::shapes::rectangle({x + 3, 3, x + 7, 7}).to_bezpath());
  return out;
}

// The stroke values 0.5 and 2.0 come back as the tint and weight of a stroked piece. With the
// default "[None]" the finished piece compares equal to `Stroke::none()`, so these numbers then
// leave no trace.
GlyphOutline glyph(std::uint32_t line, std::string fill, double x, std::string stroke = "[None]") {
  return {line, {std::move(fill), 1.0f, std::move(stroke), 0.5f, 2.0, true}, ring(x)};
}

/// Frames "text" (top level, second in the stacking order) and "inner" (in a group), with the
/// composition replaced by `glyphs` for every frame.
struct Outlined : Sheet {
  // The sheet is built bottom to top as back (0), text (1), front (2). The scripts below address
  // `/items/1` and `/items/2` by these positions, so adding an item here shifts them.
  explicit Outlined(std::vector<GlyphOutline> glyphs)
      : Sheet([](Build& b) {
          b.put("back", path_item(b.d, {poly({{0, 0}, {5, 0}, {5, 5}}, true)}));
          b.names["text"] = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {100, 100}, {200, 150},
                                               b.d.default_layer(), "text", {})->first;
          b.put("front", path_item(b.d, {poly({{0, 0}, {5, 0}, {5, 5}}, true)}));
        }) {
    // The closure owns the glyphs because the constructor's parameter is gone by the time a
    // command asks for them. It returns a copy, so the seam can be called repeatedly with the same
    // answer.
    session.seams().frame_glyphs = [glyphs = std::move(glyphs)](const doc::Document&, doc::ItemId) -> FrameGlyphs {
      return glyphs;
    };
  }
};

TEST(CreateOutlines, BinsByLineAndPaintIntoAGroupInTheFramesPlace) {
  // Line 0 black, line 0 red, line 0 black again, line 1 black, a red line-0 glyph stroked.
  Outlined s({glyph(0, "Black", 0), glyph(0, "Red", 20), glyph(0, "Black", 40), glyph(1, "Black", 0),
              glyph(0, "Red", 60, "Blue")});
  // Copied by value before the command runs: the frame is deleted by it, yet its story, layer and
  // transform are still needed for the comparisons.
  const doc::Item frame = s.item("text");
  const doc::StoryId story = frame.text_frame()->story;
  s.runs(R"~(type.createOutlines {"ids": [$text], "$expect": {"inspect": {"/spreads/0/items/1/kind": "<group>", "/spreads/0/items/2/id": $front}}})~");
  const doc::Document& d = s.doc();
  EXPECT_EQ(d.item(s.id("text")), nullptr);
  EXPECT_EQ(d.story(story), nullptr);
  const doc::Item& group = *d.spread(doc::SpreadRef::doc_spread(0))->items[1];
  EXPECT_EQ(s.session.active()->selection, doc::Selection::of_items({group.id}));
  EXPECT_EQ(group.xf, d.text_xf(frame));
  const auto* members = group.content.group();
  ASSERT_NE(members, nullptr);
  // Bins in the order their keys first occur; each glyph brings its two contours.
  const struct {
    std::string fill;
    std::string stroke;
    std::size_t subpaths;
  } want[] = {{"Black", "[None]", 4}, {"Red", "[None]", 2}, {"Black", "[None]", 2}, {"Red", "Blue", 2}};
  // Five glyphs of two contours make ten subpaths in four bins, 4 + 2 + 2 + 2. Only the first and
  // third glyph agree in line, fill and stroke; a different line or a different stroke is enough
  // to open a new bin.
  ASSERT_EQ(members->items.size(), std::size(want));
  for (std::size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    const doc::Item& m = *members->items[k];
    EXPECT_EQ(m.shape, doc::Shape::path);
    // The group alone carries the frame's text transform. A piece with a transform of its own
    // would be moved twice.
    EXPECT_EQ(m.xf, geom::Affine::identity());
    EXPECT_EQ(m.layer, frame.layer);
    EXPECT_EQ(m.fill->swatch, want[k].fill);
    EXPECT_EQ(m.stroke->swatch, want[k].stroke);
    ASSERT_EQ(m.path.subpaths.size(), want[k].subpaths);
    // Counters become holes.
    EXPECT_GT(m.path.subpaths[0].area(), 0.0);
    EXPECT_LT(m.path.subpaths[1].area(), 0.0);
  }
  // The second black glyph of line 0 joined the first bin, at its own place.
  expect_point(members->items[0]->path.subpaths[2].anchors[0].point, {40, 0});
  const doc::Item& stroked = *members->items[3];
  EXPECT_EQ(stroked.stroke->align, doc::StrokeAlign::outside);
  EXPECT_EQ(stroked.stroke->weight, 2.0);
  EXPECT_EQ(stroked.stroke->tint, 0.5f);
  // The whole change is one undo step.
  const StepList& undo = s.session.active()->history.undo;
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].label, "Create Outlines");
}

TEST(CreateOutlines, OneBinStandsAloneAndOtherItemsAreListed) {
  Outlined s({glyph(0, "Black", 0)});
  // A single bin is placed directly as a path, with no group round it. `$back` is no text frame,
  // so it passes through unchanged and still appears in the resulting selection, in the order the
  // ids were given.
  s.runs(R"~(type.createOutlines {"ids": [$back, $text], "$expect": {"inspect": {"/spreads/0/items/1/kind": "<path>"}}})~");
  const doc::Item& piece = *s.doc().spread(doc::SpreadRef::doc_spread(0))->items[1];
  EXPECT_EQ(s.session.active()->selection, doc::Selection::of_items({s.id("back"), piece.id}));
  EXPECT_EQ(piece.stroke, doc::Stroke::none());
  EXPECT_EQ(piece.fill->swatch, "Black");
  EXPECT_EQ(piece.path.subpaths.size(), 2u);
}

TEST(CreateOutlines, FramesWithoutDrawnGlyphsOrCompositionStay) {
  // An empty glyph list (composed, nothing drawn) and `nullopt` (no composition) are different
  // answers from the seam, but both must leave the frame in place and return no ids.
  for (const bool composed : {false, true}) {
    SCOPED_TRACE(composed);
    Outlined s({});
    if (!composed)
      s.session.seams().frame_glyphs = [](const doc::Document&, doc::ItemId) -> FrameGlyphs { return std::nullopt; };
    s.runs(R"~(type.createOutlines {"ids": [$text], "$expect": {"result": {"ids": []}, "inspect": {"/spreads/0/items/1/id": $text}}})~");
  }
}

TEST(CreateOutlines, AMemberFramesOutlinesStayInItsGroup) {
  Sheet s([](Build& b) {
    b.names["inner"] =
        b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 20}, b.d.default_layer(), "x", {})->first;
    // The frame is created at the top level and then moved into the group. It has to be copied
    // before `pop_back`, which removes it from the list.
    doc::ItemList& top = b.d.spread_mut(0).items;
    doc::Item frame = *top.back();
    top.pop_back();
    b.group("group", {{"box", path_item(b.d, {poly({{0, 0}, {5, 0}, {5, 5}}, true)})}, {"inner", std::move(frame)}},
            geom::Affine::translate({30, 40}));
  });
  s.session.seams().frame_glyphs = [](const doc::Document&, doc::ItemId) -> FrameGlyphs {
    return std::vector{glyph(0, "Black", 0)};
  };
  // The transform is taken relative to the group. The outlines must carry the same one, without
  // the group's shift of (30, 40) worked in, since the group still applies that shift to its
  // members.
  const geom::Affine frame_xf = s.item("inner").xf;
  s.runs(R"~(type.createOutlines {"id": $inner, "$expect": {"inspect": {"/spreads/0/items/0/kind": "<group>", "/spreads/0/items/0/children/0/id": $box, "/spreads/0/items/0/children/1/kind": "<path>"}}})~");
  const auto& members = s.item("group").content.group()->items;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1]->xf, frame_xf);
}

TEST(CreateOutlines, WithoutTheComposerItIsRefused) {
  // A plain `Sheet` is used here because `Outlined` would fill the `frame_glyphs` seam, and the
  // refusal depends on that seam being left unset.
  Sheet s([](Build& b) {
    b.names["text"] =
        b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 20}, b.d.default_layer(), "x", {})->first;
  });
  s.runs(R"~(type.createOutlines {"ids": [$text], "$expect": {"error": "text outlines are not built in"}})~");
}

}  // namespace
}  // namespace vt::engine
