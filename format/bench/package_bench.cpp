// Saving and loading a large package (by default 50 MB of document.json and 500 MB of assets),
// beside Python's zipfile and json on the same package in the same run. Sizes come from the
// environment: VT_BENCH_JSON_MB and VT_BENCH_ASSETS_MB. Each step runs in a process of its own and
// reports its time and the peak resident set size reached while it ran (the kernel's peak is reset
// before it starts), with the resident size it started from (the package bytes, for a save also
// the loaded document).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/peak_rss.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "format/package.h"

namespace vt::format {
namespace {

std::uint64_t env_mb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

// One spread per two pages, each page with a story of a few paragraphs and a handful of frames.
void add_pages(doc::Document& d, std::size_t pages) {
  auto& spreads = d.spreads.make_mut();
  auto& stories = d.stories.make_mut();
  const doc::LayerId layer = d.default_layer();
  for (std::size_t i = 0; i < pages; i += 2) {
    doc::Spread s;
    s.id = doc::SpreadId{d.alloc()};
    for (const doc::PageSide side : {doc::PageSide::left, doc::PageSide::right}) {
      doc::Page p;
      p.id = doc::PageId{d.alloc()};
      p.width = 595.276;
      p.height = 841.89;
      p.side = side;
      s.pages.push_back(p);
      doc::Story story = doc::Story::with_text(
          doc::StoryId{d.alloc()},
          "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\nSed do eiusmod tempor incididunt ut labore.\n"
          "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo.",
          doc::ParaFormat{});
      stories.emplace(story.id, std::move(story));
      for (int k = 0; k < 4; ++k) {
        doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle, {});
        item.xf = geom::Affine::translate({36.0 + 100.0 * k, 72.0 + 13.5 * static_cast<double>(i % 40)});
        s.items.emplace_back(std::move(item));
      }
    }
    s.relayout();
    spreads.emplace_back(std::move(s));
  }
}

struct Fixture {
  doc::Document document;
  Bytes package;
  std::string path;
  std::uint64_t json_bytes = 0;
  std::uint64_t asset_bytes = 0;
};

// Random (incompressible) assets of 10 MB: nine JPEG images stored as they are for every PDF
// that goes through DEFLATE.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    f.document = doc::make_document(doc::NewDocument{});
    doc::Document probe = f.document;
    add_pages(probe, 200);
    const std::size_t per_200 = doc::write_document(probe)->size() - doc::write_document(f.document)->size();
    const std::uint64_t target = env_mb("VT_BENCH_JSON_MB", 50) * 1'000'000;
    add_pages(f.document, static_cast<std::size_t>(200.0 * static_cast<double>(target) / static_cast<double>(per_200)));

    std::mt19937_64 rng(20261219);
    const std::uint64_t assets = env_mb("VT_BENCH_ASSETS_MB", 500) * 1'000'000;
    constexpr std::uint64_t k_chunk = 10'000'000;
    for (std::uint64_t made = 0, n = 0; made < assets; made += k_chunk, ++n) {
      doc::Bytes bytes(static_cast<std::size_t>(std::min(k_chunk, assets - made)));
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t r = rng();
        std::memcpy(bytes.data() + i, &r, 8);
      }
      doc::Asset a;
      a.id = doc::AssetId{f.document.alloc()};
      a.name = "image";
      a.mime = n % 10 == 9 ? "application/pdf" : "image/jpeg";
      a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      const doc::AssetId id = f.document.add_asset(std::move(a));
      doc::Item frame = doc::Item::make(doc::ItemId{f.document.alloc()}, f.document.default_layer(),
                                        doc::Shape::rectangle, {});
      doc::Graphic g;
      g.asset = id;
      g.size = {100, 100};
      frame.content.kind = g;
      (void)f.document.insert_item(doc::SpreadRef::doc_spread(0), std::move(frame));
    }
    f.json_bytes = doc::write_document(f.document)->size();
    for (const auto& [id, a] : *f.document.assets) f.asset_bytes += a->bytes->size();
    f.package = *save(f.document);
    f.path = "/tmp/vt-package-bench-" + std::to_string(::getpid()) + ".vellumtrove";
    std::ofstream(f.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.package.data()), static_cast<std::streamsize>(f.package.size()));
    // Removed at exit through a copy: the fixture itself is destroyed before handlers registered
    // while it was being built run.
    static char path[128];
    std::snprintf(path, sizeof path, "%s", f.path.c_str());
    std::atexit([] { std::remove(path); });
    return f;
  }();
  return f;
}

