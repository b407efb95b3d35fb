// The shape tree of an SVG document: libxml2's tree of a document the preflight passed, walked
// once with the inherited presentation properties, each element's transform composed on the way.
#include "images/svg_shapes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>

#include <hb.h>

#include "base/ascii.h"
#include "fonts/db.h"
#include "fonts/outline.h"
#include "images/svg.h"
#include "images/svg_colors.h"

namespace vt::images::svg {
namespace {

// The walk compares namespace addresses, not prefixes, so "svg:rect" and "rect" are the same
// element once both resolve to this one.
constexpr std::string_view k_svg_ns = "http://www.w3.org/2000/svg";
constexpr std::string_view k_xlink_ns = "http://www.w3.org/1999/xlink";
/// Gradients referring to gradients for their stops: how many are followed.
constexpr int k_max_gradient_hops = 8;

// A null pointer reads as an empty view. The view borrows libxml2's memory, so it must not outlive
// the node or the string it came from.
std::string_view sv(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view{}; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// [SECTION] Numbers, lengths, lists

/// Reads an SVG number at `i` (after white space and at most one comma); none when there is none.
std::optional<double> number_at(std::string_view s, std::size_t& i, bool skip_comma = true) {
  // The scan runs on local positions and `i` moves only on success, so after a failed read the
  // caller still stands where it was.
  std::size_t j = i;
  while (j < s.size() && is_space(s[j])) ++j;
  // One comma separates two numbers, a second one ends the list: "1,,2" yields 1 and then nothing.
  if (skip_comma && j < s.size() && s[j] == ',') {
    ++j;
    while (j < s.size() && is_space(s[j])) ++j;
  }
  std::size_t k = j;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  const std::size_t digits_from = k;
  while (k < s.size() && base::ascii_digit(s[k])) ++k;
  // A second dot starts a new number, so the compact "1.5.5" reads as 1.5 and then 0.5.
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && base::ascii_digit(s[k])) ++k;
  }
  // A sign or a dot without a digit is no number, while "5." and ".5" both pass.
  if (k == digits_from || (k == digits_from + 1 && s[digits_from] == '.')) return std::nullopt;
  // The "e" belongs to the number only when a digit follows, with or without a sign: "1e3" is
  // 1000, but "2em" is 2 with "em" left over for the unit.
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    std::size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (e < s.size() && base::ascii_digit(s[e])) {
      while (e < s.size() && base::ascii_digit(s[e])) ++e;
      k = e;
    }
  }
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
  const std::size_t from = s[j] == '+' ? j + 1 : j;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data() + from, s.data() + k, v);
  // Out of range reads as not a number: the geometry checks downstream see an infinity otherwise.
  if (ec != std::errc{} || end != s.data() + k) return std::nullopt;
  i = k;
  return v;
}

// The whole text has to be the number, apart from white space around it: " 12 " passes, "12px"
// does not.
std::optional<double> plain_number(std::string_view s) {
  std::size_t i = 0;
  const auto v = number_at(s, i, false);
  if (!v || !trim(s.substr(i)).empty()) return std::nullopt;
  return v;
}

/// A length in user units (CSS pixels); `percent_of` is what 100 % means.
std::optional<double> length(std::string_view text, double percent_of) {
  text = trim(text);
  std::size_t i = 0;
  const auto v = number_at(text, i, false);
  if (!v) return std::nullopt;
  const std::string unit = base::ascii_lowered(trim(text.substr(i)));
  // Absolute units convert at 96 units to the inch, so "72pt" and "1in" both give 96. A unit not
  // in this list makes the whole length unreadable instead of dropping the unit.
  if (unit.empty() || unit == "px") return *v;
  if (unit == "pt") return *v * 4.0 / 3.0;
  if (unit == "pc") return *v * 16.0;
  if (unit == "in") return *v * 96.0;
  if (unit == "cm") return *v * 96.0 / 2.54;
  if (unit == "mm") return *v * 96.0 / 25.4;
  if (unit == "em") return *v * 16.0;
  if (unit == "ex") return *v * 8.0;
  if (unit == "%") return *v * percent_of / 100.0;
  return std::nullopt;
}

// Reading stops at the first thing that is not a number and keeps what came before: "1 2 x 3"
// gives two values. Callers check the count themselves.
std::vector<double> number_list(std::string_view s) {
  std::vector<double> out;
  std::size_t i = 0;
  while (const auto v = number_at(s, i)) out.push_back(*v);
  return out;
}

// [SECTION] Colours and paints

std::optional<Rgb> hex_color(std::string_view h) {
  constexpr auto nibble = base::ascii_hex_value;
  // Checking the digits first keeps the negative result for a non-digit out of the arithmetic
  // below.
  for (char c : h)
    if (nibble(c) < 0) return std::nullopt;
  // Times 17 doubles a digit, as "8" stands for "88": 8 * 17 = 136 = 0x88. A fourth or eighth
  // digit is accepted here but not returned; color() reads it as alpha.
  if (h.size() == 3 || h.size() == 4)
    return Rgb{std::uint8_t(nibble(h[0]) * 17), std::uint8_t(nibble(h[1]) * 17), std::uint8_t(nibble(h[2]) * 17)};
  if (h.size() == 6 || h.size() == 8)
    return Rgb{std::uint8_t(nibble(h[0]) * 16 + nibble(h[1])), std::uint8_t(nibble(h[2]) * 16 + nibble(h[3])),
               std::uint8_t(nibble(h[4]) * 16 + nibble(h[5]))};
  return std::nullopt;
}

// Clamping comes before the cast, since converting a double outside the range of the target type
// is undefined. 300 becomes 255, -5 becomes 0.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

