/*
 * Checks the step that turns a paragraph's text into break marks on its glyphs, and the cache of
 * word points behind it. Most tests build one glyph a character, run hyphenation_points() and turn
 * the marks back into byte offsets, which are compared with what hyphen_points_in() gives for the
 * single words. Three kinds of position meet here: story offsets in glyphs and ranges, byte
 * offsets in the paragraph, and character indices within a word. The cache is shared by the whole
 * process, so its tests clear it before they count anything. The last test compares the same walk
 * with pyphen on Spanish words.
 */
#include "compose/hyphen_points.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "compose/tests/oracle.h"
#include "doc/para_attrs.h"

namespace vt::compose {
namespace {

using shape::Glyph;
using Points = std::vector<std::size_t>;

// The paragraph starts at story offset 100; one glyph a character, spaces break.
constexpr std::size_t k_base = 100;

// Builds the glyph run of a text without shaping: "é" becomes one glyph with text_len 2. Offsets
// start at k_base and not at 0, so code that mixes up story offsets and paragraph offsets gives
// wrong answers here.
std::vector<Glyph> glyphs_of(std::string_view text) {
  std::vector<Glyph> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    Glyph g;
    g.ch = g.source_ch = g.display_ch = d.code_point;
    g.advance = 5;
    g.text_start = k_base + pos;
    g.text_len = d.length;
    out.push_back(g);
    pos += d.length;
  }
  return out;
}

// Text offsets (from the paragraph's start) of the ends of marked glyphs.
std::vector<std::size_t> marked_ends(const std::vector<Glyph>& gs, const std::vector<bool>& marks) {
  // The marks run parallel to the glyphs, and a mark on glyph i means a break after it. In a
  // one-byte text a mark on glyph 2 gives 102 + 1 - 100 = 3, the offset where the next line would
  // start.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < gs.size(); ++i)
    if (marks[i]) out.push_back(gs[i].text_start + gs[i].text_len - k_base);
  return out;
}

std::vector<std::size_t> points_of(std::string_view text, const doc::ParaProps& p,
                                   std::span<const LangRange> ranges = {}, const HyphenExceptions& ex = {}) {
  // With no ranges given, the walk has to agree with expected() called with a default-made Lang.
  const auto gs = glyphs_of(text);
  return marked_ends(gs, hyphenation_points(text, k_base, gs, p, ranges, ex));
}

// Byte ends of the breaks hyphen_points_in gives for a word at `at` in the text.
std::vector<std::size_t> expected(std::string_view text, std::size_t at, std::size_t len, const doc::ParaProps& p,
                                  hyphen::Lang lang = {}) {
  const std::string_view word = text.substr(at, len);
  // The four values are positional: shortest word, letters before a break, letters after it, and
  // whether capitalised words may break.
  const hyphen::Limits limits{p.hyph_min_word, p.hyph_after_first, p.hyph_before_last, p.hyph_capitalized};
  std::vector<std::size_t> offsets;
  // Entry i is the byte where character i starts. For "étude" that is 0, 2, 3, 4, 5, so a break
  // before character 1 lies at byte 2. The checked at() below throws if a break is given past the
  // last character.
  for (std::size_t pos = 0; pos < word.size(); pos += base::utf8::decode(word, pos).length) offsets.push_back(pos);
  std::vector<std::size_t> out;
  for (std::size_t b : hyphen::hyphen_points_in(word, limits, lang)) out.push_back(at + offsets.at(b));
  return out;
}

// Appends without sorting. The first list must belong to the earlier word, since marked_ends()
// reports offsets in rising order.
std::vector<std::size_t> joined(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(HyphenationPoints, WordsOfTheWalk) {
  doc::ParaProps p;
  const std::string text = "the composition of paragraphs";
  const auto want_a = expected(text, 4, 11, p);
  // If this word had no points, the comparison below could hold with nothing marked at all. "the"
  // and "of" are absent from the expected list, so a mark in either would fail it.
  ASSERT_FALSE(want_a.empty());
  EXPECT_EQ(points_of(text, p), joined(want_a, expected(text, 19, 10, p)));
  p.hyphenate = false;
  EXPECT_TRUE(points_of(text, p).empty());
}

TEST(HyphenationPoints, TheLastWordOnlyWhenAsked) {
  doc::ParaProps p;
  const std::string text = "composition paragraphs.";
  const auto first = expected(text, 0, 11, p);
  EXPECT_EQ(points_of(text, p), joined(first, expected(text, 12, 10, p)));
  // The full stop after "paragraphs" does not keep it from being the last word; its points go and
  // those of the first word stay.
  p.hyph_last_word = false;
  EXPECT_EQ(points_of(text, p), first);
}

TEST(HyphenationPoints, SoftHyphensDecide) {
  doc::ParaProps p;
  // A word containing U+00AD, and a word right after one, get no automatic points.
  EXPECT_TRUE(points_of("compo\u00ADsition", p).empty());
  EXPECT_TRUE(points_of("-\u00ADcomposition", p).empty());
  const std::string text = "compo\u00ADsition composition";
  EXPECT_EQ(points_of(text, p), expected(text, 15, 11, p));
}

TEST(HyphenationPoints, ExceptionsAreLookedUpLowerCased) {
  doc::ParaProps p;
  // The keys are in lower case, and the walk lowers the paragraph's word before looking it up, so
  // "Table" and "ÉTUDE" both find their entry.
  const HyphenExceptions ex{{"table", {2}}, {"\u00e9tude", {1, 3}}};
  const std::string tables = "Table tables";
  // "tables" is not listed: the tables' points.
  EXPECT_EQ(points_of(tables, p, {}, ex), joined({2}, expected(tables, 6, 6, p)));
  // Character indices, not bytes: "É" takes two bytes.
  EXPECT_EQ(points_of("\u00c9TUDE", p, {}, ex), (std::vector<std::size_t>{2, 4}));
  // A word the exceptions do not list keeps its table points.
  const std::string text = "table composition";
  EXPECT_EQ(points_of(text, p, {}, ex), joined({2}, expected(text, 6, 11, p)));
}

TEST(HyphenationPoints, LimitsReachTheTables) {
  struct Case {
    const char* what;
    std::uint32_t min_word, after_first, before_last;
    bool capitalized;
    std::string text;
  };
  const Case cases[] = {
      {"defaults", 5, 2, 2, true, "hyphenation"},
      {"three before, four after", 5, 3, 4, true, "hyphenation"},
      {"long words only", 12, 2, 2, true, "hyphenation"},
      {"capitalised words are left", 5, 2, 2, false, "Hyphenation"},
      {"capitalised words allowed", 5, 2, 2, true, "Hyphenation"},
      {"apostrophes at the ends", 2, 1, 1, true, "'hyphenation'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc::ParaProps p;
    p.hyph_min_word = c.min_word;
    p.hyph_after_first = c.after_first;
    p.hyph_before_last = c.before_last;
    p.hyph_capitalized = c.capitalized;
    // This shows that the paragraph's settings arrive unchanged at the word lookup. Both sides may
    // be empty, as for the 11 letters of "hyphenation" under a minimum of 12, so the checks after
    // the loop also state outright which answers must be empty.
    EXPECT_EQ(points_of(c.text, p), expected(c.text, 0, c.text.size(), p));
  }
  // Apostrophes at the ends are no letters for the limits: three letters before, three after.
  doc::ParaProps three;
  three.hyph_after_first = 3;
  three.hyph_before_last = 3;
  const std::string quoted = "'hyphenation'";
  const auto q = points_of(quoted, three);
  ASSERT_FALSE(q.empty());
  // The opening apostrophe takes one byte and three letters follow it, so the first allowed break
  // is at 4. At the other end three letters and an apostrophe must remain: 13 - 4 = 9 is the last.
  for (std::size_t b : q) {
    EXPECT_GE(b, 4u);
    EXPECT_LE(b, quoted.size() - 4);
  }
  doc::ParaProps off;
  off.hyph_capitalized = false;
  EXPECT_TRUE(points_of("Hyphenation", off).empty());
  EXPECT_FALSE(points_of("hyphenation", off).empty());
}

TEST(HyphenationPoints, LanguagesOfTheRanges) {
  doc::ParaProps p;
  const std::string text = "composition desarrollo composition";
  // "composition" and a space fill bytes 0 to 11, so the Spanish word starts at 12 and the third
  // word at 23. The ranges below are in story offsets, each ending one past its last byte.
  const std::size_t es = 12, es_len = 10, third = es + es_len + 1;
  // The Spanish word in a Spanish range, the last in a range without hyphenation.
  const LangRange ranges[] = {{k_base + es, k_base + es + es_len, hyphen::Lang::spanish},
                              {k_base + third, k_base + text.size(), k_lang_none}};
  const auto want = joined(expected(text, 0, 11, p), expected(text, es, es_len, p, hyphen::Lang{hyphen::Lang::spanish}));
  // If both languages broke this word alike, the test could not tell whether the range was used.
  ASSERT_NE(expected(text, es, es_len, p, hyphen::Lang{hyphen::Lang::spanish}), expected(text, es, es_len, p));
  EXPECT_EQ(points_of(text, p, ranges), want);
}

TEST(HyphenationPoints, AWordOffCharacterBoundariesIsSkipped) {
  doc::ParaProps p;
  const std::string text = "composition";
  auto gs = glyphs_of(text);
  // The last glyph starts at byte 10 and now claims to end at 12, while the text has 11 bytes. The
  // whole word goes unmarked, not just its last glyph.
  gs.back().text_len = 2;  // past the paragraph's text
  EXPECT_TRUE(marked_ends(gs, hyphenation_points(text, k_base, gs, p, {}, {})).empty());
  const std::string accented = "\u00e9composition";
  auto split = glyphs_of(accented);
  split.front().text_start += 1;  // inside "é"
  split.front().text_len = 1;
  EXPECT_TRUE(marked_ends(split, hyphenation_points(accented, k_base, split, p, {}, {})).empty());
}

TEST(HyphenationPoints, NoBreakGlyphsEndAWord) {
  doc::ParaProps p;
  auto gs = glyphs_of("composition");
  // The same word with ordinary glyphs has at least two points, as the next test asserts, so the
  // empty result here comes from the flag.
  for (Glyph& g : gs) g.no_break = true;
  EXPECT_TRUE(marked_ends(gs, hyphenation_points("composition", k_base, gs, p, {}, {})).empty());
}

TEST(SuppressHyphens, OnlyTheForbiddenPointGoes) {
  doc::ParaProps p;
  const std::string text = "composition";
  const auto gs = glyphs_of(text);
  auto marks = hyphenation_points(text, k_base, gs, p, {}, {});
  const auto before = marked_ends(gs, marks);
  ASSERT_GE(before.size(), 2u);
  // An empty list must leave the marks as they are. suppress_hyphens() edits them in place, so the
  // second call works on the same vector.
  suppress_hyphens(marks, gs, {});
  EXPECT_EQ(marked_ends(gs, marks), before);
  // A forbidden point is named by the story offset where the marked glyph ends, hence k_base is
  // added back to the paragraph offset.
  const std::uint64_t forbidden[] = {k_base + before[0]};
  suppress_hyphens(marks, gs, forbidden);
  EXPECT_EQ(marked_ends(gs, marks), std::vector<std::size_t>(before.begin() + 1, before.end()));
}

TEST(PointCache, BothBounds) {
  detail::clear_point_cache();
  // An empty answer is an answer too: words without points are stored like others, as the counts
  // below show.
  auto none = [] { return Points{}; };
  // Limits: 32 kept, a 33rd empties the list first.
  for (std::uint32_t k = 0; k < k_max_point_limits; ++k) (void)detail::cached_points({k + 2, 2, 2, true}, 0, "x", none);
  EXPECT_EQ(detail::point_cache_stats({}).limits, 32u);
  (void)detail::cached_points({100, 2, 2, true}, 0, "x", none);
  // The loop used minimum lengths 2 to 33, so 100 is a new set of limits. Those in the list before
  // it are gone, the default ones among them.
  EXPECT_EQ(detail::point_cache_stats({}).limits, 1u);
  // Words: 100,000 kept, the next empties the map first.
  detail::clear_point_cache();
  const hyphen::Limits limits{};
  for (std::size_t i = 0; i < k_max_point_words; ++i) (void)detail::cached_points(limits, 0, std::to_string(i), none);
  EXPECT_EQ(detail::point_cache_stats(limits).words, 100'000u);
  (void)detail::cached_points(limits, 0, "0", none);  // already there
  // A hit on a full map must not empty it; making room is for a word that is not there yet.
  EXPECT_EQ(detail::point_cache_stats(limits).words, 100'000u);
  (void)detail::cached_points(limits, 0, "new", none);
  EXPECT_EQ(detail::point_cache_stats(limits).words, 1u);
  // Drops the entries this test made, so that no later test in the process meets them.
  detail::clear_point_cache();
}

TEST(PointCache, KeyedByLimitsLanguageAndWordAndComputedWithoutTheLock) {
  detail::clear_point_cache();
  int calls = 0;
  bool unlocked = true;
  // Makes a callback that returns fixed points, counts its runs and notes whether the cache's lock
  // was free while it ran. The points are copied into the inner lambda; the counter and the flag
  // are shared by reference.
  auto compute = [&](Points p) {
    return [&, p] {
      ++calls;
      // Once false, the flag stays false, so a single run under the lock is enough to fail the
      // test.
      unlocked &= detail::point_cache_unlocked();
      return p;
    };
  };
  EXPECT_EQ(detail::cached_points({}, 0, "word", compute({2})), Points{2});
  // The callback offers {3} but the stored {2} comes back, so a hit does not run it. The three
  // lookups after this each change one part of the key, namely the language, the shortest word or
  // the capitals flag, and each must compute anew.
  EXPECT_EQ(detail::cached_points({}, 0, "word", compute({3})), Points{2});
  EXPECT_EQ(detail::cached_points({}, 5, "word", compute({3})), Points{3});
  EXPECT_EQ(detail::cached_points({6, 2, 2, true}, 0, "word", compute({4})), Points{4});
  EXPECT_EQ(detail::cached_points({5, 2, 2, false}, 0, "word", compute({1})), Points{1});
  // Five lookups with one hit among them.
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(unlocked);
  detail::clear_point_cache();
}

TEST(PointCache, ThreadsHyphenateTogether) {
  detail::clear_point_cache();
  doc::ParaProps p;
  const std::string text = "the composition of paragraphs is hyphenated in parallel by many threads";
  // Computed before any thread starts, so the expected points come from a walk that nothing
  // disturbed.
  const auto want = points_of(text, p);
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int k = 0; k < 50; ++k) {
        // The threads just count mismatches; the test checks the total once after all have been
        // joined.
        if (points_of(text, p) != want) ++wrong;
        // Each thread empties the shared cache five times while others are looking words up. A
        // walk must give the same points whether its entries are still there or were dropped in
        // the middle of it.
        if (k % 10 == 0) detail::clear_point_cache();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

// Accented Spanish words through the glyph walk, against Debian's python3-pyphen on the same pattern
// file (2 letters before and after each point, words of at least 5 letters).
TEST(HyphenationPointsOracle, AccentedSpanishMatchesPyphen) {
  std::ifstream in("/usr/share/dict/spanish");
  ASSERT_TRUE(in.good()) << "install the packages in scripts/deps.d/compose.list";
  std::vector<std::string> words;
  std::size_t seen = 0;
  for (std::string w; std::getline(in, w);) {
    const bool ascii_upper = !w.empty() && w[0] >= 'A' && w[0] <= 'Z';
    const bool accented = w.find_first_of("\xC3") != std::string::npos;
    // 0xC3 is the first UTF-8 byte of the letters U+00C0 to U+00FF, so a word without it has none
    // of the accented letters wanted here. Words that start with A to Z or with this byte are left
    // out, which removes capitals such as "É".
    if (!accented || ascii_upper || w.find('\xC3', 0) == 0) continue;
    // The counter runs over accepted words, so the step of 40 is taken within the accented ones
    // and not within the whole list.
    if (seen++ % 40 == 0) words.push_back(w);
  }
  ASSERT_GT(words.size(), 300u);
  const std::string input = ::testing::TempDir() + "hyphen_points_oracle_" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (const auto& w : words) out << w << '\n';
  }
  const std::string got = testing::run_tool("/usr/bin/python3 " + testing::shell_quote(VT_HYPHEN_ORACLE) + " " +
                                            testing::shell_quote(std::string(VT_HYPHEN_DIR) + "/hyph_es_ES.dic") +
                                            " 2 2 < " + testing::shell_quote(input));
  std::remove(input.c_str());
  std::istringstream lines(got);
  doc::ParaProps p;
  std::size_t k = 0, marked = 0;
  for (std::string l; std::getline(lines, l); ++k) {
    // Guards words[k] should the tool print more lines than it was given; the check after the loop
    // catches fewer.
    ASSERT_LT(k, words.size());
    const std::string& w = words[k];
    Points want;
    std::istringstream parts(l);
    for (std::string n; std::getline(parts, n, ',');) want.push_back(std::stoul(n));
    // pyphen is given no word length, while the default paragraph settings leave words of fewer
    // than five letters whole. Characters are counted here, since an accented letter takes two
    // bytes.
    if (base::utf8::count_chars(w) < 5) want.clear();
    // The word in a sentence, so it is not the paragraph's last; character positions to bytes.
    const std::string text = w + " y";
    const LangRange es[] = {{k_base, k_base + text.size(), hyphen::Lang::spanish}};
    std::vector<std::size_t> chars;
    // The word starts the text, so an offset in the paragraph is also one in the word. A break
    // after "fá" is at byte 3 and counts as 2, the unit that pyphen uses.
    for (std::size_t b : points_of(text, p, es)) chars.push_back(base::utf8::count_chars(std::string_view(w).substr(0, b)));
    EXPECT_EQ(chars, want) << w;
    marked += chars.size();
  }
  EXPECT_EQ(k, words.size());
  // Asks for more than one point a word on average, so the test cannot pass on a run of empty
  // answers.
  EXPECT_GT(marked, words.size());
}

}  // namespace
}  // namespace vt::compose
