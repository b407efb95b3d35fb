#pragma once
// The canvas texture headless: a texture store that logs what reaches it, stand-in renderers that
// stamp each pixel with the job, the revision and the canvas point it shows (counting their calls;
// the worker's can be held busy and made to throw), and the main-window object over the program's
// registry with a canvas rectangle, a view and one call of `render_texture` per frame.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/canvas/render.h"
#include "app-ui/canvas/render_worker.h"
#include "app-ui/canvas/transform.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/families.h"
#include "tools/layout.h"
#include "ui/textures.h"

namespace vt::app_ui::canvas::testing {

using Json = base::json::Value;
using render_worker::Role;

/// A texture store keeping the pixels (FakeTextures) and a line per call: "create 1200x900",
/// "replace 1200x900", "update 10 20 30x40".
class LoggingTextures final : public ui::TextureStore {
 public:
  explicit LoggingTextures(std::uint32_t max_side = 8192) : inner(max_side) {}
  std::expected<ui::TextureId, std::string> create(const ui::Image& image, ui::Alpha alpha) override {
    calls.push_back(fmt::format("create {}x{}", image.width, image.height));
    return inner.create(image, alpha);
  }
  std::expected<void, std::string> replace(ui::TextureId id, const ui::Image& image) override {
    calls.push_back(fmt::format("replace {}x{}", image.width, image.height));
    return inner.replace(id, image);
  }
  std::expected<void, std::string> update_rect(ui::TextureId id, std::uint32_t x, std::uint32_t y,
                                               const ui::Image& patch) override {
    calls.push_back(fmt::format("update {} {} {}x{}", x, y, patch.width, patch.height));
    return inner.update_rect(id, x, y, patch);
  }
  void destroy(ui::TextureId id) override {
    calls.push_back("destroy");
    inner.destroy(id);
  }
  [[nodiscard]] std::uint32_t max_side() const override { return inner.max_side(); }
  /// The calls since the last `take`.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  ui::FakeTextures inner;
};

/// One render a stand-in was asked for.
struct Seen {
  Role role;
  std::uint64_t job = 0;
  std::uint64_t revision = 0;
  std::uint32_t width = 0, height = 0;
  geom::Affine xf;
};

/// Shared by every stand-in a factory makes. The worker's renders wait while `open` is false.
struct FakeLog {
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  bool throw_in_worker = false;
  /// Renders of more pixels than this are refused, as the page renderer refuses a pixmap past its limit.
  std::uint64_t refuse_above = std::numeric_limits<std::uint64_t>::max();
  int entered = 0;
  int finished = 0;
  std::vector<Seen> seen;

  void set_open(bool on) {
    {
      std::lock_guard l(lock);
      open = on;
    }
    changed.notify_all();
  }
  /// Waits (at most 5 s) until the worker has entered `n` renders.
  bool wait_entered(int n) {
    std::unique_lock l(lock);
    return changed.wait_for(l, std::chrono::seconds(5), [&] { return entered >= n; });
  }
  [[nodiscard]] std::vector<Seen> of(Role role) {
    std::lock_guard l(lock);
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.role == role) out.push_back(s);
    return out;
  }
  [[nodiscard]] std::size_t count(Role role) { return of(role).size(); }
};

/// The stamp of a pixel: the revision and job (low bytes) and the canvas point's integer part
/// (low bytes) the pixel's centre shows.
inline std::array<std::uint8_t, 4> stamp(std::uint64_t revision, std::uint64_t job, geom::Point canvas) {
  return {std::uint8_t(revision & 255), std::uint8_t(job & 255),
          std::uint8_t(static_cast<std::int64_t>(std::floor(canvas.x)) & 255),
          std::uint8_t(static_cast<std::int64_t>(std::floor(canvas.y)) & 255)};
}

