#include "engine/cmd/object/arrange.h"

#include "base/json.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::size_t k_layer_depth = 64;

/// The list the path leads to, for reading.
const doc::ItemList* siblings(const doc::Document& d, doc::SpreadRef spread, std::span<const std::size_t> parent) {
  const doc::Spread* s = d.spread(spread);
  if (!s) return nullptr;
  const doc::ItemList* list = &s->items;
  for (const std::size_t i : parent) {
    // As `siblings_mut` follows them: any item holding members, a frame with pasted-in items too.
    if (i >= list->size() || !(*list)[i]->content.group()) return nullptr;
    list = &(*list)[i]->children();
  }
  return list;
}

/// Both are in one list: the same spread and the same parent path.
bool siblings_of(const doc::ItemLoc& a, const doc::ItemLoc& b) {
  return a.spread == b.spread && a.path.size() == b.path.size() &&
         std::equal(a.path.begin(), a.path.end() - 1, b.path.begin());
}

CmdResult arrange_to(Session& session, const char* to) {
  return session.execute("object.arrange", json::Value{{"to", to}});
}

/// Takes the item at `from` out of the spread's list and puts it back at `to`, so that the id index
/// follows the one move instead of indexing the whole spread again.
std::expected<void, doc::DocError> move_within(doc::Document& d, doc::SpreadRef spread, std::size_t from,
                                               std::size_t to) {
  std::vector<base::Shared<doc::Item>> moving = d.lift_items(spread, {}, std::span(&from, 1));
  if (moving.empty()) return {};
  const std::size_t place[] = {to};
  return d.drop_item(spread, place, std::move(moving.front()));
}

/// One step among the items of its own layer, for "forward" (towards the end) or "backward": the
/// item changes places with the next one of its layer, the items of other layers between them
/// staying where they are.
std::expected<void, doc::DocError> step_within_layer(doc::Document& d, doc::SpreadRef spread, std::size_t p,
                                                     bool forward, const std::unordered_set<doc::ItemId>& set) {
  const doc::Spread* s = d.spread(spread);
  if (!s) return {};
  const doc::ItemList& list = s->items;
  const doc::LayerId layer = list[p]->layer;
  std::optional<std::size_t> q;
  if (forward) {
    for (std::size_t k = p + 1; k < list.size() && !q; ++k)
      if (list[k]->layer == layer) q = k;
  } else {
    for (std::size_t k = p; k-- > 0 && !q;)
      if (list[k]->layer == layer) q = k;
  }
  if (!q || set.contains(list[*q]->id)) return {};
  // The item takes the other's place, which then stands next to it (one step on or back); the other
  // goes to where the item was, unless that is where it now stands.
  if (auto moved = move_within(d, spread, p, *q); !moved) return moved;
  const std::size_t other = forward ? *q - 1 : *q + 1;
  if (other == p) return {};
  return move_within(d, spread, other, p);
}

}  // namespace

// [SECTION] Shared operations

std::expected<GroupPlan, std::string> group_plan(const doc::Document& document, std::span<const doc::ItemId> ids) {
  // 1.
  std::unordered_set<doc::ItemId> seen;
  std::vector<doc::ItemLoc> locs;
  for (const doc::ItemId id : ids) {
    if (!seen.insert(id).second) continue;
    auto loc = document.find(id);
    if (!loc) return std::unexpected(fmt::format("no object with id {}", id.value));
    locs.push_back(std::move(*loc));
  }
  // 2.
  if (locs.size() < 2) return std::unexpected("select at least two objects");
  // 3.
  GroupPlan plan;
  for (std::size_t k = 0; k < locs.size(); ++k) {
    const doc::ItemLoc& loc = locs[k];
    if (loc.path.empty()) return std::unexpected("object not found");
    if (k == 0) {
      plan.spread = loc.spread;
      plan.parent.assign(loc.path.begin(), loc.path.end() - 1);
    } else if (!siblings_of(locs[0], loc)) {
      return std::unexpected(
          "objects to group must be on the same spread and at the same level (all top-level, or all in the same "
          "group)");
    }
    plan.indices.push_back(loc.path.back());
  }
  // 4.
  if (!plan.parent.empty()) {
    const doc::Item* parent = document.item_at(doc::ItemLoc{plan.spread, plan.parent});
    if (parent && !parent->extras->states.empty()) return std::unexpected("objects inside a multi-state object can't be grouped");
  }
  // 5.
  std::sort(plan.indices.begin(), plan.indices.end());
  return plan;
}

