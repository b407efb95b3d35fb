/*
 * Walks a paragraph's shaped glyphs, gathers letters into words and flags the glyphs after which a
 * hyphen may come. A word's points are character indices: the exceptions are asked first, then a
 * mutex-guarded cache that runs the hyphenation tables on a miss, with the mutex released. The
 * indices become byte offsets, then story offsets, which are matched against the ends of the
 * glyphs' text. Forbidden positions are taken out afterwards, in a separate pass over the finished
 * flags.
 */
#include "compose/hyphen_points.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "doc/para_attrs.h"

namespace vt::compose {

using shape::Glyph;

namespace {

// Keys are the language code followed by the word, so that one map serves every language.
using WordMap = std::unordered_map<std::string, std::vector<std::size_t>>;

struct PointCache {
  std::mutex mutex;
  std::vector<std::pair<hyphen::Limits, std::shared_ptr<WordMap>>> entries;
  std::size_t misses = 0;
};

PointCache& point_cache() {
  static PointCache c;
  return c;
}

// Called with the lock held.
std::shared_ptr<WordMap> entry_for(PointCache& c, const hyphen::Limits& limits) {
  for (auto& [key, map] : c.entries)
    if (key == limits) return map;
  // The 33rd distinct limits drop all the entries, not just the oldest, and words under the
  // dropped limits are computed again when next asked for.
  if (c.entries.size() >= k_max_point_limits) c.entries.clear();
  c.entries.emplace_back(limits, std::make_shared<WordMap>());
  return c.entries.back().second;
}

std::string cache_key(std::uint8_t lang, std::string_view word) {
  // The language takes exactly one byte, so keys of two languages differ in their first byte and
  // cannot collide.
  std::string key(1, char(lang));
  key += word;
  return key;
}

// Character by character, as the document lower-cases its exception words.
std::string lower_case(std::string_view word) {
  std::string out;
  for (std::size_t pos = 0; pos < word.size();) {
    const base::utf8::Decoded d = base::utf8::decode(word, pos);
    pos += d.length;
    UChar in[2];
    std::int32_t len = 0;
    U16_APPEND_UNSAFE(in, len, UChar32(d.code_point));
    // One character can lower-case to several: U+0130 gives "i" and a combining dot. A character
    // whose result fails or does not fit is kept as it was.
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = u_strToLower(lower, 8, in, len, "", &status);
    if (U_FAILURE(status) || n > 8) {
      base::utf8::encode(d.code_point, out);
      continue;
    }
    for (std::int32_t k = 0; k < n;) {
      UChar32 cp;
      U16_NEXT(lower, k, n, cp);
      base::utf8::encode(char32_t(cp), out);
    }
  }
  return out;
}

hyphen::Lang lang_of(std::uint8_t code) {
  // Codes above the last table language, k_lang_default (255) among them, give a
  // default-constructed Lang. k_lang_none never gets here, since hyphenation_points skips such
  // words first.
  if (code <= hyphen::Lang::spanish) return hyphen::Lang{hyphen::Lang::Id(code)};
  return hyphen::Lang{};
}

bool is_soft_hyphen(const Glyph& g) { return g.ch == 0xAD; }

}  // namespace

namespace detail {

// Two threads that miss the same word at once both run `compute` and both count a miss; the first
// result stored stays, and each thread returns its own.
std::vector<std::size_t> cached_points(const hyphen::Limits& limits, std::uint8_t lang, std::string_view word,
                                       const std::function<std::vector<std::size_t>()>& compute) {
  PointCache& c = point_cache();
  const std::string key = cache_key(lang, word);
  {
    std::lock_guard lock(c.mutex);
    const std::shared_ptr<WordMap> map = entry_for(c, limits);
    if (auto it = map->find(key); it != map->end()) return it->second;
    ++c.misses;
  }
  // A dictionary may load here for seconds: other threads keep hyphenating meanwhile.
  std::vector<std::size_t> points = compute();
  std::lock_guard lock(c.mutex);
  // The entry is looked up again because another thread may have cleared the cache while the lock
  // was released.
  const std::shared_ptr<WordMap> map = entry_for(c, limits);
  // A full map is emptied only for a word it does not hold, so storing a word that is already
  // there costs nothing.
  if (map->size() >= k_max_point_words && !map->contains(key)) map->clear();
  map->try_emplace(key, points);
  return points;
}

// Asking about limits that have no entry reports 0 words and creates none.
PointCacheStats point_cache_stats(const hyphen::Limits& limits) {
  PointCache& c = point_cache();
  std::lock_guard lock(c.mutex);
  PointCacheStats s{c.entries.size(), 0, c.misses};
  for (const auto& [key, map] : c.entries)
    if (key == limits) s.words = map->size();
  return s;
}

// std::mutex::try_lock may fail spuriously, so true proves the lock was free at that moment, while
// false proves nothing.
bool point_cache_unlocked() {
  PointCache& c = point_cache();
  if (!c.mutex.try_lock()) return false;
  c.mutex.unlock();
  return true;
}

// A computation under way during the clearing still stores its word afterwards.
void clear_point_cache() {
  PointCache& c = point_cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
  c.misses = 0;
}

}  // namespace detail

std::vector<bool> hyphenation_points(std::string_view text, std::size_t text_start, std::span<const Glyph> glyphs,
                                     const doc::ParaProps& p, std::span<const LangRange> ranges,
                                     const HyphenExceptions& exceptions) {
  std::vector<bool> marks(glyphs.size(), false);
  if (!p.hyphenate) return marks;
  const hyphen::Limits limits{p.hyph_min_word, p.hyph_after_first, p.hyph_before_last, p.hyph_capitalized};
  const std::size_t n = glyphs.size();
  // Index of the last letter glyph: a word with none after it is the paragraph's last.
  std::size_t last_letter = n;
  for (std::size_t i = 0; i < n; ++i)
    if (glyphs[i].is_letter()) last_letter = i;
  std::vector<std::size_t> offsets;
  std::size_t i = 0;
  while (i < n) {
    // A word starts at a letter with text of its own, because its start offset is read from that
    // glyph.
    if (!glyphs[i].is_letter() || glyphs[i].text_len == 0) {
      ++i;
      continue;
    }
    const std::size_t s = i;
    std::size_t e = s + 1;
    // Glyphs without text and soft hyphens stay inside the word; a no_break glyph ends it.
    while (e < n && !glyphs[e].no_break &&
           (glyphs[e].is_letter() || glyphs[e].text_len == 0 || is_soft_hyphen(glyphs[e])))
      ++e;
    i = e;
    // A soft hyphen inside the word or directly before it turns automatic points off for the whole
    // word.
    bool soft = s > 0 && is_soft_hyphen(glyphs[s - 1]);
    std::uint64_t word_end = glyphs[s].text_start + glyphs[s].text_len;
    for (std::size_t k = s; k < e; ++k) {
      soft |= is_soft_hyphen(glyphs[k]);
      if (glyphs[k].text_len > 0) word_end = std::max(word_end, glyphs[k].text_start + glyphs[k].text_len);
    }
    if (soft) continue;
    const std::uint64_t word_start = glyphs[s].text_start;
    // The offsets are unsigned: the first test must come first, or the subtraction could wrap
    // around.
    if (word_start < text_start || word_end - text_start > text.size()) continue;
    const std::size_t from = word_start - text_start, to = word_end - text_start;
    if (!base::utf8::is_boundary(text, from) || !base::utf8::is_boundary(text, to)) continue;
    // With letters at glyphs 0–4 and 6–9, last_letter is 9; the word 6–9 has e = 10, so it counts
    // as the last and is skipped.
    if (!p.hyph_last_word && (last_letter == n || last_letter < e)) continue;
    std::uint8_t lang = k_lang_default;
    // The first range that holds the word's start decides for the whole word, even if the language
    // changes inside it.
    for (const LangRange& r : ranges)
      if (r.start <= word_start && word_start < r.end) {
        lang = r.lang;
        break;
      }
    // This precedes the exception lookup, so a listed word in such a range gets no points either.
    if (lang == k_lang_none) continue;
    const std::string_view word = text.substr(from, to - from);

    std::vector<std::size_t> points;
    bool listed = false;
    if (!exceptions.empty()) {
      if (auto it = exceptions.find(lower_case(word)); it != exceptions.end()) {
        points.assign(it->second.begin(), it->second.end());
        // A listed word with an empty list is still listed: it gets no points and the tables are
        // not asked.
        listed = true;
      }
    }
    // The word keeps its case in the cache key, so "Word" and "word" are cached apart; the limits
    // include a setting for capitalized words.
    if (!listed)
      points = detail::cached_points(limits, lang, word,
                                     [&] { return hyphen::hyphen_points_in(word, limits, lang_of(lang)); });

    // Byte offset of each character of the word; a point names the character it falls before.
    offsets.clear();
    // For "über" the offsets are 0, 2, 3, 4, 5, as "ü" takes two bytes; point 2 means byte 3, the
    // end of the "b".
    for (std::size_t pos = 0; pos < word.size(); pos += base::utf8::decode(word, pos).length) offsets.push_back(pos);
    offsets.push_back(word.size());
    for (std::size_t point : points) {
      if (point >= offsets.size()) continue;
      const std::uint64_t end = word_start + offsets[point];
      // A point inside a ligature matches no glyph's end, so it leaves no mark.
      for (std::size_t k = s; k < e; ++k)
        if (glyphs[k].text_len > 0 && glyphs[k].text_start + glyphs[k].text_len == end) {
          marks[k] = true;
          break;
        }
    }
  }
  return marks;
}

// The forbidden positions are story offsets, compared with the end of each marked glyph's text.
void suppress_hyphens(std::vector<bool>& points, std::span<const Glyph> glyphs, std::span<const std::uint64_t> forbidden) {
  if (forbidden.empty()) return;
  for (std::size_t i = 0; i < points.size() && i < glyphs.size(); ++i)
    if (points[i] && std::find(forbidden.begin(), forbidden.end(), glyphs[i].text_start + glyphs[i].text_len) !=
                         forbidden.end())
      points[i] = false;
}

}  // namespace vt::compose
