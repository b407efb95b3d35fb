#pragma once
// What the benchmarks that flow long stories start from: running text (Debian's licence texts,
// base-files' /usr/share/common-licenses, read once in name order) and plain single pages.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/pagination.h"
#include "doc/styles.h"

namespace vt::engine::bench {

/// `bytes` of the licences, repeated as needed and cut at a line end.
inline std::string licences(std::size_t bytes) {
  static const std::string source = [] {
    std::string all;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
      if (e.is_regular_file()) files.push_back(e.path());
    std::ranges::sort(files);
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }();
  std::string out;
  while (!source.empty() && out.size() < bytes) out += source;
  out.resize(std::min(out.size(), bytes));
  if (const std::size_t nl = out.rfind('\n'); nl != std::string::npos) out.resize(nl);
  return out;
}

/// `count` single pages of the default size with margins of 36, one layer and the built-in styles.
inline doc::Document pages(std::size_t count) {
  doc::Document d;
  d.settings.facing_pages = false;
  d.styles = base::Shared<doc::Styles>(doc::Styles::builtin());
  d.layers.push_back(doc::Layer{});
  d.layers.back().id = doc::LayerId{d.alloc()};
  d.sections.emplace_back();
  doc::Spread spread;
  spread.id = doc::SpreadId{d.alloc()};
  for (std::size_t k = 0; k < count; ++k)
    spread.pages.push_back(doc::make_page(d, std::nullopt, 1, doc::Margins::uniform(36.0), 12.0));
  d.spreads.make_mut().emplace_back(std::move(spread));
  doc::repaginate(d);
  return d;
}

}  // namespace vt::engine::bench
