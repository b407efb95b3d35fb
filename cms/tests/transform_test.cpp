/*
 * Checks colour transforms between pairs of ICC profiles, from the stage list that links them to
 * the bytes and floats they produce. Most tests take installed system profiles from a memoizing
 * loader, build a transform with make, and compare its routes: byte conversion, fast and exact
 * float evaluation, and eval. The Link tests work one level lower, on stage lists and black
 * points, before a transform exists. The cache tests share one process-wide cache, so they pass
 * hashes of their own choosing where they need a new key or a collision.
 */
#include "cms/transform.h"

#include <gtest/gtest.h>

#include <random>

#include "cms/builtin.h"

#include "cms/tests/lcms_oracle.h"
#include "cms/transform_internal.h"

namespace vt::cms {
namespace {

using testing::read_file;

// Parses a profile on first use and keeps it in a function-local map for the rest of the process.
// The references stay valid because std::map does not move its nodes on insertion, so a test may
// hold several profiles at once. Callers get them const and must copy a profile before changing a
// field.
const Profile& load(const char* path) {
  static std::map<std::string, Profile> profiles;
  auto it = profiles.find(path);
  if (it == profiles.end()) {
    auto p = Profile::parse(read_file(path));
    VT_CHECK(p.has_value(), std::string("test profile missing: ") + path);
    it = profiles.emplace(path, std::move(*p)).first;
  }
  return it->second;
}

const Profile& srgb() { return load("/usr/share/color/icc/colord/sRGB.icc"); }
const Profile& adobe() { return load("/usr/share/color/icc/colord/AdobeRGB1998.icc"); }
const Profile& cmyk() { return load("/usr/share/color/icc/ghostscript/default_cmyk.icc"); }
const Profile& cmyk_v4() { return load("/usr/share/color/icc/ghostscript/ps_cmyk.icc"); }
const Profile& lab_space() { return load("/usr/share/color/icc/ghostscript/lab.icc"); }

// Unwraps the result so that tests can use the transform directly. The message argument is
// evaluated with the check, hence the conditional: error() may be read only when there is no
// value.
Transform make(const Profile& a, const Profile& b, TransformOptions o) {
  auto t = Transform::with_options(a, b, o);
  VT_CHECK(t.has_value(), t ? "" : t.error().display());
  return std::move(*t);
}

// Both flags are off here; the cache test turns on the second one to get a transform that is
// stored separately.
constexpr TransformOptions relative{false, false, Intent::relative_colorimetric};

TEST(Transform, MatrixProfilesUseTheShaper) {
  const Transform t = make(srgb(), adobe(), relative);
  EXPECT_EQ(t.core_kind(), CoreKind::shaper);
  EXPECT_TRUE(t.has_post());
  // Bytes read the 256-entry tables, floats the 4097-entry ones; the two agree closely.
  std::vector<std::uint8_t> in = {10, 128, 250}, out(3);
  ASSERT_TRUE(t.convert_u8(in, 3, out, 3, false));
  std::array<float, 16> f_in{10 / 255.0f, 128 / 255.0f, 250 / 255.0f}, fast{}, exact{};
  t.fast(f_in.data(), fast.data());
  t.exact(f_in.data(), exact.data());
  for (int k = 0; k < 3; ++k) {
    // Rounding to a byte moves a value by up to 0.5, which leaves 0.01 of a step for the
    // difference between the byte and float tables.
    EXPECT_NEAR(out[k], fast[k] * 255.0f, 0.51f);
    // 2e-3 is about half a byte step, since 0.002 * 255 = 0.51.
    EXPECT_NEAR(fast[k], exact[k], 2e-3f);
  }
  // Beyond 1 the shaper extrapolates its last segment.
  std::array<float, 16> over{1.5f, 1.0f, 1.0f}, one{1.0f, 1.0f, 1.0f}, a{}, b{};
  t.fast(over.data(), a.data());
  t.fast(one.data(), b.data());
  // Raising red from 1.0 to 1.5 must not lower the red output; the slack of 1e-6 absorbs float
  // noise.
  EXPECT_GT(a[0], b[0] - 1e-6f);
}

TEST(Transform, LookupTablesAreSampledAndClampTheirInputs) {
  const Transform t = make(srgb(), cmyk(), relative);
  EXPECT_EQ(t.core_kind(), CoreKind::sampled);
  ASSERT_TRUE(t.sampled());
  // Three axes of 33 points make 35,937 nodes. Four axes at that density would need 1,185,921,
  // while the 17 points checked below keep a four-ink source at 83,521.
  EXPECT_EQ(t.sampled()->grid(), (std::vector<std::uint32_t>{33, 33, 33}));
  std::array<float, 16> over{1.5f, 0.2f, 0.3f}, one{1.0f, 0.2f, 0.3f}, a{}, b{};
  t.fast(over.data(), a.data());
  t.fast(one.data(), b.data());
  // Equality is exact here, unlike in the shaper test: 1.5 and 1.0 must land on the same table
  // position, so not even rounding may separate them.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]);
  // Four inputs sample 17 points per axis.
  EXPECT_EQ(make(cmyk(), srgb(), relative).sampled()->grid(), (std::vector<std::uint32_t>(4, 17)));
}

TEST(Transform, WhitePreservation) {
  const Transform to_cmyk = make(srgb(), cmyk(), relative);
  ASSERT_TRUE(to_cmyk.white());
  // Device white is full light for RGB and no ink for CMYK, which is why ones on the source side
  // pair with zeros on the destination side.
  EXPECT_EQ(to_cmyk.white()->source, (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(to_cmyk.white()->destination, (std::vector<float>{0, 0, 0, 0}));
  // The white sits on a node of the 33-point grid: the table itself holds paper white.
  EXPECT_FALSE(to_cmyk.white()->source_bytes);
  // The output starts at 9 so that the expected zeros can only come from the conversion.
  std::vector<std::uint8_t> white = {255, 255, 255}, out(4, 9);
  ASSERT_TRUE(to_cmyk.convert_u8(white, 3, out, 4, false));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // A Lab profile's own tables run exactly (a grid sampled over Lab would not meet their nodes),
  // and its white still comes out paper white, in bytes as in floats.
  const Transform from_lab = make(lab_space(), srgb(), relative);
  EXPECT_EQ(from_lab.core_kind(), CoreKind::exact);
  ASSERT_TRUE(from_lab.white());
  // In 8-bit Lab, lightness 100 is stored as 255 and a neutral a or b as 128, so white is 1.0
  // followed by 128/255 twice, not three ones.
  EXPECT_EQ(from_lab.white()->source, (std::vector<float>{1.0f, 128.0f / 255.0f, 128.0f / 255.0f}));
  std::vector<std::uint8_t> lab_white = {255, 128, 128}, rgb(3);
  ASSERT_TRUE(from_lab.convert_u8(lab_white, 3, rgb, 3, false));
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 255, 255}));
  std::array<float, 3> w = {1.0f, 128.0f / 255.0f, 128.0f / 255.0f};
  std::array<float, 3> o{};
  ASSERT_TRUE(from_lab.eval(w, o));
  EXPECT_EQ(o, (std::array<float, 3>{1, 1, 1}));
  // Never under absolute colorimetric.
  EXPECT_FALSE(make(srgb(), cmyk(), {false, false, Intent::absolute_colorimetric}).white());
  // No white for XYZ-space profiles.
  EXPECT_FALSE(device_white(ColorSpace::of(ColorSpaceKind::xyz)));
}

// Builds a one-channel transform that ignores its input: the matrix coefficient is zero and the
// offset is the wanted value. This lets a test place any float, even NaN, just before the
// conversion to bytes.
Transform constant(float value) {
  auto p = Pipeline::create(1, {Stage::make_matrix({{0.0}, {value}, 1, 1})});
  auto t = Transform::from_pipeline(std::move(*p), {});
  return std::move(*t);
}

TEST(Transform, ByteRounding) {
  struct Case {
    float value;
    std::uint8_t byte;
  };
  // 0.998 * 255 is 254.49 and rounds down to 254, while 0.999 * 255 is 254.745 and rounds up to
  // 255. Values outside 0..1 go to the nearer end, and NaN must give 0.
  for (const Case c : {Case{0.998f, 254}, Case{0.999f, 255}, Case{-0.1f, 0}, Case{1.7f, 255}, Case{std::nanf(""), 0}}) {
    const Transform t = constant(c.value);
    // The output starts at 1, a value no case expects, so an unwritten byte fails the test.
    std::vector<std::uint8_t> in = {7}, out = {1};
    ASSERT_TRUE(t.convert_u8(in, 1, out, 1, false));
    EXPECT_EQ(out[0], c.byte) << c.value;
  }
}

TEST(Transform, ExtraChannelsAndBufferChecks) {
  const Transform t = make(srgb(), cmyk(), relative);
  // Two pixels of three colours plus one extra sample go into four inks plus one extra. With the
  // last argument true, the extras 77 and 88 move from source offsets 3 and 7 to destination
  // offsets 4 and 9.
  std::vector<std::uint8_t> rgba = {10, 20, 30, 77, 40, 50, 60, 88}, cmyka(10, 5);
  ASSERT_TRUE(t.convert_u8(rgba, 4, cmyka, 5, true));
  EXPECT_EQ(cmyka[4], 77);
  EXPECT_EQ(cmyka[9], 88);
  // Refilling with 5 shows that the call with the flag off leaves the extra sample alone, rather
  // than clearing it.
  std::fill(cmyka.begin(), cmyka.end(), 5);
  ASSERT_TRUE(t.convert_u8(rgba, 4, cmyka, 5, false));
  EXPECT_EQ(cmyka[4], 5);

  struct Case {
    std::size_t src_len, src_stride, dst_len, dst_stride;
    std::string message;
  };
  // The messages name the source before the destination. A stride may exceed the channel count but
  // not fall below it, and a length must be a multiple of its stride: 31 samples at stride 3 are
  // not whole pixels. 36 samples at stride 4 hold 9 pixels, too few for the 10 in 30 samples at
  // stride 3.
  const Case cases[] = {
      {30, 3, 36, 4, "ok"},
      {30, 2, 40, 4, "invalid argument: pixel strides 2/4 are below the channel counts 3/4"},
      {30, 3, 40, 3, "invalid argument: pixel strides 3/3 are below the channel counts 3/4"},
      {31, 3, 40, 4, "invalid argument: buffers of 31/40 samples are not whole pixels of 3/4 samples"},
      {30, 3, 36, 4, "invalid argument: destination holds 9 pixels, source 10"},
  };
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto r = t.check_buffers(c.src_len, c.src_stride, c.dst_len, c.dst_stride);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.message);
  }
  // A destination of 11 pixels converts 10 and leaves the eleventh as it was.
  std::vector<std::uint8_t> src(30, 100), dst(44, 3);
  ASSERT_TRUE(t.convert_u8(src, 3, dst, 4, false));
  // Ten pixels of four samples fill offsets 0 to 39, so the eleventh pixel is the tail from 40 to
  // 43.
  EXPECT_EQ(std::vector<std::uint8_t>(dst.begin() + 40, dst.end()), std::vector<std::uint8_t>(4, 3));
  EXPECT_NE(dst[0], 3);
  std::vector<float> fsrc(30, 0.5f), fdst(36);
  // The message field holds the bare text; display(), used in the table above, puts the kind of
  // error in front.
  EXPECT_EQ(t.convert_f32(fsrc, 3, fdst, 4, false).error().message, "destination holds 9 pixels, source 10");
}

