/*
 * Runs transform.set, transform.info and transform.scale as scenario text on small desks and
 * compares the resulting transforms, boxes, strokes and text formats with values worked out by
 * hand. A test builds its desk, may swap in an edited document through `change` or set a
 * preference, and then runs its steps with `expect_runs`, which also saves and reopens the
 * document. Steps within a test build on each other, so their order matters, while a new desk
 * starts afresh. Preferences live in the session and have to be set before the step that depends
 * on them. A few checks call the object functions directly, where no command stands in between.
 */
#include "base/json.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "doc/story.h"
#include "engine/cmd/object/transform.h"
#include "engine/tests/transform_kit.h"
#include "geom/decompose.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace transform_kit;
namespace object = cmd::object;

// `geom::Affine::rotate` takes radians, while the commands and the decomposition speak in degrees.
double rad(double deg) { return deg * std::numbers::pi / 180.0; }

/// Replaces the desk's document by a changed copy.
template <class F>
void change(Desk& desk, F f) {
  // The edit is made on a copy and then installed, so references taken earlier through `desk.item`
  // must not be used afterwards; ids stay valid.
  doc::Document d = desk.doc();
  f(d);
  // `f` may push items straight into a spread's list, so the index is dropped before anything
  // looks up an item by id in the new document.
  d.forget_item_index();
  desk.session.active()->doc = std::move(d);
}

/// A frame [0, 0, 100, 100] at (200, 0) holding a graphic of 50 × 40 at the frame's origin.
doc::ItemId add_graphic_frame(Desk& desk, bool locked = false) {
  doc::ItemId id;
  change(desk, [&](doc::Document& d) {
    doc::Item frame = transform_kit::rect_item(d, {0, 0, 100, 100}, geom::Affine::translate({200, 0}));
    doc::Graphic graphic;
    graphic.size = {50, 40};
    frame.content.kind = graphic;
    frame.locked = locked;
    // The id is read before the frame is moved into the spread.
    id = frame.id;
    d.spread_mut(0).items.emplace_back(std::move(frame));
  });
  return id;
}

// [SECTION] Object mode

TEST(TransformSet, RotationIsAbsoluteAndTurnsAboutTheCentre) {
  // The box [0, 0, 30, 10] has its centre at (15, 5), which the turn must map to itself. The
  // second run asks for the same 30 degrees and has to change nothing; a relative rotation would
  // end at 60.
  Desk desk;
  expect_runs(desk, R"(transform.set {"ids": [$top], "rotation": 30})");
  const geom::Affine once = desk.item(desk.top).xf;
  EXPECT_NEAR(geom::decompose::decompose(once).rotation, 30.0, 1e-9);
  const geom::Point centre = once * geom::Point{15, 5};
  EXPECT_NEAR(centre.x, 15.0, 1e-9);
  EXPECT_NEAR(centre.y, 5.0, 1e-9);
  expect_runs(desk, R"(transform.set {"ids": [$top], "rotation": 30})");
  expect_xf(desk.item(desk.top).xf, once, 1e-9);
}

TEST(TransformSet, PositionSizeAndReferencePoints) {
  // The top-level box starts at (40, 30) on the spread, and the group's offset puts the member's
  // corner at (100, 100).
  Desk desk(geom::Affine::translate({100, 100}), {}, geom::Affine::translate({40, 30}));
  // Positions given to transform.set count from the ruler's origin, so the expected spread
  // coordinates below add `o`.
  const geom::Point o = desk.doc().ruler_origin(doc::SpreadRef::doc_spread(0), 55).value_or(geom::Point{});
  // Measured anew on each call, because every step changes the document.
  const auto bounds = [&] { return object::union_bounds(desk.doc(), std::vector{desk.top}); };
  expect_runs(desk, R"(transform.set {"ids": [$top], "x": 0})");
  // With no `ref` given, x places the left edge; with 4 it places the centre.
  EXPECT_NEAR(bounds().x0, o.x, 1e-9);
  expect_runs(desk, R"(transform.set {"ids": [$top], "x": 0, "y": 0, "ref": 4})");
  EXPECT_NEAR(bounds().center().x, o.x, 1e-9);
  EXPECT_NEAR(bounds().center().y, o.y, 1e-9);
  // 9 is column 0 and row 2 here: the bottom left corner.
  expect_runs(desk, R"(transform.set {"ids": [$top], "x": 5, "y": 7, "ref": 9})");
  EXPECT_NEAR(bounds().x0, o.x + 5, 1e-9);
  EXPECT_NEAR(bounds().y1, o.y + 7, 1e-9);
  // The turn goes about the centre, then the new box's top left corner goes to x.
  expect_runs(desk, R"(transform.set {"ids": [$top], "rotation": 90, "x": 20})");
  EXPECT_NEAR(bounds().x0, o.x + 20, 1e-9);
  // The turn by 90 degrees swaps the sides, so the box 30 by 10 is now 10 wide.
  EXPECT_NEAR(bounds().width(), 10.0, 1e-9);
  // A width of 0 is 0.01; a nested member is sized on the spread.
  expect_runs(desk, R"(transform.set {"ids": [$top], "width": 0})");
  EXPECT_NEAR(bounds().width(), 0.01, 1e-12);
  expect_runs(desk, R"(transform.set {"ids": [$member], "width": 80, "height": 5})");
  const geom::Rect member = object::union_bounds(desk.doc(), std::vector{desk.member});
  // The member goes from 40 by 20 to 80 by 5, factors of 2 and 0.25, and its left edge stays at
  // 100 because the default reference point is the top left corner.
  EXPECT_NEAR(member.width(), 80.0, 1e-9);
  EXPECT_NEAR(member.height(), 5.0, 1e-9);
  EXPECT_NEAR(member.x0, 100.0, 1e-9);
}

