#include "doc/attr_keys.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::doc {

namespace {

/// The key as compared: ASCII letters in lower case, underscores removed.
std::string fold(std::string_view key) {
  std::string r;
  r.reserve(key.size());
  for (const char c : key)
    if (c != '_') r.push_back(base::ascii_lower(c));
  return r;
}

std::vector<char32_t> folded_chars(std::string_view text) {
  std::vector<char32_t> r;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    pos += d.length;
    if (d.code_point == U'_') continue;
    r.push_back(d.code_point >= U'A' && d.code_point <= U'Z' ? d.code_point - U'A' + U'a' : d.code_point);
  }
  return r;
}

}  // namespace

std::string fold_attr_key(std::string_view key) {
  std::string r;
  r.reserve(key.size());
  for (const char c : key) {
    if (c == '_') continue;
    r.push_back(base::ascii_lower(c));
  }
  return r;
}

std::string camel(std::string_view key) {
  std::string r;
  r.reserve(key.size());
  bool after_underscore = false;
  // Underscores and ASCII letters never occur inside a multi-byte character, so bytes will do.
  for (const char c : key) {
    if (c == '_') {
      after_underscore = true;
      continue;
    }
    r.push_back(after_underscore ? base::ascii_upper(c) : c);
    after_underscore = false;
  }
  return r;
}

namespace {

// The distance never falls below the difference of the lengths, so a pair further apart than the
// limit needs no table: a long key costs one pass to fold, not a table per candidate.
std::optional<std::size_t> distance_within(const std::vector<char32_t>& s, const std::vector<char32_t>& t,
                                           std::size_t limit, std::size_t* cells) {
  const std::size_t apart = s.size() > t.size() ? s.size() - t.size() : t.size() - s.size();
  if (apart > limit) return std::nullopt;
  if (cells != nullptr) *cells += s.size() * t.size();
  std::vector<std::size_t> prev(t.size() + 1);
  std::vector<std::size_t> row(t.size() + 1);
  for (std::size_t j = 0; j <= t.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= s.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= t.size(); ++j)
      row[j] = std::min({prev[j - 1] + (s[i - 1] == t[j - 1] ? 0 : 1), prev[j] + 1, row[j - 1] + 1});
    std::swap(prev, row);
  }
  if (prev[t.size()] > limit) return std::nullopt;
  return prev[t.size()];
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  return *distance_within(folded_chars(a), folded_chars(b), std::numeric_limits<std::size_t>::max(), nullptr);
}

std::optional<std::size_t> edit_distance_within(std::string_view a, std::string_view b, std::size_t limit,
                                                std::size_t* cells) {
  return distance_within(folded_chars(a), folded_chars(b), limit, cells);
}

std::string unknown_attribute(std::string_view key, std::span<const std::string_view> candidates) {
  // 1. The threshold grows with the key: a third of its folded length, at least 1.
  const std::string folded = fold(key);
  const std::size_t threshold = std::max<std::size_t>(1, folded.size() / 3);

  // 2-3. The nearest candidate within the threshold; ties go to the name first in byte order, so
  // the answer does not depend on the record's field order.
  const std::string_view* chosen = nullptr;
  std::size_t best = 0;
  const std::vector<char32_t> key_chars = folded_chars(key);
  for (const auto& c : candidates) {
    const auto within = distance_within(key_chars, folded_chars(c), threshold, nullptr);
    if (!within) continue;
    const std::size_t d = *within;
    if (chosen == nullptr || d < best || (d == best && c < *chosen)) {
      chosen = &c;
      best = d;
    }
  }

  // 4. A longer key may be the start or the end of a name.
  if (chosen == nullptr && folded.size() > 2) {
    for (const auto& c : candidates) {
      std::string bare(c);
      std::erase(bare, '_');
      if (std::string_view(bare).starts_with(folded) || std::string_view(bare).ends_with(folded)) {
        chosen = &c;
        break;
      }
    }
  }

  // 6. A proposal.
  if (chosen != nullptr) return fmt::format("unknown attribute `{}`; did you mean `{}`?", key, camel(*chosen));

  // 5. The whole list.
  std::string list;
  for (const auto& c : candidates) {
    if (!list.empty()) list += ", ";
    list += camel(c);
  }
  return fmt::format("unknown attribute `{}`; the attributes are: {}", key, list);
}

}  // namespace vt::doc
