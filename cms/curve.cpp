/*
 * Evaluates tone curves of four kinds and finds the input that gives a wanted output.
 * Curve::eval64 picks a formula or table lookup by the curve's kind, and eval_inverse64 makes the
 * same choice for the way back. Parametric inversion tries algebra first and falls back to
 * bisecting the forward function. Table inversion locates the constant runs at both ends and then
 * searches between them; CurveInverter keeps those positions for repeated lookups.
 */
#include "cms/curve.h"

#include <algorithm>
#include <cmath>

namespace vt::cms {
namespace curve {
namespace {

// base to the power g, taken as 0 when base is 0 or below (NaN included).
double power_or_zero(double base, double g) { return base > 0.0 ? std::pow(base, g) : 0.0; }

// The test keeps negative values out of pow, which gives NaN for them with a fractional exponent.
// g must not be 0; para_inverse rules that out first.
double root_or_zero(double t, double g) { return t > 0.0 ? std::pow(t, 1.0 / g) : 0.0; }

double mirrored_pow(double x, double g) { return x < 0.0 ? -std::pow(-x, g) : std::pow(x, g); }

struct Ends {
  float first_run_end;   // on the 0..1 scale
  float last_run_start;  // on the 0..1 scale
};

// Needs at least two entries, as n - 1 is the divisor; the callers check this. For {0, 0, 0.5, 1,
// 1} the first run ends at index 1 and the last starts at index 3, giving 0.25 and 0.75. In a
// constant table neither loop breaks, which leaves 1 and 0.
Ends scan_flat_runs(std::span<const float> t) {
  const std::size_t n = t.size();
  auto equal = [](float a, float b) { return std::fabs(a - b) <= 1e-7f; };
  std::size_t first_end = n - 1;
  for (std::size_t i = 1; i < n; ++i)
    if (!equal(t[i], t[0])) {
      first_end = i - 1;
      break;
    }
  std::size_t last_start = 0;
  for (std::size_t i = n - 1; i-- > 0;)
    if (!equal(t[i], t[n - 1])) {
      last_start = i + 1;
      break;
    }
  const auto div = static_cast<float>(n - 1);
  return {static_cast<float>(first_end) / div, static_cast<float>(last_start) / div};
}

float invert_table(std::span<const float> t, float y, const Ends& ends) {
  const std::size_t n = t.size();
  const bool rising = t[n - 1] >= t[0];
  const float low = rising ? t[0] : t[n - 1];
  const float high = rising ? t[n - 1] : t[0];
  if (y <= low) return rising ? ends.first_run_end : ends.last_run_start;
  if (y >= high) return rising ? ends.last_run_start : ends.first_run_end;
  // From here t[lo] < y <= t[hi] on a rising table and t[lo] >= y > t[hi] on a falling one, and
  // each step keeps that. For {0, 0.2, 0.6, 1} and y = 0.4 the search stops at entries 1 and 2,
  // the fraction is 0.5 and the result is 1.5 / 3 = 0.5.
  std::size_t lo = 0;
  std::size_t hi = n - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    const bool go_up = rising ? t[mid] < y : t[mid] >= y;
    (go_up ? lo : hi) = mid;
  }
  const float span = t[hi] - t[lo];
  const float fraction = std::fabs(span) > 1e-12f ? (y - t[lo]) / span : 0.5f;
  return (static_cast<float>(lo) + fraction) / static_cast<float>(n - 1);
}

}  // namespace

double para(std::uint16_t type, const std::array<double, 7>& p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  const double power = power_or_zero(a * x + b, g);
  switch (type) {
    case 0: return mirrored_pow(x, g);
    case 1: return (a == 0.0 || x < -b / a) ? 0.0 : power;
    case 2: return (a == 0.0 || x < -b / a) ? c : c + power;
    case 3:
      // The curve continues as an odd function here. The argument -x is positive, so the recursion
      // is one level deep.
      if (x < 0.0 && b == 0.0 && d == 0.0) return -para(3, p, -x);
      return x >= d ? power : c * x;
    default: return x >= d ? power + e : c * x + f;
  }
}

std::optional<double> para_inverse(std::uint16_t type, const std::array<double, 7>& p, double y) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  if (std::fabs(g) < 1e-12) return std::nullopt;
  // Must come before the test on a, which type 0 does not use and may leave at zero.
  if (type == 0) return y >= 0.0 ? root_or_zero(y, g) : -root_or_zero(-y, g);
  if (a == 0.0) return std::nullopt;
  switch (type) {
    case 1: return y <= 0.0 ? -b / a : (root_or_zero(y, g) - b) / a;
    case 2: return y <= c ? -b / a : (root_or_zero(y - c, g) - b) / a;
    case 3: {
      if (y < 0.0 && b == 0.0 && d == 0.0) {
        auto inner = para_inverse(3, p, -y);
        return inner ? std::optional(-*inner) : std::nullopt;
      }
      // The output at which the power segment starts. With g = 2, a = 1, b = 0, c = 0.5 and d =
      // 0.5 it is 0.25: y = 0.36 takes the root and gives 0.6, y = 0.1 takes the line and gives
      // 0.2.
      const double threshold = power_or_zero(a * d + b, g);
      if (y >= threshold) return (root_or_zero(y, g) - b) / a;
      return c == 0.0 ? 0.0 : y / c;
    }
    default: {
      const double threshold = e + power_or_zero(a * d + b, g);
      if (y >= threshold) return (root_or_zero(y - e, g) - b) / a;
      return c == 0.0 ? 0.0 : (y - f) / c;
    }
  }
}

