#pragma once
// Display colours of page rendering: every colour the renderer paints passes through here. The
// per-thread cells carry the render-wide state (plate, rich black, hidden PDF layers) to code that
// sees no options; they are set and read on the recording thread only, never by band workers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/blend.h"
#include "color/color.h"
#include "doc/document.h"
#include "geom/affine.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render {

struct DrawCx;

namespace cells {
/// The separation plate shown (0 cyan … 3 black, 4 the CMY composite); none for plain colour.
std::optional<std::uint8_t>& plate();
bool& rich_black();
/// The hidden layers of the placed PDF being drawn.
std::optional<std::vector<std::string>>& hidden_layers();

/// Sets the hidden-layers cell for a scope and puts the previous value back.
class HiddenLayersScope {
 public:
  explicit HiddenLayersScope(std::optional<std::vector<std::string>> value);
  ~HiddenLayersScope();
  HiddenLayersScope(const HiddenLayersScope&) = delete;
  HiddenLayersScope& operator=(const HiddenLayersScope&) = delete;

 private:
  std::optional<std::vector<std::string>> previous_;
};
}  // namespace cells

/// A byte of `alpha` (clamped to 0..1, NaN as 0), halves away from zero.
[[nodiscard]] std::uint8_t alpha8(float alpha);
/// The display colour (straight sRGB) of a document colour at `alpha`.
[[nodiscard]] Rgba color_of(const color::Color& c, float alpha);
/// A fixed screen colour: red in the lowest byte (0x00BBGGRR).
[[nodiscard]] Rgba screen_color(std::uint32_t rgb, std::uint8_t alpha);
/// Whether an ink overprints under overprint preview.
[[nodiscard]] bool overprints(const DrawCx& cx, std::string_view swatch, bool flag, float tint);
/// The raster mix of a document blend mode (composited source-over).
[[nodiscard]] Mix blend_mode(color::BlendMode mode);
/// Sets the paint of a fill over `rect` (item space), with `to_device` mapping item space to
/// device pixels; false when there is no paint.
bool set_fill_paint(RasterContext& rc, const doc::Document& doc, const doc::Fill& fill, const geom::Rect& rect,
                    const geom::Affine& to_device);
/// Strictly overlapping: rectangles that only touch do not.
[[nodiscard]] bool rect_overlaps(const geom::Rect& a, const geom::Rect& b);
/// Any item of the spread or of any parent spread, nested ones included, blends other than normal.
[[nodiscard]] bool spread_blends(const doc::Document& doc, const doc::Spread& spread);

}  // namespace vt::render
