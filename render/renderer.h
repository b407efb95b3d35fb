#pragma once
// The renderer: spreads of a document into premultiplied RGBA pixmaps on the CPU, drawn through the
// raster context. One `Renderer` is reused by its owner (the canvas worker keeps one) so that a
// render at the same size and thread count makes no new drawing context.
//
// What other modules draw (text, effects, stroke kinds, placed graphics, the CMYK blending path,
// the document grid) reaches the renderer through `Handoffs`: an empty hand-off draws nothing
// (an empty stroke hand-off draws `draw_stroke`), and the owner fills it in once that module exists.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render {

enum class DisplayQuality : std::uint8_t { fast = 0, typical = 1, high = 2 };
/// "fast", "typical", "high".
std::span<const base::EnumName<DisplayQuality>> enum_names(DisplayQuality);

/// The options of one render; the default is the plain rendering of thumbnails and image export.
struct RenderOptions {
  std::vector<doc::ItemId> hidden_items;
  /// Spreads on which the document grid is drawn, each with the area it covers (spread coordinates).
  std::vector<std::pair<doc::SpreadRef, geom::Rect>> grid_areas;
  double greek_below = 0;
  std::optional<std::uint8_t> plate;
  /// On a plate, placed pictures show no ink and stay as opaque as they are: the plate of an ink
  /// that no picture holds.
  bool blank_pictures = false;
  /// Straight RGBA bytes the whole pixmap is first filled with.
  std::optional<std::array<std::uint8_t, 4>> background;
  bool paper = true;
  bool preview = false;
  bool page_shadows = false;
  bool highlight_substituted_fonts = false;
  bool highlight_hj = false;
  bool highlight_keeps = false;
  bool highlight_custom_tracking = false;
  bool condition_indicators = false;
  bool show_note_anchors = false;
  bool show_added_text = false;
  bool tag_markers = false;
  bool rich_black = false;
  bool overprint_preview = false;
  bool blend_space_view = false;
  DisplayQuality quality = DisplayQuality::high;
  friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

/// One spread placed in the output: its coordinates mapped into the view's by `xf`.
struct Placed {
  doc::SpreadRef spread;
  geom::Affine xf;
  friend bool operator==(const Placed&, const Placed&) = default;
};

/// Premultiplied RGBA, rows top to bottom, no padding.
struct Rendered {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  /// PNG file bytes with the alpha undone; empty (and logged) on failure.
  [[nodiscard]] std::vector<std::uint8_t> to_png() const;
};

struct RenderStats {
  std::uint64_t items = 0;
  std::uint64_t glyphs = 0;
  std::uint64_t micros = 0;
  friend bool operator==(const RenderStats&, const RenderStats&) = default;
};

/// What one placed spread is drawn with.
struct DrawCx {
  const doc::Document* doc = nullptr;
  compose::cache::Cache* cache = nullptr;
  const RenderOptions* options = nullptr;
  /// Spread coordinates to device pixels.
  geom::Affine xf;
  /// The visible rectangle in spread coordinates.
  geom::Rect visible;
  /// One device pixel in document units.
  double pixel = 1;
  /// The raster context runs worker threads (or tiles), so filters must be drawn offscreen.
  bool threaded = false;
};

/// Where a composition is shown, with the document-wide page index or parent-spread index.
using ShownOn = compose::cache::ShownOn;

class Renderer;
class CachedView;
class GlyphCache;

/// The stages of an item's transparency effects, in drawing order.
enum class EffectStage : std::uint8_t {
  under,            // outer glow, then drop shadow
  feathered_body,   // the body inside the basic feather; `body` draws it
  directional,      // directional feather
  gradient_mask,    // gradient feather mask (an item's or a group's)
  inner,            // inner shadow, inner glow, satin, bevel (closed outlines only)
};

struct EffectCall {
  Renderer& renderer;
  RasterContext& raster;
  const DrawCx& cx;
  const doc::Item& item;
  const geom::BezPath& outline;
  const geom::Affine& xf;
  EffectStage stage;
  ShownOn shown;
  /// Draws the item's body (fill, content, stroke) with the item's transform.
  const std::function<void()>& body;
};

/// Drawing that belongs to other modules. Each empty entry draws nothing; `stroke` empty draws
/// `draw_stroke`.
struct Handoffs {
  /// A frame's composed text (a frame of `composition`) with the transform from text to spread
  /// space; returns glyphs drawn.
  std::function<std::uint64_t(Renderer&, RasterContext&, const DrawCx&, const doc::Item&,
                              const compose::SharedComposition& composition, const compose::FrameText&,
                              const geom::Affine&)>
      text;
  /// The text of a frame set on its path, with the item's full transform; returns glyphs drawn.
  std::function<std::uint64_t(Renderer&, RasterContext&, const DrawCx&, const doc::Item&,
                              const compose::SharedComposition& composition, const compose::FrameText&,
                              const geom::Affine&)>
      path_text;
  /// One stage of the item's transparency effects.
  std::function<void(const EffectCall&)> effects;
  /// The item's stroke as drawn (kinds, alignment, arrowheads, gap paint); `draw_stroke` when empty.
  std::function<void(Renderer&, RasterContext&, const DrawCx&, const doc::Item&, const geom::BezPath& outline,
                     const geom::Affine& xf)>
      stroke;
  /// A placed graphic inside the frame's clip, with the item's full transform.
  std::function<void(Renderer&, RasterContext&, const DrawCx&, const doc::Item&, const doc::Graphic&,
                     const geom::Affine& xf)>
      graphic;
  /// The CMYK blending path of a spread: true when it drew the spread (its items) itself.
  std::function<bool(Renderer&, RasterContext&, const DrawCx&, doc::SpreadRef)> cmyk_spread;
  /// The document grid of the spread over `area` (spread coordinates), behind or in front of the items.
  std::function<void(Renderer&, RasterContext&, const DrawCx&, const doc::Spread&, const geom::Rect& area,
                     bool in_back)>
      grid;
};

/// The most pixels one render holds (2^29).
inline constexpr std::uint64_t kMaxRenderPixels = kMaxPixels;
/// The widest or tallest pixmap.
inline constexpr std::uint32_t kMaxSide = 65024;
/// Items nest at most this deep while drawing.
inline constexpr std::size_t kMaxItemDepth = 64;
/// The largest pixel buffer kept as the cached view of a CMYK-path render (64 MiB).
inline constexpr std::size_t kMaxCachedBytes = 67'108'864;
/// Worker threads at most, whatever the environment asks.
inline constexpr std::uint16_t kMaxThreads = 64;

/// The raster worker threads: `VELLUMTROVE_RENDER_THREADS` when it holds "+"? digits up to 65535
/// (at most 64, logged when cut), else the processors available to the process minus one, at most
/// 8; 0 when that is unknown.
[[nodiscard]] std::uint16_t default_threads();
/// The rule behind `default_threads`, given the variable's text and the processor count.
[[nodiscard]] std::uint16_t threads_from(std::optional<std::string_view> env, std::optional<unsigned> processors);
/// Microseconds since the Unix epoch; 0 before it.
[[nodiscard]] std::uint64_t now();
/// The refusal of a pixmap of more than 2^29 pixels, naming the size; none when it may be made.
[[nodiscard]] std::optional<std::string> too_large(std::uint64_t width, std::uint64_t height);

/// The area `Renderer::render_page` draws of a page, in spread coordinates, with the bleed when
/// asked; none for an unknown page.
[[nodiscard]] std::optional<geom::Rect> page_area(const doc::Document& doc, std::size_t page, bool bleed);
/// A pixmap side for `extent` points at `scale` pixels per point: max(1, round(extent × scale)),
/// saturated.
[[nodiscard]] std::uint64_t pixel_side(double extent, double scale);

class Renderer {
 public:
  Renderer();

