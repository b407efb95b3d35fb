#include "engine/autosize_fit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "compose/break_memo.h"
#include "compose/frame_thread.h"
#include "compose/story_setup.h"
#include "doc/item.h"
#include "doc/threading.h"
#include "engine/autosize.h"
#include "geom/shapes.h"

namespace vt::engine::autosize {

namespace {

using compose::FrameSpec;
using doc::AutoSize;

double safe(double v) noexcept { return std::isfinite(v) ? std::clamp(v, 0.0, k_max_size) : 0.0; }

bool same_item(const doc::Item* a, const doc::Item* b) { return a == b || (a && b && *a == *b); }

/// Nothing that could change the size of a frame of the story changed between the two values, bar
/// the frame itself.
bool story_unchanged(const doc::Document& now, const doc::Document& before, doc::StoryId id) {
  if (&*now.styles != &*before.styles) return false;
  const doc::Story* story = now.story(id);
  if (!story || story != before.story(id)) return false;
  for (const doc::ItemId f : story->frames)
    if (!same_item(now.item(f), before.item(f))) return false;
  // The cache's own words for the story name every document value its composition reads (hidden
  // conditions, hyphenation exceptions, note numbering and options, sections, variables, the
  // wrapping items of the thread's spreads), so a frame is dropped exactly when the cache would
  // reuse its composition.
  return compose::cache::story_words(now, id) == compose::cache::story_words(before, id);
}

/// Nothing that could change the frame's size changed between the two values.
bool unchanged(const doc::Document& now, const doc::Document& before, const Candidate& c) {
  return same_item(now.item(c.frame), before.item(c.frame)) && story_unchanged(now, before, c.story);
}

/// `unchanged`, the story's part asked once per story: a thread whose every frame sizes itself
/// would otherwise read the whole thread once per frame.
void drop_unchanged(std::vector<Candidate>& list, const doc::Document& now, const doc::Document& before) {
  std::unordered_map<std::uint64_t, bool> stories;
  std::erase_if(list, [&](const Candidate& c) {
    if (!same_item(now.item(c.frame), before.item(c.frame))) return false;
    const auto [at, fresh] = stories.try_emplace(c.story.value, false);
    if (fresh) at->second = story_unchanged(now, before, c.story);
    return at->second;
  });
}

struct Trial {
  double needed_width = 0;
  double used_height = 0;
  bool fits = false;
};

/// Where a trial's text area stands against the frame's: the resize keeps the reference point, so a
/// trial for another size stands where that size will put the frame.
struct Shift {
  double dx = 0, dy = 0;
};

/// The frame's bounds, insets and reference point, which place every trial.
struct Frame {
  geom::Rect bounds;
  double H = 0, V = 0;
  unsigned ref = 0;

  /// The shift of a frame resized to fw × fh.
  [[nodiscard]] Shift at(double fw, double fh) const {
    return {(bounds.width() - fw) * double(ref % 3) / 2, (bounds.height() - fh) * double(ref / 3) / 2};
  }
  /// The resize moves the frame's top with its height.
  [[nodiscard]] bool top_moves() const { return ref / 3 != 0; }
};

/// Measures one frame of a story by composing it at trial sizes.
class Measure {
 public:
  Measure(const doc::Document& document, const doc::Story& story, std::vector<FrameSpec> specs,
          std::size_t index, const Composer& compose, std::size_t columns, double gutter,
          compose::SharedComposition base, const Frame& frame)
      : document_(document),
        story_(story),
        specs_(std::move(specs)),
        index_(index),
        compose_(compose),
        columns_(columns),
        gutter_(gutter),
        frame_(frame),
        area_(specs_[index].rect),
        // Wrap obstacles stand still while the frame moves: with them the lines a height holds
        // depend on where the frame stands.
        placed_(!specs_[index].exclusions.empty()) {
    // Trials differ only in this frame's size, which nothing read before placing depends on.
    options_.setup = compose::story_setup(document, story.id);
    // The trial story is the base's in all but this frame's size.
    if (base && base->resume) {
      const std::size_t n = story.para_count();
      options_.resume =
          std::make_shared<const compose::cache::Resume>(compose::cache::Resume{.from = std::move(base),
                                                                                .first = n,
                                                                                .old_end = n,
                                                                                .new_end = n,
                                                                                .frames_from = index,
                                                                                .changed_only = true});
      // Started inside, trials place only this frame's paragraphs, at one width for a height search.
      options_.breaks = std::make_shared<compose::BreakMemo>();
    }
  }

