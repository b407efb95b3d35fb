// `read_model` of kit documents of 25, 50 and 100 MB: spreads, master spreads, stories (a quarter
// of them listed twice) and sections named from the root, each object spanning pages of its own,
// and an XMP packet; 1,000 buttons per 25 MB on the first spreads, each with 10 states showing a
// rectangle apiece (these small objects one record each on shared record pages, about 6 MB more
// per 25 MB). Reports the time and the heap held at the peak against the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "base/tests/alloc_counts.h"
#include "indd/convert.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/interactive.h"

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
  // The buttons: a layer container each, on the first spreads, with uids past the pairs'.
  const std::size_t buttons = 1000 * megabytes / 25;
  std::uint32_t next = 100 + 2 * pairs;
  std::size_t placed = 0;
  const std::size_t pair_objects = d.objects.size();
  for (std::size_t at = 0; at < pair_objects && placed < buttons; ++at) {
    // By index: the buttons' objects are appended as the loop goes.
    if (d.objects[at].class_id != 0x900u || std::find(d.spreads.begin(), d.spreads.end(), d.objects[at].uid) == d.spreads.end())
      continue;
    const std::uint32_t container = next++, button = next++;
    // Small objects share record pages: one record each.
    auto add = [&](std::uint32_t uid, std::uint32_t cls, std::vector<kit::Chunk> chunks) {
      kit::Placement p;
      p.records = true;
      p.chains = {{kit::chunks(chunks, d.order).size()}};
      d.objects.push_back({uid, cls, std::move(chunks), p});
    };
    auto listed = [&](std::vector<std::uint32_t> uids) {
      kit::Bytes b(8, 0);
      kit::append_all(b, kit::u32_list(uids, d.order));
      return b;
    };
    d.objects[at].chunks.back() = {0x503, listed({container})};
    std::vector<kit::FormStateEntry> states;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> lists;
    for (std::uint16_t k = 0; k < 10; ++k) {
      const std::uint32_t rect = next++;
      states.push_back({k, 1, k});
      lists.push_back({k, {rect}});
      // One path of four corners.
      kit::Bytes path = kit::u32_list({4}, d.order);
      for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
        kit::append32(path, 2, d.order);
        kit::append_f64(path, x + k, d.order);
        kit::append_f64(path, y, d.order);
      }
      kit::append16(path, 0, d.order);
      add(rect, 0x6201, {{0x162B, path}});
    }
    add(container, 0x301, {{0x303, listed({button})}});
    add(button, 0x1450C, {{0x14521, kit::form_states(0, states, d.order)}, {0x14526, kit::state_lists(lists, d.order)}});
    ++placed;
  }
  bytes = kit::document(d).bytes;
  return bytes;
}

void BM_ReadModel(benchmark::State& state) {
  const kit::Bytes& bytes = file(static_cast<std::size_t>(state.range(0)));
  std::size_t stories = 0, states = 0;
  for (auto _ : state) {
    auto d = read_model(bytes);
    if (!d) return state.SkipWithError(d.error().text().c_str());
    stories += d->stories.size();
    for (const auto& sp : d->spreads)
      for (const auto& it : sp.items)
        if (const auto* f = std::get_if<model::item::Form>(&it.kind)) states += f->states.size();
  }
  benchmark::DoNotOptimize(stories);
  state.counters["form_states"] = static_cast<double>(states) / static_cast<double>(state.iterations());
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
