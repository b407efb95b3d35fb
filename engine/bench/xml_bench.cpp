// "file.exportXml" and "file.importXml" over 50 MB of tagged text (2,000 tagged frames of 25 kB,
// every story with inline elements), beside `xmllint --stream` reading the exported file in the
// same run (goal: each at most twice xmllint's time). "peak_added_per_text" is what the command's
// runs added to the resident size at their peak, over the text's size (goal: at most 3), and for the
// import "one_import_peak_added_per_text" what a single import added (its undo step included);
// "peak_rss_per_text" the whole process's peak (the document, its undo steps and the XML held by
// the benchmark included) over the text's size.

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/story.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/xml/xml.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;

constexpr int k_frames = 2000;
constexpr std::size_t k_story_bytes = 25'000;

/// The session with the tagged frames; the text's size in bytes.
struct Tagged {
  Session session{command_registry(), program_seams()};
  std::size_t bytes = 0;

  Tagged() {
    doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
    // One "&" a paragraph: the export stays within what the import reads from a file (64 MiB).
    std::string para = "Plain words and more words ";
    while (para.size() < 250) para += para;
    para.resize(249);
    para += "&";
    std::string text;
    while (text.size() + para.size() + 1 < k_story_bytes) text += para + "\n";
    for (int i = 0; i < k_frames; ++i) {
      const auto f = d.add_text_frame(doc::SpreadRef::doc_spread(0), {20, 20.0 + i * 0.1}, {300, 200.0 + i * 0.1},
                                      d.default_layer(), text, {});
      d.update_item(f->first, [](doc::Item& it) { it.extras.make_mut().xml_tag = "story"; });
      doc::Story* s = d.story_mut(f->second);
      for (std::size_t at = 0; at + 40 < s->len(); at += 251)
        s->format_chars(at + 6, at + 11, [](doc::CharFormat& c) { c.over.set<doc::CharAttr::xml_tag>("em"); });
      bytes += text.size();
    }
    session.add_document(DocState(std::move(d)));
  }
};

/// Starts a new peak of the resident size (Linux's clear_refs "5").
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// A size of /proc/self/status in bytes: "VmHWM" (the resident peak since `reset_peak`) or "VmRSS".
double status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::stod(line.substr(key.size() + 1)) * 1024.0;
  return 0.0;
}

Tagged& tagged() {
  static Tagged t;
  return t;
}

const fs::path& exported_file() {
  static const fs::path p = fs::temp_directory_path() / fmt::format("vt-xml-bench-{}.xml", ::getpid());
  return p;
}

void BM_ExportXml(benchmark::State& state) {
  Tagged& t = tagged();
  std::size_t out = 0;
  const double before = status_bytes("VmRSS");
  reset_peak();
  for (auto _ : state) {
    const CmdResult r = t.session.execute("file.exportXml", base::json::Value::object());
    if (!r) state.SkipWithError(r.error().text().c_str());
    out = (*r)["bytes"].get<std::size_t>();
    benchmark::DoNotOptimize(out);
  }
  const CmdResult r = t.session.execute("file.exportXml", base::json::Value::object());
  std::ofstream(exported_file(), std::ios::binary) << (*r)["text"].get<std::string>();
  state.counters["peak_added_per_text"] = (status_bytes("VmHWM") - before) / double(t.bytes);
  state.counters["text_MB"] = double(t.bytes) / 1e6;
  state.counters["xml_MB"] = double(out) / 1e6;
}
BENCHMARK(BM_ExportXml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmllintStream(benchmark::State& state) {
  const std::string command = fmt::format("xmllint --stream --noout '{}' >/dev/null 2>&1", exported_file().string());
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportXml(benchmark::State& state) {
  Tagged& t = tagged();
  std::ifstream in(exported_file(), std::ios::binary);
  const std::string xml{std::istreambuf_iterator<char>(in), {}};
  const base::json::Value params = base::json::Value::object({{"text", xml}});
  const double before = status_bytes("VmRSS");
  reset_peak();
  double one = 0;
  double peak = 0;
  for (auto _ : state) {
    // Each import's own peak, its undo step included, beside the peak over all of them.
    state.PauseTiming();
    peak = std::max(peak, status_bytes("VmHWM"));
    const double rss = status_bytes("VmRSS");
    reset_peak();
    state.ResumeTiming();
    const CmdResult r = t.session.execute("file.importXml", params);
    if (!r || (*r)["placed"] != k_frames) state.SkipWithError("import failed");
    const double high = status_bytes("VmHWM");
    one = std::max(one, high - rss);
    peak = std::max(peak, high);
  }
  state.counters["peak_added_per_text"] = (peak - before) / double(t.bytes);
  state.counters["one_import_peak_added_per_text"] = one / double(t.bytes);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_per_text"] = double(usage.ru_maxrss) * 1024.0 / double(t.bytes);
  std::error_code ec;
  fs::remove(exported_file(), ec);
}
BENCHMARK(BM_ImportXml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::engine
