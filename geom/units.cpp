/*
 * Turns typed lengths into points, points back into text, and a zoom scale into ruler tick steps,
 * with the facts about each unit held in one constant table indexed by the enum value. Typed text
 * is normalised, cut into signed terms, and each term is evaluated as a product whose first factor
 * may carry a unit; the results are summed in points. Failure travels up as an empty optional and
 * becomes a MeasureError only at the outermost parser. Formatting runs the other way, with a form
 * of its own for picas and ciceros, which are written as two numbers around a letter. No mutable
 * state is shared, so calls may come in any order.
 */
#include "geom/units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "geom/stored_enum_internal.h"

namespace vt::geom {
namespace {

// `factor` is points per unit. For picas and ciceros the formatter does not use `suffix`, since
// their letter stands between two numbers.
struct UnitInfo {
  std::string_view stored, label, suffix;
  double factor;
  std::uint8_t default_decimals;
};

constexpr double k_mm = 72.0 / 25.4;
// A quarter of a millimetre, about 0.7087 points; the q and ha units share it.
constexpr double k_quarter_mm = 72.0 / 101.6;

// In declaration order.
constexpr UnitInfo k_units[] = {
    {"points", "Points", " pt", 1.0, 3},
    {"picas", "Picas", "p", 12.0, 3},
    {"inches", "Inches", " in", 72.0, 4},
    {"inchesDecimal", "Inches Decimal", " in", 72.0, 4},
    {"millimeters", "Millimeters", " mm", k_mm, 3},
    {"centimeters", "Centimeters", " cm", 72.0 / 2.54, 4},
    {"ciceros", "Ciceros", "c", k_cicero_pt, 3},
    {"agates", "Agates", " ag", 72.0 / 14.0, 3},
    {"pixels", "Pixels", " px", 1.0, 3},
    {"q", "Q", " Q", k_quarter_mm, 3},
    {"ha", "Ha", " H", k_quarter_mm, 3},
};

// A value outside the enum, such as a cast integer, falls back to the first row (points), so the
// table is not read past its end.
const UnitInfo& info(Unit u) noexcept {
  auto i = static_cast<std::size_t>(u);
  return k_units[i < std::size(k_units) ? i : 0];
}

// [SECTION] Number readers

// The decimal exponent of the leading digit of a validated number text, to tell overflow from
// underflow when the text is out of the double range.
int leading_exponent(std::string_view s) {
  // The result is the power of ten when the value is written as 0.d…: "123e5" gives 5 + 3 = 8 and
  // "0.001" gives -2. It is therefore above zero exactly when the value is at least 1.
  int exp = 0;
  auto e = s.find('e');
  if (e != std::string_view::npos) {
    std::string_view es = s.substr(e + 1);
    bool neg = !es.empty() && es[0] == '-';
    if (!es.empty() && (es[0] == '+' || es[0] == '-')) es.remove_prefix(1);
    long long v = 0;
    // The cap keeps a very long exponent from overflowing; its sign is all that matters at that
    // size.
    for (char ch : es) v = std::min<long long>(v * 10 + (ch - '0'), 1'000'000'000);
    exp = static_cast<int>(neg ? -v : v);
    s = s.substr(0, e);
  }
  auto dot = s.find('.');
  std::string_view int_part = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  auto first = int_part.find_first_not_of('0');
  if (first != std::string_view::npos) return exp + static_cast<int>(int_part.size() - first);
  auto lead_zeros = frac.find_first_not_of('0');
  // Text with only zeros has no leading digit; the hugely negative result makes the caller choose
  // 0.
  return lead_zeros == std::string_view::npos ? std::numeric_limits<int>::min() / 2 : exp - static_cast<int>(lead_zeros);
}

// Converts a text already checked to be [digits][.digits][e[sign]digits] (no sign).
double to_double(std::string_view s) {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars reports the same error for too large and too small and leaves `v` untouched, so the
  // digits decide: "1e400" becomes infinity, "1e-400" becomes 0.
  if (ec == std::errc::result_out_of_range)
    return leading_exponent(s) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return v;
}

using base::ascii_digit;

// The standard float reader's grammar: optional sign, digits with an optional point (at least one
// digit), an optional exponent with digits; or inf, infinity, nan in any case.
std::optional<double> read_float(std::string_view s) {
  // The sign is taken off by hand because from_chars does not accept a leading plus. Only one is
  // removed, so "+-5" fails below for want of a digit.
  double sign = 1.0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') sign = -1.0;
    s.remove_prefix(1);
  }
  auto lower_is = [&](std::string_view word) { return base::ascii_iequal(s, word); };
  if (lower_is("inf") || lower_is("infinity")) return sign * std::numeric_limits<double>::infinity();
  if (lower_is("nan")) return std::numeric_limits<double>::quiet_NaN();
  // `digits` counts both sides of the point, so "5." and ".5" read while "." does not.
  std::size_t i = 0, digits = 0;
  while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && ascii_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < s.size() && ascii_digit(s[j])) ++j, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
    i = j;
  }
  if (i != s.size()) return std::nullopt;
  // leading_exponent looks for a lower-case 'e' only, so the exponent mark is lowered first.
  std::string lowered(s);
  for (char& c : lowered)
    if (c == 'E') c = 'e';
  return sign * to_double(lowered);
}

