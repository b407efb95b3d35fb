/*
 * Carries out the layer commands on the document's layer list and on the items that refer to it.
 * Items name their layer by id, not by position, so reordering leaves them alone, while deleting
 * and merging must deal with the items before the layers go. Changes to the document run inside
 * `session.edit`, whose callback returns an error when the document rules the request out.
 * Selecting a layer's items and activating a layer change only the session's state for the
 * document, so they bump the revision themselves.
 */
#include "engine/cmd/layout/layers.h"

#include "base/json.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "doc/white_space.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::layers {
namespace json = base::json;
namespace {

constexpr std::string_view k_no_layer = "no such layer";

// The result is signed so that -1 can mean "not found"; test it before using it as an index.
std::ptrdiff_t index_of(const doc::Document& d, doc::LayerId id) {
  const auto it = std::ranges::find(d.layers, id, &doc::Layer::id);
  return it == d.layers.end() ? -1 : it - d.layers.begin();
}

bool has_layer(const doc::Document& d, doc::LayerId id) { return index_of(d, id) >= 0; }

// A missing or unreadable id becomes layer 0 instead of an error. Callers then simply match
// nothing if no layer has that id, unless they check for the layer themselves.
doc::LayerId layer_or_zero(const json::Value& params, std::string_view key) {
  return doc::LayerId{id_param(params, key).value_or(0)};
}

/// The top-level items of every document spread, then every parent spread.
template <class F>
void each_top_item(const doc::Document& d, F&& f) {
  for (const auto& list : {&*d.spreads, &*d.parents})
    for (const auto& spread : *list)
      for (const auto& item : spread->items) f(*item);
}

}  // namespace

CmdResult move(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layer.move";
  const std::optional<std::uint64_t> layer = id_param(params, "id");
  if (!layer) return std::unexpected(bad(id, "missing id"));
  const std::optional<std::uint64_t> to = id_param(params, "to");
  if (!to) return std::unexpected(bad(id, "missing to"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::ptrdiff_t from = index_of(d, doc::LayerId{*layer});
    if (from < 0) return std::unexpected(bad(id, k_no_layer));
    // Checked against the size before the erase, so the largest `to` is the last position. Moving
    // A to 2 in A, B, C leaves B, C after the erase, and inserting at 2 gives B, C, A.
    if (*to >= d.layers.size()) return std::unexpected(bad(id, "to out of range"));
    doc::Layer moved = std::move(d.layers[static_cast<std::size_t>(from)]);
    d.layers.erase(d.layers.begin() + from);
    d.layers.insert(d.layers.begin() + static_cast<std::ptrdiff_t>(*to), std::move(moved));
    return ok();
  });
}

CmdResult select_items(Session& session, const json::Value& params) {
  const doc::LayerId layer = layer_or_zero(params, "id");
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  DocState& state = **got;
  std::vector<doc::ItemId> ids;
  // Looks at document spreads only, not parent spreads, and passes over locked items. The new
  // selection replaces the old one, and is empty when nothing matches.
  for (const auto& spread : *state.doc->spreads)
    for (const auto& item : spread->items)
      if (item->layer == layer && !item->locked) ids.push_back(item->id);
  state.selection = doc::Selection::of_items(std::move(ids));
  state.bump_revision();
  return ok();
}

CmdResult new_layer(Session& session, const json::Value& params) {
  const json::Value* given = member(params, "name");
  // Carries the new id out of the edit callback, for the active layer and the reply.
  doc::LayerId made;
  auto edited = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The count before the insertion picks both defaults: with 2 layers present the new one is
    // "Layer 3" in Green, and with 16 the colours start again at Light Blue.
    const std::size_t n = d.layers.size();
    doc::Layer layer;
    layer.name = given && given->is_string() ? given->get<std::string>() : fmt::format("Layer {}", n + 1);
    layer.id = doc::LayerId{d.alloc()};
    layer.color = k_colours[n % k_colours.size()].rgb;
    made = layer.id;
    // New layers go in at the front of the list, index 0.
    d.layers.insert(d.layers.begin(), std::move(layer));
    return ok();
  });
  if (!edited) return edited;
  // Done only after the edit succeeded, so a failed one leaves the active layer as it was.
  if (DocState* state = session.active()) state->active_layer = made;
  return json::Value{{"id", made.value}};
}

