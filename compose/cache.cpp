// The composition cache's lookups: a story's composition found under its signature, taken back
// from the earlier values, or composed, from the start or inside the one it replaces.

#include "compose/cache.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "compose/cache_internal.h"
#include "compose/resume.h"

namespace vt::compose::cache {

namespace {

// The words of two signatures of one story that differ only in the story value: its address and
// revision lead the words.
constexpr std::size_t k_story_words = 2;

bool same_but_story(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  return a.size() == b.size() && a.size() >= k_story_words &&
         std::equal(a.begin() + k_story_words, a.end(), b.begin() + k_story_words);
}

}  // namespace

bool Cache::KeyLess::operator()(const Key& a, const Key& b) const noexcept {
  auto rank = [](const Key& k) {
    return std::tuple(k.story.value, static_cast<int>(k.shown.kind), k.shown.kind == ShownOn::Kind::none ? 0 : k.shown.index,
                      k.with_neighbours);
  };
  return rank(a) < rank(b);
}

Cache::Cache(Seams seams)
    : seams_(std::move(seams)),
      wrapping_(std::make_shared<wrap::WrappingItems>()) {
  VT_CHECK(static_cast<bool>(seams_.compose_among), "the composition cache needs a composer");
}

SharedComposition Cache::get(const doc::Document& doc, doc::StoryId story, ShownOn shown) {
  return get_with(doc, story, shown, true, 0);
}

SharedComposition Cache::get_with(const doc::Document& doc, doc::StoryId id, ShownOn shown, bool with_neighbours,
                                  std::uint32_t depth) {
  // 1. A story the document lacks composes empty, without the cache.
  const base::Shared<doc::Story>* found = find_story(doc, id);
  if (!found) return std::make_shared<const ComposedStory>(ComposedStory::empty(id));
  const base::Shared<doc::Story>& story = *found;
  const Key key{id, shown, with_neighbours};

  // 2. The full signature.
  Request r = request(doc, id, story, key, depth);

  // 3. A hit, or the composition stored under the key to start inside: when only the story
  // differs, or with the document it was made in, to compare the frames.
  std::optional<base::Shared<doc::Story>> earlier_story;
  std::shared_ptr<const doc::Document> earlier_doc;
  SharedComposition earlier;
  // The names shown or hidden since, when nothing else the composition reads differs.
  std::optional<std::vector<std::string>> toggled;
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.words == r.words) {
      it->second.used = clock_;
      return it->second.composition;
    }
    // A value composed before, as an undo or a redo hands back.
    if (SharedComposition again = take_earlier(key, r.words)) return again;
    if (it != entries_.end() && it->second.held.story && it->second.composition->resume) {
      if (it->second.held.story->same_object(story) &&
          (toggled = toggled_only(it->second.words, r.words, r.conditions_at))) {
        earlier = it->second.composition;
      } else if (same_but_story(it->second.words, r.words)) {
        earlier_story = it->second.held.story;
        earlier = it->second.composition;
      } else if (it->second.document) {
        earlier_doc = it->second.document;
        earlier = it->second.composition;
      }
    }
    // An earlier value whose only difference is the story's text: an undo past a change of the
    // frames (pages a reflow took off) finds the value composed in the frames it returns to.
    if (!earlier_story)
      if (auto kept = earlier_.find(key); kept != earlier_.end())
        for (const Entry& e : kept->second)
          if (e.held.story && e.composition->resume && same_but_story(e.words, r.words)) {
            earlier_story = e.held.story;
            earlier = e.composition;
            earlier_doc = nullptr;
            break;
          }
  }

  // 4. What the composition needs beside the story, with no lock held: these re-enter the cache.
  ComposeOptions options = options_for(id);
  if (r.uses_running && seams_.running_index) options.running = running_index(doc);
  std::vector<SharedComposition> neighbour_compositions;
  for (doc::StoryId n : r.neighbours) neighbour_compositions.push_back(neighbour(doc, n, depth));
  if (r.uses_xrefs && seams_.xref_index) options.xref = xref_index(doc);
  // 5. Compose.
  if (shown.kind == ShownOn::Kind::page) {
    options.page_name = doc.page_name(shown.index);
    const doc::Section* section = doc.section_of(shown.index);
    options.section_marker = section ? section->marker : std::string();
    options.page_texts = !r.facts.variables.empty();
    options.page = shown.index;
  }
  const bool alone = r.neighbours.empty() && r.placements.empty() && shown.kind == ShownOn::Kind::none;
  options.placements = std::move(r.placements);
  SharedComposition composition;
  if (toggled) {
    if (std::optional<Resume> change = conditions_change(doc, *story, *toggled)) {
      change->from = earlier;
      options.resume = std::make_shared<const Resume>(std::move(*change));
    }
  } else if (earlier_story) {
    if (std::optional<Resume> change = story_change(**earlier_story, *story)) {
      change->from = earlier;
      options.resume = std::make_shared<const Resume>(std::move(*change));
    }
  } else if (earlier_doc && alone) {
    if (std::optional<Across> across = across_frames(*earlier_doc, earlier, doc, id, with_neighbours)) {
      composition = across->same;
      options.resume = std::move(across->resume);
    }
  }
  if (!composition) {
    composition = compose(doc, id, options, neighbour_compositions);
  }

  // 6-8. Store; keep what this replaces as the story's previous.
  auto document = alone && composition->resume ? std::make_shared<const doc::Document>(doc) : nullptr;
  store(key, Entry{.words = std::move(r.words),
                   .held = std::move(r.held),
                   .facts = std::move(r.facts),
                   .composition = composition,
                   .document = std::move(document),
                   .own_end = r.own_end,
                   .frames_on_spreads = r.frames_on_spreads,
                   .doc_at = r.doc_at,
                   .used = 0,
                   .current_for = {}});
  return composition;
}

