#pragma once
// The painted area of a PDF page: the page runs into `Bounds`, a device that draws nothing and
// gathers the device-space extent of every mark that would show, limited by the clips in force.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdfread/device.h"
#include "pdfread/read.h"

namespace vt::render {

/// Left, top, right, bottom as fractions of the page's rendered width and height.
using CropRect = std::array<double, 4>;

/// The painted area of page `page` (from 0), or none: unreadable data, no such page, a page
/// without positive size, nothing visible painted, or a non-finite result.
[[nodiscard]] std::optional<CropRect> page_content_bounds(std::span<const std::uint8_t> bytes, std::uint32_t page);

/// A rectangle's four corners through `m`, boxed.
[[nodiscard]] geom::Rect mapped_box(const geom::Rect& r, const geom::Affine& m);

/// An opened document with one of its pages, of positive rendered size.
struct OpenedPage {
  pdf::read::Document doc;
  pdf::read::PageInfo info;
};
[[nodiscard]] std::optional<OpenedPage> open_page(std::span<const std::uint8_t> bytes, std::uint32_t page);
/// The same over a shared buffer, read in place rather than copied.
[[nodiscard]] std::optional<OpenedPage> open_page_shared(const pdf::read::SharedBytes& bytes, std::uint32_t page);

/// The lower-left corner is the larger of both, the upper-right the smaller but no less than it.
[[nodiscard]] geom::Rect intersect_boxes(const geom::Rect& a, const geom::Rect& b);

class Bounds final : public pdf::read::Device {
 public:
  /// `page_clip` is the bottom clip, never removed.
  explicit Bounds(const geom::Rect& page_clip) : clips_{page_clip} {}

  /// A filled (no `stroke`) or stroked path in user space, placed by `ctm`, painted at `alpha`.
  void add_path(const geom::BezPath& path, const geom::Affine& ctm, float alpha, const pdf::read::StrokeInfo* stroke);
  [[nodiscard]] const std::optional<geom::Rect>& area() const { return area_; }
  [[nodiscard]] std::size_t clip_depth() const { return clips_.size(); }

  void fill_path(const geom::BezPath& path, const geom::Affine& ctm, bool even_odd, float alpha, bool glyph) override;
  void stroke_path(const geom::BezPath& path, const pdf::read::StrokeInfo& stroke, const geom::Affine& ctm, float alpha,
                   bool glyph) override;
  void push_clip(const geom::Rect& box) override;
  void pop_clip() override;
  void begin_mask(const geom::Rect& area) override;
  void end_mask() override;
  void begin_group(float alpha) override;
  void end_group() override;
  void fill_image(const geom::Rect& box, float alpha) override;
  void fill_shade(const geom::Rect& box, float alpha) override;
  void begin_tile(const geom::Rect& area) override;
  void end_tile() override;
  void glyph(const geom::BezPath& outline, const std::optional<geom::Rect>& box, const geom::Affine& trm,
             const geom::Affine& ctm, float alpha, const pdf::read::StrokeInfo* stroke) override;

 private:
  /// Steps 3 to 5 of adding: groups that show nothing, the innermost clip, then the area.
  void add_box(const geom::Rect& box);
  [[nodiscard]] bool drawing_ignored() const { return mask_depth_ > 0 || tile_depth_ > 0; }

  std::optional<geom::Rect> area_;
  std::vector<geom::Rect> clips_;
  std::vector<bool> groups_;
  int mask_depth_ = 0;
  int tile_depth_ = 0;
};

}  // namespace vt::render
