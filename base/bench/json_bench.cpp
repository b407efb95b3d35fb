// The compact text of 250,000 objects of 13 members (a table cell's shape: integers, strings, whole
// numbers and an array of four) three ways: the text writer item by item, the compact writer item
// by item, and the compact writer taking each object whole through `CompactText`.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

#include "base/json_compact.h"

namespace vt::base::json {
namespace {

constexpr std::size_t k_objects = 250000;

template <class W>
void write_object(W& out, std::size_t i) {
  out.begin_object();
  out.key("col");
  out.unsigned_integer(i % 250);
  out.key("colSpan");
  out.unsigned_integer(1);
  out.key("fill");
  out.string("[None]");
  out.key("firstBaseline");
  out.string("ascent");
  out.key("firstBaselineMin");
  out.number(0.0);
  out.key("insets");
  out.begin_array();
  for (int k = 0; k < 4; ++k) out.number(4.0);
  out.end_array();
  out.key("rotation");
  out.number(0.0);
  out.key("row");
  out.unsigned_integer(i / 250);
  out.key("rowSpan");
  out.unsigned_integer(1);
  out.key("style");
  out.string("");
  out.key("text");
  out.string("");
  out.key("vj");
  out.string("top");
  out.end_object();
}

template <class O>
O compact_writer() {
  return O{};
}
template <>
TextOut compact_writer<TextOut>() {
  return TextOut(Style::compact);
}

/// Item by item through `Out`, as a writer without the compact path writes.
template <class O>
void BM_Items(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    O out = compact_writer<O>();
    Out& items = out;
    items.begin_array();
    for (std::size_t i = 0; i < k_objects; ++i) write_object(items, i);
    items.end_array();
    bytes = out.text().size();
    benchmark::DoNotOptimize(out.text().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_CompactOutWhole(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    CompactOut out;
    out.begin_array();
    out.reserve(k_objects * 200);
    for (std::size_t i = 0; i < k_objects; ++i) write_object(out.whole_value(), i);
    out.end_array();
    bytes = out.text().size();
    benchmark::DoNotOptimize(out.text().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK_TEMPLATE(BM_Items, TextOut)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Items, CompactOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactOutWhole)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::base::json
