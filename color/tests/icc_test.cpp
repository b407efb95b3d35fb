/*
 * Tests ICC working spaces: how they are named and accepted, how their transforms are cached and
 * evaluated, and whether their colours agree with LittleCMS. The first group wraps built-in or
 * generated profiles and checks names, refusals and odd value counts. The second group writes a
 * profile to bytes, opens these in LittleCMS, and runs the same device values through both engines
 * with matching intent and black point settings.
 */
#include <lcms2.h>

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "cms/tests/lcms_oracle.h"
#include "color/icc.h"
#include "color/icc_out.h"

namespace vt::color::icc {
namespace {

using cms::testing::LcmsProfile;
using cms::testing::LcmsTransform;

// Changes just the description of a built-in profile, so a test can vary the name while the colour
// data stays valid.
std::shared_ptr<const cms::Profile> builtin_copy(cms::Builtin member, std::string description) {
  cms::Profile p = cms::builtin::profile(member);
  p.description = std::move(description);
  return std::make_shared<const cms::Profile>(std::move(p));
}

TEST(IccWorkingSpace, NamesFromTheCallerOrTheTrimmedDescription) {
  struct Case {
    std::optional<std::string> given;
    std::string description, expected;
  };
  // Names from the description lose NULs and white space at both ends, including U+00A0 and
  // U+3000. The strings with embedded NULs pass their length, 16 and 4, because a plain literal
  // would end at the first NUL. If nothing is left after trimming, the fallback name is built from
  // the profile kind.
  const Case cases[] = {
      {"My RGB", "Whatever", "My RGB"},
      {std::nullopt, std::string("\0\0  Studio RGB \t", 16), "Studio RGB"},
      {std::nullopt, "\u00a0Wide\u3000", "Wide"},
      {std::nullopt, std::string(" \0 \n", 4), "Untitled Rgb profile"},
      {std::nullopt, "", "Untitled Rgb profile"},
      // A name given as empty text is the name; only a missing one falls back.
      {std::string(), "Whatever", ""},
      {std::string(), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto p = IccProfile::from_profile(c.given, builtin_copy(cms::Builtin::srgb, c.description));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name(), c.expected);
    EXPECT_EQ(p->kind(), ProfileKind::rgb);
  }
  const auto gray = IccProfile::from_profile(std::nullopt, builtin_copy(cms::Builtin::s_gray, ""));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->name(), "Untitled Gray profile");
  EXPECT_EQ(gray->channels(), 1u);
}

TEST(IccWorkingSpace, RefusesOtherSpacesAndUnreadableBytes) {
  // This profile is well formed, so the refusal comes from its colour space and not from the
  // parser.
  const auto lab = IccProfile::from_profile(std::nullopt, builtin_copy(cms::Builtin::lab_d50, "Lab"));
  ASSERT_FALSE(lab);
  EXPECT_EQ(lab.error(), CmsError::unsupported("profile colour space Lab is not RGB, CMYK or Gray"));
  // Ten bytes cannot hold the 128-byte ICC header, so parsing fails, and the parser's own message
  // must come through unchanged in the error text.
  const std::byte junk[10]{};
  const auto bad = IccProfile::from_bytes(std::nullopt, junk);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, CmsErrorKind::invalid_profile);
  EXPECT_EQ(bad.error().text, cms::Profile::parse(junk).error().display());
}

