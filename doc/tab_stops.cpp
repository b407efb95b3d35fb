/*
 * Takes a raw tab list to the stored form by two routes built on the same checks: checked_list
 * gives up at the first stop that breaks a limit, while sanitized_list drops or trims what is
 * wrong. Both hand the list to normalized, which sorts and merges but tests no limit itself, so it
 * runs after the checks. Reading JSON applies no limits either: sanitized_tabs reads first and
 * repairs afterwards.
 */
#include "doc/tab_stops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"

namespace vt::doc {

namespace json = base::json;

namespace {

bool printable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

/// The first `limit` printable characters of `text`, control characters dropped.
std::string printable_prefix(std::string_view text, std::size_t limit) {
  // The limit counts characters, not bytes, and dropped ones do not use it up: a tab followed by
  // "ab" with limit 1 gives "a".
  std::string r;
  std::size_t kept = 0;
  for (std::size_t pos = 0; pos < text.size() && kept < limit;) {
    const auto d = base::utf8::decode(text, pos);
    if (printable(d.code_point)) {
      r.append(text.substr(pos, d.length));
      ++kept;
    }
    pos += d.length;
  }
  return r;
}

/// The number of characters of `text` when all are printable, or nothing.
std::optional<std::size_t> printable_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) {
    const auto d = base::utf8::decode(text, pos);
    if (!printable(d.code_point)) return std::nullopt;
    pos += d.length;
  }
  return n;
}

const json::Record<TabStop>& tab_stop_schema() {
  static const auto schema = [] {
    json::Record<TabStop> r("TabStop");
    r.custom(
        "position", [](json::Out& o, const TabStop& t) { o.number(t.position); },
        [](const json::Value& v, TabStop& t) -> json::Status {
          // Null is caught before the number codec and becomes NaN, which clamp_position later
          // refuses, so it never passes for an ordinary position.
          if (v.is_null()) {
            t.position = std::numeric_limits<double>::quiet_NaN();
            return {};
          }
          return json::Codec<double>::read(v, t.position);
        },
        {}, true);
    r.field("align", &TabStop::align)
        .field("leader", &TabStop::leader, [](const std::string& s) { return s.empty(); })
        .field("alignOn", &TabStop::align_on, [](const std::string& s) { return s.empty(); });
    return r;
  }();
  return schema;
}

}  // namespace

std::expected<double, std::string> TabStop::clamp_position(double position) {
  // Tested before clamping, which would quietly turn infinity into 15552. Finite values do not
  // fail: -5 becomes 0 and 20000 becomes 15552.
  if (!std::isfinite(position)) return std::unexpected(std::string("position must be a finite number"));
  return std::clamp(position, 0.0, k_max_tab_position);
}

std::expected<void, std::string> TabStop::check_leader(std::string_view leader) {
  const auto n = printable_length(leader);
  if (!n || *n > k_max_leader_chars)
    return std::unexpected(fmt::format("`leader`: at most {} printable characters", k_max_leader_chars));
  return {};
}

std::expected<void, std::string> TabStop::check_align_on(std::string_view align_on) {
  const auto n = printable_length(align_on);
  if (!n || *n > 1) return std::unexpected(std::string("`alignOn`: one printable character"));
  return {};
}

std::vector<TabStop> TabStop::normalized(std::vector<TabStop> stops) {
  std::vector<std::pair<std::size_t, TabStop>> numbered;
  numbered.reserve(stops.size());
  // The index remembers the order given, which sorting by position loses and the merge below needs
  // to pick a winner.
  for (std::size_t i = 0; i < stops.size(); ++i) numbered.emplace_back(i, std::move(stops[i]));
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
    // The total order keeps the sort sound even for positions the checks have not seen.
    return std::strong_order(a.second.position, b.second.position) < 0;
  });
  std::vector<std::pair<std::size_t, TabStop>> kept;
  for (auto& s : numbered) {
    // Pushed onto the empty text, not assigned: GCC 12 warns of a bogus overflow in the assignment.
    if (s.second.align == TabAlign::character && s.second.align_on.empty()) s.second.align_on.push_back('.');
    // Measured from the last stop kept, not from the neighbour in the sorted list. Given 72.0 then
    // 72.005, the second has the higher index and replaces the first; given 72.005 then 72.0, the
    // result is 72.0. A replacement never lies left of the stop it replaces, so the list stays
    // sorted.
    if (!kept.empty() && s.second.position - kept.back().second.position < 0.01) {
      if (s.first > kept.back().first) kept.back() = std::move(s);
      continue;
    }
    kept.push_back(std::move(s));
  }
  std::vector<TabStop> r;
  r.reserve(kept.size());
  for (auto& s : kept) r.push_back(std::move(s.second));
  return r;
}

std::expected<std::vector<TabStop>, std::string> TabStop::checked_list(std::vector<TabStop> stops) {
  // Counts the list as given, so 101 stops fail even if two of them would merge.
  if (stops.size() > k_max_tab_stops)
    return std::unexpected(fmt::format("a paragraph holds at most {} tab stops", k_max_tab_stops));
  for (auto& s : stops) {
    auto p = clamp_position(s.position);
    if (!p) return std::unexpected(p.error());
    s.position = *p;
    if (auto c = check_leader(s.leader); !c) return std::unexpected(c.error());
    if (auto c = check_align_on(s.align_on); !c) return std::unexpected(c.error());
  }
  return normalized(std::move(stops));
}

std::vector<TabStop> TabStop::sanitized_list(std::vector<TabStop> stops) {
  std::vector<TabStop> repaired;
  repaired.reserve(stops.size());
  for (auto& s : stops) {
    const auto p = clamp_position(s.position);
    if (!p) continue;
    s.position = *p;
    if (!check_leader(s.leader)) s.leader = printable_prefix(s.leader, k_max_leader_chars);
    // A text with nothing printable becomes empty here; for a "char" stop normalized then puts "."
    // in its place.
    if (!check_align_on(s.align_on)) s.align_on = printable_prefix(s.align_on, 1);
    repaired.push_back(std::move(s));
  }
  auto r = normalized(std::move(repaired));
  // Cut only after merging, so stops that merge away do not use up the limit; the stops furthest
  // right are the ones lost.
  if (r.size() > k_max_tab_stops) r.resize(k_max_tab_stops);
  return r;
}

void write_json(json::Out& o, const TabStop& t) { tab_stop_schema().write(o, t); }
json::Status read_json(const json::Value& v, TabStop& out) { return tab_stop_schema().read(v, out); }

TabStops sanitized(TabStops stops) { return TabStop::sanitized_list(std::move(stops)); }

std::optional<TabStops> sanitized(std::optional<TabStops> stops) {
  if (!stops) return std::nullopt;
  // The dereferenced list picks the TabStops overload, so this does not call itself.
  return sanitized(std::move(*stops));
}

std::optional<double> imported_measure(double points) {
  if (!std::isfinite(points)) return std::nullopt;
  // Unlike clamp_position this keeps negative lengths: -20 stays -20 and -20000 becomes -15552.
  return std::clamp(points, -k_max_tab_position, k_max_tab_position);
}

bool imported_type_size(double points) { return std::isfinite(points) && points >= 0.1 && points <= 1296.0; }

json::Result<TabStops> sanitized_tabs(const json::Value& v) {
  TabStops stops;
  if (auto s = json::Codec<TabStops>::read(v, stops); !s) return std::unexpected(s.error());
  return sanitized(std::move(stops));
}

}  // namespace vt::doc
