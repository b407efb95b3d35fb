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
#include "pdf/export/surface.h"
#include "prepress/inks.h"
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

using Found = std::vector<std::pair<std::size_t, doc::ItemId>>;

/// The top-level items that are not hidden and that `select` takes, spread by spread, bottom to top.
Found selected(const doc::Document& doc, const Selection& select) {
  Found found;
  for (std::size_t s = 0; s < doc.spreads->size(); ++s) {
    for (const auto& item : (*doc.spreads)[s]->items) {
      if (!item->hidden && select(doc, *item)) found.emplace_back(s, item->id);
    }
  }
  return found;
}

/// Calls `f(spread, item, region, size)` for each found item still in `doc`, its region 2 points
/// around its effects and stroke at `ppi`; an item over the budget goes into `too_large` instead.
template <class F>
void each_region(const doc::Document& doc, const Found& found, double ppi, std::set<doc::ItemId>& too_large,
                 F&& f) {
  const double scale = ppi / 72.0;
  for (const auto& [spread, id] : found) {
    const doc::Item* item = doc.item(id);
    if (!item) continue;
    const geom::Rect region = region_of(*item, 2);
    const auto size = pixel_size(region, scale, k_item_budget);
    if (!size) {
      too_large.insert(id);
      continue;
    }
    f(spread, *item, region, *size);
  }
}

PassResult rasterize_at(const doc::Document& doc, compose::cache::Cache& cache, bool keep_wrap,
                        const Selection& select, double ppi, images::codec::PngEffort effort) {
  PassResult result;
  // 1.
  const Found found = selected(doc, select);
  if (found.empty()) return result;
  // 2.
  result.doc = doc;
  doc::Document& copy = *result.doc;
  render::Renderer renderer;
  const double scale = ppi / 72.0;
  // 3.
  each_region(
      doc, found, ppi, result.too_large,
      [&](std::size_t spread, const doc::Item& item, const geom::Rect& region, PixelSize size) {
        const doc::Document one = with_items(doc, spread, doc::ItemList{base::Shared<doc::Item>(item)}, true);
        auto raster = render_region(renderer, one, cache, spread, region, scale, size, output_options(false));
        if (!raster) return;
        std::vector<std::uint8_t> png = render::to_png(*raster, effort);
        if (png.empty()) return;
        doc::Item picture = raster_item(
            copy, region, size, std::move(png),
            [id = item.id](doc::AssetId) { return fmt::format("effects-{}.png", id.value); }, item.layer);
        picture.extras.make_mut().alt_text = item.extras->alt_text;
        picture.extras.make_mut().export_options = item.extras->export_options;
        std::optional<doc::Item> stand_in;
        if (keep_wrap && has_wrap(item, 0)) stand_in = wrap_stand_in(item, 0);
        if (replace(copy, spread, item.id, std::move(picture), std::move(stand_in))) ++result.count;
      });
  // 4.
  return result;
}

}  // namespace

PassResult rasterize_where(const doc::Document& doc, compose::cache::Cache& cache, bool keep_wrap,
                           const Selection& select, double ppi) {
  // Other formats keep the pictures as files of their own: written small.
  return rasterize_at(doc, cache, keep_wrap, select, ppi, images::codec::PngEffort::small);
}

