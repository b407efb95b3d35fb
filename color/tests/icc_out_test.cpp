/*
 * Checks the ICC profile generated for the generic CMYK model, from the Lab encoding of its tables
 * to the colours it produces. The structural tests parse the profile bytes back and look at header
 * fields, table sharing and grid sizes. The oracle tests open the same bytes in LittleCMS, convert
 * in both directions and measure the distance to the model's own answers in ΔE2000.
 */
#include <lcms2.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "cms/math.h"
#include "cms/tests/lcms_oracle.h"
#include "color/generic.h"
#include "color/icc_out.h"

namespace vt::color::icc_out {
namespace {

using generic::Cmyk;

// The engine's handles on the reference engine.
using cms::testing::LcmsProfile;
using cms::testing::LcmsTransform;

// Returns a reference after the local handle is gone, so it relies on the shared profile being
// owned elsewhere too.
const cms::Profile& generated() {
  const auto p = generic_cmyk_profile();
  if (!p) ADD_FAILURE() << p.error().message();
  return **p;
}

TEST(GenericIccEncoding, LabEncodesAsLegacySixteenBit) {
  // In this encoding L = 100 is 65280 of 65535, or 0.996109, and a or b is offset by 128 and
  // scaled by 256, so zero becomes 32768 of 65535, or 0.500008.
  const Float3 white = enc_lab({100.0f, 0.0f, 0.0f});
  EXPECT_NEAR(white[0], 0.99610895f, 1e-7f);
  EXPECT_NEAR(white[1], 0.50000763f, 1e-7f);
  EXPECT_NEAR(white[2], 0.50000763f, 1e-7f);
  const Lab back = dec_lab(white);
  EXPECT_NEAR(back.l, 100.0f, 1e-4f);
  EXPECT_NEAR(back.a, 0.0f, 1e-4f);
  EXPECT_NEAR(back.b, 0.0f, 1e-4f);
  EXPECT_EQ(dec_lab({}), (Lab{0.0f, -128.0f, -128.0f}));
  // Components missing from a short input decode as zero, which for a means -128.
  EXPECT_EQ(dec_lab(std::array{0.5f}).a, -128.0f);
  // Encoding clamps to 0..1: L of 120 and b of 300 hit the top, a of -200 the bottom.
  EXPECT_EQ(enc_lab({120.0f, -200.0f, 300.0f}), (Float3{1.0f, 0.0f, 1.0f}));
}

TEST(GenericIcc, ProfileCarriesTheModelsFieldsAndSharedTables) {
  const cms::Profile& p = generated();
  const auto bytes = generic_cmyk_icc();
  ASSERT_TRUE(bytes);
  // Equal pointers show that repeated calls share one buffer instead of building the profile
  // again.
  EXPECT_EQ(bytes->get(), generic_cmyk_icc()->get());
  EXPECT_EQ(settings_profile().get(), generic_cmyk_profile()->get());
  // Read back from the bytes, as another program would see it.
  const auto parsed = cms::Profile::parse(**bytes);
  ASSERT_TRUE(parsed) << parsed.error().display();
  EXPECT_EQ(parsed->profile_class, cms::ProfileClass::of(cms::ProfileClassKind::output));
  EXPECT_EQ(parsed->color_space, cms::ColorSpace::of(cms::ColorSpaceKind::cmyk));
  EXPECT_EQ(parsed->pcs, cms::Pcs::lab);
  EXPECT_EQ(parsed->version_major, 4);
  // The minor version sits in the high four bits of this byte, so 0x30 with major 4 means version
  // 4.3.
  EXPECT_EQ(parsed->version_minor, 0x30);
  EXPECT_EQ(parsed->intent, 0);
  EXPECT_EQ(parsed->description, "Pellam Layout Generic CMYK (SWOP-like)");
  const Float3 paper = generic::shared()->paper_white();
  for (std::size_t c = 0; c < 3; ++c) {
    // The file stores the white point in steps of 1/65536, so the parsed value must equal the
    // rounded paper white exactly and lie within one step of the unrounded one.
    EXPECT_EQ(parsed->white_point[c], cms::math::s15f16_round(paper[c])) << c;
    EXPECT_NEAR(parsed->white_point[c], paper[c], 1.0 / 65536);
  }
  // One element per direction, referenced by all three intents.
  for (const auto& tables : {parsed->a2b, parsed->b2a}) {
    ASSERT_NE(tables[0], nullptr);
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0], tables[2]);
    EXPECT_EQ(tables[0]->kind, cms::LutKind::lut16);
  }
  // Stage 1 is the colour table, between the curve stages 0 and 2. Nine nodes on four inks make
  // 6561 entries, and 17 nodes on three Lab axes make 4913.
  const auto grid = [](const cms::Lut& lut) { return lut.stages.at(1).clut->grid(); };
  EXPECT_EQ(grid(*parsed->a2b[0]), (std::vector<std::uint32_t>{9, 9, 9, 9}));
  EXPECT_EQ(grid(*parsed->b2a[0]), (std::vector<std::uint32_t>{17, 17, 17}));
  // Two entries, 0 and 1, make a straight line, so the curves leave values alone and the table
  // does the whole conversion.
  for (const auto& lut : {p.a2b[0], p.b2a[0]})
    for (const std::size_t s : {0u, 2u})
      for (const cms::Curve& c : lut->stages.at(s).curves)
        EXPECT_EQ(*c.table_entries(), (std::vector<float>{0.0f, 1.0f}));
}

