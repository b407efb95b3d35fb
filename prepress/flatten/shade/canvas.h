#pragma once
// A small float raster in the inks of an ink set, with an alpha channel, on which display-list
// items are painted where page content must become pixels in ink space (chiefly tiling-pattern
// cells), and which becomes an image item of 8-bit ink values.
//
// A deliberately simple painter: every item is composited in order, source over, on premultiplied
// values. Blend modes, soft masks, knockout and isolation are not applied; a group contributes only
// its clip and its opacity, and the opacity is applied to each member on its own, so two opaque
// members of a group at 0.5 overlap at 0.75 rather than 0.5. The callers rely on this; do not make
// it a true group composite.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "prepress/flatten/display.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::shade {

/// What a paint writes into one pixel: a value per channel and whether it writes that channel.
struct DenseColor {
  std::vector<float> values;
  std::vector<bool> set;
};

/// Coverage of a path over the pixels of a window of the canvas: columns x0 … x0 + width − 1 and
/// rows y0 … y0 + height − 1, row by row; pixels outside the window are not covered.
struct CoverageWindow {
  std::size_t x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<float> values;
  [[nodiscard]] bool empty() const noexcept { return width == 0 || height == 0; }
};

class Canvas {
 public:
  /// A canvas for `area` of user space at `scale` pixels a unit; none when the size is below a
  /// pixel, not finite or overflows, or its buffers cannot be allocated.
  [[nodiscard]] static std::optional<Canvas> create(const ::vt::geom::Rect& area, const InkSet& inks, double scale);

  [[nodiscard]] std::size_t width() const noexcept { return width_; }
  [[nodiscard]] std::size_t height() const noexcept { return height_; }
  [[nodiscard]] std::size_t channels() const noexcept { return channels_; }
  [[nodiscard]] const ::vt::geom::Affine& transform() const noexcept { return transform_; }
  /// Premultiplied ink values, (row × width + col) × channels + ink.
  [[nodiscard]] std::span<const float> data() const noexcept { return data_; }
  [[nodiscard]] std::span<const float> alpha() const noexcept { return alpha_; }

  /// Composites a dense colour into pixel `index` (row × width + col) at `coverage`.
  void put(std::size_t index, std::span<const float> values, const std::vector<bool>& set, float coverage);
  /// Composites a premultiplied pixel.
  void over(std::size_t col, std::size_t row, std::span<const float> values, float alpha);
  /// The user-space point of the pixel's centre.
  [[nodiscard]] ::vt::geom::Point center(std::size_t col, std::size_t row) const;

  struct Sample {
    std::span<const float> values;  ///< premultiplied
    float alpha = 0;
  };
  /// The pixel under a user-space point; none outside the canvas.
  [[nodiscard]] std::optional<Sample> sample(::vt::geom::Point p) const;

  /// The colour a paint writes; none for `NoInk`.
  [[nodiscard]] static std::optional<DenseColor> dense(std::size_t channels, const InkColor& color,
                                                       const OverprintFlags& overprint);

  /// One coverage value per pixel of the whole canvas.
  [[nodiscard]] std::vector<float> coverage(const ::vt::geom::BezPath& path, bool even_odd) const;
  /// The same values over the path's bounding rows and columns only.
  [[nodiscard]] CoverageWindow coverage_window(const ::vt::geom::BezPath& path, bool even_odd) const;

  /// `mask`, when given, holds one value per pixel of the canvas.
  void fill(const ::vt::geom::BezPath& path, bool even_odd, const Paint& paint, const OverprintFlags& overprint,
            std::span<const float> mask, float opacity);
  void draw(std::span<const Item> items);
  void draw_clipped(std::span<const Item> items, std::span<const float> mask, float opacity);

  /// The canvas as an image of 8-bit ink values over its area of user space.
  [[nodiscard]] ImageItem into_image(const OverprintFlags& overprint) &&;

 private:
  Canvas() = default;
  void blend(std::size_t index, const float* values, std::span<const std::uint32_t> written, float coverage);
  void draw_items(std::span<const Item> items, std::span<const float> mask, float opacity, std::size_t depth);
  void draw_image(const ImageItem& image, std::span<const float> mask, float opacity);
  void fill_gradient(const CoverageWindow& cov, const Gradient& g, const OverprintFlags& overprint,
                     std::span<const float> mask, float opacity);

  std::vector<float> data_;
  std::vector<float> alpha_;
  const InkSet* inks_ = nullptr;
  std::size_t width_ = 0, height_ = 0, channels_ = 0;
  ::vt::geom::Affine transform_;
};

/// Moves every item, in place, by (dx, dy).
void translate(std::vector<Item>& items, ::vt::geom::Vec2 offset);

}  // namespace vt::prepress::flatten::shade
