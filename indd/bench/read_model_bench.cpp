// `read_model` of kit documents of 25, 50 and 100 MB: spreads, master spreads, stories (a quarter
// of them listed twice) and sections named from the root, each object spanning pages of its own,
// and an XMP packet. Reports the time and the heap held at the peak against the file's size.
#include <benchmark/benchmark.h>

#include <map>

#include "base/tests/alloc_counts.h"
#include "indd/convert.h"
#include "indd/tests/kit/document.h"

namespace vt::indd {
namespace {

const kit::Bytes& file(std::size_t megabytes) {
  static std::map<std::size_t, kit::Bytes> files;
  auto& bytes = files[megabytes];
  if (!bytes.empty()) return bytes;
  // A story of 3 data pages and a spread of one: 16 KiB of file for each pair.
  const std::uint32_t pairs = static_cast<std::uint32_t>(megabytes * (1 << 20) / (4 * kit::k_page));
  kit::Description d;
  d.xmp = "<?xpacket begin=\"\"?><x xmp:CreateDate=\"2021-03-04T05:06:07+01:00\"/><?xpacket end=\"w\"?>";
  for (std::uint32_t i = 0; i < pairs; ++i) {
    const std::uint32_t story = 100 + 2 * i, spread = 101 + 2 * i;
    d.stories.push_back(story);
    if (i % 4 == 0) d.stories.push_back(story);
    (i % 10 == 0 ? d.masters : d.spreads).push_back(spread);
    d.objects.push_back({story, kit::k_story_class, {{0x1, kit::Bytes(3 * kit::k_max_data_segment - 30, 0x41)}, kit::textless_strands(story, d.order)}, {}});
    d.objects.push_back({spread, 0x900, {{0x1, kit::Bytes(kit::k_max_data_segment - 28, 0x42)}, kit::no_containers(d.order)}, {}});
  }
  bytes = kit::document(d).bytes;
  return bytes;
}

void BM_ReadModel(benchmark::State& state) {
  const kit::Bytes& bytes = file(static_cast<std::size_t>(state.range(0)));
  std::size_t stories = 0;
  for (auto _ : state) {
    auto d = read_model(bytes);
    if (!d) return state.SkipWithError(d.error().text().c_str());
    stories += d->stories.size();
  }
  benchmark::DoNotOptimize(stories);
  // The heap held at the peak, outside the clock; the file itself is not counted.
  std::size_t peak = 0;
  {
    test_tools::AllocPeak held;
    (void)read_model(bytes);
    peak = held.peak();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadModel)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::indd
