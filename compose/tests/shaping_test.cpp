/*
 * Checks text shaping against an external reference shaper, against the face's own metrics and
 * against values worked out by hand. In the reference tests one call shapes a text, a command line
 * tool shapes the same text, and its parsed output is adjusted to the same conventions so that
 * ShapedGlyph records can be compared whole. Throughout, clusters are byte offsets into the text
 * passed in, and glyphs come back in logical order even for right-to-left runs. Shaping keeps a
 * buffer per thread, so the tests of that state start new threads to get a known clean starting
 * point.
 */
#include "compose/shaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compose/tests/hb_oracle.h"
#include "compose/tests/oracle.h"
#include "compose/tests/test_fonts.h"
#include "fonts/features.h"
#include "fonts/vertical.h"

namespace vt::compose::shape {
namespace {

using testing::feature_text;
using testing::hb_shape_cmd;
using testing::load_face;
using testing::parse_features;
using testing::parse_hb;
using testing::run_tool;
using testing::shell_quote;

const std::string k_noto = "/usr/share/fonts/truetype/noto/";
const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// One line to shape. `pre` and `post` are the text around it, which can influence joining but
// yields no glyphs of its own; `features` is a comma-separated list such as "-calt,+kern", and
// empty means no explicit features.
struct OracleCase {
  std::string font;
  std::string text;
  std::string pre, post, language, features;
};

// Our side shapes the mixed-direction line in one call, while the tool is run once per direction
// run, so the test also covers how the line is split, what context each run sees and how the runs
// are joined.
TEST(ShapeWithContext, MatchesTheReferenceShaperRunByRun) {
  const std::vector<OracleCase> cases = {
      {k_dejavu, "The word \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (peace) and \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 too", "", "", "en", ""},
      {k_dejavu, "office \xD8\xA8\xD9\x8A\xD8\xAA \xD7\x91\xD7\x99\xD7\xAA fin", "x", "y", "en", "-liga"},
      {k_noto + "NotoSansArabic-Regular.ttf", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85",
       "\xD8\xA8", "\xD9\x83", "ar", "-calt,+kern"},
      {k_noto + "NotoSansHebrew-Regular.ttf", "\xD7\xA9\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D", "", "", "he", ""},
      {k_noto + "NotoSans-Regular.ttf", "fi ffl Te AV 1/2", "", "", "en-US", "+dlig,-kern"},
  };
  // Counts glyphs flagged as tatweel over all cases, so the comparison cannot pass with the flag
  // unset everywhere.
  std::size_t tatweels = 0;
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.text);
    const fonts::FaceRef face = load_face(c.font);
    const std::vector<hb_feature_t> features = parse_features(c.features);
    const std::vector<ShapedGlyph> ours =
        shape_with_context(*face, c.text, features, false, {c.pre, c.post, c.language});
    // Position in `ours`, carried across the runs: each run's expected glyphs must follow directly
    // on those of the run before.
    std::size_t at = 0;
    for (const fonts::DirectionRun& run : fonts::direction_runs(c.text)) {
      char script[5] = {};
      hb_tag_to_string(hb_script_to_iso15924_tag(run.script), script);
      // The outer context reaches just the ends of the line. A run starting at byte 9 sees the
      // first nine bytes of the text as its context, not `pre`; the same holds for `post` at the
      // other end.
      const std::string before = run.start == 0 ? c.pre : c.text.substr(0, run.start);
      const std::string after = run.end == c.text.size() ? c.post : c.text.substr(run.end);
      const std::string cmd =
          hb_shape_cmd(c.font, run.rtl ? "rtl" : "ltr", script, c.language,
                       feature_text(fonts::script_features(features, run.script)), before, after,
                       c.text.substr(run.start, run.end - run.start));
      std::vector<ShapedGlyph> expected = parse_hb(run_tool(cmd));
      for (ShapedGlyph& g : expected) {
        // The tool gets the run's text alone and counts clusters from its start, so adding
        // `run.start` turns them into offsets in the whole line: cluster 2 in a run starting at 9
        // becomes 11.
        g.cluster += run.start;
        g.rtl = run.rtl;
      }
      if (run.rtl) {
        // The reference gives visual order: cluster groups back into logical order.
        std::vector<ShapedGlyph> logical;
        // Half-open index ranges of neighbouring glyphs that share a cluster. Visual clusters 6,
        // 4, 4, 2 give {0,1}, {1,3}, {3,4}; sorted by cluster they read 2, 4, 4, 6. Moving whole
        // groups keeps the order of glyphs inside a cluster, such as a base and its marks, which a
        // plain reversal would swap.
        std::vector<std::pair<std::size_t, std::size_t>> groups;
        for (std::size_t i = 0; i < expected.size(); ++i)
          if (i == 0 || expected[i].cluster != expected[i - 1].cluster) groups.push_back({i, i + 1});
          else groups.back().second = i + 1;
        std::stable_sort(groups.begin(), groups.end(),
                         [&](auto a, auto b) { return expected[a.first].cluster < expected[b.first].cluster; });
        for (auto [b, e] : groups) logical.insert(logical.end(), expected.begin() + b, expected.begin() + e);
        expected = logical;
      }
      SCOPED_TRACE(cmd);
      // Must stop the test on failure, since the loop below would otherwise read past the end of
      // `ours`.
      ASSERT_LE(at + expected.size(), ours.size());
      for (const ShapedGlyph& e : expected) {
        ShapedGlyph got = ours[at++];
        // The mirrored flag is left out of this comparison and has its own test below; the tatweel
        // flag stays in.
        got.mirrored = false;
        tatweels += got.tatweel;
        EXPECT_EQ(got, e) << "glyph " << got.glyph << " cluster " << got.cluster;
      }
    }
    // Catches surplus glyphs after the last run, which the per-run checks cannot see.
    EXPECT_EQ(at, ours.size());
  }
  EXPECT_GT(tatweels, 0u) << "the Arabic lines offer kashida places";
}

