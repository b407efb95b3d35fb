#include <gtest/gtest.h>

#include <cmath>

#include <qpdf/QPDFObjectHandle.hh>

#include "doc/layer.h"
#include "doc/threading.h"
#include "doc/parents.h"
#include "doc/styles.h"
#include "pdf/export/walk.h"
#include "pdf/tests/export_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_export;


/// The element names of `pdfinfo -struct`, one a line, in order.
std::vector<std::string> elements(const std::string& tree) {
  std::vector<std::string> out;
  for (const auto& line : test_tools::lines_of(tree)) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    out.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return out;
}


TEST(Export, ShapesEndToEndPassTheFieldsTools) {
  auto group = doc::test_items::group_of(3, {rect(4, {10, 10, 60, 60}), rect(5, {40, 40, 90, 90})});
  group.opacity = 0.5f;
  auto multiply = rect(6, {100, 100, 200, 200});
  multiply.blend = color::BlendMode::multiply;
  auto d = document(2, {rect(1, {0, 0, 100, 100}), rect(2, {300, 300, 400, 450}), group, multiply});
  Recording modules;
  PdfOptions o;
  o.bleed = true;
  auto e = run(d, o, modules);
  ASSERT_TRUE(e.report) << e.report.error().text();
  EXPECT_EQ(e.report->page_count, 2U);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{1, 2, 4, 5, 6}));

  test_pdf::TempFile file(e.pdf());
  auto info = test_tools::run_command(fmt::format("pdfinfo -box {} 2>&1", file.path()));
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("TrimBox:             0.00     0.00   612.00   792.00"), std::string::npos) << info.out;

  // The y-down rectangles land at PDF y = 792 - y; the group at half opacity, the multiply item
  // in an isolated group.
  const auto t = trace(e.pdf());
  EXPECT_NE(t.find("<group"), std::string::npos) << t;
  EXPECT_EQ(count(t, "<fill_path"), 5U) << t;
  EXPECT_NE(t.find("alpha=\".5\""), std::string::npos) << t;
  EXPECT_NE(t.find("blendmode=\"Multiply\""), std::string::npos) << t;
  // The trace is y-down from the media's corner, as the document is: flipped exactly once.
  EXPECT_NE(t.find("y=\"450\""), std::string::npos) << t;
  EXPECT_EQ(t.find("y=\"342\""), std::string::npos) << t;

  // Nothing drawn on an empty second page: no operators beyond the flip.
  const auto t2 = trace(e.pdf(), 2);
  EXPECT_EQ(count(t2, "<fill_path"), 0U);
}

TEST(Export, AFilledShapeIsAValidFile) {
  auto d = document(1, {rect(1, {0, 0, 100, 100})});
  compose::cache::Cache cache(compose::cache_seams());
  PdfOptions o;
  o.tagged = true;
  auto bytes = export_pdf(d, cache, o);
  ASSERT_TRUE(bytes) << bytes.error().text();
  std::string pdf(bytes->begin(), bytes->end());
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(count(trace(pdf), "<fill_path"), 1U);
  // A bad page list fails before anything is drawn.
  o.pages = std::vector<std::uint32_t>{3};
  auto refused = export_pdf(d, cache, o);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "page 4 does not exist");
}

TEST(Surface, ExtGStatesAreSharedAndMarkedContentNestsWithTheGraphicsState) {
  auto a = rect(1, {10, 10, 20, 20});
  auto b = rect(2, {30, 30, 40, 40});
  a.opacity = b.opacity = 0.5f;
  a.blend = b.blend = color::BlendMode::multiply;
  Recording modules;
  PdfOptions o;
  o.tagged = true;
  o.compress_streams = false;
  auto e = run(document(1, {a, b}), o, modules);
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  // One dictionary for the blend mode and one for the alpha, however many items use them.
  EXPECT_EQ(count(qdf, "/BM /Multiply"), 1U) << qdf;
  EXPECT_EQ(count(qdf, "/ca 0.5"), 1U) << qdf;
  // Decorative shapes in a tagged export are artifacts, as are the marks of the page.
  EXPECT_EQ(count(qdf, "/Artifact BMC"), 3U) << qdf;
}

