/*
 * Draws the printer's marks around a sheet's trim: crop and bleed lines as one stroked path, then
 * a line of page information as text. Exporter::marks does the drawing and leaves the geometry,
 * the wording and the mapping from glyphs to text to the helpers in the marks namespace, which
 * touch no surface. Lines and text share one distance from the trim and one registration colour.
 * The lines come first and need no font, so they are drawn even when the text has to be left out.
 */
#include "pdf/export/marks.h"

#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "compose/shaping.h"
#include "fonts/db.h"
#include "pdf/export/common.h"
#include "pdf/export/exporter.h"
#include "pdf/export/metadata.h"
#include "pdf/write/font.h"

namespace vt::pdf {

namespace marks {

namespace {

// Each line starts with its own move, so the path holds separate strokes with no joins between
// them.
void line(geom::BezPath& path, geom::Point from, geom::Point to) {
  path.move_to(from);
  path.line_to(to);
}

/// Eight lines of `length` running away from the sheet, `s` outside the trim: horizontal ones at
/// heights `top` and `bottom`, vertical ones at `left` and `right`.
void corner_lines(geom::BezPath& path, const geom::Rect& trim, double s, double length, double left, double top,
                  double right, double bottom) {
  const double l = trim.x0, t = trim.y0, r = trim.x1, b = trim.y1;
  // With a trim from 0 to 100, s = 6 and length = 10, this line runs from x = -6 out to x = -16.
  // The gap keeps the marks off the trimmed page.
  line(path, {l - s, top}, {l - s - length, top});
  line(path, {left, t - s}, {left, t - s - length});
  line(path, {l - s, bottom}, {l - s - length, bottom});
  line(path, {left, b + s}, {left, b + s + length});
  line(path, {r + s, top}, {r + s + length, top});
  line(path, {right, t - s}, {right, t - s - length});
  line(path, {r + s, bottom}, {r + s + length, bottom});
  line(path, {right, b + s}, {right, b + s + length});
}

}  // namespace

geom::BezPath mark_lines(const Marks& marks, const pipeline::Sheet& sheet, double distance) {
  geom::BezPath path;
  const geom::Rect& t = sheet.trim;
  const geom::Rect& b = sheet.bleed;
  if (marks.crop) corner_lines(path, t, distance, kCropLength, t.x0, t.y0, t.x1, t.y1);
  // Without any bleed the bleed lines would lie on the same axes as the crop lines, so they are
  // left out.
  const bool bled = b.x0 < t.x0 || b.y0 < t.y0 || b.x1 > t.x1 || b.y1 > t.y1;
  // The gap is still measured from the trim; only the positions along the edges come from the
  // bleed. A trim of 0 to 100 with a bleed of -3 to 103 puts the vertical lines at x = -3 and 103.
  if (marks.bleed && bled) corner_lines(path, t, distance, kBleedLength, b.x0, b.y0, b.x1, b.y1);
  return path;
}

double stroke_width(const Marks& marks) {
  // fmax also returns the minimum when the weight is NaN.
  return std::fmax(marks.weight, kMinWeight);
}

std::string page_info(std::string_view title, std::string_view label, std::optional<std::int64_t> time) {
  std::string text = fmt::format("{}    Page {}", title, label);
  if (time) {
    const auto d = metadata::civil(*time);
    text += fmt::format("    {:04}-{:02}-{:02} {:02}:{:02} UTC", d.year, d.month, d.day, d.hour, d.minute);
  }
  return text;
}

// Gives each glyph the half-open byte range of the text it stands for, ending where the next
// different cluster starts. Clusters {0, 0, 2, 3} over 5 bytes give [0, 2), [0, 2), [2, 3) and [3,
// 5): glyphs of one cluster share its whole range.
std::vector<std::pair<std::size_t, std::size_t>> glyph_ranges(std::span<const std::uint64_t> clusters,
                                                              std::size_t text_size) {
  const std::size_t n = clusters.size();
  std::vector<std::pair<std::size_t, std::size_t>> out(n);
  // From the back: the first following differing cluster is the next glyph's, or the one it saw.
  std::optional<std::uint64_t> differing;
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 < n && clusters[i + 1] != clusters[i]) differing = clusters[i + 1];
    // Both ends are capped at the text's size, and a following cluster below this one is not taken
    // as the end, so no range runs backwards or past the text.
    const std::uint64_t start = std::min<std::uint64_t>(clusters[i], text_size);
    const std::uint64_t end = differing && *differing >= clusters[i] ? std::min<std::uint64_t>(*differing, text_size)
                                                                     : text_size;
    out[i] = {std::size_t(start), std::size_t(end)};
  }
  return out;
}

}  // namespace marks

