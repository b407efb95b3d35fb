// Reflowed text frames (the frame's own shape carrying wrapping paragraphs, then what it cannot
// carry) and tables as native tables built from the composed fragments.

#include <gtest/gtest.h>

#include <numbers>
#include <regex>

#include "doc/anchored.h"
#include "doc/table_grid.h"
#include "doc/threading.h"
#include "pptx/table.h"
#include "pptx/tests/pptx_kit.h"
#include "pptx/tests/text_kit.h"

namespace vt::pptx {
namespace {

using textkit::count;
using textkit::paragraph_texts;
using textkit::exported;
using textkit::Exported;
using textkit::values;
using textkit::words;

// Matches a whole entry of the list, not a piece of one, so a warning has to be worded exactly as
// the test gives it.
bool has(const std::vector<std::string>& list, std::string_view s) { return std::ranges::find(list, s) != list.end(); }

// With reflow on, the paragraphs go into one wrapping body and PowerPoint breaks the lines, so
// each paragraph must come back as one unbroken text. Columns, insets, alignment and spacing have
// to be carried by the body and paragraph properties instead of by positions.
TEST(PptxReflow, OneWrappingBodyPerFrameWithTheStorysParagraphs) {
  doc::Document d = deck::pages(1);
  const std::string a = words(40), b = words(30, 3), c = words(12, 5);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 500}, a + "\n" + b + "\n" + c);
  textkit::options(d, frame, [](doc::TextFrameOptions& o) {
    // Points are written as EMU, 12700 each: the gutter of 10 becomes 127000 and the left inset of
    // 5 becomes 63500.
    o.columns = 2;
    o.gutter = 10;
    o.inset = {4, 5, 6, 7};
  });
  textkit::paras(d, story, [](doc::ParaAttrs& p) {
    p.set<doc::ParaAttr::space_before>(6.0).set<doc::ParaAttr::align>(doc::Align::fully_justified).set<doc::ParaAttr::hyphenate>(false);
  });
  // Tracks the first five characters only. The export must leave the spacing out even though the
  // attribute is set.
  textkit::chars(d, story, 0, 5, [](doc::CharAttrs& x) { x.set<doc::CharAttr::tracking>(200.0); });
  const Exported e = exported(d, true, true);
  EXPECT_EQ(count(e.shapes, "<p:txBody>"), 1u) << e.shapes;
  EXPECT_EQ(count(e.shapes, "wrap=\"square\""), 1u);
  EXPECT_EQ(count(e.shapes, " numCol=\"2\" spcCol=\"127000\""), 1u);
  // Insets are top, left, bottom, right in the frame and left, top, right, bottom here.
  EXPECT_EQ(count(e.shapes, "lIns=\"63500\" tIns=\"50800\" rIns=\"88900\" bIns=\"76200\""), 1u);
  EXPECT_EQ(paragraph_texts(e.shapes), (std::vector<std::string>{a, b, c}));
  // Full justification also stretches the last line, so it maps to `dist` and not to `just`, on
  // each of the three paragraphs.
  EXPECT_EQ(values(e.shapes, "algn"), (std::vector<std::string>{"dist", "dist", "dist"}));
  // Space before the second and third paragraphs only; tracked text writes no spacing.
  EXPECT_EQ(count(e.shapes, "<a:spcBef><a:spcPts val=\"600\"/></a:spcBef>"), 2u);
  EXPECT_TRUE(values(e.shapes, "spc").empty());
  EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();
}

// The composer's hyphens belong to its line breaks and not to the story. Once the lines are joined
// again they would stand in the middle of words, so they have to be dropped.
TEST(PptxReflow, HyphenatedLinesJoinWithoutTheirHyphen) {
  doc::Document d = deck::pages(1);
  const std::string text = "Extraordinarily incomprehensible characteristically unconstitutional";
  (void)textkit::frame(d, {100, 100, 190, 400}, text);
  // Exported with the lines kept first, to prove that the 90 pt frame really forces hyphens.
  // Without that, the check on the reflowed text could pass with nothing to remove.
  const Exported keep = exported(d, false, true);
  ASSERT_GT(count(keep.shapes, "-</a:t>"), 0u) << "the composer hyphenates: " << keep.shapes;
  const Exported e = exported(d, true, true);
  EXPECT_EQ(paragraph_texts(e.shapes), std::vector<std::string>{text}) << e.shapes;
}

