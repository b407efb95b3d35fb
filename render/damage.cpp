#include "render/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/numeric.h"
#include "compose/wrap_among.h"
#include "doc/condition_names.h"
#include "render/blendspace.h"
#include "render/renderer.h"

namespace vt::render::damage {
namespace {

bool finite(const geom::Rect& r) { return r.is_finite(); }

geom::Rect grown(const geom::Rect& r, double dx, double dy) { return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy}; }

template <auto member>
bool by_value(const doc::Document& a, const doc::Document& b) {
  return a.*member == b.*member;
}

// Stroke styles, inks, tags (marker colours), hyphenation exceptions and user words change
// composition or drawing without touching a spread or a story, so they are compared as wholes: a
// difference repaints everything. Conditions reach only the stories whose text carries them.
const Field kFields[] = {
    {"title", FieldUse::value, by_value<&doc::Document::title>},  // text variables may show it
    {"fileInfo", FieldUse::value, by_value<&doc::Document::file_info>},
    {"settings", FieldUse::value, by_value<&doc::Document::settings>},
    {"spreads", FieldUse::per_spread, nullptr},
    {"parents", FieldUse::identity,
     [](const doc::Document& a, const doc::Document& b) {
       return std::equal(a.parents->begin(), a.parents->end(), b.parents->begin(), b.parents->end(),
                         [](const auto& x, const auto& y) { return x.same_object(y); });
     }},
    {"layers", FieldUse::value, by_value<&doc::Document::layers>},
    {"stories", FieldUse::per_story, nullptr},
    {"styles", FieldUse::identity, [](const doc::Document& a, const doc::Document& b) { return a.styles.same_object(b.styles); }},
    {"swatches", FieldUse::value, by_value<&doc::Document::swatches>},
    {"colorGroups", FieldUse::not_drawn, nullptr},
    {"xml", FieldUse::value, by_value<&doc::Document::xml>},
    {"articles", FieldUse::not_drawn, nullptr},
    {"strokeStyles", FieldUse::value, by_value<&doc::Document::stroke_styles>},
    {"inks", FieldUse::value, by_value<&doc::Document::inks>},
    {"endnoteOptions", FieldUse::value, by_value<&doc::Document::endnote_options>},
    {"endnoteStory", FieldUse::value, by_value<&doc::Document::endnote_story>},
    {"conditions", FieldUse::per_condition, nullptr},
    {"sections", FieldUse::value, by_value<&doc::Document::sections>},
    {"assets", FieldUse::identity,
     [](const doc::Document& a, const doc::Document& b) {
       return std::equal(a.assets->begin(), a.assets->end(), b.assets->begin(), b.assets->end(),
                         [](const auto& x, const auto& y) { return x.first == y.first && x.second.same_object(y.second); });
     }},
    {"hyperlinks", FieldUse::not_drawn, nullptr},
    {"dataMerge", FieldUse::not_drawn, nullptr},
    {"bookmarks", FieldUse::not_drawn, nullptr},
    {"userWords", FieldUse::value, by_value<&doc::Document::user_words>},  // hyphenation points
    {"hyphenationExceptions", FieldUse::value, by_value<&doc::Document::hyphenation_exceptions>},
    {"toc", FieldUse::value, by_value<&doc::Document::toc>},
    {"textVariables", FieldUse::value, by_value<&doc::Document::text_variables>},
    {"footnoteOptions", FieldUse::value, by_value<&doc::Document::footnote_options>},
    {"xrefFormats", FieldUse::value, by_value<&doc::Document::xref_formats>},
    {"index", FieldUse::not_drawn, nullptr},
    {"created", FieldUse::value, by_value<&doc::Document::created>},  // date variables
    {"modified", FieldUse::value, by_value<&doc::Document::modified>},
    {"nextId", FieldUse::not_drawn, nullptr},
    // Not stored, but fonts are looked up in it.
    {"fontScope", FieldUse::value, by_value<&doc::Document::font_scope>},
};

}  // namespace

geom::Rect painted_bounds(const doc::Item& item) {
  geom::Rect r = item.bounds();
  if (item.is_text_frame()) r = r.union_with(item.xf.transform_rect_bbox(item.inner_bounds()));
  for (const auto& child : item.children()) r = r.union_with(item.xf.transform_rect_bbox(painted_bounds(*child)));
  return r;
}

std::vector<doc::StoryId> text_stories(const doc::Item& item) {
  std::vector<doc::StoryId> out;
  item.walk([&](const doc::Item& i) {
    if (const auto* tf = i.text_frame()) out.push_back(tf->story);
  });
  return out;
}

