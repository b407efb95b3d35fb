// The Track Changes panel over 5,000 tracked deletions in one story: "changes.list" alone (µs per
// call), and a panel frame (ms, p50 and p99) with the rows drawn counted (only those in view).

#include <benchmark/benchmark.h>

#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/bench/panel_frames.h"
#include "app-ui/panels/interactive/track_changes.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt {
namespace {

using Json = base::json::Value;

constexpr int k_changes = 5000;

/// A document whose one story holds `k_changes` tracked deletions, each kept apart from the next
/// by a character left in place.
void tracked(app_ui::VellumtroveApp& app) {
  app.session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  (void)app.session.execute("frame.create", Json{{"spread", 0}, {"rect", Json::array({36.0, 36.0, 536.0, 736.0})},
                                                 {"content", "text"}});
  (void)app.session.execute("text.insert", Json{{"text", std::string(2 * k_changes, 'a')}});
  (void)app.session.execute("changes.track", Json{{"on", true}});
  const Json story = (*app.session.execute("type.selectionAttrs", Json::object()))["story"];
  for (int i = 0; i < k_changes; ++i) {
    (void)app.session.execute("text.select", Json{{"story", story}, {"anchor", 2 * i}, {"focus", 2 * i + 1}});
    (void)app.session.execute("text.delete", Json::object());
  }
}

void BM_ChangesList(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  tracked(app);
  std::size_t n = 0;
  for (auto _ : state) {
    const engine::CmdResult got = app.session.execute("changes.list", Json::object());
    n = got ? got->size() : 0;
    benchmark::DoNotOptimize(n);
  }
  state.counters["changes"] = double(n);
}
BENCHMARK(BM_ChangesList)->Unit(benchmark::kMicrosecond);

void BM_TrackChangesPanelFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  tracked(app);
  bench::panel_frames(state, app, app_ui::panels::interactive::track_changes);
  state.counters["changes"] = double(app.session.execute("changes.list", Json::object())->size());
}
BENCHMARK(BM_TrackChangesPanelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
