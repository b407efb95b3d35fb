#pragma once
// Registries for confirm tests: recording stand-ins for a few commands, ahead of the program's own.

#include <utility>
#include <vector>

#include "app-ui/tests/commands_kit.h"

namespace vt::app_ui::commands_kit {

/// A stand-in for `ID` that records its parameters and answers an empty object.
#define VT_KIT_RECORDER(ID)                                                                           \
  engine::CommandSpec {                                                                              \
    .id = ID, .label = ID, .params = "{}",                                                           \
    .run = [](engine::Session&, const base::json::Value& p) {                                        \
      return commands_kit::recorder(ID, p, base::json::Value::object());                             \
    },                                                                                               \
    .acts = true                                                                                     \
  }

/// `first`, then the program's own commands (a command of `first` is found ahead of its namesake).
inline engine::Registry ahead_of_program(std::vector<engine::CommandSpec> first) {
  for (const engine::CommandSpec& c : engine::command_registry().specs()) first.push_back(c);
  return engine::Registry(std::move(first));
}

}  // namespace vt::app_ui::commands_kit
