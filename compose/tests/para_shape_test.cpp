/*
 * Shapes small stories with shape_para and checks the glyphs against hb-shape's output, metrics
 * read from the face, or numbers worked out by hand. The tests draw their fonts and styles from
 * one environment, built on first use. The shape() helper fills a ParaInput, runs shape_para with
 * a fresh StyleTable and returns the glyphs together with the styles their indexes point into.
 * Tests that need an input field the helper does not take build the ParaInput themselves. Word
 * cache contents outlive a test, so the tests that count entries or lookups clear the cache first.
 */
#include "compose/para_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/log.h"
#include "compose/justify.h"
#include "compose/tests/hb_oracle.h"
#include "compose/tests/story_runs.h"
#include "compose/tests/test_fonts.h"
#include "compose/word_cache.h"
#include "doc/language.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "fonts/db.h"

namespace vt::compose::shape {
namespace {

// Strings in one source file are initialised in the order they are defined, so this prefix has to
// stay above the two paths built from it.
const std::string k_noto = "/usr/share/fonts/truetype/noto/";
const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string k_naskh = k_noto + "NotoNaskhArabic-Regular.ttf";
const std::string k_hebrew = k_noto + "NotoSansHebrew-Regular.ttf";
const std::string k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";


// The test faces as document fonts under names no system font has, and two character styles.
struct Env {
  // The database gets an empty list of font directories. It is declared before the scoped fonts
  // built from it, because members are destroyed in reverse order and the scoped fonts must go
  // first.
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  doc::Styles styles = doc::Styles::builtin();
  Env() {
    auto list = std::make_shared<fonts::FaceList>(fonts::FaceList{
        testing::load_shared_face(k_dejavu, "PS Sans"), testing::load_shared_face(k_naskh, "PS Naskh"), testing::load_shared_face(k_hebrew, "PS Hebrew"), testing::load_shared_face(k_cjk, "PS JP")});
    fonts.emplace(*db, list);
    // A composite font: Japanese kana in the CJK face at 120 %, raised by 0.1 em; the rest in the
    // Latin face.
    doc::CompositeFont cf;
    // Tests reach this font by its name, used as an ordinary family: props("Mixed").
    cf.name = "Mixed";
    doc::CompositeFontEntry latin;
    latin.family = "PS Sans";
    doc::CompositeFontEntry kana;
    kana.name = "Kana";
    // These two characters are the entry's whole range, so another kana in a test would not take
    // this entry.
    kana.characters = "\xE3\x81\x82\xE3\x81\x84";  // あい
    kana.family = "PS JP";
    kana.relative_size = 1.2;
    kana.baseline_shift = 0.1;
    // Off, so the shift is the plain 0.1 em. The composite font test turns it on in a copy of the
    // styles to check centring.
    kana.scale_option = false;
    cf.entries = {latin, kana};
    // Must stay the last composite font with the kana entry second: the centring test finds it
    // with back().entries[1].
    styles.composite_fonts.push_back(cf);
    // The style name and its fill are the same word, so a test that applies a style by name can
    // recognise it by the fill of the resulting run style.
    for (const char* colour : {"Red", "Blue"}) {
      doc::CharacterStyle s;
      s.name = colour;
      s.chars.set_fill(colour);
      styles.character.push_back(s);
    }
  }
};
// Built at the first call, once, even when calls come from several threads; one test shapes on a
// thread of its own. All tests share the object, so a test that needs other styles copies them
// instead of changing these.
Env& env() {
  static Env e;
  return e;
}

// Looks the face up under its document family name, so a test can compare the result directly with
// Glyph::face.
fonts::FaceRef face_of(const std::string& family) { return fonts::FaceRef::of(env().fonts->face(family, "Regular")); }

using testing::story_of;

// The language is a name from the document, such as "English: USA", not a tag. The default size of
// 10 keeps expected values easy to work out: 0.25 em is 2.5 pt.
doc::CharProps props(const std::string& family, double size = 10, std::string language = "English: USA") {
  doc::CharProps p;
  p.font_family = family;
  p.font_style = "Regular";
  p.size = size;
  p.language = std::move(language);
  return p;
}

// Glyph::style is an index into the styles kept here, so the two belong together: an index from
// one result means nothing in another.
struct Shaped {
  ShapedPara para;
  std::vector<RunStyle> styles;
};

Shaped shape(const doc::Story& story, const doc::CharProps& base, const SubstCtx& ctx = {},
             std::span<const doc::GrepStyle> greps = {}) {
  // The predicate tells the table which families exist. It asks the test fonts alone, so a family
  // outside them counts as missing.
  StyleTable table([](std::string_view f) { return env().fonts->has_family(f); });
  ParaInput in{.story = story, .fonts = *env().fonts, .styles = env().styles, .base = base, .ctx = ctx};
  in.greps = greps;
  ShapedPara p = shape_para(in, table);
  // The table is emptied last: shape_para must be done adding styles before take() moves them out,
  // and the table is not used afterwards.
  return {std::move(p), std::move(table).take()};
}

// hb-shape's glyphs for a text, clusters in bytes.
std::vector<ShapedGlyph> reference(const std::string& font, std::string_view direction, std::string_view language,
                                   std::string_view text, std::string_view before = "", std::string_view after = "",
                                   const std::string& features = "") {
  // The text before and after is passed as context: it can change the shapes at the edges of the
  // text, but gives no glyphs of its own.
  return testing::parse_hb(
      testing::run_tool(testing::hb_shape_cmd(font, direction, "", language, features, before, after, text)));
}

// Shapes two runs as one paragraph and compares glyph ids, clusters and advances with two separate
// hb-shape calls, each given the other run as context.
TEST(ShapePara, MatchesTheReferenceShaperAcrossScriptsAndRuns) {
  struct Case {
    std::string name, font, family, language, direction;
    // Two runs of different sizes: the second is shaped with the first as its context.
    std::string first, second;
    bool vertical = false;
    // Ligatures off: the record's features and hb-shape's.
    bool no_ligatures = false;
  };
  const Case cases[] = {
      {"Latin", k_dejavu, "PS Sans", "English: USA", "ltr", "office Wave ", "AVAST fi"},
      {"Latin without ligatures", k_dejavu, "PS Sans", "English: USA", "ltr", "office Wave ", "AVAST fi", false, true},
      {"Hebrew", k_hebrew, "PS Hebrew", "Hebrew", "rtl", "\xD7\xA9\xD6\xB8\xD7\x9C", "\xD7\x95\xD6\xB9\xD7\x9D"},
      {"Arabic", k_naskh, "PS Naskh", "Arabic", "rtl", "\xD8\xB3\xD9\x84", "\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A"},
      {"Japanese", k_cjk, "PS JP", "Japanese", "ttb", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E\xE3\x80\x82", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the size differs between the runs. That is enough to split them, and it gives the two
    // halves different scales to check.
    doc::CharAttrs big;
    big.set_size(20);
    const doc::Story story = story_of({{c.first, {}}, {c.second, big}});
    SubstCtx ctx;
    ctx.vertical = c.vertical;
    doc::CharProps base = props(c.family, 10, c.language);
    base.ligatures = !c.no_ligatures;
    const std::string features = c.no_ligatures ? "-liga,-clig" : "";
    const Shaped got = shape(story, base, ctx);
    // hb-shape takes a language tag, so the document's language name is translated first; a name
    // without a tag passes an empty string.
    const std::string lang = doc::language_tag(c.language) ? std::string(doc::language_tag(c.language)->text()) : "";
    // Each run sees the rest of the paragraph as its context: Arabic joins across the two.
    std::vector<ShapedGlyph> want = reference(c.font, c.direction, lang, c.first, "", c.second, features);
    // Taken before the second run is appended, as it marks where the glyphs change from 10 pt to
    // 20 pt.
    const std::size_t first_count = want.size();
    // hb-shape counts clusters from the start of the text it is given. Adding the first run's byte
    // length makes them paragraph offsets: after the 12 bytes of "office Wave ", the first A of
    // "AVAST" moves from 0 to 12.
    append_rebased(want, reference(c.font, c.direction, lang, c.second, c.first, "", features), c.first.size());
    // hb-shape lists right-to-left glyphs in visual order; the paragraph keeps text order.
    if (c.direction == "rtl") {
      // Each run is sorted apart so that the boundary at first_count holds. The sort is stable
      // because several glyphs can share a cluster, as a letter and its mark may, and these must
      // keep their relative order.
      std::stable_sort(want.begin(), want.begin() + std::ptrdiff_t(first_count),
                       [](const auto& a, const auto& b) { return a.cluster < b.cluster; });
      std::stable_sort(want.begin() + std::ptrdiff_t(first_count), want.end(),
                       [](const auto& a, const auto& b) { return a.cluster < b.cluster; });
    }
    const fonts::FaceRef face = face_of(c.family);
    // Must stop the test on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(got.para.glyphs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Glyph& g = got.para.glyphs[i];
      const double size = i < first_count ? 10 : 20;
      // hb-shape reports font units. In a face of 2048 units per em, an advance of 1024 becomes 5
      // pt at size 10 and 10 pt at size 20.
      const double scale = size / face->units_per_em();
      EXPECT_EQ(g.glyph, want[i].glyph) << i;
      EXPECT_EQ(g.text_start, want[i].cluster) << i;
      EXPECT_EQ(g.face, face);
      EXPECT_DOUBLE_EQ(g.size, size);
      if (c.vertical) {
        // Vertical advances from hb-shape point down and are negative, while the paragraph stores
        // the distance along the line as a positive number.
        EXPECT_NEAR(g.advance, -want[i].y_advance * scale, 1e-9) << i;
        EXPECT_TRUE(g.upright);
      } else {
        EXPECT_NEAR(g.advance, want[i].x_advance * scale, 1e-9) << i;
        EXPECT_NEAR(g.x_offset, want[i].x_offset * scale, 1e-9) << i;
      }
    }
  }
}

// Checks the measures stored on a glyph with tracking, leading and horizontal scale all set, so
// that a factor applied to the wrong measure shows up.
TEST(ShapePara, GlyphsCarryTheirTextMetricsAndStyle) {
  doc::CharAttrs red;
  red.set_fill("Red");
  const doc::Story story = story_of({{"ab", {}}, {" cd", red}});
  doc::CharProps base = props("PS Sans", 10);
  base.tracking = 100;
  base.leading = doc::Leading::points(14);
  // Halves the horizontal measures, font_scale and space_width. The ascent checked below must stay
  // at the full 10 pt scale.
  base.h_scale = 0.5;
  const Shaped got = shape(story, base);
  const fonts::FaceRef face = face_of("PS Sans");
  const auto& g = got.para.glyphs;
  ASSERT_EQ(g.size(), 5u);
  EXPECT_EQ(got.para.start, 0u);
  EXPECT_EQ(got.para.end, 5u);
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].text_start, i);
    EXPECT_EQ(g[i].text_len, 1u);
    EXPECT_EQ(g[i].ch, U"ab cd"[i]);
    // The second run starts with the space, so indexes 0 and 1 have the first style and 2 to 4 the
    // second.
    EXPECT_EQ(g[i].style, i < 2 ? 0u : 1u);
    EXPECT_NEAR(g[i].font_scale, 10 / face->units_per_em() * 0.5, 1e-12);
    // Tracking: 10 pt × 100 / 1000 on each cluster.
    EXPECT_NEAR(g[i].advance - g[i].natural_advance, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(g[i].leading, 14);
    EXPECT_NEAR(g[i].space_width, face->advance(face->glyph_for(U' ')) * g[i].font_scale, 1e-12);
    EXPECT_NEAR(g[i].ascent, face->ascent() * 10 / face->units_per_em(), 1e-9);
    // 2 is the class seen on ordinary glyphs; the jidori test sees 0 on glyphs that no break may
    // follow.
    EXPECT_EQ(g[i].break_class, 2);
  }
  EXPECT_EQ(got.styles[1].fill, "Red");
}

