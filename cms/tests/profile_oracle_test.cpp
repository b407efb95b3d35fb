// Our parser and writer against the reference engine, on Debian's profiles and on profiles the
// reference engine generates for the cases no installed file has.

#include <filesystem>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "cms/icc_bytes_internal.h"
#include "cms/tests/lcms_oracle.h"
#include "cms/write.h"

namespace vt::cms {
namespace {

using namespace vt::cms::testing;
namespace fs = std::filesystem;

// The iterator does not descend into subdirectories, so each one is listed by name. With an error
// code a missing directory gives an empty range instead of an exception. The result is sorted
// because directory order is unspecified, which keeps failures in the same order from run to run.
std::vector<fs::path> debian_profiles() {
  std::vector<fs::path> out;
  for (const char* dir : {"/usr/share/color/icc", "/usr/share/color/icc/colord", "/usr/share/color/icc/ghostscript"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const auto ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".icc" || ext == ".ICM" || ext == ".icm")) out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Stats {
  double max = 0, sum = 0;
  std::size_t n = 0;
  void add(double d) { max = std::max(max, d), sum += d, ++n; }
  // Gives 0 when nothing was added, so empty statistics pass every bound. compare_with_reference
  // relies on its own EXPECT lines to report a failure before it returns them.
  double mean() const { return n ? sum / static_cast<double>(n) : 0.0; }
};

// Only the device-to-PCS tables matter, as that is the direction compared; a profile with BToA
// tables alone is held to the stricter bound.
bool has_lookup_tables(const Profile& p) { return p.a2b[0] || p.a2b[1] || p.a2b[2]; }

// Our device-to-PCS stages against the reference engine's unoptimised transform to Lab.
Stats compare_with_reference(const Profile& ours, cmsHPROFILE ref, Intent intent, int steps) {
  Stats s;
  // The stages and the PCS they end in come from our parser, while the handle may have been opened
  // from other bytes. The writer tests use this to compare an original with its rewritten form.
  auto stages = ours.device_to_pcs(intent);
  EXPECT_TRUE(stages) << stages.error().display();
  if (!stages) return s;
  const std::size_t channels = ours.color_space.channels();
  auto pipe = Pipeline::create(channels, stages->stages);
  EXPECT_TRUE(pipe);
  const LcmsToLab reference(ref, ours.color_space, static_cast<int>(intent));
  EXPECT_TRUE(reference.ok());
  if (!pipe || !reference.ok()) return s;
  for (const auto& device : device_grid(channels, steps)) {
    const cmsCIELab a = our_lab(*pipe, stages->pcs, device);
    const cmsCIELab b = reference(device);
    // Colours that agree to within 1e-9 in plain Lab distance count as 0, and the CIEDE2000
    // formula is used only for the others. All three of its weights are 1.
    s.add(cmsDeltaE(&a, &b) < 1e-9 ? 0.0 : cmsCIE2000DeltaE(&a, &b, 1, 1, 1));
  }
  return s;
}

// A format of 0 means that the colour space cannot be compared. Device links end in device colour
// and abstract profiles start from the PCS, so neither has a device-to-PCS transform to compare.
bool comparable(const Profile& p) {
  return lcms_double_format(p.color_space) != 0 && p.profile_class.kind != ProfileClassKind::device_link &&
         p.profile_class.kind != ProfileClassKind::abstract;
}

// See LcmsToLab: perceptual comparisons hold for version 2 profiles only.
std::vector<Intent> intents_to_compare(const Profile& p) {
  if (p.version_major >= 4) return {Intent::relative_colorimetric};
  return {Intent::perceptual, Intent::relative_colorimetric};
}

// The mean is tested for tables only. Without tables the maximum of 0.02 already bounds the mean.
void expect_within(const Stats& s, bool lookup, const std::string& what) {
  if (lookup) {
    EXPECT_LE(s.mean(), 0.05) << what;
    EXPECT_LE(s.max, 0.3) << what;
  } else {
    EXPECT_LE(s.max, 0.02) << what;
  }
}

TEST(DebianProfiles, ParseAndMatchTheReferenceEngine) {
  const auto files = debian_profiles();
  // Without this check an empty directory would let the loop below pass with nothing tested.
  ASSERT_GE(files.size(), 40u) << "the profile packages of scripts/deps.d/cms.list are missing";
  std::size_t compared = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const auto bytes = read_file(path);
    auto ours = Profile::parse(bytes);
    auto ref = lcms_open(bytes);
    ASSERT_TRUE(ref);
    // The class is asked of the reference engine, since our parser is expected to give no profile
    // for these files.
    if (cmsGetDeviceClass(ref.get()) == cmsSigNamedColorClass) {
      // colord's named-colour profiles hold a BToA table whose M-curve offset points into its
      // matrix; they are refused before their 3→1 channel count is checked.
      EXPECT_FALSE(ours);
      continue;
    }
    ASSERT_TRUE(ours) << ours.error().display();
    if (!comparable(*ours)) continue;
    for (Intent intent : intents_to_compare(*ours)) {
      // Four channels get fewer steps because a full grid grows with the power of the channel
      // count: 6^4 is 1,296 points, where 9^4 would be 6,561.
      const Stats s = compare_with_reference(*ours, ref.get(), intent, ours->color_space.channels() == 4 ? 6 : 9);
      expect_within(s, has_lookup_tables(*ours), fmt::format("intent {}", int(intent)));
    }
    ++compared;
  }
  // Counts the files that got past both skips, so a filter that became too strict would fail here
  // and not quietly shrink the test.
  EXPECT_GE(compared, 35u);
}

TEST(DebianProfiles, WrittenProfilesReadBackAndTransformAlike) {
  for (const auto& path : debian_profiles()) {
    SCOPED_TRACE(path.string());
    auto original = Profile::parse(read_file(path));
    // Files that our parser refuses, such as the named-colour ones, have nothing to write; the
    // test above decides which refusals are right.
    if (!original) continue;
    const Profile written = Profile::with_encoded_bytes(*original);
    const Bytes& bytes = *written.to_bytes();
    auto back = Profile::parse(bytes);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(back->version_major, 4);
    // The minor byte holds two digits of 4 bits each, so 0x30 is the 3 of version 4.3. The writer
    // gives this version whatever the original had.
    EXPECT_EQ(back->version_minor, 0x30);
    EXPECT_EQ(back->profile_class, original->profile_class);
    EXPECT_EQ(back->color_space, original->color_space);
    EXPECT_EQ(back->pcs, original->pcs);
    EXPECT_EQ(back->description, original->description);
    EXPECT_EQ(back->copyright, original->copyright);
    // The file stores these values as 16.16 fixed point, so one step of 1/65536 is allowed for
    // rounding.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back->white_point[k], original->white_point[k], 1.0 / 65536);
    // The double negation compares presence only, here and for the tables below. The contents are
    // covered by the colour comparison at the end.
    EXPECT_EQ(!!back->colorants, !!original->colorants);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(!!back->a2b[i], !!original->a2b[i]) << "A2B" << i;
      EXPECT_EQ(!!back->b2a[i], !!original->b2a[i]) << "B2A" << i;
    }
    // The reference engine reads the written bytes while our stages come from the original. A
    // mistake that our writer and parser share would cancel out in the read-back above, but it
    // still shows here.
    auto ref = lcms_open(bytes);
    ASSERT_TRUE(ref) << "the reference engine refuses our bytes";
    if (!comparable(*original)) continue;
    // Our bytes through the reference engine against our reading of the original.
    // Our bytes are version 4: relative colorimetric, which the reference engine leaves alone.
    expect_within(compare_with_reference(*original, ref.get(), Intent::relative_colorimetric,
                                         original->color_space.channels() == 4 ? 6 : 9),
                  has_lookup_tables(*original), "written");
  }
}

// A CMYK output profile with Lab connection space, made by the reference engine at `version`:
// 4.3 writes lutAtoB/lutBtoA elements, 2.1 writes lut16 with the legacy Lab encoding.
std::vector<std::byte> generated_cmyk(double version) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  // The version has to be in place before the profile is saved, as it decides which element types
  // the engine writes for the tables.
  cmsSetProfileVersion(h, version);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
  cmsWriteTag(h, cmsSigMediaWhitePointTag, &d50);
  // Device to Lab: a smooth subtractive model, sampled on a 9-point grid.
  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsToneCurve* g = cmsBuildGamma(nullptr, 1.2);
  // The same curve serves all four inks. The stage makes its own copies, so the curve is freed
  // once at the end and not four times.
  cmsToneCurve* in[4] = {g, g, g, g};
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, in));
  // The element types hold 8- or 16-bit tables only.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in16[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const float c = in16[0] / 65535.0f, m = in16[1] / 65535.0f, y = in16[2] / 65535.0f, k = in16[3] / 65535.0f;
        // No ink gives 1, and full C, M and Y without K gives 1 - 0.9 = 0.1. Full K gives 0
        // whatever the others are.
        const float l = std::max(0.0f, (1 - k) * (1 - 0.3f * c - 0.5f * m - 0.1f * y));  // L*/100
        // The a and b channels are stored with an offset of 128 over 255, so paper is 128 / 255
        // and full M alone gives (128 + 60) / 255. They stay between 88 and 198 over 255 for all
        // inks and need no clamping.
        const float v[3] = {l, (128.0f + 60 * m - 30 * c) / 255.0f, (128.0f + 70 * y - 40 * c) / 255.0f};
        for (int i = 0; i < 3; ++i) out[i] = static_cast<cmsUInt16Number>(std::lround(v[i] * 65535.0f));
        // A zero return would stop the sampling, so both samplers return 1.
        return 1;
      },
      nullptr, 0);
  cmsPipelineInsertStage(a2b, cmsAT_END, clut);
  // The element types need curves on both sides of a table.
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  EXPECT_TRUE(cmsWriteTag(h, cmsSigAToB0Tag, a2b));
  // Lab to device: anything of the right shape.
  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
  // DeviceLink below converts from sRGB to this profile and so runs through this table. The
  // comparisons of device colour with Lab do not use it.
  cmsStage* back = cmsStageAllocCLut16bit(nullptr, 11, 3, 4, nullptr);
  cmsStageSampleCLut16bit(
      back,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        out[0] = static_cast<cmsUInt16Number>(65535 - in[0]), out[1] = in[1] / 2, out[2] = in[2] / 2;
        // The product is computed as int and is at most 196,605, so it does not overflow before
        // the division brings it back into 16 bits.
        out[3] = static_cast<cmsUInt16Number>((65535 - in[0]) * 3 / 10);
        return 1;
      },
      nullptr, 0);
  // A null curve list stands for identity curves.
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsPipelineInsertStage(b2a, cmsAT_END, back);
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  EXPECT_TRUE(cmsWriteTag(h, cmsSigBToA0Tag, b2a));
  cmsMLU* desc = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(desc, "en", "US", "generated CMYK");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, desc);
  // The bytes are taken while the profile is still open. The tags were stored as copies, so the
  // pipelines and the text are still ours to free.
  auto bytes = lcms_save(h);
  cmsMLUfree(desc);
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  cmsFreeToneCurve(g);
  cmsCloseProfile(h);
  return bytes;
}

