/*
 * Reads versions in a strict and a lenient form, writes them back and decides which one is newer.
 * `parse` only rewrites its text and leaves the rules to `parse_strict`, so both refuse the same
 * malformed parts. Reading guarantees that numeric pre-release identifiers have no leading zeros,
 * and the ordering relies on that. A `Version` filled in by hand has to keep to it too.
 */
#include "update/version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

#include "base/ascii.h"
#include "update/text_internal.h"

namespace vt::update::version {
namespace {

bool is_ident_char(char c) noexcept { return base::ascii_digit(c) || base::ascii_letter(c) || c == '-'; }
bool all_digits(std::string_view s) noexcept { return !s.empty() && std::ranges::all_of(s, base::ascii_digit); }

/// A number without a leading zero that fits 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits alone aren't enough: 18446744073709551616 is one past the 64-bit range and is reported
  // through `ec`.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

/// Dot-separated non-empty identifiers; in a pre-release a numeric one has no leading zero.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool pre_release) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    // An empty identifier comes from two dots in a row, a dot at either end or nothing after the
    // sign, as in "1.2.3-".
    if (id.empty() || !std::ranges::all_of(id, is_ident_char)) return std::nullopt;
    if (pre_release && all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Numeric identifiers have no leading zeros, so the longer one is the greater.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // At equal length, text order is numeric order. Nothing is converted, so identifiers of any
    // length compare without overflow: "2" is below "11" by its size alone.
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens, so "1.0.0-2" comes before
  // "1.0.0-alpha".
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::string Version::text() const {
  std::string s = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  const auto join = [&](char sign, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      s += i == 0 ? sign : '.';
      s += ids[i];
    }
  };
  join('-', pre);
  join('+', build);
  return s;
}

std::optional<Version> parse_strict(std::string_view text) {
  Version v;
  std::string_view rest = text;
  // Build metadata is cut off first because it may contain hyphens: in "1.2.3+b-c.d" the "-"
  // doesn't start a pre-release. A second "+" ends up inside the metadata and is refused there.
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = identifiers(rest.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  // Only the first "-" separates; later ones belong to the identifiers, as in "1.2.3-x-y-z".
  const std::size_t minus = rest.find('-');
  if (minus != std::string_view::npos) {
    auto pre = identifiers(rest.substr(minus + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    rest = rest.substr(0, minus);
  }
  std::array<std::uint64_t*, 3> parts = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = i + 1 < parts.size() ? rest.find('.') : std::string_view::npos;
    if (i + 1 < parts.size() && dot == std::string_view::npos) return std::nullopt;
    const auto n = number(rest.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return v;
}

std::optional<Version> parse(std::string_view text) {
  // 1.-3. Trimmed, one "v" dropped, a bounded length.
  text = detail::trim_space(text);
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  if (text.empty() || text.size() > k_max_version_bytes) return std::nullopt;
  std::string s(text);
  // 4. A tilde pre-release: the packaging revision after "-" goes, "~" becomes "-".
  if (s.find('~') != std::string::npos) {
    // Without a "-" the position is clamped to the size, which erases nothing, whereas npos would
    // throw. The cut comes before the replacement, or it would hit the "-" made from the tilde.
    s.erase(std::min(s.find('-'), s.size()));
    std::ranges::replace(s, '~', '-');
  }
  // 5. The strict form.
  if (auto v = parse_strict(s)) return v;
  // 6. "major.minor" with the suffix kept.
  const std::size_t sign = std::min(s.find_first_of("+-"), s.size());
  const std::string_view core = std::string_view(s).substr(0, sign);
  const std::size_t dot = core.find('.');
  if (dot == std::string_view::npos || core.find('.', dot + 1) != std::string_view::npos ||
      !all_digits(core.substr(0, dot)) || !all_digits(core.substr(dot + 1)))
    return std::nullopt;
  return parse_strict(std::string(core) + ".0" + s.substr(sign));
}

std::strong_ordering precedence(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  // When all shared identifiers are equal, the longer list is the greater: "alpha" comes before
  // "alpha.1".
  return a.pre.size() <=> b.pre.size();
}

bool is_local_build(const Version& v) {
  if (v.pre.empty()) return false;
  // Only the whole first identifier counts, in any letter case: "beta.2" is a published
  // pre-release, "dev" and "rc1" are local.
  const std::string_view first = v.pre.front();
  return std::ranges::none_of(std::array<std::string_view, 4>{"alpha", "beta", "rc", "nightly"},
                              [&](std::string_view known) { return base::ascii_iequal(first, known); });
}

bool offers_update(const Version& candidate, const Version& current) {
  // A local build is compared by its numbers alone. By precedence "1.2.0" would be an update to
  // "1.2.0-dev"; here it takes at least "1.2.1-beta".
  if (is_local_build(current))
    return std::tie(candidate.major, candidate.minor, candidate.patch) >
           std::tie(current.major, current.minor, current.patch);
  return precedence(candidate, current) > 0;
}

}  // namespace vt::update::version