TEST(Transform, ParallelConversionEqualsPixelByPixel) {
  const Transform t = make(cmyk(), srgb(), relative);
  // The first two sizes lie on either side of a power of two, and 40001 is odd, so it cannot be
  // cut into an even number of equal blocks.
  for (std::size_t pixels : {16383u, 16384u, 40001u}) {
    std::vector<std::uint8_t> src(pixels * 4), all(pixels * 3), one(pixels * 3);
    // A multiplicative hash gives repeatable, well-spread bytes without a generator. The shift
    // drops the low 13 bits and the cast keeps the next eight: i = 0 gives 0 and i = 1 gives 187.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    ASSERT_TRUE(t.convert_u8(src, 4, all, 3, false));
    // Converting each pixel alone would be slow, so every 997th is taken, 41 of them for 40001
    // pixels. The comparison loop must use the same step, because the pixels between were not
    // written to one.
    for (std::size_t p = 0; p < pixels; p += 997)
      ASSERT_TRUE(t.convert_u8(std::span(src).subspan(p * 4, 4), 4, std::span(one).subspan(p * 3, 3), 3, false));
    for (std::size_t p = 0; p < pixels; p += 997)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(all[p * 3 + k], one[p * 3 + k]) << pixels << " " << p;
  }
}

TEST(Transform, EvalUsesTheExactFormAndOnlyItsChannels) {
  const Transform t = make(srgb(), adobe(), relative);
  // Both buffers are longer than the three channels needed. The surplus input is accepted, and the
  // 7 at offset 3 must survive.
  std::vector<float> in = {0.3f, 0.6f, 0.9f, 0.5f}, out(5, 7.0f);
  ASSERT_TRUE(t.eval(in, out));
  EXPECT_EQ(out[3], 7.0f);
  std::array<float, 16> exact{};
  t.exact(in.data(), exact.data());
  // The match is exact, not within a tolerance, which shows that eval takes the exact route rather
  // than a sampled or tabulated one.
  EXPECT_EQ(out[0], exact[0]);
  EXPECT_EQ(t.eval(std::vector<float>{0.1f}, out).error().message, "transform input has 1 values, 3 needed");
  EXPECT_EQ(t.eval(in, std::span(out).first(2)).error().message, "transform output has 2 values, 3 needed");
}

