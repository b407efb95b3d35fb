// Frames that differ between two values of a story: from which frame a composition made in the old
// frames starts inside, and which frames of two compositions draw differently.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "compose/cache_internal.h"
#include "compose/resume.h"

namespace vt::compose::cache {

namespace {

bool same_settings(const doc::Document& a, const doc::Document& b) {
  return a.styles.same_object(b.styles) && sections_hash(a.sections) == sections_hash(b.sections) &&
         a.font_scope == b.font_scope && a.settings.baseline_grid == b.settings.baseline_grid;
}

}  // namespace

bool same_but_frames(const doc::Story& a, const doc::Story& b) {
  if (&a == &b) return true;
  const auto& x = a.pieces();
  const auto& y = b.pieces();
  if (x.size() != y.size() || !std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
        return p.same_object(q);
      }))
    return false;
  doc::StoryFields f = a;
  doc::StoryFields g = b;
  f.frames.clear();
  g.frames.clear();
  f.rev = g.rev = 0;
  return f == g;
}

// A field added to the frame record must join `same_spec`.
static_assert(sizeof(FrameSpec) == 552, "compare the new field of FrameSpec in same_spec");

bool same_spec(const FrameSpec& a, const FrameSpec& b) {
  const bool outlines = a.outline == b.outline || (a.outline && b.outline && *a.outline == *b.outline);
  return outlines && a.page == b.page && a.options == b.options && a.exclusions == b.exclusions && a.item == b.item &&
         a.rect == b.rect && a.vertical == b.vertical && a.left_page == b.left_page && a.cell_flag == b.cell_flag &&
         a.right_page == b.right_page && a.grid_in_use == b.grid_in_use && a.grid_start == b.grid_start &&
         a.grid_increment == b.grid_increment && a.page_rects_known == b.page_rects_known &&
         a.page_bounds == b.page_bounds && a.page_margins == b.page_margins && a.page_name == b.page_name &&
         a.section_marker == b.section_marker;
}

bool frames_on_spreads(const doc::Document& d, const doc::Story& s) {
  return std::ranges::all_of(s.frames, [&](doc::ItemId f) {
    const std::optional<doc::ItemLoc> loc = d.find(f);
    const doc::Spread* spread = loc ? d.spread(loc->spread) : nullptr;
    return spread != nullptr && loc->top() < spread->items.size();
  });
}

std::optional<std::size_t> frames_differ_from(const doc::Document& was, std::span<const FrameSpec> was_frames,
                                              const doc::Document& now, std::span<const FrameSpec> now_frames,
                                              doc::StoryId id) {
  const doc::Story* a = was.story(id);
  const doc::Story* b = now.story(id);
  if (!a || !b || !same_but_frames(*a, *b) || !same_settings(was, now) || !frames_on_spreads(was, *a) ||
      !frames_on_spreads(now, *b)) {
    return std::nullopt;
  }
  // The story is the same, so what the signature reads of its text is too.
  const Cache::TextFacts facts = Cache::text_facts(*b);
  std::vector<std::uint64_t> x, y;
  (void)Cache::document_words(was, id, *a, facts, x);
  (void)Cache::document_words(now, id, *b, facts, y);
  if (x != y) return std::nullopt;
  std::size_t k = 0;
  while (k < was_frames.size() && k < now_frames.size() && same_spec(was_frames[k], now_frames[k])) ++k;
  return k;
}

std::optional<Resume> frames_resume(const ComposedStory& from, std::size_t same,
                                    std::span<const FrameSpec> now_frames, std::size_t paragraphs) {
  // A start inside needs the states the composition kept and a frame it keeps.
  if (same == 0 || same > from.frames.size() || !from.resume) return std::nullopt;
  auto base = std::make_shared<ComposedStory>(from);
  base->frames.resize(std::min(same, base->frames.size()));
  for (std::size_t f = base->frames.size(); f < now_frames.size(); ++f) {
    FrameText empty;
    empty.frame = now_frames[f].item;
    base->frames.push_back(std::move(empty));
  }
  return Resume{.from = std::move(base),
                .first = paragraphs,
                .old_end = paragraphs,
                .new_end = paragraphs,
                .text_delta = 0,
                .frames_from = same};
}

