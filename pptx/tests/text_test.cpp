// Text frames as DrawingML text: the composed lines kept (one box in the frame's own shape or
// text boxes over it), runs and their properties, paragraphs and their measures, anchored
// objects, and the frames the reflow writer takes.

#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "doc/anchored.h"
#include "pptx/tests/pptx_kit.h"
#include "pptx/tests/text_kit.h"
#include "pptx/text.h"

namespace vt::pptx {
namespace {

using textkit::count;
using textkit::exported;
using textkit::Exported;
using textkit::values;
using textkit::words;

// Gives all four sides the same inset, in points, so that a test can work out the text's left edge
// and top from one number.
void inset(doc::Document& d, doc::ItemId frame, double v) {
  textkit::options(d, frame, [&](doc::TextFrameOptions& o) { o.inset = {v, v, v, v}; });
}

// Gives the frame a fresh 1 pt stroke in the Blue swatch, replacing any stroke it had. The weight
// is what the first test finds again as a line width of 12700, since a point is 12700 EMU.
void stroke(doc::Document& d, doc::ItemId frame) {
  d.update_item(frame, [](doc::Item& i) {
    i.stroke.make_mut() = doc::Stroke{};
    i.stroke.make_mut().swatch = "Blue";
    i.stroke.make_mut().weight = 1;
  });
}

// The same 30 words go out twice. With a stroke, the one shape is the frame itself and carries its
// line; without one, nothing but the text is left to draw and the shape is marked as a text box.
// Both hold a single paragraph with wrapping off, so the composed line ends survive as breaks.
TEST(PptxText, AFrameWhoseTextFitsOneBoxCarriesItInItsOwnShape) {
  for (const bool stroked : {true, false}) {
    SCOPED_TRACE(stroked);
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {100, 100, 260, 400}, words(30));
    inset(d, frame, 6);
    // Hyphenation is off so that every line ends between words. A hyphen added at a line end would
    // show up in the text joined below.
    textkit::paras(d, story, [](doc::ParaAttrs& p) { p.set<doc::ParaAttr::hyphenate>(false); });
    if (stroked) stroke(d, frame);
    const Exported e = exported(d);
    EXPECT_EQ(count(e.shapes, "<p:sp>"), 1u) << e.shapes;
    EXPECT_EQ(count(e.shapes, "txBox=\"1\""), stroked ? 0u : 1u);
    EXPECT_EQ(count(e.shapes, "<a:ln w=\"12700\""), stroked ? 1u : 0u);
    EXPECT_EQ(count(e.shapes, "wrap=\"none\""), 1u);
    EXPECT_EQ(count(e.shapes, "<a:p>"), 1u);
    // Each composed line after the first opens with a break, and a line ended at a soft wrap
    // keeps one blank after its last word.
    const std::size_t breaks = count(e.shapes, "<a:br>");
    // The floor keeps the next check from passing emptily: text that never wrapped would give zero
    // on both sides. Three breaks mean at least four composed lines.
    EXPECT_GE(breaks, 3u);
    EXPECT_EQ(count(e.shapes, " </a:t></a:r><a:br>"), breaks) << e.shapes;
    // The words come back in order, once each.
    std::string text;
    const std::regex t("<a:t>([^<]*)</a:t>");
    // Joins the content of every text run in document order. The result can equal the source only
    // because the blank at each soft wrap stays in its run; the breaks themselves add nothing.
    for (auto it = std::sregex_iterator(e.shapes.begin(), e.shapes.end(), t); it != std::sregex_iterator(); ++it) text += (*it)[1];
    EXPECT_EQ(text, words(30));
  }
}

// Two columns don't fit one text body, so the stroked frame is written as a shape without text and
// each column as a box after it. Later shapes are drawn on top, which puts the text over the
// frame.
TEST(PptxText, TwoColumnsAreTwoTextBoxesOverTheFrame) {
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 200}, words(60));
  stroke(d, frame);
  textkit::options(d, frame, [](doc::TextFrameOptions& o) { o.columns = 2; });
  const Exported e = exported(d);
  // The frame first, empty, then one box a column.
  const std::regex names("name=\"([^\"]*)\"");
  std::vector<std::string> seen;
  for (auto it = std::sregex_iterator(e.shapes.begin(), e.shapes.end(), names); it != std::sregex_iterator(); ++it) seen.push_back((*it)[1]);
  // Stops the test here on a wrong count, because the lines below index the list directly.
  ASSERT_EQ(seen.size(), 3u) << e.shapes;
  EXPECT_EQ(seen[0], "Text Frame 2");
  EXPECT_EQ(seen[1], "Text 3");
  EXPECT_EQ(seen[2], "Text 4");
  // Everything up to the first closing shape tag is the frame's own shape, so this shows that the
  // frame holds no text body, and the next count finds both bodies in the boxes after it.
  EXPECT_EQ(count(e.shapes.substr(0, e.shapes.find("</p:sp>")), "<p:txBody>"), 0u);
  EXPECT_EQ(count(e.shapes, "<p:txBody>"), 2u);
}

