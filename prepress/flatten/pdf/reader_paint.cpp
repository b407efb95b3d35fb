/*
 * Turns images, stencils, image masks, tilings, gradients and meshes into items, clips and masks
 * on the reader's stack. Vector forms come first: stencils become rectangles, small tilings become
 * copies and gradients stay gradients, with a raster image where limits or geometry rule that out.
 * A tiling is read by a nested reader between begin_tile and end_tile, which must pair. Inside a
 * glyph read for a clip, the same calls yield the area covered instead of colour. Shadings share
 * one path: shading_area picks the area and paints the background, shading_bounds limits it, and
 * shading_scale picks the resolution of their rasters.
 */
#include "prepress/flatten/pdf/reader_device.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "prepress/flatten/pdf/images.h"
#include "prepress/flatten/shade/canvas.h"
#include "prepress/flatten/shade/gradient.h"
#include "prepress/flatten/shade/mesh.h"
#include "prepress/flatten/shade/stencil.h"

namespace vt::prepress::flatten::pdf::device {

// Gives the page area painted by a radial gradient that stops at one end or both, when one circle
// lies inside the other. Centres 3 apart with radii 1 and 5 nest, since 4 > 3; radii 1 and 3 do
// not. Returns nullopt for circles that do not nest, negative radii or a transform that is nearly
// flat. The negated comparisons also turn away values that are not numbers.
std::optional<BezPath> nested_radial_band(const RadialShape& s, const std::array<bool, 2>& extend,
                                          const ::vt::geom::Rect& bounds) {
  const double dc = std::hypot(s.x1 - s.x0, s.y1 - s.y0), dr = s.r1 - s.r0;
  const double det = s.transform.determinant();
  if (!(std::abs(dr) > dc) || !std::isfinite(det) || !(std::abs(det) > 1e-12) || s.r0 < 0 || s.r1 < 0)
    return std::nullopt;
  // Brings a tolerance of 0.01 page units into the gradient's space: a transform scaling by 2 has
  // determinant 4 and gives 0.005.
  const double tolerance = 0.01 / std::sqrt(std::abs(det));
  struct Circle {
    double x, y, r;
  };
  std::optional<Circle> inside, outside;
  const Circle start{s.x0, s.y0, s.r0}, end{s.x1, s.y1, s.r1};
  const bool grows = dr > 0;
  // An end that is not extended is an edge of the band: the smaller circle bounds a hole, the
  // larger the outside. With radii 1 to 5 and no extension, outside is the circle of 1 and inside
  // the circle of 5. When the radii shrink the roles swap.
  if (!extend[0]) (grows ? outside : inside) = start;
  if (!extend[1]) (grows ? inside : outside) = end;
  // Outside a point is everywhere.
  if (outside && !(outside->r > 0)) outside.reset();
  BezPath band;
  if (inside) {
    band = ::vt::geom::circle({inside->x, inside->y}, inside->r, tolerance);
    band.apply_affine(s.transform);
  }
  if (outside) {
    // A hole: wound against the circle it sits in, or against the bounds (built on the page).
    BezPath hole = ::vt::geom::circle({outside->x, outside->y}, outside->r, tolerance);
    // Beside the outer circle, which goes through the same transform, the hole always has to be
    // reversed. The bounds are not transformed, so there a negative determinant has already turned
    // the hole round.
    if (inside || det > 0) hole = hole.reversed();
    hole.apply_affine(s.transform);
    // The margin of 1 keeps the rectangle's edges outside the bounds it stands for.
    if (!inside) band = ::vt::geom::rect_path({bounds.x0 - 1, bounds.y0 - 1, bounds.x1 + 1, bounds.y1 + 1});
    band.extend(hole);
  }
  return band;
}

void PageReader::fill_image(const read::InkImage& image, const read::InkColour& space,
                            const read::PaintState& paint) {
  live();
  if (in_clip_glyph()) {
    // What a colour key leaves of the image; the whole image without one.
    const std::size_t w = image.mask_width, h = image.mask_height;
    // The mask is read only if its rows are wide enough and all of them are there. packed then
    // drops the padding between rows, as traced takes rows of exactly w samples.
    if (!image.mask.empty() && w > 0 && h > 0 && image.mask_stride >= w &&
        image.mask.size() >= image.mask_stride * h)
      clip_shape(traced(packed(image.mask, w, image.mask_stride, h), w, h, image.ctm), true);
    else
      clip_shape(positive(::vt::geom::rect_path({0, 0, 1, 1}).transformed(image.ctm)), true);
    return;
  }
  // The third overprint flag stays off for images, whatever paint.overprint_mode says.
  auto r = read_image(image, colour_of(space), inks_, simulation_, {paint.overprint, paint.overprint, false});
  if (r.unreadable) ++images_.unreadable_images;
  if (!r.item) return;
  ++images_.images_read;
  if (r.converted) ++images_.converted_images;
  spend(1);
  // The size is taken before the item is moved into push.
  spend_bytes(bytes_of(*r.item));
  push(Item{std::move(*r.item)}, paint.alpha);
}

void PageReader::clip_mask(const read::InkImage& coverage) {
  live();
  const std::size_t w = coverage.width, h = coverage.height;
  if (in_clip_glyph()) {
    const bool readable =
        !coverage.samples.empty() && coverage.stride >= w && coverage.samples.size() >= coverage.stride * h;
    // An unreadable mask becomes an empty path, which lets nothing of the glyph through, as the
    // empty clip does outside glyphs.
    glyph_clip(readable ? traced(packed(coverage.samples, w, coverage.stride, h), w, h, coverage.ctm)
                        : BezPath());
    return;
  }
  if (coverage.samples.empty() || coverage.stride < w || coverage.samples.size() < coverage.stride * h) {
    ++images_.unreadable_images;
    // What the clip holds is left out with it.
    Frame f{FrameKind::clip, {}, false, {}};
    f.group.clip = BezPath();
    // A frame is opened even for an unreadable mask, so that the interpreter's later restore has a
    // frame to close.
    open(std::move(f));
    return;
  }
  spend(2);
  // Each pixel takes two bytes: one grey sample and one of alpha.
  spend_bytes(2 * w * h);
  Frame f{FrameKind::clip, {}, false, {}};
  std::vector<std::uint8_t> alpha = packed(coverage.samples, w, coverage.stride, h);
  // Full coverage clips nothing.
  if (std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t b) { return b == 255; })) {
    // The frame carries neither clip nor mask, but is still needed to balance the close that
    // follows.
    open(std::move(f));
    return;
  }
  // An alpha mask whose one image paints nothing but its coverage.
  ImageItem image;
  image.space = GraySpace{};
  // The grey samples are all the same; the clip's form lies in the alpha alone.
  image.samples = Bytes(std::vector<std::uint8_t>(w * h, 0));
  image.width = coverage.width;
  image.height = coverage.height;
  image.transform = coverage.ctm;
  image.alpha = Bytes(std::move(alpha));
  Mask mask;
  mask.group.isolated = true;
  mask.group.items.push_back(Item{std::move(image)});
  f.group.mask = Boxed<Mask>(std::move(mask));
  open(std::move(f));
}

