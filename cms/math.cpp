/*
 * Supplies the small matrix and colour formulas behind the profiles: XYZ to Lab, 3x3 products and
 * inverses, white adaptation and fixed-point rounding. Matrices are stored by rows and applied to
 * column vectors, so in mul(a, b) the effect of b comes first.
 */
#include "cms/math.h"

#include <cmath>

namespace vt::cms::math {

Vec3 xyz_to_lab(const Vec3& xyz, const Vec3& white) {
  auto f = [](double r) {
    // The linear piece meets the cube root at the threshold, where both give 6/29, and it avoids
    // the root's steep slope near zero.
    return r > 216.0 / 24389.0 ? std::cbrt(r) : (r * (24389.0 / 27.0) + 16.0) / 116.0;
  };
  const double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Matrix3 mul(const Matrix3& a, const Matrix3& b) {
  Matrix3 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  return m;
}

namespace {

constexpr Matrix3 bradford_m{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

Vec3 apply(const Matrix3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

}  // namespace

double determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Matrix3 inverse(const Matrix3& m) {
  const double det = determinant(m);
  Matrix3 adj{{{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                m[0][1] * m[1][2] - m[0][2] * m[1][1]},
               {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                m[0][2] * m[1][0] - m[0][0] * m[1][2]},
               {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                m[0][0] * m[1][1] - m[0][1] * m[1][0]}}};
  for (auto& row : adj)
    for (double& v : row) v /= det;
  return adj;
}

Matrix3 bradford(const Vec3& src, const Vec3& dst) {
  static const Matrix3 bradford_inverse = inverse(bradford_m);
  const Vec3 s = apply(bradford_m, src), d = apply(bradford_m, dst);
  // Scales each cone-like response by destination over source, so src maps onto dst. A zero
  // response of the source white would divide by zero.
  const Matrix3 diag{{{d[0] / s[0], 0.0, 0.0}, {0.0, d[1] / s[1], 0.0}, {0.0, 0.0, d[2] / s[2]}}};
  return mul(bradford_inverse, mul(diag, bradford_m));
}

// For example 0.9642 becomes 63190/65536, about 0.964203.
double s15f16_round(double v) { return std::round(v * 65536.0) * (1.0 / 65536.0); }

}  // namespace vt::cms::math
