#include "prepress/flatten/pdf/reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "geom/stroke.h"
#include "pdfread/device.h"
#include "pdfread/ink_device.h"
#include "prepress/flatten/geom/arrangement.h"
#include "prepress/flatten/geom/regions.h"
#include "prepress/flatten/pdf/images.h"
#include "prepress/flatten/pdf/inks.h"
#include "prepress/flatten/pdf/patterns.h"
#include "prepress/flatten/pdf/text.h"
#include "prepress/flatten/shade/canvas.h"
#include "prepress/flatten/shade/gradient.h"
#include "prepress/flatten/shade/mesh.h"
#include "prepress/flatten/shade/stencil.h"

namespace vt::prepress::flatten::pdf {

namespace {

namespace read = ::vt::pdf::read;
using ::vt::geom::Affine;
using ::vt::geom::BezPath;
using ::vt::geom::PathElKind;

// Thrown to stop the run from inside the device; the reason stays with the reader.
struct Stop {};

enum class FrameKind : std::uint8_t { root, clip, group };

struct Frame {
  FrameKind kind = FrameKind::root;
  GroupItem group;
  /// A clip the interpreter opened for a shading pattern's fill: its one item is that fill, whose
  /// path is the clip.
  bool pattern = false;
  /// A clip opened at the deepest stack holds the intersection of the clips pushed there; these
  /// are the clips it was before each, so that each pop returns to the clip before.
  std::vector<BezPath> merged;
};

// The Type 3 glyph a nested reader draws.
struct Type3 {
  Affine to_page;
  std::optional<std::string> text;
  /// The text's paint; none when it draws nothing.
  std::optional<InkColor> ink;
  OverprintFlags overprint;
  float alpha = 1;
  /// Declared with d1: every shape takes the text's paint.
  bool shape_only = false;
  /// A glyph of a clipping text object: what it paints adds to `shapes` (non-zero, page space),
  /// within the clips it opens itself; `positive` marks the shapes whose winding is never negative.
  bool clip = false;
  std::vector<BezPath> shapes;
  std::vector<bool> positive;
  std::vector<BezPath> clips;
  /// The innermost of `clips` holds nothing painted yet: a shading pattern's fill arrives so.
  bool fresh_clip = false;
  /// The clip of a clipping text object inside the glyph, until its clip_text.
  BezPath text_clip;
  /// It painted more than a path can hold (a soft mask, a cell of images, clips or masks): from then
  /// on what it paints is read as the items of a coverage mask, its clips as frames.
  bool coverage = false;
};

// The tiling pattern whose cell a nested reader draws.
struct Tile {
  read::InkTile tile;
  /// Page space: the page, within the clips open around the pattern.
  ::vt::geom::Rect bounds;
};

// One frame stack: the page's, a soft mask's, a Type 3 glyph's or a tiling cell's being read.
struct Nested {
  std::vector<Frame> frames;
  /// Frames of the readers this one sits in, counted against the depth bound.
  std::size_t outer_depth = 0;
  bool luminosity = false;
  std::optional<InkColor> backdrop;
  RunBuilder runs;
  /// A glyph's reader: transparency inside it is ignored, the glyph takes its look as a whole.
  std::optional<Type3> type3;
  std::optional<Tile> tile;
  /// The clip of a clipping text object drawn here, until its clip_text: its glyphs' outlines, and
  /// what its glyphs that paint partial coverage paint (`masked` when one did). Each reader keeps its
  /// own, as a soft mask or a cell inside a glyph may hold clipping text of its own.
  BezPath text_clip;
  std::vector<Item> text_coverage;
  bool text_masked = false;
  /// A mask's transfer function, sampled.
  std::optional<Bytes> transfer;
};

FontKey key_of(const std::array<std::uint8_t, 16>& digest) {
  FontKey k = 0;
  for (const auto b : digest) k = k << 8 | b;
  return k;
}

float opacity(float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f; }

// The part of `bounds` (page space) that a radial shading with an end not extended paints, when
// one of its circles holds the other: every point then lies on one circle of the shading, so within
// that part the shading is its gradient extended at both ends. Growing towards its end circle, it
// paints inside that circle when the end is not extended and outside the start circle when the
// start is not; shrinking, the other way round (a circle that holds the other is never a point).
// None when the circles do not nest.
std::optional<BezPath> nested_radial_band(const RadialShape& s, const std::array<bool, 2>& extend,
                                          const ::vt::geom::Rect& bounds) {
  const double dc = std::hypot(s.x1 - s.x0, s.y1 - s.y0), dr = s.r1 - s.r0;
  const double det = s.transform.determinant();
  if (!(std::abs(dr) > dc) || !std::isfinite(det) || !(std::abs(det) > 1e-12) || s.r0 < 0 || s.r1 < 0)
    return std::nullopt;
  const double tolerance = 0.01 / std::sqrt(std::abs(det));
  struct Circle {
    double x, y, r;
  };
  std::optional<Circle> inside, outside;
  const Circle start{s.x0, s.y0, s.r0}, end{s.x1, s.y1, s.r1};
  const bool grows = dr > 0;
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
    if (inside || det > 0) hole = hole.reversed();
    hole.apply_affine(s.transform);
    if (!inside)
      band = ::vt::geom::rect_path({bounds.x0 - 1, bounds.y0 - 1, bounds.x1 + 1, bounds.y1 + 1});
    band.extend(hole);
  }
  return band;
}

// The union of `shapes` within every one of `clips` (each non-zero), as contours oriented by
// nesting (winding 1 inside, 0 outside); none past the arrangement's budget.
std::optional<BezPath> within(std::span<const BezPath> shapes, std::span<const BezPath> clips) {
  std::vector<geom::TaggedPath> tagged;
  tagged.reserve(clips.size() + shapes.size());
  for (const auto& c : clips) tagged.push_back({geom::closed(c), tagged.size()});
  for (const auto& s : shapes) tagged.push_back({geom::closed(s), tagged.size()});
  const auto arrangement = geom::PlanarArrangement::build(tagged, geom::ArrangementOptions{});
  if (!arrangement) return std::nullopt;
  BezPath out;
  for (const auto& c : arrangement->contours([&](std::uint32_t, const geom::Multi& w) {
         const auto& pairs = w.pairs();
         const auto in_clips = std::size_t(std::count_if(pairs.begin(), pairs.end(),
                                                         [&](const auto& p) { return p.first < clips.size(); }));
         return in_clips == clips.size() && in_clips < pairs.size();
       }))
    out.extend(c.path);
  return out;
}

// Wound so that its area counts positive: for paths whose subpaths are all wound alike.
BezPath positive(BezPath path) {
  return path.area() < 0 ? path.reversed() : std::move(path);
}

// Subpath starts and closes, and the control polygon's length.
std::pair<double, double> dash_measure(const BezPath& path) {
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
        leg(start);
        break;
    }
  }
  return {ends, length};
}

