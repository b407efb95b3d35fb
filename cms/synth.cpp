/*
 * Builds a CMYK output profile from a forward ink model by sampling it one way and inverting it
 * numerically the other. CmykModel turns four ink amounts into XYZ and into Lab relative to the
 * paper; cmyk_profile samples it into the device-to-Lab table and hands that table to
 * output_profile. There b2a_table runs twice, once on plain Lab nodes and once on nodes first
 * squeezed by Gbd::compress, which needs the boundary that Gbd::of measures from the same model.
 * For a node that needs a search, solve_cmy runs once without black and again with the black
 * derived from the first answer. The white_on_node setting must agree between b2a_table, which
 * places the nodes, and lut16, whose input curves lead to them.
 */
#include "cms/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "base/numeric.h"

namespace vt::cms::synth {

namespace {

using math::Vec3;

// Indexed by ink bits: bit 0 is C, bit 1 is M, bit 2 is Y. CmykModel::coated and the weights in
// CmykModel::xyz rely on this order, so rows cannot be moved on their own.
constexpr Vec3 k_overprints[8] = {
    {0.8448159327719462, 0.8761832947230308, 0.7456608434685145},     // paper
    {0.1502038132682221, 0.2292984285948583, 0.52847851490426},       // C
    {0.33032975434418177, 0.1679445651728238, 0.1501469225310832},    // M
    {0.05668110849849438, 0.041002091106646446, 0.15668019716588216}, // C+M
    {0.6916513004408217, 0.741641339333306, 0.07035091775179023},     // Y
    {0.08155645580677355, 0.18418651851244416, 0.06741661916480637},  // C+Y
    {0.30197774254867576, 0.16019452929599412, 0.022970684408179922}, // M+Y
    {0.03664265895998196, 0.03800317253679938, 0.0313488170256058},   // C+M+Y
};
constexpr Vec3 k_floor = {0.005068895596631678, 0.005257099768338185, 0.004473965060811087};
constexpr Vec3 k_black_scale = {0.01517262312082291, 0.01573597087826479, 0.012843218915571707};
// Equals k_overprints[0] minus k_floor, channel by channel (0.84482 - 0.00507 = 0.83975 for the
// first), so it must change whenever either of those does.
constexpr Vec3 k_paper_above_floor = {0.8397470371753145, 0.8709261949546926, 0.7411868784077034};

double clamp01(double v) { return base::clamp_num(v, 0.0, 1.0); }

}  // namespace

// Fills 16 primaries from 8 measured rows: index bit 3 is black, and rows 8 to 15 are derived from
// rows 0 to 7. For paper under solid black the first channel becomes 0.83975 * 0.01517 / 0.83975 +
// 0.00507 = 0.02024.
CmykModel CmykModel::coated(const std::array<double, 4>& dot_gain) {
  CmykModel m;
  m.dot_gain = dot_gain;
  m.white = k_overprints[0];
  for (std::size_t i = 0; i < 16; ++i) {
    const Vec3& base = k_overprints[i % 8];
    for (std::size_t c = 0; c < 3; ++c) {
      // With solid black, the overprint is scaled towards the reflectance floor.
      const double v = i < 8 ? base[c] : (base[c] - k_floor[c]) * k_black_scale[c] / k_paper_above_floor[c] + k_floor[c];
      // Stored as square roots because xyz mixes in that domain and squares the sum at the end;
      // storing plain values here would square them twice.
      m.primaries[i][c] = std::sqrt(std::max(v, 0.0));
    }
  }
  return m;
}

Vec3 CmykModel::xyz(const Cmyk& cmyk) const {
  // 1-2. Clamp, then dot gain, then clamp again.
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = clamp01(cmyk[i]);
    // The gain is a parabola that leaves 0 and 1 alone and adds exactly dot_gain at half tone: 0.5
    // with a gain of 0.15 prints as 0.65. A gain above 0.25 would overshoot 1 near the solids, and
    // the outer clamp keeps the weights below from going negative.
    v[i] = clamp01(x + (4.0 * dot_gain[i]) * x * (1.0 - x));
  }
  // 3-4. Demichel weights over the 16 overprints, in the square-root domain.
  Vec3 sum = {0, 0, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    double w = 1.0;
    // Each overprint is weighted by the chance that its inks are present and the others absent, so
    // the 16 weights sum to 1. With C = 0.5, M = 0.2 and no Y or K, paper gets 0.4, C 0.4, M 0.1
    // and C+M 0.1.
    for (std::size_t ink = 0; ink < 4; ++ink) w *= (i >> ink & 1) ? v[ink] : 1.0 - v[ink];
    if (w == 0.0) continue;
    for (std::size_t c = 0; c < 3; ++c) sum[c] += w * primaries[i][c];
  }
  // 5. Back from square roots.
  return {sum[0] * sum[0], sum[1] * sum[1], sum[2] * sum[2]};
}

