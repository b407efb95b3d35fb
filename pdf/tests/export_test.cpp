#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>

#include "doc/layer.h"
#include "doc/threading.h"
#include "doc/parents.h"
#include "doc/styles.h"
#include "pdf/export/walk.h"
#include "pdf/tests/export_fixtures.h"

namespace vt::pdf {
namespace {

using test_export::count;
using test_export::document;
using test_export::rect;
using test_export::Recording;
using test_export::run;
using test_export::trace;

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

TEST(Export, NothingBuiltYetDrawsNothingButIsAValidFile) {
  auto d = document(1, {rect(1, {0, 0, 100, 100})});
  compose::cache::Cache cache(compose::cache_seams());
  PdfOptions o;
  o.tagged = true;
  auto bytes = export_pdf(d, cache, o);
  ASSERT_TRUE(bytes) << bytes.error().text();
  std::string pdf(bytes->begin(), bytes->end());
  EXPECT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(count(trace(pdf), "<fill_path"), 0U);
  // A bad page list fails before anything is drawn.
  o.pages = std::vector<std::uint32_t>{3};
  auto refused = export_pdf(d, cache, o);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "page 4 does not exist");
}

TEST(Walk, FirstLayerEndsOnTop) {
  auto d = document(1, {});
  d.layers.push_back(doc::Layer{});
  d.layers[1].id = doc::LayerId{d.layers[0].id.value + 50};
  auto a = rect(1, {0, 0, 50, 50});
  auto b = rect(2, {0, 0, 50, 50});
  auto hidden_layer_item = rect(3, {0, 0, 50, 50});
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  a.layer = d.layers[0].id;
  b.layer = d.layers[1].id;
  items.emplace_back(std::move(a));
  items.emplace_back(std::move(b));
  d.layers.push_back(doc::Layer{});
  d.layers[2].id = doc::LayerId{d.layers[0].id.value + 60};
  d.layers[2].printable = false;
  hidden_layer_item.layer = d.layers[2].id;
  items.emplace_back(std::move(hidden_layer_item));
  auto hidden = rect(4, {0, 0, 50, 50}), nonprinting = rect(5, {0, 0, 50, 50});
  hidden.hidden = true;
  nonprinting.nonprinting = true;
  for (auto* it : {&hidden, &nonprinting}) {
    it->layer = d.layers[0].id;
    items.emplace_back(*it);
  }
  Recording modules;
  ASSERT_TRUE(run(d, {}, modules).report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{2, 1}));
}

TEST(Walk, ParentItemsByPageSideAndOverrides) {
  // Facing pages: page 1 right, pages 2-3 a spread. The two-page parent spread holds an item on
  // each side; overriding the right one on page 3 leaves only its page's own.
  auto d = document(3, {}, true);
  auto& parents = d.parents.make_mut();
  ASSERT_FALSE(parents.empty());
  auto& parent = parents[0].make_mut();
  ASSERT_EQ(parent.pages.size(), 2U);
  const double right_x = parent.pages[1].x;
  auto left = rect(11, {10, 10, 20, 20});
  auto right = rect(12, {right_x + 10, 10, right_x + 20, 20});
  left.layer = right.layer = d.layers[0].id;
  parent.items.emplace_back(std::move(left));
  parent.items.emplace_back(std::move(right));
  {
    Recording modules;
    ASSERT_TRUE(run(d, {}, modules).report);
    // Page 1 (right): 12; page 2 (left): 11; page 3 (right): 12.
    EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{12, 11, 12}));
  }
  auto& spread = d.spreads.make_mut()[1].make_mut();
  spread.pages[1].overridden.push_back(doc::ItemId{12});
  spread.pages[0].show_parent_items = false;
  Recording modules;
  PdfOptions tagged;
  tagged.tagged = true;
  auto e = run(d, tagged, modules);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{12}));
  // Tagged, a parent item is a page artifact.
  EXPECT_EQ(count(test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable"), "/Artifact <</Type /Page>> BDC"), 1U);
}

TEST(Walk, SinglePageParentDrawsEveryItemOnEveryPage) {
  auto d = document(2, {});
  auto& parent = d.parents.make_mut()[0].make_mut();
  ASSERT_EQ(parent.pages.size(), 1U);
  // Its centre lies past the parent page: with one page there is no side to choose.
  auto wide = rect(11, {500, 10, 900, 20});
  wide.layer = d.layers[0].id;
  parent.items.emplace_back(std::move(wide));
  Recording modules;
  ASSERT_TRUE(run(d, {}, modules).report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{11, 11}));
}

