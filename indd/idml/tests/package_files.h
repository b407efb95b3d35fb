#pragma once
// Written packages on disk for the tools that read files: saved under the test's temporary folder
// by process, and the package checker's report on one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/tests/tool_run.h"
#include "indd/document.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::files {

/// The package of `d`, failing the test when the write fails.
inline std::vector<std::uint8_t> written(const model::document::Document& d, std::string_view name) {
  std::vector<std::uint8_t> out;
  auto w = write(d, std::string(name), out);
  EXPECT_TRUE(w) << (w ? "" : w.error());
  return out;
}

inline std::filesystem::path save(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  const std::filesystem::path at =
      std::filesystem::path(testing::TempDir()) / (std::to_string(::getpid()) + "-" + std::string(name));
  std::ofstream(at, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return at;
}

/// The checker's JSON report; a clean package's holds "\"problems\": []".
inline std::string checked(const std::filesystem::path& at) {
  return test_tools::command_output("/usr/bin/python3 " + test_tools::shell_quote(VT_IDML_CHECKER) + " " +
                                    test_tools::shell_quote(at.string()));
}

inline void expect_checker_clean(const std::vector<std::uint8_t>& package, std::string_view name) {
  const std::filesystem::path at = save(package, name);
  const std::string report = checked(at);
  EXPECT_NE(report.find("\"problems\": []"), std::string::npos) << report;
  std::filesystem::remove(at);
}

}  // namespace vt::indd::idml::files