// Scales XYZ by D50 over the paper white before converting, so bare paper comes out as L 100 with
// a and b at 0, up to rounding.
Vec3 CmykModel::lab(const Cmyk& cmyk) const {
  const Vec3 x = xyz(cmyk);
  return math::xyz_to_lab({x[0] * d50_white[0] / white[0], x[1] * d50_white[1] / white[1], x[2] * d50_white[2] / white[2]},
                          d50_white);
}

// Version 2 16-bit Lab as fractions of 65535. L 100 is code 65280, not 65535, hence the divisor
// 100.390625 = 100 * 65535 / 65280; a or b of 0 is code 32768. Values outside the range are
// clamped.
std::array<float, 3> encode_v2(const Vec3& lab) {
  return {static_cast<float>(clamp01(lab[0] / 100.390625)), static_cast<float>(clamp01((lab[1] + 128.0) * 256.0 / 65535.0)),
          static_cast<float>(clamp01((lab[2] + 128.0) * 256.0 / 65535.0))};
}

namespace {

// Onto c, m, y in 0..1 with c + m + y within the limit: four passes of clamping and spreading the
// excess over the components still above 0.
Vec3 project(Vec3 p, double limit) {
  // For (0.9, 0.9, 0.1) and a limit of 1, the first pass takes 0.3 off each, giving (0.6, 0.6,
  // -0.2); the second clamps to (0.6, 0.6, 0) and takes 0.1 off the two left, giving (0.5, 0.5,
  // 0). A further pass is needed only when a component fell below 0, so for a limit of 0 or more
  // three components settle within four passes.
  for (int pass = 0; pass < 4; ++pass) {
    for (double& v : p) v = clamp01(v);
    const double sum = p[0] + p[1] + p[2];
    if (sum <= limit + 1e-12) break;
    // Counted after clamping, so components already at 0 take no share. The fallback to 1 below
    // avoids dividing by zero when all three are 0 and the limit is negative.
    const std::size_t positive = static_cast<std::size_t>(std::ranges::count_if(p, [](double v) { return v > 0.0; }));
    const double excess = (sum - limit) / static_cast<double>(positive ? positive : 1);
    for (double& v : p)
      if (v > 0.0) v -= excess;
  }
  return p;
}

// Squared Lab distance. The solver compares these squares directly and takes one root at the very
// end, so its thresholds are squares too.
double squared(const Vec3& a, const Vec3& b) {
  const double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
  return dl * dl + da * da + db * db;
}

}  // namespace

