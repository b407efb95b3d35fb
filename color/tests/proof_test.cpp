/*
 * Exercises soft proofing from the text form of a target to the cached lookup table. The first two
 * tests parse and store targets and setups without a colour engine. The Proofing fixture then
 * gives its tests a Cms on sRGB and the generic press, whose proof_srgb converts one colour at a
 * time and serves as the reference for the tables that ProofLut::build makes. The last test
 * follows proof_lut, which hands out such tables from a cache that register_icc empties.
 */
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "cms/builtin.h"
#include "color/proof.h"
#include "color/settings.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

// The initialiser is positional: target, intent, paper flag, separations. The cache test fills in
// the separations itself to see whether they matter.
ProofSetup setup_for(ProofTarget target, bool paper = false) {
  return {std::move(target), Intent::relative_colorimetric, paper, std::nullopt};
}

TEST(ProofTargets, NamesParseAndRoundTrip) {
  // Later checks pick targets by position, so the order here must stay in step with the indices
  // used below the loop.
  const ProofTarget all[] = {{ProofTarget::WorkingCmyk{}}, {ProofTarget::Cmyk{"Press | A"}},
                             {ProofTarget::LegacyMacRgb{}}, {ProofTarget::Srgb{}},
                             {ProofTarget::MonitorRgb{}},   {ProofTarget::Protanopia{}},
                             {ProofTarget::Deuteranopia{}}};
  for (const ProofTarget& t : all) {
    SCOPED_TRACE(t.id());
    EXPECT_EQ(ProofTarget::parse(t.id()), t);
    const auto back = base::json::read_text<ProofTarget>(base::json::to_text(t));
    // Stops on a failed read, since the next line dereferences the result.
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, t);
  }
  // The profile name follows the prefix as it is, spaces and bar included. A bare "cmyk" without
  // the colon means the working space instead.
  EXPECT_EQ(all[1].id(), "cmyk:Press | A");
  EXPECT_EQ(ProofTarget::parse("cmyk:"), (ProofTarget{ProofTarget::Cmyk{""}}));
  EXPECT_EQ(ProofTarget::parse("cmyk"), all[0]);
  EXPECT_EQ(ProofTarget::parse("sRGB"), all[3]);
  EXPECT_EQ(ProofTarget::parse("macRgb"), all[2]);
  EXPECT_EQ(ProofTarget::parse("monitor"), all[4]);
  // Matching is case-sensitive: "sRGB" and "monitor" are accepted above, while "Srgb" and
  // "Monitor" are refused.
  for (const char* refused : {"CMYK", "Srgb", "Monitor", ""}) EXPECT_FALSE(ProofTarget::parse(refused)) << refused;
}

TEST(ProofTargets, StoredForms) {
  EXPECT_EQ(base::json::to_text(ProofTarget{ProofTarget::Cmyk{"P"}}, base::json::Style::compact),
            R"({"kind":"cmyk","profile":"P"})");
  // A target without a profile leaves the key out when written, though the reader also takes an
  // explicit null for it.
  EXPECT_EQ(base::json::to_text(ProofTarget{ProofTarget::Srgb{}}, base::json::Style::compact), R"({"kind":"srgb"})");
  const auto read = [](std::string_view text) { return base::json::read_text<ProofTarget>(text); };
  // Keys may come in either order, and the unknown key x is ignored.
  EXPECT_EQ(*read(R"({"profile":"P","kind":"cmyk","x":1})"), (ProofTarget{ProofTarget::Cmyk{"P"}}));
  EXPECT_EQ(*read(R"({"kind":"srgb","profile":null})"), (ProofTarget{ProofTarget::Srgb{}}));
  // The array form goes by position, kind then profile. Both places must be there: protanopia
  // passes null for the second, and the one-element ["srgb"] is refused further down.
  EXPECT_EQ(*read(R"(["cmyk","P"])"), (ProofTarget{ProofTarget::Cmyk{"P"}}));
  EXPECT_EQ(*read(R"(["protanopia",null])"), (ProofTarget{ProofTarget::Protanopia{}}));
  const test_support::ReadError errors[] = {
      {R"({"profile":"P"})", "missing field `kind`"},
      {R"({"kind":"cmyk"})", "missing field `profile`"},
      {R"({"kind":"cmyk","kind":"srgb"})", "duplicate field `kind`"},
  };
  test_support::expect_read_errors<ProofTarget>(errors);
  // A profile name on an sRGB target is an error; it is not silently dropped.
  for (const char* bad : {R"({"kind":"srgb","profile":"P"})", R"({"kind":"paper"})", R"(["srgb"])"})
    EXPECT_FALSE(read(bad)) << bad;

  // A missing simulatePaper reads as false and missing separations as nullopt, but intent is
  // required. Writing back spells out the false flag and omits the absent separations.
  const auto setup = base::json::read_text<ProofSetup>(R"({"target":{"kind":"srgb"},"intent":"perceptual"})");
  ASSERT_TRUE(setup);
  EXPECT_EQ(*setup, (ProofSetup{{ProofTarget::Srgb{}}, Intent::perceptual, false, std::nullopt}));
  EXPECT_EQ(base::json::to_text(*setup, base::json::Style::compact),
            R"({"target":{"kind":"srgb"},"intent":"perceptual","simulatePaper":false})");
  const test_support::ReadError setup_errors[] = {{R"({"target":{"kind":"srgb"}})", "missing field `intent`"}};
  test_support::expect_read_errors<ProofSetup>(setup_errors);
}

