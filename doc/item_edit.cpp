// Items put into and taken out of spreads, text frames made with their stories, and story text
// replaced. Every edit works on a document copy that is installed only when the whole command
// succeeds, so a failure part-way leaves nothing behind that anyone sees.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "base/json.h"
#include "doc/anchored_items_internal.h"
#include "doc/document.h"
#include "doc/item_batch.h"
#include "doc/item_index_internal.h"
#include "doc/page_items_internal.h"
#include "fmt/format.h"
#include "geom/shapes.h"

namespace vt::doc {

namespace {

DocError in_use(ItemId id) { return DocError::plain(fmt::format("item {} already exists", id_text(id))); }

// Whether an item anchored in a story holds the id.
bool anchored_holds(const Document& d, ItemId id) {
  return anchored_detail::visit_anchored(d, [&](const AnchoredItem& a) { return a.item->id == id; });
}

// Inserting an item whose id (or a member's) is already in use would leave two items answering to
// one id, and lookups would see only one of them: refused, like a repeat inside the run itself.
// Items anchored in stories hold ids too, and the check refuses a document repeating one of them.
// That check also refuses a counter behind any id, anchored ones included, so ids above the counter
// (freshly allocated ones) are held by no anchored item, and the walk over every story is spared.
// A run is refused as inserting its items one by one would be: at the first item that repeats an
// id, naming the first such id of that item, one the document or an earlier item holds before one
// an anchored item holds. An item without members costs one lookup, and a run one pass each over
// its ids and, at most once, the anchored items.
// With `walked`, the walk leaves the run's ids there, by which the index takes the run in once it
// is placed.
std::optional<DocError> ids_in_use(const Document& d, std::span<const base::Shared<Item>> run,
                                   ItemIndexWriter::RunIds* walked = nullptr) {
  if (run.size() == 1 && run.front()->children().empty()) {
    const ItemId id = run.front()->id;
    if (walked != nullptr) {
      walked->ids.push_back(id);
      walked->depths.push_back(1);
    }
    if (d.item(id) != nullptr || (id.value <= d.next_id && anchored_holds(d, id))) return in_use(id);
    return std::nullopt;
  }
  ItemIndexWriter::RunIds own;
  ItemIndexWriter::RunIds& walk = walked != nullptr ? *walked : own;
  std::vector<ItemId>& ids = walk.ids;  // in walk order, for one lookup of them all
  std::vector<bool> below_counter(run.size(), false);
  const auto add = [&](const auto& self, const Item& it, std::size_t k, std::uint32_t depth) -> void {
    below_counter[k] = below_counter[k] || it.id.value <= d.next_id;
    ids.push_back(it.id);
    walk.depths.push_back(depth);
    for (const auto& m : it.children()) self(self, *m, k, depth + 1);
  };
  ids.reserve(run.size());
  walk.depths.reserve(run.size());
  for (std::size_t k = 0; k < run.size(); ++k) add(add, *run[k], k, 1);
  // The first position whose id the document holds.
  std::optional<std::size_t> first = ItemIndexWriter::first_found(d, ids);
  // Fresh ids come in rising order: then nothing repeats and the walk order is sorted already.
  const bool rising =
      std::adjacent_find(ids.begin(), ids.end(), [](ItemId a, ItemId b) { return a.value >= b.value; }) == ids.end();
  // Every id of the run with its walk position and the run's item holding it, sorted by id: made
  // only for a run whose ids repeat or fall, or that anchored items may share, so that the common
  // run of fresh ids costs nothing more per item.
  struct Held {
    std::uint64_t id;
    std::size_t item;
    std::size_t pos;
  };
  std::vector<Held> held;
  const auto hold = [&] {
    held.reserve(ids.size());
    std::size_t item = 0;
    for (std::size_t pos = 0; pos < ids.size(); ++pos) {
      if (pos > 0 && walk.depths[pos] == 1) ++item;
      held.push_back({ids[pos].value, item, pos});
    }
    if (!rising)
      std::sort(held.begin(), held.end(),
                [](const Held& a, const Held& b) { return a.id != b.id ? a.id < b.id : a.pos < b.pos; });
  };
  if (!rising) {
    hold();
    for (std::size_t i = 1; i < held.size(); ++i)
      if (held[i].id == held[i - 1].id && (!first || held[i].pos < *first)) first = held[i].pos;
  }
  // The walk position back to its item (top-level positions before it) and id.
  std::optional<std::pair<std::size_t, std::uint64_t>> repeated;
  if (first) {
    const auto at = walk.depths.begin() + static_cast<std::ptrdiff_t>(*first);
    repeated = std::pair{static_cast<std::size_t>(std::count(walk.depths.begin() + 1, at + 1, 1u)), ids[*first].value};
  }
  // Anchored items only matter to the items before the first refused one, of those that hold an
  // id at or below the counter.
  const std::size_t limit = repeated ? repeated->first : run.size();
  if (std::find(below_counter.begin(), below_counter.begin() + static_cast<std::ptrdiff_t>(limit), true) !=
      below_counter.begin() + static_cast<std::ptrdiff_t>(limit)) {
    if (held.empty()) hold();
    std::optional<std::pair<std::size_t, std::uint64_t>> hit;
    anchored_detail::visit_anchored(d, [&](const AnchoredItem& a) {
      const Held key{a.item->id.value, 0, 0};
      const auto [lo, hi] = std::equal_range(held.begin(), held.end(), key,
                                             [](const Held& x, const Held& y) { return x.id < y.id; });
      for (auto h = lo; h != hi; ++h)
        if (h->item < (hit ? hit->first : limit) && below_counter[h->item]) hit = std::pair{h->item, h->id};
      return hit && hit->first == 0;
    });
    if (hit) repeated = hit;
  }
  if (!repeated) return std::nullopt;
  return in_use(ItemId{repeated->second});
}

// `insert_item` once the spread and the ids have passed.
ItemId place(Document& d, SpreadRef ref, base::Shared<Item> item, std::optional<std::size_t> position) {
  ItemList& items = ItemIndexWriter::unshare(d, ref).items;
  const std::size_t at = position && *position <= items.size() ? *position : items.size();
  const auto placed = items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  ItemIndexWriter::inserted(d, ref, {at}, **placed);
  return (*placed)->id;
}

std::optional<DocError> no_spread(const Document& d, SpreadRef ref) {
  if (d.spread(ref) != nullptr) return std::nullopt;
  return DocError::plain(fmt::format("no spread {}", debug_text(ref)));
}

}  // namespace

std::expected<ItemId, DocError> Document::insert_item(SpreadRef ref, Item item, std::optional<std::size_t> position) {
  if (auto refused = no_spread(*this, ref)) return std::unexpected(*refused);
  // The item is moved once, into its shared place.
  auto shared = base::Shared<Item>::make(std::move(item));
  if (auto refused = ids_in_use(*this, std::span(&shared, 1))) return std::unexpected(*refused);
  return place(*this, ref, std::move(shared), position);
}

std::expected<void, DocError> insert_items(Document& d, SpreadRef ref, std::vector<base::Shared<Item>> items,
                                           std::optional<std::size_t> position) {
  if (auto refused = no_spread(d, ref)) return std::unexpected(*refused);
  ItemIndexWriter::RunIds walked;
  if (auto refused = ids_in_use(d, items, &walked)) return std::unexpected(*refused);
  if (items.empty()) return {};
  ItemList& list = ItemIndexWriter::unshare(d, ref).items;
  const std::size_t at = position && *position <= list.size() ? *position : list.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(items.begin()),
              std::make_move_iterator(items.end()));
  ItemIndexWriter::inserted_run(d, ref, at, items.size(), walked);
  return {};
}

