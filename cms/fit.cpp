/*
 * Turns measured CMYK patches into an output profile. read_ti3 parses and checks the text, and
 * fit_grid samples a prior model at the grid nodes, then solves a smoothed least-squares problem
 * per Lab channel for the departures from it. The resulting GridModel can be evaluated directly or
 * encoded as a table, and fogra39_profile runs these steps in order. The fit and GridModel::lab
 * both take their interpolation from weights_at, so the grid is fitted for the same interpolation
 * that later reads it.
 */
#include "cms/fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/numeric.h"
#include "cms/limits.h"

namespace vt::cms::fit {

namespace {

using math::Vec3;

constexpr std::size_t k_max_patches = limits::max_characterisation_sets;

// The words are views into the line, so the text behind it must outlive them. Carriage return
// counts as a blank, which lets files with CRLF line ends parse the same.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole word must be consumed, so 12x is refused. The finite test is needed because from_chars
// accepts inf and nan.
std::optional<double> number(std::string_view w) {
  double v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc{} || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

CmsError bad(std::string what) {
  return CmsError::invalid(fmt::format("characterisation data: {}", what));
}

// The nodes and weights through which the profile's CLUT interpolates a point: linearly between two
// cyan planes, tetrahedrally in magenta, yellow and black within each.
struct Weights {
  // Entries 0 to 3 lie on the lower cyan plane and 4 to 7 on the upper one, in the same corner
  // order. The weights sum to 1.
  std::array<std::size_t, 8> node{};
  std::array<double, 8> weight{};
};

// Needs n of at least 2, since the cell index is capped at n - 2.
Weights weights_at(std::size_t n, const synth::Cmyk& cmyk) {
  const double top = static_cast<double>(n - 1);
  std::array<std::size_t, 4> cell{};
  std::array<double, 4> frac{};
  for (std::size_t d = 0; d < 4; ++d) {
    const double x = base::clamp_num(cmyk[d], 0.0, 1.0) * top;
    // The cap puts full ink in the last cell with fraction 1, so the upper neighbour on each axis
    // exists. With n = 11, an ink of 0.37 gives x = 3.7, cell 3 and fraction 0.7.
    cell[d] = std::min(static_cast<std::size_t>(x), n - 2);
    frac[d] = x - static_cast<double>(cell[d]);
  }
  const std::array<std::size_t, 4> stride = {n * n * n, n * n, n, 1};
  const std::size_t base =
      cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2] + cell[3] * stride[3];
  // The three inner axes by falling fraction: the simplex walks from the cell's base corner along them.
  std::array<std::size_t, 3> order = {1, 2, 3};
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return frac[a] > frac[b]; });
  std::array<std::size_t, 4> corner{};
  std::array<double, 4> w{};
  corner[0] = base;
  for (std::size_t v = 1; v < 4; ++v) corner[v] = corner[v - 1] + stride[order[v - 1]];
  // Differences of falling fractions are never negative and add up to 1. With fractions of 0.5 for
  // magenta, 0.2 for yellow and 0.7 for black, the walk goes black, magenta, yellow and the
  // weights are 0.3, 0.2, 0.3 and 0.2.
  w[0] = 1.0 - frac[order[0]];
  w[1] = frac[order[0]] - frac[order[1]];
  w[2] = frac[order[1]] - frac[order[2]];
  w[3] = frac[order[2]];
  Weights out;
  for (std::size_t v = 0; v < 4; ++v) {
    out.node[v] = corner[v], out.weight[v] = w[v] * (1.0 - frac[0]);
    out.node[v + 4] = corner[v] + stride[0], out.weight[v + 4] = w[v] * frac[0];
  }
  return out;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

// Makes one pass over the lines to collect field names and rows, then resolves the columns and
// converts the values. Rows are views into text until then; the result holds only numbers. Reading
// stops at the first END_DATA, so a later table in the same text is ignored.
CmsResult<Characterisation> read_ti3(std::string_view text) {
  std::vector<std::string_view> fields;
  std::vector<std::vector<std::string_view>> rows;
  std::optional<std::size_t> declared;
  enum class At { header, format, data, done } at = At::header;
  std::size_t pos = 0;
  while (pos <= text.size() && at != At::done) {
    // Without a final newline find returns npos; the min turns that into the text's end, and pos
    // then passes the size and stops the loop.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const auto w = words(text.substr(pos, end - pos));
    pos = end + 1;
    if (w.empty()) continue;
    switch (at) {
      case At::header:
        if (w[0] == "BEGIN_DATA_FORMAT")
          at = At::format;
        else if (w[0] == "BEGIN_DATA")
          at = At::data;
        else if (w[0] == "NUMBER_OF_SETS" && w.size() == 2) {
          const auto v = number(w[1]);
          // The range is tested before the cast to an integer below, and the floor test refuses
          // counts such as 12.5.
          if (!v || *v < 0 || *v > static_cast<double>(k_max_patches) || *v != std::floor(*v))
            return std::unexpected(
                bad(fmt::format("the number of sets is not a count up to {}", k_max_patches)));
          declared = static_cast<std::size_t>(*v);
        }
        break;
      case At::format:
        // Returning to the header state lets BEGIN_DATA be recognised next. Field names may spread
        // over several lines.
        if (w[0] == "END_DATA_FORMAT")
          at = At::header;
        else
          fields.insert(fields.end(), w.begin(), w.end());
        break;
      case At::data:
        if (w[0] == "END_DATA")
          at = At::done;
        else if (rows.size() >= k_max_patches)
          return std::unexpected(bad(fmt::format("more than {} sets", k_max_patches)));
        else
          rows.push_back(w);
        break;
      case At::done:
        break;
    }
  }
  // A text cut off before END_DATA fails here, even if its rows so far are well formed.
  if (at != At::done) return std::unexpected(bad("no complete data section"));
  if (declared && *declared != rows.size())
    return std::unexpected(bad(fmt::format("{} sets declared, {} found", *declared, rows.size())));
  auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto it = std::ranges::find(fields, name);
    if (it == fields.end()) return std::nullopt;
    return static_cast<std::size_t>(it - fields.begin());
  };
  constexpr std::string_view ink_names[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
  constexpr std::string_view xyz_names[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
  constexpr std::string_view lab_names[] = {"LAB_L", "LAB_A", "LAB_B"};
  std::array<std::size_t, 4> ink{};
  std::array<std::size_t, 3> xyz{}, lab{};
  bool has_lab = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = column(ink_names[i]);
    if (!c) return std::unexpected(bad(fmt::format("no {} column", ink_names[i])));
    ink[i] = *c;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const auto c = column(xyz_names[i]);
    if (!c) return std::unexpected(bad(fmt::format("no {} column", xyz_names[i])));
    xyz[i] = *c;
    const auto l = column(lab_names[i]);
    // Lab is used only when all three columns exist; otherwise it is computed from XYZ for every
    // patch.
    has_lab = has_lab && l;
    if (l) lab[i] = *l;
  }
  Characterisation out;
  std::size_t papers = 0;
  Vec3 paper_sum = {0, 0, 0};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // Checked before any value is read: the column indices are positions in fields, so equal
    // lengths keep them inside the row.
    if (row.size() != fields.size())
      return std::unexpected(
          bad(fmt::format("set {} has {} values for {} fields", r + 1, row.size(), fields.size())));
    auto value = [&](std::size_t c) { return number(row[c]); };
    Measurement m;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto v = value(ink[i]);
      if (!v || *v < 0 || *v > 100)
        return std::unexpected(bad(fmt::format("set {}: ink outside 0..100", r + 1)));
      m.cmyk[i] = *v / 100.0;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = value(xyz[i]);
      // Zero is refused too. This keeps the paper mean above zero, and media_relative_lab divides
      // by it.
      if (!v || *v <= 0 || *v > 200)
        return std::unexpected(bad(fmt::format("set {}: XYZ outside 0..200", r + 1)));
      m.xyz[i] = *v / 100.0;
    }
    if (has_lab) {
      for (std::size_t i = 0; i < 3; ++i) {
        const auto v = value(lab[i]);
        if (!v) return std::unexpected(bad(fmt::format("set {}: Lab is not a number", r + 1)));
        m.lab[i] = *v;
      }
    } else {
      m.lab = math::xyz_to_lab(m.xyz, d50_white);
    }
    if (std::ranges::all_of(m.cmyk, [](double v) { return v == 0.0; })) {
      ++papers;
      for (std::size_t i = 0; i < 3; ++i) paper_sum[i] += m.xyz[i];
    }
    out.patches.push_back(m);
  }
  // Without a bare patch the mean below would divide by zero.
  if (papers == 0) return std::unexpected(bad("no unprinted paper"));
  for (std::size_t i = 0; i < 3; ++i) out.paper[i] = paper_sum[i] / static_cast<double>(papers);
  return out;
}

