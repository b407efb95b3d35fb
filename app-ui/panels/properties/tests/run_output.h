#pragma once
// The standard output of a shell command, for the tests that compare with a system tool.

#include <cstdio>
#include <string>

namespace vt::app_ui::panels::properties::testing {

inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace vt::app_ui::panels::properties::testing
