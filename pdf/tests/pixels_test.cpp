// A spread of shapes, groups and blends drawn by our renderer and exported, the exported page
// rendered by pdftoppm and by mutool: the three agree within a few levels away from edges.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "color/swatch.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/pixel_fixtures.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_pixels;

TEST(Pixels, ShapesGroupsAndBlendsMatchOurRenderer) {
  using namespace render::test;
  auto red = rect_item(1, {10, 10, 110, 90}, "Red");
  auto multiply = rect_item(2, {60, 30, 160, 80}, "Blue");
  multiply.blend = color::BlendMode::multiply;
  auto group = group_item(3, {rect_item(4, {120, 5, 180, 60}, "Green"), rect_item(5, {150, 40, 195, 95}, "Half")});
  group.opacity = 0.5f;
  auto screen = rect_item(6, {20, 60, 50, 95}, "Green");
  screen.blend = color::BlendMode::screen;
  screen.opacity = 0.75f;
  auto d = document({spread(1, {page(0, 200, 100)}, {red, multiply, group, screen})});
  d.settings.blend_space = doc::BlendSpace::rgb;

  compose::cache::Cache cache(compose::cache_seams());
  render::Renderer renderer;
  auto ours = renderer.render_page(d, cache, 0, false, {}, 1);
  ASSERT_TRUE(ours);
  const Image reference = from_renderer(*ours);

  test_export::Recording modules;
  auto e = test_export::run(d, {}, modules);
  ASSERT_TRUE(e.report) << e.report.error().text();
  for (const auto& [tool, img] : tool_renderings(e.pdf())) {
    SCOPED_TRACE(tool);
    ASSERT_EQ(img.width, reference.width);
    ASSERT_EQ(img.height, reference.height);
    EXPECT_EQ(differing_off_edges(reference, img, 3), 0U);
  }
  // The scene is not blank: the blends drew something of their own.
  EXPECT_NE(reference.at(80, 50), reference.at(30, 30));
}

TEST(Pixels, GradientsAndStrokesMatchOurRenderer) {
  using namespace render::test;
  auto linear = rect_item(1, {10, 10, 90, 60}, "Sunset");
  auto radial = rect_item(2, {100, 10, 190, 60}, "Glow");
  auto solid = rect_item(3, {15, 70, 60, 92}, "[None]");
  solid.stroke = stroke_of("Blue", 4);
  solid.stroke.make_mut().align = doc::StrokeAlign::inside;
  auto dashed = rect_item(4, {80, 70, 185, 92}, "Half");
  dashed.stroke = stroke_of("Red", 3);
  dashed.stroke.make_mut().kind.kind = doc::StrokeType::Dashed{{9, 6}};
  auto arrowed = doc::Item::make(doc::ItemId{5}, kTop, doc::Shape::graphic_line, geom::shapes::line({20, 97}, {180, 97}));
  arrowed.stroke = stroke_of("Blue", 1.5);
  doc::Stroke& stroke = arrowed.stroke.make_mut();
  stroke.start = doc::Arrowhead::simple_wide;
  stroke.end = doc::Arrowhead::triangle;
  // A gradient stroke through a shading pattern under the item's own transform, and a gradient
  // fading out through its stops' opacity over a solid fill.
  auto ringed = rect_item(6, {0, 0, 70, 25}, "[None]");
  ringed.xf = geom::Affine::translate({15, 112});
  ringed.stroke = stroke_of("Sunset", 8);
  // Drawn in a group of its own: the pattern's matrix is taken from the group's space.
  ringed.opacity = 0.99f;
  ringed.stroke.make_mut().gradient_angle = 60;
  auto under = rect_item(7, {110, 115, 190, 140}, "Green");
  auto fading = rect_item(8, {100, 110, 180, 135}, "Fading");
  under.xf = geom::Affine::translate({0, -5});
  // Dots with round caps, an odd pattern with a zero-length dash under round caps.
  auto dotted = doc::Item::make(doc::ItemId{9}, kTop, doc::Shape::graphic_line, geom::shapes::line({10, 145}, {95, 145}));
  dotted.stroke = stroke_of("Blue", 3);
  dotted.stroke.make_mut().kind.kind = doc::StrokeType::Dotted{};
  auto zeros = doc::Item::make(doc::ItemId{10}, kTop, doc::Shape::graphic_line, geom::shapes::line({105, 145}, {195, 145}));
  zeros.stroke = stroke_of("Red", 3);
  doc::Stroke& zeros_stroke = zeros.stroke.make_mut();
  zeros_stroke.cap = doc::Cap::round;
  zeros_stroke.kind.kind = doc::StrokeType::Dashed{{0, 5, 7}};
  auto d = document({spread(1, {page(0, 200, 150)},
                            {linear, radial, solid, dashed, arrowed, ringed, under, fading, dotted, zeros})});
  d.settings.blend_space = doc::BlendSpace::rgb;
  auto& list = d.swatches.make_mut();
  auto gradient = [](std::string name, color::GradientKind kind, color::Color a, color::Color b) {
    return color::Swatch{std::move(name),
                         color::SwatchGradient{color::Gradient{
                             kind, {color::GradientStop::make(0, a), color::GradientStop::make(1, b)}}},
                         false, true, false};
  };
  list.push_back(gradient("Sunset", color::GradientKind::linear, color::Color::rgb(1, 0.8f, 0), color::Color::rgb(0.2f, 0, 0.6f)));
  list.push_back(gradient("Glow", color::GradientKind::radial, color::Color::rgb(1, 1, 1), color::Color::rgb(0, 0.4f, 0.2f)));
  // One colour: our renderer mixes stops premultiplied, the file colour times the opacity mask, and
  // the two agree only where the stops' colours do.
  auto fade_out = gradient("Fading", color::GradientKind::linear, color::Color::rgb(0.9f, 0.1f, 0.1f), color::Color::rgb(0.9f, 0.1f, 0.1f));
  std::get<color::SwatchGradient>(fade_out.value).gradient.stops[1].opacity = 0;
  list.push_back(fade_out);

  compose::cache::Cache cache(compose::cache_seams());
  render::Renderer renderer;
  auto ours = renderer.render_page(d, cache, 0, false, {}, 1);
  ASSERT_TRUE(ours);
  const Image reference = from_renderer(*ours);
  auto e = test_export::run(d, {}, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  for (const auto& [tool, img] : tool_renderings(e.pdf())) {
    SCOPED_TRACE(tool);
    ASSERT_EQ(img.width, reference.width);
    ASSERT_EQ(img.height, reference.height);
    // Gradients change a few levels a pixel: away from the shapes' edges they agree within 8
    // (mutool's radial shading is up to 7 levels off near the ellipse's top).
    EXPECT_EQ(differing_off_edges(reference, img, 8, 12), 0U);
  }
  // The gradients run: their two ends differ; the faded end shows the fill beneath.
  EXPECT_NE(reference.at(12, 35), reference.at(88, 35));
  EXPECT_NE(reference.at(17, 124), reference.at(83, 124));
  EXPECT_GT(reference.at(178, 130)[1], 240);
  EXPECT_GT(reference.at(112, 130)[0], 180);
  EXPECT_NE(reference.at(145, 35), reference.at(102, 12));
}

}  // namespace
}  // namespace vt::pdf