// Paints a stencil in one of three ways: as a shape of a clip glyph, as coverage of a glyph
// already switched to coverage, or in the colour's ink on the page. Rectangles are tried first,
// and an image serves when there are too many of them.
void PageReader::fill_stencil(const read::InkImage& coverage, const read::InkColour& colour,
                              const read::PaintState& paint) {
  live();
  const std::size_t w = coverage.width, h = coverage.height;
  if (coverage.samples.empty() || coverage.stride < w || coverage.samples.size() < coverage.stride * h) {
    ++images_.unreadable_images;
    return;
  }
  ++images_.stencils_read;
  std::vector<std::uint8_t> alpha = packed(coverage.samples, w, coverage.stride, h);
  const bool clip = in_clip_glyph() && !top().type3->coverage;
  // A clip glyph that still collects shapes needs no ink, so the optional is empty there and clip
  // has to be tested alongside it. Past this point ink is only read when clip is false.
  const auto ink = clip              ? std::optional<std::pair<InkColor, OverprintFlags>>()
                   : in_clip_glyph() ? std::optional(std::pair{coverage_ink(), OverprintFlags{}})
                                     : ink_of(colour, paint);
  if (!ink && !clip) return;
  const OverprintFlags overprint{paint.overprint, paint.overprint, false};
  // Sample columns and rows to the page.
  const Affine pixels = coverage.ctm * Affine{1.0 / double(w), 0, 0, 1.0 / double(h), 0, 0};
  if (const auto rects = shade::trace_stencil(alpha, w, h, shade::k_max_stencil_rects)) {
    BezPath path;
    for (const auto& r : *rects) path.extend(shade::rect_path(r, pixels));
    if (path.is_empty()) return;
    if (clip) {
      spend(path.size() + 1);
      // The rectangles are put in positive winding, as the flag passed along promises.
      clip_shape(positive(std::move(path)), true);
      return;
    }
    spend(path.size() + 1);
    push(Item{FillItem{std::move(path), Solid{ink->first}, FillRule::non_zero, overprint}}, paint.alpha);
    return;
  }
  // A clip of more rectangles than that would be a mask, which a text clip is not.
  if (clip) fail(ReadError::Kind::interpreter);
  // Too many rectangles: an image of the colour's inks with the stencil as alpha.
  ImageItem image;
  std::vector<InkId> ids;
  std::vector<std::uint8_t> tints;
  // The tints are listed in step with their inks: position i of ids and tints belong together, and
  // the pixel samples follow that order.
  if (const auto* t = std::get_if<Tints>(&ink->first)) {
    for (const auto& [id, v] : t->tints) {
      ids.push_back(id);
      tints.push_back(to_byte(v));
    }
  } else if (const auto* all = std::get_if<All>(&ink->first)) {
    // This paint goes on every ink of the set, so each gets a channel with the same tint.
    for (std::size_t i = 0; i < inks_.set().inks().size(); ++i) {
      ids.push_back(static_cast<InkId>(i));
      tints.push_back(to_byte(all->tint));
    }
  }
  if (ids.empty()) return;
  // One byte for each ink and one for alpha: 100 by 50 pixels in 4 inks cost 25,000 bytes.
  spend_bytes(w * h * (ids.size() + 1));
  std::vector<std::uint8_t> samples;
  samples.reserve(w * h * ids.size());
  // Every pixel gets the same group of tints, also where the stencil is open; the alpha decides
  // where they show.
  for (std::size_t i = 0; i < w * h; ++i) samples.insert(samples.end(), tints.begin(), tints.end());
  image.space = InkList{std::move(ids)};
  image.samples = Bytes(std::move(samples));
  image.width = coverage.width;
  image.height = coverage.height;
  image.transform = coverage.ctm;
  image.alpha = Bytes(std::move(alpha));
  image.overprint = overprint;
  spend(1);
  push(Item{std::move(image)}, paint.alpha);
}