TEST(Tagging, FiguresInReadingOrderAndTheCulledFigureLeavesNone) {
  // A two-page spread exported page by page: the figure on the facing page is culled and must
  // leave no element on this sheet.
  auto on_page = rect(1, {10, 10, 100, 100});
  on_page.extras.make_mut().alt_text = "A chart";
  auto artifact = rect(2, {10, 200, 100, 300});
  artifact.extras.make_mut().alt_text = "ignored";
  artifact.extras.make_mut().export_options.make_mut().artifact = true;
  auto d = document(3, {}, true);
  auto& spread = d.spreads.make_mut()[1].make_mut();
  const double right_x = spread.pages[1].x;
  auto facing = rect(3, {right_x + 10, 10, right_x + 100, 100});
  facing.extras.make_mut().alt_text = "On the right";
  for (auto* it : {&on_page, &artifact, &facing}) {
    it->layer = d.layers[0].id;
    spread.items.emplace_back(*it);
  }
  Recording modules;
  PdfOptions o;
  o.tagged = true;
  o.pages = std::vector<std::uint32_t>{1};
  auto e = run(d, o, modules);
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  test_pdf::TempFile file(e.pdf());
  const auto tree = test_tools::command_output(fmt::format("pdfinfo -struct {} 2>&1", file.path()));
  EXPECT_EQ(elements(tree), (std::vector<std::string>{"Document", "Figure"})) << tree;
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  EXPECT_NE(qdf.find("/Alt (A chart)"), std::string::npos);
  EXPECT_EQ(qdf.find("On the right"), std::string::npos);
  EXPECT_NE(qdf.find("/Marked true"), std::string::npos);
  EXPECT_NE(qdf.find("/StructParents 0"), std::string::npos);
}

// An item prepared in inks is drawn as its picture alone, one image in a DeviceN space of its
// inks with its coverage as the soft mask, and is tagged as a figure (a plain frame would be an
// artifact), with its alternative text when it has one.
TEST(Tagging, AnItemPreparedInInksIsOneDeviceNPictureAndAFigure) {
  for (const std::string alt : {"", "A gold star"}) {
    SCOPED_TRACE(alt);
    auto item = rect(1, {100, 100, 200, 200});
    item.extras.make_mut().alt_text = alt;
    const doc::ItemId id = item.id;
    auto d = document(1, {item});
    InkRaster raster;
    raster.inks = {{"Gold", {0, 64, 230, 26}}, {"Black", {0, 0, 0, 255}}};
    raster.left = 90, raster.top = 90, raster.right = 210, raster.bottom = 210;
    raster.width = 4, raster.height = 2;
    raster.samples = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(16, 200));
    std::vector<std::uint8_t> alpha(8, 255);
    alpha[0] = 0;
    raster.alpha = std::make_shared<const std::vector<std::uint8_t>>(alpha);
    Recording modules;
    PdfOptions o;
    o.standard = Standard::pdf_x4;
    o.tagged = true;
    o.ink_rasters = std::make_shared<const InkRasters>(InkRasters{{id, raster}});
    auto e = run(d, o, modules);
    ASSERT_TRUE(e.report) << e.report.error().text();
    EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
    const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
    EXPECT_EQ(count(qdf, "/Subtype /Image"), 2U) << "the picture and its soft mask";
    EXPECT_EQ(count(qdf, "/SMask"), 1U);
    EXPECT_EQ(count(qdf, "/DeviceN"), 1U);
    EXPECT_EQ(count(qdf, "/Gold"), 1U);
    // Only the picture is painted: the item's own black fill is not drawn beside it.
    const std::string drawn = trace(e.pdf());
    EXPECT_EQ(count(drawn, "<fill_image"), 1U) << drawn;
    EXPECT_EQ(count(drawn, "<fill_path"), 0U) << drawn;
    test_pdf::TempFile file(e.pdf());
    const auto tree = test_tools::command_output(fmt::format("pdfinfo -struct {} 2>&1", file.path()));
    EXPECT_EQ(elements(tree), (std::vector<std::string>{"Document", "Figure"})) << tree;
    EXPECT_EQ(qdf.find("/Alt (A gold star)") != std::string::npos, !alt.empty());
  }
}

TEST(Tagging, ElementOfExportTag) {
  struct Case {
    const char* tag;
    structure::Kind kind;
  };
  const Case cases[] = {
      {"h2", structure::Kind::h2},         {"hx", structure::Kind::h1},  {"h0", structure::Kind::h1},
      {"h9", structure::Kind::h6},         {"blockquote", structure::Kind::block_quote},
      {"BlockQuote", structure::Kind::p},  {"H2", structure::Kind::p},   {"h22", structure::Kind::p},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    doc::ExportTag tag{c.tag, "", false};
    EXPECT_EQ(walk::element_of(&tag), c.kind);
  }
  EXPECT_EQ(walk::element_of(nullptr), structure::Kind::p);
}

