/*
 * Draws composed text frames onto a PDF surface. frame_text paints in layers: decorations and
 * tables, then the frame's objects, underlines, glyph runs, and last strikethrough and notes. It
 * cuts lines into runs with run_end and sends them through tagged_run to run, which shows glyphs
 * with an embedded font or fills their outlines. For embedded fonts, actual_text and
 * split_clusters work out which text each glyph stands for, and glyph_run turns that into records
 * and actual-text spans. Tables and notes call back into frame_text with nested set, swapping
 * ex.text_area for their own area and restoring it after. Fonts and glyph-to-character maps are
 * cached on the Exporter by face id.
 */
#include "pdf/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/story.h"
#include "compose/path_glyphs.h"
#include "doc/item.h"
#include "fonts/db.h"
#include "geom/shapes.h"
#include "pdf/export/common.h"
#include "pdf/export/paint.h"
#include "pdf/write/font.h"

namespace vt::pdf {

using Face = vt::fonts::FontFace;

// [SECTION] Fonts

std::optional<write::SharedFont> Exporter::font(const Face& face) {
  // The entry goes in empty before any check, so a face that is refused or fails to load stays
  // cached as nullopt. Later calls return that at once instead of loading and logging again.
  auto [it, added] = fonts.try_emplace(face.id());
  if (!added) return it->second;
  // A licence that forbids embedding, or allows bitmaps only, leaves the face's text as outlines,
  // as other exports honour it.
  if (face.restricted_licence() || face.bitmap_only()) return std::nullopt;
  // Stays unset for a static face; a variable face passes a list even when it has no variations
  // set.
  std::optional<std::vector<write::FontAxis>> coordinates;
  if (face.is_variable()) {
    coordinates.emplace();
    for (const auto& v : face.variations()) coordinates->push_back({v.tag, v.value});
  }
  auto loaded = write::font(face.data(), face.index(), coordinates);
  if (!loaded) {
    base::log(base::LogLevel::warn, text::kLogTarget,
              fmt::format("PDF font `{} {}` could not be embedded: {}", face.family(), face.style(),
                          loaded.error().text()));
    return std::nullopt;
  }
  it->second = *loaded;
  return it->second;
}

// The face's character map turned round, built on first use and kept by face id. try_emplace keeps
// the first entry: if U+0020 and U+00A0 share a glyph, that glyph maps to U+0020. The map sits
// behind a shared pointer, so the reference returned does not depend on where the cache stores its
// entry.
const std::map<std::uint32_t, char32_t>& Exporter::chars_of(const Face& face) {
  auto [it, added] = glyph_chars.try_emplace(face.id());
  if (added) {
    auto map = std::make_shared<std::map<std::uint32_t, char32_t>>();
    // Sorted by character: the first character reaching a glyph is its lowest.
    for (const auto& [ch, glyph] : face.chars()) map->try_emplace(glyph, ch);
    it->second = std::move(map);
  }
  return *it->second;
}

namespace text {

namespace {

// A determinant this close to zero counts as a transform that cannot be inverted; text_paint and
// frame_text test against it before calling inverse().
constexpr double kDegenerate = 1e-12;

// A start equal to the text's size gives an empty string, which zero-length ranges at the end of
// the text rely on. A start beyond the size makes substr throw.
std::string slice(std::string_view text, const Range& r) {
  return std::string(text.substr(r.start, r.len));
}

bool has_marker(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto d = base::utf8::decode(bytes, at);
    if (is_marker(d.code_point)) return true;
    at += d.length;
  }
  return false;
}

/// Runs `step` as an artifact when the story is tagged, tagging off meanwhile.
template <class Step>
void as_artifact(Exporter& ex, surface::Surface& s, Step&& step) {
  if (!ex.tagging.on) {
    step();
    return;
  }
  s.begin_marked(surface::Tag::artifact);
  // With tagging off, tagged_run calls made inside the step go straight to run, so no text span
  // opens within the artifact. A nested as_artifact likewise just runs its step.
  ex.tagging.on = false;
  step();
  ex.tagging.on = true;
  s.end_marked();
}

// Clears the stroke first, because draw_path paints with whatever fill and stroke the surface
// holds, and leaves both unset for the next caller.
void fill_path(surface::Surface& s, const geom::BezPath& path, const surface::Color& color) {
  auto p = common::to_path(path);
  if (!p) return;
  s.set_stroke(std::nullopt);
  s.set_fill(common::solid_fill(color), 1);
  s.draw_path(*p);
  s.set_fill(std::nullopt);
}

void fill_rect(surface::Surface& s, const geom::Rect& r, const surface::Color& color) {
  geom::BezPath p;
  p.move_to({r.x0, r.y0});
  p.line_to({r.x1, r.y0});
  p.line_to({r.x1, r.y1});
  p.line_to({r.x0, r.y1});
  p.close_path();
  fill_path(s, p, color);
}

// Rules whose swatch gives no colour are skipped.
void fill_rules(Exporter& ex, surface::Surface& s, const std::vector<RuleRect>& rules) {
  for (const auto& r : rules)
    if (auto c = ex.modules.swatch_color(ex, r.swatch, r.tint)) fill_rect(s, r.rect, *c);
}

/// The paint of a text fill or stroke: a gradient spans `text_area` (else the run box) across
/// runs and lines; otherwise the swatch's solid colour.
std::optional<surface::Paint> text_paint(Exporter& ex, const std::string& swatch, bool overprint,
                                         const geom::Affine& x, const geom::Rect& run_box, float tint) {
  // The paint is used under a pushed `x`, while the area is given in the space outside it, so the
  // inverse of `x` goes along. That is why a degenerate `x` falls through to the solid colour. The
  // overprint flag matters to the gradient fill here; for the run as a whole, run() pushes
  // overprint itself.
  if (color::resolve_gradient(*ex.doc.swatches, swatch) && std::fabs(x.determinant()) > kDegenerate) {
    doc::Fill fill = doc::Fill::of_swatch(swatch);
    fill.tint = tint;
    fill.overprint = overprint;
    return ex.modules.fill_paint_in(ex, fill, ex.text_area.value_or(run_box), x.inverse());
  }
  if (auto c = ex.modules.swatch_color(ex, swatch, tint)) return common::solid_fill(*c);
  return std::nullopt;
}

// The width is in units of the space the path is drawn in. tables() starts from this style too and
// then replaces the cap and dash.
surface::StrokeStyle text_stroke(const surface::Paint& paint, double width) {
  surface::StrokeStyle st;
  st.paint = paint;
  st.width = float(width);
  st.miter_limit = 10;
  st.opacity = 1;
  st.cap = surface::LineCap::butt;
  st.join = surface::LineJoin::miter;
  return st;
}

void paint_outlines(surface::Surface& s, const geom::BezPath& outlines, const geom::Affine& x,
                    const std::optional<surface::Paint>& fill, const std::optional<surface::Paint>& stroke,
                    double width) {
  // Leaving before the push keeps push and pop balanced when there is no path to draw.
  auto path = common::to_path(outlines);
  if (!path) return;
  // The transform covers the pen as well as the path, so a run scaled or skewed horizontally has
  // its stroke distorted with it.
  s.push_transform(x);
  s.set_fill(fill, 1);
  s.set_stroke(stroke ? std::optional(text_stroke(*stroke, width)) : std::nullopt);
  s.draw_path(*path);
  s.set_fill(std::nullopt);
  s.set_stroke(std::nullopt);
  s.pop();
}

/// The run's outlines in the run's space (the space of X).
geom::BezPath glyph_outlines(std::span<const compose::PlacedGlyph> glyphs, double size, double t, double hs) {
  const auto& g0 = glyphs.front();
  // From font units to the run's size: at size 12 with 1000 units per em, k is 0.012.
  const double k = size / g0.face->units_per_em();
  geom::BezPath out;
  auto& db = vt::fonts::FontDb::global();
  for (const auto& g : glyphs) {
    auto outline = db.outline(*g.face, g.glyph);
    if (!outline) continue;
    const double dy = g.y - g0.y;
    // The offset is divided by `hs` and has the skew's shift added because X later applies both.
    // With hs 0.5 and no skew, a glyph 10 to the right of the first sits at 20 here and lands at
    // 10 again under X. With skew, X subtracts t * dy, which cancels the term added here.
    const geom::Affine m = geom::Affine::translate({(g.x - g0.x + t * dy) / hs, dy}) * geom::Affine::scale(k);
    out.extend(outline->transformed(m));
  }
  return out;
}

// An explicit flag counts even for PDF/A, which is how run() learns that it has to warn. The
// automatic overprint of near-full black applies outside PDF/A, and only when the document setting
// asks for it.
bool overprints(const Exporter& ex, bool flag, const std::string& swatch, float tint) {
  return flag || (!ex.pdfa && ex.doc.settings.overprint_black && swatch == color::k_black_swatch &&
                  tint >= paint::kBlackOverprintTint);
}

/// Per run style, its solid fill and stroke paints, resolved once per frame drawn; a gradient
/// depends on the run and is made for each.
class StylePaints {
 public:
  explicit StylePaints(std::size_t styles) : entries_(styles) {}
  std::optional<surface::Paint> fill(Exporter& ex, const compose::RunStyle& style, std::uint32_t index,
                                     const geom::Affine& x, const geom::Rect& box) {
    // `index` must be below the style count given to the constructor; run() checks this before
    // asking for paints.
    Entry& e = entry(ex, style, index);
    return e.fill_gradient ? text_paint(ex, style.fill, style.overprint_fill, x, box, style.fill_tint) : e.fill;
  }
  std::optional<surface::Paint> stroke(Exporter& ex, const compose::RunStyle& style, std::uint32_t index,
                                       const geom::Affine& x, const geom::Rect& box) {
    Entry& e = entry(ex, style, index);
    return e.stroke_gradient ? text_paint(ex, style.stroke, style.overprint_stroke, x, box, style.stroke_tint)
                             : e.stroke;
  }