std::optional<Cache::Across> Cache::across_frames(const doc::Document& was, const SharedComposition& from,
                                                  const doc::Document& now, doc::StoryId id, bool with_neighbours) {
  const doc::Story* a = was.story(id);
  const doc::Story* b = now.story(id);
  if (!a || !b || (with_neighbours && seams_.neighbours && !seams_.neighbours(was, id).empty())) return std::nullopt;
  // The records through memos, each lent the one before: `from`'s is taken over whole for `was`,
  // and the later values read again only the frames on spreads that changed.
  const std::shared_ptr<const FrameMemo> was_memo =
      frame_memo(was, id, {}, from->resume ? from->resume->frame_memo : nullptr, wrapping_.get());
  const std::shared_ptr<const FrameMemo> now_memo = frame_memo(now, id, {}, was_memo, wrapping_.get());
  if (!was_memo || !now_memo) return std::nullopt;
  const std::vector<FrameSpec>& was_frames = was_memo->specs;
  // The same frames before `k` and what else composition reads: `from` itself when every frame is
  // the same, else a start inside it, of the story in `in`.
  const auto start = [&](std::size_t k, std::span<const FrameSpec> frames, const doc::Story& in) -> std::optional<Across> {
    if (k == was_frames.size() && k == frames.size()) {
      if (from->revision == in.rev) return Across{.same = from, .resume = nullptr};
      // Threading frames on or off may count as a revision of the story.
      auto same = std::make_shared<ComposedStory>(*from);
      same->revision = in.rev;
      return Across{.same = std::move(same), .resume = nullptr};
    }
    std::optional<Resume> r = frames_resume(*from, k, frames, in.para_count());
    if (!r) return std::nullopt;
    return Across{.same = nullptr, .resume = std::make_shared<const Resume>(std::move(*r))};
  };
  if (same_but_frames(*a, *b)) {
    const std::optional<std::size_t> k = frames_differ_from(was, was_frames, now, now_memo->specs, id);
    return k ? start(*k, now_memo->specs, *b) : std::nullopt;
  }
  // The text differs too: the earlier text is composed in this value's frames first (a document
  // that differs from this one only in the story's text), and the edit is started inside that.
  doc::Document mid = now;
  {
    doc::Story old_text = *a;
    old_text.frames = b->frames;
    mid.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(old_text)));
  }
  const doc::Story& between = *mid.story(id);
  const std::shared_ptr<const FrameMemo> mid_memo = frame_memo(mid, id, {}, now_memo, wrapping_.get());
  if (!mid_memo) return std::nullopt;
  const std::optional<std::size_t> k = frames_differ_from(was, was_frames, mid, mid_memo->specs, id);
  if (!k) return std::nullopt;
  std::optional<Across> first = start(*k, mid_memo->specs, between);
  if (!first) return std::nullopt;
  SharedComposition base = first->same;
  if (!base) {
    // Shown nowhere and made for no request: no frame is told done.
    ComposeOptions o;
    o.resume = first->resume;
    base = compose(mid, id, o, {});
  }
  std::optional<Resume> change = story_change(between, *b);
  if (!change || !base->resume) return std::nullopt;
  change->from = std::move(base);
  return Across{.same = nullptr, .resume = std::make_shared<const Resume>(std::move(*change))};
}

// [SECTION] Changed frames

std::vector<doc::ItemId> Cache::changed_frames(const ComposedStory& old_one, const ComposedStory& new_one) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
  // Text positions are compared from each frame's start: a frame whose text only moved with an
  // edit before it draws the same.
  auto same_lines = [&](const FrameText& a, const FrameText& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      const Line& x = a.lines[i];
      const Line& y = b.lines[i];
      if (x.start - a.start != y.start - b.start || x.end - a.start != y.end - b.start || !near(x.baseline, y.baseline) ||
          !near(x.x0, y.x0) ||
          !near(x.end_x, y.end_x) || x.glyphs.size() != y.glyphs.size()) {
        return false;
      }
      if (x.glyphs.same_block(y.glyphs)) continue;
      for (std::size_t j = 0; j < x.glyphs.size(); ++j) {
        const PlacedGlyph& g = x.glyphs[j];
        const PlacedGlyph& h = y.glyphs[j];
        if (g.glyph != h.glyph || g.style != h.style || !near(g.x, h.x) || !near(g.y, h.y)) return false;
      }
    }
    return true;
  };
  auto plain = [](const FrameText& f) { return f.tables.empty() && f.notes.empty() && f.objects.empty(); };
  const bool same_styles = old_one.styles == new_one.styles;
  const auto find = [](const FrameList& frames, doc::ItemId id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames.layout(i).frame() == id) return i;
    }
    return std::nullopt;
  };
  std::vector<doc::ItemId> changed;
  for (std::size_t i = 0; i < new_one.frames.size(); ++i) {
    const doc::ItemId id = new_one.frames.layout(i).frame();
    const std::optional<std::size_t> j = find(old_one.frames, id);
    // The very frame object, shared by the two compositions with its text maybe moved, draws the
    // same: it needs no look inside, nor its moved copy.
    if (j && new_one.frames.shares(i, old_one.frames, *j)) {
      if (!(same_styles && new_one.frames.layout(i).plain())) changed.push_back(id);
      continue;
    }
    const FrameText& f = new_one.frames[i];
    const FrameText* o = j ? &old_one.frames[*j] : nullptr;
    const bool same = o && f.decos == o->decos && same_lines(*o, f);
    if (!(same && same_styles && plain(f) && plain(*o))) changed.push_back(id);
  }
  for (std::size_t i = 0; i < old_one.frames.size(); ++i) {
    const doc::ItemId id = old_one.frames.layout(i).frame();
    if (!find(new_one.frames, id)) changed.push_back(id);
  }
  return changed;
}

}  // namespace vt::compose::cache
