/*
 * Feeds single clicks to the eyedropper and the colour-theme tool on a small board and compares
 * the actions they return, as JSON, with expected ones. The fixture places one raster, one vector
 * graphic and a plain rectangle, and each click goes to a fresh eyedropper, so nothing carries
 * over between clicks but the board. Nothing runs the commands: the tests fix which command is
 * asked for and with what parameters. One test calls the recursive image lookup directly, to reach
 * its depth limit and its undecided answers.
 */
#include "base/json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/create.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/xform/xform.h"

namespace vt::tools::xform {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

/// A board with placed graphics: a photo (PNG) at (100, 100)–(300, 300) and a drawing (SVG) at
/// (400, 100)–(500, 200); `selected` is what later clicks apply to.
struct Placed {
  Board b;
  doc::AssetId png, svg;
  doc::ItemId photo, drawing, selected;

  // The rectangle lies clear of both graphics, so having it selected never changes what a click on
  // them hits.
  Placed() {
    png = asset("image/png");
    svg = asset("image/svg+xml");
    photo = b.put(frame({100.0, 100.0, 300.0, 300.0}, png));
    drawing = b.put(frame({400.0, 100.0, 500.0, 200.0}, svg));
    selected = b.put_rect({500.0, 600.0, 550.0, 650.0});
  }
  doc::AssetId asset(std::string mime) {
    doc::Asset a;
    a.id = doc::AssetId{b.d.alloc()};
    a.name = "image";
    a.mime = std::move(mime);
    // These bytes are no decodable image; the id as last byte makes the two assets differ in
    // content.
    a.bytes = base::Shared<doc::Bytes>(doc::Bytes{1, 2, 3, static_cast<std::uint8_t>(a.id.value)});
    return b.d.add_asset(std::move(a));
  }
  doc::Item frame(const geom::Rect& r, doc::AssetId id) {
    doc::Item f = b.rect(r);
    doc::Graphic g;
    g.asset = id;
    g.size = {r.width(), r.height()};
    // The graphic has the frame's size and is moved to the frame's corner, so it fills the frame
    // exactly at scale 1.
    g.xf = geom::Affine::translate({r.x0, r.y0});
    f.content.kind = std::move(g);
    return f;
  }
  Value click(double x, double y, doc::Selection selection, bool stroke = false) const {
    engine::ToolContext ctx = b.context(nothing_on(), 1.0, std::move(selection));
    ctx.stroke = stroke;
    EyedropperTool tool;
    // Both press and release are fed, so a second action sent on the release would show up in the
    // result.
    kit::Gesture g(layout_of(ctx));
    g.down(x, y).up(x, y);
    return kit::actions_json(g.feed(tool, ctx));
  }
  Value click(double x, double y, bool stroke = false) const {
    return click(x, y, doc::Selection::of_items({selected}), stroke);
  }
};

// Builds the one-action list expected for sampling. The two optional keys are added only when
// wanted, because the comparison is exact and a surplus key would fail it.
Value sample(double x, double y, std::optional<doc::ItemId> from, bool stroke = false) {
  Value p{{"at", Value::array({x, y})}, {"spread", {{"index", 0}, {"kind", "doc"}}}};
  if (from) p["matchFrom"] = from->value;
  if (stroke) p["target"] = "stroke";
  return Value::array({Value::array({"execute", "color.sample", std::move(p)})});
}
Value match(doc::ItemId from) {
  return Value::array({Value::array({"execute", "object.matchAttributes", Value{{"from", from.value}}})});
}

TEST(Eyedropper, WithNothingSelectedTheFirstClickOnlySelects) {
  const Placed p;
  EXPECT_EQ(p.click(150.0, 150.0, doc::Selection{}),
            Value::parse(R"([["execute","selection.set",{"ids":[)" + std::to_string(p.photo.value) + "]}]]"));
  EXPECT_EQ(p.click(20.0, 700.0, doc::Selection{}), Value::array()) << "nothing under the pointer";
}

TEST(Eyedropper, SamplesARasterAndMatchesEverythingElse) {
  const Placed p;
  EXPECT_EQ(p.click(150.0, 150.0), sample(150.0, 150.0, p.photo));
  EXPECT_EQ(p.click(150.0, 150.0, true), sample(150.0, 150.0, p.photo, true)) << "the stroke is the paint";
  EXPECT_EQ(p.click(450.0, 150.0), match(p.drawing)) << "a drawing is no raster";
  EXPECT_EQ(p.click(20.0, 700.0), Value::array()) << "nothing there";
}

TEST(Eyedropper, WhatLiesAboveThePhotoDecides) {
  Placed p;
  // An empty unfilled frame lets the photo show; a filled rectangle covers it.
  const doc::ItemId empty = p.b.put_rect({120.0, 120.0, 180.0, 180.0});
  doc::Item filled = p.b.rect({220.0, 220.0, 280.0, 280.0});
  // A swatch other than none makes the rectangle opaque to the lookup, which stops there before it
  // reaches the photo, so the click matches attributes instead.
  filled.fill = doc::Fill::of_swatch("[Paper]");
  const doc::ItemId cover = p.b.put(std::move(filled));
  EXPECT_EQ(p.click(150.0, 150.0), sample(150.0, 150.0, empty)) << "sampled, matching the frame hit if no pixel";
  EXPECT_EQ(p.click(250.0, 250.0), match(cover));
}

TEST(Eyedropper, ATurnedPhotoShowsWhereItIsTurnedAndItsHiddenLayerNowhere) {
  Placed p;
  // The photo turned 45 degrees about its centre: its corner (105, 105) is bare, (200, 50) inside.
  doc::Item turned = p.frame({100.0, 100.0, 300.0, 300.0}, p.png);
  // The angle is a quarter of pi. The turned corners reach 141.4 points from the centre, so (200,
  // 70), 130 above it, is inside now although the upright photo began at y = 100.
  turned.xf = geom::Affine::rotate_about(0.7853981633974483, {200.0, 200.0});
  p.b.d.spread_mut(0).items.clear();
  // The items were cleared directly in the spread, so the index of items is dropped before
  // anything is put or looked up again.
  p.b.d.forget_item_index();
  const doc::ItemId id = p.b.put(std::move(turned));
  (void)p.b.put_rect({500.0, 600.0, 550.0, 650.0});
  const doc::Selection sel = doc::Selection::of_items({id});
  EXPECT_EQ(p.click(200.0, 70.0, sel), sample(200.0, 70.0, id));
  // This point is 134 points from the centre along a diagonal, where the turned square reaches
  // only 100.
  EXPECT_EQ(p.click(105.0, 105.0, sel), Value::array());
  p.b.d.layers.front().visible = false;
  EXPECT_EQ(p.click(200.0, 70.0, sel), Value::array());
}

TEST(Eyedropper, TextSelectedPicksUpTheFormatOfATextFrame) {
  Placed p;
  const doc::ItemId text = p.b.put_rect({100.0, 400.0, 300.0, 500.0});
  // The rectangle counts as a text frame only once it has a story; without one the click would
  // match attributes.
  ASSERT_TRUE(doc::give_empty_story(p.b.d, text));
  doc::Selection sel;
  // The tool asks only whether a text selection exists, so an empty one is enough.
  sel.text = doc::TextSel{};
  EXPECT_EQ(p.click(150.0, 450.0, sel),
            Value::parse(R"([["execute","type.pickUpFormat",{"frame":)" + std::to_string(text.value) +
                         R"(,"point":[150.0,450.0]}]])"));
  EXPECT_EQ(p.click(550.0, 180.0, sel), Value::array()) << "nothing under the pointer";
  EXPECT_EQ(p.click(450.0, 150.0, sel), match(p.drawing)) << "not a text frame";
}

TEST(ImageUnder, GroupsDeeperThan64LevelsAreUndecided) {
  Placed p;
  // Wraps the photo's frame in `levels` groups, one inside the other, so that the frame is asked
  // at depth `levels`.
  const auto nested = [&](int levels) {
    doc::Item inner = p.frame({100.0, 100.0, 300.0, 300.0}, p.png);
    for (int k = 0; k < levels; ++k) {
      std::vector<doc::Item> one;
      one.push_back(std::move(inner));
      inner = p.b.group(std::move(one));
    }
    return inner;
  };
  // The frame sits `levels` below the outermost group, which is at depth 0.
  EXPECT_EQ(image_under::shows(p.b.d, nested(64), geom::Affine::identity(), 0, {150.0, 150.0}), true);
  // One level more and the frame itself is past the limit. Its missing answer is handed up
  // unchanged through all 65 groups.
  EXPECT_EQ(image_under::shows(p.b.d, nested(65), geom::Affine::identity(), 0, {150.0, 150.0}), std::nullopt);
  doc::Item missing = p.frame({0.0, 0.0, 10.0, 10.0}, doc::AssetId{999});
  EXPECT_EQ(image_under::shows(p.b.d, missing, geom::Affine::identity(), 0, {5.0, 5.0}), false) << "no asset";
  EXPECT_EQ(image_under::shows(p.b.d, missing, geom::Affine::identity(), 0, {50.0, 50.0}), std::nullopt) << "a miss";
  // The hidden flag is tested before the outline, so the same point that answered false above is
  // now undecided.
  missing.hidden = true;
  EXPECT_EQ(image_under::shows(p.b.d, missing, geom::Affine::identity(), 0, {5.0, 5.0}), std::nullopt) << "hidden";
}

TEST(ColorThemeTool, AsksForTheDialogOfAGraphicFrameOnly) {
  const Placed p;
  const engine::ToolContext ctx = p.b.context(nothing_on());
  ColorThemeTool tool;
  const auto press = [&](double x, double y) {
    engine::PointerEvent e;
    // The phase keeps its default, which has to be the press, as the tool ignores every other
    // phase.
    e.pos = layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {x, y});
    return tool.pointer(ctx, e);
  };
  EXPECT_EQ(kit::actions_json(press(450.0, 150.0)),
            Value::parse(R"([["dialog","colorTheme",{"id":)" + std::to_string(p.drawing.value) + "}]]"));
  // The rectangle is hit but holds no graphic, so no dialog is asked for.
  EXPECT_TRUE(press(520.0, 620.0).empty())
      << "a plain rectangle";
  EXPECT_EQ(tool.cursor(ctx, {}, {}), engine::Cursor::eyedropper);
  EXPECT_EQ(create("colorTheme")->id(), "colorTheme");
  EXPECT_EQ(create("eyedropper")->id(), "eyedropper");
}

}  // namespace
}  // namespace vt::tools::xform