// The same requested width of 100 gives two paths. With the stroke counted, 90 of path and 10 of
// stroke weight make up the 100; without it the path itself is 100 wide.
TEST(TransformSet, StrokeInTheMeasuredBox) {
  for (const bool with_stroke : {true, false}) {
    Desk desk;
    change(desk, [&](doc::Document& d) {
      auto top_edit = d.item_mut(desk.top);
      doc::Item& top = *top_edit;
      top.stroke = doc::Stroke{};
      top.stroke.make_mut().weight = 10;
    });
    desk.session.prefs.dimensions_include_stroke = with_stroke;
    expect_runs(desk, R"(transform.set {"ids": [$top], "width": 100})");
    EXPECT_NEAR(desk.item(desk.top).inner_bounds().width(), with_stroke ? 90.0 : 100.0, 1e-9);
  }
}

// Scales are percentages and absolute: 200 makes the width 60, and the closing scaleY of 100
// leaves the height at 10. The refused values lie below 0.01 in size, one of them negative, so the
// limit holds for the magnitude. The final width of 60 also shows that a refused step leaves the
// item alone.
TEST(TransformSet, ScalesAndTheirLimits) {
  Desk desk;
  expect_runs(desk, R"(transform.set {"ids": [$top], "scaleX": 200, "ref": 0}
transform.set {"ids": [$top], "scaleX": 0.005, "$expect": {"error": "invalid parameters for `transform.set`: scale too small"}}
transform.set {"ids": [$top], "scaleY": -0.0099, "$expect": {"error": "invalid parameters for `transform.set`: scale too small"}}
transform.set {"ids": [$top], "scaleY": 100.0})");
  const geom::Rect b = desk.item(desk.top).bounds();
  EXPECT_NEAR(b.x0, 0.0, 1e-9);
  EXPECT_NEAR(b.width(), 60.0, 1e-9);
  EXPECT_NEAR(b.height(), 10.0, 1e-9);
}

TEST(TransformSet, AWidthOrHeightPastThePasteboardsLimitIsRefused) {
  Desk desk;
  // The delimiter j is needed because the expected messages contain a closing parenthesis followed
  // by a quote, which would end a plain raw string. In the third step the box holds no graphic,
  // yet the width is what gets reported, so the limit is tested before the search for content.
  expect_runs(desk, R"j(transform.set {"ids": [$top], "width": 15552.5, "$expect": {"error": "invalid parameters for `transform.set`: width must be at most 216 in (15552 pt)"}}
transform.set {"ids": [$top], "height": 1e308, "$expect": {"error": "invalid parameters for `transform.set`: height must be at most 216 in (15552 pt)"}}
transform.set {"ids": [$top], "width": 1e308, "content": true, "$expect": {"error": "invalid parameters for `transform.set`: width must be at most 216 in (15552 pt)"}})j");
  const geom::Rect before = desk.item(desk.top).bounds();
  // 216 inches at 72 points each are 15552, and that exact value is still accepted.
  expect_runs(desk, R"(transform.set {"ids": [$top], "width": 15552, "ref": 0})");
  EXPECT_NEAR(desk.item(desk.top).bounds().width(), 15552.0, 1e-6);
  EXPECT_EQ(desk.item(desk.top).bounds().y0, before.y0);
}

