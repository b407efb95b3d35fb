// "text.placeCaret" at pointer rate in the threaded book of the composer's benchmarks
// (compose/bench/book.h), beside one `compose::hit` on the cached composition: the command's cost
// over the hit it makes. The caret goes into the frame on the middle page of a 29-page and a
// 289-page book (page 14 and page 144, counted from 0); the point moves over the frame's lines from
// call to call, so no two calls in a row press at the same offset. The composition is cached
// before timing, as it is while the pointer moves.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/entry.h"
#include "doc/item.h"
#include "engine/cmd/text/caret.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;
using compose::bench::k_book_story;

doc::Document book(std::size_t pages) {
  return compose::bench::book({.pages = pages, .bytes = (std::size_t(1) << 20) * pages / 300,
                               .paragraphs = 3000 * pages / 300});
}

/// Points along the frame's lines in frame coordinates, which the book's frames share with their
/// spread but for the page's x.
struct Stage {
  Session session{command_registry(), program_seams()};
  doc::ItemId frame;
  std::vector<geom::Point> points;
  std::size_t frame_index = 0;
  explicit Stage(std::size_t pages) {
    session.add_document(DocState(book(pages)));
    frame = compose::bench::book_frame_id(pages / 2);
    const auto c = cmd::text::composer_cache(session)->get(*session.active()->doc, k_book_story,
                                                          compose::cache::ShownOn::none());
    for (std::size_t k = 0; k < c->frames.size(); ++k)
      if (c->frames[k].frame == frame) frame_index = k;
    const doc::Document& d = *session.active()->doc;
    const geom::Affine m = d.parent_xf(*d.find(frame)) * d.text_xf(*d.item(frame));
    for (const compose::Line& line : c->frames[frame_index].lines)
      for (double x : {20.0, 90.0, 170.0}) points.push_back(m.apply({line.glyphs.empty() ? x : line.glyphs[0].x + x, line.baseline - 3}));
  }
};

void BM_PlaceCaret(benchmark::State& state) {
  Stage stage(static_cast<std::size_t>(state.range(0)));
  if (stage.points.empty()) {
    state.SkipWithError("the middle frame holds no lines");
    return;
  }
  std::size_t k = 0;
  Value params = Value::object();
  params["frame"] = stage.frame.value;
  for (auto _ : state) {
    const geom::Point p = stage.points[k++ % stage.points.size()];
    params["point"] = Value::array();
    params["point"].push_back(p.x);
    params["point"].push_back(p.y);
    if (!stage.session.execute("text.placeCaret", params)) state.SkipWithError("no caret");
  }
  state.counters["lines"] = double(stage.points.size() / 3);
}

void BM_ComposerHit(benchmark::State& state) {
  Stage stage(static_cast<std::size_t>(state.range(0)));
  const auto c = cmd::text::composer_cache(stage.session)
                     ->get(*stage.session.active()->doc, k_book_story, compose::cache::ShownOn::none());
  const doc::Document& d = *stage.session.active()->doc;
  const geom::Affine inverse = (d.parent_xf(*d.find(stage.frame)) * d.text_xf(*d.item(stage.frame))).inverse();
  std::size_t k = 0;
  for (auto _ : state) {
    const geom::Point p = inverse.apply(stage.points[k++ % stage.points.size()]);
    benchmark::DoNotOptimize(compose::hit(*c, stage.frame_index, p.x, p.y));
  }
}

BENCHMARK(BM_PlaceCaret)->Arg(29)->Arg(289)->ArgName("pages")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposerHit)->Arg(29)->Arg(289)->ArgName("pages")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
