/*
 * Finds where words may be hyphenated. Text is decoded to code points and cut into runs of letters
 * and apostrophes; each run is trimmed, normalized and handed to the sources for its language.
 * English goes through a word list, patterns and a vowel rule, other languages through
 * library_points(). hyphen_points_in() then removes the points that the caller's limits forbid,
 * while word_breaks_in() returns them all. Positions count characters of the text, not bytes, and
 * a point p means a break before character p.
 */
#include "compose/hyphen.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "base/utf8.h"
#include "compose/hyphen_internal.h"
#include "doc/language.h"

namespace vt::compose::hyphen {

namespace {

using detail::decode;

// The first alphabetic character beyond ASCII is U+00AA, so the range below it is refused without
// asking ICU.
bool is_letter(char32_t ch) noexcept {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  return ch >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(ch));
}

// Maps one code point to one, so a lowered word keeps its length and its positions still fit the
// text.
char32_t lower(char32_t ch) noexcept {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(ch)));
}

// A word's run [start, end) around or from a position, apostrophes at both ends dropped.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// A run of nothing but apostrophes comes back empty, with start equal to end.
Span trim_apostrophes(std::u32string_view chars, Span s) {
  while (s.start < s.end && is_apostrophe(chars[s.start])) ++s.start;
  while (s.end > s.start && is_apostrophe(chars[s.end - 1])) --s.end;
  return s;
}

// Bit j stands for a break before character j. Bit 0 is ignored, as are bits at or beyond `chars`:
// bits 2 and 5 give only 2 for a stem of five characters.
std::vector<std::size_t> bits_to_points(std::uint64_t bits, std::size_t chars) {
  std::vector<std::size_t> out;
  const std::size_t last = std::min<std::size_t>(chars, 64);
  for (std::size_t j = 1; j < last; ++j)
    if ((bits >> j) & 1) out.push_back(j);
  return out;
}

}  // namespace

// Tries the word list, the list again without an ending, the patterns, and last the vowel rule;
// the first source that answers decides. An entry with no bits set is an answer too and yields no
// points.
std::vector<std::size_t> detail::english_points(std::u32string_view word, const dict::Dictionary& list,
                                                const patterns::Patterns& pats) {
  const std::string utf8 = detail::to_utf8(word);
  if (const auto bits = list.get(utf8)) return bits_to_points(*bits, word.size());
  // The suffixes are ASCII: a stem's UTF-8 is a prefix of the word's.
  for (std::u32string_view suffix : {U"'s", U"s", U"es", U"ed", U"d"}) {
    // The ending is checked first, so the subtraction cannot wrap. Order shows in `boxes`, which
    // looks up `boxe` and then `box`, and in `baked`, which looks up `bak` and then `bake`.
    if (!word.ends_with(suffix) || word.size() - suffix.size() < 2) continue;
    const std::size_t stem = word.size() - suffix.size();
    if (const auto bits = list.get(std::string_view(utf8).substr(0, utf8.size() - suffix.size())))
      return bits_to_points(*bits, stem);
  }
  if (!pats.is_empty())
    if (auto p = pats.points(word)) return std::move(*p);
  if (word.size() > 3 && std::ranges::none_of(word, is_apostrophe)) return heuristic_points(word);
  return {};
}

