#pragma once
// Runs a command-line reference tool and reads its standard output.

#include <string>
#include <utility>

#include "base/fault.h"
#include "base/tests/tool_run.h"

namespace vt::compose::testing {

using test_tools::shell_quote;

/// The command's standard output; a fault when it cannot be run or fails.
inline std::string run_tool(const std::string& command) {
  auto run = test_tools::run_command(command);
  VT_CHECK(run.status == 0, "reference tool failed: install the packages in scripts/deps.d/compose.list");
  return std::move(run.out);
}

}  // namespace vt::compose::testing
