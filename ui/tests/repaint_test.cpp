/*
 * Checks that repaint requests from any thread merge into the earliest deadline, and that the loop
 * is woken only when that deadline moves forward.
 */
#include "ui/repaint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vt::ui {
namespace {

using namespace std::chrono_literals;

TEST(Repaints, WakesOnlyWhenARequestComesEarlierAndIsTakenWhenDue) {
  std::atomic<int> wakes = 0;
  auto repaints = std::make_shared<Repaints>([&] { ++wakes; });
  const Repainter handle(repaints);
  const auto now = Repaints::Clock::now();
  EXPECT_FALSE(repaints->wait_from(now)) << "no request: the loop may sleep until input";

  std::thread other([handle] { handle.request_repaint_after(10min); });
  // Joined first, so the request and its wake have happened before the count is read.
  other.join();
  EXPECT_EQ(wakes, 1);
  handle.request_repaint_after(20min);
  EXPECT_EQ(wakes, 1) << "a later deadline changes nothing";
  const auto wait = repaints->wait_from(Repaints::Clock::now());
  ASSERT_TRUE(wait);
  // A little of the ten minutes has passed since the request, so the wait is a range and not an
  // exact value.
  EXPECT_GT(*wait, 9min);
  EXPECT_LE(*wait, 10min);
  EXPECT_FALSE(repaints->take_due(Repaints::Clock::now()));

  handle.request_repaint();
  EXPECT_EQ(wakes, 2);
  // A deadline already passed gives a wait of zero, not a negative one.
  EXPECT_EQ(repaints->wait_from(Repaints::Clock::now()), 0ms);
  EXPECT_TRUE(repaints->take_due(Repaints::Clock::now()));
  EXPECT_FALSE(repaints->deadline()) << "taking clears every request, the later ones too";
  handle.request_repaint_after(-5ms);
  EXPECT_TRUE(repaints->take_due(Repaints::Clock::now())) << "a negative delay is now";
}

}  // namespace
}  // namespace vt::ui