namespace {

std::vector<std::size_t> points_of(std::u32string_view word, Lang lang) {
  if (word.size() < 2) return {};
  if (lang.id == Lang::english)
    return detail::english_points(word, dict::Dictionary::en_us(), patterns::Patterns::en_us());
  // Testing for one apostrophe form would do for words from breaks_of(), which has already turned
  // them all into U+0027.
  if (std::ranges::any_of(word, is_apostrophe)) return {};
  std::vector<std::size_t> ends = detail::library_points(lang, word);
  std::erase_if(ends, [&](std::size_t e) { return e == 0 || e >= word.size(); });
  return ends;
}

// Pairs that heuristic_points() does not split between two vowels, in either case of letters.
bool is_cluster(char32_t a, char32_t b) {
  static constexpr std::string_view k_clusters[] = {"ch", "gh", "ph", "sh", "th", "wh", "bl", "cl", "fl",
                                                    "gl", "kl", "pl", "sl", "br", "cr", "dr", "fr", "gr",
                                                    "kr", "pr", "tr", "qu", "sc", "sk", "sp", "st"};
  a = lower(a);
  b = lower(b);
  for (std::string_view c : k_clusters)
    if (static_cast<char32_t>(c[0]) == a && static_cast<char32_t>(c[1]) == b) return true;
  return false;
}

// The casts matter: isspace() is undefined for a negative `char`, which bytes of UTF-8 text can
// be.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// German hyphenation follows the 2006 reformed spelling only; a traditional name gets none.
bool german_2006_language(std::string_view name) {
  name = trim(name);
  if (name.starts_with("$ID/")) name.remove_prefix(4);
  const std::u32string chars = decode(base::ascii_lowered(name));
  std::vector<std::string> parts;
  std::u32string part;
  // Splits at whatever is not a letter or digit: `de-DE-2006` gives `de`, `de`, `2006`, and
  // `German: 2006 Reform` gives `german`, `2006`, `reform`.
  for (char32_t c : chars) {
    if (u_isalnum(static_cast<UChar32>(lower(c)))) {
      part.push_back(lower(c));
    } else if (!part.empty()) {
      parts.push_back(detail::to_utf8(part));
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(detail::to_utf8(part));
  using V = std::vector<std::string>;
  // The size test guards parts[0], as a name without letters or digits leaves no parts. One or two
  // parts need no year, so `de-CH` passes, while `de-DE-1996` fails.
  if ((parts.size() == 1 || parts.size() == 2) && parts[0].starts_with("de")) return true;
  if (parts.size() == 3 && parts[0] == "de" && parts[2] == "2006") return true;
  return parts == V{"german", "2006", "reform"} || parts == V{"german", "swiss", "2006", "reform"};
}

}  // namespace

bool is_apostrophe(char32_t ch) noexcept { return ch == U'\'' || ch == 0x02BC || ch == 0x2019; }

bool is_word_char(char32_t ch) noexcept { return is_letter(ch) || is_apostrophe(ch); }

bool is_vowel(char32_t ch) noexcept {
  // Outside ASCII each letter counts as a vowel, `ñ` as well as `é`.
  if (ch >= 0x80) return is_letter(ch);
  switch (lower(ch)) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return true;
    default: return false;
  }
}

std::optional<Lang> Lang::for_language(std::string_view name) {
  // 1. English names, whatever their region.
  if (name.starts_with("English")) return Lang{english};
  // 2. Otherwise by the primary subtag of the tag, which must have two letters.
  const auto tag = doc::language_tag(name);
  if (!tag) return std::nullopt;
  const std::string_view sub = doc::language_subtag(tag->text());
  if (sub.size() != 2) return std::nullopt;
  // 3. German for the reformed spelling only; 4. the others.
  if (sub == "de") return german_2006_language(name) ? std::optional<Lang>(Lang{german}) : std::nullopt;
  if (sub == "en") return Lang{english};
  if (sub == "el") return Lang{greek};
  if (sub == "nb" || sub == "nn" || sub == "no") return Lang{norwegian};
  if (sub == "pt") return Lang{portuguese};
  if (sub == "es") return Lang{spanish};
  return std::nullopt;
}

// Tests each inner position by the letters around it: `pa-per` (V|CV), `fa-ther` (V|CCV with a
// cluster), `nap-kin` (VC|CV) and `but-ter` (a doubled consonant after a vowel). A candidate also
// needs a vowel on both sides.
std::vector<std::size_t> heuristic_points(std::u32string_view w) {
  const std::size_t n = w.size();
  std::vector<std::size_t> out;
  for (std::size_t k = 1; k < n; ++k) {
    const bool v_before = is_vowel(w[k - 1]);
    const bool v_at = is_vowel(w[k]);
    bool candidate = false;
    if (v_before && !v_at && k + 1 < n) {
      if (is_vowel(w[k + 1])) candidate = true;                                                   // V|CV
      else candidate = is_cluster(w[k], w[k + 1]) && k + 2 < n && is_vowel(w[k + 2]);             // V|CCV
    } else if (!v_before && !v_at && k >= 2) {
      const bool split_pair = k + 1 < n && is_vowel(w[k - 2]) && is_vowel(w[k + 1]) &&
                              lower(w[k - 1]) != lower(w[k]) && !is_cluster(w[k - 1], w[k]);     // VC|CV
      const bool doubled = lower(w[k - 1]) == lower(w[k]) && is_vowel(w[k - 2]);
      candidate = split_pair || doubled;
    }
    if (!candidate) continue;
    if (std::none_of(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(k), is_vowel)) continue;
    std::u32string tail(w.substr(k));
    const auto ends = [&](std::u32string_view s) {
      return tail.size() >= s.size() && std::equal(s.begin(), s.end(), tail.end() - static_cast<std::ptrdiff_t>(s.size()),
                                                   [](char32_t a, char32_t b) { return a == lower(b); });
    };
    // A final `e`, `ed` or `es` does not count as the tail's vowel: in `baked` the tail `ked` is
    // cut to `k`, so there is no break before it.
    if (ends(U"ed") || ends(U"es")) tail.resize(tail.size() - 2);
    else if (ends(U"e")) tail.pop_back();
    if (tail.size() == 1 || std::ranges::none_of(tail, is_vowel)) continue;
    out.push_back(k);
  }
  return out;
}

namespace {

std::vector<std::size_t> breaks_of(std::u32string_view chars, Lang lang) {
  std::vector<std::size_t> out;
  std::u32string word;
  for (std::size_t i = 0; i < chars.size();) {
    if (!is_word_char(chars[i])) {
      ++i;
      continue;
    }
    Span s{i, i};
    while (s.end < chars.size() && is_word_char(chars[s.end])) ++s.end;
    // Taken before trimming, so the scan also moves past apostrophes dropped at the end.
    i = s.end;
    s = trim_apostrophes(chars, s);
    // 1. Normalized: one apostrophe, lower case.
    word.clear();
    for (std::size_t k = s.start; k < s.end; ++k) word.push_back(is_apostrophe(chars[k]) ? U'\'' : lower(chars[k]));
    // 2 to 4. The language's points; 5. none at the ends or beside an apostrophe.
    for (std::size_t p : points_of(word, lang)) {
      if (p == 0 || p >= word.size() || word[p - 1] == U'\'' || word[p] == U'\'') continue;
      // The point counts from the trimmed word; adding its start makes it a position in the whole
      // text.
      out.push_back(p + s.start);
    }
  }
  return out;
}

}  // namespace

std::vector<std::size_t> word_breaks_in(std::string_view text, Lang lang) { return breaks_of(decode(text), lang); }

std::vector<std::size_t> hyphen_points_in(std::string_view text, const Limits& limits, Lang lang) {
  const std::u32string chars = decode(text);
  std::vector<std::size_t> points = breaks_of(chars, lang);
  if (points.empty()) return points;
  // These floors hold even with all limits at zero: two letters in the word and one on each side
  // of the break.
  const std::size_t min_word = std::max<std::size_t>(limits.min_word, 2);
  const std::size_t min_before = std::max<std::size_t>(limits.after_first, 1);
  const std::size_t min_after = std::max<std::size_t>(limits.before_last, 1);
  // breaks_of() returns bare positions, so the word around each point is found again by walking
  // outwards from it.
  std::erase_if(points, [&](std::size_t p) {
    Span s{p, p};
    while (s.start > 0 && is_word_char(chars[s.start - 1])) --s.start;
    while (s.end < chars.size() && is_word_char(chars[s.end])) ++s.end;
    s = trim_apostrophes(chars, s);
    if (p <= s.start || p >= s.end) return true;
    // Apostrophes belong to the run but not to the count: `don't` has four letters.
    const auto letters = [&](std::size_t a, std::size_t b) {
      return static_cast<std::size_t>(std::count_if(chars.begin() + static_cast<std::ptrdiff_t>(a),
                                                     chars.begin() + static_cast<std::ptrdiff_t>(b), is_letter));
    };
    if (letters(s.start, s.end) < min_word) return true;
    // The first letter alone decides, so a word in capitals throughout is dropped along with a
    // capitalized one.
    if (!limits.capitalized && u_isUUppercase(static_cast<UChar32>(chars[s.start]))) return true;
    // `paper` split at 2 has two letters before and three after; an `after_first` of 3 would drop
    // the point.
    return letters(s.start, p) < min_before || letters(p, s.end) < min_after;
  });
  return points;
}

namespace detail {

// One element per character, so an index into the result differs from the byte offset once the
// text has non-ASCII characters.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    out.push_back(d.code_point);
    at += d.length;
  }
  return out;
}

std::string to_utf8(std::u32string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char32_t c : word) base::utf8::encode(c, out);
  return out;
}

}  // namespace detail

}  // namespace vt::compose::hyphen