/// A colour and its alpha; none for anything that is not a colour.
std::optional<std::pair<Rgb, double>> color(std::string_view text) {
  text = trim(text);
  if (text.starts_with('#')) {
    const auto rgb = hex_color(text.substr(1));
    if (!rgb) return std::nullopt;
    // The alpha digits of "#rgba" and "#rrggbbaa", read as a grey of the same digits.
    double alpha = 1.0;
    // The size counts the "#", so 5 means "#rgba". For "#f008" the last digit becomes "888", a
    // grey of 136, and the alpha 136 / 255, about 0.53.
    if (text.size() == 5) alpha = (*hex_color(std::string(3, text[4])))[0] / 255.0;
    if (text.size() == 9) alpha = (*hex_color(std::string(text.substr(7, 2)) + std::string(text.substr(7, 2)) + std::string(text.substr(7, 2))))[0] / 255.0;
    return std::pair{*rgb, alpha};
  }
  // `l` owns the lowered text that `inner` points into, so it has to live until the channels are
  // read.
  const std::string l = base::ascii_lowered(text);
  if (l.starts_with("rgb(") || l.starts_with("rgba(")) {
    const std::size_t open = l.find('('), close = l.rfind(')');
    if (close == std::string::npos || close < open) return std::nullopt;
    std::string_view inner = std::string_view(l).substr(open + 1, close - open - 1);
    std::array<double, 4> v{0, 0, 0, 1};
    std::size_t i = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto n = number_at(inner, i);
      // Three channels are required. A missing fourth leaves the alpha at the 1 it started with.
      if (!n) {
        if (k < 3) return std::nullopt;
        break;
      }
      double x = *n;
      if (i < inner.size() && inner[i] == '%') {
        // A channel percentage is a share of 255, an alpha percentage a share of 1: "20%" is 51 as
        // a channel and 0.2 as the fourth value.
        x = k < 3 ? x * 2.55 : x / 100.0;
        ++i;
      }
      v[k] = x;
    }
    return std::pair{Rgb{channel(v[0]), channel(v[1]), channel(v[2])}, std::clamp(v[3], 0.0, 1.0)};
  }
  if (l == "transparent") return std::pair{Rgb{0, 0, 0}, 0.0};
  // This is a binary search, so k_named_colors has to stay sorted by name, with the names in lower
  // case; an entry out of order may not be found.
  const auto named = std::ranges::lower_bound(k_named_colors, std::string_view(l), {}, &NamedColor::name);
  // lower_bound gives the first name not less than `l`, which may be a different one, hence the
  // comparison.
  if (named != std::end(k_named_colors) && named->name == l)
    return std::pair{Rgb{std::uint8_t(named->rgb >> 16), std::uint8_t(named->rgb >> 8), std::uint8_t(named->rgb)}, 1.0};
  return std::nullopt;
}

/// A paint as written: none, a colour (with alpha), the current colour, or a reference.
struct PaintSpec {
  // The kind decides which fields count: `rgb` and `alpha` for a colour, `id` and `fallback` for a
  // reference. The current colour stays a kind of its own because its value is known only when an
  // element is drawn.
  enum class Kind : std::uint8_t { none, color, current, url };
  Kind kind = Kind::none;
  Rgb rgb{0, 0, 0};
  double alpha = 1.0;
  std::string id;
  /// The colour after a reference, used when the reference is not found.
  std::optional<std::pair<Rgb, double>> fallback;
};

// An empty result means unreadable text and differs from a paint of kind none: apply() keeps the
// inherited paint for the first and replaces it for the second.
std::optional<PaintSpec> paint_spec(std::string_view text) {
  text = trim(text);
  PaintSpec p;
  const std::string l = base::ascii_lowered(text);
  if (l == "none") return p;
  if (l == "currentcolor") {
    p.kind = PaintSpec::Kind::current;
    return p;
  }
  if (l.starts_with("url(")) {
    const std::size_t close = text.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    // Four is the length of "url(". In "url(#a) red" the reference is "#a" and the text after the
    // bracket gives the fallback, red.
    std::string_view ref = trim(text.substr(4, close - 4));
    // The size test keeps a lone quote from making `ref.size() - 2` wrap around.
    if (ref.size() >= 2 && (ref.front() == '\'' || ref.front() == '"')) ref = ref.substr(1, ref.size() - 2);
    p.kind = PaintSpec::Kind::url;
    // A reference that does not begin with "#" leaves the id empty. Walker::index() stores no
    // empty ids, so resolve() then goes to the fallback.
    p.id = ref.starts_with('#') ? std::string(ref.substr(1)) : std::string();
    p.fallback = color(text.substr(close + 1));
    if (trim(text.substr(close + 1)) == "none") p.fallback.reset();
    return p;
  }
  const auto c = color(text);
  if (!c) return std::nullopt;
  p.kind = PaintSpec::Kind::color;
  p.rgb = c->first;
  p.alpha = c->second;
  return p;
}

// [SECTION] Transforms

std::optional<geom::Affine> transform_list(std::string_view s) {
  geom::Affine m;
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && (is_space(s[i]) || s[i] == ',')) ++i;
    if (i >= s.size()) return m;
    const std::size_t name_from = i;
    while (i < s.size() && base::ascii_letter(s[i])) ++i;
    const std::string_view name = s.substr(name_from, i - name_from);
    while (i < s.size() && is_space(s[i])) ++i;
    // One malformed or unknown function voids the whole list, not just itself; element() then goes
    // on with the parent's transform alone.
    if (i >= s.size() || s[i] != '(') return std::nullopt;
    const std::size_t close = s.find(')', i);
    if (close == std::string_view::npos) return std::nullopt;
    const std::vector<double> v = number_list(s.substr(i + 1, close - i - 1));
    i = close + 1;
    geom::Affine t;
    const double deg = std::numbers::pi / 180.0;
    // Each branch tests the argument count along with the name because it indexes `v` directly.
    if (name == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
      t = geom::Affine::translate({v[0], v.size() == 2 ? v[1] : 0.0});
    } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
      // A single factor scales both axes, whereas a single translate value above moves along x
      // only.
      t = geom::Affine::scale_non_uniform(v[0], v.size() == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
      const double a = v[0] * deg, co = std::cos(a), si = std::sin(a);
      // The six values are in the order of "matrix(a b c d e f)". A quarter turn gives {0, 1, -1,
      // 0, 0, 0}, taking (1, 0) to (0, 1), which is clockwise with y pointing down.
      t = {co, si, -si, co, 0, 0};
      // The product works from right to left: the centre is moved to the origin, the turn made,
      // and the centre moved back.
      if (v.size() == 3) t = geom::Affine::translate({v[1], v[2]}) * t * geom::Affine::translate({-v[1], -v[2]});
    } else if (name == "skewX" && v.size() == 1) {
      t = {1, 0, std::tan(v[0] * deg), 1, 0, 0};
    } else if (name == "skewY" && v.size() == 1) {
      t = {1, std::tan(v[0] * deg), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    // Multiplying on the right makes the last function of the list act first: "translate(10)
    // scale(2)" takes x = 3 to 6 and then to 16.
    m = m * t;
  }
}

// [SECTION] Path data

