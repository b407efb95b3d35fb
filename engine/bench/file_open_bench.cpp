// "file.open" and "file.save" of a 300-page document with 300 placed images (half JPEG, half PNG,
// VT_BENCH_ASSETS_MB in all, default 400), beside the package read and write alone: the file read
// and `format::load`, and `format::save_with_preview` with `format::atomic_write`. Each benchmark
// also reports the peak resident memory its steps reached above what the process held before
// (the kernel's high-water mark, reset before each step). The ratios the issue asks for are
// BM_FileOpen / BM_RawLoad and BM_FileSave / BM_RawSave.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "base/tests/peak_rss.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/registry.h"
#include "engine/io.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "format/atomic.h"
#include "format/package.h"
#include "images/tests/fixture.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t k_pages = 300;

std::uint64_t env_mb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

/// Noise, so that every image is its own and compresses as photographs barely do.
images::test::Buffer image(std::size_t k, std::size_t bytes) {
  std::mt19937 rng(static_cast<std::uint32_t>(k + 1));
  const auto fill = [&rng](std::size_t n) {
    return [&rng, n](std::uint32_t, std::uint8_t* row) {
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(rng());
    };
  };
  if (k % 2 == 0) {
    // Noise at quality 90 takes about a byte a pixel.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(bytes)));
    return images::test::write_rgb_jpeg_rows(fill(static_cast<std::size_t>(side) * 3), side, side, 90);
  }
  const int side = static_cast<int>(std::sqrt(static_cast<double>(bytes) / 4.0));
  return images::test::write_rgba_png_rows(fill(static_cast<std::size_t>(side) * 4), side, side);
}

struct Fixture {
  fs::path dir;
  fs::path path;
  std::uint64_t asset_bytes = 0;
  std::uint64_t file_bytes = 0;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    out.dir = fs::temp_directory_path() / fmt::format("vt-file-open-bench-{}", ::getpid());
    fs::create_directories(out.dir);
    out.path = out.dir / "book.vellumtrove";
    doc::NewDocument spec;
    spec.pages = k_pages;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    const std::size_t each = static_cast<std::size_t>(env_mb("VT_BENCH_ASSETS_MB", 400) * 1'000'000 / k_pages);
    for (std::size_t k = 0; k < k_pages; ++k) {
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = fmt::format("image-{}", k);
      images::test::Buffer bytes = image(k, each);
      a.mime = k % 2 == 0 ? "image/jpeg" : "image/png";
      out.asset_bytes += bytes.size();
      a.bytes = base::Shared<doc::Bytes>(doc::Bytes(bytes.begin(), bytes.end()));
      bench::place_asset(d, doc::SpreadRef::doc_spread(k), std::move(a), {36, 36, 576, 756}, {540, 720});
    }
    auto bytes = format::save(d);
    if (!bytes || !format::atomic_write(out.path, std::as_bytes(std::span(*bytes)))) std::abort();
    out.file_bytes = bytes->size();
    // The process's font database exists before any document opens in the program too.
    (void)fonts::FontDb::global();
    static char remove[256];
    std::snprintf(remove, sizeof remove, "%s", out.dir.c_str());
    std::atexit([] { fs::remove_all(remove); });
    return out;
  }();
  return f;
}

const Registry& file_registry() {
  static const Family family{"file", cmd::file::registry::specs};
  static const Registry registry = Registry::from_families(std::span(&family, 1));
  return registry;
}

void counters(benchmark::State& state, double peak_mb) {
  const Fixture& f = fixture();
  state.counters["peak_above_MB"] = peak_mb;
  state.counters["assets_MB"] = static_cast<double>(f.asset_bytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(f.file_bytes) / 1e6;
}

void BM_FileOpen(benchmark::State& state) {
  const Fixture& f = fixture();
  const base::json::Value params{{"path", f.path.string()}};
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Session session(file_registry());
    state.ResumeTiming();
    const long base = test_tools::reset_peak_rss();
    auto r = session.execute("file.open", params);
    if (!r) state.SkipWithError("file.open failed");
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
    state.PauseTiming();
    session.close_document(0);
    state.ResumeTiming();
  }
  counters(state, peak);
}
BENCHMARK(BM_FileOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RawLoad(benchmark::State& state) {
  const Fixture& f = fixture();
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    std::optional<io::Bytes> bytes = *io::read_file(f.path);
    std::optional<format::LoadedDocument> loaded;
    if (auto l = format::load(*bytes)) loaded = std::move(*l);
    if (!loaded) state.SkipWithError("load failed");
    // As "file.open" does, the file's bytes go once the document holds its own.
    bytes.reset();
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  counters(state, peak);
}
BENCHMARK(BM_RawLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// A session holding the document, edited so that a save has something to write.
Session& saving_session() {
  static const std::unique_ptr<Session> session = [] {
    auto s = std::make_unique<Session>(file_registry());
    if (!s->execute("file.open", base::json::Value{{"path", fixture().path.string()}})) std::abort();
    return s;
  }();
  return *session;
}

void BM_FileSave(benchmark::State& state) {
  Session& session = saving_session();
  const base::json::Value params{{"path", (fixture().dir / "saved.vellumtrove").string()}};
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    auto r = session.execute("file.save", params);
    if (!r) state.SkipWithError("file.save failed");
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
  }
  counters(state, peak);
}
BENCHMARK(BM_FileSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RawSave(benchmark::State& state) {
  const doc::Document& d = *saving_session().active()->doc;
  const fs::path target = fixture().dir / "raw.vellumtrove";
  compose::cache::Cache cache{compose::cache_seams()};
  // The preview as the save makes it, rendered once outside the clock: the writer's own work.
  const std::optional<cmd::file::bytes::Bytes> preview = cmd::file::bytes::preview_png(d, cache);
  if (!preview) state.SkipWithError("no preview");
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    auto bytes = format::save_with_preview(d, std::span<const std::uint8_t>(*preview));
    if (!bytes || !format::atomic_write(target, std::as_bytes(std::span(*bytes)))) state.SkipWithError("save failed");
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
  }
  counters(state, peak);
}
BENCHMARK(BM_RawSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SavePreview(benchmark::State& state) {
  const doc::Document& d = *saving_session().active()->doc;
  compose::cache::Cache cache{compose::cache_seams()};
  for (auto _ : state) benchmark::DoNotOptimize(cmd::file::bytes::preview_png(d, cache));
}
BENCHMARK(BM_SavePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vt::engine
