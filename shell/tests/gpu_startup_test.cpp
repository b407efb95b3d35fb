// The first-frame watch, the relaunch's decisions and arguments, and the watchdog thread driven by
// an observation source of the test's own (the offscreen window never has focus, so a real one
// would count as paused).

#include "shell/gpu/startup.h"

#include "shell/gpu_limits.h"

#include <sys/file.h>

#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::gpu {
namespace {

using backend::Backend;
using testing::ScopedEnv;
using testing::TempDir;

// One step counts as 250 ms, so the step numbers below are times: 80 steps are 20 s and 240 are 60
// s. A change of k_watch_step moves each of those numbers.
constexpr Millis k_dt = k_watch_step;

/// Steps `watch` with the same observation until it answers something other than keep; gives that
/// answer and the number of steps taken (at most `limit`).
std::pair<WatchAction, int> run_until_not_keep(Watch& watch, const Observation& seen, int limit) {
  for (int i = 1; i <= limit; ++i)
    if (const WatchAction a = watch.step(seen, k_dt); a != WatchAction::keep) return {a, i};
  return {WatchAction::keep, limit};
}

TEST(GpuWatchTest, TwoFramesStop) {
  Watch w;
  EXPECT_EQ(w.step({.frames = 2}, k_dt), WatchAction::stop);
  Watch one;
  EXPECT_EQ(one.step({.frames = 1}, k_dt), WatchAction::keep);
  // Even paused or hung-looking, two frames end the watch.
  Watch late;
  // One more step would bring this stall to 60 s. The frames have to be looked at before the pause
  // and the stall, so the answer is stop and not hung.
  late.stall = Millis{59'750};
  EXPECT_EQ(late.step({.frames = 5, .paused = true}, k_dt), WatchAction::stop);
}

// 60 s of stall (240 steps) is hung, one step less is not; 20 s (80 steps) warns once.
TEST(GpuWatchTest, StuckOutsideTheApplicationIsHungAtSixtySeconds) {
  Watch w;
  const Observation stuck{.frames = 0, .heartbeat = 0};
  int warns = 0;
  // Runs steps 1 to 239, that is 59.75 s; the 240th is taken on its own after the loop to pin the
  // exact limit.
  for (int i = 1; i < 240; ++i) {
    const WatchAction a = w.step(stuck, k_dt);
    ASSERT_NE(a, WatchAction::hung) << "step " << i;
    if (a == WatchAction::warn) {
      EXPECT_EQ(i, 80);
      ++warns;
    }
  }
  EXPECT_EQ(warns, 1);
  EXPECT_EQ(w.step(stuck, k_dt), WatchAction::hung);
  EXPECT_EQ(w.stall, k_hung_after);
}

TEST(GpuWatchTest, ProgressResetsTheStall) {
  // A new heartbeat just before the limit starts the stall again.
  Watch w;
  // 79 quiet steps, the warning on the 80th and 159 more make 239, so the stall is 59,750 ms, one
  // step short of hung.
  EXPECT_EQ(run_until_not_keep(w, {.heartbeat = 0}, 79), std::pair(WatchAction::keep, 79));
  EXPECT_EQ(w.step({.heartbeat = 0}, k_dt), WatchAction::warn);
  EXPECT_EQ(run_until_not_keep(w, {.heartbeat = 0}, 159), std::pair(WatchAction::keep, 159));
  EXPECT_EQ(w.stall, Millis{239 * 250});
  // The heartbeat moves on when the application's code returns, so a new value proves that the UI
  // thread is alive. The stall goes back to zero and a full 240 steps are needed again. The
  // warning, already given, doesn't come a second time.
  EXPECT_EQ(w.step({.heartbeat = 1}, k_dt), WatchAction::keep);
  EXPECT_EQ(w.stall, Millis{0});
  EXPECT_EQ(run_until_not_keep(w, {.heartbeat = 1}, 300), std::pair(WatchAction::hung, 240));
  // 90 s inside the application's own code: never hung, the warning once.
  Watch busy;
  // 360 steps are 90 s. Time inside the application's code adds to the total, which brings the
  // warning, but not to the stall, which alone leads to hung here.
  int warns = 0;
  for (int i = 0; i < 360; ++i) {
    const WatchAction a = busy.step({.in_app = true}, k_dt);
    ASSERT_NE(a, WatchAction::hung);
    warns += a == WatchAction::warn;
  }
  EXPECT_EQ(warns, 1);
}

TEST(GpuWatchTest, PausedCountsNothing) {
  Watch m;
  // 1000 steps would be 250 s, far past both limits, if paused time counted.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(m.step({.paused = true}, k_dt), WatchAction::keep);
  EXPECT_EQ(m.total, Millis{0});
  EXPECT_EQ(m.stall, Millis{0});
  // Minimised before the first frame: the warning comes 20 s of unpaused time later.
  EXPECT_EQ(run_until_not_keep(m, {.in_app = true}, 200), std::pair(WatchAction::warn, 80));
  EXPECT_EQ(m.total, k_warn_after);
  // A pause in the middle of a stall starts it again, and holds the total.
  Watch s;
  // With the warning marked as given, the helper isn't stopped by it at step 80 and runs on to
  // 239.
  s.warned = true;
  EXPECT_EQ(run_until_not_keep(s, {}, 239), std::pair(WatchAction::keep, 239));
  // One paused step is enough to clear the stall, while the total keeps its 59,750 ms: the time
  // already waited is still time the user waited.
  EXPECT_EQ(s.step({.paused = true}, k_dt), WatchAction::keep);
  EXPECT_EQ(s.stall, Millis{0});
  EXPECT_EQ(s.total, Millis{239 * 250});
  EXPECT_EQ(run_until_not_keep(s, {}, 300), std::pair(WatchAction::hung, 240));
}

TEST(GpuWatchTest, SumsThatWouldOverflowAreHung) {
  Watch total;
  // Adding 250 to a value 100 below the maximum would overflow a signed number, which C++ leaves
  // undefined, so the check has to come before the sum. The total then stays at the maximum, and
  // the answer is hung even inside the application.
  total.total = Millis::max() - Millis{100};
  total.warned = true;
  EXPECT_EQ(total.step({.in_app = true}, k_dt), WatchAction::hung);
  EXPECT_EQ(total.total, Millis::max());
  Watch stall;
  stall.stall = Millis::max() - Millis{100};
  EXPECT_EQ(stall.step({}, k_dt), WatchAction::hung);
  Watch exact;
  // Here the sum reaches the maximum exactly and still fits, so it is no overflow and the watch
  // goes on.
  exact.total = Millis::max() - k_dt;
  exact.warned = true;
  EXPECT_EQ(exact.step({.in_app = true}, k_dt), WatchAction::keep);
}

TEST(GpuRelaunchTest, WhatAHungStartLeavesOut) {
  const std::vector<std::string> skip{"Gl:8086:3e92"};
  // An adapter is left out if the first argument is true, the number is below 10, and an adapter
  // was chosen that isn't in the skip list yet. The last condition ends a chain of relaunches:
  // each one adds a new label, and with nothing new to add there is no further start.
  EXPECT_EQ(restart_without(true, 0, "Gl:llvmpipe", skip), "Gl:llvmpipe");
  EXPECT_EQ(restart_without(true, 9, "Gl:llvmpipe", skip), "Gl:llvmpipe");
  EXPECT_EQ(restart_without(true, 10, "Gl:llvmpipe", skip), std::nullopt);
  EXPECT_EQ(restart_without(false, 0, "Gl:llvmpipe", skip), std::nullopt);
  EXPECT_EQ(restart_without(true, 0, std::nullopt, skip), std::nullopt);
  EXPECT_EQ(restart_without(true, 0, "Gl:8086:3e92", skip), std::nullopt);
}

TEST(GpuRelaunchTest, ArgumentsOfTheNewStart) {
  // Earlier skip arguments are taken out and one merged argument goes to the end, so lists don't
  // pile up from start to start. The one holding the byte 0xff is not valid text; it isn't read as
  // a skip argument and passes through unchanged. Documents opened while running come after the
  // other arguments.
  const std::vector<std::string> args{"--gpu-skip=A", "doc.vellumtrove", "--gpu-skip=\xff", "--control", "9000",
                                      "--gpu-skip=B"};
  EXPECT_EQ(restart_arguments(args, std::vector<std::string>{"opened.idml"}, std::vector<std::string>{"A", "B", "C"}),
            (std::vector<std::string>{"doc.vellumtrove", "--gpu-skip=\xff", "--control", "9000", "opened.idml",
                                      "--gpu-skip=A,B,C"}));
  // The argument is written even for an empty list, so there is one skip argument in each new
  // command line.
  EXPECT_EQ(restart_arguments({}, {}, {}), std::vector<std::string>{"--gpu-skip="});
}

/// The window as the test wants the watchdog to see it.
class FakeProbe final : public WindowProbe {
 public:
  State state() override { return {frames.load(), paused.load()}; }
  void request_repaint() override { repaints.fetch_add(1); }
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> paused{false};
  std::atomic<int> repaints{0};
};

// The restarter runs on the watchdog thread, so the list is filled under the mutex. The tests read
// it without the mutex after joining that thread, when nothing can write any more.
struct Recorded {
  std::mutex mutex;
  std::vector<std::vector<std::string>> restarts;
};

// Notes the skip list and returns at once, where a real relaunch that works replaces the process
// and doesn't return. No answer stands for success, a text for the reason of a failure. The
// function holds a reference to r, which has to outlive it.
Restarter recording(Recorded& r, std::optional<std::string> answer) {
  return [&r, answer](const std::vector<std::string>& skip) {
    std::lock_guard lock(r.mutex);
    r.restarts.push_back(skip);
    return answer;
  };
}

// One way for the window's run to end, with the state the startup had by then. In the table a
// probe of false is a window that was never created, so there are no frames to ask for.
struct Case {
  std::string_view what;
  Outcome outcome;
  bool graphics_fault = false;
  std::uint64_t frames = 0;
  bool probe = true;
  std::optional<std::string> chosen;
  std::vector<std::string> skip;
  bool software_passed_over = false;
  std::vector<Backend> platform{Backend::gl};
  std::optional<std::vector<std::string>> relaunch;  // the new skip list, none: no relaunch
  std::optional<std::string> message;                // with the restarter failing "exec failed"
};

TEST(GpuRelaunchTest, FinishDecisions) {
  using Kind = Outcome::Kind;
  using L = std::vector<std::string>;
  const std::string help = help_text();
  // A relaunch needs a failure in the graphics layer, fewer than ten frames and something new to
  // leave out; otherwise the message goes to the user. A chosen adapter is added to the skip list.
  // With none chosen, the started backend is added if another is left, and "software-left"
  // remembers that software was passed over. With no other backend left, the backend keys and that
  // marker go and "software" comes in: Gl:1:2, Dx12, software-left becomes Gl:1:2, software.
  const Case cases[] = {
      {"normal end", {Kind::normal, ""}, false, 0, true, "Gl:llvmpipe", {}, false, {Backend::gl}, std::nullopt,
       std::nullopt},
      {"a fault outside the GPU layer", {Kind::fault, "boom"}, false, 0, true, "Gl:llvmpipe", {}, false, {Backend::gl},
       std::nullopt, "boom"},
      {"a graphics fault before frames", {Kind::fault, "lost device"}, true, 0, true, "Gl:8086:3e92", {}, false,
       {Backend::gl}, L{"Gl:8086:3e92"}, "lost device; starting again failed: exec failed"},
      {"a graphics fault after ten frames", {Kind::fault, "lost device"}, true, 10, true, "Gl:8086:3e92", {}, false,
       {Backend::gl}, std::nullopt, "lost device (" + help + ")"},
      {"a GPU-layer error at creation", {Kind::gpu_error, "no context"}, false, 0, false, "Gl:llvmpipe", {"X"}, false,
       {Backend::gl}, L{"X", "Gl:llvmpipe"}, "no context; starting again failed: exec failed"},
      {"a GPU-layer error after 9 frames", {Kind::gpu_error, "no context"}, false, 9, true, "Gl:llvmpipe", {}, false,
       {Backend::gl}, L{"Gl:llvmpipe"}, "no context; starting again failed: exec failed"},
      {"a GPU-layer error after 15 frames", {Kind::gpu_error, "no context"}, false, 15, true, "Gl:llvmpipe", {}, false,
       {Backend::gl}, std::nullopt, "no context (" + help + ")"},
      {"another error", {Kind::other_error, "no display"}, false, 0, true, "Gl:llvmpipe", {}, false, {Backend::gl},
       std::nullopt, "no display"},
      // The label already skipped, one backend, nothing passed over: nothing else to try.
      {"nothing left on one backend", {Kind::gpu_error, "no adapter"}, false, 0, true, "Gl:llvmpipe", {"Gl:llvmpipe"},
       false, {Backend::gl}, std::nullopt, "no adapter (" + help + ")"},
      {"no adapter chosen, software passed over", {Kind::gpu_error, "no adapter"}, false, 0, true, std::nullopt,
       {"Gl:1:2", "Dx12", "software-left"}, true, {Backend::gl}, L{"Gl:1:2", "software"},
       "no adapter; starting again failed: exec failed"},
      {"software already allowed", {Kind::gpu_error, "no adapter"}, false, 0, true, std::nullopt, {"software"}, true,
       {Backend::gl}, std::nullopt, "no adapter (" + help + ")"},
      {"another backend left", {Kind::gpu_error, "no adapter"}, false, 0, true, std::nullopt, {"Gl:1:2"}, true,
       {Backend::dx12, Backend::vulkan}, L{"Gl:1:2", "Dx12", "software-left"},
       "no adapter; starting again failed: exec failed"},
      {"another backend left, software not needed", {Kind::gpu_error, "no adapter"}, false, 0, true, std::nullopt, {},
       false, {Backend::dx12, Backend::vulkan}, L{"Dx12"}, "no adapter; starting again failed: exec failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
    // The same list goes to both, as in a real start: its backend keys steer the fallback, the
    // full list is what a relaunch adds to.
    Startup startup(backend::Fallback::begin(std::nullopt, "0.14.0", backend::skipped_backends(c.skip), c.platform),
                    c.skip);
    auto probe = std::make_shared<FakeProbe>();
    probe->frames = c.frames;
    if (c.probe) startup.created(probe);
    if (c.chosen) startup.choose_adapter(*c.chosen);
    if (c.software_passed_over) startup.pass_software_over();
    // This flag belongs to the process and not to the startup, so each case sets it anew, and it
    // is cleared after the loop to keep it out of later tests.
    set_graphics_fault(c.graphics_fault);
    Recorded r;
    base::ScopedLogCapture capture;
    // The restarter always fails here, which lets finish return and puts the reason for the
    // failure into the message.
    EXPECT_EQ(finish(c.outcome, startup, recording(r, "exec failed")), c.message);
    if (c.relaunch) {
      ASSERT_EQ(r.restarts.size(), 1u);
      EXPECT_EQ(r.restarts[0], *c.relaunch);
      ASSERT_FALSE(capture.records().empty());
      // The record has to be written before the restart is tried, since a relaunch that works
      // leaves no one to write it.
      EXPECT_TRUE(capture.records().back().message.starts_with("the window failed (" + c.outcome.message +
                                                               "): starting again "))
          << capture.records().back().message;
    } else {
      EXPECT_TRUE(r.restarts.empty());
    }
  }
  set_graphics_fault(false);
}

TEST(GpuRelaunchTest, FaultsOfTheGpuLayerAreGraphicsFaults) {
  // The type of the exception decides, not its text. Each call sets the flag or clears it, so an
  // ordinary fault after a graphics fault is not taken for one.
  EXPECT_EQ(note_fault(std::make_exception_ptr(GpuLayerError("shader failed"))), "shader failed");
  EXPECT_TRUE(graphics_fault());
  EXPECT_EQ(note_fault(std::make_exception_ptr(std::runtime_error("bad index"))), "bad index");
  EXPECT_FALSE(graphics_fault());
  // A thrown value that is no std::exception carries no text, so a fixed one is used.
  EXPECT_EQ(note_fault(std::make_exception_ptr(42)), "an unknown fault");
  EXPECT_FALSE(graphics_fault());
}

TEST(GpuLimitsTest, TheTextureSizeAndTheUncapturedErrors) {
  // The larger value wins: an adapter that offers 16384 is used in full, and one that offers 4096
  // doesn't bring the request below 8192.
  EXPECT_EQ(gpu_limits::request_adapter_texture_size(8192, 16384), 16384u);
  EXPECT_EQ(gpu_limits::request_adapter_texture_size(8192, 4096), 8192u);
  gpu_limits::UncapturedErrors errors;
  base::ScopedLogCapture capture;
  // Just the last text is remembered. Three times a, then b, then a twice gives three records: a
  // repeat in a row is dropped, but a text that comes back after another is logged again. An error
  // raised on each frame thus can't flood the log.
  for (const char* text : {"a", "a", "a", "b", "a", "a"}) errors.report(text);
  std::vector<std::string> logged;
  for (const auto& r : capture.records()) {
    EXPECT_EQ(r.level, base::LogLevel::error);
    EXPECT_EQ(r.target, "vellumtrove::gpu_limits");
    logged.push_back(r.message);
  }
  EXPECT_EQ(logged, (std::vector<std::string>{"graphics: a", "graphics: b", "graphics: a"}));
}

TEST(GpuStartupTest, SharedStateBookkeeping) {
  Startup s(std::nullopt, {"A"});
  EXPECT_EQ(s.heartbeat(), 0u);
  // enter and leave bracket the application's own code. leave also moves the heartbeat on, and
  // that is the progress the watch looks for.
  s.enter();
  EXPECT_TRUE(s.in_app());
  s.leave();
  EXPECT_FALSE(s.in_app());
  EXPECT_EQ(s.heartbeat(), 1u);
  EXPECT_EQ(s.take_notice(), std::nullopt);
  // A newer notice replaces one not yet taken, and taking it empties the place, so it is shown
  // once.
  s.set_notice("one");
  s.set_notice("two");
  EXPECT_EQ(s.take_notice(), "two");
  EXPECT_EQ(s.take_notice(), std::nullopt);
  s.opening(std::vector<std::string>{"a"});
  s.opening(std::vector<std::string>{"b", "c"});
  EXPECT_EQ(s.opening_list(), (std::vector<std::string>{"a", "b", "c"}));
  // The opposite of the notice: the first adapter stays, because it is the one the window was
  // started on.
  s.choose_adapter("first");
  s.choose_adapter("second");
  EXPECT_EQ(s.chosen_adapter(), "first");
  EXPECT_FALSE(s.is_ready());
  s.ready();
  EXPECT_TRUE(s.is_ready());
  // No fallback: nothing to mark, no notice.
  s.presented();
  EXPECT_EQ(s.status_line(), std::nullopt);
  EXPECT_FALSE(s.software_last());
}

TEST(GpuStartupTest, PresentedAndStartedWithMoveTheRecord) {
  TempDir tmp;
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  const std::filesystem::path path = tmp.path() / "gpu.json";
  Startup s(backend::Fallback::begin(path, "0.14.0", {}), {});
  EXPECT_NE(testing::read_file(path).find("\"trying\": \"gl\""), std::string::npos);
  // The value none stands for no backend the record could hold, so it has no name to write; Vulkan
  // in the next call does.
  s.started_with(backend::LayerBackend::none);
  s.started_with(backend::LayerBackend::vulkan);
  EXPECT_NE(testing::read_file(path).find("\"trying\": \"vulkan\""), std::string::npos);
  // A frame was shown, so the backend is taken out of "trying" and a later crash is no longer
  // blamed on it.
  s.presented();
  EXPECT_NE(testing::read_file(path).find("\"trying\": null"), std::string::npos);
}

// The watchdog thread on an observation source of the test's own; its wait shortened, its steps
// still counted as 250 ms each.
struct ThreadRun {
  std::shared_ptr<Startup> startup;
  std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
  Recorded recorded;
  std::atomic<int> ended{0};
};

WatchOptions fast(ThreadRun& run, std::optional<std::string> restart_answer) {
  WatchOptions o;
  // Without the wait, 240 steps pass in a moment instead of a minute, and the watch still adds 250
  // ms for each.
  o.sleep = std::chrono::milliseconds(0);
  o.restart = recording(run.recorded, std::move(restart_answer));
  // Counts the call where the real option would end the process, which would take the test program
  // with it.
  o.end = [&run] { run.ended.fetch_add(1); };
  return o;
}

TEST(GpuWatchThreadTest, AHungWindowRelaunchesWithoutItsAdapter) {
  ThreadRun run;
  run.startup = std::make_shared<Startup>(std::nullopt, std::vector<std::string>{"Gl:1:2"});
  run.startup->choose_adapter("Gl:llvmpipe");
  // The probe, the adapter and the ready mark are in place before the thread starts, so it watches
  // from its first step and the numbers below don't depend on timing.
  run.startup->created(run.probe);
  run.startup->ready();
  base::ScopedLogCapture capture;
  auto thread = watch_first_frame(run.startup, fast(run, std::nullopt));
  ASSERT_TRUE(thread) << thread.error();
  thread->join();
  // The new list is the old one with the stuck adapter added at the end, so an adapter left out
  // earlier stays out.
  ASSERT_EQ(run.recorded.restarts.size(), 1u);
  EXPECT_EQ(run.recorded.restarts[0], (std::vector<std::string>{"Gl:1:2", "Gl:llvmpipe"}));
  EXPECT_EQ(run.ended.load(), 1);
  // One request for a repaint goes with each step, and hung takes 240 of them.
  EXPECT_GE(run.probe->repaints.load(), 240);
  // The notice was left at the 20 s warning and is still there, since nobody has taken it.
  EXPECT_EQ(run.startup->take_notice(),
            "The window took over 20 s to show on Gl:llvmpipe. If it stays black, see the log; VELLUMTROVE_GPU_ADAPTER "
            "or VELLUMTROVE_GPU_POWER chooses another graphics processor.");
  std::vector<std::string> logged;
  for (const auto& r : capture.records())
    if (r.target == "vellumtrove::gpu") logged.push_back(r.message);
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "the window's first frame hasn't reached the screen in 20s on graphics adapter Gl:llvmpipe",
                        "the window's first frame didn't reach the screen and the UI thread was stuck in the graphics "
                        "stack for 60s on graphics adapter Gl:llvmpipe: starting again without it"}));
}