// Scales each component so that the paper lands exactly on the white. With a paper Y of 0.8, a
// patch Y of 0.4 becomes half the white's Y. No component of paper may be zero.
Vec3 media_relative_lab(const Vec3& xyz, const Vec3& paper) {
  return math::xyz_to_lab(
      {xyz[0] * d50_white[0] / paper[0], xyz[1] * d50_white[1] / paper[1], xyz[2] * d50_white[2] / paper[2]},
      d50_white);
}

GridModel::GridModel(std::size_t grid, std::vector<Vec3> nodes) : grid_(grid), nodes_(std::move(nodes)) {
  // The check reads the members because the nodes parameter has already been moved from.
  VT_CHECK(grid_ >= 2 && nodes_.size() == grid_ * grid_ * grid_ * grid_,
           "grid model nodes do not fill the grid");
}

Vec3 GridModel::lab(const synth::Cmyk& cmyk) const {
  const Weights w = weights_at(grid_, cmyk);
  Vec3 out = {0, 0, 0};
  for (std::size_t v = 0; v < 8; ++v)
    for (std::size_t c = 0; c < 3; ++c) out[c] += w.weight[v] * nodes_[w.node[v]][c];
  return out;
}

CmsResult<Clut> GridModel::table() const {
  std::vector<float> values;
  values.reserve(nodes_.size() * 3);
  for (const Vec3& lab : nodes_) {
    const auto e = synth::encode_v2(lab);
    values.insert(values.end(), e.begin(), e.end());
  }
  const auto n = static_cast<std::uint32_t>(grid_);
  return Clut::create({n, n, n, n}, 3, std::move(values));
}