// Opens a reader of its own for the pattern cell, so that the cell's items do not mix with the
// page's. Its depth follows the rule of begin_type3: the frames of all enclosing readers count
// towards k_max_frames.
void PageReader::begin_tile(const read::InkTile& tile) {
  live();
  if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
  const std::size_t depth = top().outer_depth + top().frames.size();
  if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
  Nested n;
  n.frames.push_back(Frame{});
  n.outer_depth = depth;
  // The clip bounds are taken before the reader is pushed, while top() is still the reader that
  // the tiling will paint into.
  n.tile = Tile{tile, clip_bounds()};
  readers_.push_back(std::move(n));
}

// Closes the cell and repeats it over the clip bounds recorded by begin_tile. A few copies are
// pushed as vector items, and larger tilings become one image. Inside a clip glyph the work goes
// to glyph_tiling, which has no image to fall back on.
void PageReader::end_tile() {
  live();
  if (readers_.size() < 2 || !top().tile) fail(ReadError::Kind::interpreter);
  Nested done = std::move(readers_.back());
  // The cell's reader goes first, so that the pushes below reach the reader around it.
  readers_.pop_back();
  Tiling tiling;
  tiling.cell = finish(done);
  const read::InkTile& t = done.tile->tile;
  tiling.cell_box = t.cell;
  tiling.xstep = t.xstep;
  tiling.ystep = t.ystep;
  tiling.ctm = t.ctm;
  ::vt::geom::Rect bounds = done.tile->bounds;
  // The inverse taken next needs an invertible ctm, and the range of tiles needs finite bounds.
  if (tiling.cell.empty() || bounds.is_empty() || !bounds.is_finite() || !t.ctm.is_invertible()) return;
  // In pattern space, within what the interpreter asks to cover.
  ::vt::geom::Rect area = t.ctm.inverse().transform_rect_bbox(bounds);
  if (t.area.is_finite()) area = area.intersect(t.area);
  const auto range = tile_range(area, t.cell, t.xstep, t.ystep);
  if (!range) return;
  const std::size_t tiles = range->count();
  const std::size_t elements = path_elements(tiling.cell);
  if (in_clip_glyph()) {
    glyph_tiling(tiling, *range, elements);
    return;
  }
  // The division avoids an overflowing product: were the limit 1000, 8 tiles would allow cells of
  // up to 125 elements.
  if (tiles <= k_max_vector_tiles && elements <= k_max_vector_tile_elements / tiles) {
    // The copies and the clip of each.
    spend(tiles * (elements + 7));
    auto copies = repeat_cell(tiling, *range);
    replicated_tiles_ += static_cast<std::uint32_t>(tiles);
    // The cell's items carry their own alpha, so the copies are pushed at 1.
    for (auto& c : copies) push(std::move(c), 1);
    return;
  }
  // The raster need not reach beyond the area that the tiles are asked to cover, brought back to
  // the page as a bounding box.
  bounds = bounds.intersect(t.ctm.transform_rect_bbox(area));
  auto raster = rasterise_tiling(tiling, bounds, inks_.set(), scale_, OverprintFlags{});
  if (raster.failed) {
    ++failed_patterns_;
    return;
  }
  // A tiling that rasterised without failing may still have no image, and is then left out without
  // being counted as failed.
  if (!raster.image) return;
  spend(1);
  spend_bytes(bytes_of(*raster.image));
  ++rasterised_patterns_;
  push(Item{std::move(*raster.image)}, 1);
}

