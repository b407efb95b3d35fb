/*
 * Writes a new PDF from a range of source pages with their transparency removed. Each page is read
 * into a display list, composed into opaque items plus complex regions, and painted, with the
 * regions rasterised on demand while the painter runs. A page that cannot be read either ends the
 * run or, if the options allow, is embedded unchanged. One writer, one font map and one embedded
 * copy of the source serve the whole run, and the first selected page supplies the writer's
 * settings. Page reports are collected in the loop and summed once the file is finished.
 */
#include "prepress/flatten/document.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "pdf/export/surface.h"
#include "pdf/write/write.h"
#include "pdf/write/write_images.h"
#include "prepress/flatten/font/probe.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/flatten/raster/raster.h"
#include "prepress/flatten/setup.h"
#include "prepress/flatten/write/painter.h"

namespace vt::prepress::flatten {

namespace {

namespace pwrite = ::vt::pdf::write;
namespace surface = ::vt::pdf::surface;

using ErrorKind = FlattenDocumentError::Kind;

/// A failure inside the writer's guard: the writer's own (named by the page being written, if any)
/// or one already worded.
struct RunError {
  // When `writer` is true this holds the writer's bare text, and the page is added only after the
  // guard has returned; otherwise it is returned to the caller as it stands.
  FlattenDocumentError error;
  bool writer = false;
  RunError(const pwrite::WriteError& e) : error(e.text()), writer(true) {}  // NOLINT: the guard converts
  explicit RunError(FlattenDocumentError e) : error(std::move(e)) {}
};

RunError on_page(ErrorKind kind, std::size_t page, std::string_view text) {
  return RunError(FlattenDocumentError::on_page(kind, page, text));
}

// `fogra39` leaves the switch for the last return, so a value outside the enumeration also ends
// there. Only `icc` carries the profile along.
FallbackProfile fallback_of(const Fallback& f) {
  switch (f.kind) {
    case Fallback::Kind::fogra39: break;
    case Fallback::Kind::icc: return FallbackProfile{FallbackProfile::Kind::icc, f.icc};
    case Fallback::Kind::none: return FallbackProfile{FallbackProfile::Kind::none, nullptr};
  }
  return FallbackProfile{FallbackProfile::Kind::fogra39, nullptr};
}

ReadConversion conversion_of(const Conversion& c) {
  ReadConversion out;
  switch (c.kind) {
    case Conversion::Kind::output_intent: out.kind = ReadConversion::Kind::output_intent; break;
    case Conversion::Kind::fallback: out.kind = ReadConversion::Kind::fallback; break;
    case Conversion::Kind::device_formulas: out.kind = ReadConversion::Kind::device_formulas; break;
  }
  out.name = c.name;
  out.identifier = c.identifier;
  return out;
}

ReadReport summary(const pdf::ReadReport& r) {
  ReadReport out;
  out.conversion = conversion_of(r.conversion);
  out.images_read = r.images_read;
  out.converted_images = r.converted_images;
  out.resampled_masks = r.resampled_masks;
  out.unreadable_images = r.unreadable_images;
  out.stencils_read = r.stencils_read;
  out.gradients = r.gradients;
  out.rasterised_shadings = r.rasterised_shadings;
  out.replicated_tiles = r.replicated_tiles;
  out.rasterised_patterns = r.rasterised_patterns;
  out.failed_patterns = r.failed_patterns;
  out.clip_glyphs = r.clip_glyphs;
  out.dropped_tints = r.dropped_tints;
  out.annotations = r.annotations;
  return out;
}

/// Whether the path is one axis-aligned rectangle holding `page`.
bool covers(const ::vt::geom::BezPath& path, const ::vt::geom::Rect& page) {
  using ::vt::geom::PathElKind;
  // Accepts a single subpath of straight lines with an optional close as its last element. Curves,
  // a second subpath, or a close followed by anything else return false, which merely leaves the
  // group in place.
  const auto& els = path.elements();
  if (els.empty() || els.front().kind != PathElKind::move_to) return false;
  std::vector<::vt::geom::Point> corners{els.front().p[0]};
  for (std::size_t i = 1; i < els.size(); ++i) {
    if (els[i].kind == PathElKind::close_path && i + 1 == els.size()) break;
    if (els[i].kind != PathElKind::line_to) return false;
    corners.push_back(els[i].p[0]);
  }
  // Five points are allowed because some paths draw the line back to the start before closing,
  // which repeats the first corner.
  if (corners.size() < 4 || corners.size() > 5) return false;
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  // Each point must lie on a corner of the bounding box and each edge, the closing one included,
  // must be horizontal or vertical. The bow-tie (0,0), (100,50), (100,0), (0,50) passes the first
  // test but fails the second on its diagonal first edge. Comparisons are exact, so a slightly
  // rotated rectangle is refused.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % corners.size()];
    if ((a.x != x0 && a.x != x1) || (a.y != y0 && a.y != y1)) return false;
    if (a.x != b.x && a.y != b.y) return false;
  }
  return x0 <= page.x0 && y0 <= page.y0 && x1 >= page.x1 && y1 >= page.y1;
}

/// A top-level group that only clips to a rectangle holding the page clips nothing; its items
/// take its place, so that the composition plans them one by one rather than as one group.
void lift_page_clips(DisplayList& list) {
  // Rebuilds the list in painting order, with a lifted group's children taking its position. This
  // has to happen before composition, because plans and regions refer to top-level items by index.
  std::vector<Item> out;
  out.reserve(list.items.size());
  bool lifted = false;
  for (auto& item : list.items) {
    auto* g = std::get_if<GroupItem>(&item);
    if (g && g->clip && !g->text && !g->mask && g->opacity == 1 && g->blend == 0 && !g->isolated && !g->knockout &&
        covers(*g->clip, list.page)) {
      for (auto& child : g->items) out.push_back(std::move(child));
      lifted = true;
    } else {
      out.push_back(std::move(item));
    }
  }
  list.items = std::move(out);
  // Lifted children may be page clips themselves, so the pass repeats until one lifts nothing. Two
  // nested page clips take three passes; it ends because each repeat follows the removal of at
  // least one group.
  if (lifted) lift_page_clips(list);
}

/// Source page `i` drawn unchanged onto a new output page of its rendering size, from the run's
/// one embeddable copy of the source (made on first use).
std::expected<void, RunError> copy_page(pwrite::Writer& writer, surface::Output& output,
                                        std::shared_ptr<pwrite::EmbeddedPdf>& embedded,
                                        std::span<const std::uint8_t> bytes,
                                        const ::vt::pdf::read::PageInfo& info, std::size_t i) {
  const auto page_box = [&] { return on_page(ErrorKind::write, i, write::WriteError{write::write_error::PageBox{}}.text()); };
  const double w = info.width, h = info.height;
  // The page size is checked before the source is embedded or a page added, so a refused size
  // leaves the output without a half-made page.
  auto boxes = page_settings(info, {0, 0, w, h});
  if (!boxes) return std::unexpected(page_box());
  // The copy of the source bytes is made only when the first unreadable page turns up; later ones
  // reuse it through the caller's pointer.
  if (!embedded) {
    auto opened = pwrite::EmbeddedPdf::open(
        std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    if (!opened) return std::unexpected(RunError(opened.error()));
    embedded = std::move(*opened);
  }
  auto form = embedded->page(writer, i);
  if (!form) return std::unexpected(RunError(form.error()));
  auto added = writer.add_page(*boxes);
  if (!added) return std::unexpected(page_box());
  auto page = surface::Surface::page(output, writer.page(*added), boxes->height);
  // The form shows the page's crop box in PDF space (y up); the output page is y down.
  const ::vt::geom::Rect& s = form->shown;
  // Scales the shown box to the output page and flips y. For a box from (10,20) to (110,220) on a
  // 100 by 200 page both scales are 1 and the offsets are -10 and 220, so y 20 lands at 200, the
  // bottom, and y 220 at 0, the top. The 1e-9 floor avoids dividing by zero for an empty box.
  const double sx = boxes->width / std::fmax(s.width(), 1e-9),
               sy = boxes->height / std::fmax(s.height(), 1e-9);
  page.draw_xobject(form->form, {sx, 0, 0, -sy, -sx * s.x0, boxes->height + sy * s.y0});
  std::move(page).finish();
  return {};
}

/// The bounds of each run of text `item` draws, limited by `within` and by the clips of the groups
/// around the run; runs that paint no ink are passed over. Masks draw nothing and are not walked.
void text_boxes(const Item& item, ::vt::geom::Rect within, std::vector<::vt::geom::Rect>& out) {
  // Text painted with a gradient is counted without looking at its stops; only a solid `NoInk`
  // paint is passed over.
  if (const auto* t = std::get_if<TextItem>(&item)) {
    const auto* solid = std::get_if<Solid>(&t->paint);
    if (solid && std::holds_alternative<NoInk>(solid->color)) return;
    const auto box = t->outline.bounding_box();
    if (!box) return;
    if (const auto part = box->intersect(within); !part.is_empty()) out.push_back(part);
    return;
  }
  const auto* g = std::get_if<GroupItem>(&item);
  if (!g) return;
  // `within` is a copy, so the narrowing reaches this group's children and not its siblings. Clips
  // count by their bounding boxes, so a reported box may be larger than the text visible through a
  // curved clip. Text spanning x 0 to 100 under a clip from 40 to 200, in a region from 0 to 60,
  // is reported from 40 to 60.
  if (g->clip) {
    const auto clip = g->clip->bounding_box();
    if (!clip) return;
    within = within.intersect(*clip);
    if (within.is_empty()) return;
  }
  for (const Item& child : g->items) text_boxes(child, within, out);
}

/// Where the region's raster covers text of the page's items.
void rasterised_text(const DisplayList& list, const compose::ComplexRegion& region,
                     std::vector<::vt::geom::Rect>& out) {
  const auto within = region.path.bounding_box();
  if (!within) return;
  for (const std::size_t i : region.items)
    if (i < list.items.size()) text_boxes(list.items[i], *within, out);
}

// Adds onto the report's counters, so it must run once per report. Pages without a resolution do
// not affect the lowest one: 300, none and 150 give 150. Pages copied unchanged have no entry in
// `pages` and add nothing.
void totals(FlattenDocumentReport& report) {
  for (const auto& [index, page] : report.pages) {
    if (page.lowest_resolution)
      report.lowest_resolution =
          std::min(report.lowest_resolution.value_or(*page.lowest_resolution), *page.lowest_resolution);
    report.flattened_items += page.composition.flattened;
    report.complex_regions += page.composition.complex_regions;
    report.complex_groups += page.composition.groups.size();
    report.regions_rasterised += page.regions_rasterised;
    report.pixels_rasterised += page.pixels_rasterised;
    report.images_read += page.reading.images_read;
    report.unreadable_images += page.reading.unreadable_images;
    report.failed_patterns += page.reading.failed_patterns;
    report.dropped_tints += page.reading.dropped_tints;
    report.annotations += page.reading.annotations;
  }
}

}  // namespace

std::expected<Flattened, FlattenDocumentError> flatten_document(std::span<const std::uint8_t> pdf,
                                                               const FlattenDocumentOptions& options) {
  return flatten_document_with_progress(pdf, options, [](std::size_t, std::size_t) {});
}

std::expected<Flattened, FlattenDocumentError> flatten_document_with_progress(std::span<const std::uint8_t> bytes,
                                                                             const FlattenDocumentOptions& options,
                                                                             const Progress& progress) {
  // 1.
  auto source = pdf::open_for_reading(bytes);
  if (!source) return std::unexpected(FlattenDocumentError::open(source.error().text()));
  // 2.
  const std::size_t count = source->page_count().value_or(0);
  // The range is zero-based and half-open: {2, 5} takes pages 2, 3 and 4. A page count that cannot
  // be had becomes 0, so the default range is then empty and is refused here, as is one reaching
  // past the end.
  const auto [start, end] = options.pages.value_or(std::pair<std::size_t, std::size_t>{0, count});
  if (end > count || start >= end) return std::unexpected(FlattenDocumentError::pages(start, end, count));
  // 3.
  pdf::ReadOptions read;
  read.fallback = fallback_of(options.read.fallback);
  read.resolution = options.read.resolution;
  read.annotations = options.read.annotations;
  read.probe = font::embeds;
  Colors colors(*source, read.fallback);
  // Fetched before the guard because the writer is created from this page's settings, and later
  // pages compare their profiles with it.
  auto first = colors.get(std::uint32_t(start));
  if (!first) return std::unexpected(first.error());
  // 4.
  FlattenDocumentReport report;
  // The page being worked on, kept outside the guard so that a writer failure can still be tied to
  // a page after the lambda has been left.
  std::optional<std::size_t> current;
  auto written = pwrite::guard([&]() -> std::expected<std::vector<std::uint8_t>, RunError> {
    auto config = pwrite::configuration(options.version, pwrite::kNoValidator);
    if (!config) return std::unexpected(RunError(config.error()));
    pwrite::Settings settings = (*first)->settings;
    settings.configuration = *config;
    settings.pdfx_version = options.pdfx_version;
    settings.pdfx_conformance = options.pdfx_conformance;
    auto writer = pwrite::Writer::create(std::move(settings), metadata(bytes, options.producer));
    // Asked of the writer rather than of `settings`, which has been moved from by now.
    const std::size_t colorants = write::max_colorants_of(writer.settings());
    write::FontMap fonts;
    surface::Output output(writer);
    std::shared_ptr<pwrite::EmbeddedPdf> embedded;
    for (std::size_t i = start; i < end; ++i) {
      current = i;
      const auto index = std::uint32_t(i);
      auto color = colors.get(index);
      if (!color) return std::unexpected(RunError(color.error()));
      // A differing profile is recorded, not refused: the page is still read, rasterised and
      // painted with its own colour setup, while the file keeps the first page's settings. Pages
      // later copied unchanged are listed too.
      if (i != start && !same_profile((*color)->profile, (*first)->profile)) report.intent_mismatch.push_back(i);
      const auto info = source->page(index);
      if (!info) return std::unexpected(on_page(ErrorKind::read, i, fmt::format("page {} does not exist", i)));
      auto list = pdf::read_page_in(*source, index, read, (*color)->reading);
      if (!list) {
        // Only a failed read can fall back to copying; a page that reads but fails in composition
        // or painting ends the run.
        if (!options.keep_unreadable)
          return std::unexpected(on_page(ErrorKind::read, i, list.error().text()));
        if (auto copied = copy_page(writer, output, embedded, bytes, *info, i); !copied)
          return std::unexpected(std::move(copied.error()));
        report.unflattened.emplace_back(i, list.error().text());
        // Counts within the selected range, so pages {2, 5} report 1 of 3, 2 of 3 and 3 of 3.
        // Copied pages count as well.
        progress(i - start + 1, end - start);
        continue;
      }
      auto& [display, reading] = *list;
      lift_page_clips(display);
      auto composed = compose::flatten(display, options.tolerance, options.max_regions);
      if (!composed) return std::unexpected(on_page(ErrorKind::flatten, i, composed.error().message()));
      // Created per page, after the lifting, so that region item indices match `display` and its
      // counters cover this page alone.
      raster::Rasterizer rasterizer(display, (*color)->settings, (*color)->profile, *(*color)->conversion,
                                    options.resolution);
      const auto& r = display.page;
      auto boxes = page_settings(*info, r);
      const auto page_box = [&] { return on_page(ErrorKind::write, i, write::WriteError{write::write_error::PageBox{}}.text()); };
      if (!boxes) return std::unexpected(page_box());
      auto added = writer.add_page(*boxes);
      if (!added) return std::unexpected(page_box());
      FlattenPageReport page_report;
      {
        auto page = surface::Surface::page(output, writer.page(*added), boxes->height);
        // Moves the display list's page corner to the output's origin. The push must be matched by
        // the pop below, under the same condition.
        const bool moved = r.x0 != 0 || r.y0 != 0;
        if (moved) page.push_transform(::vt::geom::Affine::translate({-r.x0, -r.y0}));
        auto painted = write::write_flattened_with_fonts(
            output, page, display, *composed, *(*color)->conversion, colorants, fonts,
            [&](const compose::ComplexRegion& region) {
              // The painter calls this for a complex region when it needs the raster. Text under
              // it is noted only if an image came back, so failed or empty rasters do not list any
              // text as rasterised.
              auto image = rasterizer.region(region);
              if (image && *image) rasterised_text(display, region, page_report.rasterised_text);
              return image;
            });
        if (moved) page.pop();
        std::move(page).finish();
        // Checked only after the transform is popped and the surface finished, so both happen on
        // failure too.
        if (!painted) return std::unexpected(on_page(ErrorKind::write, i, painted.error().text()));
      }
      // The report can be moved out only now that the painter is done with `composed`. The
      // rasteriser's counters below are likewise final only after painting, since the callback
      // drives them.
      page_report.composition = std::move(composed->report);
      page_report.reading = summary(reading);
      page_report.lowest_resolution = rasterizer.lowest;
      page_report.regions_rasterised = rasterizer.regions;
      page_report.pixels_rasterised = rasterizer.pixels;
      report.pages.emplace_back(i, std::move(page_report));
      progress(i - start + 1, end - start);
    }
    // 5.
    current.reset();
    auto finished = std::move(writer).finish();
    if (!finished) return std::unexpected(RunError(finished.error()));
    return std::move(*finished);
  });
  if (!written) {
    // The writer's own errors get the page number here if one was in progress; errors from the
    // loop were already worded with theirs and pass through unchanged.
    if (written.error().writer && current)
      return std::unexpected(FlattenDocumentError::on_page(ErrorKind::write, *current, written.error().error.text()));
    return std::unexpected(std::move(written.error().error));
  }
  // 6.
  totals(report);
  return Flattened{std::move(*written), std::move(report)};
}

}  // namespace vt::prepress::flatten
