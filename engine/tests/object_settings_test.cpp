/*
 * Checks commands that set an object's wrap, corners, names, labels and export options, fit placed
 * graphics and edit clipping path records. Tables of `Step` rows run a script on a board built by
 * `settings`, or by `clipped`, which adds records to it, and then a callback reads the document. A
 * row does not see the edits of the row before it. A frame and its placed graphic have separate
 * wraps, and several checks turn on which of the two a command reached. Some commands skip locked
 * frames and others do not, so k and l appear as targets throughout.
 */
#include "base/json.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "engine/cmd/object/fitting.h"
#include "engine/cmd/object/wrap.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/step_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using base::json::Value;

/// Spread 0: the graphic frames p, k and l of `step_kit::graphic_frames`; p's wrap is a contour, 1 pt all round, on the right side, with an imported
/// boundary; box b; text frame t; group g of box m. Spread 1: box q. A parent spread, when the
/// document has one, holds box r.
void settings(Board& b) {
  step_kit::graphic_frames(b);
  auto p = b.d.item_mut(b.id("p"));
  // The wrap starts away from the defaults, with offsets of 1 and a stored path, so tests can tell
  // a kept field from a reset one.
  doc::TextWrap& w = p->wrap.make_mut();
  w.mode = doc::WrapMode::contour;
  w.offsets = {1, 1, 1, 1};
  w.side = doc::WrapSide::right_side;
  w.path = geom::shapes::rectangle({0, 0, 5, 5});
  // Finishes the edit of p before the calls below change the document again.
  p.done();
  b.box("b", {0, 0, 10, 10});
  auto added = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 20}, {50, 60}, b.d.default_layer(), "x", {});
  // A failed ASSERT returns from `settings` only; the calling test would go on with a board that
  // lacks t, g, m and q.
  ASSERT_TRUE(added.has_value());
  // The frame comes straight from the document and not through the kit, so its id is entered by
  // hand under the name t.
  b.ids["t"] = added->first.value;
  // m is handed to the group and so lives inside g, not directly on the spread; the label search
  // test relies on that nesting.
  b.put(b.group("g", {b.make("m", {20, 180, 30, 190})}));
  // The last argument puts q on spread 1, after the items above in document order.
  b.box("q", {0, 0, 10, 10}, "L1", 1);
}

using step_kit::Step;

// With `content_selected` true, the selection stands for the graphics inside the selected frames
// and not for the frames themselves.
void run_steps(std::span<const Step> steps, bool content_selected = false) { step_kit::run(steps, settings, content_selected); }

// Dereferences without a check, so the name has to be a frame that holds a graphic: p, k or l.
const doc::Graphic& graphic(const Board& b, const char* name) { return *b.item(name).graphic(); }

// [SECTION] Text wrap and corners