// The breaker and justification measure word spacing in one unit: a word space may shrink by as
// much when lines are broken as when the line is set. Half-width glyphs keep the space width far
// from the font size.
TEST(ShapePara, BreakerAndJustificationShareTheSpacingUnit) {
  doc::CharProps base = props("PS Sans", 10);
  base.h_scale = 0.5;
  const Shaped got = shape(story_of({{"ab cd", {}}}), base);
  // A name before :: is looked up among namespaces and types, so this finds the namespace although
  // the helper function shape() is also in scope. Index 2 is the space of "ab cd".
  const shape::Glyph& space = got.para.glyphs.at(2);
  ASSERT_EQ(space.ch, U' ');
  // Guards the test itself: if the space were nearly as wide as the font size, measuring in the
  // wrong unit could go unnoticed.
  ASSERT_LT(space.space_width, 0.5 * space.size);
  doc::ParaProps p;
  p.align = doc::Align::left_justified;
  const breaker::Spacing spacing = justify::spacing_for(p, doc::OpticalMargin{}, 10);
  // The second part of the pair is the shrink, and its first entry is the one compared with
  // justification below.
  const double breaker_shrink = spacing.box_elastic(space).second[0];
  std::vector<double> extra(1, 0.0), scale(1, 1.0);
  const std::vector<std::size_t> spaces{0};
  // Asks one space to give up 100 pt, far more than it can, so the result is its limit. A shrink
  // comes back negative, hence the sign change.
  const double set_shrink =
      -justify::distribute(std::span(&space, 1), spaces, spacing, extra, scale, -100);
  // With these paragraph settings a space may lose a fifth of its width: one 1.5 pt wide may
  // shrink by 0.3 pt. Measured against the 10 pt font size it would be 2 pt, more than the whole
  // space.
  EXPECT_NEAR(breaker_shrink, 0.2 * space.space_width, 1e-12);
  EXPECT_NEAR(set_shrink, breaker_shrink, 1e-12);
}

