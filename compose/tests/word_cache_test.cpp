#include "compose/word_cache.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compose/tests/hb_oracle.h"
#include "compose/tests/test_fonts.h"
#include "fonts/features.h"

namespace vt::compose::shape {
namespace {

using testing::dejavu_sans;
using testing::load_face;

const std::string k_noto_serif = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";

fonts::FaceRef noto_serif() {
  static const fonts::FaceRef face = load_face(k_noto_serif);
  return face;
}

// Glyphs compared without the engine's flags: a word shaped alone may carry different
// unsafe-to-break flags at its edges than inside a line.
void expect_same_glyphs(const std::vector<ShapedGlyph>& a, const std::vector<ShapedGlyph>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ShapedGlyph x = a[i], y = b[i];
    x.flags = y.flags = 0;
    EXPECT_EQ(x, y) << "glyph " << i;
  }
}

std::string word(std::size_t n, std::size_t letters = 4) {
  std::string w;
  for (std::size_t i = 0; i < letters; ++i, n /= 26) w.push_back(char('a' + n % 26));
  return w;
}

TEST(WordCache, KeysTellEveryContextApart) {
  const hb_feature_t liga_off = *fonts::feature("-liga");
  const hb_feature_t kern_on = *fonts::feature("kern");
  hb_feature_t liga_part = liga_off;
  liga_part.end = 3;
  const std::vector<hb_feature_t> none, one{liga_off}, two{liga_off, kern_on}, swapped{kern_on, liga_off},
      part{liga_part};
  const std::vector<std::string> keys = {
      word_context_key(none, 1, false, false, std::nullopt),
      word_context_key(none, 2, false, false, std::nullopt),
      word_context_key(none, 1, true, false, std::nullopt),
      word_context_key(none, 1, false, true, std::nullopt),
      word_context_key(none, 1, false, false, ""),
      word_context_key(none, 1, false, false, "en"),
      word_context_key(none, 1, false, false, "en-US"),
      word_context_key(one, 1, false, false, std::nullopt),
      word_context_key(two, 1, false, false, std::nullopt),
      word_context_key(swapped, 1, false, false, std::nullopt),
      word_context_key(part, 1, false, false, std::nullopt),
      // A face id and a feature count whose bytes could run into each other if written loosely.
      word_context_key(none, 256, false, false, std::nullopt),
  };
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_EQ(word_context_key(two, 7, true, true, "de"), word_context_key(two, 7, true, true, "de"));
}

TEST(WordCache, TakesTextWithSpacesAndNoRightToLeftLetters) {
  struct Case {
    std::string_view text;
    bool cached;
  };
  const Case cases[] = {
      {"a", false},
      {" ", false},
      {"ab", false},
      {"a ", true},
      {"ab cd", true},
      {"ab\xC2\xA0" "cd", false},                      // a no-break space is not U+0020
      {"ab \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", false},  // an Arabic word
      {"ab \xD7\xA9\xD7\x9C", false},                  // a Hebrew word
      {"ab \xD9\xA1\xD9\xA2", true},                   // Arabic-Indic digits are not strongly RTL
  };
  for (const Case& c : cases) EXPECT_EQ(uses_word_cache(c.text), c.cached) << c.text;
}

TEST(WordCache, ShapesWordsAloneAndRebasesTheirClusters) {
  word_cache::clear();
  const fonts::FaceRef face = dejavu_sans();
  const std::string key = word_context_key({}, face->id(), false, false, "en");
  const std::string text = "xx ab cd yy";
  // The slice "ab cd" of a longer text: two words, "ab " and "cd", shaped without context.
  const std::vector<ShapedGlyph> got = shape_cached(*face, text, 3, 8, {}, false, false, "en");
  EXPECT_EQ(word_cache::words_in(key), 2u);
  std::vector<ShapedGlyph> want = shape_with_context(*face, "ab ", {}, false, {{}, {}, "en"});
  append_rebased(want, shape_with_context(*face, "cd", {}, false, {{}, {}, "en"}), 3);
  expect_same_glyphs(got, want);
  EXPECT_EQ(got.back().cluster, 4u);
  // Again: all hits, nothing new.
  const word_cache::Stats before = word_cache::stats();
  expect_same_glyphs(shape_cached(*face, text, 3, 8, {}, false, false, "en"), want);
  const word_cache::Stats after = word_cache::stats();
  EXPECT_EQ(after.hits - before.hits, 2u);
  EXPECT_EQ(after.misses, before.misses);
  EXPECT_GT(after.bytes, 0u);

  // One character goes around the cache, with its context.
  word_cache::clear();
  (void)shape_cached(*face, text, 3, 4, {}, false, false, "en");
  EXPECT_EQ(word_cache::stats().contexts, 0u);
  // So does a run holding an Arabic letter.
  (void)shape_cached(*face, "a \xD8\xB3", 0, 4, {}, false, false, "en");
  EXPECT_EQ(word_cache::stats().contexts, 0u);
}

TEST(WordCache, TheContextListIsClearedWhenItHoldsMoreThanTheBound) {
  word_cache::clear();
  const fonts::FaceRef face = dejavu_sans();
  auto shape_in = [&](std::size_t n) {
    const std::string lang = "x" + std::to_string(n);
    (void)shape_cached(*face, "a b", 0, 3, {}, false, false, lang);
  };
  for (std::size_t n = 0; n <= k_max_word_contexts; ++n) shape_in(n);
  // A new context arriving while 64 were listed joined them.
  EXPECT_EQ(word_cache::stats().contexts, k_max_word_contexts + 1);
  // One arriving while 65 are listed clears the list first.
  shape_in(k_max_word_contexts + 1);
  EXPECT_EQ(word_cache::stats().contexts, 1u);
  EXPECT_FALSE(word_cache::words_in(word_context_key({}, face->id(), false, false, "x0")));
}

TEST(WordCache, AMapIsClearedBeforeNewWordsWouldTakeItPastTheBound) {
  word_cache::clear();
  const fonts::FaceRef face = dejavu_sans();
  const std::string key = word_context_key({}, face->id(), false, false, std::nullopt);
  auto shape_words = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t n = from; n < to; ++n) text += word(n) + " ";
    (void)shape_cached(*face, text, 0, text.size(), {}, false, false, std::nullopt);
  };
  shape_words(0, k_max_words - 1);
  EXPECT_EQ(word_cache::words_in(key), k_max_words - 1);
  shape_words(k_max_words - 1, k_max_words);
  EXPECT_EQ(word_cache::words_in(key), k_max_words);
  // Known words add nothing and clear nothing.
  shape_words(0, 10);
  EXPECT_EQ(word_cache::words_in(key), k_max_words);
  // Two new words would make 50,002: the map is emptied, then takes them.
  shape_words(k_max_words, k_max_words + 2);
  EXPECT_EQ(word_cache::words_in(key), 2u);
  // A paragraph of more new words than a map holds caches only as many as fit.
  word_cache::clear();
  shape_words(0, k_max_words + 5);
  EXPECT_EQ(word_cache::words_in(key), k_max_words);
}

