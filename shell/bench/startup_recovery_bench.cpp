// Start-up to the first control answer with documents to recover: the copies of N unsaved
// documents, left by a run that ended on SIGTERM, are reopened before the channel answers.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "shell/tests/control_client.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace {

namespace fs = std::filesystem;
using vt::shell::testing::LineClient;
using vt::shell::testing::Process;
using Clock = std::chrono::steady_clock;

// The config folder is `cfg` under `dir`, so a run started on another folder finds recovery copies
// once they are placed in that folder's `cfg/Recovery`.
Process::Env env_for(const fs::path& dir, std::uint16_t port) {
  return {{"PATH", "/usr/bin:/bin"},
          {"HOME", dir.string()},
          {"VELLUMTROVE_HEADLESS", "1"},
          {"VELLUMTROVE_CONFIG_DIR", (dir / "cfg").string()},
          {"VELLUMTROVE_LOG", "error"},
          {"VELLUMTROVE_CONTROL_PORT", std::to_string(port)}};
}

// Connects as soon as the program listens; none when it ended or the limit passed.
std::unique_ptr<LineClient> connect_when_listening(Process& p, std::uint16_t port) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end) {
    auto client = std::make_unique<LineClient>(port);
    if (client->connected()) return client;
    // A failed bind ends the wait at once instead of using up the 60 seconds.
    if (p.err().find("failed to bind") != std::string::npos) return nullptr;
    // This pause falls inside the measured start-up, so a longer one would make the result
    // coarser.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

// A recovery folder holding the copies of `count` unsaved documents, made once per count.
const fs::path& recovery_with(int count) {
  static std::map<int, std::unique_ptr<vt::shell::testing::TempDir>> made;
  // The map is static, so the repetitions of one count share a folder, and it stays until the
  // benchmark program exits.
  auto& slot = made[count];
  if (!slot) {
    slot = std::make_unique<vt::shell::testing::TempDir>();
    const std::uint16_t port = vt::shell::testing::free_port();
    Process p(VT_SHELL_EXE, {}, env_for(slot->path(), port), slot->path() / "out", slot->path() / "err");
    if (auto client = connect_when_listening(p, port)) {
      // Each document gets a frame after it is created, so it holds an unsaved change; the
      // benchmark later counts documents by their dirty flag.
      for (int i = 0; i < count; ++i) {
        (void)client->request(R"({"id":1,"method":"command","params":{"command":"file.new","params":{}}})");
        (void)client->request(
            R"({"id":2,"method":"command","params":{"command":"frame.create","params":{"rect":[10,10,200,100]}}})");
      }
    }
    // The folder is handed out only after the program has exited, so it is not copied while that
    // run is still writing.
    p.signal(SIGTERM);
    (void)p.wait_exit();
  }
  static const fs::path none;
  return slot ? slot->path() : none;
}

// Only launch to first answer is timed; preparing the source, copying it and shutting down stay
// outside. Each iteration works on its own copy, so what a run does to its recovery folder cannot
// reach the next.
void BM_StartUpToFirstAnswer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path& source = recovery_with(count);
  for (auto _ : state) {
    vt::shell::testing::TempDir dir;
    fs::create_directories(dir.path() / "cfg");
    fs::copy(source / "cfg" / "Recovery", dir.path() / "cfg" / "Recovery", fs::copy_options::recursive);
    fs::permissions(dir.path() / "cfg" / "Recovery", fs::perms::owner_all);
    const std::uint16_t port = vt::shell::testing::free_port();
    const auto start = Clock::now();
    Process p(VT_SHELL_EXE, {}, env_for(dir.path(), port), dir.path() / "out", dir.path() / "err");
    auto client = connect_when_listening(p, port);
    const std::optional<std::string> answer =
        client ? client->request(R"({"id":1,"method":"command","params":{"command":"document.list","params":{}}})")
               : std::nullopt;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::size_t documents = 0;
    // Counts the dirty flags in the raw answer text, stepping past each match; no answer counts as
    // 0. With 4 expected and 3 found, the run is reported as "3 recovered of 4".
    for (std::size_t at = 0; answer && (at = answer->find("\"dirty\":true", at)) != std::string::npos; ++at) ++documents;
    if (documents != static_cast<std::size_t>(count))
      state.SkipWithError(fmt::format("{} recovered of {}: {}", documents, count, answer.value_or("no answer")).c_str());
    p.signal(SIGTERM);
    (void)p.wait_exit();
  }
}

// One iteration repeated five times gives five separate launches per count, each reported with the
// time set by hand.
BENCHMARK(BM_StartUpToFirstAnswer)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