// [SECTION] Typed values

// "W<sep>R": W units of `whole` plus R of `part`; none when a needed part does not read.
std::optional<double> split_form(std::string_view f, char sep, double whole, double part) {
  // With 'p', 12 and 1: "3p6" is 3 × 12 + 6 = 42, "3p" is 36, "p6" is 6, and "p" alone is none.
  auto at = f.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view w = f.substr(0, at), r = f.substr(at + 1);
  if (w.empty()) {
    if (r.empty()) return std::nullopt;
    auto rv = read_float(r);
    if (!rv) return std::nullopt;
    return *rv * part;
  }
  auto wv = read_float(w);
  if (!wv) return std::nullopt;
  if (r.empty()) return *wv * whole;
  auto rv = read_float(r);
  if (!rv) return std::nullopt;
  return *wv * whole + *rv * part;
}

// Expects lower-case text and matches it whole. "p" and "c" are absent because split_form handles
// those letters earlier.
std::optional<double> suffix_factor(std::string_view s, Unit default_unit) {
  struct Suffix {
    std::string_view text;
    double factor;
  };
  static constexpr Suffix k_suffixes[] = {
      {"pt", 1.0},          {"pts", 1.0},           {"point", 1.0},       {"points", 1.0},
      {"px", 1.0},          {"pixel", 1.0},         {"pixels", 1.0},      {"in", 72.0},
      {"i", 72.0},          {"inch", 72.0},         {"inches", 72.0},     {"\"", 72.0},
      {"mm", k_mm},         {"millimeter", k_mm},   {"millimeters", k_mm}, {"cm", 72.0 / 2.54},
      {"centimeter", 72.0 / 2.54}, {"centimeters", 72.0 / 2.54}, {"ag", 72.0 / 14.0},
      {"agate", 72.0 / 14.0}, {"agates", 72.0 / 14.0}, {"q", k_quarter_mm}, {"h", k_quarter_mm},
      {"ha", k_quarter_mm},
  };
  if (s.empty()) return points_per_unit(default_unit);
  for (const auto& x : k_suffixes)
    if (x.text == s) return x.factor;
  return std::nullopt;
}

// The first factor of a product, in the order of forms: percentage, pica, cicero, number + suffix.
std::optional<double> typed_value(std::string_view f, Unit default_unit, std::optional<double> base) {
  if (f.empty()) return std::nullopt;
  if (f.back() == '%') {
    auto v = read_float(f.substr(0, f.size() - 1));
    // A percentage needs a base: "50%" of 200 is 100, and without a base the whole factor fails.
    if (!v || !base) return std::nullopt;
    return *base * *v / 100.0;
  }
  // Failure here is not final. "3pt" splits at 'p' but "t" is no number, so it falls through to
  // the suffix table; "3cm" does the same at 'c'.
  if (auto v = split_form(f, 'p', 12.0, 1.0)) return v;
  if (auto v = split_form(f, 'c', k_cicero_pt, k_didot_pt)) return v;
  // Only digits and points belong to the number here, so a plain "1e3" is read as 1 with the
  // unknown suffix "e3" and fails, although read_float accepts it as a later factor.
  std::size_t n = 0;
  while (n < f.size() && (ascii_digit(f[n]) || f[n] == '.')) ++n;
  std::string_view num = f.substr(0, n);
  auto dot = num.find('.');
  // A second point must be refused here, since to_double would stop at it and read "1.2.3" as 1.2.
  bool one_dot = dot == std::string_view::npos || num.find('.', dot + 1) == std::string_view::npos;
  if (num.empty() || num == "." || !one_dot) return std::nullopt;
  auto factor = suffix_factor(f.substr(n), default_unit);
  if (!factor) return std::nullopt;
  return to_double(num) * *factor;
}