TEST(ObjectTextWrap, ModesOffsetsAndTheImportedBoundary) {
  // A missing mode and a null one differ: a call with no parameters means a bounding box, while
  // null keeps the mode there is. The refusals also fix the order of checks: side `up` beside an
  // unsupported contour reports the side.
  const Step steps[] = {
      {"no parameters: a bounding box, the rest kept", {"p", "b"},
       R"(object.textWrap {"$expect": {"result": {"changed": 2}}})",
       [](const Board& b) {
         const doc::TextWrap& w = b.item("p").wrap;
         EXPECT_EQ(w.mode, doc::WrapMode::bounding_box);
         EXPECT_EQ(w.offsets, (doc::Sides{1, 1, 1, 1}));
         EXPECT_EQ(w.side, doc::WrapSide::right_side);
         // The path outlives a change of mode. What drops it in the rows below is an offset that
         // can be read, or a contour.
         EXPECT_TRUE(w.path.has_value());
         EXPECT_EQ(b.item("b").wrap->mode, doc::WrapMode::bounding_box);
       }},
      {"a side alone keeps the mode", {"p"}, R"(object.textWrap {"side": "leftSide"})",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::contour);
         EXPECT_EQ(b.item("p").wrap->side, doc::WrapSide::left_side);
       }},
      {"a null mode with an offset keeps the mode and drops the boundary", {"p"},
       R"(object.textWrap {"mode": null, "offset": 6})",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::contour);
         EXPECT_EQ(b.item("p").wrap->offsets, (doc::Sides{6, 6, 6, 6}));
         EXPECT_FALSE(b.item("p").wrap->path.has_value());
       }},
      {"offsets by side", {"p"}, R"(object.textWrap {"mode": "jumpObject", "offset": [null, 4, null, 4]})",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::jump_object);
         // A null entry keeps that side, so `[null, 4, null, 4]` over 1, 1, 1, 1 leaves 1, 4, 1,
         // 4.
         EXPECT_EQ(b.item("p").wrap->offsets, (doc::Sides{1, 4, 1, 4}));
       }},
      {"offsets that do not read as offsets keep the boundary", {"p"},
       "object.textWrap {\"mode\": null, \"offset\": [1, 2]}\nobject.textWrap {\"mode\": null, \"offset\": \"x\"}\n"
       "object.textWrap {\"mode\": null, \"offset\": [null, null, null, null], \"invert\": \"yes\"}",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->offsets, (doc::Sides{1, 1, 1, 1}));
         // Two entries, a string and four nulls all count as no offset given, so the boundary is
         // not dropped.
         EXPECT_TRUE(b.item("p").wrap->path.has_value());
         EXPECT_FALSE(b.item("p").wrap->invert);
       }},
      {"a supported contour is set and drops the boundary", {"p"},
       R"(object.textWrap {"contour": "graphicFrame", "invert": true})",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->contour, doc::ContourType::graphic_frame);
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::contour);
         EXPECT_TRUE(b.item("p").wrap->invert);
         EXPECT_FALSE(b.item("p").wrap->path.has_value());
       }},
      {"refusals", {"p"},
       "object.textWrap {\"contour\": \"detectEdges\", \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unsupported contour type\"}}\n"
       "object.textWrap {\"contour\": \"alphaChannel\", \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unsupported contour type\"}}\n"
       "object.textWrap {\"contour\": null, \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unsupported contour type\"}}\n"
       "object.textWrap {\"side\": null, \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unknown side\"}}\n"
       "object.textWrap {\"side\": \"up\", \"contour\": \"detectEdges\", \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unknown side\"}}\n"
       "object.textWrap {\"mode\": \"around\", \"$expect\": {\"error\": \"invalid parameters for `object.textWrap`: unknown mode\"}}"},
      {"locked items and ids of nothing count and change", {"p"},
       R"(object.textWrap {"ids": [@k, @l, 999], "mode": "jumpToNextColumn", "$expect": {"result": {"changed": 3}}})",
       [](const Board& b) {
         // Locks do not stop a wrap change, and the id 999 is part of the count of 3.
         EXPECT_EQ(b.item("k").wrap->mode, doc::WrapMode::jump_to_next_column);
         EXPECT_EQ(b.item("l").wrap->mode, doc::WrapMode::jump_to_next_column);
       }},
      {"ids name the frame unless content is asked for", {"b"},
       "object.textWrap {\"ids\": [@p], \"mode\": \"none\"}\nobject.textWrap {\"ids\": [@k], \"content\": true}",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::none);
         EXPECT_EQ(graphic(b, "p").wrap.mode, doc::WrapMode::none);
         // With `content` true the change lands on k's graphic, and as no mode is given it becomes
         // a bounding box; the frame around it keeps none.
         EXPECT_EQ(graphic(b, "k").wrap.mode, doc::WrapMode::bounding_box);
         EXPECT_EQ(b.item("k").wrap->mode, doc::WrapMode::none);
       }},
  };
  run_steps(steps);
}

TEST(ObjectTextWrap, ASelectedGraphicTakesItsOwnWrap) {
  // With the content selected a bare command edits the graphic's wrap. Naming ids, or passing
  // `content` false, turns it back to the frame.
  const Step steps[] = {
      {"selection is the content: the graphic's wrap changes, the frame's stays", {"p", "b"},
       R"(object.textWrap {"mode": "boundingBox", "offset": 2})",
       [](const Board& b) {
         EXPECT_EQ(graphic(b, "p").wrap.mode, doc::WrapMode::bounding_box);
         EXPECT_EQ(graphic(b, "p").wrap.offsets, (doc::Sides{2, 2, 2, 2}));
         // The frame still has the contour and path from `settings`; an offset landing here would
         // have removed the path.
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::contour);
         EXPECT_TRUE(b.item("p").wrap->path.has_value());
         // A frame without a graphic takes the change itself.
         EXPECT_EQ(b.item("b").wrap->offsets, (doc::Sides{2, 2, 2, 2}));
       }},
      {"ids name the frame even then", {"p"}, R"(object.textWrap {"ids": [@p], "mode": "none"})",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::none);
         EXPECT_EQ(graphic(b, "p").wrap.mode, doc::WrapMode::none);
       }},
      {"content false names the frame", {"p"}, R"(object.textWrap {"content": false, "mode": "jumpObject"})",
       [](const Board& b) { EXPECT_EQ(b.item("p").wrap->mode, doc::WrapMode::jump_object); }},
  };
  run_steps(steps, true);
}