namespace {

// Text set in a frame may stand out of it this far, in the frame's parent's coordinates.
constexpr double kTextMargin = 24;

// What the item and everything nested in it paint, in the parent's coordinates: each one's path
// grown by its own reach, in its own units, and brought up through the transforms above it.
// None when a reach is not finite.
std::optional<geom::Rect> reach_bounds(const doc::Document& doc, const doc::Item& item) {
  geom::Rect r = painted_bounds(item);
  if (!item.is_group()) {
    const double reach = base::max_num(drawn_reach(doc, item), 0.0);
    if (!std::isfinite(reach)) return std::nullopt;
    r = r.union_with(item.xf.transform_rect_bbox(item.inner_bounds().inflate(reach, reach)));
  }
  for (const auto& child : item.children()) {
    const auto inner = reach_bounds(doc, *child);
    if (!inner) return std::nullopt;
    const double text = child->is_text_frame() ? kTextMargin : 0;
    r = r.union_with(item.xf.transform_rect_bbox(grown(*inner, text, text)));
  }
  return r;
}

}  // namespace

std::optional<geom::Rect> item_area(const doc::Document& doc, const doc::Item& item) {
  // A wrap pushes other stories' text about; effects reach only as far as the renderer culls them
  // by, and that reach is in spread units whatever the transforms above.
  bool wraps = false;
  double outset = 0;
  item.walk([&](const doc::Item& i) {
    wraps = wraps || i.has_wrap();
    outset = base::max_num(outset, effect_outset(i));
  });
  if (wraps || !std::isfinite(outset)) return std::nullopt;
  const auto bounds = reach_bounds(doc, item);
  if (!bounds) return std::nullopt;
  const double pad = 2 + (item.is_text_frame() ? kTextMargin : 0) + outset;
  const geom::Rect r = grown(*bounds, pad, pad);
  return finite(r) ? std::optional{r} : std::nullopt;
}

std::optional<std::pair<doc::SpreadRef, geom::Rect>> frame_area(const doc::Document& doc, doc::ItemId frame) {
  const auto loc = doc.find(frame);
  if (!loc) return std::nullopt;
  const doc::Item* item = doc.item_at(*loc);
  if (!item) return std::nullopt;
  const geom::Rect b = doc.parent_xf(*loc).transform_rect_bbox(painted_bounds(*item));
  const geom::Rect r = grown(b, std::max(b.width(), b.height()) * 0.1 + 24, 24);
  if (!finite(r)) return std::nullopt;
  return std::pair{loc->spread, r};
}

namespace {

using Areas = std::vector<Area>;

// Collects areas; the first that cannot be bounded makes the whole answer none.
struct Collector {
  Areas areas;
  bool unbounded = false;