// Reduces a stage list to its kinds, so that two lists can be compared by shape without comparing
// coefficients.
std::vector<StageKind> kinds(const std::vector<Stage>& stages) {
  std::vector<StageKind> k;
  for (const auto& s : stages) k.push_back(s.kind);
  return k;
}

TEST(Link, ConnectionSpaceJoins) {
  // A profile with itself: no join at all.
  auto self = link_stages(srgb(), srgb(), Intent::relative_colorimetric, true);
  // The last argument switches black point compensation. Between a profile and itself it must add
  // no stage, so both lists have the same shape.
  auto plain = link_stages(srgb(), srgb(), Intent::relative_colorimetric, false);
  ASSERT_TRUE(self && plain);
  EXPECT_EQ(kinds(*self), kinds(*plain));
  // sRGB (XYZ) into a Lab CMYK profile: XyzToLab, with a compensation matrix before it.
  auto without = link_stages(srgb(), cmyk(), Intent::relative_colorimetric, false);
  auto with = link_stages(srgb(), cmyk(), Intent::relative_colorimetric, true);
  ASSERT_TRUE(without && with);
  // The source contributes n stages on its way to the connection space, so index n is the first
  // stage of the join. Compensation inserts its matrix there and pushes the Lab conversion to n +
  // 1.
  const std::size_t n = srgb().device_to_pcs(Intent::relative_colorimetric)->stages.size();
  EXPECT_EQ((*without)[n].kind, StageKind::xyz_to_lab);
  EXPECT_EQ((*with)[n].kind, StageKind::matrix);
  EXPECT_EQ((*with)[n + 1].kind, StageKind::xyz_to_lab);
  // A non-zero offset proves that the matrix really shifts black and is not an identity.
  EXPECT_NE((*with)[n].matrix.offsets[0], 0.0);
}

