#pragma once
// LittleCMS's `transicc` as an oracle: the numbers it prints for each input line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"

namespace vt::render {

// The numbers `transicc` prints for each input line; a failure when it cannot be run.
inline std::vector<std::vector<double>> transicc(const std::string& args, const std::vector<std::vector<double>>& input) {
  // Test processes run side by side: each call its own input file.
  static int calls = 0;
  const std::filesystem::path in =
      std::filesystem::path(::testing::TempDir()) / ("transicc-in-" + std::to_string(::getpid()) + "-" + std::to_string(++calls) + ".txt");
  {
    std::ofstream f(in);
    for (const auto& row : input) {
      for (double v : row) f << v << ' ';
      f << '\n';
    }
  }
  const auto run = test_tools::run_command("transicc -n " + args + " < " + test_tools::shell_quote(in.string()) +
                                           " 2>/dev/null");
  EXPECT_EQ(run.status, 0) << "transicc " << args << ": install scripts/deps.d/render.list";
  std::vector<std::vector<double>> out;
  for (const auto& line : test_tools::lines_of(run.out)) {
    std::istringstream s(line);
    std::vector<double> row;
    for (double v; s >> v;) row.push_back(v);
    if (!row.empty()) out.push_back(std::move(row));
  }
  EXPECT_EQ(out.size(), input.size()) << "transicc " << args;
  std::filesystem::remove(in);
  return out;
}

}  // namespace vt::render
