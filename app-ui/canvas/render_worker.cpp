/*
 * Runs canvas renders on a separate thread and hands back finished pixels. The interface thread
 * submits jobs and polls for results; between them `run` takes whatever is waiting, renders the
 * last job through `render_proofed` and delivers one `Done` carrying that job's id. The two
 * threads share no renderer here, because the worker builds its own from the factory.
 */
#include "app-ui/canvas/render_worker.h"

#include <chrono>
#include <utility>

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
  // A refused render skips the proof and passes its error on; otherwise the pixels are changed in
  // place.
  if (image && proof) vt::render::proof_view(image->pixels, *proof);
  return image;
}

std::unique_ptr<Worker> Worker::spawn(ui::Repainter repainter, const RendererFactory& make) {
  static constexpr canvas::ThreadNames k_names{
      k_thread_name, k_log_target, "the render worker stopped; the canvas renders on the interface thread",
      "the render worker could not be started"};
  // 1.
  std::unique_ptr<Worker> worker(new Worker(std::move(repainter)));
  // The factory is captured by copy, since `make` is only a reference and the thread may call it
  // after `spawn` has returned.
  if (!worker->thread_.start(k_names, [make](Thread::Channel& channel) {
        std::unique_ptr<Renderer> renderer = make(Role::worker);
        run(channel, *renderer);
      }))
    return nullptr;
  return worker;
}

void Worker::run(Thread::Channel& channel, Renderer& renderer) {
  // 2.
  while (std::optional<std::vector<Job>> jobs = channel.next()) {
    // 3. Only the newest job waiting is worth rendering.
    const Job& job = jobs->back();
    // 4.
    const auto start = std::chrono::steady_clock::now();
    // `Request` mostly holds references into `job`, so `jobs` must outlive the render. With jobs
    // 4, 5 and 6 waiting, only 6 is rendered, and 4 and 5 never produce a `Done`.
    const Request request{*job.document, *job.cache, job.placements, job.width, job.height,
                          job.xf,        job.options, job.revision, job.id};
    auto image = render_proofed(renderer, request, job.proof ? &*job.proof : nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!channel.deliver(Done{std::move(image), job.id, ms})) return;
  }
}

void Worker::submit(Job job) { (void)thread_.send(std::move(job)); }

std::optional<Done> Worker::poll() {
  std::vector<Done> done = thread_.take();
  if (done.empty()) return std::nullopt;
  return std::move(done.back());
}

}  // namespace vt::app_ui::render_worker