TEST(ObjectCornerOptions, UniformAndByCorner) {
  using geom::Corner;
  using geom::CornerShape;
  // The plain `auto` return type makes this a copy of the four corners, not a reference into the
  // item.
  const auto corners = [](const Board& b, const char* name) { return b.item(name).corners->corners; };
  const std::string bad = "invalid parameters for `object.cornerOptions`: ";
  // The two forms treat bad input differently. The uniform form stores a size as given, even -3,
  // and falls back to rounded or 12 for what it can't read; the `corners` form refuses a negative
  // size and an unknown shape. Once `corners` is given, `shape` and `size` beside it have no
  // effect.
  const Step steps[] = {
      {"no parameters: rounded 12 everywhere", {"b", "k"}, R"(object.cornerOptions {"$expect": {"result": {"changed": 2}}})",
       [&](const Board& b) {
         for (const char* name : {"b", "k"})
           for (const Corner& c : corners(b, name)) EXPECT_EQ(c, (Corner{CornerShape::rounded, 12}));
       }},
      {"an unknown shape is rounded, a size is taken as given", {"b"},
       R"(object.cornerOptions {"shape": "star", "size": -3})",
       [&](const Board& b) {
         for (const Corner& c : corners(b, "b")) EXPECT_EQ(c, (Corner{CornerShape::rounded, -3}));
       }},
      {"a shape with a size that is no number", {"b"}, R"(object.cornerOptions {"shape": "bevel", "size": "5"})",
       [&](const Board& b) {
         // A number written as text is not converted: the size falls back to 12 while the shape is
         // still applied.
         for (const Corner& c : corners(b, "b")) EXPECT_EQ(c, (Corner{CornerShape::bevel, 12}));
       }},
      {"one corner replaced, the others kept, shape and size ignored", {"b"},
       "object.cornerOptions {\"shape\": \"inset\", \"size\": 2}\n"
       "object.cornerOptions {\"shape\": \"fancy\", \"corners\": [null, {\"shape\": \"bevel\", \"size\": 5}, null, {\"shape\": \"none\", \"size\": -0.0}]}",
       [&](const Board& b) {
         // The first command gives four corners of inset 2; the second replaces the second and
         // fourth, and its nulls keep the other two.
         const auto c = corners(b, "b");
         EXPECT_EQ(c[0], (Corner{CornerShape::inset, 2}));
         EXPECT_EQ(c[1], (Corner{CornerShape::bevel, 5}));
         EXPECT_EQ(c[2], (Corner{CornerShape::inset, 2}));
         // A size of -0.0 is accepted, since it does not compare less than zero.
         EXPECT_EQ(c[3].shape, CornerShape::none);
       }},
  };
  run_steps(steps);
  // The reader's own message sits in the braces; only its frame is fixed here.
  for (const char* corners_arg : {R"([null, null, null])", R"([null, null, null, null, null])", R"("x")",
                                  R"([null, {"shape": "bevel"}, null, null])", R"([null, {"shape": "star", "size": 1}, null, null])"}) {
    SCOPED_TRACE(corners_arg);
    Board b;
    settings(b);
    b.open({"b"});
    const CmdResult r = b.session.execute("object.cornerOptions", kit::json_of(std::string("{\"corners\": ") + corners_arg + "}"));
    ASSERT_FALSE(r);
    const std::string text = r.error().text();
    EXPECT_TRUE(text.starts_with(bad + "corners: four {shape, size} or null entries (")) << text;
    EXPECT_TRUE(text.ends_with(")")) << text;
    // Strictly longer than the same text with empty brackets, so the reader's message can't be
    // blank.
    EXPECT_GT(text.size(), (bad + "corners: four {shape, size} or null entries ()").size()) << text;
  }
  // The value -0.001 shows that there is no tolerance below zero.
  for (const char* size : {"-1", "-0.001"}) {
    SCOPED_TRACE(size);
    Board b;
    settings(b);
    b.open({"b"});
    auto ran = b(std::string("object.cornerOptions {\"corners\": [null, {\"shape\": \"bevel\", \"size\": ") + size +
                 "}, null, null], \"$expect\": {\"error\": \"" + bad + "corner sizes must be finite and not negative\"}}");
    // The error is matched inside the script by `$expect`, so success here means the command was
    // refused with that very text.
    ASSERT_TRUE(ran) << ran.error();
  }
}

