/*
 * Converts colours between Lab, D50 XYZ and sRGB and measures the difference between two Lab
 * colours. The longer conversions are chains of the short ones: Lab to sRGB goes through XYZ, a
 * matrix and the transfer curve, and the way back runs the same stages in reverse. The functions
 * keep no state, so they can be called in any order and from any thread.
 */
#include "color/lab.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt::color {

// atan2 answers in -180..180 degrees, so negative angles are lifted by a turn: a = 0, b = -1 gives
// -90 and then 270.
float Lab::hue() const noexcept {
  float h = std::fmod(std::atan2(b, a) * 57.29578f, 360.0f);
  if (h < 0.0f) h += 360.0f;
  // A hue a hair below zero rounds up to 360 when raised; the range stops short of 360.
  return h >= 360.0f ? 0.0f : h;
}

float Lab::chroma() const noexcept {
  return std::hypot(a, b);
}

Lab Lab::from_lch(float l, float chroma, float hue_degrees) noexcept {
  const float h = hue_degrees * std::numbers::pi_v<float> / 180.0f;
  return {l, chroma * std::cos(h), chroma * std::sin(h)};
}

// Undoes the cube-root scale: L = 50 with a = b = 0 gives fy = 66 / 116 = 0.569 and Y = 0.184.
Float3 lab_to_xyz(const Lab& lab) noexcept {
  const float fy = (lab.l + 16.0f) / 116.0f;
  const float fx = fy + lab.a / 500.0f;
  const float fz = fy - lab.b / 200.0f;
  const auto inverse_f = [](float f) {
    const float f3 = f * f * f;
    return f3 > k_lab_epsilon ? f3 : (116.0f * f - 16.0f) / k_lab_kappa;
  };
  // The cube and the straight line meet at L = 8, where both give about 0.008856, so Y has no
  // visible step there.
  const float y = lab.l > k_lab_lightness_threshold ? fy * fy * fy : lab.l / k_lab_kappa;
  return {k_d50_white[0] * inverse_f(fx), y, k_d50_white[2] * inverse_f(fz)};
}

Lab xyz_to_lab(const Float3& xyz) noexcept {
  const auto f = [](float t) {
    return t > k_lab_epsilon ? std::cbrt(t) : (k_lab_kappa * t + 16.0f) / 116.0f;
  };
  const float fx = f(xyz[0] / k_d50_white[0]);
  // Y needs no division because the white's Y is 1.
  const float fy = f(xyz[1]);
  const float fz = f(xyz[2] / k_d50_white[2]);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

float srgb_to_linear(float x) noexcept {
  // Negative input takes the linear branch, so pow never sees a negative base, which would give
  // NaN.
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float x) noexcept {
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(std::max(x, 0.0f), 0.41666666f) - 0.055f;
}

Float3 srgb_linear(const Float3& v) noexcept {
  return {srgb_to_linear(v[0]), srgb_to_linear(v[1]), srgb_to_linear(v[2])};
}

Float3 xyz_to_srgb(const Float3& xyz) noexcept {
  Float3 rgb = mat_mul(k_xyz_to_linear_srgb, xyz);
  for (float& c : rgb) {
    // std::clamp lets a NaN through, so callers can still tell a failed conversion.
    c = linear_to_srgb(std::clamp(c, 0.0f, 1.0f));
    // The matrices are rounded, so white may land a hair off 1; snapping makes the ends exact. A
    // NaN fails both comparisons and stays NaN.
    if (c > 0.99999f)
      c = 1.0f;
    else if (c < 0.000001f)
      c = 0.0f;
  }
  return rgb;
}

Float3 lab_to_srgb(const Lab& lab) noexcept {
  return xyz_to_srgb(lab_to_xyz(lab));
}

Lab srgb_to_lab(const Float3& srgb) noexcept {
  return xyz_to_lab(mat_mul(k_linear_srgb_to_xyz, srgb_linear(srgb)));
}

float delta_e2000(const Lab& first, const Lab& second) noexcept {
  constexpr double k_25_pow_7 = 6103515625.0;
  constexpr double k_deg = std::numbers::pi / 180.0;
  const double l1 = first.l, a1 = first.a, b1 = first.b;
  const double l2 = second.l, a2 = second.a, b2 = second.b;

  // 1. Chroma-dependent stretch of a.
  const double c_mean = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0;
  const double c_mean7 = std::pow(c_mean, 7.0);
  // g runs from 0.5 near the neutral axis towards 0 at high chroma, so a is stretched mainly for
  // greyish colours.
  const double g = 0.5 * (1.0 - std::sqrt(c_mean7 / (c_mean7 + k_25_pow_7)));
  const double a1p = a1 * (1.0 + g), a2p = a2 * (1.0 + g);
  const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);

  // 2. Hue angles in 0..360, 0 for a neutral colour.
  const auto hue = [](double b, double ap) {
    if (ap == 0.0 && b == 0.0) return 0.0;
    double h = std::atan2(b, ap) / k_deg;
    if (h < 0.0) h += 360.0;
    return h;
  };
  const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);

  // 3. Differences and mean hue.
  const double dl = l2 - l1;
  const double dc = c2p - c1p;
  double dh = 0.0;
  double h_mean = h1p + h2p;
  // When either colour is neutral its hue is 0, so the sum kept in h_mean is simply the other
  // colour's hue, and no hue difference counts.
  if (c1p * c2p != 0.0) {
    dh = h2p - h1p;
    // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
    if (dh > 180.0)
      dh -= 360.0;
    else if (dh < -180.0)
      dh += 360.0;
    h_mean = (h1p + h2p) / 2.0;
    // The plain mean of 350 and 10 is 180, on the wrong side of the circle; their sum is not below
    // 360, so 180 is subtracted and the mean is 0.
    if (std::abs(h1p - h2p) > 180.0) h_mean += (h1p + h2p < 360.0) ? 180.0 : -180.0;
  }

  // 4. Hue difference as a distance.
  const double dhh = 2.0 * std::sqrt(c1p * c2p) * std::sin(dh / 2.0 * k_deg);

  // 5. Weights and the blue-region rotation.
  const double t = 1.0 - 0.17 * std::cos((h_mean - 30.0) * k_deg) + 0.24 * std::cos(2.0 * h_mean * k_deg) +
                   0.32 * std::cos((3.0 * h_mean + 6.0) * k_deg) -
                   0.20 * std::cos((4.0 * h_mean - 63.0) * k_deg);
  // The rotation peaks at 30 degrees for a mean hue of 275 and fades quickly on both sides.
  const double d_theta = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
  const double cp_mean = (c1p + c2p) / 2.0;
  const double cp_mean7 = std::pow(cp_mean, 7.0);
  const double r_c = 2.0 * std::sqrt(cp_mean7 / (cp_mean7 + k_25_pow_7));
  const double l_mean_50 = (l1 + l2) / 2.0 - 50.0;
  const double s_l = 1.0 + 0.015 * l_mean_50 * l_mean_50 / std::sqrt(20.0 + l_mean_50 * l_mean_50);
  const double s_c = 1.0 + 0.045 * cp_mean;
  const double s_h = 1.0 + 0.015 * cp_mean * t;
  const double r_t = -std::sin(2.0 * d_theta * k_deg) * r_c;

  // 6. The difference; rounding cannot take the sum below zero.
  const double tl = dl / s_l, tc = dc / s_c, th = dhh / s_h;
  return static_cast<float>(std::sqrt(std::max(0.0, tl * tl + tc * tc + th * th + r_t * tc * th)));
}

Float3 mat_mul(const Matrix3& m, const Float3& v) noexcept {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

}  // namespace vt::color