TEST(PptxText, AlignmentAndIndentsFromTheLines) {
  struct Case {
    doc::Align align;
    double left, first;
    std::string algn;
    // An empty optional means that the attribute has to be absent from the output, which is
    // stricter than finding it written as zero.
    std::optional<std::string> mar, indent;
  };
  const std::vector<Case> cases{
      {doc::Align::center, 0, 0, "ctr", std::nullopt, std::nullopt},
      {doc::Align::right, 0, 0, "r", std::nullopt, std::nullopt},
      // A hanging indent: the later lines at 20 pt, the first at 0.
      {doc::Align::left, 20, -20, "l", "254000", "-254000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algn);
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {100, 100, 300, 400}, words(25));
    inset(d, frame, 6);
    textkit::paras(d, story, [&](doc::ParaAttrs& p) {
      // The first line indent is relative to the left indent: with 20 and -20 the first line
      // starts at 20 - 20 = 0 and the later ones at 20. In EMU that is 20 × 12700 = 254000 and its
      // negative.
      p.set<doc::ParaAttr::hyphenate>(false).set<doc::ParaAttr::align>(c.align).set<doc::ParaAttr::left_indent>(c.left).set<doc::ParaAttr::first_line_indent>(c.first);
    });
    const Exported e = exported(d);
    // Comparing whole lists also checks how often the attribute occurs: the composed lines form
    // one paragraph, so its alignment is written once and not again for each line.
    EXPECT_EQ(values(e.shapes, "algn"), std::vector<std::string>{c.algn}) << e.shapes;
    EXPECT_EQ(values(e.shapes, "marL"), c.mar ? std::vector<std::string>{*c.mar} : std::vector<std::string>{});
    EXPECT_EQ(values(e.shapes, "indent"), c.indent ? std::vector<std::string>{*c.indent} : std::vector<std::string>{});
  }
}

TEST(PptxText, RunPropertiesFromTheComposedRuns) {
  doc::Document d = deck::pages(1);
  //                                                   0         1         2
  //                                                   0123456789012345678901234567
  const auto [frame, story] = textkit::frame(d, {100, 100, 500, 300}, "plain under strike sup tracked", 10);
  inset(d, frame, 6);
  // Ranges count characters and leave out their end: "under" starts at 6, has five letters and
  // ends at 11. The blanks between the words keep the plain format.
  textkit::chars(d, story, 6, 11, [](doc::CharAttrs& a) { a.set<doc::CharAttr::underline>(true); });
  textkit::chars(d, story, 12, 18, [](doc::CharAttrs& a) { a.set<doc::CharAttr::strikethrough>(true); });
  textkit::chars(d, story, 19, 22, [](doc::CharAttrs& a) { a.set<doc::CharAttr::position>(doc::Position::superscript); });
  textkit::chars(d, story, 23, 30, [](doc::CharAttrs& a) { a.set<doc::CharAttr::tracking>(100.0); });
  const Exported e = exported(d);
  // The properties of the run whose text starts so (kerning pairs may split a word's runs).
  const auto run_of = [&](std::string_view start) {
    // Finds the text first, then searches backwards for the nearest run properties, which belong
    // to the same run because they precede its text. An unmatched start gives an empty string, so
    // checks that expect an attribute fail instead of reading another run.
    const std::size_t at = e.shapes.find("<a:t>" + std::string(start));
    const std::size_t from = e.shapes.rfind("<a:rPr", at);
    return at == std::string::npos ? std::string() : e.shapes.substr(from, e.shapes.find('>', from) - from);
  };
  EXPECT_EQ(count(run_of("under"), "u=\"sng\""), 1u) << e.shapes;
  // Looks for "str" and not the whole word, since kerning may end the run before the word does.
  EXPECT_EQ(count(run_of("str"), "strike=\"sngStrike\""), 1u);
  EXPECT_EQ(count(run_of("plain "), "u=\""), 0u);
  // Superscript: the composed size × 1.5 and a positive baseline.
  const std::string sup = run_of("sup");
  // Guards the call to front() below, which is undefined on an empty list.
  ASSERT_FALSE(values(sup, "sz").empty()) << e.shapes;
  const int sz = std::stoi(values(sup, "sz").front());
  // Sizes are in hundredths of a point, so this window lies between 7 and 10 pt: larger than the
  // reduced glyphs as composed, yet still below the 10 pt of the surrounding text.
  EXPECT_GT(sz, 700);
  EXPECT_LT(sz, 1000);
  ASSERT_EQ(values(sup, "baseline").size(), 1u);
  EXPECT_GT(std::stoi(values(sup, "baseline").front()), 0);
  EXPECT_EQ(values(run_of("plain "), "sz"), std::vector<std::string>{"1000"});
  // Tracking of 100/1000 em at 10 pt: one point a character, measured from the glyphs.
  const std::vector<std::string> spc = values(run_of("tr"), "spc");
  ASSERT_EQ(spc.size(), 1u) << run_of("tr");
  // Spacing is in hundredths of a point too: 100/1000 × 10 pt = 1 pt, written as 100. The margin
  // of 2 allows for a value measured from glyph positions and then rounded.
  EXPECT_NEAR(std::stoi(spc.front()), 100, 2);
  EXPECT_TRUE(values(run_of("plain "), "spc").empty());
}