std::expected<base::Shared<Item>, DocError> Document::remove_item(ItemId id) {
  // 1. Find the place.
  const auto loc = find(id);
  if (!loc) return std::unexpected(DocError::no_such_item(id));
  // 2. Take the spread and each group on the path for change and take the entry out.
  ItemList* list = &ItemIndexWriter::unshare(*this, loc->spread).items;
  for (std::size_t k = 0; k + 1 < loc->path.size(); ++k) list = (*list)[loc->path[k]].make_mut().children_mut();
  const auto entry = list->begin() + static_cast<std::ptrdiff_t>(loc->path.back());
  base::Shared<Item> removed = std::move(*entry);
  list->erase(entry);
  ItemIndexWriter::removed(*this, loc->spread, loc->path);
  // 3, 4. Its text frames out of their threads; a story left without frames goes with them.
  if (auto detached = page_items::detach_frames(*this, *removed); !detached) return std::unexpected(detached.error());
  return removed;
}

namespace {

// The list at `parent` (the spread's own when empty), the groups on the way taken for change; null,
// nothing taken, when the path leads to no group.
ItemList* list_for_change(Document& d, SpreadRef ref, std::span<const std::size_t> parent) {
  if (d.spread(ref) == nullptr) return nullptr;
  if (!parent.empty()) {
    const Item* group = item_on_path(d, ref, parent);
    if (group == nullptr || group->content.group() == nullptr) return nullptr;
  }
  ItemList* list = &ItemIndexWriter::unshare(d, ref).items;
  for (const std::size_t i : parent) list = (*list)[i].make_mut().children_mut();
  return list;
}

}  // namespace

