#include "base/log.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(Log, CaptureCollectsRecordsAndRestoresThePreviousSink) {
  std::vector<LogRecord> outer;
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

}  // namespace
}  // namespace vt::base
