// Reading and writing a large synthetic story part (50 MB by default, VT_BENCH_XML_MB), beside
// `xmllint --stream --noout` on the same bytes in the same run, and Base64 decoding of as many
// bytes beside `base64 -d`. Writing runs at the full size and at half of it, so that the two times
// show whether it is linear. The external tools are timed around the whole process, start-up
// included; the parsed tree is freed after the clock stops.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include "idml/package_basics.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"

namespace vt::idml {
namespace {

std::size_t target_bytes() {
  const char* v = std::getenv("VT_BENCH_XML_MB");
  return (v ? std::strtoull(v, nullptr, 10) : 50) << 20;
}

// Paragraph ranges of character ranges with content, breaks and processing instructions, as a
// long story part holds them.
xml::El story(std::size_t bytes) {
  std::mt19937 rng(20261219);
  xml::El root = xml::El::make("idPkg:Story").attr("xmlns:idPkg", "urn:packaging")
                     .attr("DOMVersion", "8.0");
  xml::El s = xml::El::make("Story").attr("Self", "u1f2").attr("AppliedTOCStyle", "n");
  std::size_t made = 0;
  static const char* k_words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "&", "<tag>", "caf\xC3\xA9", "\"q\""};
  for (std::size_t p = 0; made < bytes; ++p) {
    xml::El para = xml::El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/Body");
    for (int c = 0; c < 4; ++c) {
      xml::El range = xml::El::make("CharacterStyleRange")
                          .attr("AppliedCharacterStyle", "CharacterStyle/$ID/[No character style]")
                          .attr("PointSize", std::to_string(9 + rng() % 5));
      range.push(xml::El::make("Properties").child(xml::El::make("Leading").attr("type", "unit").text("12")));
      std::string text;
      for (int w = 0; w < 40; ++w) (text += k_words[rng() % 9]) += ' ';
      range.push(xml::El::make("Content").text(std::move(text)));
      range.push(xml::El::make("Br"));
      made += 420;
      para.push(std::move(range));
    }
    s.push(std::move(para));
  }
  root.push(std::move(s));
  return root;
}

const std::string& part() {
  static const std::string bytes = xml::document(story(target_bytes()));
  return bytes;
}

std::string temp_file(std::string_view name, std::string_view bytes) {
  const auto path = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

void external(benchmark::State& state, const std::string& command, std::size_t bytes) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the tool failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Parse(benchmark::State& state) {
  const std::string& bytes = part();
  for (auto _ : state) {
    auto tree = xml::parse(bytes);
    if (!tree) state.SkipWithError(tree.error().c_str());
    benchmark::DoNotOptimize(tree);
    // The tree is freed after the clock stops: xmllint builds none.
    state.PauseTiming();
    { const auto freed = std::move(tree); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmllintStream(benchmark::State& state) {
  const std::string path = temp_file("idml-bench-part-", part());
  external(state, "xmllint --stream --noout " + path, part().size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Argument: the share of the full size, in percent.
void BM_Write(benchmark::State& state) {
  const xml::El tree = story(target_bytes() * static_cast<std::size_t>(state.range(0)) / 100);
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string out = xml::document(tree);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Write)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string& encoded() {
  static const std::string text = [] {
    std::vector<std::uint8_t> data(target_bytes());
    std::mt19937 rng(7);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    return base64_encode(data);
  }();
  return text;
}

void BM_Base64Decode(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = base64_decode(encoded());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target_bytes()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Base64DecodeTool(benchmark::State& state) {
  const std::string path = temp_file("idml-bench-b64-", encoded());
  external(state, "base64 -d " + path + " > /dev/null", target_bytes());
  std::filesystem::remove(path);
}
BENCHMARK(BM_Base64DecodeTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace vt::idml