/// The cubics of an SVG arc from `p0` to `p1` (endpoint form converted to centre form), at most one
/// per quarter turn; a straight line when a radius is 0. False, adding nothing, when the cubics
/// would pass the budget.
bool arc_to(geom::BezPath& out, geom::Point p0, double rx, double ry, double phi_deg, bool large, bool sweep,
            geom::Point p1, std::size_t& budget) {
  if (p0 == p1) return true;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // The straight line is not taken from `budget` here; parse_path_data() charges it as the command
  // itself.
  if (rx == 0.0 || ry == 0.0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    out.line_to(p1);
    return true;
  }
  const double phi = phi_deg * std::numbers::pi / 180.0, cphi = std::cos(phi), sphi = std::sin(phi);
  // (x1, y1) is the start point seen from the middle of the chord, turned into the axes of the
  // ellipse. The end point is then (-x1, -y1), which the angles below use.
  const double dx = (p0.x - p1.x) / 2.0, dy = (p0.y - p1.y) / 2.0;
  const double x1 = cphi * dx + sphi * dy, y1 = -sphi * dx + cphi * dy;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Above 1 the ellipse is too small to reach both points, and both radii grow by the same factor.
  // With radii of 1 and end points 4 apart, x1 is 2 in size, lambda is 4 and the radii become 2.
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii were enlarged the numerator is 0 in theory but can round to just below it;
  // fmax keeps the square root from giving a NaN.
  double coef = den == 0.0 ? 0.0 : std::sqrt(std::fmax(0.0, num / den));
  // Two ellipses of this size pass through both points. The sign picks the centre, and equal flags
  // take the opposite one from differing flags.
  if (large == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
  const double cx = cphi * cx1 - sphi * cy1 + (p0.x + p1.x) / 2.0;
  const double cy = sphi * cx1 + cphi * cy1 + (p0.y + p1.y) / 2.0;
  // The signed angle from u to v, from their cross and dot products; atan2 keeps it between minus
  // and plus half a turn.
  const auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
  const double t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The angle just found may run the wrong way round for the flag, so a full turn is added or
  // taken off: with `sweep` set, -90 degrees becomes 270.
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) {
    out.line_to(p1);
    return true;
  }
  // The small subtraction keeps a quarter turn that rounds slightly high from being split in two.
  // The rectangle and ellipse code counts on getting one cubic per quarter.
  const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2.0) - 1e-9)), 1, 4);
  // The budget is checked before the first curve is added, so a refused arc leaves no partial
  // curve behind.
  if (budget < static_cast<std::size_t>(pieces)) return false;
  budget -= static_cast<std::size_t>(pieces);
  const double step = dt / pieces;
  // The handle length on a unit circle, about 0.552 for a quarter turn. It is negative when the
  // arc runs backwards, which turns the handles round without a separate case.
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  // Maps a point of the unit circle onto the ellipse: stretched by the radii, turned, then moved
  // to the centre.
  const auto at = [&](double ox, double oy) {
    const double x = rx * ox, y = ry * oy;
    return geom::Point{cphi * x - sphi * y + cx, sphi * x + cphi * y + cy};
  };
  for (int n = 0; n < pieces; ++n) {
    const double a0 = t1 + n * step, a1 = a0 + step;
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    // The last piece ends on `p1` itself and not on the computed point, so rounding leaves no gap
    // before the next segment.
    out.curve_to(at(c0 - k * s0, s0 + k * c0), at(c1 + k * s1, s1 - k * c1), n + 1 == pieces ? p1 : at(c1, s1));
  }
  return true;
}

// A flag is one character and needs no separator. In "a1 1 0 0110 5" the flags are 0 and 1 and the
// point is (10, 5); number_at() would take "0110" as one number.
bool read_flag(std::string_view s, std::size_t& i, bool& flag) {
  while (i < s.size() && (is_space(s[i]) || s[i] == ',')) ++i;
  if (i >= s.size() || (s[i] != '0' && s[i] != '1')) return false;
  flag = s[i++] == '1';
  return true;
}

}  // namespace

// False means the budget ran out and nothing else. Malformed data returns true, and the segments
// before the bad spot stay in `out`.
bool parse_path_data(std::string_view d, geom::BezPath& out, std::size_t& budget) {
  geom::Point current, start, last_control;
  char last = 0;
  char command = 0;
  std::size_t i = 0;
  bool any = false;
  for (;;) {
    while (i < d.size() && (is_space(d[i]) || d[i] == ',')) ++i;
    // The end of the data is tested before the budget, so "M0 0 L1 1" succeeds with a budget of
    // exactly 2.
    if (i >= d.size()) return true;
    if (budget == 0) return false;
    // Numbers without a letter repeat the last command. After a close there is nothing to repeat,
    // so the path ends there.
    if (base::ascii_letter(d[i])) {
      command = d[i++];
    } else if (command == 0 || command == 'z' || command == 'Z') {
      return true;
    }
    const char c = base::ascii_upper(command);
    const bool rel = c != command;
    if (!any && c != 'M') return true;
    // The base is fixed once per command, so the three points of a relative "c" are all measured
    // from where the command began.
    const geom::Vec2 base = rel ? current.to_vec2() : geom::Vec2{};
    const auto num = [&] { return number_at(d, i); };
    const auto pt = [&]() -> std::optional<geom::Point> {
      const auto x = num();
      if (!x) return std::nullopt;
      const auto y = num();
      if (!y) return std::nullopt;
      return geom::Point{*x + base.x, *y + base.y};
    };
    // `was` keeps the previous command's letter, in upper case, for S and T; `last` is already
    // overwritten when they look at it.
    const char was = last;
    last = c;
    switch (c) {
      case 'M': {
        const auto p = pt();
        if (!p) return true;
        out.move_to(*p);
        current = start = *p;
        any = true;
        // Further pairs are line-tos.
        command = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        const auto p = pt();
        if (!p) return true;
        out.line_to(*p);
        current = *p;
        break;
      }
      case 'H':
      case 'V': {
        const auto v = num();
        if (!v) return true;
        // One coordinate changes and the other is carried over from `current`, for absolute and
        // relative forms alike.
        current = c == 'H' ? geom::Point{*v + base.x, current.y} : geom::Point{current.x, *v + base.y};
        out.line_to(current);
        break;
      }
      case 'C':
      case 'S': {
        // S mirrors the previous second control point in the current point: from (8, 6) about (10,
        // 10) it gets (12, 14). After anything but C or S the current point itself is the control.
        geom::Point c1 = (was == 'C' || was == 'S') ? geom::Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        if (c == 'C') {
          const auto p = pt();
          if (!p) return true;
          c1 = *p;
        }
        const auto c2 = pt();
        if (!c2) return true;
        const auto p = pt();
        if (!p) return true;
        out.curve_to(c1, *c2, *p);
        last_control = *c2;
        current = *p;
        break;
      }
      case 'Q':
      case 'T': {
        geom::Point q = (was == 'Q' || was == 'T') ? geom::Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        if (c == 'Q') {
          const auto p = pt();
          if (!p) return true;
          q = *p;
        }
        const auto p = pt();
        if (!p) return true;
        out.quad_to(q, *p);
        // The control point is stored for T as well, so in a run of T commands each one mirrors
        // the one worked out before it.
        last_control = q;
        current = *p;
        break;
      }
      case 'A': {
        const auto rx = num();
        const auto ry = rx ? num() : std::nullopt;
        const auto rot = ry ? num() : std::nullopt;
        bool large = false, sweep = false;
        if (!rot || !read_flag(d, i, large) || !read_flag(d, i, sweep)) return true;
        const auto p = pt();
        if (!p) return true;
        // The arc's cubics are counted by themselves, the command below once more.
        if (!arc_to(out, current, *rx, *ry, *rot, large, sweep, *p, budget) || budget == 0) return false;
        current = *p;
        break;
      }
      case 'Z':
        out.close_path();
        // A relative command after a close is measured from the start of the subpath, not from its
        // last point.
        current = start;
        break;
      default: return true;
    }
    // The budget is tested at the top of the loop and again after an arc, so it is at least 1 here
    // and cannot wrap around.
    --budget;
  }
}

