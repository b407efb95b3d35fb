/*
 * Turns single attributes of text elements into the document's values, each function standing on
 * its own and holding no state between calls. Malformed input is handled in three ways: a mojikumi
 * row fails as a whole with an error, names that are not recognized fall back or are dropped, and
 * percentages give no value. The feature and condition readers collect a full list first and hand
 * it to the attributes in one step, so these stay untouched when nothing was found. The two
 * percentage functions are a pair and have to change together.
 */
#include "idml/import/text_helpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <string>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "doc/otf.h"
#include "idml/import/importer.h"

namespace vt::idml::import {

namespace {

IdmlError bad_row(std::string_view name) {
  return IdmlError::invalid_document(fmt::format("Mojikumi row has invalid {}", name));
}

// A missing attribute is 0, while one that is present but unreadable or not finite is an error
// naming it.
std::expected<double, IdmlError> row_number(const xml::El& row, std::string_view name) {
  const auto text = row.prop(name);
  if (!text) return 0.0;
  const auto v = xml::read_number(xml::trim(*text));
  if (!v || !std::isfinite(*v)) return std::unexpected(bad_row(name));
  return *v;
}

std::expected<std::int16_t, IdmlError> row_integer(const xml::El& row, std::string_view name) {
  const auto v = row_number(row, name);
  if (!v) return std::unexpected(v.error());
  // The range is tested on the double, before a cast that is undefined outside it. "3.0" passes as
  // 3; 3.5 and 40000 are refused, the latter being above 32767.
  if (*v != std::trunc(*v) || *v < std::numeric_limits<std::int16_t>::min() ||
      *v > std::numeric_limits<std::int16_t>::max())
    return std::unexpected(IdmlError::invalid_document(fmt::format("Mojikumi {} must be an in-range integer", name)));
  return static_cast<std::int16_t>(*v);
}

// Exactly "true" or "false" after trimming, in lower case; a missing flag is false.
std::expected<bool, IdmlError> row_flag(const xml::El& row, std::string_view name) {
  const auto text = row.prop(name);
  if (!text) return false;
  const std::string_view t = xml::trim(*text);
  if (t == "true") return true;
  if (t == "false") return false;
  return std::unexpected(bad_row(name));
}

// Pairs each attribute name with its four-letter OpenType feature tag. `read_otf_features` goes
// through them in this order.
constexpr std::array<OtfSwitch, 15> k_switches{{
    {"OTFDiscretionaryLigature", "dlig"},
    {"OTFFraction", "frac"},
    {"OTFOrdinal", "ordn"},
    {"OTFSwash", "swsh"},
    {"OTFTitling", "titl"},
    {"OTFContextualAlternate", "calt"},
    {"OTFSlashedZero", "zero"},
    {"OTFProportionalMetrics", "palt"},
    {"OTFHVKana", "hkna"},
    {"OTFLocale", "locl"},
    {"OTFMark", "mark"},
    {"OTFHistorical", "hist"},
    {"OTFStylisticAlternate", "salt"},
    {"OTFJustificationAlternate", "jalt"},
    {"OTFRomanItalics", "ital"},
}};

}  // namespace

// Fields are read in a fixed order and the first failure returns, so the error names the first bad
// attribute and no partly filled row gets out.
std::expected<doc::MojikumiAki, IdmlError> mojikumi_row(const xml::El& row) {
  doc::MojikumiAki aki;
  auto target = row_integer(row, "TargetMojikumiClass");
  if (!target) return std::unexpected(target.error());
  aki.target_class = *target;
  auto side = row_integer(row, "SideMojikumiClass");
  if (!side) return std::unexpected(side.error());
  aki.side_class = *side;
  auto after = row_flag(row, "SideIsAfterTarget");
  if (!after) return std::unexpected(after.error());
  aki.after = *after;
  // The three numbers share one path through pointers to members; a fourth of type double needs
  // just another pair here.
  for (auto [name, field] : {std::pair{"Minimum", &doc::MojikumiAki::minimum}, std::pair{"Desired", &doc::MojikumiAki::desired},
                             std::pair{"Maximum", &doc::MojikumiAki::maximum}}) {
    auto v = row_number(row, name);
    if (!v) return std::unexpected(v.error());
    aki.*field = *v;
  }
  auto priority = row_integer(row, "CompressionPriority");
  if (!priority) return std::unexpected(priority.error());
  aki.priority = *priority;
  auto floats = row_flag(row, "AkiDoesNotFloat");
  if (!floats) return std::unexpected(floats.error());
  aki.does_not_float = *floats;
  return aki;
}

doc::Composer composer_in(std::string_view text) {
  std::string_view t = xml::trim(text);
  while (t.starts_with("$ID/")) t.remove_prefix(4);
  // The name is matched by its parts, case-sensitively. "$ID/HL Single J" loses its prefix, holds
  // "Single" and ends in " J", so it is the Japanese single-line composer.
  const bool single = t.find("Single") != std::string_view::npos;
  const bool japanese = t.ends_with(" J") || t.find("Japanese") != std::string_view::npos;
  // The combination is tested first, since each of the single tests after it would also accept
  // such a name.
  if (single && japanese) return doc::Composer::japanese_single_line;
  if (japanese) return doc::Composer::japanese;
  if (single) return doc::Composer::single_line;
  return doc::Composer::paragraph;
}

// The table lives as long as the program, so the span never dangles.
std::span<const OtfSwitch> otf_switches() { return k_switches; }

void read_otf_features(const xml::El& e, doc::CharAttrs& attrs) {
  doc::Texts features;
  bool stated = false;
  // A switch stated as off counts as stated too, so an element that only turns features off still
  // replaces the list.
  for (const OtfSwitch& s : k_switches)
    if (const auto on = e.boolean(s.idml)) {
      doc::otf::set(features, s.tag, *on);
      stated = true;
    }
  if (const auto figures = e.prop("OTFFigureStyle")) {
    const std::string_view name = xml::trim(*figures);
    // `set_figures` stands left of the `||` so that it runs even when a switch was already found.
    // A name without a matching style changes nothing.
    for (const doc::otf::FigureStyle& style : doc::otf::k_figure_styles)
      if (style.interchange_name == name) stated = doc::otf::set_figures(features, style.name) || stated;
  }
  if (const auto sets = e.num("OTFStylisticSets")) {
    constexpr double most = std::numeric_limits<std::uint32_t>::max();
    // Clamped before the cast, which cannot take a value out of range: −1 becomes 0 and 5.7
    // becomes 5.
    doc::otf::set_stylistic_sets(features, static_cast<std::uint32_t>(std::clamp(*sets, 0.0, most)));
    stated = true;
  }
  if (stated) attrs.set_otf_features(std::move(features));
}

void applied_conditions(const xml::El& e, const std::unordered_map<std::string, std::string>& names,
                        doc::CharAttrs& attrs) {
  const auto applied = e.get("AppliedConditions");
  if (!applied) return;
  doc::Texts found;
  std::string_view rest = *applied;
  while (true) {
    rest = xml::trim(rest);
    if (rest.empty()) break;
    // After the trim the text starts with something other than these separators, so `end` reaches
    // at least 1 and every round shortens `rest`.
    std::size_t end = 0;
    // Pieces end at ASCII white space; `trim` takes the rest of Unicode's at either end.
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' && rest[end] != '\r') ++end;
    const auto name = names.find(std::string(rest.substr(0, end)));
    // An id listed twice gives its name twice.
    if (name != names.end()) found.push_back(name->second);
    rest.remove_prefix(end);
  }
  if (!found.empty()) attrs.set_conditions(std::move(found));
}

std::optional<double> percent_fraction(std::string_view text) {
  const std::string_view t = xml::trim(text);
  // The whole text is validated as a number first; the steps below rearrange it without checking
  // its form again.
  const auto checked = xml::read_number(t);
  if (!checked || !std::isfinite(*checked)) return std::nullopt;
  const std::size_t e = t.find_first_of("eE");
  // Two places to the left, joined with the exponent the text may carry: "12.5" is read as
  // "12.5e-2", 0.125, and "5e1" as "5e-1", 0.5.
  long exponent = -2;
  if (e != std::string_view::npos) {
    std::string_view rest = t.substr(e + 1);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    long given = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), given);
    // An exponent that cannot be read as a `long` falls back to plain division.
    if (ec != std::errc() || end != rest.data() + rest.size()) return *checked / 100.0;
    exponent += given;
  }
  const std::string shifted = fmt::format("{}e{}", t.substr(0, e), exponent);
  double v = 0.0;
  const char* first = shifted.data();
  // `std::from_chars` refuses a leading plus sign.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, shifted.data() + shifted.size(), v);
  // A shifted number too small or too large for a double ends in the division as well.
  if (ec != std::errc() || end != shifted.data() + shifted.size() || !std::isfinite(v)) return *checked / 100.0;
  return v;
}