TEST(ShapePara, SuperscriptScalesTheSizeAndShiftsTheBaseline) {
  doc::CharAttrs sup, sub;
  sup.set_position(doc::Position::superscript);
  sub.set_position(doc::Position::subscript);
  const doc::Story story = story_of({{"a", {}}, {"b", sup}, {"c", sub}});
  const Shaped got = shape(story, props("PS Sans", 10));
  ASSERT_EQ(got.para.glyphs.size(), 3u);
  // At 10 pt the raised letter is set at 5.83 pt and shifted up by 3.33 pt. The shift is a share
  // of the full size, not of the reduced one. The subscript takes the same shift with the sign
  // turned.
  EXPECT_DOUBLE_EQ(got.para.glyphs[1].size, 10 * 58.3 / 100);
  EXPECT_DOUBLE_EQ(got.para.glyphs[1].baseline_shift, 10 * 33.3 / 100);
  EXPECT_DOUBLE_EQ(got.para.glyphs[2].baseline_shift, -10 * 33.3 / 100);
  EXPECT_DOUBLE_EQ(got.para.glyphs[0].size, 10);
}

TEST(ShapePara, WordsGoThroughTheCacheAndSingleCharactersDoNot) {
  // Other tests shape text in this face and language too, so words left from them would spoil the
  // counts below.
  word_cache::clear();
  const fonts::FaceRef face = face_of("PS Sans");
  // Has to equal the key shape_para builds for this run: no features, this face and the language
  // as a tag, not as the document's name for it.
  const std::string key = word_context_key({}, face->id(), false, false, "en-US");
  (void)shape(story_of({{"a", {}}}), props("PS Sans"));
  EXPECT_FALSE(word_cache::words_in(key));
  (void)shape(story_of({{"ab cd", {}}}), props("PS Sans"));
  // "ab" and "cd" make two entries. The single "a" shaped before left nothing under this key.
  EXPECT_EQ(word_cache::words_in(key), 2u);
}

TEST(ShapePara, ALigatureAcrossAColourChangeBreaks) {
  const fonts::FaceRef face = face_of("PS Sans");
  // Checks the premise first: in a face without this ligature, two glyphs for the two-coloured
  // text would prove nothing.
  ASSERT_EQ(reference(k_dejavu, "ltr", "en", "fi").size(), 1u) << "the face should join f and i";
  doc::CharAttrs red;
  red.set_fill("Red");
  // One colour: one glyph for both letters.
  EXPECT_EQ(shape(story_of({{"fi", {}}}), props("PS Sans")).para.glyphs.size(), 1u);
  // Two colours: the ligature would span the change, so each letter is shaped alone.
  const Shaped two = shape(story_of({{"f", {}}, {"i", red}}), props("PS Sans"));
  ASSERT_EQ(two.para.glyphs.size(), 2u);
  // The glyph must be the face's plain f, which shows that the ligature was undone and not merely
  // listed twice.
  EXPECT_EQ(two.para.glyphs[0].glyph, face->glyph_for(U'f'));
  EXPECT_EQ(two.para.glyphs[1].style, 1u);
  // A colour change between words shares one shaping call and keeps both styles.
  const Shaped words = shape(story_of({{"ab ", {}}, {"cd", red}}), props("PS Sans"));
  // The glyphs are a, b, space, c, d, so the style changes between indexes 2 and 3, at the start
  // of the second word.
  EXPECT_EQ(words.para.glyphs[2].style, 0u);
  EXPECT_EQ(words.para.glyphs[3].style, 1u);
}

TEST(ShapePara, ACombiningMarkJoinsItsBaseUnlessItIsPaintedApart) {
  doc::CharAttrs red, feature;
  red.set_fill("Red");
  // A difference that is not painted: the run has its own attributes but looks the same, so the
  // mark may join its base.
  feature.set_otf_features({"-liga"});
  const std::string accent = "\xCC\x81";  // U+0301
  const Shaped painted = shape(story_of({{"e", {}}, {accent, red}}), props("PS Sans"));
  ASSERT_FALSE(painted.para.glyphs.empty());
  // Looks at the last glyph alone, so the check does not depend on how many glyphs the accented
  // letter takes.
  EXPECT_EQ(painted.para.glyphs.back().style, 1u);
  const Shaped joined = shape(story_of({{"e", {}}, {accent, feature}}), props("PS Sans"));
  for (const Glyph& g : joined.para.glyphs) EXPECT_EQ(g.style, 0u);
  // The mark's own attributes leave no entry behind: one style is recorded for the whole text.
  EXPECT_EQ(joined.styles.size(), 1u);
}

TEST(ShapePara, HiddenTextGivesOneEmptyGlyphPerCharacter) {
  doc::CharAttrs deleted, hidden, shown;
  deleted.set_change(doc::ChangeMark::deleted);
  hidden.set_conditions({"Draft"});
  shown.set_conditions({"Draft", "Print"});
  SubstCtx ctx;
  // Text is hidden when all its conditions are hidden. "c" has just Draft and disappears; "d" also
  // has Print and stays.
  ctx.hidden_conditions = {"Draft"};
  const Shaped got =
      shape(story_of({{"a", {}}, {"b\xC3\xA9", deleted}, {"c", hidden}, {"d", shown}}), props("PS Sans"), ctx);
  const auto& g = got.para.glyphs;
  ASSERT_EQ(g.size(), 5u);
  for (std::size_t i : {1u, 2u, 3u}) {
    // A hidden character is laid out as U+2060, the word joiner, with no width or height. Its real
    // character stays in display_ch, and its text_len still covers its bytes, so offsets into the
    // story hold.
    EXPECT_EQ(g[i].ch, 0x2060u);
    EXPECT_EQ(g[i].advance, 0);
    EXPECT_EQ(g[i].ascent, 0);
  }
  EXPECT_EQ(g[2].display_ch, 0xE9u);
  // The deleted run is three bytes but two characters, b and é. The second glyph covers both bytes
  // of é.
  EXPECT_EQ(g[2].text_len, 2u);
  EXPECT_GT(g[4].advance, 0);  // one visible condition shows the text
}