TEST(Surface, NumbersAsContentStreamsTakeThem) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{0, "0"}, {-0.00001, "0"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {1.23456, "1.2346"},
                        {100, "100"}, {NAN, "0"}, {INFINITY, "0"}};
  for (const auto& c : cases) {
    std::string out;
    surface::append_number(out, c.v);
    EXPECT_EQ(out, c.text) << c.v;
  }
}
/// A polygon through `points`, closed; `back` repeats the first point as a line before closing.
geom::BezPath polygon(std::initializer_list<geom::Point> points, bool back = false) {
  geom::BezPath p;
  for (const auto& pt : points) {
    if (p.is_empty()) {
      p.move_to(pt);
    } else {
      p.line_to(pt);
    }
  }
  if (back) p.line_to(*points.begin());
  p.close_path();
  return p;
}

/// The content a stream surface writes for `draw` (black fills, and strokes when `stroked`).
template <class Draw>
std::string drawn(bool stroked, Draw&& draw) {
  write::Writer writer = write::Writer::create({}, {});
  surface::Output output(writer);
  auto s = surface::Surface::stream(output, {0, 0, 600, 800});
  s.set_fill(surface::Paint(surface::Color(surface::DeviceColor::gray(0))));
  if (stroked) s.set_stroke(surface::StrokeStyle{});
  draw(s);
  return std::move(s).finish().content;
}

TEST(Surface, RectanglesInReOrderAreWrittenAsRe) {
  struct Case {
    const char* name;
    geom::BezPath path;
    bool stroked;
    const char* expected;  // the path's operators as written
  };
  const Case cases[] = {
      {"across, down, back", polygon({{10, 10}, {30, 10}, {30, 70}, {10, 70}}), false, "10 10 20 60 re\n"},
      // The line back to the start encloses nothing more: dropped for a fill, kept for a stroke,
      // where it is a segment of its own.
      {"with the line back, filled", polygon({{10, 10}, {30, 10}, {30, 70}, {10, 70}}, true), false,
       "10 10 20 60 re\n"},
      {"with the line back, stroked", polygon({{10, 10}, {30, 10}, {30, 70}, {10, 70}}, true), true,
       "10 10 m\n30 10 l\n30 70 l\n10 70 l\n10 10 l\nh\n"},
      {"stroked", polygon({{10, 10}, {30, 10}, {30, 70}, {10, 70}}), true, "10 10 20 60 re\n"},
      {"leftwards and up", polygon({{30, 70}, {10, 70}, {10, 10}, {30, 10}}), false, "30 70 -20 -60 re\n"},
      // Down first winds the other way than `re` does.
      {"down first", polygon({{10, 10}, {10, 70}, {30, 70}, {30, 10}}), false,
       "10 10 m\n10 70 l\n30 70 l\n30 10 l\nh\n"},
      {"not square", polygon({{10, 10}, {30, 12}, {30, 70}, {10, 70}}), false,
       "10 10 m\n30 12 l\n30 70 l\n10 70 l\nh\n"},
      // The size from the corners as written, so that x + width is the corner a reader gets.
      {"rounded corners", polygon({{0.00004, 0}, {0.00016, 0}, {0.00016, 1}, {0.00004, 1}}), false,
       "0 0 0.0002 1 re\n"},
  };
  for (const auto& c : cases) {
    const std::string content = drawn(c.stroked, [&](surface::Surface& s) { s.draw_path(c.path); });
    EXPECT_NE(content.find(c.expected), std::string::npos) << c.name << "\n" << content;
  }
  // Each subpath on its own: a frame of two rectangles, even-odd.
  geom::BezPath frame = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  frame.extend(polygon({{10, 10}, {90, 10}, {90, 90}, {10, 90}}, true));
  const std::string content =
      drawn(false, [&](surface::Surface& s) { s.draw_path(frame, surface::FillRule::even_odd); });
  EXPECT_NE(content.find("0 0 100 100 re\n10 10 80 80 re\nf*\n"), std::string::npos) << content;
}

TEST(Surface, AnIdentityTransformWritesNoStateOfItsOwn) {
  const auto square = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  auto under = [&](const geom::Affine& m) {
    return drawn(false, [&](surface::Surface& s) {
      s.push_transform(m);
      s.draw_path(square);
      s.pop();
    });
  };
  // The fill's own q and Q only.
  EXPECT_EQ(under(geom::Affine::identity()), "q\n0 g\n10 10 20 20 re\nf\nQ\n");
  EXPECT_EQ(under(geom::Affine::translate({5, 0})), "q\n1 0 0 1 5 0 cm\nq\n0 g\n10 10 20 20 re\nf\nQ\nQ\n");
}

