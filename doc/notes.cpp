#include <algorithm>

#include "doc/document.h"
#include "doc/note_starts.h"
#include "doc/notes.h"
#include "doc/notes_internal.h"
#include "doc/para_attrs.h"

namespace vt::doc {

using namespace notes_detail;

// [SECTION] Labels

std::string FootnoteOptions::label(std::uint32_t number, bool in_note) const {
  std::string n = format_number(style, number);
  const bool affixed = affix_in == AffixIn::both || (affix_in == AffixIn::reference && !in_note) ||
                       (affix_in == AffixIn::text && in_note);
  return affixed ? prefix + n + suffix : n;
}

// [SECTION] Pages and the story order

std::optional<std::uint64_t> Document::page_of_item(ItemId id) const {
  const std::optional<ItemLoc> loc = find(id);
  if (!loc || loc->spread.is_parent()) return std::nullopt;
  const Item* item = item_at(*loc);
  if (item == nullptr || loc->spread.index >= spreads->size()) return std::nullopt;
  // A grouped item's own transform leads into its group, not onto the spread: the enclosing groups'
  // transforms come first, or a frame in a group moved to another page would stay on the first.
  const geom::Rect b = item->bounds_under(parent_xf(*loc)).value_or(geom::Rect{});
  const Spread& spread = *(*spreads)[loc->spread.index];
  const std::size_t p = spread.page_at_x((b.x0 + b.x1) / 2.0).value_or(0);
  return first_page_of_spread(loc->spread.index) + p;
}

StoryOrderKey Document::story_order_key(StoryId id) const {
  StoryOrderKey key{.story = id};
  const Story* s = story(id);
  if (s == nullptr || s->frames.empty()) return key;
  if (auto page = page_of_item(s->frames.front())) key.page = *page;
  return key;
}

// [SECTION] Numbering across stories

std::uint32_t Document::footnote_start(StoryId id) const {
  const FootnoteOptions& o = *footnote_options;
  // 1, 2. Restarting modes count from the start value in every story; composition restarts them.
  if (o.restart != NoteRestart::never || story(id) == nullptr) return o.start_at;
  // 3 to 5.
  const StoryOrderKey key = story_order_key(id);
  std::uint32_t n = o.start_at;
  for (const auto& [sid, s] : *stories) {
    if (!s->notes.empty() && story_order_key(sid) < key) n = add_count(n, s->notes.size());
  }
  return n;
}

std::optional<std::uint32_t> NoteStarts::of(StoryId id) const {
  const auto it = std::lower_bound(starts.begin(), starts.end(), id, [](const auto& e, StoryId s) { return e.first < s; });
  if (it == starts.end() || it->first != id) return std::nullopt;
  return it->second;
}

NoteStarts footnote_starts(const Document& d) {
  const FootnoteOptions& o = *d.footnote_options;
  NoteStarts out;
  if (o.restart != NoteRestart::never) {
    // As `footnote_start`: every story counts from the start value, the composition restarts them.
    for (const auto& [id, s] : *d.stories)
      if (!s->notes.empty()) out.starts.emplace_back(id, o.start_at);
    return out;
  }
  std::uint32_t n = o.start_at;
  for (const auto& [key, s] : ordered_stories(d, [](const StoryOrderKey&, const Story& s) { return !s.notes.empty(); })) {
    out.starts.emplace_back(key.story, n);
    n = add_count(n, s->notes.size());
  }
  std::sort(out.starts.begin(), out.starts.end());
  return out;
}

ListCounter Document::list_start(StoryId id, std::string_view list) const {
  // 1, 2. Only a list that continues across stories carries a state into one.
  ListCounter counter;
  const bool continues = std::any_of(settings.lists.begin(), settings.lists.end(), [&](const NumberedList& l) {
    return l.name == list && l.continue_across_stories;
  });
  if (!continues || story(id) == nullptr) return counter;
  // 3, 4. The stories before this one, in order.
  const StoryOrderKey key = story_order_key(id);
  const OrderedStories before =
      ordered_stories(*this, [&](const StoryOrderKey& k, const Story&) { return k < key; });
  // 5. Their numbered, non-empty paragraphs of the list.
  for (const auto& [k, s] : before) {
    for (std::size_t i = 0; i < s->para_count(); ++i) {
      if (s->para_text(i).empty()) continue;
      const ParaProps props = styles->resolve_para(s->para_format(i)).first;
      if (props.list_type == ListType::numbers && props.list_name == list) counter.advance(props);
    }
  }
  return counter;
}

}  // namespace vt::doc
