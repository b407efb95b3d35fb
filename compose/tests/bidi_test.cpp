#include "compose/bidi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/shaping.h"
#include "compose/tests/oracle.h"
#include "compose/tests/test_fonts.h"

namespace vt::compose::bidi {
namespace {

namespace utf8 = base::utf8;
using shape::DirectionOverride;
using shape::Glyph;

const std::string k_lro = "\xE2\x80\xAD", k_rlo = "\xE2\x80\xAE", k_pdf = "\xE2\x80\xAC";

// Glyphs of a text as run shaping makes them: one cluster per shaped cluster, a continuing glyph
// of a cluster with length 0, `mirrored` from the shaper's flag.
std::vector<Glyph> glyphs_of(const std::string& text, bool with_mirror_flag = true,
                             DirectionOverride dir = DirectionOverride::none) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const auto shaped = shape::shape_with_context(*face, text, {}, false, {});
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < shaped.size(); ++i) {
    const shape::ShapedGlyph& s = shaped[i];
    Glyph g;
    g.face = face;
    g.glyph = s.glyph;
    g.font_scale = 0.01;
    g.advance = s.x_advance * g.font_scale;
    g.ch = g.source_ch = utf8::decode(text, s.cluster).code_point;
    g.text_start = s.cluster;
    const bool first = i == 0 || shaped[i - 1].cluster != s.cluster;
    std::uint64_t next = text.size();
    for (std::size_t k = i + 1; k < shaped.size(); ++k)
      if (shaped[k].cluster != s.cluster) {
        next = shaped[k].cluster;
        break;
      }
    g.text_len = first ? next - s.cluster : 0;
    g.mirrored = with_mirror_flag && s.mirrored;
    g.direction = dir;
    out.push_back(g);
  }
  return out;
}

TEST(ParagraphText, WrapsOverridesInControlCharacters) {
  std::vector<Glyph> glyphs = glyphs_of("abcdef");
  // a b plain, c d right-to-left override, e left-to-right override, f right-to-left to the end.
  const DirectionOverride dirs[] = {DirectionOverride::none,          DirectionOverride::none,
                                    DirectionOverride::right_to_left, DirectionOverride::right_to_left,
                                    DirectionOverride::left_to_right, DirectionOverride::right_to_left};
  for (std::size_t i = 0; i < 6; ++i) glyphs[i].direction = dirs[i];
  const std::string text = paragraph_text(glyphs, "abcdef");
  EXPECT_EQ(text, "ab" + k_rlo + "cd" + k_pdf + k_lro + "e" + k_pdf + k_rlo + "f" + k_pdf);
  EXPECT_EQ(glyphs[2].bidi_start, 5u);
  EXPECT_EQ(glyphs[3].bidi_start, 6u);
  EXPECT_EQ(glyphs[4].bidi_start, 13u);
  EXPECT_EQ(glyphs[4].bidi_end, 14u);
}

TEST(ParagraphText, ClustersAndGeneratedGlyphs) {
  const std::string story = "x\xC3\xA9y";
  std::vector<Glyph> g(5);
  g[0].ch = g[0].source_ch = U'x';
  g[0].text_start = 0, g[0].text_len = 1;
  g[1].ch = g[1].source_ch = 0xE9;  // a two-glyph cluster
  g[1].text_start = 1, g[1].text_len = 2;
  g[2].ch = 0x301;
  g[2].text_start = 1, g[2].text_len = 0;
  g[3].ch = U'-';  // a generated hyphen
  g[3].text_start = 3, g[3].text_len = 0;
  g[4].ch = U'Y';  // shown otherwise than typed (all caps)
  g[4].source_ch = U'y';
  g[4].text_start = 3, g[4].text_len = 1;
  const std::string text = paragraph_text(g, story);
  EXPECT_EQ(text, "x\xC3\xA9-Y");
  EXPECT_EQ(g[2].bidi_start, 1u);
  EXPECT_EQ(g[2].bidi_end, 3u);
  EXPECT_EQ(g[3].bidi_start, 3u);
  EXPECT_EQ(g[4].bidi_start, 4u);
  // A cluster that does not lie within the story gives the glyph's own character.
  std::vector<Glyph> out_of_range(1);
  out_of_range[0].ch = out_of_range[0].source_ch = U'q';
  out_of_range[0].text_start = 10, out_of_range[0].text_len = 1;
  EXPECT_EQ(paragraph_text(out_of_range, story), "q");
  out_of_range[0].text_start = 2, out_of_range[0].text_len = 1;  // inside "é"
  EXPECT_EQ(paragraph_text(out_of_range, story), "q");
}