namespace {

/// Items whose effects the writer cannot draw and that nothing was prepared for.
bool effects_selected(const doc::Document& doc, const doc::Item& item, const vt::pdf::ShadowMasks& masks,
                      const vt::pdf::InkRasters& inked) {
  return !item.hidden && raster_effects(item) && !threaded(doc, item) && !masks.contains(item.id) &&
         !inked.contains(item.id);
}

/// The spot swatch whose ink `swatch` prints as, through the document's ink aliases; none for
/// everything that prints in process inks (process colours, spots printed as process, spots
/// named after PDF's colorants of every plate or of none).
const color::Swatch* spot_of(const doc::Document& doc, const prepress::InkSet& set,
                             const color::Swatch& swatch) {
  const auto* c = std::get_if<color::SwatchColor>(&swatch.value);
  if (!c || c->color_type != color::ColorType::spot) return nullptr;
  const auto out = prepress::inks::spot_output(doc, set, swatch.name);
  const color::Swatch* used = &swatch;
  if (const color::Swatch* other = doc.swatch(out.name); other && prepress::inks::is_spot(*other))
    used = other;
  if (out.to_process || vt::pdf::surface::reserved_colorant(used->name) ||
      !std::holds_alternative<color::SwatchColor>(used->value))
    return nullptr;
  return used;
}

/// A copy of the document whose colour swatches (and gradient stops taken from swatches) are
/// `recolour` of the spot swatch of `doc` they print as (none for process colours) and their colour.
doc::Document recoloured(
    const doc::Document& doc, const prepress::InkSet& set,
    const std::function<color::Color(const color::Swatch*, const color::Color&)>& recolour) {
  std::vector<color::Swatch> swatches(doc.swatches->begin(), doc.swatches->end());
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    color::Swatch& s = swatches[i];
    if (auto* c = std::get_if<color::SwatchColor>(&s.value)) {
      // The ink is the input document's swatch, so that callers may compare it by address.
      c->color = recolour(spot_of(doc, set, (*doc.swatches)[i]), c->color);
      c->color_type = color::ColorType::process;
    } else if (auto* g = std::get_if<color::SwatchGradient>(&s.value)) {
      for (color::GradientStop& stop : g->gradient.stops) {
        const color::Swatch* from = stop.swatch ? doc.swatch(*stop.swatch) : nullptr;
        stop.color = recolour(from ? spot_of(doc, set, *from) : nullptr, stop.color);
      }
    }
  }
  doc::Document out = doc;
  out.swatches_mut() = std::move(swatches);
  return out;
}

/// An ink's CMYK equivalent at full tint, 0…255.
std::array<std::uint8_t, 4> cmyk_bytes(const std::array<float, 4>& v) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(
        std::lround(std::clamp(std::isfinite(v[i]) ? v[i] : 0.0f, 0.0f, 1.0f) * 255));
  return out;
}

}  // namespace

PassResult rasterize_effects(const doc::Document& doc, compose::cache::Cache& cache,
                             const vt::pdf::ShadowMasks& masks, const vt::pdf::InkRasters& inked) {
  return rasterize_at(
      doc, cache, true,
      [&](const doc::Document& d, const doc::Item& item) { return effects_selected(d, item, masks, inked); },
      k_effects_ppi, k_pass_png);
}

