#pragma once
// The canvas's render worker: the thread "vellumtrove-render" that renders the canvas texture for
// scrolling and zooming while the interface thread keeps drawing the old one. Jobs go in and
// results come out over two first-in-first-out channels; the worker renders only the newest job
// waiting and asks the interface for a repaint after each result. It never touches the toolkit or
// a texture: it sends pixels, and the interface thread uploads them.
//
// A job carries everything it reads as shared immutable values (the document, the composition
// cache, which locks itself), so the interface thread may go on editing while the worker renders.
// The worker's body runs contained: a fault (an allocation failure on a huge region) is logged,
// the worker ends, and `ended` tells the owner to render on its own thread from then on.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app-ui/canvas/job_thread.h"
#include "base/shared.h"
#include "color/proof.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "geom/affine.h"
#include "render/renderer.h"
#include "ui/toolkit.h"

namespace vt::app_ui::render_worker {

inline constexpr std::string_view k_thread_name = "vellumtrove-render";
inline constexpr std::string_view k_log_target = "vellumtrove::canvas";

/// What one render of the canvas is given.
struct Request {
  const doc::Document& document;
  compose::cache::Cache& cache;
  std::span<const vt::render::Placed> placements;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  /// Canvas points to the pixmap's pixels.
  const geom::Affine& xf;
  const vt::render::RenderOptions& options;
  /// The document state's revision and the job's id (0 on the interface thread): only a stand-in
  /// renderer reads them.
  std::uint64_t revision = 0;
  std::uint64_t job = 0;
};

/// Which renderer of the canvas draws: the interface thread's full renders and patches, or the
/// worker's.
enum class Role : std::uint8_t { full, patch, worker };

/// Draws a request into premultiplied RGBA pixels, or says why it cannot (a pixmap past the
/// renderer's limit). The page renderer in the program; tests give stand-ins.
class Renderer {
 public:
  virtual ~Renderer() = default;
  [[nodiscard]] virtual std::expected<vt::render::Rendered, std::string> render(const Request& request) = 0;
};
using RendererFactory = std::function<std::unique_ptr<Renderer>(Role)>;

/// The page renderer with the default rasteriser thread count. Every one of them draws its bands
/// on the process's one oneTBB worker pool (an arena per render takes its threads from it), so
/// the canvas's renderers, and any other, never hold more rasteriser threads between them than
/// that pool has.
[[nodiscard]] std::unique_ptr<Renderer> page_renderer();
/// `page_renderer` for every role.
[[nodiscard]] RendererFactory page_renderers();

struct Job {
  /// The layout's slots as placed spreads, in layout order.
  std::vector<vt::render::Placed> placements;
  base::Shared<doc::Document> document;
  std::shared_ptr<compose::cache::Cache> cache;
  /// Canvas points to texture pixels.
  geom::Affine xf;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  vt::render::RenderOptions options;
  std::uint64_t id = 0;
  std::uint64_t revision = 0;
  /// The soft proof the worker lays over the pixels before sending them, when proof colours are on.
  std::optional<color::ProofSetup> proof;
};

struct Done {
  /// The pixels, or the renderer's refusal.
  std::expected<vt::render::Rendered, std::string> image;
  std::uint64_t id = 0;
  /// Measured in the worker.
  double ms = 0.0;
};

/// Renders one request, then lays the soft proof over it when one is given: what both threads do
/// for a full render.
[[nodiscard]] std::expected<vt::render::Rendered, std::string> render_proofed(Renderer& renderer, const Request& request,
                                                                            const color::ProofSetup* proof);

class Worker {
 public:
  /// Starts the thread with a renderer of `make(Role::worker)`; none when the thread cannot be
  /// started. `repainter` is asked for a frame after each result and when the worker ends early.
  [[nodiscard]] static std::unique_ptr<Worker> spawn(ui::Repainter repainter, const RendererFactory& make);
  /// Closes the job channel and waits for the thread: a render in progress finishes, jobs still
  /// waiting are dropped.
  ~Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// Queues the job; dropped silently once the worker has ended.
  void submit(Job job);
  /// The newest finished result, or none: every result waiting is taken and only the last kept.
  [[nodiscard]] std::optional<Done> poll();
  /// The worker's body ended on a fault: nothing submitted will be rendered.
  [[nodiscard]] bool ended() const noexcept { return thread_.ended(); }

 private:
  using Thread = canvas::JobThread<Job, Done>;
  explicit Worker(ui::Repainter repainter) : thread_(std::move(repainter)) {}
  static void run(Thread::Channel& channel, Renderer& renderer);

  Thread thread_;
};

}  // namespace vt::app_ui::render_worker