void PageReader::fill_gradient(const read::InkShade& shade, const read::InkColour& space,
                               const read::PaintState& paint) {
  live();
  if (in_clip_glyph()) {
    glyph_gradient(shade, space);
    return;
  }
  // A shading that stops at an end paints part of its area only: the band an axial one's axis
  // spans, or the circles of a radial one whose circles nest. Within that part it is the gradient
  // extended at both ends, clipped to the part.
  const bool extended = shade.extend[0] && shade.extend[1];
  // gradient always sets both extends. Its failure is looked at only after shading_area has run,
  // so the background is painted even when the gradient cannot be.
  auto g = gradient(shade, colour_of(space));
  const OverprintFlags overprint{paint.overprint, paint.overprint,
                                 paint.overprint_mode && space.device_cmyk()};
  // This must come before any clip is opened below, since shading_area judges the frame that is
  // last at that moment.
  BezPath area = shading_area(shade.has_background ? shade.background : nullptr, overprint, paint.alpha);
  if (!g) return;
  std::optional<BezPath> band;
  if (!extended) {
    // Without a bounding box the area is empty: band stays unset, shading_bounds finds nothing
    // either, and the call ends there.
    const auto box = area.bounding_box();
    if (box) {
      if (const auto* radial = std::get_if<RadialShape>(&g->shape))
        band = nested_radial_band(*radial, shade.extend, *box);
      else
        band = shade::gradient_extent(g->shape, shade.extend, *box);
    }
    // An axis without length, or circles that do not nest: drawn on a canvas with its ends.
    if (!band) {
      // The canvas draws the true ends itself, so the real flags replace the pair that gradient
      // set.
      g->extend = shade.extend;
      const auto bounds = shading_bounds(area, shade.has_bbox, shade.bbox, shade.transform);
      if (!bounds) return;
      rasterise_gradient(*g, *bounds, overprint, paint.alpha, shade.has_bbox, shade.bbox, shade.transform);
      return;
    }
  }
  spend(area.size() + 1);
  FillItem item{std::move(area), std::move(*g), FillRule::non_zero, overprint};
  ++gradients_;
  // The BBox holds the shading (not its background), in the shading's space.
  const bool boxed = shade.has_bbox && shade.bbox.is_finite();
  // The box is opened first and the band inside it, so the two closes below take off the band and
  // then the box. Both hold this item only.
  if (boxed) open_clip(::vt::geom::rect_path(shade.bbox).transformed(shade.transform));
  if (band) open_clip(std::move(*band));
  push(Item{std::move(item)}, paint.alpha);
  if (band) close_top(top());
  if (boxed) close_top(top());
}

