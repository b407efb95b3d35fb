// The signature a story's composition is stored under: the addresses and revisions of the shared
// values it reads, its frames and their spreads, and what it reads of the rest of the document.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json.h"
#include "compose/cache_internal.h"
#include "compose/hash.h"
#include "compose/vars.h"
#include "doc/anchored_items.h"
#include "doc/condition_names.h"
#include "doc/item_debug.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/text_variable.h"

namespace vt::compose::cache {

namespace {

constexpr std::uint64_t k_spread_end = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint64_t k_neighbour_mark = 0xFFFFFFFFFFFFFFFEull;

std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A number enters a signature as its low and its high 32 bits.
void push_bits(std::vector<std::uint64_t>& words, double v) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
  words.push_back(b & 0xFFFFFFFFull);
  words.push_back(b >> 32);
}

template <class T>
std::uint64_t json_hash(const T& value) {
  return Hasher().text(base::json::to_text(value, base::json::Style::compact)).finish();
}

std::array<double, 7> page_values(const doc::Page& p) {
  return {p.x, p.width, p.height, p.margins.top, p.margins.bottom, p.margins.inside, p.margins.outside};
}

bool layer_visible(const doc::Document& doc, doc::LayerId id) {
  for (const doc::Layer& l : doc.layers) {
    if (l.id == id) return l.visible;
  }
  return false;
}

std::uint64_t placement_hash(const doc::Document& doc, const Placement& p) {
  Hasher h;
  h.u64(p.frame.value);
  h.u64(static_cast<std::uint64_t>(p.spread.kind)).u64(p.spread.index);
  for (double v : p.xf.as_coeffs()) h.f64(v);
  if (const doc::Spread* spread = doc.spread(p.spread)) {
    for (const doc::Page& page : spread->pages) {
      h.u64(static_cast<std::uint64_t>(page.side));
      for (double v : page_values(page)) h.f64(v);
    }
  }
  return h.finish();
}

// Which of the conditions the text carries (its own and those any style sets) are hidden: a count
// of the words that follow, then each hidden name, ascending, as its length and its bytes eight to
// a word. Hiding a condition the story does not carry leaves them as they were, and so does giving
// the text another shown one.
void condition_words(const doc::Document& doc, std::span<const std::string> carried, std::vector<std::uint64_t>& w) {
  const std::size_t count_at = w.size();
  w.push_back(0);
  if (std::ranges::all_of(doc.conditions, &doc::Condition::visible)) return;
  std::vector<std::string> names = doc::style_conditions(*doc.styles);
  names.insert(names.end(), carried.begin(), carried.end());
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (!doc::condition_hidden(doc, name)) continue;
    w.push_back(name.size());
    for (std::size_t at = 0; at < name.size(); at += 8) {
      std::uint64_t bytes = 0;
      for (std::size_t k = at; k < std::min(at + 8, name.size()); ++k)
        bytes |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * (k - at));
      w.push_back(bytes);
    }
  }
  w[count_at] = w.size() - count_at - 1;
}

}  // namespace

bool own_signature(const doc::Document& doc, const doc::Story& story, Signature& sig, wrap::WrappingItems& wrapping_items,
                   const FrameWords* frames) {
  auto& w = sig.words;
  const std::size_t at = w.size();
  // 1. Identities and document settings.
  w.push_back(address(&story));
  w.push_back(story.rev);
  w.push_back(address(&*doc.styles));
  w.push_back(sections_hash(doc.sections));
  w.push_back(doc.font_scope);
  w.push_back(static_cast<std::uint64_t>(doc.settings.baseline_grid.relative_to));
  // 2. The baseline grid.
  push_bits(w, doc.settings.baseline_grid.start);
  push_bits(w, doc.settings.baseline_grid.increment);
  VT_CHECK(w.size() - at == k_frames_at, "the frames' words begin at k_frames_at");
  if (frames) {
    w.insert(w.end(), frames->words.begin(), frames->words.end());
    sig.items.insert(sig.items.end(), frames->items.begin(), frames->items.end());
    return true;
  }
  // 3. The frames, with each spread's pages and wrapping items the first time it is met.
  bool on_spreads = true;
  std::vector<doc::SpreadRef> seen;
  for (doc::ItemId frame : story.frames) {
    const std::optional<doc::ItemLoc> loc = doc.find(frame);
    const doc::Spread* spread = loc ? doc.spread(loc->spread) : nullptr;
    if (!spread || loc->top() >= spread->items.size()) {
      const doc::Item* anchored = doc::anchored_item(doc, frame);
      w.push_back(anchored ? Hasher().text(doc::debug_text(*anchored)).finish() : Hasher().finish());
      on_spreads = false;
      continue;
    }
    const base::Shared<doc::Item>& top = spread->items[loc->top()];
    w.push_back(address(&*top));
    w.push_back(loc->top());
    sig.items.push_back(top);
    if (std::find(seen.begin(), seen.end(), loc->spread) != seen.end()) continue;
    seen.push_back(loc->spread);
    for (const doc::Page& page : spread->pages) {
      for (double v : page_values(page)) push_bits(w, v);
      w.push_back(static_cast<std::uint64_t>(page.side));
    }
    const auto wrapping = [&](const base::Shared<doc::Item>& item) {
      w.push_back(address(&*item));
      w.push_back(layer_visible(doc, item->layer) ? 1 : 0);
      sig.items.push_back(item);
    };
    for (std::size_t k : wrapping_items.of(*wrap::spread_value(doc, loc->spread))) wrapping(spread->items[k]);
    w.push_back(k_spread_end);
  }
  return on_spreads;
}

