/*
 * Checks how a shading's colour function becomes a list of gradient stops, how the components of a
 * stop become ink tints, and which outline bounds a gradient that does not extend. The sampling
 * tests hand in small functions and look at where stops are placed and how far linear
 * interpolation between them strays. The extent tests compare the outline with geometry worked out
 * by hand, then with the pixels the external program pdftoppm paints for the same coordinates, so
 * that program must be installed.
 */
#include "prepress/flatten/shade/gradient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "prepress/flatten/shade/tests/shading_fixtures.h"

namespace vt::prepress::flatten::shade {
namespace {

std::vector<float> ts(const std::vector<ShadeStop>& stops) {
  std::vector<float> out;
  for (const auto& s : stops) out.push_back(s.t);
  return out;
}

// The positions of the coarsest sampling, used when no interval needs splitting. Multiples of 1/8
// are exact in binary, so the tests can compare them for equality.
const std::vector<float> k_eighths{0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1};

TEST(SampleStops, SmoothFunctionsGiveNineStops) {
  EXPECT_EQ(ts(sample_stops(3, [](float) { return std::vector<float>{0.2f, 0.4f, 1}; })), k_eighths);
  const auto lin = sample_stops(2, [](float t) { return std::vector<float>{t, 1 - t}; });
  EXPECT_EQ(ts(lin), k_eighths);
  EXPECT_EQ(lin[3].values, (std::vector<float>{0.375f, 0.625f}));
  // Failing evaluation gives zeros; samples are padded or cut to n.
  const auto failed = sample_stops(4, [](float) { return std::vector<float>{}; });
  EXPECT_EQ(ts(failed), k_eighths);
  for (const auto& s : failed) EXPECT_EQ(s.values, std::vector<float>(4, 0.0f));
  // Two values come back where one was asked for: the first is kept and 0.9 is dropped.
  EXPECT_EQ(sample_stops(1, [](float) { return std::vector<float>{0.5f, 0.9f}; })[0].values, std::vector<float>{0.5f});
}

TEST(SampleStops, ToleranceIsHalfAStep) {
  // A bend of exactly the tolerance at the midpoints passes; a little more splits.
  const auto bend = [](float amount) {
    return [amount](float t) {
      // The fraction is 0 at each eighth and exactly 0.5 halfway between two, for example t =
      // 1/16. The function is therefore 0 at the nine stops and the given amount at the midpoints,
      // which makes the interpolation error at a midpoint equal to that amount.
      const float f = t * 8 - std::floor(t * 8);
      return std::vector<float>{f == 0.5f ? amount : 0.0f};
    };
  };
  EXPECT_EQ(ts(sample_stops(1, bend(k_stop_tolerance))), k_eighths);
  EXPECT_GT(sample_stops(1, bend(k_stop_tolerance * 1.01f)).size(), 9u);
}

TEST(SampleStops, AStepCrowdsDownToTheSmallestInterval) {
  // The jump at 0.3 cannot be matched by any straight line, so the interval around it is split
  // until the minimum width stops it. Without that floor the splitting would have no natural end.
  const auto stops = sample_stops(1, [](float t) { return std::vector<float>{t < 0.3f ? 0.0f : 1.0f}; });
  float narrowest = 1;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    ASSERT_LT(stops[i - 1].t, stops[i].t);
    narrowest = std::min(narrowest, stops[i].t - stops[i - 1].t);
  }
  EXPECT_EQ(narrowest, k_min_stop_interval);
  // Intervals on a flat side of the jump are reproduced exactly by their ends and have no reason
  // to split. The bound fails if refinement spreads away from the jump.
  EXPECT_LT(stops.size(), 40u);
  EXPECT_EQ(stops.front().t, 0);
  EXPECT_EQ(stops.back().t, 1);
}

TEST(SampleStops, EveryIntervalFollowsDenseEvaluation) {
  const std::vector<std::pair<const char*, std::function<float(float)>>> functions{
      {"square", [](float t) { return t * t; }},
      {"gamma", [](float t) { return std::pow(t, 2.2f); }},
      {"sine", [](float t) { return 0.5f + 0.5f * std::sin(t * 9); }},
      {"smoothstep", [](float t) { return t * t * (3 - 2 * t); }},
      {"exp", [](float t) { return std::exp(-6 * t); }},
  };
  for (const auto& [name, fn] : functions) {
    // The second component runs the opposite way at half the slope, so both entries of each stop
    // take part in the comparison.
    const auto sampler = [&](float t) { return std::vector<float>{fn(t), 1 - fn(t) * 0.5f}; };
    const auto stops = sample_stops(2, sampler);
    float worst = 0;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      const auto& a = stops[i - 1];
      const auto& b = stops[i];
      for (int k = 1; k < 64; ++k) {
        // Probes 63 points inside each interval, not just its midpoint, because a curve can agree
        // with the straight line halfway and still leave it elsewhere. A sine is the case to think
        // of.
        const float t = a.t + (b.t - a.t) * float(k) / 64;
        const auto s = sampler(t);
        const float f = (t - a.t) / (b.t - a.t);
        for (std::size_t c = 0; c < 2; ++c) worst = std::max(worst, std::abs(a.values[c] + f * (b.values[c] - a.values[c]) - s[c]));
      }
    }
    EXPECT_LE(worst, k_stop_tolerance) << name << " with " << stops.size() << " stops";
  }
}

