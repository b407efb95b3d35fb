/*
 * Packet bytes become sanitized UTF-8 text, from which values are cut by substring search and then
 * parsed. Document::read_xmp drives this: dates() replaces the document's date list, then
 * colorants() feeds black_name(), whose match may rename the tints of the black swatch. It works
 * on the document's colours and tints, so both must be filled before it runs. The two calendar
 * conversions are inverses built on years that start in March; date_of and day_of_year rely on
 * them.
 */
#include "indd/xmp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::indd::model {

namespace xmp {

namespace {

// Resumes after each hit and writes to a new string, so inserted text is not scanned again. `from`
// must not be empty, or find would hit the same place for ever.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit = s.find(from); hit != std::string::npos; hit = s.find(from, at)) {
    out.append(s, at, hit - at);
    out.append(to);
    at = hit + from.size();
  }
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

using base::ascii_digit;

// Indexes without a length check; date_of makes sure of 16 characters before calling.
std::optional<std::int64_t> four_digits(std::string_view v) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!ascii_digit(v[i])) return std::nullopt;
    n = n * 10 + (v[i] - '0');
  }
  return n;
}

/// One date value (the text after the name's `="` or `>`, up to its closing character).
std::optional<XmpDate> date_of(std::string_view v) {
  // 2.
  if (v.size() < 16) return std::nullopt;
  const auto year = four_digits(v);
  if (!year || v[4] != '-' || v[7] != '-' || v[10] != 'T') return std::nullopt;
  const auto month = parse(v, 5), day = parse(v, 8), hour = parse(v, 11), minute = parse(v, 14);
  if (!month || !day || !hour || !minute) return std::nullopt;
  // 3.
  if (v.size() <= 16) return std::nullopt;
  int seconds = 0;
  std::size_t zone = 16;
  if (v[16] == ':') {
    const auto s = parse(v, 17);
    if (!s) return std::nullopt;
    seconds = *s;
    zone = 19;
    // Fraction digits are skipped to reach the zone and dropped from the result: "45.75" counts as
    // 45 seconds.
    if (zone < v.size() && v[zone] == '.') {
      ++zone;
      while (zone < v.size() && ascii_digit(v[zone])) ++zone;
      if (zone == v.size()) return std::nullopt;
    }
  }
  // 4.
  if (zone >= v.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (v[zone] == 'Z') {
    offset = 0;
  } else if (v[zone] == '+' || v[zone] == '-') {
    // Hours follow the sign and minutes start four places after it, past a separator. A value
    // ending in "+02" or "+0200" is rejected, as parse finds no two digits there.
    const auto h = parse(v, zone + 1), m = parse(v, zone + 4);
    if (!h || !m) return std::nullopt;
    // "-05:30" gives -(18000 + 1800) = -19800 seconds.
    offset = (v[zone] == '-' ? -1 : 1) * (std::int64_t{*h} * 3600 + std::int64_t{*m} * 60);
  } else {
    return std::nullopt;
  }
  // 5.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59) return std::nullopt;
  // 6.
  const std::int64_t utc = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 +
                           std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 + seconds - offset;
  // Local time minus offset is UTC: 2024-03-01T00:30:00+01:00 is day 19783, so 1709251200 + 1800 -
  // 3600 = 1709249400, still 29 February in UTC.
  return XmpDate{utc, offset};
}

std::optional<double> decimal(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill the whole trimmed text, so "12%" gives nothing instead of 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int> parse(std::string_view text, std::size_t at) {
  // Testing `at` against the size first keeps the unsigned subtraction from wrapping.
  if (at > text.size() || text.size() - at < 2 || !ascii_digit(text[at]) || !ascii_digit(text[at + 1])) return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::optional<std::string> property(std::string_view text, std::string_view name) {
  std::string value;
  // 1.
  std::string open;
  open.reserve(name.size() + 2);
  open.append("<").append(name).append(">");
  if (const std::size_t at = text.find(open); at != std::string_view::npos) {
    const std::size_t from = at + open.size();
    const std::size_t end = text.find('<', from);
    // An element that is opened but never followed by '<' ends the search; the attribute form is
    // not tried.
    if (end == std::string_view::npos) return std::nullopt;
    value = text.substr(from, end - from);
  } else {
    // 2.–3.
    std::string attr(name);
    attr.append("=\"");
    const std::size_t a = text.find(attr);
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t from = a + attr.size();
    const std::size_t end = text.find('"', from);
    if (end == std::string_view::npos) return std::nullopt;
    value = text.substr(from, end - from);
  }
  // 4.
  replace_all(value, "&lt;", "<");
  replace_all(value, "&gt;", ">");
  replace_all(value, "&quot;", "\"");
  replace_all(value, "&apos;", "'");
  // Must come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand earlier
  // would turn it into "<".
  replace_all(value, "&amp;", "&");
  return value;
}

std::vector<XmpDate> dates(std::span<const std::uint8_t> packet) {
  const std::string text = base::utf8::sanitize({reinterpret_cast<const char*>(packet.data()), packet.size()});
  std::vector<XmpDate> out;
  for (const std::string_view name : {"xmp:CreateDate", "xmp:MetadataDate", "xmp:ModifyDate", "stEvt:when"}) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      // 1.
      std::size_t from = at + name.size();
      char close = 0;
      if (text.compare(from, 2, "=\"") == 0) {
        from += 2;
        close = '"';
      } else if (text.compare(from, 1, ">") == 0) {
        // The name inside a closing tag matches here too; what follows it is usually whitespace,
        // which date_of rejects as too short.
        from += 1;
        close = '<';
      } else {
        continue;
      }
      if (text.size() - from < 4) continue;
      const std::size_t end = text.find(close, from);
      // With no closing character the value runs to the end of the text, which still works because
      // date_of ignores whatever follows the zone.
      const std::string_view value =
          std::string_view(text).substr(from, end == std::string::npos ? std::string::npos : end - from);
      if (auto d = date_of(value)) out.push_back(*d);
    }
  }
  return out;
}

std::vector<Colorant> colorants(std::span<const std::uint8_t> packet) {
  const std::string text = base::utf8::sanitize({reinterpret_cast<const char*>(packet.data()), packet.size()});
  std::vector<Colorant> out;
  // 1.
  constexpr std::string_view open = "<xmpTPg:Colorants";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return out;
  const std::size_t from = at + open.size();
  const std::size_t end = text.find("</xmpTPg:Colorants", from);
  const std::string_view list =
      std::string_view(text).substr(from, end == std::string::npos ? std::string::npos : end - from);
  // 2.
  constexpr std::string_view item = "<rdf:li";
  std::size_t piece = list.find(item);
  while (piece != std::string_view::npos) {
    const std::size_t next = list.find(item, piece + item.size());
    const std::string_view p = list.substr(piece, next == std::string_view::npos ? std::string_view::npos : next - piece);
    // Advance before the checks below, since their `continue` would otherwise repeat the same
    // piece endlessly.
    piece = next;
    // 3.
    auto name = property(p, "xmpG:swatchName");
    auto mode = property(p, "xmpG:mode");
    if (!name || !mode) continue;
    Colorant c{std::move(*name), std::move(*mode), property(p, "xmpG:type").value_or(""), {}, false};
    std::vector<std::string_view> channels;
    // The channel order matters: black_name compares values by position. Another mode leaves the
    // values empty.
    if (c.mode == "RGB")
      channels = {"red", "green", "blue"};
    else if (c.mode == "LAB")
      channels = {"L", "A", "B"};
    else if (c.mode == "CMYK")
      channels = {"cyan", "magenta", "yellow", "black"};
    for (const std::string_view ch : channels) {
      const auto v = property(p, "xmpG:" + std::string(ch));
      // A missing or unreadable channel shortens the list, and black_name compares counts before
      // values.
      if (!v) continue;
      if (const auto d = decimal(*v)) c.values.push_back(*d);
    }
    // Presence alone decides, so a tint of 100 counts as well.
    c.tint = property(p, "xmpG:tint").has_value();
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::string> black_name(const std::vector<Colorant>& list, std::string_view mode,
                                      std::span<const double> values, const std::vector<std::string>& excluded) {
  const Colorant* found = nullptr;
  for (const Colorant& c : list) {
    // The equal count also guards the indexing in the loop below.
    if (c.tint || !base::ascii_iequal(c.kind, "process") || c.mode != mode || c.values.size() != values.size()) continue;
    bool near = true;
    for (std::size_t i = 0; i < values.size() && near; ++i) near = std::fabs(c.values[i] - values[i]) < 0.001;
    if (!near || std::ranges::find(excluded, c.name) != excluded.end()) continue;
    // A second match makes the choice ambiguous, even if both carry the same name.
    if (found != nullptr) return std::nullopt;
    found = &c;
  }
  if (found == nullptr) return std::nullopt;
  return found->name;
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February belong to the year before, which puts the leap day at the very end of a
  // year.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: year -1 falls in era -1, keeping yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: April 31, May 61. The
  // arithmetic is unsigned, so the day must be at least 1.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

std::tuple<std::int64_t, unsigned, unsigned> civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Removes leap days before dividing. The last term matters on an era's final day: 146096 - 100 +
  // 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t day_of_year(std::int64_t seconds) {
  // Rounds down before 1970: -1 and -86400 give day -1, -86401 gives -2. Adding 1 before negating
  // also avoids overflow at the lowest value.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-(seconds + 1)) / 86400) - 1;
  const auto [year, month, day] = civil_from_days(days);
  return days - days_from_civil(year, 1, 1);
}

}  // namespace xmp

namespace document {

void Document::read_xmp(std::span<const std::uint8_t> packet) {
  // 1.
  xmp_dates = xmp::dates(packet);
  // 2.
  const auto black = std::ranges::find_if(colors, [](const color::Color& c) { return c.reference() == "Color/Black"; });
  // Without a black swatch the dates are already stored and black_name keeps its earlier value.
  if (black == colors.end()) return;
  // 3.
  std::string mode = "CMYK";
  // These strings must match the modes colorants() tests for. HSB is sought among RGB colorants,
  // and other spaces stay with CMYK.
  switch (black->space()) {
    case color::Space::rgb:
    case color::Space::hsb: mode = "RGB"; break;
    case color::Space::lab: mode = "LAB"; break;
    case color::Space::cmyk:
    case color::Space::other: break;
  }
  const std::vector<double> values = black->idml_values();
  // A colorant named like another colour of the document cannot be taken for black.
  std::vector<std::string> excluded;
  for (const color::Color& c : colors)
    if (c.uid != black->uid) excluded.push_back(c.name);
  // 4.
  black_name = xmp::black_name(xmp::colorants(packet), mode, values, excluded);
  // 5.
  if (!black_name || black->override_code != 2) return;
  for (NamedTint& t : tints) {
    if (t.tint.base != black->uid) continue;
    // The reference is built from the new name, so the name is set first.
    t.name = color::Tint::named(t.tint.value, "[" + *black_name + "]");
    t.reference = color::Tint::reference_of(t.name);
    // Overwrites an entry already held for this tint, so lookups by uid do not return the old
    // reference.
    swatch_refs.insert_or_assign(t.tint.uid, t.reference);
  }
}

}  // namespace document

}  // namespace vt::indd::model
