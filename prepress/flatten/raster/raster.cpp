/*
 * Renders regions of a display list into images with one byte per ink and pixel. A region is laid
 * on a pixel grid of the page, its luminosity masks are turned into alpha masks, and its items are
 * written as small PDF pages, tile by tile, which are separated into plates and pasted into planes
 * indexed by ink id. The planes that carry ink are then interleaved into one image. A luminosity
 * mask runs its own content through the same tiling, after the masks nested in that content. Both
 * passes use the same grid, so mask and artwork line up pixel for pixel.
 */
#include "prepress/flatten/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <exception>
#include <mutex>
#include <set>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <fmt/format.h>

#include "prepress/flatten/write/painter.h"

namespace vt::prepress::flatten::raster {

using ::vt::geom::Affine;
using ::vt::geom::Rect;

namespace {

WriteError region_error(std::string text) { return {write::write_error::Region{std::move(text)}}; }

/// floor or ceil of a value held to ±k_max_index first, so that the conversion is defined.
std::int64_t held(double v) {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -k_max_index, k_max_index));
}

bool finite(const Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

/// width × height, none when it does not fit 64 bits.
std::optional<std::uint64_t> area(const Grid& g) {
  const auto w = std::uint64_t(g.width()), h = std::uint64_t(g.height());
  // Dividing the limit by w tests for overflow before the product is formed; w of 0 is let through
  // first because it cannot be a divisor.
  if (w != 0 && h > std::numeric_limits<std::uint64_t>::max() / w) return std::nullopt;
  return w * h;
}

void color_inks(const InkColor& c, std::set<InkId>& out) {
  if (const auto* t = std::get_if<Tints>(&c))
    for (const auto& [id, tint] : t->tints) out.insert(id);
}

// Collects ids whatever their tint, even 0, unlike inked_plates. Every stop of a gradient counts.
void paint_inks(const Paint& p, std::set<InkId>& out) {
  if (const auto* s = std::get_if<Solid>(&p)) return color_inks(s->color, out);
  for (const auto& stop : std::get<Gradient>(p).stops) color_inks(stop.color, out);
}

/// The inks the items paint on the page; a mask's content makes coverage, not ink.
void item_inks(const std::vector<Item>& items, std::set<InkId>& out, std::size_t depth) {
  if (depth > k_max_group_depth) return;
  for (const auto& it : items) {
    if (const auto* f = std::get_if<FillItem>(&it)) paint_inks(f->paint, out);
    else if (const auto* t = std::get_if<TextItem>(&it)) paint_inks(t->paint, out);
    else if (const auto* im = std::get_if<ImageItem>(&it)) {
      if (const auto* list = std::get_if<InkList>(&im->space)) out.insert(list->inks.begin(), list->inks.end());
    } else {
      item_inks(std::get<GroupItem>(it).items, out, depth + 1);
    }
  }
}

/// The inks the items put ink on, on their plates: a colour's inks with a tint above 0, every ink
/// for All, each ink of an image's space; none when a blend mode can make ink where no colour has
/// any (Difference and Exclusion of two empty tints give a full one, and the non-separable modes
/// move ink between Cyan, Magenta and Yellow). Masks make coverage, not ink, and are not walked.
std::optional<std::vector<bool>> inked_plates(const std::vector<Item>& items, const InkSet& inks,
                                              const CmykConversion& conversion) {
  // Indexed by ink id. The caller reads none as "cannot tell" and then keeps any plate that has a
  // nonzero byte, so answering none costs precision but loses no ink.
  std::vector<bool> out(inks.inks().size(), false);
  bool any_ink = false;
  const auto add = [&](InkId id) {
    // An ink may resolve to other inks, so it is resolved alone at full tint and the plates it
    // lands on are marked, not the id itself.
    const InkColor on = inks.resolve(Tints{{{id, 1.0f}}}, conversion);
    if (const auto* t = std::get_if<Tints>(&on))
      for (const auto& [ink, tint] : t->tints)
        if (ink < out.size()) out[ink] = true;
  };
  const auto color = [&](const InkColor& c) {
    if (std::holds_alternative<All>(c)) any_ink = true;
    if (const auto* t = std::get_if<Tints>(&c))
      for (const auto& [id, tint] : t->tints)
        if (tint > 0) add(id);
  };
  const auto paint = [&](const Paint& p) {
    if (const auto* solid = std::get_if<Solid>(&p)) return color(solid->color);
    for (const auto& stop : std::get<Gradient>(p).stops) color(stop.color);
  };
  // An explicit stack of lists with their depth replaces recursion; the order of visits does not
  // matter, since marks are only ever set.
  std::vector<std::pair<const std::vector<Item>*, std::size_t>> todo{{&items, 0}};
  while (!todo.empty()) {
    // Copied out before the pop, because the pushes below may reallocate the stack.
    const auto [list, depth] = todo.back();
    todo.pop_back();
    for (const auto& it : *list) {
      if (const auto* f = std::get_if<FillItem>(&it)) {
        paint(f->paint);
      } else if (const auto* t = std::get_if<TextItem>(&it)) {
        paint(t->paint);
      } else if (const auto* im = std::get_if<ImageItem>(&it)) {
        if (const auto* list_inks = std::get_if<InkList>(&im->space)) {
          for (const InkId id : list_inks->inks) add(id);
        } else if (std::holds_alternative<GraySpace>(im->space)) {
          add(3);
        } else {
          for (InkId id = 0; id < 4; ++id) add(id);
        }
      } else {
        const auto& g = std::get<GroupItem>(it);
        // Compares by order, so it relies on every blend code from difference upwards being one
        // that can make or move ink.
        if (g.blend >= compose::blend_code::difference) return std::nullopt;
        if (depth < k_max_group_depth) todo.emplace_back(&g.items, depth + 1);
      }
    }
  }
  if (any_ink) return std::nullopt;
  return out;
}

}  // namespace