GridModel fit_grid(const Characterisation& data, std::size_t grid, double smoothness,
                   const synth::Forward& prior) {
  // Two nodes per axis are the least that weights_at and the division by n - 1 can work with.
  const std::size_t n = std::max<std::size_t>(grid, 2);
  const std::size_t count = n * n * n * n;
  const std::array<std::size_t, 4> stride = {n * n * n, n * n, n, 1};
  // The prior at the nodes; the fit solves for the departures from it.
  std::vector<Vec3> nodes(count);
  // The node index is split into one digit per ink. With n = 11, index 2727 has the digits 2, 0, 5
  // and 10, which stand for inks of 0.2, 0, 0.5 and 1.
  for (std::size_t i = 0; i < count; ++i) {
    synth::Cmyk cmyk{};
    for (std::size_t d = 0; d < 4; ++d)
      cmyk[d] = static_cast<double>(i / stride[d] % n) / static_cast<double>(n - 1);
    nodes[i] = prior.lab(cmyk);
  }
  // Residuals are taken against the interpolated prior, not prior.lab itself, because that is what
  // the grid yields with zero departures. It has its own copy of the nodes, which are changed at
  // the end.
  const GridModel prior_grid(n, nodes);
  std::vector<Weights> at;
  std::vector<Vec3> residual;
  for (const Measurement& m : data.patches) {
    at.push_back(weights_at(n, m.cmyk));
    const Vec3 target = media_relative_lab(m.xyz, data.paper), base = prior_grid.lab(m.cmyk);
    residual.push_back({target[0] - base[0], target[1] - base[1], target[2] - base[2]});
  }
  // (WᵀW + s·DᵀD) x = Wᵀr, D the second differences along each axis: conjugate gradients, matrix-free.
  auto apply = [&](const std::vector<double>& x, std::vector<double>& y) {
    std::ranges::fill(y, 0.0);
    for (const Weights& w : at) {
      double v = 0;
      for (std::size_t k = 0; k < 8; ++k) v += w.weight[k] * x[w.node[k]];
      for (std::size_t k = 0; k < 8; ++k) y[w.node[k]] += w.weight[k] * v;
    }
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t d = 0; d < 4; ++d) {
        const std::size_t pos = i / stride[d] % n;
        // An end node has no second difference of its own but still receives terms from its
        // neighbour. With n = 2 every node is an end and the smoothing vanishes.
        if (pos == 0 || pos == n - 1) continue;
        const std::size_t lo = i - stride[d], hi = i + stride[d];
        // The difference is spread back with the same factors 1, -2, 1, which keeps the operator
        // symmetric as conjugate gradients require. For departures 0, 1, 0 the three nodes receive
        // -2, 4 and -2 times smoothness. Constant or linear departures cost nothing.
        const double diff = smoothness * (x[lo] - 2.0 * x[i] + x[hi]);
        y[lo] += diff, y[i] -= 2.0 * diff, y[hi] += diff;
      }
  };
  std::vector<double> x(count), r(count), p(count), ap(count);
  // The channels share one operator and differ only in the right-hand side, so each is solved
  // alone with the same buffers.
  for (std::size_t c = 0; c < 3; ++c) {
    std::ranges::fill(x, 0.0);
    std::ranges::fill(r, 0.0);
    for (std::size_t s = 0; s < at.size(); ++s)
      for (std::size_t k = 0; k < 8; ++k) r[at[s].node[k]] += at[s].weight[k] * residual[s][c];
    p = r;
    double rr = dot(r, r);
    // These are squared norms, so the solve ends once the residual has shrunk by a factor of 1e10.
    // If it starts at zero the loop is skipped, which avoids dividing 0 by 0.
    const double stop = rr * 1e-20;
    for (std::size_t iter = 0; iter < 4 * count && rr > stop; ++iter) {
      apply(p, ap);
      const double alpha = rr / dot(p, ap);
      for (std::size_t i = 0; i < count; ++i) x[i] += alpha * p[i], r[i] -= alpha * ap[i];
      const double next = dot(r, r);
      // Uses the old rr, so rr may only be updated after this loop.
      for (std::size_t i = 0; i < count; ++i) p[i] = r[i] + next / rr * p[i];
      rr = next;
    }
    for (std::size_t i = 0; i < count; ++i) nodes[i][c] += x[i];
  }
  return GridModel(n, std::move(nodes));
}