namespace {

// [SECTION] The walk

PaintSpec black() {
  PaintSpec p;
  p.kind = PaintSpec::Kind::color;
  return p;
}

/// The properties children inherit.
struct Style {
  // These are the values at the root. The stroke starts as a paint of kind none, so by default
  // shapes are filled in black and have no outline.
  std::optional<PaintSpec> fill = black();
  std::optional<PaintSpec> stroke = PaintSpec{};
  double fill_opacity = 1.0;
  double stroke_opacity = 1.0;
  double stroke_width = 1.0;
  // An empty value means a solid line.
  std::optional<std::vector<double>> dasharray;
  double miterlimit = 4.0;
  LineCap cap = LineCap::butt;
  LineJoin join = LineJoin::miter;
  bool visible = true;
  std::pair<Rgb, double> current_color{{0, 0, 0}, 1.0};
  std::string font_family = "Source Sans 3";
  double font_size = 16.0;
  bool bold = false;
  bool italic = false;
  enum class Anchor : std::uint8_t { start, middle, end } anchor = Anchor::start;
};

/// The first family of a font-family list, generic names as the application's fonts.
std::string first_family(std::string_view list) {
  // Without a comma `find` returns npos, and the minimum turns that into the whole list.
  std::string_view first = trim(list.substr(0, std::min(list.find(','), list.size())));
  if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"')) first = first.substr(1, first.size() - 2);
  const std::string l = base::ascii_lowered(first);
  if (l == "serif") return "Source Serif 4";
  if (l == "monospace" || l == "mono") return "JetBrains Mono";
  if (l.empty() || l == "sans-serif" || l == "sans" || l == "system-ui") return "Source Sans 3";
  return std::string(first);
}

/// Text content as drawn with the default white-space handling: line breaks dropped, tabs as
/// blanks, runs of blanks as one, none at either end.
std::string collapsed(std::string_view raw) {
  std::string out;
  for (char c : raw) {
    // Breaks go before blanks are judged: "a", a break and "b" become "ab", while "a", a break,
    // two blanks and "b" become "a b".
    if (c == '\n' || c == '\r') continue;
    if (c == '\t') c = ' ';
    // An empty result counts as ending in a blank, which is what removes the leading ones.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The result lies between 0 and 1 for any number read: "50%" gives 0.5 and "3" gives 1. The
// fallback is for text that does not begin with a number.
double opacity_value(std::string_view v, double fallback) {
  v = trim(v);
  std::size_t i = 0;
  const auto n = number_at(v, i, false);
  if (!n) return fallback;
  const double x = trim(v.substr(i)) == "%" ? *n / 100.0 : *n;
  return std::clamp(x, 0.0, 1.0);
}

// Turns element nodes into a tree of groups and paths. index() has to run before element(), since
// "use" and paint references look ids up in `ids_`. The counters for elements and segments run
// over the whole walk, so content drawn through "use" is charged at each use. The node pointers
// held here are valid only as long as the document is.
class Walker {
 public:
  Walker(const ShapeLimits& limits, double vw, double vh) : limits_(limits), vw_(vw), vh_(vh) {
    segments_left_ = limits.segments;
  }

  void index(xmlNode* node) {
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      // try_emplace keeps the entry that is there, so of elements with the same id the first in
      // document order wins.
      if (const std::string id = attr(node, "id"); !id.empty()) ids_.try_emplace(id, node);
      index(node->children);
    }
  }

  /// False once a limit was passed.
  bool group_children(xmlNode* parent, const Style& style, const geom::Affine& xf, Group& out, int depth) {
    for (xmlNode* n = parent->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && !element(n, style, xf, out, depth)) return false;
    return true;
  }

  bool element(xmlNode* node, const Style& inherited, const geom::Affine& parent_xf, Group& out, int depth) {
    // Counting comes before any test, so skipped and hidden elements use up the limit too. Groups
    // and uses each go one level deeper, which bounds the recursion even where references nest.
    if (++visited_ > limits_.elements || depth > k_svg_max_depth * 2) return false;
    // An element of another namespace is passed over with everything inside it. That is no
    // failure, hence true.
    if (!node->ns || sv(node->ns->href) != k_svg_ns) return true;
    const std::string_view name = sv(node->name);
    // The map owns the values and `prop` hands out pointers into it, so it must stay unchanged for
    // the rest of the call.
    std::unordered_map<std::string, std::string> props = properties(node);
    const auto prop = [&](const char* key) -> const std::string* {
      const auto at = props.find(key);
      return at == props.end() ? nullptr : &at->second;
    };
    // This removes the element with all it holds. Visibility differs: it is inherited and a child
    // can switch it back on, so it goes through Style.
    if (const std::string* d = prop("display"); d && trim(*d) == "none") return true;
    // Working on a copy keeps this element's properties from reaching its siblings.
    Style style = inherited;
    apply(style, prop);
    geom::Affine xf = parent_xf;
    if (const std::string* t = prop("transform")) {
      // The parent stands on the left, so a point goes through the element's own transform first.
      // An unreadable list is ignored.
      if (const auto m = transform_list(*t)) xf = xf * *m;
    }
    // Opacity stays out of Style because it is not inherited: it goes on the group around the
    // element and so covers the content as a whole.
    const double opacity = prop("opacity") ? opacity_value(*prop("opacity"), 1.0) : 1.0;

    if (name == "g" || name == "a" || name == "switch" || name == "svg") {
      Group g;
      g.opacity = opacity;
      // A nested document is placed by its x and y; the outer one's were used for the viewport.
      if (name == "svg" && depth > 0) xf = xf * geom::Affine::translate({len(prop("x"), vw_), len(prop("y"), vh_)});
      if (!group_children(node, style, xf, g, depth + 1)) return false;
      out.children.push_back(Node{std::move(g)});
      return true;
    }
    if (name == "use") {
      const std::string ref = href(node);
      const auto target = ids_.find(ref);
      // `using_` holds the targets being drawn at this moment, so a reference back into one of
      // them draws nothing and the recursion ends. Using the same target twice in a row works,
      // since it is taken off the list in between.
      if (target == ids_.end() || std::ranges::find(using_, target->second) != using_.end()) return true;
      using_.push_back(target->second);
      Group g;
      g.opacity = opacity;
      // The x and y of a "use" act like a translation written after its own transform.
      const geom::Affine moved = xf * geom::Affine::translate({len(prop("x"), vw_), len(prop("y"), vh_)});
      // A symbol draws nothing when element() meets it, so its children are walked directly here.
      const bool fine = std::string_view(reinterpret_cast<const char*>(target->second->name)) == "symbol"
                            ? group_children(target->second, style, moved, g, depth + 1)
                            : element(target->second, style, moved, g, depth + 1);
      // Popped before the result is looked at, so the list is balanced on both ways out.
      using_.pop_back();
      if (!fine) return false;
      out.children.push_back(Node{std::move(g)});
      return true;
    }
    if (name == "image") {
      out.children.push_back(Node{Image{}});
      return true;
    }
    if (name == "text") {
      // The text node is added even when no outline came of it, so the tree still shows that there
      // was text.
      Text text;
      geom::BezPath outlines;
      if (!text_outlines(node, style, prop, outlines)) return false;
      if (!outlines.is_empty()) text.outlines.children.push_back(drawn(std::move(outlines), style, xf, opacity));
      out.children.push_back(Node{std::move(text)});
      return true;
    }
    geom::BezPath segments;
    if (!shape(name, prop, segments)) return false;
    if (segments.is_empty()) return true;
    out.children.push_back(drawn(std::move(segments), style, xf, opacity));
    return true;
  }

 private:
  using Prop = std::function<const std::string*(const char*)>;

  /// The segments painted as the style says, inside a group of the element's opacity when it has one.
  Node drawn(geom::BezPath segments, const Style& style, const geom::Affine& xf, double opacity) const {
    Path path;
    path.visible = style.visible;
    path.segments = std::move(segments);
    path.transform = xf;
    path.fill = fill_of(style);
    path.stroke = stroke_of(style);
    Node made{std::move(path)};
    // At full opacity the path stands alone. Otherwise the opacity goes on a group and not into
    // fill and stroke, because the two overlap and would show through each other there.
    if (opacity >= 1.0) return made;
    Group g;
    g.opacity = opacity;
    g.children.push_back(std::move(made));
    return Node{std::move(g)};
  }

  static std::string attr(xmlNode* node, const char* name, std::string_view ns = {}) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
      if (sv(a->name) != name) continue;
      // Without a namespace asked for, the attribute must have none; with one, its address must
      // match. This keeps "href" and "xlink:href" apart.
      if (ns.empty() ? a->ns != nullptr : (!a->ns || sv(a->ns->href) != ns)) continue;
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      std::string out(sv(v));
      // xmlNodeGetContent returns an allocated copy that the caller has to free, so it is copied
      // into `out` first.
      xmlFree(v);
      return out;
    }
    return {};
  }

