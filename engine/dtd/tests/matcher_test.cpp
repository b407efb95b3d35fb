// The content-model matcher against a plain end-position search, and its cost by counted visits.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/dtd/dtd.h"
#include "engine/dtd/dtd_internal.h"

namespace vt::engine::dtd {
namespace {

/// The positions where `particle` can finish matching `names` from `start` (the definition, with no
/// memory: exponential at worst, so only for small cases).
std::set<std::size_t> ends(const Cp& particle, const std::vector<std::string_view>& names,
                           std::size_t start) {
  switch (particle.kind) {
    case Cp::Kind::name:
      if (start < names.size() && names[start] == particle.name) return {start + 1};
      return {};
    case Cp::Kind::sequence: {
      std::set<std::size_t> at{start};
      for (const Cp& member : particle.members) {
        std::set<std::size_t> next;
        for (const std::size_t p : at) next.merge(ends(member, names, p));
        at = std::move(next);
      }
      return at;
    }
    case Cp::Kind::choice: {
      std::set<std::size_t> out;
      for (const Cp& member : particle.members) out.merge(ends(member, names, start));
      return out;
    }
    case Cp::Kind::repeat: {
      const Cp& inner = particle.members.front();
      std::set<std::size_t> once = ends(inner, names, start);
      if (particle.occurrence == '?') {
        once.insert(start);
        return once;
      }
      std::set<std::size_t> seen =
          particle.occurrence == '*' ? std::set<std::size_t>{start} : std::set<std::size_t>{};
      std::set<std::size_t> frontier = once;
      while (!frontier.empty()) {
        std::set<std::size_t> fresh;
        for (const std::size_t p : frontier)
          if (seen.insert(p).second) fresh.insert(p);
        std::set<std::size_t> next;
        for (const std::size_t p : fresh)
          if (p > start) next.merge(ends(inner, names, p));
        frontier = std::move(next);
      }
      return seen;
    }
  }
  return {};
}

Cp random_particle(std::mt19937& rng, int depth) {
  Cp cp;
  const int kind = depth >= 3 ? 0 : std::uniform_int_distribution<int>(0, 3)(rng);
  if (kind == 0) {
    cp.name = std::string(1, static_cast<char>('a' + std::uniform_int_distribution<int>(0, 2)(rng)));
  } else if (kind == 3) {
    cp.kind = Cp::Kind::repeat;
    cp.occurrence = "?*+"[std::uniform_int_distribution<int>(0, 2)(rng)];
    cp.members.push_back(random_particle(rng, depth + 1));
  } else {
    cp.kind = kind == 1 ? Cp::Kind::sequence : Cp::Kind::choice;
    const int count = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < count; ++i) cp.members.push_back(random_particle(rng, depth + 1));
  }
  return cp;
}

TEST(DtdMatcher, AgreesWithTheEndPositionSearch) {
  std::mt19937 rng(20261231);
  const std::string_view alphabet[] = {"a", "b", "c", "d"};
  int accepted = 0, rejected = 0;
  for (int round = 0; round < 3000; ++round) {
    const Cp particle = random_particle(rng, 0);
    const Matcher matcher(particle);
    for (int list = 0; list < 8; ++list) {
      std::vector<std::string_view> names(std::uniform_int_distribution<std::size_t>(0, 6)(rng));
      for (auto& n : names) n = alphabet[std::uniform_int_distribution<int>(0, 3)(rng) % (list < 6 ? 3 : 4)];
      const bool expected = ends(particle, names, 0).contains(names.size());
      ASSERT_EQ(matcher.matches(names), expected) << show(particle) << " over " << names.size() << " names";
      (expected ? accepted : rejected)++;
    }
  }
  // Both answers were exercised often.
  EXPECT_GT(accepted, 2000);
  EXPECT_GT(rejected, 2000);
}

TEST(DtdMatcher, NonDeterministicModelsAreAccepted) {
  const auto dtd = parse("<!ELEMENT r ((a, b) | (a, c))>");
  ASSERT_TRUE(dtd);
  const Matcher matcher(dtd->elements[0].second.particle);
  EXPECT_TRUE(matcher.matches({"a", "b"}));
  EXPECT_TRUE(matcher.matches({"a", "c"}));
  EXPECT_FALSE(matcher.matches({"a", "a"}));
}

/// Visits to match n children named "a" against the model.
std::uint64_t visits(std::string_view model, std::size_t n) {
  const auto dtd = parse("<!ELEMENT r " + std::string(model) + ">");
  EXPECT_TRUE(dtd) << dtd.error();
  const Matcher matcher(dtd->elements[0].second.particle);
  const std::vector<std::string_view> names(n, "a");
  std::uint64_t count = 0;
  EXPECT_TRUE(matcher.matches(names, &count));
  return count;
}

TEST(DtdMatcher, NestedRepeatsCostLinearly) {
  // A memory per (particle, start) grows with the square of the children here; the state set does
  // not: ten times the children, ten times the visits, each bounded by the model's size per child.
  for (const std::string_view model : {"(a*)*", "((a | b)*, c?)*", "((a*, b?)+ | c)*"}) {
    SCOPED_TRACE(model);
    const std::uint64_t small = visits(model, 10'000);
    const std::uint64_t large = visits(model, 100'000);
    EXPECT_LE(large, 10 * small + 100);
    EXPECT_GE(large, 10 * small - 100);
    const auto dtd = parse("<!ELEMENT r " + std::string(model) + ">");
    EXPECT_LE(large, 4 * Matcher(dtd->elements[0].second.particle).nodes() * 100'000);
  }
}

TEST(DtdMatcher, EmptyListAndEarlyRefusal) {
  const auto dtd = parse("<!ELEMENT r (a+)><!ELEMENT s (a?, b*)>");
  ASSERT_TRUE(dtd);
  const Matcher plus(dtd->elements[0].second.particle), optional(dtd->elements[1].second.particle);
  EXPECT_FALSE(plus.matches({}));
  EXPECT_TRUE(optional.matches({}));
  // A list refused at its first child costs that one child, not the whole list.
  std::vector<std::string_view> names(100'000, "a");
  names[0] = "z";
  std::uint64_t count = 0;
  EXPECT_FALSE(plus.matches(names, &count));
  EXPECT_LE(count, 4 * plus.nodes());
}

}  // namespace
}  // namespace vt::engine::dtd