TEST(PptxText, SizesAndInsetsScaleWithTheFrame) {
  for (const double scale : {1.0, 2.0}) {
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {50, 50, 200, 150}, "scaled", 12);
    inset(d, frame, 6);
    // The transform scales the item while its text attributes stay at 12 pt and 6 pt. At scale 2
    // the writer has to multiply them itself: size 2400, and a left inset of 6 × 12700 × 2 =
    // 152400.
    d.update_item(frame, [&](doc::Item& i) { i.xf = geom::Affine::scale(scale); });
    const Exported e = exported(d);
    EXPECT_EQ(values(e.shapes, "sz").front(), scale == 1 ? "1200" : "2400") << e.shapes;
    EXPECT_EQ(values(e.shapes, "lIns").front(), std::to_string(static_cast<int>(6 * 12700 * scale)));
  }
}

/// A frame of `n` paragraphs "item 1" … numbered or bulleted, hanging 30 pt from their margin.
doc::Document list(std::size_t n, doc::ListType type, doc::NumberStyle style = doc::NumberStyle::arabic) {
  doc::Document d = deck::pages(1);
  std::string text;
  // The newline goes before each item but the first, so n items make exactly n paragraphs with no
  // empty one at the end.
  for (std::size_t i = 1; i <= n; ++i) text += (i > 1 ? "\n" : "") + fmt::format("item {}", i);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 500}, text, 12);
  textkit::paras(d, story, [&](doc::ParaAttrs& p) {
    p.set<doc::ParaAttr::list_type>(type).set<doc::ParaAttr::number_style>(style);
    // The two indents cancel on the first line, so the label starts at 0 and the text hangs at 30
    // pt, or 30 × 12700 = 381000 EMU.
    p.set<doc::ParaAttr::left_indent>(30.0).set<doc::ParaAttr::first_line_indent>(-30.0);
  });
  return d;
}

TEST(PptxText, ListLabelsArePowerPointsOwnNumbersAndBulletsInEitherMode) {
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow ? "reflow" : "keep");
    // Eleven items take the numbering into two digits. The last argument is set in the calls whose
    // verdict is read afterwards.
    const Exported e = exported(list(11, doc::ListType::numbers), reflow, true);
    const std::vector<std::string> texts = textkit::paragraph_texts(e.shapes);
    ASSERT_EQ(texts.size(), 11u) << e.shapes;
    // The paragraph's text is the bare item, without "10." in front. A label left in the text
    // would show twice, next to the number PowerPoint draws.
    EXPECT_EQ(texts[9], "item 10");
    const std::vector<std::string> starts = values(e.shapes, "startAt");
    // Each paragraph states its own starting number, so item 11 says 11 and doesn't depend on the
    // reader counting the paragraphs before it.
    ASSERT_EQ(starts.size(), 11u);
    EXPECT_EQ(starts[0], "1");
    EXPECT_EQ(starts[10], "11");
    EXPECT_EQ(count(e.shapes, "<a:buAutoNum type=\"arabicPeriod\""), 11u);
    // The text hangs at 30 pt, the number from the paragraph's start.
    EXPECT_EQ(count(e.shapes, " marL=\"381000\" indent=\"-381000\""), 11u);
    EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();

    const Exported b = exported(list(2, doc::ListType::bullets), reflow);
    EXPECT_EQ(count(b.shapes, "<a:buChar char=\"\u2022\"/>"), 2u) << b.shapes;
    EXPECT_EQ(textkit::paragraph_texts(b.shapes), (std::vector<std::string>{"item 1", "item 2"}));
  }
}

