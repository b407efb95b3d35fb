// Painting a frame's composed text: decorations, tables, anchored objects, indicators, greeking,
// then underlines, glyphs and strikethroughs from the glyph cache, then footnotes.

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "color/swatch.h"
#include "compose/path_glyphs.h"
#include "render/color.h"
#include "render/stroke.h"
#include "render/text.h"

namespace vt::render {
namespace {

// Smallest determinant still treated as invertible. A uniform scale of s has determinant s * s, so
// this corresponds to shrinking by about a million.
constexpr double kDegenerate = 1e-12;

geom::BezPath segment(geom::Point a, geom::Point b) {
  geom::BezPath p;
  p.move_to(a);
  p.line_to(b);
  return p;
}

/// A rule or decoration colour painted solid; false when the swatch resolves to nothing.
bool set_solid(RasterContext& rc, const doc::Document& doc, std::string_view swatch, float tint) {
  const auto c = doc.resolve_color(swatch, tint);
  // On failure the context keeps its previous paint, so a caller that filled regardless would use
  // the colour of whatever was drawn before.
  if (!c) return false;
  rc.set_paint(SolidPaint{color_of(*c, 1.0f)});
  return true;
}

// Rules are painted in list order, later ones over earlier. One whose colour does not resolve is
// left out and the rest still appear.
void fill_rules(RasterContext& rc, const doc::Document& doc, const std::vector<RuleBox>& rules) {
  for (const RuleBox& r : rules)
    if (set_solid(rc, doc, r.color, r.tint)) rc.fill_rect(r.rect);
}

/// One paint slot per run style, resolved on first use within one frame drawn.
struct Slot {
  // May be a paint of nothing, when the swatch resolves to no colour or gradient.
  GlyphPaint fill;
  std::optional<GlyphPaint> stroke;
};

Slot slot_of(const DrawCx& cx, const compose::RunStyle& style) {
  Slot slot;
  slot.fill = {TextPaint::of(*cx.doc, style.fill, style.fill_tint),
               overprints(cx, style.fill, style.overprint_fill, style.fill_tint)};
  // A stroke that paints nothing is left out of the slot altogether. Both the mask shortcut in
  // `draw_text` and `paint_glyphs` ask whether a stroke is present, and not what it paints.
  TextPaint stroke = stroke_of(*cx.doc, style);
  if (!stroke.is_none())
    slot.stroke = GlyphPaint{std::move(stroke), overprints(cx, style.stroke, style.overprint_stroke, style.stroke_tint)};
  return slot;
}

/// The run's fill through one coverage mask of all its glyphs, overprinting as a path fill would;
/// false, having drawn nothing, when a glyph has no mask.
bool draw_masks(RasterContext& rc, GlyphCache& cache, const doc::Document& doc, const geom::Affine& to_device,
                const geom::Rect& area, const std::vector<PlainGlyph>& glyphs, const GlyphPaint& fill) {
  // There are three outcomes. No run means a glyph had no mask and the caller must fill the path;
  // a run without coverage means there is nothing to paint and the work is done; otherwise the
  // coverage is filled at its own position.
  const auto run = cache.run_mask(glyphs, to_device, rc.width(), rc.height());
  if (!run) return false;
  if (!run->coverage) return true;
  overprinting(rc, fill.overprint, [&] {
    if (fill.paint.set(rc, doc, area, to_device)) rc.fill_mask(run->coverage, run->x, run->y);
    // Setting a gradient may leave a paint transform behind. It is cleared even when nothing was
    // painted, so that the next fill starts from a plain one.
    rc.set_paint_transform({});
  });
  return true;
}

// Frame text and path text both end here, so strokes, overprinting and gradients behave the same
// in the two.
void paint_run(RasterContext& rc, const DrawCx& cx, const geom::Affine& to_device, const geom::Rect& area,
               const geom::BezPath& path, const Slot& slot, const compose::RunStyle& style) {
  paint_glyphs(rc, *cx.doc, to_device, area, path, slot.fill, slot.stroke, style.stroke_behind_fill, style.stroke_weight);
}

}  // namespace

// [SECTION] Paints

TextPaint TextPaint::of(const doc::Document& doc, std::string_view swatch, float tint) {
  // Gradients are looked up first and kept as a fill by name, because their colours depend on an
  // area known only when painting. A plain colour is resolved now, with its tint. A swatch that is
  // neither gives a paint of nothing.
  if (color::resolve_gradient(*doc.swatches, swatch)) {
    doc::Fill f = doc::Fill::of_swatch(std::string(swatch));
    f.tint = tint;
    return {Gradient{std::move(f)}};
  }
  if (const auto c = doc.resolve_color(swatch, tint)) return {Solid{color_of(*c, 1.0f)}};
  return {};
}

// False means there is nothing to paint with, and the caller must skip its fill. The area and
// transform matter to gradients only.
bool TextPaint::set(RasterContext& rc, const doc::Document& doc, const geom::Rect& area,
                    const geom::Affine& to_device) const {
  if (const auto* s = std::get_if<Solid>(&kind)) {
    rc.set_paint(SolidPaint{s->color});
    return true;
  }
  if (const auto* g = std::get_if<Gradient>(&kind)) return set_fill_paint(rc, doc, g->fill, area, to_device);
  return false;
}

TextPaint stroke_of(const doc::Document& doc, const compose::RunStyle& style) {
  if (style.stroke == "[None]") return {};
  return TextPaint::of(doc, style.stroke, style.stroke_tint);
}

// The step draws into its own layer, which is multiplied into the picture when popped: ink of
// (0.14, 0.12, 0.13) over pure red gives (0.14, 0, 0). The step must pop whatever layers it
// pushes, or the pop here would close the wrong one.
void overprinting(RasterContext& rc, bool flag, const std::function<void()>& step) {
  if (flag) rc.push_layer(Composite::source_over, Mix::multiply, 1);
  step();
  if (flag) rc.pop();
}

// The order of painting decides what shows. Behind the fill, the stroke goes first and is partly
// covered; otherwise the fill goes first and the whole stroke lies on top. Fill and stroke get
// separate overprint layers, so an overprinting stroke painted second multiplies with the fill as
// well as with the background.
void paint_glyphs(RasterContext& rc, const doc::Document& doc, const geom::Affine& to_device, const geom::Rect& area,
                  const geom::BezPath& path, const GlyphPaint& fill, const std::optional<GlyphPaint>& stroke,
                  bool stroke_behind_fill, double stroke_weight) {
  auto fill_with = [&](const TextPaint& p) {
    if (p.set(rc, doc, area, to_device)) rc.fill_path(path, geom::FillRule::non_zero);
    rc.set_paint_transform({});
  };
  auto stroke_with = [&](const TextPaint& p, double width) {
    // A stroke of no width (or a NaN one) paints nothing rather than a hairline.
    if (!(width > 0)) return;
    if (p.set(rc, doc, area, to_device)) rc.stroke_path(path, round_stroke(width));
    rc.set_paint_transform({});
  };
  const bool has_fill = !fill.paint.is_none();
  if (!stroke) {
    if (has_fill) overprinting(rc, fill.overprint, [&] { fill_with(fill.paint); });
    return;
  }
  if (stroke_behind_fill) {
    if (!has_fill) {
      // The stroke's inner half is erased, leaving the full weight outside the outline.
      overprinting(rc, stroke->overprint, [&] {
        // The weight is tested first, as a zero or NaN weight should leave nothing. Unlike the
        // case with a fill, the weight is passed undoubled, since `stroke_outside` is what keeps
        // the full weight outside.
        if (stroke_weight > 0 && stroke->paint.set(rc, doc, area, to_device))
          stroke_outside(rc, path, round_stroke(stroke_weight));
        rc.set_paint_transform({});
      });
    } else {
      // Doubled because the fill then hides the inner half: a weight of 3 is stroked 6 wide and
      // shows 3 outside the outline.
      overprinting(rc, stroke->overprint, [&] { stroke_with(stroke->paint, 2 * stroke_weight); });
      overprinting(rc, fill.overprint, [&] { fill_with(fill.paint); });
    }
    return;
  }
  if (has_fill) overprinting(rc, fill.overprint, [&] { fill_with(fill.paint); });
  overprinting(rc, stroke->overprint, [&] { stroke_with(stroke->paint, stroke_weight); });
}

// [SECTION] Areas and strokes

std::optional<geom::Rect> line_box(const compose::Line& line) {
  if (line.glyphs.empty()) return std::nullopt;
  // Glyph shapes can reach past their pen positions, so the box is widened by the ascent, and by
  // at least 1 for very small or zero ascents.
  const double pad = base::max_num(line.ascent, 1.0);
  double lo = line.glyphs.front().x;
  double hi = line.end_x;
  // Looks at each glyph instead of trusting the first and the line's end, since offsets can place
  // one outside both. A negative advance counts as zero.
  for (const auto& g : line.glyphs) {
    lo = base::min_num(lo, g.x);
    hi = base::max_num(hi, g.x + base::max_num(g.advance, 0.0));
  }
  double bottom = line.baseline + base::max_num(line.descent, 0.0);
  if (line.drop_cap) bottom = base::max_num(bottom, line.drop_cap->box.y1);
  // With the glyph at 5, the end at 40, baseline 20, ascent 10 and descent 2, the padding is 10
  // and the box runs from (-5, 0) to (50, 32).
  return geom::Rect{lo - pad, line.baseline - line.ascent - pad, hi + pad, bottom + pad};
}

// The rectangle that gradients in the text are stretched over. The frame's inner bounds are
// carried back into text coordinates; when the item is absent or its transform cannot be inverted,
// the boxes of all lines are joined instead.
geom::Rect text_area(const doc::Document& doc, const compose::FrameText& frame) {
  if (const doc::Item* item = doc.item(frame.frame)) {
    const geom::Affine local = doc.text_local(*item);
    if (std::abs(local.determinant()) > kDegenerate) return local.inverse().transform_rect_bbox(item->inner_bounds());
  }
  std::optional<geom::Rect> area;
  for (const auto& line : frame.lines)
    if (const auto box = line_box(line)) area = area ? area->union_with(*box) : *box;
  // With no item and no glyphs, a unit square still gives a gradient a width and height that are
  // not zero.
  return area.value_or(geom::Rect{0, 0, 1, 1});
}

// Starts as a solid stroke with square caps and changes to a pattern only when the pattern can be
// expanded over `length`. Kinds that are neither dashed nor dotted stay solid here.
Stroke cell_stroke(const doc::StrokeType& type, double weight, double length) {
  Stroke s;
  s.width = weight;
  s.join = Join::round;
  s.cap = Cap::square;
  s.miter_limit = 4;
  if (const auto* d = std::get_if<doc::StrokeType::Dashed>(&type.kind)) {
    if (doc::StrokeType::expandable_dashes(d->pattern, length)) {
      s.dashes = d->pattern;
      s.dash_offset = 0;
      // Square caps would lengthen each dash by the weight and eat into the gaps.
      s.cap = Cap::butt;
    }
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(type.kind)) {
    // A dash of no length with round caps is a dot as wide as the stroke. At weight 2 the dots are
    // 2 across with centres 4 apart, leaving gaps of 2.
    const std::vector<double> dots{0, 2 * weight};
    if (doc::StrokeType::expandable_dashes(dots, length)) {
      s.dashes = dots;
      s.cap = Cap::round;
    }
  }
  return s;
}

// [SECTION] Indicators

namespace {

// Height comes from the line and not from the glyph, so the highlights of neighbouring glyphs join
// into an even band.
geom::Rect glyph_rect(const compose::Line& l, const compose::PlacedGlyph& g) {
  return {g.x, l.baseline - l.ascent, g.x + g.advance, l.baseline + l.descent};
}

// Looks at the styles, which are few, so that an indicator that applies to none of them does not
// walk the glyphs.
template <class Pred>
bool any_style(const compose::ComposedStory& c, Pred pred) {
  return std::any_of(c.styles.begin(), c.styles.end(), pred);
}

/// The glyph rectangles of every glyph of positive advance whose style passes `pred`.
template <class Pred>
void glyph_rects(RasterContext& rc, const compose::ComposedStory& c, const compose::FrameText& f, Pred pred) {
  // Fills with whatever paint the caller has set. A glyph whose style index is out of range is
  // passed over before the style is read.
  for (const auto& l : f.lines)
    for (const auto& g : l.glyphs)
      if (g.advance > 0 && g.style < c.styles.size() && pred(c.styles[g.style])) rc.fill_rect(glyph_rect(l, g));
}

Rgba rgb_color(const std::array<std::uint8_t, 3>& rgb) {
  // Red goes into the lowest byte: {10, 200, 30} becomes 0x1EC80A. The hexadecimal colours in this
  // section are read the same way, so 0xDC6464 is red 100, green 100, blue 220.
  return screen_color(rgb[0] | (std::uint32_t{rgb[1]} << 8) | (std::uint32_t{rgb[2]} << 16), 255);
}

// Null for a glyph that stands for no text, has no valid style or has no tag. The pointer refers
// into the composition's styles and is good only while those are unchanged. A glyph without text
// inside a tagged run ends that run, so brackets close before it and open again after it.
const std::string* tag_of(const compose::ComposedStory& c, const compose::PlacedGlyph& g) {
  if (g.text_len == 0 || g.style >= c.styles.size() || !c.styles[g.style].xml_tag) return nullptr;
  return &*c.styles[g.style].xml_tag;
}

// `first` and `last` are both included, and `p` is the size of one device pixel in text units. The
// first tag of a matching name gives the colour; without one the default stays.
void tag_brackets(RasterContext& rc, const doc::Document& doc, const compose::Line& l, std::size_t first, std::size_t last, const std::string& tag, double p) {
  Rgba color = screen_color(0xDC6464, 255);
  for (const auto& t : doc.xml.tags)
    if (t.name == tag) {
      color = rgb_color(t.color);
      break;
    }
  // Lines are one pixel thick but not under 0.3 units, and the arms are 2.5 pixels long whatever
  // the zoom. The uprights are centred on the run's edges, hence the half thickness.
  const double u = base::max_num(p, 0.3), h = u / 2, t = 2.5 * p;
  const double x0 = l.glyphs[first].x, x1 = l.glyphs[last].x + l.glyphs[last].advance;
  const double top = l.baseline - l.ascent, bottom = l.baseline + l.descent;
  rc.set_paint(SolidPaint{color});
  for (const geom::Rect& r : {geom::Rect{x0 - h, top, x0 + h, bottom}, geom::Rect{x0, top, x0 + t, top + u},
                              geom::Rect{x0, bottom - u, x0 + t, bottom}, geom::Rect{x1 - h, top, x1 + h, bottom},
                              geom::Rect{x1 - t, top, x1, top + u}, geom::Rect{x1 - t, bottom - u, x1, bottom}})
    rc.fill_rect(r);
}

}  // namespace

// Later indicators cover earlier ones where they overlap, so the order of the numbered steps
// matters. All of them are painted before the glyphs of the frame. The paint is left as the last
// step set it.
void draw_text_indicators(RasterContext& rc, const DrawCx& cx, const compose::ComposedStory& c,
                          const compose::FrameText& f, const geom::Affine& to_device) {
  const RenderOptions& o = *cx.options;
  const doc::Document& doc = *cx.doc;
  rc.set_transform(to_device);
  // Size of one device pixel in text units: a scale of 4 has determinant 16 and gives 0.25. The
  // lower bound keeps the division finite.
  const double p = 1.0 / base::max_num(std::sqrt(std::abs(to_device.determinant())), 1e-9);
  // 1. Substituted fonts.
  if (o.highlight_substituted_fonts && any_style(c, [](const auto& s) { return s.missing_font; })) {
    rc.set_paint(SolidPaint{screen_color(0xD6A6FF, 255)});
    glyph_rects(rc, c, f, [](const auto& s) { return s.missing_font; });
  }
  // 2. Keep violations.
  if (o.highlight_keeps) {
    rc.set_paint(SolidPaint{screen_color(0x78ECFF, 255)});
    for (const auto& l : f.lines)
      if (l.keep_violation) rc.fill_rect({l.x0, l.baseline - l.ascent, l.x1, l.baseline + l.descent});
  }
  // 3. H&J violations, by level.
  if (o.highlight_hj) {
    for (const auto& l : f.lines) {
      if (l.hj_level < 1) continue;
      // Levels 1 and 2 have their own colours; 3 and above share the last.
      const std::uint32_t rgb = l.hj_level == 1 ? 0xB0F6FF : l.hj_level == 2 ? 0x70EAFF : 0x30D8FF;
      rc.set_paint(SolidPaint{screen_color(rgb, 255)});
      // At least one unit wide, so a line that ends where it starts still shows.
      rc.fill_rect({l.x0, l.baseline - l.ascent, base::max_num(l.end_x, l.x0 + 1), l.baseline + l.descent});
    }
  }
  // 4. Custom tracking.
  if (o.highlight_custom_tracking && any_style(c, [](const auto& s) { return s.custom_spacing; })) {
    rc.set_paint(SolidPaint{screen_color(0xB0ECB0, 255)});
    glyph_rects(rc, c, f, [](const auto& s) { return s.custom_spacing; });
  }
  // 5. Tag brackets around each run of text glyphs naming one tag.
  if (o.tag_markers && any_style(c, [](const auto& s) { return s.xml_tag.has_value(); })) {
    for (const auto& l : f.lines) {
      std::size_t i = 0;
      while (i < l.glyphs.size()) {
        const std::string* tag = tag_of(c, l.glyphs[i]);
        if (!tag) {
          ++i;
          continue;
        }
        std::size_t j = i;
        // The run grows while the next glyph names the same tag. Names are compared and not style
        // indices, so two styles with one tag share a pair of brackets. Runs are found line by
        // line, and a tag that spans lines is bracketed on each.
        while (j + 1 < l.glyphs.size()) {
          const std::string* next = tag_of(c, l.glyphs[j + 1]);
          if (!next || *next != *tag) break;
          ++j;
        }
        tag_brackets(rc, doc, l, i, j, *tag, p);
        // Continues after the last glyph taken in, so each pass moves forward by at least one
        // glyph.
        i = j + 1;
      }
    }
  }
  // 6. Added text.
  if (o.show_added_text && any_style(c, [](const auto& s) { return s.inserted; })) {
    rc.set_paint(SolidPaint{screen_color(0xFFBE78, 110)});
    glyph_rects(rc, c, f, [](const auto& s) { return s.inserted; });
  }
  // 7. Editorial-note anchors.
  if (o.show_note_anchors) {
    const doc::Story* story = doc.story(c.story);
    // Tested before the story's text is built, which is needed only to look for anchors.
    if (story && !story->editorial.empty()) {
      const std::string text = story->text();
      constexpr std::string_view kMark = "\xEE\x80\x90";  // U+E010
      rc.set_paint(SolidPaint{screen_color(0x20A0E8, 255)});
      for (const auto& l : f.lines)
        for (const auto& g : l.glyphs) {
          const std::uint64_t at = l.text_start(g);
          // The composition's offsets need not fit the story's present text. Offsets past the end
          // or inside a character are dropped before `substr`, which throws when its start lies
          // beyond the end.
          if (at >= text.size() || doc::floor_char_boundary(text, at) != at) continue;
          if (std::string_view(text).substr(at, kMark.size()) != kMark) continue;
          // Sizes the marker from the ascent, but from 4 at least. With an ascent of 10 the
          // triangle is 5 wide and runs from 10 down to 5.5 above the baseline, and the thin stem
          // starts at 6, overlapping its tip.
          const double s = base::max_num(l.ascent, 4.0), x = g.x;
          geom::BezPath tri;
          tri.move_to({x - 0.25 * s, l.baseline - s});
          tri.line_to({x + 0.25 * s, l.baseline - s});
          tri.line_to({x, l.baseline - 0.55 * s});
          tri.close_path();
          rc.fill_path(tri, geom::FillRule::non_zero);
          rc.fill_rect({x - 0.03 * s, l.baseline - 0.6 * s, x + 0.03 * s, l.baseline + 0.5 * l.descent});
        }
    }
  }
  // 8. Conditions, in each condition's own colour.
  if (o.condition_indicators && !doc.conditions.empty() &&
      any_style(c, [](const auto& s) { return s.condition.has_value(); })) {
    for (const auto& l : f.lines)
      for (const auto& g : l.glyphs) {
        if (!g.inked || !(g.advance > 0) || g.style >= c.styles.size() || !c.styles[g.style].condition) continue;
        const std::string& name = *c.styles[g.style].condition;
        const auto cond = std::find_if(doc.conditions.begin(), doc.conditions.end(),
                                       [&](const doc::Condition& k) { return k.name == name; });
        // A style can name a condition that the document does not have; it then gets no line.
        if (cond == doc.conditions.end()) continue;
        rc.set_paint(SolidPaint{rgb_color(cond->color)});
        // Placed below the baseline in proportion to the descent, but two device pixels thick at
        // any zoom.
        const double y = l.baseline + 0.6 * l.descent;
        rc.fill_rect({g.x, y, g.x + g.advance, y + 2 * p});
      }
  }
}

// [SECTION] Drawing a frame's text

std::uint64_t Renderer::draw_text(RasterContext& rc, const DrawCx& cx, const compose::SharedComposition& composition,
                                  const compose::FrameText& frame, const geom::Affine& xf) {
  // 1. The transform, the visible rectangle in text coordinates, and the nesting bound.
  if (!composition || std::abs(xf.determinant()) < kDegenerate || text_depth_ >= kMaxItemDepth) return 0;
  const doc::Document& doc = *cx.doc;
  const RenderOptions& opt = *cx.options;
  const compose::ComposedStory& comp = *composition;
  // Everything below is culled against this rectangle. It is the bounding box of the mapped area,
  // so under a turned transform it is too large and lets extra items through, but does not drop
  // visible ones. The inverse relies on the determinant test above.
  const geom::Rect visible = xf.inverse().transform_rect_bbox(cx.visible);
  const geom::Affine to_device = cx.xf * xf;
  // Counts nested calls for cells, notes and anchored text, and is taken down again at the end. A
  // return added anywhere between the two would leave the count raised for later frames.
  ++text_depth_;
  std::uint64_t drawn = 0;
  rc.set_transform(to_device);

  // 2. Decorations.
  for (const compose::Deco& d : frame.decos) {
    // Nonprinting decorations are hidden in preview, and ones outside the visible rectangle are
    // skipped.
    if (!rect_overlaps(d.rect, visible) || (d.nonprinting && opt.preview)) continue;
    if (!set_solid(rc, doc, d.color, d.tint)) continue;
    if (d.path)
      rc.fill_path(*d.path, geom::FillRule::non_zero);
    else
      rc.fill_rect(d.rect);
  }

  // 3. Tables: fills, contents, strokes.
  for (const compose::TableFrag& t : frame.tables) {
    // Half a pixel is added around each cell fill so that neighbours overlap and no thin light
    // seam shows between them. Because the fills spill over, all of them are painted before any
    // cell's contents.
    const double half = cx.pixel / 2;
    for (const auto& cell : t.cells) {
      if (!cell.fill) continue;
      doc::Fill f = doc::Fill::of_swatch(cell.fill->swatch);
      f.tint = cell.fill->tint;
      // The area given is the whole table fragment, so one gradient runs across its cells instead
      // of starting again in each.
      if (set_fill_paint(rc, doc, f, t.rect, to_device)) rc.fill_rect(cell.rect.inflate(half, half));
      rc.set_paint_transform({});
    }
    for (const auto& cell : t.cells) {
      if (!cell.graphic) {
        if (cell.composition && !cell.composition->frames.empty())
          drawn += draw_text(rc, cx, cell.composition, cell.composition->frames.front(),
                             xf * geom::Affine::translate({cell.origin.x, cell.origin.y}));
        // The nested call leaves the context with its own transform, so this table's has to be set
        // again before the next cell.
        rc.set_transform(to_device);
        continue;
      }
      // The cell's inner box is clipped under the table's transform, then the graphic's own region
      // under the graphic's transform. The second clip is there only when a region exists, so the
      // pops below match in reverse order.
      rc.push_clip(geom::rect_path(cell.inner), geom::FillRule::non_zero);
      const geom::Affine gxf = xf * geom::Affine::translate({cell.inner.x0, cell.inner.y0});
      const auto region = cell.graphic->clip_region();
      if (region) {
        rc.set_transform(cx.xf * gxf);
        rc.push_clip(region->path, region->even_odd ? geom::FillRule::even_odd : geom::FillRule::non_zero);
      }
      if (handoffs.graphic) {
        // The handoff takes an item by reference, so an empty one is passed when the frame's id
        // matches nothing in the document.
        static const doc::Item no_item;
        const doc::Item* host = doc.item(frame.frame);
        handoffs.graphic(*this, rc, cx, host ? *host : no_item, *cell.graphic, gxf);
      }
      if (region) rc.pop();
      rc.pop();
      rc.set_transform(to_device);
    }
    // Strokes come after all fills and contents so that they lie on top. A stroke whose main
    // colour does not resolve is dropped whole, its gap colour included.
    for (const auto& seg : t.strokes) {
      const auto c = doc.resolve_color(seg.color, seg.tint);
      if (!c) continue;
      const doc::StrokeType kind = doc.stroke_kind(seg.kind);
      const geom::BezPath plain = segment(seg.p0, seg.p1);
      const auto [c0, c1] = t.corner_capped(seg);
      const geom::BezPath capped = segment(c0, c1);
      // A solid line has no gaps to colour. For other kinds the gap is laid first as a continuous
      // line, and the pattern goes over it.
      if (!std::holds_alternative<doc::StrokeType::Solid>(kind.kind) && set_solid(rc, doc, seg.gap_color, seg.gap_tint)) {
        Stroke gap;
        gap.width = seg.weight;
        gap.join = Join::round;
        gap.cap = Cap::butt;
        gap.miter_limit = 4;
        rc.stroke_path(capped, gap);
      }
      // Must come after the gap, which has set a paint of its own.
      rc.set_paint(SolidPaint{color_of(*c, 1.0f)});
      if (auto outline = kind.outline(capped, seg.weight, 0.05 * cx.pixel))
        rc.fill_path(*outline, geom::FillRule::non_zero);
      else
        rc.stroke_path(plain, cell_stroke(kind, seg.weight, std::hypot(seg.p1.x - seg.p0.x, seg.p1.y - seg.p0.y)));
    }
  }

  // 4. Anchored objects, through the item stack (which skips one already being drawn).
  for (const compose::PlacedObject& o : frame.objects) {
    draw_through_stack(rc, cx, *o.item, xf * geom::Affine::translate({o.position.x, o.position.y}), ShownOn::none());
  }

  // 5. Indicators.
  draw_text_indicators(rc, cx, comp, frame, to_device);
  rc.set_transform(to_device);

  // 6. Lines: greeked or kept.
  const double scale = std::sqrt(std::abs(to_device.determinant()));
  geom::BezPath greek;
  // Indices into the frame's lines, which also index the cached glyph lines further down.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    const compose::Line& l = frame.lines[i];
    const auto box = line_box(l);
    if (!box || !rect_overlaps(*box, visible)) continue;
    // Compares the ascent in device pixels with the limit: an ascent of 9 at half scale is 4.5
    // pixels. A limit of 0 turns greeking off. The bars are gathered in one path and filled at
    // once, so overlapping bars do not darken each other.
    if (opt.greek_below > 0 && scale * l.ascent < opt.greek_below) {
      if (!l.glyphs.empty() && l.glyphs.front().x < l.end_x)
        greek.extend(geom::rect_path({l.glyphs.front().x, l.baseline - l.ascent / 2, l.end_x, l.baseline}));
    } else {
      kept.push_back(i);
    }
  }

