#include "base/json.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>

#include "doc/item.h"
#include "doc/layer.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/select/select.h"
#include "engine/session.h"

namespace vt::engine::cmd::select {
namespace json = base::json;
namespace {

/// Makes the one item the selection and answers its id.
CmdResult choose(DocState& state, doc::ItemId id, bool content = false) {
  state.selection = doc::Selection::of_items({id});
  state.selection.content = content;
  state.bump_revision();
  return json::Value{{"id", id.value}};
}

/// The first selected item and where it is; none without one or when it is not in the document.
std::optional<std::pair<doc::ItemId, doc::ItemLoc>> first_selected(const DocState& state) {
  if (state.selection.items.empty()) return std::nullopt;
  const doc::ItemId id = state.selection.items.front();
  std::optional<doc::ItemLoc> loc = state.doc->find(id);
  if (!loc) return std::nullopt;
  return std::pair{id, std::move(*loc)};
}

/// The group or frame directly holding the located member.
const doc::Item* holder(const doc::Document& d, const doc::ItemLoc& loc) {
  if (loc.path.size() < 2) return nullptr;
  doc::ItemLoc up = loc;
  up.path.pop_back();
  return d.item_at(up);
}

template <Stacked mode>
CmdResult stacked(Session& session, const json::Value&) {
  return select_stacked(session, mode);
}
template <int step>
CmdResult sibling(Session& session, const json::Value&) {
  return select_sibling(session, step);
}

}  // namespace

std::vector<doc::ItemId> stacking(const doc::Document& d, doc::SpreadRef ref) {
  std::vector<doc::ItemId> list;
  const doc::Spread* spread = d.spread(ref);
  if (!spread) return list;
  // One pass over the items into a bucket per open layer, so the work is the spread's size
  // whatever the number of layers.
  std::unordered_map<std::uint64_t, std::size_t> bucket_of;
  for (std::size_t k = 0; k < d.layers.size(); ++k)
    if (d.layers[k].visible && !d.layers[k].locked) bucket_of.try_emplace(d.layers[k].id.value, k);
  std::vector<std::vector<doc::ItemId>> buckets(d.layers.size());
  for (const auto& item : spread->items) {
    if (item->hidden || item->locked) continue;
    if (const auto at = bucket_of.find(item->layer.value); at != bucket_of.end()) buckets[at->second].push_back(item->id);
  }
  for (std::size_t k = buckets.size(); k-- > 0;) list.insert(list.end(), buckets[k].begin(), buckets[k].end());
  return list;
}

namespace {

/// The stacking order walked from a place in it, so that the next item costs the distance to it
/// rather than the spread: an item's place is its layer's rank (0 at the top of the layer list, so
/// the order runs from the highest rank down) and then its index in the spread.
class StackWalk {
 public:
  static constexpr std::size_t k_not_listed = SIZE_MAX;

  StackWalk(const doc::Document& d, const doc::Spread& spread) : items_(spread.items) {
    for (std::size_t k = 0; k < d.layers.size(); ++k)
      if (d.layers[k].visible && !d.layers[k].locked) rank_of_.try_emplace(d.layers[k].id.value, k);
  }

  /// The rank of the item at `index` in the list; `k_not_listed` for one that is not in it.
  [[nodiscard]] std::size_t rank(std::size_t index) const { return rank(*items_[index]); }
  [[nodiscard]] std::size_t rank(const doc::Item& item) const {
    if (item.hidden || item.locked) return k_not_listed;
    const auto at = rank_of_.find(item.layer.value);
    return at == rank_of_.end() ? k_not_listed : at->second;
  }

  /// The backmost item: the highest rank, the lowest index.
  [[nodiscard]] std::optional<std::size_t> backmost() const { return nearest(std::nullopt, true); }
  /// The frontmost item: the lowest rank, the highest index.
  [[nodiscard]] std::optional<std::size_t> frontmost() const { return nearest(std::nullopt, false); }

  /// The item just in front of the one at `index` (of rank `r`); none when it is the frontmost.
  [[nodiscard]] std::optional<std::size_t> above(std::size_t index, std::size_t r) const {
    for (auto it = items_.begin() + static_cast<std::ptrdiff_t>(index + 1); it != items_.end(); ++it)
      if (rank(**it) == r) return static_cast<std::size_t>(it - items_.begin());
    return r == 0 ? std::nullopt : nearest(r - 1, true);
  }
  /// The item just behind the one at `index` (of rank `r`); none when it is the backmost.
  [[nodiscard]] std::optional<std::size_t> below(std::size_t index, std::size_t r) const {
    for (auto it = items_.begin() + static_cast<std::ptrdiff_t>(index); it != items_.begin();)
      if (rank(**--it) == r) return static_cast<std::size_t>(it - items_.begin());
    return nearest(r + 1, false);
  }

