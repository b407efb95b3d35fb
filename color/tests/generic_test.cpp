/*
 * Checks the generic CMYK press model against the measurements it is built from and against values
 * worked out by hand. Inks go to absolute XYZ by mixing the model's primaries, and the Lab and
 * sRGB forms are taken relative to the paper unless paper is simulated. The shared model is used
 * throughout, except where one test needs a press with a blacker black.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "color/generic.h"

namespace vt::color::generic {
namespace {

// A tolerance of zero asks for exactly equal values.
void expect_near3(const Float3& got, const Float3& want, float tolerance) {
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "component " << c;
}

// Weighted mean, where `w` is the share of `second`; it works out by hand what the model should
// give for one ink at a known coverage.
Float3 mix(const Float3& first, const Float3& second, float w) {
  return {(1 - w) * first[0] + w * second[0], (1 - w) * first[1] + w * second[1], (1 - w) * first[2] + w * second[2]};
}

// Bare paper keeps its measured colour in XYZ but is L 100 without tint in relative Lab. The last
// check shows that repeated calls hand out one and the same model.
TEST(GenericPress, PaperAndSolidBlackComeOutAsMeasured) {
  const auto model = shared();
  expect_near3(model->to_xyz({0, 0, 0, 0}), lab_to_xyz(swop_like().paper), 1e-7f);
  const Lab paper = model->to_lab_rel({0, 0, 0, 0});
  EXPECT_NEAR(paper.l, 100.0f, 1e-4f);
  EXPECT_NEAR(paper.a, 0.0f, 1e-4f);
  EXPECT_NEAR(paper.b, 0.0f, 1e-4f);
  expect_near3(model->to_xyz({0, 0, 0, 1}), lab_to_xyz(swop_like().black), 1e-6f);
  EXPECT_NEAR(xyz_to_lab(model->to_xyz({0, 0, 0, 1})).l, 19.0f, 1e-3f);
  EXPECT_EQ(shared().get(), model.get());
}

TEST(GenericPress, DotGainAndClampingShapeTheCoverage) {
  const auto model = shared();
  // Index 0 is bare paper, 1 solid cyan and 8 solid black; adding 8 to an index below 8 puts black
  // over that overprint.
  const auto& e = model->primaries();
  // 50 % cyan prints as 70 % (gain 0.2), 50 % black as 72 % (gain 0.22).
  expect_near3(model->to_xyz({0.5f, 0, 0, 0}), mix(e[0], e[1], 0.7f), 1e-6f);
  // 50 % black gains 0.22 and covers 72 %, so the result is 0.28 of paper plus 0.72 of black.
  expect_near3(model->to_xyz({0, 0, 0, 0.5f}), mix(e[0], e[8], 0.72f), 1e-6f);
  // Out-of-range amounts clamp before the gain is applied.
  expect_near3(model->to_xyz({-1.0f, 2.0f, 0.5f, 7.0f}), model->to_xyz({0, 1, 0.5f, 1}), 0.0f);
  // A two-ink overprint at full coverage is the measured solid.
  expect_near3(model->to_xyz({1, 1, 0, 0}), lab_to_xyz(swop_like().solids[2]), 1e-6f);
}

TEST(GenericPress, BlackOverprintsNeverLighterThanWithoutBlack) {
  const auto model = shared();
  const auto& e = model->primaries();
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "overprint " << i << " channel " << c);
      // Lower XYZ is darker, so adding black must not raise any channel.
      EXPECT_LE(e[i + 8][c], e[i][c]);
      EXPECT_LE(e[i + 8][c], e[8][c] * 1.000001f);  // never lighter than black alone either
    }
}

// Density is −log10 of the reflectance relative to paper, so density 6 is a millionth of it. XYZ 0
// would have infinite density; the floor keeps the primary finite and above zero.
TEST(GenericPress, BlackDarkerThanTheDensityFloorCountsAsDensitySix) {
  PressParams p = swop_like();
  p.black = {0.0f, 0.0f, 0.0f};  // XYZ 0: below 0.000001 of paper in every channel
  const GenericCmyk model(p);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(model.primaries()[8][c], model.paper_white()[c] * 1e-6f, 1e-9f);
}

TEST(GenericPress, BlackPointIsTheDarkestRichBlackOnTheInkLimit) {
  const auto model = shared();
  const Float3& paper = model->paper_white();
  // With 300 % the candidates are 73.3 % CMY at 80 % K, 70 % at 90 %, 66.7 % at 100 %.
  Float3 best{1, 1, 1};
  // Each candidate uses up the 300 % limit: at 80 % black, (300 − 80) / 3 = 73.3 % is left for
  // each of the other inks.
  for (const Cmyk& c : {Cmyk{2.2f / 3.0f, 2.2f / 3.0f, 2.2f / 3.0f, 0.8f}, Cmyk{0.7f, 0.7f, 0.7f, 0.9f},
                        Cmyk{2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f}}) {
    const Float3 xyz = model->to_xyz(c);
    // The lowest luminance relative to paper wins, and the winner is scaled so that paper falls on
    // the D50 white (0.96422, 1, 0.82521).
    if (xyz[1] / paper[1] < best[1])
      best = {xyz[0] * 0.96422f / paper[0], xyz[1] / paper[1], xyz[2] * 0.82521f / paper[2]};
  }
  expect_near3(model->black_point(), best, 1e-6f);
  EXPECT_LT(model->black_point()[1], 0.05f);
  EXPECT_GT(model->black_point()[1], 0.0f);
}

// The flag decides what white means: without it bare paper maps to screen white, with it the
// paper's own colour is shown.
TEST(GenericPress, SrgbIsRelativeUnlessPaperIsSimulated) {
  const auto model = shared();
  const Float3 white = model->to_srgb({0, 0, 0, 0}, false);
  expect_near3(white, {1, 1, 1}, 1e-3f);
  const Float3 paper = model->to_srgb({0, 0, 0, 0}, true);
  expect_near3(paper, xyz_to_srgb(model->paper_white()), 0.0f);
  EXPECT_LT(paper[1], 0.97f);  // the paper is visibly darker than the screen white
}

}  // namespace
}  // namespace vt::color::generic
