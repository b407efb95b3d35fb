/*
 * Finds the colour of the uppermost placed image pixel under a point and applies it to the
 * selection. The search tries a spread's items from the top down, descends into groups while
 * combining their transforms, and maps the point into each graphic until one yields a pixel that
 * isn't fully transparent. Decoded pixels are kept in the active document state, one image at a
 * time, so repeated samples of one image needn't decode it again. When no pixel is found, the
 * command falls back to matching the attributes of the "matchFrom" object, or fails without one.
 */
#include "engine/cmd/style/color.h"

#include <algorithm>
#include <utility>

#include "base/json.h"
#include "base/numeric.h"
#include "color/settings.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/object/paint.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/hit.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_sample = "color.sample";

/// `p` in the coordinates `xf` maps from; none when `xf` can't be undone.
std::optional<geom::Point> local(const geom::Affine& xf, geom::Point p) {
  // An item scaled to zero width, for example, has no inverse, and it then counts as not hit.
  if (!xf.is_invertible()) return std::nullopt;
  return xf.inverse().apply(p);
}

// None means a miss, not an error: the caller goes on to the items beneath. The cheap geometry
// tests come first, so an image is decoded only when the point really lies on it.
std::optional<Sample> sample_graphic(const doc::Document& d, const doc::Item& item, const doc::Graphic& g,
                                     const geom::Affine& full, geom::Point at, const DecodeAsset& decode) {
  // 1-3.
  const std::optional<geom::Point> p = local(full, at);
  if (!p || !geom::hit::fill_contains(item.path.to_bezpath(), geom::FillRule::non_zero, *p)) return std::nullopt;
  // The clip is tested with the point in the item's coordinates, like the frame path, not in those
  // of the graphic.
  if (const std::optional<doc::ClipRegion> clip = g.clip_region())
    if (!geom::hit::fill_contains(clip->path, clip->even_odd ? geom::FillRule::even_odd : geom::FillRule::non_zero,
                                  *p))
      return std::nullopt;
  // 4-5. The range test comes before any pixel index: it is what rejects a point that is not finite.
  const double w = g.size[0], h = g.size[1];
  // Written as a negation so that a NaN size is refused too; it also keeps the divisions below
  // from dividing by zero.
  if (!(w > 0 && h > 0)) return std::nullopt;
  const std::optional<geom::Point> gp = local(g.xf, *p);
  if (!gp || !(gp->x >= 0 && gp->x < w && gp->y >= 0 && gp->y < h)) return std::nullopt;
  // 6-7.
  const auto asset = d.assets->find(g.asset);
  if (asset == d.assets->end() || !asset->second->is_raster()) return std::nullopt;
  const std::shared_ptr<const SampledImage> image = decode(*asset->second);
  // With no columns or rows, `cols - 1` and `rows - 1` below would wrap round to a huge index.
  if (!image || image->width == 0 || image->height == 0) return std::nullopt;
  // 8-9.
  const std::uint64_t cols = image->width, rows = image->height;
  // Scales from graphic units to pixels: at x 50 in a graphic 200 wide, an image of 400 columns
  // gives column 100. The `min` catches a product that rounds up to the column count at the right
  // edge.
  const std::uint64_t col = std::min(cols - 1, base::sat_cast<std::uint64_t>(gp->x / w * static_cast<double>(cols)));
  const std::uint64_t row = std::min(rows - 1, base::sat_cast<std::uint64_t>(gp->y / h * static_cast<double>(rows)));
  // Rows follow each other with four bytes a pixel: row 2, column 3 of an image 10 wide starts at
  // byte (2 * 10 + 3) * 4 = 92.
  const std::uint8_t* px = image->rgba.data() + (row * cols + col) * 4;
  // Only full transparency is a miss. A partly transparent pixel gives its stored colour, with the
  // alpha left out.
  if (px[3] == 0) return std::nullopt;
  return Sample{item.id, color::Color::rgb8(px[0], px[1], px[2])};
}