void Exporter::marks(surface::Surface& s, const pipeline::Sheet& sheet, std::string_view title,
                     std::optional<std::int64_t> time) {
  const Marks& m = options.marks;
  if (!m.any()) return;
  const double distance = pipeline::marks_distance(doc, options);
  const surface::Color registration = common::registration(pdfa, 1);
  // 2-4.
  const geom::BezPath lines = marks::mark_lines(m, sheet, distance);
  if (!lines.is_empty()) {
    surface::StrokeStyle style;
    style.paint = registration;
    style.width = float(marks::stroke_width(m));
    style.miter_limit = float(marks::kMiterLimit);
    style.cap = surface::LineCap::butt;
    style.join = surface::LineJoin::miter;
    // Without a fill the path is only stroked.
    s.set_fill(std::nullopt);
    s.set_stroke(style);
    s.draw_path(lines);
    // Cleared here because the text part below can return early in several places.
    s.set_stroke(std::nullopt);
  }
  // 5.
  if (!m.page_info) return;
  const auto face = fonts::FontDb::global().face(marks::kInfoFamily, marks::kInfoStyle);
  if (!face) return;
  const auto font = this->font(*face);
  if (!font) return;
  const std::string text = marks::page_info(title, sheet.label, time);
  const auto shaped = compose::shape::shape(*face, text, {});
  if (shaped.empty()) return;
  std::vector<std::uint64_t> clusters;
  clusters.reserve(shaped.size());
  // The clusters serve as byte offsets into text, which is what the decoding below relies on.
  for (const auto& g : shaped) clusters.push_back(g.cluster);
  const auto ranges = marks::glyph_ranges(clusters, text.size());
  const double em = face->units_per_em();
  surface::GlyphRun run;
  run.size = marks::kInfoSize;
  // The text starts below the trim's bottom left corner, as y grows downwards.
  run.start = {sheet.trim.x0 + distance + marks::kInfoX, sheet.trim.y1 + distance + marks::kInfoY};
  for (std::size_t i = 0; i < shaped.size(); ++i) {
    const auto& g = shaped[i];
    surface::GlyphRecord r;
    r.code = std::uint16_t(g.glyph);
    r.width = (*font)->width(g.glyph);
    // Font units become fractions of an em: an advance of 1024 at 2048 units per em is 0.5.
    r.x_advance = g.x_advance / em;
    r.x_offset = g.x_offset / em;
    r.y_offset = g.y_offset / em;
    run.glyphs.push_back(r);
    std::u32string chars;
    const auto [start, end] = ranges[i];
    // A glyph can stand for several characters, as a ligature does, so its whole range is decoded
    // and handed to the font with the glyph.
    for (std::size_t at = start; at < end;) {
      const auto d = base::utf8::decode(text, at);
      chars += d.code_point;
      at += d.length;
    }
    (*font)->use(g.glyph, chars);
  }
  run.spans.push_back({0, run.glyphs.size(), text});
  s.set_fill(common::solid_fill(registration), 1);
  s.set_stroke(std::nullopt);
  s.draw_glyphs((*font)->object(output.writer()), run);
  s.set_fill(std::nullopt);
}

}  // namespace vt::pdf
