// Strokes as drawn: the same strokes written plainly into a PDF (alignment as an inset or outset
// path, dots as zero-length dashes) and rasterised by mutool and pdftoppm, compared off edges; and
// the rules of kinds, gap paint and arrowheads by pixels.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/tests/tool_run.h"
#include "doc/arrow.h"
#include "geom/shapes.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;
namespace fs = std::filesystem;

doc::Item path_item(std::uint64_t id, std::vector<geom::Point> points, bool closed) {
  geom::BezPath p;
  p.move_to(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) p.line_to(points[i]);
  if (closed) p.close_path();
  doc::Item it = doc::Item::make(doc::ItemId{id}, kTop, doc::Shape::polygon, geom::PathData::from_bezpath(p));
  it.fill = doc::Fill::none();
  return it;
}

struct StrokeTest : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  void SetUp() override { renderer.set_threads(0); }

  /// One 200 × 200 pt page at 1 px/pt on white.
  Rendered draw(std::vector<doc::Item> items) {
    const doc::Document d = document({spread(1, {page(0, 200, 200)}, std::move(items))});
    auto out = renderer.render_page(d, cache, 0, false, {}, 1);
    EXPECT_TRUE(out);
    return out ? std::move(*out) : Rendered{};
  }
};

// The PDF twin of a stroke: a path in PDF points, drawn by Cairo's PDF surface.
struct PdfStroke {
  std::vector<geom::Point> points;
  bool closed = false;
  double width = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  std::vector<double> dashes;
  std::array<double, 3> rgb{0, 0, 0};
};

fs::path write_pdf(const std::vector<PdfStroke>& strokes) {
  const fs::path dir = fs::temp_directory_path() / ("vt-stroke-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pdf = dir / "strokes.pdf";
  cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 200, 200);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& k : strokes) {
    cairo_move_to(cr, k.points[0].x, k.points[0].y);
    for (std::size_t i = 1; i < k.points.size(); ++i) cairo_line_to(cr, k.points[i].x, k.points[i].y);
    if (k.closed) cairo_close_path(cr);
    cairo_set_line_width(cr, k.width);
    cairo_set_line_cap(cr, k.cap);
    cairo_set_line_join(cr, k.join);
    cairo_set_miter_limit(cr, 4);
    cairo_set_dash(cr, k.dashes.data(), static_cast<int>(k.dashes.size()), 0);
    cairo_set_source_rgb(cr, k.rgb[0], k.rgb[1], k.rgb[2]);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return pdf;
}

// A binary P6 of 200 × 200 as RGB bytes; empty when it is not one.
std::vector<std::uint8_t> read_ppm(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const std::string head = "P6\n200 200\n255\n";
  if (bytes.size() != head.size() + 200 * 200 * 3 || !std::equal(head.begin(), head.end(), bytes.begin())) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(head.size()), bytes.end()};
}

