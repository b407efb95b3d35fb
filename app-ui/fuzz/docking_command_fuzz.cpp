// Docking commands as the control channel hands them over: a JSON array of up to 16 steps
// [command id, parameters], run in order through `shared_command` on one headless object. After
// each step: a refused docking command left ui.json byte for byte as it was; an accepted one left
// a stored layout that the panels can use, a hidden-panel map of exact registry ids, and a state
// ui.json can hold.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"

#include "app-ui/app/app.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/kit/state/read.h"
#include "base/fault.h"
#include "ui/docking/json.h"

namespace {

constexpr std::size_t k_max_steps = 16;

// The workspace commands belong to the interface's own handlers, which may change the state as
// they fail (opening their dialog, say).
bool handed_on(std::string_view id) {
  return id == "window.workspace" || id == "window.workspace.new" || id == "window.workspace.delete" ||
         id == "window.workspace.reset" || id == "ui.dock.reset";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-docking-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data())) {
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vt::base::json;
  namespace pd = vt::app_ui::panel_docking;
  auto steps = json::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                           {.max_depth = vt::ui::docking::k_max_layout_nesting});
  if (!steps || !steps->is_array() || steps->size() > k_max_steps) return 0;

  static const vt::engine::Registry& registry = vt::engine::core_registry();
  vt::app_ui::VellumtroveApp app(registry, vt::engine::default_seams(), vt::app_ui::Services{});
  app.state.language = "";
  for (const json::Value& step : *steps) {
    if (!step.is_array() || step.size() != 2 || !step[0].is_string()) continue;
    const std::string id = step[0].get<std::string>();
    const auto before = vt::app_ui::state::ui_json_text(app.state);
    VT_CHECK(before.has_value(), "the state before a docking command can be written");
    const auto r = pd::shared_command(app, id, step[1]);
    const auto after = vt::app_ui::state::ui_json_text(app.state);
    VT_CHECK(after.has_value(), "the state after a docking command can be written");
    if (!r) {
      VT_CHECK(handed_on(id) || *after == *before, "a refused docking command leaves ui.json as it was");
      continue;
    }
    VT_CHECK(pd::stored_layout_valid(app.state), "a committed layout is one the panels can use");
    for (const std::string& key : app.state.docking_hidden.keys())
      VT_CHECK(pd::find(key) != nullptr, "the hidden-panel map holds exact registry ids");
  }
  return 0;
}
