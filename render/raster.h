#pragma once
// The CPU vector rasteriser: drawing calls are recorded, then replayed in row bands (one Cairo
// image surface per band over the caller's rows) on worker threads. Every band sees the same
// commands at an integer device offset, so any band count gives the same pixels as one band.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/path.h"
#include "geom/rect.h"
#include "geom/stroke.h"

namespace vt::render {

/// The largest side Cairo makes an image surface for.
inline constexpr std::uint32_t kCairoMaxSide = 32767;
/// Wider or taller buffers are drawn in tiles of at most this side. A surface exactly 32,767 wide
/// loses most of a fill that crosses its right edge (32,766 does not): its right side is 32,768,
/// one past the largest of pixman's 16.16 fixed-point values.
inline constexpr std::uint32_t kTileSide = 16384;
/// With worker threads each band is drawn in up to this many pieces of at least `kMinPieceRows`.
inline constexpr std::uint32_t kPiecesPerBand = 4;
inline constexpr std::uint32_t kMinPieceRows = 64;
/// The most pixels one context holds (2^29, 2 GiB of pixels).
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 29;
/// Paths are drawn in runs of this many device columns, counted from column 0. A part of a canvas
/// drawn on a context of its own (moved by whole pixels) gives the canvas's very pixels when its
/// columns start at a multiple of it and end at one or at the canvas's side (`whole_columns`).
inline constexpr std::uint32_t kColumn = 128;

/// Columns of a canvas `width` wide, from `x0` up to `x1`, widened to whole runs of `kColumn`.
struct Columns {
  std::uint32_t x0 = 0, x1 = 0;
  friend bool operator==(const Columns&, const Columns&) = default;
};
[[nodiscard]] Columns whole_columns(std::uint32_t x0, std::uint32_t x1, std::uint32_t width);

enum class Composite : std::uint8_t { source_over, destination_in, destination_out, xor_ };
enum class Mix : std::uint8_t {
  normal, multiply, screen, overlay, darken, lighten, color_dodge, color_burn,
  hard_light, soft_light, difference, exclusion, hue, saturation, color, luminosity
};

/// Straight (not premultiplied) colour, each channel 0 to 1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

/// Premultiplied RGBA pixels, rows from the top, `width * 4` bytes a row.
struct PremulImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  /// The bytes are B, G, R, A (Cairo's order, painted without a copy) rather than R, G, B, A.
  bool bgra = false;
};

struct SolidPaint {
  Rgba color;
};
/// Two stops, from `start` (offset 0) to `end` (offset 1), in paint space.
struct LinearPaint {
  geom::Point start, end;
  Rgba from, to;
};
/// Two circles, in paint space.
struct RadialPaint {
  geom::Point c0;
  double r0 = 0;
  geom::Point c1;
  double r1 = 0;
  Rgba from, to;
};
/// The image's pixel (i, j) covers paint space [i, i+1) × [j, j+1).
struct ImagePaint {
  std::shared_ptr<const PremulImage> image;
};
using Paint = std::variant<SolidPaint, LinearPaint, RadialPaint, ImagePaint>;

/// Eight-bit coverage, rows from the top, `stride` bytes a row: a multiple of 4, as Cairo's A8
/// surfaces read it in place.
struct CoverageMask {
  std::uint32_t width = 0, height = 0, stride = 0;
  std::vector<std::uint8_t> alpha;
  /// A mask of no coverage; a side of 0 gives an empty one.
  [[nodiscard]] static CoverageMask blank(std::uint32_t width, std::uint32_t height);
};
/// A gradient stop at an offset from 0 to 1.
struct ColorStop {
  double offset = 0;
  Rgba color;
};

/// A Gaussian blur of the layer's pixels, drawn as three box passes a direction. The deviation
/// is in user units, measured through the transform in force at the push (its mean scale).
struct Blur {
  double deviation = 0;
};
/// The layer's coverage (its alpha) blurred like `Blur` and painted in `color`.
struct DropShadow {
  Rgba color;
  double deviation = 0;
};
using Filter = std::variant<std::monostate, Blur, DropShadow>;

/// Deviations past this many device pixels blur as this many: each band then draws the layer over
/// at most three deviations more on every side.
inline constexpr double kMaxBlurDeviation = 512;

/// The three box passes that stand in for a Gaussian of `deviation` device pixels: the box size
/// d = floor(deviation × 3 × sqrt(2π) / 4 + 0.5); an odd d gives three centred boxes of d, an even
/// d boxes of d left and right of centre and a centred one of d + 1. `reach` is how far the three
/// together spread a pixel, at most three deviations.
struct BoxBlur {
  struct Pass {
    std::uint32_t before = 0, after = 0;  // pixels of the window before and after the centre
  };
  std::uint32_t size = 0;
  std::array<Pass, 3> passes{};
  std::uint32_t reach = 0;
};
[[nodiscard]] BoxBlur box_blur(double deviation);

enum class Join : std::uint8_t { miter, round, bevel };
enum class Cap : std::uint8_t { butt, round, square };
struct Stroke {
  double width = 1;
  Join join = Join::miter;
  Cap cap = Cap::butt;
  double miter_limit = 4;
  std::vector<double> dashes;
  double dash_offset = 0;
};

/// Work done by the clips and layers of the last `render_into`, summed over its tiles: a clip
/// copies the pixels it may change, masks them and lays them back; a layer composites its surface.
struct RasterStats {
  std::uint64_t clips = 0, clips_skipped = 0;  // per tile: drawn, or missing it (with their content)
  std::uint64_t clip_pixels_copied = 0, clip_pixels_blended = 0;
  std::uint64_t layers = 0, layers_skipped = 0;  // unfiltered and filtered layers alike
  std::uint64_t layer_pixels = 0;                // of their surfaces, each composited back
  friend bool operator==(const RasterStats&, const RasterStats&) = default;
};