std::vector<base::Shared<Item>> Document::lift_items(SpreadRef ref, std::span<const std::size_t> parent,
                                                     std::span<const std::size_t> places) {
  std::vector<base::Shared<Item>> out;
  const Spread* s = spread(ref);
  if (s == nullptr || places.empty() || !std::is_sorted(places.begin(), places.end()) ||
      std::adjacent_find(places.begin(), places.end()) != places.end())
    return out;
  const ItemList* seen = &s->items;
  if (!parent.empty()) {
    const Item* group = item_on_path(*this, ref, parent);
    if (group == nullptr) return out;
    seen = &group->children();
  }
  if (places.back() >= seen->size()) return out;
  ItemList* list = list_for_change(*this, ref, parent);
  if (list == nullptr) return out;
  out.resize(places.size());
  std::vector<std::size_t> at(parent.begin(), parent.end());
  at.push_back(0);
  // From the last so that each place is still where it was asked for.
  for (std::size_t k = places.size(); k-- > 0;) {
    const auto entry = list->begin() + static_cast<std::ptrdiff_t>(places[k]);
    out[k] = std::move(*entry);
    list->erase(entry);
    at.back() = places[k];
    ItemIndexWriter::removed(*this, ref, at);
  }
  return out;
}

std::expected<void, DocError> Document::drop_item(SpreadRef ref, std::span<const std::size_t> path,
                                                  base::Shared<Item> item) {
  if (auto refused = no_spread(*this, ref)) return std::unexpected(*refused);
  const auto nowhere = [&] { return DocError::plain(fmt::format("no such place in spread {}", debug_text(ref))); };
  if (path.empty()) return std::unexpected(nowhere());
  const auto parent = path.first(path.size() - 1);
  const ItemList* seen = &spread(ref)->items;
  if (!parent.empty()) {
    const Item* group = item_on_path(*this, ref, parent);
    if (group == nullptr || group->content.group() == nullptr) return std::unexpected(nowhere());
    seen = &group->children();
  }
  if (path.back() > seen->size()) return std::unexpected(nowhere());
  // Its members come from `lift_items`, so only its own id can be new; a lift's whole check of
  // every id against the stories' anchored items is spared.
  if (this->item(item->id) != nullptr) return std::unexpected(in_use(item->id));
  ItemList* list = list_for_change(*this, ref, parent);
  const auto placed = list->insert(list->begin() + static_cast<std::ptrdiff_t>(path.back()), std::move(item));
  ItemIndexWriter::inserted(*this, ref, {path.begin(), path.end()}, **placed);
  return {};
}