std::optional<std::string> can_group(const Session& session) {
  if (auto refused = has_selection(session)) return refused;
  const DocState* state = session.active();
  if (!state) return "no document open";
  if (!group_plan(*state->doc, state->selection.items)) return std::string(k_select_two_or_more);
  return std::nullopt;
}

doc::ItemList* siblings_mut(doc::Document& document, doc::SpreadRef spread, std::span<const std::size_t> parent) {
  doc::Spread* s = document.spread_mut(spread);
  if (!s) return nullptr;
  doc::ItemList* list = &s->items;
  for (const std::size_t i : parent) {
    if (i >= list->size()) return nullptr;
    list = (*list)[i].make_mut().children_mut();
    if (!list) return nullptr;
  }
  return list;
}

void set_layer_deep(doc::Item& item, doc::LayerId layer, std::size_t depth) {
  item.layer = layer;
  if (depth >= k_layer_depth) return;
  if (doc::ItemList* children = item.children_mut())
    for (auto& child : children->all_mut()) set_layer_deep(child.make_mut(), layer, depth + 1);
}

// [SECTION] Arrange

CmdResult arrange(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::string to = str_param(params, "to").value_or("front");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (to == "forward" || to == "backward") {
      const bool forward = to == "forward";
      // 1.
      const std::unordered_set<doc::ItemId> set(ids->begin(), ids->end());
      struct Entry {
        doc::SpreadRef spread;
        std::size_t position;
      };
      std::vector<Entry> entries;
      for (const doc::ItemId id : set)
        if (auto loc = d.find(id); loc && loc->path.size() == 1) entries.push_back({loc->spread, loc->top()});
      // 2. (the set's order is not the targets', but positions within a spread are distinct)
      std::stable_sort(entries.begin(), entries.end(),
                       [](const Entry& a, const Entry& b) { return a.position < b.position; });
      if (forward) std::reverse(entries.begin(), entries.end());
      // 3.
      for (const Entry& e : entries)
        if (auto stepped = step_within_layer(d, e.spread, e.position, forward, set); !stepped)
          return std::unexpected(bad("object.arrange", stepped.error().message()));
      return ok();
    }
    for (const doc::ItemId id : *ids) {
      auto loc = d.find(id);
      if (!loc || loc->path.size() != 1) continue;
      const doc::Spread* s = d.spread(loc->spread);
      if (!s) continue;
      const std::size_t p = loc->top();
      const std::size_t n = s->items.size();
      const std::size_t at = to == "back" ? 0 : to == "front" ? n - 1 : (p == 0 ? 0 : p - 1);
      if (at == p) continue;
      if (auto put = move_within(d, loc->spread, p, at); !put)
        return std::unexpected(bad("object.arrange", put.error().message()));
    }
    return ok();
  });
}

CmdResult bring_to_front(Session& session, const json::Value&) { return arrange_to(session, "front"); }
CmdResult bring_forward(Session& session, const json::Value&) { return arrange_to(session, "forward"); }
CmdResult send_backward(Session& session, const json::Value&) { return arrange_to(session, "backward"); }
CmdResult send_to_back(Session& session, const json::Value&) { return arrange_to(session, "back"); }

// [SECTION] Group and ungroup

CmdResult group(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.group";
  static constexpr std::string_view k_gone = "the objects to group are gone";
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 1.
    auto plan = group_plan(d, *ids);
    if (!plan) return std::unexpected(bad(k_id, plan.error()));
    // 2, 3. The members are taken out and the group put in rather than the spread's list
    // rewritten, so that the id index follows the change instead of indexing the spread again.
    std::vector<std::size_t> first = plan->parent;
    first.push_back(plan->indices.front());
    const doc::Item* front_member = d.item_at(doc::ItemLoc{plan->spread, first});
    if (!front_member) return std::unexpected(bad(k_id, k_gone));
    const doc::LayerId layer = front_member->layer;
    // 4.
    std::vector<base::Shared<doc::Item>> members = d.lift_items(plan->spread, plan->parent, plan->indices);
    if (members.empty()) return std::unexpected(bad(k_id, k_gone));
    // 5.
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::group, {});
    g.content.kind = doc::Content::Group{std::move(members)};
    const doc::ItemId gid = g.id;
    // 6.
    const doc::Spread* s = d.spread(plan->spread);
    const doc::Item* parent = plan->parent.empty() ? nullptr : d.item_at(doc::ItemLoc{plan->spread, plan->parent});
    if (!s || (!plan->parent.empty() && !parent)) return std::unexpected(bad(k_id, k_gone));
    const std::size_t left = parent ? parent->children().size() : s->items.size();
    const std::size_t front = plan->indices.back() + 1;
    const std::size_t count = plan->indices.size();
    std::vector<std::size_t> at = plan->parent;
    at.push_back(std::min(left, front > count ? front - count : 0));
    if (auto put = d.drop_item(plan->spread, at, base::Shared<doc::Item>(std::move(g))); !put)
      return std::unexpected(bad(k_id, put.error().message()));
    // 7.
    selection = doc::Selection::of_items({gid});
    return json::Value{{"id", gid.value}};
  });
}

