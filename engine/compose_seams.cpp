/*
 * Connects the story composer to the engine's seams, turning compositions into small fit and glyph
 * values. A seam that is handed a session's cache first casts the opaque base back to the type
 * `new_cache` made; with any other cache, the lookups answer none. Cached questions go through
 * that cache, while `compose_story`, `frame_glyphs` and the auto-size trials compose afresh and
 * leave it alone. `story_fits` stands between the two: it may start from a cached composition, and
 * it hands each round's result back to the cache.
 */
#include "engine/compose_seams.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/item.h"
#include "engine/autosize_fit.h"
#include "engine/flow_compose.h"
#include "fonts/db.h"

namespace vt::engine {

namespace {

/// The session's cache: the composer's, behind the engine's opaque base.
struct ComposerCache final : CompositionCache {
  compose::cache::Cache cache{compose::cache_seams()};
  /// The last `story_composition` answer and what it was asked for.
  struct Last {
    base::Shared<doc::Document> doc;
    doc::StoryId story;
    compose::SharedComposition composition;
  };
  // One entry, replaced whole, so its document, story and composition belong together. Asking
  // about story 1, then 2, then 1 again goes to the cache all three times.
  std::optional<Last> last;
};

// Frames are listed in the composition's order, each with its start and end in the story. A story
// without frames gives an empty list, with the overset flag and line count still set.
StoryFit fit_of(const compose::ComposedStory& c) {
  StoryFit fit;
  fit.overset = c.is_overset();
  fit.lines = c.line_count();
  // Read without making the moved copies of frames whose text only moved with an edit before them.
  for (std::size_t i = 0; i < c.frames.size(); ++i)
    fit.frames.push_back({c.frames.layout(i).frame(), c.frames.start(i), c.frames.end(i)});
  return fit;
}

// `overset` describes the whole story, not this frame. A frame that has no text or no lines
// returns with the other fields at their defaults.
FrameFit frame_fit_of(const compose::ComposedStory& c, doc::ItemId frame) {
  FrameFit fit;
  fit.overset = c.is_overset();
  const compose::FrameText* f = c.frame(frame);
  if (!f || f->lines.empty()) return fit;
  fit.lines = true;
  // Starting below every finite number lets the first value win even when it is negative. If no
  // line holds a glyph, `rightmost` stays at minus infinity.
  fit.lowest_bottom = -INFINITY;
  fit.rightmost = -INFINITY;
  for (const compose::Line& l : f->lines) {
    // Every line is measured because the last need not reach lowest: baseline 88 with descent 20
    // reaches 108, past baseline 100 with descent 3, which reaches 103.
    fit.lowest_bottom = std::fmax(fit.lowest_bottom, l.baseline + l.descent);
    for (const compose::PlacedGlyph& g : l.glyphs) fit.rightmost = std::fmax(fit.rightmost, g.x + g.advance);
  }
  return fit;
}

// The values are matched by position, so their order must follow the members of `OutlinePaint`.
OutlinePaint paint_of(const compose::RunStyle& s) {
  return {s.fill, s.fill_tint, s.stroke, s.stroke_tint, s.stroke_weight, s.stroke_behind_fill};
}

// None means the item is missing, is not a text frame or has no text in the composition; an empty
// list means the frame has text but nothing to draw. The whole story is composed to read one
// frame, and the outlines are transformed into new paths, so the result does not depend on the
// local composition.
FrameGlyphs frame_glyphs(const doc::Document& d, doc::ItemId id) {
  const doc::Item* item = d.item(id);
  const doc::TextFrame* text = item ? item->text_frame() : nullptr;
  if (!text) return std::nullopt;
  const compose::ComposedStory story = compose::compose_story(d, text->story, compose::cache::ComposeOptions{});
  const compose::FrameText* frame = story.frame(id);
  if (!frame) return std::nullopt;
  fonts::FontDb& db = fonts::FontDb::global();
  std::vector<GlyphOutline> out;
  for (std::size_t i = 0; i < frame->lines.size(); ++i) {
    const compose::Line& line = frame->lines[i];
    for (const compose::PlacedGlyph& g : line.glyphs) {
      // A style index out of range has no paint to give the glyph.
      if (!g.inked || g.style >= story.styles.size()) continue;
      const compose::RunStyle& style = story.styles[g.style];
      const fonts::SharedPath outline = db.outline(g.face.get(), g.glyph);
      if (!outline || outline->elements().empty()) continue;
      // The skew is in degrees. At 45, `k` is -1, so with a vertical scale of 1 an outline point
      // at y = -10 moves 10 to the right, while points at y = 0 stay put.
      const double k = style.skew != 0 ? -std::tan(style.skew * std::numbers::pi / 180) : 0.0;
      geom::Affine m{g.scale_x, 0, k * g.scale_y, g.scale_y, g.x, line.baseline + g.y};
      // The slant is worked out from the line's baseline, so it multiplies the matrix that already
      // places the glyph on that line; the order of the product matters.
      if (const auto slant = style.shatai_xf(g, line.baseline)) m = *slant * m;
      // The line number counts from 0 within this frame, not within the story.
      out.push_back({static_cast<std::uint32_t>(i), paint_of(style), outline->transformed(m)});
    }
  }
  return out;
}

}  // namespace

// The pointer leads into `cache` itself, so it must not be used after that object is gone.
compose::cache::Cache* composer_cache(CompositionCache& cache) {
  auto* own = dynamic_cast<ComposerCache*>(&cache);
  return own ? &own->cache : nullptr;
}

compose::SharedComposition story_composition(CompositionCache& base, const base::Shared<doc::Document>& doc,
                                             doc::StoryId story) {
  auto* own = dynamic_cast<ComposerCache*>(&base);
  if (!own) return nullptr;
  // `same_object` tests identity, not content: an equal document held as another value goes to the
  // cache.
  if (own->last && own->last->doc.same_object(doc) && own->last->story == story) return own->last->composition;
  compose::SharedComposition c = own->cache.get(*doc, story, compose::cache::ShownOn::none());
  own->last = ComposerCache::Last{doc, story, c};
  return c;
}

// The function keeps a plain pointer into `base`, so the session's cache must outlive it. Copies
// of the function share one `compositions`, but each copy carries its own `first` flag.
std::function<std::optional<StoryFit>(const doc::Document&)> story_fits(CompositionCache& base, doc::StoryId id,
                                                                     std::shared_ptr<flow::Counts> counts) {
  auto* own = dynamic_cast<ComposerCache*>(&base);
  auto compositions = std::make_shared<flow::StoryCompositions>(id);
  compositions->count_into(std::move(counts));
  return [own, compositions, id, first = true](const doc::Document& d) mutable -> std::optional<StoryFit> {
    // Returning here leaves `first` unspent, so a call made while the story is missing does not
    // use up the one chance to seed from the cache.
    if (!d.story(id)) return std::nullopt;
    // Only the first value is the session's to start from; each round is handed back once composed.
    if (std::exchange(first, false) && own && flow::cache_composes_alike(d, id))
      compositions->seed(d, own->cache.get(d, id, compose::cache::ShownOn::none()));
    // This handle keeps the composition alive while `fit_of` reads it, after the hand-over to the
    // cache.
    const compose::SharedComposition made = compositions->compose(d);
    // Each round's replaces the one before it in the cache: the last is the value the reflow installs.
    if (own) compositions->hand_over(own->cache);
    return fit_of(*made);
  };
}

void fill_compose_seams(Seams& seams) {
  seams.new_cache = [] { return std::make_shared<ComposerCache>(); };
  seams.cached_story = [](CompositionCache& base, const doc::Document& d,
                          doc::StoryId id) -> std::optional<StoryFit> {
    auto* own = dynamic_cast<ComposerCache*>(&base);
    if (!own || !d.story(id)) return std::nullopt;
    // The temporary handle lasts until the end of this statement, long enough for `fit_of` to copy
    // out what it needs.
    return fit_of(*own->cache.get(d, id, compose::cache::ShownOn::none()));
  };
  seams.frame_fit = [](CompositionCache& base, const doc::Document& d, doc::ItemId frame) -> std::optional<FrameFit> {
    auto* own = dynamic_cast<ComposerCache*>(&base);
    const doc::Item* item = d.item(frame);
    const doc::TextFrame* tf = item ? item->text_frame() : nullptr;
    // Each link from item to text frame to story can be missing, and the cache is asked only once
    // all of them hold.
    if (!own || !tf || !d.story(tf->story)) return std::nullopt;
    return frame_fit_of(*own->cache.get(d, tf->story, compose::cache::ShownOn::none()), frame);
  };
  seams.compose_story = [](const doc::Document& d, doc::StoryId id) -> std::optional<StoryFit> {
    if (!d.story(id)) return std::nullopt;
    return fit_of(compose::compose_story(d, id, compose::cache::ComposeOptions{}));
  };
  // The lambda drops the `counts` parameter, which the seam does not take, so these compositions
  // are counted nowhere.
  seams.story_fits = [](CompositionCache& base, doc::StoryId id) { return story_fits(base, id); };
  seams.frame_glyphs = frame_glyphs;
  // Trials compose directly on this thread, outside the cache.
  seams.autosize = autosize::autosize_seam(
      [](const doc::Document& d, const doc::Story& s, std::span<const compose::FrameSpec> frames,
         const compose::cache::ComposeOptions& options) { return compose::compose(d, s, frames, options); });
}

}  // namespace vt::engine
