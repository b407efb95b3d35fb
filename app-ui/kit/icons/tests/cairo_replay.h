#pragma once
// A recording drawn with Cairo, antialiased: strokes centred on their paths with mitred joins (as
// the toolkit joins thick lines) and butt caps, fills by the non-zero rule, text left out (it needs the interface fonts). For the
// contact sheet and for checking the toolkit's tessellation against an independent rasteriser.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app-ui/kit/icons/record.h"

typedef struct _cairo cairo_t;

namespace vt::app_ui::icons {

/// The painter's target on a Cairo context; text in the context's font face.
class CairoTarget final : public ui::PaintTarget {
 public:
  explicit CairoTarget(cairo_t* cr, ui::Vec2 origin = {}) : cr_(cr), origin_(origin) {}
  void polyline(std::span<const ui::Vec2> points, ui::Rgba8 colour, float width, bool closed) override;
  void convex_fill(std::span<const ui::Vec2> points, ui::Rgba8 colour) override;
  void triangles(std::span<const ui::Vec2> corners, ui::Rgba8 colour) override;
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2 pos, float size, ui::Rgba8 colour, std::string_view text) override;
  [[nodiscard]] ui::Vec2 measure(float size, std::string_view text) override;

 private:
  cairo_t* cr_;
  ui::Vec2 origin_;
};

/// Straight 8-bit RGBA over a transparent background, `width` × `height` pixels, one pixel per
/// point moved by `origin`.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] std::uint8_t alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
};

[[nodiscard]] Raster cairo_raster(std::span<const Op> ops, int width, int height, ui::Vec2 origin = {});

/// Writes straight RGBA as a PNG; false when Cairo could not.
bool write_png(const Raster& raster, const std::string& path);

}  // namespace vt::app_ui::icons
