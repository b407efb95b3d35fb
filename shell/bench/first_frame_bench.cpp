// Exec to the first frames on the window (run under xvfb-run): the program marks its adapter
// record good ("trying": null in gpu.json) once the first two frames have been shown, so the time
// until that write is what a person waits for the window. Three starts, interleaved in each round so
// that the machine's load falls on each alike: automatic, the software renderer forced by the
// adapter variable, and a start with the arguments a relaunch passes (a skip list naming no adapter
// here), which is the second start a relaunch adds.

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "shell/bench/stats.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace {

namespace fs = std::filesystem;
using vt::shell::testing::Process;
using Clock = std::chrono::steady_clock;

struct Start {
  const char* name;
  std::vector<std::string> args;
  Process::Env extra;
};

/// Milliseconds from exec to the record's good mark; negative when it never came.
double first_frame_ms(const Start& start) {
  vt::shell::testing::TempDir dir;
  Process::Env env = vt::shell::testing::desktop_env(dir.path(), vt::shell::testing::free_port());
  env["VELLUMTROVE_LOG"] = "error";
  env.erase("ASAN_OPTIONS");
  for (const auto& [k, v] : start.extra) env[k] = v;
  const fs::path record = dir.path() / "cfg" / "gpu.json";
  const auto begun = Clock::now();
  Process p(VT_SHELL_EXE, start.args, env, dir.path() / "out", dir.path() / "err");
  double ms = -1;
  for (const auto end = begun + std::chrono::seconds(60); Clock::now() < end;) {
    // The record is replaced by a rename, so a read sees either the old text or the new.
    if (vt::shell::testing::read_file(record).find("\"trying\": null") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  p.signal(SIGTERM);
  (void)p.wait_exit();
  return ms;
}

void BM_ExecToFirstFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run under xvfb-run -a");
    return;
  }
  const std::array<Start, 3> starts{{
      {"automatic", {}, {}},
      {"software", {}, {{"VELLUMTROVE_GPU_ADAPTER", "llvmpipe"}}},
      {"relaunch", {"--gpu-skip=Gl:0000:ff:00.0"}, {}},
  }};
  const int rounds = static_cast<int>(state.range(0));
  std::array<std::vector<double>, 3> times;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t i = (k + std::size_t(r)) % starts.size();
        const double ms = first_frame_ms(starts[i]);
        if (ms < 0) {
          state.SkipWithError(fmt::format("{}: no first frame within 60 s", starts[i].name).c_str());
          return;
        }
        times[i].push_back(ms);
      }
    }
  }
  for (std::size_t i = 0; i < starts.size(); ++i)
    state.counters[fmt::format("{}_p50_ms", starts[i].name)] = vt::shell::bench::percentile(times[i], 0.5);
  state.counters["software_over_automatic"] =
      vt::shell::bench::percentile(times[1], 0.5) / vt::shell::bench::percentile(times[0], 0.5);
}

BENCHMARK(BM_ExecToFirstFrame)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
