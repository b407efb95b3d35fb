#pragma once
// Placed images in rendering: the graphic inside a graphic frame, the process-wide cache of decoded
// images and their halved copies (mip levels), and painting pixmaps of any side up to 65,535 (in
// tiles past what one image paint takes). Pixmaps are stored premultiplied in Cairo's byte order,
// converted once when decoded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "geom/affine.h"
#include "geom/rect.h"
#include "render/raster.h"

namespace vt::render {

struct DrawCx;
struct Handoffs;
class Renderer;

/// Premultiplied pixels, each side 1 to 65,535.
using Pixmap = PremulImage;
using SharedPixmap = std::shared_ptr<const PremulImage>;
/// A placed file's bytes as the document shares them; their address is their identity.
using Buffer = base::Shared<std::vector<std::uint8_t>>;

/// Paints `image` through `to_device` (image pixel space to device pixels) over `rect` (image
/// pixel space), in tiles of at most `kTileSide` a side when it is larger.
void paint_pixmap(RasterContext& rc, SharedPixmap image, const geom::Affine& to_device, const geom::Rect& rect);

/// Draws the graphic of a frame (already clipped to the frame and the graphic's clip) under `xf`,
/// the item's transform to spread space.
void draw_graphic_unclipped(Renderer& renderer, RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                            const doc::Graphic& graphic, const geom::Affine& xf);

/// width × height × 4.
[[nodiscard]] std::uint64_t size_of(const Pixmap& pixmap);
/// Half the size: ⌊w / 2⌋ when w > 3, else 1 (and so the height), each pixel the mean of four.
[[nodiscard]] Pixmap halve(const Pixmap& pixmap);

namespace image_cache {

/// Entries are trimmed once their pixels pass this many bytes (768 MiB) …
inline constexpr std::uint64_t kHighBytes = 805'306'368;
/// … down to this many (576 MiB), oldest use first.
inline constexpr std::uint64_t kLowBytes = 603'979'776;
/// Files that failed to decode, remembered so as not to be tried again.
inline constexpr std::size_t kMaxBad = 64;
/// Halvings at most.
inline constexpr std::uint8_t kMaxLevel = 8;

struct Key {
  const void* buffer = nullptr;
  std::uint32_t page = 0;
  std::uint8_t level = 0;
  friend auto operator<=>(const Key&, const Key&) = default;
};
struct Entry {
  Buffer data;
  SharedPixmap pixmap;
  std::uint64_t tick = 0;
};
struct Bad {
  Buffer data;
  std::uint64_t tick = 0;
};

/// The decoded images of the process, for one colour-settings generation.
struct Cache {
  std::map<Key, Entry> entries;
  std::map<std::pair<const void*, std::uint32_t>, Bad> bad;
  std::uint64_t bytes = 0;
  std::uint64_t tick = 0;
  std::uint64_t generation = 0;

  /// The pixmap stored under `key`, its use stamped.
  [[nodiscard]] SharedPixmap lookup(const Key& key);
  [[nodiscard]] bool is_bad(const void* buffer, std::uint32_t page) const;
  void store(const Key& key, const Buffer& data, SharedPixmap pixmap);
  void mark_bad(const Buffer& data, std::uint32_t page);
};

/// Runs `f` on the cache under its mutex, first replacing a cache of another colour-settings
/// generation by an empty one (its tick counter goes on).
void with(const std::function<void(Cache&)>& f);
/// The size the cache counts for a pixmap: `size_of`, unless a test sets its own.
void set_size_hook(std::function<std::uint64_t(const Pixmap&)> hook);
/// Empties the cache (for tests).
void clear();

}  // namespace image_cache

/// Level 0 of (buffer, page), decoding it on demand without the lock; failures are remembered.
[[nodiscard]] SharedPixmap decoded(const Buffer& data, std::uint32_t page);
/// The decoded image or the halved copy suited to drawing `width` points at `scale` device pixels
/// a point: halved while the next level still gives 1.2 × scale pixels a point.
[[nodiscard]] SharedPixmap mip(const Buffer& data, std::uint32_t page, double width, double scale);

/// Fills the renderer's graphic hand-off with `draw_graphic_unclipped`.
void install_images(Handoffs& handoffs);

}  // namespace vt::render