TEST(IccWorkingSpace, BuiltinRgbByExactName) {
  for (const char* name : {"sRGB IEC61966-2.1", "Display P3", "Adobe RGB (1998) compatible", "ProPhoto RGB"}) {
    const auto p = builtin_rgb(name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(p->name(), name);
    EXPECT_TRUE(p->usable()) << name;
  }
  // Lookup compares the whole name as written: a hyphen in place of a space or a change of case is
  // enough to miss.
  EXPECT_FALSE(builtin_rgb("Adobe RGB (1998)-compatible"));
  EXPECT_FALSE(builtin_rgb("srgb iec61966-2.1"));
  const auto fogra = coated_fogra39();
  ASSERT_TRUE(fogra);
  EXPECT_EQ(fogra->name(), k_fogra39_name);
  EXPECT_EQ(fogra->kind(), ProfileKind::cmyk);
}

TEST(IccWorkingSpace, TransformsAreLinkedOncePerIntentAndCompensation) {
  const auto p = builtin_rgb("Display P3");
  ASSERT_TRUE(p);
  const auto first = p->to_xf(Intent::perceptual, true);
  ASSERT_NE(first, nullptr);
  // Comparing pointers shows that the second request returns the transform linked by the first.
  // Compensation is part of the key, so switching it off must give a different object.
  EXPECT_EQ(first, p->to_xf(Intent::perceptual, true));
  EXPECT_NE(first, p->to_xf(Intent::perceptual, false));
  EXPECT_EQ(first->options().intent, Intent::perceptual);
  EXPECT_TRUE(first->options().exact_float);
  EXPECT_TRUE(first->options().black_point_compensation);
}

TEST(IccWorkingSpace, EvaluationRefusesWrongCountsAndNonFiniteOutput) {
  // A pipeline with no stages passes its three channels straight through, so the expected output
  // is the input.
  auto identity = cms::Pipeline::create(3, {});
  ASSERT_TRUE(identity);
  auto t = cms::Transform::from_pipeline(std::move(*identity), {});
  ASSERT_TRUE(t);
  const float ok[3] = {0.1f, 0.2f, 0.3f};
  ASSERT_TRUE(eval(&*t, ok, 3));
  EXPECT_EQ(*eval(&*t, ok, 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // Too few inputs, an output count that differs from the pipeline's three channels, and a null
  // transform are refused, not padded or cut.
  EXPECT_FALSE(eval(&*t, std::span(ok, 2), 3));
  EXPECT_FALSE(eval(&*t, ok, 4));
  EXPECT_FALSE(eval(nullptr, ok, 3));
  // The identity pipeline carries the NaN to the output, which is where evaluation must catch it.
  const float nan[3] = {NAN, 0.2f, 0.3f};
  EXPECT_FALSE(eval(&*t, nan, 3));
}

TEST(IccWorkingSpace, CmykGivenThreeValuesTakesNoBlack) {
  const auto cmyk = IccProfile::from_profile(std::nullopt, icc_out::settings_profile());
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->name(), "Pellam Layout Generic CMYK (SWOP-like)");
  // A missing fourth value counts as zero black, so three inks and the same three plus 0.0 must
  // agree. A fifth value is ignored.
  const float three[3] = {0.2f, 0.4f, 0.6f}, four[4] = {0.2f, 0.4f, 0.6f, 0.0f};
  EXPECT_EQ(cmyk->to_srgb(three, Intent::relative_colorimetric, false),
            cmyk->to_srgb(four, Intent::relative_colorimetric, false));
  const float five[5] = {0.2f, 0.4f, 0.6f, 0.0f, 0.9f};
  EXPECT_EQ(cmyk->to_lab(five), cmyk->to_lab(four));
}

// The same profile bytes through LittleCMS's unoptimised float transforms.
class IccAgainstLcms : public ::testing::Test {
 protected:
  // Goes through to_bytes, so the comparisons cover writing the profile as well as using it.
  static LcmsProfile open(const cms::Profile& p) { return cms::testing::lcms_open(*p.to_bytes()); }
  LcmsProfile srgb_ = open(cms::builtin::srgb());
  LcmsProfile lab_{cmsCreateLab4Profile(nullptr)};
};

TEST_F(IccAgainstLcms, RgbSpaceToAndFromSrgb) {
  const auto adobe = builtin_rgb("Adobe RGB (1998) compatible");
  ASSERT_TRUE(adobe);
  const LcmsProfile theirs = open(*adobe->profile());
  const LcmsTransform to(cmsCreateTransform(theirs.get(), TYPE_RGB_FLT, srgb_.get(), TYPE_RGB_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  const LcmsTransform from(cmsCreateTransform(srgb_.get(), TYPE_RGB_FLT, theirs.get(), TYPE_RGB_FLT,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_NE(to, nullptr);
  ASSERT_NE(from, nullptr);
  float worst = 0.0f;
  // Nine steps per channel, from 0 to 1 inclusive, give 729 points. Each triple is used twice,
  // once as a colour of the working space and once as sRGB.
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      for (int k = 0; k <= 8; ++k) {
        const Float3 v{i / 8.0f, j / 8.0f, k / 8.0f};
        Float3 to_want{}, from_want{};
        cmsDoTransform(to.get(), v.data(), to_want.data(), 1);
        cmsDoTransform(from.get(), v.data(), from_want.data(), 1);
        // Compensation is off because the LittleCMS transforms are created without their black
        // point flag. Enabling it on one side would compare two different conversions.
        const auto to_got = adobe->to_srgb(v, Intent::relative_colorimetric, false);
        const auto from_got = adobe->from_srgb(v, Intent::relative_colorimetric, false);
        ASSERT_TRUE(to_got && from_got);
        // Compared clipped: outside 0..1 the two engines extend the curves differently.
        const auto clip = [](float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); };
        for (std::size_t c = 0; c < 3; ++c) {
          worst = std::fmax(worst, std::fabs(clip((*to_got)[c]) - clip(to_want[c])));
          worst = std::fmax(worst, std::fabs(clip((*from_got)[c]) - clip(from_want[c])));
        }
      }
  std::printf("Adobe RGB to and from sRGB: max difference %.2e\n", worst);
  // The limit is about a two-hundredth of an 8-bit step, 1/255, so a visible difference cannot
  // hide under it.
  EXPECT_LT(worst, 2e-5f);
}

TEST_F(IccAgainstLcms, CmykSpaceToSrgbAndLab) {
  const auto space = coated_fogra39();
  ASSERT_TRUE(space);
  const LcmsProfile theirs = open(*space->profile());
  const LcmsTransform to_srgb(cmsCreateTransform(theirs.get(), TYPE_CMYK_FLT, srgb_.get(), TYPE_RGB_FLT,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  const LcmsTransform to_lab(cmsCreateTransform(theirs.get(), TYPE_CMYK_FLT, lab_.get(), TYPE_Lab_FLT,
                                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_NE(to_srgb, nullptr);
  ASSERT_NE(to_lab, nullptr);
  // The fixed seed repeats the same inks on each run, so a failure can be reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  float sum_rgb = 0, worst_rgb = 0, sum_lab = 0, worst_lab = 0;
  const int n = 200;
  for (int i = 0; i < n; ++i) {
    const float v[4] = {u(rng), u(rng), u(rng), u(rng)};
    // The float CMYK format of LittleCMS is in percent, while its RGB format is 0..1 and its Lab
    // format uses real Lab units. Thus the inks need scaling and the results do not.
    const float lcms_in[4] = {v[0] * 100, v[1] * 100, v[2] * 100, v[3] * 100};
    Float3 rgb{};
    cmsDoTransform(to_srgb.get(), lcms_in, rgb.data(), 1);
    float lab[3];
    cmsDoTransform(to_lab.get(), lcms_in, lab, 1);
    const auto ours_rgb = space->to_srgb(v, Intent::relative_colorimetric, false);
    // This call names no intent. Its result is held against the relative colorimetric transform,
    // so that is the behaviour it must keep.
    const auto ours_lab = space->to_lab(v);
    ASSERT_TRUE(ours_rgb && ours_lab);
    // Both RGB results are turned into Lab first, so the sRGB and Lab comparisons report the same
    // unit and can share their limits.
    const float de_rgb = delta_e2000(srgb_to_lab(*ours_rgb), srgb_to_lab(rgb));
    const float de_lab = delta_e2000(*ours_lab, Lab{lab[0], lab[1], lab[2]});
    sum_rgb += de_rgb, worst_rgb = std::fmax(worst_rgb, de_rgb);
    sum_lab += de_lab, worst_lab = std::fmax(worst_lab, de_lab);
  }
  std::printf("CMYK to sRGB: mean %.4f max %.4f; to Lab: mean %.4f max %.4f ΔE2000\n", sum_rgb / n, worst_rgb,
              sum_lab / n, worst_lab);
  EXPECT_LT(sum_rgb / n, 0.05f);
  EXPECT_LT(worst_rgb, 0.3f);
  EXPECT_LT(sum_lab / n, 0.05f);
  EXPECT_LT(worst_lab, 0.3f);
}

}  // namespace
}  // namespace vt::color::icc
