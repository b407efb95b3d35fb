/*
 * Checks fills, strokes, stroke types and stroke styles at two levels: the JSON they are written
 * to and read from, and the calculations made on them. The JSON tests compare exact text, key
 * order and error messages, and often read the written text back to compare the values. The
 * operation tests build values directly and check style lookup, stripe bands, dash limits, path
 * length bounds, outlines, extents and gradient geometry. The tests build their own values and
 * share nothing but constants and small helpers, so their order does not matter.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/paint.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using ST = StrokeType;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

using test_json::compact;
using test_json::read;

// [SECTION] Stored forms

TEST(PaintJson, FillWritesGradientFieldsOnlyWhenPresent) {
  EXPECT_EQ(compact(Fill::none()), R"({"swatch":"[None]","tint":1.0,"overprint":false})");
  Fill f = Fill::of_swatch("Blue");
  f.tint = 0.3f;
  // Zero is a set angle, not an absent one, so its key must appear in the text below. A writer
  // that tested the number instead of its presence would lose it.
  f.gradient_angle = 0.0;
  // The tint is a float and is written with the shortest digits that give the same float back:
  // 0.3, not the 0.30000001192092896 of its value as a double.
  EXPECT_EQ(compact(f), R"({"swatch":"Blue","tint":0.3,"gradientAngle":0.0,"overprint":false})");
  f.gradient_vector = GradientVector{0, 0, 100, 0};
  f.overprint = true;
  const std::string text = compact(f);
  EXPECT_EQ(text,
            R"({"swatch":"Blue","tint":0.3,"gradientAngle":0.0,"gradientVector":[0.0,0.0,100.0,0.0],"overprint":true})");
  auto back = read<Fill>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, f);
  EXPECT_EQ(back->tint, 0.3f);
}

TEST(PaintJson, FillReaderDefaultsAbsentKeysAndDropsUnknownOnes) {
  // Null counts as absent for the two optional gradient fields. The swatch has no such state, and
  // a null there is refused further down.
  auto f = read<Fill>(R"({"swatch":"Red","color":"ignored","gradientAngle":null,"gradientVector":null})");
  ASSERT_TRUE(f) << f.error().message;
  Fill expected = Fill::of_swatch("Red");
  EXPECT_EQ(*f, expected);
  EXPECT_EQ(compact(*f), R"({"swatch":"Red","tint":1.0,"overprint":false})");
}

TEST(PaintJson, StrokeWritesThirteenKeysUnlessGapOverprintOrGradient) {
  EXPECT_EQ(compact(Stroke{}),
            R"({"swatch":"[Black]","tint":1.0,"weight":1.0,"type":{"kind":"solid"},"align":"center","cap":"butt",)"
            R"("join":"miter","miterLimit":4.0,"start":"none","end":"none","gapSwatch":"[None]","gapTint":1.0,)"
            R"("overprint":false})");
  // Both gap overprint and the gradient fields are left out of a default stroke. Setting them here
  // makes their keys appear after `overprint`.
  Stroke s;
  s.gap_overprint = true;
  s.gradient_vector = GradientVector{1, 2, 3, 4};
  s.kind = {ST::Dashed{{6.0, 3.0}}};
  s.start = Arrowhead::triangle_wide;
  const std::string text = compact(s);
  // The searched text runs to the closing brace, so it fixes the order of the last keys and that
  // nothing follows the vector. The angle is unset and must not show between them.
  EXPECT_NE(text.find(R"("overprint":false,"gapOverprint":true,"gradientVector":[1.0,2.0,3.0,4.0]})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("type":{"kind":"dashed","pattern":[6.0,3.0]})"), std::string::npos) << text;
  auto back = read<Stroke>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

TEST(PaintJson, EmptyStrokeObjectIsTheDefaultBlackStroke) {
  auto s = read<Stroke>("{}");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Stroke{});
  EXPECT_FALSE(s->is_none());
  // The reader stores nonsense as it is: a zero weight is no stroke but keeps its fields.
  auto zero = read<Stroke>(R"({"weight":0,"tint":-2,"miterLimit":-1})");
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->is_none());
  EXPECT_EQ(zero->tint, -2.0f);
  // The integer 0 of the input comes back as 0.0, since the weight is held as a double.
  EXPECT_NE(compact(*zero).find(R"("weight":0.0)"), std::string::npos);
}

// A JSON text and the whole message that reading it must give. Both are views, so they need text
// that outlives the table; the string literals used below do.
struct Refusal {
  std::string_view text;
  std::string_view message;
};

// Messages are compared in full, so the quoting and the order of the listed variants are fixed
// here as well. A new cap, alignment or arrowhead changes the lists that the texts below spell
// out.
TEST(PaintJson, RefusesWrongShapesWithTheReadersTexts) {
  const Refusal fills[] = {
      {R"({"gradientVector":[0,0,100]})", "invalid length 3, expected an array of length 4"},
      {R"({"gradientVector":[0,0,100,0,5]})", "invalid length 5, expected an array of length 4"},
      {R"({"swatch":null})", "invalid type: null, expected a string"},
      {R"({"tint":"1"})", "invalid type: string \"1\", expected f32"},
      {R"("[None]")", "invalid type: string \"[None]\", expected struct Fill"},
  };
  for (const auto& c : fills) {
    SCOPED_TRACE(c.text);
    auto r = read<Fill>(c.text);
    // The message can be asked for only once the read is known to have failed. A failed ASSERT
    // leaves the whole test, so the remaining rows then go unchecked.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  const Refusal strokes[] = {
      {R"({"cap":"square"})", "unknown variant `square`, expected one of `butt`, `round`, `projecting`"},
      {R"({"align":"Center"})", "unknown variant `Center`, expected one of `center`, `inside`, `outside`"},
      {R"({"end":"arrow"})",
       "unknown variant `arrow`, expected one of `none`, `simpleWide`, `simple`, `triangle`, `triangleWide`, "
       "`barbed`, `curved`, `circle`, `circleSolid`, `square`, `squareSolid`, `bar`"},
      {R"({"weight":null})", "invalid type: null, expected f64"},
      {R"({"type":"dashed"})", "invalid type: string \"dashed\", expected internally tagged enum StrokeType"},
  };
  for (const auto& c : strokes) {
    SCOPED_TRACE(c.text);
    auto r = read<Stroke>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

// The `kind` tag may stand after the fields that depend on it, as in the second case, so a reader
// must not rely on meeting it first. Fields of another kind are dropped: a `pattern` on a solid
// line is gone when the value is written again.
TEST(PaintJson, StrokeTypesReadByKindAndDropForeignFields) {
  struct Case {
    std::string_view text;
    std::string_view written;  // empty: the read fails with `message`
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"kind":"solid","pattern":[3,2]})", R"({"kind":"solid"})", ""},
      {R"({"pattern":[],"kind":"dashed"})", R"({"kind":"dashed","pattern":[]})", ""},
      {R"({"kind":"stripes","bands":[[0,0.5],[0.5,0]]})", R"({"kind":"stripes","bands":[[0.0,0.5],[0.5,0.0]]})", ""},
      {R"({"kind":"style","name":"Rough"})", R"({"kind":"style","name":"Rough"})", ""},
      {R"({"kind":"hashed","name":"x"})", R"({"kind":"hashed"})", ""},
      {R"({"kind":"dashed"})", "", "missing field `pattern`"},
      {R"({"kind":"stripes"})", "", "missing field `bands`"},
      {R"({"kind":"style"})", "", "missing field `name`"},
      {R"({"pattern":[3,2]})", "", "missing field `kind`"},
      {R"({"kind":7})", "", "invalid type: integer `7`, expected variant identifier"},
      {R"({"kind":"stripes","bands":[[0,0.5,1]]})", "", "invalid length 3, expected an array of length 2"},
      {R"({"kind":"dashed","pattern":"3 2"})", "", "invalid type: string \"3 2\", expected a sequence"},
      {R"({"kind":"Dashed","pattern":[3,2]})", "",
       "unknown variant `Dashed`, expected one of `solid`, `dashed`, `dotted`, `thickThin`, `thinThick`, `thinThin`, "
       "`thickThick`, `thinThickThin`, `thickThinThick`, `wavy`, `hashed`, `stripes`, `style`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<StrokeType>(c.text);
    if (c.written.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.message);
    } else {
      ASSERT_TRUE(r) << r.error().message;
      // Comparing the written text, not the value, shows both that foreign fields are gone and
      // that integers have become doubles: a band given as [0,0.5] is written as [0.0,0.5].
      EXPECT_EQ(compact(*r), c.written);
    }
  }
}

TEST(PaintJson, StrokeStyleNeedsNameAndKind) {
  auto def = read<StrokeStyleDef>(R"({"kind":{"kind":"wavy"},"name":"Wave","extra":1})");
  ASSERT_TRUE(def) << def.error().message;
  // The outer `kind` is a field of the record and the inner one is the tag of the stroke type. The
  // name is written first although it was read second.
  EXPECT_EQ(compact(*def), R"({"name":"Wave","kind":{"kind":"wavy"}})");
  // In the value tree the keys stand sorted, "bands" before "kind".
  StrokeStyleDef striped{"Bands", {ST::Stripes{{{0.0, 0.3}, {0.5, 0.5}}}}};
  EXPECT_EQ(json::dump(json::to_value(striped), json::Style::compact),
            R"({"kind":{"bands":[[0.0,0.3],[0.5,0.5]],"kind":"stripes"},"name":"Bands"})");
  for (auto [text, message] : {std::pair{R"({"name":"A"})", "missing field `kind`"},
                               std::pair{R"({"kind":{"kind":"solid"}})", "missing field `name`"}}) {
    auto r = read<StrokeStyleDef>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(PaintJson, DocumentKeepsStrokeStylesAfterSwatchesAndLeavesOutAnEmptyList) {
  Document d;
  // An empty style list leaves the key out altogether, while an empty swatch list is still written
  // as [], as the text below shows.
  EXPECT_EQ(json::to_value(d).count("strokeStyles"), 0u);
  d.stroke_styles = {{"Rough", {ST::Wavy{}}}};
  const std::string text = json::to_text(d, json::Style::compact);
  // The searched text takes in the neighbouring keys, which pins the place of the list between
  // `swatches` and `endnoteOptions`.
  EXPECT_NE(text.find(R"("swatches":[],"strokeStyles":[{"name":"Rough","kind":{"kind":"wavy"}}],"endnoteOptions")"),
            std::string::npos)
      << text;
  auto back = read<Document>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->stroke_styles, d.stroke_styles);
}

// [SECTION] Operations

TEST(StrokeKind, ResolvesOneLevelOfStyleReference) {
  Document d;
  // The lookup goes one step and stops. `Alias` leads to a style that is itself a reference, and
  // the result is a solid line, not the dots behind it. Styles that name each other therefore
  // cannot send the lookup round in a circle.
  d.stroke_styles = {{"Dots", {ST::Dotted{}}},
                     {"Dots", {ST::Wavy{}}},
                     {"Alias", {ST::Style{"Dots"}}},
                     {"Bands", {ST::Stripes{{{0.0, 0.5}}}}}};
  struct Case {
    ST in;
    ST out;
  };
  const Case cases[] = {
      {{ST::Style{"Dots"}}, {ST::Dotted{}}},  // the first of two styles of one name
      {{ST::Style{"Bands"}}, {ST::Stripes{{{0.0, 0.5}}}}},
      {{ST::Style{"Alias"}}, {ST::Solid{}}},  // a reference to a reference
      {{ST::Style{"dots"}}, {ST::Solid{}}},   // names match exactly
      {{ST::Style{"Gone"}}, {ST::Solid{}}},
      {{ST::Dashed{{2, 1}}}, {ST::Dashed{{2, 1}}}},
  };
  // A type that is no reference, such as the dashed row, comes back unchanged with its pattern. A
  // name that finds nothing falls back to solid and is not an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(compact(c.in));
    EXPECT_EQ(d.stroke_kind(c.in), c.out);
  }
}

TEST(StrokeType, LabelsAndBands) {
  EXPECT_EQ((ST{ST::Hashed{}}.label()), "Straight Hash");
  EXPECT_EQ((ST{ST::Style{"x"}}.label()), "Custom");
  EXPECT_EQ((ST{ST::ThinThickThin{}}.label()), "Thin - Thick - Thin");
  EXPECT_EQ(label(Arrowhead::simple_wide), "Simple - Wide");
  EXPECT_EQ(label(Arrowhead::square_solid), "Square - Solid");

  // A band is a start and a width, as fractions of the whole line. Here the bands cover 0 to 0.5
  // and 0.75 to 1, which leaves a gap of one quarter between them.
  EXPECT_EQ((ST{ST::ThickThin{}}.bands()), (std::vector<StripeBand>{{0.0, 0.5}, {0.75, 0.25}}));
  // The comparison is exact, so the thirds are written as divisions; a rounded decimal such as
  // 0.333 would not match.
  EXPECT_EQ((ST{ST::ThinThin{}}.bands()), (std::vector<StripeBand>{{0.0, 1.0 / 3.0}, {2.0 / 3.0, 1.0 / 3.0}}));
  EXPECT_EQ((ST{ST::ThickThinThick{}}.bands()),
            (std::vector<StripeBand>{{0.0, 0.35}, {0.45, 0.1}, {0.65, 0.35}}));
  // A stripe type without bands gives a list that is present but empty. Dashed and wavy lines give
  // no list at all, and callers must keep the two results apart.
  auto empty = ST{ST::Stripes{}}.bands();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE((ST{ST::Dashed{{1}}}.bands()));
  EXPECT_FALSE((ST{ST::Wavy{}}.bands()));
}

TEST(StrokeType, DashPatternTests) {
  struct Valid {
    std::vector<double> values;
    bool ok;
  };
  // The rows set values on either side of the limits: 64 entries pass and 65 fail, 10000 passes
  // and 10000.5 fails, 0.1 passes and 0.05 fails. A zero may stand beside a longer entry, as in
  // {0, 3}, but a pattern of zeros alone is refused, as is an empty one.
  const Valid valid[] = {{{}, false},        {std::vector<double>(65, 1.0), false},
                         {{0, 0}, false},    {{0.05}, false},
                         {{10000.5}, false}, {{k_nan, 1}, false},
                         {{0, 3}, true},     {{0.1}, true},
                         {{10000}, true},    {std::vector<double>(64, 1.0), true}};
  for (const auto& c : valid) EXPECT_EQ(ST::valid_dash_pattern(c.values), c.ok) << c.values.size();

  struct Expand {
    std::vector<double> pattern;
    double length;
    bool ok;
  };
  // The limit is on the length divided by the sum of the pattern: 40000 / 2 is 20,000 repeats and
  // passes, 40000.1 / 2 is just over and fails. The entry range of the check above does not apply,
  // since 0.01 and 20000 are accepted. A negative entry fails while -0.0 counts as zero, and a
  // negative length stays below the limit.
  const Expand expand[] = {
      {{0, 2}, 40000, true},
      {{0, 2}, 40000.1, false},
      {{0.1, 0.1}, 5000, false},  // 25,000 repeats
      {std::vector<double>(65, 1.0), 10, false},
      {{0.01, 20000}, 100, true},
      {{-1, 5}, 100, false},
      {{1, k_inf}, 100, false},
      {{1, 1}, k_inf, false},
      {{}, 10, false},
      {{-0.0, 1}, 10, true},
      {{1, 1}, -5, true},
  };
  for (const auto& c : expand) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(ST::expandable_dashes(c.pattern, c.length), c.ok);
  }
}

// A horizontal line from the origin, so its length is the argument itself, infinity included. The
// outline test reaches its limits by choosing this length.
geom::BezPath line(double length) {
  geom::BezPath p;
  p.move_to({0, 0});
  p.line_to({length, 0});
  return p;
}

TEST(StrokeType, PathLengthBoundSumsControlPolygons) {
  EXPECT_DOUBLE_EQ(path_length_bound(geom::BezPath({geom::PathEl::move_to({0, 0}), geom::PathEl::line_to({3, 4})})),
                   5.0);
  geom::BezPath triangle;
  triangle.move_to({0, 0});
  triangle.line_to({3, 0});
  triangle.line_to({3, 4});
  // Closing adds the edge back to the start: 3 + 4 + 5 = 12.
  triangle.close_path();
  EXPECT_DOUBLE_EQ(path_length_bound(triangle), 12.0);
  geom::BezPath cubic;
  cubic.move_to({0, 0});
  // The three legs between the control points give 10 + 10 + 10. A curve is never longer than its
  // control polygon, so the sum is an upper bound that needs no flattening.
  cubic.curve_to({0, 10}, {10, 10}, {10, 0});
  EXPECT_DOUBLE_EQ(path_length_bound(cubic), 30.0);
  geom::BezPath quad;
  quad.move_to({0, 0});
  quad.quad_to({3, 4}, {6, 0});
  EXPECT_DOUBLE_EQ(path_length_bound(quad), 10.0);
  EXPECT_DOUBLE_EQ(path_length_bound(geom::BezPath{}), 0.0);
}

TEST(StrokeType, PatternedOutlinesAndTheirCaps) {
  const geom::BezPath short_line = line(200);
  for (const ST& t : {ST{ST::Wavy{}}, ST{ST::Hashed{}}, ST{ST::ThickThin{}}, ST{ST::Stripes{{{0, 0.5}, {0.5, 0}}}}}) {
    SCOPED_TRACE(t.label());
    auto o = t.outline(short_line, 4.0, 0.1);
    ASSERT_TRUE(o);
    auto box = o->bounding_box();
    ASSERT_TRUE(box);
    // On a horizontal line the height of the outline is its thickness, so no pattern may reach
    // outside the weight of 4. The small allowance is for rounding.
    EXPECT_LE(box->height(), 4.0 + 1e-6);
  }
  for (const ST& t : {ST{ST::Solid{}}, ST{ST::Dashed{{3, 2}}}, ST{ST::Dotted{}}, ST{ST::Style{"x"}}})
    EXPECT_FALSE(t.outline(short_line, 4.0, 0.1)) << t.label();
  // A present but empty path means there is nothing to draw. The missing result of the types above
  // means that no patterned outline exists for them.
  auto none = ST{ST::Stripes{}}.outline(short_line, 4.0, 0.1);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is_empty());

  // A wave every max(4w, 2) points and a hash mark every max(0.6w, 1): past 20,000 of them the
  // stroke is drawn plain instead of sampled.
  EXPECT_FALSE((ST{ST::Wavy{}}.outline(line(40001), 0.5, 0.1)));
  // At weight 1 the marks stand max(0.6, 1) = 1 apart, so a length of 20001 needs 20,001 of them.
  // In the wave case before it the spacing is max(4 * 0.5, 2) = 2, and 40001 / 2 is 20,000.5.
  EXPECT_FALSE((ST{ST::Hashed{}}.outline(line(20001), 1.0, 0.1)));
  // An endless line has to be refused before sampling starts, since no number of waves would reach
  // its end.
  EXPECT_FALSE((ST{ST::Wavy{}}.outline(line(k_inf), 10.0, 0.1)));
  // The length that failed above passes at weight 10, where the marks stand 6 apart: the limit is
  // on the count of marks, not on the length.
  EXPECT_TRUE((ST{ST::Hashed{}}.outline(line(20001), 10.0, 0.1)));  // 3,333 marks
  std::vector<StripeBand> many(65, StripeBand{0.0, 0.01});
  EXPECT_FALSE((ST{ST::Stripes{many}}.outline(short_line, 4.0, 0.1)));
  // Removing one band leaves 64, the largest number accepted.
  many.pop_back();
  EXPECT_TRUE((ST{ST::Stripes{many}}.outline(short_line, 4.0, 0.1)));
}

TEST(Paint, NoneTestsAndExtent) {
  EXPECT_TRUE(Fill::none().is_none());
  Fill tinted = Fill::of_swatch("Red");
  // A zero tint does not make a fill none, so the test for none must not look at how strong the
  // colour is.
  tinted.tint = 0.0f;
  EXPECT_FALSE(tinted.is_none());

  struct Case {
    double weight;
    Arrowhead start, end;
    bool none;
    double extent;
  };
  // With an arrowhead at either end the extents fit 5.5 times the weight, the weight taken as at
  // least 0.5: 2 gives 11, and 0.2 gives 0.5 * 5.5 = 2.75. A NaN weight ends at the same floor.
  // Without arrowheads the weight comes back as it is, even when negative.
  const Case cases[] = {
      {2.0, Arrowhead::none, Arrowhead::none, false, 2.0},   {2.0, Arrowhead::bar, Arrowhead::none, false, 11.0},
      {2.0, Arrowhead::none, Arrowhead::circle, false, 11.0}, {0.2, Arrowhead::simple, Arrowhead::none, false, 2.75},
      {0.001, Arrowhead::none, Arrowhead::none, false, 0.001}, {0.0, Arrowhead::none, Arrowhead::none, true, 0.0},
      {-1.0, Arrowhead::none, Arrowhead::none, true, -1.0},  {k_nan, Arrowhead::curved, Arrowhead::none, true, 2.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    Stroke s;
    s.weight = c.weight;
    s.start = c.start;
    s.end = c.end;
    // NaN has to count as no stroke too. A plain `weight <= 0` would miss it, because comparing
    // with NaN gives false.
    EXPECT_EQ(s.is_none(), c.none);
    EXPECT_DOUBLE_EQ(s.extent(), c.extent);
  }
  EXPECT_TRUE(Stroke::none().is_none());

  Stroke s;
  s.swatch = "Grad";
  s.tint = 0.5f;
  s.gradient_angle = 30.0;
  s.overprint = true;
  // The gap colour has no place in a fill. It is set here so that a mix-up with the main swatch
  // would show.
  s.gap_swatch = "Gap";
  Fill f = s.as_fill();
  EXPECT_EQ(f.swatch, "Grad");
  EXPECT_EQ(f.tint, 0.5f);
  EXPECT_EQ(f.gradient_angle, 30.0);
  EXPECT_TRUE(f.overprint);
}

TEST(Paint, GradientGeometry) {
  const geom::Rect box{0, 0, 200, 100};
  Fill f;
  auto near = [](geom::Point a, geom::Point b) { return a.distance(b) < 1e-9; };
  auto axis = f.linear_axis(box);
  // With neither angle nor vector the axis runs from left to right through the middle of the box.
  EXPECT_TRUE(near(axis.start, {0, 50}) && near(axis.end, {200, 50}));
  f.gradient_angle = 90.0;
  axis = f.linear_axis(box);
  EXPECT_TRUE(near(axis.start, {100, 100}) && near(axis.end, {100, 0}));
  f.gradient_angle = 45.0;
  axis = f.linear_axis(box);
  // Half the axis is half the box projected onto its direction: (200 cos 45° + 100 sin 45°) / 2,
  // about 106.07.
  EXPECT_NEAR(axis.start.distance(axis.end) / 2.0, 300.0 * std::numbers::sqrt2 / 2.0 * 0.5, 1e-9);
  EXPECT_LT(axis.end.y, axis.start.y);  // a positive angle points up the page

  Fill plain;
  // A box without size still gets an axis 0.001 long, centred on it, and radii of half that. Start
  // and end stay distinct, so dividing by the length of the axis remains possible.
  const geom::Rect dot{10, 10, 10, 10};
  axis = plain.linear_axis(dot);
  EXPECT_NEAR(axis.start.distance(axis.end), 0.001, 1e-12);
  EXPECT_TRUE(near(axis.start.midpoint(axis.end), {10, 10}));
  EXPECT_EQ(plain.radial_ellipse(dot), (GradientEllipse{{10, 10}, 0.0005, 0.0005}));
  EXPECT_EQ(plain.radial_ellipse(box), (GradientEllipse{{100, 50}, 100, 50}));
  // A box that is flat in one direction takes the radius of the other, which gives a circle of
  // radius 20 here.
  EXPECT_EQ(plain.radial_ellipse(geom::Rect{0, 0, 0, 40}), (GradientEllipse{{0, 20}, 20, 20}));

  Fill v;
  v.gradient_angle = 33.0;  // not used with a vector, nor by radial gradients
  // The ellipse is centred on the start of the vector, keeps the 2:1 shape of the box and is
  // scaled until it passes through the end of the vector. An end 50 to the right gives radii 50
  // and 25; an end 50 below gives 100 and 50.
  for (auto [vec, rx, ry] : {std::tuple{GradientVector{100, 50, 150, 50}, 50.0, 25.0},
                             std::tuple{GradientVector{100, 50, 100, 75}, 50.0, 25.0},
                             std::tuple{GradientVector{100, 50, 100, 100}, 100.0, 50.0}}) {
    v.gradient_vector = vec;
    EXPECT_EQ(v.radial_ellipse(box), (GradientEllipse{{100, 50}, rx, ry}));
    // For a linear gradient the vector is the axis itself, so neither the box nor the 33 degree
    // angle has a say.
    EXPECT_EQ(v.linear_axis(box), (GradientAxis{{vec[0], vec[1]}, {vec[2], vec[3]}}));
  }
}

}  // namespace
}  // namespace vt::doc
