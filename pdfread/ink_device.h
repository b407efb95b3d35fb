#pragma once
// An ink-aware device that the reader runs a page into for printing (run_inks): every painting
// operation comes with its colour in the colour space it was given in (indexed look-ups resolved;
// Separation and DeviceN colours keep their colorants, whose names the reader has already decoded),
// the paint's opacity and the overprint settings that apply to that operation. Boxes and paths are
// in the page's rendered space (y down, rotation applied), paths with the transform placing them.
//
// What the interpreter's model means here:
// - Overprint: `PaintState::overprint` is the flag of the operation itself (the stroke flag for a
//   stroke, the fill flag otherwise); `overprint_mode` is mode 1.
// - Blend modes, isolation and knockout come only with groups: an object drawn in a blend mode
//   other than Normal arrives inside a group of its own carrying that mode (codes 0 Normal … 15
//   Luminosity).
// - A soft mask arrives as begin_mask, the mask's own drawing, end_mask; what it masks follows and
//   ends with the pop_clip that closes it. Its transfer function (/TR) comes sampled with
//   begin_mask, for the page's own contents (not for annotations); one that is no function of one
//   input is reported through `unread`.
// - Text arrives glyph by glyph with the text object's paint; a clipping text object hands its
//   glyphs over and then clip_text. Invisible text does not arrive.
// - A Type 3 glyph arrives as begin_type3, what its procedure draws, end_type3; in a clipping text
//   object too (not a stroked one), its shapes then making the clip.
// - Raster images arrive decoded (a soft mask as a clip by its coverage around the image), stencil
//   masks as their coverage. Function-based and mesh shadings arrive with their triangles. Type 3
//   glyphs of a stroked clip and shadings the interpreter cannot hand over are reported through
//   `unread` only; a device that cannot take them throws from it, which ends the run.
// - A tiling pattern arrives as the clip of the area it fills, begin_tile, its cell drawn once (in
//   the place of the tile at the origin), end_tile and the clip's pop: the device repeats the cell.
//
// A callback may throw: the frame catches it at the reader's edge, stops the run and reports the run
// as failed.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "geom/stroke.h"

namespace vt::pdf::read {

class Document;
class Cancel;

/// A colour as its space holds it, valid during the call that hands it over.
class InkColour {
 public:
  enum class Kind : std::uint8_t { unreadable, gray, rgb, cmyk, lab, colorants };
  /// A colorant's alternate at full tint.
  struct Alternate {
    enum class Kind : std::uint8_t { none, cmyk, srgb, lab };
    Kind kind = Kind::none;
    std::array<float, 4> values{};  ///< CMYK 0..1, sRGB 0..1 in the first three, or L*, a*, b*
  };

  InkColour(const void* raw, void* pdf) : raw_(raw), pdf_(pdf) {}
  [[nodiscard]] Kind kind() const;
  /// Gray and RGB 0..1, CMYK 0..1, Lab as L 0..100 with a and b, colorants one tint each.
  [[nodiscard]] std::span<const float> values() const;
  /// The colour was given in DeviceCMYK itself (not through an indexed space).
  [[nodiscard]] bool device_cmyk() const;
  /// The colorant names of a Separation or DeviceN colour ("All" and "None" included).
  [[nodiscard]] std::size_t colorant_count() const;
  [[nodiscard]] std::string_view colorant(std::size_t i) const;
  /// Evaluates the space's tint transform for colorant `i` alone at full tint.
  [[nodiscard]] Alternate alternate(std::size_t i) const;

 private:
  const void* raw_;
  void* pdf_;
};

struct PaintState {
  float alpha = 1;
  bool overprint = false;
  bool overprint_mode = false;
};

struct InkStroke {
  double width = 1;
  double miter_limit = 10;
  geom::Join join = geom::Join::miter;
  geom::Cap start_cap = geom::Cap::butt, end_cap = geom::Cap::butt;
  /// As the graphics state holds them, unchecked (at most 32 entries).
  std::vector<double> dashes;
  double dash_phase = 0;
};

/// An axial or radial shading as the interpreter hands it over, valid during the call. The
/// interpreter samples every shading function at 256 evenly spaced points of its domain; where the
/// shading's own function is found among the page's resources it is evaluated instead.
struct InkShade {
  enum class Kind : std::uint8_t { axial, radial };
  Kind kind = Kind::axial;
  /// x0 y0 r0 x1 y1 r1 in the shading's space; radii 0 for an axial shading.
  std::array<double, 6> coords{};
  std::array<bool, 2> extend{};
  bool has_background = false, has_bbox = false;
  /// The Background colour when there is one.
  const InkColour* background = nullptr;
  /// The BBox in the shading's space, when there is one.
  geom::Rect bbox;
  /// The shading's space to the page.
  geom::Affine transform;
  /// The function's values at t (0 to 1 of the domain): the function itself where found, else
  /// linearly between the samples; one value per component of the colour space.
  [[nodiscard]] std::vector<float> values_at(float t) const;
  /// The shading's own function was found.
  [[nodiscard]] bool exact() const { return function != nullptr; }