/// The asset's pixels, from the state's last decode when it was of these very bytes.
std::shared_ptr<const SampledImage> decoded(Session& session, const doc::Asset& asset) {
  DocState* state = session.active();
  if (!state) return nullptr;
  // Read before decoding: settings changed meanwhile make the next sample decode again.
  const std::uint64_t generation = color::generation();
  // The bytes are compared by identity, not content, so a picture replaced under the same asset id
  // is decoded again.
  if (const auto& last = state->sampled_image; last && last->asset == asset.id &&
                                               last->bytes.same_object(asset.bytes) &&
                                               last->colour_generation == generation)
    return last;
  // Keep one image at a time: the old pixels go before the new ones are made.
  state->sampled_image.reset();
  // Unbounded, the seam gives the pixels whole and straight: they are kept as they come.
  std::optional<Pixmap> px = session.seams().decode_pixmap(*asset.bytes, 0, 0);
  // The sampler reads the channels as red, green, blue and alpha and indexes without a bounds
  // test, so another channel order or a buffer of the wrong length is refused here. After a
  // refusal no image is kept.
  if (!px || px->bgra || px->width == 0 || px->height == 0 ||
      px->pixels.size() != std::size_t{px->width} * px->height * 4)
    return nullptr;
  auto image = std::make_shared<SampledImage>();
  image->asset = asset.id;
  image->bytes = asset.bytes;
  image->colour_generation = generation;
  image->width = px->width;
  image->height = px->height;
  image->rgba = std::move(px->pixels);
  state->sampled_image = image;
  return image;
}

}  // namespace

// Hiding a group hides all it holds, and the depth limit bounds the recursion.
std::optional<Sample> sample_item(const doc::Document& document, const doc::Item& item, const geom::Affine& parent,
                                  std::size_t depth, geom::Point at, const DecodeAsset& decode) {
  // 1-2.
  if (depth > k_max_sample_depth || item.hidden) return std::nullopt;
  // The point is later taken back through this whole product, so the item's own transform applies
  // first and those of its parents after it.
  const geom::Affine full = parent * item.xf;
  // 3-4.
  if (const doc::Graphic* g = item.graphic()) return sample_graphic(document, item, *g, full, at, decode);
  // Neither a graphic nor a group: the item is passed over and doesn't block an image beneath it.
  if (!item.is_group()) return std::nullopt;
  // 5.
  const auto shown = item.shown_children();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (auto found = sample_item(document, *it->second, full, depth + 1, at, decode)) return found;
  return std::nullopt;
}

CmdResult sample_color(Session& session, const json::Value& params) {
  // 1.
  const std::optional<geom::Point> at = point_param(params, "at");
  if (!at) return std::unexpected(bad(k_sample, "missing at"));
  auto ref = spread_param(params, k_sample);
  if (!ref) return std::unexpected(std::move(ref.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const base::Shared<doc::Document> document = (*state)->doc;
  const doc::Document& d = *document;
  std::optional<Sample> found;
  // An unknown spread finds nothing and ends in step 4.
  if (const doc::Spread* spread = d.spread(*ref)) {
    std::vector<const doc::Item*> order;
    for (const auto& item : spread->items) order.push_back(&*item);
    // A stable sort keeps the spread's order within a layer. With A and C on rank 1 and B on rank
    // 0, A, B, C becomes B, A, C and is tried as C, A, B.
    std::ranges::stable_sort(order, {}, [&](const doc::Item* i) { return d.layer_rank(i->layer); });
    const DecodeAsset decode = [&](const doc::Asset& asset) { return decoded(session, asset); };
    for (auto it = order.rbegin(); it != order.rend() && !found; ++it) {
      const auto layer = std::ranges::find(d.layers, (*it)->layer, &doc::Layer::id);
      // An item whose layer isn't in the list is still sampled.
      if (layer != d.layers.end() && !layer->visible) continue;
      found = sample_item(d, **it, geom::Affine::identity(), 0, *at, decode);
    }
  }
  // 3. The colour is applied inside this command: no availability test and no undo step of its own.
  if (found) {
    const std::string hex = found->color.to_hex();
    // The other arguments pass through, so `apply_color` sees the caller's own target, ids and
    // text.
    CmdResult done = apply_color(session, with_param(params, "color", hex));
    if (!done) return done;
    (*done)["color"] = hex;
    (*done)["from"] = found->item.value;
    return done;
  }
  // 4.
  if (params.is_object() && params.contains("matchFrom"))
    return object::match_attributes(session, with_param(params, "from", params["matchFrom"]));
  return std::unexpected(bad(k_sample, "no placed image under the point"));
}

}  // namespace vt::engine::cmd::style
