/*
 * Turns path, clip, group and soft-mask callbacks into items on the frame stack of the innermost
 * reader. Painting appends to the top frame, and closing a frame hands its items to the frame
 * below, so paint order survives. A soft mask pushes a reader of its own; when it ends, its items
 * become the mask of a clip frame in the reader beneath. Callbacks start with `live()`, which
 * stops a failed run and records the open text run before anything that follows it. Clipping Type
 * 3 glyphs leave the usual path and collect shapes and clips instead.
 */
#include "prepress/flatten/pdf/reader_device.h"

#include <algorithm>
#include <utility>

#include "prepress/flatten/geom/arrangement.h"
#include "prepress/flatten/geom/regions.h"

namespace vt::prepress::flatten::pdf::device {

// The finiteness test comes first because `clamp` would hand NaN back unchanged. 1.5 gives 1,
// while infinity gives 0.
float opacity(float a) {
  return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
}

std::optional<BezPath> within(std::span<const BezPath> shapes, std::span<const BezPath> clips) {
  std::vector<geom::TaggedPath> tagged;
  tagged.reserve(clips.size() + shapes.size());
  // Tags are positions in the list: clips take 0 to clips.size() - 1 and shapes follow, so the
  // test below tells them apart by tag alone.
  for (const auto& c : clips) tagged.push_back({geom::closed(c), tagged.size()});
  for (const auto& s : shapes) tagged.push_back({geom::closed(s), tagged.size()});
  const auto arrangement = geom::PlanarArrangement::build(tagged, geom::ArrangementOptions{});
  if (!arrangement) return std::nullopt;
  BezPath out;
  for (const auto& c : arrangement->contours([&](std::uint32_t, const geom::Multi& w) {
         const auto& pairs = w.pairs();
         // With two clips, a spot listing tags 0, 1 and 3 passes: 2 == 2 and 2 < 3. Tags 0 and 1
         // alone hold no shape, and 0 and 3 miss a clip.
         const auto in_clips = std::size_t(std::count_if(
             pairs.begin(), pairs.end(), [&](const auto& p) { return p.first < clips.size(); }));
         return in_clips == clips.size() && in_clips < pairs.size();
       }))
    out.extend(c.path);
  return out;
}

void PageReader::fill_path(const BezPath& path, const Affine& ctm, bool even_odd,
                           const read::InkColour& colour, const read::PaintState& paint) {
  live();
  if (in_clip_glyph()) {
    spend(path.size() + 1);
    // The glyph's shapes are read as non-zero, so an even-odd fill is resolved here; colour plays
    // no part.
    clip_shape(even_odd ? nonzero(path.transformed(ctm)) : path.transformed(ctm));
    return;
  }
  // Looked up before spending, so a fill without ink takes nothing from the page's budget.
  const auto ink = ink_of(colour, paint);
  if (!ink) return;
  spend(path.size() + 1);
  FillItem item{path.transformed(ctm), Solid{ink->first}, even_odd ? FillRule::even_odd : FillRule::non_zero,
                ink->second};
  push(Item{std::move(item)}, paint.alpha);
}

void PageReader::stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm,
                             const read::InkColour& colour, const read::PaintState& paint) {
  live();
  if (in_clip_glyph()) {
    spend(path.size() + 1);
    clip_shape(outline_stroke(path, ctm, stroke));
    return;
  }
  const auto ink = ink_of(colour, paint);
  if (!ink) return;
  spend(path.size() + 1);
  BezPath outline = outline_stroke(path, ctm, stroke);
  // Charged a second time for the outline, since dashes can make it far longer than the path paid
  // for above.
  spend(outline.size());
  push(Item{FillItem{std::move(outline), Solid{ink->first}, FillRule::non_zero, ink->second}}, paint.alpha);
}

void PageReader::clip_path(const BezPath& path, const Affine& ctm, bool even_odd) {
  live();
  // A clip frame stores no fill rule, so the even-odd rule has to be resolved before the path is
  // kept.
  BezPath clip = even_odd ? nonzero(path.transformed(ctm)) : path.transformed(ctm);
  // Passed as a copy, because `open_clip` still needs the path when this returns false.
  if (glyph_clip(clip)) return;
  open_clip(std::move(clip));
}

void PageReader::clip_stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm) {
  live();
  BezPath clip = outline_stroke(path, ctm, stroke);
  if (glyph_clip(clip)) return;
  open_clip(std::move(clip));
}

void PageReader::pop_clip() {
  live();
  // Clips the glyph collected itself are popped from its own list; once it is read as coverage,
  // its clips are frames like any others.
  if (in_clip_glyph() && !top().type3->coverage && !top().type3->clips.empty()) {
    top().type3->clips.pop_back();
    return;
  }
  pop_clip_frame();
}

