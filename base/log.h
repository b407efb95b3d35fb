#pragma once
// The one log call every library uses: a level, a target naming the part of the program that speaks
// ("vellumtrove_engine", "vellumtrove_engine::guard") and a message. Where records go is the sink's
// business: the shell installs the one that formats, filters and writes the log file; tests install
// one that collects. Until then records go to standard error, one line each.

#include <functional>
#include <memory>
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

/// Hands one record to the sink.
void log(LogLevel level, std::string_view target, std::string_view message);

/// Installs `sink` and returns the previous one; an empty sink restores standard error.
LogSink set_log_sink(LogSink sink);

/// One record as a collecting sink keeps it.
struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string target;
  std::string message;
  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

/// Collects every record while it lives, then puts the previous sink back.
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
};

}  // namespace vt::base