// The box is rounded outwards and widened by a pixel a side, then held to the page. At s = 2 on a
// page starting at 0 and 200 wide, a box from 10.3 to 20.2 covers columns 19 up to, but not
// including, 42. A box off the page can leave an empty or negative span, which callers test for.
Grid Grid::create(double s, const Rect& box, const Rect& page) {
  Grid g{page, s, 0, 0, 0, 0};
  g.i0 = std::max<std::int64_t>(held(std::floor((box.x0 - page.x0) * s)) - 1, 0);
  g.j0 = std::max<std::int64_t>(held(std::floor((box.y0 - page.y0) * s)) - 1, 0);
  g.i1 = std::min(held(std::ceil((box.x1 - page.x0) * s)) + 1, held(std::ceil((page.x1 - page.x0) * s)));
  g.j1 = std::min(held(std::ceil((box.y1 - page.y0) * s)) + 1, held(std::ceil((page.y1 - page.y0) * s)));
  return g;
}

// Goes back from whole pixels to page units, so the result is usually larger than the box given to
// create: columns 19 to 42 at scale 2 span 9.5 to 21.
Rect Grid::pixel_box() const {
  const double ex = page.x0 + double(i0) / scale, ey = page.y0 + double(j0) / scale;
  return {ex, ey, page.x0 + double(i1) / scale, page.y0 + double(j1) / scale};
}

Affine Grid::image_transform() const {
  const Rect b = pixel_box();
  // The first row at the unit square's y 0, which is the box's top, y down.
  return Affine{b.x1 - b.x0, 0, 0, b.y1 - b.y0, b.x0, b.y0};
}