TEST(ShapePara, SpecialCharactersShowTheirTexts) {
  struct Case {
    std::string mark;
    std::function<void(SubstCtx&)> set;
    std::string shown;  // empty: a control glyph of advance 0
  };
  // Labels and cross-reference texts are keyed by the byte offset of their mark, here 1, after the
  // "a". A missing label shows "#", while an empty one shows nothing. Variable marks count from
  // U+E100: U+E101 takes value 1, "Title", and U+E102 asks for value 2 of a list of two, so it
  // shows nothing.
  const std::vector<Case> cases = {
      {"\xEE\x80\x80", [](SubstCtx&) {}, "#"},
      {"\xEE\x80\x80", [](SubstCtx& c) { c.page_name = "iv"; }, "iv"},
      {"\xEE\x80\x81", [](SubstCtx&) {}, "Section"},
      {"\xEE\x80\x8A", [](SubstCtx&) {}, "#"},
      {"\xEE\x80\x8A", [](SubstCtx& c) { c.note_labels[1] = ""; }, ""},
      {"\xEE\x80\x8A", [](SubstCtx& c) { c.note_labels[1] = "12"; }, "12"},
      {"\xEE\x80\x8C", [](SubstCtx&) {}, ""},
      {"\xEE\x80\x8C", [](SubstCtx& c) { c.xref_texts[1] = "p. 3"; }, "p. 3"},
      {"\xEE\x84\x81", [](SubstCtx& c) { c.variables = {"x", "Title"}; }, "Title"},
      {"\xEE\x84\x82", [](SubstCtx& c) { c.variables = {"x", "Title"}; }, ""},
      {"\t", [](SubstCtx&) {}, ""},
  };
  const fonts::FaceRef face = face_of("PS Sans");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark + " " + c.shown);
    SubstCtx ctx;
    c.set(ctx);
    const Shaped got = shape(story_of({{"a" + c.mark + "b", {}}}), props("PS Sans"), ctx);
    const auto& g = got.para.glyphs;
    ASSERT_GE(g.size(), 3u);
    // All glyphs made for the mark start at its offset, so text_start == 1 finds them however many
    // the shown text needs.
    std::vector<const Glyph*> mark;
    for (const Glyph& x : g)
      if (x.text_start == 1) mark.push_back(&x);
    ASSERT_FALSE(mark.empty());
    // The first glyph covers all of the mark's bytes and the later ones none, so the lengths still
    // add up to the text. For "iv" in place of a three-byte mark, "b" starts at 4.
    EXPECT_EQ(mark.front()->text_len, c.mark.size());
    for (std::size_t i = 1; i < mark.size(); ++i) EXPECT_EQ(mark[i]->text_len, 0u);
    EXPECT_EQ(g.back().text_start, 1 + c.mark.size());
    if (c.shown.empty()) {
      ASSERT_EQ(mark.size(), 1u);
      EXPECT_EQ(mark[0]->advance, 0);
      // A mark that shows nothing still has a glyph, the face's space with its advance set to 0,
      // so its place in the text is not lost.
      EXPECT_EQ(mark[0]->glyph, face->glyph_for(U' '));
    } else {
      // Joins the pieces held by the glyphs, so the check holds even if the shown text takes fewer
      // glyphs than characters.
      std::string replaced;
      double width = 0;
      for (const Glyph* x : mark) {
        replaced += x->replacement.value_or("");
        width += x->advance;
        EXPECT_FALSE(x->no_break) << "one face: the text breaks as it would";
      }
      EXPECT_EQ(replaced, c.shown);
      EXPECT_GT(width, 0);
    }
  }
}

TEST(ShapePara, PrivateUseCharactersPastTheVariablesAreText) {
  // U+E1FF is the last variable mark; U+E200 is an ordinary character (an icon font's, say).
  SubstCtx ctx;
  // U+E1FF is variable 255. With 300 values there is also one at 256, which U+E200 would show if
  // the range of marks were not bounded.
  ctx.variables.assign(300, "V");  // more values than marks
  const Shaped got = shape(story_of({{"\xEE\x87\xBF\xEE\x88\x80", {}}}), props("PS Sans"), ctx);
  ASSERT_EQ(got.para.glyphs.size(), 2u);
  EXPECT_EQ(got.para.glyphs[0].replacement, "V");
  EXPECT_FALSE(got.para.glyphs[1].replacement);
  EXPECT_EQ(got.para.glyphs[1].ch, 0xE200u);
  EXPECT_EQ(got.para.glyphs[1].text_len, 3u);
}

// The digit keeps U+0031 in ch, the character of the story, and shows its substitute through
// display_ch. Arabic maps it to U+0661 and Persian to U+06F1. After "ab" it stays a Latin 1
// although the language is Arabic.
TEST(ShapePara, DigitsFollowTheStrongCharacterBeforeThem) {
  struct Case {
    std::string text;
    std::string language;
    char32_t first_digit;
  };
  const Case cases[] = {
      {"\xD8\xB3\xD9\x84 12", "Arabic", 0x0661},
      {"\xD8\xB3\xD9\x84 12", "Persian", 0x06F1},
      {"ab 12", "Arabic", U'1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + " " + c.text);
    const Shaped got = shape(story_of({{c.text, {}}}), props("PS Naskh", 10, c.language));
    const Glyph* digit = nullptr;
    for (const Glyph& g : got.para.glyphs)
      if (g.ch == U'1') digit = &g;
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->display_ch, c.first_digit);
    EXPECT_EQ(digit->text_len, 1u);
  }
}