bool names_running_header(const doc::Document& doc, std::span<const std::size_t> variables) {
  return std::any_of(variables.begin(), variables.end(), [&](std::size_t i) {
    return i < doc.text_variables->size() &&
           std::holds_alternative<doc::var_kind::RunningHeader>((*doc.text_variables)[i].kind);
  });
}

bool has_xrefs(const doc::Story& story) { return story.record_count(doc::MarkKind::xref) > 0; }

Cache::TextFacts Cache::text_facts(const doc::Story& story) {
  TextFacts facts;
  (void)vars::any_mark_char(story, [&](char32_t c) {
    if (c == 0xE001) facts.section_marker = true;
    if (auto v = doc::vars::var_index(c)) facts.variables.push_back(*v);
    return false;
  });
  std::sort(facts.variables.begin(), facts.variables.end());
  facts.variables.erase(std::unique(facts.variables.begin(), facts.variables.end()), facts.variables.end());
  facts.conditions = doc::carried_conditions(story);
  return facts;
}

std::uint64_t sections_hash(std::span<const doc::Section> sections) {
  Hasher h;
  h.u64(sections.size());
  for (const doc::Section& s : sections) {
    h.u64(s.start);
    if (s.start_number) {
      h.u64(1).u64(*s.start_number);
    } else {
      h.u64(0);
    }
    h.byte(static_cast<std::uint8_t>(s.style)).text(s.prefix).text(s.marker).byte(s.include_prefix ? 1 : 0);
  }
  return h.finish();
}

std::uint64_t doc_signature(const doc::Document& doc) {
  Hasher h;
  for (const auto& [id, story] : *doc.stories) h.u64(id.value).u64(address(&*story)).u64(story->rev);
  for (const base::Shared<doc::Spread>& spread : *doc.spreads) h.u64(address(&*spread));
  h.u64(address(&*doc.styles));
  h.text(base::json::to_text(*doc.text_variables, base::json::Style::compact));
  h.u64(sections_hash(doc.sections));
  // Indexes read the text of every story, so every hidden condition counts.
  for (const doc::Condition& c : doc.conditions)
    if (!c.visible) h.text(c.name);
  return h.finish();
}

Signature signature(const doc::Document& doc, doc::StoryId id) {
  Signature sig;
  wrap::WrappingItems wrapping;
  if (const base::Shared<doc::Story>* story = find_story(doc, id)) own_signature(doc, **story, sig, wrapping);
  return sig;
}

std::size_t Cache::document_words(const doc::Document& doc, doc::StoryId id, const doc::Story& story,
                                  const TextFacts& facts, std::vector<std::uint64_t>& w) {
  // 4. Section markers.
  if (facts.section_marker) {
    Hasher h;
    for (const doc::Section& s : doc.sections) h.u64(s.start).text(s.marker);
    w.push_back(h.finish());
  }
  // 5. Text variables.
  if (!facts.variables.empty()) {
    w.push_back(current_page_count(doc));
    w.push_back(json_hash(*doc.text_variables));
    if (names_running_header(doc, facts.variables)) w.push_back(current_signature(doc));
  }
  // 6. Cross-references.
  if (has_xrefs(story)) {
    w.push_back(current_signature(doc));
    w.push_back(json_hash(*doc.xref_formats));
  }
  // Chapter-number variables and references show the document's chapter label.
  if (!facts.variables.empty() || has_xrefs(story)) w.push_back(Hasher().text(doc.chapter_label()).finish());
  // 7, 8. Notes.
  if (story.record_count(doc::MarkKind::footnote) > 0) {
    w.push_back(doc.footnote_start(id));
    w.push_back(json_hash(*doc.footnote_options));
  }
  if (story.record_count(doc::MarkKind::endnote) > 0) w.push_back(doc.endnote_start(id));
  // 9. Hyphenation exceptions.
  if (!doc.hyphenation_exceptions.empty()) {
    Hasher h;
    for (const std::string& e : doc.hyphenation_exceptions) h.text(e);
    w.push_back(h.finish());
  }
  // 10. Hidden conditions among those the story carries: showing or hiding another changes nothing
  // here.
  const std::size_t conditions_at = w.size();
  condition_words(doc, facts.conditions, w);
  // 11. Advanced type and glyph fallback.
  const doc::AdvancedType& at = doc.settings.advanced_type;
  for (double v : {at.superscript_size, at.superscript_position, at.subscript_size, at.subscript_position}) push_bits(w, v);
  w.push_back(doc.settings.glyph_fallback ? 1 : 0);
  // 12. List counters at the story's start.
  for (const doc::NumberedList& list : doc.settings.lists) {
    const doc::ListCounter c = doc.list_start(id, list.name);
    Hasher h;
    for (std::uint32_t n : c.numbers) h.u64(n);
    for (const std::string& l : c.labels) h.text(l);
    for (std::uint64_t s : c.stamps) h.u64(s);
    h.u64(c.sequence);
    w.push_back(h.finish());
  }
  return conditions_at;
}