TEST(Link, BlackPoints) {
  // Version 4 tables under perceptual or saturation: a fixed black; otherwise measured.
  EXPECT_EQ(*black_point(cmyk_v4(), Intent::perceptual), 0.0034731);
  EXPECT_EQ(*black_point(cmyk_v4(), Intent::saturation), 0.0034731);
  EXPECT_NE(*black_point(cmyk_v4(), Intent::relative_colorimetric), 0.0034731);
  EXPECT_EQ(*black_point(srgb(), Intent::relative_colorimetric), 0.0);
  // The black of this profile is measured from its tables, so the test bounds it instead of fixing
  // a number that would depend on the installed file.
  const double ink = *black_point(cmyk(), Intent::relative_colorimetric);
  EXPECT_GT(ink, 0.0);
  EXPECT_LT(ink, 0.05);
  // Clamped to 0..0.5.
  Profile gray;
  gray.color_space = ColorSpace::of(ColorSpaceKind::gray);
  // The curve gives 0.8 at input 0, and the upper limit brings that down to 0.5.
  gray.gray_trc = Curve::table({0.8f, 1.0f});
  EXPECT_EQ(*black_point(gray, Intent::relative_colorimetric), 0.5);
  gray.gray_trc = Curve::parametric(4, {1.0, 1.0, 0.0, 1.0, 0.5, 0.0, -0.2});
  EXPECT_EQ(*black_point(gray, Intent::relative_colorimetric), 0.0);
}

