/*
 * Turns model values into the text forms used in the package: numbers, matrices, uids, base64,
 * times, colour names, variable names and style paths. The functions keep no state between calls
 * and work from their arguments and constants. nums() and matrix() build on num(), so lists and
 * matrices share its number format, and a style path of one name is escaped like one of several
 * segments.
 */
#include "indd/idml/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "base/base64.h"
#include "indd/xmp.h"

namespace vt::indd::idml::format {

// Rewrites the shortest scientific digits in plain notation and keeps an exponent only for
// magnitudes below 1e-4. Not-a-number and infinity become "0", and negative zero keeps its sign.
std::string num(double v) {
  if (std::isnan(v) || std::isinf(v)) return "0";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip scientific form: d[.ddd]e±x.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_at))
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  std::string out = v < 0 ? "-" : "";
  const auto n = static_cast<int>(digits.size());
  // `exponent` is the power of ten of the first digit. 1500 has digits "15" and exponent 3, so two
  // zeros are appended; 1234.5 has "12345" and 3, so the point goes after four digits; 0.0001 has
  // "1" and -4, so three zeros follow "0.".
  if (exponent >= -4) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  const int magnitude = -exponent;
  out += "e-";
  // Pads to two exponent digits: 0.00001 gives "1e-05".
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

std::string nums(std::span<const double> values) {
  std::string out;
  for (const double v : values) {
    if (!out.empty()) out += ' ';
    out += num(v);
  }
  return out;
}

std::string matrix(double a, double b, double c, double d, double tx, double ty) {
  const double values[] = {a, b, c, d, tx, ty};
  return nums(values);
}

// Lowercase hex without padding: 255 gives "uff", and no uid gives "n".
std::string uref(std::optional<std::uint32_t> uid) { return uid ? fmt::format("u{:x}", *uid) : std::string("n"); }

std::string base64_lines(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t line = 76;
  const std::string flat = base::base64::encode(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / line);
  // Breaks go between lines only: 100 characters give lines of 76 and 24 with no newline at the
  // end, and empty text stays empty.
  for (std::size_t at = 0; at < flat.size(); at += line) {
    if (at != 0) out += '\n';
    out.append(flat, at, line);
  }
  return out;
}

std::optional<std::string> link_time(std::int64_t ticks, std::span<const model::xmp::XmpDate> offsets) {
  // Dividing first keeps the seconds within about ±9.2e11, far from overflow.
  const std::int64_t utc = ticks / k_ticks_per_second - k_seconds_1601_to_1970;
  std::int64_t offset = 0;
  if (!offsets.empty()) {
    const std::int64_t day = model::xmp::day_of_year(utc);
    const model::xmp::XmpDate* best = nullptr;
    std::int64_t best_distance = 0;
    for (const model::xmp::XmpDate& d : offsets) {
      const std::int64_t distance = std::abs(model::xmp::day_of_year(d.utc) - day);
      // Nearest by day of the year, whatever the year; at equal distance the later date wins.
      // Without offsets the result stays in UTC.
      if (best == nullptr || distance < best_distance || (distance == best_distance && d.utc > best->utc)) {
        best = &d;
        best_distance = distance;
      }
    }
    offset = best->offset;
  }
  std::int64_t local = 0;
  if (__builtin_add_overflow(utc, offset, &local)) return std::nullopt;
  constexpr std::int64_t first = -62'167'219'200;  // 0000-01-01T00:00:00
  constexpr std::int64_t end = 253'402'300'800;    // 10000-01-01T00:00:00
  if (local < first || local >= end) return std::nullopt;
  // Rounds towards negative infinity, where plain division would round towards zero: local -1
  // gives day -1 and second 86399, so the time of day is not negative before 1970.
  const std::int64_t days = local >= 0 ? local / 86400 : -((-(local + 1)) / 86400) - 1;
  const std::int64_t second_of_day = local - days * 86400;
  const auto [year, month, day] = model::xmp::civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, second_of_day / 3600,
                     second_of_day / 60 % 60, second_of_day % 60);
}

const std::array<UiColor, 29> k_ui_colors = {{
    {"LightBlue", {0.31, 0.6, 1.0}},  {"Red", {1.0, 0.0, 0.0}},          {"Green", {0.31, 1.0, 0.31}},
    {"Blue", {0.0, 0.0, 1.0}},        {"Yellow", {1.0, 1.0, 0.31}},      {"Magenta", {1.0, 0.31, 1.0}},
    {"Cyan", {0.0, 1.0, 1.0}},        {"Gray", {0.5, 0.5, 0.5}},         {"Black", {0.0, 0.0, 0.0}},
    {"BrickRed", {0.6, 0.0, 0.0}},    {"Gold", {1.0, 0.6, 0.0}},         {"Orange", {1.0, 0.4, 0.0}},
    {"DarkGreen", {0.0, 0.33, 0.0}},  {"Lavender", {0.6, 0.6, 1.0}},     {"Charcoal", {0.67, 0.64, 0.71}},
    {"Violet", {0.6, 0.2, 1.0}},      {"White", {1.0, 1.0, 1.0}},        {"Pink", {1.0, 0.6, 0.8}},
    {"GridGreen", {0.61, 0.87, 0.61}}, {"DarkBlue", {0.0, 0.0, 0.53}},   {"GrassGreen", {0.6, 0.8, 0.0}},
    {"Lipstick", {0.81, 0.51, 0.71}}, {"GridOrange", {1.0, 0.71, 0.42}}, {"Fiesta", {0.97, 0.35, 0.42}},
    {"Teal", {0.0, 0.6, 0.6}},        {"LightGray", {0.73, 0.73, 0.73}}, {"GridBlue", {0.48, 0.73, 0.85}},
    {"Peach", {1.0, 0.6, 0.6}},       {"Burgundy", {0.6, 0.0, 0.2}},
}};

std::optional<std::string_view> xml_tag_color(Rgb rgb) {
  const auto near = [](double a, double b) { return std::fabs(a - b) < k_ui_color_tolerance; };
  // The first match in table order is returned, and all three components must lie within the
  // tolerance.
  for (const UiColor& c : k_ui_colors)
    if (near(rgb.red, c.rgb.red) && near(rgb.green, c.rgb.green) && near(rgb.blue, c.rgb.blue)) return c.name;
  return std::nullopt;
}

std::string variable_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes below 0x20 never occur inside a UTF-8 sequence, so they are the control code points.
  for (const char c : text) {
    // Plain char may be signed, and then the bytes of multi-byte characters would be negative and
    // pass the test for below 0x20. A tab becomes "<?AID 0009?>".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20)
      out += fmt::format("<?AID {:04x}?>", byte);
    else
      out += c;
  }
  return out;
}

std::string style_path(std::span<const std::string_view> segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += ':';
    for (const char c : segments[i]) {
      // Colons inside a segment are escaped to tell them from the separators: "Group" and "a:b"
      // give "Group:a\:b".
      if (c == ':') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string style_path(std::string_view name) { return style_path(std::span(&name, 1)); }

std::string style_name(std::string_view name, bool built_in) {
  return built_in ? "$ID/" + std::string(name) : std::string(name);
}

}  // namespace vt::indd::idml::format