// [SECTION] Names, labels, attributes and export options

TEST(ObjectNames, RenameLabelAltTextAndAttributes) {
  // A wrong or missing value has two meanings here. For names and labels it clears: label 5 leaves
  // an empty label. For flags and export options it keeps the old value. Counts are of targets,
  // not of differences, so `object.transparencyGroup` without flags still reports 2.
  const Step steps[] = {
      {"rename by one id without a name makes it unnamed", {},
       "object.rename {\"id\": @b, \"name\": \"Box\"}\nobject.rename {\"id\": @b, \"$expect\": {\"result\": {\"changed\": 1}}}",
       [](const Board& b) { EXPECT_EQ(b.item("b").name, ""); }},
      {"one name for several, stored as given", {},
       "object.rename {\"ids\": [@b, @p, 999], \"name\": \"<a & \\\"b\\\">\", \"$expect\": {\"result\": {\"changed\": 3}}}",
       [](const Board& b) {
         // Nothing is escaped on the way in; the markup characters come back as typed.
         EXPECT_EQ(b.item("b").name, "<a & \"b\">");
         EXPECT_EQ(b.item("p").name, "<a & \"b\">");
       }},
      {"labels and alternative text on locked items; a missing value clears", {"k", "l"},
       "object.label {\"label\": \"hero\"}\nobject.altText {\"text\": \"A view\"}\n"
       "object.label {\"ids\": [@l], \"label\": 5}",
       [](const Board& b) {
         EXPECT_EQ(b.item("k").label, "hero");
         EXPECT_EQ(b.item("l").label, "");
         EXPECT_EQ(b.item("k").extras->alt_text, "A view");
         // Set while both items were selected; the later command names l alone and clears its
         // label without touching this text.
         EXPECT_EQ(b.item("l").extras->alt_text, "A view");
       }},
      {"attributes only from booleans", {"b"},
       "object.attributes {\"overprintFill\": true, \"overprintStroke\": true, \"overprintGap\": true}\n"
       "object.attributes {\"nonprinting\": true, \"overprintFill\": \"no\", \"overprintStroke\": false, \"$expect\": {\"result\": {\"changed\": 1}}}",
       [](const Board& b) {
         const doc::Item& it = b.item("b");
         // Over the two commands fill stays on because `"no"` is not a boolean, the stroke goes
         // from true to false, and the gap, not named the second time, stays on.
         EXPECT_TRUE(it.fill->overprint);
         EXPECT_FALSE(it.stroke->overprint);
         EXPECT_TRUE(it.stroke->gap_overprint);
         EXPECT_TRUE(it.nonprinting);
       }},
      {"transparency group flags, on a group too; none given changes nothing", {"g", "b"},
       "object.transparencyGroup {\"isolate\": true}\nobject.transparencyGroup {\"ids\": [@b], \"knockout\": true}\n"
       "object.transparencyGroup {\"$expect\": {\"result\": {\"changed\": 2}}}",
       [](const Board& b) {
         EXPECT_TRUE(b.item("g").isolate);
         EXPECT_FALSE(b.item("g").knockout);
         // b was covered by both commands and g by the first alone, which is why b has two flags
         // and g one.
         EXPECT_TRUE(b.item("b").isolate);
         EXPECT_TRUE(b.item("b").knockout);
       }},
      {"export options: any align text, alternative text shared, wrong types ignored", {"b", "k"},
       "object.exportOptions {\"align\": \"justify\", \"artifact\": true, \"altText\": \"alt\", \"$expect\": {\"result\": {\"objects\": 2}}}\n"
       "object.exportOptions {\"ids\": [@b, 999], \"rasterize\": true, \"pageBreakBefore\": true, \"artifact\": 1, \"align\": 3, \"altText\": null, \"$expect\": {\"result\": {\"objects\": 2}}}",
       [](const Board& b) {
         const doc::ExportOptions& o = b.item("b").extras->export_options;
         EXPECT_TRUE(o.artifact);
         EXPECT_TRUE(o.rasterize);
         EXPECT_TRUE(o.page_break_before);
         // The text is stored without a check against known names, and the later 3 does not
         // replace it.
         EXPECT_EQ(o.align, "justify");
         // The same field `object.altText` writes, and the null in the second command leaves it in
         // place.
         EXPECT_EQ(b.item("b").extras->alt_text, "alt");
         EXPECT_EQ(b.item("k").extras->export_options->align, "justify");
         EXPECT_FALSE(b.item("k").extras->export_options->rasterize);
       }},
  };
  run_steps(steps);
}