// A paragraph shapes each distinct substituted digit once, yet every digit is set in its own
// run's face.
TEST(ShapePara, ASubstitutedDigitIsSetInTheFaceOfItsRun) {
  doc::CharAttrs sans;
  sans.set_font_family("PS Sans");
  const Shaped got = shape(story_of({{"\xD8\xB3\xD9\x84 1 ", {}}, {"1", sans}, {" 1", {}}}),
                           props("PS Naskh", 10, "Arabic"));
  const fonts::FaceRef naskh = face_of("PS Naskh"), latin = face_of("PS Sans");
  // Checks the premise: if both faces had the same glyph id for this digit, the glyph comparison
  // below could not tell them apart.
  ASSERT_NE(naskh->glyph_for(0x0661), latin->glyph_for(0x0661));
  std::vector<const Glyph*> digits;
  for (const Glyph& g : got.para.glyphs)
    if (g.ch == U'1') digits.push_back(&g);
  ASSERT_EQ(digits.size(), 3u);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    SCOPED_TRACE(i);
    // The middle digit is the one in the sans run. The third must return to the first face,
    // although a glyph in another face was made in between.
    const fonts::FaceRef& face = i == 1 ? latin : naskh;
    EXPECT_EQ(digits[i]->display_ch, 0x0661u);
    EXPECT_EQ(digits[i]->face, face);
    EXPECT_EQ(digits[i]->glyph, face->glyph_for(0x0661));
  }
}

// One run (the colour is only painted) with the same digit mapped three times: each glyph keeps its
// own position and its piece's style, all else as the first one made.
// Paragraphs one after another on a thread, each in its own language (one with no tag): every
// glyph carries its own paragraph's tag.
TEST(ShapePara, EachParagraphTakesItsOwnLanguageTag) {
  const doc::Story story = story_of({{"word", {}}});
  // German and English come back after a language without a tag, so a tag kept from an earlier
  // paragraph, or a missing one, would show as a mismatch.
  const std::pair<const char*, std::optional<std::string>> languages[] = {
      {"English: USA", "en-US"}, {"German", "de"}, {"Klingon", std::nullopt}, {"German", "de"}, {"English: USA", "en-US"}};
  for (const auto& [name, tag] : languages) {
    SCOPED_TRACE(name);
    const Shaped got = shape(story, props("PS Sans", 10, name));
    ASSERT_FALSE(got.para.glyphs.empty());
    for (const Glyph& g : got.para.glyphs) EXPECT_EQ(g.lang, tag);
  }
}

TEST(ShapePara, RepeatedMappedDigitsOfARunKeepTheirPositionAndStyle) {
  doc::CharAttrs red;
  red.set_fill("Red");
  const std::string alef_lam = "\xD8\xB3\xD9\x84 ";
  const Shaped got = shape(story_of({{alef_lam + "1 ", {}}, {"1", red}, {" 1", {}}}), props("PS Naskh", 10, "Arabic"));
  std::vector<const Glyph*> digits;
  for (const Glyph& g : got.para.glyphs)
    if (g.ch == U'1') digits.push_back(&g);
  ASSERT_EQ(digits.size(), 3u);
  // The prefix is two letters of two bytes and a space, 5 bytes in all. The digits and the spaces
  // between them take one byte each, so the digits stand at 5, 7 and 9.
  const std::size_t at[] = {alef_lam.size(), alef_lam.size() + 2, alef_lam.size() + 4};
  EXPECT_NE(digits[1]->style, digits[0]->style);
  // The first and last run have equal attributes, so both digits point at the same style entry.
  EXPECT_EQ(digits[2]->style, digits[0]->style);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(digits[i]->text_start, at[i]);
    EXPECT_EQ(digits[i]->text_len, 1u);
    EXPECT_EQ(digits[i]->display_ch, 0x0661u);
    // Evens out the two fields that may differ and then compares whole glyphs, so a difference in
    // any other compared field fails the test.
    Glyph same = *digits[i];
    same.text_start = digits[0]->text_start;
    same.style = digits[0]->style;
    EXPECT_EQ(same, *digits[0]);
  }
}

TEST(ShapePara, LaterParagraphsTakeMappedDigitsFromTheCacheAsShaped) {
  const std::string sin_lam = "\xD8\xB3\xD9\x84 ";
  const doc::Story story = story_of({{sin_lam + "12-3", {}}});
  const doc::CharProps base = props("PS Naskh", 10, "Arabic");
  // The checks below read absolute counts, so they rely on this call setting the hit and miss
  // counters back to zero as well.
  word_cache::clear();
  const Shaped cold = shape(story, base);
  const word_cache::Stats first = word_cache::stats();
  // Three distinct digits, each looked up once and missed.
  EXPECT_EQ(first.misses, 3u);
  EXPECT_EQ(first.hits, 0u);
  const Shaped warm = shape(story, base);
  EXPECT_EQ(word_cache::stats().misses, 3u);
  // The counters keep running from one paragraph to the next: the second adds three hits and no
  // miss.
  EXPECT_EQ(word_cache::stats().hits, 3u);
  // Compares every glyph, not just the digits, so a cached result has to match a freshly shaped
  // one.
  EXPECT_EQ(warm.para.glyphs, cold.para.glyphs);
  std::size_t mapped = 0;
  // U+0661 to U+0663 are the digits 1 to 3. The count shows that the equal lists do hold mapped
  // digits.
  for (const Glyph& g : warm.para.glyphs) mapped += g.display_ch >= 0x0661 && g.display_ch <= 0x0663;
  EXPECT_EQ(mapped, 3u);
}

TEST(ShapePara, AutomaticTateChuYokoTakesShortDigitRunsOnly) {
  SubstCtx ctx;
  ctx.vertical = true;
  // The longest digit run that is gathered: "12" and "7" fit, "345" does not.
  ctx.auto_tcy_digits = 2;
  const std::string a = "\xE3\x81\x82";  // あ
  const Shaped two = shape(story_of({{a + "12" + a + "345" + a + "7", {}}}), props("PS JP", 10, "Japanese"), ctx);
  std::vector<const Glyph*> tcy;
  for (const Glyph& g : two.para.glyphs)
    if (g.tcy) tcy.push_back(&g);
  // "12" and "7" are groups; "345" is too long.
  ASSERT_EQ(tcy.size(), 3u);
  EXPECT_EQ(tcy[0]->text_start, 3u);
  // Byte offsets: あ at 0, "12" at 3, あ at 5, "345" at 8, あ at 11 and "7" at 14.
  EXPECT_EQ(tcy[2]->text_start, 3u + 2 + 3 + 3 + 3);
  // Collapsed: each takes L / i of the line; the group's em is its size.
  EXPECT_DOUBLE_EQ(tcy[0]->advance, 5);
  EXPECT_DOUBLE_EQ(tcy[2]->advance, 10);
  EXPECT_DOUBLE_EQ(tcy[0]->tcy->em, 10);
  // In the pair, dy equals the advance still to come in the group: 5 pt for the first digit, 0 for
  // the second.
  EXPECT_DOUBLE_EQ(tcy[0]->tcy->dy, 5);
  EXPECT_DOUBLE_EQ(tcy[1]->tcy->dy, 0);
  // Their widths fit the em: the pair is no wider than 10 pt across, the single digit is left alone.
  const fonts::FaceRef face = face_of("PS JP");
  const double natural = 10 / face->units_per_em();
  const double pair = (face->advance(face->glyph_for(U'1')) + face->advance(face->glyph_for(U'2'))) * natural;
  // A pair wider than the em is squeezed to fit: at 12.5 pt across, the scale would be multiplied
  // by 0.8. The test accepts both cases, as the outcome depends on the digit widths of the face.
  if (pair > 10) EXPECT_NEAR(tcy[0]->font_scale, natural * 10 / pair, 1e-12);
  else EXPECT_DOUBLE_EQ(tcy[0]->font_scale, natural);
  EXPECT_DOUBLE_EQ(tcy[2]->font_scale, natural);
  // Horizontal text keeps no tate-chu-yoko.
  ctx.vertical = false;
  // The loop runs over a member of the returned object, which keeps that whole temporary alive
  // until the loop ends.
  for (const Glyph& g : shape(story_of({{a + "12", {}}}), props("PS JP"), ctx).para.glyphs) EXPECT_FALSE(g.tcy);
}

