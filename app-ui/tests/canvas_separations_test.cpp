// The separations cache and its worker with a stand-in separator held by a latch: cache hits per
// key, resolution steps, batching per spread, results of older revisions, the error path and the
// control channel's description.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app-ui/canvas/separations.h"
#include "app-ui/state/ui_state.h"
#include "engine/separations/separations.h"

namespace vt::app_ui::canvas::separations {
namespace {

/// Counts calls and, while closed, holds every call until opened.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  int calls = 0;
  int entered = 0;
  std::vector<Key> seen;
  std::optional<std::string> fail;

  Separator separator() {
    return [this](const Job& job) -> Result {
      std::unique_lock l(lock);
      ++entered;
      changed.notify_all();
      changed.wait(l, [&] { return open; });
      ++calls;
      seen.push_back(job.key);
      if (fail) return std::unexpected(*fail);
      auto sheet = std::make_shared<Sheet>();
      sheet->spread = job.key.spread;
      return sheet;
    };
  }
  void set_open(bool on) {
    std::lock_guard l(lock);
    open = on;
    changed.notify_all();
  }
  void wait_entered(int n) {
    std::unique_lock l(lock);
    changed.wait(l, [&] { return entered >= n; });
  }
};

Key key(std::size_t spread, std::uint64_t revision = 1, float dpi = 144.0f) {
  Key k;
  k.document_uid = 7;
  k.revision = revision;
  k.spread = spread;
  k.dpi = dpi;
  return k;
}

Job job(const Key& k) { return Job{k, base::Shared<doc::Document>(), nullptr}; }

/// A preview that separates on the interface thread: its worker "could not start".
Preview synchronous(Gate& gate) {
  Preview p;
  p.separator = gate.separator();
  p.worker_started = true;
  return p;
}

TEST(Separations, DpiStepsInPowersOfTwoWithinBounds) {
  struct Case {
    double zoom, ppp;
    float dpi;
  };
  for (const Case& c : std::initializer_list<Case>{{1.0, 2.0, 144.0f},
                                                   {1.2, 2.0, 288.0f},
                                                   {1.01, 2.0, 288.0f},
                                                   {2.0, 2.0, 288.0f},
                                                   {2.1, 2.0, 300.0f},
                                                   {1.0, 1.0, 72.0f},
                                                   {0.5, 1.0, 36.0f},
                                                   {0.1, 1.0, 9.0f},
                                                   {0.0, 1.0, 9.0f},
                                                   {-3.0, 1.0, 9.0f},
                                                   {std::nan(""), 1.0, 9.0f}})
    EXPECT_EQ(dpi_for(c.zoom, c.ppp), c.dpi) << c.zoom << " × " << c.ppp;
  // Just past the lower bound's step and just inside the upper one.
  EXPECT_EQ(dpi_for(0.25, 1.0), 18.0f);
  EXPECT_EQ(dpi_for(4.0, 1.0), 288.0f);
}

TEST(Separations, PrintSettingsFollowTheExportThenTheFlattener) {
  state::UiState s;
  s.flattener = "high";
  EXPECT_EQ(print_settings(s).flatten_ppi, 300.0);
  EXPECT_TRUE(print_settings(s).flatten);
  s.pdf_export.flatten = "medium";
  EXPECT_EQ(print_settings(s).flatten_ppi, 150.0);
  s.pdf_export.flatten = "low";
  EXPECT_EQ(print_settings(s).flatten_ppi, 72.0);
  EXPECT_TRUE(print_settings(s).flatten);
  s.pdf_export.flatten = "none";
  EXPECT_FALSE(print_settings(s).flatten);
  s.pdf_export.standard = "PDF/X-4";
  EXPECT_EQ(print_settings(s).standard, std::uint8_t(vt::pdf::Standard::pdf_x4));
  s.pdf_export.standard = "no such standard";
  EXPECT_EQ(print_settings(s).standard, 0);
  s.pdf_export.compress_images = true;
  EXPECT_TRUE(print_settings(s).compress_images);

  // The flattener resolution only counts while flattening.
  PrintSettings a, b;
  b.flatten_ppi = 300.0;
  EXPECT_EQ(a, b);
  a.flatten = b.flatten = true;
  EXPECT_NE(a, b);
}

TEST(Separations, CacheHitsPerKeyAndSeparatesAgainOnAnyChange) {
  Gate gate;
  Preview p = synchronous(gate);
  p.request(job(key(0)), {});
  ASSERT_EQ(gate.calls, 1);
  ++p.stamp;
  p.request(job(key(0)), {});
  EXPECT_EQ(gate.calls, 1) << "an entry with exactly that key";

  auto changed = std::initializer_list<std::function<void(Key&)>>{
      [](Key& k) { k.revision = 2; },           [](Key& k) { k.document_uid = 8; },
      [](Key& k) { k.color_generation = 1; },   [](Key& k) { k.dpi = 288.0f; },
      [](Key& k) { k.print.standard = 1; },     [](Key& k) { k.print.compress_images = true; },
      [](Key& k) { k.print.flatten = true; }};
  int calls = 1;
  for (const auto& change : changed) {
    Key k = p.entries.at(0).key;
    change(k);
    ++p.stamp;
    p.request(job(k), {});
    EXPECT_EQ(gate.calls, ++calls);
    EXPECT_EQ(p.entries.size(), 1u) << "one entry per spread";
  }
}

TEST(Separations, SynchronousSeparationIsOnePerFrame) {
  Gate gate;
  Preview p = synchronous(gate);
  p.request(job(key(0)), {});
  p.request(job(key(1)), {});
  EXPECT_EQ(gate.calls, 1);
  ++p.stamp;
  p.request(job(key(1)), {});
  EXPECT_EQ(gate.calls, 2);
  ASSERT_NE(p.sheet(1), nullptr);
  EXPECT_EQ((**p.sheet(1))->spread, 1u);
  EXPECT_EQ(p.sheet(2), nullptr);
}

TEST(Separations, EntriesBeyondTheBoundDropTheLeastRecentlyUsed) {
  for (std::size_t visible : {std::size_t(2), std::size_t(10), std::size_t(40)}) {
    Preview p;
    p.visible = visible;
    const std::size_t keep = std::clamp(visible, k_min_entries, k_max_entries);
    for (std::size_t s = 0; s < 30; ++s) {
      ++p.stamp;
      p.insert(key(s), std::unexpected("x"));
    }
    ASSERT_EQ(p.entries.size(), keep) << visible;
    // The newest survive.
    EXPECT_NE(p.sheet(29), nullptr);
    EXPECT_NE(p.sheet(30 - keep), nullptr);
    EXPECT_EQ(p.sheet(29 - keep), nullptr);
  }
}

TEST(Separations, WorkerBatchesEachSpreadOnceForItsNewestRequest) {
  Gate gate;
  Preview p;
  p.separator = gate.separator();
  gate.set_open(false);
  p.request(job(key(0, 1)), {});
  gate.wait_entered(1);
  // While spread 0 is being separated: three more requests, two for spread 1.
  p.request(job(key(1, 1)), {});
  p.request(job(key(2, 1)), {});
  p.request(job(key(1, 2)), {});
  EXPECT_EQ(p.queued.size(), 3u) << "one queued key per spread";
  EXPECT_EQ(std::ranges::count(p.queued, key(1, 2)), 1);
  gate.set_open(true);
  while (!p.queued.empty()) p.poll();
  EXPECT_EQ(gate.calls, 3);
  ASSERT_EQ(gate.seen.size(), 3u);
  EXPECT_EQ(gate.seen[0], key(0, 1));
  EXPECT_EQ(gate.seen[1], key(2, 1));
  EXPECT_EQ(gate.seen[2], key(1, 2));
  EXPECT_EQ(p.entries.size(), 3u);
}

TEST(Separations, AnOlderRevisionIsShownUntilItsSuccessorArrives) {
  Gate gate;
  Preview p;
  p.separator = gate.separator();
  p.request(job(key(0, 1)), {});
  while (!p.queued.empty()) p.poll();
  gate.set_open(false);
  p.request(job(key(0, 2)), {});
  gate.wait_entered(2);
  // The document changed again while revision 2 is being made.
  p.request(job(key(0, 3)), {});
  ASSERT_NE(p.sheet(0), nullptr);
  EXPECT_EQ(p.entries.at(0).key.revision, 1u);
  gate.set_open(true);
  while (!p.queued.empty()) p.poll();
  // Revision 2 was made and stored, then 3 replaced it.
  EXPECT_EQ(gate.seen.at(1).revision, 2u);
  EXPECT_EQ(p.entries.at(0).key.revision, 3u);
  EXPECT_EQ(gate.calls, 3);
}

TEST(Separations, AWorkerThatEndedOnAFaultGivesWayToSeparatingHere) {
  std::atomic<int> calls = 0;
  Preview p;
  p.separator = [&](const Job&) -> Result {
    if (calls++ == 0) throw std::runtime_error("out of memory");
    return std::make_shared<const Sheet>();
  };
  p.request(job(key(0)), {});
  ASSERT_NE(p.worker, nullptr);
  // Once the worker has ended, a send fails and drops it.
  for (std::size_t s = 1; p.worker; ++s) {
    ++p.stamp;
    p.request(job(key(s)), {});
    std::this_thread::yield();
  }
  EXPECT_TRUE(p.queued.empty()) << "keys the ended worker held are forgotten";
  ++p.stamp;
  p.request(job(key(0)), {});
  ASSERT_NE(p.sheet(0), nullptr);
  EXPECT_TRUE(p.sheet(0)->has_value());
}

TEST(Separations, FailuresAreCachedAsTextAndReported) {
  Gate gate;
  gate.fail = "not built yet";
  Preview p = synchronous(gate);
  p.request(job(key(0)), {});
  ASSERT_NE(p.sheet(0), nullptr);
  ASSERT_FALSE(p.sheet(0)->has_value());
  EXPECT_EQ(p.sheet(0)->error(), "not built yet");
  ++p.stamp;
  p.request(job(key(0)), {});
  EXPECT_EQ(gate.calls, 1) << "a failure is cached like a sheet";

  const auto json = inspect(p, SeparationsSetting{true, std::nullopt, std::nullopt}, std::pair{7ull, 1ull});
  ASSERT_EQ(json["sheets"].size(), 1u);
  EXPECT_EQ(json["sheets"][0]["error"], "not built yet");
  EXPECT_FALSE(json["sheets"][0].contains("inks"));
}

TEST(Separations, TextureImageTakesTheInksPlateOrTheComposite) {
  Sheet sheet;
  EXPECT_FALSE(texture_image(sheet, {}).has_value()) << "an empty sheet draws nothing";
  sheet.plates.width = 2;
  sheet.plates.height = 1;
  // Cyan covers the left pixel, black the right one.
  sheet.plates.rasters = {{255, 0}, {0, 0}, {0, 0}, {0, 255}};
  sheet.plates.ppi = 72;
  const auto composite = texture_image(sheet, {});
  ASSERT_TRUE(composite.has_value());
  EXPECT_EQ(composite->width, 2u);
  EXPECT_EQ(composite->rgba.size(), 8u);
  EXPECT_EQ(composite->rgba, sheet.image(std::nullopt, false, 0.0f));
  const auto black = texture_image(sheet, Separations{"Black", std::nullopt});
  ASSERT_TRUE(black.has_value());
  EXPECT_EQ(black->rgba, sheet.image(3, false, 0.0f));
  EXPECT_NE(black->rgba, composite->rgba);
  // An ink the sheet does not print shows the composite.
  EXPECT_EQ(texture_image(sheet, Separations{"Pantone 185 C", std::nullopt})->rgba, composite->rgba);
  EXPECT_EQ(texture_image(sheet, Separations{std::nullopt, 150.0f})->rgba, sheet.image(std::nullopt, true, 150.0f));
}

TEST(Separations, InspectDescribesTheCache) {
  Preview p;
  EXPECT_TRUE(inspect(p, SeparationsSetting{}, std::nullopt).is_null());

  p.insert(key(0, 1), std::make_shared<const Sheet>());
  p.insert(key(3, 2, 288.0f), std::unexpected("no"));
  p.queued.push_back(key(5));
  p.last_ms = 12.5;
  const auto json = inspect(p, SeparationsSetting{true, "Black", 240.0f}, std::pair{7ull, 2ull});
  EXPECT_EQ(json["plate"], "Black");
  EXPECT_EQ(json["inkLimit"], 240.0);
  EXPECT_EQ(json["pending"], 1);
  EXPECT_EQ(json["lastMs"], 12.5);
  ASSERT_EQ(json["sheets"].size(), 2u);
  const auto& first = json["sheets"][0];
  EXPECT_EQ(first["spread"], 0);
  EXPECT_EQ(first["dpi"], 144.0);
  EXPECT_EQ(first["current"], false);
  EXPECT_EQ(first["inks"], (base::json::Value{{"Cyan", 0}, {"Magenta", 1}, {"Yellow", 2}, {"Black", 3}}));
  EXPECT_EQ(json["sheets"][1]["current"], true);
  EXPECT_EQ(json["sheets"][1]["dpi"], 288.0);

  const auto all = inspect(p, SeparationsSetting{true, std::nullopt, std::nullopt}, std::nullopt);
  EXPECT_EQ(all["plate"], "all");
  EXPECT_TRUE(all["inkLimit"].is_null());
  EXPECT_EQ(all["sheets"][1]["current"], false) << "no active document";
}

}  // namespace
}  // namespace vt::app_ui::canvas::separations
