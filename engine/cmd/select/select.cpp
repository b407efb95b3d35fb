#include "base/json.h"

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

CmdResult select_stacked(Session& session, Stacked mode) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  const doc::Document& d = *state.doc;
  // 2.
  std::optional<doc::ItemId> current;
  doc::SpreadRef spread;
  if (auto first = first_selected(state)) {
    spread = first->second.spread;
    current = d.spread(spread)->items.at(first->second.top())->id;
  } else if (!d.spreads->empty()) {
    spread = doc::SpreadRef::doc_spread(0);
  } else if (!d.parents->empty()) {
    spread = doc::SpreadRef::parent_spread(0);
  } else {
    return std::unexpected(bad("select", "no spread"));
  }
  // 3.
  const std::vector<doc::ItemId> list = stacking(d, spread);
  if (list.empty()) return ok();
  const std::size_t last = list.size() - 1;
  // 4.
  std::optional<std::size_t> e;
  if (current)
    if (const auto at = std::ranges::find(list, *current); at != list.end()) e = std::size_t(at - list.begin());
  // 5. No wrap-around at either end.
  std::size_t index = 0;
  switch (mode) {
    case Stacked::first_above: index = last; break;
    case Stacked::next_above: index = e ? std::min(*e + 1, last) : 0; break;
    case Stacked::next_below: index = e ? (*e == 0 ? 0 : *e - 1) : last; break;
    case Stacked::last_below: index = 0; break;
  }
  return choose(state, list[index]);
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
  if (std::holds_alternative<doc::Graphic>(item.content.kind)) return choose(state, item.id, true);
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