 private:
  struct Entry {
    bool resolved = false, fill_gradient = false, stroke_gradient = false;
    std::optional<surface::Paint> fill, stroke;
  };
  Entry& entry(Exporter& ex, const compose::RunStyle& style, std::uint32_t index) {
    Entry& e = entries_[index];
    if (e.resolved) return e;
    e.resolved = true;
    // A solid paint does not depend on the matrix or box. An all-zero matrix has determinant 0, so
    // text_paint cannot take its gradient branch with these placeholder values.
    const geom::Affine none{0, 0, 0, 0, 0, 0};
    e.fill_gradient = color::resolve_gradient(*ex.doc.swatches, style.fill) != nullptr;
    if (!e.fill_gradient) e.fill = text_paint(ex, style.fill, style.overprint_fill, none, {}, style.fill_tint);
    e.stroke_gradient = color::resolve_gradient(*ex.doc.swatches, style.stroke) != nullptr;
    if (!e.stroke_gradient) e.stroke = text_paint(ex, style.stroke, style.overprint_stroke, none, {}, style.stroke_tint);
    return e;
  }
  std::vector<Entry> entries_;
};

// A stretch of glyphs of one line, sharing face, style and scale so that the first glyph can speak
// for them. It must not be empty, since its users call front(). It borrows from the composed line,
// which has to outlive it.
struct Run {
  std::span<const compose::PlacedGlyph> glyphs;
  const compose::Line* line = nullptr;
  double baseline = 0;
};

/// The run's glyphs as records with their texts: ToUnicode for glyphs standing for one character
/// of their own, actual-text spans for every other cluster.
surface::GlyphRun glyph_run(Exporter& ex, write::Font& font, const Run& run, std::string_view story_text,
                            double size, double hs, double t) {
  const auto glyphs = run.glyphs;
  const auto& g0 = glyphs.front();
  ActualText actual = actual_text(ex, glyphs, *run.line, story_text);
  // Rewrites actual.ranges in place, so it must come before the ranges are read below. `order`
  // lists glyph indices in the order they are shown, while the ranges stay indexed by glyph.
  const std::vector<std::size_t> order = split_clusters(glyphs, actual.text, actual.ranges);
  const auto& chars = ex.chars_of(*g0.face);
  surface::GlyphRun out;
  out.size = size;
  // After reordering, the first glyph shown may not be g0, whose position is the origin of the
  // run's space.
  out.start = {(glyphs[order.front()].x - g0.x) / hs, 0};
  for (std::size_t p = 0; p < order.size(); ++p) {
    const auto& g = glyphs[order[p]];
    // The distance to the next glyph shown, not the glyph's own advance, so any spacing the
    // composer added is kept. It can be negative where a cluster was reordered.
    const double advance = p + 1 < order.size() ? glyphs[order[p + 1]].x - g.x : g.advance;
    surface::GlyphRecord r;
    r.code = std::uint16_t(g.glyph);
    r.width = font.width(g.glyph);
    // Advances and offsets are in ems of the unscaled run: an advance of 6 at size 12 is 0.5 with
    // hs 1, and 1.0 with hs 0.5, since the transform halves it again.
    r.x_advance = advance / (hs * size);
    // Cancels the sideways shift that the skew gives to a raised or lowered glyph, as
    // glyph_outlines does.
    r.x_offset = (g.y - g0.y) * t / (hs * size);
    // Page y grows downwards, hence the sign: a glyph 3 above the first at size 12 gets 0.25.
    r.y_offset = -(g.y - g0.y) / size;
    out.glyphs.push_back(r);
  }
  // Clusters: consecutive records sharing one range.
  std::size_t previous = 0;
  std::string previous_text;
  for (std::size_t p = 0; p < order.size();) {
    const Range range = actual.ranges[order[p]];
    std::size_t q = p + 1;
    while (q < order.size() && actual.ranges[order[q]] == range) ++q;
    const std::string text = slice(actual.text, range);
    const std::uint32_t glyph = glyphs[order[p]].glyph;
    std::u32string chars_of_range;
    for (std::size_t at = 0; at < text.size();) {
      const auto d = base::utf8::decode(text, at);
      chars_of_range += d.code_point;
      at += d.length;
    }
    bool plain = false;
    // One glyph for one character can do without a span, but only if the font's own record for the
    // glyph agrees. When the record says U+0041 and this cluster is U+0391, the cluster gets an
    // actual-text span instead.
    if (q == p + 1 && chars_of_range.size() == 1) {
      font.use(glyph, chars_of_range);
      const auto* known = font.unicode(glyph);
      plain = known && *known == chars_of_range;
    }
    if (!plain) {
      // The glyphs of a spanned cluster are still registered with the font: a lone glyph with the
      // cluster's whole text, such as a ligature with both its letters, others with the character
      // the face maps to them, if there is one.
      for (std::size_t k = p; k < q; ++k) {
        const std::uint32_t gk = glyphs[order[k]].glyph;
        if (q == p + 1 && !chars_of_range.empty()) {
          font.use(gk, chars_of_range);
        } else if (auto c = chars.find(gk); c != chars.end()) {
          font.use(gk, std::u32string(1, c->second));
        } else {
          font.use(gk);
        }
      }
      if (text.empty() && p > 0) {
        // A glyph without text joins the cluster before it, so that readers which ignore an
        // empty actual text still leave it out.
        if (out.spans.empty() || out.spans.back().first + out.spans.back().count != p)
          out.spans.push_back({previous, p - previous, previous_text});
        out.spans.back().count += q - p;
      } else {
        out.spans.push_back({p, q - p, text});
      }
    }
    previous = p;
    previous_text = text;
    p = q;
  }
  return out;
}

void run(Exporter& ex, surface::Surface& s, const compose::ComposedStory& story, const Run& r,
         std::string_view story_text, StylePaints& paints) {
  const auto glyphs = r.glyphs;
  const auto& g0 = glyphs.front();
  // Such a run draws nothing; the check also guards the index into `paints`.
  if (g0.style >= story.styles.size()) return;
  const compose::RunStyle& style = story.styles[g0.style];
  // 1.
  const Face& face = *g0.face;
  // scale_y is the size of one font unit, so 0.012 with 1000 units per em is size 12. `hs` is the
  // horizontal scale relative to that size.
  const double size = g0.scale_y * face.units_per_em();
  const double hs = g0.scale_x / g0.scale_y;
  const double t = style.skew == 0 ? 0.0 : std::tan(style.skew * std::numbers::pi / 180.0);
  // Run space to frame space: the origin is the first glyph's position on the baseline. As y grows
  // downwards, the -t term moves what lies above the baseline to the right: at y = -10 with t =
  // 0.2 the shift is +2.
  const geom::Affine x{hs, 0, -t, 1, g0.x, r.baseline + g0.y};
  const auto& last = glyphs.back();
  // A rough box for gradients when no text area is set, one size above the baseline and a quarter
  // below. It is at least 1 wide, so a run without advance still gives a gradient some extent.
  const geom::Rect box{g0.x, r.baseline - size, std::max(last.x + last.advance, g0.x + 1), r.baseline + size / 4};
  // 2.
  std::optional<surface::Paint> fill = paints.fill(ex, style, g0.style, x, box);
  std::optional<surface::Paint> stroke;
  if (style.stroke != "[None]" && style.stroke_weight > 0) stroke = paints.stroke(ex, style, g0.style, x, box);
  // Nothing has been pushed yet, so returning here leaves the surface stack as it was.
  if (!fill && !stroke) return;
  // 3.
  const bool fill_op = fill && overprints(ex, style.overprint_fill, style.fill, style.fill_tint);
  const bool stroke_op = stroke && overprints(ex, style.overprint_stroke, style.stroke, style.stroke_tint);
  bool overprint_pushed = false;
  if (fill_op || stroke_op) {
    if (ex.pdfa) {
      ex.warn(std::string(paint::kOverprintLeftOut));
    } else {
      s.push_overprint(fill_op, stroke_op, 1);
      overprint_pushed = true;
    }
  }
  // 4.
  double w = style.stroke_weight;
  bool clip_pushed = false;
  std::optional<geom::BezPath> outlines;
  // Built on first use and then shared by steps 4 and 5; a run with an embedded font and no stroke
  // behind its fill does not build outlines at all.
  auto outlines_of = [&]() -> const geom::BezPath& {
    if (!outlines) outlines = glyph_outlines(glyphs, size, t, hs);
    return *outlines;
  };
  if (stroke && style.stroke_behind_fill) {
    // Half of a centred stroke falls inside the glyph, where it is hidden, so the pen is doubled
    // to leave the full weight outside. A weight of 1 gives a pen of 2, with 1 showing.
    w = 2 * style.stroke_weight;
    const geom::BezPath& o = outlines_of();
    if (fill) {
      paint_outlines(s, o, x, std::nullopt, stroke, w);
      // The stroke is already painted; resetting it makes step 5 paint just the fill over its
      // inner half.
      stroke.reset();
    } else if (auto bb = o.bounding_box()) {
      const double grow = 2 * w + 10;
      // With no fill to cover the inner half, it is clipped away. Under the even-odd rule a point
      // between the rectangle and a glyph is crossed once and kept, while a point inside the glyph
      // is crossed twice and left out. The rectangle is grown well past half the pen's width so
      // that it does not trim the stroke's outer side.
      geom::BezPath clip = geom::rect_path(bb->inflate(grow, grow));
      clip.extend(o);
      s.push_clip(clip.transformed(x), surface::FillRule::even_odd);
      clip_pushed = true;
    }
  }
  // 5.
  std::optional<write::SharedFont> font;
  // Glyph 0, the missing-glyph shape, is drawn as an outline without asking for a font, and so
  // without a warning. run_end gives it a run of its own, so it does not drag neighbours along.
  if (g0.glyph != 0) {
    font = ex.font(face);
    if (!font) ex.warn(outlined_warning(face));
  }
  if (!font) {
    paint_outlines(s, outlines_of(), x, fill, stroke, w);
  } else {
    surface::GlyphRun shown = glyph_run(ex, **font, r, story_text, size, hs, t);
    // Upright unscaled glyphs in solid colours: the run's offset goes into the text matrix, which
    // places them the same, without a transform of their own. A gradient is laid out in the
    // transformed space and keeps it.
    auto solid = [](const std::optional<surface::Paint>& p) {
      return !p || std::holds_alternative<surface::Color>(*p);
    };
    const bool offset_only = hs == 1 && t == 0 && solid(fill) && solid(stroke);
    if (offset_only) {
      shown.start.x += x.e;
      shown.start.y += x.f;
    } else {
      s.push_transform(x);
    }
    s.set_fill(fill, 1);
    s.set_stroke(stroke ? std::optional(text_stroke(*stroke, w)) : std::nullopt);
    s.draw_glyphs((*font)->object(ex.output.writer()), shown);
    s.set_fill(std::nullopt);
    s.set_stroke(std::nullopt);
    if (!offset_only) s.pop();
  }
  // 6.
  if (clip_pushed) s.pop();
  if (overprint_pushed) s.pop();
}

void tagged_run(Exporter& ex, surface::Surface& s, const compose::ComposedStory& story, const Run& r,
                std::string_view story_text, StylePaints& paints) {
  if (!ex.tagging.on || !ex.tagging.story) {
    run(ex, s, story, r, story_text, paints);
    return;
  }
  const doc::Story* st = ex.doc.story(*ex.tagging.story);
  // Clamped because the glyph's text position may lie past the end of the story text given.
  const std::size_t at = std::min<std::uint64_t>(story_text.size(), r.line->text_start(r.glyphs.front()));
  // The whole run is filed under the paragraph of its first glyph.
  const std::size_t para = st ? st->para_at(at) : 0;
  auto id = s.begin_marked(surface::Tag::span);
  run(ex, s, story, r, story_text, paints);
  s.end_marked();
  // Marked-content ids gather by story and paragraph in drawing order; a run for which the surface
  // gave no id is left out.
  if (id) ex.frame_tags[{*ex.tagging.story, para}].push_back(*id);
}

// Paints a table in three passes, cell fills, cell contents, then strokes, so that no cell's fill
// covers a neighbour's text or a shared border.
void tables(Exporter& ex, surface::Surface& s, const compose::FrameText& frame) {
  for (const auto& table : frame.tables) {
    // 1.
    for (const auto& cell : table.cells) {
      if (!cell.fill) continue;
      doc::Fill f = doc::Fill::of_swatch(cell.fill->swatch);
      f.tint = cell.fill->tint;
      // The area is the whole table, not the cell, so a gradient runs on across cells instead of
      // starting again in each.
      auto paint = ex.modules.fill_paint_in(ex, f, table.rect, geom::Affine::identity());
      if (!paint) continue;
      s.set_stroke(std::nullopt);
      s.set_fill(*paint, 1);
      s.draw_path(geom::rect_path(cell.rect));
      s.set_fill(std::nullopt);
    }
    // 2.
    for (const auto& cell : table.cells) {
      if (cell.graphic) {
        static const doc::Item no_item;
        const doc::Item* host = ex.doc.item(frame.frame);
        // The clip is in the frame's coordinates and has to be pushed before the move to the
        // cell's corner. The two pops below take off the translation and then the clip.
        s.push_clip(geom::rect_path(cell.inner), surface::FillRule::non_zero);
        s.push_transform(geom::Affine::translate({cell.inner.x0, cell.inner.y0}));
        ex.modules.graphic(ex, s, host ? *host : no_item, *cell.graphic, nullptr);
        s.pop();
        s.pop();
        continue;
      }
      if (!cell.composition || cell.composition->frames.empty() || cell.composition->frames[0].lines.empty())
        continue;
      const auto& composed = cell.composition->frames[0];
      s.push_transform(geom::Affine::translate({cell.origin.x, cell.origin.y}));
      const auto saved = ex.text_area;
      // Cell text gets gradients spanning its own lines, measured in the cell's space that was
      // just pushed. The old value is put back for the text that follows the table.
      ex.text_area = lines_area(composed);
      const std::string cell_text = cell.text->text();
      frame_text(ex, s, *cell.composition, composed, cell_text, geom::Affine::identity(), ShownOn::none(), true);
      ex.text_area = saved;
      s.pop();
    }
    // 3.
    for (const auto& seg : table.strokes) {
      auto color = ex.modules.swatch_color(ex, seg.color, seg.tint);
      if (!color) continue;
      const doc::StrokeType kind = ex.doc.stroke_kind(seg.kind);
      geom::BezPath line;
      line.move_to(seg.p0);
      line.line_to(seg.p1);
      // The ends with corners accounted for serve the gap colour and outlined strokes. The plain
      // line below keeps the raw ends and relies on its projecting caps, which add half the weight
      // at each end: at weight 2, a line from 0 to 10 covers -1 to 11.
      const auto [c0, c1] = table.corner_capped(seg);
      geom::BezPath capped;
      capped.move_to(c0);
      capped.line_to(c1);
      auto stroke_style = [&](const surface::Color& c) {
        surface::StrokeStyle st = text_stroke(common::solid_fill(c), seg.weight);
        return st;
      };
      const bool solid = std::holds_alternative<doc::StrokeType::Solid>(kind.kind);
      if (!solid && seg.gap_color != "[None]") {
        // The gap colour goes down first along the full line, so the pattern painted over it
        // leaves it showing between its marks.
        if (auto gap = ex.modules.swatch_color(ex, seg.gap_color, seg.gap_tint)) {
          s.set_fill(std::nullopt);
          s.set_stroke(stroke_style(*gap));
          s.draw_path(capped);
          s.set_stroke(std::nullopt);
        }
      }
      // Kinds that can be given as a shape are filled and finished here; the others go on as a
      // stroked line.
      if (auto outline = kind.outline(capped, seg.weight, paint::kOutlineTolerance)) {
        fill_path(s, *outline, *color);
        continue;
      }
      surface::StrokeStyle st = stroke_style(*color);
      const double length = std::hypot(seg.p1.x - seg.p0.x, seg.p1.y - seg.p0.y);
      st.cap = surface::LineCap::projecting;
      // A pattern that cannot be expanded over this length is not set, and the line is drawn
      // unbroken with projecting caps.
      if (const auto* d = std::get_if<doc::StrokeType::Dashed>(&kind.kind);
          d && doc::StrokeType::expandable_dashes(d->pattern, length)) {
        st.dash.assign(d->pattern.begin(), d->pattern.end());
        // An odd pattern is repeated to give whole dash and gap pairs with the same alternation:
        // {4, 2, 1} becomes {4, 2, 1, 4, 2, 1}.
        if (d->pattern.size() % 2 == 1) st.dash.insert(st.dash.end(), d->pattern.begin(), d->pattern.end());
        st.cap = surface::LineCap::butt;
      } else if (std::holds_alternative<doc::StrokeType::Dotted>(kind.kind)) {
        const std::vector<double> dots{0, 2 * seg.weight};
        if (doc::StrokeType::expandable_dashes(dots, length)) {
          // Dashes of length zero with round caps come out as dots as wide as the stroke. At
          // weight 2 their centres are 4 apart, leaving gaps of 2.
          st.dash = {0, float(2 * seg.weight)};
          st.cap = surface::LineCap::round;
        }
      }
      s.set_fill(std::nullopt);
      s.set_stroke(st);
      s.draw_path(line);
      s.set_stroke(std::nullopt);
    }
  }
}

}  // namespace

std::string outlined_warning(const Face& face) {
  return fmt::format("font `{} {}` could not be embedded; its text was drawn as outlines", face.family(),
                     face.style());
}

// Gives the index just past the run starting at `i`, which is at least i + 1, so callers always
// move on. Glyphs join while they share the first one's face, style and scale, because run() takes
// those from the first glyph for the whole run.
std::size_t run_end(const compose::FrameText& frame, std::span<const compose::PlacedGlyph> glyphs, std::size_t i) {
  const auto& g0 = glyphs[i];
  if (i + 1 >= glyphs.size() || g0.glyph == 0) return i + 1;
  std::size_t j = i + 1;
  for (; j < glyphs.size(); ++j) {
    const auto& g = glyphs[j];
    if (!g.inked || g.glyph == 0 || g.face->id() != g0.face->id() || g.style != g0.style ||
        std::fabs(g.scale_x - g0.scale_x) > kScaleSlack || std::fabs(g.scale_y - g0.scale_y) > kScaleSlack)
      break;
    // A glyph with a transform of its own has to be drawn alone; the baseline of 0 is a dummy, as
    // only the presence of a transform is tested.
    if (frame.vertical && g.vertical_xf(0)) break;
  }
  return j;
}

ActualText actual_text(Exporter& ex, std::span<const compose::PlacedGlyph> glyphs, const compose::Line& line,
                       std::string_view story_text) {
  ActualText out;
  std::optional<Range> previous;
  bool previous_from_story = false;
  std::uint64_t previous_start = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const auto& g = glyphs[i];
    const std::uint64_t start = line.text_start(g), end = start + g.text_len;
    std::optional<Range> range;
    bool from_story = false;
    // 1.
    if (g.text_len > 0 && end <= story_text.size() && start < end && base::utf8::is_boundary(story_text, start) &&
        base::utf8::is_boundary(story_text, end) && !has_marker(story_text.substr(start, g.text_len))) {
      range = Range{out.text.size(), g.text_len};
      out.text += story_text.substr(start, g.text_len);
      from_story = true;
    }
    // 2.
    if (!range && g.text_len == 0 && previous_from_story && previous_start == start && previous) range = previous;
    // 3.
    if (const compose::shape::TextRef label = g.label(); !range && label) {
      if (!label->empty() && !has_marker(*label)) {
        range = Range{out.text.size(), label->size()};
        out.text += *label;
      } else if (label->empty() && previous) {
        range = previous;
      }
    }
    // 4.
    if (!range) {
      const auto& chars = ex.chars_of(*g.face);
      if (auto c = chars.find(g.glyph); c != chars.end()) {
        // U+0640 is the Arabic tatweel. Without text of its own it merely stretches the line, so
        // it gets an empty range and stays out of the extracted text; glyph_run then joins it to
        // the cluster before it, if there is one.
        if (g.text_len == 0 && c->second == U'\u0640') {
          range = Range{out.text.size(), 0};
        } else {
          const std::string bytes = base::utf8::encode(c->second);
          range = Range{out.text.size(), bytes.size()};
          out.text += bytes;
        }
      }
    }
    // 5.
    if (!range) {
      if (previous) {
        range = previous;
      } else {
        // The UTF-8 bytes of U+FFFD, the replacement character. Only the first glyph can get here,
        // since `previous` is set from then on.
        range = Range{out.text.size(), 3};
        out.text += "\xEF\xBF\xBD";
      }
    }
    out.ranges.push_back(*range);
    out.from_story.push_back(from_story);
    previous = range;
    previous_from_story = from_story;
    previous_start = start;
  }
  return out;
}

