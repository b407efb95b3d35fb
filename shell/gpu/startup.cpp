/*
 * Gets the program past a graphics adapter or backend that can't show the window, by starting it
 * again with a longer skip list. A thread runs watch_loop(), which feeds what it sees of the
 * shared Startup into Watch::step() and restarts when the UI thread hangs before the window shows.
 * finish() handles a window that ended with an error and picks what to leave out next. Both use
 * restart() unless the caller hands in a function of its own, and restart() returns only when it
 * failed.
 */
#include "shell/gpu/startup.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "shell/gpu/adapters.h"

namespace vt::shell::gpu {
namespace {

constexpr std::string_view k_log = "vellumtrove::gpu";
constexpr std::string_view k_skip_prefix = "--gpu-skip=";

bool holds(std::span<const std::string> list, std::string_view entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

/// a + b, or none when it would overflow.
std::optional<Millis> add(Millis a, Millis b) {
  // Compares with the room left instead of adding first, as signed overflow is undefined. It
  // relies on a not being negative.
  if (b.count() > Millis::max().count() - a.count()) return std::nullopt;
  return a + b;
}

std::atomic<bool> g_graphics_fault{false};
// The handler that on_terminate() passes control on to; null until watch_panics() has found one.
std::terminate_handler g_previous_terminate = nullptr;

void flush_log() {
  // Records reach the file as they are logged; taking the lock waits for one being written.
  base::with_log_lock([] {});
}

}  // namespace

// [SECTION] Startup

Startup::Startup(std::optional<backend::Fallback> fallback, std::vector<std::string> skip_list,
                 std::vector<std::string> program_args)
    : skip_list_(std::move(skip_list)), program_args_(std::move(program_args)), fallback_(std::move(fallback)) {}

void Startup::started_with(backend::LayerBackend b) {
  const std::optional<backend::Backend> used = backend::of(b);
  // A layer backend that maps to no fallback backend leaves the fallback as it was.
  if (!used) return;
  with_fallback([&](std::optional<backend::Fallback>& f) {
    if (f) f->started_with(*used);
  });
}

std::optional<std::string> Startup::status_line() {
  return with_fallback([](std::optional<backend::Fallback>& f) { return f ? f->status_line() : std::nullopt; });
}

void Startup::set_notice(std::string text) {
  std::lock_guard lock(notice_mutex_);
  // A newer notice replaces one not yet taken.
  notice_ = std::move(text);
}

std::optional<std::string> Startup::take_notice() {
  std::lock_guard lock(notice_mutex_);
  // Read and emptied under one lock, so a notice is handed out once.
  return std::exchange(notice_, std::nullopt);
}

std::optional<backend::Backend> Startup::caught() {
  return with_fallback(
      [](std::optional<backend::Fallback>& f) { return f ? f->finished() : std::optional<backend::Backend>(); });
}

void Startup::opening(std::span<const std::string> paths) {
  std::lock_guard lock(opening_mutex_);
  // Paths add up in the order given, repeats included; restart() puts them on the new command
  // line.
  opening_.insert(opening_.end(), paths.begin(), paths.end());
}

std::vector<std::string> Startup::opening_list() const {
  std::lock_guard lock(opening_mutex_);
  return opening_;
}

bool Startup::software_last() {
  const std::vector<backend::Backend> skipped = backend::skipped_backends(skip_list_);
  return with_fallback([&](std::optional<backend::Fallback>& f) { return f && f->next_after(skipped).has_value(); });
}

// [SECTION] Watch

WatchAction Watch::step(const Observation& seen, Millis dt) {
  // 1.
  if (seen.frames > 1) return WatchAction::stop;
  // 2.
  if (seen.paused) {
    // A paused window isn't expected to draw, so the stall starts over, while the total stands
    // still and keeps its value.
    stall = Millis{0};
    return WatchAction::keep;
  }
  // 3.
  const std::optional<Millis> new_total = add(total, dt);
  // A sum too large to hold is pinned to the maximum and counts as hung, where a wrapped one would
  // look like a fresh start.
  total = new_total.value_or(Millis::max());
  if (!new_total) return WatchAction::hung;
  // 4.
  if (seen.in_app || seen.heartbeat != last_heartbeat) {
    // A changed heartbeat, or being inside the app's own code, shows that the UI thread isn't
    // stuck in graphics.
    last_heartbeat = seen.heartbeat;
    stall = Millis{0};
  } else {
    // Only unbroken stalling counts. With a step of 1 s and a limit of 10 s, say, the tenth
    // stalled step in a row answers hung, and one heartbeat in between starts the count again.
    const std::optional<Millis> new_stall = add(stall, dt);
    stall = new_stall.value_or(Millis::max());
    if (!new_stall || stall >= k_hung_after) return WatchAction::hung;
  }
  // 5.
  if (total >= k_warn_after && !warned) {
    // Said once, after which the watch goes on. The total isn't reset by progress, so a slow but
    // living start is warned about too; a step that reaches both limits has already answered hung
    // above.
    warned = true;
    return WatchAction::warn;
  }
  return WatchAction::keep;
}

// Gives the adapter to leave out, or nothing when a restart wouldn't help. An adapter already on
// the list gives nothing: adding it again would start the program with the same choices and could
// go on without end.
std::optional<std::string> restart_without(bool hung, std::uint64_t frames, const std::optional<std::string>& label,
                                           std::span<const std::string> skip_list) {
  if (!hung || frames >= k_relaunch_frames || !label || holds(skip_list, *label)) return std::nullopt;
  return label;
}

namespace {

void watch_loop(const std::shared_ptr<Startup>& startup, const WatchOptions& options) {
  base::set_thread_name("first frame");
  Watch watch;
  while (true) {
    // 1, 2.
    std::this_thread::sleep_for(options.sleep);
    // Rounds before this point don't reach step(), so they count towards neither limit.
    if (!startup->is_ready()) continue;
    // 3.
    Observation seen;
    if (const std::shared_ptr<WindowProbe> probe = startup->probe()) {
      const WindowProbe::State state = probe->state();
      seen.frames = state.frames;
      seen.paused = state.paused;
      // The watch stops only above one frame, so a window that would rest after its first is asked
      // for another.
      probe->request_repaint();
    }
    seen.heartbeat = startup->heartbeat();
    seen.in_app = startup->in_app();
    const std::optional<std::string> chosen = startup->chosen_adapter();
    // For the messages only; restart_without() gets the optional itself, so this placeholder can't
    // enter the skip list.
    const std::string label = chosen.value_or("(none)");
    // 4, 5.
    switch (watch.step(seen, k_watch_step)) {
      // Each round counts as k_watch_step however long options.sleep was, so the sleep sets the
      // pace and not the limits.
      case WatchAction::keep: continue;
      case WatchAction::stop: return;
      case WatchAction::warn: {
        // 6.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(k_warn_after).count();
        base::log(base::LogLevel::warn, k_log,
                  fmt::format("the window's first frame hasn't reached the screen in {}s on graphics adapter {}",
                              seconds, label));
        startup->set_notice(fmt::format(
            "The window took over {} s to show on {}. If it stays black, see the log; {} or {} chooses another "
            "graphics processor.",
            seconds, label, k_adapter_variable, k_power_variable));
        continue;
      }
      // Leaves the switch, not the loop: the restart below follows.
      case WatchAction::hung: break;
    }
    // 7.
    const std::optional<std::string> leave_out = restart_without(true, seen.frames, chosen, startup->skip_list());
    if (!leave_out) return;
    base::log(base::LogLevel::error, k_log,
              fmt::format("the window's first frame didn't reach the screen and the UI thread was stuck in the "
                          "graphics stack for {}s on graphics adapter {}: starting again without it",
                          std::chrono::duration_cast<std::chrono::seconds>(k_hung_after).count(), *leave_out));
    std::vector<std::string> new_skip = startup->skip_list();
    new_skip.push_back(*leave_out);
    const std::optional<std::string> failed =
        options.restart ? options.restart(new_skip) : std::optional<std::string>(restart(new_skip, *startup));
    if (failed) {
      base::log(base::LogLevel::error, k_log, fmt::format("starting again failed: {}", *failed));
      return;
    }
    // Reached only when options.restart reported success, since restart() either replaces the
    // process or returns an error. The old process must end then, and its UI thread can't be
    // waited for.
    if (options.end)
      options.end();
    else
      end_hung_process();
    return;
  }
}

}  // namespace

// The thread holds its own share of the start-up state, so it may outlast the caller's. The caller
// must join or detach what it gets, as destroying a joinable std::thread terminates the program. A
// thread that can't be started is logged and returned as an error.
std::expected<std::thread, std::string> watch_first_frame(std::shared_ptr<Startup> startup, WatchOptions options) {
  try {
    std::thread thread([startup = std::move(startup), options = std::move(options)] {
      // An exception leaving a thread's function would terminate the program; caught here, it
      // costs only the watch.
      try {
        watch_loop(startup, options);
      } catch (const std::exception& e) {
        base::log(base::LogLevel::error, k_log, fmt::format("the first-frame watch stopped: {}", e.what()));
      }
    });
    // The kernel's name is cut to 15 bytes and allows no more; base keeps the whole one for the log.
    (void)pthread_setname_np(thread.native_handle(), "first frame");
    return thread;
  } catch (const std::system_error& e) {
    base::log(base::LogLevel::warn, k_log, fmt::format("no watch on the window's first frame: {}", e.what()));
    return std::unexpected(std::string(e.what()));
  }
}

// [SECTION] Faults

namespace {
void on_terminate() {
  // Terminate can also be called with no exception in flight, as when a joinable thread is
  // destroyed; there is nothing to note then, and note_fault() needs a non-null pointer.
  if (std::exception_ptr current = std::current_exception()) (void)note_fault(current);
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}
}  // namespace

void watch_panics() {
  std::terminate_handler previous = std::set_terminate(on_terminate);
  // On a second call the previous handler is on_terminate itself; storing it would make the
  // handler call itself without end.
  if (previous != on_terminate) g_previous_terminate = previous;
}

std::string note_fault(std::exception_ptr fault) {
  try {
    // Thrown again only to sort it by type. The latest fault decides the flag, so one from outside
    // graphics clears what an earlier graphics fault had set.
    std::rethrow_exception(std::move(fault));
  } catch (const GpuLayerError& e) {
    g_graphics_fault.store(true);
    return e.what();
  } catch (const std::exception& e) {
    g_graphics_fault.store(false);
    return e.what();
  } catch (...) {
    g_graphics_fault.store(false);
    return "an unknown fault";
  }
}

bool graphics_fault() { return g_graphics_fault.load(); }
void set_graphics_fault(bool value) { g_graphics_fault.store(value); }

// [SECTION] Relaunch

std::vector<std::string> restart_arguments(std::span<const std::string> args, std::span<const std::string> opening,
                                           std::span<const std::string> new_skip) {
  // Earlier skip arguments are dropped and one new one is added, so new_skip must hold the old
  // entries too. From "--x --gpu-skip=a", the path f and the list a, b come "--x f
  // --gpu-skip=a,b".
  std::vector<std::string> out;
  for (const std::string& a : args)
    if (!(base::utf8::is_valid(a) && a.starts_with(k_skip_prefix))) out.push_back(a);
  out.insert(out.end(), opening.begin(), opening.end());
  std::string skip(k_skip_prefix);
  for (std::size_t i = 0; i < new_skip.size(); ++i) {
    if (i > 0) skip += ',';
    skip += new_skip[i];
  }
  out.push_back(std::move(skip));
  return out;
}

std::expected<void, std::string> close_descriptors_on_exec() {
  // Marks descriptors from 3 up instead of closing them, so that the program keeps its files if
  // the exec fails; the three standard streams pass to the new image.
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return {};
  // Kernels before 5.11: every open descriptor by name.
  std::error_code ec;
  std::vector<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long fd = std::strtol(name.c_str(), &end, 10);
    // Takes only names that are whole numbers above 2. They are gathered first and marked later,
    // as the iteration itself holds a descriptor open.
    if (end != nullptr && *end == '\0' && fd > 2) fds.push_back(static_cast<int>(fd));
  }
  if (ec) return std::unexpected(fmt::format("/proc/self/fd: {}", ec.message()));
  for (int fd : fds) {
    const int flags = ::fcntl(fd, F_GETFD);
    // The folder's own descriptor is closed again by now.
    if (flags < 0) continue;
    if (::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return std::unexpected(fmt::format("descriptor {}: {}", fd, std::strerror(errno)));
  }
  return {};
}

// A returned text always means failure. The steps that can fail early come before caught(), so
// only a failed execv has to hand the backend back to the fallback with retry().
std::string restart(const std::vector<std::string>& new_skip, Startup& startup) {
  // 1.
  flush_log();
  // 2.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fmt::format("the program's path: {}", ec.message());
  // 3.
  const std::vector<std::string> opening = startup.opening_list();
  std::vector<std::string> args = restart_arguments(startup.program_args(), opening, new_skip);
  args.insert(args.begin(), exe.string());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into the strings of args, so args must stay unchanged until execv; the
  // program's path was inserted before for that reason.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (auto marked = close_descriptors_on_exec(); !marked) return marked.error();
  // 4.
  const std::optional<backend::Backend> trying = startup.caught();
  // 5. /proc/self/exe is this very image even when its file was replaced or removed since.
  ::execv("/proc/self/exe", argv.data());
  // Copied at once, since later calls may change errno or the text behind strerror.
  const std::string error = std::strerror(errno);
  // 6.
  startup.with_fallback([&](std::optional<backend::Fallback>& f) {
    if (f) f->retry(trying);
  });
  return fmt::format("{}: {}", exe.string(), error);
}

void end_hung_process() {
  // _exit runs no destructors and no exit handlers, which might wait for the stuck thread, so the
  // log is settled here first.
  flush_log();
  ::_exit(0);
}

// [SECTION] finish

std::string help_text() {
  return fmt::format(
      "to choose a graphics adapter or backend, see the README's \"Graphics start-up\" ({}, {}, {})",
      backend::k_backend_variable, k_adapter_variable, k_power_variable);
}

// Returns the text to report, or nothing after a normal end or a restart that took. It leaves out
// as little as it can: first the adapter, then the whole backend, and at last it turns to a
// software renderer.
std::optional<std::string> finish(const Outcome& outcome, Startup& startup, const Restarter& restart_fn) {
  // 1.
  if (outcome.kind == Outcome::Kind::normal) return std::nullopt;
  // 2.
  const std::string& message = outcome.message;
  const std::string with_help = fmt::format("{} ({})", message, help_text());
  // 3.
  const auto drew_frames = [&] {
    const std::shared_ptr<WindowProbe> probe = startup.probe();
    // Without a probe the window counts as not having drawn. One that reached k_relaunch_frames
    // gets its error reported instead of a restart.
    return probe && probe->state().frames >= k_relaunch_frames;
  };
  switch (outcome.kind) {
    case Outcome::Kind::fault:
      // Another adapter wouldn't cure a fault from outside graphics, so the message goes back
      // without the advice on adapters.
      if (!graphics_fault()) return message;
      if (drew_frames()) return with_help;
      break;
    case Outcome::Kind::gpu_error:
      if (drew_frames()) return with_help;
      break;
    default: return message;
  }
  // 4.
  const std::vector<backend::Backend> skipped = backend::skipped_backends(startup.skip_list());
  // Both answers are taken in one call, so they describe the same state of the fallback.
  const auto [started, next] = startup.with_fallback([&](std::optional<backend::Fallback>& f) {
    return f ? std::pair(std::optional(f->started()), f->next_after(skipped))
             : std::pair(std::optional<backend::Backend>(), std::optional<backend::Backend>());
  });
  const std::vector<std::string>& skip = startup.skip_list();
  std::vector<std::string> new_skip = skip;
  std::string reason;
  if (const std::optional<std::string> label = startup.chosen_adapter(); label && !holds(skip, *label)) {
    new_skip.push_back(*label);
    reason = fmt::format("without graphics adapter {}", *label);
  } else {
    // The passed-over flag lives in this process only; the "software-left" entry carries it
    // through restarts on the command line.
    const bool software_needed = startup.software_passed_over() || holds(skip, "software-left");
    if (started && next) {
      new_skip.emplace_back(backend::key(*started));
      if (software_needed && !holds(new_skip, "software-left")) new_skip.emplace_back("software-left");
      reason = fmt::format("with {} (no {} graphics adapter could show the window)", backend::name(*next),
                           backend::name(*started));
    } else if (!software_needed || holds(skip, "software")) {
      // No backend is left, and software was either not passed over or already asked for. Another
      // restart would only repeat this one, so the chain ends with a message.
      return with_help;
    } else {
      // Backend keys and the marker go, while other entries such as adapter labels stay: a label,
      // a backend key and "software-left" become the label and "software".
      std::erase_if(new_skip, [](const std::string& e) { return e == "software-left" || backend::from_key(e); });
      new_skip.emplace_back("software");
      reason = "on a software renderer (no graphics processor could show the window)";
    }
  }
  // 5.
  base::log(base::LogLevel::error, k_log, fmt::format("the window failed ({}): starting again {}", message, reason));
  const std::optional<std::string> failed =
      restart_fn ? restart_fn(new_skip) : std::optional<std::string>(restart(new_skip, startup));
  // Only restart_fn can bring control here with success; after restart() there is always an error
  // to report.
  if (!failed) return std::nullopt;
  return fmt::format("{}; starting again failed: {}", message, *failed);
}

}  // namespace vt::shell::gpu