InkPass ink_rasters(const doc::Document& doc, compose::cache::Cache& cache, const vt::pdf::ShadowMasks& masks,
                    double ppi) {
  InkPass result;
  const vt::pdf::InkRasters none;
  const Found found = selected(doc, [&](const doc::Document& d, const doc::Item& item) {
    return effects_selected(d, item, masks, none);
  });
  if (found.empty()) return result;
  const prepress::InkSet set = prepress::inks::ink_set(doc);

  // One render per ink: the process plates of a document in which the spot inks are no ink, and
  // for each spot ink the black plate of one in which that ink is black and everything else no
  // ink. Spot inks past what one DeviceN space holds print as process.
  std::vector<const color::Swatch*> spots;
  for (const color::Swatch& s : *doc.swatches) {
    const color::Swatch* spot = spot_of(doc, set, s);
    if (!spot || std::ranges::find(spots, spot) != spots.end()) continue;
    if (4 + spots.size() >= vt::pdf::surface::kMaxColorants) break;
    spots.push_back(spot);
  }
  auto own_plate = [&](const color::Swatch* spot) {
    return spot && std::ranges::find(spots, spot) != spots.end();
  };
  struct Plate {
    vt::pdf::InkRaster::Ink ink;
    std::shared_ptr<const doc::Document> doc;
    std::uint8_t plate = 3;
    bool spot = false;
  };
  std::vector<Plate> plates;
  const auto process = std::make_shared<const doc::Document>(
      recoloured(doc, set, [&](const color::Swatch* spot, const color::Color& c) {
        return own_plate(spot) ? color::Color::cmyk(0, 0, 0, 0) : c;
      }));
  static constexpr std::string_view k_process[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (std::uint8_t k = 0; k < 4; ++k) {
    std::array<std::uint8_t, 4> unit{};
    unit[k] = 255;
    plates.push_back({{std::string(k_process[k]), unit}, process, k});
  }
  for (const color::Swatch* spot : spots) {
    const color::Color& alternate = std::get<color::SwatchColor>(spot->value).color;
    const auto* cmyk = std::get_if<color::Color::Cmyk>(&alternate.value);
    const std::array<float, 4> equivalent =
        cmyk ? std::array{cmyk->c, cmyk->m, cmyk->y, cmyk->k}
             : alternate.to_cmyk_managed(cms::Intent::relative_colorimetric);
    auto only = std::make_shared<const doc::Document>(
        recoloured(doc, set, [spot](const color::Swatch* ink, const color::Color&) {
          return color::Color::cmyk(0, 0, 0, ink == spot ? 1 : 0);
        }));
    plates.push_back({{spot->name, cmyk_bytes(equivalent)}, std::move(only), 3, true});
  }
  // Every spot ink as black: an item none of whose pixels carries a spot ink is not rendered once
  // per spot ink of the document.
  const auto any_spot = spots.empty() ? nullptr
                                      : std::make_shared<const doc::Document>(recoloured(
                                            doc, set, [&](const color::Swatch* ink, const color::Color&) {
                                              return color::Color::cmyk(0, 0, 0, own_plate(ink) ? 1 : 0);
                                            }));

  render::Renderer renderer;
  const double scale = ppi / 72.0;
  each_region(doc, found, ppi, result.too_large,
              [&](std::size_t spread, const doc::Item& item, const geom::Rect& region, PixelSize size) {
                const std::size_t n = std::size_t{size.width} * size.height;
                std::vector<std::uint8_t> alpha;
                // A plate of the item, its ink from the darkness premultiplied by coverage; none when the
                // render fails.
                auto plate_of = [&](const doc::Document& recoloured_doc, std::uint8_t plate,
                                    bool spot) -> std::optional<std::vector<std::uint8_t>> {
                  const doc::Document one =
                      with_items(recoloured_doc, spread, doc::ItemList{base::Shared<doc::Item>(item)}, true);
                  render::RenderOptions options = output_options(false);
                  options.plate = plate;
                  // Placed pictures print in process inks: on a spot ink's plate they are paper.
                  options.blank_pictures = spot;
                  const auto raster =
                      render_region(renderer, one, cache, spread, region, scale, size, options);
                  if (!raster || raster->pixels.size() != n * 4) return std::nullopt;
                  if (alpha.empty()) {
                    alpha.resize(n);
                    for (std::size_t i = 0; i < n; ++i) alpha[i] = raster->pixels[4 * i + 3];
                  }
                  std::vector<std::uint8_t> ink(n);
                  for (std::size_t i = 0; i < n; ++i) {
                    const unsigned a = alpha[i], g = std::min<unsigned>(raster->pixels[4 * i], a);
                    ink[i] = a == 0 ? 0 : static_cast<std::uint8_t>(((a - g) * 255 + a / 2) / a);
                  }
                  return ink;
                };
                auto inked = [](const std::vector<std::uint8_t>& plate) {
                  return std::ranges::any_of(plate, [](std::uint8_t v) { return v != 0; });
                };
                bool spotted = false;
                if (any_spot) {
                  const auto probe = plate_of(*any_spot, 3, true);
                  if (!probe) return;
                  spotted = inked(*probe);
                }
                std::vector<std::vector<std::uint8_t>> channels;
                for (const Plate& p : plates) {
                  if (p.spot && !spotted) {
                    channels.emplace_back();
                    continue;
                  }
                  auto plate = plate_of(*p.doc, p.plate, p.spot);
                  if (!plate) return;
                  // Only the inks the item uses are kept while the others are rendered.
                  if (!inked(*plate)) plate->clear();
                  channels.push_back(std::move(*plate));
                }
                vt::pdf::InkRaster out;
                std::vector<std::size_t> kept;
                for (std::size_t c = 0; c < channels.size(); ++c) {
                  if (inked(channels[c])) kept.push_back(c);
                }
                // An item of no ink at all (paper) still knocks out what is below it.
                if (kept.empty()) kept.push_back(3);
                std::vector<std::uint8_t> samples(n * kept.size());
                for (std::size_t k = 0; k < kept.size(); ++k) {
                  out.inks.push_back(plates[kept[k]].ink);
                  const auto& channel = channels[kept[k]];
                  for (std::size_t i = 0; i < n; ++i) samples[i * kept.size() + k] = channel[i];
                }
                out.samples = std::make_shared<const std::vector<std::uint8_t>>(std::move(samples));
                out.alpha = std::make_shared<const std::vector<std::uint8_t>>(std::move(alpha));
                out.left = region.x0, out.top = region.y0, out.right = region.x1, out.bottom = region.y1;
                out.width = size.width, out.height = size.height;
                result.rasters.emplace(item.id, std::move(out));
              });
  return result;
}

}  // namespace vt::engine::cmd::export_::flatten