  static std::string href(xmlNode* node) {
    std::string h = attr(node, "href", k_xlink_ns);
    if (h.empty()) h = attr(node, "href");
    const std::string_view t = trim(h);
    // Only references within the document give an id; the others come back empty and match nothing
    // in `ids_`.
    return t.starts_with('#') ? std::string(t.substr(1)) : std::string();
  }

  /// Presentation attributes, then the declarations of "style" over them.
  static std::unordered_map<std::string, std::string> properties(xmlNode* node) {
    std::unordered_map<std::string, std::string> props;
    for (xmlAttr* a = node->properties; a; a = a->next) {
      if (a->ns) continue;
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      props[std::string(sv(a->name))] = std::string(sv(v));
      xmlFree(v);
    }
    if (const auto s = props.find("style"); s != props.end()) {
      // A copy, because `decl` points into this text while the loop writes to the map, and a
      // declaration named "style" would overwrite the value being read.
      const std::string style = s->second;
      std::size_t i = 0;
      while (i < style.size()) {
        const std::size_t end = std::min(style.find(';', i), style.size());
        const std::string_view decl(style.data() + i, end - i);
        if (const std::size_t colon = decl.find(':'); colon != std::string_view::npos) {
          std::string_view value = trim(decl.substr(colon + 1));
          // The mark is cut off and gives no precedence: the later of two declarations wins either
          // way.
          if (const std::size_t bang = value.find("!important"); bang != std::string_view::npos) value = trim(value.substr(0, bang));
          props[base::ascii_lowered(trim(decl.substr(0, colon)))] = std::string(value);
        }
        i = end + 1;
      }
    }
    return props;
  }

  // An absent and an unreadable value both give the fallback.
  double len(const std::string* v, double percent_of, double fallback = 0.0) const {
    if (!v) return fallback;
    return length(*v, percent_of).value_or(fallback);
  }
  // The reference for percentages that belong to neither axis, such as a circle's radius or a
  // stroke width: 100 for a 100 by 100 viewport, about 354 for 300 by 400.
  double diagonal() const { return std::sqrt((vw_ * vw_ + vh_ * vh_) / 2.0); }

