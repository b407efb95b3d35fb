// Painted paths: pages of gradient-filled, dashed and arrow-headed paths exported, beside cairo's
// PDF surface drawing the same paths, dashes, arrowhead shapes and linear gradients. Counters: the
// output's bytes and its indirect objects (they must not grow with repeated identical paints).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "color/swatch.h"
#include "compose/entry.h"
#include "doc/arrow.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "pdf/bench/cairo_sink.h"
#include "pdf/export/exporter.h"
#include "render/tests/cairo_path.h"

namespace {

using namespace vt;

// Builds a document of many small painted paths and times two ways of turning it into a PDF.
// painted_pages makes the input for both benchmarks, so the exporter and cairo receive the same
// paths for a given page count. The export side starts each iteration with an empty cache, while
// the cairo side first flattens the document into plain geometry and then times only the drawing
// calls. Both report the size of their last output, taken once the timed loop has ended.
constexpr int kPaths = 2000;

// The curve's control points lie on opposite sides of its baseline, giving an S 12 units wide,
// then a 10-unit line follows. The path is left open, so it has an end for the arrowhead to sit
// on.
geom::PathData wave(double x, double y) {
  geom::BezPath p;
  p.move_to({x, y});
  p.curve_to({x + 4, y - 6}, {x + 8, y + 6}, {x + 12, y});
  p.line_to({x + 12, y + 10});
  return geom::PathData::from_bezpath(p);
}

doc::Document painted_pages(std::int64_t pages) {
  doc::NewDocument nd;
  nd.pages = std::uint64_t(pages);
  nd.facing_pages = false;
  auto d = doc::make_document(nd);
  // The swatch goes in under the name that each item's fill uses to refer to it, so the two
  // strings must stay equal.
  d.swatches.make_mut().push_back(
      {"Fade", color::SwatchGradient{color::Gradient{color::GradientKind::linear,
                                                     {color::GradientStop::make(0, color::Color::cmyk(0, 0.2f, 1, 0)),
                                                      color::GradientStop::make(1, color::Color::cmyk(0.6f, 0, 0, 0.5f))}}},
       false, true, false});
  // Declared outside the spread loop, so ids keep rising from spread to spread and no two of these
  // items share one.
  std::uint64_t id = 1'000'000;
  for (auto& spread : d.spreads.make_mut()) {
    auto& s = spread.make_mut();
    for (int i = 0; i < kPaths; ++i) {
      // Forty columns by fifty rows: the integer division picks the row. For i = 1999 the column
      // is 39 and the row 49, so x = 575.5 and y = 755. The 14.5 pitch leaves 2.5 units between
      // neighbouring 12-unit paths.
      const double x = 10 + (i % 40) * 14.5, y = 20 + (i / 40) * 15;
      auto it = doc::Item::make(doc::ItemId{id++}, d.layers.front().id, doc::Shape::path, wave(x, y));
      it.fill = doc::Fill::of_swatch("Fade");
      doc::Stroke& stroke = it.stroke.make_mut();
      stroke.weight = 0.5;
      stroke.kind.kind = doc::StrokeType::Dashed{{2, 1}};
      stroke.end = doc::Arrowhead::triangle;
      s.items.emplace_back(std::move(it));
    }
  }
  return d;
}

// Counts the text " 0 obj" in the raw bytes rather than parsing, so "12 0 obj" counts once and
// "endobj" does not. Objects packed in compressed object streams would not show up.
std::size_t objects_in(const std::vector<std::uint8_t>& pdf) {
  const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  std::size_t n = 0;
  for (auto at = text.find(" 0 obj"); at != std::string_view::npos; at = text.find(" 0 obj", at + 1)) ++n;
  return n;
}

void BM_ExportPaintedPaths(benchmark::State& state) {
  const auto d = painted_pages(state.range(0));
  std::vector<std::uint8_t> last;
  for (auto _ : state) {
    // A new cache for each iteration keeps one export from reusing what an earlier one composed;
    // its construction is part of the measured time.
    compose::cache::Cache cache(compose::cache_seams());
    auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError("export failed");
      return;
    }
    // Keeps the output alive past the loop, so that counting its objects stays outside the timing.
    last = std::move(*pdf);
    benchmark::DoNotOptimize(last.data());
  }
  state.counters["pdf_bytes"] = double(last.size());
  state.counters["objects"] = double(objects_in(last));
}
BENCHMARK(BM_ExportPaintedPaths)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void add_path(cairo_t* cr, const geom::BezPath& path) {
  (void)render::test::append_cairo_path(cr, path);
}

// The peer draws what the export draws, with the geometry (curves, shortened paths, arrowhead
// shapes) computed beforehand: only the drawing is timed.
void BM_CairoPaintedPaths(benchmark::State& state) {
  const auto d = painted_pages(state.range(0));
  struct Drawn {
    geom::BezPath fill, stroke;
    std::vector<geom::BezPath> heads;
    geom::Rect box;
  };
  std::vector<std::vector<Drawn>> pages;
  for (const auto& spread : *d.spreads) {
    auto& page = pages.emplace_back();
    for (const auto& shared : spread->items) {
      const auto& it = *shared;
      Drawn dr;
      dr.fill = it.path.to_bezpath();
      dr.box = dr.fill.bounding_box().value_or(geom::Rect{});
      auto arrows = doc::arrow::apply(dr.fill, it.stroke, false);
      // Without arrowheads the stroke follows the whole fill path.
      dr.stroke = arrows ? arrows->path : dr.fill;
      if (arrows) {
        for (const auto& s : arrows->shapes) dr.heads.push_back(s.path);
      }
      page.push_back(std::move(dr));
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    pdf::bench::CairoPdf out;
    cairo_t* cr = out.cr();
    const double dash[] = {2, 1};
    for (const auto& page : pages) {
      for (const auto& dr : page) {
        // Each path needs its own pattern because the axis runs across that path's box, from left
        // edge to right.
        auto* gradient = cairo_pattern_create_linear(dr.box.x0, 0, dr.box.x1, 0);
        // The swatch's CMYK stops written as RGB by (1 - ink)(1 - black): 0, 0.2, 1, 0 gives 1,
        // 0.8, 0, and 0.6, 0, 0, 0.5 gives 0.2, 0.5, 0.5.
        cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0.8, 0);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.2, 0.5, 0.5);
        cairo_set_source(cr, gradient);
        cairo_new_path(cr);
        add_path(cr, dr.fill);
        cairo_fill(cr);
        // The context holds its own reference to its source, so this only drops the creator's;
        // without it every path would leak a pattern.
        cairo_pattern_destroy(gradient);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 0.5);
        cairo_set_dash(cr, dash, 2, 0);
        add_path(cr, dr.stroke);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        // The heads are filled with the black source set for the stroke.
        for (const auto& head : dr.heads) {
          add_path(cr, head);
          cairo_fill(cr);
        }
      }
      cairo_show_page(cr);
    }
    // Cairo completes the file when the surface is finished, so the size is read after this.
    out.finish();
    bytes = out.bytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_CairoPaintedPaths)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