TEST(ObjectNames, FindByLabelVisitsInDocumentOrder) {
  Board b;
  settings(b);
  doc::Item r = b.make("r", {0, 0, 5, 5});
  r.label = "x";
  // Decides both whether r is placed and whether the expected list ends in `@r`, so the test holds
  // with and without parent spreads.
  const bool parents = !b.d.parents->empty();
  if (parents) b.d.parents.make_mut()[0].make_mut().items.emplace_back(std::move(r));
  // r went straight into the spread's list, past the document's own add calls, so an index built
  // earlier would not know it.
  b.d.forget_item_index();
  b.open({"b"});
  // Labels are given in the order q, m, g, p and come back as p, g, m, q: spread by spread, a
  // group before its member, the parent spread last. Case matters, so `X` finds nothing, and a
  // search without a label returns the items whose label is empty.
  auto ran = b("object.label {\"ids\": [@q, @m, @g, @p], \"label\": \"x\"}\n"
               "object.findByLabel {\"label\": \"x\", \"$expect\": {\"result\": {\"ids\": [@p, @g, @m, @q" +
               std::string(parents ? ", @r" : "") +
               "]}}}\n"
               "object.findByLabel {\"label\": \"X\", \"$expect\": {\"result\": {\"ids\": []}}}\n"
               "object.findByLabel {\"$expect\": {\"result\": {\"ids\": [@k, @l, @b, @t]}}}");
  ASSERT_TRUE(ran) << ran.error();
  // Labelling four items made one undo entry; the three searches added none.
  EXPECT_EQ(b.session.active()->history.undo.size(), 1u);
}

// [SECTION] Fitting

geom::Affine xf_of(const Board& b, const char* name) { return graphic(b, name).xf; }

