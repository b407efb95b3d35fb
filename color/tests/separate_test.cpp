#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "color/generic.h"

namespace vt::color::generic {
namespace {

float ink(const Cmyk& v) {
  return v[0] + v[1] + v[2] + v[3];
}

class GenericSeparation : public ::testing::Test {
 protected:
  std::shared_ptr<const GenericCmyk> model_ = shared();
};

TEST_F(GenericSeparation, BoundaryIsFilledBetweenItsLightestAndDarkestRows) {
  const Gbd& gbd = model_->gbd();
  EXPECT_EQ(&gbd, &model_->gbd());
  for (std::size_t h = 0; h < Gbd::columns; ++h) {
    SCOPED_TRACE(testing::Message() << "column " << h);
    std::size_t first = Gbd::rows, last = 0;
    for (std::size_t r = 0; r < Gbd::rows; ++r)
      if (gbd.at(r, h) > 0) first = std::min(first, r), last = r;
    ASSERT_LT(first, last);
    for (std::size_t r = first; r <= last; ++r) EXPECT_GT(gbd.at(r, h), 0.0f) << "row " << r;
    EXPECT_GT(gbd.cusp_l[h], 20.0f);
    EXPECT_LT(gbd.cusp_l[h], 100.0f);
  }
}

TEST_F(GenericSeparation, MaxChromaInterpolatesAcrossTheTableEdges) {
  const Gbd& gbd = model_->gbd();
  // L = 100 uses the top row twice; hue 357.5 lies halfway between the last and first columns.
  EXPECT_FLOAT_EQ(model_->max_chroma(100.0f, 30.0f), gbd.at(50, 6));
  EXPECT_FLOAT_EQ(model_->max_chroma(150.0f, 30.0f), gbd.at(50, 6));
  EXPECT_FLOAT_EQ(model_->max_chroma(40.0f, 357.5f), 0.5f * gbd.at(20, 71) + 0.5f * gbd.at(20, 0));
  EXPECT_FLOAT_EQ(model_->max_chroma(40.0f, -2.5f), model_->max_chroma(40.0f, 357.5f));
  EXPECT_FLOAT_EQ(model_->max_chroma(41.0f, 10.0f), 0.5f * gbd.at(20, 2) + 0.5f * gbd.at(21, 2));
}

TEST_F(GenericSeparation, GamutMappingByIntent) {
  const Lab vivid{50.0f, 80.0f, -90.0f};  // far outside the press gamut
  EXPECT_EQ(model_->gamut_map(vivid, Intent::relative_colorimetric, false), vivid);
  // Absolute: media-relative by the paper, chroma otherwise untouched in XYZ.
  const Lab paper = xyz_to_lab(model_->paper_white());
  const Lab abs = model_->gamut_map(paper, Intent::absolute_colorimetric, false);
  EXPECT_NEAR(abs.l, 100.0f, 1e-3f);
  EXPECT_NEAR(abs.a, 0.0f, 1e-3f);
  EXPECT_NEAR(abs.b, 0.0f, 1e-3f);
  // Black-point scaling sends black to the black point and keeps the white.
  const Lab black = model_->gamut_map({0, 0, 0}, Intent::relative_colorimetric, true);
  EXPECT_NEAR(black.l, xyz_to_lab(model_->black_point()).l, 1e-3f);
  const Lab white = model_->gamut_map({100, 0, 0}, Intent::relative_colorimetric, true);
  EXPECT_NEAR(white.l, 100.0f, 1e-3f);
  // A grey is no longer quite neutral once scaled toward the press's black point; its small chroma
  // then only takes perceptual's 0.995 and saturation's tenth, at the scaled lightness and hue.
  const Lab grey{40.0f, 0.0f, 0.0f};
  const Lab scaled = model_->gamut_map(grey, Intent::relative_colorimetric, true);
  for (const auto& [intent, factor] : {std::pair{Intent::perceptual, 0.995f}, std::pair{Intent::saturation, 1.1f}}) {
    const Lab out = model_->gamut_map(grey, intent, false);
    EXPECT_FLOAT_EQ(out.l, scaled.l);
    EXPECT_NEAR(out.chroma(), factor * scaled.chroma(), 1e-5f);
    EXPECT_NEAR(out.hue(), scaled.hue(), 1e-2f);
  }
  // Paper white stays exactly neutral, so every intent leaves it alone.
  for (const Intent intent : {Intent::perceptual, Intent::saturation}) {
    const Lab out = model_->gamut_map({100, 0, 0}, intent, true);
    EXPECT_NEAR(out.l, 100.0f, 1e-3f);
    EXPECT_LE(out.chroma(), 0.001f);
  }
}

TEST_F(GenericSeparation, PerceptualAndSaturationStayJustInsideTheBoundary) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> l(15.0f, 95.0f), ab(-120.0f, 120.0f);
  for (int i = 0; i < 400; ++i) {
    const Lab in{l(rng), ab(rng), ab(rng)};
    SCOPED_TRACE(testing::Message() << in.l << " " << in.a << " " << in.b);
    for (const Intent intent : {Intent::perceptual, Intent::saturation}) {
      const Lab out = model_->gamut_map(in, intent, false);
      const float boundary = model_->max_chroma(out.l, out.hue());
      if (boundary < 1.0f) continue;  // perceptual keeps at least a chroma of 1 to work with
      EXPECT_LE(out.chroma(), 0.995f * boundary * 1.0001f) << "intent " << int(intent);
    }
  }
}

TEST_F(GenericSeparation, SolveCmyRecoversReachableTargets) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 60; ++i) {
    const Float3 cmy{u(rng), u(rng), u(rng)};
    const float k = 0.5f * u(rng);
    const Lab target = model_->to_lab_rel({cmy[0], cmy[1], cmy[2], k});
    const Float3 got = model_->solve_cmy(target, GenericCmyk::initial_cmy(lab_to_srgb(target), k, 1.0f - k), k);
    const Lab reached = model_->to_lab_rel({got[0], got[1], got[2], k});
    EXPECT_LT(delta_e2000(reached, target), 0.1f) << i;
  }
}