TEST(TransformSet, TotalsMeasureOnThePasteboard) {
  Desk desk(geom::Affine::rotate(rad(15)), geom::Affine::rotate(rad(30)));
  // Measured as a total, the group's 15 and the member's 30 degrees add up to 45; with the
  // preference off the member's own 30 is reported.
  expect_runs(desk, R"(transform.info {"ids": [$member], "$expect": {"result": {"rotation": 45.0, "scaleX": 100.0, "scaleY": 100.0, "shear": 0.0}}})");
  desk.session.prefs.transformations_are_totals = false;
  expect_runs(desk, R"(transform.info {"ids": [$member], "$expect": {"result": {"rotation": 30.0, "scaleX": 100.0, "scaleY": 100.0, "shear": 0.0}}})");
  desk.session.prefs.transformations_are_totals = true;
  expect_runs(desk, R"(transform.set {"ids": [$member], "rotation": 0})");
  // The total is set to 0, so the member itself has to turn back against the group's 15 degrees.
  EXPECT_NEAR(geom::decompose::decompose(desk.full(desk.member)).rotation, 0.0, 1e-9);
  // The run function's own refusals, behind the engine's availability test.
  EXPECT_EQ(object::transform_info(desk.session, Value{{"ids", Value::array()}}).error().text(),
            "invalid parameters for `transform.info`: nothing selected");
  EXPECT_EQ(object::transform_info(desk.session, Value{{"ids", {777777}}}).error().text(),
            "invalid parameters for `transform.info`: no such object");
}

// The limit shows on the determinant of the group's transform: 1e-6 × 0.99e-6 is just under 1e-12
// and refused, 1e-6 × 1.01e-6 is just over and accepted. A factor of 0 is refused as well. The
// member is the target, so it's the parent's transform that fails to invert.
TEST(TransformSet, SingularTransformsAreRefusedOnBothSidesOfTheLimit) {
  struct Case {
    double scale_y;
    bool refused;
  };
  for (const Case c : {Case{0.99e-6, true}, Case{1.01e-6, false}, Case{0.0, true}}) {
    Desk desk(geom::Affine{1e-6, 0, 0, c.scale_y, 0, 0});
    for (const auto& [cmd, arg] : {std::pair{"transform.rotate", R"("angle": 10)"}, std::pair{"transform.set", R"("rotation": 10)"}}) {
      // The JSON object is left open here so that the expected error can be added; the brace is
      // closed when the step is run.
      std::string step = std::string(cmd) + R"( {"ids": [$member], )" + arg;
      if (c.refused)
        step += R"(, "$expect": {"error": "invalid parameters for `)" + std::string(cmd) +
                R"(`: the object's transform can't be inverted"})";
      expect_runs(desk, step + "}");
    }
  }
}

// The group holds one horizontal line, so its box is 100 wide and 0 high. The width of 200 gives a
// factor of 2, but no factor turns a height of 0 into 30, so the y axis keeps 1. The translation
// stays 0 because the left edge already lies at x 0.
TEST(TransformSet, NoExtentKeepsThatAxisUnscaled) {
  Desk desk;
  doc::ItemId group;
  change(desk, [&](doc::Document& d) {
    doc::Item line = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::graphic_line,
                                     geom::shapes::line({0, 50}, {100, 50}));
    std::vector<doc::Item> members;
    members.push_back(std::move(line));
    doc::Item g = transform_kit::group_of(d, std::move(members), {});
    group = g.id;
    d.spread_mut(0).items.emplace_back(std::move(g));
  });
  expect_runs(desk, R"(transform.set {"ids": [)" + std::to_string(group.value) + R"(], "width": 200, "height": 30})");
  expect_xf(desk.item(group).xf, {2, 0, 0, 1, 0, 0});
}

// [SECTION] Content mode and the values

