#pragma once
// The files the scan benchmarks read: pages of about kOperatorsPerPage operators over shared
// objects, numbered from 1 and serialised with one classic cross-reference table; each size's
// file made once, kept in memory and on disk for the tools that run beside the scans, and removed
// at exit.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace vt::pdf::bench {

/// `header`, the objects, the table and a trailer holding /Size, /Root 1 0 R and `trailer_extra`.
inline std::string serialised(const std::vector<std::string>& objects, std::string_view header,
                              std::string_view trailer_extra = "") {
  std::string out = std::string(header) + "\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f\r\n", objects.size() + 1);
  for (auto o : offsets) out += fmt::format("{:010} 00000 n\r\n", o);
  out += fmt::format("trailer\n<</Size {}/Root 1 0 R{}>>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, trailer_extra,
                     xref);
  return out;
}

inline constexpr int kOperatorsPerPage = 10'000;

/// What a benchmark's file holds besides its pages.
struct ScanFileShape {
  std::string_view header;
  /// The catalog, object 1; it names the page tree as 2 0 R.
  std::string catalog;
  /// Objects 3 onwards.
  std::vector<std::string> shared;
  /// Each page's /Resources.
  std::string resources;
  /// Lines repeated through each page: the first has "{}" for the page number modulo 50. Together
  /// they hold `operators` operators; a form drawn as /X0 follows the first round whose count
  /// reaches a multiple of a hundred rounds.
  std::vector<std::string_view> lines;
  int operators = 0;
  std::string_view trailer_extra{};
};

inline std::string page_content(const ScanFileShape& shape, int page) {
  std::string s;
  int ops = 0;
  while (ops + shape.operators <= kOperatorsPerPage) {
    s += fmt::format(fmt::runtime(shape.lines.front()), page % 50);
    for (std::size_t i = 1; i < shape.lines.size(); ++i) s += shape.lines[i];
    ops += shape.operators;
    if (ops % (100 * shape.operators) == 0) {
      s += "/X0 Do\n";
      ++ops;
    }
  }
  return s;
}

/// The file of `pages` pages of `shape`, content streams uncompressed.
inline std::string scan_file(const ScanFileShape& shape, int pages) {
  std::vector<std::string> objects{shape.catalog, ""};
  objects.insert(objects.end(), shape.shared.begin(), shape.shared.end());
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const std::string content = page_content(shape, p);
    objects.push_back(fmt::format("<</Length {}>>\nstream\n{}\nendstream", content.size(), content));
    objects.push_back(fmt::format("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/TrimBox[0 0 200 200]"
                                  "/Contents {} 0 R/Resources{}>>",
                                  objects.size(), shape.resources));
    kids += fmt::format(" {} 0 R", objects.size());
  }
  objects[1] = fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, pages);
  return serialised(objects, shape.header, shape.trailer_extra);
}

/// A form of `content` as a stream object.
inline std::string form_object(std::string_view content) {
  return fmt::format("<</Type/XObject/Subtype/Form/BBox[0 0 100 100]/Length {}>>\nstream\n{}\nendstream",
                     content.size(), content);
}

inline void set_counters(benchmark::State& state, int pages) {
  state.counters["pages"] = pages;
  state.counters["operators"] = double(pages) * kOperatorsPerPage;
}

struct ScanFile {
  std::vector<std::uint8_t> bytes;
  std::string path;
};

/// The file of each page count, made by `make` on first use.
class ScanFiles {
 public:
  ScanFiles(std::string name, std::function<std::string(int pages)> make) : name_(std::move(name)), make_(std::move(make)) {}
  ~ScanFiles() {
    for (const auto& [pages, f] : made_) std::remove(f.path.c_str());
  }
  const ScanFile& get(int pages) {
    auto [it, added] = made_.try_emplace(pages);
    if (added) {
      const std::string text = make_(pages);
      it->second.bytes.assign(text.begin(), text.end());
      it->second.path = fmt::format("/tmp/vt_{}_bench_{}_{}.pdf", name_, ::getpid(), pages);
      std::ofstream(it->second.path, std::ios::binary) << text;
    }
    return it->second;
  }

 private:
  std::string name_;
  std::function<std::string(int)> make_;
  std::map<int, ScanFile> made_;
};

inline constexpr std::string_view kMutoolTrace = "mutool trace {} >/dev/null 2>&1";
inline constexpr std::string_view kGsNullpage = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage {} >/dev/null 2>&1";

/// Runs `command` with "{}" standing for the file's path, once an iteration.
inline void run_tool(benchmark::State& state, const ScanFile& file, std::string_view command) {
  const std::string line = fmt::format(fmt::runtime(command), file.path);
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("the tool failed");
  set_counters(state, int(state.range(0)));
}

}  // namespace vt::pdf::bench
