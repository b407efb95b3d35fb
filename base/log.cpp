#include "base/log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace vt::base {
namespace {

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

LogSink& current_sink() {
  static LogSink sink;
  return sink;
}

void write_stderr(LogLevel level, std::string_view target, std::string_view message) {
  const std::string_view name = level_name(level);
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

struct ScopedLogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogRecord> records;
};

ScopedLogCapture::ScopedLogCapture() : state_(std::make_shared<State>()) {
  previous_ = set_log_sink([state = state_](LogLevel level, std::string_view target, std::string_view message) {
    std::lock_guard lock(state->mutex);
    state->records.push_back({level, std::string(target), std::string(message)});
  });
}

ScopedLogCapture::~ScopedLogCapture() { set_log_sink(std::move(previous_)); }

std::vector<LogRecord> ScopedLogCapture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

}  // namespace vt::base
