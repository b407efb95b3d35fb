// A frame of the shortcuts dialog fills a couple of hundred sentences; this is what one costs,
// beside fmt's named arguments on the same sentences (which never isolate).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "plait_i18n/fmt.h"

namespace vt::plait_i18n {
namespace {

// Entry n - 1 holds the sentence with n placeholders; both benchmark bodies index by that rule, so
// the order matters.
const std::string k_ascii[] = {"{chord} is reserved by the system", "{chord} is used by {label}",
                               "{title}: {set} ({n} changed)"};
// Same placeholders in the same order as k_ascii, but the Arabic letters make fmt isolate each
// value.
const std::string k_arabic[] = {
    "{chord} \u0645\u062D\u062C\u0648\u0632 \u0644\u0644\u0646\u0638\u0627\u0645",
    "{chord} \u064A\u0633\u062A\u062E\u062F\u0645\u0647 {label}",
    "{title}: {set} ({n} \u062A\u063A\u064A\u064A\u0631)",
};

// The benchmark argument is the number of values and must be 1 to 3, since values - 1 picks the
// template.
void Fill(benchmark::State& state, const std::string* templates) {
  const std::size_t values = static_cast<std::size_t>(state.range(0));
  const std::string& t = templates[values - 1];
  // The ellipsis in the label is not ASCII, so even the English two-value sentence takes the
  // slower scan for right-to-left letters.
  const Arg args[] = {{"chord", "Ctrl+Shift+K"}, {"label", "Step and Repeat…"}, {"title", "Keyboard Shortcuts"},
                      {"set", "Custom"}, {"n", "12"}};
  // The three-value sentence uses title, set and n, which start at index 2; the shorter ones use
  // the first one or two entries.
  const std::span<const Arg> used = values == 3 ? std::span<const Arg>(args + 2, 3) : std::span<const Arg>(args, values);
  for (auto _ : state) benchmark::DoNotOptimize(fmt(t, used));
}

void FmtNamed(benchmark::State& state, const std::string* templates) {
  const std::size_t values = static_cast<std::size_t>(state.range(0));
  const std::string& t = templates[values - 1];
  for (auto _ : state) {
    std::string out;
    // The named arguments are built again in each iteration, whereas Fill prepares its array once
    // before the timed loop.
    if (values == 1) out = fmt::format(fmt::runtime(t), fmt::arg("chord", "Ctrl+Shift+K"));
    else if (values == 2) out = fmt::format(fmt::runtime(t), fmt::arg("chord", "Ctrl+Shift+K"), fmt::arg("label", "Step and Repeat…"));
    else out = fmt::format(fmt::runtime(t), fmt::arg("title", "Keyboard Shortcuts"), fmt::arg("set", "Custom"), fmt::arg("n", "12"));
    benchmark::DoNotOptimize(out);
  }
}

void FillAscii(benchmark::State& s) { Fill(s, k_ascii); }
void FillArabic(benchmark::State& s) { Fill(s, k_arabic); }
void FmtAscii(benchmark::State& s) { FmtNamed(s, k_ascii); }
void FmtArabic(benchmark::State& s) { FmtNamed(s, k_arabic); }
// DenseRange includes both ends, so each benchmark runs with 1, 2 and 3 values.
BENCHMARK(FillAscii)->DenseRange(1, 3);
BENCHMARK(FillArabic)->DenseRange(1, 3);
BENCHMARK(FmtAscii)->DenseRange(1, 3);
BENCHMARK(FmtArabic)->DenseRange(1, 3);

// A frame's worth: 200 fills, two in three English.
void Frame(benchmark::State& state) {
  const Arg args[] = {{"chord", "Ctrl+Shift+K"}, {"label", "Step and Repeat…"}};
  for (auto _ : state) {
    // The remainder is 2 for 66 of the 200 values of i, so 134 fills are English. One reported
    // iteration covers all 200.
    for (int i = 0; i < 200; ++i) benchmark::DoNotOptimize(fmt(i % 3 == 2 ? k_arabic[1] : k_ascii[1], args));
  }
}
BENCHMARK(Frame);

}  // namespace
}  // namespace vt::plait_i18n
