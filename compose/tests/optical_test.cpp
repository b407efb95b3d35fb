#include "compose/optical.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/tests/test_fonts.h"
#include "compose/tests/unicode_data.h"

namespace vt::compose::optical {
namespace {

using testdata::property;

const fonts::ScopedFonts& db() {
  static const fonts::ScopedFonts fonts(fonts::FontDb::global(), nullptr);
  return fonts;
}

fonts::FaceRef fixture(const std::string& name) { return testing::load_face(std::string(VT_OPTICAL_FIXTURES "/") + name); }

fonts::FaceRef main_face() {
  static const fonts::FaceRef f = fixture("optical.ttf");
  return f;
}

// A glyph of `ch` at 10 pt (0.01 pt per unit) with its own advance plus `tracking`.
shape::Glyph glyph(fonts::FaceRef face, char32_t ch, double tracking = 0, double x_offset = 0) {
  shape::Glyph g;
  g.face = face;
  g.ch = g.source_ch = ch;
  g.glyph = face->glyph_for(ch);
  g.font_scale = 0.01;
  g.advance = face->advance(g.glyph) * g.font_scale + tracking;
  g.x_offset = x_offset;
  g.text_len = base::utf8::encode(ch).size();
  return g;
}

// (left, right) of a profile's band, or none.
std::optional<Band> band(char32_t ch, std::size_t i) {
  return profile_of(db(), *main_face(), main_face()->glyph_for(ch))->bands[i];
}

TEST(Profile, BandsOfRectanglesAndWedges) {
  // Ink from 700 units above the baseline to it covers bands 6 to 21 of 46.43 units each.
  EXPECT_FALSE(band(U'n', 5));
  EXPECT_EQ(band(U'n', 6), (Band{100, 500}));
  EXPECT_EQ(band(U'n', 21), (Band{100, 500}));
  EXPECT_FALSE(band(U'n', 22));
  // The wedge narrows to its point on the baseline: band 21 runs from 25 units above it.
  EXPECT_EQ(band(U'v', 6), (Band{0, 400}));
  const Band low = *band(U'v', 21);
  EXPECT_NEAR(low.left, 200 - 200 * 25.0 / 700, 1e-9);
  EXPECT_NEAR(low.right, 200 + 200 * 25.0 / 700, 1e-9);
  // A bar 5 to 20 units above the baseline lies in band 21 alone.
  for (std::size_t i = 0; i < k_bands; ++i) EXPECT_EQ(band(U'u', i).has_value(), i == 21) << i;
  // Eight ems tall is measured, a unit more is not.
  const auto tall = [](char32_t c) {
    const Profile& p = *profile_of(db(), *main_face(), main_face()->glyph_for(c));
    return std::any_of(p.bands.begin(), p.bands.end(), [](const auto& b) { return b.has_value(); });
  };
  EXPECT_TRUE(tall(U'W'));
  EXPECT_FALSE(tall(U'B'));
}

TEST(Profile, OfTakesTheClosingSegmentAndRefusesBadInput) {
  // An open triangle: its closing edge from (0, -700) back to (400, -700)... and down to (200, 0).
  geom::BezPath open;
  open.move_to({200, 0});
  open.line_to({0, -700});
  open.line_to({400, -700});
  const Profile p = Profile::of(open, 1000);
  ASSERT_TRUE(p.bands[21]);
  EXPECT_NEAR(p.bands[21]->right, 200 + 200 * 25.0 / 700, 1e-9);
  geom::BezPath box;
  box.move_to({0, -500});
  box.line_to({100, -500});
  box.line_to({100, 0});
  box.close_path();
  EXPECT_TRUE(Profile::of(box, 1000).bands[15]);
  for (double em : {0.0, -1000.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(Profile::of(box, em), Profile{}) << em;
  geom::BezPath inf = box;
  inf.line_to({HUGE_VAL, 0});
  EXPECT_EQ(Profile::of(inf, 1000), Profile{});
}

TEST(Profile, GapNeedsTwoSharedBands) {
  Profile a, b;
  a.bands[3] = Band{0, 100};
  b.bands[3] = Band{20, 80};
  EXPECT_EQ(Profile::gap(a, b, 100), std::nullopt);
  a.bands[4] = Band{0, 50};
  b.bands[4] = Band{10, 90};
  b.bands[5] = Band{0, 0};  // no ink on the left side there
  const auto g = Profile::gap(a, b, 100);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->first, (20.0 + 60.0) / 2);
  EXPECT_DOUBLE_EQ(g->second, 20.0);
}

TEST(ReferenceGap, SelfGapOfNThenHThenO) {
  EXPECT_EQ(reference_gap(db(), *main_face()), 200.0);          // n: 600 + 100 − 500
  EXPECT_EQ(reference_gap(db(), *fixture("optical_fallback_h.ttf")), 100.0);  // H: 700 + 50 − 650
  EXPECT_EQ(reference_gap(db(), *fixture("optical_fallback_o.ttf")), 200.0);  // o: 500 + 100 − 400
  EXPECT_EQ(reference_gap(db(), *fixture("optical_bare.ttf")), std::nullopt);
}

struct KernCase {
  const char* what;
  std::vector<shape::Glyph> run;
  double tracking;
  double expected_first;  // the first glyph's advance afterwards, points
};

TEST(KernRun, PairsWorkedByHand) {
  const fonts::FaceRef f = main_face();
  const fonts::FaceRef bare = fixture("optical_bare.ttf");
  shape::Glyph wide_l = glyph(f, U'l');
  wide_l.advance = 4.0;
  shape::Glyph far_l = glyph(f, U'l');
  far_l.advance = 10.0;
  shape::Glyph tracked = glyph(f, U'l', 1.0);
  shape::Glyph generated = wide_l;
  generated.kind = shape::GlyphKind::generated;
  shape::Glyph excluded = wide_l;
  excluded.no_kern_after = true;
  shape::Glyph textless = wide_l;
  textless.text_len = 0;
  const std::vector<KernCase> cases = {
      {"equal to the reference", {glyph(f, U'n'), glyph(f, U'n')}, 0, 6.0},
      {"loose pair: 60 % of 100 units off", {wide_l, glyph(f, U'l')}, 0, 3.4},
      {"tracking is taken out", {tracked, glyph(f, U'l')}, 1.0, 4.0},
      {"wedge then stem: mean 193.75", {glyph(f, U'v'), glyph(f, U'l')}, 0, 4.0375},
      {"the tightest band stays at 30 %", {glyph(f, U'v'), glyph(f, U'v', 0, 0.2)}, 0, 4.4},
      {"tightening stops at 0.12 em", {far_l, glyph(f, U'l')}, 0, 8.8},
      {"loosening stops at 0.06 em", {glyph(f, U'n'), glyph(f, U'n', 0, -3.0)}, 0, 6.6},
      {"one shared band", {glyph(f, U'n'), glyph(f, U'u')}, 0, 6.0},
      {"a digit kerns", {glyph(f, U'1', 1.0), glyph(f, U'l')}, 0, 3.4},
      {"a hyphen does not", {glyph(f, U'-', 1.0), glyph(f, U'l')}, 0, 4.0},
      {"an en dash does not", {glyph(f, 0x2013, 1.0), glyph(f, U'l')}, 0, 4.0},
      {"nor a glyph over 8 ems", {glyph(f, U'B', 1.0), glyph(f, U'l')}, 0, 4.0},
      {"nor across faces", {wide_l, glyph(fixture("optical_fallback_h.ttf"), U'l')}, 0, 4.0},
      {"nor a face without reference", {glyph(bare, U'l', 1.0), glyph(bare, U'l')}, 0, 4.0},
      {"nor a generated glyph", {generated, glyph(f, U'l')}, 0, 4.0},
      {"nor an excluded one", {excluded, glyph(f, U'l')}, 0, 4.0},
      {"nor one without text", {textless, glyph(f, U'l')}, 0, 4.0},
  };
  for (KernCase c : cases) {
    SCOPED_TRACE(c.what);
    const double second = c.run[1].advance;
    kern_run(db(), c.run, c.tracking);
    EXPECT_NEAR(c.run[0].advance, c.expected_first, 1e-9);
    EXPECT_EQ(c.run[1].advance, second);
  }
}

TEST(KernRun, EachPairMovesItsFirstGlyph) {
  const fonts::FaceRef f = main_face();
  std::vector<shape::Glyph> run = {glyph(f, U'l', 1.0), glyph(f, U'l', 1.0), glyph(f, U'l', 1.0)};
  kern_run(db(), run, 0);
  EXPECT_NEAR(run[0].advance, 3.4, 1e-9);
  EXPECT_NEAR(run[1].advance, 3.4, 1e-9);
  EXPECT_NEAR(run[2].advance, 4.0, 1e-9);
}

TEST(ProfileCache, EmptiedWhenAnInsertionFindsItFull) {
  const fonts::FaceRef f = fixture("optical_bare.ttf");
  // Glyph ids past the face's own give empty profiles, one entry each.
  std::size_t before = profile_count();
  ASSERT_LT(before, k_profile_limit);
  std::size_t peak = before;
  std::uint32_t id = 100;
  while (profile_count() >= before && id < 100 + 2 * k_profile_limit) {
    before = profile_count();
    peak = std::max(peak, before);
    (void)profile_of(db(), *f, id++);
  }
  EXPECT_EQ(peak, k_profile_limit);
  EXPECT_EQ(profile_count(), 1u);
  // A held key is found, not added again.
  const SharedProfile p = profile_of(db(), *f, id - 1);
  EXPECT_EQ(profile_count(), 1u);
  EXPECT_EQ(p, profile_of(db(), *f, id - 1));
}


// Kerned pairs are kept by face, glyphs and distance: a warm pass, another face with the same
// glyph ids and a changed distance each give what a face seen for the first time gives.
TEST(KernRun, KeptPairsGiveWhatAFirstPassGives) {
  auto run = [](fonts::FaceRef face, double tracking, const std::u32string& chars = U"nlvl1lvvnull") {
    std::vector<shape::Glyph> out;
    for (std::size_t i = 0; i < chars.size(); ++i) out.push_back(glyph(face, chars[i], tracking, i % 3 ? 0 : 0.25));
    kern_run(db(), out, tracking);
    std::vector<double> advances;
    for (const shape::Glyph& g : out) advances.push_back(g.advance);
    return advances;
  };
  const std::vector<double> first = run(main_face(), 0);
  // n then l, 575 units apart: gap 175 against the reference 200.
  EXPECT_NEAR(first[0], 6.15, 1e-9);
  EXPECT_EQ(run(main_face(), 0), first);
  EXPECT_EQ(run(fixture("optical.ttf"), 0), first);
  // The fallback fixture maps "u" to the glyph id "n" has in the main one, with the same advance
  // and a one-band outline: no gap.
  const std::u32string other_text = U"ulvl1lvvuull";
  const std::vector<double> other_first = run(fixture("optical_fallback_h.ttf"), 0, other_text);
  EXPECT_EQ(fixture("optical_fallback_h.ttf")->glyph_for(U'u'), main_face()->glyph_for(U'n'));
  EXPECT_EQ(other_first[0], 6.0);
  EXPECT_EQ(run(fixture("optical_fallback_h.ttf"), 0, other_text), other_first);
  // Tracking widens every advance and is taken out again: the same pairs, the same moves.
  const std::vector<double> tracked = run(main_face(), 0.5);
  ASSERT_EQ(tracked.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(tracked[i], first[i] + 0.5, 1e-9) << i;
  // A wider first glyph is a new distance, measured afresh.
  std::vector<shape::Glyph> wide = {glyph(main_face(), U'l'), glyph(main_face(), U'l')};
  wide[0].advance = 4.0;
  kern_run(db(), wide, 0);
  std::vector<shape::Glyph> wider = {glyph(main_face(), U'l'), glyph(main_face(), U'l')};
  wider[0].advance = 10.0;
  kern_run(db(), wider, 0);
  EXPECT_NEAR(wide[0].advance, 3.4, 1e-9);
  EXPECT_NEAR(wider[0].advance, 8.8, 1e-9);
}

// Many distances of one pair, each a pair of its own: every distance gets its own move, warm as
// cold, and the same on a face seen for the first time.
TEST(KernRun, ManyDistancesKeepTheirOwnMoves) {
  auto kern_series = [](fonts::FaceRef face) {
    std::vector<double> out;
    for (int k = 0; k < 2000; ++k) {
      std::vector<shape::Glyph> run = {glyph(face, U'l'), glyph(face, U'l')};
      run[0].advance = 3.6 + 0.0004 * k;
      kern_run(db(), run, 0);
      out.push_back(run[0].advance);
    }
    return out;
  };
  const fonts::FaceRef face = fixture("optical.ttf");
  const std::vector<double> cold = kern_series(face);
  // Unclamped, 60 % of each extra unit is taken back: 0.4 of every step stays.
  for (std::size_t k = 1; k < cold.size(); ++k) ASSERT_NEAR(cold[k] - cold[k - 1], 0.4 * 0.0004, 1e-9) << k;
  EXPECT_NEAR(cold[1000], 3.4, 1e-9);  // 4.0 points: the loose pair worked by hand
  EXPECT_EQ(kern_series(face), cold);
  EXPECT_EQ(kern_series(fixture("optical.ttf")), cold);
}

// Glyph ids are 32 bits: ids that agree with a kept pair in their low 16 bits are other glyphs
// (past the face's own, so without outline and without a move).
TEST(KernRun, WideGlyphIdsAreTheirOwnPairs) {
  const fonts::FaceRef f = main_face();
  auto kern_ids = [&](std::uint32_t left, std::uint32_t right) {
    std::vector<shape::Glyph> run = {glyph(f, U'l'), glyph(f, U'l')};
    run[0].advance = 4.0;
    run[0].glyph = left;
    run[1].glyph = right;
    kern_run(db(), run, 0);
    return run[0].advance;
  };
  const std::uint32_t l = f->glyph_for(U'l');
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_NEAR(kern_ids(l, l), 3.4, 1e-9);
    EXPECT_EQ(kern_ids(l | 0x10000, l), 4.0);
    EXPECT_EQ(kern_ids(l, l | 0x10000), 4.0);
    EXPECT_EQ(kern_ids(l | 0x10000, l | 0x10000), 4.0);
    EXPECT_NEAR(kern_ids(l, l), 3.4, 1e-9);
  }
}

TEST(PairCache, EmptiedWhenAnInsertionFindsItFull) {
  // Each distance is a pair of its own.
  auto kern_at = [](double advance) {
    std::vector<shape::Glyph> run = {glyph(main_face(), U'l'), glyph(main_face(), U'l')};
    run[0].advance = advance;
    kern_run(db(), run, 0);
  };
  std::size_t before = pair_count();
  ASSERT_LT(before, k_pair_limit);
  std::size_t peak = before;
  double advance = 3.0;
  while (pair_count() >= before && advance < 3.0 + 0.001 * double(2 * k_pair_limit)) {
    before = pair_count();
    peak = std::max(peak, before);
    kern_at(advance);
    advance += 0.001;
  }
  EXPECT_EQ(peak, k_pair_limit);
  EXPECT_EQ(pair_count(), 1u);
  // A held pair is found, not added again.
  kern_at(advance - 0.001);
  EXPECT_EQ(pair_count(), 1u);
}

TEST(Kernable, AgreesWithTheCharacterDatabase) {
  const auto alphabetic = property("DerivedCoreProperties.txt", "Alphabetic");
  const auto latin = property("Scripts.txt", "Latin");
  const auto greek = property("Scripts.txt", "Greek");
  const auto cyrillic = property("Scripts.txt", "Cyrillic");
  std::size_t mismatches = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    bool want;
    if (c == U'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2E3A || c == 0x2E3B || c == 0xFE58 ||
        (c >= 0xFF00 && c <= 0xFFEF))
      want = false;
    else if ((c >= U'0' && c <= U'9') || (c >= 0x2016 && c <= 0x2027))
      want = true;
    else if (c >= 0x21 && c <= 0x7E)
      want = true;  // ASCII punctuation and letters
    else
      want = c >= 0xAA && alphabetic[c] && (latin[c] || greek[c] || cyrillic[c]);
    if (kernable(c) != want && ++mismatches <= 5) ADD_FAILURE() << std::hex << std::uint32_t(c);
  }
  EXPECT_EQ(mismatches, 0u);
  for (char32_t c : {U' ', U'\t', char32_t(0xA9), char32_t(0x5D0), char32_t(0x4E00), char32_t(0xFF21)})
    EXPECT_FALSE(kernable(c)) << std::hex << std::uint32_t(c);
  for (char32_t c : {U'a', U'Z', U'0', U'!', U'~', char32_t(0xAA), char32_t(0xE9), char32_t(0x3B1), char32_t(0x416)})
    EXPECT_TRUE(kernable(c)) << std::hex << std::uint32_t(c);
}

}  // namespace
}  // namespace vt::compose::optical
