#pragma once
// The graphics start-up state shared by the main thread, the interface thread, the first-frame
// watchdog and the adapter selector; the watchdog itself; and the relaunch that starts the program
// again on another adapter, backend or a software renderer, passing what failed on through the
// `--gpu-skip=` argument.
//
// Locks: the notice, the fallback and the opening list each have a mutex of their own, never held
// together; the heartbeat is an atomic counter; the chosen adapter, the window probe and the ready
// instant are set once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/gpu/backend.h"

namespace vt::shell::gpu {

/// The GPU layer's one exception type: a fault of this type is a graphics fault.
class GpuLayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the watchdog reads of the window, from its own thread.
class WindowProbe {
 public:
  struct State {
    /// Frames the toolkit has completed.
    std::uint64_t frames = 0;
    /// Minimised, occluded or without keyboard focus; a state never reported counts as not paused.
    bool paused = false;
  };
  virtual ~WindowProbe() = default;
  [[nodiscard]] virtual State state() = 0;
  /// Keeps the toolkit producing frames.
  virtual void request_repaint() = 0;
};

/// A value written once; later writes are ignored. Safe to read from any thread.
template <class T>
class SetOnce {
 public:
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (value_) return false;
    value_ = std::move(value);
    return true;
  }
  [[nodiscard]] std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

class Startup {
 public:
  using Clock = std::chrono::steady_clock;

  /// `program_args` are the process's arguments after the program name, as bytes, for a relaunch.
  Startup(std::optional<backend::Fallback> fallback, std::vector<std::string> skip_list,
          std::vector<std::string> program_args = {});

  [[nodiscard]] const std::vector<std::string>& skip_list() const { return skip_list_; }
  [[nodiscard]] const std::vector<std::string>& program_args() const { return program_args_; }

  /// Around each per-frame call into the application: `leave` adds 1 to the heartbeat.
  void enter() { in_app_.store(true); }
  void leave() {
    in_app_.store(false);
    heartbeat_.fetch_add(1);
  }
  [[nodiscard]] bool in_app() const { return in_app_.load(); }
  [[nodiscard]] std::uint64_t heartbeat() const { return heartbeat_.load(); }

  /// The window creator has finished; the first call counts.
  void ready() { (void)ready_.set(Clock::now()); }
  [[nodiscard]] bool is_ready() const { return ready_.get().has_value(); }
  /// The window exists; the first probe counts.
  void created(std::shared_ptr<WindowProbe> probe) { (void)probe_.set(std::move(probe)); }
  [[nodiscard]] std::shared_ptr<WindowProbe> probe() const { return probe_.get().value_or(nullptr); }

  /// The backend the GPU layer uses, once the window exists.
  void started_with(backend::LayerBackend b);
  [[nodiscard]] std::optional<std::string> status_line();

  void set_notice(std::string text);
  [[nodiscard]] std::optional<std::string> take_notice();

  /// The first frames were shown (and at exit): the record's "trying" is cleared.
  void presented() { (void)caught(); }
  /// Takes the record's "trying" out and saves it; gives the old value.
  std::optional<backend::Backend> caught();

  /// Documents the system asked to open, handed on to a relaunch.
  void opening(std::span<const std::string> paths);
  [[nodiscard]] std::vector<std::string> opening_list() const;

  template <class F>
  auto with_fallback(F&& fn) {
    std::lock_guard lock(fallback_mutex_);
    return fn(fallback_);
  }

  /// The selector's first success.
  void choose_adapter(std::string label) { (void)chosen_.set(std::move(label)); }
  [[nodiscard]] std::optional<std::string> chosen_adapter() const { return chosen_.get(); }

  void pass_software_over() { software_passed_over_.store(true); }
  [[nodiscard]] bool software_passed_over() const { return software_passed_over_.load(); }
  /// Whether software renderers are tried last in another start: only when a fallback exists and
  /// it still has a backend to try. With none left, passing them over would drop what may be the
  /// only adapter and relaunch onto it at every start.
  [[nodiscard]] bool software_last();