std::string hex_to_utf8(const std::string& field) {
  std::istringstream in(field);
  std::string out, hex;
  while (in >> hex) utf8::encode(char32_t(std::stoul(hex, nullptr, 16)), out);
  return out;
}

// Levels agree when they are equal or when both texts run in one direction throughout: ICU then
// reports every level at the paragraph level, which orders the text the same way.
bool equivalent(const std::vector<int>& ours, const std::vector<int>& want) {
  if (ours == want) return true;
  auto parity = [](const std::vector<int>& v) {
    int p = -1;
    for (int l : v) {
      if (l < 0) continue;
      if (p >= 0 && p != l % 2) return -2;
      p = l % 2;
    }
    return p;
  };
  const int p = parity(ours);
  return p >= 0 && p == parity(want);
}

// Lines where ICU 72 itself departs from the algorithm (a non-spacing mark after a bracket pair,
// isolates after a pop, more bracket pairs than the pair stack holds), by their first characters.
const std::set<std::string> k_icu_departures = {
    "202E 0061 202A 0062 202C 2066", "202D 0661 202B 0662 202C 2068", "0061 0028 0062 0029 0331",
    "0061 0028 0332 0062 0029 0333", "05D0 0028 05D1 0029 0331",      "05D0 0028 0332 05D1 0029 0333",
    "0661 0028 0662 0029 0331",      "0661 0028 0332 0662 0029 0333", "0041 200F 005B 05D0 005D 200D",
    "0041 200F 005B 200D 20D6 05D0", "0041 200F 005B 200D 200B 20D6", "0061 0028 0028 0028 0028 0028",
};

TEST(Levels, MatchTheExplicitDirectionLinesOfTheConformanceTest) {
  std::ifstream in("/usr/share/unicode/BidiCharacterTest.txt");
  ASSERT_TRUE(in.good()) << "install unicode-data";
  std::string line;
  std::size_t checked = 0;
  std::set<std::string> departed;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, ';');) f.push_back(part);
    if (f.size() < 4 || (f[1] != "0" && f[1] != "1")) continue;
    const std::string text = hex_to_utf8(f[0]);
    const std::vector<std::uint8_t> lv = levels(text, f[1] == "1");
    std::istringstream want_text(f[3]);
    std::vector<int> want, ours;
    std::size_t pos = 0;
    for (std::string w; want_text >> w; pos = utf8::next_boundary(text, pos)) {
      want.push_back(w == "x" ? -1 : std::stoi(w));
      ours.push_back(w == "x" ? -1 : int(lv.at(pos)));
    }
    ++checked;
    if (equivalent(ours, want)) continue;
    const auto known = std::find_if(k_icu_departures.begin(), k_icu_departures.end(),
                                    [&](const std::string& k) { return f[0].starts_with(k); });
    if (known != k_icu_departures.end()) departed.insert(*known);
    else ADD_FAILURE() << line;
  }
  EXPECT_EQ(departed, k_icu_departures);
  EXPECT_GT(checked, 50000u);
}