  /// The spreads, each through its placement and then `view`, into a new pixmap. Sides of 0 count
  /// as 1 and sides past `kMaxSide` as `kMaxSide`; more than 2^29 pixels are refused before
  /// anything is allocated (logged at warning level as `render_page` does).
  [[nodiscard]] std::expected<Rendered, std::string> render(const doc::Document& doc, compose::cache::Cache& cache,
                                                            std::span<const Placed> placed, std::uint32_t width,
                                                            std::uint32_t height, const geom::Affine& view,
                                                            const RenderOptions& options);
  /// One page at `scale` pixels per point, optionally with the bleed; none for an unknown page or a
  /// pixmap too large (logged).
  [[nodiscard]] std::optional<Rendered> render_page(const doc::Document& doc, compose::cache::Cache& cache,
                                                    std::size_t page, bool bleed, const RenderOptions& options,
                                                    double scale);

  // Drawing one placed spread and its items (draw_spread.cpp, draw_item.cpp).
  void draw_spread(RasterContext& rc, const DrawCx& cx, doc::SpreadRef ref);
  /// One item and everything inside it; `parent` maps its parent's space to spread space.
  void draw_item_inner(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::Affine& parent,
                       ShownOn shown);
  /// Fill, content and stroke, without the item's layer and effects.
  void draw_body(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::BezPath& outline,
                 const geom::Affine& xf, ShownOn shown);
  /// Draws the item through the item stack: skipped at `kMaxItemDepth` or when it is already being drawn.
  void draw_through_stack(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::Affine& parent,
                          ShownOn shown);