// Damped least squares (Levenberg-Marquardt) over c, m and y, with k held fixed. The limit covers
// c + m + y only, so the caller must subtract k from a total ink limit first. The last field
// returned is the Lab distance; it is infinite, with zero inks, when there are no starts or when
// no start yields a comparable error.
Solution solve_cmy(const Forward& model, const Vec3& target, std::span<const Vec3> starts, double k, double limit) {
  if (starts.empty()) return {0, 0, 0, std::numeric_limits<double>::infinity()};
  double best_e = std::numeric_limits<double>::infinity();
  Vec3 best = {0, 0, 0};
  auto lab_at = [&](const Vec3& p) { return model.lab({p[0], p[1], p[2], k}); };
  for (const Vec3& start : starts) {
    // 3. The projected start.
    Vec3 p = project(start, limit);
    Vec3 lab = lab_at(p);
    double e = squared(lab, target);
    // Damping restarts for each start but carries over between the steps of one start.
    double lambda = 0.001;
    int steps = 0;
    for (;;) {
      // 4. Jacobian by forward differences, normal equations.
      ++steps;
      const Vec3 r = {lab[0] - target[0], lab[1] - target[1], lab[2] - target[2]};
      Matrix3 j{};
      for (std::size_t col = 0; col < 3; ++col) {
        Vec3 q = p;
        // The probe is not projected, so it can pass 1 or the ink limit by 1e-5; a Forward used
        // here has to accept that. The same step divides the difference below.
        q[col] += 1e-5;
        const Vec3 lq = lab_at(q);
        for (std::size_t row = 0; row < 3; ++row) j[row][col] = (lq[row] - lab[row]) / 1e-5;
      }
      Matrix3 a{};
      Vec3 g{};
      for (std::size_t u = 0; u < 3; ++u) {
        for (std::size_t v = 0; v < 3; ++v)
          a[u][v] = j[0][u] * j[0][v] + j[1][u] * j[1][v] + j[2][u] * j[2][v];
        g[u] = j[0][u] * r[0] + j[1][u] * r[1] + j[2][u] * r[2];
      }
      // 5. Damped steps until one improves.
      bool improved = false;
      Vec3 candidate{}, candidate_lab{};
      double candidate_e = 0;
      for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
        Matrix3 m = a;
        // The added 1.0 keeps damping effective on an ink whose Jacobian column is zero, where
        // scaling the diagonal alone would leave it zero and the matrix singular.
        for (std::size_t d = 0; d < 3; ++d) m[d][d] += lambda * (a[d][d] + 1.0);
        const double det = math::determinant(m);
        // A nearly singular or non-finite matrix counts as a failed attempt: improved stays false
        // and the damping grows before the next try.
        if (std::isfinite(det) && std::fabs(det) >= 1e-12) {
          const Matrix3 inv = math::inverse(m);
          Vec3 next = p;
          for (std::size_t u = 0; u < 3; ++u) next[u] -= inv[u][0] * g[0] + inv[u][1] * g[1] + inv[u][2] * g[2];
          // The step is projected before it is scored, so an accepted candidate has already been
          // brought within the ink limit.
          candidate = project(next, limit);
          candidate_lab = lab_at(candidate);
          candidate_e = squared(candidate_lab, target);
          // Strictly smaller, so the error falls with every accepted step, and a NaN error is
          // never accepted.
          improved = candidate_e < e;
        }
        // Eight failures in a row raise the damping by 10^8; the steps have then shrunk so far
        // that this start is given up with the best point it had.
        if (!improved) lambda *= 10.0;
      }
      if (!improved) break;
      // 6. Accept; stop on a tiny move or a tiny error, or after 60 steps.
      double change = 0;
      // Measured before p is overwritten on the next line; the other way round it would be 0 and
      // end the search after one step.
      for (std::size_t u = 0; u < 3; ++u) change = std::max(change, std::fabs(candidate[u] - p[u]));
      p = candidate, lab = candidate_lab, e = candidate_e;
      if (change <= 1e-9 || candidate_e < 1e-10) break;
      lambda = std::max(0.3 * lambda, 1e-9);
      if (steps >= 60) break;
    }
    // 7. The best start so far; a close enough one ends the search.
    if (e < best_e) {
      // Ties keep the earlier start, so the order of starts matters. The early exit at 1e-6 is a
      // Lab distance of 0.001.
      best_e = e, best = p;
      if (best_e < 1e-6) break;
    }
  }
  return {best[0], best[1], best[2], std::sqrt(best_e)};
}

