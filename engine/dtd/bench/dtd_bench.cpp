// The DTD reader and validator beside the tools that do the same work:
// - parse of flattened DocBook 4.5 and of SVG 1.1, beside lxml's etree.DTD load of the same file;
// - validation of SVG documents of 10^5 and 10^6 elements against SVG 1.1, beside
//   `xmllint --noout --dtdvalid` and `SAX2Count -v=always` on the same file (whole processes, so
//   their DTD loading and start-up are in their times);
// - nested-repeat models over 10^4 and 10^5 children, where a memory per (particle, start) would
//   grow with the square of the children.
// The tools' times are taken around the process (manual time); a missing tool skips its row.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/dtd/dtd.h"
#include "engine/dtd/dtd_internal.h"

namespace {

using namespace vt::engine::dtd;

constexpr const char* k_docbook = "/usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd";
constexpr const char* k_svg11 = "/usr/share/xml/svg/svg11.dtd";

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

const std::string& flattened_docbook() {
  static const std::string text =
      output_of(std::string("/usr/bin/python3 " VT_DTD_TESTS_DIR "/dtd_reference.py flatten ") + k_docbook);
  return text;
}

void parse_text(benchmark::State& state, const std::string& text) {
  if (text.empty()) {
    state.SkipWithError("DTD not installed");
    return;
  }
  for (auto _ : state) {
    auto dtd = parse(text);
    benchmark::DoNotOptimize(dtd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseDocBook(benchmark::State& state) {
  parse_text(state, flattened_docbook());
}
void BM_ParseSvg11(benchmark::State& state) {
  static const std::string text = read_file(k_svg11);
  parse_text(state, text);
}

/// lxml's DTD load, timed inside Python so that its start-up is left out.
void lxml_load(benchmark::State& state, const char* path) {
  const std::string program = std::string(
                                  "import timeit; from lxml import etree; n = 20; print(timeit.timeit("
                                  "lambda: etree.DTD('") +
                              path + "'), number=n) / n)";
  for (auto _ : state) {
    const std::string out = output_of("/usr/bin/python3 -c \"" + program + "\" 2>/dev/null");
    if (out.empty()) {
      state.SkipWithError("python3-lxml not installed");
      return;
    }
    state.SetIterationTime(std::strtod(out.c_str(), nullptr));
  }
}
void BM_LxmlLoadDocBook(benchmark::State& state) {
  lxml_load(state, k_docbook);
}
void BM_LxmlLoadSvg11(benchmark::State& state) {
  lxml_load(state, k_svg11);
}

/// An SVG 1.1 document of about n elements: groups of rectangles, circles and texts.
const std::string& svg_document(std::size_t n) {
  static std::map<std::size_t, std::string> made;
  std::string& text = made[n];
  if (!text.empty()) return text;
  text = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM \"" + std::string(k_svg11) +
         "\">\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n";
  for (std::size_t i = 0; i < n / 4; ++i) {
    text += "<g id=\"g" + std::to_string(i) +
            "\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
            "<circle cx=\"1\" cy=\"2\" r=\"3\"/><text x=\"1\" y=\"2\">t</text></g>\n";
  }
  return text += "</svg>\n";
}

/// The documents written for the tools, removed at exit.
struct Files {
  std::map<std::size_t, std::string> paths;
  ~Files() {
    for (const auto& [n, path] : paths) std::filesystem::remove(path);
  }
};

const std::string& svg_file(std::size_t n) {
  static Files files;
  auto& paths = files.paths;
  std::string& path = paths[n];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() /
            ("vt-dtd-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".svg"))
               .string();
    std::ofstream(path) << svg_document(n);
  }
  return path;
}

void BM_Validate(benchmark::State& state) {
  static const Dtd dtd = *parse(read_file(k_svg11));
  const std::string& text = svg_document(static_cast<std::size_t>(state.range(0)));
  std::size_t problems = 0;
  for (auto _ : state) problems = validate(dtd, text).size();
  state.counters["problems"] = static_cast<double>(problems);
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void tool(benchmark::State& state, const char* program, const std::string& command) {
  if (!have(program)) {
    state.SkipWithError("tool not installed");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(status);
  }
}

void BM_Xmllint(benchmark::State& state) {
  tool(state, "xmllint",
       std::string("xmllint --noout --dtdvalid ") + k_svg11 + " " + svg_file(state.range(0)) +
           " >/dev/null 2>&1");
}
void BM_Sax2Count(benchmark::State& state) {
  tool(state, "SAX2Count", "SAX2Count -v=always " + svg_file(state.range(0)) + " >/dev/null 2>&1");
}

void BM_NestedRepeats(benchmark::State& state) {
  const char* models[] = {"(a*)*", "((a | b)*, c?)*"};
  const auto element = parse_element(std::string(" r ") + models[state.range(1)]);
  const Matcher matcher(element->second.particle);
  const std::vector<std::string_view> names(static_cast<std::size_t>(state.range(0)), "a");
  for (auto _ : state) benchmark::DoNotOptimize(matcher.matches(names));
  state.SetLabel(models[state.range(1)]);
}

BENCHMARK(BM_ParseDocBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxmlLoadDocBook)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSvg11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxmlLoadSvg11)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Arg(100'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xmllint)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sax2Count)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedRepeats)->ArgsProduct({{10'000, 20'000, 100'000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