// Lower roman labels are kept as characters in the text. No automatic number may be written beside
// them, or the label would appear twice, and a tab stop at the margin replaces the hanging bullet.
TEST(PptxText, ALabelNoBulletExpressesIsWrittenWholeWithItsTab) {
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow ? "reflow" : "keep");
    const Exported e = exported(list(4, doc::ListType::numbers, doc::NumberStyle::lower_roman), reflow);
    const std::vector<std::string> texts = textkit::paragraph_texts(e.shapes);
    ASSERT_EQ(texts.size(), 4u) << e.shapes;
    EXPECT_EQ(texts[3], "iv.\titem 4");
    EXPECT_EQ(count(e.shapes, "<a:buAutoNum"), 0u);
    // The label's tab ends at the text's margin, 30 pt in.
    EXPECT_EQ(count(e.shapes, "<a:tab pos=\"381000\" algn=\"l\"/>"), 4u);
  }
}

TEST(PptxText, ANotesLabelStaysApartFromItsText) {
  // A one-line note hangs from its label's tab, PowerPoint's own number; a longer one, whose next
  // lines start under the label, keeps the label as text with its tab.
  for (const bool wraps : {false, true}) {
    SCOPED_TRACE(wraps ? "wraps" : "one line");
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {100, 100, 400, 400}, "Text with a note.", 12);
    const std::string note = wraps ? "Every image. " + words(16) : "Every image.";
    // Offset 9 is the blank after "with", so the note's reference falls inside the sentence and
    // not at an end of the story.
    ASSERT_TRUE(d.story_mut(story)->insert_note(9, note, doc::ParaFormat{}).has_value());
    const Exported e = exported(d, false, true);
    // Cuts the output at the note's box, so that the first paragraph read below is the note's and
    // not the main text's.
    const std::size_t at = e.shapes.find("name=\"Footnote ");
    ASSERT_NE(at, std::string::npos) << e.shapes;
    const std::vector<std::string> texts = textkit::paragraph_texts(e.shapes.substr(at));
    ASSERT_FALSE(texts.empty());
    // Fourteen characters are just the label, its tab and "Every image." (1 + 1 + 12). The
    // one-line note has only 12, so there the whole paragraph is compared and a stray label would
    // show.
    EXPECT_EQ(texts.front().substr(0, 14), wraps ? "1\tEvery image." : "Every image.") << e.shapes.substr(at);
    EXPECT_EQ(count(e.shapes, "<a:buAutoNum type=\"arabicPlain\" startAt=\"1\"/>"), wraps ? 0u : 1u);
    EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();
  }
}

TEST(PptxText, ParagraphsKeepTheirSpacingAndTabStops) {
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 400}, "one\ttab\nsecond\nthird", 12);
  inset(d, frame, 6);
  // Six points are written as 600. All three paragraphs have the attribute but only two write it,
  // because the first one's space is already taken up by where the box starts.
  textkit::paras(d, story, [](doc::ParaAttrs& p) { p.set<doc::ParaAttr::space_before>(6.0); });
  const Exported e = exported(d);
  EXPECT_EQ(count(e.shapes, "<a:p>"), 3u) << e.shapes;
  // The first paragraph's space before is the box's top; the others write theirs.
  EXPECT_EQ(count(e.shapes, "<a:spcBef><a:spcPts val=\"600\"/></a:spcBef>"), 2u);
  EXPECT_EQ(count(e.shapes, "<a:spcPct val=\"100000\"/>"), 3u);
  // One tab stop where the tab ended, measured from the box's left edge.
  EXPECT_EQ(count(e.shapes, "<a:tabLst><a:tab pos=\""), 1u);
  EXPECT_EQ(count(e.shapes, "<a:t>\t</a:t>"), 1u);
}

