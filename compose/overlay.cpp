/*
 * Turns one paragraph's nested and GREP styles into byte ranges of the whole text, each paired
 * with a style. Nested styles are laid end to end by counting delimiters; the patterns then run
 * over the same stretch and their matches are appended, so later ranges may overlap earlier ones.
 * Compiled patterns sit in a per-thread cache, which also remembers the ones that failed.
 */
#include "compose/overlay.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/fault.h"
#include "base/log.h"
#include "base/utf8.h"

namespace vt::compose::overlay {
namespace {

// An entry without a grep is kept on purpose: later calls return early instead of compiling and
// warning again, until the entry is evicted.
struct Cached {
  /// None when the pattern failed.
  std::optional<grep::Grep> grep;
  // The cache's tick at the latest call for this pattern; the smallest is evicted first.
  std::uint64_t tick = 0;
};

struct PatternCache {
  std::unordered_map<std::string, Cached> patterns;
  std::uint64_t tick = 0;
  bool borrowed = false;
};

// One cache per thread, so no lock is taken, and a pattern used on two threads is compiled on
// both.
PatternCache& thread_cache() {
  thread_local PatternCache cache;
  return cache;
}

void warn(std::string message) { base::log(base::LogLevel::warn, k_log_target, message); }

bool is_white(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// Wider than 0 to 9: a Roman numeral character such as U+2163 or a fraction such as U+00BD counts
// too.
bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

/// Whether the character at `pos` (before `limit`) is an occurrence of the delimiter.
bool is_delimiter(const doc::NestedUntil& until, std::string_view text, std::size_t para_start, std::size_t pos,
                  std::size_t limit) {
  const auto d = base::utf8::decode(text, pos);
  const char32_t c = d.code_point;
  using K = doc::NestedUntilKind;
  switch (until.kind) {
    case K::sentences: {
      // The mark counts only before white space or at the limit, so the point in "3.5" ends
      // nothing and "Wait..." counts once, at its last point.
      if (c != U'.' && c != U'!' && c != U'?') return false;
      const std::size_t next = pos + d.length;
      return next >= limit || is_white(base::utf8::decode(text, next).code_point);
    }
    case K::words:
      // Only the first white space of a run counts, so two spaces between words are one delimiter.
      // The test against para_start comes first and keeps the look back from reaching the
      // preceding paragraph.
      return is_white(c) && pos > para_start && !is_white(base::utf8::decode(text, base::utf8::prev_boundary(text, pos)).code_point);
    case K::characters: return c != U'\n';
    case K::letters: return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
    case K::digits: return is_numeric(c);
    case K::tab: return c == U'\t';
    case K::forced_line_break: return c == U'\u2028';
    case K::em_space: return c == U'\u2003';
    case K::en_space: return c == U'\u2002';
    case K::chars: {
      const std::string encoded = base::utf8::encode(c);
      return until.chars.find(encoded) != std::string::npos;
    }
    // nested_end settles this kind by position before it scans any character.
    case K::dropcap: return false;
  }
  return false;
}

/// Where a nested style starting at `pos` ends.
std::size_t nested_end(const doc::NestedStyle& n, std::string_view text, std::size_t para_start, std::size_t pos,
                       std::size_t limit, std::size_t dropcap_end) {
  // The clamp needs pos <= limit, which the loop in overlays ensures. Without `through` the range
  // is empty and the next style starts at the same place.
  if (n.until.kind == doc::NestedUntilKind::dropcap) return n.through ? std::clamp(dropcap_end, pos, limit) : pos;
  // A count of 0 acts as 1.
  const std::uint32_t wanted = std::max<std::uint32_t>(n.count, 1);
  std::uint32_t seen = 0;
  for (std::size_t at = pos; at < limit;) {
    const std::size_t next = at + base::utf8::decode(text, at).length;
    // With "one two three", words and a count of 2, the delimiters are at 3 and 7: the end is 8
    // with `through`, 7 without. In the latter case the next style meets that same space first.
    if (is_delimiter(n.until, text, para_start, at, limit) && ++seen == wanted) return n.through ? next : at;
    at = next;
  }
  // Too few delimiters: the style runs to the end of the scanned text.
  return limit;
}

}  // namespace

std::string quoted(std::string_view pattern) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < pattern.size()) {
    const auto d = base::utf8::decode(pattern, i);
    switch (d.code_point) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (d.code_point < 0x20 || d.code_point == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", std::uint32_t(d.code_point));
        } else {
          out.append(pattern.substr(i, d.length));
        }
    }
    i += d.length;
  }
  return out + "\"";
}

