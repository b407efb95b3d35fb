// "ui.render" (one page of the active document as PNG, whatever the window shows) and the answer
// to a finished screenshot. Both write through the host's file writer, which the request's file
// policy confines.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/control/handle.h"
#include "base/base64.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/compose_seams.h"
#include "render/renderer.h"

namespace vt::app_ui::control {

static_assert(k_max_render_pixels * 4 == k_screenshot_image_limit, "a render is held to a screenshot's bytes");

/// Kept between requests, so that a render at the same size makes no new drawing context. The
/// composition cache is the session's when it has the composer's, else one of its own.
struct PageRenderer {
  render::Renderer renderer;
  std::unique_ptr<compose::cache::Cache> own_cache;

  compose::cache::Cache& cache(engine::Session& session) {
    if (session.cache)
      if (compose::cache::Cache* shared = engine::composer_cache(*session.cache)) return *shared;
    if (!own_cache) own_cache = std::make_unique<compose::cache::Cache>(compose::cache_seams());
    return *own_cache;
  }
};

namespace {

std::vector<std::byte> as_bytes(const std::vector<std::uint8_t>& png) {
  std::vector<std::byte> out(png.size());
  if (!png.empty()) std::memcpy(out.data(), png.data(), png.size());
  return out;
}

/// Writes through the host's writer; `missing` is the answer without one.
Json write_png(VellumtroveApp& app, const std::string& path, const std::vector<std::uint8_t>& png,
               std::uint64_t width, std::uint64_t height, std::string_view missing) {
  if (!app.services.write_file) return err(missing);
  if (auto written = app.services.write_file(path, as_bytes(png)); !written) return err(written.error());
  return ok(Json{{"height", height}, {"path", path}, {"width", width}});
}

}  // namespace

Json methods::render(VellumtroveApp& app, const Json& params) {
  const engine::DocState* active = app.session.active();
  if (!active) return err("no document");
  const doc::Document& document = *active->doc;
  // 2.
  const std::expected<std::size_t, std::string> page =
      page_index(params, app.seams.current_page(app).value_or(0), document.page_count());
  if (!page) return err(page.error());
  // 3. The size is refused before anything is drawn: the interface thread would otherwise build
  // the pixmap, its PNG and a Base64 copy of it while every client waits.
  const double scale = param::number(params, "scale").value_or(1.0);
  if (!(scale > 0.0)) return err("`scale` must be a positive number");
  const bool bleed = param::flag(params, "bleed").value_or(false);
  const std::optional<geom::Rect> area = render::page_area(document, *page, bleed);
  if (!area) return err("no such page");
  const std::uint64_t w = render::pixel_side(area->width(), scale), h = render::pixel_side(area->height(), scale);
  if (std::optional<std::string> refused = render_refusal(*page, scale, w, h)) return err(*refused);
  // 4.
  if (!app.page_renderer) app.page_renderer = std::make_shared<PageRenderer>();
  PageRenderer& pr = *app.page_renderer;
  render::RenderOptions options;
  // Layers and items that do not print are left out, as in the PNG export.
  options.preview = true;
  const std::optional<render::Rendered> rendered =
      pr.renderer.render_page(document, pr.cache(app.session), *page, bleed, options, scale);
  if (!rendered) return err("no such page");
  // 5.
  const std::vector<std::uint8_t> png = rendered->to_png();
  if (png.empty()) return err("the page could not be encoded as PNG");
  // 6., 7.
  if (std::optional<std::string> path = param::text(params, "path"))
    return write_png(app, *path, png, rendered->width, rendered->height, "no writer");
  return ok(Json{{"height", rendered->height}, {"pngBase64", base::base64::encode(png)}, {"width", rendered->width}});
}

Json save_screenshot(VellumtroveApp& app, const ui::Image& image, const std::optional<std::string>& path) {
  if (!path) return ok(Json{{"height", image.height}, {"width", image.width}});
  if (!app.services.write_file) return err("no writer configured");
  // The toolkit's pixels as they are: opaque captures are the same straight or premultiplied.
  render::Rendered pixels;
  pixels.width = image.width;
  pixels.height = image.height;
  pixels.pixels = image.rgba;
  const std::vector<std::uint8_t> png = pixels.to_png();
  if (png.empty()) return err("the screenshot could not be encoded as PNG");
  return write_png(app, *path, png, image.width, image.height, "no writer configured");
}

}  // namespace vt::app_ui::control