TEST(TransformSetContent, GraphicsInsideTheirFrames) {
  Desk desk;
  const doc::ItemId framed = add_graphic_frame(desk);
  const std::string id = std::to_string(framed.value);
  // Returns the transform by value and reads it anew on each call, after whichever step ran last.
  const auto graphic = [&] { return desk.item(framed).content.graphic()->xf; };
  // The bounds come with their corners swapped and are put in order: x from 10 to 110 and y from
  // 20 to 60.
  expect_runs(desk, R"(transform.set {"ids": [)" + id + R"(], "content": true, "bounds": [110, 60, 10, 20], "$expect": {"result": {"changed": 1}}})");
  // The frame's full transform times the graphic's own takes the graphic's 50 by 40 box to the
  // spread.
  const geom::Rect box = (desk.full(framed) * graphic()).transform_rect_bbox({0, 0, 50, 40});
  EXPECT_NEAR(box.x0, 10, 1e-9);
  EXPECT_NEAR(box.y0, 20, 1e-9);
  EXPECT_NEAR(box.x1, 110, 1e-9);
  EXPECT_NEAR(box.y1, 60, 1e-9);
  expect_runs(desk, R"(transform.set {"ids": [)" + id + R"(], "content": true, "bounds": [10, 20, 10, 20]})");
  const geom::Rect tiny = (desk.full(framed) * graphic()).transform_rect_bbox({0, 0, 50, 40});
  // Bounds without extent give 0.01 on each side instead of a collapsed graphic.
  EXPECT_NEAR(tiny.width(), 0.01, 1e-9);
  EXPECT_NEAR(tiny.height(), 0.01, 1e-9);
  // Absolute scales; the frame keeps its size and place.
  expect_runs(desk, R"(transform.set {"ids": [)" + id + R"(], "content": true, "scaleX": 50})");
  // The previous step left a scale of 0.01 / 50 = 0.0002, so reaching 0.5 shows that the value
  // replaces the old scale and doesn't multiply it.
  EXPECT_NEAR(geom::decompose::decompose(desk.full(framed) * graphic()).scale_x, 0.5, 1e-9);
  expect_xf(desk.item(framed).xf, geom::Affine::translate({200, 0}), 0);
  // A target without a graphic is an error, while a locked frame below is passed over and the
  // command succeeds with 0 changed.
  expect_runs(desk, R"(transform.set {"ids": [$top], "content": true, "x": 1, "$expect": {"error": "invalid parameters for `transform.set`: no placed graphic to transform"}})");
  Desk locked;
  const doc::ItemId held = add_graphic_frame(locked, true);
  expect_runs(locked, R"(transform.set {"ids": [)" + std::to_string(held.value) + R"(], "content": true, "x": 1, "$expect": {"result": {"changed": 0}}})");
}

TEST(TransformSetContent, TotalsDecideWhereScalesAreMeasured) {
  // In a frame scaled by 2, a graphic at 50% measured on the pasteboard is at 25% in its frame.
  for (const bool totals : {true, false}) {
    Desk desk;
    const doc::ItemId framed = add_graphic_frame(desk);
    // Edits the frame's transform alone, so the graphic starts at a scale of 1 inside a frame
    // scaled by 2.
    change(desk, [&](doc::Document& d) { d.item_mut(framed)->xf = geom::Affine{2, 0, 0, 2, 200, 0}; });
    desk.session.prefs.transformations_are_totals = totals;
    expect_runs(desk, R"(transform.set {"ids": [)" + std::to_string(framed.value) + R"(], "content": true, "scaleX": 50, "scaleY": 50})");
    EXPECT_NEAR(desk.item(framed).content.graphic()->xf.a, totals ? 0.25 : 0.5, 1e-12);
  }
}

// Without `content` the outer values describe the frame and the nested ones its graphic; with it,
// both sets describe the graphic.
TEST(TransformInfo, FrameAndGraphicValues) {
  Desk desk;
  const doc::ItemId framed = add_graphic_frame(desk);
  change(desk, [&](doc::Document& d) {
    d.item_mut(framed)->content.graphic_mut()->xf = geom::Affine::scale_non_uniform(0.5, 0.25);
  });
  const std::string id = std::to_string(framed.value);
  const std::string graphic = R"({"rotation": 0.0, "scaleX": 50.0, "scaleY": 25.0, "shear": 0.0})";
  expect_runs(desk, R"(transform.info {"ids": [)" + id + R"(], "$expect": {"result": {"rotation": 0.0, "scaleX": 100.0, "scaleY": 100.0, "shear": 0.0, "content": )" + graphic + R"(}}}
transform.info {"ids": [)" + id + R"(], "content": true, "$expect": {"result": {"rotation": 0.0, "scaleX": 50.0, "scaleY": 25.0, "shear": 0.0, "content": )" + graphic + "}}}");
}

// [SECTION] Scaling objects with their content

