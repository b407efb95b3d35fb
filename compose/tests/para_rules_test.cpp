/*
 * Checks how rule_decos() turns a paragraph rule and its box into decorations: an optional gap
 * rectangle first, then a path with the stroke in the paint's colour and tint. Dashes and dots are
 * laid out from the left edge of the box, and patterns that cannot be expanded fall back to the
 * plain box. Most tests split the resulting path into its subpaths and compare their x extents.
 * The last two tests cover the baseline of a rule and exact rule equality.
 */
#include "compose/para_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/document.h"
#include "doc/rules_lists.h"
#include "geom/bezpath.h"

namespace vt::compose {
namespace {

// The gap tint 0.5 differs from the 0.8 and 0.3 of the two paints below, so a test can tell which
// source a tint came from.
doc::Rule rule_of(doc::StrokeType::Kind kind, std::string gap = "[None]") {
  doc::Rule r;
  r.on = true;
  r.type.kind = std::move(kind);
  r.gap_color = std::move(gap);
  r.gap_tint = 0.5f;
  return r;
}

// The x extents of the subpaths of a path, in order.
std::vector<std::pair<double, double>> pieces(const geom::BezPath& path) {
  std::vector<std::pair<double, double>> out;
  for (const geom::PathEl& el : path.elements()) {
    const auto end = el.end_point();
    // Elements without an end point, such as a close, add nothing to the extent.
    if (!end) continue;
    // Starts a new piece before back() is used, so a path has to begin with a move_to. Curves
    // count by their end points alone, not by their control points.
    if (el.kind == geom::PathElKind::move_to) out.emplace_back(end->x, end->x);
    out.back().first = std::fmin(out.back().first, end->x);
    out.back().second = std::fmax(out.back().second, end->x);
  }
  return out;
}

const RulePaint k_paint{"Red", 0.8f};
const RulePaint k_text{"Blue", 0.3f};
// 20 wide and 2 thick, centred on y = 10.
const geom::Rect k_box{0, 9, 20, 11};

TEST(RuleDecos, SolidIsTheBoxAndHasNoGap) {
  doc::Document d;
  // The gap colour "Green" is set on purpose: a solid line leaves no gap to fill, so it must have
  // no effect.
  const auto decos = rule_decos(rule_of(doc::StrokeType::Solid{}, "Green"), k_box, k_paint, k_text, d);
  ASSERT_EQ(decos.size(), 1u);
  EXPECT_EQ(decos[0].color, "Red");
  EXPECT_EQ(decos[0].tint, 0.8f);
  ASSERT_TRUE(decos[0].path);
  EXPECT_EQ(decos[0].path->bounding_box(), k_box);
  // The area is 20 · 2 = 40, and its sign depends on the direction of the path.
  EXPECT_NEAR(std::fabs(decos[0].path->area()), 40, 1e-9);
}

TEST(RuleDecos, DashesWalkFromTheLeftAndStopAtTheRight) {
  doc::Document d;
  const auto decos = rule_decos(rule_of(doc::StrokeType::Dashed{{4, 2}}), k_box, k_paint, k_text, d);
  ASSERT_EQ(decos.size(), 1u);  // gap "[None]": no gap
  // Dash 4 and space 2 repeat every 6. The fourth dash would run from 18 to 22 and is cut at the
  // right edge, 20.
  const std::vector<std::pair<double, double>> want{{0, 4}, {6, 10}, {12, 16}, {18, 20}};
  EXPECT_EQ(pieces(*decos[0].path), want);
  EXPECT_EQ(decos[0].path->bounding_box()->y0, 9);
  EXPECT_EQ(decos[0].path->bounding_box()->y1, 11);
}

TEST(RuleDecos, GapsComeFirst) {
  doc::Document d;
  const auto green = rule_decos(rule_of(doc::StrokeType::Dashed{{4, 2}}, "Green"), k_box, k_paint, k_text, d);
  ASSERT_EQ(green.size(), 2u);
  EXPECT_EQ(green[0].color, "Green");
  EXPECT_EQ(green[0].tint, 0.5f);
  // The gap fills the whole box as a rectangle without a path. Being first in the list, it lies
  // under the dashes when drawn in that order.
  EXPECT_EQ(green[0].rect, k_box);
  EXPECT_FALSE(green[0].path);
  EXPECT_EQ(green[1].color, "Red");
  const auto text = rule_decos(rule_of(doc::StrokeType::Dotted{}, "Text Color"), k_box, k_paint, k_text, d);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].color, "Blue");
  // "Text Color" takes the text's tint along with its colour, in place of the rule's own gap tint
  // of 0.5.
  EXPECT_EQ(text[0].tint, 0.3f);
  // An empty box has no gap.
  const geom::Rect flat{0, 10, 20, 10};
  EXPECT_EQ(rule_decos(rule_of(doc::StrokeType::Dashed{{4, 2}}, "Green"), flat, k_paint, k_text, d).size(), 1u);
}

