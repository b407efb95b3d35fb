// The classification worker over a fake font source: batches of 64 with a repaint after each and
// after the done flag, the scope check that discards an outdated worker's batch, the 30-day rule
// on both sides, and stopping within one family when the owner goes. Built into the panel tests
// and, by tests/tsan.sh, alone under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app-ui/chrome/font_menu/kinds.h"

namespace vt::app_ui::panels::font_menu {
namespace {

using namespace std::chrono_literals;

// A fixed reading keeps the age arithmetic independent of the day the tests run. It lies
// 1'000'000'000 s after the clock's epoch, so taking off 30 days (2'592'000 s) still leaves a time
// after the epoch.
const Clock::time_point k_now = Clock::time_point{} + 1'000'000'000s;

/// A gate the fake source waits at before classifying family number `at` (counted from 0).
struct Gate {
  // Guards `reached` and `open`. The tests set `at` before any worker runs and only the worker
  // reads it afterwards, so setting it takes no lock.
  std::mutex mutex;
  std::condition_variable changed;
  // No call number gets this high, so a fake that leaves the default never waits.
  std::size_t at = SIZE_MAX;
  bool reached = false;
  bool open = false;
  // Waits on the flag, not on the notification alone, so a worker that reached the gate before
  // this call is not missed.
  void wait_reached() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reached; });
  }
  void release() {
    const std::lock_guard hold(mutex);
    open = true;
    changed.notify_all();
  }
};

// The gate and the counter are shared pointers: the callbacks made by `source()` hold their own
// references, and the test still sees the worker's progress through the same objects.
struct Fake {
  std::size_t count = 0;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<std::atomic<std::size_t>> asked = std::make_shared<std::atomic<std::size_t>>(0);
  [[nodiscard]] KindSource source() const {
    std::vector<std::string> names;
    // Starting at 1000 gives every name four digits, so text order and number order agree; the
    // 65th family is "Family 1064".
    for (std::size_t i = 0; i < count; ++i) names.push_back("Family " + std::to_string(1000 + i));
    return {[names] { return names; },
            [gate = gate, asked = asked](std::string_view) {
              // `fetch_add` returns the count before this call, so `at = 10` stops the eleventh
              // call, which is already included in `asked`.
              const std::size_t n = asked->fetch_add(1);
              std::unique_lock lock(gate->mutex);
              if (n == gate->at) {
                gate->reached = true;
                gate->changed.notify_all();
                // The wait gives up the mutex while it blocks; otherwise neither `wait_reached()`
                // nor `release()` could take it.
                gate->changed.wait(lock, [&] { return gate->open; });
              }
              fonts::FaceKind k;
              k.font_class = fonts::FontClass::serif;
              return std::optional(std::pair(k, std::optional<Clock::time_point>()));
            }};
  }
};

/// What the cell held at each repaint.
struct Seen {
  std::size_t entries = 0;
  bool done = false;
  friend bool operator==(const Seen&, const Seen&) = default;
};

TEST(Kinds, SixtyFiveFamiliesArriveAsABatchOf64ThenOneThenTheDoneFlagEachWithARepaint) {
  Fake fake{.count = 65};
  KindsCell cell;
  // Has to equal the scope passed to `read_kinds` below, or the batches would be discarded as in
  // the next test.
  cell.kinds.scope = 7;
  std::vector<Seen> seen;
  int holds = 0;
  const WorkerLink link{[] { return false; },
                        [&] {
                          // The repaint callback locks the cell itself, so the worker must call it
                          // with the mutex released: a `std::mutex` cannot be locked twice by one
                          // thread.
                          const std::lock_guard hold(cell.mutex);
                          seen.push_back({cell.kinds.map.size(), cell.kinds.done});
                        },
                        [&](std::chrono::nanoseconds) { ++holds; }};
  read_kinds(cell, fake.source(), 7, link, [] { return k_now; });
  EXPECT_EQ(seen, (std::vector<Seen>{{64, false}, {65, false}, {65, true}}));
  EXPECT_EQ(holds, 3) << "one hold per batch and one for the done flag";
  EXPECT_EQ(cell.kinds.map.at("Family 1064").first.font_class, fonts::FontClass::serif);
}

TEST(Kinds, AWorkerWhoseScopeWasReplacedDiscardsItsBatchAndStops) {
  Fake fake{.count = 130};
  // Inside the first batch (families 0 to 63), so the scope changes before anything has been added
  // to the map.
  fake.gate->at = 10;
  KindsCell cell;
  cell.kinds.scope = 1;
  std::atomic<int> repaints{0};
  std::thread worker([&] {
    read_kinds(cell, fake.source(), 1, {[] { return false; }, [&] { ++repaints; }}, [] { return k_now; });
  });
  fake.gate->wait_reached();
  {
    const std::lock_guard hold(cell.mutex);
    cell.kinds = Kinds{.scope = 2, .map = {}, .done = false};
  }
  fake.gate->release();
  worker.join();
  EXPECT_TRUE(cell.kinds.map.empty());
  EXPECT_FALSE(cell.kinds.done);
  EXPECT_EQ(repaints.load(), 0);
  // Families 11 to 63 are still asked for after the scope changed: the check comes once per batch,
  // not once per family.
  EXPECT_EQ(fake.asked->load(), k_batch) << "the first batch is finished, the second never begun";
}

