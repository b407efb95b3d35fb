/*
 * Turns the anchored objects placed in composed frames into obstacles, the obstacles into one
 * exclusion list per frame record, and composes a story against those lists. The exclusions of
 * other stories' objects are added to the records once, up front. A story's own objects need a
 * loop, since composing moves them: compose, derive exclusions from the resulting frames, compare
 * with the previous pass, compose again. Lists and records correspond by index throughout. The
 * only state kept between calls is the mutex-guarded result for the last story map asked about.
 */
#include "compose/wrap_among.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "compose/frame_thread.h"
#include "compose/resume.h"
#include "doc/anchored.h"
#include "doc/page.h"

namespace vt::compose::wrap {
namespace {

bool wraps(const doc::AnchoredObject& o) { return o.item.has_wrap() && !o.item.hidden; }

bool is_inline(const doc::AnchoredObject& o) {
  return std::holds_alternative<doc::AnchorPosition::Inline>(o.position.kind);
}

// The byte offsets of the anchored-object marks, U+E00E, in text order.
std::vector<std::uint64_t> mark_positions(const std::string& text) {
  static constexpr std::string_view k_mark = "\xEE\x80\x8E";
  std::vector<std::uint64_t> out;
  // The search resumes after the three bytes of the mark just found. With one letter before each
  // of two marks the offsets are 1 and 5. The n-th offset is later paired with the n-th entry of
  // the story's object list.
  for (std::size_t at = text.find(k_mark); at != std::string::npos; at = text.find(k_mark, at + k_mark.size()))
    out.push_back(at);
  return out;
}

// The item pointer is borrowed from the document and not owned, so a value of this type is for use
// only while that document is alive.
struct FrameAt {
  const doc::Item* item;
  doc::ItemLoc loc;
  geom::Affine xf;
};

// A frame on a spread with its text coordinates to the spread.
std::optional<FrameAt> frame_at(const doc::Document& doc, doc::ItemId id) {
  const std::optional<doc::ItemLoc> loc = doc.find(id);
  if (!loc) return std::nullopt;
  const doc::Item* item = doc.item_at(*loc);
  if (item == nullptr) return std::nullopt;
  // The text transform applies first, then the parent's, so the product takes text coordinates
  // straight to the spread.
  return FrameAt{item, *loc, doc.parent_xf(*loc) * doc.text_xf(*item)};
}

bool close(double a, double b) { return std::abs(a - b) <= k_settle; }

}  // namespace

bool has_wrapping_objects(const doc::Story& story) {
  return std::ranges::any_of(story.objects, [](const auto& o) { return wraps(*o); });
}

std::size_t own_passes(const doc::Story& story) {
  const auto k = static_cast<std::size_t>(
      std::ranges::count_if(story.objects, [](const auto& o) { return wraps(*o) && !is_inline(*o); }));
  // One pass more than the objects that can move, held between 4 and 64: k = 0 gives 4, k = 10
  // gives 11, k = 100 gives 64. The upper bound ends the loop even when positions keep
  // alternating.
  return std::min<std::size_t>(std::max<std::size_t>(k + 1, 4), 64);
}

std::vector<Obstacle> obstacles(const doc::Document& doc, const doc::Story& story, const FrameList& frames,
                                bool own) {
  std::vector<Obstacle> out;
  // Leaves before the text is scanned for marks, which costs a pass over the whole story.
  if (!has_wrapping_objects(story)) return out;
  const std::vector<std::uint64_t> marks = mark_positions(story.text());
  for (const FrameText& ft : frames) {
    if (ft.objects.empty()) continue;
    const std::optional<FrameAt> frame = frame_at(doc, ft.frame);
    // Objects in a frame that is missing, hidden or on an invisible layer push nothing.
    if (!frame || frame->item->hidden || !layer_visible(doc, frame->item->layer)) continue;
    for (const PlacedObject& po : ft.objects) {
      if (po.index >= story.objects.size()) continue;
      const doc::AnchoredObject& object = *story.objects[po.index];
      const doc::Item& item = *po.item;
      // The wrap and hidden tests read the item as it was placed, while the inline test reads the
      // story's own record. Inline objects are dropped only for their own story; other stories
      // still wrap around them.
      if (!item.has_wrap() || item.hidden || (own && is_inline(object))) continue;
      // The translation applies first. With a frame transform that only moves by (100, 50), an
      // object at (10, 20) gets its origin at (110, 70) on the spread.
      const geom::Affine xf = frame->xf * geom::Affine::translate({po.position.x, po.position.y});
      if (!xf.transform_rect_bbox(item.bounds()).is_finite()) continue;
      // Starts as an obstacle for every line. A mark's position counts bytes in its own story's
      // text, so it would mean nothing to another story.
      Obstacle ob{frame->loc.spread, false, 0, po.item, xf};
      if (own) {
        // Without a mark there is no position to compare line starts with, so the object is left
        // out for its own story.
        if (po.index >= marks.size()) continue;
        ob.only_after = true;
        ob.anchor = marks[po.index];
      }
      out.push_back(std::move(ob));
    }
  }
  return out;
}

std::vector<std::vector<Exclusion>> exclusions(const doc::Document& doc, std::span<const FrameSpec> frames,
                                               std::span<const Obstacle> obstacles) {
  std::vector<std::vector<Exclusion>> lists(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameSpec& spec = frames[i];
    // A skipped frame keeps its empty list, so that list i still belongs to record i.
    if (spec.options.ignore_wrap || spec.options.path) continue;
    const std::optional<FrameAt> frame = frame_at(doc, spec.item);
    // A frame scaled to nothing has no spread-to-frame transform: it gets nothing rather than
    // bounds of NaN.
    if (!frame || !frame->xf.is_invertible()) continue;
    const geom::Affine to_frame = frame->xf.inverse();
    const doc::Spread* spread = doc.spread(frame->loc.spread);
    const LeftPageTest left_page = left_page_test(spread);
    for (const Obstacle& ob : obstacles) {
      // Obstacle transforms end in the coordinates of their own spread, so they can be compared
      // only with frames on that spread.
      if (!(ob.spread == frame->loc.spread)) continue;
      // Collected apart from the frame's list because a group can yield several exclusions, and
      // each one needs this obstacle's anchor data stamped on it.
      std::vector<Exclusion> made;
      wrap_obstacles(*ob.item, ob.xf, to_frame, spec.item, left_page, 0, made);
      for (Exclusion& e : made) {
        e.only_after = ob.only_after;
        e.anchor = ob.anchor;
        if (e.bounds.is_finite() && overlaps(e.bounds, spec.rect)) lists[i].push_back(std::move(e));
      }
    }
  }
  return lists;
}

std::vector<FrameSpec> with_exclusions(std::span<const FrameSpec> frames, std::span<const std::vector<Exclusion>> lists) {
  // Works on a copy: the records passed in stay as they were, and exclusions they already carry
  // come first.
  std::vector<FrameSpec> out(frames.begin(), frames.end());
  for (std::size_t i = 0; i < out.size() && i < lists.size(); ++i)
    out[i].exclusions.insert(out[i].exclusions.end(), lists[i].begin(), lists[i].end());
  return out;
}

// Order counts: the same exclusions in another order are reported as different. Edges at 100 and
// 100.008 agree, 100 and 100.02 do not.
bool same_exclusions(std::span<const std::vector<Exclusion>> a, std::span<const std::vector<Exclusion>> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (std::size_t j = 0; j < a[i].size(); ++j) {
      const Exclusion &x = a[i][j], &y = b[i][j];
      if (x.mode != y.mode || x.only_after != y.only_after || (x.only_after && x.anchor != y.anchor)) return false;
      if (!close(x.bounds.x0, y.bounds.x0) || !close(x.bounds.y0, y.bounds.y0) || !close(x.bounds.x1, y.bounds.x1) ||
          !close(x.bounds.y1, y.bounds.y1))
        return false;
    }
  }
  return true;
}

