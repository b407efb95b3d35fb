// The Properties panel's selection summary over 1,000 and 10,000 selected items, computed afresh
// and answered from its memo, and a whole panel frame in a headless toolkit for one selected text
// frame. Goals: the summary under 5 ms at 10,000 items and linear; a panel frame under 1 ms.

#include <benchmark/benchmark.h>

#include "app-ui/app/app.h"
#include "app-ui/panels/properties/host.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;

/// A page of `n` stroked rectangles, all selected.
void fill(engine::Session& session, std::size_t n) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  std::vector<doc::ItemId> ids;
  ids.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 20.0 + double(k % 100) * 5.0, y = 20.0 + double(k / 100) * 0.07;
    const geom::Point pts[4] = {{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}};
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::PathData::single(geom::SubPath::polyline(pts, true)));
    item.stroke.make_mut().weight = 0.5;
    ids.push_back(*d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
  }
  session.add_document(engine::DocState{std::move(d)});
  session.active()->selection = doc::Selection::of_items(std::move(ids));
}

void BM_SelInfoFresh(benchmark::State& state) {
  engine::Session session;
  fill(session, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::panels::compute_sel_info(session));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelInfoFresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_SelInfoMemoHit(benchmark::State& state) {
  engine::Session session;
  fill(session, static_cast<std::size_t>(state.range(0)));
  (void)app_ui::panels::sel_info(session);
  for (auto _ : state) benchmark::DoNotOptimize(app_ui::panels::sel_info(session));
}
BENCHMARK(BM_SelInfoMemoHit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PanelFrameTextFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  (void)app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 300}}, {"content", "text"}, {"text", "Some text"}});
  const engine::DocState* s = app.session.active();
  const doc::ItemId frame = s->selection.text && s->selection.text->frame ? *s->selection.text->frame
                                                                           : s->selection.items.front();
  app.session.active()->selection = doc::Selection::of_items({frame});
  ui::testing::Harness h;
  const auto one = [&] {
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 600}}};
      app_ui::panels::properties::show(app, area);
    });
  };
  one();
  for (auto _ : state) one();
}
BENCHMARK(BM_PanelFrameTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt
