// The inverse direction of the generic press: its gamut boundary, gamut mapping by intent and
// separation of Lab into inks with grey-component replacement under the ink limit.

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/numeric.h"
#include "color/generic.h"
#include "color/generic_internal.h"

namespace vt::color::generic {
namespace {

// The cast brings the result of clamp_num back to float, so the table lookups and the solver stay
// in single precision.
float clamp_to(float v, float lo, float hi) {
  return static_cast<float>(base::clamp_num(v, lo, hi));
}

float squared_distance(const Lab& x, const Lab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// Columns are 5 degrees wide and take the floor: 359.9 gives 71. The cap matters at exactly 360,
// where 72 would index the first cell of the next row.
std::size_t hue_column(float hue) {
  return std::min<std::size_t>(base::sat_cast<std::size_t>(std::floor(hue / 5.0f)), Gbd::columns - 1);
}

}  // namespace

// Scatters 6 × 17³ ink samples into lightness and hue cells, keeps the highest chroma of each,
// then closes the holes the coarse grid leaves. It may ask the model for forward colours only:
// max_chroma and gamut_map need the table that is being built here.
Gbd build_gbd(const GenericCmyk& model) {
  // 1.
  Gbd gbd;
  std::vector<float> cells(Gbd::rows * Gbd::columns, 0.0f);
  std::array<float, Gbd::columns> record_chroma{};
  // A column that no chromatic sample hits keeps this middle lightness as its cusp.
  gbd.cusp_l.fill(50.0f);
  // 2-3.
  const float limit = model.params().total_ink + 0.001f;
  for (int ki = 0; ki <= 5; ++ki) {
    const float k = static_cast<float>(ki) / 5.0f;
    for (int ci = 0; ci <= 16; ++ci)
      for (int mi = 0; mi <= 16; ++mi)
        for (int yi = 0; yi <= 16; ++yi) {
          const float c = static_cast<float>(ci) / 16.0f, m = static_cast<float>(mi) / 16.0f,
                      y = static_cast<float>(yi) / 16.0f;
          // Combinations over the ink limit can't be printed, so they must not widen the gamut.
          // With a limit of 3.0, full CMY with k = 0.2 sums to 3.2 and is skipped.
          if (c + m + y + k > limit) continue;
          const Lab lab = model.to_lab_rel({c, m, y, k});
          const float chroma = lab.chroma();
          // Rounds to the nearest row, so L = 50.6 goes to row 25. fmax removes negative lightness
          // before the unsigned cast, and the cap holds a white slightly above 100 in the last
          // row.
          const auto row = std::min<std::size_t>(base::sat_round<std::size_t>(std::fmax(lab.l * 0.5f, 0.0f)), 50);
          const std::size_t column = hue_column(lab.hue());
          float& cell = cells[row * Gbd::columns + column];
          cell = std::fmax(cell, chroma);
          // Strictly greater, so on a tie the earlier sample, the one with less black, keeps the
          // cusp. Samples of zero chroma never set it.
          if (chroma > record_chroma[column]) {
            record_chroma[column] = chroma;
            gbd.cusp_l[column] = lab.l;
          }
        }
  }
  // 4. Widen along hue.
  std::vector<float> wide(cells.size());
  // Reads from cells and writes to wide, so a maximum spreads by one column and no further. Column
  // 0 has 71 as its left neighbour; adding the column count before subtracting 1 keeps the
  // unsigned index from wrapping.
  for (std::size_t r = 0; r < Gbd::rows; ++r)
    for (std::size_t h = 0; h < Gbd::columns; ++h) {
      const float* row = &cells[r * Gbd::columns];
      wide[r * Gbd::columns + h] =
          std::fmax(std::fmax(row[(h + Gbd::columns - 1) % Gbd::columns], row[h]), row[(h + 1) % Gbd::columns]);
    }
  // 5. Fill gaps along L between the nearest non-empty rows of the widened table.
  gbd.chroma = wide;
  // Only gaps with data on both sides are filled; rows above the highest or below the lowest
  // sample stay at 0. If rows 10 and 13 hold 20 and 50, rows 11 and 12 become 30 and 40.
  for (std::size_t h = 0; h < Gbd::columns; ++h) {
    std::optional<std::size_t> below;
    for (std::size_t r = 0; r < Gbd::rows; ++r) {
      if (!(wide[r * Gbd::columns + h] > 0.0f)) continue;
      if (below && r > *below + 1) {
        const float v0 = wide[*below * Gbd::columns + h], v1 = wide[r * Gbd::columns + h];
        for (std::size_t g = *below + 1; g < r; ++g) {
          const float w = static_cast<float>(g - *below) / static_cast<float>(r - *below);
          gbd.chroma[g * Gbd::columns + h] = (1.0f - w) * v0 + w * v1;
        }
      }
      below = r;
    }
  }
  // 6.
  return gbd;
}

// For l = 51 and hue = 358, p is 25.5 and q is 71.6: columns 71 and 0 are mixed 0.4 to 0.6 in rows
// 25 and 26, and the two results are averaged.
float GenericCmyk::max_chroma(float l, float hue) const {
  const Gbd& table = gbd();
  const float p = std::fmin(clamp_to(l, 0.0f, 100.0f) * 0.5f, 50.0f);
  // fmod keeps the sign of its argument, so -10 has to be lifted to 350.
  float wrapped = std::fmod(hue, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  const float q = wrapped / 5.0f;
  const float q_floor = std::floor(q);
  const auto i = std::min<std::size_t>(base::sat_cast<std::size_t>(p), Gbd::rows - 1);
  // A tiny negative hue can round to exactly 360 once 360 is added; the modulo then turns column
  // 72 into 0.
  const std::size_t col = base::sat_cast<std::size_t>(q_floor) % Gbd::columns;
  // At L = 100 both rows are row 50, which avoids reading past the table.
  const std::size_t upper = std::min<std::size_t>(i + 1, Gbd::rows - 1);
  const std::size_t next = (col + 1) % Gbd::columns;
  const auto lerp = [](float first, float second, float w) { return (1.0f - w) * first + w * second; };
  const float wh = q - q_floor;
  const float low_row = lerp(table.at(i, col), table.at(i, next), wh);
  const float high_row = lerp(table.at(upper, col), table.at(upper, next), wh);
  return lerp(low_row, high_row, p - static_cast<float>(i));
}

// Only the perceptual and saturation intents use the boundary table. The colorimetric ones return
// earlier and leave unreachable colours to the search in separate. The compensation flag matters
// for relative colorimetric alone: absolute ignores it, and the other two scale the black point
// whatever it says.
Lab GenericCmyk::gamut_map(const Lab& lab, Intent intent, bool black_point_compensation) const {
  // 1.
  if (intent == Intent::absolute_colorimetric) return xyz_to_lab(relative(lab_to_xyz(lab)));
  // 2.
  if (intent == Intent::relative_colorimetric && !black_point_compensation) return lab;
  // 3. Black-point scaling: 0 goes to the black point, the white stays.
  Float3 xyz = lab_to_xyz(lab);
  for (std::size_t c = 0; c < 3; ++c)
    xyz[c] = black_point_[c] + xyz[c] * (1.0f - black_point_[c] / k_d50_white[c]);
  const Lab scaled = xyz_to_lab(xyz);
  if (intent == Intent::relative_colorimetric) return scaled;
  float l = scaled.l;
  const float chroma = scaled.chroma(), hue = scaled.hue();
  // Hue is meaningless this close to the neutral axis, so greys leave with only their black-point
  // scaling.
  if (chroma <= 0.001f) return scaled;
  const float cusp = gbd().cusp_l[hue_column(hue)];
  if (intent == Intent::perceptual) {
    // 4. Out-of-gamut colours move toward the cusp's lightness, then chroma compresses softly
    // above three quarters of the boundary.
    const float m = std::fmax(max_chroma(l, hue), 1.0f);
    if (chroma > m) {
      const float w = clamp_to((chroma - m) / chroma, 0.0f, 1.0f);
      // With chroma 80 against a boundary of 60, w is 0.25 and the lightness goes 22.5 % of the
      // way: from 30 to 34.5 for a cusp at 50.
      l = l + 0.9f * w * (cusp - l);
    }
    // The lightness may have moved, so the boundary has to be read again. The floor of 1 avoids a
    // division by zero where the table is empty.
    const float m2 = std::fmax(max_chroma(l, hue), 1.0f);
    float r = chroma / m2;
    // The curve meets the straight part at 0.75 with the same slope of 1 and approaches 1 without
    // passing it; a colour right on the boundary, r = 1, lands at about 0.908.
    if (r > 0.75f) r = 0.75f + 0.25f * (1.0f - std::exp(-4.0f * (r - 0.75f)));
    return Lab::from_lch(l, m2 * r * 0.995f, hue);
  }
  // 5. Saturation: chroma up by a tenth, up to just inside the boundary.
  const float m = max_chroma(l, hue);
  if (chroma > m) l = l + clamp_to((chroma - m) / std::fmax(chroma, 1.0f), 0.0f, 1.0f) * (cusp - l);
  // Against a boundary of 60, chroma 40 becomes 44, while 58 is held at 59.7 instead of reaching
  // 63.8.
  return Lab::from_lch(l, std::fmin(1.1f * chroma, 0.995f * max_chroma(l, hue)), hue);
}

// Black stays fixed, leaving three unknowns for three Lab values. Only steps that lower the error
// are taken, so the result is never worse than the clamped start, but an unreachable target gives
// no signal: callers must run the inks through to_lab_rel to learn what was reached. A NaN error
// skips the loop and returns the start.
Float3 GenericCmyk::solve_cmy(const Lab& target, const Float3& start, float k) const {
  // 1.
  Float3 x{unit_clamp(start[0]), unit_clamp(start[1]), unit_clamp(start[2])};
  Lab at = to_lab_rel({x[0], x[1], x[2], k});
  float e = squared_distance(at, target);
  float lambda = 0.001f;
  int steps = 0;
  while (e >= 0.0001f) {
    // 2. One-sided differences, stepping inward from the upper half.
    ++steps;
    std::array<Float3, 3> jac{};  // jac[j] = d Lab / d x_j
    for (std::size_t j = 0; j < 3; ++j) {
      // The model clamps amounts to 0..1, so a step beyond 1 would show no change and a false zero
      // slope. Dividing by the signed h keeps the slope's sign right.
      const float h = x[j] > 0.5f ? -0.001f : 0.001f;
      Float3 xp = x;
      xp[j] += h;
      const Lab lp = to_lab_rel({xp[0], xp[1], xp[2], k});
      jac[j] = {(lp.l - at.l) / h, (lp.a - at.a) / h, (lp.b - at.b) / h};
    }
    const Float3 r{at.l - target.l, at.a - target.a, at.b - target.b};
    std::array<std::array<float, 3>, 3> a{};
    Float3 g{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j)
        a[i][j] = jac[i][0] * jac[j][0] + jac[i][1] * jac[j][1] + jac[i][2] * jac[j][2];
      g[i] = -(jac[i][0] * r[0] + jac[i][1] * r[1] + jac[i][2] * r[2]);
    }
    // 3. Damped steps, the damping raised tenfold after each refused try.
    bool accepted = false;
    Float3 candidate{};
    Lab candidate_lab;
    float candidate_e = 0.0f;
    for (int attempt = 0; attempt < 8 && !accepted; ++attempt) {
      auto m = a;
      // The added 0.001 keeps the diagonal above zero even for an ink that has no effect at this
      // point.
      for (std::size_t i = 0; i < 3; ++i) m[i][i] += lambda * (a[i][i] + 0.001f);
      const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      // A near-singular system counts as a refused try, so the damping rises and the next try is
      // better conditioned.
      if (std::fabs(det) >= 1e-12f) {
        // Cramer's rule.
        const auto det_with = [&](std::size_t col) {
          auto c = m;
          for (std::size_t i = 0; i < 3; ++i) c[i][col] = g[i];
          return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                 c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                 c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
        };
        // Clamping comes before the error is measured, so a step is judged by the inks that would
        // really be used.
        for (std::size_t j = 0; j < 3; ++j) candidate[j] = unit_clamp(x[j] + det_with(j) / det);
        candidate_lab = to_lab_rel({candidate[0], candidate[1], candidate[2], k});
        candidate_e = squared_distance(candidate_lab, target);
        accepted = candidate_e < e;
      }
      if (!accepted) lambda *= 10.0f;
    }
    // After eight refusals no smaller step helped, and x is still the best point found.
    if (!accepted) break;
    // 4.
    float change = 0.0f;
    for (std::size_t j = 0; j < 3; ++j) change = std::fmax(change, std::fabs(candidate[j] - x[j]));
    x = candidate, at = candidate_lab, e = candidate_e;
    if (change <= 0.000001f) break;
    // Success relaxes the damping for the next round; the floor keeps it from shrinking to where
    // tenfold raises would take too many tries.
    lambda = std::fmax(0.3f * lambda, 0.0000001f);
    if (steps >= 40) break;
  }
  // 5.
  return x;
}

// For a channel of 0.2 with k = 0.4 and d = 0.6 the start is 0.4 / 0.6, about 0.667: the share of
// darkness black leaves over, rescaled to the ink range.
Float3 GenericCmyk::initial_cmy(const Float3& srgb, float k, float d) {
  Float3 out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = clamp_to((1.0f - srgb[i] - k) / d, 0.0f, 1.0f);
  return out;
}

Cmyk GenericCmyk::separate(const Lab& lab) const {
  // 1. Paper needs no ink and no search.
  if (lab.l >= 99.99f && std::fabs(lab.a) < 0.01f && std::fabs(lab.b) < 0.01f) return {0.0f, 0.0f, 0.0f, 0.0f};
  const PressParams& p = params_;
  // 2.
  const Float3 srgb = lab_to_srgb(lab);
  Float3 cmy = solve_cmy(lab, initial_cmy(srgb, 0.0f, 1.0f), 0.0f);
  // 3. Black from the grey component.
  const float grey = std::fmin(std::fmin(cmy[0], cmy[1]), cmy[2]);
  // With gcr_start 0.2, black_max 0.9 and power 2, a grey of 0.6 gives t = 0.5 and k = 0.225.
  float k = 0.0f;
  if (grey > p.gcr_start) {
    const float t = clamp_to((grey - p.gcr_start) / (1.0f - p.gcr_start), 0.0f, 1.0f);
    k = clamp_to(p.black_max * std::pow(t, p.gcr_power), 0.0f, 1.0f);
  }
  // 4. Black for targets darker than CMY alone reaches.
  const float l0 = to_lab_rel({cmy[0], cmy[1], cmy[2], 0.0f}).l;
  // If CMY alone stops at L = 20 and the target is 10, black becomes at least 0.5. The margin of 1
  // keeps small search errors from adding black.
  if (l0 > lab.l + 1.0f) k = std::fmax(k, clamp_to((l0 - lab.l) / std::fmax(l0, 1.0f), 0.0f, 1.0f));
  // 5.
  if (k > 0.0f) cmy = solve_cmy(lab, initial_cmy(srgb, k, std::fmax(1.0f - k, 0.05f)), k);
  // 6. Trade CMY for black while over the ink limit.
  const auto total = [&] { return k + cmy[0] + cmy[1] + cmy[2]; };
  // Black rises by half the excess, so a total of 3.4 under a limit of 3.0 adds 0.2, and the new
  // search may then lower CMY. It starts from the previous inks, which are already close.
  for (int pass = 0; pass < 6 && k < 1.0f && total() > p.total_ink + 0.001f; ++pass) {
    k = std::fmin(k + 0.5f * (total() - p.total_ink), 1.0f);
    cmy = solve_cmy(lab, cmy, k);
  }
  // 7. Whatever is still over the limit comes off CMY.
  if (total() > p.total_ink) {
    // Black is kept and CMY shrinks in proportion: k = 1 with a CMY sum of 2.2 under a limit of
    // 3.0 scales by 2 / 2.2.
    const float scale = clamp_to((p.total_ink - k) / std::fmax(cmy[0] + cmy[1] + cmy[2], 0.000001f), 0.0f, 1.0f);
    for (float& v : cmy) v *= scale;
  }
  // 8. A NaN becomes no ink rather than a full one.
  const auto tidy = [](float v) { return v >= 0.0001f ? std::fmin(v, 1.0f) : 0.0f; };
  // Traces below 0.0001 become exactly zero. Tidying only ever lowers an amount, so the ink limit
  // still holds.
  return {tidy(cmy[0]), tidy(cmy[1]), tidy(cmy[2]), tidy(k)};
}

Cmyk GenericCmyk::from_lab(const Lab& lab, Intent intent, bool black_point_compensation) const {
  return separate(gamut_map(lab, intent, black_point_compensation));
}

Cmyk GenericCmyk::from_srgb(const Float3& srgb, Intent intent, bool black_point_compensation) const {
  return from_lab(srgb_to_lab(srgb), intent, black_point_compensation);
}

// The difference includes whatever the ink limit and the search leave over, not just the distance
// to the gamut.
float GenericCmyk::gamut_error(const Lab& lab) const {
  return delta_e2000(to_lab_rel(separate(lab)), lab);
}

}  // namespace vt::color::generic