  // On entry `s` holds the inherited values. An absent property or "inherit" leaves its field as
  // it is, and so does a colour, paint or length that cannot be read.
  void apply(Style& s, const Prop& prop) const {
    const auto inherit = [](const std::string* v) { return !v || trim(*v) == "inherit"; };
    if (const std::string* v = prop("color"); !inherit(v))
      if (const auto c = color(*v)) s.current_color = *c;
    if (const std::string* v = prop("fill"); !inherit(v))
      if (auto p = paint_spec(*v)) s.fill = std::move(p);
    if (const std::string* v = prop("stroke"); !inherit(v))
      if (auto p = paint_spec(*v)) s.stroke = std::move(p);
    if (const std::string* v = prop("fill-opacity"); !inherit(v)) s.fill_opacity = opacity_value(*v, s.fill_opacity);
    if (const std::string* v = prop("stroke-opacity"); !inherit(v)) s.stroke_opacity = opacity_value(*v, s.stroke_opacity);
    if (const std::string* v = prop("stroke-width"); !inherit(v))
      if (const auto w = length(*v, diagonal()); w && *w >= 0.0) s.stroke_width = *w;
    if (const std::string* v = prop("stroke-miterlimit"); !inherit(v))
      if (const auto m = plain_number(*v); m && *m >= 1.0) s.miterlimit = *m;
    if (const std::string* v = prop("stroke-linecap"); !inherit(v)) {
      const std::string_view t = trim(*v);
      if (t == "butt") s.cap = LineCap::butt;
      if (t == "round") s.cap = LineCap::round;
      if (t == "square") s.cap = LineCap::square;
    }
    if (const std::string* v = prop("stroke-linejoin"); !inherit(v)) {
      const std::string_view t = trim(*v);
      if (t == "miter") s.join = LineJoin::miter;
      if (t == "miter-clip") s.join = LineJoin::miter_clip;
      if (t == "round") s.join = LineJoin::round;
      if (t == "bevel" || t == "arcs") s.join = t == "bevel" ? LineJoin::bevel : LineJoin::miter;
    }
    if (const std::string* v = prop("stroke-dasharray"); !inherit(v)) {
      std::vector<double> dashes;
      bool fine = trim(*v) != "none";
      std::size_t i = 0;
      const std::string& text = *v;
      while (fine) {
        while (i < text.size() && (is_space(text[i]) || text[i] == ',')) ++i;
        // The skipping above leaves `i` on a character that is no separator, so each round takes
        // at least one character and the loop ends.
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !is_space(text[j]) && text[j] != ',') ++j;
        const auto d = length(std::string_view(text).substr(i, j - i), diagonal());
        if (!d || *d < 0.0) fine = false;
        else dashes.push_back(*d);
        i = j;
      }
      double sum = 0.0;
      for (double d : dashes) sum += d;
      // A single unreadable or negative entry, or a list that adds up to 0, gives a solid line and
      // does not fall back to the inherited dashes.
      if (fine && !dashes.empty() && sum > 0.0) {
        if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        s.dasharray = std::move(dashes);
      } else {
        s.dasharray.reset();
      }
    }
    if (const std::string* v = prop("visibility"); !inherit(v)) s.visible = trim(*v) == "visible";
    if (const std::string* v = prop("font-family"); !inherit(v)) s.font_family = first_family(*v);
    // `s.font_size` is still the parent's when the percentage is worked out: "150%" under 16 gives
    // 24.
    if (const std::string* v = prop("font-size"); !inherit(v))
      if (const auto size = length(*v, s.font_size); size && *size > 0.0) s.font_size = *size;
    if (const std::string* v = prop("font-weight"); !inherit(v)) {
      const std::string_view t = trim(*v);
      const auto n = plain_number(t);
      // There are just two weights, and numbers from 600 up count as bold. Any other value, such
      // as "normal", switches an inherited bold off.
      s.bold = t == "bold" || t == "bolder" || (n && *n >= 600);
    }
    if (const std::string* v = prop("font-style"); !inherit(v)) s.italic = trim(*v) == "italic" || trim(*v) == "oblique";
    if (const std::string* v = prop("text-anchor"); !inherit(v)) {
      const std::string_view t = trim(*v);
      s.anchor = t == "middle" ? Style::Anchor::middle : t == "end" ? Style::Anchor::end : Style::Anchor::start;
    }
  }

  /// The glyph outlines of a text element's characters on one line from its x and y, in the face
  /// its font properties name (the font database's choice when none has them); false once the
  /// segment budget ran out.
  bool text_outlines(xmlNode* node, const Style& style, const Prop& prop, geom::BezPath& out) {
    // The content includes the text of nested elements such as "tspan", so the whole element
    // becomes one run in one style.
    xmlChar* content = xmlNodeGetContent(node);
    const std::string text = collapsed(sv(content));
    xmlFree(content);
    if (text.empty()) return true;
    // x and y may be lists; the first number of each places the run.
    const std::vector<double> xs = prop("x") ? number_list(*prop("x")) : std::vector<double>{};
    const std::vector<double> ys = prop("y") ? number_list(*prop("y")) : std::vector<double>{};
    const std::string face_style = style.bold ? (style.italic ? "Bold Italic" : "Bold") : (style.italic ? "Italic" : "Regular");
    const fonts::SharedFace face = fonts::FontDb::global().face(style.font_family, face_style);
    // Without a usable face the text draws nothing, but the walk goes on.
    if (!face || !face->shaper()) return true;
    std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(), hb_buffer_destroy);
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(face->shaper(), buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
    int x_scale = 0, y_scale = 0;
    hb_font_get_scale(face->shaper(), &x_scale, &y_scale);
    // The scale is a divisor just below.
    if (x_scale == 0) return true;
    // Shaped positions are in the shaper's scale, outlines in font units (y down).
    const double k_pos = style.font_size / std::fabs(double(x_scale));
    const double k_outline = style.font_size / face->units_per_em();
    double width = 0.0;
    // The anchor needs the full width before the first glyph can be placed, hence a pass of its
    // own. With x = 100 and a width of 40, "middle" starts the pen at 80.
    for (unsigned g = 0; g < count; ++g) width += pos[g].x_advance * k_pos;
    double pen = xs.empty() ? 0.0 : xs.front();
    if (style.anchor == Style::Anchor::middle) pen -= width / 2.0;
    if (style.anchor == Style::Anchor::end) pen -= width;
    const double baseline = ys.empty() ? 0.0 : ys.front();
    for (unsigned g = 0; g < count; ++g) {
      // After shaping, HarfBuzz's `codepoint` field holds a glyph index, no longer a character.
      const geom::BezPath outline = fonts::font_outline(*face, info[g].codepoint);
      if (!take_segments(outline.size())) return false;
      // HarfBuzz offsets point up while y here points down, so the vertical one is subtracted.
      const geom::Affine place{k_outline, 0, 0, k_outline, pen + pos[g].x_offset * k_pos, baseline - pos[g].y_offset * k_pos};
      out.extend(outline.transformed(place));
      pen += pos[g].x_advance * k_pos;
    }
    return true;
  }

  /// The paint a fill or stroke value names; none for "none" and references to nothing usable.
  std::optional<Paint> resolve(const PaintSpec& spec, double& opacity, const Style& s) const {
    // `opacity` goes in as the style's value and is multiplied by the alpha of the colour chosen.
    // Patterns and gradients leave it alone.
    switch (spec.kind) {
      case PaintSpec::Kind::none: return std::nullopt;
      case PaintSpec::Kind::color: opacity *= spec.alpha; return Paint{Paint::Kind::color, spec.rgb};
      // The current colour is that of the element being drawn, so a child with its own "color"
      // repaints an inherited "currentColor" fill.
      case PaintSpec::Kind::current: opacity *= s.current_color.second; return Paint{Paint::Kind::color, s.current_color.first};
      case PaintSpec::Kind::url: break;
    }
    const auto target = ids_.find(spec.id);
    // The fallback serves only an id that is not found. An element of another kind under that id
    // gives no paint.
    if (target == ids_.end()) {
      if (!spec.fallback) return std::nullopt;
      opacity *= spec.fallback->second;
      return Paint{Paint::Kind::color, spec.fallback->first};
    }
    const std::string_view kind = sv(target->second->name);
    if (kind == "pattern") return Paint{Paint::Kind::pattern};
    if (kind != "linearGradient" && kind != "radialGradient") return std::nullopt;
    Paint p{kind == "linearGradient" ? Paint::Kind::linear_gradient : Paint::Kind::radial_gradient};
    // The stops are the first gradient's along the href chain that has any.
    xmlNode* g = target->second;
    // Hop 0 is the gradient itself, so up to eight references are followed. The limit also ends a
    // chain that leads back to itself.
    for (int hop = 0; g && hop <= k_max_gradient_hops; ++hop) {
      for (xmlNode* c = g->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || sv(c->name) != "stop") continue;
        // Every stop is counted, but only the first one sets the colour.
        if (p.stops++ > 0) continue;
        // An absent or unreadable stop colour is black.
        const auto props = properties(c);
        const auto sc = props.find("stop-color");
        if (sc == props.end()) continue;
        if (base::ascii_lowered(trim(sc->second)) == "currentcolor") p.color = s.current_color.first;
        else if (const auto col = color(sc->second)) p.color = col->first;
      }
      if (p.stops > 0) break;
      const auto next = ids_.find(href(g));
      g = next == ids_.end() ? nullptr : next->second;
    }
    return p;
  }

  std::optional<Fill> fill_of(const Style& s) const {
    if (!s.fill) return std::nullopt;
    // With a "fill-opacity" of 0.5 and a colour of alpha 0.5, resolve() brings this down to 0.25.
    double opacity = s.fill_opacity;
    const auto paint = resolve(*s.fill, opacity, s);
    if (!paint) return std::nullopt;
    return Fill{*paint, opacity};
  }

  std::optional<Stroke> stroke_of(const Style& s) const {
    // Written as a negation so that a NaN width is turned away along with 0.
    if (!s.stroke || !(s.stroke_width > 0.0)) return std::nullopt;
    double opacity = s.stroke_opacity;
    const auto paint = resolve(*s.stroke, opacity, s);
    if (!paint) return std::nullopt;
    return Stroke{*paint, opacity, s.stroke_width, s.dasharray, s.miterlimit, s.cap, s.join};
  }

  bool take_segments(std::size_t n) {
    // The comparison comes before the subtraction because the count is unsigned; a refused request
    // leaves it unchanged.
    if (n > segments_left_) return false;
    segments_left_ -= n;
    return true;
  }

  bool shape(std::string_view name, const Prop& prop, geom::BezPath& out) {
    // Percentages follow the axis: horizontal lengths refer to the viewport's width, vertical ones
    // to its height.
    const auto x = [&](const char* k) { return len(prop(k), vw_); };
    const auto y = [&](const char* k) { return len(prop(k), vh_); };
    if (name == "path") {
      const std::string* d = prop("d");
      if (!d) return true;
      // Path data draws on the same segment budget as the other shapes, passed by reference.
      return parse_path_data(*d, out, segments_left_);
    }
    if (name == "rect") {
      const double x0 = x("x"), y0 = y("y"), w = x("width"), h = y("height");
      if (!(w > 0.0) || !(h > 0.0)) return true;
      if (!take_segments(9)) return false;
      // -1 marks a radius that was not given. It then takes the other's value, and if both are
      // missing the clamp makes them 0, which gives square corners.
      double rx = prop("rx") ? x("rx") : -1.0, ry = prop("ry") ? y("ry") : -1.0;
      if (rx < 0.0) rx = ry;
      if (ry < 0.0) ry = rx;
      // A radius reaches at most half the side: 80 on a width of 100 becomes 50.
      rx = std::clamp(rx, 0.0, w / 2.0);
      ry = std::clamp(ry, 0.0, h / 2.0);
      if (rx <= 0.0 || ry <= 0.0) {
        out.move_to({x0, y0});
        out.line_to({x0 + w, y0});
        out.line_to({x0 + w, y0 + h});
        out.line_to({x0, y0 + h});
        out.close_path();
        return true;
      }
      // The rectangle was charged above, so the corners run on a local allowance: four quarter
      // turns of one cubic each. That is why the results of arc_to() can be dropped.
      std::size_t arcs = 4;
      out.move_to({x0 + rx, y0});
      out.line_to({x0 + w - rx, y0});
      (void)arc_to(out, {x0 + w - rx, y0}, rx, ry, 0, false, true, {x0 + w, y0 + ry}, arcs);
      out.line_to({x0 + w, y0 + h - ry});
      (void)arc_to(out, {x0 + w, y0 + h - ry}, rx, ry, 0, false, true, {x0 + w - rx, y0 + h}, arcs);
      out.line_to({x0 + rx, y0 + h});
      (void)arc_to(out, {x0 + rx, y0 + h}, rx, ry, 0, false, true, {x0, y0 + h - ry}, arcs);
      out.line_to({x0, y0 + ry});
      (void)arc_to(out, {x0, y0 + ry}, rx, ry, 0, false, true, {x0 + rx, y0}, arcs);
      out.close_path();
      return true;
    }
    if (name == "circle" || name == "ellipse") {
      const double cx = x("cx"), cy = y("cy");
      const double rx = name == "circle" ? len(prop("r"), diagonal()) : x("rx");
      const double ry = name == "circle" ? rx : y("ry");
      if (!(rx > 0.0) || !(ry > 0.0)) return true;
      if (!take_segments(5)) return false;
      std::size_t arcs = 4;
      out.move_to({cx + rx, cy});
      (void)arc_to(out, {cx + rx, cy}, rx, ry, 0, false, true, {cx, cy + ry}, arcs);
      (void)arc_to(out, {cx, cy + ry}, rx, ry, 0, false, true, {cx - rx, cy}, arcs);
      (void)arc_to(out, {cx - rx, cy}, rx, ry, 0, false, true, {cx, cy - ry}, arcs);
      (void)arc_to(out, {cx, cy - ry}, rx, ry, 0, false, true, {cx + rx, cy}, arcs);
      out.close_path();
      return true;
    }
    if (name == "line") {
      if (!take_segments(2)) return false;
      out.move_to({x("x1"), y("y1")});
      out.line_to({x("x2"), y("y2")});
      return true;
    }
    if (name == "polyline" || name == "polygon") {
      const std::string* points = prop("points");
      if (!points) return true;
      const std::vector<double> v = number_list(*points);
      // Fewer than two full points draw nothing.
      if (v.size() < 4) return true;
      if (!take_segments(v.size() / 2 + 1)) return false;
      out.move_to({v[0], v[1]});
      // A last coordinate without a partner is dropped: "0,0 10,0 10" is a line between two
      // points.
      for (std::size_t k = 2; k + 1 < v.size(); k += 2) out.line_to({v[k], v[k + 1]});
      if (name == "polygon") out.close_path();
      return true;
    }
    // Names without a case here, such as "defs" or the gradients, draw nothing and do not stop the
    // walk. Their content appears only through references.
    return true;
  }

  // Held by reference, so the limits must outlive the walker.
  const ShapeLimits& limits_;
  double vw_;
  double vh_;
  std::size_t visited_ = 0;
  std::size_t segments_left_ = 0;
  std::unordered_map<std::string, xmlNode*> ids_;
  std::vector<xmlNode*> using_;
};

}  // namespace

