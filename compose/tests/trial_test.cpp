// Bisection searches against a composer stand-in whose layout works exactly when the limit reaches
// a threshold, and the copy-on-write limit tables.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>

#include "compose/trial.h"

namespace vt::compose {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();

struct Search {
  int compositions = 0;  // after the first
  int infinities_stored = 0;
  double final_limit = 0;
};

// Drives one search the way the composer does: a limit that works becomes the new `hi` and the
// next limit is asked for; one that fails goes to `trial_failed`. Compositions are counted while
// the search still asks for them.
Search run_search(double lo, double hi, double threshold, int budget) {
  LimitTable<2> table;
  Trial<2> t{.key = {{4, 9}}, .lo = lo, .hi = hi};
  Search s;
  double limit = t.next();
  set_limit(table, t.key, true, limit);
  for (;;) {
    ++s.compositions;
    RC_ASSERT(s.compositions <= 40);
    const bool works = limit >= threshold;
    if (works) {
      if (t.state != TrialState::searching) break;
      t.hi = limit;
      limit = t.next();
      set_limit(table, t.key, true, limit);
      continue;
    }
    const TrialAnswer a = trial_failed(t, table, s.compositions < budget);
    const auto stored = limit_of(table, t.key);
    RC_ASSERT(stored.has_value());
    if (!a.recompose) break;
    RC_ASSERT(a.para == 9u);
    limit = *stored;
    if (std::isinf(limit)) ++s.infinities_stored;
    // No limit in force: the composition works by definition.
    if (std::isinf(limit)) {
      ++s.compositions;
      break;
    }
  }
  s.final_limit = limit;
  return s;
}

RC_GTEST_PROP(Trial, SearchWithWorkingUpperBoundConvergesWithinSixteenCompositions, ()) {
  const double lo = *rc::gen::inRange(-2000, 2000) / 4.0;
  const double hi = lo + *rc::gen::inRange(0, 1 << 20) / 16.0;
  const double threshold = lo + (hi - lo) * (*rc::gen::inRange(0, 1001) / 1000.0);
  const Search s = run_search(lo, hi, threshold, 1000);
  RC_ASSERT(s.compositions <= 16);
  RC_ASSERT(s.infinities_stored == 0);
  RC_ASSERT(s.final_limit >= threshold);
  RC_ASSERT(s.final_limit <= hi);
}

RC_GTEST_PROP(Trial, SearchWhoseUpperBoundFailsGivesUpOnce, ()) {
  const double lo = *rc::gen::inRange(-2000, 2000) / 4.0;
  const double hi = lo + *rc::gen::inRange(0, 1 << 20) / 16.0;
  const int budget = *rc::gen::inRange(0, 30);
  const Search s = run_search(lo, hi, hi + 1, budget);
  RC_ASSERT(s.infinities_stored == 1);
  RC_ASSERT(s.compositions <= 17);
  RC_ASSERT(std::isinf(s.final_limit));
}

TEST(Trial, NextConvergesAtHalfAPointAndAfterFifteenSteps) {
  struct Case {
    double lo, hi;
    std::uint32_t count;
    double want;
    TrialState state;
  };
  const Case cases[] = {
      {10.0, 10.5, 0, 10.5, TrialState::converged},       // exactly 0.5 apart
      {10.0, 10.5 + 1e-9, 0, 10.25 + 0.5e-9, TrialState::searching},  // just over
      {0.0, 100.0, 14, 50.0, TrialState::searching},     // the 15th step still bisects
      {0.0, 100.0, 15, 100.0, TrialState::converged},    // the 16th does not
      {0.0, std::nan(""), 0, std::nan(""), TrialState::converged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " after " << c.count);
    Trial<3> t{.key = {{1, 2, 3}}, .lo = c.lo, .hi = c.hi, .count = c.count};
    const double got = t.next();
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(got, c.want);
    EXPECT_EQ(t.state, c.state);
    EXPECT_EQ(t.count, c.count + 1);
  }
}

TEST(Trial, FailureNarrowsFromTheStoredLimitUntilHalfAPointApart) {
  LimitTable<2> table;
  Trial<2> t{.key = {{0, 7}}, .lo = 0, .hi = 101};
  set_limit(table, t.key, true, 100.5);
  EXPECT_EQ(trial_failed(t, table, true), (TrialAnswer{true, 7}));
  EXPECT_EQ(t.lo, 100.5);
  EXPECT_EQ(t.state, TrialState::converged);
  EXPECT_EQ(limit_of(table, t.key), 101.0);

  set_limit(table, t.key, true, 100.4);
  t = {.key = {{0, 7}}, .lo = 0, .hi = 101};
  EXPECT_TRUE(trial_failed(t, table, true).recompose);
  EXPECT_EQ(t.state, TrialState::searching);
  EXPECT_EQ(limit_of(table, t.key), (100.4 + 101) / 2);

  // The 15th step still bisects, the 16th ends the search at the upper bound.
  for (const std::uint32_t taken : {14u, 15u}) {
    set_limit(table, t.key, true, 10);
    t = {.key = {{0, 7}}, .lo = 0, .hi = 100, .count = taken};
    EXPECT_TRUE(trial_failed(t, table, true).recompose);
    EXPECT_EQ(t.count, taken + 1);
    EXPECT_EQ(limit_of(table, t.key), taken < 15 ? 55.0 : 100.0);
    EXPECT_EQ(t.state, taken < 15 ? TrialState::searching : TrialState::converged);
  }

  // Without a stored limit the lower bound stays.
  LimitTable<2> empty;
  t = {.key = {{0, 7}}, .lo = 20, .hi = 40};
  EXPECT_TRUE(trial_failed(t, empty, true).recompose);
  EXPECT_EQ(t.lo, 20);
  EXPECT_EQ(limit_of(empty, t.key), 30.0);

  // Bounds that cannot be compared end the search at once instead of bisecting NaN.
  t = {.key = {{0, 7}}, .lo = 20, .hi = std::nan("")};
  EXPECT_TRUE(trial_failed(t, empty, true).recompose);
  EXPECT_EQ(t.state, TrialState::converged);
  EXPECT_EQ(t.count, 1u);
}

TEST(Trial, GivingUpStoresInfinityOnceThenAsksForNothing) {
  for (const bool converged_first : {false, true}) {
    SCOPED_TRACE(converged_first);
    LimitTable<3> table;
    Trial<3> t{.key = {{2, 1, 5}}, .lo = 0, .hi = 40};
    if (converged_first) t.state = TrialState::converged;
    // A converged search that still fails gives up even with budget left; a searching one without.
    EXPECT_EQ(trial_failed(t, table, converged_first), (TrialAnswer{true, 5}));
    EXPECT_EQ(t.state, TrialState::given_up);
    EXPECT_EQ(limit_of(table, t.key), k_inf);
    set_limit(table, t.key, true, 3.0);
    EXPECT_EQ(trial_failed(t, table, true), (TrialAnswer{false, 5}));
    EXPECT_EQ(limit_of(table, t.key), 3.0);
  }
}

TEST(LimitTable, ChangesNeverShowInAnotherHolder) {
  LimitTable<2> table;
  set_limit(table, SpanKey{{0, 1}}, true, 10);
  set_limit(table, SpanKey{{0, 2}}, true, 20);
  const LimitTable<2> snapshot = table;

  set_limit(table, SpanKey{{0, 1}}, true, 11);
  set_limit(table, SpanKey{{0, 2}}, false, 0);
  EXPECT_EQ(limit_of(table, SpanKey{{0, 1}}), 11.0);
  EXPECT_EQ(limit_of(table, SpanKey{{0, 2}}), std::nullopt);
  EXPECT_EQ(limit_of(snapshot, SpanKey{{0, 1}}), 10.0);
  EXPECT_EQ(limit_of(snapshot, SpanKey{{0, 2}}), 20.0);
  EXPECT_EQ(snapshot->size(), 2u);

  // Removing what is not there changes nothing, so the table stays shared.
  LimitTable<2> copy = snapshot;
  set_limit(copy, SpanKey{{9, 9}}, false, 0);
  EXPECT_TRUE(copy.same_object(snapshot));
}

TEST(LimitTable, SetReplacesEveryEntryOfTheKeyAndLookupTakesTheFirst) {
  LimitTable<3> table{std::vector<std::pair<SplitKey, double>>{
      {{{1, 2, 3}}, 5.0}, {{{1, 2, 4}}, 6.0}, {{{1, 2, 3}}, 7.0}}};
  EXPECT_EQ(limit_of(table, SplitKey{{1, 2, 3}}), 5.0);
  EXPECT_EQ(limit_of(table, SplitKey{{2, 1, 3}}), std::nullopt);
  set_limit(table, SplitKey{{1, 2, 3}}, true, 8.0);
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ(limit_of(table, SplitKey{{1, 2, 3}}), 8.0);
  EXPECT_EQ(table->back().second, 8.0);
}

}  // namespace
}  // namespace vt::compose