struct TextDesk : Desk {
  doc::ItemId frame;
  doc::StoryId story;
  // Adds a text frame of 100 by 50 to the finished base desk, holding two paragraphs, with
  // overrides on the first. With `threaded`, a second frame continues the same story.
  explicit TextDesk(bool threaded = false) {
    change(*this, [&](doc::Document& d) {
      auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 100}, {100, 150}, d.default_layer(),
                                   "Hello\nWorld", doc::ParaFormat{});
      // A fatal gtest assertion needs a function returning void and can't stand directly in a
      // constructor; inside this lambda it's allowed, and on failure it leaves the lambda alone.
      ASSERT_TRUE(made);
      frame = made->first;
      story = made->second;
      doc::Story& s = *d.story_mut(story);
      // Only "Hello" gets a size, a leading and a horizontal scale; the rest keeps its defaults,
      // which gives the story its two runs.
      s.format_chars(0, 5, [](doc::CharFormat& f) {
        f.over.set_size(20.0);
        f.over.set_leading(doc::Leading::points(24.0));
        f.over.set_h_scale(1.5);
      });
      s.format_paras(0, 0, [](doc::ParaFormat& f) {
        f.para.set_left_indent(10.0);
        f.para.set_space_before(6.0);
      });
      if (threaded) {
        auto second = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 250}, d.default_layer(), "",
                                       doc::ParaFormat{});
        ASSERT_TRUE(second);
        // The second frame arrives with a story of its own. That story is removed, the frame is
        // pointed at the first one, and the frame is listed in that story; both directions of the
        // link have to agree.
        d.stories.make_mut().erase(second->second);
        d.item_mut(second->first)->text_frame_mut()->story = story;
        d.story_mut(story)->frames.push_back(second->first);
      }
    });
  }
  [[nodiscard]] const doc::Story& text() const { return *doc().story(story); }
};

TEST(ScaleText, SizesIndentsAndSpacingFollowTheFrame) {
  TextDesk uniform;
  // With `sy` left out it follows `sx`, so everything halves: size 20 to 10, leading 24 to 12,
  // indent 10 to 5.
  expect_runs(uniform, "transform.scale {\"ids\": [" + std::to_string(uniform.frame.value) + "], \"sx\": 0.5}");
  const std::vector<doc::CharRun> runs = uniform.text().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(*runs[0].format.over.size(), 10.0);
  EXPECT_EQ(*runs[0].format.over.leading(), doc::Leading::points(12.0));
  EXPECT_EQ(*runs[1].format.over.size(), 6.0);
  EXPECT_EQ(runs[1].format.over.leading(), nullptr);  // automatic stays automatic
  EXPECT_EQ(runs[1].format.over.baseline_shift(), nullptr);
  EXPECT_EQ(*uniform.text().para_format(0).para.left_indent(), 5.0);
  EXPECT_EQ(*uniform.text().para_format(0).para.space_before(), 3.0);
  // The frame's transform is still exactly the identity: the scale went into the path and the text
  // formats.
  expect_xf(uniform.item(uniform.frame).xf, {}, 0);
  EXPECT_NEAR(uniform.item(uniform.frame).bounds().width(), 50.0, 1e-9);

  TextDesk wide;
  expect_runs(wide, "transform.scale {\"ids\": [" + std::to_string(wide.frame.value) + "], \"sx\": 2, \"sy\": 1}");
  const std::vector<doc::CharRun> wider = wide.text().runs();
  // With unequal factors the size and the space before follow `sy` and stay, while the horizontal
  // scale goes from 1.5 to 3 and the indent from 10 to 20 with `sx`.
  EXPECT_EQ(*wider[0].format.over.size(), 20.0);
  EXPECT_EQ(*wider[0].format.over.h_scale(), 3.0);
  EXPECT_EQ(*wide.text().para_format(0).para.left_indent(), 20.0);
  EXPECT_EQ(*wide.text().para_format(0).para.space_before(), 6.0);
}