TEST(ShapePara, JidoriSpreadsTheRunAndForbidsBreaksInside) {
  doc::CharAttrs jidori;
  // The run is to fill 5 em, which is 50 pt at size 10.
  jidori.set_jidori(5);
  const std::string a = "\xE3\x81\x82";
  const Shaped got = shape(story_of({{a + a + a, jidori}}), props("PS JP", 10, "Japanese"));
  const auto& g = got.para.glyphs;
  ASSERT_EQ(g.size(), 3u);
  double sum = 0;
  for (const Glyph& x : g) sum += x.advance;
  EXPECT_NEAR(sum, 50, 1e-9);
  // The missing width goes into the two gaps between three glyphs. For kana 10 pt wide that is (50
  // - 30) / 2 = 10 pt after each of the first two, and none after the last.
  EXPECT_NEAR(g[0].advance - g[0].natural_advance, (50 - 3 * g[2].natural_advance) / 2, 1e-9);
  EXPECT_EQ(g[0].break_class, 0);
  EXPECT_EQ(g[1].break_class, 0);
  // A break is still possible after the last glyph, where the run ends.
  EXPECT_EQ(g[2].break_class, 2);
}

TEST(ShapePara, ARunawayGrepStyleIsDisabledWithAWarning) {
  // The "!" keeps (a+)+$ from matching. A backtracking matcher would try the many ways to divide
  // 64 letters into groups before giving up.
  const std::string text = std::string(64, 'a') + "!";
  const doc::Story story = story_of({{text, {}}});
  const std::vector<doc::GrepStyle> greps{{"Red", "(a+)+$"}, {"Blue", "!"}};
  // Has to exist before the shaping starts, or the warning would not be recorded.
  base::ScopedLogCapture capture;
  Shaped got;
  // The thread writes the result through a reference, so it must be joined before anything here
  // reads it.
  std::thread([&] { got = shape(story, props("PS Sans"), {}, greps); }).join();
  ASSERT_EQ(got.para.glyphs.size(), text.size());
  // The runaway style styles nothing; the other still applies.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) EXPECT_EQ(got.styles[got.para.glyphs[i].style].fill, "[Black]");
  EXPECT_EQ(got.styles[got.para.glyphs.back().style].fill, "Blue");
  bool warned = false;
  for (const auto& r : capture.records()) warned |= r.message.starts_with("GREP style \"(a+)+$\" disabled");
  EXPECT_TRUE(warned);
}

TEST(ShapePara, CompositeFontsSetEachCharacterInItsEntrysFont) {
  const std::string a = "\xE3\x81\x82";
  const Shaped got = shape(story_of({{"x" + a + a + "y", {}}}), props("Mixed", 10, "Japanese"));
  const auto& g = got.para.glyphs;
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].face, face_of("PS Sans"));
  EXPECT_EQ(g[1].face, face_of("PS JP"));
  EXPECT_EQ(g[2].face, face_of("PS JP"));
  EXPECT_EQ(g[3].face, face_of("PS Sans"));
  EXPECT_DOUBLE_EQ(g[1].size, 12);
  // The shift is 0.1 em of the text's 10 pt, not of the enlarged 12 pt, which would give 1.2.
  EXPECT_DOUBLE_EQ(g[1].baseline_shift, 1);
  EXPECT_DOUBLE_EQ(g[0].size, 10);
  EXPECT_DOUBLE_EQ(g[0].baseline_shift, 0);
  // With centring the resized glyphs keep their vertical centre: a shift against the growth.
  doc::Styles centred = env().styles;
  centred.composite_fonts.back().entries[1].scale_option = true;
  // With the fixed shift gone, what remains in the result comes from centring alone.
  centred.composite_fonts.back().entries[1].baseline_shift = 0;
  StyleTable table([](std::string_view f) { return env().fonts->has_family(f); });
  const doc::Story story = story_of({{a, {}}});
  const doc::CharProps base = props("Mixed", 10, "Japanese");
  const SubstCtx ctx;
  ParaInput in{.story = story, .fonts = *env().fonts, .styles = centred, .base = base, .ctx = ctx};
  const ShapedPara para = shape_para(in, table);
  ASSERT_EQ(para.glyphs.size(), 1u);
  const auto [ascent, descent] = face_of("PS JP")->vertical_metrics();
  // The last factor is the old size minus the new, -2. With an ascent of 0.88 and a descent of
  // 0.12 the shift would be 0.76 / 2 * -2 = -0.76 pt, so the larger glyph moves down.
  EXPECT_NEAR(para.glyphs[0].baseline_shift, (ascent - descent) / (2 * (ascent + descent)) * (10 - 12), 1e-9);
}

