/*
 * Keeps one separation per spread and has new ones made, on a worker thread where it runs and on
 * the calling thread otherwise. A request whose exact key is cached or queued is dropped;
 * otherwise it goes to the worker, and its result comes back through poll into insert, which
 * replaces the spread's entry and evicts the least recently used. The caller must advance stamp
 * once per frame and keep visible current, since eviction and the limit of one local separation
 * per frame rest on them.
 */
#include "app-ui/canvas/separations.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app-ui/canvas/job_thread.h"
#include "app-ui/kit/state/ui_state.h"
#include "pdf/options.h"

namespace vt::app_ui::canvas::separations {

class Worker : public JobThread<Job, Done> {
 public:
  using JobThread::JobThread;
};

PrintSettings print_settings(const state::UiState& state) {
  // An empty export preset falls back to the general one. With the export preset empty and the
  // flattener "high", flatten is true at 300 ppi; an unknown name gives no flattening, and the
  // comparison then ignores its 72.
  const std::string& preset = state.pdf_export.flatten.empty() ? state.flattener : state.pdf_export.flatten;
  PrintSettings out;
  out.flatten = preset == "low" || preset == "medium" || preset == "high";
  out.flatten_ppi = preset == "medium" ? 150.0 : preset == "high" ? 300.0 : 72.0;
  out.compress_images = state.pdf_export.compress_images;
  const std::optional<vt::pdf::Standard> standard = vt::pdf::Standard::parse(state.pdf_export.standard);
  out.standard = standard ? std::uint8_t(standard->kind()) : 0;
  return out;
}

bool Key::same_but_dpi(const Key& other) const {
  Key a = *this;
  a.dpi = other.dpi;
  return a == other;
}

float dpi_for(double zoom, double pixels_per_point) {
  // The floor of 0.001 keeps log2 away from zero and negative numbers. Zoom 1.5 at 1 pixel per
  // point gives log2 ≈ 0.58, rounded up to 1, so 144 dpi; a scale of 5 gives 576, held to 300.
  const double scale = std::max(zoom * pixels_per_point, 0.001);
  const double dpi = 72.0 * std::exp2(std::ceil(std::log2(scale)));
  // A non-finite zoom fails both comparisons and lands on the smallest step.
  if (!(dpi >= k_min_dpi)) return float(k_min_dpi);
  return float(std::min(dpi, k_max_dpi));
}

Done separate(const Job& job, const Separator& separator) {
  const auto start = std::chrono::steady_clock::now();
  Result result = separator(job);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return Done{job.key, std::move(result), ms};
}

// [SECTION] The worker

std::unique_ptr<Worker> spawn_worker(ui::Repainter repainter, Separator separator) {
  static constexpr ThreadNames k_names{k_thread_name, "vellumtrove::canvas",
                                       "the separations worker stopped; the canvas separates on its own thread",
                                       "the separations worker could not be started"};
  auto worker = std::make_unique<Worker>(std::move(repainter));
  const bool started = worker->start(k_names, [separator = std::move(separator)](Worker::Channel& channel) {
    while (std::optional<std::vector<Job>> jobs = channel.next()) {
      // Each spread once per round, for its newest request, in the order the newest came.
      std::vector<Job> batch;
      // Jobs for spreads 1, 2, 1 leave the batch 2, 1: the second request for spread 1 removes the
      // first and goes to the end.
      for (Job& job : *jobs) {
        std::erase_if(batch, [&](const Job& earlier) { return earlier.key.spread == job.key.spread; });
        batch.push_back(std::move(job));
      }
      for (const Job& job : batch)
        if (!channel.deliver(separate(job, separator))) return;
    }
  });
  if (!started) return nullptr;
  return worker;
}

// [SECTION] The cache

Preview::Preview() = default;
// Defined here, where Worker is complete, as the unique_ptr needs to destroy it.
Preview::~Preview() = default;
Preview::Preview(Preview&&) noexcept = default;
Preview& Preview::operator=(Preview&&) noexcept = default;

const Result* Preview::sheet(std::size_t spread) const {
  for (const Entry& e : entries)
    if (e.key.spread == spread) return &e.result;
  return nullptr;
}

Entry* Preview::shown(std::size_t spread, std::uint64_t document_uid) {
  for (Entry& e : entries)
    if (e.key.spread == spread) return e.key.document_uid == document_uid ? &e : nullptr;
  return nullptr;
}

void Preview::poll() {
  if (!worker) return;
  for (Done& done : worker->take()) {
    last_ms = done.ms;
    insert(done.key, std::move(done.result));
  }
}

std::size_t Preview::capacity() const { return std::clamp(visible, k_min_entries, k_max_entries); }

void Preview::insert(const Key& key, Result result) {
  std::erase(queued, key);
  auto same = std::ranges::find_if(entries, [&](const Entry& e) { return e.key.spread == key.spread; });
  // Taken as an index because push_back may invalidate the iterator. With no match it equals the
  // old size, which is where the new entry lands.
  const auto stored = std::size_t(same - entries.begin());
  if (same != entries.end()) {
    same->key = key;
    same->result = std::move(result);
    // The texture and the tint were made from the replaced sheet, so texture_of must draw again.
    same->drawn.reset();
    same->tint.reset();
    same->used = stamp;
  } else {
    entries.push_back(Entry{key, std::move(result), std::nullopt, stamp, std::nullopt});
  }
  if (entries.size() <= capacity()) return;
  // Of entries used in the same frame the one just stored stays: dropped, a request that found
  // every kept entry used this frame would be separated, then neither shown nor asked again.
  std::rotate(entries.begin(), entries.begin() + std::ptrdiff_t(stored), entries.begin() + std::ptrdiff_t(stored) + 1);
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.used > b.used; });
  entries.resize(capacity());
}

void Preview::request(Job job, const ui::Repainter& repainter) {
  const Key& key = job.key;
  if (std::ranges::find(queued, key) != queued.end()) return;
  if (std::ranges::any_of(entries, [&](const Entry& e) { return e.key == key; })) return;
  if (!worker_started) {
    // Set before the attempt and left set, so a failed start or an ended worker is not retried and
    // later requests separate here.
    worker_started = true;
    worker = spawn_worker(repainter, separator);
  }
  if (worker) {
    // Copied because the key reference points into the job that send is given to move from.
    const Key sent = key;
    if (!worker->send(std::move(job))) {
      // What the ended worker held never comes back: left queued, those spreads would never be
      // separated here either. Nothing is separated this frame, so another is asked for.
      worker.reset();
      queued.clear();
      repainter.request_repaint();
      return;
    }
    std::erase_if(queued, [&](const Key& k) { return k.spread == sent.spread; });
    queued.push_back(sent);
    return;
  }
  if (synchronous_frame == stamp) {
    repainter.request_repaint();
    return;
  }
  synchronous_frame = stamp;
  Done done = separate(job, separator);
  last_ms = done.ms;
  insert(done.key, std::move(done.result));
}

}  // namespace vt::app_ui::canvas::separations