TEST(Walk, NestingGuardDrawsSixtyFourLevels) {
  for (const std::size_t levels : {std::size_t(64), std::size_t(65)}) {
    SCOPED_TRACE(levels);
    // `levels` items deep: levels - 1 groups around one rectangle.
    doc::Item inner = rect(1000, {0, 0, 10, 10});
    for (std::size_t i = 1; i < levels; ++i) inner = doc::test_items::group_of(1000 + i, {inner});
    auto d = document(1, {inner});
    Recording modules;
    auto e = run(d, {}, modules);
    ASSERT_TRUE(e.report);
    if (levels == 64) {
      EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{1000}));
      EXPECT_TRUE(e.report->warnings.empty());
    } else {
      EXPECT_TRUE(modules.filled.empty());
      EXPECT_EQ(e.report->warnings, (std::vector<std::string>{"Cyclic or excessively nested item i1000 was not rendered"}));
    }
  }
}

TEST(Walk, CullingMarginIsStrokeExtentPlusTwoAndTheShadow) {
  // Letter page, no bleed: the sheet's bleed box is 0..612 × 0..792. An item left of the page at
  // a gap of exactly its margin touches and is drawn; a hair further it is not.
  struct Case {
    double weight;
    bool shadow;
  };
  for (const Case c : {Case{1, false}, Case{4, false}, Case{1, true}}) {
    SCOPED_TRACE(c.weight);
    auto probe = rect(1, {-20, 10, -10, 20});
    probe.stroke = doc::Stroke{};
    probe.stroke.weight = c.weight;
    probe.effects.drop_shadow.on = c.shadow;
    probe.effects.drop_shadow.distance = -3;
    probe.effects.drop_shadow.size = 4;
    const double margin = walk::cull_margin(probe);
    EXPECT_DOUBLE_EQ(margin, c.weight + 2 + (c.shadow ? 7 : 0));
    for (const double gap : {margin, margin + 0.01}) {
      auto it = rect(1, {-gap - 10, 10, -gap, 20});
      it.stroke = probe.stroke;
      it.effects = probe.effects;
      auto d = document(1, {it});
      Recording modules;
      ASSERT_TRUE(run(d, {}, modules).report);
      EXPECT_EQ(modules.filled.size(), gap == margin ? 1U : 0U) << gap;
    }
  }
}

TEST(Walk, OpacityThresholdAndBlendGroups) {
  struct Case {
    float opacity;
    color::BlendMode blend;
    std::size_t groups;
    bool isolated;
  };
  const Case cases[] = {
      {0.999f, color::BlendMode::normal, 0, false},
      {0.998f, color::BlendMode::normal, 1, false},
      {1.0f, color::BlendMode::multiply, 1, true},
      {0.5f, color::BlendMode::screen, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    auto it = rect(1, {10, 10, 50, 50});
    it.opacity = c.opacity;
    it.blend = c.blend;
    Recording modules;
    auto e = run(document(1, {it}), {}, modules);
    ASSERT_TRUE(e.report);
    const auto t = trace(e.pdf());
    // The reader wraps a page that uses transparency in a page group of its own.
    EXPECT_EQ(count(t, "<group "), c.groups == 0 ? 0 : c.groups + 1) << t;
    EXPECT_EQ(count(t, "isolated=\"1\""), c.groups == 0 ? 0 : 1 + std::size_t(c.isolated)) << t;
  }
}

TEST(Walk, MultiStateObjectDrawsItsActiveState) {
  auto mso = doc::test_items::group_of(1, {rect(2, {0, 0, 10, 10}), rect(3, {0, 0, 10, 10}), rect(4, {0, 0, 10, 10})});
  mso.states = {"a", "b", "c"};
  mso.active_state = 1;
  mso.knockout = true;
  Recording modules;
  auto e = run(document(1, {mso}), {}, modules);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{3}));
  EXPECT_NE(trace(e.pdf()).find("knockout=\"1\""), std::string::npos);
}

