#pragma once
// One PDF export: `export_pdf_with_report` turns a document, the shared composition cache and the
// options into the bytes of a PDF file with its warnings, drawing each sheet through the spread
// and item walk (walk.cpp) onto a page surface.
//
// The `Exporter` is the state of one export, shared by every drawing module. The walk hands
// fills, strokes, shadow colours, text frames, placed graphics, prepared shadow masks and the
// printer's marks to the modules behind `Drawing`; those that are not built yet draw nothing.
// Every warning of a drawing module goes through `Exporter::warn`.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compose/cache.h"
#include "color/gradient.h"
#include "compose/composed.h"
#include "doc/ids.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdf/export/images.h"
#include "pdf/export/layers.h"
#include "pdf/export/pipeline.h"
#include "pdf/export/structure.h"
#include "pdf/export/surface.h"
#include "pdf/export/warnings.h"
#include "pdf/write/font.h"
#include "pdf/gradient_inks.h"
#include "pdf/options.h"
#include "prepress/flatten/document.h"
#include "prepress/ink.h"

namespace vt::fonts {
class FontFace;
}

namespace vt::images {
class SvgTree;
}

namespace vt::doc {
struct Asset;
struct Document;
struct Item;
struct Fill;
struct Graphic;
struct TextFrame;
}  // namespace vt::doc

namespace vt::pdf {

using ShownOn = compose::cache::ShownOn;

/// One entry of the reading order: a story placeholder or a finished structure group.
using TagEntry = std::variant<doc::StoryId, structure::Group>;

class Exporter;

/// The drawing modules the walk and the pipeline hand off to. The pipeline's own (`drawing()`)
/// paints fills and strokes (paint.cpp), text (text.cpp), placed graphics and shadow masks
/// (graphics.cpp) and the printer's marks (marks.cpp). The flattener stands above this library
/// (it writes with the export's surface): the program's export overrides `flatten_document`, and
/// here it answers "the flattener is not part of this program".
struct Drawing {
  virtual ~Drawing() = default;
  /// The export colour of a swatch at a tint; none when it paints nothing.
  [[nodiscard]] virtual std::optional<surface::Color> swatch_color(Exporter&, std::string_view swatch,
                                                                  float tint) const;
  /// The paint of a fill over `box` in the space it is used in, `transform` applied to gradients.
  [[nodiscard]] virtual std::optional<surface::Paint> fill_paint_in(Exporter&, const doc::Fill& fill,
                                                                   const geom::Rect& box,
                                                                   const geom::Affine& transform) const;
  /// Fills the item's path with the paint under the item fill's overprint rules.
  virtual void fill_item_path(Exporter&, surface::Surface&, const doc::Item& item, const surface::Paint& paint,
                              const geom::BezPath& path) const;
  virtual void stroke(Exporter&, surface::Surface&, const doc::Item& item, const geom::BezPath& path) const;
  /// A placed graphic in the item's space; `hidden_layers` for a graphic with layer overrides.
  virtual void graphic(Exporter&, surface::Surface&, const doc::Item& item, const doc::Graphic& graphic,
                       const std::vector<std::string>* hidden_layers) const;
  /// A prepared shadow mask in `color`, in the space of the item's parent.
  virtual void draw_coverage(Exporter&, surface::Surface&, const ShadowMask& mask,
                             const surface::Color& color) const;
  /// An item prepared in inks, in the space of the item's parent.
  virtual void draw_inks(Exporter&, surface::Surface&, const InkRaster& raster) const;
  /// A text frame's composed text; true when it drew the frame's anchored objects.
  virtual bool frame_text(Exporter&, surface::Surface&, const compose::ComposedStory& story,
                          const compose::FrameText& frame, std::string_view story_text,
                          const geom::Affine& transform, ShownOn shown) const;
  /// The glyphs of a text frame set on a path.
  virtual void path_text(Exporter&, surface::Surface&, const doc::Item& item, const compose::ComposedStory& story,
                         const compose::FrameText& frame, const geom::BezPath& path) const;
  /// The printer's marks of a sheet.
  virtual void marks(Exporter&, surface::Surface&, const pipeline::Sheet& sheet, std::string_view title,
                     std::optional<std::int64_t> time) const;
  /// The transparency flattener that PDF/X-1a hands the finished file to.
  [[nodiscard]] virtual std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError>
  flatten_document(std::span<const std::uint8_t> pdf, const prepress::flatten::FlattenDocumentOptions& options) const;
};
/// The pipeline's drawing modules.
[[nodiscard]] const Drawing& drawing();

class Exporter {
 public:
  Exporter(const doc::Document& doc, compose::cache::Cache& cache, const PdfOptions& options,
           surface::Output& output, const Drawing& drawing);

