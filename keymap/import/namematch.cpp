/*
 * Proposes commands by comparing letters, words and character pairs. The constructor prepares the
 * candidates and files their positions in three indexes; `propose` prepares the foreign name in
 * the same way, gathers the positions filed under its keys, scores those and lets `decide` choose.
 * A score above zero needs a shared fold, word or pair, so candidates the indexes don't return
 * would have scored zero. A new way to score must therefore come with an index that finds its
 * candidates.
 */
#include "keymap/import/namematch.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "base/utf8.h"
#include "keymap/text.h"

namespace vt::keymap::import::namematch {
namespace {

// Scores are ratios of small counts; a threshold holds for a score equal to it up to rounding.
constexpr double k_eps = 1e-9;

bool is_numeric(char32_t c) noexcept { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool is_alnum(char32_t c) noexcept {
  // ASCII is answered here without asking ICU.
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || is_numeric(c);
}
bool is_upper(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_lower(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

/// Calls `f` with each character of the full lower-case mapping of `c` in the root locale.
template <class F>
void each_lower(char32_t c, F&& f) {
  if (c < 0x80) {
    f(c >= U'A' && c <= U'Z' ? c + 0x20 : c);
    return;
  }
  UChar in[2];
  std::int32_t n = 0;
  UBool error = false;
  U16_APPEND(in, n, 2, static_cast<UChar32>(c), error);
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: the Turkish dotted capital I lowers as everywhere else.
  const std::int32_t m = u_strToLower(out, 8, in, n, "", &status);
  // `u_strToLower` returns the length it needs, so `m` above 8 means the result did not fit. In
  // these cases the character is passed on unchanged rather than dropped.
  if (error || U_FAILURE(status) || m > 8) {
    f(c);
    return;
  }
  // One character may lower to several: U+0130 gives "i" and U+0307, and `f` runs for both.
  for (std::int32_t i = 0; i < m;) {
    UChar32 d;
    U16_NEXT(out, i, m, d);
    f(static_cast<char32_t>(d));
  }
}

template <class F>
void each_char(std::string_view text, F&& f) {
  // The loop relies on `decode` reporting a length of at least one byte.
  for (std::size_t i = 0; i < text.size();) {
    const auto d = base::utf8::decode(text, i);
    i += d.length;
    f(d.code_point);
  }
}

// A code point fits in 32 bits, so different pairs get different keys.
std::uint64_t packed(const Pair& p) noexcept { return (std::uint64_t{p.first} << 32) | p.second; }

// Looking at the last position is enough to keep out repeats, because the constructor files
// candidates in rising order.
void file(std::vector<std::uint32_t>& list, std::uint32_t i) {
  if (list.empty() || list.back() != i) list.push_back(i);
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out.push_back(std::move(word));
    // A moved-from string has no promised content, so it is emptied before the next word.
    word.clear();
  };
  bool after_lower_or_digit = false;
  each_char(text, [&](char32_t c) {
    if (!is_alnum(c)) {
      flush();
      after_lower_or_digit = false;
      return;
    }
    // In "fitPage" the "P" follows a lowercase letter and ends "fit". In "HTML" each capital
    // follows a capital or nothing, so the word goes on.
    if (after_lower_or_digit && is_upper(c)) flush();
    each_lower(c, [&](char32_t l) { base::utf8::encode(l, word); });
    // Judged by the character as written. The lowered form would make every capital look lowercase
    // and split "HTML" into single letters.
    after_lower_or_digit = is_lower(c) || is_numeric(c);
  });
  // The last word has no separator behind it to end it.
  flush();
  return out;
}

namespace {

/// `word_overlap` of two sorted lists.
template <class T>
double overlap_sorted(std::span<const T> x, std::span<const T> y) {
  // Also keeps two empty lists from dividing zero by zero.
  if (x.empty() || y.empty()) return 0;
  std::size_t shared = 0;
  // Both lists must be sorted. A match moves both sides on, so repeats count as often as both
  // lists hold them: a, a, b against a, b shares 2 and gives 4/5.
  for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
    if (x[i] == y[j]) ++shared, ++i, ++j;
    else if (x[i] < y[j]) ++i;
    else ++j;
  }
  return 2.0 * double(shared) / double(x.size() + y.size());
}

}  // namespace

double word_overlap(std::span<const std::string> a, std::span<const std::string> b) {
  // The views are sorted in place of the strings, so the caller's lists keep their order and no
  // text is copied.
  std::vector<std::string_view> x(a.begin(), a.end()), y(b.begin(), b.end());
  std::ranges::sort(x);
  std::ranges::sort(y);
  return overlap_sorted<std::string_view>(x, y);
}

Text Text::of(std::string_view raw) {
  Text t;
  std::u32string chars;
  // Separators are dropped before pairing, so "Zoom In" and "ZoomIn" both fold to "zoomin", and
  // the pair "mi" spans the gap.
  each_char(text::first_chars(raw, k_text_chars), [&](char32_t c) {
    if (!is_alnum(c)) return;
    each_lower(c, [&](char32_t l) {
      chars.push_back(l);
      base::utf8::encode(l, t.folded);
    });
  });
  // Words are cut from the raw text, because the fold has already lost the capitals and separators
  // that mark them.
  t.words = namematch::words(text::first_chars(raw, k_text_chars));
  t.sorted_words = t.words;
  std::ranges::sort(t.sorted_words);
  // Written as `i + 1 < size` so that an empty text does not wrap below zero; fewer than two
  // characters give no pairs.
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) t.pairs.emplace_back(chars[i], chars[i + 1]);
  std::ranges::sort(t.pairs);
  return t;
}

Prepared Prepared::of(const Candidate& c) {
  Prepared p;
  std::string_view key = c.key;
  for (const std::string_view prefix : {"tool:", "panel:"})
    if (key.starts_with(prefix)) key.remove_prefix(prefix.size());
  for (std::size_t start = 0;;) {
    const std::size_t dot = key.find('.', start);
    for (std::string& w : words(key.substr(start, dot == std::string_view::npos ? key.npos : dot - start)))
      p.id_words.push_back(std::move(w));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Joined before sorting, since this is compared with a folded name: "zoom.fitPage" gives
  // "zoomfitpage", which "Zoom Fit Page" matches with score 1.
  for (const std::string& w : p.id_words) p.joined += w;
  p.sorted_id_words = p.id_words;
  std::ranges::sort(p.sorted_id_words);
  for (const std::string& text : c.texts) p.texts.push_back(Text::of(text));
  return p;
}

// "zoom page" against the text "fit page" shares one word of two, 2/4 = 0.5, and three pairs of 7
// and 6, 6/13 or about 0.46, weighed down to 0.42; the words win with 0.5. Pairs alone reach at
// most 0.9, below an equal fold.
double Prepared::score(const Text& t) const {
  // 1., 2.
  if (t.folded.empty()) return 0;
  if (t.folded == joined) return 1;
  for (const Text& x : texts)
    if (t.folded == x.folded) return 1;
  // 3.
  double w = overlap_sorted<std::string>(t.sorted_words, sorted_id_words);
  for (const Text& x : texts) w = std::max(w, overlap_sorted<std::string>(t.sorted_words, x.sorted_words));
  // 4.
  double b = 0;
  if (!t.pairs.empty())
    for (const Text& x : texts) {
      if (x.pairs.empty()) continue;
      std::size_t shared = 0;
      for (std::size_t i = 0, j = 0; i < t.pairs.size() && j < x.pairs.size();) {
        if (t.pairs[i] == x.pairs[j]) ++shared, ++i, ++j;
        else if (t.pairs[i] < x.pairs[j]) ++i;
        else ++j;
      }
      b = std::max(b, 2.0 * double(shared) / double(t.pairs.size() + x.pairs.size()));
    }
  // 5.
  return std::max(w, 0.9 * b);
}

Matcher::Matcher(std::span<const Candidate> candidates) {
  prepared_.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    Prepared p = Prepared::of(candidates[i]);
    // The joined id goes into the same index as the folded texts, because `score` gives 1 for a
    // match with either.
    file(by_folded_[p.joined], at);
    for (const std::string& w : p.id_words) file(by_word_[w], at);
    for (const Text& t : p.texts) {
      file(by_folded_[t.folded], at);
      for (const std::string& w : t.words) file(by_word_[w], at);
      for (const Pair& pair : t.pairs) file(by_pair_[packed(pair)], at);
    }
    // Moved last, as the filing above still reads from `p`.
    prepared_.push_back(std::move(p));
  }
}

Proposal Matcher::propose(std::string_view name) const {
  // 1.
  const Text t = Text::of(name);
  // 2. Each candidate met once, by a flag.
  std::vector<bool> met(prepared_.size(), false);
  std::vector<std::uint32_t> found;
  auto gather = [&](const Positions& list) {
    for (const std::uint32_t p : list)
      if (!met[p]) met[p] = true, found.push_back(p);
  };
  // A candidate text without letters or digits is filed under the empty key; a name without any
  // must not collect those.
  if (const auto it = by_folded_.find(t.folded); !t.folded.empty() && it != by_folded_.end()) gather(it->second);
  for (const std::string& w : t.words)
    if (const auto it = by_word_.find(w); it != by_word_.end()) gather(it->second);
  for (std::size_t i = 0; i < t.pairs.size(); ++i) {
    // The pairs are sorted, so repeats are neighbours and one lookup serves them all.
    if (i > 0 && t.pairs[i] == t.pairs[i - 1]) continue;
    if (const auto it = by_pair_.find(packed(t.pairs[i])); it != by_pair_.end()) gather(it->second);
  }
  last_scored_ = found.size();
  std::vector<Scored> scored;
  scored.reserve(found.size());
  // `found` is in order of discovery; `decide` brings the scores into their final order.
  for (const std::uint32_t p : found) scored.push_back({prepared_[p].score(t), p});
  return decide(std::move(scored));
}

// The small tolerance matters at the limits: 0.7 - 0.6 comes out just below 0.1 in binary, yet
// such a lead still counts as sure.
Proposal decide(std::vector<Scored> scored) {
  std::erase_if(scored, [](const Scored& s) { return s.score < k_keep_score - k_eps; });
  // 3. Highest first; equal scores by position.
  std::ranges::sort(scored, [](const Scored& a, const Scored& b) {
    // Compared exactly, because "equal within a tolerance" does not carry over from one pair to
    // the next and would break the ordering `sort` needs.
    return a.score != b.score ? a.score > b.score : a.position < b.position;
  });
  // 4.
  if (!scored.empty() && scored[0].score >= k_sure_score - k_eps &&
      (scored.size() == 1 || scored[0].score - scored[1].score >= k_sure_gap - k_eps))
    return proposal::Sure{scored[0].position, scored[0].score};
  // Scores of 0.65 and 0.6 end here with both listed, as the lead is too small. With no candidate
  // left the list is empty.
  proposal::Choices choices;
  for (std::size_t i = 0; i < scored.size() && i < k_max_choices; ++i) choices.positions.push_back(scored[i].position);
  return choices;
}

}  // namespace vt::keymap::import::namematch