// Scans 21 x 21 x 21 x 11 ink combinations within the ink limit and keeps the largest chroma seen
// per lightness row and hue column, together with the lowest lightness. Cells that no sample
// reaches are then filled from their neighbours.
Gbd Gbd::of(const Forward& model, double total_ink) {
  Gbd raw;
  constexpr double two_pi = 2.0 * std::numbers::pi;
  for (int ci = 0; ci <= 20; ++ci)
    for (int mi = 0; mi <= 20; ++mi)
      for (int yi = 0; yi <= 20; ++yi)
        for (int ki = 0; ki <= 10; ++ki) {
          const double c = ci / 20.0, m = mi / 20.0, y = yi / 20.0, k = ki / 10.0;
          if (((c + m) + y) + k > total_ink + 1e-9) continue;
          const Vec3 lab = model.lab({c, m, y, k});
          const double chroma = std::hypot(lab[1], lab[2]);
          double hue = std::fmod(std::atan2(lab[2], lab[1]), two_pi);
          if (hue < 0) hue += two_pi;
          // Rows are 2.5 L apart. Rounding centres each cell on a whole index, which is what
          // compress assumes when it interpolates between indices.
          const auto row = static_cast<std::size_t>(std::clamp(std::round(lab[0] / 100.0 * 40.0), 0.0, 40.0));
          // Columns are 5 degrees apart. A hue of 358 degrees rounds to 72, a full turn, and the
          // modulo wraps it.
          const auto col = static_cast<std::size_t>(std::round(hue / two_pi * 72.0)) % hue_bins;
          double& cell = raw.chroma[row * hue_bins + col];
          cell = std::max(cell, chroma);
          raw.l_min = std::min(raw.l_min, lab[0]);
        }
  // Widen by the 3x3 neighbourhood maximum, then smooth by its mean.
  auto neighbourhood = [](const std::vector<double>& t, std::size_t r, std::size_t h, auto&& fold, double init) {
    double acc = init;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dh = -1; dh <= 1; ++dh) {
        // Lightness stops at the ends, so an edge row is read twice, while hue wraps around. Nine
        // values are folded in either case, which is why the mean can divide by 9 everywhere.
        const auto rr = static_cast<std::size_t>(std::clamp<int>(static_cast<int>(r) + dr, 0, 40));
        const auto hh = static_cast<std::size_t>((static_cast<int>(h) + static_cast<int>(hue_bins) + dh) %
                                                 static_cast<int>(hue_bins));
        acc = fold(acc, t[rr * hue_bins + hh]);
      }
    return acc;
  };
  // Each pass writes to its own vector, since updating in place would feed already changed
  // neighbours into later cells.
  std::vector<double> widened(raw.chroma.size()), smoothed(raw.chroma.size());
  for (std::size_t r = 0; r < l_rows; ++r)
    for (std::size_t h = 0; h < hue_bins; ++h)
      widened[r * hue_bins + h] =
          neighbourhood(raw.chroma, r, h, [](double a, double b) { return std::max(a, b); }, 0.0);
  for (std::size_t r = 0; r < l_rows; ++r)
    for (std::size_t h = 0; h < hue_bins; ++h)
      smoothed[r * hue_bins + h] = neighbourhood(widened, r, h, [](double a, double b) { return a + b; }, 0.0) / 9.0;
  raw.chroma = std::move(smoothed);
  return raw;
}

