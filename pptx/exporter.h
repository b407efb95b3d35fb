#pragma once
// The slide writer: one page at a time as the content of a slide's shape tree, a flat sequence of
// DrawingML shapes and groups in stacking order, each placed in slide coordinates; the mapping of
// outlines, fills, strokes and effects, the naming and numbering of shapes, the per-slide
// relationships and the warnings of the whole export.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "geom/affine.h"
#include "geom/rect.h"
#include "pptx/export.h"
#include "pptx/fonts.h"
#include "pptx/geometry.h"
#include "pptx/package.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::pptx {

/// "<a:srgbClr…>" with an alpha element below 0.999.
[[nodiscard]] std::string srgb(const color::Float3& rgb, double alpha);
/// The item's own name, else its kind word and the shape id ("Rectangle 4").
[[nodiscard]] std::string name_of(const doc::Item& item, std::uint32_t id);

class Exporter {
 public:
  Exporter(const doc::Document& document, compose::cache::Cache& cache, const PptxOptions& options);

  /// One page as a slide; `missing_page` when the page or its spread does not exist.
  [[nodiscard]] std::expected<Slide, PptxError> slide(std::size_t page_index);

  void item(const doc::Item& item, const geom::Affine& transform, double opacity);
  void group(const doc::Item& item, const geom::Affine& transform, double opacity);
  void shape(const doc::Item& item, const geom::Affine& transform, double opacity);
  /// The shape carrying a text body ("<p:txBody>…"); an unfilled, unstroked one is a text box.
  void shape(const doc::Item& item, const geom::Affine& transform, double opacity, std::string_view text_body);
  /// A placed graphic as a picture, or its frame as a plain shape when the graphic cannot be.
  void picture(const doc::Item& item, const doc::Graphic& graphic, const geom::Affine& transform, double opacity);

  [[nodiscard]] std::string fill(const doc::Fill& fill, bool enabled, double opacity);
  [[nodiscard]] std::string line(const doc::Stroke& stroke, double opacity);
  [[nodiscard]] std::string effects(const doc::Item& item, double opacity);
  [[nodiscard]] std::optional<std::string> color(std::string_view swatch, double tint, double opacity) const;
  /// A plain rectangle with the fill and no outline.
  void rect_shape(const XfrmBox& box, std::string_view fill, std::string_view name);

  /// The next shape id of the slide (2 first), staying at 2^32 − 1 once there.
  std::uint32_t id();
  /// The slide's relationship id of a picture in the media folder, one per target.
  std::string rel(const std::string& target);
  /// Adds the text unless it is already there.
  void warn(std::string text);

  /// Appends a shape as written.
  void add_shape(std::string_view xml) { shapes_ += xml; }

  [[nodiscard]] const doc::Document& document() const { return doc_; }
  [[nodiscard]] compose::cache::Cache& cache() { return cache_; }
  [[nodiscard]] const PptxOptions& options() const { return options_; }
  /// From spread to slide coordinates.
  [[nodiscard]] const geom::Affine& slide_xf() const { return slide_xf_; }
  /// The page index the items being written come from as their parent page's, if they do.
  [[nodiscard]] std::optional<std::size_t> parent_mark() const { return parent_mark_; }

  [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_; }
  [[nodiscard]] const std::vector<Media>& media() const { return media_; }
  [[nodiscard]] Fonts& fonts() { return fonts_; }

  /// What the pictures of the export cost: SVG renders, raster decodes and PNG encodes.
  struct PictureCounts {
    std::size_t renders = 0, decodes = 0, encodes = 0;
  };
  [[nodiscard]] const PictureCounts& picture_counts() const { return counts_; }

 private:
  /// The items of one layer of the page's parent page, then of the page's own spread.
  void layer_items(const doc::Spread& spread, const doc::Page& page, std::size_t page_index, doc::LayerId layer);

  /// The media files of one asset: the picture and, for an SVG, the SVG itself.
  struct PictureFiles {
    std::string picture;
    std::optional<std::string> svg;
  };
  /// The asset's files, made on its first use; none when it cannot be a picture.
  std::optional<PictureFiles> picture_files(const doc::Graphic& graphic);

  const doc::Document& doc_;
  compose::cache::Cache& cache_;
  const PptxOptions& options_;
  std::vector<std::string> warnings_;
  std::vector<Media> media_;
  /// Per asset for the whole export: its files, or none once it failed.
  std::map<doc::AssetId, std::optional<PictureFiles>> pictures_;
  PictureCounts counts_;
  Fonts fonts_;
  std::string shapes_;
  std::vector<Rel> rels_;
  std::map<std::string, std::string, std::less<>> rel_of_;
  /// The page index the items being written come from as its parent page's, if they do.
  std::optional<std::size_t> parent_mark_;
  geom::Affine slide_xf_;
  geom::Rect visible_;
  std::uint32_t next_id_ = 2;
};

}  // namespace vt::pptx