  /// The frame's composed text (text.cpp); `xf` maps text coordinates to spread coordinates. Cell
  /// and footnote texts recurse, at most `kMaxItemDepth` deep. Returns the glyphs drawn.
  std::uint64_t draw_text(RasterContext& rc, const DrawCx& cx, const compose::SharedComposition& composition,
                          const compose::FrameText& frame, const geom::Affine& xf);
  /// Aged once per render that is not served from the cached view.
  [[nodiscard]] GlyphCache& glyph_cache() noexcept { return *glyphs_; }

  [[nodiscard]] const RenderStats& stats() const noexcept { return stats_; }
  [[nodiscard]] std::uint16_t threads() const noexcept { return threads_; }
  void set_threads(std::uint16_t n) { threads_ = n > kMaxThreads ? kMaxThreads : n; }
  /// Set while drawing when a spread went through the CMYK blending path.
  void mark_blend_path() { blend_path_ = true; }
  void add_glyphs(std::uint64_t n) { stats_.glyphs += n; }

  Handoffs handoffs;

 private:
  struct Kept {
    RasterContext raster;
    std::uint32_t width, height;
    std::uint16_t threads;
  };
  compose::SharedComposition composition(const DrawCx& cx, doc::StoryId story, ShownOn shown);

  std::optional<Kept> kept_;
  std::vector<doc::ItemId> stack_;
  std::map<std::pair<std::uint64_t, std::pair<int, std::uint64_t>>, compose::SharedComposition> compositions_;
  RenderStats stats_;
  std::uint16_t threads_ = 0;
  bool blend_path_ = false;
  /// The last CMYK-path render (at most `kMaxCachedBytes` of pixels).
  std::shared_ptr<const CachedView> cached_;
  std::shared_ptr<GlyphCache> glyphs_;
  std::size_t text_depth_ = 0;
};

/// The fill alone: the fill's paint over the outline's box, non-zero, under `xf`.
void draw_body_fill(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::BezPath& outline,
                    const geom::Affine& xf);

/// How far an item's own drawing may reach beyond its path, in its own units: its stroke
/// (`stroke_reach`) and its form-field indicator's outline.
[[nodiscard]] double drawn_reach(const doc::Document& doc, const doc::Item& item);

/// How far an item's effects reach beyond its bounds.
[[nodiscard]] double effect_outset(const doc::Item& item);

}  // namespace vt::render