TEST(ShapeWithContext, ContextChangesTheJoiningForms) {
  // An Arabic letter joined from both sides takes its medial form only through the context.
  const fonts::FaceRef face = load_face(k_noto + "NotoSansArabic-Regular.ttf");
  const std::string beh = "\xD8\xA8";
  const auto alone = shape_with_context(*face, beh, {}, false, {});
  const auto medial = shape_with_context(*face, beh, {}, false, {beh, beh, "ar"});
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_EQ(medial.size(), 1u);
  EXPECT_NE(alone[0].glyph, medial[0].glyph);
  // A later run's context is the text before it, not the caller's pre-context.
  const std::string text = "ab " + beh;
  const auto later = shape_with_context(*face, text, {}, false, {beh, "", "ar"});
  const auto plain = shape_with_context(*face, text, {}, false, {"", "", "ar"});
  EXPECT_EQ(later.back().glyph, plain.back().glyph);
  // `shape` takes no outer context at all.
  EXPECT_EQ(shape(*face, beh, {})[0].glyph, alone[0].glyph);
}

TEST(ShapeWithContext, HebrewBetweenLatinComesBackInLogicalOrder) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const std::string text = "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd";
  const auto glyphs = shape_with_context(*face, text, {}, false, {});
  // Three glyphs for "ab ", four Hebrew letters and three for " cd". The letters take two bytes
  // each, so they cover bytes 3 to 10 and the following space, at 11, is left-to-right again.
  ASSERT_EQ(glyphs.size(), 10u);
  for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_LE(glyphs[i - 1].cluster, glyphs[i].cluster);
  for (const ShapedGlyph& g : glyphs) {
    const bool hebrew = g.cluster >= 3 && g.cluster < 11;
    EXPECT_EQ(g.rtl, hebrew) << g.cluster;
  }
  // Shin is the first letter typed, so it comes first here; in visual order this place would hold
  // the final mem.
  EXPECT_EQ(glyphs[3].glyph, face->glyph_for(0x05E9));
}

