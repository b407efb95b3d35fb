#pragma once
// Pictures the interface keeps on the GPU between frames: a draw list rendered into a texture of
// the store before the frame's own draw data, over the areas it clears first, so that a layer
// which changes in one place is drawn again there alone. The renderer installs the hook; without
// one (headless) nothing is kept and the layers draw straight into the frame.
//
// The texture holds the list's pixels premultiplied (drawn over transparent black with the
// toolkit's blending), rows bottom to top as the GPU stores a rendered picture: drawn back with
// premultiplied blending and the vertical coordinate turned.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/textures.h"

struct ImDrawList;

namespace vt::ui::offscreen {

/// Whole device pixels, from the top-left corner of the texture.
struct PixelRect {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct Job {
  TextureId texture = 0;
  std::uint32_t width = 0, height = 0;
  float pixels_per_point = 1.0f;
  /// Where the texture's top-left corner lies, in the list's points.
  Vec2 origin;
  /// Cleared to transparent before the list is drawn.
  std::vector<PixelRect> clears;
  std::shared_ptr<ImDrawList> list;
};

using RenderHook = void (*)(const Job&);
/// Installed by the renderer; null takes it away (its pending jobs are dropped).
void set_hook(RenderHook hook) noexcept;
[[nodiscard]] bool available() noexcept;
/// Queued for the next `run_pending`; dropped when no hook is installed.
void submit(Job job);
/// Renders the queued jobs in order through the hook: the renderer calls it before a frame's draw.
void run_pending();

}  // namespace vt::ui::offscreen
