#pragma once
// Runs a command-line reference tool and reads its standard output.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/fault.h"

namespace vt::compose::testing {

/// The text in single quotes for the shell.
inline std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

/// The command's standard output; a fault when it cannot be run or fails.
inline std::string run_tool(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  VT_CHECK(p != nullptr, "cannot run a reference tool");
  std::string out;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  VT_CHECK(rc == 0, "reference tool failed: install the packages in scripts/deps.d/compose.list");
  return out;
}

}  // namespace vt::compose::testing