// Moves a Lab target towards the model's range with its hue angle unchanged. Lightness is scaled
// first, and the chroma limit is then looked up at the new lightness: with l_min at 10, L 50
// becomes 55 and the boundary is read there.
Vec3 Gbd::compress(const Vec3& lab) const {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  // 1. Lightness onto the model's range.
  const double l = l_min + (100.0 - l_min) * base::clamp_num(lab[0], 0.0, 100.0) / 100.0;
  // 2. Neutrals stay neutral.
  const double c = std::hypot(lab[1], lab[2]);
  if (c < 1e-9) return {l, 0.0, 0.0};
  // 3-4. The boundary chroma, interpolated across hue and lightness.
  const double hue = std::atan2(lab[2], lab[1]);
  double wrapped = std::fmod(hue, two_pi);
  if (wrapped < 0) wrapped += two_pi;
  const double f = wrapped / two_pi * 72.0;
  // The modulo covers a wrapped hue that rounds up to a full turn, where the floor would be one
  // past the last column.
  const auto j = static_cast<std::size_t>(std::floor(f)) % hue_bins;
  const double fh = f - std::floor(f);
  const double m = base::clamp_num(l / 100.0, 0.0, 1.0) * 40.0;
  const auto i = static_cast<std::size_t>(std::floor(m));
  // At L 100 the row index is already 40, so the upper row is held there instead of running off
  // the table.
  const std::size_t upper = std::min<std::size_t>(i + 1, 40);
  auto across = [&](std::size_t row) {
    const double a = chroma[row * hue_bins + j], b = chroma[row * hue_bins + (j + 1) % hue_bins];
    return a + (b - a) * fh;
  };
  const double low_c = across(i), high_c = across(upper);
  // The lower bound of 0.001 keeps cmax - knee above zero, as it is a divisor below.
  const double cmax = std::max(low_c + (high_c - low_c) * (m - static_cast<double>(i)), 0.001);
  // 5. Unchanged up to the knee, then approaching the boundary without reaching it.
  const double knee = 0.8 * cmax;
  // The tanh branch meets the straight part at the knee with slope 1, so there is no visible kink.
  // With cmax 50 the knee is 40: chroma 30 stays 30, 50 becomes about 47.6 and 100 comes just
  // short of 50.
  const double compressed = c <= knee ? c : knee + (cmax - knee) * std::tanh((c - knee) / (cmax - knee));
  return {l, compressed * std::cos(hue), compressed * std::sin(hue)};
}

// Bounds the nodes of both tables before anything is allocated. Times 3 and 4 outputs, both limits
// come to at most 2^24 values, so the largest grids accepted are 48 for AToB and 161 for BToA.
CmsStatus check_grids(const CmykParams& p) {
  const std::size_t a = p.a2b_grid, b = p.b2a_grid;
  auto power = [](std::size_t v, int n) -> std::optional<std::size_t> {
    std::optional<std::size_t> r = std::size_t{1};
    // Stops at the first overflow and leaves the result empty, which the test below treats as too
    // large.
    for (int i = 0; i < n && r; ++i) r = base::checked_mul(*r, v);
    return r;
  };
  const auto a4 = power(a, 4), b3 = power(b, 3);
  if (a < 2 || !a4 || *a4 > 5592405 || b < 2 || !b3 || *b3 > 4194304)
    return std::unexpected(CmsError::invalid_argument(
        fmt::format("CMYK profile grids {}⁴/{}³ need at least 2 nodes and must fit a CLUT", a, b)));
  // Neutral a and b sit halfway along their axes, and only an odd grid has a node there: with 33
  // nodes it is index 16.
  if (b % 2 == 0 && p.white_on_node)
    return std::unexpected(
        CmsError::invalid_argument(fmt::format("white on a node needs an odd BToA grid, not {}", b)));
  return {};
}

void sample_a2b(const CmykModel& model, const CmykParams& params, std::span<const float> in, std::span<float> out) {
  // Exact comparison with 0 picks out the bare-paper node, which then gets exactly L 100, a 0, b 0
  // instead of the model's result with its rounding.
  const bool paper = std::ranges::all_of(in.first(4), [](float v) { return v == 0.0f; });
  const Vec3 lab = params.white_on_node && paper
                       ? Vec3{100.0, 0.0, 0.0}
                       : model.lab({static_cast<double>(in[0]), static_cast<double>(in[1]), static_cast<double>(in[2]),
                                    static_cast<double>(in[3])});
  const auto e = encode_v2(lab);
  std::copy(e.begin(), e.end(), out.begin());
}

