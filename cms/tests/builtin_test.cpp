#include "cms/builtin.h"

#include <thread>

#include <gtest/gtest.h>

#include "cms/tests/lcms_oracle.h"

namespace vt::cms {
namespace {

// The two lookups differ on foreign names: "ISO Coated v2 (ECI)" has no exact member but may be
// replaced by coated_fogra39. Case and white space, the no-break space included, do not count. The
// whole key must match, so plain "sRGB" finds nothing.
TEST(BuiltinNames, MatchByNameKey) {
  struct Case {
    std::string_view name;
    std::optional<Builtin> by_name, stand_in;
  };
  const Case cases[] = {
      {"sRGB IEC61966-2.1", Builtin::srgb, Builtin::srgb},
      {" s R G B\tiec61966-2.1 ", Builtin::srgb, Builtin::srgb},
      {"SRGB IEC61966\u00A0-2.1", Builtin::srgb, Builtin::srgb},
      {"sRGB", std::nullopt, std::nullopt},
      {"ISO Coated v2 (ECI)", std::nullopt, Builtin::coated_fogra39},
      {"coatedfogra39", std::nullopt, Builtin::coated_fogra39},
      {"Coated FOGRA39 (ISO 12647-2:2004)", std::nullopt, Builtin::coated_fogra39},
      {"Coated FOGRA39 (fitted, plait-cms)", Builtin::coated_fogra39, Builtin::coated_fogra39},
      {"Coated FOGRA51", std::nullopt, std::nullopt},
      {"GRAY GAMMA 2.2 (LUMENWICKS)", Builtin::gray_gamma22, Builtin::gray_gamma22},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builtin::from_profile_name(c.name), c.by_name) << c.name;
    EXPECT_EQ(builtin::stand_in_for(c.name), c.stand_in) << c.name;
  }
  // Full lower-case mapping: the dotted capital I becomes i followed by a combining dot.
  EXPECT_EQ(builtin::profile_name_key("\u0130 X"), "i\u0307x");
}

TEST(BuiltinRgb, ColorantsSumToTheMediaWhite) {
  const Profile& s = builtin::srgb();
  ASSERT_TRUE(s.colorants && s.chad && s.trc);
  const double targets[] = {0.964202880859375, 1.0, 0.8249053955078125};
  // Compared exactly, not within a tolerance: the targets are the D50 white in ICC 16.16 fixed
  // point, for example 63190/65536 for X and 54061/65536 for Z. A colorant rounded on its own
  // could leave a row one unit off.
  for (int r = 0; r < 3; ++r) EXPECT_EQ((*s.colorants)[r][0] + (*s.colorants)[r][1] + (*s.colorants)[r][2], targets[r]);
  // ProPhoto's own white is already D50, so there is no chromatic adaptation to record.
  EXPECT_FALSE(builtin::profile(Builtin::pro_photo).chad);
  EXPECT_EQ(builtin::profile(Builtin::linear_srgb).colorants, s.colorants);
  EXPECT_NE(builtin::profile(Builtin::linear_srgb).trc, s.trc);
  EXPECT_EQ(s.description, "sRGB IEC61966-2.1");
}

TEST(BuiltinRgb, SrgbMatchesTheReferenceEnginesOwn) {
  auto pipe = Pipeline::create(3, builtin::srgb().device_to_pcs(Intent::relative_colorimetric)->stages);
  ASSERT_TRUE(pipe);
  testing::LcmsProfile ref(cmsCreate_sRGBProfile()), xyz(cmsCreateXYZProfile());
  // Without these flags the engine may replace the stages by an optimised form or reuse a cached
  // result, and the comparison would measure that too.
  testing::LcmsTransform t(cmsCreateTransform(ref.get(), TYPE_RGB_DBL, xyz.get(), TYPE_XYZ_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_TRUE(t);
  double worst = 0;
  for (const auto& rgb : testing::device_grid(3, 11)) {
    std::array<float, 16> ours{};
    pipe->run(rgb.data(), ours.data());
    const double in[3] = {rgb[0], rgb[1], rgb[2]};
    cmsCIEXYZ out;
    cmsDoTransform(t.get(), in, &out, 1);
    worst = std::max({worst, std::fabs(ours[0] - out.X), std::fabs(ours[1] - out.Y), std::fabs(ours[2] - out.Z)});
  }
  EXPECT_LE(worst, 1e-4);
}

TEST(BuiltinProfiles, EveryMemberIsWrittenAndOpensInTheReferenceEngine) {
  // Relies on the enumerators running from 0 to count - 1 without gaps.
  for (std::size_t i = 0; i < builtin::count; ++i) {
    const auto member = static_cast<Builtin>(i);
    SCOPED_TRACE(builtin::description(member));
    const Profile& p = builtin::profile(member);
    ASSERT_TRUE(p.encoded());
    EXPECT_EQ(p.version_major, 4);
    EXPECT_EQ(p.intent, 0);
    auto back = Profile::parse(*p.to_bytes());
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(back->color_space, p.color_space);
    EXPECT_TRUE(testing::lcms_open(*p.to_bytes())) << "refused by the reference engine";
  }
  const Profile& lab = builtin::profile(Builtin::lab_d50);
  EXPECT_EQ(lab.profile_class.kind, ProfileClassKind::color_space);
  EXPECT_TRUE(lab.a2b[0] && lab.b2a[0] && !lab.a2b[1] && !lab.b2a[1]);
  EXPECT_EQ(builtin::profile(Builtin::gray_gamma22).white_point[1], 1.0);
}

TEST(BuiltinProfiles, BuiltOnceAcrossThreads) {
  const Profile* seen[4] = {};
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while threads run; each thread
  // writes only its own slot, and the slots are read after the joins.
  for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { seen[t] = &builtin::profile(Builtin::rec2020); });
  for (auto& t : threads) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(seen[0], &builtin::profile(Builtin::rec2020));
}

TEST(BuiltinCmyk, StandInsNeverClaimFogra39) {
  // The FOGRA39 member is the fitted profile under its own name, not the synthetic one.
  EXPECT_TRUE(builtin::fogra39_is_fitted());
  const Profile& fogra = builtin::profile(Builtin::coated_fogra39);
  EXPECT_EQ(fogra.description, builtin::description(Builtin::coated_fogra39));
  EXPECT_NE(fogra.content_hash(), builtin::profile(Builtin::coated_cmyk).content_hash());
  // Stored bytes that do not parse give the synthetic profile under its own name, not an error.
  const std::vector<std::byte> garbage(300, std::byte{7});
  // 300 bytes exceed the 128-byte ICC header, so size alone does not rule them out; the 'acsp'
  // signature is absent.
  const Profile p = builtin::shipped_cmyk(Builtin::coated_fogra39, garbage);
  EXPECT_EQ(p.description, builtin::description(Builtin::coated_cmyk));
  EXPECT_TRUE(p.a2b[0]);
}

}  // namespace
}  // namespace vt::cms