  std::span<const float> samples;  ///< 256 × stride
  std::size_t components = 0, stride = 0;
  const void* function = nullptr;
  void* pdf = nullptr;
};

/// A function-based shading (type 1) or a mesh (types 4 to 7) as the interpreter hands it over,
/// valid during the call: the device rasterises its triangles.
struct InkMesh {
  std::uint8_t type = 4;
  bool has_background = false, has_bbox = false;
  /// The Background colour when there is one.
  const InkColour* background = nullptr;
  /// The BBox in the shading's space, when there is one.
  geom::Rect bbox;
  /// The shading's space to the page.
  geom::Affine transform;
  /// The vertices carry one parametric value (0 to 1 of the function's domain) instead of colours.
  bool parametric = false;
  /// Colour components of the shading's space.
  std::size_t components = 0;

  struct Triangle {
    std::array<geom::Point, 3> p;  ///< page space
    /// `values_per_vertex` a corner, corner by corner.
    std::span<const float> values;
    std::size_t values_per_vertex = 0;
  };
  /// The triangles as the interpreter tessellates the shading, in order (function-based shadings
  /// from its grid of sampled colours); false when the data failed part way. What `sink` throws
  /// ends the walk and is thrown on.
  bool triangles(const std::function<void(const Triangle&)>& sink) const;
  /// The function's values at t (0 to 1 of its domain), linearly between the interpreter's 256
  /// samples; only for a parametric mesh.
  [[nodiscard]] std::vector<float> values_at(float t) const;

  std::span<const float> samples;  ///< 256 × stride
  std::size_t stride = 0;
  const void* raw = nullptr;
  void* pdf = nullptr;
};

/// What the device does not read: shadings the interpreter hands over neither as a gradient nor as a
/// mesh (it refuses such shadings as it loads them, so none is known to arrive).
/// A soft mask's transfer function that is no function of one input.
enum class Unread : std::uint8_t { shading = 3, transfer = 4 };

/// A glyph's font program, valid during the call that handed the glyph over.
struct FontProgram {
  std::span<const std::uint8_t> bytes;
  /// Cleared where the interpreter put a substitute of its own in place of a missing program.
  bool usable = true;
};

/// One outline glyph of a text object, valid during the call that hands it over.
struct InkGlyph {
  enum class Mode : std::uint8_t { fill, stroke, clip, clip_stroke };
  std::uint32_t glyph = 0;
  /// Glyph space (one unit per em) to user space, the glyph's origin as translation.
  geom::Affine glyph_transform;
  /// User space to the page.
  geom::Affine ctm;
  /// The font's key: the digest of its program (a substitute's differs from the program's own);
  /// none when the font has no program.
  std::optional<std::array<std::uint8_t, 16>> key;
  /// UTF-8; empty when the interpreter knows no Unicode for the glyph.
  std::string_view text;
  /// Thousandths of an em.
  float advance = 0;
  [[nodiscard]] std::optional<FontProgram> program() const;