// One column writes no attribute at all, 16 is written as it is and 17 is held at 16.
TEST(PptxReflow, ColumnCountsStopAtTheSixteenTheReaderTakes) {
  for (const auto& [columns, written] : std::vector<std::pair<std::uint32_t, std::string>>{{1, ""}, {16, "16"}, {17, "16"}}) {
    doc::Document d = deck::pages(1);
    // At 570 pt wide with a 2 pt gutter even 17 columns have room: (570 − 16 × 2) ÷ 17 is about
    // 31.6 pt each, before insets.
    const auto [frame, story] = textkit::frame(d, {20, 20, 590, 300}, words(40));
    textkit::options(d, frame, [&](doc::TextFrameOptions& o) {
      o.columns = columns;
      o.gutter = 2;
    });
    EXPECT_EQ(values(exported(d, true).shapes, "numCol"), written.empty() ? std::vector<std::string>{} : std::vector<std::string>{written});
  }
}

// Justification with a left-aligned last line becomes `just`, and only the full kind becomes
// `dist`. Alignment towards the spine has no counterpart and is resolved to a side, which is left
// for the single page here.
TEST(PptxReflow, AlignmentsByTheParagraphsFormat) {
  const std::vector<std::pair<doc::Align, std::string>> cases{
      {doc::Align::left, "l"},          {doc::Align::center, "ctr"},          {doc::Align::right, "r"},
      {doc::Align::left_justified, "just"}, {doc::Align::fully_justified, "dist"}, {doc::Align::towards_spine, "l"}};
  for (const auto& [align, algn] : cases) {
    doc::Document d = deck::pages(1);
    const auto [frame, story] = textkit::frame(d, {100, 100, 300, 300}, words(10));
    textkit::paras(d, story, [&](doc::ParaAttrs& p) { p.set<doc::ParaAttr::align>(align); });
    EXPECT_EQ(values(exported(d, true, true).shapes, "algn"), std::vector<std::string>{algn});
  }
}

/// A story of a paragraph, a 3 × 2 table and a paragraph holding an anchored rectangle and a
/// footnote, in a shaded frame.
doc::Document with_everything(doc::ItemId& frame_out) {
  // The story is built up in steps that each move text positions, so positions are taken from the
  // story as it stands at that moment and not worked out beforehand.
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 500, 700}, "Before the table.\nAfter the table.");
  frame_out = frame;
  doc::Story& s = *d.story_mut(story);
  doc::Table t = doc::Table::make(7, 2, 3, 0, 0, 300);
  // Each cell holds one word, from alpha in the first to foxtrot in the sixth; the LibreOffice
  // test below finds the table by these.
  for (std::size_t i = 0; i < t.nrows() * t.ncols(); ++i) t.cells.mut(i) = doc::Cell::with_text(words(1, i), doc::ParaFormat{});
  // Inserted at the start of the second paragraph, the table gets a paragraph of its own between
  // the two texts, which makes three in all.
  EXPECT_TRUE(s.insert_table(s.para_ranges()[1].start, std::move(t)).has_value());
  doc::Item object = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 30, 20}));
  object.fill.make_mut().swatch = "Red";
  object.name = doc::TextBlock(std::string("Anchored"));
  // Read after the table went in, so that `end - 1` falls in the last paragraph and the object is
  // anchored after the table.
  const std::size_t end = s.len();
  s.insert_object(end - 1, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(object), {})));
  // Offset 3 lies inside the word "Before", so the footnote belongs to the first paragraph.
  EXPECT_TRUE(s.insert_note(3, "A note.", doc::ParaFormat{}).has_value());
  textkit::paras(d, story, [](doc::ParaAttrs& p) {
    p.set<doc::ParaAttr::shading_on>(true).set<doc::ParaAttr::shading_color>(std::string("Blue"));
  });
  return d;
}

