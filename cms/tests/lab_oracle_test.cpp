// Lab devices, Lab tables and conversions into Lab, one colour at a time through both engines: the
// reference engine unoptimised in 64-bit floats, ours exact, fast and 8-bit.

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cms/builtin.h"
#include "cms/tests/lcms_oracle.h"
#include "cms/transform.h"

namespace vt::cms {
namespace {

using namespace vt::cms::testing;

constexpr const char* k_icc = "/usr/share/color/icc/";
constexpr TransformOptions relative{false, false, Intent::relative_colorimetric};

cmsUInt32Number dbl_format(const ColorSpace& s) {
  return s.kind == ColorSpaceKind::lab ? TYPE_Lab_DBL : lcms_double_format(s);
}

// Our device values (0..1) as the reference engine's doubles, and back: Lab as real Lab read in the
// version 4 encoding, CMYK in percent.
void to_ref(const ColorSpace& s, const float* in, double* out) {
  for (std::size_t k = 0; k < s.channels(); ++k) out[k] = in[k];
  if (s.kind == ColorSpaceKind::lab) out[0] *= 100.0, out[1] = out[1] * 255.0 - 128.0, out[2] = out[2] * 255.0 - 128.0;
  if (s.kind == ColorSpaceKind::cmyk)
    for (std::size_t k = 0; k < 4; ++k) out[k] *= 100.0;
}
void from_ref(const ColorSpace& s, const double* in, float* out) {
  double v[4] = {in[0], in[1], in[2], s.channels() > 3 ? in[3] : 0.0};
  if (s.kind == ColorSpaceKind::lab) v[0] /= 100.0, v[1] = (v[1] + 128.0) / 255.0, v[2] = (v[2] + 128.0) / 255.0;
  if (s.kind == ColorSpaceKind::cmyk)
    for (double& x : v) x /= 100.0;
  for (std::size_t k = 0; k < s.channels(); ++k) out[k] = static_cast<float>(v[k]);
}

std::vector<std::byte> bytes_of(const char* path) {
  if (path) return read_file(path);
  const auto b = builtin::profile(Builtin::lab_d50).to_bytes();
  return {b->begin(), b->end()};
}

// One source and destination (nullptr: the built-in Lab D50) in both engines.
class Pair {
 public:
  Pair(const char* src, const char* dst, TransformOptions options = relative)
      : e_(bytes_of(src), bytes_of(dst), options, dbl_format) {}
  const Transform& ours() const { return ours_; }

  std::array<float, 16> reference(std::span<const float> in) const {
    double i[16] = {}, o[16] = {};
    to_ref(src_.color_space, in.data(), i);
    cmsDoTransform(e_.reference.get(), i, o, 1);
    std::array<float, 16> out{};
    from_ref(dst_.color_space, o, out.data());
    return out;
  }
  std::array<float, 16> exact(std::span<const float> in) const {
    std::array<float, 16> o{};
    EXPECT_TRUE(ours_.eval(in.first(ours_.inputs()), std::span(o).first(ours_.outputs())));
    return o;
  }
  std::array<float, 16> fast(std::span<const float> in) const {
    std::array<float, 16> i{}, o{};
    std::copy_n(in.begin(), ours_.inputs(), i.begin());
    ours_.fast(i.data(), o.data());
    return o;
  }
  std::vector<std::uint8_t> bytes(std::span<const std::uint8_t> in) const {
    std::vector<std::uint8_t> out(ours_.outputs());
    EXPECT_TRUE(ours_.convert_u8(in, ours_.inputs(), out, ours_.outputs(), false));
    return out;
  }