void PageReader::begin_mask(bool luminosity, const read::InkColour* backdrop,
                            std::optional<std::span<const std::uint8_t, 256>> transfer) {
  live();
  // The rasteriser applies a transfer to a luminosity; an alpha mask's would be lost.
  if (transfer && !luminosity) fail(ReadError::Kind::alpha_transfer);
  // A mask gives partial coverage, which no clip path holds.
  if (in_clip_glyph()) to_coverage();
  // The page's reader is counted too: 17 readers are the page and 16 nested ones, and the next is
  // refused.
  if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
  std::optional<InkColor> bc;
  if (luminosity && backdrop) bc = inks_.ink_color(colour_of(*backdrop));
  // The mask's reader starts at the depth reached here. With three frames open, its `outer_depth`
  // is 3 and its own root is the fourth.
  const std::size_t depth = top().outer_depth + top().frames.size();
  if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
  std::optional<Bytes> table;
  if (transfer) table = Bytes(std::vector<std::uint8_t>(transfer->begin(), transfer->end()));
  readers_.push_back(Nested{{Frame{}},
                            depth,
                            luminosity,
                            std::move(bc),
                            {},
                            std::nullopt,
                            std::nullopt,
                            {},
                            {},
                            false,
                            std::move(table)});
}

void PageReader::end_mask() {
  live();
  if (readers_.size() < 2 || top().type3 || top().tile) fail(ReadError::Kind::interpreter);
  // Taken off the stack first, so that the `open` below adds the frame to the reader the mask was
  // begun in.
  Nested done = std::move(readers_.back());
  readers_.pop_back();
  Mask mask;
  mask.group.items = finish(done);
  mask.group.isolated = true;
  mask.backdrop = std::move(done.backdrop);
  mask.luminosity = done.luminosity;
  mask.transfer = std::move(done.transfer);
  // What the mask applies to follows, up to the pop_clip that closes it.
  Frame f{FrameKind::clip, {}, false, {}};
  f.group.mask = Boxed<Mask>(std::move(mask));
  open(std::move(f));
}

void PageReader::begin_group(bool isolated, bool knockout, std::uint8_t blend, float alpha) {
  live();
  // A clipping glyph's shapes hold no groups; its clips and coverage frames keep their order.
  if (in_clip_glyph() && !top().type3->coverage) return;
  Frame f{FrameKind::group, {}, false, {}};
  f.group.isolated = isolated;
  f.group.knockout = knockout;
  f.group.blend = blend;
  f.group.opacity = opacity(alpha);
  open(std::move(f));
}

void PageReader::end_group() {
  live();
  close_through(FrameKind::group);
}

void PageReader::unread(read::Unread what) {
  fail(what == read::Unread::transfer ? ReadError::Kind::transfer : ReadError::Kind::not_built);
}

::vt::geom::Rect PageReader::clip_bounds() const {
  // Ends one past the innermost tile's reader, or at 0 when there is none. With a tile at index 2
  // of four readers it is 3, and the loop starts at 2, from an all but unbounded rectangle instead
  // of the page.
  std::size_t from = readers_.size();
  while (from > 0 && !readers_[from - 1].tile) --from;
  ::vt::geom::Rect out = from == 0 ? page_ : ::vt::geom::Rect{-1e9, -1e9, 1e9, 1e9};
  for (std::size_t i = from == 0 ? 0 : from - 1; i < readers_.size(); ++i)
    for (const auto& f : readers_[i].frames)
      if (f.group.clip)
        if (const auto box = f.group.clip->bounding_box()) out = out.intersect(*box);
  return out;
}

std::vector<Item> PageReader::finish_page() {
  // Must precede the flush, which works on the top reader: here that has to be the page's.
  readers_.resize(1);
  flush_run();
  auto items = finish(readers_.front());
  set_fonts(items, std::move(fonts_).finish(probe_));
  return items;
}

std::optional<std::pair<InkColor, OverprintFlags>> PageReader::ink_of(const read::InkColour& colour,
                                                                      const read::PaintState& paint) {
  // Looks at the innermost reader only, so a soft mask inside such a glyph paints with its own
  // colours.
  if (const auto& t = top().type3; t && t->shape_only) {
    if (!t->ink) return std::nullopt;
    return std::pair{*t->ink, t->overprint};
  }
  auto ink = inks_.ink_color(colour_of(colour));
  if (!ink) return std::nullopt;
  return std::pair{std::move(*ink), flags(colour, paint)};
}