  /// A trial of content width cw and height ch, its text area shifted from the frame's own.
  std::optional<Trial> trial(double cw, double ch, Shift at = {}) const {
    // Only this frame's rectangle changes from trial to trial; a long thread is not copied for each.
    std::vector<FrameSpec>& specs = specs_;
    geom::Rect& r = specs[index_].rect;
    r.x0 = area_.x0 + at.dx;
    r.y0 = area_.y0 + at.dy;
    r.x1 = r.x0 + std::clamp(cw, 0.0, k_max_size);
    r.y1 = r.y0 + std::clamp(ch, 0.0, k_max_size);
    const compose::ComposedStory c = compose_(document_, story_, specs, options_);
    const compose::FrameText* f = c.frame(specs[index_].item);
    if (!f) return std::nullopt;
    const std::vector<geom::Rect> cols = specs[index_].columns();
    double widest = 0;
    for (const compose::Line& l : f->lines) {
      double lo = INFINITY, hi = -INFINITY;
      for (const compose::PlacedGlyph& g : l.glyphs) {
        lo = std::fmin(lo, g.x);
        hi = std::fmax(hi, g.x + g.advance);
      }
      const double glyphs = l.glyphs.empty() ? 0.0 : hi - lo;
      const geom::Rect& col = l.column < cols.size() ? cols[l.column] : r;
      widest = std::fmax(widest, glyphs + std::fmax(l.text_x0 - col.x0, 0.0) + std::fmax(col.x1 - l.text_x1, 0.0));
    }
    const double n = double(columns_);
    return Trial{widest * n + gutter_ * (n - 1), f->lines.empty() ? 0.0 : f->depth, !c.is_overset()};
  }

  /// Where a trial for a frame of fw × fh stands; nowhere else when that changes nothing.
  [[nodiscard]] Shift at(double fw, double fh) const { return placed_ ? frame_.at(fw, fh) : Shift{}; }

  std::optional<double> content_height(double cw) const {
    const std::optional<Trial> full = trial(cw, k_max_size, {at(cw + frame_.H, frame_.bounds.height()).dx, 0});
    if (!full) return std::nullopt;
    const bool moves = placed_ && frame_.top_moves();
    if ((columns_ == 1 && !moves) || !full->fits || full->used_height < k_tolerance) return full->used_height;
    // Several columns fill the first to the full trial height, and a frame whose top moves meets
    // the obstacles elsewhere: search the least height whose frame, standing where the resize puts
    // it, holds the text (there down to its lowest line's bottom, as the full trial measures).
    int trials = 0;
    const auto fits = [&](double ch) -> std::optional<bool> {
      ++trials;
      const std::optional<Trial> t = trial(cw, ch, at(cw + frame_.H, ch + frame_.V));
      if (!t) return std::nullopt;
      return t->fits && (!moves || t->used_height <= ch + k_tolerance);
    };
    double hi = full->used_height, lo = 0;
    // The full trial's height need not hold the text where the frame will stand: widen the bracket.
    while (moves) {
      const std::optional<bool> f = fits(hi);
      if (!f) return std::nullopt;
      if (*f) break;
      if (hi >= k_max_size || trials >= k_max_bisections) return full->used_height;
      lo = hi;
      hi = std::fmin(2 * hi, k_max_size);
    }
    if (moves && lo == 0) {
      // Mostly the obstacles lie out of the text's way: the full trial's height is then the least.
      const std::optional<bool> f = fits(hi - k_tolerance);
      if (!f) return std::nullopt;
      if (!*f) return hi;
    }
    for (int i = 0; i < k_max_bisections && hi - lo >= k_tolerance; ++i) {
      const double mid = (hi + lo) / 2;
      const std::optional<bool> f = fits(mid);
      if (!f) return std::nullopt;
      (*f ? hi : lo) = mid;
    }
    return hi;
  }

  std::optional<double> natural_width() const {
    const std::optional<Trial> t = trial(k_max_size, k_max_size);
    if (!t) return std::nullopt;
    return t->needed_width + k_tolerance;
  }

