/*
 * Carries an affine map into one page object. The map arrives in the parent's coordinates and is
 * converted to the item's own, so the path can absorb it while the item's transform stays put.
 * scale_object first tries to express the map as type sizes for a simple text frame and otherwise
 * hands over to scale_item, which bakes or composes by content. Inverses are checked before the
 * first change, so a false result leaves the object as it was.
 */
#include <cmath>

#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/cmd/object/transform.h"

namespace vt::engine::cmd::object {
namespace {

void map_vector(doc::OptionalBlock<doc::GradientVector>& v, const geom::Affine& x) {
  if (!v) return;
  const geom::Point a = x * geom::Point{(*v)[0], (*v)[1]};
  const geom::Point b = x * geom::Point{(*v)[2], (*v)[3]};
  v = doc::GradientVector{a.x, a.y, b.x, b.y};
}

/// X = T⁻¹·M·T; none when T cannot be inverted.
std::optional<geom::Affine> local_map(const geom::Affine& t, const geom::Affine& m) {
  // T·X equals M·T, so a path mapped by X and drawn through the unchanged T lands where M would
  // put it. With T scaling by 2 and M moving by 10, X moves by 5.
  if (!invertible(t)) return std::nullopt;
  return t.inverse() * m * t;
}

/// The text can take the map as sizes: the local map neither turns, slants, mirrors nor collapses,
/// and the story is one unthreaded horizontal frame's without tables, notes or anchored objects.
bool text_scales(const doc::Story* story, const geom::Affine& x) {
  // The negated comparison makes a NaN fail. Factors 2 and 1 on a frame turned by 45 degrees give
  // b and c of size 0.5 and fail; turned by 90 degrees, the factors merely swap and pass.
  if (!(std::abs(x.b) <= 1e-9 && std::abs(x.c) <= 1e-9)) return false;
  if (!(x.a > 1e-6 && x.d > 1e-6 && std::isfinite(x.a) && std::isfinite(x.d))) return false;
  return story && story->frames.size() == 1 && !story->vertical && story->tables.empty() && story->notes.empty() &&
         story->objects.empty();
}

}  // namespace

// Stroke weights and the item's transform are left alone; callers deal with both.
void bake(doc::Item& item, const geom::Affine& x) {
  // 1.
  item.path.transform(x);
  // 2.
  if (item.wrap->path) item.wrap.make_mut().path->transform(x);
  // 3.
  if (item.fill->gradient_vector) map_vector(item.fill.make_mut().gradient_vector, x);
  if (item.stroke->gradient_vector) map_vector(item.stroke.make_mut().gradient_vector, x);
}

bool scale_item(doc::Item& item, const geom::Affine& m, bool scale_strokes, double f) {
  if ((item.content.text_frame() != nullptr) ||
      item.content.group()) {
    item.xf = m * item.xf;
    // Composing enlarges the drawn stroke too, so the stored weights are divided by f to cancel
    // it: with f = 2 a weight of 1 becomes 0.5. The bound on f keeps the divisor away from zero.
    if (!scale_strokes && f > 1e-9) scale_weights(item, 1.0 / f);
    return true;
  }
  // 1.
  const std::optional<geom::Affine> x = local_map(item.xf, m);
  if (!x) return false;
  // 2.
  if (auto* graphic = item.content.graphic_mut()) graphic->xf = *x * graphic->xf;
  bake(item, *x);
  // Baking does not alter the transform, so the weight would not grow by itself.
  if (scale_strokes) item.stroke.make_mut().weight *= f;
  return true;
}

void scale_weights(doc::Item& item, double k) {
  item.stroke.make_mut().weight *= k;
  if (doc::ItemList* children = item.children_mut())
    for (auto& child : children->all_mut()) scale_weights(child.make_mut(), k);
}

bool scale_object(doc::Document& document, doc::ItemId id, const geom::Affine& m, bool scale_strokes, double f) {
  // 1.
  const doc::Item* seen = document.item(id);
  if (!seen) return true;
  if (const doc::TextFrame* frame = seen->text_frame()) {
    // 2.
    const std::optional<geom::Affine> x = local_map(seen->xf, m);
    if (!x) return false;
    // 3. Text whose sizes would leave the finite numbers takes the map in its frame's transform.
    const doc::StoryId story = frame->story;
    // Order matters: story_mut is reached only once the checks pass, and a false from
    // scale_text_frame leaves the story untouched for the fallback below. The story id was copied,
    // so nothing reads through the frame pointer once changes begin.
    if (text_scales(document.story(story), *x) &&
        scale_text_frame(*document.story_mut(story), *document.styles, x->a, x->d)) {
      // Through `update_item`: after `item_mut` every later lookup of a large selection would
      // search what was changed, making a scale of n items cost n².
      document.update_item(id, [&](doc::Item& item) {
        bake(item, *x);
        if (scale_strokes) item.stroke.make_mut().weight *= f;
      });
      return true;
    }
  }
  // 4.
  bool scaled = false;
  document.update_item(id, [&](doc::Item& item) { scaled = scale_item(item, m, scale_strokes, f); });
  return scaled;
}

// Works on resolved values, so a size that comes from a style is scaled too. The caller keeps sy
// above zero, since the ratio divides by it.
bool scale_text_frame(doc::Story& story, const doc::Styles& styles, double sx, double sy) {
  struct Range {
    std::size_t start, end;
    doc::CharAttrs over;
  };
  struct Para {
    std::size_t start;
    doc::ParaAttrs over;
  };
  // Every new value is worked out before the first change, so a story whose values would leave
  // the finite numbers is left as it was.
  bool finite = true;
  const auto scaled = [&](double value, double k) {
    const double v = value * k;
    finite = finite && std::isfinite(v);
    return v;
  };
  // 2.
  const double ratio = sx / sy;
  // 1., 3.
  std::vector<Range> ranges;
  std::vector<Para> paras;
  const std::vector<doc::ByteRange> spans = story.para_ranges();
  const std::vector<doc::CharRun> runs = story.runs();
  const std::size_t len = story.len();
  std::size_t run = 0, run_start = 0;
  for (std::size_t p = 0; p < spans.size() && p < story.para_count(); ++p) {
    const auto [r, para_chars] = styles.resolve_para(story.para_format(p));
    // Takes in the byte after the span, cut at the story's end: spans 0..5 and 6..9 in 9 bytes
    // give 0..6 and 6..9.
    const std::size_t start = spans[p].start, end = std::min(spans[p].end + 1, len);
    // Runs are visited once over the whole story: each paragraph resumes where the last stopped.
    while (run < runs.size() && run_start + runs[run].len <= start) run_start += runs[run++].len;
    // Walks with copies of run and run_start, because a run may reach into the next paragraph,
    // which then has to start from it again.
    for (std::size_t k = run, a = run_start; k < runs.size() && a < end; a += runs[k++].len) {
      const std::size_t lo = std::max(a, start), hi = std::min<std::size_t>(a + runs[k].len, end);
      if (lo >= hi) continue;
      const doc::CharProps c = styles.resolve_char(para_chars, runs[k].format);
      doc::CharAttrs over;
      over.set_size(scaled(c.size, sy));
      if (c.leading.kind == doc::LeadingKind::points) over.set_leading(doc::Leading::points(scaled(c.leading.value, sy)));
      if (c.baseline_shift != 0.0) over.set_baseline_shift(scaled(c.baseline_shift, sy));
      // The size already widens the text by sy, so the horizontal scale takes only the rest: sx =
      // 3 and sy = 2 multiply it by 1.5.
      if (std::abs(ratio - 1.0) > 1e-9) over.set_h_scale(scaled(c.h_scale, ratio));
      if (c.stroke != "[None]") over.set_stroke_weight(scaled(c.stroke_weight, sy));
      if (c.underline_weight) over.set_underline_weight(scaled(*c.underline_weight, sy));
      if (c.underline_offset) over.set_underline_offset(scaled(*c.underline_offset, sy));
      if (c.strikethrough_weight) over.set_strikethrough_weight(scaled(*c.strikethrough_weight, sy));
      if (c.strikethrough_offset) over.set_strikethrough_offset(scaled(*c.strikethrough_offset, sy));
      ranges.push_back({lo, hi, std::move(over)});
    }
    // 4.
    doc::ParaAttrs over;
    if (r.left_indent != 0.0) over.set_left_indent(scaled(r.left_indent, sx));
    if (r.right_indent != 0.0) over.set_right_indent(scaled(r.right_indent, sx));
    if (r.first_line_indent != 0.0) over.set_first_line_indent(scaled(r.first_line_indent, sx));
    if (r.last_line_indent != 0.0) over.set_last_line_indent(scaled(r.last_line_indent, sx));
    if (r.space_before != 0.0) over.set_space_before(scaled(r.space_before, sy));
    if (r.space_after != 0.0) over.set_space_after(scaled(r.space_after, sy));
    paras.push_back({start, std::move(over)});
  }
  if (!finite) return false;
  for (const Range& range : ranges)
    story.format_chars(range.start, range.end, [&](doc::CharFormat& format) { format.over.merge(range.over); });
  for (const Para& para : paras)
    story.format_paras(para.start, para.start, [&](doc::ParaFormat& format) { format.para.merge(para.over); });
  return true;
}

bool resize_container(doc::Item& item, const geom::Affine& m) {
  // 1.
  const geom::Rect b0 = item.inner_bounds();
  // 2.
  const std::optional<geom::Affine> x = local_map(item.xf, m);
  if (!x) return false;
  bake(item, *x);
  // 3.
  const geom::Rect b1 = item.inner_bounds();
  // 4.
  if (item.flex) {
    // The tolerance absorbs rounding from the bake. Widening a 100 by 50 container to 200 fixes
    // its width and leaves its height mode.
    if (std::abs(b1.width() - b0.width()) > 1e-6) item.flex.make_mut().width = doc::FlexSize::fixed;
    if (std::abs(b1.height() - b0.height()) > 1e-6) item.flex.make_mut().height = doc::FlexSize::fixed;
  }
  return true;
}

}  // namespace vt::engine::cmd::object