std::vector<doc::SpreadRef> story_spreads(const doc::Document& doc, doc::StoryId id) {
  std::vector<doc::SpreadRef> out;
  const doc::Story* story = doc.story(id);
  if (story == nullptr) return out;
  for (doc::ItemId f : story->frames) {
    const std::optional<FrameAt> frame = frame_at(doc, f);
    if (frame && std::ranges::find(out, frame->loc.spread) == out.end()) out.push_back(frame->loc.spread);
  }
  return out;
}

namespace {

// The other stories with a frame on one of the story's spreads, those with wrapping objects only
// when asked, by id.
// The stories of a story map value with wrapping objects, found once per value: every story's
// composition asks for its neighbours, and a document of thousands of stories read them all for
// each. The last map asked about is held, so that its address names that very value while kept.
std::vector<doc::StoryId> wrapping_stories(const base::Shared<doc::StoryMap>& stories) {
  static std::mutex lock;
  static std::optional<base::Shared<doc::StoryMap>> held;
  static std::vector<doc::StoryId> found;
  {
    std::lock_guard guard(lock);
    if (held && held->same_object(stories)) return found;
  }
  // The scan runs outside the lock, so two threads may both do it. Each returns its own result,
  // and the later one to finish is kept.
  std::vector<doc::StoryId> now;
  for (const auto& [id, story] : *stories)
    if (has_wrapping_objects(*story)) now.push_back(id);
  std::lock_guard guard(lock);
  // The map and its result are replaced under one lock, so a reader cannot get the list of a
  // different map.
  held = stories;
  found = now;
  return now;
}

std::vector<doc::StoryId> sharing_spreads(const doc::Document& doc, doc::StoryId id, bool wrapping_only) {
  std::vector<doc::StoryId> out;
  std::vector<doc::StoryId> candidates;
  if (wrapping_only) {
    candidates = wrapping_stories(doc.stories);
    std::erase(candidates, id);
  } else {
    for (const auto& [other, story] : *doc.stories)
      if (other != id) candidates.push_back(other);
  }
  // Most stories have no one to wrap around: their own frames need not be looked up.
  if (candidates.empty()) return out;
  const std::vector<doc::SpreadRef> mine = story_spreads(doc, id);
  if (mine.empty()) return out;
  for (const doc::StoryId other : candidates) {
    const std::vector<doc::SpreadRef> theirs = story_spreads(doc, other);
    if (std::ranges::any_of(theirs, [&](const doc::SpreadRef& s) { return std::ranges::find(mine, s) != mine.end(); }))
      out.push_back(other);
  }
  // Sorting makes the result independent of the order in which the story map is walked.
  std::ranges::sort(out, {}, &doc::StoryId::value);
  return out;
}

}  // namespace