TEST(GenericIcc, PaperNodeOfThePcsTableHoldsNoInk) {
  const cms::Clut& table = *generated().b2a[0]->stages.at(1).clut;
  // L varies slowest and each node holds four inks. Node 16 is the top of L and node 8 the middle
  // of a and b, which gives node 4768 and sample 19072.
  const std::size_t node = ((16 * 17 + 8) * 17 + 8) * 4;
  for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(table.samples()[node + c], 0.0f) << c;
}

// Holds both ends of the LittleCMS transforms. A fatal failure in SetUp keeps the test body from
// running, so the tests can use cmyk_ without checking it again.
class GenericIccOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bytes = generic_cmyk_icc();
    ASSERT_TRUE(bytes);
    cmyk_ = cms::testing::lcms_open(**bytes);
    ASSERT_NE(cmyk_, nullptr) << "LittleCMS refuses the profile";
    lab_.reset(cmsCreateLab4Profile(nullptr));
  }
  LcmsTransform to_lab(cmsUInt32Number intent) {
    // Without these flags LittleCMS may replace the pipeline with a resampled one, whose own error
    // would then be blamed on the profile.
    return LcmsTransform(cmsCreateTransform(cmyk_.get(), TYPE_CMYK_DBL, lab_.get(), TYPE_Lab_DBL, intent,
                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  }
  static Lab run(void* transform, const Cmyk& v) {
    // LittleCMS takes floating-point ink in percent while the model uses 0..1, so 0.25 goes in as
    // 25.
    const double in[4] = {v[0] * 100.0, v[1] * 100.0, v[2] * 100.0, v[3] * 100.0};
    cmsCIELab out;
    cmsDoTransform(transform, in, &out, 1);
    return {static_cast<float>(out.L), static_cast<float>(out.a), static_cast<float>(out.b)};
  }

  std::shared_ptr<const generic::GenericCmyk> model_ = generic::shared();
  LcmsProfile cmyk_, lab_;
};

TEST_F(GenericIccOracle, ConvertsLikeTheModel) {
  const LcmsTransform t = to_lab(INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_NE(t, nullptr);
  const cms::Clut& table = *generated().a2b[0]->stages.at(1).clut;
  // On a grid through the 9⁴ nodes the file gives the model's colours; between the nodes the
  // table's own interpolation error adds, and LittleCMS still reads what the table holds.
  struct Grid {
    const char* name;
    float first, step;
  };
  // Nodes lie 0.125 apart, so steps of 0.25 from zero hit every second one. The other grid starts
  // half a cell in, at 0.0625, and ends half a cell short of full ink, at 0.9375.
  for (const Grid& g : {Grid{"on the nodes", 0.0f, 0.25f}, Grid{"between the nodes", 0.0625f, 0.21875f}}) {
    float worst = 0.0f, sum = 0.0f, worst_table = 0.0f;
    int n = 0;
    for (int c = 0; c < 5; ++c)
      for (int m = 0; m < 5; ++m)
        for (int y = 0; y < 5; ++y)
          for (int k = 0; k < 5; ++k) {
            const Cmyk v{g.first + g.step * c, g.first + g.step * m, g.first + g.step * y, g.first + g.step * k};
            const Lab lcms = run(t.get(), v);
            const float de = delta_e2000(lcms, model_->to_lab_rel(v));
            float encoded[3];
            // Evaluating the same table with the engine's own interpolation separates a
            // disagreement between the two readers from the error of the table against the model.
            table.eval4(v, encoded);
            worst_table = std::fmax(worst_table, delta_e2000(lcms, dec_lab(encoded)));
            worst = std::fmax(worst, de), sum += de, ++n;
          }
    std::printf("CMYK to Lab through LittleCMS %s: mean %.3f, max %.3f ΔE2000 from the model, max %.4f from the table\n",
                g.name, sum / n, worst, worst_table);
    SCOPED_TRACE(g.name);
    EXPECT_LT(worst_table, 0.05f);
    if (g.first == 0.0f) {
      EXPECT_LT(worst, 0.5f);
    } else {
      EXPECT_LT(sum / n, 0.3f);
      EXPECT_LT(worst, 1.0f);
    }
  }
}

TEST_F(GenericIccOracle, AbsoluteColorimetricGivesThePaperItsOwnColour) {
  const LcmsTransform t = to_lab(INTENT_ABSOLUTE_COLORIMETRIC);
  ASSERT_NE(t, nullptr);
  const Lab paper = run(t.get(), {0, 0, 0, 0});
  // The absolute intent brings the paper's white point back in, so bare paper gives its own Lab
  // value instead of 100, 0, 0.
  const Lab want = generic::swop_like().paper;
  EXPECT_NEAR(paper.l, want.l, 0.05f);
  EXPECT_NEAR(paper.a, want.a, 0.05f);
  EXPECT_NEAR(paper.b, want.b, 0.05f);
}

TEST_F(GenericIccOracle, SeparatesLikeTheModel) {
  const LcmsTransform t(cmsCreateTransform(lab_.get(), TYPE_Lab_DBL, cmyk_.get(), TYPE_CMYK_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_NE(t, nullptr);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  float worst = 0.0f, sum = 0.0f;
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    // In-gamut targets: colours the press prints.
    const Lab target = model_->to_lab_rel({u(rng), u(rng), u(rng), 0.6f * u(rng)});
    cmsCIELab in{target.l, target.a, target.b};
    double out[4];
    cmsDoTransform(t.get(), &in, out, 1);
    const Cmyk inks{static_cast<float>(out[0] / 100), static_cast<float>(out[1] / 100),
                    static_cast<float>(out[2] / 100), static_cast<float>(out[3] / 100)};
    // Different ink mixes can print the same colour, so the inks are compared by the colour the
    // model predicts for them. The reference is the model's own separation, not the target, so
    // whatever that separation loses is not charged to the profile.
    const Lab expected = model_->to_lab_rel(model_->from_lab(target, Intent::relative_colorimetric, true));
    const float de = delta_e2000(model_->to_lab_rel(inks), expected);
    worst = std::fmax(worst, de), sum += de;
  }
  std::printf("PCS to device through LittleCMS: mean %.3f, max %.3f ΔE2000 over %d colours\n", sum / n, worst, n);
  EXPECT_LT(sum / n, 0.5f);
  EXPECT_LT(worst, 4.0f);
}

}  // namespace
}  // namespace vt::color::icc_out