TEST(Levels, AgreeWithFribidiOnRandomMixedTextWithOverrides) {
  const std::vector<std::string> pieces = {"a", "Z", "\xD7\xA9", "\xD7\x90", "\xD8\xB3", "\xD9\x84", "1", "9",
                                           "\xD9\xA3", " ", "(", ")", "[", "-", ",", ".", k_lro, k_rlo, k_pdf,
                                           "\xF0\x9D\x90\x80"};  // a supplementary letter: two UTF-16 units
  std::mt19937 rng(20261219);
  std::vector<std::string> lines;
  for (int n = 0; n < 300; ++n) {
    std::string s = "a";
    const int len = 1 + int(rng() % 24);
    for (int i = 0; i < len; ++i) s += pieces[rng() % pieces.size()];
    s += "a";  // no trailing white space, whose levels follow the line rule
    lines.push_back(s);
  }
  const std::string path = ::testing::TempDir() + "bidi_random_" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream out(path);
    for (const std::string& s : lines) out << s << '\n';
  }
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    std::istringstream ref(testing::run_tool(std::string("fribidi --levels --nopad --novisual --nobreak ") +
                                             (rtl ? "--rtl " : "--ltr ") + testing::shell_quote(path)));
    for (const std::string& s : lines) {
      std::string got_line;
      ASSERT_TRUE(std::getline(ref, got_line));
      std::istringstream want_line(got_line);
      const std::vector<std::uint8_t> lv = levels(s, rtl);
      std::vector<int> want, ours;
      for (std::size_t pos = 0; pos < s.size(); pos = utf8::next_boundary(s, pos)) {
        int w = -1;
        ASSERT_TRUE(want_line >> w) << s;
        // Override controls are removed by the algorithm and have no level of their own.
        const char32_t c = utf8::decode(s, pos).code_point;
        const bool control = c >= 0x202A && c <= 0x202E;
        want.push_back(control ? -1 : w);
        ours.push_back(control ? -1 : int(lv[pos]));
      }
      EXPECT_TRUE(equivalent(ours, want)) << s;
    }
  }
  std::remove(path.c_str());
}

TEST(Levels, IndexedByBytesAndNeverDetected) {
  const std::string hebrew = "\xD7\xA9\xD7\x9C";
  const auto lv = levels(hebrew + "\xF0\x9D\x90\x80", false);  // Hebrew, then a four-byte letter
  ASSERT_EQ(lv.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lv[i], 1) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(lv[i], 0) << i;
  // A right-to-left base holds for Latin-only text.
  for (std::uint8_t l : levels("ab", true)) EXPECT_EQ(l, 2);
  EXPECT_TRUE(levels("", true).empty());
}

TEST(ResolveMirroring, EveryMirroringPairTheFaceCovers) {
  const fonts::FaceRef face = testing::dejavu_sans();
  std::ifstream in("/usr/share/unicode/BidiMirroring.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  std::size_t pairs = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const char32_t a = char32_t(std::stoul(line.substr(0, line.find(';')), nullptr, 16));
    const char32_t b = char32_t(std::stoul(line.substr(line.find(';') + 1), nullptr, 16));
    EXPECT_EQ(mirror_of(a), b) << std::hex << std::uint32_t(a);
    if (!face->covers(a) || !face->covers(b)) continue;
    Glyph g;
    g.face = face;
    g.ch = g.source_ch = a;
    g.glyph = face->glyph_for(a);
    g.text_len = utf8::encode(a).size();
    g.font_scale = 0.5;
    g.advance = face->advance(g.glyph) * 0.5 + 3;  // tracking stays
    std::vector<Glyph> gs{g};
    const std::uint8_t odd[] = {1}, even[] = {2};
    resolve_mirroring(gs, odd);
    EXPECT_EQ(gs[0].glyph, face->glyph_for(b)) << std::hex << std::uint32_t(a);
    EXPECT_TRUE(gs[0].mirrored);
    EXPECT_DOUBLE_EQ(gs[0].advance, face->advance(face->glyph_for(b)) * 0.5 + 3);
    resolve_mirroring(gs, even);
    EXPECT_EQ(gs[0].glyph, g.glyph);
    EXPECT_FALSE(gs[0].mirrored);
    EXPECT_DOUBLE_EQ(gs[0].advance, g.advance);
    ++pairs;
  }
  EXPECT_GT(pairs, 100u);
}

TEST(ResolveMirroring, LeavesLigaturesContinuedClustersAndMissingForms) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const std::uint8_t odd[] = {1, 1, 1, 1};
  Glyph g;
  g.face = face;
  g.ch = g.source_ch = U'(';
  g.glyph = face->glyph_for(U'(');
  g.text_len = 2;  // a ligature of two characters
  std::vector<Glyph> lig{g};
  resolve_mirroring(lig, odd);
  EXPECT_EQ(lig[0].glyph, face->glyph_for(U'('));
  g.text_len = 1;
  Glyph cont = g;
  cont.text_len = 0;  // the cluster continues: the first glyph is not its last
  std::vector<Glyph> two{g, cont};
  resolve_mirroring(two, odd);
  EXPECT_EQ(two[0].glyph, face->glyph_for(U'('));
  // Beyond the levels counts as level 0.
  std::vector<Glyph> past{g};
  past[0].bidi_start = 9;
  resolve_mirroring(past, odd);
  EXPECT_FALSE(past[0].mirrored);
  // U+2215 DIVISION SLASH mirrors to U+29F5, which DejaVu Sans lacks: the glyph stays.
  ASSERT_TRUE(face->covers(0x2215));
  ASSERT_FALSE(face->covers(0x29F5));
  Glyph m = g;
  m.ch = m.source_ch = 0x2215;
  m.text_len = 3;
  m.glyph = face->glyph_for(0x2215);
  std::vector<Glyph> one{m};
  resolve_mirroring(one, odd);
  EXPECT_EQ(one[0].glyph, m.glyph);
  EXPECT_FALSE(one[0].mirrored);
}

