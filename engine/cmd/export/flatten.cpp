#include "engine/cmd/export/flatten.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "compose/cache.h"
#include "doc/item.h"
#include "doc/page.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "geom/shapes.h"
#include "render/raster_png.h"
#include "render/renderer.h"

namespace vt::engine::cmd::export_::flatten {

namespace {

/// The pictures of the PDF passes are read back once, by the PDF writer: written quickly.
constexpr images::codec::PngEffort k_pass_png = images::codec::PngEffort::fast;

geom::Rect grown(const geom::Rect& r, double by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

/// The item's bounds with its effects, its stroke and `margin` points around them.
geom::Rect region_of(const doc::Item& item, double margin) {
  return grown(item.bounds(), render::effect_outset(item) + item.stroke->extent() + margin);
}

/// The pixels of `region` of spread `spread` at `scale` pixels a point.
std::optional<render::Rendered> render_region(render::Renderer& renderer, const doc::Document& doc,
                                              compose::cache::Cache& cache, std::size_t spread,
                                              const geom::Rect& region, double scale, PixelSize size,
                                              const render::RenderOptions& options) {
  const render::Placed placed{doc::SpreadRef::doc_spread(spread),
                              geom::Affine{scale, 0, 0, scale, -scale * region.x0, -scale * region.y0}};
  auto out = renderer.render(doc, cache, std::span(&placed, 1), size.width, size.height, geom::Affine::identity(),
                             options);
  if (!out || out->width != size.width || out->height != size.height) return std::nullopt;
  return std::move(*out);
}

/// What output rendering draws: no non-printing items, no non-printing layers.
render::RenderOptions output_options(bool paper) {
  render::RenderOptions options;
  options.preview = true;
  options.paper = paper;
  return options;
}

/// The input document with spread `spread` holding only `items`, every page of it without parent
/// items when `no_parents`.
doc::Document with_items(const doc::Document& doc, std::size_t spread, doc::ItemList items, bool no_parents) {
  doc::Document out = doc;
  doc::Spread& s = out.spread_mut(spread);
  s.items = std::move(items);
  if (no_parents) {
    for (doc::Page& page : s.pages) page.show_parent_items = false;
  }
  return out;
}

/// Adds the PNG as an asset of `copy` and makes the item that shows it over `region`.
doc::Item raster_item(doc::Document& copy, const geom::Rect& region, PixelSize size, std::vector<std::uint8_t> png,
                      const std::function<std::string(doc::AssetId)>& name, doc::LayerId layer) {
  doc::Asset asset;
  asset.id = doc::AssetId{copy.alloc()};
  asset.name = name(asset.id);
  asset.mime = "image/png";
  asset.pixels = std::array<std::uint32_t, 2>{size.width, size.height};
  asset.bytes = base::Shared<doc::Bytes>(std::move(png));
  const doc::AssetId id = copy.add_asset(std::move(asset));

  doc::Item item = doc::Item::make(doc::ItemId{copy.alloc()}, layer, doc::Shape::rectangle,
                                   geom::shapes::rectangle(region));
  doc::Graphic graphic;
  graphic.asset = id;
  graphic.size = {double(size.width), double(size.height)};
  // Pixel (0, 0) at the region's top-left corner.
  graphic.xf = geom::Affine{region.width() / size.width, 0, 0, region.height() / size.height, region.x0, region.y0};
  graphic.auto_fit = doc::Fitting::none;
  graphic.fit_align = doc::center_ref;
  item.content.kind = std::move(graphic);
  return item;
}

/// The position of the top-level item `id` in spread `spread` of `doc`.
std::optional<std::size_t> top_index(const doc::Document& doc, std::size_t spread, doc::ItemId id) {
  const auto loc = doc.find(id);
  if (!loc || loc->spread != doc::SpreadRef::doc_spread(spread) || loc->path.size() != 1) return std::nullopt;
  return loc->top();
}

/// Puts `raster` in the place of top-level item `id` of the copy, with `below` under it when
/// given; false when the item is not there.
bool replace(doc::Document& copy, std::size_t spread, doc::ItemId id, doc::Item raster,
             std::optional<doc::Item> below) {
  const auto at = top_index(copy, spread, id);
  if (!at) return false;
  if (!copy.remove_item(id)) return false;
  const doc::SpreadRef ref = doc::SpreadRef::doc_spread(spread);
  if (!copy.insert_item(ref, std::move(raster), *at)) return false;
  if (below && !copy.insert_item(ref, std::move(*below), *at)) return false;
  return true;
}

/// The items of a parent spread (or one it is based on) that the spread's pages show and that
/// involve transparency.
std::vector<doc::ItemId> live_transparent_parents(const doc::Document& doc, const doc::Spread& spread) {
  std::vector<doc::ItemId> out;
  for (const doc::Page& page : spread.pages) {
    if (!page.show_parent_items || !page.parent) continue;
    const auto parent = doc::parent_index(doc, *page.parent);
    if (!parent) continue;
    for (std::size_t p : doc::parent_chain(doc, *parent)) {
      if (p >= doc.parents->size()) continue;
      for (const auto& item : (*doc.parents)[p]->items) {
        if (item->involves_transparency() && std::ranges::find(out, item->id) == out.end()) out.push_back(item->id);
      }
    }
  }
  return out;
}

/// Page mode: every page of the spread as one raster of the whole page. Text frames whose story
/// goes on elsewhere stay as non-printing frames, so the story's other frames keep their text. A
/// spread with a page that cannot be rasterised is left whole, or that page would lose its items.
void flatten_pages(const doc::Document& doc, doc::Document& copy, compose::cache::Cache& cache,
                   render::Renderer& renderer, std::size_t spread, const std::vector<doc::ItemId>& parents,
                   double scale, PassResult& result) {
  const doc::Spread& input = *(*doc.spreads)[spread];
  const std::size_t first = doc.first_page_of_spread(spread);
  struct PagePicture {
    geom::Rect page;
    PixelSize size;
    std::vector<std::uint8_t> png;
  };
  std::vector<PagePicture> pictures;
  for (std::size_t p = 0; p < input.pages.size(); ++p) {
    const geom::Rect page = input.pages[p].bounds();
    if (!pixel_size(page, scale, k_flatten_budget)) {
      result.too_large.insert(parents.begin(), parents.end());
      return;
    }
    auto raster = renderer.render_page(doc, cache, first + p, false, output_options(true), scale);
    if (!raster) return;
    std::vector<std::uint8_t> png = render::to_png(*raster, k_pass_png);
    if (png.empty()) return;
    pictures.push_back({page, {raster->width, raster->height}, std::move(png)});
  }
  doc::Spread& out = copy.spread_mut(spread);
  doc::ItemList kept;
  for (const auto& item : input.items) {
    if (threaded(doc, *item)) {
      doc::Item frame = *item;
      frame.nonprinting = true;
      kept.push_back(base::Shared<doc::Item>(std::move(frame)));
    }
  }
  out.items = std::move(kept);
  for (doc::Page& page : out.pages) page.show_parent_items = false;
  const doc::LayerId layer = copy.default_layer();
  for (PagePicture& picture : pictures) {
    doc::Item item = raster_item(
        copy, picture.page, picture.size, std::move(picture.png),
        [](doc::AssetId id) { return fmt::format("flattened-{}.png", id.value); }, layer);
    if (copy.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item))) ++result.count;
  }
}

/// Item mode: each transparent top-level item over its whole backdrop, bottom to top.
void flatten_items(const doc::Document& doc, doc::Document& copy, compose::cache::Cache& cache,
                   render::Renderer& renderer, std::size_t spread, double scale, PassResult& result) {
  const doc::Spread& input = *(*doc.spreads)[spread];
  doc::ItemList below;
  for (const auto& shared : input.items) {
    below.push_back(shared);
    const doc::Item& item = *shared;
    if (item.hidden || !item.involves_transparency()) continue;
    const geom::Rect region = region_of(item, 1);
    const auto size = pixel_size(region, scale, k_flatten_budget);
    if (!size) {
      result.too_large.insert(item.id);
      continue;
    }
    // The item over everything below it, as the input document has it.
    const doc::Document backdrop = with_items(doc, spread, below, false);
    auto raster = render_region(renderer, backdrop, cache, spread, region, scale, *size, output_options(true));
    if (!raster) continue;
    std::vector<std::uint8_t> png = render::to_png(*raster, k_pass_png);
    if (png.empty()) continue;
    doc::Item picture = raster_item(
        copy, region, *size, std::move(png), [](doc::AssetId id) { return fmt::format("flattened-{}.png", id.value); },
        item.layer);
    const auto at = top_index(copy, spread, item.id);
    if (!at) continue;
    if (threaded(doc, item)) {
      // The frame stays, so its story keeps flowing through it; the picture covers it.
      if (copy.insert_item(doc::SpreadRef::doc_spread(spread), std::move(picture), *at + 1)) ++result.count;
      continue;
    }
    // Text wrapped around the item keeps its lines only while something still pushes it away.
    std::optional<doc::Item> stand_in;
    if (has_wrap(item, 0)) stand_in = wrap_stand_in(item, 0);
    if (replace(copy, spread, item.id, std::move(picture), std::move(stand_in))) ++result.count;
  }
}

}  // namespace

