#include "base/json.h"

#include <algorithm>
#include <variant>

#include "doc/item.h"
#include "doc/layer.h"
#include "doc/story.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;
namespace {

bool has_key(const json::Value& params, std::string_view key) {
  return params.is_object() && params.contains(key);
}

/// Neither the item nor its layer is hidden or locked; an unknown layer counts as shown and open.
bool selectable(const doc::Document& d, const doc::Item& item) {
  if (item.locked || item.hidden) return false;
  const auto layer = std::ranges::find(d.layers, item.layer, &doc::Layer::id);
  return layer == d.layers.end() || (layer->visible && !layer->locked);
}

}  // namespace

CmdResult select(Session& session, const json::Value& params) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // 1., 2.
  std::vector<doc::ItemId> kept = ids_param(params, "ids").value_or(std::vector<doc::ItemId>{});
  std::erase_if(kept, [&](doc::ItemId id) { return state.doc->item(id) == nullptr; });
  doc::Selection& selection = state.selection;
  if (bool_or(params, "add", false)) {
    // 3.
    for (doc::ItemId id : kept)
      if (!selection.contains(id)) selection.items.push_back(id);
    selection.text.reset();
    selection.cells.reset();
  } else {
    // 4.
    selection = doc::Selection::of_items(std::move(kept));
    selection.content = bool_or(params, "content", false);
  }
  // 5.
  state.bump_revision();
  return ok();
}

CmdResult toggle(Session& session, const json::Value& params) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // 1.
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad("selection.toggle", "missing id"));
  const doc::ItemId item{*id};
  doc::Selection& selection = state.selection;
  // 2.
  selection.text.reset();
  selection.cells.reset();
  if (selection.contains(item)) {
    // 3.
    std::erase(selection.items, item);
    if (selection.key == item || selection.items.size() < 2) selection.key.reset();
  } else {
    // 4.
    selection.items.push_back(item);
  }
  state.bump_revision();
  return ok();
}

CmdResult key(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "selection.key";
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  // 1. to 3.
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad(k_id, "missing id"));
  const doc::ItemId item{*id};
  doc::Selection& selection = state.selection;
  if (!selection.contains(item)) return std::unexpected(bad(k_id, "the key object must be selected"));
  if (selection.items.size() < 2) return std::unexpected(bad(k_id, "a key object needs at least two selected objects"));
  // 4., 5.
  if (selection.key == item)
    selection.key.reset();
  else
    selection.key = item;
  state.bump_revision();
  return ok();
}

CmdResult select_all(Session& session, const json::Value&) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  const doc::Document& d = *state.doc;
  if (doc::TextSel* text = state.selection.text ? &*state.selection.text : nullptr) {
    // 2. A text that cannot be found selects nothing of it.
    const doc::Story* story = d.text_story(text->story, text->cell);
    text->anchor = 0;
    text->focus = story ? story->len() : 0;
  } else {
    // 1.
    std::vector<doc::ItemId> ids;
    for (const auto& spread : state.show_parents ? *d.parents : *d.spreads)
      for (const auto& item : spread->items)
        if (selectable(d, *item)) ids.push_back(item->id);
    state.selection = doc::Selection::of_items(std::move(ids));
  }
  // 3.
  state.bump_revision();
  return ok();
}

CmdResult deselect_all(Session& session, const json::Value&) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  (*found)->selection = doc::Selection{};
  (*found)->bump_revision();
  return ok();
}

CmdResult clear(Session& session, const json::Value& params) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const doc::Selection& selection = (*found)->selection;
  const bool named = has_key(params, "ids");
  // 1. The deletion is the text family's, reached through the command runner so that it is this
  // command's one step. A caret deletes nothing (the family's Backspace would take a character), and
  // a text that is gone leaves nothing to delete.
  if (selection.text && !named) {
    const doc::TextSel& text = *selection.text;
    const doc::Story* story = (*found)->doc->text_story(text.story, text.cell);
    if (!story) return ok();
    const auto [start, end] = text.range();
    const auto clamped = [&](std::size_t at) { return story->floor_char_boundary(std::min(at, story->len())); };
    if (clamped(start) == clamped(end)) return ok();
    return session.execute("text.delete", json::Value::object());
  }
  // 2. Nested, so the guides' deletion is this command's one step.
  if (!named && selection.items.empty() && !selection.guides.empty())
    return session.execute("guide.delete", json::Value::object());
  // 3. Locks are not consulted: an item named or selected goes, as the other item commands do.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const bool content_mode = selection.content && !named;
  const std::size_t deleted = ids->size();
  return session.edit([&](doc::Document& d, doc::Selection& selected) -> CmdResult {
    std::vector<doc::ItemId> kept;
    // A frame named twice is emptied once; the second time it must not be taken for a frame
    // without a graphic and removed.
    doc::ItemIdSet emptied;
    for (doc::ItemId id : *ids) {
      const doc::Item* item = d.item(id);
      if (!item || emptied.contains(id)) continue;
      if (content_mode && (item->content.graphic() != nullptr)) {
        d.update_item(id, [](doc::Item& it) { it.content.kind = doc::Content::Unassigned{}; });
        emptied.insert(id);
        kept.push_back(id);
        continue;
      }
      if (auto removed = d.remove_item(id); !removed) return std::unexpected(EngineError::from(removed.error()));
    }
    selected = doc::Selection::of_items(std::move(kept));
    return json::Value{{"deleted", deleted}};
  });
}

}  // namespace vt::engine::cmd::edit