// The shaper mirrors brackets of a right-to-left shaping run; where the resolved level is even
// nevertheless, the mirror must be undone. Without the shaper's flag the bracket stays turned.
TEST(ResolveMirroring, UndoesTheShapersMirrorOnEvenLevels) {
  const fonts::FaceRef face = testing::dejavu_sans();
  struct Case {
    std::string text;
    DirectionOverride dir;
    std::size_t bracket;  // its byte
  };
  const Case cases[] = {
      {"\xD7\xA9(\xD7\x9C", DirectionOverride::left_to_right, 2},  // left-to-right override over Hebrew
      {"\xD7\xA9 (b", DirectionOverride::none, 3},                  // a left-to-right paragraph opening in Hebrew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool flag : {true, false}) {
      std::vector<Glyph> glyphs = glyphs_of(c.text, flag, c.dir);
      std::size_t i = 0;
      while (glyphs[i].text_start != c.bracket) ++i;
      ASSERT_EQ(glyphs[i].glyph, face->glyph_for(U')')) << "the shaper mirrored it";
      const std::string para = paragraph_text(glyphs, c.text);
      const std::vector<std::uint8_t> lv = levels(para, false);
      ASSERT_EQ(lv[glyphs[i].bidi_start] % 2, 0);
      resolve_mirroring(glyphs, lv);
      if (flag) EXPECT_EQ(glyphs[i].glyph, face->glyph_for(U'('));
      else EXPECT_EQ(glyphs[i].glyph, face->glyph_for(U')')) << "as the flag-less rule leaves it";
    }
  }
}

Line line(std::uint64_t start, std::uint64_t end, bool para_last, std::vector<std::pair<std::uint64_t, bool>> glyphs) {
  Line l;
  l.start = start;
  l.end = end;
  l.para_last = para_last;
  for (auto [len, rtl] : glyphs) {
    PlacedGlyph g;
    g.text_len = len;
    g.rtl = rtl;
    l.glyphs.push_back(g);
  }
  return l;
}

TEST(LineRtl, FindsTheLineHoldingTheIndex) {
  ComposedStory story;
  EXPECT_FALSE(line_rtl(story, 0));
  story.frames.resize(2);
  story.frames.mut(0).lines = {line(0, 10, false, {{0, false}, {1, true}}), line(10, 20, true, {{1, false}})};
  story.frames.mut(1).lines = {line(20, 30, false, {{1, true}}), line(30, 35, false, {{0, true}})};
  const std::pair<std::uint64_t, bool> cases[] = {
      {0, true},  // the first glyph with text decides, not the generated one before it
      {9, true},
      {10, false},  // the end of a soft-wrapped line: the line that starts there
      {20, false},  // the end of a paragraph's last line: that line, before the one starting there
      {25, true},
      {35, false},  // only a line ending there, which has no glyph with text
      {99, false},
  };
  for (auto [t, want] : cases) EXPECT_EQ(line_rtl(story, t), want) << t;
  story.frames.mut(0).lines[1].para_last = false;
  EXPECT_TRUE(line_rtl(story, 20));
}

TEST(RunLevel, BaseLevelPastTheLevels) {
  const std::uint8_t lv[] = {0, 1, 2};
  EXPECT_EQ(run_level(lv, 1, 0), 1);
  EXPECT_EQ(run_level(lv, 3, 1), 1);
  EXPECT_EQ(run_level(lv, 3, 0), 0);
}

}  // namespace
}  // namespace vt::compose::bidi
