// The class-object dispatcher over kit documents of 2,500, 5,000 and 10,000 paragraph and
// character styles (each with a based-on and next style, an attribute list and export settings)
// in a twentieth as many groups under two roots, and a fifth as many object styles with a text
// frame record, anchor settings and categories. "swatches": 5,000, 10,000 and 20,000 colours and
// tints (half each, the tints spread over the colours) with a tenth as many gradients, through the
// dispatcher and the tints' naming. Reported: the heap held at the peak over the file.
#include <benchmark/benchmark.h>

#include <map>

#include "base/tests/alloc_counts.h"
#include "indd/document.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/swatches.h"

namespace vt::indd {
namespace {

struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
};

Doc& doc(std::uint32_t styles) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[styles];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  const kit::Bytes attrs = kit::attr_list({{0x5A4, {{1, {7, 0, 0, 0}}}}, {0x5A5, {{1, {8, 0, 0, 0}}}}}, o, true);
  const kit::Bytes tag_maps = kit::export_settings({{u"p", u"h1", u"body", {{u"id", u"x"}}}}, {1, 0, 1}, o);
  kit::Description desc;
  const std::uint32_t groups = styles / 20;
  const std::uint32_t first_style = 1000, first_group = first_style + styles, first_object = first_group + groups + 2;
  std::vector<std::vector<std::uint32_t>> members(groups);
  for (std::uint32_t i = 0; i < styles; ++i) {
    const std::uint32_t uid = first_style + i;
    kit::StyleRecord s{.next = uid + 1 < first_group ? uid + 1 : 0, .based_on = i > 0 ? uid - 1 : 0,
                       .name = kit::utf16("Style " + std::to_string(i)), .paragraph = std::uint16_t(i % 2)};
    desc.objects.push_back({uid, 0x205, {{0x230, kit::style_record(s, o)}, {0x23F, attrs}, {0x28F0, tag_maps}}, {}});
    members[i % groups].push_back(uid);
  }
  std::vector<std::uint32_t> roots[2];
  for (std::uint32_t g = 0; g < groups; ++g) {
    desc.objects.push_back({first_group + g, 0xCA8B,
                            {{0x28D2, kit::flagged(kit::utf16("Group " + std::to_string(g)), 0, o)},
                             {0x28D3, kit::u32_list(members[g], o)}},
                            {}});
    roots[g % 2].push_back(first_group + g);
  }
  for (std::uint32_t r = 0; r < 2; ++r) {
    kit::Bytes kind;
    kit::append32(kind, r == 0 ? 0xCA0Cu : 0xCA0Du, o);
    desc.objects.push_back({first_group + groups + r, 0xCA8C, {{0x28C2, kind}, {0x28DC, kit::u32_list(roots[r], o)}}, {}});
  }
  for (std::uint32_t i = 0; i < styles / 5; ++i)
    desc.objects.push_back({first_object + i, 0x1B901,
                            {{0x1B907, kit::object_style_name(0, kit::utf16("Object " + std::to_string(i)), false, 7, o)},
                             {0x1B924, kit::Bytes(222, 0)},
                             {0x2800, kit::Bytes(58, 0)},
                             {0x1B92E, kit::u32_list({112947, 112948}, o)}},
                            {}});
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

void Styles(benchmark::State& state) {
  Doc& d = doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, read = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    model::reader::Reader r(*d.db);
    auto co = r.class_objects();
    if (!co) state.SkipWithError("the dispatcher failed");
    model::style::prune_style_groups(co->style_groups, r);
    read = co->styles.size() + co->object_styles.size();
    benchmark::DoNotOptimize(co);
    peak = std::max(peak, heap.peak());
  }
  state.counters["styles read"] = static_cast<double>(read);
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Styles)->Name("styles")->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

Doc& swatch_doc(std::uint32_t swatches) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[swatches];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  kit::Description desc;
  const std::uint32_t colours = swatches / 2, first_colour = 1000, first_tint = first_colour + colours;
  const std::uint32_t first_gradient = first_tint + colours;
  for (std::uint32_t i = 0; i < colours; ++i)
    desc.objects.push_back(kit::color_object(first_colour + i,
                                             {.name = kit::utf16("Colour " + std::to_string(i)), .values = {0.25, 0.5, 1}}, o));
  // Each tint's base a colour far from it in uid order, so that a scan per tint would show.
  for (std::uint32_t i = 0; i < colours; ++i)
    desc.objects.push_back(kit::tint_object(first_tint + i, first_colour + (i * 7919) % colours, 10 + i % 90, 0, o));
  for (std::uint32_t i = 0; i < swatches / 10; ++i)
    desc.objects.push_back(kit::gradient_object(first_gradient + i, kit::utf16("Gradient " + std::to_string(i)),
                                                {{first_colour + i % colours, 0, 0.5}, {first_tint + i % colours, 1, 0}}, 0, o));
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

void Swatches(benchmark::State& state) {
  Doc& d = swatch_doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, named = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    model::reader::Reader r(*d.db);
    auto co = r.class_objects();
    if (!co) state.SkipWithError("the dispatcher failed");
    const auto tints = r.tints(*co);
    named = co->colors.size() + tints.size() + co->gradients.size();
    benchmark::DoNotOptimize(tints);
    peak = std::max(peak, heap.peak());
  }
  state.counters["swatches read"] = static_cast<double>(named);
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Swatches)->Name("swatches")->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
