// Preparing ahead: batches of the paragraphs a composition reaches are prepared on threads of their
// own, only to fill the caches its own preparation then reads.

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "compose/driver_internal.h"

namespace vt::compose::driver {

// The paragraphs from `i` on, a batch of them, prepared on threads of their own for the caches
// only: runs shaped whole go into `runs`, hyphenation points into their process-wide cache. Each thread
// has its own story inputs, carry and styles, so nothing here changes the composition; what it
// prepares differently (other frames' pages, list numbers, note numbers) is shaped again.
void Driver::prepare_ahead(std::size_t i) {
  // A composition given an earlier one mostly places a few paragraphs and takes the rest over:
  // threads would prepare what it never reaches.
  if (options.prepare_threads <= 1 || options.resume || prepared < k_ahead_after || i < ahead_to) return;
  std::vector<std::size_t> batch;
  std::size_t j = i;
  for (; j < count() && batch.size() < ahead_batch; ++j)
    if (!deleted[j] && !facts[j].table) batch.push_back(j);
  ahead_to = j;
  ahead_batch = std::min(ahead_batch * 2, k_ahead_most);
  if (batch.empty()) return;
  const std::size_t n_threads = std::min(options.prepare_threads, batch.size());
  std::vector<shape::RunTable> tables(n_threads);
  std::atomic<std::size_t> next{0};
  const prep::Where where{cursor.frame, cursor.column};
  const auto work = [&](std::size_t t) noexcept {
    try {
      const shape::RunScope fill(&tables[t], nullptr);
      prep::StoryPrep own = *prep;
      prep::Carry own_carry = carry;
      StyleTable own_styles([this](std::string_view family) { return fonts.has_family(family); });
      for (std::size_t k = next.fetch_add(1); k < batch.size(); k = next.fetch_add(1)) {
        // A fault here is met again, and reported, when the composer prepares the paragraph.
        try {
          prep::prepare_ahead(own, batch[k], where, own_carry, own_styles);
        } catch (...) {
        }
      }
    } catch (...) {
    }
  };
  std::vector<std::thread> workers;
  try {
    for (std::size_t t = 1; t < n_threads; ++t) workers.emplace_back(work, t);
  } catch (const std::system_error&) {
    // Fewer threads share the batch.
  }
  work(0);
  for (std::thread& w : workers) w.join();
  for (shape::RunTable& t : tables) runs.merge(std::move(t));
  ++ahead_done.batches;
  ahead_done.paragraphs += batch.size();
}

}  // namespace vt::compose::driver
