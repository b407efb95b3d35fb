#pragma once
// The page reader's device: the interpreter's ink-aware callbacks read into a stack of frames per
// reader (the page's, a soft mask's, a Type 3 glyph's, a tiling cell's), which closes into the
// display list. Its callbacks are defined by what they read: reader_frames.cpp (paths, clips,
// groups, soft masks, the frame stack and the page's budget), reader_glyphs.cpp (text runs and
// Type 3 glyphs, clipping ones included) and reader_paint.cpp (images, stencils, tiling patterns
// and shadings). Only the reader's own sources include it.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdfread/ink_device.h"
#include "prepress/flatten/pdf/inks.h"
#include "prepress/flatten/pdf/patterns.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/flatten/pdf/text.h"

namespace vt::prepress::flatten::pdf::device {

namespace read = ::vt::pdf::read;
using ::vt::geom::Affine;
using ::vt::geom::BezPath;
using ::vt::geom::PathElKind;

// Thrown to stop the run from inside the device; the reason stays with the reader.
struct Stop {};

enum class FrameKind : std::uint8_t { root, clip, group };

struct Frame {
  FrameKind kind = FrameKind::root;
  GroupItem group;
  /// A clip the interpreter opened for a shading pattern's fill: its one item is that fill, whose
  /// path is the clip.
  bool pattern = false;
  /// A clip opened at the deepest stack holds the intersection of the clips pushed there; these
  /// are the clips it was before each, so that each pop returns to the clip before.
  std::vector<BezPath> merged;
};

// The Type 3 glyph a nested reader draws.
struct Type3 {
  Affine to_page;
  std::optional<std::string> text;
  /// The text's paint; none when it draws nothing.
  std::optional<InkColor> ink;
  OverprintFlags overprint;
  float alpha = 1;
  /// Declared with d1: every shape takes the text's paint.
  bool shape_only = false;
  /// A glyph of a clipping text object: what it paints adds to `shapes` (non-zero, page space),
  /// within the clips it opens itself; `positive` marks the shapes whose winding is never negative.
  bool clip = false;
  std::vector<BezPath> shapes;
  std::vector<bool> positive;
  std::vector<BezPath> clips;
  /// The innermost of `clips` holds nothing painted yet: a shading pattern's fill arrives so.
  bool fresh_clip = false;
  /// The clip of a clipping text object inside the glyph, until its clip_text.
  BezPath text_clip;
  /// It painted more than a path can hold (a soft mask, a cell of images, clips or masks): from then
  /// on what it paints is read as the items of a coverage mask, its clips as frames.
  bool coverage = false;
};

// The tiling pattern whose cell a nested reader draws.
struct Tile {
  read::InkTile tile;
  /// Page space: the page, within the clips open around the pattern.
  ::vt::geom::Rect bounds;
};

// One frame stack: the page's, a soft mask's, a Type 3 glyph's or a tiling cell's being read.
struct Nested {
  std::vector<Frame> frames;
  /// Frames of the readers this one sits in, counted against the depth bound.
  std::size_t outer_depth = 0;
  bool luminosity = false;
  std::optional<InkColor> backdrop;
  RunBuilder runs;
  /// A glyph's reader: transparency inside it is ignored, the glyph takes its look as a whole.
  std::optional<Type3> type3;
  std::optional<Tile> tile;
  /// The clip of a clipping text object drawn here, until its clip_text: its glyphs' outlines, and
  /// what its glyphs that paint partial coverage paint (`masked` when one did). Each reader keeps its
  /// own, as a soft mask or a cell inside a glyph may hold clipping text of its own.
  BezPath text_clip;
  std::vector<Item> text_coverage;
  bool text_masked = false;
  /// A mask's transfer function, sampled.
  std::optional<Bytes> transfer;
};

/// The font key of a font program's digest.
FontKey key_of(const std::array<std::uint8_t, 16>& digest);

/// The opacity held to 0..1; not finite gives 0.
float opacity(float a);

// The part of `bounds` (page space) that a radial shading with an end not extended paints, when
// one of its circles holds the other: every point then lies on one circle of the shading, so within
// that part the shading is its gradient extended at both ends. Growing towards its end circle, it
// paints inside that circle when the end is not extended and outside the start circle when the
// start is not; shrinking, the other way round (a circle that holds the other is never a point).
// None when the circles do not nest.
std::optional<BezPath> nested_radial_band(const RadialShape& s, const std::array<bool, 2>& extend,
                                          const ::vt::geom::Rect& bounds);

// The union of `shapes` within every one of `clips` (each non-zero), as contours oriented by
// nesting (winding 1 inside, 0 outside); none past the arrangement's budget.
std::optional<BezPath> within(std::span<const BezPath> shapes, std::span<const BezPath> clips);

// Wound so that its area counts positive: for paths whose subpaths are all wound alike.
inline BezPath positive(BezPath path) {
  return path.area() < 0 ? path.reversed() : std::move(path);
}

class PageReader final : public read::InkDevice {
 public:
  PageReader(PageInks& inks, const CmsConversion* simulation, const ReadOptions& options)
      : inks_(inks),
        simulation_(simulation),
        probe_(options.probe),
        max_elements_(options.max_elements),
        max_image_bytes_(options.max_image_bytes),
        max_shading_work_(options.max_shading_work),
        max_shading_pixels_(options.max_shading_pixels) {
    readers_.push_back(
        Nested{{Frame{}}, 0, false, std::nullopt, {}, std::nullopt, std::nullopt, {}, {}, false, std::nullopt});
    const double dpi = std::isfinite(options.resolution) && options.resolution > 0 ? options.resolution : 300.0;
    scale_ = dpi / 72.0;
  }