 private:
  BothEngines e_;
  const Profile &src_ = e_.src, &dst_ = e_.dst;
  const Transform& ours_ = e_.ours;
};

// Lab from its version 4 encoding, clipped to what the encoding holds.
cmsCIELab lab_of(std::span<const float> encoded) {
  auto c = [&](std::size_t k) { return static_cast<double>(std::clamp(encoded[k], 0.0f, 1.0f)); };
  return {c(0) * 100.0, c(1) * 255.0 - 128.0, c(2) * 255.0 - 128.0};
}
double delta_e(std::span<const float> a, std::span<const float> b) {
  const cmsCIELab x = lab_of(a), y = lab_of(b);
  return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

TEST(LabOracle, Lut16TablesReadLegacyLabOnTheDeviceSide) {
  struct Case {
    std::string src, dst;  // empty: the built-in Lab D50
  };
  const std::string argyll_lab = "/usr/share/color/argyll/ref/lab2lab.icm";
  const Case cases[] = {{std::string(k_icc) + "CineLogCurve.icc", ""},
                        {std::string(k_icc) + "LCMSLABI.ICM", ""},
                        {argyll_lab, ""},
                        {"", std::string(k_icc) + "LCMSLABI.ICM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src + " to " + c.dst);
    const Pair p(c.src.empty() ? nullptr : c.src.c_str(), c.dst.empty() ? nullptr : c.dst.c_str());
    double worst = 0;
    for (const auto& in : device_grid(3, 9)) {
      const auto ours = p.exact(in), ref = p.reference(in);
      worst = std::max(worst, delta_e(ours, ref));
      if (std::getenv("VT_CMS_REPORT") && delta_e(ours, ref) > 0.05)
        std::printf("%g %g %g: %g %g %g / %g %g %g\n", in[0], in[1], in[2], lab_of(ours).L, lab_of(ours).a, lab_of(ours).b,
                    lab_of(ref).L, lab_of(ref).a, lab_of(ref).b);
    }
    // Mid grey in particular: a* was 0.88 off when the device side was read as version 4 Lab.
    const std::array<float, 3> grey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f};
    EXPECT_LE(delta_e(p.exact(grey), p.reference(grey)), 0.01);
    EXPECT_LE(worst, 0.05);
  }
}

TEST(LabOracle, WhiteOfALabDeviceWhoseEncodingIsOffCentre) {
  // ITULab centres b* at 0.375: its white is its own conversion of the connection-space white.
  const std::string itu = std::string(k_icc) + "ITULab.icc";
  const Pair from_lab(nullptr, itu.c_str());
  const auto itu_white = from_lab.reference(std::array<float, 3>{1.0f, 128 / 255.0f, 128 / 255.0f});
  EXPECT_NEAR(itu_white[2], 0.375f, 0.01f);
  const std::array<std::uint8_t, 3> white_bytes{255, 128, 96};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(white_bytes[k] / 255.0f, itu_white[k], 0.5f / 255.0f) << k;

  const char* srgb = "/usr/share/color/icc/colord/sRGB.icc";
  {
    // sRGB white into ITULab, exactly and in 8 bits, and the colours next to it.
    const Pair to_itu(srgb, itu.c_str());
    const std::array<float, 3> white{1, 1, 1};
    const auto ref = to_itu.reference(white), ours = to_itu.exact(white);
    EXPECT_LE(delta_e(ours, ref) , 0.05);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], itu_white[k], 2e-3f);
    for (std::uint8_t v : {255, 254, 250}) {
      const std::array<std::uint8_t, 3> in{v, v, v};
      const auto got = to_itu.bytes(in);
      const auto want = to_itu.reference(std::array<float, 3>{v / 255.0f, v / 255.0f, v / 255.0f});
      for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(got[k] - want[k] * 255.0f), 1.0f) << int(v) << " " << k;
    }
  }
  {
    // From ITULab: its white gives sRGB white; the centred encoding is a colour like any other.
    const Pair from_itu(itu.c_str(), srgb);
    for (const std::array<std::uint8_t, 3> in :
         {white_bytes, std::array<std::uint8_t, 3>{255, 128, 128}, std::array<std::uint8_t, 3>{250, 128, 100}}) {
      const std::array<float, 3> f{in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f};
      const auto want = from_itu.reference(f);
      const auto exact = from_itu.exact(f);
      const auto got = from_itu.bytes(in);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(std::clamp(exact[k], 0.0f, 1.0f), std::clamp(want[k], 0.0f, 1.0f), 2e-3f) << int(in[2]) << " " << k;
        EXPECT_LE(std::abs(got[k] - std::clamp(want[k], 0.0f, 1.0f) * 255.0f), 1.0f) << int(in[2]) << " " << k;
      }
    }
    const auto white = from_itu.bytes(white_bytes);
    EXPECT_EQ(white, (std::vector<std::uint8_t>{255, 255, 255}));
  }
}

TEST(LabOracle, FastFormIntoLabKeepsDeepShadows) {
  // A CMYK profile with an XYZ connection space, into Lab: shadows through the cube root.
  const Pair p("/usr/share/color/icc/ghostscript/gray_to_k.icc", nullptr);
  double worst_fast = 0, worst_bytes = 0;
  for (int k = 180; k <= 255; ++k)
    for (int cmy : {0, 128, 255}) {
      const std::array<std::uint8_t, 4> in{static_cast<std::uint8_t>(cmy), static_cast<std::uint8_t>(cmy),
                                           static_cast<std::uint8_t>(cmy), static_cast<std::uint8_t>(k)};
      const std::array<float, 4> f{in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, in[3] / 255.0f};
      const auto ref = p.reference(f);
      EXPECT_LE(delta_e(p.exact(f), ref), 0.2) << k;
      worst_fast = std::max(worst_fast, delta_e(p.fast(f), ref));
      const auto b = p.bytes(in);
      const std::array<float, 3> bf{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f};
      worst_bytes = std::max(worst_bytes, delta_e(bf, ref));
    }
  // At 0,0,0,251 the fast form gave L* 7.5 where both exact forms give 13.0.
  const std::array<float, 4> deep{0, 0, 0, 251 / 255.0f};
  EXPECT_NEAR(p.fast(deep)[0] * 100.0f, p.reference(deep)[0] * 100.0f, 0.3f);
  EXPECT_LE(worst_fast, 0.5);
  // 8-bit Lab steps are 0.39 L* and one a* or b*.
  EXPECT_LE(worst_bytes, 1.0);
  if (std::getenv("VT_CMS_REPORT")) std::printf("shadows: fast %.4f, 8-bit %.4f\n", worst_fast, worst_bytes);
}

}  // namespace
}  // namespace vt::cms
