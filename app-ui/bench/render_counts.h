#pragma once
// What the canvas benchmarks measure frames with: a quantile of frame times, and a renderer for the
// canvas cache that counts the renders it starts, by role, drawing with the page renderer.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app-ui/canvas/render.h"
#include "app-ui/canvas/render_worker.h"

namespace vt::app_ui::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

/// The renders started, by role.
struct Counts {
  std::atomic<int> full{0}, patch{0}, worker{0};
};

class Counting final : public render_worker::Renderer {
 public:
  Counting(render_worker::Role role, std::shared_ptr<Counts> counts)
      : role_(role), counts_(std::move(counts)), inner_(render_worker::page_renderer()) {}
  std::expected<render::Rendered, std::string> render(const render_worker::Request& r) override {
    using render_worker::Role;
    ++(role_ == Role::full ? counts_->full : role_ == Role::patch ? counts_->patch : counts_->worker);
    return inner_->render(r);
  }

 private:
  render_worker::Role role_;
  std::shared_ptr<Counts> counts_;
  std::unique_ptr<render_worker::Renderer> inner_;
};

/// `cache` made afresh, synchronous or not, with counting renderers; the counts.
inline std::shared_ptr<Counts> counted_cache(CanvasCache& cache, bool sync) {
  auto counts = std::make_shared<Counts>();
  cache = CanvasCache();
  cache.sync_render = sync;
  cache.make_renderer = [counts](render_worker::Role role) { return std::make_unique<Counting>(role, counts); };
  return counts;
}

}  // namespace vt::app_ui::bench