std::vector<doc::StoryId> neighbours(const doc::Document& doc, doc::StoryId id) { return sharing_spreads(doc, id, true); }

std::vector<doc::StoryId> wrapped_by(const doc::Document& doc, doc::StoryId id) {
  const doc::Story* story = doc.story(id);
  if (story == nullptr || !has_wrapping_objects(*story)) return {};
  // Asks for all other stories, since a story can be pushed aside without having wrapping objects
  // of its own.
  return sharing_spreads(doc, id, false);
}

ComposedStory compose_among(const AmongSeams& seams, const doc::Document& doc, doc::StoryId id,
                            const cache::ComposeOptions& options, std::span<const SharedComposition> neighbour_comps) {
  const doc::Story* story = doc.story(id);
  if (story == nullptr) return ComposedStory::empty(id);
  const std::shared_ptr<const FrameMemo> earlier = options.resume && options.resume->from && options.resume->from->resume
                                                       ? options.resume->from->resume->frame_memo
                                                       : nullptr;
  const std::shared_ptr<const FrameMemo> memo = seams.frame_memo(doc, id, options.placements, earlier, options.wrapping.get());
  // Composed into the memo's own records, the kept states carry the memo on. The composer keeps
  // the one it was lent when that is this memo; a new one is handed on here, once.
  const auto composed_into = [&](std::span<const FrameSpec> records, const cache::ComposeOptions& o) {
    ComposedStory c = seams.compose(doc, *story, records, o);
    // Comparing the data pointers tells whether the records are the memo's own or a copy with
    // exclusions added; a copy must not be tagged with the memo. The states are copied before the
    // change because the composition holds them shared.
    if (memo && records.data() == memo->specs.data() && c.resume && c.resume->frame_memo != memo) {
      auto kept = std::make_shared<resume::States>(*c.resume);
      kept->frame_memo = memo;
      c.resume = std::move(kept);
    }
    return c;
  };
  // Owns the storage that the records span may point into, so it must live until the last
  // composition.
  std::vector<FrameSpec> specs;
  std::span<const FrameSpec> records;
  if (memo) records = memo->specs;
  if (!neighbour_comps.empty()) {
    std::vector<Obstacle> obs;
    for (const SharedComposition& n : neighbour_comps) {
      if (n == nullptr) continue;
      if (const doc::Story* other = doc.story(n->story)) {
        std::vector<Obstacle> more = obstacles(doc, *other, n->frames, false);
        obs.insert(obs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      }
    }
    const auto lists = exclusions(doc, records, obs);
    // When no neighbour reaches a frame, the records stay the memo's own and the memo can be
    // carried on.
    if (std::ranges::any_of(lists, [](const auto& l) { return !l.empty(); })) {
      specs = with_exclusions(records, lists);
      records = specs;
    }
  }
  if (!has_wrapping_objects(*story)) return composed_into(records, options);
  // Only the last pass's frames are complete, and which pass is last shows only after it.
  std::optional<cache::ComposeOptions> unobserved;
  if (options.frame_done) {
    unobserved = options;
    unobserved->frame_done = nullptr;
  }
  const cache::ComposeOptions& each = unobserved ? *unobserved : options;
  ComposedStory composed = composed_into(records, each);
  // Starts as empty lists, so a story whose objects affect none of its own frames stops after the
  // first composition.
  std::vector<std::vector<Exclusion>> previous(records.size());
  for (std::size_t pass = 0, passes = own_passes(*story); pass < passes; ++pass) {
    // Measured on the latest frames but always applied to the same base records, so exclusions of
    // earlier passes do not pile up. If the passes run out, the last composition stands.
    auto lists = exclusions(doc, records, obstacles(doc, *story, composed.frames, true));
    if (same_exclusions(lists, previous)) break;
    composed = seams.compose(doc, *story, with_exclusions(records, lists), each);
    previous = std::move(lists);
  }
  if (options.frame_done) {
    // Reported only now, in frame order, because the passes ran with the callback removed.
    for (std::size_t f = 0; f < composed.frames.size(); ++f) options.frame_done(f);
  }
  return composed;
}

void fill_seams(cache::Seams& seams, AmongSeams among) {
  seams.neighbours = [](const doc::Document& doc, doc::StoryId id) { return neighbours(doc, id); };
  // The closure owns the composer functions, so the cache can call it after this function has
  // returned.
  seams.compose_among = [among = std::move(among)](const doc::Document& doc, doc::StoryId id,
                                                   const cache::ComposeOptions& options,
                                                   std::span<const SharedComposition> n) {
    return compose_among(among, doc, id, options, n);
  };
}

}  // namespace vt::compose::wrap
