#include "app-ui/canvas/render_worker.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "engine/guard.h"
#include "render/color_tables.h"

namespace vt::app_ui::render_worker {

namespace {

class PageRenderer final : public Renderer {
 public:
  std::expected<vt::render::Rendered, std::string> render(const Request& r) override {
    return renderer_.render(r.document, r.cache, r.placements, r.width, r.height, r.xf, r.options);
  }

 private:
  vt::render::Renderer renderer_;
};

}  // namespace

std::unique_ptr<Renderer> page_renderer() { return std::make_unique<PageRenderer>(); }

RendererFactory page_renderers() {
  return [](Role) { return page_renderer(); };
}

std::expected<vt::render::Rendered, std::string> render_proofed(Renderer& renderer, const Request& request,
                                                              const color::ProofSetup* proof) {
  auto image = renderer.render(request);
  if (image && proof) vt::render::proof_view(image->pixels, *proof);
  return image;
}

std::unique_ptr<Worker> Worker::spawn(ui::Repainter repainter, const RendererFactory& make) {
  std::unique_ptr<Worker> worker(new Worker());
  std::shared_ptr<State> state = worker->state_;
  try {
    worker->thread_ = std::thread([state, make, repainter = std::move(repainter)] {
      base::set_thread_name(std::string(k_thread_name));
      // 1.
      const bool normal = engine::guard::contain_worker(
          [&] {
            std::unique_ptr<Renderer> renderer = make(Role::worker);
            run(*state, *renderer, repainter);
          },
          [](std::string_view message) {
            base::log(base::LogLevel::error, k_log_target,
                      fmt::format("the render worker stopped; the canvas renders on the interface thread: {}",
                                  message));
          });
      if (!normal) {
        {
          std::lock_guard lock(state->lock);
          state->jobs.clear();
        }
        state->ended = true;
        repainter.request_repaint();
      }
    });
  } catch (const std::system_error& e) {
    base::log(base::LogLevel::warn, k_log_target, fmt::format("the render worker could not be started: {}", e.what()));
    return nullptr;
  }
  return worker;
}

void Worker::run(State& state, Renderer& renderer, const ui::Repainter& repainter) {
  for (;;) {
    std::optional<Job> next;
    {
      // 2.
      std::unique_lock lock(state.lock);
      state.wake.wait(lock, [&] { return state.closed || !state.jobs.empty(); });
      if (state.closed) return;
      // 3. Only the newest job waiting is worth rendering.
      next = std::move(state.jobs.back());
      state.jobs.clear();
    }
    const Job& job = *next;
    // 4.
    const auto start = std::chrono::steady_clock::now();
    const Request request{*job.document, *job.cache, job.placements, job.width, job.height,
                          job.xf,        job.options, job.revision, job.id};
    auto image = render_proofed(renderer, request, job.proof ? &*job.proof : nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    {
      std::lock_guard lock(state.lock);
      if (state.closed) return;
      state.done.push_back(Done{std::move(image), job.id, ms});
    }
    repainter.request_repaint();
  }
}

Worker::~Worker() {
  {
    std::lock_guard lock(state_->lock);
    state_->closed = true;
    state_->jobs.clear();
  }
  state_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Worker::submit(Job job) {
  {
    std::lock_guard lock(state_->lock);
    if (state_->closed || state_->ended) return;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
}

std::optional<Done> Worker::poll() {
  std::vector<Done> done;
  {
    std::lock_guard lock(state_->lock);
    done.swap(state_->done);
  }
  if (done.empty()) return std::nullopt;
  return std::move(done.back());
}

}  // namespace vt::app_ui::render_worker