  // [SECTION] State (see the fields' users in the drawing modules)
  /// On while a tagged text frame's story is drawn.
  struct Tagging {
    bool on = false;
    std::optional<doc::StoryId> story;
  } tagging;
  std::optional<geom::Rect> text_area;
  /// The first error that fails the export once every page is drawn.
  std::optional<PdfError> fatal;
  prepress::InkSet inks;
  pipeline::Warnings warnings;
  /// The items being drawn, outermost first; at most kMaxNesting.
  std::vector<doc::ItemId> item_stack;
  std::vector<std::string> newer_placed;
  std::vector<TagEntry> tags;
  const doc::Document& doc;
  compose::cache::Cache& cache;
  const PdfOptions& options;
  struct StoryKey {
    doc::StoryId story;
    ShownOn shown;
    friend bool operator<(const StoryKey& a, const StoryKey& b) {
      auto key = [](const StoryKey& k) {
        return std::tuple(k.story, k.shown.kind, k.shown.kind == ShownOn::Kind::none ? 0 : k.shown.index);
      };
      return key(a) < key(b);
    }
  };
  std::map<StoryKey, compose::SharedComposition> stories;
  /// The stories that already have a placeholder among `tags`.
  std::set<doc::StoryId> story_tags;
  /// The marked content of each (story, paragraph index), in drawing order.
  std::map<std::pair<doc::StoryId, std::size_t>, std::vector<surface::MarkId>> frame_tags;
  /// The current sheet's bleed box, spread points.
  geom::Rect sheet_bleed;
  bool layers_used = false;
  bool pdfa = false;
  std::uint8_t version = write::kVersion17;
  surface::Output& output;
  const Drawing& modules;

  // [SECTION] Paint (common.cpp, paint.cpp)
  /// The writer colour of a swatch at a tint; none when it paints nothing or does not resolve.
  [[nodiscard]] std::optional<surface::Color> swatch_color(std::string_view swatch, float tint);
  /// The ink of a gradient stop: its swatch's through tints and aliases, else its own colour's
  /// process inks; none for RGB, registration, gradients and chains past kMaxTintChain.
  [[nodiscard]] std::optional<gradient_inks::Ink> stop_ink(const color::GradientStop& stop) const;
  /// Gives up shading the gradient in inks, with the warning when `warn`.
  std::nullopt_t unshaded(std::string_view gradient, std::string_view reason, bool warn);
  /// The paint of a fill over `box` (the space it is used in), `transform` applied to gradients.
  [[nodiscard]] std::optional<surface::Paint> fill_paint_in(const doc::Fill& fill, const geom::Rect& box,
                                                            const geom::Affine& transform);
  /// Pushes the overprint a fill asks for or the document's black overprint gives; false (and
  /// nothing pushed) otherwise. Under PDF/A it warns instead.
  bool push_fill_overprint(surface::Surface& surface, const doc::Fill& fill);
  /// Fills `path` with the paint at opacity 1 under the item fill's overprint rules.
  void fill_item_path(surface::Surface& surface, const doc::Item& item, const surface::Paint& paint,
                      const geom::BezPath& path);
  /// The item's stroke along `bez`; `path` is the same path as the writer draws it.
  void stroke(surface::Surface& surface, const doc::Item& item, const geom::BezPath& bez, const geom::BezPath& path);

  /// Appends the warning unless an equal text is already there.
  void warn(std::string text) { warnings.warn(std::move(text)); }

  // [SECTION] Text (pdf/text.cpp)
  /// The writer font of each face drawn, by face id, loaded once per export; none for a face that
  /// cannot be embedded.
  std::map<std::uint32_t, std::optional<write::SharedFont>> fonts;
  /// Per face id: each glyph's lowest character in the face's character map.
  std::map<std::uint32_t, std::shared_ptr<const std::map<std::uint32_t, char32_t>>> glyph_chars;
  [[nodiscard]] std::optional<write::SharedFont> font(const ::vt::fonts::FontFace& face);
  /// The face's entry of `glyph_chars`, built on first use.
  [[nodiscard]] const std::map<std::uint32_t, char32_t>& chars_of(const ::vt::fonts::FontFace& face);

  // [SECTION] Placed graphics (graphics.cpp)
  /// A placed PDF parsed for embedding, with its page count; no document when it is not embedded.
  struct PlacedPdf {
    std::shared_ptr<write::EmbeddedPdf> document;
    std::size_t pages = 0;
  };
  /// The content of a converted file and what its conversion gave.
  struct Converted {
    base::Shared<doc::Bytes> bytes;
    images::ConvertedImage result;
  };
  std::map<doc::AssetId, std::optional<write::SharedImage>> images;
  /// By a hash of the bytes; the entries of one hash are told apart by their bytes.
  std::map<write::Hash128, std::vector<Converted>> converted;
  std::map<std::pair<doc::AssetId, std::optional<std::vector<std::string>>>, optional_content::Variant> layer_variants;
  std::map<std::pair<doc::AssetId, std::vector<optional_content::Id>>, PlacedPdf> pdf_pages;
  std::map<doc::AssetId, std::shared_ptr<const ::vt::images::SvgTree>> svgs;