// An RGB matrix/TRC profile whose curves are parametric of the reference engine's `type`.
std::vector<std::byte> generated_rgb(int type, const std::vector<double>& params, double version) {
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  // The engine reads as many parameters as the type needs, with no count passed: 3 for type 2, 4
  // for type 3 and 7 for type 5. The vector must be at least that long.
  cmsToneCurve* c = cmsBuildParametricToneCurve(nullptr, type, params.data());
  cmsToneCurve* curves[3] = {c, c, c};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  // The new profile comes with a version of its own, so the wanted one is set afterwards and
  // before the save.
  cmsSetProfileVersion(h, version);
  auto bytes = lcms_save(h);
  cmsFreeToneCurve(c);
  cmsCloseProfile(h);
  return bytes;
}

TEST(GeneratedProfiles, CmykLookupTablesInBothVersions) {
  for (double version : {4.3, 2.1}) {
    SCOPED_TRACE(version);
    const auto bytes = generated_cmyk(version);
    auto ours = Profile::parse(bytes);
    ASSERT_TRUE(ours) << ours.error().display();
    ASSERT_TRUE(ours->a2b[0]);
    // Confirms that the two versions really exercise different readers, and do not both end up
    // with the same element type.
    EXPECT_EQ(ours->a2b[0]->kind, version > 4 ? LutKind::lut_ab : LutKind::lut16);
    EXPECT_EQ(ours->description, "generated CMYK");
    auto ref = lcms_open(bytes);
    ASSERT_TRUE(ref);
    const Stats s = compare_with_reference(*ours, ref.get(), Intent::relative_colorimetric, 6);
    EXPECT_LE(s.mean(), 0.05);
    EXPECT_LE(s.max, 0.3);
    // And through our writer.
    const auto written = Profile::with_encoded_bytes(*ours);
    // The written profile is version 4 in both rounds. For the 2.1 input this means that the
    // writer must carry tables in the legacy Lab encoding over without shifting the colours.
    auto ref2 = lcms_open(*written.to_bytes());
    ASSERT_TRUE(ref2);
    const Stats w = compare_with_reference(*ours, ref2.get(), Intent::relative_colorimetric, 6);
    EXPECT_LE(w.mean(), 0.05);
    EXPECT_LE(w.max, 0.3);
  }
}

