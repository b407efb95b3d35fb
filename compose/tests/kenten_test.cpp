/*
 * Checks how emphasis marks are set up and placed, from character properties to glyphs on a line.
 * KentenMark::of turns the properties into a mark with bounded numbers, mark_props derives the
 * formatting the mark is drawn with, shape_mark lays out the mark's characters, and annotate
 * appends placed marks to a line. Helpers build a base glyph and a marked style by hand, so
 * annotate runs here without a composed document, while the last test goes through StyleTable. The
 * font tests share one lazily built set of fonts, and one of them measures mark ink against glyph
 * bounds read from a file.
 */
#include "compose/kenten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

#include "compose/composed.h"
#include "compose/styles.h"
#include "compose/tests/test_fonts.h"
#include "doc/char_attrs.h"
#include "doc/emphasis_marks.h"
#include "fonts/db.h"

namespace vt::compose::kenten {
namespace {

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// Glyph bounds of the mark characters as fontTools reads them: font units, y up.
struct Bounds {
  double x0, y0, x1, y1, upem;
};
// Read once, on the first call, from rows of a hexadecimal code point followed by five numbers. If
// the file can't be opened the table is empty, and a lookup with at() throws.
const std::map<char32_t, Bounds>& reference() {
  static const std::map<char32_t, Bounds> table = [] {
    std::map<char32_t, Bounds> t;
    std::ifstream in(VT_KENTEN_REFERENCE);
    std::string cp;
    Bounds b{};
    while (in >> cp >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> b.upem) t[static_cast<char32_t>(std::stoul(cp, nullptr, 16))] = b;
    return t;
  }();
  return table;
}

// The Noto CJK face as a document font, so that fallback and named mark fonts can find it.
struct Fonts {
  // Declaration order matters in this struct: cjk_ref is made from cjk, so cjk must be initialised
  // before it, and scoped comes last so that it is destroyed before the database it was built on.
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  fonts::SharedFace cjk;
  fonts::FaceRef cjk_ref;
  fonts::FaceRef latin = testing::dejavu_sans();
  std::optional<fonts::ScopedFonts> scoped;