void PageReader::push(Item item, float alpha) {
  auto& frames = top().frames;
  if (frames.empty()) return;
  // Full opacity needs no group, and inside a glyph alpha is ignored. Otherwise 0.5 wraps the item
  // in a one-item group of opacity 0.5.
  if (!(alpha < 1) || top().type3) {
    frames.back().group.items.push_back(std::move(item));
    return;
  }
  GroupItem g;
  g.items.push_back(std::move(item));
  g.opacity = opacity(alpha);
  frames.back().group.items.push_back(Item{std::move(g)});
}

void PageReader::open_clip(BezPath clip) {
  spend(clip.size() + 1);
  Nested& n = top();
  Frame& last = n.frames.back();
  // Only a plain clip on top can take the new one in; a group, a soft mask or a pattern's clip
  // there falls through to `open`, which fails the page.
  if (n.outer_depth + n.frames.size() + 1 > k_max_frames && last.kind == FrameKind::clip && last.group.clip &&
      !last.pattern) {
    // At the deepest stack the clip intersects into the innermost one: what that painted keeps
    // its clip, what follows is painted in a sibling within both.
    auto both = within(std::span(&clip, 1), std::span(&*last.group.clip, 1));
    if (!both) fail(ReadError::Kind::interpreter);
    spend(both->size() + 1);
    std::vector<BezPath> merged = std::move(last.merged);
    merged.push_back(std::move(*last.group.clip));
    close_top(n);
    Frame f{FrameKind::clip, {}, false, {}};
    f.group.clip = std::move(*both);
    f.merged = std::move(merged);
    n.frames.push_back(std::move(f));
    return;
  }
  Frame f{FrameKind::clip, {}, false, {}};
  f.group.clip = std::move(clip);
  open(std::move(f));
}

// Undoes one `open_clip`. If clips B and C were intersected into A, `merged` holds A and A∩B: the
// first pop returns to A∩B, the second to A, and the third closes the frame. Groups left open
// above the clip are closed with it, and a pop without a clip does nothing.
void PageReader::pop_clip_frame() {
  Nested& n = top();
  std::size_t at = n.frames.size();
  while (at > 1 && n.frames[at - 1].kind != FrameKind::clip) --at;
  if (at <= 1) return;
  while (n.frames.size() > at) close_top(n);
  if (n.frames.back().merged.empty()) return close_top(n);
  std::vector<BezPath> merged = std::move(n.frames.back().merged);
  close_top(n);
  Frame f{FrameKind::clip, {}, false, {}};
  f.group.clip = std::move(merged.back());
  merged.pop_back();
  f.merged = std::move(merged);
  // Added directly, not through `open`: it replaces the frame just closed, so the depth does not
  // grow and nothing is spent.
  n.frames.push_back(std::move(f));
}

void PageReader::open(Frame f) {
  Nested& n = top();
  if (n.outer_depth + n.frames.size() + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
  spend(1);
  n.frames.push_back(std::move(f));
}

// Static, as it also closes frames of a reader already taken off the stack. The root stays, and a
// frame that painted nothing vanishes with its clip or mask.
void PageReader::close_top(Nested& n) {
  if (n.frames.size() < 2) return;
  Frame f = std::move(n.frames.back());
  n.frames.pop_back();
  if (f.group.items.empty()) return;
  // The single fill already has the clip as its path. With more than one item the clip is kept.
  if (f.pattern && f.group.items.size() == 1) f.group.clip.reset();
  auto& into = n.frames.back().group.items;
  // The interpreter wraps a page that uses transparency in an isolated group of its own; with
  // nothing beneath it, on the page itself, isolation changes nothing.
  if (n.frames.size() == 1 && n.outer_depth == 0 && into.empty() && !f.group.knockout)
    f.group.isolated = false;
  if (!f.group.trivial()) {
    into.push_back(Item{std::move(f.group)});
    return;
  }
  // A trivial group adds no level: its items join the parent's in the same order.
  into.insert(into.end(), std::make_move_iterator(f.group.items.begin()),
              std::make_move_iterator(f.group.items.end()));
}

// Closes the innermost frame of that kind and everything above it: root, group, clip gives `at` 2,
// and both the clip and the group go. Without such a frame nothing is closed, as after a
// `begin_group` that a clipping glyph ignored.
void PageReader::close_through(FrameKind kind) {
  Nested& n = top();
  std::size_t at = n.frames.size();
  while (at > 1 && n.frames[at - 1].kind != kind) --at;
  if (at <= 1) return;
  while (n.frames.size() >= at) close_top(n);
}

// Frames still open are closed as if their ends had arrived, so what they painted is kept. The
// items are moved out, leaving the root empty.
std::vector<Item> PageReader::finish(Nested& n) {
  while (n.frames.size() > 1) close_top(n);
  if (n.frames.empty()) return {};
  return std::move(n.frames.front().group.items);
}

}  // namespace vt::prepress::flatten::pdf::device