TEST(ObjectFit, ModesPlaceTheGraphic) {
  // The frame of p is 100 by 100 and its graphic 200 by 100. Filling takes the larger of 100/200
  // and 100/100, so the scale is 1 and centring moves it (100 - 200) / 2 = -50. Fitting takes 0.5,
  // leaving a height of 50 with 25 above and below. Crop 10 makes the target 120 by 120, so the
  // scales are 0.6 and 1.2 from -10; crop -10 makes it 80 by 80, so 0.4 and 0.8 from 10.
  const Step steps[] = {
      {"fill: one scale, the larger; centred, 50 pt over on each side", {"p"}, R"(object.fit {"mode": "fillProportionally", "$expect": {"result": null}})",
       [](const Board& b) { EXPECT_EQ(xf_of(b, "p"), (geom::Affine{1, 0, 0, 1, -50, 0})); }},
      {"no mode fits proportionally: 0.5 and 25 pt above and below", {"p"}, R"(object.fit {})",
       [](const Board& b) { EXPECT_EQ(xf_of(b, "p"), (geom::Affine{0.5, 0, 0, 0.5, 0, 25})); }},
      {"crop 10: the graphic reaches 10 pt past each edge", {"p"},
       "object.fittingOptions {\"crop\": 10}\nobject.fit {\"mode\": \"fitContentToFrame\"}",
       [](const Board& b) { EXPECT_EQ(xf_of(b, "p"), (geom::Affine{0.6, 0, 0, 1.2, -10, -10})); }},
      {"crop -10 leaves a margin", {"p"},
       "object.fittingOptions {\"crop\": -10}\nobject.fit {\"mode\": \"fitContentToFrame\"}",
       [](const Board& b) { EXPECT_EQ(xf_of(b, "p"), (geom::Affine{0.4, 0, 0, 0.8, 10, 10})); }},
      {"locked frames and frames on locked layers are left", {"p", "k", "l"}, R"(object.fit {"mode": "fillProportionally"})",
       [](const Board& b) {
         EXPECT_EQ(xf_of(b, "p").e, -50);
         // Unlike the wrap commands, `object.fit` respects locks: k and l keep the identity, and
         // no error is raised.
         EXPECT_EQ(xf_of(b, "k"), geom::Affine{});
         EXPECT_EQ(xf_of(b, "l"), geom::Affine{});
       }},
      {"frame to content, height only: left and right kept, top and bottom from the graphic", {"p"},
       "object.fit {\"mode\": \"centerContent\"}\nobject.fit {\"mode\": \"fitFrameToContent\", \"axis\": \"height\"}",
       [](const Board& b) {
         // After centring, the graphic spans -50 to 150 across and 0 to 100 down. Fitting the
         // height takes top and bottom from it and keeps the frame's own 0 to 100 across.
         const geom::Rect r = b.item("p").inner_bounds();
         EXPECT_EQ(r, (geom::Rect{0, 0, 100, 100}));
         EXPECT_EQ(xf_of(b, "p"), (geom::Affine{1, 0, 0, 1, -50, 0}));
       }},
      {"frame to content, width: the graphic's left and right; the graphic stays", {"p"},
       "object.fit {\"mode\": \"fitFrameToContent\", \"axis\": \"width\"}",
       [](const Board& b) {
         EXPECT_EQ(b.item("p").inner_bounds(), (geom::Rect{0, 0, 200, 100}));
         EXPECT_EQ(xf_of(b, "p"), geom::Affine{});
       }},
      {"refusals", {"p", "t"},
       "object.fit {\"axis\": \"diagonal\", \"$expect\": {\"error\": \"invalid parameters for `object.fit`: unknown axis `diagonal`\"}}\n"
       "object.fit {\"mode\": \"stretch\", \"$expect\": {\"error\": \"invalid parameters for `object.fit`: unknown mode `stretch`\"}}\n"
       "object.fit {\"mode\": \"none\", \"$expect\": {\"error\": \"invalid parameters for `object.fit`: unknown mode `none`\"}}"},
      {"an unknown mode with no graphic among the targets", {"t", "b", "k"},
       R"(object.fit {"mode": "stretch", "$expect": {"result": null}})",
       [](const Board& b) { EXPECT_EQ(xf_of(b, "k"), geom::Affine{}); }},
  };
  // In the last row t and b hold no graphic and k is locked, so nothing is left to fit and the
  // unknown mode `stretch` is not refused.
  run_steps(steps);
}