// The same document is exported both ways. With lines kept, the footnote and the shading are drawn
// as shapes of their own; with reflow their places are no longer known, so they are left out and
// named in warnings. The table and the anchored object are still written after the text.
TEST(PptxReflow, TablesAndAnchoredObjectsFollowTheReflowedShapeAndWhatCannotIsNamed) {
  doc::ItemId frame;
  const doc::Document d = with_everything(frame);
  const Exported keep = exported(d, false, true);
  EXPECT_EQ(count(keep.shapes, "name=\"Footnote "), 1u) << keep.shapes;
  // Each of the three paragraphs, the table's among them.
  EXPECT_EQ(count(keep.shapes, "name=\"Paragraph Shading\""), 3u);
  EXPECT_FALSE(has(keep.warnings, "footnotes of reflowed frames were not exported"));
  const Exported e = exported(d, true, true);
  const std::size_t body = e.shapes.find("<p:txBody>"), table = e.shapes.find("<p:graphicFrame>"),
                    object = e.shapes.find("name=\"Anchored\"");
  ASSERT_NE(table, std::string::npos) << e.shapes;
  ASSERT_NE(object, std::string::npos) << e.shapes;
  // Later shapes lie on top, so the order in the file matters. A missing body would be `npos`, the
  // largest value, and would fail this comparison too.
  EXPECT_LT(body, table);
  EXPECT_LT(table, object);
  EXPECT_EQ(count(e.shapes, "<a:gridCol "), 3u);
  EXPECT_EQ(count(e.shapes, "<a:tr "), 2u);
  EXPECT_TRUE(has(e.warnings, "footnotes of reflowed frames were not exported")) << e.warnings.size();
  EXPECT_TRUE(has(e.warnings, "paragraph shading of reflowed frames was not exported"));
  EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();
}

// In the reflowed body the table leaves only its mark, a paragraph that would be one ordinary line
// high. Giving that line the table's exact height keeps room for the table, which is drawn as a
// separate object on top.
TEST(PptxReflow, TheTablesParagraphKeepsTheTablesHeightSoTheTextAfterStartsBelowIt) {
  doc::ItemId frame;
  const doc::Document d = with_everything(frame);
  const Exported e = exported(d, true, true);
  double rows = 0;
  // Adds up the row heights, turning EMU into points. Two rows of 254000 would make 40 pt.
  for (const std::string& h : values(e.shapes, "h")) rows += std::stod(h) / 12700;
  // Guards against an empty match: with no rows found, the comparison below would be against zero.
  ASSERT_GT(rows, 20) << e.shapes;
  // The body's second paragraph holds the table mark only; its exact line is the table's height.
  const std::regex para("<a:p><a:pPr[^>]*><a:lnSpc><a:spc(Pct|Pts) val=\"([0-9]+)\"/>");
  std::vector<std::pair<std::string, double>> spacing;
  for (auto it = std::sregex_iterator(e.shapes.begin(), e.shapes.end(), para); it != std::sregex_iterator(); ++it)
    spacing.emplace_back((*it)[1], std::stod((*it)[2]));
  // The three entries are indexed below, so there must be at least that many.
  ASSERT_GE(spacing.size(), 3u) << e.shapes;
  EXPECT_EQ(spacing[0].first, "Pct");
  EXPECT_EQ(spacing[1].first, "Pts");
  // Exact spacing is in hundredths of a point, so a 40 pt table needs the value 4000. The
  // paragraphs around it keep a percentage.
  EXPECT_NEAR(spacing[1].second / 100, rows, 0.02);
  EXPECT_EQ(spacing[2].first, "Pct");
  EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();
}

