// What the docking surface asks of the model in one frame of a drag: the place of every panel,
// the dock path of each side, and eight trial drops (each a copy, the action, a validation, and
// the arrangement compared with the frame's); and a single trial on the typical layout (40
// panels) and on one at the limits (4,096 panels, 8,192 nodes, depth 64).

#include <benchmark/benchmark.h>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/apply.h"
#include "ui/docking/edits.h"
#include "ui/docking/places.h"

namespace vt::ui::docking {
namespace {

using namespace bench;

PanelId p(int n) { return "panel." + std::to_string(n); }

// Panel 20 dragged over the typical layout (see docking_layouts.h): tab groups, side splits, dock
// groups and columns, the canvas's edge, and its group beside a floating window's leaf.
std::vector<Action> drops() {
  return {
      Action::Move{p(20), p(14), Placement::Tab{}},
      Action::Move{p(20), p(14), Placement::Split{Zone::left}},
      Action::Move{p(20), p(10), Placement::Split{Zone::bottom}},
      Action::Move{p(20), p(0), Placement::Tab{}},
      Action::Move{p(20), p(3), Placement::Group{true, std::nullopt}},
      Action::Move{p(20), p(5), Placement::Column{true}},
      Action::Move{p(20), "canvas", Placement::Edge{Zone::right}},
      Action::MoveGroup{p(20), Target::At{p(31), Placement::Split{Zone::right}}},
  };
}

const PermissionFn& host() {
  static const PermissionFn f = [](std::string_view id) { return model_permissions(id); };
  return f;
}

// One frame: the reads, then each drop tried by `trial`, which tells whether it changes the
// arrangement.
template <class Trial>
void drag_frame(benchmark::State& state, Trial trial) {
  const Layout frame = typical();
  const auto actions = drops();
  for (const Action& a : actions)
    if (!trial_apply(frame, a, host())) fail("every drop of the frame should apply");
  for (auto _ : state) {
    auto places = frame.places();
    auto start = dock_path(frame, Side::start);
    auto end = dock_path(frame, Side::end);
    int changed = 0;
    for (const Action& a : actions) changed += trial(frame, a);
    benchmark::DoNotOptimize(places);
    benchmark::DoNotOptimize(start);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(changed);
  }
}

void BM_DragFrame(benchmark::State& state) {
  drag_frame(state, [](const Layout& frame, const Action& a) {
    auto tried = trial_apply(frame, a, host());
    return tried && !same_arrangement(frame, *tried);
  });
}
BENCHMARK(BM_DragFrame);

// The caller's own scratch copy, then the transactional apply on it (two copies in all).
void BM_DragFrameScratchCopies(benchmark::State& state) {
  drag_frame(state, [](const Layout& frame, const Action& a) {
    Layout scratch = frame;
    return scratch.apply_with_permissions(a, host()).has_value() && !same_arrangement(frame, scratch);
  });
}
BENCHMARK(BM_DragFrameScratchCopies);

void BM_TrialTypical(benchmark::State& state) {
  const Layout frame = typical();
  const Action a = Action::Move{p(20), p(14), Placement::Split{Zone::left}};
  for (auto _ : state) {
    auto tried = trial_apply(frame, a, host());
    benchmark::DoNotOptimize(tried);
  }
}
BENCHMARK(BM_TrialTypical);

// A one-panel leaf deep in the balanced part moved above the chain's first leaf (depth 2): the
// result keeps 8,192 nodes and depth 64, so it applies.
void BM_TrialLimits(benchmark::State& state) {
  const Layout frame = at_the_limits();
  const auto all = frame.panels();
  const Action a = Action::Move{PanelId(all[all.size() / 2]), PanelId(all[2]), Placement::Split{Zone::top}};
  if (!trial_apply(frame, a, host())) fail("the trial at the limits should apply");
  for (auto _ : state) {
    auto tried = trial_apply(frame, a, host());
    benchmark::DoNotOptimize(tried);
  }
}
BENCHMARK(BM_TrialLimits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::ui::docking
