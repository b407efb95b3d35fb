#pragma once
// The one log call every library uses: a level, a target naming the part of the program that speaks
// ("vellumtrove_engine", "vellumtrove_engine::guard") and a message. Where records go is the sink's
// business: the shell installs the one that formats, filters and writes the log file; tests install
// one that collects. Until then records go to standard error, one line each.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::base {

enum class LogLevel { error, warn, info, debug, trace };

/// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
[[nodiscard]] std::string_view level_name(LogLevel level);

/// Receives every record. Called under the log's lock, so it need not be thread-safe itself and
/// must not log.
using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

/// Hands one record to the sink, unless its level is above the maximum level.
void log(LogLevel level, std::string_view target, std::string_view message);

/// The most detailed level that reaches the sink; none lets nothing through. Records above it cost
/// one relaxed atomic read and a comparison. Every level passes until this is set.
void set_log_max_level(std::optional<LogLevel> level);
[[nodiscard]] std::optional<LogLevel> log_max_level();

/// Names the calling thread for its log lines. Set once when each of our threads starts ("main" for
/// the interface thread); kept here whole, as the kernel's copy is cut to 15 bytes.
void set_thread_name(std::string name);
/// The calling thread's name; empty when it was never named.
[[nodiscard]] const std::string& thread_name();

/// Installs `sink` and returns the previous one; an empty sink restores standard error.
LogSink set_log_sink(LogSink sink);

/// Runs `fn` under the log's lock, between two records: how a sink's owner changes the sink's own
/// state without a lock of its own. `fn` must not log.
void with_log_lock(const std::function<void()>& fn);

/// One record as a collecting sink keeps it.
struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string target;
  std::string message;
  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

/// Collects every record while it lives, whatever the maximum level, then puts the previous sink
/// and maximum level back.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  /// A copy of the records so far, oldest first.
  [[nodiscard]] std::vector<LogRecord> records() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  LogSink previous_;
  std::optional<LogLevel> previous_max_;
};

}  // namespace vt::base