// `use` is not called for a pattern that failed. Its returning false disables the pattern on this
// thread for as long as the entry lasts.
void with_pattern(std::string_view pattern, const std::function<bool(const grep::Grep&)>& use) {
  PatternCache& cache = thread_cache();
  // `it` is used again after `use` returns; a nested call could erase its entry or rehash the map,
  // leaving the iterator invalid.
  VT_CHECK(!cache.borrowed, "with_pattern called again from inside its function");
  // 4. One tick per call; a new pattern evicts the least recently used one when the cache is full.
  const std::uint64_t tick = ++cache.tick;
  auto it = cache.patterns.find(std::string(pattern));
  if (it == cache.patterns.end()) {
    if (cache.patterns.size() >= k_pattern_capacity) {
      const auto oldest = std::ranges::min_element(cache.patterns, {}, [](const auto& e) { return e.second.tick; });
      cache.patterns.erase(oldest);
    }
    Cached entry;
    if (auto g = grep::Grep::create(pattern, {})) {
      entry.grep = std::move(*g);
    } else {
      warn(fmt::format("GREP style {} skipped: {}", quoted(pattern), g.error().text()));
    }
    it = cache.patterns.emplace(std::string(pattern), std::move(entry)).first;
  }
  // Failed entries are refreshed too, so a bad pattern still in use is not soon evicted and
  // compiled again.
  it->second.tick = tick;
  if (!it->second.grep) return;
  // The function gets its own handle: it cannot evict the entry, and the borrow ends on any exit.
  const grep::Grep grep = *it->second.grep;
  cache.borrowed = true;
  struct Release {
    PatternCache& cache;
    ~Release() { cache.borrowed = false; }
  } release{cache};
  if (!use(grep)) it->second.grep.reset();
}

std::vector<Overlay> overlays(std::string_view text, std::size_t para_start, std::size_t para_end,
                              std::span<const doc::NestedStyle> nested, std::span<const doc::GrepStyle> greps,
                              std::size_t dropcap_end) {
  std::vector<Overlay> out;
  // 1. The scanned text: the paragraph without its trailing line feeds.
  const std::size_t end = base::utf8::floor_boundary(text, std::min(para_end, text.size()));
  const std::size_t start = base::utf8::floor_boundary(text, std::min(para_start, end));
  std::size_t limit = end;
  while (limit > start && text[limit - 1] == '\n') --limit;

  // 2. Nested styles, each from where the previous one ended.
  std::size_t pos = start;
  for (const auto& n : nested) {
    if (pos >= limit) break;
    const std::size_t stop = nested_end(n, text, start, pos, limit, dropcap_end);
    // A style with no name adds no range but still uses up its stretch, as pos moves on
    // regardless.
    if (stop > pos && !n.style.empty()) out.push_back({{pos, stop}, n.style});
    pos = stop;
  }

  // 3. GREP styles, each over the scanned text.
  const std::string_view scanned = text.substr(start, limit - start);
  for (const auto& g : greps) {
    if (g.style.empty() || g.pattern.empty()) continue;
    with_pattern(g.pattern, [&](const grep::Grep& compiled) {
      auto found = compiled.find_nonempty(scanned, k_max_matches);
      if (!found) {
        warn(fmt::format("GREP style {} disabled: {}", quoted(g.pattern), found.error().text()));
        return false;
      }
      if (found->size() == k_max_matches) {
        warn(fmt::format("GREP style {} matched more than {} times in one paragraph; the rest are not styled",
                         quoted(g.pattern), k_max_matches));
      }
      // Matches count from the start of the slice: in a paragraph starting at 100, a match at 2 to
      // 5 becomes 102 to 105.
      for (const auto& r : *found) out.push_back({{start + r.start, start + r.end}, g.style});
      return true;
    });
  }
  return out;
}

}  // namespace vt::compose::overlay
