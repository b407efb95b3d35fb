/*
 * Runs the PDF interpreter over one page and gathers what it paints as a DisplayList with a
 * ReadReport; it also holds the path helpers for strokes, dashes and fills. A document from
 * open_for_reading goes to read_page_in with a ColorSetup, which read_color takes from the output
 * intent or else from the fallback profile. One PageInks serves the reader device and the finished
 * list, so spots met during the run end up in the list's ink set. Failures come back as a
 * ReadError, whose text method words them.
 */
#include "prepress/flatten/pdf/reader.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "geom/stroke.h"
#include "prepress/flatten/geom/arrangement.h"
#include "prepress/flatten/geom/regions.h"
#include "prepress/flatten/pdf/reader_device.h"

namespace vt::prepress::flatten::pdf {

namespace {

namespace read = ::vt::pdf::read;
using ::vt::geom::Affine;
using ::vt::geom::BezPath;
using ::vt::geom::PathElKind;

// Subpath starts and closes, and the control polygon's length.
std::pair<double, double> dash_measure(const BezPath& path) {
  // A curve is never longer than its control polygon, so the length errs on the high side and the
  // dash estimate with it.
  double ends = 0, length = 0;
  ::vt::geom::Point current{0, 0}, start{0, 0};
  const auto leg = [&](::vt::geom::Point to) {
    length += std::hypot(to.x - current.x, to.y - current.y);
    current = to;
  };
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:
        ends += 1;
        current = start = el.p[0];
        break;
      case PathElKind::line_to: leg(el.p[0]); break;
      case PathElKind::quad_to:
        leg(el.p[0]);
        leg(el.p[1]);
        break;
      case PathElKind::curve_to:
        leg(el.p[0]);
        leg(el.p[1]);
        leg(el.p[2]);
        break;
      case PathElKind::close_path:
        ends += 1;
        // Adds the closing edge and puts current back at start, where a segment following without
        // a move_to begins.
        leg(start);
        break;
    }
  }
  return {ends, length};
}

}  // namespace

std::string ReadError::text() const {
  switch (kind) {
    case Kind::open: return open.text();
    case Kind::page_missing: return fmt::format("page {} does not exist", page);
    case Kind::profile: return fmt::format("the fallback profile can't be a printing condition: {}", profile.text());
    case Kind::interpreter: return "the PDF interpreter failed on the page";
    case Kind::not_built: return fmt::format("page {} (from 0): a shading that is neither a gradient nor a mesh can't be flattened", page);
    case Kind::transfer: return fmt::format("page {} (from 0): a soft mask's transfer function (/TR) can't be read", page);
    case Kind::alpha_transfer:
      return fmt::format("page {} (from 0): an alpha soft mask's transfer function (/TR) is not applied", page);
  }
  return {};
}

// False means the stroke is drawn solid, as outline_stroke does; it covers broken dash arrays as
// well as ones that would yield too many dashes.
bool usable_dashes(const BezPath& path, std::span<const double> dashes) {
  if (dashes.empty()) return false;
  double period = 0;
  for (const double d : dashes) {
    if (!std::isfinite(d) || d < 0) return false;
    period += d;
  }
  const bool odd = dashes.size() % 2 != 0;
  const double entries = static_cast<double>(dashes.size()) * (odd ? 2 : 1);
  if (odd) period *= 2;
  // Arrays of nothing but zeros end here, before the division by period.
  if (!(period > 0) || !std::isfinite(period)) return false;
  const auto [ends, length] = dash_measure(path);
  const double count = (ends + length / period) * entries;
  return std::isfinite(count) && count <= k_max_dashes;
}

BezPath outline_stroke(const BezPath& path, const Affine& ctm, const read::InkStroke& stroke) {
  // The square root of the determinant is the mean scale of ctm. A collapsed or non-finite matrix
  // falls back to 1, so the divisions by s below stay finite.
  double s = std::sqrt(std::abs(ctm.determinant()));
  if (!(s > 2.220446049250313e-16) || !std::isfinite(s)) s = 1;
  double width = stroke.width;
  // A missing or invalid width becomes a hairline of about 0.1 on the page: at scale 2 the width
  // is 0.05 before ctm.
  if (!(width > 0) || !std::isfinite(width)) width = 0.1 / s;
  ::vt::geom::StrokeStyle style;
  style.width = width;
  style.join = stroke.join;
  style.miter_limit = stroke.miter_limit;
  style.start_cap = stroke.start_cap;
  style.end_cap = stroke.end_cap;
  if (usable_dashes(path, stroke.dashes)) {
    style.dash_pattern = stroke.dashes;
    style.dash_offset = stroke.dash_phase;
  }
  // Dividing by s makes the tolerance about 0.01 on the page whatever the scale.
  BezPath outline = ::vt::geom::stroke(path, style, 0.01 / s);
  // Applied after stroking, so an uneven ctm stretches the pen's width along with the path.
  outline.apply_affine(ctm);
  return outline;
}