// Checks the same rule in a real layout: the deck is converted to PDF, and the word after the
// table must start below the lowest of the cell words looked at. It needs programs that may not be
// installed, so it is skipped without them.
TEST(PptxReflow, LibreOfficeSetsTheTextAfterATableBelowIt) {
  if (kit::output_of("command -v soffice").empty() || kit::output_of("command -v pdftotext").empty())
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  doc::ItemId frame;
  const doc::Document d = with_everything(frame);
  PptxOptions o;
  o.embed_fonts = false;
  o.reflow_lines = true;
  const auto out = kit::run(d, o);
  ASSERT_TRUE(out) << out.error().text();
  kit::Folder f;
  kit::save(f.path / "table.pptx", out->bytes);
  // A home inside the temporary folder gives LibreOffice a fresh profile, so the user's settings
  // and a running instance's lock on them don't interfere. It is removed with the folder.
  const std::string home = "HOME='" + (f.path / "home").string() + "' ";
  // The time limit turns a hanging conversion into a non-zero exit status, and so into a failure
  // here.
  ASSERT_EQ(std::system((home + "timeout 240 soffice --headless --convert-to pdf --outdir '" + f.path.string() + "' '" +
                         (f.path / "table.pptx").string() + "' > /dev/null 2>&1")
                            .c_str()),
            0);
  // Each word's top and bottom as drawn; the cells hold the words alpha to foxtrot.
  const std::string boxes = kit::output_of("pdftotext -bbox '" + (f.path / "table.pdf").string() + "' - 2>/dev/null");
  const std::regex word("<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  // Starting `after` at -1 makes the final comparison fail if the word "After" is never found.
  double cells = 0, after = -1;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string w = (*it)[3];
    // The first and the last cell stand for the table; the larger of their bottoms is kept, as y
    // grows downwards in this listing.
    if (w == "alpha" || w == "foxtrot") cells = std::max(cells, std::stod((*it)[2]));
    if (w == "After") after = std::stod((*it)[1]);
  }
  ASSERT_GT(cells, 0) << boxes;
  EXPECT_GT(after, cells) << boxes;
}

// The lines are asked to be kept, yet the body still wraps: vertical text is left to PowerPoint's
// own line breaking, and the warning says so.
TEST(PptxReflow, VerticalFramesWrapVerticallyInEitherMode) {
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 300, 400}, "縦書きの文章です。" + words(3));
  d.story_mut(story)->vertical = true;
  const Exported e = exported(d, false, true);
  EXPECT_EQ(count(e.shapes, " vert=\"eaVert\""), 1u) << e.shapes;
  EXPECT_EQ(count(e.shapes, "wrap=\"square\""), 1u);
  EXPECT_EQ(e.warnings.front(), "vertical text frames are exported with PowerPoint's vertical text (line breaks may differ)");
}

