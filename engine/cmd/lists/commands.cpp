/*
 * Turns list button presses and list definition requests into document edits. `apply_list` serves
 * both buttons: it settles whether to switch on or off, asking `all_have` when the request does
 * not say, and then runs `set_para_list` over the paragraphs the targets cover, inside one edit.
 * `define` and `remove` work on the document's settings instead, and both reply with the whole
 * list of definitions. Requests are checked before `session.edit` is called, so a refused one
 * changes nothing.
 */
#include "engine/cmd/lists/lists.h"

#include "base/json.h"

#include <algorithm>

#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::lists {
namespace json = base::json;
using text::Target;

namespace {

constexpr std::string_view k_bullets_params =
    "{on?: bool (default: off when every selected paragraph has bullets, else on)} — the Bulleted List button: "
    "paragraphs with no indents get the default hanging indent (left 18 pt, first line −18 pt); taking bullets off "
    "removes that indent if it is still as applied";
constexpr std::string_view k_numbers_params =
    "{on?: bool (default: off when every selected paragraph is numbered, else on)} — the Numbered List button, as "
    "list.bullets";

/// "name" as a JSON string, else the refusal every definition command gives.
std::expected<std::string, EngineError> name_param(const json::Value& params, std::string_view id) {
  std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(id, "missing name"));
  return std::move(*name);
}

json::Value lists_json(const doc::Document& d) {
  json::Value out = json::Value::array();
  for (const doc::NumberedList& l : d.settings.lists)
    out.push_back(json::Value::object({{"name", l.name}, {"continueAcrossStories", l.continue_across_stories}}));
  return json::Value::object({{"lists", std::move(out)}});
}

CmdResult bullets(Session& s, const json::Value& p) { return apply_list(s, p, doc::ListType::bullets); }
CmdResult numbers(Session& s, const json::Value& p) { return apply_list(s, p, doc::ListType::numbers); }

CmdResult define(Session& session, const json::Value& params) {
  constexpr std::string_view id = "list.define";
  auto name = name_param(params, id);
  if (!name) return std::unexpected(std::move(name.error()));
  // Kept optional so that "not given" differs from false: an existing definition then keeps its
  // setting, while a new one gets true. A value that is not a boolean counts as not given.
  std::optional<bool> across;
  if (const json::Value* v = member(params, "continueAcrossStories"); v && v->is_boolean()) across = v->get<bool>();
  const std::optional<std::string> rename = str_param(params, "rename");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::NumberedList>& lists = d.settings.lists;
    const auto found = std::ranges::find(lists, *name, &doc::NumberedList::name);
    if (found != lists.end()) {
      if (across) found->continue_across_stories = *across;
      // With name "A" and rename "B", an existing A becomes B here; without an A, the branch below
      // creates the definition as B straight away.
      if (rename) found->name = *rename;
    } else {
      lists.push_back(doc::NumberedList{rename.value_or(*name), across.value_or(true)});
    }
    return lists_json(d);
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  auto name = name_param(params, "list.delete");
  if (!name) return std::unexpected(std::move(name.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // A name no definition has removes nothing and still gets the normal reply.
    std::erase_if(d.settings.lists, [&](const doc::NumberedList& l) { return l.name == *name; });
    return lists_json(d);
  });
}

}  // namespace

CmdResult apply_list(Session& session, const json::Value& params, doc::ListType list) {
  const std::string_view id = list == doc::ListType::bullets ? "list.bullets" : "list.numbers";
  // 1.
  std::optional<bool> on;
  // Null counts as absent and leaves the choice to step 3.
  if (const json::Value* v = member(params, "on"); v && !v->is_null()) {
    if (!v->is_boolean()) return std::unexpected(bad(id, "`on` must be true or false"));
    on = v->get<bool>();
  }
  // 2.
  const std::vector<Target> targets = text::format_targets_pub(session);
  // Refused here because `all_have` answers true for no targets, so a press without `on` would
  // turn into a switch-off of nothing.
  if (targets.empty()) return std::unexpected(bad(id, "select text or a text frame"));
  // 3.
  if (!on) {
    const DocState* state = session.active();
    // A mixed selection switches on: with two of three paragraphs bulleted, the first press gives
    // all three bullets and the second takes them off.
    on = state == nullptr || !all_have(*state->doc, targets, list);
  }
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // A handle of its own on the styles, held while the loop asks the same document for writable
    // stories.
    const base::Shared<doc::Styles> styles = d.styles;
    for (const Target& t : targets) {
      doc::Story* story = d.text_story_mut(t.story, t.cell);
      if (story == nullptr) continue;
      // The same range as in `all_have`, so the paragraphs that decided the toggle are the ones
      // changed.
      const auto [start, end] = para_span(*story, t);
      story->format_paras(start, end, [&](doc::ParaFormat& f) { set_para_list(f, *styles, *on, list); });
    }
    // 5.
    return json::Value::object({{"on", *on}});
  });
}

std::vector<CommandSpec> specs() {
  const std::vector<std::string_view> menu = {"Type", "Bulleted & Numbered Lists"};
  return {
      row(std::nullopt, "list.bullets", "Apply Bullets", menu, k_bullets_params, has_text_or_frames, bullets, true, true),
      row(std::nullopt, "list.numbers", "Apply Numbers", menu, k_numbers_params, has_text_or_frames, numbers, true, true),
      row(std::nullopt, "list.define", "Define Lists…", menu,
          "{name, continueAcrossStories?: true, rename?} — paragraphs join it with type.para {listType: numbers, listName}",
          has_doc, define, true, true),
      row(std::nullopt, "list.delete", "Delete List", {}, "{name}", has_doc, remove, true, true),
  };
}

}  // namespace vt::engine::cmd::lists