// Names the spot plates the items need but did not get. Inks 0 to 3 are left out, and an id beyond
// the end of `separated` counts as missing. The sets keep the answer in ascending id order.
std::vector<InkId> unseparated_inks(const std::vector<Item>& items, const InkSet& inks,
                                    const CmykConversion& conversion, const std::vector<bool>& separated) {
  std::set<InkId> used;
  item_inks(items, used, 0);
  std::set<InkId> plates;
  for (InkId id : used) {
    const InkColor r = inks.resolve(Tints{{{id, 1.0f}}}, conversion);
    if (const auto* t = std::get_if<Tints>(&r))
      for (const auto& [ink, tint] : t->tints) plates.insert(ink);
  }
  std::vector<InkId> out;
  for (InkId id : plates)
    if (id > 3 && (id >= separated.size() || !separated[id])) out.push_back(id);
  return out;
}

// The list and the conversion are held by pointer and must outlive the rasterizer. The settings
// are its own copy, so dropping the output intent and PDF/X version affects just the tile pages.
Rasterizer::Rasterizer(const DisplayList& list, pdf::write::Settings settings, FallbackProfile fallback,
                       const CmykConversion& conversion, float resolution)
    : list_(&list), settings_(std::move(settings)), fallback_(std::move(fallback)), conversion_(&conversion),
      resolution_(resolution) {
  settings_.output_intent.reset();
  settings_.pdfx_version.reset();
}

// None means there is nothing to place: no usable box or resolution, no pixels on the page, no
// items, or no ink. Errors are kept for regions that should have been rendered but failed.
std::expected<std::optional<ImageItem>, WriteError> Rasterizer::region(const compose::ComplexRegion& r) {
  const auto box = r.path.bounding_box();
  if (!box || !finite(*box) || !finite(list_->page) || !std::isfinite(resolution_) || !(resolution_ > 0))
    return std::nullopt;
  double s = double(resolution_) / 72;
  Grid grid = Grid::create(s, *box, list_->page);
  const auto count = area(grid);
  if (!count || *count > k_max_region_pixels) {
    const double n = count ? double(*count) : double(grid.width()) * double(grid.height());
    // The pixel count grows with the square of the scale, so the root of the ratio brings it to
    // the limit. Four times too many pixels gives a factor of 0.4995; the 0.999 leaves room for
    // rounding outwards. The grid must be rebuilt, as its indices depend on the scale.
    s *= std::sqrt(double(k_max_region_pixels) / n) * 0.999;
    grid = Grid::create(s, *box, list_->page);
    const float ppi = float(s * 72);
    lowest = lowest ? std::min(*lowest, ppi) : ppi;
  }
  if (grid.width() < 1 || grid.height() < 1) return std::nullopt;
  std::vector<Item> items;
  for (std::size_t i : r.items) {
    if (i >= list_->items.size()) continue;
    // Masks are rasterized on this very grid, so this has to come after the scale is final.
    auto converted = alpha_masks(list_->items[i], grid);
    if (!converted) return std::unexpected(converted.error());
    items.push_back(std::move(*converted));
  }
  // Nothing to write: no tile needs rendering to know that no ink appears.
  if (items.empty()) return std::nullopt;
  auto planes = separate(items, grid, true);
  if (!planes) return std::unexpected(planes.error());
  // The interpreter's 8-bit soft-mask compositing leaves a level of ink here and there on a plate
  // nothing paints; such a plate is empty.
  const auto inked = inked_plates(items, list_->inks, *conversion_);
  std::vector<InkId> kept;
  for (std::size_t id = 0; id < planes->size(); ++id) {
    const auto& p = (*planes)[id];
    // A plate is kept only if the items can put ink on it and its pixels show some; the first test
    // is skipped when inked_plates gave no answer.
    if (inked && (id >= inked->size() || !(*inked)[id])) continue;
    if (p && std::any_of(p->begin(), p->end(), [](std::uint8_t b) { return b != 0; })) kept.push_back(InkId(id));
  }
  if (kept.empty()) return std::nullopt;
  const std::size_t w = std::size_t(grid.width()), h = std::size_t(grid.height()), k = kept.size();
  std::vector<std::uint8_t> data(w * h * k);
  // Turns separate planes into interleaved samples in the order of `kept`, which is also the
  // image's ink list. With 3 inks, pixel 2 takes bytes 6, 7 and 8.
  for (std::size_t c = 0; c < k; ++c) {
    const auto& plane = *(*planes)[kept[c]];
    for (std::size_t px = 0; px < w * h; ++px) data[px * k + c] = plane[px];
  }
  ++regions;
  pixels += std::uint64_t(w) * h;
  return ImageItem{InkList{std::move(kept)}, Bytes(std::move(data)), std::uint32_t(w), std::uint32_t(h),
                   grid.image_transform(), std::nullopt, std::nullopt, {}};
}