  Fonts() : cjk(load()), cjk_ref(fonts::FaceRef::of(cjk)) {
    auto list = std::make_shared<fonts::FaceList>(fonts::FaceList{cjk});
    scoped.emplace(*db, list);
  }
  // The family name given here is what the fallback test writes into kenten_font to ask for this
  // face by name, so the two must stay the same.
  static fonts::SharedFace load() {
    std::ifstream in("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bytes = std::make_shared<std::vector<std::byte>>(chars.size());
    std::memcpy(bytes->data(), chars.data(), chars.size());
    return fonts::make_face(fonts::FontData::shared(bytes), {}, 0, "Kenten Test JP", "Regular", {});
  }
};
// One instance serves the whole run, so the large font file is read once and tests can compare a
// mark's face directly with cjk_ref.
Fonts& test_fonts() {
  static Fonts f;
  return f;
}

// One base glyph of `ch` at `size` points in `face`, at x = 10.
PlacedGlyph base_glyph(fonts::FaceRef face, char32_t ch, double size, std::uint32_t style = 0) {
  PlacedGlyph g;
  g.face = face;
  g.ch = ch;
  g.glyph = face->glyph_for(ch);
  // Points per font unit, so a face of 1000 units at 20 points gives 0.02, and an advance of 1000
  // units becomes 20 points.
  g.scale_x = g.scale_y = size / face->units_per_em();
  g.x = 10;
  g.advance = face->advance(g.glyph) * g.scale_x;
  g.line_offset = 3;
  // A text length other than zero makes this a glyph of the text. With zero, annotate would take
  // it for a generated glyph and put no mark on it.
  g.text_len = 3;
  g.style = style;
  g.inked = true;
  return g;
}

// mark_style is the index that the marks' glyphs will carry as their style. The default of 1 suits
// a table with the marked run at 0 and the marks' own style at 1; tests with a single style pass
// 0.
RunStyle marked_style(const doc::CharProps& p, std::uint32_t mark_style = 1) {
  RunStyle s;
  s.kenten = KentenMark::of(p, mark_style);
  return s;
}

TEST(KentenMarkOf, ClampsSizesScalesAndDistance) {
  struct Case {
    double size;
    std::optional<double> kenten_size;
    double scale;
    double distance;
    double want_size, want_scale, want_distance;
  };
  // Without a usable kenten size the mark is half the text size: 12 gives 6, and 0.1 gives 0.05,
  // raised to the minimum of 0.1. A text size that is not finite counts as 12. Mark sizes that are
  // zero, negative or infinite are ignored, while 5000 is cut to 1296. Scales stay within 0.01 to
  // 10 and distances within -1296 to 1296; values that are not finite become 1 and 0.
  const Case cases[] = {
      {12, std::nullopt, 1, 0, 6, 1, 0},          {k_inf, std::nullopt, k_nan, k_nan, 6, 1, 0},
      {k_nan, std::nullopt, k_inf, k_inf, 6, 1, 0}, {12, 0.0, 20, 3, 6, 10, 3},
      {12, -3.0, 0.001, -5000, 6, 0.01, -1296},     {12, k_inf, 0.01, 1296, 6, 0.01, 1296},
      {12, 20.0, 10, -2, 20, 10, -2},              {12, 5000.0, 2, 0, 1296, 2, 0},
      {0.1, std::nullopt, 1, 0, 0.1, 1, 0},         {-8, std::nullopt, 1, 0, 0.1, 1, 0},
      {4000, std::nullopt, 1, 0, 1296, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " " << c.kenten_size.value_or(-1) << " " << c.scale);
    doc::CharProps p;
    p.size = c.size;
    p.kenten_size = c.kenten_size;
    p.kenten_x_scale = c.scale;
    p.kenten_y_scale = c.scale;
    p.kenten_distance = c.distance;
    const KentenMark k = KentenMark::of(p, 7);
    EXPECT_DOUBLE_EQ(k.size, c.want_size);
    EXPECT_DOUBLE_EQ(k.x_scale, c.want_scale);
    EXPECT_DOUBLE_EQ(k.y_scale, c.want_scale);
    EXPECT_DOUBLE_EQ(k.distance, c.want_distance);
    EXPECT_EQ(k.style, 7u);
    // The size is worked out in both places, and the two results must agree or the mark's style
    // would not match its glyphs.
    EXPECT_DOUBLE_EQ(mark_props(p).size, c.want_size);
  }
}

TEST(KentenMarkOf, MarkTextFontPositionAndAlignment) {
  doc::CharProps p;
  p.kenten_kind = doc::KentenKind::black_circle;
  p.kenten_font = "Some Font";
  p.kenten_position = doc::KentenPosition::below_left;
  p.kenten_alignment = doc::KentenAlignment::start;
  KentenMark k = KentenMark::of(p, 0);
  EXPECT_EQ(k.mark, doc::kenten_mark(doc::KentenKind::black_circle, ""));
  EXPECT_FALSE(k.font) << "only custom marks have a font of their own";
  // Positions and alignments are held as numbers: 0 for the defaults checked at the end of this
  // test, 1 for below_left and for start.
  EXPECT_EQ(k.position, 1);
  EXPECT_EQ(k.alignment, 1);

  p.kenten_kind = doc::KentenKind::custom;
  p.kenten_character = "\u203B";
  // A blank style name counts as unset and becomes "Regular". A blank family name, tried further
  // down, leaves the mark without a font of its own.
  p.kenten_font_style = " ";
  k = KentenMark::of(p, 0);
  EXPECT_EQ(k.mark, "\u203B");
  ASSERT_TRUE(k.font);
  EXPECT_EQ(*k.font, (std::pair<std::string, std::string>("Some Font", "Regular")));
  p.kenten_font_style = "Bold";
  EXPECT_EQ(KentenMark::of(p, 0).font->second, "Bold");
  p.kenten_font = " \t";
  EXPECT_FALSE(KentenMark::of(p, 0).font);

  doc::CharProps defaults;
  k = KentenMark::of(defaults, 0);
  EXPECT_EQ(k.position, 0);
  EXPECT_EQ(k.alignment, 0);
}

TEST(MarkProps, TakesTheMarkPaintsAndDropsAnnotations) {
  doc::CharProps p;
  p.size = 10;
  p.fill = "Red";
  p.fill_tint = 0.3f;
  p.stroke = "Blue";
  p.stroke_weight = 2;
  // These must not carry over to the mark. With kenten kept, the mark's style would ask for marks
  // in turn.
  p.underline = p.strikethrough = p.kenten = p.warichu = true;
  p.skew = 12;
  p.shatai_magnification = 40;
  p.ruby = "かん";
  p.xml_tag = "em";
  p.font_family = "Kept Family";
  p.tracking = 50;

  doc::CharProps m = mark_props(p);
  // Unset mark paints keep the text's.
  EXPECT_EQ(m.fill, "Red");
  EXPECT_FLOAT_EQ(m.fill_tint, 0.3f);
  EXPECT_EQ(m.stroke, "Blue");
  EXPECT_DOUBLE_EQ(m.stroke_weight, 2);
  EXPECT_FALSE(m.underline || m.strikethrough || m.kenten || m.warichu);
  EXPECT_DOUBLE_EQ(m.skew, 0);
  EXPECT_DOUBLE_EQ(m.shatai_magnification, 0);
  EXPECT_TRUE(m.ruby.empty());
  EXPECT_TRUE(m.xml_tag.empty());
  EXPECT_EQ(m.font_family, "Kept Family");
  EXPECT_DOUBLE_EQ(m.tracking, 50);
  // No kenten size is set, so the mark takes half of the text's 10 points.
  EXPECT_DOUBLE_EQ(m.size, 5);

  // Paints set for the mark replace the text's, with tints held to 0 to 1 and the stroke weight to
  // at most 1000: 1.5 becomes 1, -1 becomes 0 and 5000 becomes 1000.
  p.kenten_fill = "Green";
  p.kenten_fill_tint = 1.5f;
  p.kenten_stroke = "Cyan";
  p.kenten_stroke_tint = -1.0f;
  p.kenten_stroke_weight = 5000;
  m = mark_props(p);
  EXPECT_EQ(m.fill, "Green");
  EXPECT_FLOAT_EQ(m.fill_tint, 1.0f);
  EXPECT_EQ(m.stroke, "Cyan");
  EXPECT_FLOAT_EQ(m.stroke_tint, 0.0f);
  EXPECT_DOUBLE_EQ(m.stroke_weight, 1000);
  // Tints and weights that are not finite leave the text's.
  p.kenten_fill_tint = std::numeric_limits<float>::quiet_NaN();
  p.kenten_stroke_weight = k_inf;
  m = mark_props(p);
  EXPECT_FLOAT_EQ(m.fill_tint, 0.3f);
  EXPECT_DOUBLE_EQ(m.stroke_weight, 2);
}

TEST(ShapeMark, LaysOutGeneratedGlyphsFromZero) {
  const fonts::FaceRef face = test_fonts().cjk_ref;
  doc::CharProps p;
  p.kenten_size = 10;
  // Unequal scales show that the horizontal one widens the advance as well as the glyph, while the
  // vertical one changes the height alone.
  p.kenten_x_scale = 2;
  p.kenten_y_scale = 0.5;
  const KentenMark k = KentenMark::of(p, 4);
  const std::vector<PlacedGlyph> g = shape_mark(face, "\uFE45\u203B", k, 42);
  ASSERT_EQ(g.size(), 2u);
  const double s = 10.0 / face->units_per_em();
  EXPECT_DOUBLE_EQ(g[0].x, 0);
  EXPECT_DOUBLE_EQ(g[0].scale_x, 2 * s);
  EXPECT_DOUBLE_EQ(g[0].scale_y, 0.5 * s);
  EXPECT_DOUBLE_EQ(g[0].advance, face->advance(g[0].glyph) * 2 * s);
  // The second character starts where the first one's scaled advance ends, so a custom mark of
  // several characters is laid out like a short line of its own.
  EXPECT_DOUBLE_EQ(g[1].x, g[0].advance);
  EXPECT_EQ(g[0].ch, 0xFE45u);
  EXPECT_EQ(g[1].ch, 0x203Bu);
  EXPECT_EQ(g[0].glyph, face->glyph_for(0xFE45));
  // The flag is decided per character, not per mark: U+FE45 is set upright and U+203B in the same
  // mark is not.
  EXPECT_TRUE(g[0].upright);
  EXPECT_FALSE(g[1].upright);
  for (const PlacedGlyph& m : g) {
    EXPECT_EQ(m.line_offset, 42u);
    // Zero text length marks the glyph as generated, which keeps a later annotate call from
    // putting marks on marks.
    EXPECT_EQ(m.text_len, 0u);
    EXPECT_EQ(m.style, 4u);
    EXPECT_TRUE(m.inked);
    EXPECT_FALSE(m.rtl);
    EXPECT_FALSE(m.label());
  }
}

TEST(Annotate, CentresTheMarkInkInTheMarkBox) {
  Fonts& f = test_fonts();
  const fonts::VBox em = f.cjk_ref->em_box();
  struct Case {
    doc::KentenPosition position;
    doc::KentenAlignment alignment;
    double distance;
    double x_scale, y_scale;
    double base_y;
  };
  const Case cases[] = {
      {doc::KentenPosition::above_right, doc::KentenAlignment::center, 2, 1, 1, 0},
      {doc::KentenPosition::above_right, doc::KentenAlignment::start, 0, 2, 0.5, 0},
      {doc::KentenPosition::below_left, doc::KentenAlignment::center, 3, 1, 1, 0},
      {doc::KentenPosition::below_left, doc::KentenAlignment::start, 0, 0.5, 2, -4},
      {doc::KentenPosition::above_right, doc::KentenAlignment::center, -6, 1, 1, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.position) << static_cast<int>(c.alignment) << " d "
                                    << c.distance);
    doc::CharProps p;
    p.size = 20;
    p.kenten = true;
    p.kenten_position = c.position;
    p.kenten_alignment = c.alignment;
    p.kenten_distance = c.distance;
    p.kenten_x_scale = c.x_scale;
    p.kenten_y_scale = c.y_scale;
    // Index 0 is the marked run and index 1 the marks' style, matching the default of marked_style
    // and the style expected on the mark below.
    const std::vector<RunStyle> styles{marked_style(p), RunStyle{}};
    std::vector<PlacedGlyph> line{base_glyph(f.cjk_ref, U'漢', 20)};
    line[0].y = c.base_y;
    annotate(*f.scoped, styles, line, false);
    ASSERT_EQ(line.size(), 2u);
    const PlacedGlyph& m = line[1];
    EXPECT_EQ(m.ch, 0xFE45u);
    EXPECT_EQ(m.style, 1u);
    EXPECT_EQ(m.text_len, 0u);
    EXPECT_EQ(m.face, f.cjk_ref);

    const Bounds& b = reference().at(0xFE45);
    const double ink_x = m.x + (b.x0 + b.x1) / 2 * m.scale_x;
    // Font units run upwards and line coordinates downwards, hence the minus sign. The middle of
    // the ink is measured rather than the glyph origin, because the ink need not be centred in its
    // advance.
    const double ink_y = m.y - (b.y0 + b.y1) / 2 * m.scale_y;
    const double size = 10, h = size * c.y_scale, v = 20 / b.upem;
    // Centred marks share the middle of the base glyph's advance. Start-aligned ones have their
    // box begin at the base glyph's x of 10: with a horizontal scale of 2 the box is 20 wide, so
    // the ink's middle is at 20.
    const double want_x = c.alignment == doc::KentenAlignment::center ? 10 + line[0].advance / 2 : 10 + size * c.x_scale / 2;
    double top = 0;
    // Above, the distance separates the em box's top from the mark box's lower edge, so the top
    // lies a further h up. Below, it separates the em box's bottom from the mark box's top, and h
    // plays no part.
    if (c.position == doc::KentenPosition::above_right) {
      top = c.base_y - em.top * v - c.distance - h;
    } else {
      top = c.base_y - em.bottom * v + c.distance;
    }
    EXPECT_NEAR(ink_x, want_x, 1e-9);
    EXPECT_NEAR(ink_y, top + h / 2, 1e-9);
    EXPECT_DOUBLE_EQ(m.scale_x, size * c.x_scale / b.upem);
    EXPECT_DOUBLE_EQ(m.scale_y, size * c.y_scale / b.upem);
    // A distance of -6 moves the box's lower edge 6 points below the em box's top.
    if (c.distance < 0) {
      // The mark's ink reaches into the character's em box.
      EXPECT_GT(m.y - b.y0 * m.scale_y, c.base_y - em.top * v);
    }
  }
}

TEST(Annotate, MarksOnlyVisibleTextGlyphsOfMarkedRuns) {
  Fonts& f = test_fonts();
  doc::CharProps p;
  p.kenten = true;
  const std::vector<RunStyle> styles{marked_style(p), RunStyle{}};
  // Starts from a glyph that would get a mark and changes one thing, so each case below fails for
  // that reason alone.
  auto with = [&](auto change) {
    PlacedGlyph g = base_glyph(f.cjk_ref, U'漢', 12);
    change(g);
    return g;
  };
  const std::vector<PlacedGlyph> unmarked{
      with([](PlacedGlyph& g) { g.style = 1; }),         // run without marks
      with([](PlacedGlyph& g) { g.style = 9; }),         // style out of range
      with([](PlacedGlyph& g) { g.text_len = 0; }),      // generated glyph, earlier marks included
      with([](PlacedGlyph& g) { g.inked = false; }),     // invisible
      with([](PlacedGlyph& g) { g.advance = 0; }),       // zero width
      with([](PlacedGlyph& g) { g.advance = k_nan; }),
      with([&](PlacedGlyph& g) { g.glyph = f.cjk_ref->glyph_for(U' '); }),  // white space
  };
  for (std::size_t i = 0; i < unmarked.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<PlacedGlyph> line{unmarked[i]};
    // Fallback is on here, to show that it doesn't bring a mark to a glyph that should have none.
    annotate(*f.scoped, styles, line, true);
    EXPECT_EQ(line.size(), 1u);
  }
  // Marks go after the whole line, one per marked glyph, in order.
  std::vector<PlacedGlyph> line{base_glyph(f.cjk_ref, U'漢', 12), unmarked[0], base_glyph(f.cjk_ref, U'字', 12)};
  // Both base glyphs start at x = 10. Moving the last one gives the marks different positions, so
  // their order can be checked.
  line[2].x = 40;
  annotate(*f.scoped, styles, line, false);
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line[3].ch, 0xFE45u);
  EXPECT_LT(line[3].x, line[4].x);
  EXPECT_EQ(line[2].ch, U'字');
}

TEST(Annotate, FallsBackToAnotherFaceThenToABullet) {
  Fonts& f = test_fonts();
  // The cases below depend on this pair: the base face must lack the mark and the other face must
  // have it, or no fallback would take place.
  ASSERT_FALSE(f.latin->covers(0xFE45));
  ASSERT_TRUE(f.cjk->covers(0xFE45));
  doc::CharProps p;
  p.size = 12;
  p.kenten = true;
  // The kind must be custom, as the other kinds ignore both the character and the font named in
  // the properties.
  p.kenten_kind = doc::KentenKind::custom;
  p.kenten_character = "\uFE45";

  auto mark_for = [&](const RunStyle& style, bool fallback) {
    std::vector<PlacedGlyph> line{base_glyph(f.latin, U'A', 12)};
    annotate(*f.scoped, std::vector<RunStyle>{style}, line, fallback);
    // ASSERT_EQ returns from its function without a value, so it can't be used in a lambda that
    // returns a glyph. If no mark was added, back() gives the base glyph and the later checks
    // fail.
    EXPECT_EQ(line.size(), 2u);
    return line.back();
  };
  RunStyle style = marked_style(p, 0);
  // Without fallback the base glyph's face shows its missing glyph.
  PlacedGlyph m = mark_for(style, false);
  EXPECT_EQ(m.face, f.latin);
  EXPECT_EQ(m.glyph, 0u);
  // With the document's fallback, or when the run's own font is missing, another face has it.
  m = mark_for(style, true);
  EXPECT_EQ(m.face, f.cjk_ref);
  EXPECT_EQ(m.glyph, f.cjk->glyph_for(0xFE45));
  style.missing_font = true;
  m = mark_for(style, false);
  EXPECT_EQ(m.face, f.cjk_ref);

  // A mark no face has becomes a bullet in the base glyph's face.
  p.kenten_character = "\U0010FFFD";
  m = mark_for(marked_style(p, 0), true);
  EXPECT_EQ(m.ch, 0x2022u);
  EXPECT_EQ(m.face, f.latin);
  EXPECT_EQ(m.glyph, f.latin->glyph_for(0x2022));

  // A named mark font comes from the document's fonts.
  p.kenten_character = "\u25B2";
  p.kenten_font = "Kenten Test JP";
  // Fallback is off and the base face is Latin, so the CJK face can be reached here by its name
  // alone.
  m = mark_for(marked_style(p, 0), false);
  EXPECT_EQ(m.face, f.cjk_ref);
  EXPECT_EQ(m.glyph, f.cjk->glyph_for(0x25B2));
}

TEST(Annotate, InklessMarkSitsOnTheBoxEdge) {
  Fonts& f = test_fonts();
  doc::CharProps p;
  p.size = 20;
  p.kenten = true;
  p.kenten_kind = doc::KentenKind::custom;
  p.kenten_character = " ";
  const fonts::VBox em = f.cjk_ref->em_box();
  const double v = 20 / f.cjk_ref->units_per_em();
  for (auto position : {doc::KentenPosition::above_right, doc::KentenPosition::below_left}) {
    p.kenten_position = position;
    std::vector<PlacedGlyph> line{base_glyph(f.cjk_ref, U'漢', 20)};
    annotate(*f.scoped, std::vector<RunStyle>{marked_style(p, 0)}, line, false);
    ASSERT_EQ(line.size(), 2u);
    const PlacedGlyph& m = line[1];
    // A space has no ink to centre, so half its advance stands in for the ink's middle.
    EXPECT_NEAR(m.x + m.advance / 2, 10 + line[0].advance / 2, 1e-9);
    // The baseline rests on the mark box's lower edge in both positions. Above, with distance 0,
    // that edge is the em box's top; below, the box starts at the em box's bottom and is 10 points
    // high, half of the 20-point text.
    const double lower = position == doc::KentenPosition::above_right ? -em.top * v : -em.bottom * v + 10;
    EXPECT_NEAR(m.y, lower, 1e-9);
  }
}

TEST(StyleTableMarks, InternsTheMarksOwnStyleAndShatai) {
  StyleTable table([](std::string_view) { return true; });
  doc::CharProps p;
  p.size = 16;
  p.fill = "Red";
  p.kenten_fill = "Blue";
  p.underline = true;
  EXPECT_EQ(table.intern(p), 0u);
  EXPECT_FALSE(table.styles()[0].kenten);

  p.kenten = true;
  p.shatai_magnification = 30;
  p.shatai_angle = -30;
  const std::uint32_t marked = table.intern(p);
  // Interning a marked run adds two styles, the run's and its marks', to the one already there.
  ASSERT_EQ(table.styles().size(), 3u);
  const RunStyle& style = table.styles()[marked];
  ASSERT_TRUE(style.kenten);
  // The table picks the index of the marks' style, so the expected mark is built with the index
  // found rather than a fixed one.
  EXPECT_EQ(*style.kenten, KentenMark::of(p, style.kenten->style));
  ASSERT_TRUE(style.shatai);
  // The magnification is given in percent, so 30 becomes 0.3. The angle of -30 comes out as 150,
  // half a turn further on, which is the same slant.
  EXPECT_DOUBLE_EQ(style.shatai->magnification, 0.3);
  EXPECT_DOUBLE_EQ(style.shatai->angle, 150);
  const RunStyle& marks = table.styles()[style.kenten->style];
  EXPECT_EQ(marks.fill, "Blue");
  EXPECT_DOUBLE_EQ(marks.size, 8);
  // The text is underlined, slanted and marked, yet the marks' own style has none of these.
  EXPECT_FALSE(marks.kenten || marks.shatai || marks.underline_on);
  // The same formatting again finds both styles.
  EXPECT_EQ(table.intern(p), marked);
  EXPECT_EQ(table.styles().size(), 3u);
}

}  // namespace
}  // namespace vt::compose::kenten