// Passing a limit gives no tree at all, not a partial one, the same as for data that is refused or
// does not parse.
std::optional<Tree> shape_tree(std::span<const std::uint8_t> data, const ShapeLimits& limits) {
  const auto svg = svg_data(data);
  // The preflight runs on the bytes before libxml2 gets to see them.
  if (!svg || !svg_preflight(svg->bytes())) return std::nullopt;
  const auto bytes = svg->bytes();
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return std::nullopt;
  // Frees the document on each return below. It is declared before the walker, whose node pointers
  // lead into it, and so is destroyed after it.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> guard(doc, xmlFreeDoc);
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root || sv(root->name) != "svg" || !root->ns || sv(root->ns->href) != k_svg_ns) return std::nullopt;

  // Unlike Walker::attr(), this tells an absent attribute from an empty one, so the defaults below
  // apply only to the first.
  const auto root_attr = [&](const char* name) -> std::optional<std::string> {
    for (xmlAttr* a = root->properties; a; a = a->next)
      if (!a->ns && sv(a->name) == name) {
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
        std::string out(sv(v));
        xmlFree(v);
        return out;
      }
    return std::nullopt;
  };
  std::vector<double> view_box;
  if (const auto vb = root_attr("viewBox")) view_box = number_list(*vb);
  // A viewBox without exactly four numbers or with a side that is not positive counts as absent,
  // which also keeps the divisions below away from 0.
  const bool has_view_box = view_box.size() == 4 && view_box[2] > 0.0 && view_box[3] > 0.0;
  const auto size = [&](const char* name, double from_view_box) {
    const auto v = root_attr(name);
    const auto l = v ? length(*v, from_view_box) : std::nullopt;
    // An absent, unreadable or non-positive size falls back to the viewBox, or to 100 without one.
    // Percentages refer to the same value: "50%" with a viewBox 200 wide gives 100.
    return l && *l > 0.0 ? *l : (has_view_box ? from_view_box : 100.0);
  };
  Tree tree;
  tree.width = size("width", has_view_box ? view_box[2] : 100.0);
  tree.height = size("height", has_view_box ? view_box[3] : 100.0);
  geom::Affine xf;
  if (has_view_box) {
    const std::string aspect = root_attr("preserveAspectRatio").value_or("xMidYMid");
    double sx = tree.width / view_box[2], sy = tree.height / view_box[3];
    double tx = 0.0, ty = 0.0;
    if (trim(aspect) != "none") {
      const bool slice = aspect.find("slice") != std::string::npos;
      // Fitting takes the smaller scale, "slice" the larger. A 50 by 50 viewBox in 200 by 100 has
      // scales of 4 and 2: fitted it is 100 wide and centred by tx = 50, sliced it is 200 high and
      // centred by ty = -50.
      const double s = slice ? std::fmax(sx, sy) : std::fmin(sx, sy);
      const double free_x = tree.width - view_box[2] * s, free_y = tree.height - view_box[3] * s;
      tx = aspect.find("xMid") != std::string::npos ? free_x / 2 : aspect.find("xMax") != std::string::npos ? free_x : 0.0;
      ty = aspect.find("YMid") != std::string::npos ? free_y / 2 : aspect.find("YMax") != std::string::npos ? free_y : 0.0;
      sx = sy = s;
    }
    // The viewBox's own corner is scaled and subtracted, so that it lands on (tx, ty).
    xf = geom::Affine{sx, 0, 0, sy, tx - view_box[0] * sx, ty - view_box[1] * sy};
  }
  // Percentages inside the document refer to the viewBox when there is one, since lengths are in
  // its units; `xf` scales them afterwards.
  Walker walker(limits, has_view_box ? view_box[2] : tree.width, has_view_box ? view_box[3] : tree.height);
  walker.index(root);
  // The outer element's own presentation applies to what it holds; its x, y and viewBox were
  // used above.
  Group holder;
  Style style;
  // Depth 0 tells element() that this is the outer "svg", whose x and y must not move the content.
  if (!walker.element(root, style, xf, holder, 0)) return std::nullopt;
  // The holder is empty when the outer element has "display: none". The tree then keeps its size
  // and a root without content from this walk.
  if (!holder.children.empty()) {
    if (auto* g = std::get_if<Group>(&holder.children.front().kind)) tree.root = std::move(*g);
  }
  return tree;
}

}  // namespace vt::images::svg