TEST(GpuWatchThreadTest, AFailedRelaunchIsLoggedAndTheThreadEnds) {
  ThreadRun run;
  run.startup = std::make_shared<Startup>(std::nullopt, std::vector<std::string>{});
  // No probe is handed over here, so no window was created; the watch still counts the time and
  // finds the start hung.
  run.startup->choose_adapter("Gl:llvmpipe");
  run.startup->ready();
  base::ScopedLogCapture capture;
  auto thread = watch_first_frame(run.startup, fast(run, "no such file"));
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_EQ(run.recorded.restarts.size(), 1u);
  // The process must not be ended when no new one has taken over, so the failure is logged and the
  // stuck window stays.
  EXPECT_EQ(run.ended.load(), 0);
  EXPECT_EQ(capture.records().back().message, "starting again failed: no such file");
}

TEST(GpuWatchThreadTest, NothingToLeaveOutOrFramesShownEndTheThreadQuietly) {
  for (const bool presenting : {false, true}) {
    SCOPED_TRACE(presenting);
    ThreadRun run;
    // Already skipped: the hung case finds nothing to leave out.
    run.startup = std::make_shared<Startup>(std::nullopt, std::vector<std::string>{"Gl:llvmpipe"});
    run.startup->choose_adapter("Gl:llvmpipe");
    run.startup->created(run.probe);
    if (presenting) run.probe->frames = 2;
    run.startup->ready();
    auto thread = watch_first_frame(run.startup, fast(run, std::nullopt));
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_TRUE(run.recorded.restarts.empty());
    EXPECT_EQ(run.ended.load(), 0);
    // With two frames the first step already stops the watch, after one repaint request. Without
    // frames it runs the full 240 steps and then finds the adapter skipped already, so it neither
    // relaunches nor ends the process.
    EXPECT_EQ(run.probe->repaints.load(), presenting ? 1 : 240);
  }
}