TEST(Walk, VectorDropShadowIsOffsetByTheLightAngle) {
  auto it = rect(1, {100, 100, 200, 200});
  it.effects.drop_shadow.on = true;
  it.effects.drop_shadow.angle = 120;
  it.effects.drop_shadow.distance = 10;
  it.effects.drop_shadow.opacity = 0.5f;
  Recording modules;
  auto e = run(document(1, {it}), {}, modules);
  ASSERT_TRUE(e.report);
  const auto t = trace(e.pdf());
  // The shadow, moved by (5, 8.66) y-down, at half opacity, is drawn before the fill.
  const auto shadow = t.find("transform=\"1 0 0 1 5 8.6603\"");
  const auto fill = t.find("transform=\"1 0 0 1 0 0\"", shadow);
  ASSERT_NE(shadow, std::string::npos) << t;
  EXPECT_NE(fill, std::string::npos) << t;
  EXPECT_EQ(count(t, "<fill_path"), 2U) << t;
  EXPECT_NE(test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable").find("/ca 0.5"), std::string::npos);
}

TEST(Walk, GradientFeatherIsALuminositySoftMask) {
  auto it = rect(1, {100, 100, 200, 200});
  it.effects.gradient_feather.on = true;
  Recording modules;
  auto e = run(document(1, {it}), {}, modules);
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  EXPECT_NE(qdf.find("/S /Luminosity"), std::string::npos);
  EXPECT_NE(qdf.find("/ShadingType 2"), std::string::npos);
  // Stops: opacity 1 at the start (white), 0 at the end (black).
  EXPECT_NE(qdf.find("/C0 [\n"), std::string::npos);
  EXPECT_NE(trace(e.pdf()).find("<fill_path"), std::string::npos);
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
  on_page.alt_text = "A chart";
  auto artifact = rect(2, {10, 200, 100, 300});
  artifact.alt_text = "ignored";
  artifact.export_options.artifact = true;
  auto d = document(3, {}, true);
  auto& spread = d.spreads.make_mut()[1].make_mut();
  const double right_x = spread.pages[1].x;
  auto facing = rect(3, {right_x + 10, 10, right_x + 100, 100});
  facing.alt_text = "On the right";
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
};

TEST(Tagging, ThreadedStoryIsOneElementPerParagraphInReadingOrder) {
  ThreadedStory s;
  Recording modules;
  PdfOptions o;
  o.tagged = true;
  auto e = run(s.doc, o, modules);
  ASSERT_TRUE(e.report) << e.report.error().text();
  // Both frames drew text; the story took one place in the reading order.
  ASSERT_EQ(modules.texts.size(), 2U);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  test_pdf::TempFile file(e.pdf());
  const auto tree = test_tools::command_output(fmt::format("pdfinfo -struct {} 2>&1", file.path()));
  EXPECT_EQ(elements(tree), (std::vector<std::string>{"Document", "H2", "P", "BlockQuote", "P"})) << tree;
  EXPECT_EQ(tree.find("Warning"), std::string::npos) << tree;
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  EXPECT_NE(qdf.find("/T (Results)"), std::string::npos);
  // The frame's fill and stroke around tagged text are artifacts, never the story's content.
  EXPECT_EQ(count(qdf, "/Span <</MCID"), count(qdf, "/MCR"));
}

}  // namespace
}  // namespace vt::pdf

namespace vt::pdf {
namespace {

RC_GTEST_PROP(Walk, ParentBoundsAreTheItemsBounds, ()) {
  // Rectangles and ovals under transforms that keep the axes (mirrors included) and under
  // rotations: the culling box is exactly the item's bounds.
  const double x = *rc::gen::inRange(-500, 500), y = *rc::gen::inRange(-500, 500);
  const double w = *rc::gen::inRange(0, 300) + 0.25, h = *rc::gen::inRange(0, 300) + 0.5;
  auto it = doc::Item::make(doc::ItemId{1}, doc::LayerId{1}, *rc::gen::element(doc::Shape::rectangle, doc::Shape::oval),
                            *rc::gen::element(0, 1) ? geom::shapes::rectangle({x, y, x + w, y + h})
                                                    : geom::shapes::ellipse({x, y, x + w, y + h}));
  const double a = *rc::gen::inRange(-40, 40) / 8.0, d = *rc::gen::inRange(-40, 40) / 8.0;
  it.xf = {a, 0, 0, d, double(*rc::gen::inRange(-900, 900)) / 3, double(*rc::gen::inRange(-900, 900)) / 7};
  if (*rc::gen::element(0, 1, 2) == 0) it.xf = geom::Affine::rotate(*rc::gen::inRange(1, 360) * 0.01) * it.xf;
  const auto own = it.path.to_bezpath();
  RC_ASSERT(walk::parent_bounds(it, &own) == it.bounds());
  RC_ASSERT(walk::parent_bounds(it, nullptr) == it.bounds());
}

}  // namespace
}  // namespace vt::pdf