TEST(WordCache, AWholeTextIsKeptAsOneWordUnlessTheCacheSplitsIt) {
  const fonts::FaceRef face = dejavu_sans();
  const std::string key = word_context_key({}, face->id(), false, false, "ar");
  struct Case {
    std::string text;
    std::size_t words;
  };
  const Case cases[] = {
      {"\xD9\xA2", 1},                      // an Arabic-Indic digit
      {"\xD8\xB3\xD9\x84 \xD9\x85", 1},  // right to left, spaces and all
      {"ab", 1},
      {"ab cd", 2},  // words, as `shape_cached` takes them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    word_cache::clear();
    const std::vector<ShapedGlyph> want = shape_cached(*face, c.text, 0, c.text.size(), {}, false, false, "ar");
    word_cache::clear();
    EXPECT_EQ(shape_whole_cached(*face, c.text, {}, false, false, "ar"), want);
    EXPECT_EQ(word_cache::words_in(key), c.words);
    EXPECT_EQ(word_cache::stats().misses, c.words);
    // Read back as it was shaped, adding nothing.
    EXPECT_EQ(shape_whole_cached(*face, c.text, {}, false, false, "ar"), want);
    EXPECT_EQ(word_cache::words_in(key), c.words);
    EXPECT_EQ(word_cache::stats().hits, c.words);
    EXPECT_EQ(word_cache::stats().misses, c.words);
  }
}