TEST(Kinds, RecentlyAddedMeansLessThan30DaysAgoAndNeverInTheFuture) {
  struct Case {
    std::optional<std::optional<Clock::duration>> age;  // none: no classification; inner none: no date
    bool recent;
  };
  // The bound is exclusive: an age of 2'591'999 s is recent, 2'592'000 s is not. The age of -1h
  // puts the date one hour after `k_now`.
  const Case cases[] = {
      {std::nullopt, false},        {std::optional<Clock::duration>(), false}, {1h, true},
      {k_recent - 1s, true},        {k_recent, false},                       {k_recent + 1s, false},
      {Clock::duration(-1h), false},
  };
  for (const Case& c : cases) {
    const KindSource source{{}, [&](std::string_view) {
                              using Answer = std::optional<std::pair<fonts::FaceKind, std::optional<Clock::time_point>>>;
                              if (!c.age) return Answer();
                              fonts::FaceKind k;
                              k.font_class = fonts::FontClass::script;
                              return Answer(std::pair(k, *c.age ? std::optional(k_now - **c.age) : std::nullopt));
                            }};
    const Kind kind = family_kind(source, "X", k_now);
    EXPECT_EQ(kind.second, c.recent);
    // A family the source cannot classify gets class `other` and counts as not recent.
    EXPECT_EQ(kind.first.font_class, c.age ? fonts::FontClass::script : fonts::FontClass::other);
  }
  EXPECT_EQ(k_recent, 2'592'000s);
  EXPECT_EQ(k_batch, 64u);
}

TEST(KindsOwner, ClassifiesAScopeOnceAndRestartsForAnother) {
  Fake fake{.count = 70};
  KindsOwner owner([] { return k_now; });
  std::atomic<int> repaints{0};
  const auto wait_done = [&](const std::shared_ptr<KindsCell>& cell) {
    for (;;) {
      {
        const std::lock_guard hold(cell->mutex);
        if (cell->kinds.done) return cell->kinds.map.size();
      }
      std::this_thread::sleep_for(1ms);
    }
  };
  auto cell = owner.ensure(3, fake.source(), [&] { ++repaints; });
  EXPECT_EQ(wait_done(cell), 70u);
  (void)owner.ensure(3, fake.source(), [&] { ++repaints; });
  EXPECT_EQ(owner.started(), 1u);
  Fake other{.count = 5};
  std::atomic<int> other_repaints{0};
  cell = owner.ensure(4, other.source(), [&] { ++other_repaints; });
  // The first worker was joined before the second began: its count is final.
  EXPECT_EQ(repaints.load(), 3);
  EXPECT_EQ(wait_done(cell), 5u);
  EXPECT_EQ(owner.started(), 2u);
  // Still needed after `wait_done`: the flag becomes visible before its repaint runs, so the
  // worker may not have returned yet.
  const std::lock_guard hold(cell->mutex);
  EXPECT_EQ(cell->kinds.scope, 4u);
}

TEST(KindsOwner, ShuttingDownMidClassificationWaitsForOneFamilyAndSilencesTheRepaint) {
  Fake fake{.count = 200};
  // Inside the second batch: families 0 to 63 are already in the map, 64 to 69 are classified but
  // not yet added.
  fake.gate->at = 70;
  auto owner = std::make_unique<KindsOwner>([] { return k_now; });
  std::atomic<int> repaints{0};
  const auto cell = owner->ensure(9, fake.source(), [&] { ++repaints; });
  fake.gate->wait_reached();
  std::atomic<bool> joined{false};
  // The destructor blocks until the worker returns, and the worker waits for the gate, so the
  // reset needs its own thread while this one opens the gate.
  std::thread quitting([&] {
    owner.reset();
    joined = true;
  });
  // The destructor cannot return while the worker is inside a family.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(joined.load());
  fake.gate->release();
  quitting.join();
  EXPECT_EQ(fake.asked->load(), 71u) << "the family in hand is finished, no other begun";
  EXPECT_EQ(repaints.load(), 1) << "only the first batch's repaint";
  const std::lock_guard hold(cell->mutex);
  // The seven families 64 to 70 were classified but never added, as their batch was cut short.
  EXPECT_EQ(cell->kinds.map.size(), 64u);
  EXPECT_FALSE(cell->kinds.done);
}

TEST(KindsOwner, NothingStartsAfterShutdown) {
  Fake fake{.count = 3};
  KindsOwner owner([] { return k_now; });
  owner.shutdown();
  const auto cell = owner.ensure(1, fake.source(), [] {});
  EXPECT_EQ(owner.started(), 0u);
  EXPECT_EQ(fake.asked->load(), 0u);
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu
