#include "compose/trial.h"

#include <algorithm>
#include <limits>

namespace vt::compose {

namespace {

// Written as "not apart" so that NaN bounds converge in both places that test them.
bool apart(double lo, double hi) { return hi - lo > k_trial_tolerance; }

}  // namespace

template <std::size_t N>
std::optional<double> limit_of(const LimitTable<N>& table, const TrialKey<N>& key) {
  for (const auto& [k, limit] : *table)
    if (k == key) return limit;
  return std::nullopt;
}

template <std::size_t N>
void set_limit(LimitTable<N>& table, const TrialKey<N>& key, bool insert, double limit) {
  const auto has_key = [&](const auto& e) { return e.first == key; };
  if (!insert && std::none_of(table->begin(), table->end(), has_key)) return;
  auto& entries = table.make_mut();
  std::erase_if(entries, has_key);
  if (insert) entries.emplace_back(key, limit);
}

template <std::size_t N>
double Trial<N>::next() {
  ++count;
  if (count <= k_trial_max_steps && apart(lo, hi)) return (lo + hi) / 2;
  state = TrialState::converged;
  return hi;
}

template <std::size_t N>
TrialAnswer trial_failed(Trial<N>& trial, LimitTable<N>& table, bool may_retry) {
  // 1. A search that gave up asks for nothing.
  if (trial.state == TrialState::given_up) return {false, trial.key.para()};
  double limit = 0;
  if (may_retry && trial.state == TrialState::searching) {
    // 2. The limit just tried failed: it is the new lower bound.
    if (const auto tried = limit_of(table, trial.key)) trial.lo = *tried;
    ++trial.count;
    if (trial.count > k_trial_max_steps || !apart(trial.lo, trial.hi)) {
      trial.state = TrialState::converged;
      limit = trial.hi;
    } else {
      limit = (trial.lo + trial.hi) / 2;
    }
  } else {
    // 3. Out of budget, or even the limit assumed to work failed: lift the limit altogether.
    trial.state = TrialState::given_up;
    limit = std::numeric_limits<double>::infinity();
  }
  // 4.
  set_limit(table, trial.key, true, limit);
  return {true, trial.key.para()};
}

template std::optional<double> limit_of<2>(const LimitTable<2>&, const TrialKey<2>&);
template std::optional<double> limit_of<3>(const LimitTable<3>&, const TrialKey<3>&);
template void set_limit<2>(LimitTable<2>&, const TrialKey<2>&, bool, double);
template void set_limit<3>(LimitTable<3>&, const TrialKey<3>&, bool, double);
template struct Trial<2>;
template struct Trial<3>;
template TrialAnswer trial_failed<2>(Trial<2>&, LimitTable<2>&, bool);
template TrialAnswer trial_failed<3>(Trial<3>&, LimitTable<3>&, bool);

}  // namespace vt::compose