// Removes Unicode White_Space (matched on its UTF-8 bytes) and lower-cases A to Z.
std::string normalise(std::string_view text) {
  // Blanks go wherever they stand, also between digits: "1 2 PT" becomes "12pt".
  std::string out;
  out.reserve(text.size());
  // substr shortens at the end of the text, so a cut-off sequence simply does not match.
  auto u8 = [](std::string_view s, std::size_t i, std::string_view seq) { return s.substr(i, seq.size()) == seq; };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) { ++i; continue; }
    // U+0085 and U+00A0, two bytes each.
    if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\x85' || text[i + 1] == '\xA0')) { i += 2; continue; }
    // U+1680, U+2028, U+2029, U+202F, U+205F and U+3000, three bytes each.
    if (u8(text, i, "\xE1\x9A\x80") || u8(text, i, "\xE2\x80\xA8") || u8(text, i, "\xE2\x80\xA9") ||
        u8(text, i, "\xE2\x80\xAF") || u8(text, i, "\xE2\x81\x9F") || u8(text, i, "\xE3\x80\x80")) {
      i += 3;
      continue;
    }
    // The run of spaces from U+2000 to U+200A, which differ only in the last byte.
    if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' && static_cast<unsigned char>(text[i + 2]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 2]) <= 0x8A) {
      i += 3;
      continue;
    }
    out.push_back(base::ascii_lower(static_cast<char>(c)));
    ++i;
  }
  return out;
}

// [SECTION] Writing numbers

