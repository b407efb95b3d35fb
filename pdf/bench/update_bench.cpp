// The chain of incremental updates an interactive export runs (view options, page durations,
// transitions, blending space, form fields) over a large file, beside copying the file (in memory,
// and `cp` on disk: the bandwidth floor). The file is a real two-page export grown to the size by
// one appended update holding a stream of that many bytes, as placed media or images would.
// Counters: the file's bytes, the process's peak resident set (run one benchmark per process to
// read it per case) and that peak over the file's size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "pdf/bench/resident.h"
#include "pdf/export/exporter.h"
#include "pdf/forms.h"
#include "pdf/transitions.h"

namespace {

using namespace vt;
using pdf::bench::peak_rss_bytes;
using Bytes = std::vector<std::uint8_t>;

// A real export of two pages with one update appended that holds `size` bytes of stream.
Bytes large_export(std::size_t size) {
  doc::NewDocument nd;
  nd.pages = 2;
  nd.facing_pages = false;
  auto d = doc::make_document(nd);
  auto& s = d.spreads.make_mut()[0].make_mut();
  auto it = doc::Item::make(doc::ItemId{1'000'000}, d.layers.front().id, doc::Shape::rectangle,
                            geom::shapes::rectangle({36, 36, 136, 136}));
  it.fill = doc::Fill::of_swatch("[Black]");
  s.items.emplace_back(std::move(it));
  compose::cache::Cache cache(compose::cache_seams());
  auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
  if (!pdf) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(pdf->data()), pdf->size());
  const auto t = pdf::transitions::last_trailer(text);
  if (!t) std::abort();
  Bytes out = std::move(*pdf);
  out.reserve(out.size() + size + 512);
  const std::size_t at = out.size();
  const std::string head = fmt::format("{} 0 obj\n<</Length {}>>\nstream\n", t->size, size);
  out.insert(out.end(), head.begin(), head.end());
  out.resize(out.size() + size, 'x');
  const std::size_t xref = out.size() + 18;
  const std::string tail =
      fmt::format("\nendstream\nendobj\nxref\n{} 1\n{:010} 00000 n\r\ntrailer\n<</Size {}/Root {} 0 R{}/Prev {}>>\n"
                  "startxref\n{}\n%%EOF\n",
                  t->size, at, t->size + 1, t->root, t->info, t->startxref, xref);
  out.insert(out.end(), tail.begin(), tail.end());
  out.shrink_to_fit();
  return out;
}

const Bytes& file_of(std::int64_t mib) {
  static std::int64_t made = -1;
  static Bytes bytes;
  if (made != mib) {
    bytes = large_export(static_cast<std::size_t>(mib) << 20);
    made = mib;
  }
  return bytes;
}

std::vector<pdf::forms::Field> one_field() {
  pdf::forms::Field f;
  f.name = "name";
  f.rect = {36, 700, 236, 720};
  return {f};
}

// Each step hands its result to the next; `given` moves the buffer (`start` with it), otherwise
// each step copies and `start` stays.
template <bool given>
Bytes chain(Bytes& start) {
  namespace tr = pdf::transitions;
  const std::vector<std::optional<std::string>> durations = {"/Dur 2.00", "/Dur 4.00"};
  const std::vector<std::optional<doc::PageTransition>> trans = {doc::PageTransition{doc::TransitionKind::fade, 1, false},
                                                                 std::nullopt};
  const bool blend[] = {true, true};
  const auto fields = one_field();
  std::optional<Bytes> r;
  if constexpr (given) {
    r = tr::add_catalog_entries(std::move(start), "/PageMode/UseThumbs");
    r = tr::add_page_entries(std::move(*r), durations);
    r = tr::add_transitions(std::move(*r), trans);
    r = tr::add_blend_space(std::move(*r), blend, true);
    r = pdf::forms::add_fields(std::move(*r), fields, {});
  } else {
    r = tr::add_catalog_entries(start, "/PageMode/UseThumbs");
    r = tr::add_page_entries(std::span<const std::uint8_t>(*r), durations);
    r = tr::add_transitions(std::span<const std::uint8_t>(*r), trans);
    r = tr::add_blend_space(std::span<const std::uint8_t>(*r), blend, true);
    r = pdf::forms::add_fields(std::span<const std::uint8_t>(*r), fields, {});
  }
  if (!r) std::abort();
  return std::move(*r);
}

void counters(benchmark::State& state, std::size_t size) {
  state.counters["file_bytes"] = double(size);
  state.counters["peak_rss"] = peak_rss_bytes();
  state.counters["peak_over_file"] = peak_rss_bytes() / double(size);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_UpdateChainGiven(benchmark::State& state) {
  const auto& file = file_of(state.range(0));
  for (auto _ : state) {
    // The buffer the export hands over, made outside the timing.
    state.PauseTiming();
    Bytes given = file;
    state.ResumeTiming();
    auto out = chain<true>(given);
    benchmark::DoNotOptimize(out.data());
  }
  counters(state, file.size());
}
BENCHMARK(BM_UpdateChainGiven)->Arg(64)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_UpdateChainCopied(benchmark::State& state) {
  const auto& file = file_of(state.range(0));
  Bytes start = file;
  for (auto _ : state) {
    auto out = chain<false>(start);
    benchmark::DoNotOptimize(out.data());
  }
  counters(state, file.size());
}
BENCHMARK(BM_UpdateChainCopied)->Arg(64)->Arg(500)->Unit(benchmark::kMillisecond);

// The copy the "given" chain starts with, alone: one copy of the file in memory.
void BM_CopyInMemory(benchmark::State& state) {
  const auto& file = file_of(state.range(0));
  for (auto _ : state) {
    Bytes out = file;
    benchmark::DoNotOptimize(out.data());
  }
  counters(state, file.size());
}
BENCHMARK(BM_CopyInMemory)->Arg(64)->Arg(500)->Unit(benchmark::kMillisecond);

// `cp` of the file on disk (page cache warm after the first run).
void BM_CpOnDisk(benchmark::State& state) {
  const auto& file = file_of(state.range(0));
  const std::string from = "/tmp/vt_update_bench_in.pdf", to = "/tmp/vt_update_bench_out.pdf";
  std::ofstream(from, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  for (auto _ : state) {
    if (std::system(fmt::format("cp {} {}", from, to).c_str()) != 0) state.SkipWithError("cp failed");
  }
  std::remove(from.c_str());
  std::remove(to.c_str());
  counters(state, file.size());
}
BENCHMARK(BM_CpOnDisk)->Arg(64)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