TEST_F(GenericSeparation, PaperNeedsNoInkAndDarkGreysGetBlack) {
  EXPECT_EQ(model_->separate({100.0f, 0.0f, 0.0f}), (Cmyk{0, 0, 0, 0}));
  EXPECT_EQ(model_->separate({99.995f, 0.005f, -0.005f}), (Cmyk{0, 0, 0, 0}));
  EXPECT_GT(model_->separate({30.0f, 0.0f, 0.0f})[3], 0.2f);
  // Solid cyan: the CMY answer has no grey component and reaches the lightness, so no black.
  const Cmyk cyan = model_->separate(model_->to_lab_rel({1, 0, 0, 0}));
  EXPECT_EQ(cyan[3], 0.0f);
  EXPECT_GT(cyan[0], 0.95f);
  const Float3 start = GenericCmyk::initial_cmy({0.2f, 1.5f, 0.8f}, 0.1f, 0.5f);
  EXPECT_EQ(start[0], 1.0f);  // (1 − 0.2 − 0.1) / 0.5 clamps to 1
  EXPECT_EQ(start[1], 0.0f);
  EXPECT_NEAR(start[2], 0.2f, 1e-6f);
}

TEST_F(GenericSeparation, EverySeparationKeepsTheInkLimit) {
  const float limit = model_->params().total_ink;
  for (float l = 0.0f; l <= 100.0f; l += 6.25f)
    for (float a = -128.0f; a <= 128.0f; a += 32.0f)
      for (float b = -128.0f; b <= 128.0f; b += 32.0f) {
        const Cmyk v = model_->separate({l, a, b});
        SCOPED_TRACE(testing::Message() << l << " " << a << " " << b);
        EXPECT_LE(ink(v), limit * 1.00001f);
        for (const float x : v) {
          EXPECT_GE(x, 0.0f);
          EXPECT_LE(x, 1.0f);
        }
      }
}

// The separation's steps with two of its rules as knobs: the lightness check (step 4) and the
// number of ink-limit passes (step 6).
Cmyk separate_with(const GenericCmyk& m, const Lab& lab, bool lightness_check, int passes) {
  const PressParams& p = m.params();
  const Float3 srgb = lab_to_srgb(lab);
  Float3 cmy = m.solve_cmy(lab, GenericCmyk::initial_cmy(srgb, 0.0f, 1.0f), 0.0f);
  const float grey = std::fmin(std::fmin(cmy[0], cmy[1]), cmy[2]);
  float k = 0.0f;
  if (grey > p.gcr_start) {
    const float t = std::clamp((grey - p.gcr_start) / (1.0f - p.gcr_start), 0.0f, 1.0f);
    k = std::clamp(p.black_max * std::pow(t, p.gcr_power), 0.0f, 1.0f);
  }
  const float l0 = m.to_lab_rel({cmy[0], cmy[1], cmy[2], 0.0f}).l;
  if (lightness_check && l0 > lab.l + 1.0f) k = std::fmax(k, std::clamp((l0 - lab.l) / std::fmax(l0, 1.0f), 0.0f, 1.0f));
  if (k > 0.0f) cmy = m.solve_cmy(lab, GenericCmyk::initial_cmy(srgb, k, std::fmax(1.0f - k, 0.05f)), k);
  const auto total = [&] { return k + cmy[0] + cmy[1] + cmy[2]; };
  for (int pass = 0; pass < passes && k < 1.0f && total() > p.total_ink + 0.001f; ++pass) {
    k = std::fmin(k + 0.5f * (total() - p.total_ink), 1.0f);
    cmy = m.solve_cmy(lab, cmy, k);
  }
  if (total() > p.total_ink) {
    const float scale = std::clamp((p.total_ink - k) / std::fmax(cmy[0] + cmy[1] + cmy[2], 0.000001f), 0.0f, 1.0f);
    for (float& v : cmy) v *= scale;
  }
  const auto tidy = [](float v) { return v >= 0.0001f ? std::fmin(v, 1.0f) : 0.0f; };
  return {tidy(cmy[0]), tidy(cmy[1]), tidy(cmy[2]), tidy(k)};
}