BezPath nonzero(const BezPath& path) {
  BezPath closed = geom::closed(path);
  const BezPath paths[1] = {closed};
  auto u = geom::even_odd_union(paths, geom::ArrangementOptions{});
  // If the union fails, the closed path is returned as it is, so the caller gets a path either
  // way.
  if (!u) return closed;
  return std::move(*u);
}

std::expected<ColorSetup, ReadError> read_color(const read::Document& pdf, std::uint32_t index,
                                                const FallbackProfile& fallback) {
  try {
    if (auto intent = output_intent(pdf, index)) return ColorSetup{std::move(intent->first), std::move(intent->second)};
  } catch (...) {
    // A fault while looking for the output intent counts as finding none.
  }
  // Reached only without a usable output intent, so a bad fallback profile does no harm to a page
  // that has one.
  auto fb = ::vt::prepress::fallback(fallback);
  if (!fb) {
    ReadError e{ReadError::Kind::profile, {}, index, fb.error()};
    return std::unexpected(std::move(e));
  }
  return ColorSetup{std::move(fb->first), std::move(fb->second)};
}

std::expected<read::Document, ReadError> open_for_reading(std::span<const std::uint8_t> bytes) {
  auto doc = read::open_slice(bytes);
  if (!doc) {
    ReadError e{ReadError::Kind::open, doc.error(), 0, {}};
    return std::unexpected(std::move(e));
  }
  return std::move(*doc);
}

std::expected<std::pair<DisplayList, ReadReport>, ReadError> read_page_in(const read::Document& pdf,
                                                                         std::uint32_t index,
                                                                         const ReadOptions& options,
                                                                         ColorSetup color) {
  const auto count = pdf.page_count();
  const auto info = count && index < *count ? pdf.page(index) : std::nullopt;
  // Tested before info, so an index out of range, or a page count that can't be read, reports
  // page_missing, while an existing page whose data can't be read reports interpreter.
  if (!count || index >= *count) return std::unexpected(ReadError{ReadError::Kind::page_missing, {}, index, {}});
  if (!info) return std::unexpected(ReadError{ReadError::Kind::interpreter, {}, index, {}});
  ReadReport report;
  report.conversion = std::move(color.conversion);
  // Counted only when annotations are left out of the run; a count that can't be had is reported
  // as 0.
  if (!options.annotations) report.annotations = read::printable_annotations(pdf, index).value_or(0);
  const ::vt::geom::Rect page{0, 0, static_cast<double>(info->width), static_cast<double>(info->height)};
  // Copied before the move below empties color.simulation, because the reader receives a bare
  // pointer from it.
  const auto simulation = color.simulation;
  PageInks inks(InkSet{}, std::move(color.simulation));
  device::PageReader reader(inks, simulation.get(), options);
  reader.set_page(page);
  read::InkRunOptions run;
  run.annotations = options.annotations;
  // The reader's own flag is handed to the run, which lets the device end the interpretation
  // early.
  run.cancel = &reader.cancel();
  const bool ok = read::run_inks(pdf, index, reader, run);
  // Asked before ok: a run the reader stopped itself may also report failure, and its specific
  // reason would be lost as a plain interpreter error.
  if (const auto kind = reader.stopped()) return std::unexpected(ReadError{*kind, {}, index, {}});
  if (!ok) return std::unexpected(ReadError{ReadError::Kind::interpreter, {}, index, {}});
  DisplayList list;
  list.items = reader.finish_page();
  list.page = page;
  report.dropped_tints = inks.dropped_tints();
  report.gradients = reader.gradients();
  report.rasterised_shadings = reader.rasterised_shadings();
  report.clip_glyphs = reader.clip_glyphs();
  const auto patterns = reader.patterns();
  report.replicated_tiles = patterns[0];
  report.rasterised_patterns = patterns[1];
  report.failed_patterns = patterns[2];
  report.images_read = reader.images().images_read;
  report.converted_images = reader.images().converted_images;
  report.unreadable_images = reader.images().unreadable_images;
  report.stencils_read = reader.images().stencils_read;
  // Moves the set out of inks, so no colour may be resolved through it from here on.
  list.inks = inks.take_set();
  return std::pair{std::move(list), std::move(report)};
}

}  // namespace vt::prepress::flatten::pdf
