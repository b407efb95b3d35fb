// The tree of a generated 60 MB "word/document.xml" of styled paragraphs and runs, beside
// `xmllint --stream --noout` reading the same file through the shell in the same run; the arena's
// bytes per node are reported as a counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "textimport/ooxml/tree.h"

namespace {

namespace fs = std::filesystem;

// Built on the first call and kept, so both benchmarks read the same bytes and neither timed loop
// pays for the building. Paragraphs are added until the text reaches 60,000,000 bytes, so it
// passes that by less than one paragraph plus the closing tags.
const std::string& document() {
  static const std::string text = [] {
    std::string s =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    const std::string para =
        R"(<w:p><w:pPr><w:pStyle w:val="BodyText"/><w:spacing w:before="120" w:after="60"/></w:pPr>)"
        R"(<w:r><w:rPr><w:b/><w:sz w:val="22"/></w:rPr><w:t xml:space="preserve">Words of a paragraph &amp; more </w:t></w:r>)"
        R"(<w:r><w:t>then plain text that runs on for a while.</w:t></w:r></w:p>)";
    while (s.size() < 60'000'000) s += para;
    return s + "</w:body></w:document>";
  }();
  return text;
}

void BM_OoxmlTree(benchmark::State& state) {
  const std::string& text = document();
  std::size_t arena = 0;
  std::uint32_t elements = 0;
  for (auto _ : state) {
    // parse is handed the string by move, so each iteration needs its own copy of the shared text,
    // made while the clock is stopped. The tree is freed at the end of the body with the clock
    // running, so the time includes that.
    state.PauseTiming();
    std::string copy = text;
    state.ResumeTiming();
    auto tree = vt::textimport::ooxml::parse(std::move(copy));
    if (!tree) {
      state.SkipWithError(tree.error().c_str());
      return;
    }
    arena = tree->arena_bytes();
    elements = tree->element_count();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["elements"] = elements;
  // The cast keeps the fraction that integer division would drop.
  state.counters["arena_bytes_per_element"] = static_cast<double>(arena) / elements;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OoxmlTree)->Unit(benchmark::kMillisecond);

void BM_XmllintStream(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "vt-xml-bench-document.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(file, std::ios::binary) << document();
  const std::string line = "xmllint --stream --noout '" + file.string() + "'";
  // Probed once before the loop, so a machine without the tool reports a skip with its reason.
  if (std::system("command -v xmllint > /dev/null") != 0) {
    state.SkipWithError("xmllint is not installed");
    return;
  }
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("xmllint failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond);

}  // namespace
