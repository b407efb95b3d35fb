// The log's cost beside spdlog's thread-safe file sink flushed on every record (the same promise:
// nothing logged is lost in a crash). Eight threads each log 100,000 records; the counters give
// records per second over all threads and the 99th percentile of one call. Our logger also copies
// each line to standard error, here /dev/null; spdlog writes the file only.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "base/log.h"
#include "shell/logging.h"

namespace {

using Clock = std::chrono::steady_clock;
using vt::base::LogLevel;
namespace logging = vt::shell::logging;

constexpr int k_threads = 8;
constexpr int k_records = 100'000;

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-log-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

// Runs `call(thread, record)` k_records times on each of k_threads threads, timing every call.
template <typename Call>
void run_threads(benchmark::State& state, Call call) {
  std::vector<std::vector<std::int64_t>> times(k_threads, std::vector<std::int64_t>(k_records));
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t)
    threads.emplace_back([&, t] {
      vt::base::set_thread_name(fmt::format("bench {}", t));
      for (int i = 0; i < k_records; ++i) {
        const auto before = Clock::now();
        call(t, i);
        times[t][i] = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count();
      }
    });
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetIterationTime(seconds);
  std::vector<std::int64_t> all;
  all.reserve(static_cast<std::size_t>(k_threads) * k_records);
  for (const auto& v : times) all.insert(all.end(), v.begin(), v.end());
  const std::size_t p99 = all.size() * 99 / 100;
  std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(p99), all.end());
  state.counters["records_per_s"] = static_cast<double>(all.size()) / seconds;
  state.counters["p99_ns"] = static_cast<double>(all[p99]);
}

void BM_AppLoggerToFile(benchmark::State& state) {
  for (auto _ : state) {
    TempFolder folder;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    logging::AppLogger logger(logging::Filter::parse(logging::k_default_filter), null);
    if (!logger.attach_dir(folder.path)) state.SkipWithError("attach_dir failed");
    vt::base::LogSink before = vt::base::set_log_sink(logger.as_sink());
    run_threads(state, [](int t, int i) {
      vt::base::log(LogLevel::info, "vellumtrove::bench", fmt::format("thread {} record {}", t, i));
    });
    vt::base::set_log_sink(std::move(before));
    ::close(null);
  }
}

void BM_SpdlogFileSinkFlushEach(benchmark::State& state) {
  for (auto _ : state) {
    TempFolder folder;
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder.path / "spdlog.log").string(), true);
    auto logger = std::make_shared<spdlog::logger>("vellumtrove::bench", sink);
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-5l [%t] %n: %v", spdlog::pattern_time_type::utc);
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::trace);
    run_threads(state, [&](int t, int i) { logger->info("thread {} record {}", t, i); });
  }
}

// A record above the maximum level never reaches a lock: one relaxed load and a comparison.
void BM_FilteredOutRecord(benchmark::State& state) {
  const std::optional<LogLevel> before = vt::base::log_max_level();
  vt::base::set_log_max_level(LogLevel::info);
  for (auto _ : state) vt::base::log(LogLevel::debug, "vellumtrove::bench", "never written");
  vt::base::set_log_max_level(before);
}

void BM_SpdlogFilteredOutRecord(benchmark::State& state) {
  auto logger = std::make_shared<spdlog::logger>("vellumtrove::bench");
  logger->set_level(spdlog::level::info);
  for (auto _ : state) logger->debug("never written");
}

BENCHMARK(BM_AppLoggerToFile)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpdlogFileSinkFlushEach)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredOutRecord);
BENCHMARK(BM_SpdlogFilteredOutRecord);

}  // namespace