  void fill_path(const BezPath& path, const Affine& ctm, bool even_odd, const read::InkColour& colour,
                 const read::PaintState& paint) override;

  void stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm, const read::InkColour& colour,
                   const read::PaintState& paint) override;

  void clip_path(const BezPath& path, const Affine& ctm, bool even_odd) override;

  void clip_stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm) override;

  void pop_clip() override;

  void begin_mask(bool luminosity, const read::InkColour* backdrop,
                  std::optional<std::span<const std::uint8_t, 256>> transfer) override;

  void end_mask() override;

  void begin_group(bool isolated, bool knockout, std::uint8_t blend, float alpha) override;

  void end_group() override;

  void unread(read::Unread what) override;

  bool glyph(const read::InkGlyph& g, read::InkGlyph::Mode mode, const BezPath* outline,
             const read::InkColour& colour, const read::PaintState& paint, const read::InkStroke& stroke) override;

  void begin_type3(const read::InkGlyph& g, bool shape_only, const read::InkColour& colour,
                   const read::PaintState& paint, bool clip) override;

  void end_type3() override;

  void clip_text() override;

  [[nodiscard]] std::uint32_t clip_glyphs() const { return clip_glyphs_; }

  void fill_image(const read::InkImage& image, const read::InkColour& space, const read::PaintState& paint) override;

  void clip_mask(const read::InkImage& coverage) override;

  void fill_stencil(const read::InkImage& coverage, const read::InkColour& colour,
                    const read::PaintState& paint) override;

  void begin_tile(const read::InkTile& tile) override;

  void end_tile() override;

  [[nodiscard]] std::array<std::uint32_t, 3> patterns() const {
    return {replicated_tiles_, rasterised_patterns_, failed_patterns_};
  }

  /// The image counts of the report.
  [[nodiscard]] const ReadReport& images() const { return images_; }

  void fill_gradient(const read::InkShade& shade, const read::InkColour& space, const read::PaintState& paint) override;

  void fill_mesh(const read::InkMesh& mesh, const read::InkColour& space,
                 const read::PaintState& paint) override;

  [[nodiscard]] std::uint32_t rasterised_shadings() const { return rasterised_shadings_; }

  [[nodiscard]] std::uint32_t gradients() const { return gradients_; }

  // The page within every clip open in the readers up to the innermost tiling cell (whose clips are
  // in the place of its first tile, not of the copy being drawn).
  ::vt::geom::Rect clip_bounds() const;
  void set_page(const ::vt::geom::Rect& page) { page_ = page; }

  /// The page's items with the fonts their runs could keep; soft masks still open are dropped with
  /// what they were reading.
  std::vector<Item> finish_page();

  [[nodiscard]] std::optional<ReadError::Kind> stopped() const { return stopped_; }

 private:
  Nested& top() { return readers_.back(); }

  [[noreturn]] void fail(ReadError::Kind kind) {
    if (!stopped_) stopped_ = kind;
    // The interpreter goes on past a failed operation; the cancel ends the run at once.
    cancel_.cancel();
    throw Stop{};
  }

  [[nodiscard]] bool in_clip_glyph() const {
    const auto& t = readers_.back().type3;
    return t && t->clip;
  }

  // Inside a clipping Type 3 glyph, the shape adds to the glyph's outline; false elsewhere.
  // `winds_positive`: the shape's winding is never negative.
  bool clip_shape(BezPath shape, bool winds_positive = false);

  // Inside a clipping Type 3 glyph, opens a clip of the glyph's own; false elsewhere.
  bool glyph_clip(BezPath clip);

  // Closes the innermost clip a clipping glyph opened itself.
  void glyph_unclip();

  // From here on the clipping glyph is read as the items of a coverage mask: what it painted so far
  // as fills, the clips it holds open as frames.
  void to_coverage();

  // Coverage masks count alpha only: any ink paints them.
  static InkColor coverage_ink() { return InkColor{Tints{{{3, 1.0f}}}}; }

  // The painted samples of a coverage as one path; past the tracer's rectangle bound the page fails.
  BezPath traced(const std::vector<std::uint8_t>& coverage, std::size_t w, std::size_t h, const Affine& ctm);

  // A shading in a clipping glyph adds the part of the page it paints: all of it under a pattern's
  // Background (the sh operator ignores it), else its band, within its BBox.
  void glyph_gradient(const read::InkShade& shade, const read::InkColour& space);

  // A mesh in a clipping glyph adds its triangles, each wound the same way so that their non-zero
  // fill is their union (the page under a pattern's Background), within its BBox.
  void glyph_mesh(const read::InkMesh& mesh);

  // A tiling pattern in a clipping glyph adds what its cell fills, copy by copy, each within its
  // cell, under the vector copies' bounds.
  void glyph_tiling(const Tiling& tiling, const TileRange& range, std::size_t elements);

  // The shapes a cell read for a clip fills; false when it holds more than shapes.
  [[nodiscard]] bool cell_shapes(const std::vector<Item>& items, std::vector<BezPath>& out);

  void boxed_clip_shape(BezPath painted, bool boxed, const ::vt::geom::Rect& bbox, const Affine& transform,
                        bool winds_positive = false);

  // Every callback but the glyph's closes the open run first: what it records comes after the run.
  void live() {
    if (stopped_) throw Stop{};
    flush_run();
  }

  void flush_run() {
    if (auto closed = top().runs.flush()) push_run(std::move(*closed));
  }

  void push_run(ClosedRun run) { push(Item{std::move(run.item)}, run.alpha); }

  void spend(std::size_t n) {
    if (n > max_elements_ - used_) fail(ReadError::Kind::interpreter);
    used_ += n;
  }

  void spend_bytes(std::size_t n) {
    if (n > max_image_bytes_ - image_bytes_) fail(ReadError::Kind::interpreter);
    image_bytes_ += n;
  }

  static std::size_t bytes_of(const ImageItem& im) {
    return im.samples->size() + (im.alpha ? (*im.alpha)->size() : 0);
  }

  // The ink and overprint a shape is painted with: the Type 3 glyph's own paint inside a glyph
  // declared with d1; none when the colour has no ink form.
  std::optional<std::pair<InkColor, OverprintFlags>> ink_of(const read::InkColour& colour,
                                                            const read::PaintState& paint);

  static OverprintFlags flags(const read::InkColour& colour, const read::PaintState& paint) {
    return {paint.overprint, paint.overprint, paint.overprint_mode && colour.device_cmyk()};
  }

  void push(Item item, float alpha);

  void open_clip(BezPath clip);

  // Closes the innermost clip; one intersected into others gives way to the clip before it.
  void pop_clip_frame();

  void open(Frame f);

  static void close_top(Nested& n);

  void close_through(FrameKind kind);

  static std::vector<Item> finish(Nested& n);

  // The area a shading paints: a shading pattern's fill (or a shading painted in a clip just opened)
  // arrives as the clip, the shading and the clip's pop, and paints the clip; anywhere else (the sh
  // operator) it paints the page, within the clips around it. A pattern's Background is filled here,
  // under the shading; the sh operator ignores it.
  BezPath shading_area(const read::InkColour* background, const OverprintFlags& overprint, float alpha);

  // What a rasterised shading covers, in page space: the area's box within the page, the clips open
  // around it and the shading's BBox; none when that has no width or no height.
  std::optional<::vt::geom::Rect> shading_bounds(const BezPath& area, bool has_bbox,
                                                 const ::vt::geom::Rect& bbox,
                                                 const Affine& transform) const;

  // The image of a rasterised shading, inside its BBox when it has one.
  void place_shading(ImageItem image, float alpha, bool has_bbox, const ::vt::geom::Rect& bbox,
                     const Affine& transform);

  // A gradient that no clip can cut out of the extended one, drawn on a canvas of the page's inks.
  void rasterise_gradient(const Gradient& g, const ::vt::geom::Rect& bounds, const OverprintFlags& overprint,
                          float alpha, bool has_bbox, const ::vt::geom::Rect& bbox, const Affine& transform);

  // The reader's scale, lowered so that `bounds` holds at most the pixel cap of `channels` values a
  // pixel, counted as the sides round up.
  double shading_scale(const ::vt::geom::Rect& bounds, std::size_t channels) const;

  // A function-based or mesh shading as an image of its space's inks over `bounds`; none when the
  // space has no ink form or nothing is painted. The triangles' pixel rows and areas count against
  // the page's shading work.
  std::optional<ImageItem> rasterise_mesh(const read::InkMesh& mesh, const Colour& space,
                                          const ::vt::geom::Rect& bounds, const OverprintFlags& overprint);

  // The shading's stops in the inks of its colour space; none when the space has no ink form.
  std::optional<Gradient> gradient(const read::InkShade& shade, const Colour& space);

  PageInks& inks_;
  const CmsConversion* simulation_;
  ReadReport images_;
  font::Probe probe_;
  font::FontCache fonts_;
  std::map<std::pair<FontKey, std::uint32_t>, BezPath> outlines_;
  std::uint32_t clip_glyphs_ = 0;
  std::uint32_t gradients_ = 0;
  std::uint32_t rasterised_shadings_ = 0;
  std::uint32_t replicated_tiles_ = 0, rasterised_patterns_ = 0, failed_patterns_ = 0;
  double scale_ = 300.0 / 72.0;
  ::vt::geom::Rect page_;
  std::size_t max_elements_;
  std::size_t used_ = 0;
  std::size_t max_image_bytes_;
  std::size_t image_bytes_ = 0;
  std::size_t max_shading_work_;
  std::size_t max_shading_pixels_;
  std::size_t shading_work_ = 0;
  std::vector<Nested> readers_;
  std::optional<ReadError::Kind> stopped_;
  read::Cancel cancel_;

 public:
  [[nodiscard]] const read::Cancel& cancel() const { return cancel_; }
};

}  // namespace vt::prepress::flatten::pdf::device