CmdResult ungroup(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> chosen;
    for (const doc::ItemId id : *ids) {
      // 1.
      auto loc = d.find(id);
      if (!loc) continue;
      const doc::Item* item = d.item_at(*loc);
      // 3.
      if (!item || !item->is_group() || loc->path.size() != 1) {
        chosen.push_back(id);
        continue;
      }
      // 2. The group taken out and its members put in one by one rather than the spread's list
      // rewritten, so that the id index follows the change instead of indexing the spread again.
      const std::size_t p = loc->top();
      std::vector<base::Shared<doc::Item>> lifted = d.lift_items(loc->spread, {}, std::span(&p, 1));
      if (lifted.empty()) continue;
      const base::Shared<doc::Item> g = std::move(lifted.front());
      const auto& children = g->children();
      for (std::size_t i = 0; i < children.size(); ++i) {
        doc::Item child = children[i].get();
        child.xf = g->xf * child.xf;
        chosen.push_back(child.id);
        const std::size_t place[] = {p + i};
        if (auto put = d.drop_item(loc->spread, place, base::Shared<doc::Item>(std::move(child))); !put)
          return std::unexpected(bad("object.ungroup", put.error().message()));
      }
    }
    selection = doc::Selection::of_items(std::move(chosen));
    return ok();
  });
}

// [SECTION] Layers

CmdResult set_layer(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.setLayer";
  // 1.
  if (!params.is_object() || !params.contains("layer") || !is_index(params["layer"]))
    return std::unexpected(bad(k_id, "missing layer"));
  const doc::LayerId layer{params["layer"].get<std::uint64_t>()};
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    if (!d.layer_mut(layer)) return std::unexpected(bad(k_id, "no such layer"));
    // 3.
    std::vector<doc::ItemId> tops;
    std::unordered_set<doc::ItemId> seen;
    for (const doc::ItemId id : *ids)
      if (auto top = d.top_level_of(id); top && seen.insert(*top).second) tops.push_back(*top);
    // 4.
    for (const doc::ItemId top : tops) d.update_item(top, [&](doc::Item& item) { set_layer_deep(item, layer, 0); });
    // 5.
    return json::Value{{"changed", tops.size()}};
  });
}

// [SECTION] Reorder

