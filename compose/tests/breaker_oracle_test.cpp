// The optimum-fit breaker against exhaustive enumeration: every breaking of a small paragraph is
// scored by the breaking rules directly (sums taken afresh for each line), and the breaker must
// return one of least total demerits at the first tolerance that admits any. Paragraphs with
// hyphenation points and hyphens put flagged breaks, their penalties and the consecutive-hyphen
// demerits to the test.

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
    bool hyphenated = false;
    std::optional<std::size_t> a;
    for (std::size_t line = 0; line < breaks.size(); ++line) {
      const std::size_t b = breaks[line];
      auto r = ratio(a, b, line);
      if (!r || *r > tolerance) return std::nullopt;
      const Item& it = list.items[b];
      double d = std::pow(100 * std::pow(std::fabs(*r), 3) + 10, 2);
      if (it.kind == ItemKind::penalty) {
        const double p = it.penalty;
        if (p >= 0) d += p * p;
        else if (p > -10000) d -= p * p;
      }
      if (it.flagged && hyphenated) d += 3000;
      const int c = *r < -0.5 ? 0 : *r <= 0.5 ? 1 : *r <= 1 ? 2 : 3;
      if (std::abs(c - fitness) >= 2) d += 3000;
      fitness = c;
      hyphenated = it.flagged;
      total += d;
      a = b;
    }
    return total;
  }
};

struct Outcome {
  bool feasible = false;
  bool least = false;
  bool hyphenated = false;
  std::string detail;
};

// A paragraph written as its letters ('a'), spaces and hyphens, a '|' after a letter marking a
// hyphenation point there.
struct Written {
  std::u32string text;
  std::string marks;
};
Written written(std::string_view shown) {
  Written w;
  for (const char c : shown) {
    if (c == '|') {
      w.marks.back() = '|';
    } else {
      w.text += char32_t(c);
      w.marks += '.';
    }
  }
  return w;
}
std::string shown(const Written& w) {
  std::string out;
  for (std::size_t i = 0; i < w.text.size(); ++i) {
    out += char(w.text[i]);
    if (w.marks[i] == '|') out += '|';
  }
  return out;
}

// Whether the breaker's choice for the paragraph scored least, when any breaking was feasible at a
// finite tolerance.
Outcome check(const Written& w, const Spacing& sp, double first, double other) {
  auto p = compose::testing::para(w.text, w.marks);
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
    // A line broken at a space ends at that space's glue, one broken inside a word at its penalty.
    for (std::size_t b : candidates) {
      if (list.positions[b] == lines[i].end) chosen.push_back(b);
    }
    out.hyphenated = out.hyphenated || (!chosen.empty() && list.items[chosen.back()].flagged);
  }
  chosen.push_back(list.items.size() - 1);
  auto got = chosen.size() == lines.size() ? oracle.score(chosen, tolerance) : std::nullopt;
  out.least = got && std::fabs(*got - *best) <= 1e-9 * std::fmax(1.0, *best);
  out.detail = fmt::format("\"{}\", widths {} / {}, word space {}–{}, letter space {}–{}, hyphen penalty {}, "
                           "tolerance {}: least {}, breaker {}",
                           shown(w), first, other, sp.word_space[0], sp.word_space[2], sp.letter_space[0],
                           sp.letter_space[2], sp.hyphen_penalty, tolerance, *best,
                           got ? fmt::format("{}", *got) : "infeasible");
  return out;
}

// One random paragraph of up to 13 words (12 spaces, the break opportunities), or with `flagged` of
// fewer words with hyphenation points and hyphens (at most 13 break opportunities in all).
Outcome check_one(std::mt19937& rng, bool flagged) {
  auto pick = [&](auto... values) {
    const double v[] = {double(values)...};
    return v[std::uniform_int_distribution<std::size_t>(0, sizeof...(values) - 1)(rng)];
  };
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  Written w;
  int opportunities = 0;
  const int words = std::uniform_int_distribution<int>(2, flagged ? 8 : 13)(rng);
  for (int i = 0; i < words && opportunities < 13; ++i) {
    if (i > 0) {
      w.text += U' ';
      w.marks += '.';
      ++opportunities;
    }
    const int letters = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int l = 0; l < letters; ++l) {
      w.text += U'a';
      w.marks += '.';
      // A point after a letter inside the word: a discretionary hyphen; now and then a hyphen.
      if (flagged && l + 1 < letters && opportunities < 13 && chance(20)) {
        ++opportunities;
        if (chance(25)) {
          w.text += U'-';
          w.marks += '.';
        } else {
          w.marks.back() = '|';
        }
      }
    }
  }
  Spacing sp;
  sp.justified = true;
  sp.word_space = {pick(0.5, 0.8, 1.0), 1.0, pick(1.0, 1.33, 2.0, 3.0)};
  sp.letter_space = {pick(0.0, -0.05), 0.0, pick(0.0, 0.1)};
  if (flagged) sp.hyphen_penalty = pick(0, 50, 275, 500);
  const double first = std::uniform_real_distribution<double>(45, 120)(rng);
  const double other = pick(0, 1) == 0 ? first : std::uniform_real_distribution<double>(45, 120)(rng);
  return check(w, sp, first, other);
}

TEST(KnuthPlass, ReturnsALeastDemeritsBreakingOfSmallParagraphs) {
  for (const bool flagged : {false, true}) {
    SCOPED_TRACE(flagged ? "with flagged breaks" : "spaces only");
    std::mt19937 rng(20261219);
    int feasible = 0, hyphenated = 0;
    for (int i = 0; i < 1500; ++i) {
      Outcome o = check_one(rng, flagged);
      if (!o.feasible) continue;
      ++feasible;
      hyphenated += o.hyphenated;
      EXPECT_TRUE(o.least) << "paragraph " << i << ": " << o.detail;
    }
    // The generator must keep producing paragraphs that can be set at all, and with flagged breaks,
    // breakings that use them.
    EXPECT_GT(feasible, 500);
    if (flagged) {
      EXPECT_GT(hyphenated, 100);
    }
  }
}

// Paragraphs whose least breaking turns on the demerits of hyphenated lines one after another:
// cheaper consecutive hyphens give another breaking.
TEST(KnuthPlass, ReturnsALeastDemeritsBreakingWithConsecutiveHyphens) {
  struct Case {
    const char* text;
    double first, other;
    Levels word_space, letter_space;
  };
  const Case cases[] = {
      {"a|aa-aaa-a aaa a|a|a|aaaa aaaa aa|aa|a aaaaa", 85.37518398503161, 68.46470464913735, {0.5, 1, 3}, {0, 0, 0.1}},
      {"aa|a|aa|a|a aa|a aaaaaaa aa|a aaaaaaaa aa-a a", 67.46000568239415, 67.46000568239415, {0.5, 1, 3}, {0, 0, 0.1}},
  };
  for (const Case& k : cases) {
    Spacing sp;
    sp.justified = true;
    sp.word_space = k.word_space;
    sp.letter_space = k.letter_space;
    sp.hyphen_penalty = 0;
    const Outcome o = check(written(k.text), sp, k.first, k.other);
    ASSERT_TRUE(o.feasible) << k.text;
    EXPECT_TRUE(o.hyphenated) << k.text;
    EXPECT_TRUE(o.least) << o.detail;
  }
}

}  // namespace
}  // namespace vt::compose::breaker