void PageReader::fill_mesh(const read::InkMesh& mesh, const read::InkColour& space,
                           const read::PaintState& paint) {
  live();
  if (in_clip_glyph()) {
    glyph_mesh(mesh);
    return;
  }
  const OverprintFlags overprint{paint.overprint, paint.overprint,
                                 paint.overprint_mode && space.device_cmyk()};
  // The background is painted here, under the mesh, and stays even if the mesh yields no image.
  const BezPath area = shading_area(mesh.has_background ? mesh.background : nullptr, overprint, paint.alpha);
  const auto bounds = shading_bounds(area, mesh.has_bbox, mesh.bbox, mesh.transform);
  if (!bounds) return;
  auto image = rasterise_mesh(mesh, colour_of(space), *bounds, overprint);
  if (!image) return;
  place_shading(std::move(*image), paint.alpha, mesh.has_bbox, mesh.bbox, mesh.transform);
}

// Returns the area a shading fills: the clip just opened for it, or the whole page if the current
// frame is no such clip. It also paints the background, which in PDF belongs to a shading used as
// a pattern and not to one painted directly, so only a fresh clip gets one.
BezPath PageReader::shading_area(const read::InkColour* background, const OverprintFlags& overprint,
                                 float alpha) {
  Frame& f = top().frames.back();
  // Fresh means a clip frame with a path, nothing painted in it and no shading that has used it
  // yet.
  const bool in_fresh_clip = f.kind == FrameKind::clip && f.group.clip && f.group.items.empty() && !f.pattern;
  BezPath area;
  if (in_fresh_clip) {
    area = *f.group.clip;
    // Marks the clip as used, so that a second shading in the same frame gets the page as its area
    // and paints no background.
    f.pattern = true;
  } else {
    area = ::vt::geom::rect_path(page_);
  }
  if (in_fresh_clip && background) {
    if (auto ink = inks_.ink_color(colour_of(*background))) {
      spend(area.size() + 1);
      // The area is copied into the item because the caller still needs it for the shading itself.
      push(Item{FillItem{area, Solid{std::move(*ink)}, FillRule::non_zero, overprint}}, alpha);
    }
  }
  return area;
}

// Narrows the area to what can show: the page, the open clips and the shading's box. Nullopt means
// there is nothing to draw. The box counts by its bounding rectangle on the page, so a rotated one
// still needs a real clip.
std::optional<::vt::geom::Rect> PageReader::shading_bounds(const BezPath& area, bool has_bbox,
                                                           const ::vt::geom::Rect& bbox,
                                                           const Affine& transform) const {
  const auto box = area.bounding_box();
  if (!box) return std::nullopt;
  ::vt::geom::Rect out = box->intersect(page_).intersect(clip_bounds());
  if (has_bbox && bbox.is_finite()) out = out.intersect(transform.transform_rect_bbox(bbox));
  // Written as negated comparisons, so that a width or height that is not a number is refused
  // along with zero and negative ones.
  if (!out.is_finite() || !(out.width() > 0) || !(out.height() > 0)) return std::nullopt;
  return out;
}

void PageReader::place_shading(ImageItem image, float alpha, bool has_bbox, const ::vt::geom::Rect& bbox,
                               const Affine& transform) {
  spend(1);
  spend_bytes(bytes_of(image));
  ++rasterised_shadings_;
  const bool boxed = has_bbox && bbox.is_finite();
  // The raster covers only the upright rectangle around the box; this clip gives the exact edge
  // when the box is rotated or skewed.
  if (boxed) open_clip(::vt::geom::rect_path(bbox).transformed(transform));
  push(Item{std::move(image)}, alpha);
  if (boxed) close_top(top());
}