// Fixed notation with `decimals` digits, then trailing zeros and point tidied away; "-0" is "0".
std::string decimal_text(double v, std::uint16_t decimals) {
  std::string s = fmt::format("{:.{}f}", v, decimals);
  // Without a point the zeros are significant: "100" must not shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    while (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A small negative such as -0.0001 at 3 decimals prints as "-0.000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

// [SECTION] Units

double points_per_unit(Unit u) noexcept { return info(u).factor; }
std::string_view label(Unit u) noexcept { return info(u).label; }
std::string_view suffix(Unit u) noexcept { return info(u).suffix; }
std::string_view stored_name(Unit u) noexcept { return info(u).stored; }

std::optional<Unit> unit_from_stored_name(std::string_view name) noexcept {
  for (Unit u : k_all_units)
    if (stored_name(u) == name) return u;
  return std::nullopt;
}

RulerTicks ruler_ticks(Unit u, double scale) noexcept {
  struct Ruler {
    double base;
    std::array<std::uint32_t, 3> counts;
    // How many entries of `counts` are in use; the zero that pads the q and ha rows must never
    // become a divisor.
    std::size_t ncounts;
  };
  constexpr double ten_mm = 28.34645669291339;
  auto ruler = [&]() -> Ruler {
    switch (u) {
      case Unit::picas: return {12.0, {6, 3, 2}, 3};
      case Unit::ciceros: return {k_cicero_pt, {6, 3, 2}, 3};
      case Unit::millimeters: return {ten_mm, {10, 5, 2}, 3};
      case Unit::centimeters: return {72.0 / 2.54, {10, 5, 2}, 3};
      case Unit::agates: return {72.0, {14, 7, 2}, 3};
      case Unit::q:
      case Unit::ha: return {ten_mm, {4, 2, 0}, 2};
      default: return {72.0, {8, 4, 2}, 3};
    }
  }();
  // 1. Scale.
  double s = std::isfinite(scale) && scale > 0.0 ? std::clamp(scale, 0.000001, 1000000.0) : 1.0;
  // 2. Grow by 1, 2, 5 × 10^k until a step spans 50 pixels.
  double step = ruler.base;
  // At 0.1 pixels per point, a base of 72 grows through 144 and 360 to 720, which spans 72 pixels.
  while (s * step < 50.0) {
    double q = step / ruler.base;
    // The leading figure of the multiple is 1, 2 or 5. Only 2 takes the factor 2.5, to reach 5;
    // the tolerance absorbs rounding in log10 and pow.
    double qn = q / std::pow(10.0, std::floor(std::log10(q)));
    step *= std::abs(qn - 2.0) < 0.000001 ? 2.5 : 2.0;
  }
  // 3. Halve while a step spans more than 160 pixels, down to a 64th of the base.
  while (s * step > 160.0 && step > ruler.base / 64.0) step *= 0.5;
  // 4. The first subdivision leaving 6 pixels per division.
  double spacing = s * step;
  std::uint32_t n = 1;
  // Counts run from finest to coarsest, so the first that fits is the finest. At 50 pixels, 8
  // divisions leave 6.25 and fit, while 10 leave only 5 and give way to 5 divisions.
  for (std::size_t i = 0; i < ruler.ncounts; ++i)
    if (spacing / ruler.counts[i] >= 6.0) {
      n = ruler.counts[i];
      break;
    }
  return {step, n};
}

// [SECTION] Parsing

std::optional<double> parse_product(std::string_view term, Unit default_unit, std::optional<double> base) {
  std::size_t at = term.find_first_of("*/");
  auto value = typed_value(term.substr(0, at), default_unit, base);
  if (!value) return std::nullopt;
  double v = *value;
  // Factors apply from left to right: "1in/2*3" is 72 / 2 × 3 = 108. An empty factor, as in "2*"
  // or "2**3", does not read and fails the product.
  while (at != std::string_view::npos) {
    char op = term[at];
    std::size_t next = term.find_first_of("*/", at + 1);
    std::string_view f = term.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    auto x = read_float(f);
    if (!x) return std::nullopt;
    if (op == '*') {
      v *= *x;
    } else {
      if (*x == 0.0) return std::nullopt;
      v /= *x;
    }
    at = next;
  }
  return v;
}

std::expected<double, MeasureError> parse_measure_rel(std::string_view text, Unit default_unit,
                                                      std::optional<double> base) {
  // The error carries the text as typed, not the normalised copy.
  auto fail = [&] { return std::unexpected(MeasureError{std::string(text)}); };
  // 1–2. Normalise; nothing left fails.
  std::string s = normalise(text);
  if (s.empty()) return fail();
  // 3–4. Signed terms.
  std::vector<std::pair<double, std::string>> terms;
  double sign = 1.0;
  std::string buf;
  for (char c : s) {
    if (c == '+' || c == '-') {
      // With no term begun, signs combine: in "3--2" the first minus ends the term 3 and the
      // second flips the sign back, giving 5.
      if (buf.empty()) {
        if (c == '-') sign = -sign;
        continue;
      }
      // A sign straight after an operator belongs to the next factor, so "2*-3" stays one term.
      if (buf.back() != '*' && buf.back() != '/') {
        terms.emplace_back(sign, std::move(buf));
        // A moved-from string has no promised content, so it is emptied before the next term.
        buf.clear();
        sign = c == '-' ? -1.0 : 1.0;
        continue;
      }
    }
    buf.push_back(c);
  }
  // Reached with nothing but signs, or with a sign at the end, as in "3+".
  if (buf.empty()) return fail();
  terms.emplace_back(sign, std::move(buf));
  // 5–6. Sum the products; a non-finite sum fails.
  double sum = 0.0;
  for (const auto& [sg, term] : terms) {
    auto p = parse_product(term, default_unit, base);
    if (!p) return fail();
    sum += sg * *p;
  }
  if (!std::isfinite(sum)) return fail();
  return sum;
}

std::expected<double, MeasureError> parse_measure(std::string_view text, Unit default_unit) {
  return parse_measure_rel(text, default_unit, std::nullopt);
}

// [SECTION] Formatting

std::string format_measure_prec(double points, Unit u, std::uint16_t decimals) {
  // The sign is set aside and the size split into whole units and twelfths: 42 points are 3 picas
  // and 6 points, "3p6".
  if (u == Unit::picas || u == Unit::ciceros) {
    double whole = u == Unit::picas ? 12.0 : k_cicero_pt;
    double part = u == Unit::picas ? 1.0 : k_didot_pt;
    double a = std::abs(points);
    double w = std::floor(a / whole);
    double r = (a - whole * w) / part;
    double scale = std::pow(10.0, std::min<int>(decimals, 12));
    // Rounding comes before the carry: 35.9999 points at 3 decimals leave 11.9999, which rounds to
    // 12 and must become "3p0", not "2p12".
    r = std::round(r * scale) / scale;
    if (r >= 12.0) {
      r = 0.0;
      w += 1.0;
    }
    // The minus is decided after rounding, so a tiny negative length gives "0p0" without a sign.
    bool minus = points < 0.0 && (w > 0.0 || r > 0.0);
    return fmt::format("{}{:.0f}{}{}", minus ? "-" : "", w, u == Unit::picas ? 'p' : 'c', decimal_text(r, decimals));
  }
  return decimal_text(from_pt(u, points), decimals) + std::string(suffix(u));
}

std::string format_measure(double points, Unit u) { return format_measure_prec(points, u, info(u).default_decimals); }

// [SECTION] Stored form

namespace {
// Built from the unit table at compile time. The index is cast to Unit, so table rows must keep
// the enum's order or the stored names would attach to the wrong units.
constexpr auto k_unit_names = [] {
  std::array<base::EnumName<Unit>, std::size(k_units)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = {static_cast<Unit>(i), k_units[i].stored};
  return names;
}();
}  // namespace

void write_json(base::json::Out& out, const Unit& u) { detail::write_stored_enum<Unit>(out, u, k_unit_names); }

base::json::Status read_json(const base::json::Value& v, Unit& u) {
  return detail::read_stored_enum<Unit>(v, u, k_unit_names);
}

}  // namespace vt::geom