// Values are sorted, and one is dropped when it lies less than 0.25 from the last edge kept;
// exactly 0.25 stays. The distance is not taken from the dropped neighbour: of 10, 10.2, 10.4 and
// 10.6, 10.2 goes, 10.4 stays at 0.4 from 10, and 10.6 goes at 0.2 from 10.4. NaN and infinity are
// discarded.
TEST(PptxTable, EdgesMergeNeighboursCloserThanAQuarterPoint) {
  const double nan = std::nan("");
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases{
      {{}, {}},
      {{3, 1, 2}, {1, 2, 3}},
      {{10, 10.2, 20}, {10, 20}},
      {{10, 10.25, 20}, {10, 10.25, 20}},
      {{10, 10.3}, {10, 10.3}},
      {{10, 10.2, 10.4, 10.6}, {10, 10.4}},
      {{nan, 5, INFINITY, 1}, {1, 5}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(table::edges(in), want);
}

/// A table of `rows` body rows and `cols` columns in a frame, its cells' texts their positions.
struct TableDoc {
  // Two pages, so that a test can thread the table on into a frame on the second.
  doc::Document d = deck::pages(2);
  doc::ItemId frame;
  doc::StoryId story;
  // `change` runs when the cells have their texts but the table is not yet in the story, so it can
  // merge cells and set strokes or options freely.
  TableDoc(std::size_t rows, std::size_t cols, std::size_t header, const std::function<void(doc::Table&)>& change,
           geom::Rect r = {100, 100, 500, 700}) {
    std::tie(frame, story) = textkit::frame(d, r, "Before.\nAfter.");
    doc::Table t = doc::Table::make(7, rows, cols, header, 0, 300);
    // The row count includes header rows, and numbering starts with them: with one header, r0 is
    // the header and r1 the first body row.
    for (std::size_t i = 0; i < t.nrows() * t.ncols(); ++i)
      t.cells.mut(i) = doc::Cell::with_text("r" + std::to_string(i / cols) + "c" + std::to_string(i % cols), doc::ParaFormat{});
    change(t);
    doc::Story& s = *d.story_mut(story);
    EXPECT_TRUE(s.insert_table(s.para_ranges()[1].start, std::move(t)).has_value());
  }
};

// Every position of the grid is written as a cell, 12 for 4 × 3, including those a merge covers.
// The first cell of a merge carries the spans; the covered ones carry flags saying whether they
// continue from the left, from above or both.
TEST(PptxTable, SpansBecomeGridSpansAndMergeFlags) {
  // The last row is unmerged, so that every column has its own edges.
  TableDoc t(4, 3, 0, [](doc::Table& t) {
    // r0c0 over two columns, r0c2 over two rows, r1c0 over two columns and two rows.
    for (const doc::CellRange& r : {doc::CellRange{0, 0, 0, 1}, doc::CellRange{0, 2, 1, 2}, doc::CellRange{1, 0, 2, 1}})
      EXPECT_TRUE(t.merge(r).has_value());
  });
  const Exported e = exported(t.d, false, true);
  const std::regex tc("<a:tc( [^>]*)?>");
  std::vector<std::string> heads;
  for (auto it = std::sregex_iterator(e.shapes.begin(), e.shapes.end(), tc); it != std::sregex_iterator(); ++it)
    heads.push_back((*it)[1]);
  // Row by row: r1c2 is covered from above by r0c2, which spans two rows. In the 2 × 2 merge
  // starting at r1c0, r1c1 is covered from the left, r2c0 from above and r2c1 from both sides.
  EXPECT_EQ(heads, (std::vector<std::string>{" gridSpan=\"2\"", " hMerge=\"1\"", " rowSpan=\"2\"",                //
                                             " gridSpan=\"2\" rowSpan=\"2\"", " hMerge=\"1\"", " vMerge=\"1\"",  //
                                             " vMerge=\"1\"", " hMerge=\"1\" vMerge=\"1\"", "",  //
                                             "", "", ""}))
      << e.shapes;
  EXPECT_EQ(e.verdict["problems"], kit::Json::array()) << e.verdict.dump();
}

// Neighbouring cells share an edge but may ask for different rules. One has to win and be written
// on both sides of the edge, or the two cells would draw over each other differently.
TEST(PptxTable, BordersTakeTheirRulesWidthsAndDashes) {
  TableDoc t(1, 2, 0, [](doc::Table& t) {
    for (std::size_t i = 0; i < 2; ++i) {
      doc::Cell& c = t.cells.mut(i);
      for (std::size_t side = 0; side < 4; ++side) {
        // The weights tell the winner apart: 3 pt is 38100 EMU, while the first cell's 1 pt would
        // be 12700.
        c.strokes[side].weight = i == 0 ? 1.0 : 3.0;
        c.strokes[side].color = "Blue";
        c.stroke_defined[side] = true;
      // Still inside the loop over the sides, so all four rules of the second cell are dotted.
      if (i == 1) c.strokes[side].kind.kind = doc::StrokeType::Dotted{};
      }
    }
  });
  const Exported e = exported(t.d, false, true);
  // The rule between the two cells is the second cell's: 3 pt, dotted, on both cells' sides.
  const std::string rule = "w=\"38100\" cap=\"flat\" cmpd=\"sng\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:prstDash val=\"sysDot\"/>";
  EXPECT_EQ(count(e.shapes, "<a:lnR " + rule), 1u) << e.shapes;
  EXPECT_EQ(count(e.shapes, "<a:lnL " + rule), 1u);
  EXPECT_EQ(count(e.shapes, "w=\"0\"><a:noFill/>"), 0u) << "every side is drawn";
}

// The first frame is only 200 pt high, so the table of 31 rows breaks and goes on in the frame
// threaded to it. Each slide gets a table of its own, built from the fragment composed in its
// frame.
TEST(PptxTable, ATableOverTwoFramesWritesEachFragmentInItsFrameWithItsHeader) {
  TableDoc t(30, 2, 1, [](doc::Table& t) { t.options.repeat_header = true; }, {100, 100, 500, 300});
  // A second frame on the next page takes the rest.
  const auto next = t.d.add_text_frame(doc::SpreadRef::doc_spread(1), {100, 100}, {500, 700}, t.d.default_layer(), "", {});
  ASSERT_TRUE(next);
  ASSERT_TRUE(doc::thread(t.d, t.frame, next->first).has_value());
  PptxOptions o;
  o.embed_fonts = false;
  const auto out = kit::run(t.d, o);
  ASSERT_TRUE(out);
  const std::string one = kit::shapes(out->bytes, 1), two = kit::shapes(out->bytes, 2);
  ASSERT_EQ(count(one, "<p:graphicFrame>"), 1u) << one;
  ASSERT_EQ(count(two, "<p:graphicFrame>"), 1u) << two;
  const auto rows = [](const std::string& s) { return count(s, "<a:tr "); };
  EXPECT_EQ(rows(one) + rows(two), 31u + 1u) << "the header repeats in the second fragment";
  EXPECT_EQ(count(one, "<a:t>r0c0</a:t>"), 1u);
  EXPECT_EQ(count(two, "<a:t>r0c0</a:t>"), 1u);
  // The last row is r30, as the header takes number 0; finding it on the second slide shows that
  // the table was carried through to its end.
  EXPECT_EQ(count(two, "<a:t>r30c1</a:t>"), 1u);
  EXPECT_EQ(kit::checked(out->bytes)["problems"], kit::Json::array());
}

// The unturned frame is the control: same table, no warning. The 90 degree turn is the telling
// case, because a box taken round the turned table would have its width and height swapped.
TEST(PptxTable, TablesOfTurnedFramesAreWrittenUprightInTheirBoxWithAWarning) {
  for (const double degrees : {0.0, 90.0}) {
    SCOPED_TRACE(degrees);
    TableDoc t(2, 3, 0, [](doc::Table&) {});
    // (300, 400) is the centre of the frame, so the turn leaves the frame's middle where it was.
    t.d.update_item(t.frame, [&](doc::Item& i) { i.xf = geom::Affine::rotate_about(degrees * std::numbers::pi / 180, {300, 400}); });
    const Exported e = exported(t.d, false, true);
    const bool warned = std::ranges::count(e.warnings, "tables in rotated or flipped frames are exported upright") == 1;
    EXPECT_EQ(warned, degrees != 0);
    // The table's 300 pt width stays its width; turned, its box is centred where the turned table's is.
    std::smatch m;
    std::regex_search(e.shapes, m, std::regex(R"re(<p:xfrm><a:off x="(-?\d+)" y="(-?\d+)"/><a:ext cx="(\d+)" cy="(\d+)"/>)re"));
    // Without a match the result is empty, and the groups read below would not exist.
    ASSERT_EQ(m.size(), 5u) << e.shapes;
    EXPECT_NEAR(std::stod(m[3]) / 12700, 300, 0.5);
    EXPECT_EQ(e.verdict["problems"], kit::Json::array());
  }
}

// The matrix adds 0.3 of y to x. The frame's top-left corner (100, 100) therefore lands at x =
// 130, and 130 × 12700 = 1651000 is the offset expected below.
TEST(PptxText, ASkewedFrameIsWrittenUnskewedWithAWarning) {
  doc::Document d = deck::pages(1);
  const auto [frame, story] = textkit::frame(d, {100, 100, 300, 200}, "skewed");
  d.update_item(frame, [](doc::Item& i) { i.xf = geom::Affine{1, 0, 0.3, 1, 0, 0}; });
  const Exported e = exported(d, false, true);
  EXPECT_EQ(std::ranges::count(e.warnings, "skewed text frames are exported unskewed"), 1);
  EXPECT_EQ(paragraph_texts(e.shapes), std::vector<std::string>{"skewed"}) << e.shapes;
  // Upright at the corner of the skewed frame's box: x 100 + 0.3 × 100.
  EXPECT_EQ(textkit::count(e.shapes, "<a:off x=\"1651000\" "), 1u);
  EXPECT_EQ(e.verdict["problems"], kit::Json::array());
}

}  // namespace
}  // namespace vt::pptx
