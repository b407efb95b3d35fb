// The optimum-fit breaker against exhaustive enumeration: every breaking of a small paragraph is
// scored by the breaking rules directly (sums taken afresh for each line), and the breaker must
// return one of least total demerits at the first tolerance that admits any.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "compose/breaker.h"
#include "compose/tests/paragraph.h"

namespace vt::compose::breaker {
namespace {

struct Oracle {
  const ItemList& list;
  const Spacing& sp;
  double first_width;
  double other_width;

  // The items a line after break `a` starts with: glue and penalties after it are dropped up to the
  // first box or forced break.
  std::size_t line_start(std::optional<std::size_t> a) const {
    if (!a) return 0;
    std::size_t j = *a + 1;
    while (j < list.items.size() && list.items[j].kind != ItemKind::box &&
           !(list.items[j].kind == ItemKind::penalty && list.items[j].penalty <= -10000)) {
      ++j;
    }
    return j;
  }

  // The line's adjustment ratio, or none when it cannot shrink enough.
  std::optional<double> ratio(std::optional<std::size_t> a, std::size_t b, std::size_t line) const {
    double natural = 0, emergency = 0;
    Levels stretch{}, shrink{};
    for (std::size_t j = line_start(a); j < b; ++j) {
      const Item& it = list.items[j];
      if (it.kind == ItemKind::penalty) continue;
      natural += it.width;
      emergency += it.emergency_stretch;
      for (int l = 0; l < 3; ++l) {
        stretch[l] += it.stretch[l];
        shrink[l] += it.shrink[l];
      }
    }
    const Item& end = list.items[b];
    if (end.kind == ItemKind::penalty) natural += end.width;
    const double width = line == 0 ? first_width : other_width;
    double s = width - natural;
    if (s > -0.01 && s < 0) s = 0;
    if (std::fabs(s) < 1e-9) return 0.0;
    const Levels& avail = s > 0 ? stretch : shrink;
    double remaining = std::fabs(s), r = 0;
    const double weight[3] = {1, 0.75, 1};
    for (int l = 0; l < 3; ++l) {
      const double v = l == 0 ? std::fmax(avail[0], 0.0) : avail[l];
      if (v > 1e-9 && remaining > 1e-9) {
        const double t = std::fmin(remaining, v);
        r += weight[l] * t / v;
        remaining -= t;
      }
    }
    if (s < 0) return remaining > 1e-6 ? std::nullopt : std::optional<double>(-r);
    if (remaining > 1e-6) {
      double e = emergency;
      if (e <= 1e-9) e = std::fmax(avail[0], 0.0) + avail[1] + avail[2];
      r = e <= 1e-9 ? 10000 : r + remaining / e;
    }
    return r;
  }

  // Total demerits of a breaking (break items in order, the last one the paragraph's end), or none
  // when a line is overfull or looser than the tolerance.
  std::optional<double> score(const std::vector<std::size_t>& breaks, double tolerance) const {
    double total = 0;
    int fitness = 1;
    std::optional<std::size_t> a;
    for (std::size_t line = 0; line < breaks.size(); ++line) {
      const std::size_t b = breaks[line];
      auto r = ratio(a, b, line);
      if (!r || *r > tolerance) return std::nullopt;
      double d = std::pow(100 * std::pow(std::fabs(*r), 3) + 10, 2);
      const Item& it = list.items[b];
      if (it.kind == ItemKind::penalty && it.penalty >= 0) d += it.penalty * it.penalty;
      const int c = *r < -0.5 ? 0 : *r <= 0.5 ? 1 : *r <= 1 ? 2 : 3;
      if (std::abs(c - fitness) >= 2) d += 3000;
      fitness = c;
      total += d;
      a = b;
    }
    return total;
  }
};

// One random paragraph of up to 13 words (12 spaces, the break opportunities): true when it had a
// breaking feasible at a finite tolerance and the breaker's choice scored least.
struct Outcome {
  bool feasible = false;
  bool least = false;
  std::string detail;
};

Outcome check_one(std::mt19937& rng) {
  auto pick = [&](auto... values) {
    const double v[] = {double(values)...};
    return v[std::uniform_int_distribution<std::size_t>(0, sizeof...(values) - 1)(rng)];
  };
  const int words = std::uniform_int_distribution<int>(2, 13)(rng);
  std::u32string text;
  for (int w = 0; w < words; ++w) {
    if (w > 0) text += U' ';
    text += std::u32string(std::uniform_int_distribution<int>(1, 8)(rng), U'a');
  }
  auto p = compose::testing::para(text);
  Spacing sp;
  sp.justified = true;
  sp.word_space = {pick(0.5, 0.8, 1.0), 1.0, pick(1.0, 1.33, 2.0, 3.0)};
  sp.letter_space = {pick(0.0, -0.05), 0.0, pick(0.0, 0.1)};
  const double first = std::uniform_real_distribution<double>(45, 120)(rng);
  const double other = pick(0, 1) == 0 ? first : std::uniform_real_distribution<double>(45, 120)(rng);

  ItemList list = items(p.glyphs, p.hyph, {}, sp);
  std::vector<std::size_t> candidates;
  for (std::size_t b = 0; b + 1 < list.items.size(); ++b) {
    const Item& it = list.items[b];
    if ((it.kind == ItemKind::penalty && it.penalty < 10000) ||
        (it.kind == ItemKind::glue && b > 0 && list.items[b - 1].kind == ItemKind::box)) {
      candidates.push_back(b);
    }
  }
  Oracle oracle{list, sp, first, other};
  std::optional<double> best;
  double tolerance = 0;
  for (double tol : {2.5, 12.0}) {
    for (std::uint32_t mask = 0; mask < (1u << candidates.size()); ++mask) {
      std::vector<std::size_t> breaks;
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (mask & (1u << i)) breaks.push_back(candidates[i]);
      }
      breaks.push_back(list.items.size() - 1);
      if (auto s = oracle.score(breaks, tol); s && (!best || *s < *best)) best = s;
    }
    if (best) {
      tolerance = tol;
      break;
    }
  }
  Outcome out;
  if (!best) return out;
  out.feasible = true;

  auto lines = knuth_plass(p.glyphs, p.hyph, sp, [&](std::size_t k) { return k == 0 ? first : other; });
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // A line broken at a space ends at that space's glue.
    for (std::size_t b : candidates) {
      if (list.items[b].kind == ItemKind::glue && list.positions[b] == lines[i].end) chosen.push_back(b);
    }
  }
  chosen.push_back(list.items.size() - 1);
  auto got = chosen.size() == lines.size() ? oracle.score(chosen, tolerance) : std::nullopt;
  out.least = got && std::fabs(*got - *best) <= 1e-9 * std::fmax(1.0, *best);
  out.detail = fmt::format("{} words, widths {} / {}, tolerance {}: least {}, breaker {}", words, first, other,
                           tolerance, *best, got ? fmt::format("{}", *got) : "infeasible");
  return out;
}

TEST(KnuthPlass, ReturnsALeastDemeritsBreakingOfSmallParagraphs) {
  std::mt19937 rng(20261219);
  int feasible = 0;
  for (int i = 0; i < 1500; ++i) {
    Outcome o = check_one(rng);
    if (!o.feasible) continue;
    ++feasible;
    EXPECT_TRUE(o.least) << "paragraph " << i << ": " << o.detail;
  }
  // The generator must keep producing paragraphs that can be set at all.
  EXPECT_GT(feasible, 500);
}

}  // namespace
}  // namespace vt::compose::breaker
