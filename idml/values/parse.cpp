/*
 * Reads IDML text into numbers, geometry, tints, colours and dates, answering bad input with a
 * fallback instead of an error. `nums`, `parse_point` and `parse_affine` share one tokenizer that
 * keeps non-finite values, so that each can reject the whole list when it meets one. The other
 * functions work on a single value or cut a piece out of a text.
 */
#include "idml/values/parse.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/utf8.h"
#include "color/lab.h"
#include "doc/vars.h"

namespace vt::idml::values {

namespace {

// `nums` steps 1 and 2: every token that reads as a number, infinities and NaN included.
std::vector<double> numbers(std::string_view text) {
  std::vector<double> out;
  std::size_t i = 0, token = 0;
  // Ends the token that began at `token`. Consecutive white space leaves empty tokens, which are
  // skipped, and so are unreadable ones: "1  x 2" gives 1 and 2.
  const auto take = [&](std::size_t end) {
    if (end > token)
      if (const auto v = xml::read_number(text.substr(token, end - token))) out.push_back(*v);
  };
  while (i < text.size()) {
    const auto d = base::utf8::decode(text, i);
    // Ill-formed bytes count as part of a token, never as a separator.
    const bool ill_formed = d.code_point == 0xFFFD;
    if (!ill_formed && xml::is_white_space(d.code_point)) {
      take(i);
      token = i + d.length;
    }
    i += d.length;
  }
  // The last token has no white space after it to end it.
  take(text.size());
  return out;
}

// True for an empty list, so callers that need values also check the size.
bool all_finite(const std::vector<double>& v) {
  for (const double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

std::vector<double> nums(std::string_view text) {
  std::vector<double> v = numbers(text);
  // 3.
  if (!all_finite(v)) v.clear();
  return v;
}

std::optional<geom::Point> parse_point(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::vector<double> v = numbers(*text);
  // Numbers after the second are ignored but must still be finite: "1 2 3" gives (1, 2), "1 2 inf"
  // gives none.
  if (!all_finite(v) || v.size() < 2) return std::nullopt;
  return geom::Point{v[0], v[1]};
}

geom::Affine parse_affine(std::optional<std::string_view> text) {
  if (!text) return geom::Affine::identity();
  const std::vector<double> v = numbers(*text);
  // The count is taken after unreadable tokens are dropped, so "1 0 0 1 x 20 30" still makes six.
  if (!all_finite(v) || v.size() != 6) return geom::Affine::identity();
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

double span(const xml::El& element, std::string_view property) {
  const auto value = element.prop(property);
  if (!value) return 1.0;
  return xml::read_number(xml::trim(*value)).value_or(1.0);
}

std::optional<float> tint(std::optional<double> percent) {
  if (!percent) return std::nullopt;
  const double v = *percent;
  // NaN needs its own test: it fails `v < 0`, and `std::min` would return it unchanged. Otherwise
  // 25 gives 0.25 and 150 gives 1.
  if (std::isnan(v) || v < 0) return 1.0f;
  return static_cast<float>(std::min(v / 100.0, 1.0));
}

std::optional<double> finite(std::optional<double> value) {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

color::Color lab_to_color(float l, float a, float b) {
  const color::Float3 srgb = color::xyz_to_srgb(color::lab_to_xyz(color::Lab{l, a, b}));
  return color::Color::rgb(srgb[0], srgb[1], srgb[2]);
}

std::optional<std::int64_t> xmp_date(std::string_view packet, std::string_view key) {
  std::string_view value;
  // 1.
  std::string open;
  open.reserve(key.size() + 2);
  open += '<';
  open += key;
  open += '>';
  if (const std::size_t at = packet.find(open); at != std::string_view::npos) {
    const std::size_t from = at + open.size();
    const std::size_t end = packet.find('<', from);
    // Once the element form is found the attribute form is not tried, even if the value has no
    // end.
    if (end == std::string_view::npos) return std::nullopt;
    value = packet.substr(from, end - from);
  } else {
    // 2.
    std::string attribute(key);
    attribute += "=\"";
    const std::size_t a = packet.find(attribute);
    // 3.
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t from = a + attribute.size();
    const std::size_t end = packet.find('"', from);
    if (end == std::string_view::npos) return std::nullopt;
    value = packet.substr(from, end - from);
  }
  // 4.
  return doc::vars::parse_iso_date(value);
}

// The views point into `text`, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Trailing white space brings `at` to the end with nothing left, and no empty word is added.
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace vt::idml::values