TEST(ObjectFit, FittingOptionsAndClearing) {
  const std::string bad = "invalid parameters for `object.fittingOptions`: ";
  // Storing a fitting and applying it are separate effects. `autoFit` true with a `fitting` does
  // both, `autoFit` true alone stores fill and moves nothing, and `autoFit` false stores none and
  // leaves the last placement.
  const Step steps[] = {
      {"align above 8 is 8; crop elements that are no numbers are 0", {"p"},
       R"(object.fittingOptions {"align": 12, "crop": [1, "x", 3, 4], "$expect": {"result": {"changed": 1}}})",
       [](const Board& b) {
         EXPECT_EQ(graphic(b, "p").fit_align, 8u);
         // In a list of four, an entry that is no number reads as 0; a list of three is refused as
         // a whole.
         EXPECT_EQ(graphic(b, "p").crop, (doc::Sides{1, 0, 3, 4}));
       }},
      {"auto-fit on with nothing to fit by: fill stored, the graphic stays", {"p"},
       R"(object.fittingOptions {"autoFit": true})",
       [](const Board& b) {
         EXPECT_EQ(graphic(b, "p").auto_fit, doc::Fitting::fill_proportionally);
         EXPECT_EQ(xf_of(b, "p"), geom::Affine{});
       }},
      {"auto-fit on with a fitting stores and applies it", {"p"},
       R"(object.fittingOptions {"autoFit": true, "fitting": "fitProportionally"})",
       [](const Board& b) {
         EXPECT_EQ(graphic(b, "p").auto_fit, doc::Fitting::fit_proportionally);
         EXPECT_EQ(xf_of(b, "p"), (geom::Affine{0.5, 0, 0, 0.5, 0, 25}));
       }},
      {"auto-fit off alone does not move the graphic", {"p"},
       "object.fittingOptions {\"autoFit\": true, \"fitting\": \"fitProportionally\"}\n"
       "object.fit {\"mode\": \"fillProportionally\"}\nobject.fittingOptions {\"autoFit\": false}",
       [](const Board& b) {
         EXPECT_EQ(graphic(b, "p").auto_fit, doc::Fitting::none);
         EXPECT_EQ(xf_of(b, "p").e, -50);
       }},
      {"a fitting without autoFit follows an auto-fit already on, and fits by the stored one otherwise", {"p", "k"},
       "object.fittingOptions {\"ids\": [@p], \"autoFit\": true}\n"
       "object.fittingOptions {\"fitting\": \"centerContent\", \"$expect\": {\"result\": {\"changed\": 2}}}\n"
       "object.fittingOptions {\"ids\": [@p], \"align\": 0}",
       [](const Board& b) {
         // p already has auto-fit on, so the lone `fitting` replaces its stored mode and the
         // graphic does not move. k has none, so the same command places its graphic once, at -50,
         // and stores nothing. Both are counted.
         EXPECT_EQ(graphic(b, "p").auto_fit, doc::Fitting::center_content);
         EXPECT_EQ(graphic(b, "k").auto_fit, doc::Fitting::none);
         EXPECT_EQ(xf_of(b, "k"), (geom::Affine{1, 0, 0, 1, -50, 0}));
         EXPECT_EQ(xf_of(b, "p"), geom::Affine{});
       }},
      {"frames without a graphic are not counted", {"b", "t", "p"},
       R"(object.fittingOptions {"align": 3, "$expect": {"result": {"changed": 1}}})"},
      {"refusals", {"p"},
       ("object.fittingOptions {\"crop\": [1, 2, 3], \"$expect\": {\"error\": \"" + bad + "bad `crop`: [1,2,3] (n or [t, l, b, r])\"}}\n"
        "object.fittingOptions {\"crop\": null, \"$expect\": {\"error\": \"" + bad + "bad `crop`: null (n or [t, l, b, r])\"}}\n"
        "object.fittingOptions {\"fitting\": \"stretch\", \"$expect\": {\"error\": \"" + bad + "unknown fitting `stretch`\"}}")},
      {"clearing: defaults back, the graphic where it is, locked frames left", {"p", "k", "l"},
       "object.fittingOptions {\"autoFit\": true, \"fitting\": \"fitProportionally\", \"crop\": 2, \"align\": 0}\n"
       "object.clearFittingOptions {\"$expect\": {\"result\": {\"changed\": 1}}}",
       [](const Board& b) {
         const doc::Graphic& g = graphic(b, "p");
         EXPECT_EQ(g.auto_fit, doc::Fitting::none);
         EXPECT_EQ(g.fit_align, doc::center_ref);
         EXPECT_EQ(g.crop, doc::Sides{});
         // Clearing resets the settings but not the placement, so the graphic stays where the fit
         // put it.
         EXPECT_NE(xf_of(b, "p"), geom::Affine{});
         // k and l took the options from the first command, but clearing skips locked frames,
         // which is why it counts 1.
         EXPECT_EQ(graphic(b, "k").auto_fit, doc::Fitting::fit_proportionally);
         EXPECT_EQ(graphic(b, "l").crop, (doc::Sides{2, 2, 2, 2}));
       }},
      {"clearing frames at the defaults makes no edit", {"p", "b"},
       R"(object.clearFittingOptions {"$expect": {"result": {"changed": 0}}})",
       [](const Board& b) { EXPECT_EQ(b.session.active()->history.undo.size(), 0u); }},
  };
  // ("clearing" needs the locked ones changed first: fitting options ignore locks.)
  run_steps(steps);
  // The parser is case-sensitive. It accepts `none`, which `object.fit` refuses as a mode, and
  // rejects `fitFrameToContent`, which `object.fit` takes. The list's type is spelled out because
  // nested braces give the loop nothing to deduce it from.
  for (const auto& [text, mode] : std::initializer_list<std::pair<const char*, std::optional<doc::Fitting>>>{
           {"none", doc::Fitting::none},
           {"fillProportionally", doc::Fitting::fill_proportionally},
           {"centerContent", doc::Fitting::center_content},
           {"fitFrameToContent", std::nullopt},
           {"FitProportionally", std::nullopt}})
    EXPECT_EQ(cmd::object::fitting_mode(text), mode) << text;
}

