// The writer's frame: packing 200 MB of parts (2,000 parts of 100 KB) into a stored package,
// beside Python's zipfile writing the same entries (ZIP_STORED) in the same run, and the heap the
// packing holds at its peak against the package's size (the parts themselves not counted).
// Also the whole write of an empty document, reported as the median of 20 runs, and text attribute
// lists of 40 attributes mapped by the text table, at 25k, 50k and 100k runs.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "indd/document.h"
#include "indd/attrs.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/package.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

constexpr std::size_t k_parts = 2000;
constexpr std::size_t k_part_size = 100 * 1000;

std::string part_text(std::size_t i) {
  std::string s(k_part_size, 'a');
  for (std::size_t k = 0; k < s.size(); k += 97) s[k] = static_cast<char>('a' + (i + k) % 26);
  return s;
}

const Parts& parts() {
  static const Parts p = [] {
    Parts out;
    for (std::size_t i = 0; i < k_parts; ++i) out.emplace(fmt::format("Stories/Story_u{:x}.xml", i + 1), part_text(i));
    return out;
  }();
  return p;
}

void BM_PackFrame(benchmark::State& state) {
  const Parts& p = parts();
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    if (!pack(p, out)) return state.SkipWithError("packing failed");
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  std::size_t peak = 0;
  {
    test_tools::AllocPeak held;
    std::vector<std::uint8_t> out;
    (void)pack(p, out);
    peak = held.peak();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_per_package"] = static_cast<double>(peak) / static_cast<double>(size);
}
BENCHMARK(BM_PackFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole write of an empty document: work that every package pays, such as reading a default table
// on each call rather than once, shows here first.
void BM_EmptyPackage(benchmark::State& state) {
  const model::document::Document document;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    if (!write(document, "empty.indd", out)) return state.SkipWithError("writing failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EmptyPackage)->Name("empty")->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);

// Runs of 40 text attributes each, every run its own list: the mapping costs a sort of the list and
// a search per table row, so each doubling of the runs should about double the time.
void BM_TextMapping(benchmark::State& state) {
  const model::document::Document document;
  const Writer w(document, "text.indd");
  const auto rows = mapping::text_rows();
  const auto runs = static_cast<std::size_t>(state.range(0));
  std::vector<model::attrs::Attrs> lists(runs);
  for (std::size_t r = 0; r < runs; ++r)
    for (std::size_t i = 0; i < 40; ++i)
      lists[r].records.emplace_back(rows[(r + i * 7) % rows.size()].code,
                                    model::attrs::Value{model::attrs::v::F64{static_cast<double>(i)}});
  for (auto _ : state)
    for (const auto& list : lists) benchmark::DoNotOptimize(mapping::text_attrs_of(w, list, false));
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_TextMapping)->Name("text")->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same entries, made the same way, written by zipfile into memory.
void BM_PythonZipfileStored(benchmark::State& state) {
  const std::string program = fmt::format(R"(
import io, zipfile, time
def part(i):
    s = bytearray(b'a' * {0})
    for k in range(0, len(s), 97): s[k] = ord('a') + (i + k) % 26
    return bytes(s)
parts = [('Stories/Story_u%x.xml' % (i + 1), part(i)) for i in range({1})]
parts.sort()
t = time.perf_counter()
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_STORED) as z:
    z.writestr(zipfile.ZipInfo('mimetype', (1980, 1, 1, 0, 0, 0)), b'application/vnd.adobe.indesign-idml-package')
    for name, data in parts: z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data)
print(time.perf_counter() - t)
)", k_part_size, k_parts);
  const std::string command = "/usr/bin/python3 -c " + test_tools::shell_quote(program);
  for (auto _ : state) {
    const std::string seconds = test_tools::command_output(command);
    if (seconds.empty()) return state.SkipWithError("zipfile gave no time");
    state.SetIterationTime(std::strtod(seconds.c_str(), nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_parts * k_part_size));
}
BENCHMARK(BM_PythonZipfileStored)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace vt::indd::idml