TEST(ShapeWithContext, FlagsTheMirroredBracketsOfRightToLeftRuns) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const std::string text = "\xD7\xA9(\xD7\x9C)";
  const auto rtl = shape_with_context(*face, text, {}, false, {});
  // Logical order is shin, "(", lamed, ")". The opening bracket at index 1 is therefore drawn with
  // the glyph of ")", and the closing one at index 3 with that of "(".
  ASSERT_EQ(rtl.size(), 4u);
  EXPECT_EQ(rtl[1].glyph, face->glyph_for(U')'));
  EXPECT_TRUE(rtl[1].mirrored);
  EXPECT_EQ(rtl[3].glyph, face->glyph_for(U'('));
  EXPECT_TRUE(rtl[3].mirrored);
  EXPECT_FALSE(rtl[0].mirrored);
  for (const ShapedGlyph& g : shape_with_context(*face, "a(b)", {}, false, {})) EXPECT_FALSE(g.mirrored);
}

TEST(ShapeVertical, MatchesTheReferenceShaperFromTheVerticalOrigin) {
  const fonts::FaceRef face = load_face(k_cjk);
  const fonts::vertical::VMetrics vm(*face);
  for (const std::string text : {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x80\x8C\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x8D",
                                 "\xE3\x81\x82\xE3\x80\x81\xE3\x83\xBC\xEF\xBC\x88\xEF\xBC\x89"}) {
    SCOPED_TRACE(text);
    const auto ours = shape_vertical(*face, text, {}, false, {"", "", "ja"});
    auto expected = parse_hb(run_tool(hb_shape_cmd(k_cjk, "ttb", "", "ja", "", "", "", text)));
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      ShapedGlyph e = expected[i];
      // With this cleared, the comparison also requires that vertical shaping flags no glyph as
      // tatweel.
      e.tatweel = false;
      // The reference measures offsets from the horizontal origin.
      e.x_offset += std::int32_t(std::lround(face->advance(e.glyph) * 0.5));
      // Together with the line above this moves the offsets to the vertical origin: with an
      // advance of 1000, a reference x offset of -500 becomes 0. Both shifts are rounded to whole
      // font units, as the offsets are integers.
      e.y_offset += std::int32_t(std::lround(vm.origin(e.glyph)));
      EXPECT_EQ(ours[i], e) << i;
    }
  }
}

template <class F>
auto on_new_thread(F&& f) {
  // The result type must be default constructible, as the thread assigns to it. Joining before the
  // return keeps the captured references valid and makes the write visible here.
  decltype(f()) out;
  std::thread([&] { out = f(); }).join();
  return out;
}

