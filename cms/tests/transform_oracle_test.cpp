// Transforms against the reference engine's unoptimised float transforms on Debian's profiles.
// The reference engine's scales: CMYK floats 0 to 100, Lab floats as real Lab.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include <gtest/gtest.h>

#include "cms/tests/lcms_oracle.h"
#include "cms/transform.h"

namespace vt::cms {
namespace {

using namespace vt::cms::testing;

struct Pair {
  const char* name;
  const char* src;
  const char* dst;
};

cmsUInt32Number float_format(const ColorSpace& s) {
  switch (s.kind) {
    case ColorSpaceKind::rgb: return TYPE_RGB_FLT;
    case ColorSpaceKind::gray: return TYPE_GRAY_FLT;
    case ColorSpaceKind::cmyk: return TYPE_CMYK_FLT;
    default: return 0;
  }
}
float scale_of(const ColorSpace& s) { return s.kind == ColorSpaceKind::cmyk ? 100.0f : 1.0f; }

// Both engines on one colour, and the destination's Lab of both results.
class Comparison {
 public:
  Comparison(const char* src, const char* dst, TransformOptions options)
      : e_(read_file(src), read_file(dst), options, float_format), src_(e_.src), dst_(e_.dst), ours_(e_.ours) {
    to_lab_ = std::make_unique<LcmsToLab>(e_.ref_dst.get(), dst_.color_space, INTENT_RELATIVE_COLORIMETRIC);
    src_lab_ = std::make_unique<LcmsToLab>(e_.ref_src.get(), src_.color_space, INTENT_RELATIVE_COLORIMETRIC);
  }
  std::size_t inputs() const { return ours_.inputs(); }
  std::size_t outputs() const { return ours_.outputs(); }
  const Transform& ours() const { return ours_; }

  std::array<float, 16> reference(std::span<const float> in) const {
    std::array<float, 16> i{}, o{};
    for (std::size_t k = 0; k < inputs(); ++k) i[k] = in[k] * scale_of(src_.color_space);
    cmsDoTransform(e_.reference.get(), i.data(), o.data(), 1);
    for (std::size_t k = 0; k < outputs(); ++k) o[k] /= scale_of(dst_.color_space);
    return o;
  }
  std::array<float, 16> exact(std::span<const float> in) const {
    std::array<float, 16> o{};
    EXPECT_TRUE(ours_.eval(in, std::span(o).first(outputs())));
    return o;
  }
  // Device values outside 0..1 cannot be shown or printed, and the engines extend curves past the
  // ends differently (ours mirrors a gamma, the reference clips it): results are compared clipped.
  cmsCIELab lab(std::span<const float> device) const {
    std::array<float, 16> clipped{};
    for (std::size_t k = 0; k < outputs(); ++k) clipped[k] = std::clamp(device[k], 0.0f, 1.0f);
    return (*to_lab_)(std::span<const float>(clipped.data(), outputs()));
  }

 private:
  BothEngines e_;
  const Profile &src_, &dst_;
  const Transform& ours_;
  std::unique_ptr<LcmsToLab> to_lab_, src_lab_;