// Finds inks for every Lab node of the grid. Without gbd, an unreachable colour simply gets the
// closest match the search finds; with gbd, the target is compressed first.
CmsResult<Clut> b2a_table(const Forward& model, const CmykParams& params, const Gbd* gbd) {
  const std::size_t n = std::max<std::size_t>(params.b2a_grid, 2);
  std::vector<float> values(n * n * n * 4);
  const double div = static_cast<double>(n - 1);
  // 2. A node's Lab, on the white-on-node grid or on the version 2 encoding.
  auto node_lab = [&](std::size_t i, std::size_t j, std::size_t k) -> Vec3 {
    // The two layouts differ in where the last node lies: L 100 and a, b 128 here, against L
    // 100.39 and a, b just under 128 for the version 2 encoding below.
    if (params.white_on_node)
      return {100.0 * static_cast<double>(i) / div, 256.0 * static_cast<double>(j) / div - 128.0,
              256.0 * static_cast<double>(k) / div - 128.0};
    return {static_cast<double>(i) / div * 100.0 * 65535.0 / 65280.0,
            static_cast<double>(j) / div * 65535.0 / 256.0 - 128.0,
            static_cast<double>(k) / div * 65535.0 / 256.0 - 128.0};
  };
  constexpr Vec3 fixed_starts[] = {{0.3, 0.3, 0.3}, {0.05, 0.05, 0.05}, {0.8, 0.8, 0.8}, {0.9, 0.2, 0.2}, {0.2, 0.9, 0.9}};
  // 1. One row of nodes along b per (L, a) pair; rows in parallel, each warm-started along itself.
  auto row = [&](std::size_t r) {
    const std::size_t li = r / n, ai = r % n;
    // Local to the row, so the result does not depend on how rows are spread over threads. The
    // first node of a row has only the fixed starts.
    std::optional<Vec3> previous;
    for (std::size_t bi = 0; bi < n; ++bi) {
      Vec3 lab = node_lab(li, ai, bi);
      if (gbd) lab = gbd->compress(lab);  // 3.
      // L varies slowest and b fastest, with four floats per node. Each row writes its own n * 4
      // floats, so the parallel rows need no lock.
      float* out = values.data() + ((li * n + ai) * n + bi) * 4;
      // 4. Paper white on its node needs no search.
      if (params.white_on_node && lab == Vec3{100.0, 0.0, 0.0}) {
        std::fill_n(out, 4, 0.0f);
        previous = Vec3{0, 0, 0};
        continue;
      }
      // 5-6. The first search, without black.
      std::vector<Vec3> starts;
      if (previous) starts.push_back(*previous);
      starts.insert(starts.end(), std::begin(fixed_starts), std::end(fixed_starts));
      // A limit of 3 never binds, because each ink is clamped to 1. This search only measures how
      // much grey the colour holds.
      const Solution first = solve_cmy(model, lab, starts, 0.0, 3.0);
      // 7. Black from the grey component.
      const double grey = std::min({first.c, first.m, first.y});
      // Black starts at gcr_start and reaches black_max when all three inks are full. With
      // gcr_start 0.4, gcr_power 2 and black_max 0.9, a grey of 0.7 gives 0.9 * 0.5^2 = 0.225.
      const double k = grey <= params.gcr_start
                           ? 0.0
                           : params.black_max * std::pow((grey - params.gcr_start) / (1.0 - params.gcr_start), params.gcr_power);
      // 8. The second search, with that black under the ink limit.
      std::vector<Vec3> second_starts = {{std::max(first.c - k, 0.0), std::max(first.m - k, 0.0), std::max(first.y - k, 0.0)},
                                         {first.c, first.m, first.y}};
      second_starts.insert(second_starts.end(), starts.begin(), starts.end());
      // Black is fixed by now, so c, m and y share what is left of the ink limit. The starts with
      // k removed come first, as black replaces part of each ink.
      const Solution second = solve_cmy(model, lab, second_starts, k, std::max(params.total_ink - k, 0.0));
      out[0] = static_cast<float>(second.c), out[1] = static_cast<float>(second.m), out[2] = static_cast<float>(second.y);
      out[3] = static_cast<float>(k);
      previous = Vec3{second.c, second.m, second.y};
    }
  };
  // Isolation keeps the waiting thread from picking up unrelated outer tasks in the middle of this
  // loop.
  tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, n * n, row); });
  // 9.
  return Clut::create({static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)}, 4,
                      std::move(values));
}

