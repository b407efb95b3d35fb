/*
 * Tests the log's sink, its maximum level, the scoped capture and thread names. Sink and maximum
 * are shared by the tests, so those that change them save the previous setting and put it back at
 * the end.
 */
#include "base/log.h"

#include <thread>

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(Log, CaptureCollectsRecordsAndRestoresThePreviousSink) {
  std::vector<LogRecord> outer;
  // The sink refers to the local `outer`, so it has to be replaced before that vector goes away.
  LogSink before = set_log_sink([&](LogLevel l, std::string_view t, std::string_view m) {
    outer.push_back({l, std::string(t), std::string(m)});
  });
  {
    ScopedLogCapture capture;
    log(LogLevel::warn, "vellumtrove_engine", "ending the IME composition: x");
    log(LogLevel::error, "vellumtrove_engine::guard", "panic: y");
    EXPECT_EQ(capture.records(),
              (std::vector<LogRecord>{{LogLevel::warn, "vellumtrove_engine", "ending the IME composition: x"},
                                      {LogLevel::error, "vellumtrove_engine::guard", "panic: y"}}));
    // The capture takes the place of the outer sink rather than adding to it.
    EXPECT_TRUE(outer.empty());
  }
  log(LogLevel::info, "t", "after");
  EXPECT_EQ(outer, (std::vector<LogRecord>{{LogLevel::info, "t", "after"}}));
  set_log_sink(std::move(before));
}

TEST(Log, LevelNames) {
  EXPECT_EQ(level_name(LogLevel::error), "ERROR");
  EXPECT_EQ(level_name(LogLevel::warn), "WARN");
  EXPECT_EQ(level_name(LogLevel::info), "INFO");
  EXPECT_EQ(level_name(LogLevel::debug), "DEBUG");
  EXPECT_EQ(level_name(LogLevel::trace), "TRACE");
}

TEST(Log, RecordsAboveTheMaximumLevelNeverReachTheSink) {
  std::vector<LogLevel> seen;
  LogSink before = set_log_sink([&](LogLevel l, std::string_view, std::string_view) { seen.push_back(l); });
  const std::optional<LogLevel> max_before = log_max_level();
  set_log_max_level(LogLevel::warn);
  for (LogLevel l : {LogLevel::error, LogLevel::warn, LogLevel::info, LogLevel::trace}) log(l, "t", "m");
  // An empty maximum turns logging off, errors included.
  set_log_max_level(std::nullopt);
  log(LogLevel::error, "t", "off");
  {
    // A capture sees every level while it lives and puts the maximum back.
    ScopedLogCapture capture;
    log(LogLevel::trace, "t", "m");
    EXPECT_EQ(capture.records().size(), 1u);
  }
  // The capture restores the empty maximum it found, not the earlier `warn`.
  EXPECT_EQ(log_max_level(), std::nullopt);
  set_log_max_level(max_before);
  set_log_sink(std::move(before));
  // Info and trace were above `warn`, the "off" error met the empty maximum, and the last trace
  // went to the capture.
  EXPECT_EQ(seen, (std::vector<LogLevel>{LogLevel::error, LogLevel::warn}));
}

TEST(Log, ThreadNamesAreKeptWholePerThread) {
  const std::string long_name = "a thread name longer than fifteen bytes";
  set_thread_name(long_name);
  std::string other = "unset";
  // The join makes `other` ready to read. The new thread starts with an empty name and does not
  // inherit its creator's.
  std::thread([&] { other = thread_name(); }).join();
  EXPECT_EQ(thread_name(), long_name);
  EXPECT_EQ(other, "");
}

}  // namespace
}  // namespace vt::base
