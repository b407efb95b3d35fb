#pragma once
// Preparing a copy of a document for PDF output: what the PDF writer cannot draw (soft effects,
// transparency when flattening is asked for, placed PDF pages with hidden layers) is rendered and
// put back as pictures, and drop shadows under PDF/X-1a become coverage masks.
//
// Every pass reads the document it is given and never changes it: it answers a copy-on-write copy
// (spreads and items shared until one is changed), or nothing when it found nothing to do, with
// the number of regions it rasterised. Each pass makes one renderer and renders only the region
// of each item it changes. A raster is bounded before it is made: an item whose raster would
// exceed the pass's pixel budget (or the renderer's widest side) is left as it is and counted in
// `too_large`, so the caller can say so.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <expected>

#include "doc/document.h"
#include "doc/ids.h"
#include "geom/rect.h"
#include "pdf/options.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine::cmd::export_::flatten {

/// The most pixels of one raster of `flatten`.
inline constexpr std::uint64_t k_flatten_budget = 80'000'000;
/// The most pixels of one raster of `rasterize_where` and `shadow_masks`.
inline constexpr std::uint64_t k_item_budget = 60'000'000;
/// What `shadow_masks` clamps its resolution to.
inline constexpr double k_min_mask_ppi = 36, k_max_mask_ppi = 1200;
/// Groups are followed this deep by `has_wrap` and `wrap_stand_in`.
inline constexpr int k_max_depth = 64;
/// Rasters of placed PDF pages: the longer side at 300 ppi of the whole page, within these pixels.
inline constexpr std::uint32_t k_min_layered_side = 64, k_max_layered_side = 8000;

struct PassResult {
  /// None: nothing changed, go on with the document passed in.
  std::optional<doc::Document> doc;
  /// Regions or items rasterised.
  std::uint64_t count = 0;
  /// Items left as they were because their raster would be too large.
  std::set<doc::ItemId> too_large;
};

struct PixelSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// max(ceil(scale × side), 1) pixels a side; none when a side or the scale is not finite, a side
/// is wider than the renderer draws, or width × height exceeds `budget`.
[[nodiscard]] std::optional<PixelSize> pixel_size(const geom::Rect& region, double scale, std::uint64_t budget);

// [SECTION] Item tests

/// A drop shadow, a basic feather wider than 0, an inner shadow, outer or inner glow, bevel, satin
/// or directional feather (a gradient feather alone does not count).
[[nodiscard]] bool raster_effects(const doc::Item& item);
/// A drop shadow is the item's only effect and it holds no other items.
[[nodiscard]] bool shadow_only(const doc::Item& item);
[[nodiscard]] bool transparent(const doc::Item& item);
/// A text frame whose story runs through more than one frame.
[[nodiscard]] bool threaded(const doc::Document& doc, const doc::Item& item);
/// The item or anything inside it pushes text away; false past `k_max_depth`.
[[nodiscard]] bool has_wrap(const doc::Item& item, int depth);
/// A non-printing copy with the same id that keeps the item's text wrap: no form field, button or
/// media; a text frame's content unassigned; a group's members their own stand-ins (none at
/// `k_max_depth` or deeper).
[[nodiscard]] doc::Item wrap_stand_in(const doc::Item& item, int depth);
/// The shadow's own coverage where the item alone covers `without`, rounded to the nearest.
[[nodiscard]] std::uint8_t shadow_coverage(std::uint8_t with, std::uint8_t without);

// [SECTION] Passes

/// Masks of the drop shadows of top-level items whose only effect is the shadow, rendered at `ppi`
/// clamped to 36–1200. An item without one (its mask too large) is left to `rasterize_effects`.
[[nodiscard]] vt::pdf::ShadowMasks shadow_masks(const doc::Document& doc, compose::cache::Cache& cache, double ppi);

/// Transparent regions over their backdrop: top-level items that involve transparency become
/// rasters of themselves over everything below them (the backdrop always from `doc`), and a spread
/// whose pages show a transparent parent item becomes one raster per page. Always a copy.
[[nodiscard]] PassResult flatten(const doc::Document& doc, compose::cache::Cache& cache, double ppi);

/// Selects a top-level item of spread `spread`.
using Selection = std::function<bool(const doc::Document&, const doc::Item&)>;
/// Single items with their effects on a transparent background, in place of the items; with
/// `keep_wrap`, a wrapped item leaves its non-printing stand-in directly below the raster.
[[nodiscard]] PassResult rasterize_where(const doc::Document& doc, compose::cache::Cache& cache, bool keep_wrap,
                                         const Selection& select, double ppi);
/// `rasterize_where` at 300 ppi keeping wraps, for items with effects the writer cannot draw that
/// are not hidden, not threaded and have neither a prepared mask nor a raster in inks.
[[nodiscard]] PassResult rasterize_effects(const doc::Document& doc, compose::cache::Cache& cache,
                                           const vt::pdf::ShadowMasks& masks,
                                           const vt::pdf::InkRasters& inked = {});

/// The resolution of rasters of items with their effects.
inline constexpr double k_effects_ppi = 300;

struct InkPass {
  vt::pdf::InkRasters rasters;
  std::set<doc::ItemId> too_large;
};
/// For print: the items `rasterize_effects` would take, each rendered once per ink at `ppi`, so
/// that process colours keep their plates and spot colours their own: the four process plates as
/// the renderer separates them (colours that are no ink converted to the CMYK working space,
/// spot swatches blanked), each spot swatch's ink as a plate of its own (an item that one render
/// shows to carry no spot ink at all is not rendered per spot). Inks an item leaves empty are
/// dropped (an item of no ink keeps black); spot inks past one DeviceN space print as process.
[[nodiscard]] InkPass ink_rasters(const doc::Document& doc, compose::cache::Cache& cache,
                                  const vt::pdf::ShadowMasks& masks, double ppi = k_effects_ppi);
/// Placed PDF pages whose items hide layers, as PNG pictures with those layers off; fails with
/// "{asset name}: {raster error}" when a page cannot be rendered.
[[nodiscard]] std::expected<PassResult, std::string> rasterize_layered(const doc::Document& doc);

}  // namespace vt::engine::cmd::export_::flatten
