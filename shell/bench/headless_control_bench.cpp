// The control channel end to end: the program itself on the headless host, so every answer is
// given by the interface thread in a frame. Beside the plumbing alone (control_bench.cpp), in the
// same run, the ratio is what the frame loop and the handling add.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "shell/bench/stats.h"
#include "shell/tests/control_client.h"
#include "shell/tests/headless_program.h"

namespace {

using vt::shell::testing::LineClient;
using Clock = std::chrono::steady_clock;

// One program per count of open documents, started on first use with the sample (more samples are
// opened over the channel) and ended when the run ends. A command's rollback may grow with the
// documents open, so a trivial command is measured with one and with several.
vt::shell::testing::HeadlessProgram& program(int documents = 1) {
  static std::map<int, std::unique_ptr<vt::shell::testing::HeadlessProgram>> programs;
  auto& p = programs[documents];
  if (!p) {
    p = vt::shell::testing::start_headless_program({"--sample"});
    LineClient client(p->port);
    for (int k = 1; k < documents && client.connected(); ++k)
      (void)client.request(R"({"id":1,"method":"command","params":{"command":"file.newSample","params":{}}})");
  }
  return *p;
}

const std::string k_requests[] = {
    R"({"id":1,"method":"command","params":{"command":"document.list","params":{}}})",
    R"({"id":1,"method":"ui.tool.list"})",
};

void BM_HeadlessRoundTrips(benchmark::State& state) {
  constexpr int k_count = 10'000;
  const std::string& request = k_requests[static_cast<std::size_t>(state.range(0))];
  LineClient client(program(static_cast<int>(state.range(1))).port);
  if (!client.connected()) {
    state.SkipWithError("the program is not listening");
    return;
  }
  for (auto _ : state) {
    std::vector<double> us(k_count);
    const auto start = Clock::now();
    for (int i = 0; i < k_count; ++i) {
      const auto before = Clock::now();
      if (!client.request(request)) state.SkipWithError("round trip failed");
      us[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["p50_us"] = vt::shell::bench::percentile(us, 0.50);
    state.counters["p99_us"] = vt::shell::bench::percentile(us, 0.99);
  }
}

void BM_HeadlessSixteenClients(benchmark::State& state) {
  constexpr int k_clients = 16;
  constexpr int k_count = 2'000;
  for (auto _ : state) {
    std::vector<std::unique_ptr<LineClient>> clients;
    for (int c = 0; c < k_clients; ++c) clients.push_back(std::make_unique<LineClient>(program().port));
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (auto& client : clients)
      threads.emplace_back([&, c = client.get()] {
        for (int i = 0; i < k_count; ++i)
          if (!c->request(k_requests[0])) ++failed;
      });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["requests_per_s"] = k_clients * k_count / seconds;
    if (failed) state.SkipWithError("a round trip failed");
  }
}

BENCHMARK(BM_HeadlessRoundTrips)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->ArgNames({"request", "documents"})
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessSixteenClients)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