void PageReader::rasterise_gradient(const Gradient& g, const ::vt::geom::Rect& bounds,
                                    const OverprintFlags& overprint, float alpha, bool has_bbox,
                                    const ::vt::geom::Rect& bbox, const Affine& transform) {
  // One channel for each ink, at least one, plus one for alpha.
  const std::size_t channels = std::max<std::size_t>(inks_.set().inks().size(), 1) + 1;
  auto canvas = shade::Canvas::create(bounds, inks_.set(), shading_scale(bounds, channels));
  if (!canvas) return;
  canvas->fill(::vt::geom::rect_path(bounds), false, g, overprint, {}, 1.0f);
  // A gradient that reached no pixel leaves no item, and nothing is charged or counted for it.
  if (std::none_of(canvas->alpha().begin(), canvas->alpha().end(), [](float a) { return a > 0; })) return;
  place_shading(std::move(*canvas).into_image(overprint), alpha, has_bbox, bbox, transform);
}

// Returns the scale in pixels per page unit, lowered from scale_ where the raster would pass the
// pixel cap.
double PageReader::shading_scale(const ::vt::geom::Rect& bounds, std::size_t channels) const {
  // max_shading_pixels_ is meant for four channels: eight channels get half as many pixels, while
  // fewer than four get no more than four do.
  const double cap = double(std::min(shade::shading_pixel_cap(channels),
                                     max_shading_pixels_ * 4 / std::max<std::size_t>(channels, 4)));
  const double units = bounds.width() * bounds.height();
  double r = scale_;
  if (units * r * r > cap) r = std::sqrt(cap / units);
  // Rounding up to whole pixels can pass the cap again. With bounds 200 by 100, scale 1 and a cap
  // of 10,000, the root gives 0.7071 and 142 by 71 = 10,082 pixels; two passes bring this to 141
  // by 71 = 10,011 and then 140 by 70 = 9,800. The loop stops after 64 passes at most.
  for (int i = 0; i < 64; ++i) {
    const double w = std::ceil(r * bounds.width()), h = std::ceil(r * bounds.height());
    if (!(w * h > cap)) break;
    r *= 1 - 1 / std::max(w, h);
  }
  return r;
}