// Reads and checks every parameter before the edit starts, and inside the edit makes its two
// checks before the first write, so a refused request changes no option. Keys that are absent
// leave their option as it is.
CmdResult set_layer(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layer.set";
  const std::optional<std::uint64_t> layer = id_param(params, "id");
  if (!layer) return std::unexpected(bad(id, "missing id"));
  std::optional<std::string> name;
  if (const json::Value* v = member(params, "name")) {
    // `get_ref` matters here: the trimmed view points into the JSON's own string, and a temporary
    // copy would be gone by the next line. A name that isn't a string counts as empty and is
    // refused.
    const std::string_view trimmed = v->is_string() ? doc::trim_white_space(v->get_ref<const std::string&>()) : "";
    if (trimmed.empty()) return std::unexpected(bad(id, "a layer needs a name"));
    name = std::string(trimmed);
  }
  std::optional<std::array<std::uint8_t, 3>> colour;
  if (const json::Value* v = member(params, "color")) {
    if (v->is_string()) {
      const std::string& text = v->get_ref<const std::string&>();
      const auto it = std::ranges::find_if(k_colours, [&](const LayerColour& c) { return base::ascii_iequal(c.name, text); });
      if (it == k_colours.end()) return std::unexpected(bad(id, fmt::format("unknown layer colour `{}`", text)));
      colour = it->rgb;
    } else {
      // The range is checked before the narrowing casts below; without that, 256 would wrap to 0.
      const bool valid = v->is_array() && v->size() == 3 && std::ranges::all_of(*v, [](const json::Value& e) {
        return is_index(e) && e.get<std::uint64_t>() <= 255;
      });
      if (!valid) return std::unexpected(bad(id, "color is [r,g,b] (0\u2013255) or a layer colour name"));
      colour = std::array<std::uint8_t, 3>{static_cast<std::uint8_t>((*v)[0].get<std::uint64_t>()),
                                           static_cast<std::uint8_t>((*v)[1].get<std::uint64_t>()),
                                           static_cast<std::uint8_t>((*v)[2].get<std::uint64_t>())};
    }
  }
  // Ties a parameter key to the layer field it sets. A `value` of none means the key was not sent,
  // which differs from sending false.
  struct Flag {
    std::string_view key;
    bool doc::Layer::*field;
    std::optional<bool> value;
  };
  std::array<Flag, 5> flags{{{"visible", &doc::Layer::visible, {}},
                             {"locked", &doc::Layer::locked, {}},
                             {"printable", &doc::Layer::printable, {}},
                             {"showGuides", &doc::Layer::show_guides, {}},
                             {"suppressWrapWhenHidden", &doc::Layer::suppress_wrap_when_hidden, {}}}};
  for (Flag& f : flags)
    if (const json::Value* v = member(params, f.key)) {
      if (!v->is_boolean()) return std::unexpected(bad(id, fmt::format("`{}` is true or false", f.key)));
      f.value = v->get<bool>();
    }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::LayerId target{*layer};
    // The target itself is left out of the comparison, so sending a layer its present name is
    // accepted. The match is exact, case included.
    if (name && std::ranges::any_of(d.layers, [&](const doc::Layer& l) { return l.id != target && l.name == *name; }))
      return std::unexpected(bad(id, fmt::format("a layer named `{}` exists", *name)));
    doc::Layer* l = d.layer_mut(target);
    if (!l) return std::unexpected(bad(id, k_no_layer));
    if (name) l->name = *name;
    if (colour) l->color = *colour;
    for (const Flag& f : flags)
      if (f.value) l->*f.field = *f.value;
    return ok();
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layer.delete";
  const doc::LayerId layer = layer_or_zero(params, "id");
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (d.layers.size() <= 1) return std::unexpected(bad(id, "a document needs at least one layer"));
    // Ids are collected first and removed afterwards, because removing an item changes the lists
    // being walked. Items on parent spreads are included, and locked ones are not spared.
    std::vector<doc::ItemId> doomed;
    each_top_item(d, [&](const doc::Item& item) {
      if (item.layer == layer) doomed.push_back(item.id);
    });
    for (doc::ItemId item : doomed)
      if (auto removed = d.remove_item(item); !removed)
        return std::unexpected(EngineError::from(removed.error()));
    d.layers.erase_if([&](const doc::Layer& l) { return l.id == layer; });
    // The old selection could name items that have just been removed.
    selection = doc::Selection{};
    return ok();
  });
}