TEST(ShapePara, AFootnoteMarkInACompositeFontShowsItsLabelAsOneUnbreakableMark) {
  const std::string mark = "\xEE\x80\x8A";
  SubstCtx ctx;
  // The key is the mark's byte offset, 1. The label falls into two runs of different faces, yet it
  // must behave as one mark.
  ctx.note_labels[1] = "x\xE3\x81\x82";  // a Latin letter and a kana: two entries
  const Shaped got = shape(story_of({{"a" + mark + "b", {}}}), props("Mixed", 10, "Japanese"), ctx);
  std::vector<const Glyph*> marks;
  for (const Glyph& g : got.para.glyphs)
    if (g.text_start == 1) marks.push_back(&g);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]->text_len, 3u);
  EXPECT_EQ(marks[1]->text_len, 0u);
  // Both glyphs forbid a break, unlike the shown texts set in a single face, which may break as
  // usual.
  EXPECT_TRUE(marks[0]->no_break && marks[1]->no_break);
  EXPECT_EQ(marks[0]->face, face_of("PS Sans"));
  EXPECT_EQ(marks[1]->face, face_of("PS JP"));
  // Each glyph holds its own part of the label, so the second has just the kana.
  EXPECT_EQ(marks[1]->replacement, "\xE3\x81\x82");
}

TEST(ShapePara, FeaturesFollowTheRecordInOrder) {
  // Turns the feature list into text, so a case checks the order as well as the contents.
  auto text_of = [](const doc::CharProps& p, bool upright) {
    return testing::feature_text(detail::features_of(p, upright));
  };
  struct Case {
    std::function<void(doc::CharProps&)> set;
    bool upright;
    std::string features;
  };
  // Order matters because a later feature overrides an earlier one for the same tag. In upright
  // text the record's hkna is followed by -hkna and vkna, so the vertical kana win. Tracking turns
  // ligatures off, but a value as small as 1e-10 counts as none.
  const std::vector<Case> cases = {
      {[](doc::CharProps&) {}, false, ""},
      {[](doc::CharProps& p) { p.kerning = doc::Kerning::optical(); }, false, "-kern"},
      {[](doc::CharProps& p) { p.tracking = 5; }, false, "-liga,-clig"},
      {[](doc::CharProps& p) { p.tracking = 1e-10; }, false, ""},
      {[](doc::CharProps& p) { p.ligatures = false; }, false, "-liga,-clig"},
      {[](doc::CharProps& p) { p.capitalization = doc::Capitalization::open_type_all_small_caps; }, false,
       "smcp,c2sc"},
      {[](doc::CharProps& p) { p.position = doc::Position::ot_denominator; }, false, "dnom"},
      {[](doc::CharProps& p) { p.glyph_form = "JIS04Form"; }, false, "jp04"},
      {[](doc::CharProps& p) { p.positional_form = "Medial"; }, false, "-init,medi,-fina,-isol"},
      {[](doc::CharProps& p) { p.otf_features = {"ss02", "-calt"}; }, false, "ss02,-calt"},
      {[](doc::CharProps& p) { p.otf_features = {"hkna"}; }, false, "hkna"},
      {[](doc::CharProps& p) { p.otf_features = {"hkna"}; }, true, "hkna,-hkna,vkna"},
      {[](doc::CharProps& p) {
         // Sets several properties at once to fix their order: kerning, ligatures, capitals,
         // position, then the features named in the record.
         p.kerning = doc::Kerning::none();
         p.ligatures = false;
         p.capitalization = doc::Capitalization::all_caps;
         p.position = doc::Position::ot_superscript;
         p.otf_features = {"onum"};
       },
       false, "-kern,-liga,-clig,case,sups,onum"},
  };
  for (const Case& c : cases) {
    doc::CharProps p;
    c.set(p);
    EXPECT_EQ(text_of(p, c.upright), c.features);
  }
}

TEST(ShapePara, FallbackFacesCoverWhatThePrimaryFaceLacks) {
  const std::string text = "a\xE3\x81\x82";  // a, あ
  doc::CharProps base = props("PS Sans");
  const Shaped off = shape(story_of({{text, {}}}), base);
  ASSERT_EQ(off.para.glyphs.size(), 2u);
  EXPECT_EQ(off.para.glyphs[1].face, face_of("PS Sans"));
  // Without fallback the missing kana keeps the primary face and takes glyph 0, the glyph for
  // characters a font lacks.
  EXPECT_EQ(off.para.glyphs[1].glyph, 0u);
  StyleTable table([](std::string_view f) { return env().fonts->has_family(f); });
  const doc::Story story = story_of({{text, {}}});
  const SubstCtx ctx;
  ParaInput in{.story = story, .fonts = *env().fonts, .styles = env().styles, .base = base, .ctx = ctx};
  in.fallback = true;
  const ShapedPara on = shape_para(in, table);
  ASSERT_EQ(on.glyphs.size(), 2u);
  EXPECT_EQ(on.glyphs[0].face, face_of("PS Sans"));
  // Asks that the face covers the character and does not name one, so the choice among the
  // fallback faces stays open.
  EXPECT_TRUE(on.glyphs[1].face->covers(0x3042));
  EXPECT_NE(on.glyphs[1].glyph, 0u);
  // A family no font provides turns fallback on by itself.
  const Shaped missing = shape(story, props("No Such Family"));
  EXPECT_TRUE(missing.styles[0].missing_font);
  EXPECT_TRUE(missing.para.glyphs[1].face->covers(0x3042));
}

TEST(ShapePara, AnchoredObjectsMakeRoomInTheLine) {
  SubstCtx ctx;
  // Objects are keyed by the byte offset of their mark: the first stands after "a" at 1, the
  // second three bytes later at 4.
  ctx.objects[1] = ObjectSpec{.inline_object = true, .offset = -2, .width = 30, .height = 20};
  ctx.objects[4] = ObjectSpec{.inline_object = false, .height = 15, .extra_height = 5};
  const std::string mark = "\xEE\x80\x8E";
  const Shaped got = shape(story_of({{"a" + mark + mark + "b", {}}}), props("PS Sans", 10), ctx);
  const auto& g = got.para.glyphs;
  ASSERT_EQ(g.size(), 4u);
  EXPECT_DOUBLE_EQ(g[1].advance, 30);
  // The offset of -2 puts 2 pt of the 20 pt height below the baseline: ascent 18, descent 2, and a
  // leading of the full 20.
  EXPECT_DOUBLE_EQ(g[1].ascent, 18);
  EXPECT_DOUBLE_EQ(g[1].descent, 2);
  EXPECT_DOUBLE_EQ(g[1].leading, 20);
  EXPECT_DOUBLE_EQ(g[2].advance, 0);
  // An object that is not inline takes no width but raises the line above the text's own ascent by
  // its height and extra height, 15 + 5 = 20.
  EXPECT_DOUBLE_EQ(g[2].ascent, g[0].ascent + 20);
  EXPECT_DOUBLE_EQ(g[2].leading, g[2].ascent + g[2].descent);
}

