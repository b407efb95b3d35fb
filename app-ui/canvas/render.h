#pragma once
// The canvas texture: the document rendered as one picture of a region a little larger than the
// canvas rectangle, at the screen's pixel density. `render_texture` keeps it up to date once a
// frame: it decides whether the texture still fits the view, patches only what an edit changed,
// hands re-renders for scrolling and zooming to the render worker, and renders in full on the
// interface thread only when no valid texture exists. While a job is in flight the old texture
// keeps being drawn at its own canvas position and zoom.
//
// The texture never shows the wrong thing: `shown` is none (and the texture not drawn) from the
// start, after a display-setting change and whenever the picture would belong to another document,
// preview state or parents flag, and an invalid texture is replaced by a full render in the same
// frame. A render the renderer refuses (a region past its pixel limit) leaves the texture invalid
// for that region: logged once, not retried until the view or the document changes.
//
// Threads: everything here runs on the interface thread; the worker (render_worker.h) only renders.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app-ui/canvas/cover.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/texture.h"
#include "app-ui/canvas/transform.h"
#include "base/shared.h"
#include "ui/painter.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::compose::cache {
class Cache;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::render {
struct RenderOptions;
struct Rendered;
}  // namespace vt::render
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::render_worker {
class Renderer;
class Worker;
enum class Role : std::uint8_t;
using RendererFactory = std::function<std::unique_ptr<Renderer>(Role)>;
}  // namespace vt::app_ui::render_worker

namespace vt::app_ui::canvas::render {

/// Views and texture states this close in zoom count as the same zoom.
inline constexpr double k_zoom_tolerance = 1e-9;
/// Points the canvas rectangle may reach past the texture before it no longer fits.
inline constexpr double k_fit_tolerance = 0.5;
/// Share of the canvas's extent rendered beyond it on each side, so small scrolls reuse the texture.
inline constexpr double k_margin_share = 0.25;
/// A patch larger than this share of the texture's area is rendered in full instead.
inline constexpr double k_max_patch_share = 0.5;
/// The variable that, set to anything, keeps the canvas from starting its worker.
inline constexpr const char* k_sync_variable = "VELLUMTROVE_SYNC_RENDER";

/// The twelve display settings a render depends on, in the order they are compared.
struct DisplaySettings {
  bool rich_black = false;
  bool overprint_preview = false;
  bool proof_colors = false;
  bool tag_markers = false;
  bool document_grid = false;
  bool highlight_substituted_fonts = false;
  bool highlight_hj = false;
  bool show_note_anchors = false;
  bool show_added_text = false;
  bool highlight_keeps = false;
  bool highlight_custom_tracking = false;
  /// 0 fast, 1 typical, 2 high.
  std::uint8_t display_quality = 0;
  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};
[[nodiscard]] DisplaySettings display_settings(const AppCore& app);

/// What a texture shows. Its canvas region runs from `origin` to origin + size ÷ zoom; its pixel
/// size is size × ppp, rounded half away from zero, at least 1.
struct TextureState {
  /// The canvas point at the texture's top-left corner.
  std::array<double, 2> origin{};
  /// Screen points per canvas point.
  double zoom = 1.0;
  /// In screen points.
  std::array<float, 2> size{};
  /// The open document's view id (unique per opened document in the run).
  std::uint64_t document_uid = 0;
  /// The shared document value's address: compared for identity only, while the cache holds it.
  const doc::Document* document = nullptr;
  std::uint64_t revision = 0;
  bool preview = false;
  bool parents = false;
  /// Pixels per point the texture was rendered at.
  float ppp = 1.0f;
  friend bool operator==(const TextureState&, const TextureState&) = default;
};

/// One canvas pane's render cache. Destroying it closes the worker's job channel and waits for the
/// thread (a render in progress finishes first).
struct CanvasCache {
  CanvasCache();
  ~CanvasCache();
  CanvasCache(CanvasCache&&) noexcept;
  CanvasCache& operator=(CanvasCache&&) noexcept;

  separations::Preview separations;
  /// The session's composition cache stand-in when the session has no composer.
  std::shared_ptr<compose::cache::Cache> own_cache;
  /// Full renders on the interface thread; made on first use.
  std::unique_ptr<render_worker::Renderer> renderer;
  /// Named "canvas".
  std::optional<Texture> texture;
  /// What the texture hides and holds, read as it is written.
  cover::Cover cover;
  /// Partial updates; made on first use.
  std::unique_ptr<render_worker::Renderer> patch_renderer;
  /// Absent until first needed, and for good in synchronous mode or once it could not start or
  /// ended on a fault.
  std::unique_ptr<render_worker::Worker> worker;
  /// What the texture shows; none: it must not be drawn.
  std::optional<TextureState> shown;
  std::uint64_t pending_id = 0;
  std::optional<TextureState> pending;
  std::uint64_t job_counter = 0;
  /// The document state the texture shows: the base of the next partial update.
  std::optional<base::Shared<doc::Document>> shown_document;
  std::optional<base::Shared<doc::Document>> pending_document;
  std::uint64_t patch_count = 0;
  /// The display settings of the last render; none before the first.
  std::optional<DisplaySettings> settings;
  /// The worker's start was attempted, or skipped in synchronous mode.
  bool worker_started = false;
  /// Never start the worker: `VELLUMTROVE_SYNC_RENDER` as read when the cache was made.
  bool sync_render = false;
  /// Makes the three renderers; the page renderer unless a test gives its own.
  render_worker::RendererFactory make_renderer;
  /// The region the renderer last refused, with its key: not asked again while the view fits it.
  std::optional<TextureState> refused;
  bool refusal_logged = false;
};

/// Brings the texture up to date for this frame; nothing without an active document. `preview`
/// is true in every screen mode but normal. `store` holds the texture.
void render_texture(CanvasCore& app, ui::Context& ctx, ui::TextureStore& store, const ui::Rect& canvas,
                    const Xf& xf, const engine::CanvasLayout& layout, bool preview);

/// The session's composition cache, or the pane's own stand-in when the session has no composer:
/// what the workers read beside the document.
[[nodiscard]] std::shared_ptr<compose::cache::Cache> composition_cache(CanvasCore& app);

/// The render options of the canvas at `ppp` pixels per point.
[[nodiscard]] vt::render::RenderOptions screen_options(const AppCore& app, const engine::CanvasLayout& layout,
                                                       bool preview, float ppp);

/// Turns a full render into the texture: the soft proof first when proof colours are on and
/// `proofed` is false, then the image reduced to the store's largest side; the texture "canvas" is
/// made the first time, else its whole image is replaced. False (logged) when the store refuses.
bool upload(CanvasCore& app, ui::TextureStore& store, vt::render::Rendered image, bool proofed = false);

/// The colour with its alpha forced to 255.
[[nodiscard]] constexpr ui::Rgba8 c32(ui::Rgba8 rgb) noexcept { return {rgb.r, rgb.g, rgb.b, 255}; }

}  // namespace vt::app_ui::canvas::render

namespace vt::app_ui {
using canvas::render::CanvasCache;
using canvas::render::TextureState;
}  // namespace vt::app_ui
