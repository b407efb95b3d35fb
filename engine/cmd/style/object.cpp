/*
 * Creates, edits and applies object styles, and resets items to the style they name. Parameters
 * are read and checked against the current document first, and changes are then made inside
 * `session.edit` on its working document. Creating and editing share one path for effects, which
 * lays the given settings over a base and checks the result. Editing a style's effects also
 * carries them to items that still match the old ones, while applying a style can restyle the
 * paragraphs of whole stories.
 */
#include "engine/cmd/style/object.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/effects.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_create = "style.object.create";
constexpr std::string_view k_edit = "style.object.edit";
constexpr std::string_view k_apply = "style.object.apply";
constexpr std::string_view k_default_name = "Object Style 1";

// True also for a key whose value is null, so callers that treat null differently test for it
// themselves.
bool has_key(const json::Value& params, std::string_view key) { return params.is_object() && params.contains(key); }

bool any_effect_key(const json::Value& params) {
  return std::ranges::any_of(k_effect_keys, [&](std::string_view k) { return has_key(params, k); });
}

std::string no_object_style(std::string_view name) { return fmt::format("no object style `{}`", name); }

}  // namespace

// Gives no value when there are no settings to change, which callers must tell apart from an
// error. A setting given by its own key is written into the patch after those in `effects`, so it
// wins when both are present.
std::expected<std::optional<doc::Effects>, EngineError> effects_param(std::string_view id, const json::Value& params,
                                                                      const doc::Effects& base) {
  // 1., 2.
  json::Value patch = json::Value::object();
  if (has_key(params, "effects")) {
    // Null counts here as no settings; `edit_object` gives it another meaning and handles it
    // before calling.
    const json::Value& given = params["effects"];
    if (given.is_object())
      patch = given;
    else if (!given.is_null())
      return std::unexpected(bad(id, "`effects` must be an object or null"));
  }
  // 3.
  for (const std::string_view key : k_effect_keys)
    if (has_key(params, key)) patch[std::string(key)] = params[std::string(key)];
  // 4.
  if (patch.empty()) return std::nullopt;
  // 5. Reading sanitises: a number that is not finite fails there with its own text.
  json::Value merged = json::to_value(base);
  // Merging into the full base lets a caller send one setting and keep the others at their present
  // values.
  object::merge_json(merged, patch);
  auto read = json::from_value<doc::Effects>(merged);
  if (!read) {
    const std::string& message = read.error().message;
    if (message.ends_with(" must be a finite number")) return std::unexpected(bad(id, message));
    return std::unexpected(bad(id, fmt::format("effects: {}", message)));
  }
  // 6. Held within what the item commands allow, so a style never gives an item more.
  auto checked = object::checked_effects(*read, id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return std::optional<doc::Effects>(std::move(*checked));
}

// Builds the style in layers: the first selected item, then the parameters over it. Names are
// checked once the edit has begun.
CmdResult create_object(Session& session, const json::Value& params) {
  // 1.
  const std::string wanted = str_param(params, "name").value_or(std::string(k_default_name));
  doc::ObjectStyle style;
  // 2., 3.
  const bool from_selection = !(has_key(params, "fromSelection") && params["fromSelection"].is_boolean() &&
                                !params["fromSelection"].get<bool>());
  // Reading the selection is the default, and just an explicit false turns it off; a missing key
  // or a value that isn't a boolean leaves it on.
  if (from_selection) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const auto& selected = (*state)->selection.items;
    // With nothing selected, or an id that finds no item, the style keeps its defaults and no
    // error is raised.
    if (const doc::Item* item = selected.empty() ? nullptr : (*state)->doc->item(selected.front())) {
      style.fill = item->fill;
      style.stroke = item->stroke;
      style.effects = item->effects;
      if (const doc::TextFrame* frame = item->text_frame()) style.text_frame = frame->options;
    }
  }
  // 4.
  const std::optional<std::string> fill = str_param(params, "fill");
  if (fill) style.fill = doc::Fill::of_swatch(*fill);
  style.paragraph_style = str_param(params, "paragraphStyle");
  // 5.
  auto effects = effects_param(k_create, params, style.effects.value_or(doc::Effects{}));
  if (!effects) return std::unexpected(std::move(effects.error()));
  // When no effects were given, the style keeps what the selection supplied, or stays without
  // effects, instead of being given the defaults used as the merge base.
  if (*effects) style.effects = std::move(**effects);
  // 6. What the style names must exist, or applying it later paints with nothing.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Tests the swatch named in the parameters; a fill taken from the selected item isn't looked
    // up.
    if (fill)
      if (auto known = object::known_swatch(d, *fill, k_create, "fill"); !known)
        return std::unexpected(std::move(known.error()));
    if (style.paragraph_style && !d.styles->para(*style.paragraph_style))
      return std::unexpected(bad(k_create, fmt::format("no paragraph style `{}`", *style.paragraph_style)));
    // A name already in use doesn't fail the command but is made unique, so callers must use the
    // name in the answer, not the one they asked for.
    style.name = doc::Styles::unique_name(wanted, [&](std::string_view n) { return d.styles->object_style(n) != nullptr; });
    // Copied before `style` is moved into the document, since the answer still needs it.
    std::string name = style.name;
    d.styles_mut().object.push_back(std::move(style));
    return json::Value{{"name", std::move(name)}};
  });
}

