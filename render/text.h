#pragma once
// Drawing composed text: the glyph cache that turns a frame's composed lines into placed outline
// paths once, and the painting of decorations, tables, anchored objects, indicators, glyphs, rules
// and footnotes through the raster context (`Renderer::draw_text`).
//
// Every geometry here is in the frame's text coordinates (points, y down) unless named otherwise.
// The cache is keyed by a composition's address; an entry keeps a weak reference to it and a hit
// is taken only while that reference is live and still points at the key, so a composition made
// later at a freed address can never read another's glyphs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "compose/composed.h"
#include "doc/document.h"
#include "fonts/db.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "render/raster.h"
#include "render/renderer.h"

namespace vt::render {

/// An underline or strikethrough as drawn: its swatch, tint and box.
struct RuleBox {
  std::string color;
  float tint = 1.0f;
  geom::Rect rect;
  friend bool operator==(const RuleBox&, const RuleBox&) = default;
};

/// A glyph set upright at one scale (no skew, shatai or turn): where its outline's origin lies in
/// text coordinates and its points per font unit, so that it can be drawn from a coverage mask.
struct PlainGlyph {
  fonts::FaceRef face;
  std::uint32_t glyph = 0;
  geom::Point origin;
  double scale_x = 0, scale_y = 0;
  friend bool operator==(const PlainGlyph&, const PlainGlyph&) = default;
};

/// One line's glyph outlines, merged into one path per run style in the order the styles first
/// occur, with its rules and the area it paints (none when it paints nothing).
struct LineGlyphs {
  std::optional<geom::Rect> bounds;
  std::vector<std::pair<std::uint32_t, geom::BezPath>> runs;
  /// Per run, its glyphs when every one of them is plain; none otherwise.
  std::vector<std::optional<std::vector<PlainGlyph>>> plain;
  std::vector<RuleBox> underlines;
  std::vector<RuleBox> strikethroughs;
  /// Glyphs that contributed an outline.
  std::uint32_t glyphs = 0;
  friend bool operator==(const LineGlyphs&, const LineGlyphs&) = default;
};

/// A frame's lines, in the frame's order, and their cost: path elements of all run paths.
struct FrameGlyphs {
  std::vector<LineGlyphs> lines;
  std::uint64_t cost = 0;
};
using SharedFrameGlyphs = std::shared_ptr<const FrameGlyphs>;

/// The line's glyphs: outlines placed by position, scale and skew, then the style's shatai
/// transform, then (in a vertical frame) the glyph's vertical transform; rules merged while
/// colour, tint, top and bottom agree and the gap is at most 0.5. Glyphs whose style index is out
/// of range are left out.
[[nodiscard]] LineGlyphs build_line(fonts::FontDb& db, std::span<const compose::RunStyle> styles,
                                    const compose::Line& line, bool vertical);

/// Glyphs wider or taller than this many device pixels are filled as paths; the masks kept hold at
/// most `kMaxMaskBytes` of heap (`GlyphCache::mask_cost` each) and are all dropped when more would
/// be kept.
inline constexpr int kMaxMaskSide = 256;
inline constexpr std::uint64_t kMaxMaskBytes = 64ull << 20;

/// Eviction starts above `limit` path elements and stops at `trim` or at the current tick.
struct GlyphCacheLimits {
  std::uint64_t limit = 2'000'000;
  std::uint64_t trim = 1'000'000;
};

/// Per composition and frame, the frame's built glyphs. One renderer's, used by one thread at a time.
class GlyphCache {
 public:
  explicit GlyphCache(GlyphCacheLimits limits = {}, fonts::FontDb* db = nullptr) : limits_(limits), db_(db) {}

  /// The frame's glyphs, built on a miss (then evicting past the limit) and stamped with the tick.
  [[nodiscard]] SharedFrameGlyphs get(const compose::SharedComposition& composition, const compose::FrameText& frame);
  /// Ages the cache by one render.
  void tick() noexcept { ++tick_; }

  [[nodiscard]] std::uint64_t total() const noexcept { return total_; }
  [[nodiscard]] std::uint64_t current_tick() const noexcept { return tick_; }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  /// Frames built since the cache was made.
  [[nodiscard]] std::uint64_t builds() const noexcept { return builds_; }
  /// Whether plain runs of filled, unstroked glyphs under an unrotated transform are drawn through
  /// cached coverage masks (on by default) rather than filled as paths.
  void set_masks(bool on) noexcept { masks_on_ = on; }
  [[nodiscard]] bool masks() const noexcept { return masks_on_; }
  /// A glyph's coverage at `kx`, `ky` device pixels per font unit and a quarter-pixel phase, placed
  /// at `offset` from the glyph's whole-pixel origin; null for an empty outline or a glyph wider or
  /// taller than `kMaxMaskSide` (those are not kept).
  struct Mask {
    std::shared_ptr<const CoverageMask> coverage;
    int dx = 0, dy = 0;
  };
  [[nodiscard]] const Mask* mask(const PlainGlyph& g, double kx, double ky, int phase_x, int phase_y);
  /// The heap a kept mask costs: its entry, its shared block and its pixels.
  [[nodiscard]] static std::uint64_t mask_cost(const CoverageMask& coverage);
  /// A run's glyphs, each from its mask at whole device pixels (a quarter-pixel phase each), merged
  /// into one coverage whose first pixel lies at (x, y), cut to a `width` × `height` device; none
  /// when a glyph has no mask, no coverage when nothing falls inside.
  struct RunMask {
    std::shared_ptr<const CoverageMask> coverage;
    std::int64_t x = 0, y = 0;
  };
  [[nodiscard]] std::optional<RunMask> run_mask(std::span<const PlainGlyph> glyphs, const geom::Affine& to_device,
                                                std::uint32_t width, std::uint32_t height);
  [[nodiscard]] std::size_t mask_count() const noexcept { return masks_.size(); }
  [[nodiscard]] std::uint64_t mask_bytes() const noexcept { return mask_bytes_; }
  /// Whether an entry for the key exists, and the tick it was last used at.
  [[nodiscard]] std::optional<std::uint64_t> used_at(const compose::ComposedStory* composition,
                                                     doc::ItemId frame) const;

