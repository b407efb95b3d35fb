#pragma once
// The one-line form the families' tables declare their commands in.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd {

inline CommandSpec row(std::optional<std::string_view> shortcut, std::string_view id, std::string_view label,
                       std::vector<std::string_view> menu, std::string_view params, Availability available,
                       CommandFn run, bool acts, bool edits) {
  return CommandSpec{.shortcut = shortcut, .id = id, .label = label, .menu = std::move(menu), .params = params,
                     .available = available, .run = run, .acts = acts, .edits = edits};
}

/// The row with its answer's writer (`CommandSpec::write`).
inline CommandSpec writing(CommandSpec spec, CommandWriter write) {
  spec.write = write;
  return spec;
}

}  // namespace vt::engine::cmd
