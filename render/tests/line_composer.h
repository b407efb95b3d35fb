#pragma once
// Stand-ins for text composition and drawing while neither exists: the composer sets a story's
// shown text (runs hidden by conditions left out) into lines of 4 pt a byte and 10 pt apart, frame
// after frame in thread order, each byte a glyph of its own value; the text hand-off draws each
// glyph as a bar whose height follows its value, and the stroke hand-off draws the stroke kind a
// stroke style names (dashed or solid). A repaint can then see text, conditions and stroke styles
// change pixels.

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "compose/cache.h"
#include "doc/document.h"
#include "render/color.h"
#include "render/renderer.h"

namespace vt::render::test {

inline constexpr double kByteAdvance = 4;
inline constexpr double kLineStep = 10;

inline compose::ComposedStory compose_lines(const doc::Document& d, doc::StoryId id) {
  compose::ComposedStory c;
  c.story = id;
  const doc::Story* story = d.story(id);
  if (!story) return c;
  std::vector<std::uint64_t> shown;  // byte offsets of the text left to show
  std::uint64_t at = 0;
  for (const doc::CharRun& run : story->runs()) {
    const auto* names = run.format.over.conditions();
    const bool hidden = names && d.conditions_hide(*names);
    for (std::uint64_t i = 0; i < run.len; ++i)
      if (!hidden) shown.push_back(at + i);
    at += run.len;
  }
  const std::string text = story->text();
  std::size_t next = 0;
  for (doc::ItemId frame : story->frames) {
    const doc::Item* item = d.item(frame);
    if (!item || !item->text_frame()) continue;
    compose::FrameText f;
    f.frame = frame;
    const geom::Rect b = item->inner_bounds();
    const auto per_line = static_cast<std::size_t>(std::max(1.0, std::floor(b.width() / kByteAdvance)));
    const auto lines = static_cast<std::size_t>(std::max(1.0, std::floor(b.height() / kLineStep)));
    for (std::size_t k = 0; k < lines && next < shown.size(); ++k) {
      const std::size_t n = std::min(per_line, shown.size() - next);
      compose::Line line;
      line.start = shown[next];
      line.end = shown[next + n - 1] + 1;
      line.baseline = b.y0 + kLineStep * static_cast<double>(k + 1);
      line.x0 = b.x0;
      line.end_x = b.x0 + kByteAdvance * static_cast<double>(n);
      std::vector<compose::PlacedGlyph> glyphs(n);
      for (std::size_t j = 0; j < n; ++j) {
        compose::PlacedGlyph& g = glyphs[j];
        g.x = b.x0 + kByteAdvance * static_cast<double>(j);
        g.line_offset = line.offset_of(shown[next + j]);
        g.text_len = 1;
        g.glyph = static_cast<unsigned char>(text[shown[next + j]]);
        g.inked = true;
      }
      line.glyphs = std::move(glyphs);
      f.lines.push_back(line);
      next += n;
    }
    c.frames.push_back(std::move(f));
  }
  return c;
}

inline compose::cache::Seams line_seams() {
  compose::cache::Seams s;
  s.compose_among = [](const doc::Document& d, doc::StoryId story, const compose::cache::ComposeOptions&,
                       std::span<const compose::SharedComposition>) { return compose_lines(d, story); };
  return s;
}

/// Text as bars and stroke kinds through the document's stroke styles.
inline void install_stand_ins(Renderer& r) {
  r.handoffs.text = [](Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item&,
                       const compose::SharedComposition&, const compose::FrameText& text,
                       const geom::Affine& xf) -> std::uint64_t {
    rc.set_transform(cx.xf * xf);
    rc.set_paint(SolidPaint{{0, 0, 0, 1}});
    std::uint64_t glyphs = 0;
    for (const compose::Line& l : text.lines)
      for (const compose::PlacedGlyph& g : l.glyphs) {
        rc.fill_rect({g.x, l.baseline - 2 - g.glyph % 6, g.x + 3, l.baseline - 1});
        ++glyphs;
      }
    return glyphs;
  };
  r.handoffs.stroke = [](Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                         const geom::BezPath& outline, const geom::Affine& xf) {
    const geom::Affine to_device = cx.xf * xf;
    rc.set_transform(to_device);
    const geom::Rect box = outline.bounding_box().value_or(geom::Rect{});
    if (!set_fill_paint(rc, *cx.doc, item.stroke->as_fill(), box, to_device)) return;
    Stroke s;
    s.width = item.stroke->weight;
    const doc::StrokeType kind = cx.doc->stroke_kind(item.stroke->kind);
    if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&kind.kind)) s.dashes = dashed->pattern;
    rc.stroke_path(outline, s);
    rc.set_paint_transform({});
  };
}

}  // namespace vt::render::test