class PageReader final : public read::InkDevice {
 public:
  PageReader(PageInks& inks, const CmsConversion* simulation, const ReadOptions& options)
      : inks_(inks),
        simulation_(simulation),
        probe_(options.probe),
        max_elements_(options.max_elements),
        max_image_bytes_(options.max_image_bytes),
        max_shading_work_(options.max_shading_work),
        max_shading_pixels_(options.max_shading_pixels) {
    readers_.push_back(
        Nested{{Frame{}}, 0, false, std::nullopt, {}, std::nullopt, std::nullopt, {}, {}, false, std::nullopt});
    const double dpi = std::isfinite(options.resolution) && options.resolution > 0 ? options.resolution : 300.0;
    scale_ = dpi / 72.0;
  }

  void fill_path(const BezPath& path, const Affine& ctm, bool even_odd, const read::InkColour& colour,
                 const read::PaintState& paint) override {
    live();
    if (in_clip_glyph()) {
      spend(path.size() + 1);
      clip_shape(even_odd ? nonzero(path.transformed(ctm)) : path.transformed(ctm));
      return;
    }
    const auto ink = ink_of(colour, paint);
    if (!ink) return;
    spend(path.size() + 1);
    FillItem item{path.transformed(ctm), Solid{ink->first}, even_odd ? FillRule::even_odd : FillRule::non_zero,
                  ink->second};
    push(Item{std::move(item)}, paint.alpha);
  }

