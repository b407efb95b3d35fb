// "window.panel.dock" (panel 20 to a new end dock) on the typical layout (40 panels): the command
// through `to_actions` and `Workspace::apply`, beside a bare `apply_with_permissions` of the same
// action, so that the workspace's share (validation, close locations, memories) shows as a ratio.

#include <benchmark/benchmark.h>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/command.h"
#include "ui/docking/workspace.h"

namespace vt::ui::docking {
namespace {

using namespace bench;

const PermissionFn& host() {
  static const PermissionFn f = [](std::string_view id) { return model_permissions(id); };
  return f;
}

const command::DockCommand& dock_command() {
  static const command::DockCommand c{command::DockCommand::Dock{"panel.20", {}, {}, {}, false, false, Side::end}};
  return c;
}

void BM_DockCommandThroughWorkspace(benchmark::State& state) {
  const Layout layout = typical();
  const FloatSpace space{{}, {}, {}, 0, 0, 1920, 1080, false};
  for (auto _ : state) {
    Workspace w{layout, {}, k_workspace_version, false};
    const auto actions = dock_command().to_actions(w.layout, false, space);
    if (!actions || actions->empty()) fail("the dock command gives no action");
    for (const Action& a : *actions)
      if (!w.apply(a, host())) fail("the dock command's action is refused");
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_DockCommandThroughWorkspace);

void BM_DockActionBare(benchmark::State& state) {
  const Layout layout = typical();
  const FloatSpace space{{}, {}, {}, 0, 0, 1920, 1080, false};
  const auto actions = dock_command().to_actions(layout, false, space);
  if (!actions || actions->size() != 1) fail("the dock command gives no action");
  for (auto _ : state) {
    Layout l = layout;
    if (!l.apply_with_permissions(actions->front(), host())) fail("the dock action is refused");
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_DockActionBare);

}  // namespace
}  // namespace vt::ui::docking
