#pragma once
// Painting flattener items into the PDF surface: fills, text as filled outlines with its
// ActualText, images (JPEG passed through, ink images remapped onto the inks they resolve to),
// groups with clips, blend modes, opacity and soft masks, the complex regions of a composed page
// at their place in the stacking order, and single-page PDFs of a display list.
//
// Coordinates are the surface's: points, y down from the page's top-left corner. Every push on
// the surface is popped by the step that pushed it, also when a child failed.

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/export/surface.h"
#include "pdf/write/font.h"
#include "pdf/write/write.h"
#include "prepress/flatten/composition.h"
#include "prepress/flatten/display.h"
#include "prepress/flatten/write/paint.h"

namespace vt::prepress::flatten::write {

/// The path as the surface draws it; none when it is empty, not finite, or draws nothing (moves
/// only).
[[nodiscard]] std::optional<::vt::geom::BezPath> to_path(const ::vt::geom::BezPath& path);

/// What a region painter answers for a complex region: the image to paint inside its outline,
/// nothing, or a failure.
using RegionPainter = std::function<std::expected<std::optional<ImageItem>, WriteError>(const compose::ComplexRegion&)>;

using FontId = std::pair<FontKey, std::uint32_t>;

/// The fonts of a whole run, loaded once per distinct font file: by (key, face), the font bytes
/// and the writer's font (null when it cannot be loaded). The fonts belong to the run's writer.
struct FontMap {
  std::map<FontId, std::vector<std::pair<Bytes, std::shared_ptr<::vt::pdf::write::Font>>>> fonts;
};

/// The state of one painting pass over a surface.
class Painter {
 public:
  /// Without a font map every font is loaded for this pass alone.
  Painter(::vt::pdf::surface::Output& output, ::vt::pdf::surface::Surface& surface, const DisplayList& list,
          const CmykConversion& conversion, std::size_t max_colorants, FontMap* fonts = nullptr);

  /// The composed page: its items in order with each complex region painted, clipped to its
  /// outline, before the item its `at` names (the ones at or past the end after the last item).
  std::expected<void, WriteError> flattened(const compose::Flattened& page, const RegionPainter& regions);
  std::expected<void, WriteError> item(const Item& item, double opacity = 1);
  std::expected<void, WriteError> fill(const FillItem& fill, double opacity = 1);
  std::expected<void, WriteError> text(const TextItem& text, double opacity = 1);
  std::expected<void, WriteError> image(const ImageItem& image);
  std::expected<void, WriteError> group(const GroupItem& group);
  /// A region's ink image (each channel one ink at full tint): as `image` while its inks fit one
  /// DeviceN space of the output, else kept apart: the process inks as a CMYK image, which knocks
  /// out what lies beneath, then each spot as a Separation image of its own, overprinted.
  std::expected<void, WriteError> region_image(const ImageItem& image);

  [[nodiscard]] const PaintContext& context() const { return ctx_; }

 private:
  std::expected<void, WriteError> children(const std::vector<Item>& items);
  std::expected<void, WriteError> mask(const GroupItem& group, double opacity);
  std::expected<void, WriteError> depth_checked(const GroupItem& group);
  /// The writer's font of a text item's font, null when it cannot be loaded.
  std::shared_ptr<::vt::pdf::write::Font> font_of(const TextFont& font);

  ::vt::pdf::surface::Output* output_;
  ::vt::pdf::surface::Surface* surface_;
  const DisplayList* list_;
  PaintContext ctx_;
  FontMap* font_map_ = nullptr;
  std::map<FontId, std::shared_ptr<::vt::pdf::write::Font>> pass_fonts_;
  bool in_span_ = false;
  std::size_t depth_ = 0;
};

/// The driver's page: `Painter::flattened` with the run's fonts.
std::expected<void, WriteError> write_flattened_with_fonts(::vt::pdf::surface::Output& output, ::vt::pdf::surface::Surface& surface,
                                                           const DisplayList& list, const compose::Flattened& page,
                                                           const CmykConversion& conversion, std::size_t max_colorants,
                                                           FontMap& fonts, const RegionPainter& regions);

/// Paints the items in order, without a font map; the first failure ends it.
std::expected<void, WriteError> draw(::vt::pdf::surface::Output& output, ::vt::pdf::surface::Surface& surface,
                                     const DisplayList& list, const std::vector<Item>& items,
                                     const CmykConversion& conversion, std::size_t max_colorants);

/// The colorant limit of an output version (the writer's code: 0 is PDF 1.4).
[[nodiscard]] std::size_t max_colorants_of(const ::vt::pdf::write::Settings& settings);

/// A single-page PDF of the list's items on a page whose box is the list's page rectangle.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, WriteError> page_pdf(const DisplayList& list,
                                                                            ::vt::pdf::write::Settings settings,
                                                                            const CmykConversion& conversion);

}  // namespace vt::prepress::flatten::write