CmdResult merge(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layer.merge";
  std::vector<doc::LayerId> ids;
  // Entries that aren't valid indices are skipped, not refused.
  if (const json::Value* v = member(params, "ids"); v && v->is_array())
    for (const json::Value& e : *v)
      if (is_index(e)) ids.push_back(doc::LayerId{e.get<std::uint64_t>()});
  std::optional<doc::LayerId> into;
  if (auto given = id_param(params, "into")) into = doc::LayerId{*given};
  else if (!ids.empty()) into = ids.front();
  if (!into) return std::unexpected(bad(id, "no layers"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Every id is checked before anything changes, so one unknown layer refuses the whole merge.
    if (!has_layer(d, *into) || !std::ranges::all_of(ids, [&](doc::LayerId l) { return has_layer(d, l); }))
      return std::unexpected(bad(id, k_no_layer));
    // Leaving the target out keeps it from being erased with the rest, and the set folds repeats:
    // ids 5, 7, 7 without `into` give target 5 and merged {7}. If only the target was listed,
    // nothing changes.
    std::set<doc::LayerId> merged;
    for (doc::LayerId l : ids)
      if (l != *into) merged.insert(l);
    if (!merged.empty()) {
      auto retag = [&](doc::Spread& spread) {
        // Reads through the const list and asks for a mutable item only where the layer really
        // changes; the loops below do the same for whole spreads.
        for (std::size_t i = 0; i < spread.items.size(); ++i)
          if (merged.contains(std::as_const(spread.items)[i]->layer)) spread.items[i].make_mut().layer = *into;
      };
      for (std::size_t k = 0; k < d.spreads->size(); ++k)
        if (std::ranges::any_of((*d.spreads)[k]->items, [&](const auto& i) { return merged.contains(i->layer); }))
          retag(d.spread_mut(k));
      for (std::size_t k = 0; k < d.parents->size(); ++k)
        if (std::ranges::any_of((*d.parents)[k]->items, [&](const auto& i) { return merged.contains(i->layer); }))
          retag(d.parent_mut(k));
      // Runs last, when the top-level items no longer refer to the merged layers.
      d.layers.erase_if([&](const doc::Layer& l) { return merged.contains(l.id); });
    }
    return json::Value{{"merged", into->value}};
  });
}

CmdResult delete_unused(Session& session, const json::Value&) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::set<doc::LayerId> used;
    // Parent spreads count too, so a layer used only by a parent item is kept.
    each_top_item(d, [&](const doc::Item& item) { used.insert(item.layer); });
    const std::size_t before = d.layers.size();
    // With no items at all every layer would count as unused, and the document would be left with
    // none; the first layer is kept instead.
    if (used.empty()) {
      if (d.layers.size() > 1) d.layers.erase(d.layers.begin() + 1, d.layers.end());
    } else {
      d.layers.erase_if([&](const doc::Layer& l) { return !used.contains(l.id); });
    }
    return json::Value{{"deleted", before - d.layers.size()}};
  });
}

CmdResult others(Session& session, const json::Value& params) {
  const doc::LayerId layer = layer_or_zero(params, "id");
  auto is_true = [&](std::string_view key) { return bool_or(params, key, false); };
  const bool hide = is_true("hide"), lock = is_true("lock"), show = is_true("show"), unlock = is_true("unlock");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (doc::Layer& l : d.layers.all_mut()) {
      // `show` and `unlock` come before the skip, so they reach every layer, the named one
      // included; `hide` and `lock` spare it. With both `show` and `hide`, the named layer ends up
      // visible and the others hidden.
      if (show) l.visible = true;
      if (unlock) l.locked = false;
      if (l.id == layer) continue;
      if (hide) l.visible = false;
      if (lock) l.locked = true;
    }
    return ok();
  });
}

CmdResult activate(Session& session, const json::Value& params) {
  const doc::LayerId layer = layer_or_zero(params, "id");
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  // Unlike the other commands that read a missing id as 0, this one refuses an id that no layer
  // has, so `active_layer` is not set to an unknown layer here.
  if (!has_layer(*(*got)->doc, layer)) return std::unexpected(bad("layer.activate", k_no_layer));
  (*got)->active_layer = layer;
  (*got)->bump_revision();
  return ok();
}

}  // namespace vt::engine::cmd::layout::layers
