#include "doc/item_lookup.h"

#include <algorithm>
#include <utility>

#include "base/json.h"
#include "doc/adjacent_tag_internal.h"
#include "doc/anchored_items_internal.h"
#include "doc/document.h"
#include "base/fault.h"
#include "doc/item_index_internal.h"

namespace vt::doc {

namespace json = base::json;

// [SECTION] Spread references

namespace {
constexpr std::string_view k_spread_kinds[] = {"doc", "parent"};
}

std::string debug_text(const SpreadRef& ref) {
  return fmt::format("{}({})", ref.is_parent() ? "Parent" : "Doc", ref.index);
}

void write_json(json::Out& o, const SpreadRef& ref) {
  detail::begin_adjacent(o, k_spread_kinds[ref.is_parent() ? 1 : 0]);
  o.key("index");
  o.unsigned_integer(ref.index);
  o.end_object();
}

json::Status read_json(const json::Value& v, SpreadRef& out) {
  static constexpr detail::AdjacentForm form{"SpreadRef", "index", k_spread_kinds, 0b11};
  auto parts = detail::read_adjacent(v, form);
  if (!parts) return std::unexpected(parts.error());
  SpreadRef r{parts->member == 1 ? SpreadRef::Kind::parent : SpreadRef::Kind::doc, 0};
  if (auto s = json::Codec<std::uint64_t>::read(*parts->content, r.index); !s) return s;
  out = r;
  return {};
}

// [SECTION] Searching item lists

bool find_in(const ItemList& items, ItemId id, std::vector<std::size_t>& path) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    path.push_back(i);
    if (items[i]->id == id || find_in(items[i]->children(), id, path)) return true;
    path.pop_back();
  }
  return false;
}

namespace {

bool has_hit_below(const Item& item, const ItemIdSet& ids, std::size_t level) {
  for (const auto& m : item.children()) {
    if (ids.contains(m->id)) return true;
    if (level < k_max_item_walk_depth && has_hit_below(*m, ids, level + 1)) return true;
  }
  return false;
}

}  // namespace

bool has_hit(const Item& item, const ItemIdSet& ids) { return ids.contains(item.id) || has_hit_below(item, ids, 1); }

// [SECTION] Lookup

const Item* Document::item(ItemId id) const { return ItemIndexWriter::find_item(*this, id); }

const Spread* Document::spread(SpreadRef ref) const {
  const SpreadList& list = ref.is_parent() ? *parents : *spreads;
  return ref.index < list.size() ? &list[ref.index].get() : nullptr;
}

Spread* Document::spread_mut(SpreadRef ref) {
  if (spread(ref) == nullptr) return nullptr;
  Spread& s = ItemIndexWriter::unshare(*this, ref);
  ItemIndexWriter::touched(*this, ref);
  return &s;
}

Page& Document::page_mut(std::size_t spread, std::size_t page) {
  VT_CHECK(spread < spreads->size() && page < (*spreads)[spread]->pages.size(), "page past its spread");
  return ItemIndexWriter::unshare(*this, SpreadRef::doc_spread(spread)).pages[page];
}

std::vector<SpreadRef> Document::spread_refs() const {
  std::vector<SpreadRef> r;
  r.reserve(spreads->size() + parents->size());
  for (std::size_t i = 0; i < spreads->size(); ++i) r.push_back(SpreadRef::doc_spread(i));
  for (std::size_t i = 0; i < parents->size(); ++i) r.push_back(SpreadRef::parent_spread(i));
  return r;
}

const Item* item_on_path(const Document& d, SpreadRef ref, std::span<const std::size_t> path) {
  const Spread* s = d.spread(ref);
  if (s == nullptr) return nullptr;
  const ItemList* list = &s->items;
  const Item* at = nullptr;
  for (std::size_t k = 0; k < path.size(); ++k) {
    // Only an item the path goes through is asked for its members: the last is not read here.
    if (k > 0) list = &at->children();
    if (path[k] >= list->size()) return nullptr;
    at = &(*list)[path[k]].get();
  }
  return at;
}

const Item* Document::item_at(const ItemLoc& loc) const { return item_on_path(*this, loc.spread, loc.path); }

