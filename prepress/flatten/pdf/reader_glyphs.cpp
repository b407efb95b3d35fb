/*
 * Turns a page interpreter's glyph and text-clip calls into runs, items and clip paths on a stack
 * of nested readers, and reduces shadings and tilings inside clip glyphs to the area they cover.
 * Filled glyphs gather in the innermost reader's run, while clip-mode glyphs add to a text clip
 * that clip_text later empties into one open clip. A Type 3 glyph has its own reader between
 * begin_type3 and end_type3, so those calls must pair. In a glyph read for a clip, painting
 * becomes shapes already cut by the glyph's clips, until to_coverage switches it, one way, to
 * ordinary items.
 */
#include "prepress/flatten/pdf/reader_device.h"

#include <algorithm>
#include <utility>

#include "prepress/flatten/shade/gradient.h"
#include "prepress/flatten/shade/stencil.h"

namespace vt::prepress::flatten::pdf::device {

// The first byte ends up most significant: bytes 0x12, 0x34 give 0x1234 after two steps. FontKey
// has to hold 128 bits, or the leading bytes would be shifted out.
FontKey key_of(const std::array<std::uint8_t, 16>& digest) {
  FontKey k = 0;
  for (const auto b : digest) k = k << 8 | b;
  return k;
}

// Returns false only when no outline came with the call and none is kept for the font and glyph,
// so the caller can tell that an outline is needed. A glyph that has no ink still returns true, as
// it was dealt with.
bool PageReader::glyph(const read::InkGlyph& g, read::InkGlyph::Mode mode, const BezPath* outline,
                       const read::InkColour& colour, const read::PaintState& paint,
                       const read::InkStroke& stroke) {
  using Mode = read::InkGlyph::Mode;
  if (stopped_) throw Stop{};
  const std::optional<FontKey> key = g.key ? std::optional(key_of(*g.key)) : std::nullopt;
  // Outlines are kept per font and glyph: loading one runs the font's programs again.
  const BezPath* em = outline;
  if (key && !outline) {
    const auto it = outlines_.find({*key, g.glyph});
    if (it == outlines_.end()) return false;
    em = &it->second;
  } else if (!outline) {
    return false;
  } else if (key) {
    // An outline given along with a key replaces the one kept, and em then points at the kept
    // copy. A glyph without a key uses the caller's outline for this call and leaves nothing
    // behind.
    spend(outline->size() + 1);
    em = &outlines_.insert_or_assign({*key, g.glyph}, *outline).first->second;
  }
  // The right-hand transform applies first: glyph to user space, then user space to page.
  const Affine to_page = g.ctm * g.glyph_transform;
  switch (mode) {
    case Mode::clip:
    case Mode::clip_stroke: {
      ++clip_glyphs_;
      // A fill is placed on the page at once. A stroke is made from the outline before the ctm,
      // which outline_stroke gets separately together with the stroke's settings.
      BezPath part = mode == Mode::clip ? em->transformed(to_page)
                                        : outline_stroke(em->transformed(g.glyph_transform), g.ctm, stroke);
      spend(part.size());
      (in_clip_glyph() ? top().type3->text_clip : top().text_clip).extend(part);
      return true;
    }
    case Mode::stroke: {
      // Glyphs waiting in the run were painted earlier, so they must become items before this
      // stroke does. The run ends here even if the stroke turns out to have no ink.
      flush_run();
      if (in_clip_glyph()) {
        clip_shape(outline_stroke(em->transformed(g.glyph_transform), g.ctm, stroke));
        return true;
      }
      const auto ink = ink_of(colour, paint);
      if (!ink) return true;
      BezPath path = outline_stroke(em->transformed(g.glyph_transform), g.ctm, stroke);
      spend(path.size() + 1);
      push(Item{FillItem{std::move(path), Solid{ink->first}, FillRule::non_zero, ink->second}}, paint.alpha);
      return true;
    }
    case Mode::fill:
      break;
  }
  if (in_clip_glyph()) {
    flush_run();
    clip_shape(em->transformed(to_page));
    return true;
  }
  const auto ink = ink_of(colour, paint);
  if (!ink) return true;
  if (key) {
    // The font program is handed over as a callable: its bytes are fetched and copied only if note
    // calls it, and nullopt reports a font without a program.
    fonts_.note(*key, g.glyph, g.advance, [&]() -> std::optional<font::FontData> {
      const auto program = g.program();
      if (!program) return std::nullopt;
      return font::FontData{Bytes(std::vector<std::uint8_t>(program->bytes.begin(), program->bytes.end())), 0,
                            program->usable};
    });
  }
  BezPath path = em->transformed(to_page);
  spend(path.size() + 1);
  RunGlyph run{key,
               g.glyph,
               to_page,
               std::move(path),
               g.text.empty() ? std::nullopt : std::optional<std::string>(g.text),
               Solid{ink->first},
               paint.alpha,
               ink->second};
  // The new glyph stays in the open run. What add hands back is a run that is now closed, and it
  // is pushed at once to keep painting order.
  if (auto closed = top().runs.add(std::move(run))) push_run(std::move(*closed));
  return true;
}

void PageReader::begin_type3(const read::InkGlyph& g, bool shape_only, const read::InkColour& colour,
                             const read::PaintState& paint, bool clip) {
  // The glyph may join the open run: it stays open.
  if (stopped_) throw Stop{};
  if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
  // Depth counts the frames of all enclosing readers: with outer_depth 3 and 2 frames here, the
  // new reader starts at 5, and its own first frame makes 6, which must not exceed k_max_frames.
  const std::size_t depth = top().outer_depth + top().frames.size();
  if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
  Type3 t;
  t.to_page = g.ctm * g.glyph_transform;
  if (!g.text.empty()) t.text = std::string(g.text);
  // Without an ink t.ink stays unset, and end_type3 then drops what the glyph painted, unless the
  // glyph is for a clip, where colour plays no part.
  if (const auto ink = ink_of(colour, paint)) {
    t.ink = ink->first;
    t.overprint = ink->second;
  }
  t.alpha = paint.alpha;
  t.shape_only = shape_only;
  t.clip = clip;
  Nested n;
  n.frames.push_back(Frame{});
  n.outer_depth = depth;
  n.type3 = std::move(t);
  readers_.push_back(std::move(n));
}

void PageReader::end_type3() {
  if (stopped_) throw Stop{};
  if (readers_.size() < 2 || !top().type3) fail(ReadError::Kind::interpreter);
  // This must come before the reader is taken off the stack: the run still belongs to the glyph,
  // and after the pop top() is the reader around it.
  flush_run();
  Nested done = std::move(readers_.back());
  readers_.pop_back();
  auto items = finish(done);
  Type3& t = *done.type3;
  if (t.clip) {
    // Clip glyphs nest no further: the interpreter refuses a Type 3 font inside its own glyphs.
    ++clip_glyphs_;
    // The glyph's shapes were already turned into items by to_coverage, so only items are passed
    // on. text_masked tells clip_text to build a mask instead of a path.
    if (t.coverage) {
      top().text_masked = true;
      auto& coverage = top().text_coverage;
      coverage.insert(coverage.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
      return;
    }
    // Shapes wound against each other would cancel where they overlap: each is given a winding of
    // one inside first, so that together they make their union.
    for (std::size_t i = 0; i < t.shapes.size(); ++i) {
      if (t.shapes.size() == 1 || t.positive[i]) {
        top().text_clip.extend(t.shapes[i]);
        continue;
      }
      const auto own = within(std::span(&t.shapes[i], 1), {});
      if (!own) fail(ReadError::Kind::interpreter);
      spend(own->size());
      top().text_clip.extend(*own);
    }
    return;
  }
  if (!t.ink) return;
  const Paint paint = Solid{*t.ink};
  // Uniform means plain fills in the glyph's own ink. An empty list counts as uniform too, so a
  // glyph that paints nothing, such as a space, still joins the run with its text.
  const bool uniform = std::all_of(items.begin(), items.end(), [&](const Item& i) {
    const auto* f = std::get_if<FillItem>(&i);
    return f && f->paint == paint;
  });
  if (uniform) {
    // Outline glyphs of no font: they join runs like any other.
    BezPath outline;
    // The joined outline carries no fill rule of its own, so even-odd paths are rewritten for the
    // non-zero rule before they are merged.
    for (const auto& i : items) {
      const auto& f = std::get<FillItem>(i);
      outline.extend(f.fill_rule == FillRule::even_odd ? nonzero(f.path) : f.path);
    }
    spend(outline.size() + 1);
    RunGlyph run{std::nullopt,      0,     t.to_page, std::move(outline),
                 std::move(t.text), paint, t.alpha,   t.overprint};
    if (auto closed = top().runs.add(std::move(run))) push_run(std::move(*closed));
    return;
  }
  if (items.empty()) return;
  // The outer reader's waiting glyphs come before this group in painting order.
  flush_run();
  GroupItem g;
  g.items = std::move(items);
  g.text = std::move(t.text);
  spend(1);
  // The alpha goes on the group as a whole, so overlapping parts of the glyph do not show through
  // each other.
  push(Item{std::move(g)}, t.alpha);
}

void PageReader::clip_text() {
  live();
  if (in_clip_glyph()) {
    // Text shown inside a clip glyph clips only that glyph, so it joins the glyph's own clips. The
    // exchange leaves an empty path for the next text object.
    glyph_clip(std::exchange(top().type3->text_clip, BezPath()));
    return;
  }
  Nested& n = top();
  // Reading the flag also clears it, so one masked text object does not turn the next into a mask.
  // Without the flag a clip is opened even if its path is empty.
  if (!std::exchange(n.text_masked, false)) {
    open_clip(std::exchange(n.text_clip, BezPath()));
    return;
  }
  // A glyph of it paints partial coverage: the clip is an alpha mask of all its glyphs paint.
  Mask mask;
  mask.group.isolated = true;
  BezPath shapes = std::exchange(n.text_clip, BezPath());
  if (!shapes.is_empty()) {
    spend(shapes.size() + 1);
    mask.group.items.push_back(
        Item{FillItem{std::move(shapes), Solid{coverage_ink()}, FillRule::non_zero, {}}});
  }
  auto& painted = mask.group.items;
  painted.insert(painted.end(), std::make_move_iterator(n.text_coverage.begin()),
                 std::make_move_iterator(n.text_coverage.end()));
  n.text_coverage.clear();
  Frame f{FrameKind::clip, {}, false, {}};
  f.group.mask = Boxed<Mask>(std::move(mask));
  open(std::move(f));
}

// Returns false outside a clip glyph, leaving the shape unused. winds_positive promises that the
// shape's winding never cancels against another positive one, which lets end_type3 take it as it
// is.
bool PageReader::clip_shape(BezPath shape, bool winds_positive) {
  if (!in_clip_glyph()) return false;
  spend(shape.size());
  Type3& t = *top().type3;
  // Once something is painted, a shading's background no longer applies to the clip opened before
  // it.
  t.fresh_clip = false;
  if (t.coverage) {
    if (!shape.is_empty())
      push(Item{FillItem{std::move(shape), Solid{coverage_ink()}, FillRule::non_zero, {}}}, 1);
    return true;
  }
  if (!t.clips.empty()) {
    // The shape is cut by every clip in force now, because shapes are kept without their clips.
    // The result winds one inside, whatever the shape did before.
    auto inside = within(std::span(&shape, 1), t.clips);
    if (!inside) fail(ReadError::Kind::interpreter);
    shape = std::move(*inside);
    spend(shape.size());
    winds_positive = true;
  }
  // shapes and positive run in parallel, so an empty shape is left out of both.
  if (shape.is_empty()) return true;
  t.shapes.push_back(std::move(shape));
  t.positive.push_back(winds_positive);
  return true;
}

bool PageReader::glyph_clip(BezPath clip) {
  if (!in_clip_glyph()) return false;
  if (top().type3->coverage) {
    open_clip(std::move(clip));
  } else {
    spend(clip.size() + 1);
    top().type3->clips.push_back(std::move(clip));
  }
  top().type3->fresh_clip = true;
  return true;
}

// Undoes the latest glyph_clip. It also fits when to_coverage ran in between, since that turns
// each listed clip into an open one in the same order.
void PageReader::glyph_unclip() {
  if (top().type3->coverage)
    close_top(top());
  else
    top().type3->clips.pop_back();
}

void PageReader::to_coverage() {
  Type3& t = *top().type3;
  if (t.coverage) return;
  t.coverage = true;
  // Shapes go into the current frame before any clip is opened: they were cut when they were
  // added, and open_clip would change which frame is last.
  auto& items = top().frames.back().group.items;
  for (auto& s : t.shapes)
    items.push_back(Item{FillItem{std::move(s), Solid{coverage_ink()}, FillRule::non_zero, {}}});
  t.shapes.clear();
  t.positive.clear();
  auto clips = std::move(t.clips);
  t.clips.clear();
  for (auto& c : clips) open_clip(std::move(c));
}

BezPath PageReader::traced(const std::vector<std::uint8_t>& coverage, std::size_t w, std::size_t h,
                           const Affine& ctm) {
  const auto rects = shade::trace_stencil(coverage, w, h, shade::k_max_stencil_rects);
  if (!rects) fail(ReadError::Kind::interpreter);
  // Maps sample columns and rows onto the unit square and then the page: with w = 4, column 2
  // begins at 0.5.
  const Affine pixels = ctm * Affine{1.0 / double(w), 0, 0, 1.0 / double(h), 0, 0};
  BezPath path;
  for (const auto& r : *rects) path.extend(shade::rect_path(r, pixels));
  return positive(std::move(path));
}

void PageReader::glyph_gradient(const read::InkShade& shade, const read::InkColour& space) {
  // The background fills the whole clip, so the gradient's own extent no longer matters and the
  // page rectangle is enough. The same holds for a gradient extended at both ends.
  const bool background = shade.has_background && top().type3->fresh_clip;
  BezPath painted = ::vt::geom::rect_path(page_);
  if (!background && !(shade.extend[0] && shade.extend[1])) {
    const auto g = gradient(shade, colour_of(space));
    if (!g) return;
    std::optional<BezPath> band;
    if (const auto* radial = std::get_if<RadialShape>(&g->shape)) {
      band = nested_radial_band(*radial, shade.extend, page_);
      // Circles apart sweep the convex hull of the circles at the ends they reach.
      if (!band) band = shade::gradient_extent(g->shape, shade.extend, page_);
      if (!band) return;
    } else {
      band = shade::gradient_extent(g->shape, shade.extend, page_);
      // An axis of no length paints nothing.
      if (!band) return;
    }
    painted = std::move(*band);
  }
  // The box limits the shading but not its background, so a painted background leaves it out.
  boxed_clip_shape(std::move(painted), shade.has_bbox && !background, shade.bbox, shade.transform);
}

void PageReader::glyph_mesh(const read::InkMesh& mesh) {
  const bool background = mesh.has_background && top().type3->fresh_clip;
  BezPath painted;
  if (background) {
    painted = ::vt::geom::rect_path(page_);
  } else {
    mesh.triangles([&](const read::InkMesh::Triangle& t) {
      spend(4);
      BezPath triangle;
      triangle.move_to(t.p[0]);
      triangle.line_to(t.p[1]);
      triangle.line_to(t.p[2]);
      triangle.close_path();
      // Each triangle is wound the same way first, or neighbours of opposite direction would
      // cancel where they overlap.
      painted.extend(positive(std::move(triangle)));
    });
  }
  boxed_clip_shape(std::move(painted), mesh.has_bbox && !background, mesh.bbox, mesh.transform, !background);
}

void PageReader::glyph_tiling(const Tiling& tiling, const TileRange& range, std::size_t elements) {
  const std::size_t tiles = range.count();
  // Dividing keeps the product from overflowing: were the limit 1000, 30 tiles would allow 33
  // elements each. There is no raster to fall back on here, so going over ends the reading.
  if (tiles > k_max_vector_tiles || elements > k_max_vector_tile_elements / tiles)
    fail(ReadError::Kind::interpreter);
  std::vector<BezPath> filled;
  if (!cell_shapes(tiling.cell, filled)) {
    // Images, clips or masks in the cell: its copies join the glyph's coverage as they are.
    to_coverage();
    spend(tiles * (elements + 7));
    for (auto& c : repeat_cell(tiling, range)) push(std::move(c), 1);
    return;
  }
  const BezPath cell_path = ::vt::geom::rect_path(tiling.cell_box).transformed(tiling.ctm);
  const auto inside = within(filled, std::span(&cell_path, 1));
  if (!inside) fail(ReadError::Kind::interpreter);
  BezPath copies;
  for (std::int64_t row = range.row0; row <= range.row1; ++row) {
    for (std::int64_t col = range.col0; col <= range.col1; ++col) {
      spend(inside->size());
      // Only the linear part of the ctm moves a step: with xstep 10 and a ctm scaling by 2, column
      // 3 lies 60 page units along. The shapes already hold the translation.
      const auto offset = tiling.ctm.apply_vec({double(col) * tiling.xstep, double(row) * tiling.ystep});
      copies.extend(inside->transformed(Affine::translate(offset)));
    }
  }
  // Copies of one area wound one inside: together their union.
  clip_shape(std::move(copies), true);
}

// Gathers the filled areas whatever their paint, going into groups that have neither clip nor
// mask. On false, out may already hold some shapes and is not to be used.
bool PageReader::cell_shapes(const std::vector<Item>& items, std::vector<BezPath>& out) {
  for (const auto& item : items) {
    if (const auto* f = std::get_if<FillItem>(&item)) {
      out.push_back(f->fill_rule == FillRule::even_odd ? nonzero(f->path) : f->path);
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      out.push_back(t->outline);
    } else if (const auto* g = std::get_if<GroupItem>(&item); g && !g->clip && !g->mask) {
      if (!cell_shapes(g->items, out)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void PageReader::boxed_clip_shape(BezPath painted, bool boxed, const ::vt::geom::Rect& bbox,
                                  const Affine& transform, bool winds_positive) {
  boxed = boxed && bbox.is_finite();
  // The box is a clip around this one shape, removed again below so that later painting is not cut
  // by it. A box that is not finite counts as none.
  if (boxed) glyph_clip(::vt::geom::rect_path(bbox).transformed(transform));
  clip_shape(std::move(painted), winds_positive);
  if (boxed) glyph_unclip();
}

}  // namespace vt::prepress::flatten::pdf::device