std::optional<PixelSize> pixel_size(const geom::Rect& region, double scale, std::uint64_t budget) {
  const double w = std::ceil(scale * region.width()), h = std::ceil(scale * region.height());
  if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  constexpr double widest = render::kMaxSide;
  if (w > widest || h > widest) return std::nullopt;
  const PixelSize size{static_cast<std::uint32_t>(std::max(w, 1.0)), static_cast<std::uint32_t>(std::max(h, 1.0))};
  if (std::uint64_t{size.width} * size.height > budget) return std::nullopt;
  return size;
}

// [SECTION] Item tests

bool raster_effects(const doc::Item& item) {
  const doc::Effects& e = item.effects;
  return e.drop_shadow.on || e.feather > 0 || e.inner_shadow.on || e.outer_glow.on || e.inner_glow.on ||
         e.bevel.on || e.satin.on || e.directional_feather.on;
}

bool shadow_only(const doc::Item& item) {
  const doc::Effects& e = item.effects;
  return e.drop_shadow.on && !(e.feather > 0) && !e.inner_shadow.on && !e.outer_glow.on && !e.inner_glow.on &&
         !e.bevel.on && !e.satin.on && !e.directional_feather.on && !e.gradient_feather.on &&
         item.children().empty() && !item.has_nested_items();
}