std::string percent_text(double fraction) {
  // Negative zero is caught here too, so "-0" is not written.
  if (!std::isfinite(fraction) || fraction == 0.0) return "0";
  // The shortest digits that read back as `fraction`, in scientific form, then the exponent + 2.
  std::array<char, 64> buf{};
  // Without a precision argument `std::to_chars` gives the shortest text that reads back exactly.
  // 0.125 gives "1.25e-01": digits 125, exponent −1 + 2 = 1, two digits before the point, "12.5".
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), fraction, std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  const std::string_view sci(buf.data(), end);
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const int exponent = std::stoi(std::string(sci.substr(e + 1))) + 2;
  std::string sign;
  if (mantissa.starts_with('-')) {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa)
    if (c != '.') digits.push_back(c);
  // digits = d0 d1 d2 …, the value d0.d1d2… × 10^exponent.
  const long point = 1 + exponent;  // digits before the decimal point
  std::string out;
  // The point falls before, after or inside the digits. 0.0005 has `point` −1 and gives "0.05"; 3
  // has `point` 3 with one digit and gives "300".
  if (point <= 0) out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  else if (static_cast<std::size_t>(point) >= digits.size())
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  else out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  return sign + out;
}

std::optional<std::pair<std::string, doc::Condition>> condition_of(const xml::El& e) {
  const auto self = e.get("Self");
  const auto name = e.get("Name");
  if (!self || !name) return std::nullopt;
  doc::Condition c;
  c.name = std::string(*name);
  c.color = indicator_color(e.get("IndicatorColor").value_or(""));
  // A condition is visible unless the attribute is exactly "false".
  c.visible = e.get("Visible") != "false";
  return std::pair{std::string(*self), std::move(c)};
}

bool tab_list_repaired(std::span<const doc::TabStop> read, std::span<const doc::TabStop> repaired) {
  if (read.size() != repaired.size()) return true;
  // Each stop read needs a partner somewhere in the repaired list; a mere change of order is not
  // reported.
  for (const doc::TabStop& r : read) {
    const bool matched = std::ranges::any_of(repaired, [&](const doc::TabStop& s) {
      // Equal bits let a NaN position match itself, and the plain comparison lets 0.0 match −0.0.
      if (std::bit_cast<std::uint64_t>(s.position) != std::bit_cast<std::uint64_t>(r.position) &&
          s.position != r.position)
        return false;
      if (s.leader != r.leader) return false;
      // A stated alignment character must survive. Where none was stated, one may have been filled
      // in, but just for a character-aligned stop.
      if (!r.align_on.empty()) return s.align_on == r.align_on;
      return s.align_on.empty() || s.align == doc::TabAlign::character;
    });
    if (!matched) return true;
  }
  return false;
}

std::uint32_t counted(double v) {
  v = std::trunc(std::max(v, 0.0));
  // Values from 2^32 − 1 up are caught before the cast, whose result is undefined beyond that.
  return v >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(v);
}

}  // namespace vt::idml::import
