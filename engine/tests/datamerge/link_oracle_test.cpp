// Hyperlink values against Python's urllib.parse.urlsplit: every value made a web link must read,
// to a URL parser, with no scheme or one of http, https, ftp and mailto. Random values over the
// characters that split or hide a scheme (controls, white space, colons, slashes, letters).

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "doc/hyperlink.h"
#include "engine/cmd/datamerge/fill.h"

namespace vt::engine::cmd::datamerge::fill {
namespace {

constexpr const char* k_oracle = R"PY(
import sys, urllib.parse
for line in open(sys.argv[1]):
    value = bytes.fromhex(line.strip()).decode('utf-8', 'surrogateescape')
    print(urllib.parse.urlsplit(value).scheme or '-')
)PY";

std::vector<std::string> random_values(std::uint32_t seed, std::size_t count) {
  static const std::vector<std::string> pieces = {"j", "ava", "script", "http", "s", "ftp", "mailto", "data", ":",
                                                  "/", "//", "?", "#", "@", " ", "\t", "\n", "\r", std::string(1, '\0'),
                                                  "\x7f", "\xc2\xa0", "e.org", "1", "+", "-", ".", "JaVa", "x"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> length(0, 8);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string v;
    const std::size_t n = length(rng);
    for (std::size_t k = 0; k < n; ++k) v += pieces[rng() % pieces.size()];
    out.push_back(std::move(v));
  }
  return out;
}

TEST(MergeLinkOracle, EveryWebLinkHasAnAllowedSchemeToAUrlParser) {
  std::vector<std::string> values = random_values(20270103, 20000);
  for (const char* fixed : {"java\tscript:alert(1)", "JaVa script:alert(1)", "data:x", "//evil", " https://a.org "})
    values.emplace_back(fixed);
  std::vector<std::string> urls;
  for (const std::string& v : values)
    if (auto dest = classify_link(v); dest && std::holds_alternative<doc::HyperlinkDest::Url>(dest->kind))
      urls.push_back(v);
  ASSERT_GT(urls.size(), 100u) << "the values reach the web-link branch";
  const auto path = std::filesystem::temp_directory_path() / ("vt-link-oracle-" + std::to_string(::getpid()));
  {
    std::ofstream out(path);
    static constexpr char hex[] = "0123456789abcdef";
    for (const std::string& v : urls) {
      for (const unsigned char b : v) out << hex[b >> 4] << hex[b & 15];
      out << '\n';
    }
  }
  const std::vector<std::string> schemes = test_tools::lines_of(test_tools::command_output(
      "/usr/bin/python3 -W ignore -c " + test_tools::shell_quote(k_oracle) + " " + test_tools::shell_quote(path.string())));
  std::filesystem::remove(path);
  ASSERT_EQ(schemes.size(), urls.size()) << "/usr/bin/python3 did not run the oracle";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string& s = schemes[i];
    EXPECT_TRUE(s == "-" || s == "http" || s == "https" || s == "ftp" || s == "mailto")
        << "value " << testing::PrintToString(urls[i]) << " reads with the scheme " << s;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::datamerge::fill