TEST(Surface, GlyphCodesAreLiteralStringsReadBackAsTheCodes) {
  // Codes whose bytes are delimiters, the escape and line ends.
  const std::vector<std::uint16_t> codes = {0x2829, 0x5C0D, 0x0A41, 0x0102, 0x0D0A, 0x2928};
  write::Writer writer = write::Writer::create({}, {});
  surface::Output output(writer);
  auto font = writer.graph().makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font >>"));
  auto s = surface::Surface::stream(output, {0, 0, 600, 800});
  s.set_fill(surface::Paint(surface::Color(surface::DeviceColor::gray(0))));
  surface::GlyphRun run;
  run.size = 10;
  for (auto code : codes) run.glyphs.push_back({code, 500, 0.5, 0, 0});
  s.draw_glyphs(font, run);
  const std::string content = std::move(s).finish().content;
  const std::size_t open = content.find('['), close = content.rfind("] TJ");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  std::string bytes;
  for (auto part : QPDFObjectHandle::parse(content.substr(open, close + 1 - open)).aitems()) {
    if (part.isString()) bytes += part.getStringValue();
  }
  std::string expected;
  for (auto code : codes) {
    expected += char(code >> 8);
    expected += char(code & 0xFF);
  }
  EXPECT_EQ(bytes, expected) << content;
  // Only the operators' own line ends are bare.
  EXPECT_EQ(content.substr(open, close - open).find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vt::pdf

namespace vt::pdf {
namespace {

/// A story of a heading, two body paragraphs and a quotation threaded from page 1 into page 2.
struct ThreadedStory {
  doc::Document doc = test_export::document(2, {});
  doc::StoryId story;
  doc::ItemId first, second;

  ThreadedStory() {
    auto& styles = doc.styles.make_mut();
    for (const char* name : {"Heading", "Quote"}) {
      doc::ParagraphStyle style;
      style.name = name;
      styles.paragraph.push_back(style);
    }
    styles.export_tags["p:Heading"] = doc::ExportTag{"h2", "", false};
    styles.export_tags["p:Quote"] = doc::ExportTag{"blockquote", "", false};
    const auto layer = doc.layers.front().id;
    auto a = doc.add_text_frame(doc::SpreadRef::doc_spread(0), {72, 72}, {300, 110}, layer,
                                "  Results \nFirst body paragraph of words.\nQuoted words.\nLast body.",
                                doc::ParaFormat{});
    auto b = doc.add_text_frame(doc::SpreadRef::doc_spread(1), {72, 72}, {300, 400}, layer, "", doc::ParaFormat{});
    if (!a || !b) throw std::runtime_error("text frames");
    first = a->first;
    second = b->first;
    story = a->second;
    if (!doc::thread(doc, first, second)) throw std::runtime_error("thread");
    auto& st = doc.stories.make_mut().at(story).make_mut();
    auto heading = st.para_format(0);
    heading.style = "Heading";
    st.set_para_format(0, heading);
    auto quote = st.para_format(2);
    quote.style = "Quote";
    st.set_para_format(2, quote);
  }

  /// Exports tagged and checks the structure: an element per paragraph in reading order, both
  /// frames drawn, no reader warnings. The file normalised by qpdf.
  std::string export_tagged() const {
    Recording modules;
    PdfOptions o;
    o.tagged = true;
    auto e = run(doc, o, modules);
    EXPECT_TRUE(e.report);
    EXPECT_EQ(modules.texts.size(), 2U);
    EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
    test_pdf::TempFile file(e.pdf());
    const auto tree = test_tools::command_output(fmt::format("pdfinfo -struct {} 2>&1", file.path()));
    EXPECT_EQ(elements(tree), (std::vector<std::string>{"Document", "H2", "P", "BlockQuote", "P"})) << tree;
    EXPECT_EQ(tree.find("Warning"), std::string::npos) << tree;
    return test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  }
};

TEST(Tagging, ThreadedStoryIsOneElementPerParagraphInReadingOrder) {
  ThreadedStory s;
  const std::string qdf = s.export_tagged();
  EXPECT_NE(qdf.find("/T (Results)"), std::string::npos);
  // The frame's fill and stroke around tagged text are artifacts, never the story's content.
  EXPECT_EQ(count(qdf, "/Span <</MCID"), count(qdf, "/MCR"));
}

TEST(Tagging, TextInsideAGroupIsFoundThroughItsForm) {
  // The second frame at half opacity: its spans are in a form, which gets a parent-tree entry of
  // its own and is named by the references to its content.
  ThreadedStory s;
  auto second = s.doc.item_mut(s.second);
  ASSERT_TRUE(second);
  second->opacity = 0.5f;
  second.done();
  const std::string qdf = s.export_tagged();
  EXPECT_NE(qdf.find("/Stm "), std::string::npos);
  EXPECT_NE(qdf.find("/StructParents 1"), std::string::npos);
  EXPECT_NE(qdf.find("/ParentTreeNextKey 2"), std::string::npos) << qdf;
}

}  // namespace
}  // namespace vt::pdf