float table_eval(std::span<const float> t, float x) {
  const std::size_t n = t.size();
  if (n == 0) return x;
  if (n == 1) return t[0];
  // NaN reads the first entry: an index must never come from NaN.
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  const float p = x * static_cast<float>(n - 1);
  // At x = 1, p is n - 1; the cap at n - 2 keeps t[i + 1] inside the table, and the fraction
  // becomes 1.
  const std::size_t i = std::min(n - 2, static_cast<std::size_t>(p));
  return t[i] + (p - static_cast<float>(i)) * (t[i + 1] - t[i]);
}

float table_inverse(std::span<const float> t, float y) {
  if (t.size() < 2) return y;
  return invert_table(t, y, scan_flat_runs(t));
}

float table_inverse_with(std::span<const float> t, float y, float first_run_end, float last_run_start) {
  if (t.size() < 2) return y;
  return invert_table(t, y, {first_run_end, last_run_start});
}

}  // namespace curve

double Curve::eval64(double x) const {
  switch (kind_) {
    case CurveKind::identity: return x;
    case CurveKind::gamma: return curve::mirrored_pow(x, params_[0]);
    case CurveKind::parametric: return curve::para(type_, params_, x);
    case CurveKind::table: return static_cast<double>(curve::table_eval(table_, static_cast<float>(x)));
  }
  return x;
}

std::vector<float> Curve::sample(std::size_t n) const {
  std::vector<float> out(n);
  const double div = n > 1 ? static_cast<double>(n - 1) : 1.0;
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(eval64(static_cast<double>(i) / div));
  return out;
}

bool Curve::is_identity() const {
  switch (kind_) {
    case CurveKind::identity: return true;
    case CurveKind::gamma: return std::fabs(params_[0] - 1.0) < 1e-9;
    case CurveKind::parametric: return type_ == 0 && std::fabs(params_[0] - 1.0) < 1e-9;
    case CurveKind::table: {
      const std::size_t n = table_.size();
      if (n < 2) return true;
      const double div = static_cast<double>(n - 1);
      // The comparison is negated so that a NaN entry fails. A ramp rounded to 16 bits is off by
      // about half of 1/65535 at most and passes.
      for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(static_cast<double>(table_[i]) - static_cast<double>(i) / div) < 1.0 / 65535.0))
          return false;
      return true;
    }
  }
  return false;
}

double Curve::eval_inverse64(double y) const {
  switch (kind_) {
    case CurveKind::identity: return y;
    case CurveKind::gamma: {
      const double g = params_[0];
      return std::fabs(g) < 1e-12 ? y : curve::mirrored_pow(y, 1.0 / g);
    }
    case CurveKind::parametric: {
      if (auto closed = curve::para_inverse(type_, params_, y)) return *closed;
      // No closed form: bisection over 0..1, for rising and falling curves alike.
      const bool falling = curve::para(type_, params_, 1.0) < curve::para(type_, params_, 0.0);
      double lo = 0.0, hi = 1.0;
      for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        // An output below y moves lo up on a rising curve and hi down on a falling one.
        const bool below = curve::para(type_, params_, mid) < y;
        (below != falling ? lo : hi) = mid;
      }
      return (lo + hi) / 2.0;
    }
    case CurveKind::table: return static_cast<double>(curve::table_inverse(table_, static_cast<float>(y)));
  }
  return y;
}

// The inverter stores this curve's address, so assigning a new value to the curve later leaves the
// stored run ends describing the old table. Other kinds, and tables under two entries, leave the
// flag false and go through eval_inverse64.
CurveInverter Curve::inverse64_many() const {
  CurveInverter inv{this, false, 0.0f, 0.0f};
  if (const auto* t = table_entries(); t && t->size() >= 2) {
    const auto ends = curve::scan_flat_runs(*t);
    inv.ends_precomputed = true;
    inv.first_run_end = ends.first_run_end;
    inv.last_run_start = ends.last_run_start;
  }
  return inv;
}

double CurveInverter::eval(double y) const {
  if (ends_precomputed)
    if (const auto* t = curve->table_entries())
      return static_cast<double>(
          curve::table_inverse_with(*t, static_cast<float>(y), first_run_end, last_run_start));
  return curve->eval_inverse64(y);
}

}  // namespace vt::cms