// Answers one W × H plane for each ink of the list, none where no tile has ink. `separated`, when
// given, tells which inks got a plate at all, even a blank one, and is written only on success.
std::expected<std::vector<std::optional<std::vector<std::uint8_t>>>, WriteError> Rasterizer::separate(
    const std::vector<Item>& items, const Grid& grid, bool overprint, std::vector<bool>* separated) {
  const std::size_t n = list_->inks.inks().size();
  std::vector<std::optional<std::vector<std::uint8_t>>> planes(n);
  std::vector<bool> got(n, false);
  const std::int64_t W = grid.width(), H = grid.height();
  if (W < 1 || H < 1) return planes;
  const double s = grid.scale;
  const auto min_side = std::int64_t(std::ceil(s));
  struct Tile {
    std::int64_t u, v, w, h, ew, eh;
  };
  std::vector<Tile> tiles;
  for (std::int64_t v = 0; v < H; v += k_tile_side) {
    const std::int64_t h = std::min(k_tile_side, H - v);
    for (std::int64_t u = 0; u < W; u += k_tile_side) {
      // The last column and row of tiles may be narrower than a point. At a scale of 4.17, a tile
      // 1 pixel wide is rendered 5 wide; w still says how much of it is wanted and ew is its row
      // length.
      const std::int64_t w = std::min(k_tile_side, W - u);
      // A tile page is at least a point a side; a quarter pixel more keeps its last column.
      tiles.push_back({u, v, w, h, std::max(w, min_side), std::max(h, min_side)});
    }
  }
  using Separated = std::expected<Plates, WriteError>;
  auto render = [&](const Tile& t) -> Separated {
    // Tile positions count from the region's corner, so the grid's own offset is added before
    // going back to page units.
    const double x = grid.page.x0 + double(t.u + grid.i0) / s, y = grid.page.y0 + double(t.v + grid.j0) / s;
    DisplayList tile{list_->inks, items, {x, y, x + double(t.ew) / s + 0.25 / s, y + double(t.eh) / s + 0.25 / s}};
    auto pdf = write::page_pdf(tile, settings_, *conversion_);
    if (!pdf) return std::unexpected(pdf.error());
    // The resolution repeats the grid's scale in pixels per inch, so one plate pixel matches one
    // grid pixel.
    auto sep = plates(*pdf, 0, float(s * 72), PlateOptions{fallback_, overprint});
    if (!sep) return std::unexpected(region_error("separating a complex region: " + sep.error().text()));
    return std::move(*sep);
  };
  // Each tile is written and separated on its own (its own writer and interpreter), so tiles run
  // side by side; a batch at a time bounds the planes held, and tiles are taken in order, so the
  // result and the first failure are those of one thread.
  const auto batch = std::size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
  std::vector<std::optional<Separated>> done;
  for (std::size_t first = 0; first < tiles.size(); first += batch) {
    const std::size_t count = std::min(batch, tiles.size() - first);
    done.assign(count, std::nullopt);
    if (count == 1) {
      done[0] = render(tiles[first]);
    } else {
      std::mutex failed_lock;
      std::exception_ptr failed;
      // While it waits for the loop, this thread may otherwise pick up unrelated outer tasks;
      // isolation keeps it to this loop's work.
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
          try {
            done[i] = render(tiles[first + i]);
          } catch (...) {
            // Exceptions are held back so that the other tiles of the batch finish; the first one
            // caught is thrown again after the loop. Past that point every entry of `done` is
            // filled.
            std::lock_guard lock(failed_lock);
            if (!failed) failed = std::current_exception();
          }
        });
      });
      if (failed) std::rethrow_exception(failed);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Tile& t = tiles[first + i];
      auto& sep = *done[i];
      ++renders;
      if (!sep) return std::unexpected(std::move(sep.error()));
      if (!sep->unseparated.empty()) {
        // The count reported is all spot inks the tile needed, those that got a plate and those
        // that did not, next to the number of plates left after the four process inks.
        std::size_t spots = sep->unseparated.size();
        for (const auto& ink : sep->inks.inks()) spots += std::holds_alternative<Spot>(ink) ? 1 : 0;
        return std::unexpected(WriteError{write::write_error::SpotInks{sep->unseparated, spots, k_max_plates - 4}});
      }
      // The row copy below steps by t.ew, so a plate of another size would be read out of place or
      // past its end.
      if (std::int64_t(sep->width) != t.ew || std::int64_t(sep->height) != t.eh)
        return std::unexpected(region_error(fmt::format("a tile of {} × {} px separated at {} × {} px", t.ew, t.eh,
                                                        sep->width, sep->height)));
      const auto sep_inks = sep->inks.inks();
      for (std::size_t k = 0; k < sep_inks.size() && k < sep->planes.size(); ++k) {
        // The tile's ink set may number its inks differently from the list, so planes are matched
        // by name, not position.
        const std::string name = k < 4 ? std::string(process_name(Process(k))) : std::get<Spot>(sep_inks[k]).name;
        const auto id = list_->inks.lookup(name);
        if (!id) return std::unexpected(region_error(fmt::format("ink {} is not in the list", name)));
        // Set before blank planes are skipped: an ink that was separated but left no mark here is
        // not a lost one.
        if (*id < n) got[*id] = true;
        const auto& plane = sep->planes[k];
        if (*id >= n || std::none_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b != 0; })) continue;
        auto& out = planes[*id];
        // Made on the first tile that shows ink and filled with 0, so tiles without that ink need
        // no copying.
        if (!out) out.emplace(std::size_t(W) * std::size_t(H), 0);
        // Only the wanted t.w × t.h corner is copied. With W = 10 and a tile at u = 4, v = 2, its
        // row 1 starts at byte 34.
        for (std::int64_t row = 0; row < t.h; ++row)
          std::copy_n(plane.begin() + std::ptrdiff_t(row * t.ew), t.w,
                      out->begin() + std::ptrdiff_t((t.v + row) * W + t.u));
      }
      sep.value() = Plates{};  // its planes are copied: let them go before the next batch
    }
  }
  // An ink the items paint that got no plate would vanish from the raster without a word.
  if (const auto lost = unseparated_inks(items, list_->inks, *conversion_, got); !lost.empty()) {
    const auto& ink = list_->inks.inks()[lost.front()];
    const std::string name = lost.front() < 4 ? std::string(process_name(Process(lost.front()))) : std::get<Spot>(ink).name;
    return std::unexpected(region_error(fmt::format("ink `{}` could not be separated", name)));
  }
  // Moved out last, since the check above still reads it.
  if (separated) *separated = std::move(got);
  return planes;
}