TEST(WordCache, AWholeTextClearsAFullMapFirst) {
  word_cache::clear();
  const fonts::FaceRef face = dejavu_sans();
  const std::string key = word_context_key({}, face->id(), false, false, std::nullopt);
  std::string text;
  for (std::size_t n = 0; n < k_max_words - 1; ++n) text += word(n) + " ";
  (void)shape_cached(*face, text, 0, text.size(), {}, false, false, std::nullopt);
  (void)shape_whole_cached(*face, "\xD9\xA2", {}, false, false, std::nullopt);
  EXPECT_EQ(word_cache::words_in(key), k_max_words);
  (void)shape_whole_cached(*face, "\xD9\xA3", {}, false, false, std::nullopt);
  EXPECT_EQ(word_cache::words_in(key), 1u);
}

TEST(WordCache, ThreadsShapeWhileTheCacheIsCleared) {
  word_cache::clear();
  const fonts::FaceRef face = dejavu_sans();
  std::string text;
  for (std::size_t n = 0; n < 300; ++n) text += word(n % 120, 3) + " ";
  const std::vector<ShapedGlyph> want = shape_cached(*face, text, 0, text.size(), {}, false, false, "en");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread in its own languages too, so contexts come and go.
      for (int round = 0; round < 60; ++round) {
        const std::string lang = round % 2 ? "en" : "x" + std::to_string(t * 100 + round);
        const auto got = shape_cached(*face, text, 0, text.size(), {}, false, false, lang);
        if (lang == "en" && got != want) ++wrong;
      }
    });
  }
  std::thread clearer([&] {
    while (!stop) word_cache::clear();
  });
  for (auto& t : threads) t.join();
  stop = true;
  clearer.join();
  EXPECT_EQ(wrong, 0);
}

// Words that meet a space in pair kerning or contextual lookups of some faces: a space before
// "T", "V", "W" or "Y" and around quotation marks (Source Serif 4).
const char* const k_words[] = {"The", "quick", "brown", "fox", "jumps", "over", "lazy", "dog,", "office",
                               "affluent", "Wave", "AVAST", "To", "flying", "1/2", "(yes)", "don't", "ffi",
                               "Type", "ligature.", "\xE2\x80\x9CYes,\xE2\x80\x9D", "Very", "Young", "\xE2\x80\x98" "a\xE2\x80\x99"};

std::vector<ShapedGlyph> without_flags(std::vector<ShapedGlyph> glyphs) {
  for (ShapedGlyph& g : glyphs) g.flags = 0;
  return glyphs;
}

// English through the word cache equals the text shaped whole, on every built-in face and with
// kerning on or off: faces whose lookups reach across a space are shaped whole.
RC_GTEST_PROP(WordCache, EnglishThroughTheCacheEqualsTheTextShapedWhole, ()) {
  const auto picks = *rc::gen::nonEmpty(
      rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, std::size(k_words))));
  const bool kern_off = *rc::gen::arbitrary<bool>();
  std::string text;
  for (std::size_t i : picks) text += std::string(k_words[i]) + " ";
  text.pop_back();
  const hb_feature_t no_kern = *fonts::feature("-kern");
  const Features features = kern_off ? Features(&no_kern, 1) : Features{};
  std::vector<fonts::FaceRef> faces{dejavu_sans(), noto_serif()};
  for (const testing::BuiltInFace& f : testing::built_in_faces()) faces.push_back(f.face);
  for (const fonts::FaceRef& face : faces) {
    const auto cached = shape_cached(*face, text, 0, text.size(), features, false, false, "en");
    const auto whole = shape_with_context(*face, text, features, false, {{}, {}, "en"});
    RC_ASSERT(without_flags(cached) == without_flags(whole));
  }
}