TEST(Link, AbsoluteColorimetricScaling) {
  auto same = link_stages(adobe(), adobe(), Intent::absolute_colorimetric, true);
  ASSERT_TRUE(same);
  EXPECT_EQ(std::ranges::count(kinds(*same), StageKind::matrix), 2);  // the two colorant matrices only
  // These are copies, so the shared profiles in the loader's map keep their own white points.
  Profile light = adobe();
  light.white_point = {0.9642, 1.0, 0.8249};
  Profile dark = adobe();
  dark.white_point = {0.9642, 0.0, 0.8249};
  auto r = link_stages(light, dark, Intent::absolute_colorimetric, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "invalid ICC profile: absolute colorimetric needs a positive media white point (source [0.9642, 1.0, "
            "0.8249], destination [0.9642, 0.0, 0.8249])");
  // A version 2 display profile counts as D50 whatever its white tag says.
  Profile v2 = dark;
  // The copy still carries the zero in its white point that made the link above fail, so success
  // here shows that the tag was not used.
  v2.version_major = 2;
  EXPECT_TRUE(link_stages(adobe(), v2, Intent::absolute_colorimetric, false));
}

TEST(Link, ProfileClassesAdmitted) {
  Profile abstract = lab_space();
  abstract.profile_class = ProfileClass::of(ProfileClassKind::abstract);
  // The class alone does not decide: an abstract profile over Lab may be a source, while the same
  // class over RGB is refused below.
  EXPECT_TRUE(link_stages(abstract, srgb(), Intent::relative_colorimetric, false));
  Profile rgb_abstract = srgb();
  rgb_abstract.profile_class = ProfileClass::of(ProfileClassKind::abstract);
  EXPECT_EQ(link_stages(rgb_abstract, srgb(), Intent::relative_colorimetric, false).error().display(),
            "unsupported ICC feature: Abstract profiles cannot be used as a source or destination");
  Profile link = srgb();
  link.profile_class = ProfileClass::of(ProfileClassKind::device_link);
  EXPECT_EQ(link_stages(srgb(), link, Intent::relative_colorimetric, false).error().message,
            "DeviceLink profiles cannot be used as a source or destination");
}

TEST(TransformCache, SharesBoundsAndConfirmsBytes) {
  const TransformOptions fast_float{false, false, Intent::relative_colorimetric};
  const TransformOptions exact_float{false, true, Intent::relative_colorimetric};
  auto a = cached(srgb(), cmyk(), fast_float);
  auto b = cached(srgb(), cmyk(), exact_float);
  ASSERT_TRUE(a && b);
  // The options are part of the key, so the same two profiles with a different float setting get
  // their own transform.
  EXPECT_NE(a->get(), b->get());
  // Profiles parsed from the same bytes at different times share one transform.
  auto again = Profile::parse(*srgb().to_bytes());
  auto c = cached(*again, cmyk(), fast_float);
  ASSERT_TRUE(c);
  EXPECT_EQ(a->get(), c->get());
  // Entries whose hashes collide are told apart by their bytes.
  auto d = internal::cached_with_hashes(srgb(), 42, cmyk(), 43, fast_float);
  // Both hashes and the options equal those of the call before; just the source profile differs. A
  // lookup that trusted the hashes would hand back the sRGB transform.
  auto e = internal::cached_with_hashes(adobe(), 42, cmyk(), 43, fast_float);
  ASSERT_TRUE(d && e);
  EXPECT_NE(d->get(), e->get());
  // Pure green is a different colour in the two RGB spaces, so unequal inks show that the second
  // transform was built from its own profile.
  std::array<float, 3> green = {0.0f, 1.0f, 0.0f};
  std::array<float, 4> from_srgb{}, from_adobe{};
  ASSERT_TRUE((*d)->eval(green, from_srgb));
  ASSERT_TRUE((*e)->eval(green, from_adobe));
  EXPECT_NE(from_srgb, from_adobe);
}