TEST(ScaleText, ThreadedAndMirroredTextTakesTheMapInItsTransform) {
  TextDesk threaded(true);
  // Also serves the mirrored desk below, since both desks are built with the same text and
  // formats.
  const std::vector<doc::CharRun> before = threaded.text().runs();
  expect_runs(threaded, "transform.scale {\"ids\": [" + std::to_string(threaded.frame.value) + "], \"sx\": 2}");
  EXPECT_EQ(threaded.text().runs(), before);
  // The story runs through a second frame that isn't scaled, so its formats stay and the scaled
  // frame's transform takes the factor of 2.
  EXPECT_NEAR(threaded.item(threaded.frame).xf.a, 2.0, 1e-12);
  TextDesk mirrored;
  expect_runs(mirrored, "transform.scale {\"ids\": [" + std::to_string(mirrored.frame.value) + "], \"sx\": -1}");
  EXPECT_EQ(mirrored.text().runs(), before);
  EXPECT_NEAR(mirrored.item(mirrored.frame).xf.a, -1.0, 1e-12);
  // Sizes that would leave the finite numbers are not written; the frame's transform cannot take
  // the map either.
  TextDesk huge;
  // 1e308 still fits a double, but multiplied by a size of 20 or a width of 100 it passes the
  // largest value, about 1.8e308.
  expect_runs(huge, "transform.scale {\"ids\": [" + std::to_string(huge.frame.value) +
                        "], \"sx\": 1e308, \"$expect\": {\"error\": \"invalid parameters for `transform.scale`: "
                        "the position and size must stay finite numbers\"}}");
}

TEST(ScaleObject, StrokesGraphicsAndGroups) {
  Desk desk;
  const doc::ItemId framed = add_graphic_frame(desk);
  change(desk, [&](doc::Document& d) {
    for (const doc::ItemId id : {desk.top, desk.member, framed}) d.item_mut(id)->stroke = doc::Stroke{};
    d.item_mut(desk.group)->stroke = doc::Stroke{};
  });
  const std::string f = std::to_string(framed.value);
  expect_runs(desk, R"(transform.scale {"ids": [$top], "sx": 2, "sy": 0.5}
transform.scale {"ids": [)" + f + R"(], "sx": 3})");
  // Factors of 2 and 0.5 leave the weight at 1, in line with √(2 × 0.5) = 1, while a uniform 3
  // triples it on the framed item.
  EXPECT_EQ(desk.item(desk.top).stroke->weight, 1.0);
  expect_xf(desk.item(desk.top).xf, {}, 0);
  EXPECT_EQ(desk.item(framed).stroke->weight, 3.0);
  EXPECT_NEAR(desk.item(framed).bounds().width(), 300.0, 1e-9);
  EXPECT_NEAR(desk.item(framed).content.graphic()->xf.a, 3.0, 1e-12);
  // Without scaling strokes a group keeps the look of its strokes.
  desk.session.prefs.scale_strokes = false;
  expect_runs(desk, R"(transform.scale {"ids": [$group], "sx": 2})");
  // A group takes the scale in its transform, unlike the box above. Drawn at twice the size, a
  // weight of 0.5 looks like the earlier 1, so the strokes of the group and of its member are both
  // halved.
  EXPECT_NEAR(desk.item(desk.group).xf.a, 2.0, 1e-12);
  EXPECT_EQ(desk.item(desk.group).stroke->weight, 0.5);
  EXPECT_EQ(desk.item(desk.member).stroke->weight, 0.5);
}

TEST(ScaleObject, ResizeContainerFixesChangedSides) {
  doc::Document d = kit::document("C");
  doc::Item item = transform_kit::rect_item(d, {0, 0, 100, 50});
  item.flex = doc::FlexLayout{};
  doc::FlexLayout& flex = item.flex.make_mut();
  flex.width = flex.height = doc::FlexSize::automatic;
  // Copied before any resize, so the two calls below start from the same state.
  doc::Item tiny = item;
  // On a width of 100 this factor adds 1e-7, which counts as no change, so the side stays
  // automatic. The factor of 1.01 below makes it 101 and fixes the width, while the untouched
  // height stays automatic.
  ASSERT_TRUE(object::resize_container(tiny, geom::Affine::scale_non_uniform(1 + 1e-9, 1)));
  EXPECT_EQ(tiny.flex->width, doc::FlexSize::automatic);
  ASSERT_TRUE(object::resize_container(item, geom::Affine::scale_non_uniform(1.01, 1)));
  EXPECT_EQ(item.flex->width, doc::FlexSize::fixed);
  EXPECT_EQ(item.flex->height, doc::FlexSize::automatic);
  // Baking leaves the transform: a rotated frame keeps its rotation and grows in its own space.
  doc::Item turned = transform_kit::rect_item(d, {0, 0, 10, 10}, geom::Affine::rotate(0.5));
  object::bake(turned, geom::Affine::scale(2));
  expect_xf(turned.xf, geom::Affine::rotate(0.5), 0);
  // The width is measured in the item's own space, where 10 × 2 = 20 holds whatever the rotation.
  EXPECT_EQ(turned.inner_bounds().width(), 20.0);
}

}  // namespace
}  // namespace vt::engine
