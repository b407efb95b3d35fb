// The Tags panel over 5,000 tagged elements holding 1 MB of text between them and 20 tags, from
// the stand-ins: "xml.structure" alone (what each frame would cost if it were asked every frame),
// and a panel frame (ms, p50 and p99; the structure kept while the document stays).

#include <benchmark/benchmark.h>

#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/bench/panel_frames.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/tests/fake_interactive.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt {
namespace {

using Json = base::json::Value;

constexpr int k_elements = 5000;
constexpr std::size_t k_text_bytes = 1 << 20;
constexpr int k_tags = 20;

void tagged(app_ui::VellumtroveApp& app) {
  app.state.language = "";
  app.session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  auto& held = app_ui::kit::interactive::held();
  held = {};
  for (int t = 0; t < k_tags; ++t)
    held.tags.push_back(Json{{"name", "Tag " + std::to_string(t)}, {"color", Json::array({t * 12, 80, 200})}});
  Json elements = Json::array();
  const std::string text(k_text_bytes / k_elements, 'x');
  for (int i = 0; i < k_elements; ++i)
    elements.push_back(Json{{"id", i}, {"tag", "Tag " + std::to_string(i % k_tags)}, {"text", std::to_string(i) + text}});
  held.structure = Json{{"root", "Root"}, {"elements", std::move(elements)}};
}

void BM_XmlStructure(benchmark::State& state) {
  app_ui::VellumtroveApp app(app_ui::kit::interactive::registry(), engine::program_seams(), app_ui::Services{});
  tagged(app);
  for (auto _ : state) benchmark::DoNotOptimize(app.session.execute("xml.structure", Json::object()));
}
BENCHMARK(BM_XmlStructure)->Unit(benchmark::kMillisecond);

void BM_TagsPanelFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(app_ui::kit::interactive::registry(), engine::program_seams(), app_ui::Services{});
  tagged(app);
  bench::panel_frames(state, app, app_ui::panels::interactive::tags);
  state.counters["elements"] = double(k_elements);
}
BENCHMARK(BM_TagsPanelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
