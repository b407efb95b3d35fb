/*
 * Checks the reading of SVG markup into a tree of groups, paths, images and texts. Path data is
 * tested by itself first, including the element budget that each call draws down. The other tests
 * wrap markup in an svg element or pass whole documents to shape_tree, then look at paint,
 * transforms, references and glyph outlines in the result. The last ones cover the limits on
 * elements and segments, memory growth with the size of the markup, and documents that must give
 * no tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/tests/alloc_counts.h"
#include "images/svg_shapes.h"

namespace vt::images::svg {
namespace {

// Without a viewBox, the coordinates in the body are those of the 200 × 100 result. The markup is
// a local string that ends with this call, so the returned tree must own all that it keeps.
std::optional<Tree> tree_of(std::string_view body, const ShapeLimits& limits = {}) {
  const std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                       "width='200' height='100'>") + std::string(body) + "</svg>";
  return shape_tree(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), limits);
}

/// The paths of the tree, depth first.
void paths_of(const Group& g, std::vector<const Path*>& out) {
  for (const Node& n : g.children) {
    // Groups are followed, but the outlines inside a Text node are not, so glyph paths do not
    // count in the tests that use this list.
    if (const auto* p = std::get_if<Path>(&n.kind)) out.push_back(p);
    if (const auto* sub = std::get_if<Group>(&n.kind)) paths_of(*sub, out);
  }
}
// The pointers lead into the tree, so it must be a named variable that outlives the list and is
// not changed meanwhile.
std::vector<const Path*> paths(const Tree& t) {
  std::vector<const Path*> out;
  paths_of(t.root, out);
  return out;
}

TEST(SvgPathData, SegmentsAndImplicitCommands) {
  struct Case {
    const char* d;
    std::vector<geom::PathElKind> kinds;
    geom::Point last;  ///< the last element's end point
  };
  using K = geom::PathElKind;
  // In the second case the pair after the first point is an implied relative line, so the path
  // runs (5,5), (15,5), (20,5), (20,0), (0,0), (0,2). In the fifth, a sign or a second decimal
  // point starts a new number, which gives 1, -2.5, 0.5 and 5. A path that does not begin with a
  // move, or whose first number overflows, leaves nothing.
  const Case cases[] = {
      {"M0 0 L10 0 10 10z", {K::move_to, K::line_to, K::line_to, K::close_path}, {}},
      {"m5 5 10 0 h5 v-5 H0 V2", {K::move_to, K::line_to, K::line_to, K::line_to, K::line_to, K::line_to}, {0, 2}},
      {"M0,0C1,1 2,2 3,3S5,5 6,6", {K::move_to, K::curve_to, K::curve_to}, {6, 6}},
      {"M0 0Q5 5 10 0T20 0", {K::move_to, K::quad_to, K::quad_to}, {20, 0}},
      {"M1-2.5.5.5e1", {K::move_to, K::line_to}, {0.5, 5}},
      // A half circle is two quarter cubics; flags may run together.
      {"M0 0A5 5 0 0110 0", {K::move_to, K::curve_to, K::curve_to}, {10, 0}},
      {"M0 0A0 5 0 0 1 10 0", {K::move_to, K::line_to}, {10, 0}},
      // Reading stops at the first error, keeping what came before.
      {"M0 0 L10 10 L20 x L30 30", {K::move_to, K::line_to}, {10, 10}},
      {"L10 10", {}, {}},
      {"M 1e400 0 L 1 1", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    geom::BezPath out;
    // The call lowers the budget, so each case gets a fresh one, larger than any of these paths
    // needs.
    std::size_t budget = 100;
    // A syntax error still returns true with the elements read so far; false stands for a budget
    // that ran out, as the next test shows.
    EXPECT_TRUE(parse_path_data(c.d, out, budget));
    std::vector<K> kinds;
    for (const auto& el : out.elements()) kinds.push_back(el.kind);
    EXPECT_EQ(kinds, c.kinds);
    // An empty path has no last element to read, and a closing element carries no point of its
    // own.
    if (!out.is_empty() && out.elements().back().kind != K::close_path) {
      const auto& el = out.elements().back();
      // The end point sits in the last slot that the kind uses: the third for a cubic, the second
      // for a quadratic, the first for a line or move.
      const geom::Point end = el.kind == K::curve_to ? el.p[2] : el.kind == K::quad_to ? el.p[1] : el.p[0];
      EXPECT_NEAR(end.x, c.last.x, 1e-9);
      EXPECT_NEAR(end.y, c.last.y, 1e-9);
    }
  }
}

TEST(SvgPathData, SegmentBudgetBothSides) {
  geom::BezPath out;
  std::size_t exact = 3;
  EXPECT_TRUE(parse_path_data("M0 0 L1 1 L2 2", out, exact));
  // The move counts as well as the two lines, so three elements use up exactly three.
  EXPECT_EQ(exact, 0u);
  std::size_t short_one = 2;
  EXPECT_FALSE(parse_path_data("M0 0 L1 1 L2 2", out, short_one));
  // An arc's cubics count one by one.
  std::size_t arc = 3;
  EXPECT_TRUE(parse_path_data("M0 0A10 10 0 0 1 10 0", out, arc));
  std::size_t arc_short = 2;
  EXPECT_FALSE(parse_path_data("M0 0A10 10 0 0 1 10 0", out, arc_short));
}

TEST(SvgShapes, PaintsOpacitiesAndInheritance) {
  const auto t = tree_of(R"(
<defs><linearGradient id='g'><stop offset='0' stop-color='#0f0'/><stop offset='1' stop-color='blue'/></linearGradient>
<linearGradient id='h' xlink:href='#g'/><pattern id='p' width='4' height='4'/></defs>
<g fill='rgb(255, 0, 0)' stroke='navy' stroke-width='3' opacity='0.5' color='#123456'>
  <rect width='10' height='10' style='fill-opacity: 0.25; stroke-opacity: 50%'/>
  <circle r='5' fill='url(#h)' stroke='currentColor'/>
  <ellipse rx='5' ry='2' fill='url(#p)' stroke='none'/>
  <line x2='5' fill='url(#missing) #fa0' stroke-dasharray='1 2 3' stroke-linecap='square' stroke-linejoin='bevel'/>
  <polygon points='0,0 5,0 5,5' fill='none' visibility='hidden'/>
  <path d='M0 0 L1 1' display='none'/>
  <rect width='0' height='5'/>
</g>)");
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  // Seven shapes are written and five remain. The path with display none and the rectangle of zero
  // width leave no node, while the hidden polygon stays and is marked invisible. The indices below
  // follow document order.
  ASSERT_EQ(p.size(), 5u);
  // The group keeps its opacity; the shapes inherit its paint.
  const auto& g = std::get<Group>(t->root.children.back().kind);
  EXPECT_DOUBLE_EQ(g.opacity, 0.5);
  EXPECT_EQ(p[0]->fill, (Fill{Paint{Paint::Kind::color, {255, 0, 0}}, 0.25}));
  EXPECT_EQ(p[0]->stroke->paint.color, (Rgb{0, 0, 128}));
  EXPECT_DOUBLE_EQ(p[0]->stroke->opacity, 0.5);
  EXPECT_DOUBLE_EQ(p[0]->stroke->width, 3);
  // Gradient h has no stops of its own and takes the two of g through its reference; the colour
  // kept is that of the first stop, #0f0.
  EXPECT_EQ(p[1]->fill->paint, (Paint{Paint::Kind::linear_gradient, {0, 255, 0}, 2}));
  // The stroke is currentColor, which resolves to the color property inherited from the group.
  EXPECT_EQ(p[1]->stroke->paint.color, (Rgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(p[2]->fill->paint.kind, Paint::Kind::pattern);
  EXPECT_FALSE(p[2]->stroke);
  // The reference leads nowhere, so the fallback after it is used, and #fa0 widens to ff, aa, 00.
  EXPECT_EQ(p[3]->fill->paint.color, (Rgb{255, 170, 0}));
  // A dash list of odd length is repeated once, so that dashes and gaps pair up.
  EXPECT_EQ(p[3]->stroke->dasharray, (std::vector<double>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(p[3]->stroke->cap, LineCap::square);
  EXPECT_EQ(p[3]->stroke->join, LineJoin::bevel);
  EXPECT_FALSE(p[4]->visible);
  EXPECT_FALSE(p[4]->fill);
}

TEST(SvgShapes, TransformsAndViewBox) {
  const std::string text =
      "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 20 20'>"
      "<g transform='translate(1 2) scale(2)'><rect x='1' y='1' width='1' height='1' transform='rotate(90)'/></g></svg>";
  const auto t = shape_tree(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(t);
  // The size comes from the width attribute, not from the 20 units of the viewBox.
  EXPECT_EQ(t->width, 200);
  const auto p = paths(*t);
  ASSERT_EQ(p.size(), 1u);
  // viewBox 20 × 20 in 200 × 100, meet: scale 5, centred with 50 px either side.
  const geom::Point mapped = p[0]->transform * geom::Point{1, 0};
  // Traced from the inside out, the rotation takes (1, 0) to (0, 1), the scale to (0, 2) and the
  // translation to (1, 4). The viewBox then gives (5, 20) and shifts it to (55, 20). The path's
  // transform thus holds the whole chain up to the root.
  EXPECT_NEAR(mapped.x, 50 + 5 * 1, 1e-9);
  EXPECT_NEAR(mapped.y, 5 * (2 + 2), 1e-9);
}

TEST(SvgShapes, ImagesTextAndUse) {
  const auto t = tree_of(R"(
<image href='http://example.invalid/a.png' width='5' height='5'/>
<text x='1' y='1'>Hi</text>
<rect id='r' width='4' height='4'/>
<use href='#r' x='10'/>
<use href='http://example.invalid/other.svg#r'/>
<use xlink:href='#self' id='self'/>)");
  ASSERT_TRUE(t);
  std::size_t images = 0, texts = 0;
  for (const Node& n : t->root.children) {
    images += std::holds_alternative<Image>(n.kind);
    texts += std::holds_alternative<Text>(n.kind);
  }
  EXPECT_EQ(images, 1u);
  EXPECT_EQ(texts, 1u);
  // The rectangle itself and its one local use; the outside reference and the loop make nothing.
  const auto p = paths(*t);
  ASSERT_EQ(p.size(), 2u);
  // Document order puts the copy second, and its x attribute appears as a translation in the
  // path's transform.
  EXPECT_EQ((p[1]->transform * geom::Point{0, 0}), (geom::Point{10, 0}));
}

TEST(SvgShapes, TextAsGlyphOutlines) {
  const auto t = tree_of("<text x='100' y='50' font-family='sans-serif' font-size='20' text-anchor='middle' fill='#f00'>"
                         "  H<tspan>i</tspan>\n  </text><text x='5' y='5'> </text>");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->root.children.size(), 2u);
  const auto& text = std::get<Text>(t->root.children[0].kind);
  // The letters come from the text element and its tspan, but with the same paint they form one
  // path.
  ASSERT_EQ(text.outlines.children.size(), 1u);
  const Path& p = std::get<Path>(text.outlines.children[0].kind);
  EXPECT_EQ(p.fill->paint.color, (Rgb{255, 0, 0}));
  const geom::Rect b = p.segments.bounding_box().value();
  // "Hi" centred on x = 100 on the baseline y = 50, about the cap height tall.
  EXPECT_NEAR((b.x0 + b.x1) / 2, 100, 2);
  // Neither letter goes below the baseline, so the bottom of the box lies on it. The y axis points
  // down, which makes y0 the top.
  EXPECT_NEAR(b.y1, 50, 0.5);
  // The height may lie between 0.6 and 0.9 of the font size, since the generic family can resolve
  // to different fonts.
  EXPECT_GT(50 - b.y0, 12);
  EXPECT_LT(50 - b.y0, 18);
  // Blank text draws nothing.
  EXPECT_TRUE(std::get<Text>(t->root.children[1].kind).outlines.children.empty());
}

TEST(SvgShapes, LimitsBothSides) {
  // Uses of uses multiply the elements visited: ten levels of ten would be 10^10.
  std::string laughs = "<defs><rect id='a0' width='1' height='1'/>";
  for (int i = 1; i <= 10; ++i) {
    laughs += "<g id='a" + std::to_string(i) + "'>";
    for (int k = 0; k < 10; ++k) laughs += "<use href='#a" + std::to_string(i - 1) + "'/>";
    laughs += "</g>";
  }
  // The groups are in defs and draw nothing by themselves; this one use sets off the whole
  // expansion. The markup is small, so the refusal has to come from counting elements as they are
  // visited.
  laughs += "</defs><use href='#a10'/>";
  EXPECT_FALSE(tree_of(laughs));
  // Elements: the outer svg, the group and its three rectangles.
  const std::string five = "<g><rect width='1' height='1'/><rect width='1' height='1'/><rect width='1' height='1'/></g>";
  // The limit is inclusive: five elements pass with a limit of five and fail with four. The
  // segment limit keeps its default here.
  EXPECT_TRUE(tree_of(five, {.elements = 5}));
  EXPECT_FALSE(tree_of(five, {.elements = 4}));
  // Segments: a rectangle takes nine of the budget, a line two.
  EXPECT_TRUE(tree_of("<rect width='1' height='1'/><line x2='1'/>", {.segments = 11}));
  EXPECT_FALSE(tree_of("<rect width='1' height='1'/><line x2='1'/>", {.segments = 10}));
  // The defaults are pinned, so changing either of them must be done here too.
  EXPECT_EQ(ShapeLimits{}.elements, 200'000u);
  EXPECT_EQ(ShapeLimits{}.segments, 1'000'000u);
}

TEST(SvgShapes, MemoryFollowsTheMarkupRead) {
  if (!test_tools::HeapPeak::available()) GTEST_SKIP() << "needs the sanitizer's heap counter";
  const auto markup = [](std::size_t paths) {
    std::string s;
    for (std::size_t i = 0; i < paths; ++i)
      s += "<g><path d='M" + std::to_string(i % 100) + " 0 l5 0 q2 2 0 5 c-1 1 -2 1 -5 0z' fill='#123456' stroke='red'/></g>";
    return s;
  };
  std::size_t peak[2] = {};
  std::size_t bytes[2] = {};
  const std::size_t sizes[2] = {2'000, 8'000};
  for (int k = 0; k < 2; ++k) {
    const std::string body = markup(sizes[k]);
    bytes[k] = body.size();
    // The counter starts after the body is built, so that string is not measured, but the wrapped
    // copy made in tree_of is.
    test_tools::HeapPeak heap;
    const auto t = tree_of(body);
    ASSERT_TRUE(t);
    peak[k] = heap.peak();
  }
  // libxml2's tree and the shapes: a fixed number of bytes per byte read, so four times the markup
  // takes at most about four times the memory.
  EXPECT_LE(peak[1], 48 * bytes[1]) << peak[1] << " bytes for " << bytes[1];
  // Growth in step with the input gives about 4 for four times the paths, where quadratic growth
  // would give about 16.
  EXPECT_LE(double(peak[1]) / double(peak[0]), 4.5) << peak[0] << " then " << peak[1];
}

TEST(SvgShapes, RefusesWhatThePreflightRefuses) {
  // In order, these hold a document type with an entity, an XInclude element, an element left
  // open, a root that is not svg, and an svg root outside the SVG namespace.
  const char* cases[] = {
      "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'x'>]><svg xmlns='http://www.w3.org/2000/svg'><text>&a;</text></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='/etc/passwd'/></svg>",
      "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1' height='1'>",
      "<html xmlns='http://www.w3.org/1999/xhtml'/>",
      "<svg><rect width='1' height='1'/></svg>",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // The documents go to shape_tree directly, because tree_of would wrap them in a valid root
    // with the namespace set.
    EXPECT_FALSE(shape_tree(std::span(reinterpret_cast<const std::uint8_t*>(c), std::strlen(c))));
  }
}

}  // namespace
}  // namespace vt::images::svg