void Cache::adopt(const doc::Document& doc, doc::StoryId id, SharedComposition composition) {
  const base::Shared<doc::Story>* found = find_story(doc, id);
  if (!found || !composition || composition->story != id || composition->revision != (*found)->rev) return;
  const Key key{id, ShownOn::none(), true};
  Request r = request(doc, id, *found, key, 0);
  // Only the story's own composition: what the cache composes with indexes or among others differs.
  if (!r.neighbours.empty() || !r.placements.empty() || !r.facts.variables.empty() || r.uses_xrefs) return;
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.words == r.words) {
      it->second.used = clock_;
      return;
    }
  }
  auto document = composition->resume ? std::make_shared<const doc::Document>(doc) : nullptr;
  store(key, Entry{.words = std::move(r.words),
                   .held = std::move(r.held),
                   .facts = std::move(r.facts),
                   .composition = std::move(composition),
                   .document = std::move(document),
                   .own_end = r.own_end,
                   .frames_on_spreads = r.frames_on_spreads,
                   .doc_at = r.doc_at,
                   .used = 0,
                   .current_for = {}});
}

ComposeOptions Cache::options_for(doc::StoryId story) const {
  ComposeOptions options;
  if (frame_done_) options.frame_done = [observer = frame_done_, story](std::size_t f) { observer(story, f); };
  return options;
}

SharedComposition Cache::neighbour(const doc::Document& doc, doc::StoryId id, std::uint32_t depth) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return std::make_shared<const ComposedStory>(ComposedStory::empty(id));
  // Page-dependent texts would tie the neighbour to a page: composed directly and not kept.
  if (has_xrefs(**story) || names_running_header(doc, text_facts(**story).variables)) {
    return compose(doc, id, options_for(id), {});
  }
  return get_with(doc, id, ShownOn::none(), false, depth);
}

SharedComposition Cache::composed_for(const doc::Document& doc, doc::StoryId id) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return nullptr;
  Signature own;
  own_signature(doc, **story, own, *wrapping_);
  // The own signature names the story value, so the facts stored with it are this story's; what
  // the rest of the document gives (hidden conditions among it) must be this document's too.
  auto current = [&](const std::vector<std::uint64_t>& words, std::size_t doc_at, const TextFacts& facts) {
    if (words.size() < own.words.size() || !std::equal(own.words.begin(), own.words.end(), words.begin()) ||
        doc_at < own.words.size() || doc_at > words.size())
      return false;
    std::vector<std::uint64_t> rest;
    (void)document_words(doc, id, **story, facts, rest);
    return std::equal(rest.begin(), rest.end(), words.begin() + static_cast<std::ptrdiff_t>(doc_at), words.end());
  };
  {
    std::lock_guard lock(entries_lock_);
    for (bool neighbours : {true, false}) {
      auto it = entries_.find(Key{id, ShownOn::none(), neighbours});
      if (it != entries_.end() && current(it->second.words, it->second.doc_at, it->second.facts))
        return it->second.composition;
    }
  }
  std::lock_guard lock(previous_lock_);
  auto it = previous_.find(id);
  if (it != previous_.end() && current(it->second.words, it->second.doc_at, it->second.facts))
    return it->second.composition;
  return nullptr;
}

SharedComposition Cache::compose(const doc::Document& doc, doc::StoryId id, const ComposeOptions& given,
                                 std::span<const SharedComposition> neighbours) {
  ComposeOptions options = given;
  if (!options.wrapping) options.wrapping = wrapping_;
  if (options.resume && !options.runs) {
    std::lock_guard lock(counts_lock_);
    options.runs = last_runs_;
  }
  auto made = std::make_shared<const ComposedStory>(seams_.compose_among(doc, id, options, neighbours));
  const bool inside = options.resume && made->resume && (made->resume->started_at > 0 || made->resume->taken_from);
  const doc::Story* s = doc.story(id);
  std::lock_guard lock(counts_lock_);
  ++(inside ? counts_.resumed : counts_.fresh);
  counts_.paragraphs += made->resume ? made->resume->placed : (s ? s->para_count() : 0);
  if (made->resume) {
    if (made->resume->runs) last_runs_ = made->resume->runs;
  }
  return made;
}

Cache::Counts Cache::counts() const {
  std::lock_guard lock(counts_lock_);
  return counts_;
}

std::size_t Cache::entry_count() const {
  std::lock_guard lock(entries_lock_);
  return entries_.size();
}

}  // namespace vt::compose::cache