TEST(RuleDecos, DotsAreCirclesTwoThicknessesApart) {
  doc::Document d;
  const auto decos = rule_decos(rule_of(doc::StrokeType::Dotted{}), k_box, k_paint, k_text, d);
  ASSERT_EQ(decos.size(), 1u);
  const auto dots = pieces(*decos[0].path);
  // Diameter 2: centres 1, 5, 9, 13, 17 (21 would pass 19).
  ASSERT_EQ(dots.size(), 5u);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    // Dots repeat every 4, so the third one (i = 2) spans 8 to 10. The tolerance allows for a
    // circle made of curves.
    EXPECT_NEAR(dots[i].first, 4.0 * i, 0.1);
    EXPECT_NEAR(dots[i].second, 4.0 * i + 2, 0.1);
  }
  // A centre exactly at right − h/2 is kept: 0 to 18 ends with the dot centred on 17.
  const auto edge = rule_decos(rule_of(doc::StrokeType::Dotted{}), {0, 9, 18, 11}, k_paint, k_text, d);
  EXPECT_EQ(pieces(*edge[0].path).size(), 5u);
}

TEST(RuleDecos, PatternsTheRendererCannotExpandDrawSolid) {
  doc::Document d;
  struct Case {
    const char* what;
    doc::StrokeType::Kind kind;
    geom::Rect box;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first pattern repeats every 0.0008, which makes 25,000 repeats over a width of 20. With no
  // thickness the dots would have a spacing of 0 and never advance.
  const Case cases[] = {
      {"more than 20,000 repeats", doc::StrokeType::Dashed{{0.0004, 0.0004}}, k_box},
      {"a NaN dash", doc::StrokeType::Dashed{{nan, 2}}, k_box},
      {"dots of no thickness", doc::StrokeType::Dotted{}, geom::Rect{0, 10, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decos = rule_decos(rule_of(c.kind), c.box, k_paint, k_text, d);
    ASSERT_EQ(decos.size(), 1u);
    // One piece with the bounds of the box is the solid fallback, even for the box of no height.
    EXPECT_EQ(pieces(*decos.back().path).size(), 1u);
    EXPECT_EQ(decos.back().path->bounding_box(), c.box);
  }
}

TEST(RuleDecos, OtherStylesAreStrokedByTheStyle) {
  doc::Document d;
  const auto decos = rule_decos(rule_of(doc::StrokeType::ThickThin{}), {0, 8, 20, 12}, k_paint, k_text, d);
  ASSERT_EQ(decos.size(), 1u);
  // Two bands of one stroke: more than one piece, within the box.
  EXPECT_GT(pieces(*decos[0].path).size(), 1u);
  const geom::Rect b = *decos[0].path->bounding_box();
  EXPECT_GE(b.y0, 8 - 1e-9);
  EXPECT_LE(b.y1, 12 + 1e-9);
  // A named document style takes its definition's kind.
  d.stroke_styles.push_back({"My Dots", doc::StrokeType{doc::StrokeType::Dotted{}}});
  // The style is looked up by name in the document, and the result has the same five dots as a
  // plain Dotted rule on this box.
  const auto named = rule_decos(rule_of(doc::StrokeType::Style{"My Dots"}), k_box, k_paint, k_text, d);
  EXPECT_EQ(pieces(*named.back().path).size(), 5u);
}

TEST(RuleBaseline, WarichuRulesFollowTheirOwnLine) {
  // The offset is added to the baseline, 100 − 4 = 96. The second value stays at 100 unless the
  // flag is set, when it moves to 96 as well.
  EXPECT_EQ(rule_baseline(100, -4, false), (std::pair<double, double>{96, 100}));
  EXPECT_EQ(rule_baseline(100, -4, true), (std::pair<double, double>{96, 96}));
}

TEST(RuleEq, NumbersAndColoursExactly) {
  const Rule a{"Black", 2, 1, 1.0f};
  EXPECT_TRUE(a.eq(a));
  EXPECT_TRUE(a.eq(Rule{"Black", 2, 1, 1.0f}));
  EXPECT_TRUE(a.eq(Rule{"Black", -0.0 + 2, 1, 1.0f}));
  EXPECT_FALSE(a.eq(Rule{"black", 2, 1, 1.0f}));
  // No tolerance applies, and colour names are case-sensitive.
  EXPECT_FALSE(a.eq(Rule{"Black", 2.0000001, 1, 1.0f}));
  EXPECT_FALSE(a.eq(Rule{"Black", 2, 1, 0.5f}));
  const Rule n{"Black", std::numeric_limits<double>::quiet_NaN(), 1, 1.0f};
  // Numbers compare as floating-point values, not as bits: a NaN makes a rule unequal even to
  // itself, while 0.0 and -0.0 are equal.
  EXPECT_FALSE(n.eq(n));
  const Rule z{"Black", 0.0, 1, 1.0f};
  EXPECT_TRUE(z.eq(Rule{"Black", -0.0, 1, 1.0f}));
}

}  // namespace
}  // namespace vt::compose
