// The consistency check run on every document read and before every save, and the repair of
// repeated item ids that runs before it on reading.
//
// Both are linear in the size of the document apart from one sort: the check builds one sorted
// table from item ids to items and one sorted list of (story, frame) thread entries and answers
// every later question from them, instead of walking the spreads for each thread entry.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "doc/anchored_items_internal.h"
#include "doc/consistency_internal.h"
#include "doc/document_json.h"

namespace vt::doc {

namespace consistency {

namespace {

using Fault = std::unexpected<DocError>;

Fault fault(std::string text) { return Fault(DocError::plain(std::move(text))); }

// A thread entry: the story whose thread lists a frame, and the frame's id.
struct ThreadEntry {
  std::uint64_t story;
  std::uint64_t frame;
  friend auto operator<=>(const ThreadEntry&, const ThreadEntry&) = default;
};

// Item ids with their items, sorted once. On large documents this is several times cheaper than a
// node-based hash map, whose allocations and scattered nodes dominate the check.
class IdTable {
 public:
  void add(const Item& i) { entries_.push_back({i.id, &i}); }
  /// Sorts, the first holder of an id (in the order added) ahead of later ones; true when an id
  /// repeats.
  bool seal() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return std::adjacent_find(entries_.begin(), entries_.end(),
                              [](const Entry& a, const Entry& b) { return a.id == b.id; }) != entries_.end();
  }
  /// The first holder of the id; call after `seal`.
  const Item* find(ItemId id) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& e, ItemId v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? it->item : nullptr;
  }

 private:
  struct Entry {
    ItemId id;
    const Item* item;
  };
  std::vector<Entry> entries_;
};

bool finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

template <class Visit>
void for_each_spread_item(const Document& doc, Visit&& visit) {
  for (const auto* list : {&doc.spreads.get(), &doc.parents.get()}) {
    for (const auto& spread : *list) {
      for (const auto& top : spread->items) visit(*top);
    }
  }
}

// 1., 2.
std::expected<void, DocError> check_styles(const Styles& styles) {
  for (const CompositeFont& font : styles.composite_fonts) {
    for (const CompositeFontEntry& e : font.entries) {
      if (!finite_positive(e.relative_size) || !finite_positive(e.horizontal_scale) ||
          !finite_positive(e.vertical_scale) || !std::isfinite(e.baseline_shift)) {
        return fault(fmt::format("invalid composite font metrics: {}", font.name));
      }
    }
  }
  for (const MojikumiTable& table : styles.mojikumi_tables) {
    for (const MojikumiAki& a : table.overrides) {
      if (!std::isfinite(a.minimum) || !std::isfinite(a.desired) || !std::isfinite(a.maximum)) {
        return fault(fmt::format("non-finite mojikumi spacing: {}", table.name));
      }
    }
  }
  return {};
}

// 7. The depth of anchored text-frame nesting below a story, with finished depths memoised.
class Nesting {
 public:
  explicit Nesting(const std::map<StoryId, std::vector<StoryId>>& edges) : edges_(edges) {}

  std::expected<std::size_t, DocError> visit(StoryId story) {
    if (path_.size() >= k_max_anchor_nesting || on_path_.contains(story)) {
      return fault("cyclic or excessively nested anchored text frames");
    }
    if (const auto it = memo_.find(story); it != memo_.end()) return it->second;
    path_.push_back(story);
    on_path_.insert(story);
    std::size_t depth = 1;
    if (const auto it = edges_.find(story); it != edges_.end()) {
      for (const StoryId next : it->second) {
        auto d = visit(next);
        if (!d) return d;
        depth = std::max(depth, 1 + *d);
      }
    }
    on_path_.erase(story);
    path_.pop_back();
    if (depth > k_max_anchor_nesting) return fault("excessively nested anchored text frames");
    memo_.emplace(story, depth);
    return depth;
  }

