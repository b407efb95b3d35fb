#pragma once
// One page of a PDF the export wrote, read through the PDF interpreter into a display list whose
// colours are tints of the page's inks: clips and transparency groups as a stack of frames, strokes
// outlined, even-odd clips made non-zero, soft masks resolved, what cannot be kept counted.
//
// The page is outside input: frames nest at most k_max_frames deep (soft masks and Type 3 glyphs
// count with the frames they sit in; a clip past that intersects into the innermost clip, and any
// other frame past it fails the page), soft masks and Type 3 glyphs at most k_max_nested_readers
// deep, and a page keeps at most `ReadOptions::max_elements` path elements and items and
// `ReadOptions::max_image_bytes` bytes of images; past any of these the page fails with
// `interpreter`. Single-threaded; nothing is shared between reads but the caller's colour setup.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "pdfread/ink_device.h"
#include "pdfread/read.h"
#include "prepress/conversion.h"
#include "prepress/flatten/display.h"
#include "prepress/flatten/font/font_cache.h"
#include "prepress/plates.h"

namespace vt::prepress::flatten::pdf {

/// The deepest stack of frames (clips, groups and masks) of one page, the page itself included.
inline constexpr std::size_t k_max_frames = 256;
/// The deepest nesting of soft masks and Type 3 glyphs.
inline constexpr std::size_t k_max_nested_readers = 16;
/// The most dashes a stroke is cut into; a pattern that would make more strokes solid.
inline constexpr double k_max_dashes = 250'000;
/// The most path elements and items one page keeps.
inline constexpr std::size_t k_max_read_elements = 4'194'304;
/// The most bytes of image samples and alpha one page keeps (an image of a stencil's colour repeats
/// its tints for every pixel, so what the page keeps can pass what the interpreter decoded).
inline constexpr std::size_t k_max_image_bytes = std::size_t(1) << 30;
/// The most work the triangles of a page's rasterised shadings may cost: each costs one, its pixel
/// rows and half its bounding box's pixels on the raster it is drawn on.
/// The most pixels of a rasterised shading of at most four values a pixel.
inline constexpr std::size_t k_max_read_shading_pixels = std::size_t(1) << 24;
inline constexpr std::size_t k_max_shading_work = std::size_t(1) << 28;

struct ReadOptions {
  FallbackProfile fallback;
  /// Pixels per inch for what must be rasterised; not positive and finite means 300.
  float resolution = 300;
  /// Draw the annotations' appearances; when false they are counted instead.
  bool annotations = false;
  std::size_t max_elements = k_max_read_elements;
  std::size_t max_image_bytes = k_max_image_bytes;
  std::size_t max_shading_work = k_max_shading_work;
  /// The pixels of a rasterised shading of at most four values a pixel, scaled down by
  /// min(4 / values, 1) for more.
  std::size_t max_shading_pixels = k_max_read_shading_pixels;
  /// Whether the writer embeds a font the text runs draw; without one no font is kept and runs are
  /// written as their outlines.
  font::Probe probe;
};

struct ReadReport {
  Conversion conversion;
  std::uint32_t images_read = 0;
  std::uint32_t converted_images = 0;
  std::uint32_t resampled_masks = 0;
  std::uint32_t unreadable_images = 0;
  std::uint32_t stencils_read = 0;
  std::uint32_t gradients = 0;
  std::uint32_t rasterised_shadings = 0;
  std::uint32_t replicated_tiles = 0;
  std::uint32_t rasterised_patterns = 0;
  std::uint32_t failed_patterns = 0;
  std::uint32_t clip_glyphs = 0;
  std::uint32_t dropped_tints = 0;
  std::uint32_t annotations = 0;
  friend bool operator==(const ReadReport&, const ReadReport&) = default;
};

struct ReadError {
  /// `not_built`: the page has a shading the interpreter hands over neither as a gradient nor as a
  /// mesh (none is known to reach it: the interpreter refuses such shadings when it loads them).
  /// `transfer`: a soft mask's transfer function is no function of one input; `alpha_transfer`:
  /// an alpha soft mask has one, which only luminosity masks apply.
  enum class Kind : std::uint8_t { open, page_missing, profile, interpreter, not_built, transfer, alpha_transfer };
  Kind kind = Kind::interpreter;
  ::vt::pdf::read::OpenError open;
  std::uint32_t page = 0;
  ProfileError profile;
  /// The open error's own text, "page {} does not exist", "the fallback profile can't be a printing
  /// condition: {}", "the PDF interpreter failed on the page", "page {} (from 0): a shading that is
  /// neither a gradient nor a mesh can't be flattened", "page {} (from 0): a soft mask's transfer function (/TR) can't be
  /// read", "page {} (from 0): an alpha soft mask's transfer function (/TR) is not applied".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

/// The page's colour setup: the CMYK simulation (none for the renderer's formulas) and which one it
/// is.
struct ColorSetup {
  std::shared_ptr<const CmsConversion> simulation;
  Conversion conversion;
};

/// The first usable output intent for the page, else the fallback; ICC bytes that cannot be a CMYK
/// printing condition fail with `profile`.
[[nodiscard]] std::expected<ColorSetup, ReadError> read_color(const ::vt::pdf::read::Document& pdf,
                                                              std::uint32_t index, const FallbackProfile& fallback);

/// Opens the bytes for reading; the reader's refusal is `open`.
[[nodiscard]] std::expected<::vt::pdf::read::Document, ReadError> open_for_reading(std::span<const std::uint8_t> bytes);

[[nodiscard]] std::expected<std::pair<DisplayList, ReadReport>, ReadError> read_page_in(
    const ::vt::pdf::read::Document& pdf, std::uint32_t index, const ReadOptions& options, ColorSetup color);

/// A stroke's outline in page space: the width raised to a 0.1-point hairline when it is not
/// positive and finite, dashes applied only when the pattern is usable and makes at most 250,000
/// dashes, within 0.01 point.
[[nodiscard]] ::vt::geom::BezPath outline_stroke(const ::vt::geom::BezPath& path, const ::vt::geom::Affine& ctm,
                                                 const ::vt::pdf::read::InkStroke& stroke);

/// Whether the pattern applies: entries finite and not negative, a positive finite period (an odd
/// count repeated twice), and an estimate of (subpath starts and closes + control-polygon length /
/// period) × entries of at most k_max_dashes.
[[nodiscard]] bool usable_dashes(const ::vt::geom::BezPath& path, std::span<const double> dashes);

/// The path filled non-zero covering what `path` covers under the even-odd rule (open subpaths
/// closed); the closed path itself when the union fails.
[[nodiscard]] ::vt::geom::BezPath nonzero(const ::vt::geom::BezPath& path);

}  // namespace vt::prepress::flatten::pdf