synth::CmykParams fogra39_params() {
  synth::CmykParams p;
  p.description = "Coated FOGRA39 (fitted, plait-cms)";
  p.copyright =
      "No rights reserved (CC0-1.0 public domain dedication). Generated by plait-cms, fitted to the FOGRA39 "
      "characterisation data (FOGRA39L.ti3 by Fogra, www.fogra.org, as distributed in Debian's "
      "icc-profiles-free package).";
  p.total_ink = 3.3;
  // Also the grid of the fit: 11 nodes per ink, one every 10 percent, make 14641 unknowns per Lab
  // channel.
  p.a2b_grid = 11;
  p.b2a_grid = 33;
  p.white_on_node = true;
  return p;
}

CmsResult<Profile> fogra39_profile(const Characterisation& data) {
  const synth::CmykParams params = fogra39_params();
  // Grid sizes are checked before the fit, which is the long step and takes its size from them.
  VT_CMS_TRY(synth::check_grids(params));
  const auto prior = synth::CmykModel::coated(params.dot_gain);
  const GridModel model = fit_grid(data, params.a2b_grid, fogra39_smoothness, prior);
  auto a2b = model.table();
  if (!a2b) return std::unexpected(std::move(a2b.error()));
  return synth::output_profile(model, data.paper, std::move(*a2b), params);
}

}  // namespace vt::cms::fit