// One step in a process of its own, ours as the Python peer's: the package file is read into
// memory, for a save also loaded, then the peak resident size is reset and the step timed alone.
// Measured in a fresh process, neither side profits from memory an earlier step left behind.
std::string step_result(const std::string& step, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<LoadedDocument> loaded;
  if (step == "save") loaded = *load(bytes);
  const std::uint64_t start = static_cast<std::uint64_t>(test_tools::reset_peak_rss()) * 1024;
  const auto t0 = std::chrono::steady_clock::now();
  std::uint64_t size = 0;
  // What the step made outlives the clock, as the Python peer's result does: freeing it is no part
  // of a save or a load.
  std::optional<Bytes> saved;
  std::optional<LoadedDocument> fresh;
  if (step == "save") {
    if (auto s = save(loaded->document)) saved = std::move(*s);
    if (!saved) return "";
    size = saved->size();
  } else {
    if (auto l = load(bytes)) fresh = std::move(*l);
    if (!fresh) return "";
    size = fresh->document.assets->size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return fmt::format(R"({{"seconds":{},"peak_rss":{},"start_rss":{},"size":{}}})", seconds, static_cast<std::uint64_t>(test_tools::status_kb("VmHWM:")) * 1024,
                     start, size);
}

// Started again by the benchmarks below with VT_PACKAGE_STEP set, the program runs that step only.
const bool k_is_step = [] {
  const char* step = std::getenv("VT_PACKAGE_STEP");
  if (!step) return false;
  const std::string out = step_result(step, std::getenv("VT_PACKAGE_FILE"));
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::exit(out.empty() ? 1 : 0);
}();

void child(benchmark::State& state, const std::string& command) {
  const Fixture& f = fixture();
  std::uint64_t peak = 0, start = 0;
  double fastest = 0, slowest = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    for (std::size_t n; pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    if (!pipe || ::pclose(pipe) != 0) {
      state.SkipWithError("the step failed");
      break;
    }
    auto v = base::json::parse(out);
    if (!v) {
      state.SkipWithError("the step printed no result");
      break;
    }
    const double seconds = (*v)["seconds"].get<double>();
    state.SetIterationTime(seconds);
    fastest = fastest == 0 ? seconds : std::min(fastest, seconds);
    slowest = std::max(slowest, seconds);
    peak = std::max(peak, (*v)["peak_rss"].get<std::uint64_t>());
    start = (*v)["start_rss"].get<std::uint64_t>();
  }
  state.counters["fastest_ms"] = fastest * 1e3;
  state.counters["slowest_ms"] = slowest * 1e3;
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["start_rss_MB"] = static_cast<double>(start) / 1e6;
  state.counters["json_MB"] = static_cast<double>(f.json_bytes) / 1e6;
  state.counters["assets_MB"] = static_cast<double>(f.asset_bytes) / 1e6;
}

std::string ours(const char* step) {
  return fmt::format("VT_PACKAGE_STEP={} VT_PACKAGE_FILE={} /proc/{}/exe", step, fixture().path, ::getpid());
}
std::string python(const char* step) {
  return fmt::format("/usr/bin/python3 {}/package_bench.py {} {}", VT_FORMAT_BENCH_DIR, step, fixture().path);
}

void BM_Save(benchmark::State& state) { child(state, ours("save")); }
void BM_PythonSave(benchmark::State& state) { child(state, python("save")); }
void BM_Load(benchmark::State& state) { child(state, ours("load")); }
void BM_PythonLoad(benchmark::State& state) { child(state, python("load")); }

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PythonSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PythonLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace vt::format
