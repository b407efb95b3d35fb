#pragma once
// Composition trials: some layouts (balanced columns, paragraphs that span or split columns) can
// only be judged after composing, so the composer composes again under a limit and narrows it by
// bisection. A limit table maps a trial key to the limit in force (a column bottom, points); a
// `Trial` is the bisection state of one search.
//
// Limit tables are shared with the snapshots the composer keeps for rewinds: every change copies a
// shared table first, so no change ever shows in another holder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/shared.h"

namespace vt::compose {

/// Two or three indexes, the last being the paragraph a search rewinds to: (frame, paragraph) for
/// balancing and spanning, (frame, column, paragraph) for split columns.
template <std::size_t N>
struct TrialKey {
  static_assert(N == 2 || N == 3);
  std::array<std::uint64_t, N> parts{};
  [[nodiscard]] constexpr std::uint64_t para() const noexcept { return parts[N - 1]; }
  friend constexpr bool operator==(const TrialKey&, const TrialKey&) = default;
};
using SpanKey = TrialKey<2>;
using SplitKey = TrialKey<3>;

template <std::size_t N>
using LimitTable = base::Shared<std::vector<std::pair<TrialKey<N>, double>>>;

/// The limit of the first entry with an equal key.
template <std::size_t N>
[[nodiscard]] std::optional<double> limit_of(const LimitTable<N>& table, const TrialKey<N>& key);

/// Removes every entry with the key and, when `insert`, appends (key, limit). Copies a shared table
/// first, and leaves it shared when nothing changes.
template <std::size_t N>
void set_limit(LimitTable<N>& table, const TrialKey<N>& key, bool insert, double limit);

enum class TrialState : std::uint8_t { searching, converged, given_up };

/// Searches stop after this many steps, or once the bounds are within `k_trial_tolerance` points.
inline constexpr std::uint32_t k_trial_max_steps = 15;
inline constexpr double k_trial_tolerance = 0.5;

template <std::size_t N>
struct Trial {
  TrialKey<N> key;
  /// The largest limit known to fail, and a limit known (or assumed) to work.
  double lo = 0;
  double hi = 0;
  std::uint32_t count = 0;
  TrialState state = TrialState::searching;

  /// Counts a step; the midpoint while steps remain and the bounds are apart, else `hi` (converged).
  [[nodiscard]] double next();
  friend bool operator==(const Trial&, const Trial&) = default;
};

/// What the composer does after a failed composition.
struct TrialAnswer {
  bool recompose = false;
  /// The paragraph to compose again from: the key's paragraph.
  std::uint64_t para = 0;
  friend bool operator==(const TrialAnswer&, const TrialAnswer&) = default;
};

/// After a composition under the trial's limit did not work. `may_retry` is whether the composer's
/// budget of recompositions for this key form is not spent. A searching trial with retries left
/// narrows from the stored limit; otherwise it gives up once, storing an infinite limit (none in
/// force), and a trial that has given up asks for nothing more.
template <std::size_t N>
[[nodiscard]] TrialAnswer trial_failed(Trial<N>& trial, LimitTable<N>& table, bool may_retry);

extern template std::optional<double> limit_of<2>(const LimitTable<2>&, const TrialKey<2>&);
extern template std::optional<double> limit_of<3>(const LimitTable<3>&, const TrialKey<3>&);
extern template void set_limit<2>(LimitTable<2>&, const TrialKey<2>&, bool, double);
extern template void set_limit<3>(LimitTable<3>&, const TrialKey<3>&, bool, double);
extern template struct Trial<2>;
extern template struct Trial<3>;
extern template TrialAnswer trial_failed<2>(Trial<2>&, LimitTable<2>&, bool);
extern template TrialAnswer trial_failed<3>(Trial<3>&, LimitTable<3>&, bool);

}  // namespace vt::compose