TEST(GeneratedProfiles, ParametricCurveTypes) {
  struct Case {
    int lcms_type;  // the ICC type plus one
    std::vector<double> params;
  };
  // Parameters run g, a, b, c, d, e, f. The third row is the sRGB curve. The last has nonzero
  // offsets on both segments, which meet at 0.1: the line gives 0.3 * 0.1 + 0.0159 = 0.0459, and
  // the power part 0.19^2.2 + 0.02 gives about the same.
  const Case cases[] = {
      {2, {2.2, 1.05, -0.05}},
      {3, {2.0, 0.95, 0.05, 0.02}},
      {5, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0.0, 0.0}},
      {5, {2.2, 0.9, 0.1, 0.3, 0.1, 0.02, 0.0159}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcms_type);
    for (double version : {4.3, 2.1}) {
      const auto bytes = generated_rgb(c.lcms_type, c.params, version);
      auto ours = Profile::parse(bytes);
      ASSERT_TRUE(ours) << ours.error().display();
      // Only the version 4 file must keep the curve parametric. Both versions then have to meet
      // the strict bound for profiles without tables, even where the curve was sampled.
      if (version > 4) {
        ASSERT_TRUE(ours->trc);
        EXPECT_EQ((*ours->trc)[0].kind(), CurveKind::parametric);
        EXPECT_EQ((*ours->trc)[0].function_type(), c.lcms_type - 1);
      }
      auto ref = lcms_open(bytes);
      // Version 2 has no parametric curves: the reference engine samples them into tables.
      expect_within(compare_with_reference(*ours, ref.get(), Intent::relative_colorimetric, 9), false, "parametric");
    }
  }
}