std::expected<Item, WriteError> Rasterizer::alpha_masks(const Item& item, const Grid& grid) {
  return alpha_masks_at(item, grid, 0);
}

// Works on a copy and converts children before the group's own mask; the display list stays as it
// was. Items other than groups come back unchanged, and masks that are not luminosity masks are
// kept.
std::expected<Item, WriteError> Rasterizer::alpha_masks_at(const Item& item, const Grid& grid, std::size_t depth) {
  const auto* g = std::get_if<GroupItem>(&item);
  if (!g) return item;
  if (depth >= k_max_group_depth) return std::unexpected(region_error("groups nest too deep"));
  GroupItem out = *g;
  for (auto& child : out.items) {
    auto c = alpha_masks_at(child, grid, depth + 1);
    if (!c) return c;
    child = std::move(*c);
  }
  if (out.mask && out.mask->luminosity) {
    auto plane = luminosity(*out.mask, grid);
    if (!plane) return std::unexpected(plane.error());
    // Read before the plane is moved into the image below.
    const std::size_t px = plane->size();
    Mask alpha;
    // The gray samples are all 0; the luminosity plane, passed separately, is what varies from
    // pixel to pixel.
    alpha.group.items.push_back(ImageItem{GraySpace{}, Bytes(std::vector<std::uint8_t>(px, 0)),
                                          std::uint32_t(grid.width()), std::uint32_t(grid.height()),
                                          grid.image_transform(), Bytes(std::move(*plane)), std::nullopt, {}});
    // The mask's backdrop and transfer table are already worked into the plane, so the new mask
    // does not carry them over.
    out.mask = Boxed<Mask>(std::move(alpha));
  }
  return Item{std::move(out)};
}