 private:
  const std::map<StoryId, std::vector<StoryId>>& edges_;
  std::vector<StoryId> path_;
  std::unordered_set<StoryId> on_path_;
  std::unordered_map<StoryId, std::size_t> memo_;
};

// The id the failing walk names: the last repeat met within the first top-level item whose walk
// meets one. Only run once a repeat is known to exist.
ItemId first_repeat(const Document& doc) {
  std::unordered_set<ItemId> seen;
  std::optional<ItemId> repeated;
  for_each_spread_item(doc, [&](const Item& top) {
    if (repeated) return;
    std::optional<ItemId> last;
    top.walk([&](const Item& i) {
      if (!seen.insert(i.id).second) last = i.id;
    });
    repeated = last;
  });
  return repeated.value_or(ItemId{});
}

std::string story_reference(const Item& item) {
  const TextFrame* frame = item.text_frame();
  return frame ? fmt::format("Some({})", debug_text(frame->story)) : std::string("None");
}

std::optional<std::uint64_t> shared_section_start(const std::vector<Section>& sections) {
  std::vector<std::uint64_t> starts;
  starts.reserve(sections.size());
  for (const Section& x : sections) starts.push_back(x.start);
  std::sort(starts.begin(), starts.end());
  const auto repeat = std::adjacent_find(starts.begin(), starts.end());
  if (repeat == starts.end()) return std::nullopt;
  return *repeat;
}

}  // namespace

std::expected<void, DocError> check(const Document& doc, std::span<const Anchored> anchored) {
  // 1., 2.
  if (auto r = check_styles(*doc.styles); !r) return r;

  // 3. Unique spread items; the first holder of an id is the one lookups find.
  IdTable items;
  std::uint64_t largest_item = 0;
  // The text frames met, in walk order, with the number of the top-level item holding them.
  std::vector<std::pair<std::size_t, const Item*>> frames;
  std::size_t top_number = 0;
  for_each_spread_item(doc, [&](const Item& top) {
    top.walk([&](const Item& i) {
      largest_item = std::max(largest_item, i.id.value);
      items.add(i);
      if (i.is_text_frame()) frames.emplace_back(top_number, &i);
    });
    ++top_number;
  });
  if (items.seal()) return fault(fmt::format("duplicate item id {}", id_text(first_repeat(doc))));
  std::unordered_map<ItemId, const Item*> anchored_first;
  for (const Anchored& a : anchored) anchored_first.emplace(a.item->id, a.item);

  // 4. Stories, in key order.
  std::vector<ThreadEntry> threads;
  for (const auto& [key, story] : *doc.stories) {
    if (auto own = story->check()) return fault(std::move(*own));
    // Edits inside nested texts cannot see how deep they lie; the save refuses what they built.
    if (auto deep = story->check_nesting()) return fault(fmt::format("story {}: {}", id_text(key), *deep));
    if (story->id != key) {
      return fault(fmt::format("story key {} != id {}", id_text(key), id_text(story->id)));
    }
    for (const ItemId frame_id : story->frames) {
      const Item* frame = items.find(frame_id);
      if (frame == nullptr) {
        if (const auto at = anchored_first.find(frame_id); at != anchored_first.end()) frame = at->second;
      }
      if (frame == nullptr) return std::unexpected(DocError::no_such_item(frame_id));
      const TextFrame* tf = frame->text_frame();
      if (tf == nullptr || tf->story != key) {
        return fault(fmt::format("frame {} in story {} points at {}", id_text(frame_id), id_text(key),
                                 story_reference(*frame)));
      }
      threads.push_back({key.value, frame_id.value});
    }
  }
  std::sort(threads.begin(), threads.end());
  // Every thread entry found a text frame of its own story, so a frame is in its story's thread
  // exactly when the pair was listed.
  const auto in_thread = [&threads](const Item& i, const TextFrame& tf) {
    return std::binary_search(threads.begin(), threads.end(), ThreadEntry{tf.story.value, i.id.value});
  };

  // 5. The last stray frame within the first top-level item that holds one.
  std::optional<std::pair<std::size_t, ItemId>> stray;
  for (const auto& [top, frame] : frames) {
    if (stray && top != stray->first) break;
    if (!in_thread(*frame, *frame->text_frame())) stray = {top, frame->id};
  }
  if (stray) return fault(fmt::format("text frame {} not in its story's thread", id_text(stray->second)));

  // 6.
  std::map<StoryId, std::vector<StoryId>> edges;
  std::unordered_set<ItemId> anchored_ids;
  for (const Anchored& a : anchored) {
    const Item& i = *a.item;
    largest_item = std::max(largest_item, i.id.value);
    if (items.find(i.id) != nullptr || !anchored_ids.insert(i.id).second) {
      return fault(fmt::format("duplicate item id {}", id_text(i.id)));
    }
    if (const TextFrame* tf = i.text_frame()) {
      if (!in_thread(i, *tf)) return fault(fmt::format("embedded text frame {} not in its story's thread", id_text(i.id)));
      edges[a.story].push_back(tf->story);
    }
  }

  // 7.
  Nesting nesting(edges);
  for (const auto& [story, targets] : edges) {
    if (auto d = nesting.visit(story); !d) return std::unexpected(d.error());
  }

  // 8. One section at most starts at a page: of two, the one listed first would count for nothing,
  // and an edit that should have replaced it has lost a setting.
  if (auto start = shared_section_start(doc.sections)) return fault(fmt::format("two sections start at page index {}", *start));

  // 9. Item ids first, then every other kind and the counter's range.
  if (largest_item > doc.next_id) return fault("next_id behind existing ids");
  return check_id_counter(doc);
}