TEST(PptxText, AnAnchoredPictureIsWrittenAfterTheTextWhateverTheBoxes) {
  for (const std::uint32_t columns : {1u, 2u}) {
    SCOPED_TRACE(columns);
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {100, 100, 400, 400}, "before  after " + words(150));
    inset(d, frame, 6);
    textkit::options(d, frame, [&](doc::TextFrameOptions& o) { o.columns = columns; });
    doc::Item object = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle({0, 0, 30, 20}));
    object.fill.make_mut().swatch = "Red";
    object.name = doc::TextBlock(std::string("Anchored"));
    // Offset 7 lies between the two blanks after "before", so the object is anchored inside the
    // first line of text.
    d.story_mut(story)->insert_object(7, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(object), {})));
    const Exported e = exported(d);
    // Takes the last text body, not the first: with two columns the picture has to follow both
    // boxes.
    const std::size_t text = e.shapes.rfind("<p:txBody>"), picture = e.shapes.find("name=\"Anchored\"");
    // Has to come before the comparison, since a missing name gives npos, which is greater than
    // any position and would pass as "after the text".
    ASSERT_NE(picture, std::string::npos) << e.shapes;
    EXPECT_GT(picture, text);
    EXPECT_EQ(count(e.shapes, "<p:txBody>"), columns);
  }
}

TEST(PptxText, ParagraphShadingIsARectangleBelowTheText) {
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 400}, "shaded");
  inset(d, frame, 6);
  textkit::paras(d, story, [](doc::ParaAttrs& p) {
    p.set<doc::ParaAttr::shading_on>(true).set<doc::ParaAttr::shading_color>(std::string("Red"));
  });
  const Exported e = exported(d);
  const std::size_t shade = e.shapes.find("name=\"Paragraph Shading\""), box = e.shapes.find("name=\"Text ");
  ASSERT_NE(shade, std::string::npos) << e.shapes;
  // Shapes are painted in document order, so an earlier position means the shading lies under the
  // text and cannot cover it.
  EXPECT_LT(shade, box);
}

TEST(PptxText, LineHeightIsTheMedianStepOfTheParagraph) {
  // Builds a line from just the fields the measures here depend on. A leading of 0 stands for a
  // line that has none to offer.
  const auto line = [](double baseline, std::uint64_t para, double leading = 14, double size = 12) {
    text::OutLine l;
    l.baseline = baseline;
    l.para = para;
    l.leading = leading;
    l.size = size;
    return l;
  };
  // Sorted, the steps of paragraph 0 are 14, 14, 16, so the median is 14 where a mean would give
  // 14.67. The gap from 54 to 80 crosses into paragraph 1 and is not counted.
  const std::vector<text::OutLine> lines{line(10, 0), line(24, 0), line(40, 0), line(54, 0), line(80, 1, 0, 10)};
  EXPECT_EQ(text::line_height(lines, 0), 14);  // steps 14, 16, 14
  EXPECT_EQ(text::line_height(lines, 4), 12);  // one line, no leading: 1.2 × size
  EXPECT_EQ(text::line_height(lines, 5), 12);  // beyond the lines
  const std::vector<text::OutLine> one{line(10, 0, 13)};
  // A single line has no step to measure, so its own leading is used before any fallback on the
  // size.
  EXPECT_EQ(text::line_height(one, 0), 13);
  text::Segment seg{lines, 5, 105};
  // The top stands a line's pitch less 0.2 × size above the first baseline: 11.6 pt here, and
  // 1.0 em at single spacing, where the reader puts the first baseline.
  EXPECT_DOUBLE_EQ(text::seg_rect(seg).y0, 10 - (14 - 0.2 * 12));
  // The sides come from the segment's 5 and 105 and the bottom is the last baseline, 80. The top
  // may be negative: 10 - 11.6 = -1.6.
  EXPECT_EQ(text::seg_rect(seg), (geom::Rect{5, 10 - (14 - 0.2 * 12), 105, 80}));
  const std::vector<text::OutLine> cap{line(61.2, 0, 61.2, 51)};
  // Here 0.2 × 51 = 10.2 comes off a pitch of 61.2, leaving 51, exactly the font size, so the top
  // is at 10.2.
  EXPECT_DOUBLE_EQ(text::seg_rect(text::Segment{cap, 0, 40}).y0, 61.2 - 51);
  // A segment without lines and without width still gets a rectangle one point wide and high, so
  // no box of zero size comes out.
  EXPECT_EQ(text::seg_rect(text::Segment{{}, 5, 5}), (geom::Rect{5, 0, 6, 1}));
}

}  // namespace
}  // namespace vt::pptx
