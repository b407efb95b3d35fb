#pragma once
// An item's transparency effects around and inside its body: outer glow and drop shadow beneath
// it, the three feathers fading its own pixels, inner shadow, inner glow, satin and bevel inside its
// outline. Every effect is made of layers, blur and drop-shadow filters; a blur that reaches far,
// or any blur on a banded or tiled context, is drawn offscreen on one thread at a reduced scale.

#include <cstdint>
#include <functional>
#include <optional>

#include "doc/item.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render {
struct DrawCx;
struct EffectCall;
struct Handoffs;
class Renderer;
}  // namespace vt::render

namespace vt::render::fx {

/// (−distance × cos a, distance × sin a) for `angle` in degrees: spread units, y downward.
[[nodiscard]] geom::Vec2 offset(double angle, double distance);

struct Split {
  double blur = 0, grow = 0, p = 0, s = 0;
};
/// s = max(size, 0), p = percent / 100 within 0..1, blur = s × (1 − p) / 2, grow = s × p.
[[nodiscard]] Split split(double size, double percent);
[[nodiscard]] Filter blur(double deviation);
[[nodiscard]] Filter shadow(const Rgba& colour, double deviation);

/// How far an item's drop shadow and outer glow reach beyond its bounds: for an on drop shadow
/// |distance| + 1.6 × |size| + 1, for an on outer glow 1.6 × |size| + 1, the larger, at least 0.
[[nodiscard]] double outset(const doc::Item& item);

/// A clip outline and its transform to device pixels (spread transform × the outline's own).
struct Clip {
  const geom::BezPath* path = nullptr;
  geom::Affine xf;
};
void push_clip(RasterContext& rc, const std::optional<Clip>& clip);
void pop_clip(RasterContext& rc, const std::optional<Clip>& clip);

/// What filtered drawing runs: it draws into the context and through the `DrawCx` it is given.
using Draw = std::function<void(RasterContext&, const DrawCx&)>;

/// A blur's reach in device pixels: deviation × 3 / pixel + 2.
[[nodiscard]] double reach(double deviation, double pixel);
/// Blurs reaching at most this far are drawn in place on an unbanded context.
inline constexpr double kInPlaceReach = 1024;
/// The widest or tallest offscreen pixmap.
inline constexpr std::uint32_t kMaxOffscreenSide = 65024;

/// Where an offscreen pixmap lies: device pixel `origin`, `width` × `height` pixels each `scale`
/// device pixels wide.
struct Offscreen {
  double scale = 1;
  geom::Point origin;
  std::uint32_t width = 0, height = 0;
};
/// The offscreen pixmap for drawing over `box` (device pixels) on a `width` × `height` context
/// with `reach`: scale max(reach / 1024, 1), raised further until the pixmap holds at most
/// `max_pixels`; none when a side would be empty.
[[nodiscard]] std::optional<Offscreen> offscreen_plan(const geom::Rect& box, double reach, std::uint32_t width,
                                                      std::uint32_t height, std::uint64_t max_pixels = kMaxPixels);

/// Runs `draw` so that its filtered layers may spread beyond `area` (spread coordinates): in
/// place, or offscreen when the reach exceeds 1024 device pixels or the context splits its work.
void with_filters(RasterContext& rc, const DrawCx& cx, const geom::Rect& area, const std::optional<Clip>& clip,
                  const Draw& draw, double deviation);
/// As `with_filters`, inside a layer of `mix` when it is not normal.
void with_blended_filters(RasterContext& rc, const DrawCx& cx, const geom::Rect& area,
                          const std::optional<Clip>& clip, const Draw& draw, double deviation, Mix mix);
/// Draws offscreen by `plan` and paints the pixmap back under `clip`.
void offscreen(RasterContext& rc, const DrawCx& cx, const Offscreen& plan, const std::optional<Clip>& clip,
               const Draw& draw);

/// Colour everywhere except inside the outline moved by (dx, dy), blurred and grown, and kept only
/// inside the real outline. `graphic` set: the call whose drawn body (a graphic frame's) is the shape.
void inner_edge(RasterContext& rc, const DrawCx& cx, const geom::Rect& area, const geom::BezPath& outline,
                const geom::Affine& xf, const Rgba& colour, Mix mix, double dx, double dy, double blur, double grow,
                const EffectCall* graphic);

/// The gradient feather's mask over the whole context, for an item or a group whose layer is open.
void gradient_feather_mask(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::Affine& xf);

/// One stage of an item's effects.
void draw_effects(const EffectCall& call);

}  // namespace vt::render::fx

namespace vt::render {
/// Fills the renderer's effects hand-off with `fx::draw_effects`.
void install_effects(Handoffs& handoffs);
}  // namespace vt::render