  /// Draws a placed graphic in its clipping region; `layers` names the placed PDF's layers to hide.
  void graphic(surface::Surface& surface, const doc::Graphic& graphic, const std::vector<std::string>* layers);
  /// Draws it by its kind: media poster, placed PDF page, SVG, colourised or plain bitmap.
  void graphic_unclipped(surface::Surface& surface, const doc::Graphic& graphic,
                         const std::vector<std::string>* layers);
  /// The writer error naming the placed PDFs newer than the output; none when there are none.
  [[nodiscard]] std::optional<PdfError> check_placed_versions() const;
  /// What ends every file the export draws: the placed-version check, a fatal fault, the writer's
  /// own refusal, then the layers used registered.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> finish_file(write::Writer&& writer) const;
  /// A prepared shadow mask drawn in `color`.
  void draw_coverage(surface::Surface& surface, const ShadowMask& mask, const surface::Color& color);
  /// An item prepared in inks as one image of a DeviceN space of its inks, its coverage the
  /// image's soft mask; nothing when the raster's sizes disagree or the inks make no space.
  void draw_inks(surface::Surface& surface, const InkRaster& raster);

  // [SECTION] Printer's marks (marks.cpp)
  /// The sheet's crop and bleed marks and page information, as the options ask; `title` is the
  /// page information's title and `time` the export's creation time.
  void marks(surface::Surface& surface, const pipeline::Sheet& sheet, std::string_view title,
             std::optional<std::int64_t> time);

  // [SECTION] The walk (walk.cpp)
  /// Draws document spread `index` (nothing past the spreads).
  void spread(surface::Surface& surface, std::size_t index);
  /// Draws one item under `transform` with the nesting guard and gradient feather.
  void item(surface::Surface& surface, const doc::Item& item, const geom::Affine& transform, ShownOn shown);
  void item_inner(surface::Surface& surface, const doc::Item& item, const geom::Affine& transform, ShownOn shown);
  /// The anchored objects of a composed frame and of the notes and cells placed in it.
  void frame_objects(surface::Surface& surface, const compose::FrameText& frame, const geom::Affine& transform,
                     ShownOn shown);
  /// The structure tree of the collected entries; leaves `tags` empty.
  [[nodiscard]] structure::Tree tag_tree();

  /// The composition of a story shown there, fetched once per export.
  [[nodiscard]] compose::SharedComposition composition(doc::StoryId story, ShownOn shown);

 private:
  /// A text frame's text under the pushed item transform `t`; false when its anchored objects are
  /// left to the walk.
  bool text_frame(surface::Surface& surface, const doc::Item& item, const doc::TextFrame& frame,
                  const geom::Affine& t, const geom::Affine& local, const geom::BezPath& path, ShownOn shown);
  /// A story's text, copied out of the document once per export (the document does not change
  /// while it runs).
  const std::string& story_text(doc::StoryId story);
  std::map<doc::StoryId, std::string> story_texts_;
  void drop_shadow(surface::Surface& surface, const doc::Item& item, const geom::Affine& transform,
                   const geom::Affine& t, const geom::BezPath& path);
  void media_poster(surface::Surface& surface, const doc::Graphic& graphic);
  void placed_pdf(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& graphic,
                  const std::vector<std::string>* layers);
  void placed_svg(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& graphic);
  bool colourised(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& graphic);
  void bitmap(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& graphic);
  /// The asset's converted image, from `converted` when the same bytes were converted before.
  std::optional<write::SharedImage> convert(const doc::Asset& asset, const base::Shared<doc::Bytes>& bytes);
  /// Each placed SVG drawn once as a form; `complete` false when parts could not be drawn.
  struct SvgForm {
    std::optional<write::EmbeddedPdf::Page> page;
    bool complete = true;
  };
  std::map<doc::AssetId, SvgForm> svg_forms_;
  /// The placed pages given /DefaultRGB under PDF/X-4, by their parsed file and page index.
  std::set<std::pair<const void*, std::size_t>> rgb_covered_;
};

/// Items nested deeper than this are not drawn.
inline constexpr std::size_t kMaxNesting = 64;

/// The export of the options' sheets. A fault anywhere gives the writer error
/// "PDF export failed internally: {}".
[[nodiscard]] std::expected<ExportReport, PdfError> export_pdf_with_report(const doc::Document& doc,
                                                                           compose::cache::Cache& cache,
                                                                           const PdfOptions& options);
/// The same export with the drawing modules given (tests draw through modules of their own).
[[nodiscard]] std::expected<ExportReport, PdfError> export_pdf_with_report(const doc::Document& doc,
                                                                           compose::cache::Cache& cache,
                                                                           const PdfOptions& options,
                                                                           const Drawing& modules);
/// The export's bytes alone.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> export_pdf(const doc::Document& doc,
                                                                            compose::cache::Cache& cache,
                                                                            const PdfOptions& options);

namespace pipeline {
/// The form-field post-step: collects the sheets' form fields and, with `media`, their media, and
/// adds them by incremental update unless the standard refuses them (with its warning). When the
/// update cannot be made the bytes stay as they are, with a warning.
void add_form_fields(std::vector<std::uint8_t>& pdf, Warnings& warnings, const doc::Document& doc,
                     std::span<const Sheet> sheets, bool media, Standard standard);
}  // namespace pipeline

}  // namespace vt::pdf