TEST(StopColor, GreyAndInkLists) {
  using Pairs = std::vector<std::pair<InkId, float>>;
  // Grey is inverted into black, so 0.25 becomes 0.75 of ink 3, and the other process inks are
  // listed with explicit zeros.
  EXPECT_EQ(stop_color(GreyInks{}, {0.25f}), (Pairs{{0, 0}, {1, 0}, {2, 0}, {3, 0.75f}}));
  // With no grey value the result is no ink at all, not the full black that a grey of 0 would
  // give.
  EXPECT_EQ(stop_color(GreyInks{}, {}), (Pairs{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  // Ids and values are paired in list order. The third value has no ink and is dropped, while 1.5
  // passes through unclamped, so limiting it is left to later code.
  EXPECT_EQ(stop_color(std::vector<InkId>{4, 1}, {1.5f, 0.2f, 0.3f}), (Pairs{{4, 1.5f}, {1, 0.2f}}));
}

::vt::geom::Rect bbox(const ::vt::geom::BezPath& p) { return *p.bounding_box(); }

TEST(GradientExtent, LinearBandBetweenTheEndLines) {
  // The band lies between the lines across the axis at x = 0 and x = 100. Along those lines it
  // reaches one unit past the bounds, hence y from -51 to 51.
  const auto band = gradient_extent(LinearShape{0, 0, 100, 0, {}}, {false, false}, {-50, -50, 150, 50});
  ASSERT_TRUE(band);
  EXPECT_EQ(bbox(*band).x0, 0);
  EXPECT_EQ(bbox(*band).x1, 100);
  EXPECT_EQ(bbox(*band).y0, -51);
  EXPECT_EQ(bbox(*band).y1, 51);
  // An extended end reaches past the bounds.
  const auto start = gradient_extent(LinearShape{0, 0, 100, 0, {}}, {true, false}, {-50, -50, 150, 50});
  EXPECT_LT(bbox(*start).x0, -50);
  EXPECT_EQ(bbox(*start).x1, 100);
  // No outline is returned when both ends extend, since the band then has no end line. The
  // zero-length axis in the next check gives the same empty result, so the result alone does not
  // tell the two cases apart.
  EXPECT_FALSE(gradient_extent(LinearShape{0, 0, 100, 0, {}}, {true, true}, {-50, -50, 150, 50}));
  EXPECT_FALSE(gradient_extent(LinearShape{5, 5, 5, 5, {}}, {false, false}, {0, 0, 10, 10}));
  // The shape's transform carries the band into user space.
  const auto moved = gradient_extent(LinearShape{0, 0, 100, 0, ::vt::geom::Affine::translate({10, 20})},
                                     {false, false}, {-40, -30, 160, 70});
  EXPECT_EQ(bbox(*moved).x0, 10);
  EXPECT_EQ(bbox(*moved).x1, 110);
}

TEST(GradientExtent, RadialHullOfTheEndCircles) {
  const auto stadium = gradient_extent(RadialShape{0, 0, 10, 30, 0, 10, {}}, {false, false}, {-100, -100, 100, 100});
  ASSERT_TRUE(stadium);
  const auto b = bbox(*stadium);
  EXPECT_NEAR(b.x0, -10, 0.01);
  EXPECT_NEAR(b.x1, 40, 0.01);
  EXPECT_NEAR(b.y0, -10, 0.01);
  // Equal radii of 10 make the hull straight-sided between the circles. Halfway, at x = 15, the
  // edge is at y = 10, where two separate circles would not reach.
  EXPECT_TRUE(stadium->contains({15, 9.9}));
  EXPECT_FALSE(stadium->contains({15, 10.1}));
  EXPECT_TRUE(stadium->contains({-9.99, 0}));
  // Shrinking towards the extended end stops where the radius is 0: centre (60, 0).
  const auto cone = gradient_extent(RadialShape{0, 0, 30, 20, 0, 20, {}}, {false, true}, {-100, -100, 100, 100});
  ASSERT_TRUE(cone);
  // The radius falls by 10 and the centre moves by 20 per unit of the parameter. Starting from 30
  // the radius reaches 0 at parameter 3, where the centre is at 60.
  EXPECT_NEAR(bbox(*cone).x1, 60, 1e-9);
  EXPECT_NEAR(bbox(*cone).x0, -30, 0.01);
  // Growing towards it doubles until every corner is inside.
  const auto grown = gradient_extent(RadialShape{0, 0, 5, 0, 0, 10, {}}, {false, true}, {-30, -30, 30, 30});
  // The corners of the bounds are 30 * sqrt(2) = 42.4 from the centre, so the last circle needs at
  // least that radius.
  EXPECT_GE(bbox(*grown).x1, 30 * std::sqrt(2.0));
  // Circles moving away faster than they grow never hold the corners: the cone reaches past the
  // bounds by the step after which no circle meets them, not to a circle no hull can be told from.
  for (const bool forwards : {true, false}) {
    SCOPED_TRACE(forwards);
    // The same cone written in both directions, with the extension on the larger circle each time,
    // so extending the start and extending the end are held to the same outline.
    const RadialShape s = forwards ? RadialShape{0, 0, 10, 40, 0, 25, {}} : RadialShape{40, 0, 25, 0, 0, 10, {}};
    const auto away = gradient_extent(s, {!forwards, forwards}, {-100, -100, 100, 100});
    ASSERT_TRUE(away);
    const auto box = bbox(*away);
    EXPECT_LT(box.x1, 1e4);
    // The apex where the radius would be 0: x = -10 / (15 / 40) = -26.67; half-angle asin(0.375).
    const double half = (100 + 80.0 / 3) * std::tan(std::asin(0.375));
    EXPECT_TRUE(away->contains({100, half - 0.5}));
    EXPECT_TRUE(away->contains({100, -(half - 0.5)}));
    EXPECT_FALSE(away->contains({100, half + 1.5}));
    EXPECT_FALSE(away->contains({100, -(half + 1.5)}));
    // This point is inside the infinite cone but to the left of the small circle, which begins at
    // x = -10. That end is not extended, so the outline must stop there.
    EXPECT_FALSE(away->contains({-12, 0}));
  }
}

/// The pixels `pdftoppm` paints of an unextended shading (grey 0 to 0.8 over white) at 72 dpi, with
/// the shading space mapped onto the page y down.
std::vector<bool> pdftoppm_painted(const std::string& shading_dict, int w, int h) {
  test_pdf::Builder b;
  const int fn = b.add("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.8] /N 1 >>");
  const int sh = b.add(fmt::format("<< {} /ColorSpace /DeviceGray /Function {} 0 R /Extend [false false] >>", shading_dict, fn));
  const std::string pdf = testing::page_with(b, sh, w, h);
  // The process id keeps test programs running side by side out of each other's files. The
  // directory is removed before returning, so a later call does not pick up an earlier page.
  const auto dir = std::filesystem::temp_directory_path() / ("vt_extent_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the command reads it.
  std::ofstream(dir / "in.pdf", std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
  // At 72 dpi one pixel is one page unit, and with anti-aliasing off a pixel is either painted or
  // white. The result stays empty if the command fails, which the caller notices by its size.
  const std::string cmd = fmt::format("pdftoppm -r 72 -gray -aa no -aaVector no {} {} > /dev/null 2>&1",
                                      (dir / "in.pdf").string(), (dir / "out").string());
  std::vector<bool> painted;
  if (std::system(cmd.c_str()) == 0) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() != ".pgm") continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::string magic;
      int pw = 0, ph = 0, max = 0;
      f >> magic >> pw >> ph >> max;
      // Takes the single whitespace byte that ends the header; left in place, it would shift all
      // the pixels by one.
      f.get();
      std::vector<unsigned char> px(std::size_t(pw * ph));
      f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
      // The shading's lightest grey is 0.8, or 204 of 255, and the paper is 255, so the threshold
      // of 250 separates painted from blank. An image of another size is not used.
      if (pw == w && ph == h)
        for (auto v : px) painted.push_back(v < 250);
    }
  }
  std::filesystem::remove_all(dir);
  return painted;
}

/// Distance from p to the closed polygon's outline.
double to_outline(const ::vt::geom::BezPath& path, ::vt::geom::Point p) {
  double best = 1e300;
  for (const auto& seg : path.segments()) {
    const auto a = seg.start(), e = seg.end();
    const double dx = e.x - a.x, dy = e.y - a.y, l2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps to its ends. Segments are treated as
    // straight, which suits an outline made of lines, and one of zero length counts as its start
    // point to avoid dividing by zero.
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

TEST(GradientExtent, MatchesWhatPdftoppmPaints) {
  constexpr int w = 160, h = 120;
  struct Case {
    GradientShape shape;
    std::string pdf;
  };
  for (const auto& [shape, pdf] : std::vector<Case>{
           {LinearShape{30, 20, 120, 90, {}}, "/ShadingType 2 /Coords [30 20 120 90]"},
           {LinearShape{150, 60, 40, 50, {}}, "/ShadingType 2 /Coords [150 60 40 50]"},
           {RadialShape{50, 60, 10, 110, 50, 30, {}}, "/ShadingType 3 /Coords [50 60 10 110 50 30]"},
       }) {
    const auto extent = gradient_extent(shape, {false, false}, {0, 0, double(w), double(h)});
    ASSERT_TRUE(extent);
    const auto painted = pdftoppm_painted(pdf, w, h);
    ASSERT_EQ(painted.size(), std::size_t(w * h)) << pdf;
    std::size_t inside = 0, compared = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const ::vt::geom::Point c{x + 0.5, y + 0.5};
        // The 256-gon lies up to 0.0076 % outside its circle; pixels at the outline are the
        // renderer's to round.
        if (to_outline(*extent, c) < 1.5) continue;
        ++compared;
        const bool ours = extent->contains(c);
        inside += ours;
        EXPECT_EQ(ours, bool(painted[std::size_t(y * w + x)])) << pdf << " at " << x << "," << y;
      }
    // Both bounds are needed: an outline holding almost nothing, or the whole page, would make the
    // comparison say little about its position.
    EXPECT_GT(inside, compared / 10) << pdf;
    EXPECT_LT(inside, compared) << pdf;
  }
}

}  // namespace
}  // namespace vt::prepress::flatten::shade