TEST(ShapePara, AkiWidensPrintableGlyphs) {
  doc::CharAttrs aki;
  aki.set_leading_aki(0.25);
  aki.set_trailing_aki(0.5);
  const std::string a = "\xE3\x81\x82";
  const Shaped got = shape(story_of({{a, aki}, {a, {}}}), props("PS JP", 10, "Japanese"));
  ASSERT_EQ(got.para.glyphs.size(), 2u);
  const Glyph& g = got.para.glyphs[0];
  // At 10 pt the leading space is 2.5 pt and the trailing 5 pt, so the advance grows by 7.5. The
  // glyph itself moves by the leading part alone.
  EXPECT_NEAR(g.advance, g.natural_advance + 7.5, 1e-9);
  EXPECT_NEAR(g.x_offset, 2.5, 1e-9);
  EXPECT_TRUE(g.has_leading_aki && g.has_trailing_aki);
  EXPECT_DOUBLE_EQ(got.para.glyphs[1].advance, got.para.glyphs[1].natural_advance);
}

TEST(ShapePara, VerticalTextSetsLatinSidewaysUnlessRotated) {
  SubstCtx ctx;
  ctx.vertical = true;
  const std::string text = "a\xE3\x81\x82";
  const Shaped plain = shape(story_of({{text, {}}}), props("PS JP", 10, "Japanese"), ctx);
  ASSERT_EQ(plain.para.glyphs.size(), 2u);
  EXPECT_FALSE(plain.para.glyphs[0].upright);
  EXPECT_TRUE(plain.para.glyphs[1].upright);
  // The same context with this one flag added, so the flag alone accounts for the changed Latin
  // letter.
  ctx.rotate_roman = true;
  const Shaped rotated = shape(story_of({{text, {}}}), props("PS JP", 10, "Japanese"), ctx);
  EXPECT_TRUE(rotated.para.glyphs[0].upright);
}

TEST(ShapePara, TheDropCapStyleOverlaysItsCharacters) {
  StyleTable table([](std::string_view f) { return env().fonts->has_family(f); });
  const doc::Story story = story_of({{"Once", {}}});
  const doc::CharProps base = props("PS Sans");
  const SubstCtx ctx;
  ParaInput in{.story = story, .fonts = *env().fonts, .styles = env().styles, .base = base, .ctx = ctx};
  // The end is exclusive: 1 covers the "O" and leaves the "n" in the base style.
  in.dropcap_end = 1;
  in.dropcap_style = "Red";
  const ShapedPara p = shape_para(in, table);
  ASSERT_EQ(p.glyphs.size(), 4u);
  EXPECT_EQ(table.styles()[p.glyphs[0].style].fill, "Red");
  EXPECT_EQ(table.styles()[p.glyphs[1].style].fill, "[Black]");
}

TEST(HyphenAfter, TakesTheFacesHyphenRightAfterTheGlyph) {
  const Shaped got = shape(story_of({{"ab", {}}}), props("PS Sans", 12));
  Glyph src = got.para.glyphs[1];
  // These fields are set to values a new glyph would not have, so the checks below can tell a
  // reset from a copy.
  src.own_stretch = 3;
  src.has_leading_aki = true;
  src.natural_advance = 9;
  const Glyph h = hyphen_after(src);
  const fonts::FaceRef face = face_of("PS Sans");
  EXPECT_EQ(h.glyph, face->glyph_for(U'-'));
  EXPECT_NEAR(h.advance, face->advance(h.glyph) * src.font_scale, 1e-12);
  // "b" starts at 1 and is one byte long, so the hyphen stands at 2. It covers no text, since the
  // story has no such character.
  EXPECT_EQ(h.text_start, 2u);
  EXPECT_EQ(h.text_len, 0u);
  EXPECT_EQ(h.ch, U'-');
  EXPECT_EQ(h.source_ch, U'-');
  EXPECT_EQ(h.own_stretch, 0);
  EXPECT_FALSE(h.has_leading_aki);
  EXPECT_EQ(h.natural_advance, 0);
  EXPECT_EQ(h.style, src.style);
  EXPECT_EQ(h.size, src.size);
  EXPECT_EQ(h.face, src.face);
}

TEST(IsEnglish, NamesAndTags) {
  struct Case {
    std::string_view language;
    bool english;
  };
  // A prefix is not enough: "eng" and "Englisch" are refused, while "en" counts alone or before a
  // hyphen.
  const Case cases[] = {{"English: USA", true}, {"English", true}, {"en", true},      {"en-GB", true},
                        {"English: UK", true},  {"German", false}, {"de-DE", false}, {"", false},
                        {"eng", false},         {"Englisch", false}};
  for (const Case& c : cases) EXPECT_EQ(is_english(c.language), c.english) << c.language;
}

TEST(GlyphPredicates, SpacesAndLetters) {
  struct Case {
    char32_t ch;
    bool ideographic;
    bool word, justify, space, letter;
  };
  // U+3000 is listed twice: it counts as a space only when the glyph is flagged as an ideographic
  // space. The no-break space stretches like a word space but is not is_space(). U+2002 and U+200A
  // may be justified but are not word spaces. Both apostrophes count as letters, digits do not.
  const Case cases[] = {
      {U' ', false, true, true, true, false},       {0xA0, false, true, true, false, false},
      {0x3000, false, false, false, false, false},  {0x3000, true, true, true, true, false},
      {0x2002, false, false, true, true, false},    {0x200A, false, false, true, true, false},
      {0x200B, false, false, false, false, false},  {U'a', false, false, false, false, true},
      {U'Z', false, false, false, false, true},     {U'\'', false, false, false, false, true},
      {0x2019, false, false, false, false, true},   {0xAA, false, false, false, false, true},
      {0xA9, false, false, false, false, false},    {0x05D0, false, false, false, false, true},
      {U'1', false, false, false, false, false},
  };
  for (const Case& c : cases) {
    Glyph g;
    g.ch = c.ch;
    g.ideographic_space = c.ideographic;
    // The cast prints the failing character as a hexadecimal number, since a char32_t cannot be
    // written to the stream as it is.
    EXPECT_EQ(g.is_word_space(), c.word) << std::hex << std::uint32_t(c.ch);
    EXPECT_EQ(g.is_justify_space(), c.justify) << std::hex << std::uint32_t(c.ch);
    EXPECT_EQ(g.is_space(), c.space) << std::hex << std::uint32_t(c.ch);
    EXPECT_EQ(g.is_letter(), c.letter) << std::hex << std::uint32_t(c.ch);
  }
}

}  // namespace
}  // namespace vt::compose::shape