TEST(GeneratedProfiles, DeviceLink) {
  const auto cmyk_bytes = generated_cmyk(4.3);
  auto cmyk = lcms_open(cmyk_bytes);
  LcmsProfile srgb(cmsCreate_sRGBProfile());
  for (double version : {4.3, 2.1}) {
    SCOPED_TRACE(version);
    // The transform goes from sRGB to Lab and on through the BToA0 table of the generated profile.
    LcmsTransform xf(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, cmyk.get(), TYPE_CMYK_DBL, INTENT_PERCEPTUAL, 0));
    ASSERT_TRUE(xf);
    // Bakes the whole transform into one table from RGB to CMYK, stored in the A2B0 slot, which is
    // why that slot reports 3 inputs and 4 outputs below.
    LcmsProfile link(cmsTransform2DeviceLink(xf.get(), version, 0));
    ASSERT_TRUE(link);
    const auto bytes = lcms_save(link.get());
    auto ours = Profile::parse(bytes);
    ASSERT_TRUE(ours) << ours.error().display();
    EXPECT_EQ(ours->profile_class.kind, ProfileClassKind::device_link);
    ASSERT_TRUE(ours->a2b[0]);
    EXPECT_EQ(ours->a2b[0]->inputs, 3u);
    EXPECT_EQ(ours->a2b[0]->outputs, 4u);
    // The link's own stages, without the connection-space decoding, give CMYK on 0..1.
    auto pipe = Pipeline::create(3, ours->a2b[0]->stages);
    ASSERT_TRUE(pipe);
    LcmsProfile reread(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    // A device link already holds both ends, so there is no output profile. The flags keep the
    // engine from replacing the stages with a precomputed table or reusing its last result.
    LcmsTransform direct(cmsCreateTransform(reread.get(), TYPE_RGB_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                            cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    ASSERT_TRUE(direct);
    double worst = 0;
    for (const auto& rgb : device_grid(3, 7)) {
      std::array<float, 16> out{};
      pipe->run(rgb.data(), out.data());
      const double in[3] = {rgb[0], rgb[1], rgb[2]};
      double ref[4];
      cmsDoTransform(direct.get(), in, ref, 1);
      // The engine gives CMYK doubles as percentages from 0 to 100, while our stages give 0 to 1.
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(out[k] - ref[k] / 100.0));
    }
    // Two thousandths of full ink, for the worst channel of all the grid points.
    EXPECT_LE(worst, 2e-3);
  }
}

// Malformed input: every failure is an error value, never a crash (the tests run under the
// address and undefined-behaviour sanitizers).
TEST(MalformedProfiles, TruncationsOffsetsOverlapsAndCounts) {
  std::vector<std::vector<std::byte>> seeds;
  for (const char* f : {"/usr/share/color/icc/ghostscript/default_cmyk.icc", "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
                        "/usr/share/color/icc/colord/sRGB.icc"})
    seeds.push_back(read_file(f));
  seeds.push_back(generated_cmyk(4.3));
  for (const auto& seed : seeds) {
    ASSERT_GT(seed.size(), 200u);
    // Each seed has to parse before it is damaged; otherwise the edits below would all stop at the
    // same early error.
    ASSERT_TRUE(Profile::parse(seed));
    // Truncated anywhere, with the declared size kept.
    for (std::size_t n = 0; n < seed.size(); n += 1 + n / 16) {
      // The step is 1 up to length 16 and then grows by about a sixteenth of the length, so the
      // header is covered densely and large files stay quick. At length 160 it is 11.
      auto r = Profile::parse(std::span(seed).first(n));
      // The header is 128 bytes and the tag count 4 more, so a shorter input must be reported as
      // truncated. Longer ones may fail in other ways.
      if (n < 132) {
        EXPECT_EQ(r.error().kind, CmsErrorKind::truncated);
      }
    }
    // The tag directory follows the count: 12 bytes for each entry, with the signature first, the
    // offset at 4 and the size at 8.
    const std::uint32_t count = icc::be32(seed, 128);
    // Takes the bytes by value, so each edit starts from an intact seed. The value is written with
    // its high byte first, as ICC files store it.
    auto patch32 = [](std::vector<std::byte> b, std::size_t off, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::byte>((v >> (24 - 8 * i)) & 0xFF);
      return b;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = 132 + 12 * i;
      // Offsets and sizes past the end, and offsets plus sizes that overflow.
      for (std::uint32_t v : {0xFFFFFFFFu, static_cast<std::uint32_t>(seed.size()), 0x7FFFFFF0u}) {
        (void)Profile::parse(patch32(seed, entry + 4, v));
        (void)Profile::parse(patch32(seed, entry + 8, v));
      }
      // Every tag overlapping the first one.
      (void)Profile::parse(patch32(patch32(seed, entry + 4, icc::be32(seed, 136)), entry + 8, icc::be32(seed, 140)));
      // Huge counts inside each tag's element.
      const std::size_t off = icc::be32(seed, entry + 4);
      // These positions hit fields of several element types: the curv count at 8, the five lutAB
      // offsets at 12 to 28 and the lut16 table sizes at 48. The size test keeps the patch itself
      // inside the buffer.
      for (std::size_t at : {8u, 12u, 16u, 20u, 24u, 28u, 48u})
        if (off + at + 4 <= seed.size()) (void)Profile::parse(patch32(seed, off + at, 0xFFFFFFFFu));
    }
    // The message names the count, so the number of tags is refused as such and not by running out
    // of directory entries.
    EXPECT_EQ(Profile::parse(patch32(seed, 128, 0xFFFFFFFFu)).error().message, "4294967295 tags");
  }
}

RC_GTEST_PROP(MalformedProfiles, RandomCorruptionGivesAnErrorOrAProfile, ()) {
  // Static, so that the files are read and the CMYK profile is built once and not for every
  // generated case.
  static const std::vector<std::vector<std::byte>> seeds = {
      read_file("/usr/share/color/icc/ghostscript/default_cmyk.icc"), read_file("/usr/share/color/icc/colord/sRGB.icc"),
      generated_cmyk(4.3)};
  auto bytes = *rc::gen::elementOf(seeds);
  // The upper bound is exclusive, giving 1 to 11 edits. Two of them may fall on the same byte, and
  // an edit may write the value that was already there.
  const auto edits = *rc::gen::inRange(1, 12);
  for (int e = 0; e < edits; ++e) {
    const auto at = *rc::gen::inRange<std::size_t>(0, bytes.size());
    bytes[at] = static_cast<std::byte>(*rc::gen::inRange(0, 256));
  }
  auto r = Profile::parse(bytes);
  // An error is a fine result for damaged bytes. A profile that did parse has more to prove.
  if (r) {
    // Whatever parsed can also be written and evaluated.
    (void)write::encode(*r);
    if (auto s = r->device_to_pcs(Intent::perceptual)) {
      // At least one channel is asked for, so a colour space that reports none does not reach the
      // pipeline as zero.
      if (auto p = Pipeline::create(std::max<std::size_t>(1, r->color_space.channels()), s->stages)) {
        // The values do not matter here, only that the run stays within these buffers of 16, to
        // which it gets bare pointers.
        std::array<float, 16> in{}, out{};
        in.fill(0.5f);
        p->run(in.data(), out.data());
      }
    }
  }
}

}  // namespace
}  // namespace vt::cms