ItemEdit Document::item_mut(ItemId id) {
  const auto loc = find(id);
  if (!loc) return {};
  ItemList* list = &ItemIndexWriter::unshare(*this, loc->spread).items;
  Item* at = nullptr;
  for (const std::size_t i : loc->path) {
    at = &(*list)[i].make_mut();  // `find` checked the place
    list = at->children_mut();
  }
  // The caller may change the item's id and members, nothing around it.
  return {*this, at, ItemIndexWriter::handed_out(*this, *loc, *at)};
}

ItemEdit::ItemEdit(ItemEdit&& other) noexcept
    : doc_(std::exchange(other.doc_, nullptr)),
      item_(std::exchange(other.item_, nullptr)),
      serial_(std::exchange(other.serial_, 0)) {}

ItemEdit& ItemEdit::operator=(ItemEdit&& other) noexcept {
  if (this != &other) {
    done();
    doc_ = std::exchange(other.doc_, nullptr);
    item_ = std::exchange(other.item_, nullptr);
    serial_ = std::exchange(other.serial_, 0);
  }
  return *this;
}

ItemEdit::~ItemEdit() { done(); }

void ItemEdit::done() {
  if (doc_ != nullptr) ItemIndexWriter::given_back(*doc_, serial_);
  doc_ = nullptr;
  item_ = nullptr;
}

namespace {

// `change` applied to the item at `loc`, which `find` gave or which holds the item it asks for.
void change_at(Document& d, const ItemLoc& loc, const std::function<void(Item&)>& change) {
  ItemList* list = &ItemIndexWriter::unshare(d, loc.spread).items;
  Item* at = nullptr;
  for (const std::size_t i : loc.path) {
    at = &(*list)[i].make_mut();  // the caller checked the place
    list = at->children_mut();
  }
  // An item that keeps its id and its very members moved nothing the index holds: the members
  // are compared by the list's branches, not read, and no ids are gathered (for a move of many
  // boxes that was most of each box's work). Otherwise the index takes the item in anew.
  const ItemId id = at->id;
  const ItemList members = at->children();
  change(*at);
  if (at->id != id || !(at->children() == members))
    ItemIndexWriter::changed_in_place(d, loc.spread, loc.path, {}, *at);
}

}  // namespace

bool Document::update_item(ItemId id, const std::function<void(Item&)>& change) {
  const auto loc = find(id);
  if (!loc) return false;
  change_at(*this, *loc, change);
  return true;
}

bool update_item_at(Document& d, const ItemLoc& loc, ItemId id, const std::function<void(Item&)>& change) {
  const Item* there = d.item_at(loc);
  if (there == nullptr || there->id != id) return d.update_item(id, change);
  change_at(d, loc, change);
  return true;
}

std::optional<ItemId> Document::top_level_of(ItemId id) const {
  const auto loc = find(id);
  if (!loc) return std::nullopt;
  return (*spread(loc->spread)->items[loc->top()]).id;
}

// [SECTION] Transforms

geom::Affine Document::parent_xf(const ItemLoc& loc) const {
  geom::Affine acc;
  const Spread* s = spread(loc.spread);
  if (s == nullptr) return acc;
  const ItemList* list = &s->items;
  for (std::size_t k = 0; k + 1 < loc.path.size(); ++k) {
    if (loc.path[k] >= list->size()) break;
    const Item& group = *(*list)[loc.path[k]];
    if (!group.content.group()) break;
    acc = acc * group.xf;
    list = &group.children();
  }
  return acc;
}

geom::Affine Document::text_local(const Item& item) const {
  const TextFrame* tf = item.text_frame();
  if (tf == nullptr || tf->options.path) return {};
  const Story* st = story(tf->story);
  if (st == nullptr || !st->vertical) return {};
  return vertical_text_xf(item.text_area());
}

geom::Affine Document::text_xf(const Item& item) const { return item.xf * text_local(item); }

// [SECTION] Listings

std::vector<ItemId> Document::all_items() const {
  std::vector<ItemId> ids;
  for (const auto& s : *spreads)
    for (const auto& top : s->items) top->walk([&](const Item& it) { ids.push_back(it.id); });
  return ids;
}

std::optional<ItemId> Document::non_finite_item() const {
  std::optional<ItemId> bad;
  for (const SpreadRef& ref : spread_refs())
    for (const auto& top : spread(ref)->items) {
      top->walk([&](const Item& it) {
        if (!bad && !it.geometry_is_finite()) bad = it.id;
      });
      if (bad) return bad;
    }
  return bad;
}