class Proofing : public ::testing::Test {
 protected:
  // GoogleTest constructs the fixture anew for each test, so no test sees another's Cms. The table
  // cache is not renewed with it: its count comes from a free function that takes no Cms.
  std::shared_ptr<const Cms> cms_ = std::make_shared<const Cms>(
      *Cms::create({std::string(k_srgb_space), std::string(k_generic_cmyk_space), true, Intent::relative_colorimetric}));
};

TEST_F(Proofing, ColourVisionMatricesAsPublished) {
  // Three independent colours with every product of the matrices inside 0..1, so that each of the
  // nine entries of both matrices shows in the result.
  const Matrix3 protanopia{0.152286f,  1.052583f,  -0.204868f, 0.114503f, 0.786281f,
                           0.099216f,  -0.003882f, -0.048116f, 1.051998f};
  const Matrix3 deuteranopia{0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f,
                             0.047413f, -0.011820f, 0.042940f, 0.968881f};
  for (const Float3 v : {Float3{0.6f, 0.5f, 0.4f}, Float3{0.3f, 0.7f, 0.5f}, Float3{0.5f, 0.45f, 0.7f}}) {
    for (const auto& [target, m] : {std::pair{ProofTarget{ProofTarget::Protanopia{}}, protanopia},
                                    std::pair{ProofTarget{ProofTarget::Deuteranopia{}}, deuteranopia}}) {
      // The matrix works on linear light, so each channel is decoded first and encoded again
      // afterwards. For protanopia and the first colour, the linear values are about 0.319, 0.214
      // and 0.133, and the red row gives 0.0485 + 0.2253 - 0.0272, about 0.247.
      const Float3 lin = mat_mul(m, {srgb_to_linear(v[0]), srgb_to_linear(v[1]), srgb_to_linear(v[2])});
      Float3 want{};
      for (std::size_t i = 0; i < 3; ++i) {
        // Guards the choice of colours: a product outside this range could be clipped, and
        // clipping would hide a wrong matrix entry.
        ASSERT_GT(lin[i], 0.0f);
        ASSERT_LT(lin[i], 1.0f);
        want[i] = linear_to_srgb(lin[i]);
      }
      // Compared without tolerance, so proof_srgb has to arrive at the very same floats as the
      // steps above.
      EXPECT_EQ(cms_->proof_srgb(v, setup_for(target)), want);
    }
  }
}

TEST_F(Proofing, PerColourConversions) {
  const Float3 grey{0.5f, 0.5f, 0.5f};
  // The sRGB target changes nothing but the range: 1.5 is cut to 1, -1 is raised to 0, and 0.5
  // passes through exactly.
  EXPECT_EQ(cms_->proof_srgb({1.5f, -1.0f, 0.5f}, setup_for({ProofTarget::Srgb{}})), (Float3{1, 0, 0.5f}));
  EXPECT_NEAR(cms_->proof_srgb(grey, setup_for({ProofTarget::LegacyMacRgb{}}))[0], 0.572f, 0.002f);
  EXPECT_EQ(cms_->proof_srgb({0.3f, 0.2f, 0.1f}, setup_for({ProofTarget::Cmyk{""}})), (Float3{0.3f, 0.2f, 0.1f}));
  // The press round trip, media-relative or with the paper's own colour.
  const Float3 press = cms_->proof_srgb({0, 0, 1}, setup_for({ProofTarget::WorkingCmyk{}}));
  // The generic model is there to dereference because the fixture chose the generic press as its
  // CMYK space.
  const auto& model = *cms_->cmyk().generic;
  EXPECT_EQ(press, model.to_srgb(model.from_srgb({0, 0, 1}, Intent::relative_colorimetric, true), false));
  // Naming the active CMYK space outright must give the same colour as asking for the working
  // space.
  EXPECT_EQ(cms_->proof_srgb({0, 0, 1}, setup_for({ProofTarget::Cmyk{std::string(k_generic_cmyk_space)}})), press);
  // With the paper flag on, white is no longer 1 in every channel but takes the tint of the stock.
  const Float3 paper = cms_->proof_srgb({1, 1, 1}, setup_for({ProofTarget::WorkingCmyk{}}, true));
  EXPECT_LT(paper[1], 0.97f);
  // Protanopes see red and green alike; white and black stay.
  const Float3 red = cms_->proof_srgb({1, 0, 0}, setup_for({ProofTarget::Protanopia{}}));
  const Float3 green = cms_->proof_srgb({0, 1, 0}, setup_for({ProofTarget::Protanopia{}}));
  // Full red keeps just the first matrix column, about 0.152 in red and 0.115 in green, which
  // encode to roughly 0.43 and 0.37.
  EXPECT_LT(std::fabs(red[0] - red[1]), 0.35f);
  EXPECT_GT(green[0], 0.5f);
  // Each matrix row adds up to 1 within rounding, so equal channels stay equal and white comes
  // back as white.
  const Float3 white = cms_->proof_srgb({1, 1, 1}, setup_for({ProofTarget::Deuteranopia{}}));
  for (const float c : white) EXPECT_NEAR(c, 1.0f, 0.002f);
}