TEST_F(StrokeTest, DashesDotsCapsJoinsAndAlignmentsMatchOtherRasterisers) {
  auto rect = [](double x0, double y0, double x1, double y1) {
    return std::vector<geom::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  std::vector<doc::Item> items;
  // Inside, 6 pt, mitred: the PDF strokes the rectangle inset by 3 pt.
  items.push_back(path_item(1, rect(20, 20, 80, 80), true));
  items.back().stroke = stroke_of("Red", 6);
  items.back().stroke.make_mut().align = doc::StrokeAlign::inside;
  // Outside, 6 pt, round joins: the rectangle outset by 3 pt.
  items.push_back(path_item(2, rect(110, 20, 170, 80), true));
  items.back().stroke = stroke_of("Blue", 6);
  doc::Stroke& stroke = items.back().stroke.make_mut();
  stroke.align = doc::StrokeAlign::outside;
  stroke.join = doc::Join::round;
  // Dashed open path, projecting caps, bevel joins.
  items.push_back(path_item(3, {{20, 110}, {80, 110}, {50, 150}}, false));
  items.back().stroke = stroke_of("Green", 7);
  doc::Stroke& dashed = items.back().stroke.make_mut();
  dashed.kind.kind = doc::StrokeType::Dashed{{9, 5}};
  dashed.cap = doc::Cap::projecting;
  dashed.join = doc::Join::bevel;
  // Dotted, weight 5.
  items.push_back(path_item(4, {{110, 115}, {190, 115}}, false));
  items.back().stroke = stroke_of("Green", 5);
  items.back().stroke.make_mut().kind.kind = doc::StrokeType::Dotted{};
  // Round caps and a sharp mitre cut by the limit.
  items.push_back(path_item(5, {{110, 190}, {150, 140}, {190, 190}}, false));
  items.back().stroke = stroke_of("Red", 8);
  items.back().stroke.make_mut().cap = doc::Cap::round;
  const Rendered ours = draw(items);

  const fs::path pdf = write_pdf({
      {rect(23, 23, 77, 77), true, 6, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, {}, {1, 0, 0}},
      {rect(107, 17, 173, 83), true, 6, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_ROUND, {}, {0, 0, 1}},
      {{{20, 110}, {80, 110}, {50, 150}}, false, 7, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL, {9, 5}, {0, 1, 0}},
      {{{110, 115}, {190, 115}}, false, 5, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_MITER, {0, 10}, {0, 1, 0}},
      {{{110, 190}, {150, 140}, {190, 190}}, false, 8, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_MITER, {}, {1, 0, 0}},
  });
  const fs::path dir = pdf.parent_path();
  const auto mu = test_tools::run_command("mutool draw -q -c rgb -r 72 -o " + (dir / "mu.ppm").string() + " " +
                                          pdf.string() + " 1 2>&1");
  ASSERT_EQ(mu.status, 0) << "mutool draw (scripts/deps.d/render.list): " << mu.out;
  const auto pop = test_tools::run_command("pdftoppm -r 72 -singlefile " + pdf.string() + " " +
                                           (dir / "pop").string() + " 2>&1");
  ASSERT_EQ(pop.status, 0) << "pdftoppm (scripts/deps.d/render.list): " << pop.out;

  for (const fs::path& p : {dir / "mu.ppm", dir / "pop.ppm"}) {
    const auto theirs = read_ppm(p);
    ASSERT_FALSE(theirs.empty()) << p;
    // Off edges: pixels whose 3 × 3 neighbourhood in our render is one colour.
    std::size_t compared = 0, inked = 0;
    for (std::uint32_t y = 2; y + 2 < 200; ++y) {
      for (std::uint32_t x = 2; x + 2 < 200; ++x) {
        const Pixel mine = at(ours, x, y);
        bool flat = true;
        for (int dy = -1; dy <= 1 && flat; ++dy)
          for (int dx = -1; dx <= 1 && flat; ++dx) flat = at(ours, x + dx, y + dy) == mine;
        if (!flat) continue;
        ++compared;
        if (mine != kWhite) ++inked;
        const std::size_t i = (std::size_t{y} * 200 + x) * 3;
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(theirs[i + c], mine[c], 3) << p.filename() << " at " << x << "," << y << " channel " << c;
      }
    }
    EXPECT_GT(compared, 30000u);
    EXPECT_GT(inked, 1000u);
  }
  fs::remove_all(dir);
}

TEST_F(StrokeTest, AlignmentDotsRefusedDashesGapPaintAndUnknownSwatches) {
  // Inside 4 pt on a rectangle: 4 pt of ink inside the edge, none outside.
  doc::Item inside = path_item(1, {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true);
  inside.stroke = stroke_of("Red", 4);
  inside.stroke.make_mut().align = doc::StrokeAlign::inside;
  // The same on an open path is centred.
  doc::Item open = path_item(2, {{20, 120}, {80, 120}}, false);
  open.stroke = inside.stroke;
  // Dots of weight 2 along y = 160: round dots every 4 pt.
  doc::Item dots = path_item(3, {{20.5, 160.5}, {80.5, 160.5}}, false);
  dots.stroke = stroke_of("Blue", 2);
  dots.stroke.make_mut().kind.kind = doc::StrokeType::Dotted{};
  // Dashes over a path far too long for them: drawn solid.
  doc::Item refused = path_item(4, {{110, 20}, {1'000'110, 20}}, false);
  refused.stroke = stroke_of("Blue", 2);
  refused.stroke.make_mut().kind.kind = doc::StrokeType::Dashed{{1, 1}};
  // Dashes with a gap paint: the gap shows when centred, not when inside.
  doc::Item centred_gap = path_item(5, {{110, 40}, {190, 40}, {190, 90}, {110, 90}}, true);
  centred_gap.stroke = stroke_of("Blue", 4);
  doc::Stroke& stroke = centred_gap.stroke.make_mut();
  stroke.kind.kind = doc::StrokeType::Dashed{{10, 10}};
  stroke.gap_swatch = "Green";
  doc::Item inside_gap = path_item(6, {{110, 110}, {190, 110}, {190, 140}, {110, 140}}, true);
  inside_gap.stroke = centred_gap.stroke;
  inside_gap.stroke.make_mut().align = doc::StrokeAlign::inside;
  // An unknown swatch draws nothing, arrowheads included.
  doc::Item unknown = path_item(7, {{110, 170}, {190, 170}}, false);
  unknown.stroke = stroke_of("Nowhere", 2);
  unknown.stroke.make_mut().end = doc::Arrowhead::triangle_wide;
  const Rendered r = draw({inside, open, dots, refused, centred_gap, inside_gap, unknown});

  struct Probe {
    double x, y;
    Pixel want;
    const char* what;
  };
  const Probe probes[] = {
      {21, 50, kRed, "inside, at the edge"},     {23.5, 50, kRed, "inside, 3.5 pt in"},
      {24.5, 50, kWhite, "inside, past 4 pt"},   {19, 50, kWhite, "inside, 1 pt outside"},
      {50, 118.5, kRed, "open, above the line"}, {50, 121.5, kRed, "open, below the line"},
      {50, 117, kWhite, "open, past half"},      {20.5, 160, kBlue, "dot at 0"},
      {24.5, 160, kBlue, "dot at 4"},            {60.5, 160, kBlue, "dot at 40"},
      {22.5, 160, kWhite, "between dots"},       {26.5, 160, kWhite, "between dots"},
      {115.5, 20, kBlue, "refused dashes, in a gap of the list"},
      {115, 40, kBlue, "centred dash"},          {125, 40, kGreen, "centred gap"},
      {115, 111.5, kBlue, "inside dash"},        {125, 111.5, kWhite, "inside gap: none"},
  };
  // Within a few levels: a dot's pixel is covered by a polygon close to its circle.
  for (const auto& p : probes) {
    const Pixel got = at(r, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], p.want[c], 3) << p.what << " channel " << c;
  }
  for (std::uint32_t y = 160; y < 181; ++y)
    for (std::uint32_t x = 100; x < 200; ++x) ASSERT_EQ(at(r, x, y), kWhite) << "unknown swatch at " << x << "," << y;
}

TEST_F(StrokeTest, ArrowheadsAndOutlineKindsArePaintedAsTheDocumentShapesThem) {
  doc::Item arrow = path_item(1, {{20, 50}, {150, 50}}, false);
  arrow.stroke = stroke_of("Red", 2);
  arrow.stroke.make_mut().end = doc::Arrowhead::triangle_wide;
  doc::Item bars = path_item(2, {{20, 120}, {150, 120}}, false);
  bars.stroke = stroke_of("Blue", 12);
  bars.stroke.make_mut().kind.kind = doc::StrokeType::ThickThick{};
  const Rendered r = draw({arrow, bars});

  const auto shaped = doc::arrow::apply(arrow.path.to_bezpath(), arrow.stroke, false);
  ASSERT_TRUE(shaped && !shaped->shapes.empty());
  const geom::Rect head = shaped->shapes.back().path.bounding_box().value();
  ASSERT_GT(head.height(), 6.0);
  // Well inside the head, off the line: ink; beyond the head: none.
  EXPECT_EQ(at(r, static_cast<std::uint32_t>(head.x0 + 1), static_cast<std::uint32_t>(50 - head.height() / 4)), kRed);
  EXPECT_EQ(at(r, static_cast<std::uint32_t>(head.x1 + 3), 50), kWhite);

  const auto outline = doc::StrokeType{doc::StrokeType::ThickThick{}}.outline(bars.path.to_bezpath(), 12, 0.05);
  ASSERT_TRUE(outline);
  // The banded kind shows its bands with paper between them, across the line at x = 80.
  int changes = 0;
  for (std::uint32_t y = 112; y < 128; ++y) changes += at(r, 80, y) != at(r, 80, y + 1);
  EXPECT_GE(changes, 4) << "two bands give four edges";
  EXPECT_EQ(at(r, 80, 120), kWhite) << "the gap between the bands";
}

}  // namespace
}  // namespace vt::render
