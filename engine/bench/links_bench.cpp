// The link rows of a document of 5,000 linked graphics: 200 large images (k_image_mib each) and
// 4,800 small files, on the program's session.
// - Cold: "links.list" with empty caches, every file read and compared byte by byte; beside `cmp`
//   over the same files against copies of the document's bytes, in the same run.
// - Warm: "links.list" again (stat calls only; the counter "reads" must stay 0).
// - View while rewriting: one file rewritten each iteration, then the Links panel's read (the cache's
//   view, stat calls only) while the worker compares the rewritten file; "reads_here" counts the
//   files the timed thread read (must stay 0).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace links = cmd::links;

constexpr int k_links = 5000;
constexpr int k_images = 200;
/// 2 MiB each: 400 MiB of images, so the run fits beside the other jobs of a shared machine.
constexpr std::size_t k_image_mib = 2;
constexpr std::size_t k_small_bytes = 4096;

void age(const fs::path& path, std::int64_t seconds) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(now).count() - seconds;
  const timespec times[2] = {{t, 0}, {t, 0}};
  (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void write(const fs::path& path, const doc::Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The files, their copies for `cmp`, and the session showing them; removed when the run ends.
struct Stage {
  fs::path dir;
  std::vector<fs::path> files;
  Session session{command_registry(), program_seams()};

  Stage() {
    std::string pattern = "/tmp/vt-links-bench-XXXXXX";
    dir = fs::path(::mkdtemp(pattern.data()));
    fs::create_directories(dir / "files");
    fs::create_directories(dir / "copies");
    doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
    std::mt19937_64 random(20270102);
    for (int i = 0; i < k_links; ++i) {
      const std::size_t size = i < k_images ? k_image_mib << 20 : k_small_bytes;
      doc::Bytes bytes(size);
      for (std::size_t b = 0; b < size; b += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + b, &v, std::min<std::size_t>(8, size - b));
      }
      const fs::path file = dir / "files" / fmt::format("g{}.bin", i);
      write(file, bytes);
      write(dir / "copies" / fmt::format("g{}.bin", i), bytes);
      age(file, 3600);
      files.push_back(file);
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = file.filename().string();
      a.mime = "image/png";
      a.link = file.string();
      a.pixels = std::array<std::uint32_t, 2>{1000, 1000};
      a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
      doc::Graphic g;
      g.asset = a.id;
      g.size = {100, 100};
      it.content.kind = g;
      d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
      d.spread_mut(0).items.emplace_back(std::move(it));
    }
    d.forget_item_index();
    session.add_document(DocState(std::move(d), dir / "job.vellumtrove"));
  }
  ~Stage() { fs::remove_all(dir); }
};

Stage& stage() {
  static Stage s;
  return s;
}

void BM_ListCold(benchmark::State& state) {
  Stage& s = stage();
  std::uint64_t reads = 0;
  for (auto _ : state) {
    s.session.link_caches.reset();
    const std::uint64_t before = links::file_reads();
    benchmark::DoNotOptimize(links::list_rows(s.session, links::Reading::exact));
    reads = links::file_reads() - before;
  }
  state.counters["reads"] = double(reads);
}
BENCHMARK(BM_ListCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CmpCold(benchmark::State& state) {
  Stage& s = stage();
  const std::string command = fmt::format("cd '{}' && for f in files/*; do cmp -s \"$f\" \"copies/${{f#files/}}\" || exit 1; done",
                                          s.dir.string());
  for (auto _ : state) {
    const test_tools::ToolRun ran = test_tools::run_command(command);
    if (ran.status != 0) state.SkipWithError("cmp found a difference or did not run");
  }
}
BENCHMARK(BM_CmpCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListWarm(benchmark::State& state) {
  Stage& s = stage();
  (void)links::list_rows(s.session, links::Reading::exact);
  const std::uint64_t before = links::file_reads();
  for (auto _ : state) benchmark::DoNotOptimize(links::list_rows(s.session, links::Reading::exact));
  state.counters["reads"] = double(links::file_reads() - before);
}
BENCHMARK(BM_ListWarm)->Unit(benchmark::kMillisecond);

/// The statuses alone, warm: what of the list is stat calls and cache lookups.
void BM_StatusesWarm(benchmark::State& state) {
  Stage& s = stage();
  (void)links::list_rows(s.session, links::Reading::exact);
  links::Caches& caches = links::caches_of(s.session);
  const engine::DocState* doc = std::as_const(s.session).active();
  for (auto _ : state)
    for (const auto& [id, asset] : *doc->doc->assets)
      benchmark::DoNotOptimize(links::status(*asset, doc->path, &caches, links::Reading::exact));
}
BENCHMARK(BM_StatusesWarm)->Unit(benchmark::kMillisecond);

/// One stat call per file: the floor of a warm list.
void BM_StatOnly(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state)
    for (const fs::path& f : s.files) {
      struct stat st {};
      benchmark::DoNotOptimize(::stat(f.c_str(), &st));
    }
}
BENCHMARK(BM_StatOnly)->Unit(benchmark::kMillisecond);

void BM_ViewWhileRewriting(benchmark::State& state) {
  Stage& s = stage();
  (void)links::list_rows(s.session, links::Reading::exact);
  links::Caches& caches = links::caches_of(s.session);
  const engine::DocState* doc = std::as_const(s.session).active();
  const std::uint64_t here = links::file_reads_here();
  std::int64_t ago = 3000;
  for (auto _ : state) {
    state.PauseTiming();
    // One image gets another settled time: its verdict no longer stands.
    age(s.files[0], --ago);
    state.ResumeTiming();
    benchmark::DoNotOptimize(links::list_rows(s.session, links::Reading::view));
    (void)links::request_verify(caches, links::Snapshot{doc->doc, doc->path}, [] {});
  }
  links::wait_idle(caches);
  state.counters["reads_here"] = double(links::file_reads_here() - here);
}
BENCHMARK(BM_ViewWhileRewriting)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vt::engine