  // 7. Underlines, glyphs, strikethroughs.
  if (!kept.empty()) {
    // Asked for only when some line is to be drawn in full, so a page that is greeked throughout
    // builds no outlines.
    const SharedFrameGlyphs glyphs = glyph_cache().get(composition, frame);
    // Worked out once for the frame and shared by its runs, so a gradient continues from one run
    // to the next.
    const geom::Rect area = text_area(doc, frame);
    std::vector<std::optional<Slot>> slots(comp.styles.size());
    // Masks stand for upright glyphs only: the device transform may scale and move, not turn.
    const bool masks = glyph_cache().masks() && to_device.b == 0 && to_device.c == 0 && to_device.a > 0 &&
                       to_device.d > 0;
    // A second, closer culling, by the bounds of the built glyphs; the first used padded pen
    // positions. A line without bounds is dropped here together with its underlines and
    // strikethroughs.
    std::erase_if(kept, [&](std::size_t i) {
      // Two frames of one id in a composition (never made by the composer) share an entry.
      if (i >= glyphs->lines.size()) return true;
      const auto& b = glyphs->lines[i].bounds;
      return !b || !rect_overlaps(*b, visible);
    });
    // Each layer is finished for all lines before the next begins, so an underline cannot cover
    // the glyphs of a line nearby, and strikethroughs end up above all glyphs.
    for (std::size_t i : kept) fill_rules(rc, doc, glyphs->lines[i].underlines);
    for (std::size_t i : kept) {
      const LineGlyphs& lg = glyphs->lines[i];
      // Counts the line's glyphs whether or not their paint resolves to anything.
      drawn += lg.glyphs;
      for (std::size_t k = 0; k < lg.runs.size(); ++k) {
        const auto& [s, path] = lg.runs[k];
        const compose::RunStyle& style = comp.styles[s];
        auto& slot = slots[s];
        if (!slot) slot = slot_of(cx, style);
        // The shortcut needs an upright transform, no stroke and a list of plain glyphs. With
        // neither fill nor stroke there is nothing to paint and the run is skipped. If a mask is
        // missing, nothing has been drawn yet, so the path below can paint the whole run.
        if (masks && !slot->stroke && lg.plain[k] &&
            (slot->fill.paint.is_none() ||
             draw_masks(rc, glyph_cache(), doc, to_device, area, *lg.plain[k], slot->fill)))
          continue;
        paint_run(rc, cx, to_device, area, path, *slot, style);
      }
    }
    for (std::size_t i : kept) fill_rules(rc, doc, glyphs->lines[i].strikethroughs);
  }