/// How far the stroke paints beyond its path, in the path's units: half the width, times the
/// mitre limit for mitred joins or √2 for square caps, whichever is more. Bands cull by it.
[[nodiscard]] double pen_reach(const Stroke& stroke);

class RasterContext {
 public:
  /// Refuses a side of 0 and more than `kMaxPixels` pixels (naming the size) before allocating.
  /// `threads` 0 draws on the caller's thread alone; otherwise that many bands run on as many
  /// worker threads.
  [[nodiscard]] static std::expected<RasterContext, std::string> make(std::uint32_t width, std::uint32_t height,
                                                                      std::uint16_t threads);

  /// Drops the recording and returns the state to its start, for reuse at the same size.
  void reset();

  /// Geometry transform, user space to device pixels.
  void set_transform(const geom::Affine& m) { transform_ = m; }
  /// Paint space to device pixels.
  void set_paint_transform(const geom::Affine& m) { paint_transform_ = m; }
  void set_paint(Paint p);
  /// A linear or radial paint whose colours run through `stops` (sorted by offset, at least one)
  /// in place of its two end colours.
  void set_gradient(Paint p, std::vector<ColorStop> stops);

  void fill_rect(const geom::Rect& r);
  void fill_path(const geom::BezPath& path, geom::FillRule rule);
  void stroke_path(const geom::BezPath& path, const Stroke& stroke);
  /// Paints the current paint through `mask`, its first pixel at device pixel (x, y); the geometry
  /// transform does not apply, the paint transform does.
  void fill_mask(std::shared_ptr<const CoverageMask> mask, std::int64_t x, std::int64_t y);
  /// Until the matching `pop`, drawing is limited to the path (under the current transform).
  void push_clip(const geom::BezPath& path, geom::FillRule rule);
  /// Until the matching `pop`, drawing goes to a layer composited with `composite` and `mix` at
  /// `opacity`, through `filter` first. Only one of `composite` and `mix` may differ from its
  /// default (a fault otherwise).
  void push_layer(Composite composite, Mix mix, double opacity, Filter filter = {});
  void pop();
  /// Closes whatever clips and layers are still open.
  void flush();

  /// Replays the recording over `rgba`, premultiplied RGBA of `width * height * 4` bytes whose
  /// content is the background, then drops the recording (and the images it held).
  void render_into(std::span<std::uint8_t> rgba);
  /// As above over a buffer whose content is not read: each band first fills its own rows with
  /// `background`, so that filling the buffer is shared among the workers too.
  void render_into(std::span<std::uint8_t> rgba, const Rgba& background);

  [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t height() const noexcept { return height_; }
  [[nodiscard]] std::uint16_t threads() const noexcept { return threads_; }
  /// True when bands or tiles draw apart. Filters still give the one-band pixels, but each band
  /// draws a filtered layer over its rows and the filter's reach, so effects are cheaper offscreen.
  [[nodiscard]] bool splits_work() const noexcept;
  /// The pixel rectangles drawn as one Cairo surface each, grouped by band (for tests).
  struct Tile {
    std::uint32_t x0, y0, x1, y1;
  };
  [[nodiscard]] std::vector<std::vector<Tile>> plan() const;
  /// What the clips and layers of the last `render_into` cost (for tests).
  [[nodiscard]] const RasterStats& stats() const noexcept { return stats_; }

  /// One recorded command: a fill (or a stroke, outlined when rendering) or clip with its path in
  /// device pixels, a paint through a coverage mask, a layer, or the end of the innermost clip or
  /// layer.
  struct Op {
    enum class Kind : std::uint8_t { fill, clip, layer, pop, mask } kind = Kind::fill;
    geom::BezPath path;
    geom::FillRule rule = geom::FillRule::non_zero;
    geom::Affine paint_inverse;  // device to paint space
    std::uint32_t paint = 0;
    Composite composite = Composite::source_over;
    Mix mix = Mix::normal;
    double opacity = 1;
    Filter filter;  // its deviation in device pixels
    // A stroke not yet outlined: `path` is then in user space, to be outlined in `stroke` within
    // `stroke_tolerance` and moved by `stroke_transform` when rendering.
    std::optional<geom::StrokeStyle> stroke;
    geom::Affine stroke_transform;
    double stroke_tolerance = 0;
    // A mask op's coverage, its first pixel at `bounds`' top-left corner.
    std::shared_ptr<const CoverageMask> mask;
    // Device pixels touched at most: by a draw, by a clip (its path's box), or by a layer's
    // output (its content, spread by a filter's reach; a destination-in layer clears the rest).
    geom::Rect bounds;
  };

 private:
  RasterContext(std::uint32_t w, std::uint32_t h, std::uint16_t t) : width_(w), height_(h), threads_(t) {}
  void draw(geom::BezPath path, geom::FillRule rule);
  // B, G, R, A premultiplied: the colour every tile starts from, or none to start from the buffer.
  void replay(std::span<std::uint8_t> rgba, const std::optional<std::array<std::uint8_t, 4>>& clear);

  std::uint32_t width_ = 0, height_ = 0;
  std::uint16_t threads_ = 0;
  geom::Affine transform_, paint_transform_;
  std::uint32_t paint_ = 0;  // index into paints_
  std::vector<Paint> paints_;
  std::vector<std::vector<ColorStop>> stops_;  // per paint; empty for two-stop and other paints
  std::vector<Op> ops_;
  // The open clips and layers, innermost last: the op that opened each and the device pixels its
  // content reaches so far.
  struct Open {
    std::size_t op = 0;
    std::optional<geom::Rect> content;
  };
  std::vector<Open> open_;
  RasterStats stats_;
};

}  // namespace vt::render