TEST(GpuWatchThreadTest, APausedWindowIsNeverHung) {
  ThreadRun run;
  run.startup = std::make_shared<Startup>(std::nullopt, std::vector<std::string>{});
  run.startup->choose_adapter("Gl:llvmpipe");
  run.probe->paused = true;
  run.startup->created(run.probe);
  run.startup->ready();
  auto thread = watch_first_frame(run.startup, fast(run, std::nullopt));
  ASSERT_TRUE(thread);
  // Long past 240 steps, then the frames come.
  while (run.probe->repaints.load() < 2000) std::this_thread::yield();
  // The window stays marked as paused; the frames alone have to end the watch, or the join below
  // would never return.
  run.probe->frames = 2;
  thread->join();
  EXPECT_TRUE(run.recorded.restarts.empty());
  // Paused time doesn't lead to the 20 s notice either.
  EXPECT_EQ(run.startup->take_notice(), std::nullopt);
}

// The relaunch in place: a helper program execs itself through `restart` and reports, from the new
// image, its process id, its arguments and the descriptors it inherited.
TEST(GpuRelaunchTest, RestartReplacesTheImageAndPassesNoDescriptorOn) {
  TempDir tmp;
  const std::filesystem::path report = tmp.path() / "report.txt";
  // The helper's control server listens on a port the system chooses, which nobody can take first;
  // the port on its command line is only passed on.
  const std::uint16_t port = 7984;
  testing::Process helper(VT_RESTART_HELPER,
                          {"doc.vellumtrove", "--gpu-skip=Old", "--control", std::to_string(port)},
                          {{"VT_HELPER_DIR", tmp.path().string()}, {"VT_HELPER_PORT", "0"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}, {"PATH", "/usr/bin:/bin"}},
                          tmp.path() / "out.txt", tmp.path() / "err.txt");
  // The text is printed by the new image, so the report is read after the exec and not halfway
  // through it.
  ASSERT_TRUE(helper.wait_for("after exec")) << helper.err();
  std::ifstream in(report);
  std::map<std::string, std::string> facts;
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    // Each line is a name, a tab and a value. Lines with the same name are joined with a bar,
    // which is how the arguments, one on each line, become a single text to compare.
    if (tab != std::string::npos) facts[line.substr(0, tab)] += (facts.contains(line.substr(0, tab)) ? "|" : "") + line.substr(tab + 1);
  }
  // An exec keeps the process id, while a newly started child would have another. The same id
  // before and after shows that the image was replaced in place.
  EXPECT_EQ(facts["pid before"], std::to_string(helper.pid()));
  EXPECT_EQ(facts["pid after"], std::to_string(helper.pid()));
  // Opened before the exec without close-on-exec: none of ours.
  EXPECT_EQ(facts["not close-on-exec before"], "") << helper.err();
  // Just the three standard descriptors may be open in the new image. Anything else would be a
  // file, lock or socket kept open with no owner in the program.
  EXPECT_EQ(facts["descriptors after"], "0 1 2") << helper.err();
  // The old skip argument is gone and its entry comes back in the merged one, ahead of the adapter
  // just left out. The queued document stands before it, and the control port passes through
  // untouched.
  EXPECT_EQ(facts["arguments after"], "doc.vellumtrove|--control|" + std::to_string(port) + "|queued.idml|--gpu-skip=Old,Gl:llvmpipe");
  // The lock and the port are free for others while the new image runs.
  const std::string lock = facts["lock"];
  ASSERT_FALSE(lock.empty());
  // Opening the file again matters: a flock lock belongs to the open file description, so a
  // descriptor inherited through the exec would still hold it against this one. LOCK_NB makes that
  // a failed check instead of a test that hangs.
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << lock;
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the recovery lock was inherited";
  ::close(fd);
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the control listener was inherited";
  ::close(s);
  // Comes after the checks that need the new image to be running, and before the wait for its
  // exit.
  std::ofstream(tmp.path() / "done").close();
  EXPECT_EQ(helper.wait_exit(), 0) << helper.err();
}

TEST(GpuRelaunchTest, ARefusedRestartGivesTheTryingValueBack) {
  TempDir tmp;
  testing::Process helper(VT_RESTART_HELPER, {},
                          {{"VT_HELPER_DIR", tmp.path().string()}, {"VT_HELPER_PORT", "0"},
                           {"VT_HELPER_TOO_LONG", "1"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                          tmp.path() / "out.txt", tmp.path() / "err.txt");
  // The exec is refused by the system here, so restart returns in the old image and the helper
  // reports the failure itself.
  EXPECT_EQ(helper.wait_exit(), 3) << helper.err();
  const std::string report = testing::read_file(tmp.path() / "report.txt");
  EXPECT_NE(report.find("restart failed\t"), std::string::npos) << report;
  EXPECT_NE(report.find("Argument list too long"), std::string::npos) << report;
  // The relaunch takes the backend out of "trying" first, as otherwise the new start would count
  // it as failed. After a refusal the old process still runs without a proven frame, so the value
  // has to be put back for the next start to find.
  EXPECT_NE(report.find("\"trying\": \"gl\""), std::string::npos) << report;
  // Written twice in between: taken out, then given back.
  EXPECT_NE(report.find("replaced\t2\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace vt::shell::gpu