 private:
  /// Going back (`back`): the first item of the highest rank at most `limit`; going front: the last
  /// item of the lowest rank at least `limit`. One pass, ended by an item of the best rank possible.
  [[nodiscard]] std::optional<std::size_t> nearest(std::optional<std::size_t> limit, bool back) const {
    std::optional<std::size_t> ideal;
    for (const auto& [layer, r] : rank_of_) {
      if (limit && (back ? r > *limit : r < *limit)) continue;
      if (!ideal || (back ? r > *ideal : r < *ideal)) ideal = r;
    }
    if (!ideal) return std::nullopt;
    std::optional<std::size_t> best, best_rank;
    // True once nothing better can follow.
    const auto consider = [&](const doc::Item& item, std::size_t i) {
      const std::size_t r = rank(item);
      if (r == k_not_listed || (limit && (back ? r > *limit : r < *limit))) return false;
      if (best_rank && (back ? r <= *best_rank : r >= *best_rank)) return false;
      best = i;
      best_rank = r;
      return r == *ideal;
    };
    if (back) {
      std::size_t i = 0;
      for (auto it = items_.begin(); it != items_.end(); ++it, ++i)
        if (consider(**it, i)) break;
    } else {
      std::size_t i = items_.size();
      for (auto it = items_.end(); it != items_.begin();)
        if (consider(**--it, --i)) break;
    }
    return best;
  }

  const doc::ItemList& items_;
  std::unordered_map<std::uint64_t, std::size_t> rank_of_;
};

}  // namespace

CmdResult select_stacked(Session& session, Stacked mode) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  const doc::Document& d = *state.doc;
  // 2.
  std::optional<std::size_t> current;
  doc::SpreadRef ref;
  if (auto first = first_selected(state)) {
    ref = first->second.spread;
    current = first->second.top();
  } else if (!d.spreads->empty()) {
    ref = doc::SpreadRef::doc_spread(0);
  } else if (!d.parents->empty()) {
    ref = doc::SpreadRef::parent_spread(0);
  } else {
    return std::unexpected(bad("select", "no spread"));
  }
  const doc::Spread* spread = d.spread(ref);
  if (!spread) return ok();
  // 3., 4. The list is walked from the current item rather than built.
  const StackWalk walk(d, *spread);
  const std::size_t rank = current ? walk.rank(*current) : StackWalk::k_not_listed;
  const bool listed = rank != StackWalk::k_not_listed;
  // 5. No wrap-around at either end: past an end the current item stays.
  std::optional<std::size_t> index;
  switch (mode) {
    case Stacked::first_above:
      index = walk.frontmost();
      break;
    case Stacked::next_above:
      index = listed ? walk.above(*current, rank).value_or(*current) : walk.backmost();
      break;
    case Stacked::next_below:
      index = listed ? walk.below(*current, rank).value_or(*current) : walk.frontmost();
      break;
    case Stacked::last_below:
      index = walk.backmost();
      break;
  }
  if (!index) return ok();
  return choose(state, spread->items[*index]->id);
}

CmdResult select_sibling(Session& session, int step) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  const auto first = first_selected(state);
  if (!first) return ok();
  const doc::Item* group = holder(*state.doc, first->second);
  if (!group || group->children().empty()) return ok();
  // 2., 3. The remainder taken non-negative: the member behind for +1, in front for -1.
  const auto c = static_cast<std::int64_t>(group->children().size());
  const auto i = static_cast<std::int64_t>(first->second.path.back());
  const std::int64_t next = ((i - step) % c + c) % c;
  return choose(state, group->children().at(static_cast<std::size_t>(next))->id);
}

CmdResult select_container(Session& session, const json::Value&) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // 1.
  if (state.selection.items.empty()) return ok();
  // 2.
  if (state.selection.content) return choose(state, state.selection.items.front());
  // 3.
  const auto first = first_selected(state);
  if (!first) return ok();
  const doc::Item* group = holder(*state.doc, first->second);
  return group ? choose(state, group->id) : ok();
}

CmdResult select_content(Session& session, const json::Value&) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // 1.
  const auto first = first_selected(state);
  if (!first) return ok();
  const doc::Item& item = *state.doc->item_at(first->second);
  // 2.
  if (!item.children().empty()) return choose(state, item.children().at(0)->id);
  // 3.
  if (item.content.graphic()) return choose(state, item.id, true);
  // 4.
  return ok();
}

std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  const std::vector<std::string_view> menu{"Object", "Select"};
  return {
      row("Cmd+Alt+Shift+]", "select.firstAbove", "First Object Above", menu, "{} — the frontmost object on the spread (layers included)", has_doc, stacked<Stacked::first_above>, true, false),  // 0
      row("Cmd+Alt+]", "select.nextAbove", "Next Object Above", menu, "{}", has_doc, stacked<Stacked::next_above>, true, false),  // 1
      row("Cmd+Alt+[", "select.nextBelow", "Next Object Below", menu, "{}", has_doc, stacked<Stacked::next_below>, true, false),  // 2
      row("Cmd+Alt+Shift+[", "select.lastBelow", "Last Object Below", menu, "{} — the backmost object on the spread", has_doc, stacked<Stacked::last_below>, true, false),  // 3
      row(none, "select.container", "Container", menu, "{} — the group or frame holding the selection", has_selection, select_container, true, false),  // 4
      row(none, "select.content", "Content", menu, "{} — the graphic in a frame, or the first object in a group", has_selection, select_content, true, false),  // 5
      row(none, "select.nextInGroup", "Next Object in Group", menu, "{}", has_selection, sibling<1>, true, false),  // 6
      row(none, "select.previousInGroup", "Previous Object in Group", menu, "{}", has_selection, sibling<-1>, true, false),  // 7
      row(none, "object.convertShape", "Convert Shape", {"Object", "Convert Shape"}, "{to: rectangle|roundedRectangle|beveledRectangle|inverseRoundedRectangle|ellipse|triangle|polygon|line|orthogonalLine|openPath|closedPath, ids?}", has_selection, convert_shape, true, true),  // 8
  };
}

}  // namespace vt::engine::cmd::select
