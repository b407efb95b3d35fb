// The presentation export of slides of plain shapes (rectangles, ellipses and dashed outlines, no
// text): 100 slides of 50 shapes, and the halves and doubles around it, show whether the work
// stays linear in the shapes written. LibreOffice's conversion of the 100-slide package to PDF
// runs beside it for scale, when installed, once per iteration through the shell. Pictures: 100
// slides each showing one 2,000 × 1,500 JPEG and one SVG, the same two assets throughout, whose
// cost should be one SVG render and one PNG encode in all (counted beside the time). Text: a
// 300-page book of one story threaded through a frame a page, composed once (timed apart), and
// its first 50, 100 and 200 pages exported with their composed lines kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compose/cache.h"
#include "compose/entry.h"
#include "pptx/export.h"
#include "pptx/exporter.h"
#include "doc/threading.h"
#include "pptx/tests/deck.h"

namespace {

namespace fs = std::filesystem;
using namespace vt;

// Each page gets 50 shapes in a grid of ten columns and five rows. By k % 3 they are 17 plain
// rectangles, 17 ovals and 16 rectangles, the last two kinds dashed, half transparent and rotated,
// so both simple and styled shapes are written.
doc::Document slides(std::size_t count) {
  doc::Document d = pptx::deck::pages(count);
  for (std::size_t s = 0; s < count; ++s)
    for (int k = 0; k < 50; ++k) {
      // k / 10 is integer division and gives the row: k = 37 is column 7, row 3, so x = 405 and y
      // = 440.
      const double x = 20 + (k % 10) * 55, y = 20 + (k / 10) * 140;
      if (k % 3 == 0) {
        pptx::deck::rect(d, s, {x, y, x + 40, y + 100});
      } else {
        pptx::deck::put(d, s, k % 3 == 1 ? doc::Shape::oval : doc::Shape::rectangle,
                        k % 3 == 1 ? geom::shapes::ellipse({x, y, x + 40, y + 100}) : geom::shapes::rectangle({x, y, x + 40, y + 100}),
                        "Blue", [&](doc::Item& i) {
                          i.stroke.make_mut() = doc::Stroke{};
                          i.stroke.make_mut().kind.kind = doc::StrokeType::Dashed{{4, 2}};
                          i.opacity = 0.5f;
                          // The pivot is the centre of the 40 by 100 box, so the shape turns in
                          // place and keeps its grid position.
                          i.xf = geom::Affine::rotate_about(0.3, {x + 20, y + 50});
                        });
      }
    }
  return d;
}

// The document and the cache are made before the loop, so building the shapes is not timed, and
// the cache is shared by all iterations.
void BM_PptxExport(benchmark::State& state) {
  const doc::Document d = slides(static_cast<std::size_t>(state.range(0)));
  compose::cache::Cache cache(compose::cache_seams());
  for (auto _ : state) {
    auto out = pptx::export_pptx(d, cache, {});
    benchmark::DoNotOptimize(out);
  }
  // Counts shapes, not slides, so the rates for 50, 100 and 200 slides compare directly; equal
  // rates mean linear work.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * 50));
}
BENCHMARK(BM_PptxExport)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A file that can't be opened gives an empty result, not an error.
doc::Bytes read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return doc::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

doc::AssetId asset(doc::Document& d, std::string name, doc::Bytes bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  return d.add_asset(std::move(a));
}

void BM_PptxPictures(benchmark::State& state) {
  // The process id in the name keeps two runs at the same time out of each other's files.
  const fs::path work = fs::temp_directory_path() / ("vt-pptx-pictures-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path jpeg = work / "photo.jpg";
  if (std::system(("convert -size 2000x1500 gradient:red-blue '" + jpeg.string() + "' > /dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("ImageMagick's convert could not write the JPEG");
    return;
  }
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><circle cx="200" cy="150" r="120" fill="#c30"/></svg>)";
  doc::Document d = pptx::deck::pages(100);
  const doc::AssetId photo = asset(d, "photo.jpg", read_all(jpeg)), drawing = asset(d, "drawing.svg", doc::Bytes(svg.begin(), svg.end()));
  // The document holds both pictures as bytes by now, so the files are no longer needed.
  fs::remove_all(work);
  for (std::size_t s = 0; s < 100; ++s)
    for (const auto& [id, frame, size] : {std::tuple{photo, geom::Rect{20, 20, 320, 245}, std::array<double, 2>{2000, 1500}},
                                          std::tuple{drawing, geom::Rect{20, 300, 320, 525}, std::array<double, 2>{300, 225}}})
      pptx::deck::put(d, s, doc::Shape::rectangle, geom::shapes::rectangle(frame), "[None]", [&](doc::Item& i) {
        doc::Graphic g;
        g.asset = id;
        g.size = size;
        // The scale comes from the width alone, which suits both pictures because frame and
        // picture are 4:3: the photo gets 300 / 2000 = 0.15, and 1500 × 0.15 is the frame's height
        // of 225. The drawing gets a scale of 1.
        g.xf = geom::Affine::translate({frame.x0, frame.y0}) * geom::Affine::scale(frame.width() / size[0]);
        i.content.kind = g;
      });
  compose::cache::Cache cache(compose::cache_seams());
  for (auto _ : state) {
    auto out = pptx::export_pptx(d, cache, {});
    benchmark::DoNotOptimize(out);
  }
  // export_pptx keeps its Exporter to itself, so the counters come from a second one that makes
  // the same 100 slides outside the timed loop. They are read after the last slide, when the
  // totals are complete.
  pptx::PptxOptions options;
  pptx::Exporter counted(d, cache, options);
  for (std::size_t s = 0; s < 100; ++s) benchmark::DoNotOptimize(counted.slide(s));
  state.counters["svg renders"] = static_cast<double>(counted.picture_counts().renders);
  state.counters["decodes"] = static_cast<double>(counted.picture_counts().decodes);
  state.counters["png encodes"] = static_cast<double>(counted.picture_counts().encodes);
  state.counters["media files"] = static_cast<double>(counted.media().size());
}
BENCHMARK(BM_PptxPictures)->Unit(benchmark::kMillisecond);

void BM_LibreOfficePdfOfTheSamePackage(benchmark::State& state) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const fs::path work = fs::temp_directory_path() / ("vt-pptx-bench-" + std::to_string(::getpid()));
  // Gives soffice a home directory of its own, so that the user's LibreOffice profile is neither
  // read nor changed. The call makes the parent directory as well.
  fs::create_directories(work / "home");
  compose::cache::Cache cache(compose::cache_seams());
  // The package is built and written before the loop; the time covers the shell, the start of
  // soffice and the conversion.
  const auto out = pptx::export_pptx(slides(100), cache, {});
  std::ofstream(work / "deck.pptx", std::ios::binary)
      .write(reinterpret_cast<const char*>(out->bytes.data()), static_cast<std::streamsize>(out->bytes.size()));
  const std::string cmd = "HOME='" + (work / "home").string() + "' soffice --headless --convert-to pdf --outdir '" +
                          work.string() + "' '" + (work / "deck.pptx").string() + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  fs::remove_all(work);
}
/// A book of `pages` pages, one story threaded through a frame on each, about 1,000 words a page, enough to fill every frame.
doc::Document book(std::size_t pages) {
  static const char* list[] = {"composition", "of", "the", "page", "keeps", "every", "line", "where", "it", "was", "set"};
  doc::Document d = pptx::deck::pages(pages);
  std::string text;
  for (std::size_t w = 0; w < pages * 1000; ++w) {
    // 7 and 11 share no factor, so each block of eleven words uses the whole list once, and w / 11
    // shifts the start by one from block to block: word 0 is "composition", word 1 "where", word
    // 11 "of". Neighbouring blocks therefore differ.
    text += list[(w * 7 + w / 11) % 11];
    // Every 90th word ends a paragraph.
    text += w % 90 == 89 ? "\n" : " ";
  }
  doc::ParaFormat format;
  format.style = d.styles->default_paragraph;
  format.chars.set<doc::CharAttr::font_family>(std::string("DejaVu Sans")).set<doc::CharAttr::size>(10.0);
  // The first frame receives the whole text. The others are added empty and threaded one after
  // another, so composition has to carry the story through the chain.
  auto prev = d.add_text_frame(doc::SpreadRef::doc_spread(0), {54, 54}, {558, 738}, d.default_layer(), text, format)->first;
  for (std::size_t p = 1; p < pages; ++p) {
    const auto next = d.add_text_frame(doc::SpreadRef::doc_spread(p), {54, 54}, {558, 738}, d.default_layer(), "", format);
    (void)doc::thread(d, prev, next->first);
    prev = next->first;
  }
  return d;
}

// Built on the first call and then shared, so the text benchmarks work on the same book. Both call
// this before their timed loop, which keeps the building out of the figures.
const doc::Document& the_book() {
  static const doc::Document d = book(300);
  return d;
}

void BM_PptxBookComposition(benchmark::State& state) {
  const doc::Document& d = the_book();
  const doc::StoryId story = (*d.spreads)[0]->items.front()->text_frame()->story;
  std::uint64_t lines = 0, filled = 0;
  for (auto _ : state) {
    // A new cache on each pass makes the story compose again; with one kept outside the loop,
    // later passes could be answered from it.
    compose::cache::Cache cache(compose::cache_seams());
    const compose::SharedComposition c = cache.get(d, story, compose::cache::ShownOn::none());
    lines = c->line_count();
    // Shows whether the text really reached the frames: a count below the number of pages means
    // some stayed empty.
    filled = static_cast<std::uint64_t>(std::ranges::count_if(c->frames, [](const compose::FrameText& f) { return !f.lines.empty(); }));
    benchmark::DoNotOptimize(c);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["frames with text"] = static_cast<double>(filled);
}
BENCHMARK(BM_PptxBookComposition)->Unit(benchmark::kMillisecond);

void BM_PptxBookText(benchmark::State& state) {
  const doc::Document& d = the_book();
  // Composes the whole story before timing starts, so the loop measures the export and not the
  // composition.
  compose::cache::Cache cache(compose::cache_seams());
  (void)cache.get(d, (*d.spreads)[0]->items.front()->text_frame()->story, compose::cache::ShownOn::none());
  pptx::PptxOptions options;
  options.embed_fonts = false;
  // Engages the optional with an empty list for the loop to fill with indices from 0. Left
  // disengaged it would mean all 300 pages; left empty, the export would return an error.
  options.pages.emplace();
  for (std::uint32_t p = 0; p < static_cast<std::uint32_t>(state.range(0)); ++p) options.pages->push_back(p);
  for (auto _ : state) {
    auto out = pptx::export_pptx(d, cache, options);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_PptxBookText)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LibreOfficePdfOfTheSamePackage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
