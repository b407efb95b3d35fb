/*
 * Passes records from any thread to one process-wide sink, one at a time under a single mutex, or
 * to standard error while the sink is empty. The maximum level is an atomic outside that lock, so
 * a filtered record returns without locking. `ScopedLogCapture` is built on the same public calls,
 * swapping in a sink that collects and restoring the old one at its end.
 */
#include "base/log.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace vt::base {
namespace {

// Built on first use, so a record logged during static initialization finds it ready.
std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

// The level's index, or -1 for none; read relaxed on every record, so it stays a plain integer.
std::atomic<int> g_max_level{static_cast<int>(LogLevel::trace)};

thread_local std::string t_thread_name;

// Touch the sink only with `log_mutex` held.
LogSink& current_sink() {
  static LogSink sink;
  return sink;
}

void write_stderr(LogLevel level, std::string_view target, std::string_view message) {
  const std::string_view name = level_name(level);
  // The views need not end in a null character, so each is printed with its length as precision.
  std::fprintf(stderr, "%-5.*s %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(target.size()), target.data(), static_cast<int>(message.size()),
               message.data());
}

}  // namespace

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::error: return "ERROR";
    case LogLevel::warn: return "WARN";
    case LogLevel::info: return "INFO";
    case LogLevel::debug: return "DEBUG";
    case LogLevel::trace: return "TRACE";
  }
  return "?";
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  // A higher number is more detailed: at `info` (2) a `debug` record (3) stops here, and -1 stops
  // even `error` (0).
  if (static_cast<int>(level) > g_max_level.load(std::memory_order_relaxed)) return;
  // Held while the sink runs; the mutex is not recursive, so a sink that logs would lock it twice.
  std::lock_guard lock(log_mutex());
  const LogSink& sink = current_sink();
  if (sink)
    sink(level, target, message);
  else
    write_stderr(level, target, message);
}

LogSink set_log_sink(LogSink sink) {
  std::lock_guard lock(log_mutex());
  LogSink previous = std::move(current_sink());
  current_sink() = std::move(sink);
  return previous;
}

void with_log_lock(const std::function<void()>& fn) {
  std::lock_guard lock(log_mutex());
  fn();
}

void set_log_max_level(std::optional<LogLevel> level) {
  g_max_level.store(level ? static_cast<int>(*level) : -1, std::memory_order_relaxed);
}

std::optional<LogLevel> log_max_level() {
  const int level = g_max_level.load(std::memory_order_relaxed);
  if (level < 0) return std::nullopt;
  return static_cast<LogLevel>(level);
}

void set_thread_name(std::string name) {
  // The kernel keeps 15 bytes and a terminator; debuggers and top show that much.
  const std::string kernel_name = name.substr(0, 15);
  // A longer name would be refused with an error, not cut.
  pthread_setname_np(pthread_self(), kernel_name.c_str());
  t_thread_name = std::move(name);
}

const std::string& thread_name() { return t_thread_name; }

struct ScopedLogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogRecord> records;
};

// The old maximum is read here, before the body raises it.
ScopedLogCapture::ScopedLogCapture() : state_(std::make_shared<State>()), previous_max_(log_max_level()) {
  set_log_max_level(LogLevel::trace);
  // The sink shares ownership of the state, so a copy of it never points at a destroyed capture.
  previous_ = set_log_sink([state = state_](LogLevel level, std::string_view target, std::string_view message) {
    std::lock_guard lock(state->mutex);
    state->records.push_back({level, std::string(target), std::string(message)});
  });
}

// Nested captures must end in reverse order, or an older sink replaces the one still in use.
ScopedLogCapture::~ScopedLogCapture() {
  set_log_sink(std::move(previous_));
  set_log_max_level(previous_max_);
}

std::vector<LogRecord> ScopedLogCapture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

}  // namespace vt::base