TEST(WordCache, FacesWhoseKerningReachesFromASpaceAreShapedWhole) {
  const fonts::FaceRef serif = testing::built_in_faces().front().face;
  ASSERT_EQ(serif->family(), "Source Serif 4");
  const hb_feature_t no_kern = *fonts::feature("-kern");
  const hb_feature_t kern_part{HB_TAG('k', 'e', 'r', 'n'), 0, 0, 3};
  const hb_feature_t kern_on_part{HB_TAG('k', 'e', 'r', 'n'), 1, 0, 3};
  const std::vector<hb_feature_t> off_then_part{no_kern, kern_on_part};
  struct Case {
    const char* what;
    fonts::FaceRef face;
    Features features;
    bool across;
  };
  const Case cases[] = {
      {"Source Serif 4", serif, {}, true},
      {"Source Serif 4 without kerning", serif, Features(&no_kern, 1), false},
      // Kerning off for part of the text only still kerns the rest.
      {"kerning off in part", serif, Features(&kern_part, 1), true},
      {"kerning off, then on in part", serif, off_then_part, true},
      {"DejaVu Sans", dejavu_sans(), {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(space_reach(*c.face, c.features, false).in("a b"), c.across) << c.what;
  // DejaVu Sans joins a space and an Arabic mark in Arabic text only: Latin text keeps its words.
  const SpaceReach dejavu = space_reach(*dejavu_sans(), {}, false);
  EXPECT_FALSE(dejavu.all);
  EXPECT_EQ(dejavu.scripts, (std::vector<hb_tag_t>{HB_TAG('a', 'r', 'a', 'b')}));
  EXPECT_FALSE(dejavu.in("na\xC3\xAFve caf\xC3\xA9"));
  EXPECT_TRUE(dejavu.in("\xD9\xA1 \xD9\x8B"));  // an Arabic-Indic digit, a space, a fathatan

  // Such text makes no words and equals the text shaped whole; the same face without kerning
  // shapes each distinct word once.
  word_cache::clear();
  const std::string text = "a To a Very a";
  const std::vector<ShapedGlyph> whole = shape_with_context(*serif, text, {}, false, {{}, {}, "en"});
  EXPECT_FALSE(splits_into_words(*serif, text, {}, false, false, "en"));
  EXPECT_EQ(without_flags(shape_cached(*serif, text, 0, text.size(), {}, false, false, "en")), without_flags(whole));
  EXPECT_EQ(word_cache::stats().words, 0u);
  EXPECT_EQ(word_cache::stats().misses, 0u);
  // The space before "T" is kerned: shaped alone, the word "a " would keep its whole space.
  EXPECT_LT(whole[1].x_advance, shape_with_context(*serif, "a ", {}, false, {{}, {}, "en"})[1].x_advance);
  EXPECT_TRUE(splits_into_words(*serif, text, Features(&no_kern, 1), false, false, "en"));
  for (int pass = 0; pass < 2; ++pass)
    (void)shape_cached(*serif, text, 0, text.size(), Features(&no_kern, 1), false, false, "en");
  EXPECT_EQ(word_cache::stats().words, 4u);  // "a ", "To ", "Very ", "a"
  EXPECT_EQ(word_cache::stats().misses, 5u);
  EXPECT_EQ(word_cache::stats().hits, 5u);
}

// The reference shaper agrees: a line of English through the word cache equals the line shaped
// whole by hb-shape, on every built-in face and the two faces the tests above use.
TEST(WordCache, EnglishThroughTheCacheEqualsTheReferenceShaperOnTheWholeLine) {
  std::string line;
  for (const char* w : k_words) line += std::string(w) + " ";
  line.pop_back();
  struct Font {
    std::string path;
    fonts::FaceRef face;
  };
  std::vector<Font> fonts{{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejavu_sans()},
                          {k_noto_serif, noto_serif()}};
  const std::string dir = ::testing::TempDir();
  for (const testing::BuiltInFace& f : testing::built_in_faces()) {
    const std::string path = dir + "/" + f.name + ".ttf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()),
                                                 std::streamsize(f.bytes.size()));
    fonts.push_back({path, f.face});
  }
  for (const Font& font : fonts) {
    SCOPED_TRACE(font.path);
    word_cache::clear();
    const auto want = testing::parse_hb(testing::run_tool(testing::hb_shape_cmd(font.path, "ltr", "", "en", "", "", "", line)));
    ASSERT_FALSE(want.empty());
    expect_same_glyphs(shape_cached(*font.face, line, 0, line.size(), {}, false, false, "en"), want);
  }
}

}  // namespace
}  // namespace vt::compose::shape