bool transparent(const doc::Item& item) { return item.involves_transparency(); }

bool threaded(const doc::Document& doc, const doc::Item& item) {
  const doc::TextFrame* frame = item.text_frame();
  if (!frame) return false;
  const doc::Story* story = doc.story(frame->story);
  return story && story->frames.size() > 1;
}

bool has_wrap(const doc::Item& item, int depth) {
  if (depth > k_max_depth) return false;
  if (item.wrap->mode != doc::WrapMode::none) return true;
  if (const doc::Graphic* graphic = item.graphic()) return graphic->wrap.mode != doc::WrapMode::none;
  if (item.is_group() || item.has_nested_items()) {
    for (const auto& member : item.children()) {
      if (has_wrap(*member, depth + 1)) return true;
    }
  }
  return false;
}

doc::Item wrap_stand_in(const doc::Item& item, int depth) {
  doc::Item out = item;
  out.nonprinting = true;
  if (out.extras->form_field || out.extras->button || out.extras->media) {
    doc::ItemExtras& extras = out.extras.make_mut();
    extras.form_field.reset();
    extras.button.reset();
    extras.media.reset();
  }
  if (out.is_text_frame()) {
    out.content.kind = doc::Content::Unassigned{};
  } else if (doc::ItemList* members = out.children_mut()) {
    doc::ItemList copies;
    if (depth < k_max_depth) {
      for (const auto& member : item.children()) copies.push_back(base::Shared<doc::Item>(wrap_stand_in(*member, depth + 1)));
    }
    *members = std::move(copies);
  }
  return out;
}

std::uint8_t shadow_coverage(std::uint8_t with, std::uint8_t without) {
  if (without == 255) return 0;
  const unsigned d = 255u - without;
  const unsigned rise = with > without ? unsigned(with - without) : 0u;
  return static_cast<std::uint8_t>(std::min(255u, (rise * 255u + d / 2) / d));
}

// [SECTION] Passes

vt::pdf::ShadowMasks shadow_masks(const doc::Document& doc, compose::cache::Cache& cache, double ppi) {
  vt::pdf::ShadowMasks out;
  // 1.
  std::vector<std::pair<std::size_t, doc::ItemId>> found;
  for (std::size_t s = 0; s < doc.spreads->size(); ++s) {
    for (const auto& item : (*doc.spreads)[s]->items) {
      if (!item->hidden && shadow_only(*item)) found.emplace_back(s, item->id);
    }
  }
  if (found.empty()) return out;
  // 2.
  const double scale = std::clamp(std::isnan(ppi) ? k_min_mask_ppi : ppi, k_min_mask_ppi, k_max_mask_ppi) / 72.0;
  render::Renderer renderer;
  for (const auto& [spread, id] : found) {
    const doc::Item* item = doc.item(id);
    if (!item) continue;
    // 3.
    const geom::Rect region = region_of(*item, 2);
    const auto size = pixel_size(region, scale, k_item_budget);
    if (!size) continue;
    // 4.
    std::vector<std::uint8_t> coverage[2];
    for (int shadow = 0; shadow < 2; ++shadow) {
      doc::Item alone = *item;
      alone.opacity = 1;
      alone.blend = color::BlendMode::normal;
      alone.effects.make_mut().drop_shadow.on = shadow == 0;
      const doc::Document one = with_items(doc, spread, doc::ItemList{base::Shared<doc::Item>(std::move(alone))}, true);
      const auto raster = render_region(renderer, one, cache, spread, region, scale, *size, output_options(false));
      if (!raster) break;
      coverage[shadow].reserve(raster->pixels.size() / 4);
      for (std::size_t i = 3; i < raster->pixels.size(); i += 4) coverage[shadow].push_back(raster->pixels[i]);
    }
    // 5.
    const std::size_t n = std::size_t{size->width} * size->height;
    if (coverage[0].size() != n || coverage[1].size() != n) continue;
    std::vector<std::uint8_t> mask(n);
    for (std::size_t i = 0; i < n; ++i) mask[i] = shadow_coverage(coverage[0][i], coverage[1][i]);
    out[id] = vt::pdf::ShadowMask{std::make_shared<const std::vector<std::uint8_t>>(std::move(mask)), region.x0,
                                    region.y0, region.x1, region.y1, size->width, size->height};
  }
  return out;
}