CmdResult reorder(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.reorder";
  const auto fail = [](std::string_view reason) { return std::unexpected(bad(k_id, reason)); };
  const auto no_object = [&](doc::ItemId id) { return fail(fmt::format("no object {}", id.value)); };
  // 1.
  auto given = targets(session, params);
  if (!given) return std::unexpected(std::move(given.error()));
  std::vector<doc::ItemId> ids;
  std::unordered_set<doc::ItemId> moving_set;
  for (const doc::ItemId id : *given)
    if (moving_set.insert(id).second) ids.push_back(id);
  if (ids.empty()) return fail("no objects");
  // 2.
  std::optional<std::uint64_t> read[4];
  const char* const keys[] = {"above", "below", "index", "layer"};
  for (std::size_t k = 0; k < 4; ++k) {
    auto v = opt_u64(params, keys[k]);
    if (!v) return fail(fmt::format("{} must be a non-negative integer", keys[k]));
    read[k] = *v;
  }
  const auto& [above, below, index, layer] = read;
  // 3.
  if ((above ? 1 : 0) + (below ? 1 : 0) + (index ? 1 : 0) > 1)
    return fail("give only one of above, below and index");
  const std::optional<doc::ItemId> reference =
      above ? std::optional(doc::ItemId{*above}) : below ? std::optional(doc::ItemId{*below}) : std::nullopt;
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const doc::ItemId first = ids.front();
  const std::optional<doc::ItemLoc> first_loc = d.find(first);
  if (!first_loc || first_loc->path.empty()) return no_object(first);
  const std::vector<std::size_t> parent(first_loc->path.begin(), first_loc->path.end() - 1);
  // 5. Their places in the list, rising (distinct ids hold distinct places).
  std::vector<std::size_t> places;
  for (const doc::ItemId id : ids) {
    const std::optional<doc::ItemLoc> loc = d.find(id);
    if (!loc) return no_object(id);
    if (!siblings_of(*first_loc, *loc)) return fail("the objects must be on one spread and in one group");
    places.push_back(loc->path.back());
  }
  std::sort(places.begin(), places.end());
  // 6.
  const bool members = !parent.empty();
  std::optional<doc::LayerId> group_layer;
  if (members) {
    const doc::Item* g = d.item_at(doc::ItemLoc{first_loc->spread, parent});
    if (!g) return no_object(first);
    if (!g->extras->states.empty()) return fail("the states of a multi-state object are reordered in the Object States panel");
    group_layer = g->layer;
  }
  // 7.
  const doc::Item* first_item = d.item_at(*first_loc);
  if (!first_item) return no_object(first);
  // 8.
  doc::LayerId target = layer ? doc::LayerId{*layer} : first_item->layer;
  std::optional<doc::ItemLoc> ref_loc;
  if (reference) {
    if (moving_set.contains(*reference)) return fail("an object can't move next to itself");
    ref_loc = d.find(*reference);
    if (!ref_loc) return no_object(*reference);
    if (!siblings_of(*first_loc, *ref_loc)) return fail("the target must be on the same spread and in the same group");
    const doc::LayerId ref_layer = d.item_at(*ref_loc)->layer;
    if (layer && doc::LayerId{*layer} != ref_layer) return fail("layer differs from the target's layer");
    target = members ? first_item->layer : ref_layer;
  }
  // 9.
  if (std::none_of(d.layers.begin(), d.layers.end(), [&](const doc::Layer& l) { return l.id == target; }))
    return fail("no such layer");
  if (members && layer && doc::LayerId{*layer} != *group_layer) return fail("group members stay on their group's layer");
  // 10.
  const doc::ItemList* old = siblings(d, first_loc->spread, parent);
  if (!old) return no_object(first);
  // The list without the moving items (`rest`) is only counted through, never made: a place of the
  // list stands in it at the place less the moving items before it.
  const std::size_t rest_size = old->size() - places.size();
  const auto moving_before = [&](std::size_t k) {
    return static_cast<std::size_t>(std::lower_bound(places.begin(), places.end(), k) - places.begin());
  };
  // 11.
  std::size_t pos = 0;
  if (reference) {
    const std::size_t at = ref_loc->path.back() - moving_before(ref_loc->path.back());
    pos = above ? at + 1 : at;
  } else {
    // The items that count, from the front of the list back, as far as the index asks.
    const std::uint64_t k = index.value_or(0);
    std::size_t seen = 0;
    std::optional<std::size_t> last;  // the rest place of the one counted last
    std::size_t skipped = places.size();
    for (std::size_t i = old->size(); i-- > 0 && seen <= k;) {
      if (skipped > 0 && places[skipped - 1] == i) {
        --skipped;
        continue;
      }
      if (members || (*old)[i]->layer == target) {
        last = i - skipped;
        ++seen;
      }
    }
    if (k > seen) return fail(fmt::format("index {} out of range (0..={})", k, seen));
    if (!last) pos = rest_size;
    else if (k < seen) pos = *last + 1;
    else pos = *last;
  }
  // 12.
  pos = std::min(pos, rest_size);
  // 13. Nothing moves when the moving items already stand together from `pos` in the given order
  // (the ids given in any order are taken in the list's) and none changes layer.
  bool in_place = true;
  for (std::size_t k = 0; k < places.size(); ++k) in_place = in_place && places[k] == pos + k;
  const bool same_layers = members || std::all_of(places.begin(), places.end(), [&](std::size_t k) {
    return (*old)[k]->layer == target;
  });
  if (in_place && same_layers) return ok();
  // 14. The moving items taken out and put back at their new places rather than the list
  // rewritten, so that the id index follows the moves instead of indexing the spread again.
  return session.edit([&](doc::Document& copy, doc::Selection&) -> CmdResult {
    std::vector<base::Shared<doc::Item>> lifted = copy.lift_items(first_loc->spread, parent, places);
    if (lifted.size() != places.size()) return fail("the objects moved");
    std::vector<std::size_t> at = parent;
    at.push_back(pos);
    for (auto& item : lifted) {
      if (!members && item->layer != target) set_layer_deep(item.make_mut(), target, 0);
      if (auto put = copy.drop_item(first_loc->spread, at, std::move(item)); !put) return fail(put.error().message());
      ++at.back();
    }
    return ok();
  });
}

}  // namespace vt::engine::cmd::object