CmdResult edit_object(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_edit, "missing name"));
  if (*name == "[None]") return std::unexpected(bad(k_edit, fmt::format("`{}` can't be edited", *name)));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::ObjectStyle* style = (*state)->doc->styles->object_style(*name);
  if (!style) return std::unexpected(bad(k_edit, no_object_style(*name)));
  // A copy of the old effects, needed after the style has been overwritten to find the items that
  // still follow it.
  const std::optional<doc::Effects> before = style->effects;
  const json::Value unchanged{{"name", *name}, {"updated", 0}};
  // 2., 3.
  std::optional<doc::Effects> after;
  // Null takes the effects off the style itself: `after` stays empty, and items keep the effects
  // they have.
  if (has_key(params, "effects") && params["effects"].is_null()) {
    if (any_effect_key(params))
      return std::unexpected(bad(k_edit, "`effects: null` can't be combined with effect settings"));
  } else {
    auto read = effects_param(k_edit, params, before.value_or(doc::Effects{}));
    if (!read) return std::unexpected(std::move(read.error()));
    // With no settings given, the answer is 0 updated and no edit is opened.
    if (!*read) return unchanged;
    after = std::move(**read);
  }
  // 4.
  if (after == before) return unchanged;
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    auto& styles = d.styles_mut().object;
    // Looked up again because the earlier pointer is a const one into the document read before the
    // edit.
    const auto it = std::ranges::find(styles, *name, &doc::ObjectStyle::name);
    if (it == styles.end()) return std::unexpected(bad(k_edit, no_object_style(*name)));
    it->effects = after;
    std::size_t updated = 0;
    if (after) {
      // A style that had no effects is matched by items with default effects.
      const doc::Effects matched = before.value_or(doc::Effects{});
      // Items whose effects differ from the old ones count as overridden and are left alone. If
      // three items use the style and one was changed by hand, two are updated.
      updated = d.update_items_where(
          [&](const doc::Item& item) { return item.object_style == *name && item.effects == matched; },
          [&](doc::Item& item) { item.effects = *after; });
    }
    return json::Value{{"name", *name}, {"updated", updated}};
  });
}

CmdResult apply_object(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_apply, "missing name"));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!(*state)->doc->styles->object_style(*name)) return std::unexpected(bad(k_apply, no_object_style(*name)));
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Held by value so that it doesn't refer into the document while the items there are being
    // changed.
    const doc::ObjectStyle style = *d.styles->object_style(*name);
    std::vector<doc::StoryId> stories;
    for (const doc::ItemId id : *ids) {
      d.update_item(id, [&](doc::Item& item) {
        item.object_style = *name;
        style.apply_to(item);
        // Stories are gathered now and formatted after the loop, when repeats can be dropped.
        if (const doc::TextFrame* frame = item.text_frame()) stories.push_back(frame->story);
      });
    }
    // 3. The whole story, frames outside the targets included; each story once.
    if (style.paragraph_style) {
      std::unordered_set<doc::StoryId> done;
      for (const doc::StoryId sid : stories) {
        // Linked frames can name the same story: three targets over stories S, S and T format S
        // once and T once.
        if (!done.insert(sid).second) continue;
        doc::Story* story = d.story_mut(sid);
        if (!story) continue;
        // Sets the style name alone, so the other fields of each paragraph's format are kept.
        story->format_paras(0, story->len(), [&](doc::ParaFormat& f) { f.style = *style.paragraph_style; });
      }
    }
    // 4.
    return ok();
  });
}

// Finds overrides by applying the style to a copy of the item and comparing the two, so whatever
// `apply_to` sets counts and the rest of the item is unaffected.
CmdResult clear_object_overrides(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2. Worked out on the unedited document, so that nothing is copied when nothing overrides.
  const doc::Document& current = *(*state)->doc;
  std::vector<doc::Item> kept;
  for (const doc::ItemId id : *ids) {
    const doc::Item* item = current.item(id);
    // A target id that finds no item is passed over.
    if (!item) continue;
    const doc::ObjectStyle* style = current.styles->object_style(*item->object_style);
    if (!style) continue;
    doc::Item copy = *item;
    style->apply_to(copy);
    // Items the style would leave as they are aren't kept, so they are neither written nor
    // counted.
    if (!(copy == *item)) kept.push_back(std::move(copy));
  }
  // 3.
  if (kept.empty()) return json::Value{{"changed", 0}};
  // 4., 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (doc::Item& copy : kept) d.update_item(copy.id, [&](doc::Item& item) { item = std::move(copy); });
    // Moving the items out leaves the vector's length as it was, so this still counts the changed
    // items.
    return json::Value{{"changed", kept.size()}};
  });
}

}  // namespace vt::engine::cmd::style
