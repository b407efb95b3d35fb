/*
 * Checks CmsConversion against LittleCMS: both are given the same profile bytes and the same
 * colours, and the largest difference is measured in 8-bit levels. The profiles are the built-in
 * condition, files from the k_gs directory and one edited copy, so that directory must be present.
 * An Oracle holds the LittleCMS side for one profile, while CmsConversion::from_bytes builds the
 * side under test. The remaining tests cover refusal messages, buffer sizes, descriptions, the Lab
 * helpers and use from several threads at once.
 */
#include "prepress/conversion.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cms/builtin.h"

namespace vt::prepress {
namespace {

// A path that cannot be opened gives an empty vector, not an error, because the iterator over a
// closed stream is at its end at once. Callers that need the file must check for that.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// ICC profiles store numbers with the high byte first: the bytes 00 00 01 02 read as 258. There is
// no bounds check, so at + 3 must lie inside the buffer.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Renames the tags of the given signatures so that no reader finds them.
std::vector<std::uint8_t> without_tags(std::vector<std::uint8_t> icc, std::initializer_list<const char*> tags) {
  // The tag count follows the 128-byte ICC header, and from byte 132 on each tag takes 12 bytes:
  // signature, offset and size. The buffer must therefore hold a complete header and tag table.
  const std::uint32_t count = be32(icc, 128);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 132 + 12 * std::size_t(i);
    for (const char* t : tags)
      if (std::memcmp(&icc[at], t, 4) == 0) {
        // The index goes into the new name so that no two renamed tags share a signature: entry 28
        // becomes "zzbc" (28 / 26 = 1, 28 % 26 = 2). Offset, size and tag data stay as they were,
        // so the rest of the profile remains valid.
        std::memcpy(&icc[at], "zz", 2);
        icc[at + 2] = static_cast<std::uint8_t>('a' + i / 26), icc[at + 3] = static_cast<std::uint8_t>('a' + i % 26);
      }
  }
  return icc;
}

const std::filesystem::path k_gs = "/usr/share/color/icc/ghostscript";

// Owns two profiles and two transforms and releases them in its destructor. It must not be copied,
// since both copies would then free the same handles.
struct Oracle {
  cmsHPROFILE profile = nullptr, srgb = nullptr;
  cmsHTRANSFORM from_rgb = nullptr, to_rgb = nullptr;
  explicit Oracle(const std::vector<std::uint8_t>& icc) {
    profile = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    srgb = cmsCreate_sRGBProfile();
    // The flags keep LittleCMS from replacing the pipeline with a simplified one, so the float
    // results stay close to the profile's own tables. This direction runs without black-point
    // compensation; to_rgb below runs with it.
    from_rgb = cmsCreateTransform(srgb, TYPE_RGB_FLT, profile, TYPE_CMYK_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                  cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    to_rgb = cmsCreateTransform(profile, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
  }
  ~Oracle() {
    // LittleCMS returns null for a transform or profile it cannot create, and a test that asserts
    // on such a handle still runs this destructor.
    if (from_rgb) cmsDeleteTransform(from_rgb);
    if (to_rgb) cmsDeleteTransform(to_rgb);
    if (profile) cmsCloseProfile(profile);
    if (srgb) cmsCloseProfile(srgb);
  }
};

struct Case {
  const char* name;
  std::vector<std::uint8_t> icc;
};

// The last entry has neither B2A1 nor B2A2, which makes the conversion work from B2A0 and puts
// that fallback through the same comparisons as the complete profiles.
std::vector<Case> profiles() {
  const auto fogra = CmsConversion::fogra39_bytes();
  return {{"fogra39", {fogra.begin(), fogra.end()}},
          {"default_cmyk", read_file(k_gs / "default_cmyk.icc")},
          {"ps_cmyk", read_file(k_gs / "ps_cmyk.icc")},
          {"default_cmyk_b2a0_only", without_tags(read_file(k_gs / "default_cmyk.icc"), {"B2A1", "B2A2"})}};
}

// LittleCMS scales float CMYK to 0..100.
double worst_level(const std::vector<float>& ours, const std::vector<float>& theirs) {
  // Ours is expected in 0..1 and is not clamped, so a value outside that range counts as an error.
  // Example: ours 0.50 against theirs 51 differs by 0.01, which is 2.55 levels and over the limit
  // of 2.0 used below.
  double worst = 0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(double(ours[i]) - std::clamp(double(theirs[i]) / 100.0, 0.0, 1.0)) * 255);
  return worst;
}

TEST(CmsConversion, SrgbToCmykMatchesTheReferenceEngineOnAGrid) {
  for (const Case& c : profiles()) {
    SCOPED_TRACE(c.name);
    // An empty vector means the profile file could not be read; stopping here tells that apart
    // from a conversion that refuses its bytes.
    ASSERT_FALSE(c.icc.empty());
    auto conv = CmsConversion::from_bytes(c.icc);
    ASSERT_TRUE(conv) << conv.error().text();
    Oracle lcms(c.icc);
    ASSERT_TRUE(lcms.from_rgb);
    std::vector<float> rgb;
    // Seventeen steps of 1/16 reach both 0 and 1 exactly and give 17 × 17 × 17 = 4913 colours.
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b)
          for (int v : {r, g, b}) rgb.push_back(static_cast<float>(v) / 16.0f);
    const std::size_t n = rgb.size() / 3;
    std::vector<float> ours(n * 4), theirs(n * 4);
    ASSERT_TRUE(conv->from_srgb(rgb, ours));
    cmsDoTransform(lcms.from_rgb, rgb.data(), theirs.data(), static_cast<cmsUInt32Number>(n));
    EXPECT_LE(worst_level(ours, theirs), 2.0);
  }
}

// Dark colours near grey sit in the steepest cells of a printing condition's Lab-indexed table:
// a grey at L* 25 and its neighbours a few units of a* and b* off it.
TEST(CmsConversion, LabToCmykMatchesTheReferenceEngineAroundDarkGreys) {
  for (const Case& c : profiles()) {
    SCOPED_TRACE(c.name);
    auto conv = CmsConversion::from_bytes(c.icc);
    ASSERT_TRUE(conv) << conv.error().text();
    Oracle lcms(c.icc);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Oracle has no transform from Lab, so one is built here on its open profile. It is released
    // by hand at the end of the loop body, before lcms closes that profile.
    cmsHTRANSFORM from_lab = cmsCreateTransform(lab, TYPE_Lab_FLT, lcms.profile, TYPE_CMYK_FLT,
                                                INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    ASSERT_TRUE(from_lab);
    std::vector<float> labs, xyz;
    for (float l : {10.0f, 17.5f, 25.0f, 30.0f, 60.0f})
      for (float a : {-12.0f, -6.25f, 0.0f, 0.5f, 6.0f})
        for (float b : {-3.75f, 0.0f, 0.5f, 9.0f}) {
          // Each colour is stored twice, as Lab for LittleCMS and as XYZ for from_pcs_xyz. Both
          // lists must keep the same order, because the results are compared by position.
          labs.insert(labs.end(), {l, a, b});
          const auto x = lab_to_xyz({l, a, b});
          xyz.insert(xyz.end(), x.begin(), x.end());
        }
    const std::size_t n = labs.size() / 3;
    std::vector<float> ours(n * 4), theirs(n * 4);
    ASSERT_TRUE(conv->from_pcs_xyz(xyz, ours));
    cmsDoTransform(from_lab, labs.data(), theirs.data(), static_cast<cmsUInt32Number>(n));
    EXPECT_LE(worst_level(ours, theirs), 2.0);
    cmsDeleteTransform(from_lab);
    cmsCloseProfile(lab);
  }
}

TEST(CmsConversion, CmykToSrgbMatchesTheReferenceEngineOnAGrid) {
  for (const Case& c : profiles()) {
    SCOPED_TRACE(c.name);
    auto conv = CmsConversion::from_bytes(c.icc);
    ASSERT_TRUE(conv) << conv.error().text();
    Oracle lcms(c.icc);
    ASSERT_TRUE(lcms.to_rgb);
    std::vector<std::uint8_t> cmyk;
    // Steps of 51 run from 0 to 255 in six values, so the grid has 6 × 6 × 6 × 6 = 1296 colours.
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b)
        for (int d = 0; d < 6; ++d)
          for (int e = 0; e < 6; ++e)
            for (int v : {a, b, d, e}) cmyk.push_back(static_cast<std::uint8_t>(v * 51));
    const std::size_t n = cmyk.size() / 4;
    std::vector<std::uint8_t> ours(n * 3), theirs(n * 3);
    ASSERT_TRUE(conv->to_srgb8(cmyk, ours));
    cmsDoTransform(lcms.to_rgb, cmyk.data(), theirs.data(), static_cast<cmsUInt32Number>(n));
    int worst = 0; double sum = 0; std::size_t over = 0;
    // Differences are counted per channel, not per pixel: 1296 colours give 3888 channels, of
    // which 648 may be off by more than two levels.
    for (std::size_t i = 0; i < ours.size(); ++i) { const int d = std::abs(int(ours[i]) - int(theirs[i])); worst = std::max(worst, d); sum += d; over += d > 2; }
    // Black-point compensation finds slightly different black points in the two engines.
    EXPECT_LE(sum / double(ours.size()), 1.0);
    EXPECT_LE(worst, 16);
    EXPECT_LE(over, ours.size() / 6);
  }
}

TEST(CmsConversion, RefusesProfilesThatCannotBeAPrintingCondition) {
  const auto rgb = read_file(k_gs / "default_rgb.icc");
  EXPECT_EQ(CmsConversion::from_bytes(rgb).error().text(), "the profile is not CMYK");
  // With all three BToA tables renamed, the profile can still turn ink into colour but has no way
  // from colour to ink.
  const auto a2b_only = without_tags(read_file(k_gs / "default_cmyk.icc"), {"B2A0", "B2A1", "B2A2"});
  EXPECT_EQ(CmsConversion::from_bytes(a2b_only).error().text(), "the profile has no PCS-to-device (BToA) tables");
  // Twenty bytes are less than the 128-byte header, so reading fails before any tag is looked at.
  const std::vector<std::uint8_t> short_bytes(20, 0);
  EXPECT_EQ(CmsConversion::from_bytes(short_bytes).error().text(), "the profile could not be read: Truncated");
}

TEST(CmsConversion, PerceptualOnlyWhenTheColorimetricTableIsMissing) {
  const auto full = read_file(k_gs / "default_cmyk.icc");
  EXPECT_FALSE(CmsConversion::from_bytes(full)->perceptual());
  // B2A1 is the colorimetric table and B2A0 the perceptual one. With B2A1 and B2A2 gone, B2A0 is
  // what remains, and perceptual() lets a caller find out.
  EXPECT_TRUE(CmsConversion::from_bytes(without_tags(full, {"B2A1", "B2A2"}))->perceptual());
}

TEST(CmsConversion, CountRulesOfTheBufferOperations) {
  const CmsConversion conv = CmsConversion::fogra39();
  // Six floats are two XYZ colours and need eight floats of CMYK. An output of another size is
  // refused, and so is an input that is not a multiple of three, such as the four and five floats
  // below.
  std::vector<float> six(6, 0.5f), eight(8), four(4);
  EXPECT_TRUE(conv.from_pcs_xyz(six, eight));
  EXPECT_FALSE(conv.from_pcs_xyz(six, four));
  EXPECT_FALSE(conv.from_pcs_xyz(std::span<const float>(four), std::span<float>(four)));
  EXPECT_FALSE(conv.from_srgb(std::span<const float>(six).first(5), std::span<float>(eight)));
  std::vector<std::uint8_t> cmyk(8, 0), rgb6(6), rgb8(8);
  EXPECT_TRUE(conv.to_srgb8(cmyk, rgb6));
  // An output that is too large is refused as well: two CMYK pixels need exactly six RGB bytes,
  // not eight.
  EXPECT_FALSE(conv.to_srgb8(cmyk, rgb8));
  std::vector<float> lab6(6, 50.0f);
  std::vector<std::uint8_t> three(3);
  EXPECT_FALSE(lab_to_srgb8(lab6, three));
}

TEST(CmsConversion, DescriptionsAndTheBuiltInCondition) {
  EXPECT_EQ(CmsConversion::fogra39().description(), std::string(cms::builtin::description(cms::Builtin::coated_fogra39)));
  cms::Profile blank = cms::builtin::profile(cms::Builtin::coated_fogra39);
  // A description of nothing but spaces counts as none, so callers get nullopt in place of a blank
  // label.
  blank.description = "   ";
  EXPECT_EQ(CmsConversion::from_profile(blank)->description(), std::nullopt);
}

TEST(CmsConversion, LabConversionsRoundWhiteAndGoThroughThePcs) {
  const auto white = srgb8_to_lab({255, 255, 255});
  ASSERT_TRUE(white);
  EXPECT_NEAR(white->l, 100, 0.5);
  EXPECT_NEAR(white->a, 0, 0.5);
  EXPECT_NEAR(white->b, 0, 0.5);
  const auto red = srgb8_to_lab({255, 0, 0});
  ASSERT_TRUE(red);
  EXPECT_NEAR(red->l, 54.3, 1.0);  // sRGB red under D50 adaptation
  EXPECT_NEAR(red->a, 80.8, 2.0);
  std::vector<float> lab{red->l, red->a, red->b};
  std::vector<std::uint8_t> back(3);
  // Going to Lab and back may cost two levels per channel, which leaves room for float rounding
  // and the final bytes.
  ASSERT_TRUE(lab_to_srgb8(lab, back));
  EXPECT_GE(back[0], 253);
  EXPECT_LE(back[1], 2);
  EXPECT_LE(back[2], 2);
  // The XYZ path: D50 white is paper, no ink.
  const auto paper = CmsConversion::fogra39().from_pcs_xyz(std::array<float, 3>{0.9642f, 1.0f, 0.8249f});
  ASSERT_TRUE(paper);
  for (float v : *paper) EXPECT_LT(v, 0.02f);
}

TEST(CmsConversion, ConcurrentFirstUseBuildsOneTransformEach) {
  // The conversion is fresh, so the threads make its first from_srgb calls. Each thread writes to
  // its own element of got, which has its full size beforehand and never moves; conv is what they
  // share.
  const CmsConversion conv = CmsConversion::from_bytes(read_file(k_gs / "ps_cmyk.icc")).value();
  std::vector<std::array<float, 4>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      const std::array<float, 3> rgb{0.2f, 0.4f, 0.6f};
      EXPECT_TRUE(conv.from_srgb(rgb, got[i]));
    });
  for (auto& t : threads) t.join();
  // The comparison is exact, without a tolerance, because the same input through the same
  // transform must give the same bits in every thread.
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

}  // namespace
}  // namespace vt::prepress