  void item(const doc::Document& d, doc::SpreadRef ref, const doc::Item& it) {
    if (unbounded) return;
    if (auto r = item_area(d, it)) {
      areas.emplace_back(ref, *r);
    } else {
      unbounded = true;
    }
  }
  // `required`: a frame the document should hold; missing, the answer is none.
  void frame(const doc::Document& d, doc::ItemId id, bool required) {
    if (unbounded) return;
    if (!d.find(id)) {
      unbounded = required;
      return;
    }
    if (auto a = frame_area(d, id)) {
      areas.push_back(*a);
    } else {
      unbounded = true;
    }
  }
  void story_frames(const doc::Document& d, const doc::Story* story) {
    if (!story) return;
    for (doc::ItemId id : story->frames) frame(d, id, true);
  }
};

void spread_damage(const doc::Document& d0, const doc::Document& d1, const doc::Spread& before, const doc::Spread& after,
                   doc::SpreadRef ref, Collector& out, std::unordered_set<doc::StoryId>& touched) {
  if (before.pages != after.pages) {
    out.unbounded = true;
    return;
  }
  std::unordered_map<doc::ItemId, const base::Shared<doc::Item>*> old_items, new_items;
  old_items.reserve(before.items.size());
  new_items.reserve(after.items.size());
  for (const auto& it : before.items) old_items.try_emplace(it->id, &it);
  for (const auto& it : after.items) new_items.try_emplace(it->id, &it);
  auto touch = [&](const doc::Item& it) {
    for (doc::StoryId s : text_stories(it)) touched.insert(s);
  };
  for (const auto& it : after.items) {
    const auto found = old_items.find(it->id);
    if (found == old_items.end()) {
      out.item(d1, ref, *it);
      touch(*it);
    } else if (!found->second->same_object(it)) {
      out.item(d0, ref, **found->second);
      out.item(d1, ref, *it);
      touch(**found->second);
      touch(*it);
    }
  }
  for (const auto& it : before.items) {
    if (new_items.contains(it->id)) continue;
    out.item(d0, ref, *it);
    touch(*it);
  }
  // The stacking order of the items both revisions hold.
  auto kept_order = [](const doc::Spread& s, const auto& other) {
    std::vector<doc::ItemId> ids;
    for (const auto& it : s.items)
      if (other.contains(it->id)) ids.push_back(it->id);
    return ids;
  };
  if (kept_order(before, new_items) != kept_order(after, old_items)) {
    for (const auto& it : after.items) out.item(d1, ref, *it);
  }
}

// A text-variable mark (U+E100 to U+E1FF: EE 84 80 to EE 87 BF) anywhere in the story's text.
bool has_variable_mark(const doc::Story& story) {
  for (const auto& piece : story.pieces()) {
    const std::string& t = piece->text;
    const char* p = t.data();
    const char* end = p + t.size();
    while (end - p >= 3) {
      const void* hit = std::memchr(p, 0xEE, static_cast<std::size_t>(end - p - 2));
      if (!hit) break;
      p = static_cast<const char*>(hit);
      const auto second = static_cast<unsigned char>(p[1]);
      if (second >= 0x84 && second <= 0x87) return true;
      ++p;
    }
  }
  return false;
}

bool reaches_everywhere(const doc::Story& story) {
  return story.record_count(doc::MarkKind::xref) > 0 || has_variable_mark(story);
}

// Which stories of the last story map asked about hold cross-references or variable marks. The
// map is held, so its stories never change while the flags describe them; the next map reuses the
// flag of every story it shares with it and scans only the others.
struct ReachMemo {
  std::mutex lock;
  std::optional<base::Shared<doc::StoryMap>> map;
  std::vector<char> flags;  // one per entry of `map`, in its order
  std::size_t reaching = 0;
};

// What a memo knows of each story of `stories`, in its order: the value `old_values` holds for a
// story that `old`, the map it was made for, holds as the very same value, else `make(story)`.
template <class Value, class Make>
std::vector<Value> taken_over(const std::optional<base::Shared<doc::StoryMap>>& old, const std::vector<Value>& old_values,
                              const base::Shared<doc::StoryMap>& stories, const Make& make) {
  std::vector<Value> out;
  out.reserve(stories->size());
  auto at = old ? (*old)->begin() : stories->end();
  const auto end = old ? (*old)->end() : stories->end();
  std::size_t index = 0;
  for (const auto& [id, story] : *stories) {
    while (at != end && at->first.value < id.value) {
      ++at;
      ++index;
    }
    const bool known = at != end && at->first == id && at->second.same_object(story);
    out.push_back(known ? old_values[index] : make(*story));
  }
  return out;
}

bool any_story_reaches(const base::Shared<doc::StoryMap>& stories) {
  static ReachMemo memo;
  std::lock_guard guard(memo.lock);
  if (memo.map && memo.map->same_object(stories)) return memo.reaching > 0;
  std::vector<char> flags = taken_over(memo.map, memo.flags, stories, [](const doc::Story& s) {
    return static_cast<char>(reaches_everywhere(s));
  });
  const auto reaching = static_cast<std::size_t>(std::ranges::count_if(flags, [](char f) { return f != 0; }));
  memo.map = stories;
  memo.flags = std::move(flags);
  memo.reaching = reaching;
  return reaching > 0;
}

// [SECTION] Conditions

// What a condition's name means to a repaint: whether text carrying it counts it hidden, and the
// colour its indicator is drawn in (the first condition of the name), none without a condition.
struct NameState {
  bool hidden = false;
  std::optional<std::array<std::uint8_t, 3>> color;
  friend bool operator==(const NameState&, const NameState&) = default;
};

std::map<std::string, NameState, std::less<>> name_states(const doc::Document& d) {
  std::map<std::string, NameState, std::less<>> out;
  for (const doc::Condition& c : d.conditions) {
    NameState& s = out[c.name];
    s.hidden = s.hidden || !c.visible;
    if (!s.color) s.color = c.color;
  }
  return out;
}

// The names whose hidden state changed, and those whose indicator changed.
struct ConditionChange {
  std::vector<std::string> shown;
  std::vector<std::string> colored;
};

ConditionChange condition_change(const doc::Document& before, const doc::Document& after) {
  const auto a = name_states(before);
  const auto b = name_states(after);
  ConditionChange out;
  const auto compare = [&](const std::string& name) {
    const auto x = a.find(name);
    const auto y = b.find(name);
    const NameState sx = x == a.end() ? NameState{} : x->second;
    const NameState sy = y == b.end() ? NameState{} : y->second;
    if (sx.hidden != sy.hidden) out.shown.push_back(name);
    if (sx.color != sy.color) out.colored.push_back(name);
  };
  for (const auto& [name, state] : a) compare(name);
  for (const auto& [name, state] : b)
    if (!a.contains(name)) compare(name);
  return out;
}

// The stories of the last story map asked about that carry each condition name. As with
// `ReachMemo`, the next map takes over the names of every story it shares with it.
struct CarrierMemo {
  std::mutex lock;
  std::optional<base::Shared<doc::StoryMap>> map;
  std::vector<std::vector<std::string>> names;  // one per entry of `map`, in its order
  std::map<std::string, std::vector<doc::StoryId>, std::less<>> carriers;
};

// The stories of the map that carry any of the names, ascending.
std::vector<doc::StoryId> carriers_of(const base::Shared<doc::StoryMap>& stories, std::span<const std::string> names) {
  static CarrierMemo memo;
  std::lock_guard guard(memo.lock);
  if (!memo.map || !memo.map->same_object(stories)) {
    std::vector<std::vector<std::string>> next =
        taken_over(memo.map, memo.names, stories, [](const doc::Story& s) { return doc::carried_conditions(s); });
    std::map<std::string, std::vector<doc::StoryId>, std::less<>> carriers;
    std::size_t index = 0;
    for (const auto& [id, story] : *stories)
      for (const std::string& n : next[index++]) carriers[n].push_back(id);
    memo.map = stories;
    memo.names = std::move(next);
    memo.carriers = std::move(carriers);
  }
  std::vector<doc::StoryId> out;
  for (const std::string& n : names)
    if (const auto it = memo.carriers.find(n); it != memo.carriers.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  std::ranges::sort(out, {}, &doc::StoryId::value);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Page references, variables and the table of contents may change anywhere once text changed.
bool text_reaches_everywhere(const doc::Document& d) {
  if (d.toc && d.stories->contains(d.toc->story)) return true;
  return any_story_reaches(d.stories);
}

void story_damage(const doc::Document& before, const doc::Document& after, compose::cache::Cache* cache,
                  doc::StoryId id, const base::Shared<doc::Story>* s0, const base::Shared<doc::Story>* s1,
                  Collector& out) {
  const auto notes = [](const base::Shared<doc::Story>* s) { return s ? (*s)->notes.size() : std::size_t{0}; };
  if (notes(s0) != notes(s1)) {
    out.unbounded = true;  // note numbers may change everywhere
    return;
  }
  for (const doc::Document* d : {&before, &after}) {
    for (doc::StoryId pushed : compose::wrap::wrapped_by(*d, id)) out.story_frames(*d, d->story(pushed));
  }
  if (s0 && s1 && cache) {
    if (const auto old_one = cache->composed_for(before, id)) {
      const auto new_one = cache->get(after, id, compose::cache::ShownOn::none());
      for (doc::ItemId frame : compose::cache::Cache::changed_frames(*old_one, *new_one)) {
        out.frame(before, frame, false);
        out.frame(after, frame, false);
      }
      return;
    }
  }
  if (s0) out.story_frames(before, &**s0);
  if (s1) out.story_frames(after, &**s1);
}

// Transparency anywhere on a spread blends all of it in the document's blending space: a spread
// whose pipeline changes (its first transparency given, its last taken away) changes everywhere.
// Compared as the canvas shows it, in both screen modes.
bool same_pipelines(const doc::Document& before, const doc::Document& after, const Areas& areas) {
  RenderOptions o;
  o.blend_space_view = true;
  std::unordered_set<std::uint64_t> seen;
  for (const auto& [ref, rect] : areas) {
    if (!seen.insert(ref.index).second) continue;
    for (const bool preview : {false, true}) {
      o.preview = preview;
      if (pipeline(before, ref, o) != pipeline(after, ref, o)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<Area>> damage_with(const doc::Document& before, const doc::Document& after,
                                             compose::cache::Cache* cache) {
  if (&before == &after) return Areas{};
  // Every part composition or drawing reads, compared as a whole; the parent spreads and assets
  // are among them, by identity.
  if (before.spreads->size() != after.spreads->size() || !same_drawn_fields(before, after)) return std::nullopt;

  Collector out;
  std::unordered_set<doc::StoryId> touched;
  if (!before.spreads.same_object(after.spreads)) {
    for (std::size_t i = 0; i < after.spreads->size() && !out.unbounded; ++i) {
      const auto& s0 = (*before.spreads)[i];
      const auto& s1 = (*after.spreads)[i];
      if (!s0.same_object(s1)) spread_damage(before, after, *s0, *s1, doc::SpreadRef::doc_spread(i), out, touched);
    }
  }
  if (out.unbounded) return std::nullopt;

  // Stories whose hidden text may differ, and stories whose condition indicators change colour.
  std::vector<doc::StoryId> shown, colored;
  if (before.conditions != after.conditions) {
    const ConditionChange change = condition_change(before, after);
    // A style that sets a changed condition reaches text anywhere (the styles are the same here).
    const std::vector<std::string> in_styles = doc::style_conditions(*after.styles);
    for (const auto* names : {&change.shown, &change.colored})
      for (const std::string& n : *names)
        if (std::ranges::binary_search(in_styles, n)) return std::nullopt;
    // Stories changed in this revision are compared anyway; the others carry the same names in both.
    shown = carriers_of(after.stories, change.shown);
    colored = carriers_of(after.stories, change.colored);
  }
  const auto listed = [](const std::vector<doc::StoryId>& ids, doc::StoryId id) {
    return std::ranges::binary_search(ids, id.value, {}, &doc::StoryId::value);
  };

  bool story_changed = false;
  const auto visit = [&](doc::StoryId id, const base::Shared<doc::Story>* s0, const base::Shared<doc::Story>* s1) {
    const bool changed = !(s0 && s1 && s0->same_object(*s1));
    const bool hides = listed(shown, id);
    const bool recolored = listed(colored, id);
    if (!changed && !hides && !recolored && !touched.contains(id)) return;
    story_changed = story_changed || changed || hides;
    story_damage(before, after, cache, id, s0, s1, out);
    if (recolored) {
      out.story_frames(before, s0 ? &**s0 : nullptr);
      out.story_frames(after, s1 ? &**s1 : nullptr);
    }
  };
  if (before.stories.same_object(after.stories)) {
    // Only the stories something names: the others are the very same values.
    std::vector<doc::StoryId> ids(touched.begin(), touched.end());
    ids.insert(ids.end(), shown.begin(), shown.end());
    ids.insert(ids.end(), colored.begin(), colored.end());
    std::ranges::sort(ids, {}, &doc::StoryId::value);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (doc::StoryId id : ids) {
      if (out.unbounded) break;
      const auto it = before.stories->find(id);
      const base::Shared<doc::Story>* s = it == before.stories->end() ? nullptr : &it->second;
      if (s) visit(id, s, s);
    }
  } else {
    const auto& m0 = *before.stories;
    const auto& m1 = *after.stories;
    auto i0 = m0.begin();
    auto i1 = m1.begin();
    while ((i0 != m0.end() || i1 != m1.end()) && !out.unbounded) {
      const base::Shared<doc::Story>* s0 = nullptr;
      const base::Shared<doc::Story>* s1 = nullptr;
      doc::StoryId id;
      if (i1 == m1.end() || (i0 != m0.end() && i0->first.value < i1->first.value)) {
        id = i0->first;
        s0 = &(i0++)->second;
      } else if (i0 == m0.end() || i1->first.value < i0->first.value) {
        id = i1->first;
        s1 = &(i1++)->second;
      } else {
        id = i0->first;
        s0 = &(i0++)->second;
        s1 = &(i1++)->second;
      }
      visit(id, s0, s1);
    }
  }
  if (out.unbounded) return std::nullopt;
  if (story_changed && text_reaches_everywhere(after)) return std::nullopt;
  // Items of a parent spread show on many pages.
  if (std::any_of(out.areas.begin(), out.areas.end(), [](const Area& a) { return a.first.is_parent(); })) {
    return std::nullopt;
  }
  if (!same_pipelines(before, after, out.areas)) return std::nullopt;
  return std::move(out.areas);
}

std::span<const Field> document_fields() { return kFields; }

bool same_drawn_fields(const doc::Document& before, const doc::Document& after) {
  return std::all_of(std::begin(kFields), std::end(kFields),
                     [&](const Field& f) { return !f.same || f.same(before, after); });
}

}  // namespace vt::render::damage