 private:
  struct Key {
    const compose::ComposedStory* composition = nullptr;
    doc::ItemId frame;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  struct Entry {
    std::weak_ptr<const compose::ComposedStory> owner;
    SharedFrameGlyphs glyphs;
    std::uint64_t tick = 0;
  };
  void evict();
  struct MaskKey {
    std::uint32_t face = 0, glyph = 0;
    double kx = 0, ky = 0;
    int phase_x = 0, phase_y = 0;
    friend bool operator==(const MaskKey&, const MaskKey&) = default;
  };
  struct MaskKeyHash {
    std::size_t operator()(const MaskKey& k) const noexcept;
  };

  GlyphCacheLimits limits_;
  std::unordered_map<MaskKey, Mask, MaskKeyHash> masks_;
  std::uint64_t mask_bytes_ = 0;
  std::uint64_t mask_clears_ = 0;
  struct Placed {
    const Mask* mask;
    std::int64_t x, y;
  };
  std::vector<Placed> placed_;  // run_mask's, kept to spare an allocation a run
  enum class Placing : std::uint8_t { done, missing, cleared };
  Placing place(std::span<const PlainGlyph> glyphs, const geom::Affine& to_device);
  bool masks_on_ = true;
  fonts::FontDb* db_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::uint64_t total_ = 0;
  std::uint64_t tick_ = 0;
  std::uint64_t builds_ = 0;
};

/// How one run's fill or stroke is painted: nothing, a display colour, or a gradient swatch
/// resolved when painted.
struct TextPaint {
  struct None {};
  struct Solid {
    Rgba color;
  };
  struct Gradient {
    doc::Fill fill;
  };
  std::variant<None, Solid, Gradient> kind;

  /// A gradient when the swatch is one, else its colour through `color_of`; none when it resolves
  /// to nothing.
  [[nodiscard]] static TextPaint of(const doc::Document& doc, std::string_view swatch, float tint);
  [[nodiscard]] bool is_none() const noexcept { return std::holds_alternative<None>(kind); }
  /// Sets the context's paint; a gradient is laid across `area`, `to_device` mapping its space to
  /// device pixels. False for none.
  bool set(RasterContext& rc, const doc::Document& doc, const geom::Rect& area, const geom::Affine& to_device) const;
};

/// A paint and whether it overprints.
struct GlyphPaint {
  TextPaint paint;
  bool overprint = false;
};

/// None for a stroke of exactly "[None]", else the stroke swatch at its tint.
[[nodiscard]] TextPaint stroke_of(const doc::Document& doc, const compose::RunStyle& style);

/// Runs `step`, inside a multiplying layer when `flag` is set.
void overprinting(RasterContext& rc, bool flag, const std::function<void()>& step);

/// One run: the fill, and the stroke centred on the outline or (behind the fill) of the full
/// weight outside it. The current transform maps the path's space to device pixels (`to_device`).
void paint_glyphs(RasterContext& rc, const doc::Document& doc, const geom::Affine& to_device, const geom::Rect& area,
                  const geom::BezPath& path, const GlyphPaint& fill, const std::optional<GlyphPaint>& stroke,
                  bool stroke_behind_fill, double stroke_weight);

/// The rectangle a line may paint, padded by its ascent (at least 1); none without glyphs.
[[nodiscard]] std::optional<geom::Rect> line_box(const compose::Line& line);
/// Where gradients of the frame's text are laid: the frame's inner bounds in text coordinates,
/// else the lines' boxes, else the unit square.
[[nodiscard]] geom::Rect text_area(const doc::Document& doc, const compose::FrameText& frame);
/// The stroke of a plain table stroke segment: dashes and dots only while they can be expanded
/// over `length`, else solid with square caps.
[[nodiscard]] Stroke cell_stroke(const doc::StrokeType& type, double weight, double length);
/// The screen-only highlights of the frame's text, drawn under `to_device` (text to device pixels).
void draw_text_indicators(RasterContext& rc, const DrawCx& cx, const compose::ComposedStory& composition,
                          const compose::FrameText& frame, const geom::Affine& to_device);

/// The frame's text bent along its own path (`compose::path_placements`), painted run by run as
/// `draw_text` paints a line; `xf` is the item's full transform. Returns the glyphs placed.
std::uint64_t draw_path_text(RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                             const compose::ComposedStory& composition, const compose::FrameText& frame,
                             const geom::Affine& xf);

/// Fills the renderer's text and path-text hand-offs with `Renderer::draw_text` and `draw_path_text`.
void install_text(Handoffs& handoffs);

}  // namespace vt::render