 public:
  // Whether the reference engine reproduces the source colour in the destination: outside the
  // destination's gamut, results depend on how steeply each engine's BToA tables are read near
  // their edges (the reference engine reads them through 16-bit steps), not on the colour.
  bool in_gamut(std::span<const float> in) const {
    const cmsCIELab want = (*src_lab_)(in.first(inputs()));
    const auto ref = reference(in);
    const cmsCIELab got = lab(ref);
    return cmsCIE2000DeltaE(&want, &got, 1, 1, 1) <= 2.0;
  }
};

std::vector<std::vector<float>> inputs_for(std::size_t channels) {
  auto grid = device_grid(channels, channels == 4 ? 7 : 13);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 500; ++i) {
    std::vector<float> v(channels);
    for (auto& x : v) x = u(rng);
    grid.push_back(std::move(v));
  }
  return grid;
}

constexpr TransformOptions relative{false, false, Intent::relative_colorimetric};
constexpr const char* k_srgb = "/usr/share/color/icc/colord/sRGB.icc";

TEST(TransformOracle, MatrixProfilesWithParametricCurves) {
  const Pair pairs[] = {{"sRGB to AdobeRGB", k_srgb, "/usr/share/color/icc/colord/AdobeRGB1998.icc"},
                        {"ProPhoto to sRGB", "/usr/share/color/icc/colord/ProPhotoRGB.icc", k_srgb},
                        {"sRGB to ProPhoto", k_srgb, "/usr/share/color/icc/colord/ProPhotoRGB.icc"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    const Comparison c(p.src, p.dst, relative);
    float worst = 0;
    for (const auto& in : inputs_for(3)) {
      const auto a = c.exact(in), b = c.reference(in);
      for (std::size_t k = 0; k < c.outputs(); ++k)
        worst = std::max(worst, std::fabs(std::clamp(a[k], 0.0f, 1.0f) - std::clamp(b[k], 0.0f, 1.0f)));
    }
    EXPECT_LE(worst, 2e-5f);
  }
}

struct DeltaE {
  double max = 0, sum = 0, max_dark = 0;
  std::size_t n = 0, skipped = 0;
  void add(const cmsCIELab& a, const cmsCIELab& b) {
    const double d = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
    (b.L > 20 ? max : max_dark) = std::max(b.L > 20 ? max : max_dark, d);
    sum += d, ++n;
  }
  double mean() const { return sum / static_cast<double>(n); }
};

// With `gamut`, only the colours that transform reproduces count; with `keep_dark`, colours the
// reference puts at L* 20 or below count whatever the gamut.
DeltaE compare_in_lab(const Comparison& c, bool fast, const Comparison* gamut, bool keep_dark = false) {
  DeltaE e;
  for (const auto& in : inputs_for(c.inputs())) {
    const bool dark = keep_dark && c.lab(c.reference(in)).L <= 20;
    if (gamut && !dark && !gamut->in_gamut(in)) {
      ++e.skipped;
      continue;
    }
    std::array<float, 16> ours{};
    if (fast) c.ours().fast(in.data(), ours.data());
    else ours = c.exact(in);
    const auto ref = c.reference(in);
    e.add(c.lab(ours), c.lab(ref));
  }
  return e;
}

TEST(TransformOracle, TabulatedDestinationCurves) {
  // Debian's version 2 sRGB and Ghostscript's sRGB carry sampled tone curves.
  for (const char* dst : {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/ghostscript/srgb.icc"}) {
    SCOPED_TRACE(dst);
    const DeltaE e = compare_in_lab(Comparison("/usr/share/color/icc/colord/AdobeRGB1998.icc", dst, relative), false, nullptr);
    EXPECT_LE(std::max(e.max, e.max_dark), 0.05);
  }
}

const Pair k_lookup_pairs[] = {
    {"SWOP to sRGB", "/usr/share/color/icc/ghostscript/default_cmyk.icc", k_srgb},
    {"sRGB to PS CMYK", k_srgb, "/usr/share/color/icc/ghostscript/ps_cmyk.icc"},
    {"PS CMYK to sRGB", "/usr/share/color/icc/ghostscript/ps_cmyk.icc", k_srgb},
    {"sRGB to SWOP", k_srgb, "/usr/share/color/icc/ghostscript/default_cmyk.icc"},
};

void report(const char* what, const DeltaE& e) {
  if (std::getenv("VT_CMS_REPORT"))
    std::printf("%s: mean %.4f max %.4f (L* <= 20: %.4f) over %zu, %zu outside the gamut\n", what, e.mean(), e.max,
                e.max_dark, e.n, e.skipped);
}

TEST(TransformOracle, LookupTableProfilesWithoutCompensation) {
  for (const auto& p : k_lookup_pairs) {
    SCOPED_TRACE(p.name);
    const Comparison c(p.src, p.dst, relative);
    // The reference engine reads BToA tables from a Lab connection space trilinearly, where ours
    // interpolates tetrahedrally; into SWOP the two methods part by up to about 1 ΔE.
    const bool lab_btoa = std::string_view(p.name) == "sRGB to SWOP";
    const DeltaE exact = compare_in_lab(c, false, &c);
    report(p.name, exact);
    EXPECT_LE(exact.mean(), lab_btoa ? 0.1 : 0.05);
    EXPECT_LE(std::max(exact.max, exact.max_dark), lab_btoa ? 1.0 : 0.3);
    // The fast form interpolates once more, in its pre-sampled table.
    const DeltaE fast = compare_in_lab(c, true, &c);
    report((std::string(p.name) + " (fast)").c_str(), fast);
    EXPECT_LE(fast.mean(), 0.15);
    EXPECT_LE(std::max(fast.max, fast.max_dark), lab_btoa ? 1.5 : 1.0);
    EXPECT_GT(exact.n, 200u);
  }
}

TEST(TransformOracle, CompensationIntoLookupTables) {
  // Into SWOP, where both engines find the same black point (Y 0.021994 against 0.021995).
  for (const char* dst : {"/usr/share/color/icc/ghostscript/default_cmyk.icc"}) {
    SCOPED_TRACE(dst);
    // The gamut is judged without compensation, which moves every dark colour on purpose.
    const Comparison plain(k_srgb, dst, relative);
    const DeltaE e = compare_in_lab(Comparison(k_srgb, dst, {true, false, Intent::relative_colorimetric}), false, &plain, true);
    report("sRGB to SWOP with compensation", e);
    // Trilinear against tetrahedral reading of the BToA table, as above.
    EXPECT_LE(e.max, 1.0);
    EXPECT_LE(e.max_dark, 1.0);
  }
}

TEST(TransformOracle, EightBitFastPath) {
  const Pair pairs[] = {k_lookup_pairs[0], k_lookup_pairs[1], k_lookup_pairs[2],
                        {"AdobeRGB to sRGB", "/usr/share/color/icc/colord/AdobeRGB1998.icc", k_srgb}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    const Comparison c(p.src, p.dst, relative);
    const std::size_t pixels = 20000;
    std::mt19937 rng(11);
    std::vector<std::uint8_t> src(pixels * c.inputs()), dst(pixels * c.outputs());
    for (auto& b : src) b = static_cast<std::uint8_t>(rng() & 0xFF);
    ASSERT_TRUE(c.ours().convert_u8(src, c.inputs(), dst, c.outputs(), false));
    std::size_t within1 = 0, within2 = 0, total = 0;
    for (std::size_t px = 0; px < pixels; ++px) {
      std::vector<float> in(c.inputs());
      for (std::size_t k = 0; k < c.inputs(); ++k) in[k] = src[px * c.inputs() + k] / 255.0f;
      if (!c.in_gamut(in)) continue;
      const auto ref = c.reference(in);
      for (std::size_t k = 0; k < c.outputs(); ++k) {
        const int want = static_cast<int>(std::min(255.0f, std::max(0.0f, ref[k]) * 255.0f + 0.5f));
        const int diff = std::abs(want - dst[px * c.outputs() + k]);
        within1 += diff <= 1, within2 += diff <= 2, ++total;
      }
    }
    if (std::getenv("VT_CMS_REPORT"))
      std::printf("%s 8-bit: %.4f within 1, %.4f within 2 of %zu samples\n", p.name,
                  static_cast<double>(within1) / total, static_cast<double>(within2) / total, total);
    EXPECT_GE(static_cast<double>(within1) / total, 0.97);
    EXPECT_GE(static_cast<double>(within2) / total, 0.99);
  }
}

}  // namespace
}  // namespace vt::cms
