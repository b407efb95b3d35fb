/*
 * Tests the synthetic CMYK printing model and the profile built from it, from the bottom up: ink
 * to colour, the search from colour back to ink, the limits on grid sizes, the compression of
 * colours into the printable range, and finally whole profiles. The later tests use the model as
 * ground truth, so a failure in the first test can explain those after it. Random inks come from
 * fixed seeds, which keeps a failure repeatable.
 */
#include "cms/synth.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cms/icc_bytes_internal.h"
#include "cms/tests/lcms_oracle.h"
#include "cms/transform.h"

namespace vt::cms::synth {
namespace {

using math::Vec3;

// Built on first use and shared by the tests, with the default dot gain that the generated
// profiles are compared against.
const CmykModel& model() {
  static const CmykModel m = CmykModel::coated(CmykParams{}.dot_gain);
  return m;
}

// A tolerance of 0 demands equal values, which the clamping checks rely on.
void expect_near(const Vec3& a, const Vec3& b, double tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(CmykModel, PaperBlackClampingAndDotGain) {
  expect_near(model().xyz({0, 0, 0, 0}), {0.8448159327719462, 0.8761832947230308, 0.7456608434685145}, 1e-12);
  expect_near(model().xyz({0, 0, 0, 1}), {0.02024151871745459, 0.020993070646602975, 0.017317183976382794}, 1e-12);
  // Flat beyond the ends.
  expect_near(model().xyz({-0.5, 0, 0, 0}), model().xyz({0, 0, 0, 0}), 0);
  expect_near(model().xyz({1.5, 0.2, 0, 0}), model().xyz({1, 0.2, 0, 0}), 0);
  // A gain of 0.14 prints 50 % as 64 %.
  const CmykModel linear = CmykModel::coated({0, 0, 0, 0});
  expect_near(model().xyz({0.5, 0, 0, 0}), linear.xyz({0.64, 0, 0, 0}), 1e-12);
  // Paper is the D50 white in media-relative Lab.
  expect_near(model().lab({0, 0, 0, 0}), {100, 0, 0}, 1e-9);
}

TEST(EncodeV2, ScalesAndClamps) {
  const auto w = encode_v2({100, 0, 0});
  EXPECT_FLOAT_EQ(w[0], static_cast<float>(65280.0 / 65535.0));
  EXPECT_FLOAT_EQ(w[1], static_cast<float>(32768.0 / 65535.0));
  EXPECT_FLOAT_EQ(w[2], static_cast<float>(32768.0 / 65535.0));
  // Each channel leaves the 16-bit range: L* 101 gives 101 * 652.8 = 65932.8, above 65535; a* 200
  // gives (200 + 128) * 256 = 83968; b* -200 gives a negative number. They must clamp and not
  // wrap.
  const auto c = encode_v2({101, 200, -200});
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], 1.0f);
  EXPECT_EQ(c[2], 0.0f);
}

// Counts evaluations, to see how many starts a search made.
struct Counting final : Forward {
  // Mutable because lab() is const in the interface, yet has to count.
  mutable std::size_t calls = 0;
  Vec3 lab(const Cmyk& c) const override {
    ++calls;
    return model().lab(c);
  }
};

TEST(SolveCmy, FindsInksInsideTheGamut) {
  // With no starting points nothing is evaluated, and the infinite distance tells the caller that
  // no solution was found.
  EXPECT_TRUE(std::isinf(solve_cmy(model(), {50, 0, 0}, {}, 0, 3).distance));
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const std::vector<Vec3> starts = {{0.3, 0.3, 0.3}, {0.05, 0.05, 0.05}, {0.8, 0.8, 0.8}, {0.9, 0.2, 0.2}, {0.2, 0.9, 0.9}};
  for (int n = 0; n < 40; ++n) {
    // Black is handed to the solver as given, which leaves three inks to find for three Lab
    // coordinates.
    const double c = u(rng), m = u(rng), y = u(rng) * 0.8, k = u(rng) * 0.5;
    const Vec3 target = model().lab({c, m, y, k});
    const Solution s = solve_cmy(model(), target, starts, k, 3.0);
    EXPECT_LT(s.distance, 0.01) << c << " " << m << " " << y << " " << k;
    // The result is judged by printing it through the model again, independently of the distance
    // the solver reports. Colours are compared, not ink amounts.
    expect_near(model().lab({s.c, s.m, s.y, k}), target, 0.01);
  }
  // Outside the gamut: the closest point reached, at a positive distance.
  const Solution far = solve_cmy(model(), {50, 120, 0}, starts, 0, 3.0);
  EXPECT_GT(far.distance, 1.0);
  // A limit of 0 leaves no ink.
  const Solution none = solve_cmy(model(), {30, 0, 0}, starts, 0, 0.0);
  EXPECT_NEAR(none.c + none.m + none.y, 0.0, 1e-12);
}

TEST(SolveCmy, StopsAtTheFirstCloseStart) {
  // The target is the exact colour of the first start, so the search can end there. Equal call
  // counts then prove that the second start in the pair cost no evaluation at all.
  const Vec3 target = model().lab({0.3, 0.3, 0.3, 0});
  Counting one, two;
  const std::vector<Vec3> single = {{0.3, 0.3, 0.3}};
  const std::vector<Vec3> pair = {{0.3, 0.3, 0.3}, {0.9, 0.1, 0.9}};
  (void)solve_cmy(one, target, single, 0, 3);
  (void)solve_cmy(two, target, pair, 0, 3);
  EXPECT_EQ(one.calls, two.calls);
  // A start that is not close lets the next one run.
  Counting far_first;
  const std::vector<Vec3> reversed = {{0.9, 0.1, 0.9}, {0.3, 0.3, 0.3}};
  const Solution s = solve_cmy(far_first, target, reversed, 0, 3);
  EXPECT_GT(far_first.calls, one.calls);
  EXPECT_LT(s.distance, 1e-3);
}

TEST(CheckGrids, Bounds) {
  struct Case {
    std::size_t a, b;
    bool white;
    std::string message;
  };
  auto grid_message = [&](std::size_t a, std::size_t b) {
    return fmt::format("invalid argument: CMYK profile grids {}⁴/{}³ need at least 2 nodes and must fit a CLUT", a, b);
  };
  // AToB stores 3 samples per node and BToA 4. 48⁴ * 3 = 15,925,248 and 161³ * 4 = 16,693,124 fit,
  // while 49⁴ * 3 = 17,294,403 and 162³ * 4 = 17,006,112 do not. The fourth power of 2^62 wraps to
  // 0 in 64 bits, so a plain product would look small enough. An even grid such as 20 has no
  // middle node for neutral a* and b*.
  const Case cases[] = {
      {1, 21, false, grid_message(1, 21)}, {11, 1, false, grid_message(11, 1)}, {48, 161, false, "ok"},
      {49, 21, false, grid_message(49, 21)}, {11, 162, false, grid_message(11, 162)},
      {std::size_t{1} << 62, 21, false, grid_message(std::size_t{1} << 62, 21)},
      {11, 21, true, "ok"}, {11, 20, true, "invalid argument: white on a node needs an odd BToA grid, not 20"},
  };
  for (const auto& c : cases) {
    CmykParams p;
    p.a2b_grid = c.a, p.b2a_grid = c.b, p.white_on_node = c.white;
    auto r = check_grids(p);
    EXPECT_EQ(r ? std::string("ok") : r.error().display(), c.message) << c.a << " " << c.b;
  }
}

TEST(Gbd, CompressesIntoTheBoundary) {
  const Gbd g = Gbd::of(model(), 3.0);
  EXPECT_GT(g.l_min, 5.0);
  EXPECT_LT(g.l_min, 30.0);
  // Black is lifted to the darkest printable lightness while white stays in place, so the
  // lightness range is squeezed from below.
  expect_near(g.compress({0, 0, 0}), {g.l_min, 0, 0}, 1e-12);
  expect_near(g.compress({100, 0, 0}), {100, 0, 0}, 1e-12);
  // Neutral stays neutral; a colour well inside keeps its chroma; one far out lands inside.
  const Vec3 grey = g.compress({50, 0, 0});
  EXPECT_EQ(grey[1], 0.0);
  EXPECT_EQ(grey[2], 0.0);
  // The chroma of (3, 4) is 5. Only chroma is compared, since the lightness may shift.
  const Vec3 muted = g.compress({60, 3, 4});
  EXPECT_NEAR(std::hypot(muted[1], muted[2]), 5.0, 1e-9);
  const Vec3 vivid = g.compress({50, 200, 0});
  EXPECT_LT(std::hypot(vivid[1], vivid[2]), 200.0);
  EXPECT_GT(std::hypot(vivid[1], vivid[2]), 10.0);
}

TEST(CmykProfile, SmallGridsWithWhiteOnANode) {
  CmykParams p;
  p.a2b_grid = 5, p.b2a_grid = 9, p.white_on_node = true;
  auto profile = cmyk_profile(p);
  ASSERT_TRUE(profile) << profile.error().display();
  // Paper on the device-to-PCS node, and no ink on the PCS-to-device white node.
  const Clut& a2b = *profile->a2b[0]->stages[1].clut;
  EXPECT_EQ(a2b.samples()[0], static_cast<float>(65280.0 / 65535.0));
  EXPECT_EQ(a2b.samples()[1], static_cast<float>(32768.0 / 65535.0));
  const Clut& clip = *profile->b2a[1]->stages[1].clut;
  // Nodes are ordered with L* slowest and b* fastest, four inks each. On a 9-node axis, L* 100 is
  // node 8 and neutral is node 4, giving node 688 and sample 2752.
  const std::size_t white = ((8 * 9 + 4) * 9 + 4) * 4;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(clip.samples()[white + k], 0.0f);
  // The bytes read back, share identical tags, and open in the reference engine.
  const Bytes& bytes = *profile->to_bytes();
  auto back = Profile::parse(bytes);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(back->copyright, p.copyright);
  // Returns a tag's data offset from the directory, so equal results mean that two tags share one
  // block. The array type of five admits just four-letter names with their closing zero.
  auto entry = [&](const char (&name)[5]) {
    for (std::uint32_t i = 0; i < icc::be32(bytes, 128); ++i)
      if (icc::be32(bytes, 132 + 12 * i) == icc::sig(name)) return icc::be32(bytes, 136 + 12 * i);
    return 0u;
  };
  EXPECT_EQ(entry("A2B0"), entry("A2B1"));
  EXPECT_EQ(entry("A2B0"), entry("A2B2"));
  EXPECT_EQ(entry("B2A0"), entry("B2A2"));
  // The relative table clips colours where the other two compress them, so it needs a block of its
  // own.
  EXPECT_NE(entry("B2A0"), entry("B2A1"));
  EXPECT_TRUE(testing::lcms_open(bytes));
  // Paper white converts to no ink through the profile itself.
  auto srgb = Profile::parse(testing::read_file("/usr/share/color/icc/colord/sRGB.icc"));
  auto t = Transform::with_options(*srgb, *profile, {false, true, Intent::relative_colorimetric});
  ASSERT_TRUE(t);
  std::array<float, 4> ink{};
  ASSERT_TRUE(t->eval(std::array<float, 3>{1, 1, 1}, ink));
  // Compared without tolerance, because even a trace of ink would tint blank paper.
  EXPECT_EQ(ink, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(CmykProfile, DefaultProfileRoundTripsInsideItsGamut) {
  auto profile = coated_cmyk();
  ASSERT_TRUE(profile) << profile.error().display();
  EXPECT_EQ(profile->description, "Lumenwicks Coated CMYK (synthetic, 300% TAC, medium GCR)");
  EXPECT_EQ(profile->b2a[0]->stages[1].clut->grid(), (std::vector<std::uint32_t>{21, 21, 21}));
  // Ink under the limit: printed colour back to ink through the relative table and forward again
  // through the model lands within a small ΔE of where it started.
  auto b2a = Pipeline::create(3, profile->pcs_to_device(Intent::relative_colorimetric)->stages);
  ASSERT_TRUE(b2a);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double worst = 0, sum = 0, worst_ink = 0;
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    // The total is at most 3 * 0.7 + 0.6 = 2.7, under the limit of 3, so the limit does not rule
    // out these inks.
    const Cmyk ink = {u(rng) * 0.7, u(rng) * 0.7, u(rng) * 0.7, u(rng) * 0.6};
    const Vec3 lab = model().lab(ink);
    std::array<float, 16> out{};
    std::array<float, 3> in = {static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])};
    b2a->run(in.data(), out.data());
    // Going forward through the model, and not through the profile's own AToB table, keeps that
    // table's interpolation error out of the measured difference.
    const Vec3 again = model().lab({out[0], out[1], out[2], out[3]});
    const double d = std::sqrt((lab[0] - again[0]) * (lab[0] - again[0]) + (lab[1] - again[1]) * (lab[1] - again[1]) +
                               (lab[2] - again[2]) * (lab[2] - again[2]));
    worst = std::max(worst, d), sum += d;
    worst_ink = std::max(worst_ink, static_cast<double>(out[0] + out[1] + out[2] + out[3]));
  }
  if (std::getenv("VT_CMS_REPORT"))
    std::printf("synthetic round trip: mean %.4f max %.4f ΔE76, ink at most %.4f\n", sum / n, worst, worst_ink);
  EXPECT_LT(sum / n, 1.0);
  EXPECT_LT(worst, 4.0);
  // 3.0 is the 300% total in the description, and the small excess allows for rounding.
  EXPECT_LE(worst_ink, 3.0 + 1e-3);
}

}  // namespace
}  // namespace vt::cms::synth
