#pragma once
// Written packages on disk for the tools that read files: saved in a folder of the process under
// the test's temporary folder, and the package checker's report on one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/tests/tool_run.h"
#include "indd/document.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::files {

/// One spread of one letter page at uid `uid`, for packages the import must open (it refuses one
/// without spreads).
inline void letter_spread(model::document::Document& d, std::uint32_t uid = 0x7000) {
  model::spread::Spread& s = d.spreads.emplace_back();
  s.uid = uid;
  model::spread::Page& p = s.pages.emplace_back();
  p.uid = uid + 1;
  p.bounds = {0, 0, 612, 792};
}

/// A run of `text` from `start` with empty paragraph and character attributes.
inline model::story::TextRun plain_run(std::string text, std::size_t start) {
  static const auto plain = std::make_shared<const model::attrs::Attrs>();
  model::story::TextRun r;
  r.text = std::move(text);
  r.start = start;
  r.para_attrs = plain;
  r.char_attrs = plain;
  return r;
}

/// A visible hyperlink text source without style or format.
inline model::hyperlink::TextSource text_source(std::uint32_t uid, std::string name) {
  model::hyperlink::TextSource t;
  t.uid = uid;
  t.name = std::move(name);
  return t;
}

/// The package of `d`, failing the test when the write fails.
inline std::vector<std::uint8_t> written(const model::document::Document& d, std::string_view name) {
  std::vector<std::uint8_t> out;
  auto w = write(d, std::string(name), out);
  EXPECT_TRUE(w) << (w ? "" : w.error());
  return out;
}

/// This process's folder under the test's temporary folder, removed when the process ends, so that
/// saved packages do not pile up there run after run.
inline const std::filesystem::path& folder() {
  struct Folder {
    std::filesystem::path at =
        std::filesystem::path(testing::TempDir()) / ("vt-idml-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(at); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(at, ignored);
    }
  };
  static const Folder f;
  return f.at;
}

inline std::filesystem::path save(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  const std::filesystem::path at = folder() / std::string(name);
  std::ofstream(at, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return at;
}

/// The checker's JSON report; a clean package's holds "\"problems\": []".
inline std::string checked(const std::filesystem::path& at) {
  return test_tools::command_output("/usr/bin/python3 " + test_tools::shell_quote(VT_IDML_CHECKER) + " " +
                                    test_tools::shell_quote(at.string()));
}

/// The checker's problems; an unreadable report is one problem.
inline std::vector<std::string> unexpected_problems(const std::string& report) {
  const auto parsed = nlohmann::json::parse(report, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("problems") || !parsed["problems"].is_array()) return {report};
  std::vector<std::string> out;
  for (const auto& p : parsed["problems"]) {
    const std::string problem = p.is_string() ? p.get<std::string>() : p.dump();
    out.push_back(problem);
  }
  return out;
}

inline void expect_checker_clean(const std::vector<std::uint8_t>& package, std::string_view name) {
  const std::filesystem::path at = save(package, name);
  const std::string report = checked(at);
  EXPECT_TRUE(unexpected_problems(report).empty()) << report;
  std::filesystem::remove(at);
}

/// The text of one entry of the package, as unzip reads it.
inline std::string entry(const std::vector<std::uint8_t>& package, std::string_view name) {
  const std::filesystem::path at = save(package, "entry.idml");
  std::string text = test_tools::command_output("unzip -p " + test_tools::shell_quote(at.string()) + " " +
                                                test_tools::shell_quote(std::string(name)));
  std::filesystem::remove(at);
  return text;
}

}  // namespace vt::indd::idml::files