// [SECTION] Clipping path records

/// `settings` with a traced clipping path record (four anchors, from "Path 1") on p and l.
void clipped(Board& b) {
  settings(b);
  // k is left out, so the tests also have a graphic with no record to report, remove or flag.
  for (const char* name : {"p", "l"}) {
    auto& g = *b.d.item_mut(b.id(name))->content.graphic_mut();
    // A rectangle has four corner points, which is where the report's `anchors` of 4 comes from.
    // The threshold, tolerance and inset in that report are not set here but come with the new
    // record.
    doc::ClippingPath clip = doc::ClippingPath::make(doc::ClippingKind::detect_edges, geom::shapes::rectangle({0, 0, 5, 5}));
    clip.source_name = "Path 1";
    g.clip = base::Shared<doc::ClippingPath>(std::move(clip));
  }
}

TEST(ObjectClippingPathOptions, ReportRemoveAndFlags) {
  const std::string bad = "invalid parameters for `object.clippingPathOptions`: ";
  // Without options the command only reports, and makes no undo entry. The type is checked before
  // the flags: `detectEdges` with invert 3 reports the type. Targets with no graphic among them
  // are an error, whereas a graphic without a record just gives `changed` 0.
  const Step steps[] = {
      {"a report in target order, text frames left out", {"k", "t", "p"},
       R"(object.clippingPathOptions {"$expect": {"result": {"items": [{"id": @k, "type": "none"}, {"id": @p, "type": "detectEdges", "anchors": 4, "invert": false, "includeInsideEdges": false, "threshold": 25, "tolerance": 2, "inset": 0, "sourceName": "Path 1"}]}}})",
       [](const Board& b) { EXPECT_EQ(b.session.active()->history.undo.size(), 0u); }},
      {"none removes the records there are, on locked layers too", {"p", "k", "l"},
       R"(object.clippingPathOptions {"type": "none", "invert": true, "$expect": {"result": {"changed": 2}}})",
       [](const Board& b) {
         // Two of the three targets had a record, so the count is 2; the flag given beside `none`
         // does not matter.
         EXPECT_FALSE(graphic(b, "p").clip.has_value());
         EXPECT_FALSE(graphic(b, "l").clip.has_value());
       }},
      {"flags on a graphic without a record change nothing", {"k"},
       R"(object.clippingPathOptions {"invert": true, "$expect": {"result": {"changed": 0}}})",
       [](const Board& b) { EXPECT_FALSE(graphic(b, "k").clip.has_value()); }},
      {"flags given are set, the others kept", {"p"},
       "object.clippingPathOptions {\"invert\": true, \"includeInsideEdges\": true}\n"
       "object.clippingPathOptions {\"includeInsideEdges\": false, \"$expect\": {\"result\": {\"changed\": 1}}}",
       [](const Board& b) {
         const doc::ClippingPath& c = graphic(b, "p").clip->get();
         // Turned on by the first command and kept by the second, which names the other flag
         // alone.
         EXPECT_TRUE(c.invert);
         EXPECT_FALSE(c.include_inside_edges);
         EXPECT_FALSE(graphic(b, "l").clip->get().invert);
       }},
      {"refusals", {"p", "t"},
       "object.clippingPathOptions {\"invert\": null, \"$expect\": {\"error\": \"" + bad + "invert must be true or false\"}}\n"
       "object.clippingPathOptions {\"invert\": true, \"includeInsideEdges\": 1, \"$expect\": {\"error\": \"" + bad + "includeInsideEdges must be true or false\"}}\n"
       "object.clippingPathOptions {\"type\": \"detectEdges\", \"invert\": 3, \"$expect\": {\"error\": \"" + bad +
           "type `detectEdges` can't be set here (only `none`); object.clippingPath traces an outline\"}}\n"
       "object.clippingPathOptions {\"ids\": [@t, @b], \"$expect\": {\"error\": \"" + bad + "select a frame with a placed graphic\"}}"},
  };
  // Calls the kit directly because `run_steps` is tied to `settings`; `clipped` runs that setup
  // itself before adding the records.
  step_kit::run(steps, clipped);
}

}  // namespace
}  // namespace vt::engine