namespace {

void collect(const Item& item, std::size_t level, std::vector<const Item*>& out) {
  out.push_back(&item);
  if (level >= k_max_item_walk_depth) return;
  for (const auto& m : item.children()) collect(*m, level + 1, out);
}

}  // namespace

std::vector<const Item*> Document::placed_items() const {
  std::vector<const Item*> out;
  for (const SpreadRef& ref : spread_refs())
    for (const auto& top : spread(ref)->items) collect(*top, 0, out);
  for (const auto& [id, story] : *stories) {
    anchored_detail::story_holds(*story, 0, [&](const Item& object) {
      collect(object, 0, out);
      return false;
    });
  }
  return out;
}

// [SECTION] Targeted updates

namespace {

using Matches = std::function<bool(const Item&)>;

// 1. The item itself is changed when it qualifies; 2. its members are gone through while they lie
// fewer than 64 levels below the top-level item, each one that matches taken for change.
std::size_t update_tree(Item& item, std::size_t level, const Matches& qualifies, const Matches& matches,
                        const std::function<void(Item&)>& change) {
  std::size_t n = 0;
  if (qualifies(item)) {
    change(item);
    ++n;
  }
  if (level >= k_max_item_walk_depth) return n;
  ItemList* members = item.children_mut();
  if (members == nullptr) return n;
  for (std::size_t i = 0; i < members->size(); ++i)
    if (matches(*std::as_const(*members)[i]))
      n += update_tree((*members)[i].make_mut(), level + 1, qualifies, matches, change);
  return n;
}

bool passes_within(const Item& item, std::size_t level, const Matches& test) {
  if (test(item)) return true;
  if (level >= k_max_item_walk_depth) return false;
  for (const auto& m : item.children())
    if (passes_within(*m, level + 1, test)) return true;
  return false;
}

// A story's anchored objects that match, then the nested stories holding a match, one level
// deeper. Called only for stories holding a match, so nothing without one is copied.
std::size_t update_story(Story& story, std::size_t depth, const Matches& qualifies, const Matches& matches,
                         const std::function<void(Item&)>& change) {
  std::size_t n = 0;
  for (auto& object : story.objects)
    if (matches(object->item)) n += update_tree(object.make_mut().item, 0, qualifies, matches, change);
  anchored_detail::nested_for_change(
      story, [&](const Story& s) { return anchored_detail::story_holds(s, depth + 1, matches); },
      [&](Story& s) { n += update_story(s, depth + 1, qualifies, matches, change); });
  return n;
}

std::size_t update_everywhere(Document& d, const Matches& qualifies, const Matches& matches,
                              const std::function<void(Item&)>& change) {
  std::size_t n = 0;
  for (const SpreadRef& ref : d.spread_refs()) {
    const auto& items = d.spread(ref)->items;
    if (std::none_of(items.begin(), items.end(), [&](const auto& it) { return matches(*it); })) continue;
    ItemList& tops = d.spread_mut(ref)->items;
    for (std::size_t i = 0; i < tops.size(); ++i)
      if (matches(*std::as_const(tops)[i])) n += update_tree(tops[i].make_mut(), 0, qualifies, matches, change);
  }
  // 3. Anchored items change inside the stories, away from the spreads and their index. With an id
  // set, holding a match is `story_has_hit`.
  std::vector<StoryId> holding;
  for (const auto& [id, story] : *d.stories)
    if (anchored_detail::story_holds(*story, 0, matches)) holding.push_back(id);
  for (const StoryId id : holding) n += update_story(*d.story_mut(id), 0, qualifies, matches, change);
  return n;
}

}  // namespace

std::size_t Document::update_items(const ItemIdSet& ids, const std::function<void(Item&)>& change) {
  return update_everywhere(
      *this, [&](const Item& it) { return ids.contains(it.id); }, [&](const Item& it) { return has_hit(it, ids); },
      change);
}

std::size_t Document::update_items_where(const std::function<bool(const Item&)>& test,
                                         const std::function<void(Item&)>& change) {
  // The nesting level counts from each tested item, which keeps the test within the same 64 levels
  // as the walk for top-level items and stays conservative for deeper ones.
  return update_everywhere(*this, test, [&](const Item& it) { return passes_within(it, 0, test); }, change);
}

}  // namespace vt::doc
