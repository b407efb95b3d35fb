#pragma once
// How a spread must be blended when transparency is shown in the CMYK blending space: plainly,
// plate by plate, or as an RGB proof when a blend cannot be separated into plates.

#include <cstdint>
#include <functional>

#include <optional>

#include "doc/document.h"
#include "doc/item_lookup.h"
#include "geom/affine.h"
#include "render/raster.h"

namespace vt::render {

struct RenderOptions;
struct DrawCx;
struct Handoffs;
class Renderer;

/// The blending pipeline of a spread.
enum class Pipeline : std::uint8_t { plain = 0, cmyk = 1, rgb_proof = 2 };

/// The layer exists, is visible, and is printable when the options preview output.
[[nodiscard]] bool layer_drawn(const doc::Document& doc, doc::LayerId id, const RenderOptions& options);
/// Calls `visit` on every parent item shown on the spread's pages (overrides and page sides as
/// drawn) until it returns false; false when it did.
bool each_parent_item_shown(const doc::Document& doc, doc::SpreadRef ref,
                            const std::function<bool(const doc::Item&)>& visit);
/// True when the item (an ignored one included) can be blended plate by plate; `uses` becomes true
/// when it holds transparency. Nesting deeper than 64 levels cannot.
[[nodiscard]] bool inspect_item(const doc::Document& doc, const doc::Item& item, const RenderOptions& options,
                                std::size_t depth, bool& uses);
/// Plain when the option is off, a plate is shown, the document blends in RGB or the spread does
/// not exist; otherwise by the items of the spread and the parent items shown on its pages.
[[nodiscard]] Pipeline pipeline(const doc::Document& doc, doc::SpreadRef ref, const RenderOptions& options);
[[nodiscard]] inline bool uses_cmyk(const doc::Document& d, doc::SpreadRef r, const RenderOptions& o) {
  return pipeline(d, r, o) == Pipeline::cmyk;
}
[[nodiscard]] inline bool uses_rgb_proof(const doc::Document& d, doc::SpreadRef r, const RenderOptions& o) {
  return pipeline(d, r, o) == Pipeline::rgb_proof;
}

/// The largest effect outset plus stroke extent over the item and everything nested in it.
[[nodiscard]] double transparent_reach(const doc::Item& item);
/// The spread-space area that must go through the CMYK path: the items that blend, grown by their
/// reach plus 2, and every item overlapping that area until it stops growing; none when a parent
/// item shown on the spread blends (the whole pixmap is meant); empty when nothing blends.
[[nodiscard]] std::optional<geom::Rect> transparent_area(const doc::Document& doc, doc::SpreadRef ref,
                                                         const RenderOptions& options);
/// One plate pass (4: 1 − C, 1 − M, 1 − Y in red, green, blue; 3: 1 − K in all three) of the spread
/// at `width` × `height` under `xf`, with the plate cell set for the pass and put back after.
[[nodiscard]] std::optional<PremulImage> draw_cmyk_spread(Renderer& renderer, const DrawCx& cx, doc::SpreadRef ref,
                                                          std::uint32_t width, std::uint32_t height,
                                                          const geom::Affine& xf, std::uint8_t plate);
/// The two passes back into premultiplied sRGB (in `cmy`) through the CMYK → sRGB table.
void recombine(PremulImage& cmy, const PremulImage& k, bool rich_black);
/// The CMYK path of a spread that `uses_cmyk`; false (nothing drawn) for any other spread.
bool cmyk_spread(Renderer& renderer, RasterContext& rc, const DrawCx& cx, doc::SpreadRef ref);
/// Sets the renderer's CMYK hand-off to `cmyk_spread`.
void install_cmyk_path(Handoffs& handoffs);

}  // namespace vt::render
