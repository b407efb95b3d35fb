#pragma once
// Running the system's command-line tools: argv without a shell, every descriptor of ours
// close-on-exec, the AppImage's own variables kept out of the child, a time limit (SIGTERM, then
// SIGKILL), and each output stream kept up to a cap while the rest is read and dropped so that
// the tool never blocks on a full pipe. Printing and the update service share it.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::update::process {

/// A program to start with its arguments and environment changes.
struct Command {
  std::string program;
  std::vector<std::string> args;
  /// Set in the child over the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  /// Removed from the child's environment.
  std::vector<std::string> unset;

  Command& arg(std::string a) {
    args.push_back(std::move(a));
    return *this;
  }
};

/// The variables an AppImage sets for itself, which must not reach other programs.
inline constexpr std::array<std::string_view, 11> k_appimage_vars = {
    "LD_LIBRARY_PATH", "LD_PRELOAD", "APPDIR",          "APPIMAGE", "ARGV0",         "OWD",
    "GDK_PIXBUF_MODULE_FILE", "GIO_MODULE_DIR", "GTK_PATH", "PYTHONHOME", "QT_PLUGIN_PATH"};

/// What `run_command` keeps of each output stream.
inline constexpr std::size_t k_capture_cap = std::size_t{8} << 20;
/// How long a tool asked to end with SIGTERM has before SIGKILL.
inline constexpr std::chrono::milliseconds k_term_grace{1000};

/// With APPIMAGE set in this process, the command removes each of `k_appimage_vars` from the
/// child's environment; otherwise it is left as it is.
void clean_appimage_env(Command& command);
/// A command for `program` with `clean_appimage_env` applied.
[[nodiscard]] Command command(std::string program);

/// How one run ended, before any message is made of it.
struct Outcome {
  /// At most the cap each; what came beyond it was read and dropped.
  std::string out, err;
  /// The exit code; -1 when a signal ended the tool (`signal` says which).
  int status = -1;
  int signal = 0;
  /// The limit passed: the tool was killed, or it ended and something it started kept its
  /// output open.
  bool timed_out = false;
  /// The caller's stop flag ended the tool.
  bool stopped = false;
  /// Set when writing the input failed: the reason.
  std::optional<std::string> input_error;
};

/// Why the tool could not be started, waited for, or its input writer started.
struct Failure {
  enum class Stage : std::uint8_t { start, thread, wait } stage;
  std::string reason;
};

struct Options {
  /// With none, standard input is connected to nothing; else these bytes are written to it from a
  /// thread named `thread_name`.
  std::optional<std::span<const std::uint8_t>> input{};
  std::size_t cap = k_capture_cap;
  /// None: no limit.
  std::optional<std::chrono::milliseconds> limit;
  const char* thread_name = "tool input";
  /// With a value, output is read for at most this long once the tool has ended: what the tool
  /// started may hold its output open for as long as it lives (a desktop tool's session bus).
  /// None: until both streams end (or the limit passes).
  std::optional<std::chrono::milliseconds> linger{};
  /// Once set (from any thread), the tool is ended as at its limit and the run reports `stopped`.
  const std::atomic<bool>* stop = nullptr;
};

/// Starts `command` and collects both outputs until it ends or the limit passes.
[[nodiscard]] std::expected<Outcome, Failure> exchange(const Command& command, const Options& options);

/// `exchange` with no input under `limit`, made into the standard output as text (invalid bytes
/// replaced) or a message naming the tool `name`.
[[nodiscard]] std::expected<std::string, std::string> run_command(const Command& command, std::string_view name,
                                                                  std::chrono::milliseconds limit);
/// `run_command` of `command(program)` with `args`, named by the program.
[[nodiscard]] std::expected<std::string, std::string> run(std::string_view program,
                                                          const std::vector<std::string>& args,
                                                          std::chrono::milliseconds limit);
/// `run`'s output, or none when it failed.
[[nodiscard]] std::optional<std::string> capture(std::string_view program, const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit);

/// Starts `command` in a session of its own with standard input, output and error on /dev/null
/// and returns at once; a thread of its own reaps it. Its process id.
[[nodiscard]] std::expected<int, std::string> spawn_detached(const Command& command);

/// The exit status as a person reads it: "exit status 3", "signal 9".
[[nodiscard]] std::string describe_status(const Outcome& outcome);

}  // namespace vt::update::process
