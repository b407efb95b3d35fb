/*
 * Joins text frames into threads and takes threads apart, keeping two records in step: each
 * story's ordered list of frames and the story id held in each text frame. check_thread applies
 * the full set of rules without changing anything, while thread and thread_keeping_story make the
 * change and repeat just the item and link checks. A join leaves one story in place of two, so
 * remap_thread_story_refs then redirects whatever named the story that went away. Splitting never
 * divides text: it stays with the existing story, and the frames that leave get a new empty one.
 */
#include "doc/threading.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/numeric.h"

namespace vt::doc {

namespace {

DocError says(std::string text) { return DocError::plain(std::move(text)); }

bool threadable(const Item& item) {
  return std::holds_alternative<Content::Unassigned>(item.content.kind) || item.is_text_frame();
}

bool unassigned(const Item& item) { return std::holds_alternative<Content::Unassigned>(item.content.kind); }

// Gives the id even when no such story exists; frame_story is the variant that also requires the
// story.
std::optional<StoryId> story_of(const Item& item) {
  if (const TextFrame* tf = item.text_frame()) return tf->story;
  return std::nullopt;
}

/// The frame's story when it is a text frame and the story exists.
const Story* frame_story(const Document& doc, const Item& item) {
  const auto id = story_of(item);
  return id ? doc.story(*id) : nullptr;
}

/// Unassigned, or the only frame of a story with no text.
bool brings_nothing(const Document& doc, const Item& item) {
  // Such a frame can join another thread without any text having to be merged. An empty story with
  // two frames does not qualify, because its other frame would be left behind.
  if (unassigned(item)) return true;
  const Story* s = frame_story(doc, item);
  return s != nullptr && s->is_empty() && s->frames == std::vector<ItemId>{item.id};
}

/// Stories their generators rewrite, which body text must not be merged into.
bool is_generated(const Document& doc, StoryId id) {
  return doc.endnote_story == id || (doc.toc && doc.toc->story == id) || (doc.index && doc.index->story == id);
}

// An item whose layer is not in the list counts as unlocked unless it is locked itself.
bool locked(const Document& doc, const Item& item) {
  if (item.locked) return true;
  const auto layer = std::find_if(doc.layers.begin(), doc.layers.end(), [&](const Layer& l) { return l.id == item.layer; });
  return layer != doc.layers.end() && layer->locked;
}

/// Following `link` from `start` reaches `target`, within as many steps as there are stories.
bool link_chain_reaches(const Document& doc, StoryId start, StoryId target) {
  StoryId cur = start;
  // The step limit ends the walk even if the links form a loop. With three stories at most four
  // ids are compared, enough for any chain that does not repeat.
  for (std::size_t step = 0; step <= doc.stories->size(); ++step) {
    if (cur == target) return true;
    const Story* s = doc.story(cur);
    if (s == nullptr || !s->link) return false;
    cur = s->link->parent;
  }
  return false;
}

std::expected<const Item*, DocError> threadable_item(const Document& doc, ItemId id) {
  const Item* item = doc.item(id);
  if (!item) return std::unexpected(DocError::no_such_item(id));
  if (!threadable(*item)) return std::unexpected(says("can only thread text frames or empty frames"));
  return item;
}

/// What a story split off from another takes over from it.
struct Reading {
  TextDirection direction = TextDirection::left_to_right;
  bool vertical = false;
  OpticalMargin optical_margin;
};
Reading reading_of(const Story& s) { return {s.direction, s.vertical, s.optical_margin}; }
void restore(Story& s, const Reading& r) {
  s.direction = r.direction;
  s.vertical = r.vertical;
  s.optical_margin = r.optical_margin;
}

/// A new empty story with `frames`, read as the story it splits off from.
StoryId add_split_story(Document& doc, const Reading& like, std::vector<ItemId> frames) {
  Story s = Story::empty(StoryId{doc.alloc()});
  s.frames = std::move(frames);
  restore(s, like);
  // Taken before the move, since `s` is given away in the next statement.
  const StoryId id = s.id;
  // The insertion happens inside the check, so the story would not be stored if the check's
  // argument were not evaluated.
  VT_CHECK(doc.stories.make_mut().emplace(id, std::move(s)), "new story id already in use");
  return id;
}

/// Points every frame of the list at `story`, making unassigned ones text frames.
void set_frames_story(Document& doc, const std::vector<ItemId>& frames, StoryId story) {
  for (const ItemId f : frames) {
    auto item = doc.item_mut(f);
    if (!item) continue;
    if (TextFrame* tf = item->text_frame_mut())
      tf->story = story;
    else
      item->content.kind = TextFrame{story, {}};
  }
}

// With frames 1, 2, 5, inserting 3, 4 after 2 gives 1, 2, 3, 4, 5. If `after` is not in the list,
// the new frames go to the end.
void insert_after(std::vector<ItemId>& frames, ItemId after, std::span<const ItemId> inserted) {
  auto at = std::find(frames.begin(), frames.end(), after);
  at = at == frames.end() ? frames.end() : at + 1;
  frames.insert(at, inserted.begin(), inserted.end());
}

}  // namespace

// Empty for the last frame, and also when the item is missing, is not a text frame, or its story
// does not exist or does not list it.
std::optional<ItemId> next_frame(const Document& doc, ItemId frame) {
  const Item* item = doc.item(frame);
  const Story* s = item ? frame_story(doc, *item) : nullptr;
  if (s == nullptr) return std::nullopt;
  const auto it = std::find(s->frames.begin(), s->frames.end(), frame);
  if (it == s->frames.end() || it + 1 == s->frames.end()) return std::nullopt;
  return *(it + 1);
}

std::optional<ItemId> prev_frame(const Document& doc, ItemId frame) {
  const Item* item = doc.item(frame);
  const Story* s = item ? frame_story(doc, *item) : nullptr;
  if (s == nullptr) return std::nullopt;
  const auto it = std::find(s->frames.begin(), s->frames.end(), frame);
  if (it == s->frames.end() || it == s->frames.begin()) return std::nullopt;
  return *(it - 1);
}

bool frame_vertical(const Document& doc, const Item& item) {
  const TextFrame* tf = item.text_frame();
  // A frame with a path counts as not vertical, whatever its story says.
  if (tf == nullptr || tf->options.path) return false;
  const Story* s = doc.story(tf->story);
  return s != nullptr && s->vertical;
}

// The numbered order decides which message the user gets when several rules fail. Graphic lines,
// locks, spreads and generated stories are tested here and not in thread, so a caller that skips
// this check skips those rules.
std::expected<void, DocError> check_thread(const Document& doc, ItemId from, ItemId to) {
  // 1.
  if (from == to) return std::unexpected(says("cannot thread a frame to itself"));
  // 2., 3.
  for (const ItemId id : {from, to}) {
    const Item* item = doc.item(id);
    if (!item) return std::unexpected(DocError::no_such_item(id));
    if (!threadable(*item) || item->shape == Shape::graphic_line)
      return std::unexpected(says(fmt::format("{} is not a text frame or an empty frame", id_text(id))));
    if (locked(doc, *item)) return std::unexpected(says(fmt::format("{} is locked or on a locked layer", id_text(id))));
  }
  const Item& f = *doc.item(from);
  const Item& t = *doc.item(to);
  // 4.
  const auto fl = doc.find(from);
  const auto tl = doc.find(to);
  // Frames on two different document spreads may be threaded. As soon as one side is on a parent
  // spread, both must be on that same spread.
  const bool both_doc = !fl->spread.is_parent() && !tl->spread.is_parent();
  if (!both_doc && fl->spread != tl->spread)
    return std::unexpected(says("frames on a parent spread thread only to frames on the same parent"));
  // 5.
  const auto fs = story_of(f);
  const auto ts = story_of(t);
  if (fs && ts && *fs == *ts) return std::unexpected(says("the frames are already in the same thread"));
  // 6.
  const Story* to_story = frame_story(doc, t);
  // A generated story may still grow into an unassigned frame or one whose story is empty, as that
  // adds no body text.
  if (fs && is_generated(doc, *fs) && to_story != nullptr && !to_story->is_empty())
    return std::unexpected(says("cannot merge body text into a generated story"));
  // 7.
  if (ts && is_generated(doc, *ts)) {
    // The second test admits a text frame whose story does not exist, which brings_nothing alone
    // would turn down.
    const bool empty_offer = unassigned(f) || frame_story(doc, f) == nullptr || brings_nothing(doc, f);
    if (!empty_offer) return std::unexpected(says("a generated story can only take a new empty first frame"));
  }
  // 8.
  const bool head = ts && brings_nothing(doc, f) && to_story != nullptr && !to_story->frames.empty() &&
                    to_story->frames.front() == to;
  if (auto r = check_thread_links(doc, from, to, head); !r) return r;
  // 9.
  if (prev_frame(doc, to))
    return std::unexpected(
        says(fmt::format("text already flows into {} from another frame: break that thread first", id_text(to))));
  return {};
}

// `head` tells which story survives: `from`'s when false, `to`'s when true. The story that goes
// away must not be linked, and the survivor must not end up linked to itself.
std::expected<void, DocError> check_thread_links(const Document& doc, ItemId from, ItemId to, bool head) {
  const auto f = threadable_item(doc, from);
  if (!f) return std::unexpected(f.error());
  const auto t = threadable_item(doc, to);
  if (!t) return std::unexpected(t.error());
  const Story* sf = frame_story(doc, **f);
  const Story* st = frame_story(doc, **t);
  const auto refuse = [] { return std::unexpected(says("unlink the linked story before merging its text")); };
  if (!head) {
    if (st != nullptr && st->link) return refuse();
    if (sf != nullptr && sf->link) {
      // A linked story may gain frames but not foreign text, so only an empty story can be merged
      // into it.
      if (st != nullptr && !st->is_empty()) return refuse();
      // Merging turns links to `to`'s story into links to `from`'s. If A links to C and C links to
      // B, merging B into A would make C link to A and close a loop.
      if (const auto ts = story_of(**t); ts && link_chain_reaches(doc, sf->link->parent, *ts)) return refuse();
    }
  } else {
    if (sf != nullptr && sf->link) return refuse();
    if (st != nullptr && st->link)
      if (const auto fs = story_of(**f); fs && link_chain_reaches(doc, st->link->parent, *fs)) return refuse();
  }
  return {};
}

// Merges the story of `to` into that of `from`, which keeps its id and reading settings. With
// threads 1, 2, 3 and 4, 5, 6, threading 1 to 5 gives 1, 5, 6, 2, 3. Frame 4 gets a new empty
// story, and the second story's whole text moves to the first.
std::expected<void, DocError> thread(Document& doc, ItemId from, ItemId to) {
  // 1. to 3.
  if (from == to) return std::unexpected(says("cannot thread a frame to itself"));
  if (auto r = check_thread_links(doc, from, to, false); !r) return r;
  const auto t = threadable_item(doc, to);
  if (!t) return std::unexpected(t.error());
  const auto f = threadable_item(doc, from);
  if (!f) return std::unexpected(f.error());
  // Copied out as an id now, so the item pointer is not needed once the steps below change the
  // document.
  const std::optional<StoryId> target = story_of(**t);

  // 4.
  StoryId s_id;
  if (unassigned(**f)) {
    const auto given = give_empty_story(doc, from);
    if (!given) return std::unexpected(given.error());
    s_id = *given;
  } else {
    s_id = *story_of(**f);
  }

  // 5. An empty frame simply joins the thread.
  if (!target) {
    Story* s = doc.story_mut(s_id);
    if (s == nullptr) return std::unexpected(DocError::no_such_story(s_id));
    const ItemId joined[] = {to};
    insert_after(s->frames.mut(), from, joined);
    ++s->rev;
    doc.item_mut(to)->content.kind = TextFrame{s_id, {}};
    return {};
  }

  // 6.
  const StoryId b_id = *target;
  if (b_id == s_id) return std::unexpected(says("frames are already in the same story"));
  if (!doc.stories->contains(b_id)) return std::unexpected(DocError::no_such_story(b_id));
  Story b = *doc.stories->at(b_id);
  doc.stories.make_mut().erase(b_id);
  // Read, not changed: a changing read would copy the thread `b` shares with the document.
  const std::vector<ItemId>& b_frames = b.frames;
  const auto split = std::find(b_frames.begin(), b_frames.end(), to);
  const auto tail_start = split == b_frames.end() ? b_frames.begin() : split;
  // Both parts are copied because append_story consumes `b` and its frame list. The head is the
  // frames before `to`, and the tail starts with `to`.
  std::vector<ItemId> head(b_frames.begin(), tail_start);
  std::vector<ItemId> tail(tail_start, b_frames.end());

  Story* s = doc.story_mut(s_id);
  if (s == nullptr) return std::unexpected(DocError::no_such_story(s_id));
  // Length and settings are read before the append, which changes the story they describe.
  const std::uint64_t n = s->len();
  const Reading own = reading_of(*s);
  const Reading split_off = reading_of(b);
  s->append_story(std::move(b));
  // Puts the surviving story's own direction, vertical setting and optical margin back, whatever
  // the append left there.
  restore(*s, own);
  insert_after(s->frames.mut(), from, tail);
  ++s->rev;

  // Appended text starts one position past the old end unless the story was empty. With length 5
  // the offset is 6, so a range 2 to 4 becomes 8 to 10; with length 0 it stays put.
  remap_thread_story_refs(doc, b_id, s_id, n == 0 ? 0 : n + 1);
  set_frames_story(doc, tail, s_id);
  if (!head.empty()) {
    const StoryId h = add_split_story(doc, split_off, head);
    set_frames_story(doc, head, h);
  }
  return {};
}

// Puts a frame that brings nothing in front of an existing thread, so the thread keeps its story
// id and text. All other cases, including a frame threaded to itself, go to thread, which also
// reports the error.
std::expected<void, DocError> thread_keeping_story(Document& doc, ItemId from, ItemId to) {
  const auto f = threadable_item(doc, from);
  if (!f) return std::unexpected(f.error());
  const auto t = threadable_item(doc, to);
  if (!t) return std::unexpected(t.error());
  const Story* ts = frame_story(doc, **t);
  const bool keep = ts != nullptr && !ts->frames.empty() && ts->frames.front() == to && from != to &&
                    brings_nothing(doc, **f);
  if (!keep) return thread(doc, from, to);

  if (auto r = check_thread_links(doc, from, to, true); !r) return r;
  const StoryId t_id = *story_of(**t);
  if (const auto own = story_of(**f)) {
    // This cannot erase the target: brings_nothing means this story lists only `from`, while the
    // target's first frame is `to`, a different item. The offset below is 0 because no text moves.
    doc.stories.make_mut().erase(*own);
    remap_thread_story_refs(doc, *own, t_id, 0);
  }
  Story* s = doc.story_mut(t_id);
  if (s == nullptr) return std::unexpected(DocError::no_such_story(t_id));
  s->frames.insert(s->frames.begin(), from);
  ++s->rev;
  set_frames_story(doc, {from}, t_id);
  return {};
}

// Replaces the frame's content outright and does not remove the frame from any story that lists
// it, so thread uses it just for unassigned frames.
std::expected<StoryId, DocError> give_empty_story(Document& doc, ItemId frame) {
  const StoryId id{doc.alloc()};
  auto item = doc.item_mut(frame);
  if (!item) return std::unexpected(DocError::no_such_item(frame));
  item->content.kind = TextFrame{id, {}};
  Story s = Story::empty(id);
  s.frames = {frame};
  VT_CHECK(doc.stories.make_mut().emplace(id, std::move(s)), "new story id already in use");
  return id;
}

// Redirects story links, hyperlink and placeholder ranges and the primary story. Ranges already in
// `to` stay as they are, so the offset must be the place where the moved text begins.
void remap_thread_story_refs(Document& doc, StoryId from, StoryId to, std::uint64_t offset) {
  // 1., 2.
  const Story* target = doc.story(to);
  // Redirected links record a revision one behind the target's: 4 when it is at 5. A missing
  // target or one at 0 gives 0, so the subtraction cannot wrap.
  const std::uint64_t rev = target != nullptr && target->rev > 0 ? target->rev - 1 : 0;
  // Ids are collected first so that no story is opened for change while the stories are being
  // walked.
  std::vector<StoryId> linked;
  for (const auto& [id, story] : *doc.stories)
    if (story->link && story->link->parent == from) linked.push_back(id);
  for (const StoryId id : linked) doc.story_mut(id)->link = StoryLink{to, rev};
  // 3., 4.
  const auto move = [&](auto& range) {
    if (range.story != from) return;
    range.story = to;
    // Saturating, so a range near the largest value stops there and does not wrap round to the
    // start of the story.
    range.start = base::saturating_add(range.start, offset);
    range.end = base::saturating_add(range.end, offset);
  };
  for (Hyperlink& link : doc.hyperlinks)
    if (auto* text = std::get_if<HyperlinkSource::Text>(&link.source.kind)) move(*text);
  for (Placeholder& p : doc.data_merge.placeholders)
    if (auto* text = std::get_if<PlaceholderAnchor::Text>(&p.anchor.kind)) move(*text);
  // 5.
  if (doc.settings.primary_story == from) doc.settings.primary_story = to;
}

// Cuts the thread behind `frame`. With 1, 2, 3, 4 cut after 2, the story keeps 1, 2 and its whole
// text, while 3, 4 share one new empty story with the same reading settings.
std::expected<void, DocError> unthread_after(Document& doc, ItemId frame) {
  const Item* item = doc.item(frame);
  if (item == nullptr || !item->is_text_frame()) return std::unexpected(DocError::no_such_item(frame));
  const StoryId s_id = *story_of(*item);
  Story* s = doc.story_mut(s_id);
  if (s == nullptr) return std::unexpected(DocError::no_such_story(s_id));
  // The thread is read shared and cut only where a tail follows, so unthreading after the last
  // frame leaves it shared with the copies of the story.
  const std::vector<ItemId>& frames = s->frames;
  const auto at = std::find(frames.begin(), frames.end(), frame);
  if (at == frames.end()) return std::unexpected(DocError::no_such_item(frame));
  // Copied before the resize, which drops these ids from the story.
  std::vector<ItemId> tail(at + 1, frames.end());
  s->frames.resize(static_cast<std::size_t>(at + 1 - frames.begin()));
  ++s->rev;
  if (tail.empty()) return {};
  const StoryId t = add_split_story(doc, reading_of(*s), tail);
  set_frames_story(doc, tail, t);
  return {};
}

// Takes out one frame and closes the gap: removing 2 from 1, 2, 3 leaves 1, 3 with all the text,
// and 2 gets an empty story of its own.
std::expected<void, DocError> remove_from_thread(Document& doc, ItemId frame) {
  const Item* item = doc.item(frame);
  if (item == nullptr || !item->is_text_frame()) return std::unexpected(DocError::no_such_item(frame));
  const StoryId s_id = *story_of(*item);
  Story* s = doc.story_mut(s_id);
  if (s == nullptr) return std::unexpected(DocError::no_such_story(s_id));
  // Taking out the only frame would leave the text in a story without frames, so this is refused.
  if (s->frames.size() <= 1)
    return std::unexpected(says(fmt::format("frame {} is not threaded to another frame", id_text(frame))));
  std::erase(s->frames.mut(), frame);
  ++s->rev;
  const StoryId own = add_split_story(doc, reading_of(*s), {frame});
  set_frames_story(doc, {frame}, own);
  return {};
}

}  // namespace vt::doc