 private:
  const std::vector<std::string> skip_list_;
  const std::vector<std::string> program_args_;
  SetOnce<std::string> chosen_;
  SetOnce<std::shared_ptr<WindowProbe>> probe_;
  SetOnce<Clock::time_point> ready_;
  std::atomic<std::uint64_t> heartbeat_{0};
  std::atomic<bool> in_app_{false};
  std::atomic<bool> software_passed_over_{false};
  std::mutex notice_mutex_;
  std::optional<std::string> notice_;
  std::mutex fallback_mutex_;
  std::optional<backend::Fallback> fallback_;
  mutable std::mutex opening_mutex_;
  std::vector<std::string> opening_;
};

// [SECTION] The first-frame watchdog

/// Durations of the watch, counted in its steps rather than measured.
using Millis = std::chrono::duration<std::uint64_t, std::milli>;
inline constexpr Millis k_watch_step{250};
inline constexpr Millis k_warn_after{20'000};
inline constexpr Millis k_hung_after{60'000};
/// A window that has drawn this many frames is never relaunched.
inline constexpr std::uint64_t k_relaunch_frames = 10;

struct Observation {
  std::uint64_t frames = 0;
  std::uint64_t heartbeat = 0;
  bool in_app = false;
  bool paused = false;
};

enum class WatchAction : std::uint8_t { keep, stop, warn, hung };

struct Watch {
  Millis total{0};
  Millis stall{0};
  std::uint64_t last_heartbeat = 0;
  bool warned = false;

  /// Stops after two frames; a paused window counts nothing; progress (in-application code or a
  /// new heartbeat) resets the stall; 20 s of unpaused time warns once, 60 s of stall is hung. Sums
  /// saturate, and one that would overflow is hung.
  WatchAction step(const Observation& seen, Millis dt);
};

/// Starts the new process with the new skip list; gives the error, or none when the new start is a
/// separate process and this one should end.
using Restarter = std::function<std::optional<std::string>(const std::vector<std::string>& new_skip)>;

struct WatchOptions {
  /// The real wait between two steps; each step counts `k_watch_step` whatever it is.
  std::chrono::milliseconds sleep{250};
  /// `restart` on the shared state when empty.
  Restarter restart;
  /// `end_hung_process` when empty.
  std::function<void()> end;
};

/// Starts the "first frame" thread. The caller detaches or joins it.
[[nodiscard]] std::expected<std::thread, std::string> watch_first_frame(std::shared_ptr<Startup> startup,
                                                                        WatchOptions options = {});

/// The label to leave out of a hung start: the chosen one when hung, before the tenth frame, known
/// and not yet skipped.
[[nodiscard]] std::optional<std::string> restart_without(bool hung, std::uint64_t frames,
                                                         const std::optional<std::string>& label,
                                                         std::span<const std::string> skip_list);

// [SECTION] Faults and the relaunch

/// Installs a terminate handler that records a graphics fault before calling the previous one.
void watch_panics();
/// Records whether the fault is the GPU layer's and gives its message (`what()`).
std::string note_fault(std::exception_ptr fault);
[[nodiscard]] bool graphics_fault();
void set_graphics_fault(bool value);

/// The arguments of the new start: the old ones without any UTF-8 `--gpu-skip=` argument, the
/// documents queued for opening, then one `--gpu-skip=` argument with the new list.
[[nodiscard]] std::vector<std::string> restart_arguments(std::span<const std::string> args,
                                                         std::span<const std::string> opening,
                                                         std::span<const std::string> new_skip);
/// Marks every descriptor above standard error close-on-exec, so that a new image in this process
/// inherits none of them (a control listener would keep its port, a recovery lock its folder).
[[nodiscard]] std::expected<void, std::string> close_descriptors_on_exec();
/// Replaces this process by a new start (same process id); returns only with the error, the
/// record's "trying" value put back.
[[nodiscard]] std::string restart(const std::vector<std::string>& new_skip, Startup& startup);
/// Ends a process whose interface thread is stuck: the log is complete, exit status 0.
[[noreturn]] void end_hung_process();

/// How the window's run ended.
struct Outcome {
  enum class Kind : std::uint8_t { normal, fault, gpu_error, other_error };
  Kind kind = Kind::normal;
  std::string message;
};

/// "to choose a graphics adapter or backend, see …".
[[nodiscard]] std::string help_text();

/// The message for the user, if the run failed; may relaunch (through `restart`, `restart` on the
/// state when empty) when another adapter, backend or the software renderer could help.
[[nodiscard]] std::optional<std::string> finish(const Outcome& outcome, Startup& startup,
                                                const Restarter& restart = {});

}  // namespace vt::shell::gpu