// A thread keeps its buffer between calls: nothing one call leaves in it (direction, script,
// language, flags, upper-cased context, a longer text) reaches the next, which shapes as a thread
// that never shaped would.
TEST(ShapeBuffer, EachCallShapesAsOnAFreshThread) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const fonts::FaceRef cjk = load_face(k_cjk);
  const hb_feature_t no_kern = *fonts::feature("-kern");
  // The order matters: neighbouring calls differ in direction, features, capitals, context or
  // length, so leftovers from one would show in the next.
  const std::vector<std::function<std::vector<ShapedGlyph>()>> calls = {
      [&] { return shape_with_context(*face, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 (x)", {}, false, {"", "", "ar"}); },
      [&] { return shape_vertical(*cjk, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", {}, false, {"", "", "ja"}); },
      [&] { return shape_with_context(*face, std::string(300, 'x') + " AVA", {&no_kern, 1}, true, {"pre", "post", "en"}); },
      [&] { return shape_with_context(*face, "AVA fi", {}, false, {}); },
      [&] { return shape(*face, "AVA", {}); },
  };
  std::vector<std::vector<ShapedGlyph>> fresh;
  for (const auto& call : calls) fresh.push_back(on_new_thread(call));
  // The second round lets the first call run after the last one too, a pairing that one round
  // would miss.
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), fresh[i]) << i;
}

// The buffer stays with the thread after a call that needed room for at most 16,384 glyphs (its
// bytes and 5 characters of context on each side) and is given back after a longer one.
TEST(ShapeBuffer, KeptUpToItsLimit) {
  const fonts::FaceRef face = testing::dejavu_sans();
  auto kept_after = [&](std::size_t bytes) {
    return on_new_thread([&] {
      (void)shape_with_context(*face, std::string(bytes, 'a'), {}, false, {});
      // Has to be asked on the thread that did the shaping, because the answer concerns the
      // calling thread's buffer.
      return detail::thread_keeps_buffer();
    });
  };
  // 16,374 bytes plus 2 × 5 for context make exactly 16,384, still within the limit; one byte more
  // is over it.
  EXPECT_TRUE(kept_after(16'384 - 10));
  EXPECT_FALSE(kept_after(16'384 - 9));
  EXPECT_FALSE(on_new_thread([] { return detail::thread_keeps_buffer(); }));
}

TEST(ShapeFallback, OneGlyphPerCharacterFromTheFaceMetrics) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const fonts::vertical::VMetrics vm(*face);
  const std::string text = "Ab\xD7\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBD";  // A b shin € U+10FFFD (unmapped)
  const auto h = detail::shape_runs(*face, nullptr, text, {}, false, {}, true);
  const auto v = detail::shape_vertical(*face, nullptr, text, {}, false, {});
  // The characters take 1, 1, 2, 3 and 4 bytes in UTF-8, so they start at 0, 1, 2, 4 and 7.
  const std::uint64_t clusters[] = {0, 1, 2, 4, 7};
  ASSERT_EQ(h.size(), 5u);
  ASSERT_EQ(v.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(h[i].cluster, clusters[i]);
    EXPECT_EQ(h[i].x_advance, std::lround(face->advance(h[i].glyph)));
    EXPECT_EQ(h[i].x_offset, 0);
    EXPECT_FALSE(h[i].tatweel);
    EXPECT_FALSE(h[i].mirrored);
    EXPECT_EQ(v[i].glyph, h[i].glyph);
    // Vertical advances are negative because the pen moves down while y grows upward.
    EXPECT_EQ(v[i].y_advance, -std::lround(vm.advance(v[i].glyph)));
    EXPECT_EQ(v[i].x_advance, 0);
    EXPECT_EQ(v[i].x_offset, 0);
    EXPECT_EQ(v[i].y_offset, 0);
  }
  // An unmapped character still yields a glyph, number 0, so the text keeps one glyph per
  // character.
  EXPECT_EQ(h[4].glyph, 0u);
  EXPECT_TRUE(shape_with_context(*face, "", {}, false, {}).empty());
  EXPECT_TRUE(shape_vertical(*face, "", {}, false, {}).empty());
  EXPECT_TRUE(h[2].rtl);
  EXPECT_NE(h[0].glyph, 0u);
}

TEST(CapsChar, TakesTheFirstCharacterOfTheFullMapping) {
  // Full uppercase mappings can be longer than one character: U+00DF maps to "SS" and U+FB01 to
  // "FI", of which the first is kept. Digits and Hebrew letters have no case and come back
  // unchanged.
  const std::pair<char32_t, char32_t> cases[] = {{U'a', U'A'},       {U'A', U'A'},       {0xDF, U'S'},
                                                 {0x149, 0x2BC},     {0xFB01, U'F'},     {0x1C5, 0x1C4},
                                                 {U'1', U'1'},       {0x5D0, 0x5D0},     {0x3B0, 0x3A5}};
  for (auto [in, out] : cases) EXPECT_EQ(caps_char(in), out) << std::hex << std::uint32_t(in);
  const fonts::FaceRef face = testing::dejavu_sans();
  const auto caps = shape_with_context(*face, "stra\xC3\x9F" "e", {}, true, {});
  // The sharp s fills bytes 4 and 5 but gives a single S, so there are six glyphs and the final E
  // keeps its source offset, 6.
  ASSERT_EQ(caps.size(), 6u);
  EXPECT_EQ(caps[4].glyph, face->glyph_for(U'S'));
  EXPECT_EQ(caps[4].cluster, 4u);
  EXPECT_EQ(caps[5].cluster, 6u);
  EXPECT_EQ(caps[5].glyph, face->glyph_for(U'E'));
  const auto caps_v = shape_vertical(*face, "\xC3\x9F", {}, true, {});
  EXPECT_EQ(caps_v.at(0).glyph, face->glyph_for(U'S'));
}

TEST(DigitsText, FollowsTheLastStrongCharacterUnderDefault) {
  const std::string arabic = "\xD8\xB3";  // seen
  const std::string hebrew = "\xD7\xA9";
  const std::string ar_digits = "\xD9\xA1\xD9\xA2\xD9\xA3";
  struct Case {
    std::string story;
    doc::Digits digits;
    std::string language;
    std::string expected;
  };
  // Under the default setting an Arabic letter turns later digits Arabic-Indic, a Latin or Hebrew
  // letter turns them back, and a line end forgets the letter. With no letter before them the
  // language decides, and "fa" selects the Persian forms. Conversion works both ways: Arabic-Indic
  // digits after "x" become 123. The other two settings ignore the surroundings.
  const std::vector<Case> cases = {
      {arabic + " 123", doc::Digits::default_digits, "English", ar_digits},
      {arabic + " x 123", doc::Digits::default_digits, "English", "123"},
      {hebrew + " 123", doc::Digits::default_digits, "English", "123"},
      {" 123", doc::Digits::default_digits, "English", "123"},
      {arabic + "\n123", doc::Digits::default_digits, "English", "123"},
      {arabic + "\r123", doc::Digits::default_digits, "English", "123"},
      {" 123", doc::Digits::default_digits, "ar", ar_digits},
      {arabic + " 123", doc::Digits::default_digits, "fa", "\xDB\xB1\xDB\xB2\xDB\xB3"},
      {"x " + ar_digits, doc::Digits::default_digits, "English", "123"},
      {"x 123", doc::Digits::hindi, "English", ar_digits},
      {arabic + " 123", doc::Digits::arabic, "English", "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    // The run is the digits after the last space or line end.
    const std::size_t run = c.story.find_last_of(" \n\r") + 1;
    EXPECT_EQ(digits_text(c.story, run, c.story.size(), c.digits, c.language), c.expected);
  }
  // A strong letter inside the run takes effect for the digits after it.
  EXPECT_EQ(digits_text("1" + arabic + "1", 0, 4, doc::Digits::default_digits, "English"),
            "1" + arabic + "\xD9\xA1");
}

TEST(OutputReaders, RebaseFindAndPrintable) {
  std::vector<ShapedGlyph> out;
  const ShapedGlyph piece[] = {{.cluster = 0, .x_advance = 5}, {.cluster = 2, .x_advance = 0}};
  append_rebased(out, piece, 10);
  append_rebased(out, piece, 20);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].cluster, 12u);
  EXPECT_EQ(out[3].cluster, 22u);
  // Gives the next cluster after the stated one, here from clusters 10, 12, 20, 22, and nothing
  // after the last.
  EXPECT_EQ(next_cluster(out, 10), 12u);
  EXPECT_EQ(next_cluster(out, 12), 20u);
  EXPECT_EQ(next_cluster(out, 22), std::nullopt);

  FamilyFeatures map;
  map["Serif"] = std::make_shared<const std::vector<hb_feature_t>>(parse_features("+smcp"));
  EXPECT_EQ(family_features(map, "Serif")->size(), 1u);
  // A family without an entry gives null, which differs from an entry with an empty list.
  EXPECT_EQ(family_features(map, "Sans"), nullptr);

  // Text shows when its glyphs have some advance and it is not a control character. Spaces
  // therefore count as shown, while "a" with a zero advance does not.
  const ShapedGlyph one[] = {{.cluster = 0, .x_advance = 1}};
  const ShapedGlyph zero_width[] = {{.cluster = 0, .x_advance = 0}};
  for (auto [text, shows] : std::initializer_list<std::pair<std::string_view, bool>>{
           {"a", true}, {" ", true}, {"\x1F", false}, {"\x7F", false}, {"\xC2\x9F", false}, {"\xC2\xA0", true}})
    EXPECT_EQ(shows_text(one, text), shows) << text;
  EXPECT_FALSE(shows_text(zero_width, "a"));
}

}  // namespace
}  // namespace vt::compose::shape