std::expected<std::pair<ItemId, StoryId>, DocError> Document::add_text_frame(SpreadRef ref, geom::Point a, geom::Point b,
                                                                             LayerId layer, std::string_view text,
                                                                             const ParaFormat& format) {
  // Refusals come before anything changes, so no story is left behind without its frame.
  if (auto refused = no_spread(*this, ref)) return std::unexpected(*refused);
  // 1. The frame takes the next id and the story the one after.
  const ItemId frame_id{next_id + 1};
  const StoryId story_id{next_id + 2};
  if (stories->contains(story_id))
    return std::unexpected(DocError::plain(fmt::format("story {} already exists", id_text(story_id))));
  auto shared = base::Shared<Item>::make(
      Item::make(frame_id, layer, Shape::rectangle, geom::shapes::rectangle(geom::Rect::from_points(a, b))));
  if (auto refused = ids_in_use(*this, std::span(&shared, 1))) return std::unexpected(*refused);
  Item& item = shared.make_mut();
  next_id += 2;
  // 2. The story, flowing through the frame.
  Story story = Story::with_text(story_id, text, format);
  story.direction = new_story_direction();
  story.frames.push_back(frame_id);
  stories.make_mut().emplace(story_id, std::move(story));
  // 3 and 4. The default text-frame style, applied while the content is unassigned so that its
  // fill, stroke and effects take and its text-frame options do not.
  item.object_style = styles->default_text_frame;
  if (const ObjectStyle* style = styles->object_style(*item.object_style)) style->apply_to(item);
  // 5. Then the text frame itself.
  TextFrame content;
  content.story = story_id;
  item.content.kind = std::move(content);
  // 6. On top; its id passed above.
  place(*this, ref, std::move(shared), std::nullopt);
  return std::pair{frame_id, story_id};
}

std::expected<void, DocError> Document::set_story_text(StoryId id, std::string_view text) {
  // 1. The story, unshared.
  Story* s = story_mut(id);
  if (s == nullptr) return std::unexpected(DocError::no_such_story(id));
  // 2. The first paragraph's and the first run's formats stay; a table the first paragraph held
  // goes with the others.
  ParaFormat para = s->para_count() > 0 ? s->para_format(0) : ParaFormat{};
  para.table.reset();
  const std::vector<CharRun> runs = s->runs();
  const CharFormat chars = runs.empty() ? no_format() : runs.front().format;
  // 3 and 4. New text in those formats, without the tables, notes, anchors, references, anchored
  // objects and editorial notes of the old one.
  const Story plain = Story::with_text(id, text, para);
  auto fresh = Story::from_parts(id, plain.text(), plain.para_formats(), {CharRun{plain.len(), chars}});
  if (!fresh) return std::unexpected(DocError::plain(fresh.error()));
  fresh->frames = std::move(s->frames);
  fresh->direction = s->direction;
  fresh->vertical = s->vertical;
  fresh->optical_margin = s->optical_margin;
  fresh->link = std::move(s->link);
  fresh->file_link = std::move(s->file_link);
  // 5.
  fresh->rev = s->rev + 1;
  anchored_detail::FrameList dropped;
  anchored_detail::anchored_frames(*s, dropped);
  *s = std::move(*fresh);
  if (auto failed = anchored_detail::leave_threads(*this, std::move(dropped), 0)) return std::unexpected(*failed);
  return {};
}

std::optional<base::json::Value> Document::story_summary(StoryId id) const {
  const Story* s = story(id);
  if (s == nullptr) return std::nullopt;
  base::json::Value frames = base::json::Value::array();
  for (const ItemId f : s->frames) frames.push_back(f.value);
  base::json::Value v = base::json::Value::object();
  v["direction"] = base::json::to_value(s->direction);
  v["frames"] = std::move(frames);
  v["id"] = id.value;
  v["length"] = s->len();
  v["paragraphs"] = s->para_count();
  v["text"] = s->text();
  v["vertical"] = s->vertical;
  return v;
}

TextDirection Document::new_story_direction() const {
  return settings.right_to_left_binding ? TextDirection::right_to_left : TextDirection::left_to_right;
}

}  // namespace vt::doc
