// The separations cache and its worker with a stand-in separator held by a latch: cache hits per
// key, resolution steps, batching per spread, results of older revisions, the error path and the
// control channel's description; the cache against fresh separations under random sequences; and
// the preview on the canvas of the program's object (textures, the current sheet, the seams).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/view.h"
#include "app-ui/app/control/handle.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/tests/canvas_kit.h"
#include "base/json.h"
#include "cms/builtin.h"
#include "cms/write.h"
#include "color/settings.h"
#include "engine/separations/separations.h"

namespace vt::app_ui::canvas::separations {
namespace {

/// 4 × 2 pixels at the key's resolution, cyan over the left half.
std::shared_ptr<const Sheet> plates_for(const Key& k) {
  auto sheet = std::make_shared<Sheet>();
  sheet->spread = k.spread;
  sheet->plates.width = 4;
  sheet->plates.height = 2;
  sheet->plates.ppi = k.dpi;
  sheet->plates.rasters.assign(4, std::vector<std::uint8_t>(8, 0));
  for (std::size_t i : {0, 1, 4, 5}) sheet->plates.rasters[0][i] = 255;
  return sheet;
}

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
      return plates_for(job.key);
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
      [](Key& k) { k.color_generation = 1; },   [](Key& k) { k.cms = color::active(); },
      [](Key& k) { k.dpi = 288.0f; },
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

/// Counts the repaints asked for, from any thread.
struct Repaints final : ui::RepaintTarget {
  std::atomic<int> count = 0;
  void repaint_after(std::chrono::milliseconds) override { ++count; }
};

TEST(Separations, AWorkerThatEndedOnAFaultGivesWayToSeparatingHere) {
  std::atomic<int> calls = 0;
  const auto repaints = std::make_shared<Repaints>();
  const ui::Repainter repainter(repaints);
  Preview p;
  p.separator = [&](const Job&) -> Result {
    if (calls++ == 0) throw std::runtime_error("out of memory");
    return std::make_shared<const Sheet>();
  };
  p.request(job(key(0)), repainter);
  ASSERT_NE(p.worker, nullptr);
  // The worker asks for a frame once it has ended; in that frame the send fails and drops it.
  while (repaints->count == 0) std::this_thread::yield();
  const int before = repaints->count;
  ++p.stamp;
  p.request(job(key(1)), repainter);
  EXPECT_EQ(p.worker, nullptr);
  EXPECT_TRUE(p.queued.empty()) << "keys the ended worker held are forgotten";
  EXPECT_GT(repaints->count, before) << "nothing was separated this frame: another is asked for";
  ++p.stamp;
  p.request(job(key(0)), repainter);
  ASSERT_NE(p.sheet(0), nullptr);
  EXPECT_TRUE(p.sheet(0)->has_value());
}

TEST(Separations, TheCanvasShowsOnlyEntriesOfItsDocument) {
  Preview p;
  p.insert(key(0, 1), std::make_shared<const Sheet>());
  EXPECT_NE(p.shown(0, 7), nullptr);
  EXPECT_EQ(p.shown(0, 8), nullptr) << "another document's spread 0";
  EXPECT_NE(p.sheet(0), nullptr);
  p.insert(key(0, 5, 36.0f), std::make_shared<const Sheet>());
  EXPECT_NE(p.shown(0, 7), nullptr) << "an older revision or resolution of the same document is shown";
  EXPECT_EQ(p.shown(1, 7), nullptr);
}

// [SECTION] The cache against fresh separations

/// Equal keys are described alike: the flattener resolution only while flattening.
std::string describe(const Key& k) {
  return fmt::format("{}/{}/{}/{}/{}/{}/{}{}{}", k.document_uid, k.revision, k.spread, k.color_generation,
                     fmt::ptr(k.cms.get()), k.dpi,
                     k.print.flatten ? fmt::format("flat {}", k.print.flatten_ppi) : "", k.print.compress_images,
                     k.print.standard);
}

/// What a separation of a key gives: a sheet naming its key, or for some keys a failure naming it.
Result fresh(const Key& k) {
  if (k.spread % 3 == 2 && k.revision % 2 == 0) return std::unexpected("failed: " + describe(k));
  auto sheet = std::make_shared<Sheet>();
  sheet->spread = k.spread;
  sheet->warnings = {describe(k)};
  return sheet;
}

bool same(const Result& a, const Result& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error() == b.error();
  return (*a)->spread == (*b)->spread && (*a)->warnings == (*b)->warnings;
}

const Entry* entry_of(const Preview& p, std::size_t spread) {
  for (const Entry& e : p.entries)
    if (e.key.spread == spread) return &e;
  return nullptr;
}

// Requests, frames, key changes, late results of any revision, changes of the visible count and
// polls, on the interface thread alone or with the worker: every cached result is the one its key
// gives; right after a request the spread shows its current key, or that key is on its way, or
// another frame was asked for; and once frames go on, every spread shows its current key.
RC_GTEST_PROP(Separations, TheCacheShowsWhatAFreshSeparationOfItsKeyGives, (bool threaded)) {
  constexpr std::size_t k_spreads = 8;
  const auto repaints = std::make_shared<Repaints>();
  const ui::Repainter repainter(repaints);
  Preview p;
  p.separator = [](const Job& j) { return fresh(j.key); };
  p.worker_started = !threaded;
  std::array<Key, k_spreads> current;
  for (std::size_t s = 0; s < k_spreads; ++s) current[s] = key(s, 100);
  std::uint64_t next_revision = 101;
  const auto ops = *rc::gen::container<std::vector<std::pair<int, int>>>(
      rc::gen::pair(rc::gen::inRange(0, 6), rc::gen::inRange(0, 8 * int(k_spreads))));
  for (const auto& [op, arg] : ops) {
    const std::size_t s = std::size_t(arg) % k_spreads;
    Key& k = current[s];
    switch (op) {
      case 0: {
        const int before = repaints->count;
        p.request(job(k), repainter);
        const Entry* e = entry_of(p, s);
        RC_ASSERT((e && e->key == k) || std::ranges::count(p.queued, k) == 1 || repaints->count > before);
        break;
      }
      case 1:
        ++p.stamp;
        break;
      case 2:
        switch (arg / int(k_spreads)) {
          case 0: k.revision = next_revision++; break;
          case 1: k.dpi = k.dpi == 288.0f ? 36.0f : k.dpi * 2.0f; break;
          case 2: k.print.flatten = !k.print.flatten; break;
          case 3: k.print.flatten_ppi = k.print.flatten_ppi == 72.0 ? 300.0 : 72.0; break;
          case 4: k.print.standard ^= 1; break;
          case 5: k.print.compress_images = !k.print.compress_images; break;
          case 6: ++k.color_generation; break;
          default: k.document_uid ^= 1; break;
        }
        break;
      case 3: {
        // A result arriving late, for any revision of the spread.
        Key late = k;
        late.revision = std::uint64_t(arg) % 3 + 99;
        p.insert(late, fresh(late));
        RC_ASSERT(p.entries.size() <= p.capacity());
        break;
      }
      case 4:
        p.visible = std::size_t(arg) % 30;
        break;
      default:
        p.poll();
        break;
    }
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
      RC_ASSERT(same(p.entries[i].result, fresh(p.entries[i].key)));
      for (std::size_t j = 0; j < i; ++j) RC_ASSERT(p.entries[i].key.spread != p.entries[j].key.spread);
    }
  }
  p.visible = k_spreads;
  const auto settled = [&] {
    for (std::size_t s = 0; s < k_spreads; ++s)
      if (const Entry* e = entry_of(p, s); !e || !(e->key == current[s])) return false;
    return p.queued.empty();
  };
  for (int round = 0; round < 1'000'000 && !settled(); ++round) {
    ++p.stamp;
    p.poll();
    for (std::size_t s = 0; s < k_spreads; ++s) p.request(job(current[s]), repainter);
    std::this_thread::yield();
  }
  for (std::size_t s = 0; s < k_spreads; ++s) {
    RC_ASSERT(p.sheet(s));
    RC_ASSERT(same(*p.sheet(s), fresh(current[s])));
  }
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

// [SECTION] The ink limit's re-tint

/// A sheet of `width` × `height` pixels over four plates and a spot, with a composite that is
/// not grey, so the tint's grey and the plate choice both show.
std::shared_ptr<Sheet> tint_sheet(std::uint32_t width, std::uint32_t height,
                                  const std::vector<std::vector<std::uint8_t>>& rasters) {
  auto sheet = std::make_shared<Sheet>();
  sheet->plates.width = width;
  sheet->plates.height = height;
  sheet->plates.ppi = 72;
  sheet->plates.rasters = rasters;
  auto seams = std::make_shared<engine::separations::PlateSeams>();
  seams->composite = [](const engine::separations::Plates& p) {
    std::vector<std::uint8_t> rgb(std::size_t(p.width) * p.height * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i)
      for (std::size_t c = 0; c < 3; ++c) {
        const auto& plate = p.rasters[c % p.rasters.size()];
        rgb[3 * i + c] = std::uint8_t(255 - (i < plate.size() ? plate[i] : 0) / (c + 1));
      }
    return rgb;
  };
  sheet->seams = std::move(seams);
  return sheet;
}

Entry tint_entry(std::shared_ptr<const Sheet> sheet) {
  return Entry{key(0), std::move(sheet), std::nullopt, 0, std::nullopt};
}

/// The texture of the entry drawn for `choice` against the texture drawn afresh for it.
void expect_fresh(Entry& entry, const Separations& choice, testing::LoggingTextures& store, const std::string& what) {
  const std::optional<ui::TextureId> id = texture_of(entry, choice, store);
  ASSERT_TRUE(id.has_value()) << what;
  const auto fresh_image = texture_image(**entry.result, choice);
  ASSERT_TRUE(fresh_image.has_value()) << what;
  EXPECT_EQ(store.inner.image(*id)->rgba, fresh_image->rgba) << what;
}

TEST(SeparationsTint, ALimitChangeRewritesOnlyThePixelsThatCrossedIt) {
  // One column per total: 0, 1, 305, 306 (120 %), 307, 765 (300 %), 766, 1020 (400 %); two rows.
  const std::vector<std::uint32_t> totals{0, 1, 305, 306, 307, 765, 766, 1020};
  std::vector<std::vector<std::uint8_t>> rasters(4, std::vector<std::uint8_t>(16, 0));
  for (std::size_t x = 0; x < totals.size(); ++x)
    for (std::uint32_t left = totals[x], ink = 0; left > 0; ++ink) {
      const auto v = std::uint8_t(std::min<std::uint32_t>(left, 255));
      rasters[ink][x] = rasters[ink][8 + x] = v;
      left -= v;
    }
  testing::LoggingTextures store;  // outlives the entry's texture
  Entry entry = tint_entry(tint_sheet(8, 2, rasters));
  Separations choice{std::nullopt, 300.0f};
  expect_fresh(entry, choice, store, "300");
  EXPECT_EQ(store.take(), std::vector<std::string>{"create 8x2"});
  // Each step: the limit, then the columns whose side of it changed, none when no total did.
  struct Step {
    float limit;
    std::vector<std::string> calls;
  };
  const std::vector<Step> steps{
      {300.2f, {}},                   // 766 stays the first total over it
      {299.99f, {"update 5 0 1x2"}},  // 765 (300 %) now over
      {300.0f, {"update 5 0 1x2"}},   // and not over 300 itself
      {120.0f, {"update 4 0 2x2"}},   // 307 and 765
      {119.99f, {"update 3 0 1x2"}},  // 306 (120 %)
      {0.0f, {"update 1 0 2x2"}},     // everything with ink
      {400.0f, {"update 1 0 7x2"}},   // none is over 400
      {399.99f, {"update 7 0 1x2"}},
      {0.0f, {"update 1 0 6x2"}},
  };
  for (const Step& step : steps) {
    choice.ink_limit = step.limit;
    expect_fresh(entry, choice, store, fmt::format("{}", step.limit));
    EXPECT_EQ(store.take(), step.calls) << step.limit;
  }
  // Another plate with the limit draws the texture whole again, as does the limit's removal.
  choice.ink = "Magenta";
  expect_fresh(entry, choice, store, "magenta");
  EXPECT_EQ(store.take(), (std::vector<std::string>{"destroy", "create 8x2"}));
  choice.ink_limit = 300.0f;
  expect_fresh(entry, choice, store, "magenta 300");
  EXPECT_EQ(store.take(), std::vector<std::string>{"update 1 0 5x2"});
  choice.ink_limit.reset();
  expect_fresh(entry, choice, store, "magenta, no limit");
  EXPECT_EQ(store.take(), (std::vector<std::string>{"destroy", "create 8x2"}));
  EXPECT_FALSE(entry.tint.has_value()) << "the tint's pixels are let go with the limit";
}

TEST(SeparationsTint, ATextureScaledDownToTheStoresSizeIsDrawnWholeForEveryLimit) {
  std::vector<std::vector<std::uint8_t>> rasters(4, std::vector<std::uint8_t>(16, 0));
  for (std::size_t i = 0; i < 16; ++i) rasters[0][i] = rasters[1][i] = std::uint8_t(i * 16);
  testing::LoggingTextures store(4);
  Entry entry = tint_entry(tint_sheet(8, 2, rasters));
  ASSERT_TRUE(texture_of(entry, Separations{std::nullopt, 100.0f}, store).has_value());
  EXPECT_EQ(store.take(), std::vector<std::string>{"create 4x1"});
  ASSERT_TRUE(texture_of(entry, Separations{std::nullopt, 50.0f}, store).has_value());
  EXPECT_EQ(store.take(), (std::vector<std::string>{"destroy", "create 4x1"})) << "its pixels are not the sheet's";
}

// Generated plates (sizes, plate counts and short plates, values near the limits' boundaries)
// under generated sequences of limits (boundary values, any value, none, not finite) and plates:
// after every step the texture is the one drawn afresh for that choice.
RC_GTEST_PROP(SeparationsTint, TheRetintedTextureIsTheFreshOne, ()) {
  const auto width = *rc::gen::inRange<std::uint32_t>(1, 10);
  const auto height = *rc::gen::inRange<std::uint32_t>(1, 6);
  const auto count = *rc::gen::inRange<std::size_t>(1, 6);
  const std::size_t n = std::size_t(width) * height;
  const auto value = rc::gen::oneOf(rc::gen::element<std::uint8_t>(0, 1, 50, 51, 102, 153, 204, 254, 255),
                                    rc::gen::arbitrary<std::uint8_t>());
  std::vector<std::vector<std::uint8_t>> rasters;
  for (std::size_t i = 0; i < count; ++i)
    rasters.push_back(*rc::gen::container<std::vector<std::uint8_t>>(*rc::gen::inRange(n - n / 4, n + 1), value));
  testing::LoggingTextures store;
  Entry entry = tint_entry(tint_sheet(width, height, rasters));
  const auto limit = rc::gen::oneOf(
      rc::gen::element(0.0f, 20.0f, 40.0f, 100.0f, 120.0f, 119.99f, 120.01f, 200.0f, 300.0f, 299.99f, 300.01f, 400.0f,
                       -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()),
      rc::gen::map(rc::gen::inRange(0, 400'000), [](int v) { return float(v) / 1000.0f; }));
  const auto choices = *rc::gen::nonEmpty(rc::gen::container<std::vector<Separations>>(rc::gen::oneOf(
      rc::gen::construct<Separations>(rc::gen::just(std::optional<std::string>()), rc::gen::map(limit, [](float l) {
                                        return std::optional(l);
                                      })),
      rc::gen::construct<Separations>(
          rc::gen::map(rc::gen::element<std::string>("Cyan", "Black", "Pantone 185 C"),
                       [](std::string s) { return std::optional(std::move(s)); }),
          rc::gen::element(std::optional<float>(), std::optional(300.0f), std::optional(120.0f))))));
  for (const Separations& choice : choices) {
    const std::optional<ui::TextureId> id = texture_of(entry, choice, store);
    RC_ASSERT(id.has_value());
    const auto fresh_image = texture_image(**entry.result, choice);
    RC_ASSERT(fresh_image.has_value());
    RC_ASSERT(store.inner.image(*id)->rgba == fresh_image->rgba);
  }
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

// [SECTION] The preview on the canvas

/// The textured quads drawn.
struct Quads final : ui::PaintTarget {
  struct Quad {
    ui::TextureId texture = 0;
    std::array<ui::Vec2, 4> corners;
  };
  void polyline(std::span<const ui::Vec2>, ui::Rgba8, float, bool) override {}
  void convex_fill(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void triangles(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void image_quad(ui::TextureId texture, const std::array<ui::Vec2, 4>& corners, const std::array<ui::Vec2, 4>&,
                  ui::Rgba8, ui::Alpha) override {
    quads.push_back(Quad{texture, corners});
  }
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2, float, ui::Rgba8, std::string_view) override {}
  [[nodiscard]] ui::Vec2 measure(float, std::string_view) override { return {}; }
  std::vector<Quad> quads;
};

/// The program's object with a Letter document of single-page spreads at 25 %, its separations
/// made on the interface thread, one frame of the preview at 2 pixels per point at a time.
struct OnCanvas {
  explicit OnCanvas(std::uint64_t pages = 2) {
    c.open(pages, 0.25);
    preview().worker_started = true;
    c.app().separations = SeparationsSetting{true, std::nullopt, std::nullopt};
  }
  Preview& preview() { return c.cache().separations; }
  engine::CanvasLayout layout() { return engine::CanvasLayout::make(*c.active().doc, false); }
  Xf xf() { return Xf::make(c.rect, c.view()); }
  const std::vector<Quads::Quad>& frame() {
    drawn.quads.clear();
    ui::Painter painter(drawn, 2.0f, c.rect);
    paint_into(c.app(), c.f.tk, &c.store, painter, xf(), layout(), c.rect);
    return drawn.quads;
  }
  testing::Canvas c{testing::Canvas::Options{.sync = true}};
  Quads drawn;
};

TEST(SeparationsCanvas, EachVisibleSpreadIsSeparatedOnceAndRedrawnOnlyForAnotherChoice) {
  OnCanvas t;
  Gate gate;
  t.preview().separator = gate.separator();
  EXPECT_EQ(t.frame().size(), 1u) << "one separation a frame here";
  EXPECT_EQ(t.preview().visible, 2u);
  ASSERT_EQ(gate.calls, 1);
  EXPECT_EQ(gate.seen[0].dpi, 36.0f) << "25 % at 2 pixels per point";
  EXPECT_EQ(t.c.store.take(), std::vector<std::string>{"create 4x2"});
  EXPECT_EQ(t.frame().size(), 2u);
  EXPECT_EQ(gate.calls, 2);
  t.c.store.take();
  ASSERT_EQ(t.frame().size(), 2u);
  EXPECT_EQ(gate.calls, 2);
  EXPECT_TRUE(t.c.store.take().empty()) << "textures are kept while nothing changes";

  // The quad spans the sheet's area on its spread: 4 × 2 pixels at 36 dpi are 8 × 4 points.
  const engine::CanvasLayout layout = t.layout();
  const auto& corners = t.drawn.quads[0].corners;
  EXPECT_EQ(corners[0], t.xf().to_screen(layout.slots[0].to_canvas({0.0, 0.0})));
  EXPECT_EQ(corners[1], t.xf().to_screen(layout.slots[0].to_canvas({8.0, 0.0})));
  EXPECT_EQ(corners[2], t.xf().to_screen(layout.slots[0].to_canvas({8.0, 4.0})));

  // Another plate redraws both spreads from their sheets.
  t.c.app().separations.plate = "Cyan";
  ASSERT_EQ(t.frame().size(), 2u);
  EXPECT_EQ(gate.calls, 2);
  EXPECT_EQ(t.c.store.take(), (std::vector<std::string>{"destroy", "create 4x2", "destroy", "create 4x2"}));
  const ui::Image& cyan = *t.c.store.inner.image(t.drawn.quads[0].texture);
  EXPECT_EQ(cyan.rgba, plates_for(key(0))->image(0, false, 0.0f)) << "the cyan plate, opaque";
  EXPECT_LT(cyan.rgba[0], cyan.rgba[12]) << "inked on the left";

  // A limit dragged re-tints the cached sheets each step and never separates again: drawn whole
  // when it appears, then only the inked left half when it crosses its 100 % (none from 250 to 251).
  const std::vector<std::string> whole{"destroy", "create 4x2", "destroy", "create 4x2"},
      left{"update 0 0 2x2", "update 0 0 2x2"};
  for (const auto& [limit, calls] : std::vector<std::pair<float, std::vector<std::string>>>{
           {250.0f, whole}, {251.0f, {}}, {0.0f, left}, {400.0f, left}}) {
    t.c.app().separations.ink_limit = limit;
    ASSERT_EQ(t.frame().size(), 2u);
    EXPECT_EQ(gate.calls, 2) << limit;
    EXPECT_EQ(t.c.store.take(), calls) << limit;
    EXPECT_EQ(t.c.store.inner.image(t.drawn.quads[0].texture)->rgba,
              texture_image(*plates_for(key(0)), Separations{"Cyan", limit})->rgba)
        << limit;
  }
  t.c.app().separations.ink_limit.reset();

  // Another flattener preset separates again, one spread a frame, the older sheet shown meanwhile.
  t.c.app().state.pdf_export.flatten = "high";
  EXPECT_EQ(t.frame().size(), 2u);
  EXPECT_EQ(gate.calls, 3);
  EXPECT_TRUE(gate.seen.back().print.flatten);

  // Off empties the cache and draws nothing.
  t.c.store.take();
  t.c.app().separations = SeparationsSetting{};
  EXPECT_TRUE(t.frame().empty());
  EXPECT_TRUE(t.preview().entries.empty());
  EXPECT_EQ(t.c.store.take(), (std::vector<std::string>{"destroy", "destroy"}));
}

/// Registers `member` as the RGB working space "Separations Swapped RGB".
void register_swapped(cms::Builtin member) {
  cms::Profile p = cms::builtin::profile(member);
  p.description = "Separations Swapped RGB";
  ASSERT_TRUE(color::register_icc(cms::write::encode(p), std::nullopt).has_value());
}

TEST(SeparationsCanvas, TheSameSettingsResolvingToAnotherProfileSeparateAgain) {
  struct Restore {
    color::ColorSettings before = color::active_settings();
    ~Restore() { (void)color::set_active(before); }
  } restore;
  register_swapped(cms::Builtin::adobe_rgb);
  color::ColorSettings swapped = color::active_settings();
  swapped.rgb = "Separations Swapped RGB";
  ASSERT_TRUE(color::set_active(swapped).has_value());
  OnCanvas t(1);
  Gate gate;
  t.preview().separator = gate.separator();
  (void)t.frame();
  ASSERT_EQ(gate.calls, 1);
  (void)t.frame();
  ASSERT_EQ(gate.calls, 1) << "nothing changed";
  // A registration is a new generation under the state still active.
  register_swapped(cms::Builtin::display_p3);
  (void)t.frame();
  ASSERT_EQ(gate.calls, 2);
  // The same settings again now resolve to Display P3 while the generation stays.
  const std::uint64_t generation = color::generation();
  ASSERT_TRUE(color::set_active(swapped).has_value());
  ASSERT_EQ(color::generation(), generation);
  (void)t.frame();
  EXPECT_EQ(gate.calls, 3);
  EXPECT_EQ(gate.seen.back().cms, color::active());
}

TEST(SeparationsCanvas, TheEnginesSeparationDrawsTheSpreadsPlates) {
  // The engine's own separation: the spread's real plates, drawn as one texture of their size.
  OnCanvas t(1);
  const auto& quads = t.frame();
  ASSERT_EQ(t.preview().entries.size(), 1u);
  const Result& result = t.preview().entries[0].result;
  ASSERT_TRUE(result.has_value()) << result.error();
  const auto& plates = (*result)->plates;
  ASSERT_GE(plates.rasters.size(), 4u);
  EXPECT_EQ(plates.rasters.size(), plates.inks.inks().size());
  EXPECT_EQ(quads.size(), 1u);
  EXPECT_EQ(t.c.store.take(), std::vector<std::string>{fmt::format("create {}x{}", plates.width, plates.height)});
  const base::json::Value json = inspect(t.c.app());
  ASSERT_EQ(json["sheets"].size(), 1u);
  EXPECT_FALSE(json["sheets"][0].contains("error")) << json.dump();
  EXPECT_EQ(json["sheets"][0]["current"], true);
}

TEST(SeparationsCanvas, AnotherDocumentsSheetIsNotShownWhileItsOwnIsMade) {
  OnCanvas t(1);
  Gate gate;
  t.preview().separator = gate.separator();
  t.preview().worker_started = false;
  t.frame();
  while (!t.preview().queued.empty()) t.preview().poll();
  EXPECT_EQ(t.frame().size(), 1u);
  // A second document in the same pane, its separation held on the worker.
  gate.set_open(false);
  t.c.open(1, 0.25);
  EXPECT_TRUE(t.frame().empty()) << "spread 0 of the first document is not this one's";
  EXPECT_NE(t.preview().sheet(0), nullptr);
  gate.set_open(true);
  while (!t.preview().queued.empty()) t.preview().poll();
  EXPECT_EQ(t.frame().size(), 1u);
}

TEST(SeparationsCanvas, TheCurrentSheetAndTheSeams) {
  testing::Canvas bare{testing::Canvas::Options{.sync = true}};
  EXPECT_EQ(current_sheet(bare.app()).error(), "no document");

  OnCanvas t;
  Gate gate;
  t.preview().separator = gate.separator();
  const Result first = current_sheet(t.c.app());
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(gate.calls, 1);
  EXPECT_EQ((*first)->spread, view::current_spread(t.c.app())->index);
  EXPECT_EQ(gate.seen[0].dpi, 18.0f) << "25 % at 1 pixel per point before any frame";
  // Another resolution is the same sheet; other print settings are not.
  t.preview().pixels_per_point = 2.0;
  EXPECT_EQ(*current_sheet(t.c.app()), *first);
  EXPECT_EQ(gate.calls, 1);
  t.c.app().state.pdf_export.compress_images = true;
  (void)current_sheet(t.c.app());
  EXPECT_EQ(gate.calls, 2);
  EXPECT_TRUE(gate.seen.back().print.compress_images);
  EXPECT_EQ(gate.seen.back().dpi, 36.0f);
  t.preview().pixels_per_point = 0.0;

  // The seams: null and no sheet until connected.
  AppSeams& seams = t.c.app().seams;
  EXPECT_TRUE(control::inspect(t.c.app(), t.c.f.tk)["separations"].is_null());
  EXPECT_FALSE(menus::export_::separations_view(t.c.app(), {{"plate", "Cyan"}})->contains("inks"));
  connect(seams);
  ASSERT_TRUE(seams.canvas.separations);
  const base::json::Value answer = *menus::export_::separations_view(t.c.app(), {{"plate", "Cyan"}});
  EXPECT_EQ(answer["dpi"], 36.0) << "the cached sheet, whatever its resolution";
  EXPECT_EQ(answer["inks"][0], (base::json::Value{{"name", "Cyan"}, {"spot", false}}));
  EXPECT_EQ(answer["inks"].size(), 4u);
  const base::json::Value inspected = control::inspect(t.c.app(), t.c.f.tk)["separations"];
  EXPECT_EQ(inspected["plate"], "Cyan");
  EXPECT_EQ(inspected["sheets"].size(), t.preview().entries.size());

  t.c.app().session.active()->show_parents = true;
  EXPECT_EQ(current_sheet(t.c.app()).error(), "parent spreads aren't separated");
}

}  // namespace
}  // namespace vt::app_ui::canvas::separations