PassResult flatten(const doc::Document& doc, compose::cache::Cache& cache, double ppi) {
  // 1.
  PassResult result;
  result.doc = doc;
  render::Renderer renderer;
  const double scale = ppi / 72.0;
  for (std::size_t s = 0; s < doc.spreads->size(); ++s) {
    // 2. and 3.
    if (const auto parents = live_transparent_parents(doc, *(*doc.spreads)[s]); !parents.empty()) {
      flatten_pages(doc, *result.doc, cache, renderer, s, parents, scale, result);
      continue;
    }
    // 4.
    flatten_items(doc, *result.doc, cache, renderer, s, scale, result);
  }
  // 5.
  return result;
}

namespace {

PassResult rasterize_at(const doc::Document& doc, compose::cache::Cache& cache, bool keep_wrap,
                        const Selection& select, double ppi, images::codec::PngEffort effort) {
  PassResult result;
  // 1.
  std::vector<std::pair<std::size_t, doc::ItemId>> found;
  for (std::size_t s = 0; s < doc.spreads->size(); ++s) {
    for (const auto& item : (*doc.spreads)[s]->items) {
      if (!item->hidden && select(doc, *item)) found.emplace_back(s, item->id);
    }
  }
  if (found.empty()) return result;
  // 2.
  result.doc = doc;
  doc::Document& copy = *result.doc;
  render::Renderer renderer;
  const double scale = ppi / 72.0;
  // 3.
  for (const auto& [spread, id] : found) {
    const doc::Item* item = doc.item(id);
    if (!item) continue;
    const geom::Rect region = region_of(*item, 2);
    const auto size = pixel_size(region, scale, k_item_budget);
    if (!size) {
      result.too_large.insert(id);
      continue;
    }
    const doc::Document one = with_items(doc, spread, doc::ItemList{base::Shared<doc::Item>(*item)}, true);
    auto raster = render_region(renderer, one, cache, spread, region, scale, *size, output_options(false));
    if (!raster) continue;
    std::vector<std::uint8_t> png = render::to_png(*raster, effort);
    if (png.empty()) continue;
    doc::Item picture = raster_item(
        copy, region, *size, std::move(png), [id = id](doc::AssetId) { return fmt::format("effects-{}.png", id.value); },
        item->layer);
    picture.extras.make_mut().alt_text = item->extras->alt_text;
    picture.extras.make_mut().export_options = item->extras->export_options;
    std::optional<doc::Item> stand_in;
    if (keep_wrap && has_wrap(*item, 0)) stand_in = wrap_stand_in(*item, 0);
    if (replace(copy, spread, id, std::move(picture), std::move(stand_in))) ++result.count;
  }
  // 4.
  return result;
}

}  // namespace

PassResult rasterize_where(const doc::Document& doc, compose::cache::Cache& cache, bool keep_wrap,
                           const Selection& select, double ppi) {
  // Other formats keep the pictures as files of their own: written small.
  return rasterize_at(doc, cache, keep_wrap, select, ppi, images::codec::PngEffort::small);
}

PassResult rasterize_effects(const doc::Document& doc, compose::cache::Cache& cache, const vt::pdf::ShadowMasks& masks) {
  return rasterize_at(
      doc, cache, true,
      [&masks](const doc::Document& d, const doc::Item& item) {
        return !item.hidden && raster_effects(item) && !threaded(d, item) && !masks.contains(item.id);
      },
      300, k_pass_png);
}

}  // namespace vt::engine::cmd::export_::flatten
