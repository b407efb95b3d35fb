#pragma once
// Timing an edit of the threaded book (compose/bench/book.h) until the spread it was made on is
// composed: the composer cache tells each frame it finishes, and the timer stops at the last frame
// of that spread, in thread order.

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "compose/bench/book.h"
#include "compose/cache.h"
#include "doc/document.h"

namespace vt::compose::bench {

inline double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The index of the last frame, in thread order, on the spread of the page's frame.
inline std::size_t last_frame_of_spread(const doc::Document& d, std::size_t page) {
  const std::vector<doc::ItemId>& frames = d.story(k_book_story)->frames;
  const std::optional<doc::ItemLoc> typed = d.find(book_frame_id(page));
  std::size_t last = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::optional<doc::ItemLoc> at = d.find(frames[f]);
    if (at && typed && at->spread == typed->spread) last = f;
  }
  return last;
}

/// Times from `start` until the cache's frame observer tells the spread's last frame composed.
struct SpreadTimer {
  double started = 0;
  double total = 0;
  bool told = false;
  void watch(cache::Cache& cache, std::size_t spread_end) {
    cache.observe_frames([this, spread_end](doc::StoryId id, std::size_t f) {
      if (id != k_book_story || f != spread_end || told) return;
      told = true;
      total += wall_ms() - started;
    });
  }
  void start() {
    told = false;
    started = wall_ms();
  }
};

}  // namespace vt::compose::bench