TEST_F(GenericSeparation, LightnessCheckAndSixInkLimitPasses) {
  // Over a grid of colours, on the default press and on presses with lower ink limits (so that
  // more passes are needed): the separation matches the rules as written, and on some colours
  // differs from what no lightness check, or five or seven passes, would give.
  std::vector<std::unique_ptr<GenericCmyk>> presses;
  for (const float limit : {1.2f, 0.8f}) {
    PressParams params = swop_like();
    params.total_ink = limit;
    presses.push_back(std::make_unique<GenericCmyk>(params));
  }
  int lightness_matters = 0, fewer_passes_differ = 0, more_passes_differ = 0;
  for (float l = 5.0f; l <= 65.0f; l += 12.0f)
    for (float a = -60.0f; a <= 60.0f; a += 30.0f)
      for (float b = -60.0f; b <= 60.0f; b += 30.0f) {
        const Lab lab{l, a, b};
        SCOPED_TRACE(testing::Message() << l << " " << a << " " << b);
        const std::initializer_list<const GenericCmyk*> models{model_.get(), presses[0].get(), presses[1].get()};
        for (const GenericCmyk* m : models) {
          const Cmyk got = m->separate(lab);
          EXPECT_EQ(got, separate_with(*m, lab, true, 6));
          lightness_matters += got != separate_with(*m, lab, false, 6);
          fewer_passes_differ += got != separate_with(*m, lab, true, 5);
          more_passes_differ += got != separate_with(*m, lab, true, 7);
        }
      }
  EXPECT_GT(lightness_matters, 0);
  EXPECT_GT(fewer_passes_differ, 0);
  EXPECT_GT(more_passes_differ, 0);
}

TEST_F(GenericSeparation, BlackGrowsMonotonicallyDownTheGreyAxis) {
  float previous = 0.0f;
  for (float l = 99.0f; l >= 1.0f; l -= 1.0f) {
    const float k = model_->separate({l, 0.0f, 0.0f})[3];
    EXPECT_GE(k, previous - 1e-4f) << "L " << l;
    previous = k;
  }
  EXPECT_EQ(model_->separate({95.0f, 0.0f, 0.0f})[3], 0.0f);  // light greys below the GCR start
  EXPECT_GT(previous, 0.8f);
}

TEST_F(GenericSeparation, GamutErrorTellsReproducibleFromOutOfGamut) {
  EXPECT_LT(model_->gamut_error(model_->to_lab_rel({0.3f, 0.6f, 0.1f, 0.0f})), 0.05f);
  EXPECT_LT(model_->gamut_error(model_->to_lab_rel({0.5f, 0.5f, 0.5f, 0.4f})), 0.2f);
  EXPECT_GT(model_->gamut_error(srgb_to_lab({0.0f, 0.0f, 1.0f})), 2.0f);  // screen blue
  EXPECT_GT(model_->gamut_error(srgb_to_lab({0.0f, 1.0f, 0.0f})), 2.0f);  // screen green
  // from_srgb of white is paper, of black a rich black under the limit.
  EXPECT_EQ(model_->from_srgb({1, 1, 1}, Intent::perceptual, true), (Cmyk{0, 0, 0, 0}));
  const Cmyk black = model_->from_srgb({0, 0, 0}, Intent::relative_colorimetric, true);
  EXPECT_GT(black[3], 0.8f);
  EXPECT_LE(ink(black), 3.0f * 1.00001f);
}

}  // namespace
}  // namespace vt::color::generic