// Separates the mask's content over its backdrop and reduces the plates to one byte per pixel, 255
// for white and 0 for black.
std::expected<std::vector<std::uint8_t>, WriteError> Rasterizer::luminosity(const Mask& mask, const Grid& grid) {
  const Rect box = grid.pixel_box();
  // The backdrop fills the whole grid. Without one, full black is used, so pixels the group leaves
  // bare get luminosity 0 before the transfer table.
  Item background = FillItem{::vt::geom::rect_path(box), Solid{mask.backdrop.value_or(InkColor{Tints{{{3, 1.0f}}}})},
                             FillRule::non_zero, {}};
  auto content = alpha_masks_at(Item{mask.group}, grid, 1);
  if (!content) return std::unexpected(content.error());
  auto planes = separate({std::move(background), std::move(*content)}, grid, false);
  if (!planes) return std::unexpected(planes.error());
  struct Weighted {
    const std::vector<std::uint8_t>* plane;
    std::array<float, 4> w;
  };
  std::vector<Weighted> inks;
  for (std::size_t id = 0; id < planes->size(); ++id) {
    if (!(*planes)[id]) continue;
    std::array<float, 4> w{};
    // A process ink counts fully in its own channel; a spot ink counts as its CMYK equivalent, or
    // as black when it has none.
    if (id < 4) w[id] = 1;
    else w = list_->inks.spot_cmyk(InkId(id), *conversion_).value_or(std::array<float, 4>{0, 0, 0, 1});
    inks.push_back({&*(*planes)[id], w});
  }
  const std::size_t n = std::size_t(grid.width()) * std::size_t(grid.height());
  std::vector<std::uint8_t> out(n, 255);
  const std::vector<std::uint8_t>* table = mask.transfer && !mask.transfer->empty() ? &**mask.transfer : nullptr;
  if (inks.empty()) {
    // No plane means no ink anywhere, so every pixel is white and takes the table's entry for 255,
    // if the table reaches that far.
    if (table && table->size() > 255) std::fill(out.begin(), out.end(), (*table)[255]);
    return out;
  }
  for (std::size_t px = 0; px < n; ++px) {
    std::array<float, 4> c{};
    for (const auto& ink : inks) {
      const float v = (*ink.plane)[px] / 255.0f;
      // Overlapping inks multiply the light they let through: two half tints on one channel give
      // 0.75 rather than 1, and the order of inks does not matter.
      for (std::size_t k = 0; k < 4; ++k) c[k] = 1 - (1 - c[k]) * (1 - ink.w[k] * v);
    }
    // Full magenta alone gives 0.59, hence byte 105 from 0.41 × 255. Black added to other inks can
    // pass 1, so the sum is capped.
    const float y = std::min(c[3] + 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2], 1.0f);
    const auto b = std::uint8_t(std::clamp(std::lround((1 - y) * 255.0f), 0L, 255L));
    // A table shorter than 256 entries leaves the values beyond its end unchanged.
    out[px] = table && b < table->size() ? (*table)[b] : b;
  }
  return out;
}

}  // namespace vt::prepress::flatten::raster

