/*
 * Pins down the measures that a composed line takes from its glyphs: ascent, descent, leading, the
 * first-baseline heights, and the reference and shifts used for CJK alignment. Tests build glyphs
 * by hand from real faces, so expected values follow from font units times size over units per em.
 * Calls to line_metrics also pass the paragraph's glyphs, an index into them, and a formatting
 * with size and leading to fall back on. Those calls share one font environment, built on first
 * use.
 */
#include "compose/line_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "compose/tests/test_fonts.h"
#include "doc/char_attrs.h"
#include "fonts/db.h"

namespace vt::compose {
namespace {

using shape::Glyph;

const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// DejaVu Sans as the document font "LM Sans", under a name no system font has.
struct Env {
  // Declared before the scoped fonts that are built on it: members are destroyed in reverse order,
  // so the database goes last.
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  Env() {
    auto list = std::make_shared<fonts::FaceList>(fonts::FaceList{testing::load_shared_face(k_dejavu, "LM Sans")});
    fonts.emplace(*db, list);
  }
};
// Being a function-local static, it is built when a test first asks for it, after the path
// constants above are initialised.
Env& env() {
  static Env e;
  return e;
}

doc::CharProps sans() {
  doc::CharProps p;
  // Must match the name Env gives the loaded face, or the fallback cases would not measure DejaVu
  // Sans.
  p.font_family = "LM Sans";
  p.font_style = "Regular";
  return p;
}

// A glyph of the face at a size, with the face's metrics in points and the leading given.
Glyph glyph(fonts::FaceRef face, double size, double leading = 0) {
  Glyph g;
  g.face = face;
  g.size = size;
  // Points per font unit, the same on both axes. DejaVu at size 10 gives 10 / 2048, so its ascent
  // of 1901 units becomes about 9.28 points.
  g.font_scale = g.font_scale_v = size / face->units_per_em();
  g.ascent = face->ascent() * g.font_scale_v;
  g.descent = face->descent() * g.font_scale_v;
  g.typo_ascent = face->typo_ascender() * g.font_scale_v;
  g.cap_height = face->cap_height() * g.font_scale_v;
  g.x_height = face->x_height() * g.font_scale_v;
  g.leading = leading;
  return g;
}

// DejaVu Sans: 2048 units per em, ascent 1901, descent 483, typographic ascender 1556, cap height
// 1493, x height 1120.
constexpr double k_upm = 2048;

TEST(LineMetrics, AnEmptyParagraphLineMeasuresTheFaceOfItsFormatting) {
  const fonts::FaceRef face = testing::dejavu_sans();
  const double em_top = face->em_box().top / k_upm;
  // With no glyphs on the line or in the paragraph, index 0 is already past the end, so the
  // formatting, size 10 and leading 12 decide everything.
  const LineMetrics m = line_metrics({}, {}, 0, *env().fonts, sans(), 10, 12);
  EXPECT_NEAR(m.typo_ascent, 10 * 1556 / k_upm, 1e-9);
  EXPECT_NEAR(m.cap_height, 10 * 1493 / k_upm, 1e-9);
  EXPECT_NEAR(m.x_height, 10 * 1120 / k_upm, 1e-9);
  EXPECT_NEAR(m.ascent, 10 * 1901 / k_upm, 1e-9);
  EXPECT_NEAR(m.descent, 10 * 483 / k_upm, 1e-9);
  EXPECT_NEAR(m.em_top, 10 * em_top, 1e-9);
  EXPECT_EQ(m.leading, 12);
}

TEST(LineMetrics, AnEmptyLineInsideTheParagraphMeasuresTheGlyphAtItsIndex) {
  // The two glyphs differ in face, size and leading, and the second also differs from the fallback
  // arguments, so measuring the wrong source shows up.
  const std::vector<Glyph> para{glyph(testing::dejavu_sans(), 10, 12), glyph(testing::noto_sans_cjk_jp(), 20, 30)};
  const LineMetrics m = line_metrics({}, para, 1, *env().fonts, sans(), 10, 12);
  EXPECT_EQ(m.leading, 30);
  EXPECT_NEAR(m.ascent, para[1].ascent, 1e-12);
  // Past the paragraph's end the formatting's face decides again.
  EXPECT_EQ(line_metrics({}, para, 2, *env().fonts, sans(), 10, 12).leading, 12);
}

TEST(LineMetrics, RaisedAndLoweredGlyphsMoveTheAscentAndDescent) {
  const Glyph base = glyph(testing::dejavu_sans(), 12, 14);
  struct Case {
    double shift;
    double ascent;
    double descent;
  };
  // The unshifted glyph stays on the line and holds both extents at their base values. A raise of
  // 3 therefore adds only to the ascent, and a drop of 2 adds only to the descent.
  for (const Case c : {Case{0, base.ascent, base.descent}, Case{3, base.ascent + 3, base.descent},
                       Case{-2, base.ascent, base.descent + 2}}) {
    SCOPED_TRACE(c.shift);
    Glyph moved = base;
    moved.baseline_shift = c.shift;
    const std::vector<Glyph> line{base, moved};
    const LineMetrics m = line_metrics(line, line, 0, *env().fonts, sans(), 12, 14);
    EXPECT_NEAR(m.ascent, c.ascent, 1e-12);
    EXPECT_NEAR(m.descent, c.descent, 1e-12);
    // Only a raise lifts the cap height and typographic ascent; for a lowered glyph the unshifted
    // one still gives the maximum.
    EXPECT_NEAR(m.cap_height, base.cap_height + std::fmax(c.shift, 0.0), 1e-12);
    EXPECT_NEAR(m.typo_ascent, base.typo_ascent + std::fmax(c.shift, 0.0), 1e-12);
    EXPECT_EQ(m.leading, 14);
  }
}

TEST(LineMetrics, ListLabelsNeverSetTheFirstBaselineMeasures) {
  Glyph label = glyph(testing::dejavu_sans(), 30, 36);
  label.list_label = true;
  const Glyph text = glyph(testing::dejavu_sans(), 10, 12);
  const std::vector<Glyph> line{label, text};
  const LineMetrics m = line_metrics(line, line, 0, *env().fonts, sans(), 10, 12);
  // The label is excluded here, giving about 7.6 points from the 10-point text instead of 22.8
  // from the 30-point label. It still counts towards the ascent and leading checked next.
  EXPECT_NEAR(m.typo_ascent, text.typo_ascent, 1e-12);
  EXPECT_NEAR(m.ascent, label.ascent, 1e-12);
  EXPECT_EQ(m.leading, 36);
  // Labels alone: the typographic ascent and em-box top come from the formatting's face at the size.
  const std::vector<Glyph> only{label};
  const LineMetrics l = line_metrics(only, only, 0, *env().fonts, sans(), 10, 12);
  EXPECT_NEAR(l.typo_ascent, 10 * 1556 / k_upm, 1e-9);
  EXPECT_NEAR(l.em_top, 10 * testing::dejavu_sans()->em_box().top / k_upm, 1e-9);
  EXPECT_NEAR(l.ascent, label.ascent, 1e-12);
}

TEST(LineMetrics, TheReferenceIsTheLastOfTheLargest) {
  auto sized = [](std::vector<double> sizes) {
    std::vector<Glyph> gs;
    for (double s : sizes) gs.push_back(glyph(testing::dejavu_sans(), s));
    return gs;
  };
  // On a tie the later index wins: both 12s are largest, so the answer is 1, not 0.
  EXPECT_EQ(reference_glyph(sized({12, 12, 10})), 1u);
  EXPECT_EQ(reference_glyph(sized({10, 12, 11})), 1u);
  EXPECT_EQ(reference_glyph(sized({})), std::nullopt);
  // A NaN size sorts above every number in the total order.
  EXPECT_EQ(reference_glyph(sized({std::numeric_limits<double>::quiet_NaN(), 12})), 0u);
}

TEST(CjkReference, OffsetByLeadingModel) {
  Glyph g = glyph(testing::noto_sans_cjk_jp(), 10);
  // Overrides the face's own metrics. The expected offsets follow these values, with negative
  // meaning above the baseline: the top is −8, the bottom 2 and the centre (−8 + 2) / 2 = −3.
  g.ascent = 8;
  g.descent = 2;
  // The em is 10 points: top −8, bottom 2.
  using L = doc::LeadingModel;
  struct Case {
    L model;
    double offset;
  };
  for (const Case c : {Case{L::roman, 0}, Case{L::aki_below, -8}, Case{L::aki_above, 2}, Case{L::center, -3},
                       Case{L::center_down, -3}}) {
    g.leading_model = c.model;
    // A smaller roman glyph comes first, so taking the model from the first glyph instead of the
    // largest would fail the non-roman cases.
    Glyph small = glyph(testing::noto_sans_cjk_jp(), 5);
    small.leading_model = L::roman;
    const std::vector<Glyph> line{small, g};
    const CjkReference r = cjk_line_reference(line);
    EXPECT_EQ(r.kind, c.model);
    EXPECT_NEAR(r.offset, c.offset, 1e-9);
  }
  // An empty line yields the default-constructed reference.
  EXPECT_EQ(cjk_line_reference({}), CjkReference{});
}

TEST(CjkAlignment, ShiftAgainstTheReference) {
  // Noto Sans CJK declares its em box 880 / −120 and ICF 834 / −74 per 1000.
  const Glyph ref = glyph(testing::noto_sans_cjk_jp(), 20);
  Glyph g = glyph(testing::noto_sans_cjk_jp(), 10);
  g.ascent = 8.8, g.descent = 1.2;
  Glyph r = ref;
  r.ascent = 17.6, r.descent = 2.4;
  using A = doc::CharacterAlignment;
  struct Case {
    A align;
    double shift;
  };
  // Each shift is the glyph's edge minus the same edge of the reference, with y pointing down. For
  // em_top that is −8.8 − (−17.6) = 8.8, a raise; for em_bottom it is 1.2 − 2.4 = −1.2, a drop.
  for (const Case c : {Case{A::baseline, 0}, Case{A::em_top, -8.8 + 17.6}, Case{A::em_bottom, 1.2 - 2.4},
                       Case{A::em_center, ((-8.8 + 1.2) - (-17.6 + 2.4)) / 2}, Case{A::icf_top, -8.34 + 16.68},
                       Case{A::icf_bottom, 0.74 - 1.48}}) {
    SCOPED_TRACE(int(c.align));
    // The alignment is set on the glyph being moved; the reference keeps its default throughout
    // the loop.
    g.character_alignment = c.align;
    EXPECT_NEAR(cjk_alignment_shift(g, r), c.shift, 1e-9);
  }
  // The shift is a raise: a glyph whose top lies lower than the reference's moves up.
  g.character_alignment = A::em_top;
  EXPECT_GT(cjk_alignment_shift(g, r), 0);
  Glyph r_top = r;
  r_top.character_alignment = A::em_top;
  // With the roles swapped, the larger glyph is the one moved: −17.6 + 8.8 = −8.8, so it goes down
  // to meet the smaller one's top.
  EXPECT_NEAR(cjk_alignment_shift(r_top, g), -8.8, 1e-9);
}

TEST(CjkAlignment, AnAlignedGlyphRaisesTheLineByItsShift) {
  const Glyph big = glyph(testing::noto_sans_cjk_jp(), 20, 24);
  Glyph small = glyph(testing::noto_sans_cjk_jp(), 10, 12);
  small.character_alignment = doc::CharacterAlignment::em_top;
  const std::vector<Glyph> line{big, small};
  const double shift = cjk_alignment_shift(small, big);
  // Stops the test when there is no raise, since the maximum below would then say nothing about
  // the shift being applied.
  ASSERT_GT(shift, 0);
  const LineMetrics m = line_metrics(line, line, 0, *env().fonts, sans(), 20, 24);
  EXPECT_NEAR(m.ascent, std::fmax(big.ascent, small.ascent + shift), 1e-12);
}

TEST(GlyphExtents, TheFacesMetricsAtTheGlyphsScale) {
  // A size of 20.48 over 2048 units makes the scale 0.01, so 1901 and 483 units read directly as
  // 19.01 and 4.83.
  Glyph g = glyph(testing::dejavu_sans(), 20.48);
  // A negative vertical scale must still give positive extents, while the returned scale keeps its
  // sign.
  g.font_scale_v = -0.01;
  const GlyphExtents e = glyph_extents(g);
  EXPECT_NEAR(e.ascent, 19.01, 1e-9);
  EXPECT_NEAR(e.descent, 4.83, 1e-9);
  EXPECT_EQ(e.scale, -0.01);
}

}  // namespace
}  // namespace vt::compose