std::vector<std::uint64_t> story_words(const doc::Document& doc, doc::StoryId id) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return {};
  Signature sig;
  wrap::WrappingItems wrapping;
  own_signature(doc, **story, sig, wrapping);
  (void)Cache::document_words(doc, id, **story, Cache::text_facts(**story), sig.words);
  return std::move(sig.words);
}

Cache::Request Cache::request(const doc::Document& doc, doc::StoryId id, const base::Shared<doc::Story>& story,
                              const Key& key, std::uint32_t depth) {
  {
    std::lock_guard lock(counts_lock_);
    ++counts_.signatures;
  }
  // What the signature reads of the text is taken from an entry holding this very story value, so
  // that a hit does not scan the text.
  std::optional<TextFacts> facts;
  // What the entry's signature read of the frames, when nothing it was read from differs.
  std::optional<FrameWords> frame_words;
  {
    std::lock_guard lock(entries_lock_);
    auto it = entries_.find(key);
    const Entry* e = it != entries_.end() ? &it->second : nullptr;
    if (e && e->held.story && e->held.story->same_object(story)) facts = e->facts;
    if (e && e->held.story && e->document && e->frames_on_spreads && e->document->spreads.same_object(doc.spreads) &&
        e->document->parents.same_object(doc.parents) && e->document->layers == doc.layers &&
        (*e->held.story)->frames == story->frames) {
      frame_words = FrameWords{
          std::vector(e->words.begin() + static_cast<std::ptrdiff_t>(k_frames_at),
                      e->words.begin() + static_cast<std::ptrdiff_t>(e->own_end)),
          e->held.items};
    }
  }
  Request r;
  r.facts = facts ? std::move(*facts) : text_facts(*story);
  r.uses_running = names_running_header(doc, r.facts.variables);
  r.uses_xrefs = has_xrefs(*story);

  Signature sig;
  r.frames_on_spreads = own_signature(doc, *story, sig, *wrapping_, frame_words ? &*frame_words : nullptr);
  r.own_end = sig.words.size();
  r.held = Held{.items = {}, .story = story, .styles = doc.styles, .neighbours = {}, .document = std::nullopt};
  // The document signature names every story and spread by address.
  if (r.uses_running || r.uses_xrefs) r.held.document = DocHeld{doc.stories, doc.spreads, doc.styles};
  auto& w = sig.words;
  // 1. Neighbours.
  if (key.with_neighbours && seams_.neighbours) {
    for (doc::StoryId n : seams_.neighbours(doc, id)) {
      const base::Shared<doc::Story>* other = find_story(doc, n);
      if (!other) continue;
      w.push_back(k_neighbour_mark);
      own_signature(doc, **other, sig, *wrapping_);
      // Its composition, which this one is made among, hides what its conditions hide.
      condition_words(doc, doc::carried_conditions(**other), w);
      r.held.neighbours.push_back(*other);
      r.neighbours.push_back(n);
    }
  }
  // 2. Where hosts placed the story's anchored frames.
  if (depth < k_max_placement_depth && seams_.placements) {
    r.placements = seams_.placements(doc, id, *this, depth + 1);
    for (const Placement& p : r.placements) w.push_back(placement_hash(doc, p));
  }
  // 3. The place shown.
  const ShownOn shown = key.shown;
  if (shown.kind == ShownOn::Kind::page) {
    Hasher h;
    h.text(doc.page_name(shown.index));
    if (const doc::Section* section = doc.section_of(shown.index)) {
      h.u64(1).text(section->marker);
    } else {
      h.u64(0);
    }
    w.push_back(h.finish());
  } else if (shown.kind == ShownOn::Kind::parent) {
    const doc::Spread* parent = doc.spread(doc::SpreadRef::parent_spread(shown.index));
    if (parent && parent->parent && !parent->parent->prefix.empty()) {
      w.push_back(Hasher().text(parent->parent->prefix).u64(0).finish());
    }
  }
  r.doc_at = w.size();
  r.conditions_at = document_words(doc, id, *story, r.facts, w);
  r.held.items = std::move(sig.items);
  r.words = std::move(w);
  return r;
}

}  // namespace vt::compose::cache
