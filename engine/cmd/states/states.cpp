/*
 * Gives groups their object states, switches between them and takes them away again. The data is
 * two fields of the item's extras: the state names, one per child when made, and the index of the
 * active one. The writing commands check their parameters first and then look the item up once
 * more inside `session.edit`, where the change is made. `create` may first run "object.group" as a
 * command of its own; `specs` ties the handlers to their command names.
 */
#include "engine/cmd/states/states.h"

#include "base/json.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::states {
namespace json = base::json;

namespace {

constexpr std::string_view k_create = "states.create";

/// "id", else the first selected item.
std::expected<doc::ItemId, EngineError> addressed(const Session& session, const json::Value& params) {
  // An explicit id wins over the selection. Whether the item exists is not checked here, so
  // callers look it up themselves and answer "no such object".
  if (const auto id = id_param(params, "id")) return doc::ItemId{*id};
  const DocState* state = session.active();
  // With several items selected only the first is addressed.
  if (state != nullptr && !state->selection.items.empty()) return state->selection.items.front();
  return std::unexpected(bad("states", "select a multi-state object"));
}

EngineError no_object(std::string_view id) { return bad(id, "no such object"); }

CmdResult create(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  // Only a lone target can serve as the group itself. Two selected groups leave `one` null, so
  // they are wrapped in a new group and become one state each.
  const doc::Item* one = ids->size() == 1 ? state->doc->item(ids->front()) : nullptr;
  std::optional<doc::ItemId> group;
  // A group with a single child leaves `group` empty and, being one target, is refused in step 3.
  if (one != nullptr && one->is_group() && one->children().size() > 1) group = one->id;
  // 3.
  if (!group && ids->size() < 2) return std::unexpected(bad(k_create, "select two or more objects (or a group)"));
  // 4.
  if (!group) {
    json::Value list = json::Value::array();
    for (const doc::ItemId id : *ids) list.push_back(id.value);
    // Only ids are carried past this call: `state` and `one` point into the document as it was
    // before the grouping and are not read again.
    const CmdResult grouped = session.execute("object.group", json::Value{{"ids", std::move(list)}});
    if (!grouped) return grouped;
    group = doc::ItemId{(*grouped)["id"].get<std::uint64_t>()};
  }
  // 5., 6.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The id may come from another command's reply, so the group is looked up afresh in the
    // document being edited.
    const doc::Item* found = d.item(*group);
    if (found == nullptr || !found->is_group()) return std::unexpected(bad(k_create, "no such group"));
    std::vector<std::string> names;
    // Names count from 1 while indexes count from 0: three children give "State 1" to "State 3" at
    // indexes 0 to 2.
    for (std::size_t i = 0; i < found->children().size(); ++i) names.push_back(fmt::format("State {}", i + 1));
    (void)d.update_item(*group, [&](doc::Item& item) {
      doc::ItemExtras& extras = item.extras.make_mut();
      // Copied, not moved, because the reply below still needs the names.
      extras.states = names;
      extras.active_state = 0;
    });
    return json::Value{{"id", group->value}, {"states", names}};
  });
}

// Reads without an edit. An item without states is no error here, unlike in `show`: it answers
// with an empty list.
CmdResult list(Session& session, const json::Value& params) {
  const auto id = addressed(session, params);
  if (!id) return std::unexpected(id.error());
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Item* item = state->doc->item(*id);
  if (item == nullptr) return std::unexpected(no_object("states.list"));
  return json::Value{{"states", item->extras->states}, {"active", item->extras->active_state}};
}

// An `index` wins over a `name`, which is then not looked at. Both routes end in the same range
// check before the active state is set.
CmdResult show(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "states.show";
  const auto id = addressed(session, params);
  if (!id) return std::unexpected(id.error());
  const std::optional<std::uint64_t> index = id_param(params, "index");
  const std::optional<std::string> name = str_param(params, "name");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    const doc::Item* item = d.item(*id);
    if (item == nullptr) return std::unexpected(no_object(k_id));
    // Refers into the item, so it is read only before the update; the reply uses `at` alone.
    const std::vector<std::string>& names = item->extras->states;
    if (names.empty()) return std::unexpected(bad(k_id, "not a multi-state object"));
    // 2.
    std::uint64_t at = 0;
    if (index) {
      at = *index;
    } else if (name) {
      // The first match counts. `rename` lets two states share a name, and the later one is then
      // reached by index only.
      const auto it = std::ranges::find(names, *name);
      if (it == names.end()) return std::unexpected(bad(k_id, fmt::format("no state `{}`", *name)));
      // With the names A, B, C, asking for "C" gives 2.
      at = std::uint64_t(it - names.begin());
    } else {
      return std::unexpected(bad(k_id, "`index` or `name` required"));
    }
    // 3.
    if (at >= names.size()) return std::unexpected(bad(k_id, fmt::format("no state {}", at)));
    // 4.
    (void)d.update_item(*id, [&](doc::Item& it) { it.extras.make_mut().active_state = at; });
    return json::Value{{"active", at}};
  });
}

CmdResult rename(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "states.rename";
  const auto id = addressed(session, params);
  if (!id) return std::unexpected(id.error());
  const std::optional<std::uint64_t> index = id_param(params, "index");
  if (!index) return std::unexpected(bad(k_id, "`index` required"));
  // A missing name becomes the empty string, which is stored like any other.
  const std::string name = str_param(params, "name").value_or(std::string());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Item* item = d.item(*id);
    if (item == nullptr) return std::unexpected(no_object(k_id));
    // Guards the unchecked subscript in the update. It also refuses items without states, since
    // every index is at least 0.
    if (*index >= item->extras->states.size()) return std::unexpected(bad(k_id, fmt::format("no state {}", *index)));
    (void)d.update_item(*id, [&](doc::Item& it) { it.extras.make_mut().states[std::size_t(*index)] = name; });
    return ok();
  });
}

// Clears the names and the active index and leaves the children as they are.
CmdResult release(Session& session, const json::Value& params) {
  const auto id = addressed(session, params);
  if (!id) return std::unexpected(id.error());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Item* item = d.item(*id);
    if (item == nullptr) return std::unexpected(no_object("states.release"));
    // An item with nothing to clear is not updated, and the command still succeeds.
    if (!item->extras->states.empty() || item->extras->active_state != 0)
      (void)d.update_item(*id, [](doc::Item& it) {
        doc::ItemExtras& extras = it.extras.make_mut();
        extras.states.clear();
        extras.active_state = 0;
      });
    return ok();
  });
}

}  // namespace

// The two closing flags are false only for "states.list", the one command here that does not edit.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_create, "Convert Selection to Multi-State Object", {"Window", "Interactive", "Object States"},
          "{ids? (default: the selection; one group's objects or several objects become states)} → {id, states}",
          has_selection, create, true, true),
      row(std::nullopt, "states.list", "Object States", {}, "{id?} → {states, active}", has_selection, list, false,
          false),
      row(std::nullopt, "states.show", "Show State", {}, "{id?, index? | name?}", has_selection, show, true, true),
      row(std::nullopt, "states.rename", "State Options", {}, "{id?, index, name}", has_selection, rename, true, true),
      row(std::nullopt, "states.release", "Release State to Objects", {},
          "{id?} — back to a plain group (every state shows)", has_selection, release, true, true),
  };
}

}  // namespace vt::engine::cmd::states
