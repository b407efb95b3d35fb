// Placed PDF pages that hide some of their layers, turned into pictures for PDF/A-2b, which has no
// optional content to hide them with.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "doc/asset.h"
#include "doc/item.h"
#include "engine/cmd/export/flatten.h"
#include "images/codec.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::export_::flatten {

namespace {

// `asset` points into the document passed in, not into the copy, so adding pictures to the copy
// while the candidates are walked leaves it valid.
struct Candidate {
  doc::ItemId item;
  doc::Graphic graphic;
  const doc::Asset* asset = nullptr;
  std::vector<std::string> hidden;
};

/// The pixels of the page's longer side: the length the whole page would have in points at
/// 300 ppi, within 64–8000.
std::uint32_t target_side(const doc::Graphic& graphic, const doc::Asset& asset) {
  // Without a shown box the divisors stay 1 and the graphic's own size counts as the whole page.
  double w = 1, h = 1;
  if (const auto box = render::shown_box(asset)) {
    w = (*box)[2] - (*box)[0];
    h = (*box)[3] - (*box)[1];
  }
  // Dividing by the box's extent scales the visible part up to the whole page: a graphic 306 wide
  // showing a box 0.5 wide gives 612, and 612 × 300 / 72 = 2550 pixels.
  const double longest = std::fmax(graphic.size[0] / w, graphic.size[1] / h) * 300.0 / 72.0;
  // NaN would pass through the clamp and make the integer cast undefined, so it becomes 0 and ends
  // at the minimum of 64. An infinite value ends at 8000.
  const double clamped = std::clamp(std::isnan(longest) ? 0.0 : longest, double(k_min_layered_side),
                                    double(k_max_layered_side));
  return static_cast<std::uint32_t>(clamped);
}

}  // namespace

std::expected<PassResult, std::string> rasterize_layered(const doc::Document& doc) {
  PassResult result;
  // 1.
  std::vector<Candidate> found;
  for (const doc::Item* item : doc.placed_items()) {
    const doc::Graphic* graphic = item->graphic();
    if (!graphic || !item->has_pdf_layer_override()) continue;
    if (!doc.assets->contains(graphic->asset)) continue;
    const doc::Asset& asset = *doc.assets->at(graphic->asset);
    if (!render::is_pdf(*asset.bytes)) continue;
    found.push_back({item->id, *graphic, &asset, item->extras->pdf_hidden_layers});
  }
  // An empty `doc` in the result tells the caller to go on with the document it has.
  if (found.empty()) return result;
  // 2.
  result.doc = doc;
  doc::Document& copy = *result.doc;
  std::map<doc::ItemId, doc::AssetId> pictures;
  for (const Candidate& c : found) {
    const auto crop = render::shown_box(*c.asset);
    auto png = render::pdf_page_png_options_checked(*c.asset->bytes, c.asset->page, target_side(c.graphic, *c.asset),
                                                    c.hidden, crop);
    // One page that fails ends the whole pass, and the partly filled copy is dropped with it.
    if (!png) return std::unexpected(fmt::format("{}: {}", c.asset->name, png.error().text()));
    // Read before the bytes are moved into the asset below.
    const auto size = images::codec::png_size(*png);
    doc::Asset asset;
    asset.id = doc::AssetId{copy.alloc()};
    asset.name = fmt::format("{}.png", c.asset->name);
    asset.mime = "image/png";
    if (size) asset.pixels = std::array<std::uint32_t, 2>{size->width, size->height};
    asset.bytes = base::Shared<doc::Bytes>(std::move(*png));
    // Keyed by item rather than by source asset, since two items placing the same PDF can hide
    // different layers or differ in size.
    pictures[c.item] = copy.add_asset(std::move(asset));
    ++result.count;
  }
  // 3.
  copy.update_items_where([&pictures](const doc::Item& item) { return pictures.contains(item.id); },
                          [&pictures](doc::Item& item) {
                            // Only the asset reference changes; the graphic's other fields stay as
                            // they were.
                            if (auto* graphic = item.content.graphic_mut())
                              graphic->asset = pictures.at(item.id);
                          });
  // 4.
  return result;
}

}  // namespace vt::engine::cmd::export_::flatten