  // 8. Greeked lines as one grey bar each.
  if (!greek.is_empty()) {
    rc.set_paint(SolidPaint{color_of(color::Color::gray(0.35f), 0.5f)});
    rc.fill_path(greek, geom::FillRule::non_zero);
  }

  // 9. Footnotes.
  for (const compose::PlacedNote& n : frame.notes) {
    if (!n.composition || n.composition->frames.empty()) continue;
    // A note's text is drawn by the same function, one level deeper. The context may come back
    // with the note's transform, so a caller that goes on drawing has to set its own again.
    drawn += draw_text(rc, cx, n.composition, n.composition->frames.front(),
                       xf * geom::Affine::translate({n.position.x, n.position.y}));
  }
  --text_depth_;
  return drawn;
}

// Draws the glyphs of a text frame that has a path, and none of the decorations, tables, notes or
// rules that `draw_text` handles. Nothing is culled against the visible rectangle. Items without
// such a frame, or under a transform that cannot be inverted, draw nothing and count 0.
std::uint64_t draw_path_text(RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                             const compose::ComposedStory& composition, const compose::FrameText& frame,
                             const geom::Affine& xf) {
  const doc::TextFrame* tf = item.text_frame();
  if (!tf || !tf->options.path || std::abs(xf.determinant()) < kDegenerate) return 0;
  const auto placed =
      compose::path_placements(frame.lines, composition.styles, item.path.to_bezpath(), *tf->options.path);
  // One path per run style, in the order the styles are first met.
  std::vector<std::pair<std::uint32_t, geom::BezPath>> runs;
  for (const compose::PathGlyph& g : placed) {
    // Glyphs are grouped by style and not kept in text order. For red, green, blue, red there are
    // three runs, and the fourth glyph is painted with the first, before the green one.
    auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == g.style; });
    // The insertion may move the vector's storage, so the iterator it returns replaces the old
    // one.
    if (run == runs.end()) run = runs.insert(runs.end(), {g.style, geom::BezPath{}});
    run->second.extend(g.outline->transformed(g.transform));
  }
  const geom::Affine to_device = cx.xf * xf;
  rc.set_transform(to_device);
  // Gradients run across the frame, as they do across a frame's text area.
  const geom::Rect area = item.inner_bounds();
  for (const auto& [s, path] : runs) {
    if (s >= composition.styles.size()) continue;
    const compose::RunStyle& style = composition.styles[s];
    paint_run(rc, cx, to_device, area, path, slot_of(cx, style), style);
  }
  // Includes glyphs whose style index was out of range and which were therefore not painted.
  return placed.size();
}

// Registers the two ways of painting text with the renderer's handoffs, which must be done before
// they are called on. `draw_text` tests for a missing composition itself, whereas `draw_path_text`
// takes a reference, so the test is made here before the pointer is followed.
void install_text(Handoffs& handoffs) {
  handoffs.text = [](Renderer& r, RasterContext& rc, const DrawCx& cx, const doc::Item&,
                     const compose::SharedComposition& composition, const compose::FrameText& frame,
                     const geom::Affine& xf) { return r.draw_text(rc, cx, composition, frame, xf); };
  handoffs.path_text = [](Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                          const compose::SharedComposition& composition, const compose::FrameText& frame,
                          const geom::Affine& xf) -> std::uint64_t {
    return composition ? draw_path_text(rc, cx, item, *composition, frame, xf) : 0;
  };
}

}  // namespace vt::render