TEST_F(Proofing, TablesMatchDirectConversion) {
  for (const ProofTarget& t : {ProofTarget{ProofTarget::WorkingCmyk{}}, ProofTarget{ProofTarget::Deuteranopia{}}}) {
    SCOPED_TRACE(t.id());
    const ProofSetup setup = setup_for(t);
    const ProofLut lut = ProofLut::build(*cms_, setup);
    // 4913 is 17 cubed: 17 points an axis, 1/16 apart. The colour tested next therefore sits
    // exactly on the grid, at steps 8, 4 and 16.
    ASSERT_EQ(lut.entries().size(), 4913u);
    // On grid points the table is the conversion; between them, close to it.
    EXPECT_EQ(lut.apply({0.5f, 0.25f, 1.0f}), cms_->proof_srgb({0.5f, 0.25f, 1.0f}, setup));
    float worst = 0;
    // Takes 9 x 8 x 6 = 432 samples. No green or blue value here is a multiple of 1/16, so every
    // sample needs interpolation.
    for (float r = 0.03f; r < 1; r += 0.11f)
      for (float g = 0.05f; g < 1; g += 0.13f)
        for (float b = 0.02f; b < 1; b += 0.17f) {
          const Float3 x = lut.apply({r, g, b}), y = cms_->proof_srgb({r, g, b}, setup);
          worst = std::fmax(worst, delta_e2000(srgb_to_lab(x), srgb_to_lab(y)));
        }
    std::printf("%s table against direct proofing: max %.3f ΔE2000\n", t.id().c_str(), worst);
    EXPECT_LT(worst, 2.0f);
  }
  // An sRGB table should return its input, which isolates errors of interpolation and rounding
  // from those of colour conversion.
  const ProofLut identity = ProofLut::build(*cms_, setup_for({ProofTarget::Srgb{}}));
  EXPECT_EQ(identity.apply({0.5f, 0.5f, 0.5f}), (Float3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(identity.apply8(255, 255, 255), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(identity.apply8(0, 0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // These bytes fall between grid points, for example 200 / 255 * 16 is about 12.55, and must
  // still round back to themselves.
  EXPECT_EQ(identity.apply8(10, 128, 200), (std::array<std::uint8_t, 3>{10, 128, 200}));
}

TEST_F(Proofing, CacheKeepsEightAndRegistrationEmptiesIt) {
  const ProofSetup first = setup_for({ProofTarget::Cmyk{"key 0"}});
  const auto table = cms_->proof_lut(first);
  EXPECT_EQ(cms_->proof_lut(first), table);
  // Eight more keys make nine in all, one over the capacity, so "key 0" has to go. Tables left by
  // earlier tests don't disturb the count, as these keys alone fill the cache.
  for (int i = 1; i <= 8; ++i) (void)cms_->proof_lut(setup_for({ProofTarget::Cmyk{fmt::format("key {}", i)}}));
  EXPECT_EQ(proof_lut_count(), 8u);
  EXPECT_NE(cms_->proof_lut(first), table);  // evicted by the ninth, built anew
  // Separations are not part of the key; the paper flag is.
  ProofSetup with_seps = first;
  with_seps.separations = std::vector<std::string>{"Cyan"};
  // Both lookups must yield the same table, so a setup that differs just in its separations does
  // not take up a second place.
  EXPECT_EQ(cms_->proof_lut(with_seps), cms_->proof_lut(first));
  EXPECT_NE(cms_->proof_lut(setup_for({ProofTarget::Cmyk{"key 0"}}, true)), cms_->proof_lut(first));
  // With no name passed to register_icc, the description becomes the profile's name, so it has to
  // differ from the built-in names or registration is refused.
  cms::Profile p = cms::builtin::profile(cms::Builtin::adobe_rgb);
  p.description = "Proof Cache RGB";
  ASSERT_TRUE(register_icc(*p.to_bytes(), std::nullopt));
  // Cached tables are found by profile name, and a registration can change what a name stands for.
  // No proof_lut call may come between the registration and this count, or it would add a table
  // again.
  EXPECT_EQ(proof_lut_count(), 0u);
}

}  // namespace
}  // namespace vt::color
