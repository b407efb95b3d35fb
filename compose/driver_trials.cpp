// Balancing trials: the columns above a spanning paragraph, a split region and a frame's last
// columns are balanced by bisecting a height limit, each step composing again from the paragraph
// that opened the region.

#include <cmath>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "compose/driver_internal.h"

namespace vt::compose::driver {

namespace {

// A line's bottom, or none when it is not finite.
std::optional<double> bottom_of(const Line& l) {
  const double b = l.baseline + l.descent;
  return std::isfinite(b) ? std::optional(b) : std::nullopt;
}

}  // namespace

template <std::size_t N>
LimitTable<N>& Driver::limits_of() {
  if constexpr (N == 2) return cursor.limits;
  else return cursor.split_limits;
}

template <std::size_t N>
std::optional<std::size_t> Driver::fail(std::optional<Trial<N>>& trial, LimitTable<N>& table,
                                        std::uint64_t& retries, std::uint64_t budget) {
  const TrialAnswer a = trial_failed(*trial, table, retries < budget);
  if (trial->state == TrialState::given_up) trial.reset();
  retries = place::saturating_add(retries, 1);
  budgets.trial = place::saturating_add(budgets.trial, 1);
  if (!a.recompose) return std::nullopt;
  rewind_to(static_cast<std::size_t>(a.para));
  return static_cast<std::size_t>(a.para);
}

std::optional<std::size_t> Driver::span_trial_failed(bool failed) {
  if (!trials.span || !(failed || cursor.frame > trials.span->key.parts[0])) return std::nullopt;
  return fail(trials.span, cursor.limits, trials.span_retries, trials.span_budget);
}

std::optional<std::size_t> Driver::split_trial_failed(bool failed) {
  if (!trials.split) return std::nullopt;
  const bool left = cursor.frame != trials.split->key.parts[0] || cursor.column != trials.split->key.parts[1];
  if (!failed && !left) return std::nullopt;
  return fail(trials.split, cursor.split_limits, trials.split_retries, trials.split_budget);
}

template <std::size_t N>
std::optional<std::size_t> Driver::step_trial(std::optional<Trial<N>>& trial, const TrialKey<N>& key, double lo,
                                              double hi, std::uint64_t& retries, std::uint64_t budget) {
  LimitTable<N>& table = limits_of<N>();
  const bool running = trial && trial->key == key;
  // Out of budget, or given up (line placement keeps such a trial), the limit composed under
  // stays.
  if (retries >= budget || (running && trial->state == TrialState::given_up)) {
    trial.reset();
    return std::nullopt;
  }
  if (!running) {
    trial = Trial<N>{key, lo, hi};
  } else {
    // The region stayed in its frame under the stored limit, so that limit works, and so would
    // the measured bottom where lower. The bottom alone never closes the bracket: it includes
    // the last line's descent, which the fit need not count.
    const std::optional<double> tried = limit_of(table, key);
    trial->hi = base::min_num(hi, tried.value_or(hi));
  }
  const double limit = trial->next();
  set_limit(table, key, true, limit);
  if (trial->state != TrialState::searching) {
    trial.reset();
    return std::nullopt;
  }
  retries = place::saturating_add(retries, 1);
  budgets.trial = place::saturating_add(budgets.trial, 1);
  rewind_to(static_cast<std::size_t>(key.para()));
  return static_cast<std::size_t>(key.para());
}

// The end of the story balances a frame's columns as a span trial does.
template std::optional<std::size_t> Driver::step_trial<2>(std::optional<Trial<2>>&, const TrialKey<2>&, double, double,
                                                          std::uint64_t&, std::uint64_t);

std::optional<std::pair<double, std::size_t>> Driver::lowest(std::size_t first, std::uint32_t column,
                                                             std::size_t* counted) const {
  if (cursor.frame >= result.frames.size()) return std::nullopt;
  const auto& lines = result.frames[cursor.frame].lines;
  std::optional<std::pair<double, std::size_t>> out;
  std::size_t n = 0;
  for (std::size_t k = first; k < lines.size(); ++k) {
    if (lines[k].column < column) continue;
    ++n;
    const std::optional<double> b = bottom_of(lines[k]);
    if (b && (!out || *b > out->first)) out = std::pair{*b, k};
  }
  if (counted) *counted = n;
  return out;
}

void Driver::below(std::size_t k, double bottom) {
  const Line& l = result.frames[cursor.frame].lines[k];
  cursor.has_line = true;
  cursor.last_baseline = l.baseline;
  cursor.last_descent = l.descent;
  cursor.last_leading = l.leading;
  cursor.y = bottom;
}

// Step 12: the columns above a spanning paragraph balanced; the paragraph to compose again from.
std::optional<std::size_t> Driver::balance_span(std::size_t i) {
  if (cursor.frame >= frames.size()) return std::nullopt;
  const std::size_t first_line = cursor.span ? static_cast<std::size_t>(cursor.span->next_line) : 0;
  const std::optional<std::pair<double, std::size_t>> low = lowest(first_line);
  if (!low) {
    if (cursor.column != 0) {
      cursor.column = 0;
      cursor.y.reset();
    }
    return std::nullopt;
  }
  const SpanKey key{{cursor.frame, cursor.limit_key}};
  if (trials.span && !(trials.span->key == key)) {
    set_limit(cursor.limits, trials.span->key, false, 0.0);
    trials.span.reset();
  }
  const std::size_t n_cols = columns[cursor.frame].size();
  const bool ours = trials.span && span_trial_at == i;
  if (n_cols >= 2 && (ours || (!limit_of(cursor.limits, key) && trials.span_retries < trials.span_budget))) {
    const auto& first = columns[cursor.frame][0];
    const double top = cursor.span ? base::max_num(cursor.span->span_bottom, first.y0) : first.y0;
    span_trial_at = i;
    if (const auto again = step_trial(trials.span, key, top, low->first, trials.span_retries, trials.span_budget)) return again;
  }
  cursor.column = 0;
  below(low->second, low->first);
  return std::nullopt;
}

// Step 18: the open split region closes before paragraph `next` unless that continues it; the
// paragraph to compose again from.
std::optional<std::size_t> Driver::close_split(std::size_t next) {
  if (!cursor.split) return std::nullopt;
  if (next < count() && same_split(*cursor.split, facts[next]) && !deleted[next]) return std::nullopt;
  if (const auto again = split_trial_failed(false)) return again;
  const SplitState s = *cursor.split;
  std::size_t first = 0;
  if (cursor.frame < result.frames.size()) {
    const auto& lines = result.frames[cursor.frame].lines;
    while (first < lines.size() && (lines[first].para < s.first_para || lines[first].column != cursor.column)) ++first;
  }
  std::size_t counted = 0;
  const std::optional<std::pair<double, std::size_t>> low =
      lowest(first, static_cast<std::uint32_t>(cursor.column), &counted);
  // Two lines already make a region worth balancing: left alone in a tall column, they would never
  // reach the second sub-column.
  if (low && counted >= 2) {
    const SplitKey key{{cursor.frame, cursor.column, s.key}};
    const bool ours = trials.split && trials.split->key == key;
    if (ours || (!limit_of(cursor.split_limits, key) && trials.split_retries < trials.split_budget)) {
      const Line& l = result.frames[cursor.frame].lines[first];
      const double top = s.top != 0 ? s.top : l.baseline - l.ascent;
      if (const auto again = step_trial(trials.split, key, top, low->first, trials.split_retries, trials.split_budget)) return again;
    }
  }
  cursor.split.reset();
  if (low) below(low->second, low->first);
  return std::nullopt;
}

}  // namespace vt::compose::driver