// Wraps a table between input and output curves. The lut16 kind goes with the version 2 Lab
// encoding that encode_v2 writes and that b2a_table lays its nodes out for.
Lut lut16(Clut table, bool white_on_node) {
  // Read before the table is moved into its stage further down.
  const std::size_t inputs = table.inputs(), outputs = table.outputs();
  const Curve unit = Curve::table({0.0f, 1.0f});
  std::vector<Curve> in_curves(inputs, unit);
  if (white_on_node && inputs == 3) {
    // Map the version 2 encoding onto the white-on-node grid: L / 100 and (a + 128) / 256.
    std::vector<float> l(4096), ab(4096);
    for (std::size_t i = 0; i < 4096; ++i) {
      const double x = static_cast<double>(i) / 4095.0 * 65535.0;
      // Codes above 65280 lie beyond L 100 and are capped at the last node.
      l[i] = static_cast<float>(std::min(x / 65280.0, 1.0));
      // Divided by 65536, not 65535, so that neutral, code 32768, lands on 0.5, the middle node of
      // an odd grid.
      ab[i] = static_cast<float>(x / 65536.0);
    }
    in_curves = {Curve::table(l), Curve::table(ab), Curve::table(ab)};
  }
  Lut lut;
  lut.inputs = inputs, lut.outputs = outputs, lut.kind = LutKind::lut16;
  lut.stages.push_back(Stage::make_curves(std::move(in_curves)));
  lut.stages.push_back(Stage::make_clut(std::move(table)));
  lut.stages.push_back(Stage::make_curves(std::vector<Curve>(outputs, unit)));
  return lut;
}

// Checks the grids before sampling, since the AToB table grows with the fourth power of its grid.
CmsResult<Profile> cmyk_profile(const CmykParams& params) {
  // 1-2.
  VT_CMS_TRY(check_grids(params));
  const CmykModel model = CmykModel::coated(params.dot_gain);
  // 3. Device to PCS.
  const auto a = static_cast<std::uint32_t>(std::max<std::size_t>(params.a2b_grid, 2));
  auto a2b = Clut::sample({a, a, a, a}, 3,
                          [&](std::span<const float> in, std::span<float> out) { sample_a2b(model, params, in, out); });
  if (!a2b) return std::unexpected(std::move(a2b.error()));
  return output_profile(model, model.white, std::move(*a2b), params);
}

// Takes any forward model with its white and a finished AToB table, and so checks the grids
// itself. The table must come from the same model, or the two directions will not undo each other.
CmsResult<Profile> output_profile(const Forward& model, const Vec3& white, Clut a2b, const CmykParams& params) {
  VT_CMS_TRY(check_grids(params));
  // 4-5. The boundary, then the clipping and the compressing inversions.
  const Gbd gbd = Gbd::of(model, params.total_ink);
  auto clip = b2a_table(model, params, nullptr);
  if (!clip) return std::unexpected(std::move(clip.error()));
  auto compress = b2a_table(model, params, &gbd);
  if (!compress) return std::unexpected(std::move(compress.error()));
  // 6-7. The profile.
  auto forward = std::make_shared<const Lut>(lut16(std::move(a2b), false));
  auto relative = std::make_shared<const Lut>(lut16(std::move(*clip), params.white_on_node));
  auto perceptual = std::make_shared<const Lut>(lut16(std::move(*compress), params.white_on_node));
  Profile p;
  p.profile_class = ProfileClass::of(ProfileClassKind::output);
  p.color_space = ColorSpace::of(ColorSpaceKind::cmyk);
  p.pcs = Pcs::lab;
  p.version_major = 4, p.version_minor = 0x30, p.intent = 0;
  p.description = params.description;
  p.copyright = params.copyright;
  // Rounded to the s15Fixed16 steps in which ICC stores XYZ values.
  for (std::size_t c = 0; c < 3; ++c) p.white_point[c] = math::s15f16_round(white[c]);
  // Slots follow the ICC intent order: perceptual, relative colorimetric, saturation. All three
  // share one forward table; in the other direction saturation reuses the compressed table and
  // only relative colorimetric gets the clipped one.
  p.a2b = {forward, forward, forward};
  p.b2a = {perceptual, relative, perceptual};
  // 8.
  return Profile::with_encoded_bytes(std::move(p));
}

// Nothing is cached here: each call repeats the sampling and both inversions.
CmsResult<Profile> coated_cmyk() { return cmyk_profile(CmykParams{}); }

}  // namespace vt::cms::synth