// Where k glyphs share a range of exactly k characters, tries to give each glyph its own
// character, so that glyph_run can do without a span for it. Rewrites `ranges` for the clusters it
// splits and returns the glyph indices in text order within them; other clusters keep their shared
// range and order.
std::vector<std::size_t> split_clusters(std::span<const compose::PlacedGlyph> glyphs, std::string_view text,
                                        std::vector<Range>& ranges) {
  std::vector<std::size_t> order(glyphs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (std::size_t a = 0; a < glyphs.size();) {
    std::size_t b = a + 1;
    while (b < glyphs.size() && ranges[b] == ranges[a]) ++b;
    const std::size_t k = b - a;
    const Range group = ranges[a];
    // An out-of-bounds range becomes an empty view instead of making substr throw, and the length
    // test below then leaves the cluster whole.
    const std::string_view bytes = group.start + group.len <= text.size() ? text.substr(group.start, group.len)
                                                                          : std::string_view{};
    if (k < 2 || bytes.size() != group.len || !base::utf8::is_valid(bytes) || base::utf8::count_chars(bytes) != k) {
      a = b;
      continue;
    }
    struct Char {
      char32_t c;
      std::size_t offset, len;
      bool used = false;
    };
    std::vector<Char> chars;
    for (std::size_t at = 0; at < bytes.size();) {
      const auto d = base::utf8::decode(bytes, at);
      chars.push_back({d.code_point, at, d.length});
      at += d.length;
    }
    // 1.
    std::vector<std::optional<std::size_t>> assigned(k);
    for (std::size_t j = 0; j < k; ++j) {
      const auto& g = glyphs[a + j];
      for (std::size_t c = 0; c < chars.size(); ++c) {
        // The first unused character whose default glyph matches is taken. The `used` flag gives
        // two equal glyphs of "aa" the first and the second "a", not the same one twice.
        if (!chars[c].used && g.face->glyph_for(chars[c].c) == g.glyph) {
          chars[c].used = true;
          assigned[j] = c;
          break;
        }
      }
    }
    // 2.
    std::vector<std::size_t> loose_glyphs, loose_chars;
    for (std::size_t j = 0; j < k; ++j)
      if (!assigned[j]) loose_glyphs.push_back(j);
    // Right-to-left glyphs stand in the reverse of text order, so the leftovers are turned round
    // to pair with the leftover characters.
    if (glyphs[a].rtl) std::reverse(loose_glyphs.begin(), loose_glyphs.end());
    for (std::size_t c = 0; c < chars.size(); ++c)
      if (!chars[c].used) loose_chars.push_back(c);
    bool ok = loose_glyphs.size() == loose_chars.size();
    for (std::size_t n = 0; ok && n < loose_glyphs.size(); ++n) {
      const auto& g = glyphs[a + loose_glyphs[n]];
      const std::uint32_t char_glyph = g.face->glyph_for(chars[loose_chars[n]].c);
      // Leftover pairs are accepted only when both are marks, as with a mark shown by an alternate
      // glyph. A single pair that is anything else leaves the whole cluster unsplit.
      ok = g.face->glyph_is_mark(g.glyph) && g.face->glyph_is_mark(char_glyph);
    }
    if (ok) {
      for (std::size_t n = 0; n < loose_glyphs.size(); ++n) assigned[loose_glyphs[n]] = loose_chars[n];
      // 3.
      for (std::size_t j = 0; j < k; ++j) {
        const Char& c = chars[*assigned[j]];
        ranges[a + j] = Range{group.start + c.offset, c.len};
      }
      // Sorts this cluster's glyphs alone. If glyph 0 got the character at offset 1 and glyph 1
      // the one at offset 0, the order becomes 1, 0.
      std::stable_sort(order.begin() + std::ptrdiff_t(a), order.begin() + std::ptrdiff_t(b),
                       [&](std::size_t x, std::size_t y) { return ranges[x].start < ranges[y].start; });
    }
    a = b;
  }
  return order;
}

// Collects the underline or strikethrough rectangles of a frame, joining those of neighbouring
// glyphs.
std::vector<RuleRect> text_rules(const compose::ComposedStory& story, const compose::FrameText& frame,
                                 bool underline) {
  std::vector<RuleRect> out;
  if (std::none_of(story.styles.begin(), story.styles.end(),
                   [&](const compose::RunStyle& st) { return underline ? st.underline_on : st.strikethrough_on; }))
    return out;
  const compose::Rule* previous = nullptr;
  for (const auto& line : frame.lines) {
    for (const auto& g : line.glyphs) {
      if (!g.spans_rules() || g.style >= story.styles.size()) continue;
      const auto& style = story.styles[g.style];
      if (!(underline ? style.underline_on : style.strikethrough_on)) continue;
      const compose::Rule& rule = underline ? style.underline : style.strikethrough;
      const geom::Rect r = rule.rect(g.x, g.x + g.advance, compose::rule_baseline(style, line, g));
      // A glyph extends the last rectangle when its rule has the same look and height and starts
      // where that one ends: glyphs over 10 to 16 and 16 to 21 give one rectangle from 10 to 21.
      // One piece avoids seams between glyphs.
      if (previous && !out.empty() && previous->weight == rule.weight && previous->offset == rule.offset &&
          previous->tint == rule.tint && previous->color == rule.color &&
          std::fabs(out.back().rect.y0 - r.y0) < kRuleSameY && std::fabs(r.x0 - out.back().rect.x1) <= kRuleJoin) {
        out.back().rect.x1 = r.x1;
        continue;
      }
      out.push_back({rule.color, rule.tint, r});
      previous = &rule;
    }
  }
  return out;
}

// The box around a frame's lines, across which text gradients are laid; nullopt when no line has
// glyphs. The margin is the line's ascent, at least 1: baseline 100, ascent 9 and descent 3 give a
// box from y 82 to 112.
std::optional<geom::Rect> lines_area(const compose::FrameText& frame) {
  std::optional<geom::Rect> area;
  for (const auto& line : frame.lines) {
    if (line.glyphs.empty()) continue;
    const double m = std::isnan(line.ascent) ? 1.0 : std::max(line.ascent, 1.0);
    // Both ends are searched over the glyphs, as these need not stand in order from left to right.
    double lo = line.glyphs.front().x, hi = lo;
    for (const auto& g : line.glyphs) {
      lo = std::min(lo, g.x);
      hi = std::max(hi, g.x + g.advance);
    }
    double bottom = line.baseline + std::max(line.descent, 0.0);
    if (line.drop_cap) bottom = std::max(bottom, line.drop_cap->box.y1);
    const geom::Rect r{lo - m, line.baseline - line.ascent - m, hi + m, bottom + m};
    area = area ? area->union_with(r) : r;
  }
  return area;
}

// Draws text set along a path as filled outlines, without a font. The outlines are already in
// place, so no transform is pushed, and a gradient spans each outline's own box rather than the
// line.
void path_text(Exporter& ex, surface::Surface& s, const doc::Item& item, const compose::ComposedStory& story,
               const compose::FrameText& frame, const geom::BezPath& path) {
  const doc::TextFrame* tf = item.text_frame();
  if (!tf || !tf->options.path) return;
  for (const auto& styled : compose::path_glyphs(frame.lines, story.styles, path, *tf->options.path)) {
    if (styled.style >= story.styles.size()) continue;
    const compose::RunStyle& style = story.styles[styled.style];
    doc::Fill fill = doc::Fill::of_swatch(style.fill);
    fill.tint = style.fill_tint;
    fill.overprint = style.overprint_fill;
    const auto box = styled.outline.bounding_box();
    const auto outline = common::to_path(styled.outline);
    if (!box || !outline) continue;
    auto paint = ex.modules.fill_paint_in(ex, fill, *box, geom::Affine::identity());
    if (!paint) continue;
    const bool pushed = ex.push_fill_overprint(s, fill);
    s.set_stroke(std::nullopt);
    s.set_fill(*paint, 1);
    s.draw_path(*outline);
    s.set_fill(std::nullopt);
    if (pushed) s.pop();
  }
}

// Returns whether the frame's objects were drawn here, which is not so for nested text or a
// transform that cannot be inverted.
bool frame_text(Exporter& ex, surface::Surface& s, const compose::ComposedStory& story,
                const compose::FrameText& frame, std::string_view story_text, const geom::Affine& transform,
                ShownOn shown, bool nested) {
  // 1.
  as_artifact(ex, s, [&] {
    for (const auto& deco : frame.decos) {
      if (deco.nonprinting) continue;
      auto c = ex.modules.swatch_color(ex, deco.color, deco.tint);
      if (!c) continue;
      if (deco.path) {
        fill_path(s, *deco.path, *c);
      } else {
        fill_rect(s, deco.rect, *c);
      }
    }
    // Cell text is drawn inside the artifact with tagging off, so its runs add nothing to
    // frame_tags.
    if (!frame.tables.empty()) tables(ex, s, frame);
  });
  // 2.
  bool drawn = false;
  if (!nested && std::fabs(transform.determinant()) > kDegenerate) {
    // Cancels the frame's transform for the objects, which receive `transform` as an argument
    // instead.
    s.push_transform(transform.inverse());
    ex.frame_objects(s, frame, transform, shown);
    s.pop();
    drawn = true;
  }
  // 3.
  as_artifact(ex, s, [&] { fill_rules(ex, s, text_rules(story, frame, true)); });
  // 4.
  StylePaints paints(story.styles.size());
  for (const auto& line : frame.lines) {
    const std::span<const compose::PlacedGlyph> glyphs = line.glyphs;
    for (std::size_t i = 0; i < glyphs.size();) {
      const auto& g = glyphs[i];
      // Written as !(> 0) so that NaN is skipped along with zero and negative scales; run()
      // divides by scale_y.
      if (!g.inked || !(g.scale_x > 0) || !(g.scale_y > 0)) {
        ++i;
        continue;
      }
      std::optional<geom::Affine> v, sh;
      if (frame.vertical) {
        v = g.vertical_xf(line.baseline);
        if (g.style < story.styles.size()) sh = story.styles[g.style].shatai_xf(g, line.baseline);
      }
      if (v || sh) {
        // The glyph is first changed by `sh`, then placed by `v`; a missing one counts as
        // identity.
        s.push_transform(v.value_or(geom::Affine::identity()) * sh.value_or(geom::Affine::identity()));
        tagged_run(ex, s, story, {glyphs.subspan(i, 1), &line, line.baseline}, story_text, paints);
        s.pop();
        ++i;
        continue;
      }
      const std::size_t end = run_end(frame, glyphs, i);
      tagged_run(ex, s, story, {glyphs.subspan(i, end - i), &line, line.baseline}, story_text, paints);
      i = end;
    }
  }
  // 5.
  as_artifact(ex, s, [&] {
    fill_rules(ex, s, text_rules(story, frame, false));
    for (const auto& note : frame.notes) {
      if (!note.composition || note.composition->frames.empty() || note.composition->frames[0].lines.empty())
        continue;
      const auto& composed = note.composition->frames[0];
      s.push_transform(geom::Affine::translate({note.position.x, note.position.y}));
      const auto saved = ex.text_area;
      ex.text_area = lines_area(composed);
      // The surface has already moved to the note, so the full transform is only handed down. As
      // the call is nested, a note draws no frame objects.
      frame_text(ex, s, *note.composition, composed, note.text,
                 transform * geom::Affine::translate({note.position.x, note.position.y}), shown, true);
      ex.text_area = saved;
      s.pop();
    }
  });
  return drawn;
}

}  // namespace text

}  // namespace vt::pdf