  void stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm, const read::InkColour& colour,
                   const read::PaintState& paint) override {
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
    spend(outline.size());
    push(Item{FillItem{std::move(outline), Solid{ink->first}, FillRule::non_zero, ink->second}}, paint.alpha);
  }

  void clip_path(const BezPath& path, const Affine& ctm, bool even_odd) override {
    live();
    BezPath clip = even_odd ? nonzero(path.transformed(ctm)) : path.transformed(ctm);
    if (glyph_clip(clip)) return;
    open_clip(std::move(clip));
  }

  void clip_stroke_path(const BezPath& path, const read::InkStroke& stroke, const Affine& ctm) override {
    live();
    BezPath clip = outline_stroke(path, ctm, stroke);
    if (glyph_clip(clip)) return;
    open_clip(std::move(clip));
  }

  void pop_clip() override {
    live();
    if (in_clip_glyph() && !top().type3->coverage && !top().type3->clips.empty()) {
      top().type3->clips.pop_back();
      return;
    }
    pop_clip_frame();
  }

  void begin_mask(bool luminosity, const read::InkColour* backdrop,
                  std::optional<std::span<const std::uint8_t, 256>> transfer) override {
    live();
    // The rasteriser applies a transfer to a luminosity; an alpha mask's would be lost.
    if (transfer && !luminosity) fail(ReadError::Kind::alpha_transfer);
    // A mask gives partial coverage, which no clip path holds.
    if (in_clip_glyph()) to_coverage();
    if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
    std::optional<InkColor> bc;
    if (luminosity && backdrop) bc = inks_.ink_color(colour_of(*backdrop));
    const std::size_t depth = top().outer_depth + top().frames.size();
    if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
    std::optional<Bytes> table;
    if (transfer) table = Bytes(std::vector<std::uint8_t>(transfer->begin(), transfer->end()));
    readers_.push_back(Nested{{Frame{}}, depth, luminosity, std::move(bc), {}, std::nullopt, std::nullopt, {}, {},
                              false, std::move(table)});
  }

  void end_mask() override {
    live();
    if (readers_.size() < 2 || top().type3 || top().tile) fail(ReadError::Kind::interpreter);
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

  void begin_group(bool isolated, bool knockout, std::uint8_t blend, float alpha) override {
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

  void end_group() override {
    live();
    close_through(FrameKind::group);
  }

  void unread(read::Unread what) override {
    fail(what == read::Unread::transfer ? ReadError::Kind::transfer : ReadError::Kind::not_built);
  }

  bool glyph(const read::InkGlyph& g, read::InkGlyph::Mode mode, const BezPath* outline,
             const read::InkColour& colour, const read::PaintState& paint, const read::InkStroke& stroke) override {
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
      spend(outline->size() + 1);
      em = &outlines_.insert_or_assign({*key, g.glyph}, *outline).first->second;
    }
    const Affine to_page = g.ctm * g.glyph_transform;
    switch (mode) {
      case Mode::clip:
      case Mode::clip_stroke: {
        ++clip_glyphs_;
        BezPath part = mode == Mode::clip ? em->transformed(to_page)
                                          : outline_stroke(em->transformed(g.glyph_transform), g.ctm, stroke);
        spend(part.size());
        (in_clip_glyph() ? top().type3->text_clip : top().text_clip).extend(part);
        return true;
      }
      case Mode::stroke: {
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
      case Mode::fill: break;
    }
    if (in_clip_glyph()) {
      flush_run();
      clip_shape(em->transformed(to_page));
      return true;
    }
    const auto ink = ink_of(colour, paint);
    if (!ink) return true;
    if (key) {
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
    if (auto closed = top().runs.add(std::move(run))) push_run(std::move(*closed));
    return true;
  }

  void begin_type3(const read::InkGlyph& g, bool shape_only, const read::InkColour& colour,
                   const read::PaintState& paint, bool clip) override {
    // The glyph may join the open run: it stays open.
    if (stopped_) throw Stop{};
    if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
    const std::size_t depth = top().outer_depth + top().frames.size();
    if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
    Type3 t;
    t.to_page = g.ctm * g.glyph_transform;
    if (!g.text.empty()) t.text = std::string(g.text);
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

  void end_type3() override {
    if (stopped_) throw Stop{};
    if (readers_.size() < 2 || !top().type3) fail(ReadError::Kind::interpreter);
    flush_run();
    Nested done = std::move(readers_.back());
    readers_.pop_back();
    auto items = finish(done);
    Type3& t = *done.type3;
    if (t.clip) {
      // Clip glyphs nest no further: the interpreter refuses a Type 3 font inside its own glyphs.
      ++clip_glyphs_;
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
    const bool uniform = std::all_of(items.begin(), items.end(), [&](const Item& i) {
      const auto* f = std::get_if<FillItem>(&i);
      return f && f->paint == paint;
    });
    if (uniform) {
      // Outline glyphs of no font: they join runs like any other.
      BezPath outline;
      for (const auto& i : items) {
        const auto& f = std::get<FillItem>(i);
        outline.extend(f.fill_rule == FillRule::even_odd ? nonzero(f.path) : f.path);
      }
      spend(outline.size() + 1);
      RunGlyph run{std::nullopt, 0, t.to_page, std::move(outline), std::move(t.text), paint, t.alpha, t.overprint};
      if (auto closed = top().runs.add(std::move(run))) push_run(std::move(*closed));
      return;
    }
    if (items.empty()) return;
    flush_run();
    GroupItem g;
    g.items = std::move(items);
    g.text = std::move(t.text);
    spend(1);
    push(Item{std::move(g)}, t.alpha);
  }

  void clip_text() override {
    live();
    if (in_clip_glyph()) {
      glyph_clip(std::exchange(top().type3->text_clip, BezPath()));
      return;
    }
    Nested& n = top();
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
      mask.group.items.push_back(Item{FillItem{std::move(shapes), Solid{coverage_ink()}, FillRule::non_zero, {}}});
    }
    auto& painted = mask.group.items;
    painted.insert(painted.end(), std::make_move_iterator(n.text_coverage.begin()),
                   std::make_move_iterator(n.text_coverage.end()));
    n.text_coverage.clear();
    Frame f{FrameKind::clip, {}, false, {}};
    f.group.mask = Boxed<Mask>(std::move(mask));
    open(std::move(f));
  }

  [[nodiscard]] std::uint32_t clip_glyphs() const { return clip_glyphs_; }

  void fill_image(const read::InkImage& image, const read::InkColour& space, const read::PaintState& paint) override {
    live();
    if (in_clip_glyph()) {
      // What a colour key leaves of the image; the whole image without one.
      const std::size_t w = image.mask_width, h = image.mask_height;
      if (!image.mask.empty() && w > 0 && h > 0 && image.mask_stride >= w &&
          image.mask.size() >= image.mask_stride * h)
        clip_shape(traced(packed(image.mask, w, image.mask_stride, h), w, h, image.ctm), true);
      else
        clip_shape(positive(::vt::geom::rect_path({0, 0, 1, 1}).transformed(image.ctm)), true);
      return;
    }
    auto r = read_image(image, colour_of(space), inks_, simulation_, {paint.overprint, paint.overprint, false});
    if (r.unreadable) ++images_.unreadable_images;
    if (!r.item) return;
    ++images_.images_read;
    if (r.converted) ++images_.converted_images;
    spend(1);
    spend_bytes(bytes_of(*r.item));
    push(Item{std::move(*r.item)}, paint.alpha);
  }

  void clip_mask(const read::InkImage& coverage) override {
    live();
    const std::size_t w = coverage.width, h = coverage.height;
    if (in_clip_glyph()) {
      const bool readable =
          !coverage.samples.empty() && coverage.stride >= w && coverage.samples.size() >= coverage.stride * h;
      glyph_clip(readable ? traced(packed(coverage.samples, w, coverage.stride, h), w, h, coverage.ctm)
                          : BezPath());
      return;
    }
    if (coverage.samples.empty() || coverage.stride < w || coverage.samples.size() < coverage.stride * h) {
      ++images_.unreadable_images;
      // What the clip holds is left out with it.
      Frame f{FrameKind::clip, {}, false, {}};
      f.group.clip = BezPath();
      open(std::move(f));
      return;
    }
    spend(2);
    spend_bytes(2 * w * h);
    Frame f{FrameKind::clip, {}, false, {}};
    std::vector<std::uint8_t> alpha = packed(coverage.samples, w, coverage.stride, h);
    // Full coverage clips nothing.
    if (std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t b) { return b == 255; })) {
      open(std::move(f));
      return;
    }
    // An alpha mask whose one image paints nothing but its coverage.
    ImageItem image;
    image.space = GraySpace{};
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

  void fill_stencil(const read::InkImage& coverage, const read::InkColour& colour,
                    const read::PaintState& paint) override {
    live();
    const std::size_t w = coverage.width, h = coverage.height;
    if (coverage.samples.empty() || coverage.stride < w || coverage.samples.size() < coverage.stride * h) {
      ++images_.unreadable_images;
      return;
    }
    ++images_.stencils_read;
    std::vector<std::uint8_t> alpha = packed(coverage.samples, w, coverage.stride, h);
    const bool clip = in_clip_glyph() && !top().type3->coverage;
    const auto ink = clip                ? std::optional<std::pair<InkColor, OverprintFlags>>()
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
    if (const auto* t = std::get_if<Tints>(&ink->first)) {
      for (const auto& [id, v] : t->tints) {
        ids.push_back(id);
        tints.push_back(to_byte(v));
      }
    } else if (const auto* all = std::get_if<All>(&ink->first)) {
      for (std::size_t i = 0; i < inks_.set().inks().size(); ++i) {
        ids.push_back(static_cast<InkId>(i));
        tints.push_back(to_byte(all->tint));
      }
    }
    if (ids.empty()) return;
    spend_bytes(w * h * (ids.size() + 1));
    std::vector<std::uint8_t> samples;
    samples.reserve(w * h * ids.size());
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

  void begin_tile(const read::InkTile& tile) override {
    live();
    if (readers_.size() > k_max_nested_readers) fail(ReadError::Kind::interpreter);
    const std::size_t depth = top().outer_depth + top().frames.size();
    if (depth + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
    Nested n;
    n.frames.push_back(Frame{});
    n.outer_depth = depth;
    n.tile = Tile{tile, clip_bounds()};
    readers_.push_back(std::move(n));
  }

  void end_tile() override {
    live();
    if (readers_.size() < 2 || !top().tile) fail(ReadError::Kind::interpreter);
    Nested done = std::move(readers_.back());
    readers_.pop_back();
    Tiling tiling;
    tiling.cell = finish(done);
    const read::InkTile& t = done.tile->tile;
    tiling.cell_box = t.cell;
    tiling.xstep = t.xstep;
    tiling.ystep = t.ystep;
    tiling.ctm = t.ctm;
    ::vt::geom::Rect bounds = done.tile->bounds;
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
    if (tiles <= k_max_vector_tiles && elements <= k_max_vector_tile_elements / tiles) {
      // The copies and the clip of each.
      spend(tiles * (elements + 7));
      auto copies = repeat_cell(tiling, *range);
      replicated_tiles_ += static_cast<std::uint32_t>(tiles);
      for (auto& c : copies) push(std::move(c), 1);
      return;
    }
    bounds = bounds.intersect(t.ctm.transform_rect_bbox(area));
    auto raster = rasterise_tiling(tiling, bounds, inks_.set(), scale_, OverprintFlags{});
    if (raster.failed) {
      ++failed_patterns_;
      return;
    }
    if (!raster.image) return;
    spend(1);
    spend_bytes(bytes_of(*raster.image));
    ++rasterised_patterns_;
    push(Item{std::move(*raster.image)}, 1);
  }

  [[nodiscard]] std::array<std::uint32_t, 3> patterns() const {
    return {replicated_tiles_, rasterised_patterns_, failed_patterns_};
  }

  /// The image counts of the report.
  [[nodiscard]] const ReadReport& images() const { return images_; }

  void fill_gradient(const read::InkShade& shade, const read::InkColour& space, const read::PaintState& paint) override {
    live();
    if (in_clip_glyph()) {
      glyph_gradient(shade, space);
      return;
    }
    // A shading that stops at an end paints part of its area only: the band an axial one's axis
    // spans, or the circles of a radial one whose circles nest. Within that part it is the gradient
    // extended at both ends, clipped to the part.
    const bool extended = shade.extend[0] && shade.extend[1];
    auto g = gradient(shade, colour_of(space));
    const OverprintFlags overprint{paint.overprint, paint.overprint, paint.overprint_mode && space.device_cmyk()};
    BezPath area = shading_area(shade.has_background ? shade.background : nullptr, overprint, paint.alpha);
    if (!g) return;
    std::optional<BezPath> band;
    if (!extended) {
      const auto box = area.bounding_box();
      if (box) {
        if (const auto* radial = std::get_if<RadialShape>(&g->shape))
          band = nested_radial_band(*radial, shade.extend, *box);
        else band = shade::gradient_extent(g->shape, shade.extend, *box);
      }
      // An axis without length, or circles that do not nest: drawn on a canvas with its ends.
      if (!band) {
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
    if (boxed) open_clip(::vt::geom::rect_path(shade.bbox).transformed(shade.transform));
    if (band) open_clip(std::move(*band));
    push(Item{std::move(item)}, paint.alpha);
    if (band) close_top(top());
    if (boxed) close_top(top());
  }

  void fill_mesh(const read::InkMesh& mesh, const read::InkColour& space,
                 const read::PaintState& paint) override {
    live();
    if (in_clip_glyph()) {
      glyph_mesh(mesh);
      return;
    }
    const OverprintFlags overprint{paint.overprint, paint.overprint,
                                   paint.overprint_mode && space.device_cmyk()};
    const BezPath area =
        shading_area(mesh.has_background ? mesh.background : nullptr, overprint, paint.alpha);
    const auto bounds = shading_bounds(area, mesh.has_bbox, mesh.bbox, mesh.transform);
    if (!bounds) return;
    auto image = rasterise_mesh(mesh, colour_of(space), *bounds, overprint);
    if (!image) return;
    place_shading(std::move(*image), paint.alpha, mesh.has_bbox, mesh.bbox, mesh.transform);
  }

  [[nodiscard]] std::uint32_t rasterised_shadings() const { return rasterised_shadings_; }

  [[nodiscard]] std::uint32_t gradients() const { return gradients_; }

  // The page within every clip open in the readers up to the innermost tiling cell (whose clips are
  // in the place of its first tile, not of the copy being drawn).
  ::vt::geom::Rect clip_bounds() const {
    std::size_t from = readers_.size();
    while (from > 0 && !readers_[from - 1].tile) --from;
    ::vt::geom::Rect out = from == 0 ? page_ : ::vt::geom::Rect{-1e9, -1e9, 1e9, 1e9};
    for (std::size_t i = from == 0 ? 0 : from - 1; i < readers_.size(); ++i)
      for (const auto& f : readers_[i].frames)
        if (f.group.clip)
          if (const auto box = f.group.clip->bounding_box()) out = out.intersect(*box);
    return out;
  }
  void set_page(const ::vt::geom::Rect& page) { page_ = page; }

  /// The page's items with the fonts their runs could keep; soft masks still open are dropped with
  /// what they were reading.
  std::vector<Item> finish_page() {
    readers_.resize(1);
    flush_run();
    auto items = finish(readers_.front());
    set_fonts(items, std::move(fonts_).finish(probe_));
    return items;
  }

  [[nodiscard]] std::optional<ReadError::Kind> stopped() const { return stopped_; }

 private:
  Nested& top() { return readers_.back(); }

  [[noreturn]] void fail(ReadError::Kind kind) {
    if (!stopped_) stopped_ = kind;
    // The interpreter goes on past a failed operation; the cancel ends the run at once.
    cancel_.cancel();
    throw Stop{};
  }

  [[nodiscard]] bool in_clip_glyph() const {
    const auto& t = readers_.back().type3;
    return t && t->clip;
  }

  // Inside a clipping Type 3 glyph, the shape adds to the glyph's outline; false elsewhere.
  // `winds_positive`: the shape's winding is never negative.
  bool clip_shape(BezPath shape, bool winds_positive = false) {
    if (!in_clip_glyph()) return false;
    spend(shape.size());
    Type3& t = *top().type3;
    t.fresh_clip = false;
    if (t.coverage) {
      if (!shape.is_empty())
        push(Item{FillItem{std::move(shape), Solid{coverage_ink()}, FillRule::non_zero, {}}}, 1);
      return true;
    }
    if (!t.clips.empty()) {
      auto inside = within(std::span(&shape, 1), t.clips);
      if (!inside) fail(ReadError::Kind::interpreter);
      shape = std::move(*inside);
      spend(shape.size());
      winds_positive = true;
    }
    if (shape.is_empty()) return true;
    t.shapes.push_back(std::move(shape));
    t.positive.push_back(winds_positive);
    return true;
  }

  // Inside a clipping Type 3 glyph, opens a clip of the glyph's own; false elsewhere.
  bool glyph_clip(BezPath clip) {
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

  // Closes the innermost clip a clipping glyph opened itself.
  void glyph_unclip() {
    if (top().type3->coverage) close_top(top());
    else top().type3->clips.pop_back();
  }

  // From here on the clipping glyph is read as the items of a coverage mask: what it painted so far
  // as fills, the clips it holds open as frames.
  void to_coverage() {
    Type3& t = *top().type3;
    if (t.coverage) return;
    t.coverage = true;
    auto& items = top().frames.back().group.items;
    for (auto& s : t.shapes) items.push_back(Item{FillItem{std::move(s), Solid{coverage_ink()}, FillRule::non_zero, {}}});
    t.shapes.clear();
    t.positive.clear();
    auto clips = std::move(t.clips);
    t.clips.clear();
    for (auto& c : clips) open_clip(std::move(c));
  }

  // Coverage masks count alpha only: any ink paints them.
  static InkColor coverage_ink() { return InkColor{Tints{{{3, 1.0f}}}}; }

  // The painted samples of a coverage as one path; past the tracer's rectangle bound the page fails.
  BezPath traced(const std::vector<std::uint8_t>& coverage, std::size_t w, std::size_t h, const Affine& ctm) {
    const auto rects = shade::trace_stencil(coverage, w, h, shade::k_max_stencil_rects);
    if (!rects) fail(ReadError::Kind::interpreter);
    const Affine pixels = ctm * Affine{1.0 / double(w), 0, 0, 1.0 / double(h), 0, 0};
    BezPath path;
    for (const auto& r : *rects) path.extend(shade::rect_path(r, pixels));
    return positive(std::move(path));
  }

  // A shading in a clipping glyph adds the part of the page it paints: all of it under a pattern's
  // Background (the sh operator ignores it), else its band, within its BBox.
  void glyph_gradient(const read::InkShade& shade, const read::InkColour& space) {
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
    boxed_clip_shape(std::move(painted), shade.has_bbox && !background, shade.bbox, shade.transform);
  }

  // A mesh in a clipping glyph adds its triangles, each wound the same way so that their non-zero
  // fill is their union (the page under a pattern's Background), within its BBox.
  void glyph_mesh(const read::InkMesh& mesh) {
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
        painted.extend(positive(std::move(triangle)));
      });
    }
    boxed_clip_shape(std::move(painted), mesh.has_bbox && !background, mesh.bbox, mesh.transform,
                     !background);
  }

  // A tiling pattern in a clipping glyph adds what its cell fills, copy by copy, each within its
  // cell, under the vector copies' bounds.
  void glyph_tiling(const Tiling& tiling, const TileRange& range, std::size_t elements) {
    const std::size_t tiles = range.count();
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
        const auto offset = tiling.ctm.apply_vec({double(col) * tiling.xstep, double(row) * tiling.ystep});
        copies.extend(inside->transformed(Affine::translate(offset)));
      }
    }
    // Copies of one area wound one inside: together their union.
    clip_shape(std::move(copies), true);
  }

  // The shapes a cell read for a clip fills; false when it holds more than shapes.
  [[nodiscard]] bool cell_shapes(const std::vector<Item>& items, std::vector<BezPath>& out) {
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

  void boxed_clip_shape(BezPath painted, bool boxed, const ::vt::geom::Rect& bbox, const Affine& transform,
                        bool winds_positive = false) {
    boxed = boxed && bbox.is_finite();
    if (boxed) glyph_clip(::vt::geom::rect_path(bbox).transformed(transform));
    clip_shape(std::move(painted), winds_positive);
    if (boxed) glyph_unclip();
  }

  // Every callback but the glyph's closes the open run first: what it records comes after the run.
  void live() {
    if (stopped_) throw Stop{};
    flush_run();
  }

  void flush_run() {
    if (auto closed = top().runs.flush()) push_run(std::move(*closed));
  }

  void push_run(ClosedRun run) { push(Item{std::move(run.item)}, run.alpha); }

  void spend(std::size_t n) {
    if (n > max_elements_ - used_) fail(ReadError::Kind::interpreter);
    used_ += n;
  }

  void spend_bytes(std::size_t n) {
    if (n > max_image_bytes_ - image_bytes_) fail(ReadError::Kind::interpreter);
    image_bytes_ += n;
  }

  static std::size_t bytes_of(const ImageItem& im) {
    return im.samples->size() + (im.alpha ? (*im.alpha)->size() : 0);
  }

  // The ink and overprint a shape is painted with: the Type 3 glyph's own paint inside a glyph
  // declared with d1; none when the colour has no ink form.
  std::optional<std::pair<InkColor, OverprintFlags>> ink_of(const read::InkColour& colour,
                                                            const read::PaintState& paint) {
    if (const auto& t = top().type3; t && t->shape_only) {
      if (!t->ink) return std::nullopt;
      return std::pair{*t->ink, t->overprint};
    }
    auto ink = inks_.ink_color(colour_of(colour));
    if (!ink) return std::nullopt;
    return std::pair{std::move(*ink), flags(colour, paint)};
  }

  static OverprintFlags flags(const read::InkColour& colour, const read::PaintState& paint) {
    return {paint.overprint, paint.overprint, paint.overprint_mode && colour.device_cmyk()};
  }

  void push(Item item, float alpha) {
    auto& frames = top().frames;
    if (frames.empty()) return;
    if (!(alpha < 1) || top().type3) {
      frames.back().group.items.push_back(std::move(item));
      return;
    }
    GroupItem g;
    g.items.push_back(std::move(item));
    g.opacity = opacity(alpha);
    frames.back().group.items.push_back(Item{std::move(g)});
  }

  void open_clip(BezPath clip) {
    spend(clip.size() + 1);
    Nested& n = top();
    Frame& last = n.frames.back();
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

  // Closes the innermost clip; one intersected into others gives way to the clip before it.
  void pop_clip_frame() {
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
    n.frames.push_back(std::move(f));
  }

  void open(Frame f) {
    Nested& n = top();
    if (n.outer_depth + n.frames.size() + 1 > k_max_frames) fail(ReadError::Kind::interpreter);
    spend(1);
    n.frames.push_back(std::move(f));
  }

  static void close_top(Nested& n) {
    if (n.frames.size() < 2) return;
    Frame f = std::move(n.frames.back());
    n.frames.pop_back();
    if (f.group.items.empty()) return;
    if (f.pattern && f.group.items.size() == 1) f.group.clip.reset();
    auto& into = n.frames.back().group.items;
    // The interpreter wraps a page that uses transparency in an isolated group of its own; with
    // nothing beneath it, on the page itself, isolation changes nothing.
    if (n.frames.size() == 1 && n.outer_depth == 0 && into.empty() && !f.group.knockout) f.group.isolated = false;
    if (!f.group.trivial()) {
      into.push_back(Item{std::move(f.group)});
      return;
    }
    into.insert(into.end(), std::make_move_iterator(f.group.items.begin()),
                std::make_move_iterator(f.group.items.end()));
  }

  void close_through(FrameKind kind) {
    Nested& n = top();
    std::size_t at = n.frames.size();
    while (at > 1 && n.frames[at - 1].kind != kind) --at;
    if (at <= 1) return;
    while (n.frames.size() >= at) close_top(n);
  }

  static std::vector<Item> finish(Nested& n) {
    while (n.frames.size() > 1) close_top(n);
    if (n.frames.empty()) return {};
    return std::move(n.frames.front().group.items);
  }

  // The area a shading paints: a shading pattern's fill (or a shading painted in a clip just opened)
  // arrives as the clip, the shading and the clip's pop, and paints the clip; anywhere else (the sh
  // operator) it paints the page, within the clips around it. A pattern's Background is filled here,
  // under the shading; the sh operator ignores it.
  BezPath shading_area(const read::InkColour* background, const OverprintFlags& overprint, float alpha) {
    Frame& f = top().frames.back();
    const bool in_fresh_clip =
        f.kind == FrameKind::clip && f.group.clip && f.group.items.empty() && !f.pattern;
    BezPath area;
    if (in_fresh_clip) {
      area = *f.group.clip;
      f.pattern = true;
    } else {
      area = ::vt::geom::rect_path(page_);
    }
    if (in_fresh_clip && background) {
      if (auto ink = inks_.ink_color(colour_of(*background))) {
        spend(area.size() + 1);
        push(Item{FillItem{area, Solid{std::move(*ink)}, FillRule::non_zero, overprint}}, alpha);
      }
    }
    return area;
  }

  // What a rasterised shading covers, in page space: the area's box within the page, the clips open
  // around it and the shading's BBox; none when that has no width or no height.
  std::optional<::vt::geom::Rect> shading_bounds(const BezPath& area, bool has_bbox,
                                                 const ::vt::geom::Rect& bbox,
                                                 const Affine& transform) const {
    const auto box = area.bounding_box();
    if (!box) return std::nullopt;
    ::vt::geom::Rect out = box->intersect(page_).intersect(clip_bounds());
    if (has_bbox && bbox.is_finite()) out = out.intersect(transform.transform_rect_bbox(bbox));
    if (!out.is_finite() || !(out.width() > 0) || !(out.height() > 0)) return std::nullopt;
    return out;
  }

  // The image of a rasterised shading, inside its BBox when it has one.
  void place_shading(ImageItem image, float alpha, bool has_bbox, const ::vt::geom::Rect& bbox,
                     const Affine& transform) {
    spend(1);
    spend_bytes(bytes_of(image));
    ++rasterised_shadings_;
    const bool boxed = has_bbox && bbox.is_finite();
    if (boxed) open_clip(::vt::geom::rect_path(bbox).transformed(transform));
    push(Item{std::move(image)}, alpha);
    if (boxed) close_top(top());
  }

  // A gradient that no clip can cut out of the extended one, drawn on a canvas of the page's inks.
  void rasterise_gradient(const Gradient& g, const ::vt::geom::Rect& bounds, const OverprintFlags& overprint,
                          float alpha, bool has_bbox, const ::vt::geom::Rect& bbox, const Affine& transform) {
    const std::size_t channels = std::max<std::size_t>(inks_.set().inks().size(), 1) + 1;
    auto canvas = shade::Canvas::create(bounds, inks_.set(), shading_scale(bounds, channels));
    if (!canvas) return;
    canvas->fill(::vt::geom::rect_path(bounds), false, g, overprint, {}, 1.0f);
    if (std::none_of(canvas->alpha().begin(), canvas->alpha().end(), [](float a) { return a > 0; })) return;
    place_shading(std::move(*canvas).into_image(overprint), alpha, has_bbox, bbox, transform);
  }

  // The reader's scale, lowered so that `bounds` holds at most the pixel cap of `channels` values a
  // pixel, counted as the sides round up.
  double shading_scale(const ::vt::geom::Rect& bounds, std::size_t channels) const {
    const double cap = double(std::min(shade::shading_pixel_cap(channels),
                                       max_shading_pixels_ * 4 / std::max<std::size_t>(channels, 4)));
    const double units = bounds.width() * bounds.height();
    double r = scale_;
    if (units * r * r > cap) r = std::sqrt(cap / units);
    for (int i = 0; i < 64; ++i) {
      const double w = std::ceil(r * bounds.width()), h = std::ceil(r * bounds.height());
      if (!(w * h > cap)) break;
      r *= 1 - 1 / std::max(w, h);
    }
    return r;
  }

  // A function-based or mesh shading as an image of its space's inks over `bounds`; none when the
  // space has no ink form or nothing is painted. The triangles' pixel rows and areas count against
  // the page's shading work.
  std::optional<ImageItem> rasterise_mesh(const read::InkMesh& mesh, const Colour& space,
                                          const ::vt::geom::Rect& bounds, const OverprintFlags& overprint) {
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
        std::vector<float> out(count * 4, 0.0f);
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
      sp.to_inks = [&](std::span<const float> c, std::size_t, const CmykConversion*) {
        std::vector<float> out(c.begin(), c.end());
        for (auto& x : out) x = unit(x);
        return out;
      };
    }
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
        const double rows =
            std::clamp((y1 - bounds.y0) * r, 0.0, h) - std::clamp((y0 - bounds.y0) * r, 0.0, h);
        const double cols =
            std::clamp((x1 - bounds.x0) * r, 0.0, w) - std::clamp((x0 - bounds.x0) * r, 0.0, w);
        const double cost = std::isfinite(rows) && std::isfinite(cols) ? rows + rows * cols / 2 + 1 : 1;
        if (cost > double(max_shading_work_ - shading_work_)) fail(ReadError::Kind::interpreter);
        shading_work_ += std::size_t(cost);
        shade::MeshTriangle mt;
        for (std::size_t k = 0; k < 3; ++k) {
          mt.v[k].p = t.p[k];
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
    if (const auto* l = listed ? std::get_if<ListedInks>(&*listed) : nullptr)
      bytes = apply(l->channels, bytes, n);
    image.samples = Bytes(std::move(bytes));
    image.width = area->width;
    image.height = area->height;
    image.transform = shade::area_transform(bounds, area->width, area->height, area->scale);
    if (!std::all_of(area->mask.begin(), area->mask.end(), [](std::uint8_t b) { return b == 255; }))
      image.alpha = Bytes(std::move(area->mask));
    image.overprint = overprint;
    return image;
  }

  // The shading's stops in the inks of its colour space; none when the space has no ink form.
  std::optional<Gradient> gradient(const read::InkShade& shade, const Colour& space) {
    using Kind = Colour::Kind;
    std::size_t n = 0;
    // The interpreter's samples are as the function gave them: held here to the 0..1 of every
    // component but Lab's.
    const auto values_at = [&](float t) {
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
        colour = [l, n](const std::vector<float>& v) { return shade::stop_color(l.ids, apply_f32(l.channels, v, n)); };
        break;
      }
      default: return std::nullopt;
    }
    Gradient g;
    for (const auto& stop : shade::sample_stops(n, sampler)) g.stops.push_back({stop.t, InkColor{Tints{colour(stop.values)}}});
    const auto& c = shade.coords;
    if (shade.kind == read::InkShade::Kind::axial) g.shape = LinearShape{c[0], c[1], c[3], c[4], shade.transform};
    else g.shape = RadialShape{c[0], c[1], c[2], c[3], c[4], c[5], shade.transform};
    g.extend = {true, true};
    return g;
  }

  PageInks& inks_;
  const CmsConversion* simulation_;
  ReadReport images_;
  font::Probe probe_;
  font::FontCache fonts_;
  std::map<std::pair<FontKey, std::uint32_t>, BezPath> outlines_;
  std::uint32_t clip_glyphs_ = 0;
  std::uint32_t gradients_ = 0;
  std::uint32_t rasterised_shadings_ = 0;
  std::uint32_t replicated_tiles_ = 0, rasterised_patterns_ = 0, failed_patterns_ = 0;
  double scale_ = 300.0 / 72.0;
  ::vt::geom::Rect page_;
  std::size_t max_elements_;
  std::size_t used_ = 0;
  std::size_t max_image_bytes_;
  std::size_t image_bytes_ = 0;
  std::size_t max_shading_work_;
  std::size_t max_shading_pixels_;
  std::size_t shading_work_ = 0;
  std::vector<Nested> readers_;
  std::optional<ReadError::Kind> stopped_;
  read::Cancel cancel_;

 public:
  [[nodiscard]] const read::Cancel& cancel() const { return cancel_; }
};

}  // namespace

std::string ReadError::text() const {
  switch (kind) {
    case Kind::open: return open.text();
    case Kind::page_missing: return fmt::format("page {} does not exist", page);
    case Kind::profile: return fmt::format("the fallback profile can't be a printing condition: {}", profile.text());
    case Kind::interpreter: return "the PDF interpreter failed on the page";
    case Kind::not_built: return fmt::format("page {} (from 0): not built yet: text, images and patterns", page);
    case Kind::transfer: return fmt::format("page {} (from 0): a soft mask's transfer function (/TR) can't be read", page);
    case Kind::alpha_transfer:
      return fmt::format("page {} (from 0): an alpha soft mask's transfer function (/TR) is not applied", page);
  }
  return {};
}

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
  if (!(period > 0) || !std::isfinite(period)) return false;
  const auto [ends, length] = dash_measure(path);
  const double count = (ends + length / period) * entries;
  return std::isfinite(count) && count <= k_max_dashes;
}

BezPath outline_stroke(const BezPath& path, const Affine& ctm, const read::InkStroke& stroke) {
  double s = std::sqrt(std::abs(ctm.determinant()));
  if (!(s > 2.220446049250313e-16) || !std::isfinite(s)) s = 1;
  double width = stroke.width;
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
  BezPath outline = ::vt::geom::stroke(path, style, 0.01 / s);
  outline.apply_affine(ctm);
  return outline;
}

BezPath nonzero(const BezPath& path) {
  BezPath closed = geom::closed(path);
  const BezPath paths[1] = {closed};
  auto u = geom::even_odd_union(paths, geom::ArrangementOptions{});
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
  if (!count || index >= *count) return std::unexpected(ReadError{ReadError::Kind::page_missing, {}, index, {}});
  if (!info) return std::unexpected(ReadError{ReadError::Kind::interpreter, {}, index, {}});
  ReadReport report;
  report.conversion = std::move(color.conversion);
  if (!options.annotations) report.annotations = read::printable_annotations(pdf, index).value_or(0);
  const ::vt::geom::Rect page{0, 0, static_cast<double>(info->width), static_cast<double>(info->height)};
  const auto simulation = color.simulation;
  PageInks inks(InkSet{}, std::move(color.simulation));
  PageReader reader(inks, simulation.get(), options);
  reader.set_page(page);
  read::InkRunOptions run;
  run.annotations = options.annotations;
  run.cancel = &reader.cancel();
  const bool ok = read::run_inks(pdf, index, reader, run);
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
  list.inks = inks.take_set();
  return std::pair{std::move(list), std::move(report)};
}

}  // namespace vt::prepress::flatten::pdf
