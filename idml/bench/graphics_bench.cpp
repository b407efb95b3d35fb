// Importing a package of 200 picture frames that link 20 files of 20 MB (10 frames each), beside
// reading the 20 files alone (all held at once, as the import holds them) in the same run. Counters: "pulled_MB", the bytes the link reader
// handed the import (the files' total when each file is read once), "files_MB", and
// "rss_per_file_byte", the growth of the peak resident size of one import in a child process
// whose free heap was returned and whose peak was reset first, per byte of the files.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/bench/peak.h"
#include "idml/import/entry.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_files = 20;
constexpr std::size_t k_frames_per_file = 10;
constexpr std::size_t k_file_bytes = 20'000'000;

/// A PNG's signature and header, then zeros to the size: a file the import keeps.
std::vector<char> picture_bytes(std::size_t i) {
  std::vector<char> b(k_file_bytes, 0);
  const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0,    0,   0x01, 0,  0,    0,    0x01, 0,    8, 2};
  std::copy(std::begin(head), std::end(head), b.begin());
  b[40] = static_cast<char>(i);  // no two files alike
  return b;
}

struct Files {
  fs::path dir = fs::temp_directory_path() / fmt::format("idml-graphics-bench-{}", ::getpid());
  std::vector<fs::path> paths;
  kit::Bytes package;
  Files() {
    fs::create_directories(dir);
    std::vector<kit::PictureFrame> frames;
    for (std::size_t i = 0; i < k_files; ++i) {
      paths.push_back(dir / fmt::format("picture-{}.png", i));
      const std::vector<char> bytes = picture_bytes(i);
      std::ofstream(paths.back(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      for (std::size_t j = 0; j < k_frames_per_file; ++j) {
        const double x = static_cast<double>(j) * 50.0, y = static_cast<double>(i) * 30.0;
        frames.push_back({.box = {x, y, x + 40, y + 25}, .size = {40, 25}, .uri = "file://" + paths.back().string(), .embedded = {}, .scale = 1});
      }
    }
    package = kit::picture_package(frames);
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const Files& files() {
  static const Files f;
  return f;
}

base::Shared<doc::Bytes> read_file(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary | std::ios::ate};
  doc::Bytes out(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return base::Shared<doc::Bytes>(std::move(out));
}


void BM_ReadTheFilesAlone(benchmark::State& state) {
  const Files& f = files();
  // All twenty held at once, as the import holds them.
  for (auto _ : state) {
    std::vector<base::Shared<doc::Bytes>> held;
    for (const fs::path& p : f.paths) held.push_back(read_file(p.string()));
    benchmark::DoNotOptimize(held);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_files * k_file_bytes));
}
BENCHMARK(BM_ReadTheFilesAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

std::uint64_t import_once(const kit::Bytes& package) {
  std::uint64_t pulled = 0;
  const import::LinkReader reader = [&](std::string_view path) -> std::optional<base::Shared<doc::Bytes>> {
    auto bytes = read_file(path);
    pulled += bytes->size();
    return bytes;
  };
  auto imported = import::import_idml_report_with_previews(package, reader, {});
  benchmark::DoNotOptimize(imported);
  return imported && imported->document.assets->size() == k_files ? pulled : 0;
}

void BM_ImportLinkingThem(benchmark::State& state) {
  const Files& f = files();
  std::uint64_t pulled = 0;
  for (auto _ : state)
    if ((pulled = import_once(f.package)) == 0) state.SkipWithError("the package did not import with one asset per file");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_files * k_file_bytes));
  state.counters["pulled_MB"] = static_cast<double>(pulled) / 1e6;
  state.counters["files_MB"] = static_cast<double>(k_files * k_file_bytes) / 1e6;
  const std::uint64_t grown = bench::peak_growth_kib([&] { import_once(f.package); });
state.counters["rss_per_file_byte"] = static_cast<double>(grown) * 1024.0 / static_cast<double>(k_files * k_file_bytes);
}
BENCHMARK(BM_ImportLinkingThem)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vt::idml