 private:
  const doc::Document& document_;
  const doc::Story& story_;
  mutable std::vector<FrameSpec> specs_;
  std::size_t index_;
  const Composer& compose_;
  std::size_t columns_;
  double gutter_;
  Frame frame_;
  geom::Rect area_;
  bool placed_;
  compose::cache::ComposeOptions options_;
};

void item_frames(const doc::Item& top, std::vector<Candidate>& out) {
  const auto take = [&](const doc::Item& item) {
    const doc::TextFrame* tf = item.text_frame();
    if (tf && tf->options.auto_size != AutoSize::off) out.push_back({item.id, tf->story});
  };
  // Nearly every item has no members: its own frame is all there is to look at.
  if (top.children().empty()) return take(top);
  top.walk(take);
}

/// The frames of `spread` after `out`'s, with the top-level place of each in `tops` when given.
void spread_frames(const doc::Spread& spread, std::vector<Candidate>& out, std::vector<std::size_t>* tops = nullptr) {
  std::size_t i = 0;
  for (const auto& top : spread.items) {
    item_frames(*top, out);
    if (tops) tops->resize(out.size(), i);
    ++i;
  }
}

/// The frames of `now`, each top-level item that is the very object `old` holds at its place taking
/// the frames kept for it; the top-level items walked.
std::size_t spread_frames_since(const doc::Spread& now, const doc::Spread& old, const FrameIndex::Frames& kept,
                                FrameIndex::Frames& out) {
  std::size_t walked = 0;
  std::size_t next = 0;  // the first kept frame not yet passed
  auto was = old.items.begin();
  std::size_t i = 0;
  for (auto at = now.items.begin(); at != now.items.end(); ++at, ++i) {
    while (next < kept.tops.size() && kept.tops[next] < i) ++next;
    if (was != old.items.end() && at->same_object(*was)) {
      for (; next < kept.tops.size() && kept.tops[next] == i; ++next) {
        out.frames.push_back(kept.frames[next]);
        out.tops.push_back(i);
      }
    } else {
      item_frames(**at, out.frames);
      out.tops.resize(out.frames.size(), i);
      ++walked;
    }
    if (was != old.items.end()) ++was;
  }
  return walked;
}

/// The frames of `now` when `old`, the value it was changed from, held none: only the top-level
/// items that may differ from what `old` holds are walked, the rest being `old`'s own items. The
/// top-level items walked.
std::size_t spread_frames_changed(const doc::Spread& now, const doc::Spread& old, FrameIndex::Frames& out) {
  std::size_t walked = 0;
  const auto same = [](const base::Shared<doc::Item>& a, const base::Shared<doc::Item>& b) { return a.same_object(b); };
  (void)now.items.any_changed(&old.items, same, [&](std::size_t i, const base::Shared<doc::Item>& item) {
    item_frames(*item, out.frames);
    out.tops.resize(out.frames.size(), i);
    ++walked;
    return false;
  });
  return walked;
}

}  // namespace

std::vector<Candidate> candidates(const doc::Document& document, const doc::Document* earlier) {
  std::vector<Candidate> out;
  for (const doc::SpreadList* list : {&*document.spreads, &*document.parents}) {
    for (const auto& spread : *list) spread_frames(*spread, out);
  }
  if (earlier) std::erase_if(out, [&](const Candidate& c) { return unchanged(document, *earlier, c); });
  return out;
}

bool FrameIndex::refresh(List& kept, const base::Shared<doc::SpreadList>& now) {
  if (kept.spreads.same_object(now)) return false;
  const doc::SpreadList& old = *kept.spreads;
  std::vector<Frames> frames(now->size());
  // Most edits keep every spread where it was; a spread moved is found by its address, which
  // stays its own while `kept` holds it.
  std::unordered_map<const doc::Spread*, std::size_t> at;
  for (std::size_t k = 0; k < now->size(); ++k) {
    const base::Shared<doc::Spread>& spread = (*now)[k];
    std::optional<std::size_t> found;
    if (k < old.size() && old[k].same_object(spread)) {
      found = k;
    } else if (!old.empty()) {
      if (at.empty())
        for (std::size_t j = 0; j < old.size(); ++j) at.emplace(&*old[j], j);
      if (const auto it = at.find(&*spread); it != at.end()) found = it->second;
    }
    if (found) {
      frames[k] = kept.frames[*found];
    } else if (k < old.size()) {
      // A spread without frames keeps none in what the edit left alone.
      items_walked_ += kept.frames[k].frames.empty()
                           ? spread_frames_changed(*spread, *old[k], frames[k])
                           : spread_frames_since(*spread, *old[k], kept.frames[k], frames[k]);
      ++walked_;
    } else {
      spread_frames(*spread, frames[k].frames, &frames[k].tops);
      items_walked_ += spread->items.size();
      ++walked_;
    }
  }
  kept = List{now, std::move(frames)};
  return true;
}

std::vector<Candidate> FrameIndex::candidates(const doc::Document& document, const doc::Document* earlier) {
  std::vector<Candidate> out;
  {
    const std::lock_guard guard(lock_);
    // Both refreshed, whatever the first answers.
    const bool spreads = refresh(spreads_, document.spreads);
    if (refresh(parents_, document.parents) || spreads) {
      all_.clear();
      for (const List* list : {&spreads_, &parents_})
        for (const Frames& spread : list->frames) all_.insert(all_.end(), spread.frames.begin(), spread.frames.end());
    }
    out = all_;
  }
  if (earlier) drop_unchanged(out, document, *earlier);
  return out;
}

std::size_t FrameIndex::walked() const {
  const std::lock_guard guard(lock_);
  return walked_;
}

std::size_t FrameIndex::items_walked() const {
  const std::lock_guard guard(lock_);
  return items_walked_;
}


std::optional<geom::Rect> fitted(const doc::Document& document, doc::ItemId frame, doc::StoryId story_id,
                                 const Composer& compose, const BaseOf& base) {
  const doc::Item* item = document.item(frame);
  const doc::TextFrame* tf = item ? item->text_frame() : nullptr;
  if (!tf || tf->options.auto_size == AutoSize::off || tf->options.path) return std::nullopt;
  if (doc::frame_vertical(document, *item)) return std::nullopt;
  const doc::Story* story = document.story(story_id);
  if (!story || story->frames.empty() || story->frames.back() != frame) return std::nullopt;
  const geom::Rect bounds = item->inner_bounds();
  if (!std::isfinite(bounds.x0) || !std::isfinite(bounds.y0) || !std::isfinite(bounds.x1) || !std::isfinite(bounds.y1))
    return std::nullopt;
  const double w = bounds.width(), h = bounds.height();

  const doc::TextFrameOptions& o = tf->options;
  const double top = safe(o.inset[0]), left = safe(o.inset[1]), bottom = safe(o.inset[2]), right = safe(o.inset[3]);
  const double H = left + right, V = top + bottom;
  const double min_w = o.auto_size_use_min_width ? safe(o.auto_size_min_width) : 0.0;
  const double min_h = o.auto_size_use_min_height ? safe(o.auto_size_min_height) : 0.0;
  const std::size_t columns = std::max<std::uint32_t>(o.columns, 1);

  std::vector<FrameSpec> specs = compose::frame_specs(document, story_id);
  const auto spec = std::find_if(specs.begin(), specs.end(), [&](const FrameSpec& s) { return s.item == frame; });
  if (spec == specs.end()) return std::nullopt;
  const std::size_t index = std::size_t(spec - specs.begin());
  {
    // A frame's records keep only the obstacles over its text area; trials reach past it, and meet
    // those of their whole reach.
    const double reach_x = o.auto_size == AutoSize::height_only ? 0.0 : k_max_size;
    doc::Document wide = document;
    wide.update_item(frame, [&](doc::Item& it) {
      it.path = geom::shapes::rectangle(
          {bounds.x0 - reach_x, bounds.y0 - k_max_size, bounds.x1 + reach_x, bounds.y1 + k_max_size});
    });
    std::vector<FrameSpec> reach = compose::frame_specs(wide, story_id);
    if (index < reach.size() && reach[index].item == frame) spec->exclusions = std::move(reach[index].exclusions);
  }
  // Only a story in several frames has earlier frames to keep.
  compose::SharedComposition from = base && specs.size() >= 2 ? base(document, story_id) : nullptr;
  const Frame placing{bounds, H, V, std::min<unsigned>(o.auto_size_ref, 8)};
  const Measure m(document, *story, std::move(specs), index, compose, columns, safe(o.gutter),
                  std::move(from), placing);

  double nw = w, nh = h;
  auto height_at = [&](double width) -> bool {
    const std::optional<double> ch = m.content_height(width - H);
    if (ch) nh = V + *ch;
    return ch.has_value();
  };
  switch (o.auto_size) {
    case AutoSize::off: return std::nullopt;
    case AutoSize::height_only:
      if (!height_at(w)) return std::nullopt;
      break;
    case AutoSize::width_only: {
      const std::optional<double> natural = m.natural_width();
      if (!natural) return std::nullopt;
      nw = H + *natural;
      break;
    }
    case AutoSize::height_and_width:
      if (o.auto_size_no_line_breaks) {
        const std::optional<double> natural = m.natural_width();
        if (!natural) return std::nullopt;
        nw = std::fmax(H + *natural, min_w);
      }
      if (!height_at(nw)) return std::nullopt;
      break;
    case AutoSize::height_and_width_proportionally: {
      if (w < k_tolerance || h < k_tolerance) return std::nullopt;
      auto fits_at = [&](double s) {
        const std::optional<Trial> t = m.trial(w * s - H, k_max_size, m.at(w * s, h * s));
        return t && t->used_height + V <= h * s + k_tolerance;
      };
      double s = 0;
      if (o.auto_size_no_line_breaks) {
        const std::optional<double> natural = m.natural_width();
        if (!natural) return std::nullopt;
        const double nw0 = std::fmax(H + *natural, min_w);
        const std::optional<double> ch = m.content_height(nw0 - H);
        if (!ch) return std::nullopt;
        s = std::fmax(nw0 / w, (V + *ch) / h);
      } else {
        double hi = k_max_size / std::fmax(w, h);
        double lo = fits_at(hi) ? 0.01 / std::fmin(w, h) : hi;
        for (int i = 0; i < k_max_bisections && hi - lo >= 0.0001; ++i) {
          const double mid = (hi + lo) / 2;
          (fits_at(mid) ? hi : lo) = mid;
        }
        s = std::max({hi, min_w / w, min_h / h});
      }
      nw = w * s;
      nh = h * s;
      break;
    }
  }
  if (o.auto_size != AutoSize::height_only) nw = std::max({nw, min_w, H});
  if (o.auto_size != AutoSize::width_only) nh = std::max({nh, min_h, V});
  if (!std::isfinite(nw) || !std::isfinite(nh)) return std::nullopt;
  nw = std::clamp(nw, 0.0, k_max_size);
  nh = std::clamp(nh, 0.0, k_max_size);
  if (std::fabs(nw - w) < k_tolerance && std::fabs(nh - h) < k_tolerance) return std::nullopt;

  const Shift shift = placing.at(nw, nh);
  const double x0 = bounds.x0 + shift.dx, y0 = bounds.y0 + shift.dy;
  return geom::Rect{x0, y0, x0 + nw, y0 + nh};
}

bool fit(doc::Document& document, std::span<const Candidate> candidates, const Composer& compose,
         const BaseOf& base) {
  std::vector<Candidate> pass(candidates.begin(), candidates.end());
  bool changed = false;
  for (int i = 0; i < k_max_passes && !pass.empty(); ++i) {
    std::vector<Candidate> next;
    for (const Candidate& c : pass) {
      const std::optional<geom::Rect> r = fitted(document, c.frame, c.story, compose, base);
      if (r && resize(document, c.frame, *r)) next.push_back(c);
    }
    changed = changed || !next.empty();
    pass = std::move(next);
  }
  return changed;
}

BaseOf base_cache(Composer compose) {
  compose::cache::Seams seams;
  // Composed as a trial is, in the story's own frame records.
  seams.compose_among = [compose = std::move(compose)](const doc::Document& d, doc::StoryId id,
                                                       const compose::cache::ComposeOptions& options,
                                                       std::span<const compose::SharedComposition>) {
    const std::vector<FrameSpec> specs = compose::frame_specs_placed(d, id, {}, options.wrapping.get());
    return compose(d, *d.story(id), specs, options);
  };
  auto cache = std::make_shared<compose::cache::Cache>(std::move(seams));
  return [cache](const doc::Document& d, doc::StoryId id) {
    return cache->get_with(d, id, compose::cache::ShownOn::none(), false, 0);
  };
}

std::function<std::optional<doc::Document>(const doc::Document&, const doc::Document*)> autosize_seam(Composer compose) {
  return [compose, bases = base_cache(compose), index = std::make_shared<FrameIndex>()](
             const doc::Document& current, const doc::Document* base) -> std::optional<doc::Document> {
    const std::vector<Candidate> list = index->candidates(current, base);
    if (list.empty()) return std::nullopt;
    doc::Document copy = current;
    if (!fit(copy, list, compose, bases)) return std::nullopt;
    return copy;
  };
}

}  // namespace vt::engine::autosize