void drop_shadowed_sections(Document& doc) {
  if (!shared_section_start(doc.sections)) return;
  // Back to front, so that the last listed of each start, the one that counts, is the one kept.
  std::unordered_set<std::uint64_t> seen;
  std::vector<Section> kept;
  for (auto it = doc.sections.rbegin(); it != doc.sections.rend(); ++it)
    if (seen.insert(it->start).second) kept.push_back(std::move(*it));
  std::reverse(kept.begin(), kept.end());
  doc.sections = std::move(kept);
}

}  // namespace consistency

// [SECTION] Document

std::expected<void, DocError> Document::check() const { return consistency::check(*this, anchored_items(*this)); }

namespace {

// What the repair's walk collects: the ids to renumber and the counter they are drawn from.
struct Renumbering {
  std::unordered_set<ItemId> repeated;
  std::unordered_set<ItemId> kept;
  std::uint64_t counter = 0;
  // The ids now carried by the text frames of a story that held an old id, in walk order.
  std::map<std::pair<StoryId, ItemId>, std::vector<ItemId>> frames;

  void visit(Item& item) {
    const ItemId old = item.id;
    if (repeated.contains(old)) {
      // 1. The first holder keeps its id; a counter at its maximum leaves the repeat to the check.
      if (!kept.insert(old).second) {
        if (counter == std::numeric_limits<std::uint64_t>::max()) {
          walk_members(item);
          return;
        }
        item.id = ItemId{++counter};
      }
      // 2.
      if (const TextFrame* tf = item.text_frame()) frames[{tf->story, old}].push_back(item.id);
    }
    walk_members(item);
  }

  void walk_members(Item& item) {
    if (ItemList* members = item.children_mut()) {
      for (auto& m : members->all_mut()) visit(m.make_mut());
    }
  }

  // The story's anchored objects, then its cells' and notes' stories as stories of their own.
  void visit_story(Story& story) {
    for (auto& object : story.objects) visit(object.make_mut().item);
    anchored_detail::nested_for_change(story, [](const Story&) { return true; }, [this](Story& s) { visit_story(s); });
  }
};

}  // namespace

void Document::renumber_duplicate_items() {
  // 1. Survey. The counter starts above every id of every kind, so that no new item id can equal
  // a story, layer, spread, page or asset id.
  Renumbering r;
  r.counter = std::max(next_id, largest_id(*this));
  std::vector<ItemId> ids;
  consistency::for_each_spread_item(*this, [&](const Item& top) {
    top.walk([&](const Item& i) { ids.push_back(i.id); });
  });
  anchored_detail::visit_anchored(*this, [&](const AnchoredItem& a) {
    ids.push_back(a.item->id);
    return false;
  });
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] == ids[i - 1]) r.repeated.insert(ids[i]);
  }
  // 2.
  if (r.repeated.empty()) return;

  // 3. Every spread, story and item on the walk is made this document's own.
  for (auto* list : {&spreads, &parents}) {
    for (auto& spread : list->make_mut()) {
      for (auto& top : spread.make_mut().items.all_mut()) r.visit(top.make_mut());
    }
  }
  for (auto& [key, story] : stories.make_mut()) r.visit_story(story.make_mut());
  // 4. Items took new ids behind the accessors' back.
  forget_item_index();
  next_id = r.counter;
  // 5. Each old entry takes the next new id in walk order; ids left over join the thread's end.
  for (const auto& [key, ids] : r.frames) {
    Story* story = story_mut(key.first);
    if (story == nullptr) continue;
    std::size_t next = 0;
    for (ItemId& entry : story->frames) {
      if (next == ids.size()) break;
      if (entry == key.second) entry = ids[next++];
    }
    story->frames.insert(story->frames.end(), ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end());
  }
}

}  // namespace vt::doc
