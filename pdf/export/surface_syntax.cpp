// Numbers, paths and strings as content streams take them. Every number goes through
// `append_number`'s rounding, and rectangles are told by the numbers as written, so that what a
// reader takes back is what the surface meant.

#include <array>
#include <charconv>
#include <cmath>
#include <span>

#include "base/utf8.h"
#include "pdf/export/surface_internal.h"

namespace vt::pdf::surface {

namespace detail {

void append_affine(std::string& out, const geom::Affine& m) {
  for (double v : m.as_coeffs()) {
    append_number(out, v);
    out += ' ';
  }
  out += "cm\n";
}

double as_written(double value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = std::round(value * 1e4) / 1e4;
  return rounded == 0 ? 0 : rounded;  // no "-0"
}

/// The `re` operands of the subpath at `i` when it is one, as written: a move and three lines
/// going across, down and back, closed (`re` is defined as exactly that), or, when only filled or
/// clipped, with a fourth line back to the start, which encloses the same area. `length` is the
/// number of elements it spans.
static std::optional<std::array<double, 4>> rectangle_at(std::span<const geom::PathEl> els, std::size_t i,
                                                         bool area_only, std::size_t& length) {
  using K = geom::PathElKind;
  if (i + 4 >= els.size() || els[i + 1].kind != K::line_to || els[i + 2].kind != K::line_to ||
      els[i + 3].kind != K::line_to)
    return std::nullopt;
  auto x = [&](std::size_t k) { return as_written(els[k].p[0].x); };
  auto y = [&](std::size_t k) { return as_written(els[k].p[0].y); };
  if (els[i + 4].kind == K::close_path) {
    length = 5;
  } else if (area_only && i + 5 < els.size() && els[i + 4].kind == K::line_to &&
             els[i + 5].kind == K::close_path && x(i + 4) == x(i) && y(i + 4) == y(i)) {
    length = 6;
  } else {
    return std::nullopt;
  }
  if (y(i + 1) != y(i) || x(i + 2) != x(i + 1) || y(i + 3) != y(i + 2) || x(i + 3) != x(i))
    return std::nullopt;
  return std::array{x(i), y(i), x(i + 1) - x(i), y(i + 2) - y(i)};
}

void append_path(std::string& out, const geom::BezPath& path, bool area_only) {
  auto point = [&](geom::Point p) {
    append_number(out, p.x);
    out += ' ';
    append_number(out, p.y);
    out += ' ';
  };
  geom::Point current{}, start{};
  const std::span<const geom::PathEl> els = path.elements();
  for (std::size_t i = 0; i < els.size(); ++i) {
    const auto& el = els[i];
    switch (el.kind) {
      case geom::PathElKind::move_to: {
        std::size_t length = 0;
        if (const auto r = rectangle_at(els, i, area_only, length)) {
          for (double v : *r) {
            append_number(out, v);
            out += ' ';
          }
          out += "re\n";
          current = start = el.p[0];
          i += length - 1;
          break;
        }
        point(el.p[0]);
        out += "m\n";
        current = start = el.p[0];
        break;
      }
      case geom::PathElKind::line_to:
        point(el.p[0]);
        out += "l\n";
        current = el.p[0];
        break;
      case geom::PathElKind::quad_to: {
        // PDF has cubics only: raise the degree.
        const geom::Point c = el.p[0], p = el.p[1];
        point({current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y)});
        point({p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)});
        point(p);
        out += "c\n";
        current = p;
        break;
      }
      case geom::PathElKind::curve_to:
        point(el.p[0]);
        point(el.p[1]);
        point(el.p[2]);
        out += "c\n";
        current = el.p[2];
        break;
      case geom::PathElKind::close_path:
        out += "h\n";
        current = start;
        break;
    }
  }
}

std::string_view space_name(DeviceColor::Space s) {
  static constexpr std::string_view names[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
  return names[std::size_t(s)];
}

int components(DeviceColor::Space s) {
  return s == DeviceColor::Space::gray ? 1 : s == DeviceColor::Space::rgb ? 3 : 4;
}

double clamp01(double v) {
  return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 1.0;
}

std::string pdf_name(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : text) {
    const bool delimiter = std::string_view("()<>[]{}/%#").find(char(c)) != std::string_view::npos;
    if (c > 0x20 && c < 0x7f && !delimiter) {
      out += char(c);
    } else {
      out += '#';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

/// Four upper-case hex digits of the low 16 bits.
static void append_hex4(std::string& out, std::uint32_t v) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += hex[(v >> 12) & 15];
  out += hex[(v >> 8) & 15];
  out += hex[(v >> 4) & 15];
  out += hex[v & 15];
}

/// A two-byte glyph code inside a literal string: half the bytes of hex, so half the work for
/// the compressor. Line ends are escaped too, as a reader turns a bare CR into LF.
void append_code(std::string& out, std::uint16_t code) {
  for (const char c : {char(code >> 8), char(code & 0xFF)}) {
    switch (c) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

void append_actual_text(std::string& out, std::string_view utf8) {
  out += "/Span <</ActualText <FEFF";
  for (std::size_t at_byte = 0; at_byte < utf8.size();) {
    const auto [c, len] = base::utf8::decode(utf8, at_byte);
    at_byte += len;
    if (c >= 0x10000) {
      append_hex4(out, 0xd800 + ((c - 0x10000) >> 10));
      append_hex4(out, 0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      append_hex4(out, c);
    }
  }
  out += ">>> BDC\n";
}

void append_numbers(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    append_number(out, values[i]);
  }
  out += ']';
}

std::string_view component_text(std::uint8_t v) {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> t;
    for (std::size_t i = 0; i < t.size(); ++i) append_number(t[i], double(i) / 255.0);
    return t;
  }();
  return texts[v];
}

}  // namespace detail

void append_number(std::string& out, double value) {
  const double rounded = detail::as_written(value);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 4);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  char* last = end;
  while (last > buf && last[-1] == '0') --last;
  if (last > buf && last[-1] == '.') --last;
  out.append(buf, last);
}

}  // namespace vt::pdf::surface
