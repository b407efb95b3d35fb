// A frame of the GREP Style section with 20 rows of 200-byte patterns on a headless toolkit: with
// each pattern's error remembered by its text, against compiling every pattern twice a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/grep.h"
#include "base/json.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;
namespace style = app_ui::dialogs::style;

/// Row `i`'s pattern: distinct, valid, exactly 200 bytes.
std::string pattern(int i) {
  constexpr std::string_view unit = "(?:foo|ba[rz])\\d{2,4}[[:alpha:]]+";
  std::string p = fmt::format("(?<=\\s)row{:02}", i);
  while (p.size() + unit.size() <= 200) p += unit;
  p.resize(200, 'x');
  return p;
}

void frames(benchmark::State& st, style::GrepErrorOf error_of) {
  Json rows = Json::array();
  for (int i = 0; i < 20; ++i) {
    if (style::grep_error_fresh(pattern(i))) {
      st.SkipWithError("a row's pattern does not compile");
      return;
    }
    rows.push_back(Json{{"style", "Em"}, {"pattern", pattern(i)}});
  }
  const Json base{{"grepStyles", rows}};
  const std::vector<std::string> char_styles{"[None]", "Em"};
  app_ui::Dialog d{.id = "paragraphStyleOptions"};
  ui::testing::Harness h;
  for (auto _ : st) h.frame({}, [&] { style::grep_styles("", h.tk, d, base, char_styles, error_of); });
  st.counters["rows"] = 20;
}

void memo(benchmark::State& st) { frames(st, style::grep_error); }
BENCHMARK(memo)->Unit(benchmark::kMillisecond);

void compile_each_frame(benchmark::State& st) { frames(st, style::grep_error_fresh); }
BENCHMARK(compile_each_frame)->Unit(benchmark::kMillisecond);

}  // namespace