  const void* font = nullptr;
  void* pdf = nullptr;
};

/// A raster image decoded, valid during the call that hands it over.
struct InkImage {
  std::uint32_t width = 0, height = 0, components = 0;
  std::size_t stride = 0;
  /// Rows first to last; empty when the image cannot be decoded.
  std::span<const std::uint8_t> samples;
  /// Set when the samples are sRGB converted from a space that is no grey, CMYK, Separation or
  /// DeviceN space.
  bool converted = false;
  /// The colour-key mask, one byte a pixel; empty when none (the interpreter clips an image by its
  /// soft mask through `clip_mask`).
  std::span<const std::uint8_t> mask;
  std::uint32_t mask_width = 0, mask_height = 0;
  std::size_t mask_stride = 0;
  /// The unit square to the page.
  geom::Affine ctm;
  /// The stream's raw bytes when its one filter is DCTDecode without parameters; empty otherwise.
  std::span<const std::uint8_t> jpeg;
  std::uint32_t stream_width = 0, stream_height = 0, bits = 0;
  /// The Decode array is the default one; every component inverted.
  bool decode_default = true, decode_inverted = false;
};

/// A tiling pattern's repetition, in pattern space.
struct InkTile {
  /// What the cells are to cover (the interpreter's view of the area filled).
  geom::Rect area;
  /// The cell (the pattern's bounding box); cells repeat every `xstep`, `ystep` (not negative).
  geom::Rect cell;
  double xstep = 0, ystep = 0;
  /// Pattern space to the page.
  geom::Affine ctm;
};

class InkDevice {
 public:
  virtual ~InkDevice() = default;
  virtual void fill_path(const geom::BezPath& path, const geom::Affine& ctm, bool even_odd, const InkColour& colour,
                         const PaintState& paint) = 0;
  virtual void stroke_path(const geom::BezPath& path, const InkStroke& stroke, const geom::Affine& ctm,
                           const InkColour& colour, const PaintState& paint) = 0;
  virtual void clip_path(const geom::BezPath& path, const geom::Affine& ctm, bool even_odd) = 0;
  virtual void clip_stroke_path(const geom::BezPath& path, const InkStroke& stroke, const geom::Affine& ctm) = 0;
  virtual void pop_clip() = 0;
  /// `backdrop` only for a luminosity mask whose group has one; `transfer` the mask's transfer
  /// function at i / 255 for i 0 … 255, none for Identity.
  virtual void begin_mask(bool luminosity, const InkColour* backdrop,
                          std::optional<std::span<const std::uint8_t, 256>> transfer) = 0;
  virtual void end_mask() = 0;
  virtual void begin_group(bool isolated, bool knockout, std::uint8_t blend, float alpha) = 0;
  virtual void end_group() = 0;
  virtual void unread(Unread what) = 0;
  /// An axial or radial shading painted in the current clip: a shading pattern's fill arrives as
  /// clip_path, fill_gradient, pop_clip; the `sh` operator as fill_gradient alone. `space` holds
  /// the shading's colour space (its values are zero). Function-based and mesh shadings go to
  /// fill_mesh.
  virtual void fill_gradient(const InkShade& shade, const InkColour& space, const PaintState& paint) = 0;
  /// A function-based or mesh shading painted as fill_gradient's shadings are.
  virtual void fill_mesh(const InkMesh& mesh, const InkColour& space, const PaintState& paint) = 0;
  /// A glyph filled, stroked or added to the clip of a text object; `outline` (glyph space) is
  /// absent until the device answers false, and then comes with the same glyph again. The colour
  /// and paint mean nothing in the clipping modes, the stroke only in the stroking ones.
  virtual bool glyph(const InkGlyph& glyph, InkGlyph::Mode mode, const geom::BezPath* outline,
                     const InkColour& colour, const PaintState& paint, const InkStroke& stroke) = 0;
  /// Ends a clipping text object: the clip its glyphs make opens, closed by pop_clip.
  virtual void clip_text() = 0;
  /// A filled or stroked Type 3 glyph (no key, font or outline): what its procedure draws follows,
  /// then end_type3. The shapes of a `shape_only` glyph (declared with d1) take `colour` and
  /// `paint`; the others bring their own. A glyph of a clipping text object comes with `clip` (its
  /// colour and paint mean nothing): the shapes it draws add to the text's clip, which clip_text
  /// opens; a text object that strokes and clips clips by its Type 3 glyphs unstroked.
  virtual void begin_type3(const InkGlyph& glyph, bool shape_only, const InkColour& colour,
                           const PaintState& paint, bool clip) = 0;
  virtual void end_type3() = 0;
  /// A raster image; `space` holds the samples' colour space (its values are zero), `paint` the
  /// operation's opacity and overprint.
  virtual void fill_image(const InkImage& image, const InkColour& space, const PaintState& paint) = 0;
  /// A clip by coverage, one sample a pixel (`samples` empty when it cannot be decoded), closed by
  /// pop_clip: the interpreter clips an image by its soft mask so.
  virtual void clip_mask(const InkImage& coverage) = 0;
  /// A stencil mask painted in `colour`: its coverage as for clip_mask.
  virtual void fill_stencil(const InkImage& coverage, const InkColour& colour, const PaintState& paint) = 0;
  /// A tiling pattern: its cell's drawing follows once, then end_tile.
  virtual void begin_tile(const InkTile& tile) = 0;
  virtual void end_tile() = 0;
};

struct InkRunOptions {
  /// Draw the appearances of the annotations that print.
  bool annotations = false;
  const Cancel* cancel = nullptr;
};

/// Runs page `index` into `device` for printing; false when the page cannot be loaded, a callback
/// threw, the run was cancelled or failed.
bool run_inks(const Document& doc, std::uint32_t index, InkDevice& device, const InkRunOptions& options = {});
/// The page's annotations that print (print flag set, hidden flag clear) with a normal appearance;
/// none when the page cannot be read.
[[nodiscard]] std::optional<std::uint32_t> printable_annotations(const Document& doc, std::uint32_t index);

}  // namespace vt::pdf::read