// The profile pair stays the same and the made-up source hash alone makes each key new. Starting
// from an empty cache, 70 keys climb to 65, empty the map on the 66th and end at 5. The filling
// loop takes its key from the current count, so it keeps adding new ones until exactly 64 are
// held.
TEST(TransformCache, NeverHoldsMoreThan65) {
  const TransformOptions o{false, false, Intent::relative_colorimetric};
  for (std::uint64_t k = 0; k < 70; ++k) {
    ASSERT_TRUE(internal::cached_with_hashes(srgb(), 1000 + k, adobe(), 7, o));
    EXPECT_LE(cached_count(), 65u);
  }
  // A map of 64 entries takes one more; the next new key empties it first.
  while (cached_count() != 64) ASSERT_TRUE(internal::cached_with_hashes(srgb(), 5000 + cached_count(), adobe(), 7, o));
  // This key takes the count from 64 to 65. The next one finds the map over 64 entries, clears it
  // and is then the sole entry, hence the count of 1.
  ASSERT_TRUE(internal::cached_with_hashes(srgb(), 9001, adobe(), 7, o));
  EXPECT_EQ(cached_count(), 65u);
  ASSERT_TRUE(internal::cached_with_hashes(srgb(), 9002, adobe(), 7, o));
  EXPECT_EQ(cached_count(), 1u);
}

// Every 8-bit path against the exact form: noise, a run of equal pixels and every grey.
TEST(Transform, EightBitPathsStayWithinAStepOfTheExactForm) {
  const Profile& gray = load("/usr/share/color/icc/ghostscript/default_gray.icc");
  const Profile& lab_identity = builtin::profile(Builtin::lab_d50);
  // The profiles are held by reference, so they must outlive the table of cases.
  struct Case {
    const char* name;
    const Profile &src, &dst;
    double within1;  // the share of samples within one step
  };
  // A bound below 1.0 leaves room for interpolation error in sampled tables. For sRGB to CMYK,
  // 30,000 pixels give 120,000 samples, of which at most 3,600 may be more than one step off.
  const Case cases[] = {{"sRGB to CMYK", srgb(), cmyk(), 0.97},       {"CMYK to sRGB", cmyk(), srgb(), 0.99},
                        {"AdobeRGB to sRGB", adobe(), srgb(), 1.0},   {"sRGB to AdobeRGB", srgb(), adobe(), 1.0},
                        {"Lab table to sRGB", lab_space(), srgb(), 0.99}, {"Lab to sRGB", lab_identity, srgb(), 1.0},
                        {"sRGB to Lab", srgb(), lab_identity, 1.0},   {"gray to sRGB", gray, srgb(), 1.0},
                        {"CMYK to Lab", cmyk(), lab_identity, 0.99},  {"sRGB to gray", srgb(), gray, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform t = make(c.src, c.dst, relative);
    const std::size_t ni = t.inputs(), no = t.outputs(), pixels = 30000;
    // The fixed seed gives the same noise on each run, so the measured shares are repeatable.
    std::mt19937 rng(5);
    std::vector<std::uint8_t> src(pixels * ni), dst(pixels * no);
    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
    for (std::size_t p = 0; p < 256; ++p)
      for (std::size_t k = 0; k < ni; ++k) src[p * ni + k] = static_cast<std::uint8_t>(p);  // greys
    // Pixels 256 to 299 become copies of pixel 300, which makes a run of 45 equal pixels. It must
    // come after the noise is filled in, since it reads pixel 300.
    for (std::size_t p = 256; p < 300; ++p) std::copy_n(&src[300 * ni], ni, &src[p * ni]);  // a run
    ASSERT_TRUE(t.convert_u8(src, ni, dst, no, false));
    std::size_t within1 = 0, total = 0;
    int worst = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
      std::array<float, 16> in{}, out{};
      for (std::size_t k = 0; k < ni; ++k) in[k] = src[p * ni + k] / 255.0f;
      t.exact(in.data(), out.data());
      for (std::size_t k = 0; k < no; ++k) {
        // Rounds the exact result to the nearest byte: 0.5 becomes 127.5, then 128 after the half
        // is added and the fraction cut off.
        const int want = std::min(255, static_cast<int>(std::clamp(out[k], 0.0f, 1.0f) * 255.0f + 0.5f));
        const int diff = std::abs(want - dst[p * no + k]);
        worst = std::max(worst, diff), within1 += diff <= 1, ++total;
      }
    }
    // Setting this environment variable prints the measured shares, which helps when choosing a
    // bound. The worst difference is reported but not asserted.
    if (std::getenv("VT_CMS_REPORT"))
      std::printf("%s: %.5f within 1, worst %d\n", c.name, static_cast<double>(within1) / total, worst);
    EXPECT_GE(static_cast<double>(within1) / total, c.within1);
  }
}

}  // namespace
}  // namespace vt::cms
