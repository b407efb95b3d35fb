#include "app-ui/kit/clock.h"

#include <gtest/gtest.h>

namespace vt::app_ui {
namespace {

TEST(Clock, StartsAtZeroAtTheFirstCallAndNeverGoesBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so this is the first call there.
  EXPECT_EXIT(std::exit(clock::now_ms() < 50.0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  double last = clock::now_ms();
  EXPECT_GE(last, 0.0);
  for (int i = 0; i < 100000; ++i) {
    const double t = clock::now_ms();
    ASSERT_GE(t, last);
    last = t;
  }
}

}  // namespace
}  // namespace vt::app_ui