class FakeRenderer final : public render_worker::Renderer {
 public:
  FakeRenderer(Role role, std::shared_ptr<FakeLog> log) : role_(role), log_(std::move(log)) {}
  std::expected<vt::render::Rendered, std::string> render(const render_worker::Request& r) override {
    {
      std::unique_lock l(log_->lock);
      log_->seen.push_back(Seen{role_, r.job, r.revision, r.width, r.height, r.xf});
      if (role_ == Role::worker) {
        ++log_->entered;
        log_->changed.notify_all();
        log_->changed.wait(l, [&] { return log_->open; });
        if (log_->throw_in_worker) throw std::bad_alloc();
      }
    }
    if (std::uint64_t{r.width} * r.height > log_->refuse_above)
      return std::unexpected(fmt::format("a pixmap of {} × {} pixels is too large", r.width, r.height));
    vt::render::Rendered out;
    out.width = r.width;
    out.height = r.height;
    out.pixels.resize(std::size_t{r.width} * r.height * 4);
    const geom::Affine inverse = r.xf.inverse();
    for (std::uint32_t y = 0; y < r.height; ++y)
      for (std::uint32_t x = 0; x < r.width; ++x) {
        const auto s = stamp(r.revision, r.job, inverse.apply({x + 0.5, y + 0.5}));
        std::copy(s.begin(), s.end(), &out.pixels[(std::size_t{y} * r.width + x) * 4]);
      }
    std::lock_guard l(log_->lock);
    ++log_->finished;
    return out;
  }

 private:
  Role role_;
  std::shared_ptr<FakeLog> log_;
};

inline render_worker::RendererFactory fakes(const std::shared_ptr<FakeLog>& log) {
  return [log](Role role) { return std::make_unique<FakeRenderer>(role, log); };
}

inline const ui::Rect k_canvas{{0.0f, 0.0f}, {800.0f, 600.0f}};

/// The object with a three-page Letter document (one page a spread), a view at zoom 1 and the
/// stand-in renderers; synchronous or with the worker.
struct Canvas {
  struct Options {
    bool sync = false;
    std::uint32_t max_side = 8192;
    /// The page renderer instead of the stand-ins.
    bool real = false;
  };
  Canvas() : Canvas(Options{}) {}
  explicit Canvas(Options o) : store(o.max_side) {
    cache().sync_render = o.sync;
    if (!o.real) cache().make_renderer = fakes(log);
    app().canvas_rect = rect;
  }
  /// A new Letter document of `pages` pages, active, with its view at `zoom`.
  void open(std::uint64_t pages = 3, double zoom = 1.0) {
    run("file.new", {{"preset", "Letter"}, {"pages", pages}, {"facingPages", false}});
    view().origin = {-94.0, -4.0};
    view().zoom = zoom;
  }
  Json run(std::string_view id, Json params) {
    auto done = app().run(id, std::move(params));
    EXPECT_TRUE(done) << id << ": " << done.error();
    return done ? *done : Json();
  }
  /// An empty frame (spread coordinates of the given spread); its id.
  std::uint64_t rectangle(std::size_t spread, std::array<double, 4> rect) {
    return run("frame.create", {{"spread", spread}, {"rect", {rect[0], rect[1], rect[2], rect[3]}}})["id"];
  }
  /// A text frame (spread coordinates of the given page's spread) holding `text`; its id.
  Json text_frame(std::size_t spread, std::array<double, 4> rect, std::string_view text) {
    return run("frame.create", {{"spread", spread}, {"rect", {rect[0], rect[1], rect[2], rect[3]}},
                                {"content", "text"}, {"text", text}})["id"];
  }
  void frame(bool preview = false) {
    const engine::DocState* active = app().session.active();
    const engine::CanvasLayout layout =
        active ? engine::CanvasLayout::make(*active->doc, active->show_parents) : engine::CanvasLayout{};
    const state::View v = app().view() ? *app().view() : state::View{};
    render::render_texture(app(), f.tk, store, rect, Xf::make(rect, v), layout, preview);
  }
  /// Frames until no job is in flight, each after a repaint request or 10 ms; false after 5 s.
  bool settle() {
    for (int i = 0; i < 500 && cache().pending; ++i) {
      (void)f.tk.scheduler().wait_due(std::chrono::milliseconds(10));
      frame();
    }
    return !cache().pending;
  }
  VellumtroveApp& app() { return *f.app; }
  CanvasCache& cache() { return f.app->canvas_cache; }
  state::View& view() { return *f.app->view_mut(); }
  const engine::DocState& active() { return *f.app->session.active(); }
  const ui::Image& pixels() { return *store.inner.image(cache().texture->id()); }
  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) {
    const ui::Image& im = pixels();
    const std::uint8_t* p = &im.rgba[(std::size_t{y} * im.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  ui::Rect rect = k_canvas;
  // The store and the stand-ins' log outlive the object, whose cache holds the texture.
  LoggingTextures store;
  std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
};

}  // namespace vt::app_ui::canvas::testing
