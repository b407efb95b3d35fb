// The Hyperlinks panel over 5,000 hyperlinks from the engine's "hyperlink.list": the query alone,
// and a panel frame (ms, p50 and p99; the list kept while the document stays) with the rows drawn
// counted (only those in view).

#include <benchmark/benchmark.h>

#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/bench/panel_frames.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/tests/fake_interactive.h"
#include "doc/document.h"
#include "doc/hyperlink.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt {
namespace {

using Json = base::json::Value;

constexpr int k_links = 5000;

/// A document with `k_links` hyperlinks (their sources are not looked at).
void linked(app_ui::VellumtroveApp& app) {
  app.state.language = "";
  doc::Document d = doc::make_document(doc::NewDocument{});
  for (int i = 0; i < k_links; ++i)
    d.hyperlinks.push_back({d.alloc(), "Link " + std::to_string(i), {doc::HyperlinkSource::Item{doc::ItemId{1}}},
                            {doc::HyperlinkDest::Url{"https://example.org/" + std::to_string(i)}}});
  app.session.add_document(engine::DocState{std::move(d)});
  app_ui::kit::interactive::held() = {};
}

// The engine's answer alone, what each frame would cost if the list were asked every frame.
void BM_HyperlinkList(benchmark::State& state) {
  app_ui::VellumtroveApp app(app_ui::kit::interactive::registry(), engine::program_seams(), app_ui::Services{});
  linked(app);
  for (auto _ : state) benchmark::DoNotOptimize(app.session.execute("hyperlink.list", Json::object()));
}
BENCHMARK(BM_HyperlinkList)->Unit(benchmark::kMillisecond);

void BM_HyperlinksPanelFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(app_ui::kit::interactive::registry(), engine::program_seams(), app_ui::Services{});
  linked(app);
  bench::panel_frames(state, app, app_ui::panels::interactive::hyperlinks);
  state.counters["links"] = double(app.session.execute("hyperlink.list", Json::object())->size());
}
BENCHMARK(BM_HyperlinksPanelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