// Draws the mesh's triangles into an image in the inks of its colour space. Nullopt means the
// space has no inks here, the component count does not fit, or no pixel was covered. The callbacks
// hold references to locals and arguments, so sp must not outlive this call.
std::optional<ImageItem> PageReader::rasterise_mesh(const read::InkMesh& mesh, const Colour& space,
                                                    const ::vt::geom::Rect& bounds,
                                                    const OverprintFlags& overprint) {
  using Kind = Colour::Kind;
  const auto listed = inks_.space_inks(space);
  if (!listed && space.kind != Kind::rgb && space.kind != Kind::lab) return std::nullopt;
  const std::size_t n = mesh.components;
  if (n == 0) return std::nullopt;
  ImageItem image;
  shade::ShadingPaint sp;
  // Every type arrives as the interpreter's triangles in page space.
  sp.type = mesh.type == 1 ? shade::ShadingType::free_form : static_cast<shade::ShadingType>(mesh.type);
  // With a function the vertices carry t, and the function gives the components.
  sp.components = n;
  if (mesh.parametric) {
    // An empty input counts as t = 0. Lab components are left as they come, since their range is
    // not 0 to 1.
    sp.function = [&mesh, &space](std::span<const float> in) -> std::optional<std::vector<float>> {
      auto v = mesh.values_at(in.empty() ? 0.0f : in[0]);
      if (space.kind != Kind::lab)
        for (auto& x : v) x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
      return v;
    };
  }
  const auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f; };
  if (space.kind == Kind::rgb || space.kind == Kind::lab) {
    // Through the page's CMYK conversion, as solid colours of these spaces go.
    sp.ink_channels = 4;
    image.space = CmykSpace{};
    sp.to_inks = [&](std::span<const float> c, std::size_t count, const CmykConversion*) {
      // Filled with zeros first, so a colour that cannot be converted stays without ink.
      std::vector<float> out(count * 4, 0.0f);
      // RGB with three components is converted in one go. If the simulation declines, control
      // falls through to the loop below, which converts colour by colour.
      if (space.kind == Kind::rgb && n == 3) {
        std::vector<float> rgb(c.begin(), c.begin() + std::ptrdiff_t(count * 3));
        for (auto& x : rgb) x = unit(x);
        if (simulation_ && simulation_->from_srgb(rgb, out)) return out;
        if (!simulation_) {
          for (std::size_t i = 0; i < count; ++i) {
            const auto k = device_cmyk_of_rgb({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
            std::copy(k.begin(), k.end(), out.begin() + std::ptrdiff_t(i * 4));
          }
          return out;
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        Colour one{
            space.kind,
            std::vector<float>(c.begin() + std::ptrdiff_t(i * n), c.begin() + std::ptrdiff_t((i + 1) * n)),
            {},
            {}};
        const auto ink = inks_.ink_color(one);
        if (!ink) continue;
        std::size_t k = 0;
        for (const auto& [id, v] : std::get<Tints>(*ink).tints)
          if (k < 4) out[i * 4 + k++] = v;
      }
      return out;
    };
  } else {
    sp.ink_channels = n;
    if (std::holds_alternative<GrayInks>(*listed))
      image.space = GraySpace{};
    else if (std::holds_alternative<ProcessInks>(*listed))
      image.space = CmykSpace{};
    else
      image.space = InkList{std::get<ListedInks>(*listed).ids};
    // These components are ink amounts already, so they are only held to 0..1. A value that is not
    // finite becomes 0.
    sp.to_inks = [&](std::span<const float> c, std::size_t, const CmykConversion*) {
      std::vector<float> out(c.begin(), c.end());
      for (auto& x : out) x = unit(x);
      return out;
    };
  }
  // The samples are interleaved by the mesh's component count, so a count that differs from the
  // space's channels would shift every pixel.
  if ((std::holds_alternative<GraySpace>(image.space) && sp.ink_channels != 1) ||
      (std::holds_alternative<CmykSpace>(image.space) && sp.ink_channels != 4))
    return std::nullopt;
  const std::size_t channels = std::max(sp.components, sp.ink_channels);
  const double r = shading_scale(bounds, channels);
  const double w = std::ceil(r * bounds.width()), h = std::ceil(r * bounds.height());
  sp.triangles = [&](const shade::TriangleSink& sink) {
    mesh.triangles([&](const read::InkMesh::Triangle& t) {
      // A triangle costs its rows and its pixels on the raster.
      double y0 = t.p[0].y, y1 = y0, x0 = t.p[0].x, x1 = x0;
      for (const auto& p : t.p) {
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y), x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      }
      // Only the part inside the raster counts: both ends are clamped, so a triangle wholly above
      // or below has 0 rows.
      const double rows = std::clamp((y1 - bounds.y0) * r, 0.0, h) - std::clamp((y0 - bounds.y0) * r, 0.0, h);
      const double cols = std::clamp((x1 - bounds.x0) * r, 0.0, w) - std::clamp((x0 - bounds.x0) * r, 0.0, w);
      // Half the surrounding box stands for the triangle's pixels: 10 rows by 20 columns cost 10 +
      // 100 + 1 = 111. The 1 makes triangles off the raster count too, so an endless stream of
      // them still meets the limit.
      const double cost = std::isfinite(rows) && std::isfinite(cols) ? rows + rows * cols / 2 + 1 : 1;
      // Compared with what is left before adding, so shading_work_ never passes its maximum and
      // the subtraction cannot wrap. The count belongs to the reader and adds up over meshes.
      if (cost > double(max_shading_work_ - shading_work_)) fail(ReadError::Kind::interpreter);
      shading_work_ += std::size_t(cost);
      shade::MeshTriangle mt;
      for (std::size_t k = 0; k < 3; ++k) {
        mt.v[k].p = t.p[k];
        // The values of the three vertices lie one after another: with 3 per vertex, vertex 1
        // takes positions 3 to 5.
        const auto from = t.values.begin() + std::ptrdiff_t(k * t.values_per_vertex);
        mt.v[k].values.assign(from, from + std::ptrdiff_t(t.values_per_vertex));
      }
      sink(mt);
    });
  };
  auto area = shade::rasterize_shading(sp, bounds, nullptr, r);
  if (!area) return std::nullopt;
  if (std::none_of(area->mask.begin(), area->mask.end(), [](std::uint8_t b) { return b != 0; }))
    return std::nullopt;
  std::vector<std::uint8_t> bytes(area->values.size());
  std::transform(area->values.begin(), area->values.end(), bytes.begin(), to_byte);
  // The listed channels are applied to whole pixels of n bytes, after the conversion to bytes. The
  // other spaces keep the samples as drawn.
  if (const auto* l = listed ? std::get_if<ListedInks>(&*listed) : nullptr)
    bytes = apply(l->channels, bytes, n);
  image.samples = Bytes(std::move(bytes));
  image.width = area->width;
  image.height = area->height;
  image.transform = shade::area_transform(bounds, area->width, area->height, area->scale);
  // Alpha is kept only if some pixel is not fully covered; a mesh that fills its bounds goes
  // without one.
  if (!std::all_of(area->mask.begin(), area->mask.end(), [](std::uint8_t b) { return b == 255; }))
    image.alpha = Bytes(std::move(area->mask));
  image.overprint = overprint;
  return image;
}

// Builds a gradient in ink tints from the shading's function, sampled into stops. Nullopt means
// the colour space cannot be expressed in inks here. The shape is given with its transform and
// both ends extended; callers limit it by a band or put the real extends back.
std::optional<Gradient> PageReader::gradient(const read::InkShade& shade, const Colour& space) {
  using Kind = Colour::Kind;
  std::size_t n = 0;
  // The interpreter's samples are as the function gave them: held here to the 0..1 of every
  // component but Lab's.
  const auto values_at = [&](float t) {
    // A component that is not finite becomes 0. Lab is passed on as it is, because clamping to
    // 0..1 would destroy its colours.
    auto v = shade.values_at(t);
    if (space.kind != Kind::lab)
      for (auto& x : v) x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    return v;
  };
  std::function<std::vector<float>(float)> sampler = values_at;
  std::function<std::vector<std::pair<InkId, float>>(const std::vector<float>&)> colour;
  const std::vector<InkId> process{0, 1, 2, 3};
  switch (space.kind) {
    case Kind::gray:
      n = 1;
      colour = [](const std::vector<float>& v) { return shade::stop_color(shade::GreyInks{}, v); };
      break;
    case Kind::cmyk:
      n = 4;
      colour = [&](const std::vector<float>& v) { return shade::stop_color(process, v); };
      break;
    case Kind::rgb:
    case Kind::lab:
      // Through the page's CMYK conversion, as solid colours of these spaces go.
      n = 4;
      // The conversion happens inside the sampler, so stops are chosen on the ink values and
      // follow the bends the conversion adds. Interpolating between converted end colours alone
      // would miss them. A colour without an ink gives an empty sample.
      sampler = [&](float t) -> std::vector<float> {
        const auto ink = inks_.ink_color(Colour{space.kind, values_at(t), {}, {}});
        if (!ink) return {};
        std::vector<float> out;
        for (const auto& [id, v] : std::get<Tints>(*ink).tints) out.push_back(v);
        return out;
      };
      colour = [&](const std::vector<float>& v) { return shade::stop_color(process, v); };
      break;
    case Kind::colorants: {
      const auto listed = inks_.space_inks(space);
      if (!listed) return std::nullopt;
      const auto& l = std::get<ListedInks>(*listed);
      n = space.colorants.size();
      // l and n are captured by value: listed ends with this block, but colour is called after it.
      colour = [l, n](const std::vector<float>& v) {
        return shade::stop_color(l.ids, apply_f32(l.channels, v, n));
      };
      break;
    }
    default:
      return std::nullopt;
  }
  Gradient g;
  for (const auto& stop : shade::sample_stops(n, sampler))
    g.stops.push_back({stop.t, InkColor{Tints{colour(stop.values)}}});
  // Both kinds read the same places for their two points, 0 and 1, then 3 and 4. Places 2 and 5
  // are the radii and are skipped for an axial shading.
  const auto& c = shade.coords;
  if (shade.kind == read::InkShade::Kind::axial)
    g.shape = LinearShape{c[0], c[1], c[3], c[4], shade.transform};
  else
    g.shape = RadialShape{c[0], c[1], c[2], c[3], c[4], c[5], shade.transform};
  g.extend = {true, true};
  return g;
}

}  // namespace vt::prepress::flatten::pdf::device
