/*
 * Sets, clears and lists the button action and the form field that a page item keeps in its
 * extras. The setters resolve their targets and check their parameters first and only then open
 * session.edit, so a refused call never starts an edit. Clearing a button runs the set command
 * with the action "none", while clearing a form field has its own edit. The two lists share one
 * walk over the document's items and differ only in the row they build.
 */
#include "engine/cmd/buttons/buttons.h"

#include "base/json.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/item_options.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::buttons {
namespace json = base::json;

namespace {

// These two ids serve both the rows in specs and the error texts; button_clear also runs its
// command through the first, so it must stay the id that is registered.
constexpr std::string_view k_button_set = "button.set";
constexpr std::string_view k_form_set = "form.set";

/// The action "action" names; none for "none", which takes the button setting away.
std::expected<std::optional<doc::ButtonAction>, EngineError> action_param(const json::Value& params) {
  using A = doc::ButtonAction;
  // A call without an action gets "nextPage"; "none" has to be asked for by name.
  const std::string word = str_param(params, "action").value_or("nextPage");
  if (word == "page") {
    // Only the presence of a page is checked here, not whether the document has it.
    const auto page = id_param(params, "page");
    if (!page) return std::unexpected(bad(k_button_set, "`page` (0-based) required"));
    return A{A::GoToPage{*page}};
  }
  if (word == "url") {
    auto url = str_param(params, "url");
    if (!url) return std::unexpected(bad(k_button_set, "`url` required"));
    return A{A::GoToUrl{std::move(*url)}};
  }
  if (word == "firstPage") return A{A::GoToFirstPage{}};
  if (word == "lastPage") return A{A::GoToLastPage{}};
  if (word == "nextPage") return A{A::GoToNextPage{}};
  if (word == "previousPage") return A{A::GoToPreviousPage{}};
  // This is a success holding an empty optional, which callers must keep apart from the error
  // case: the outer level tells whether the parameters were good, the inner one whether there is
  // an action.
  if (word == "none") return std::nullopt;
  return std::unexpected(bad(k_button_set, fmt::format("unknown action `{}`", word)));
}

// Writes one action to the extras of the targeted items. The same path sets and removes, since an
// empty action assigned to the button field takes the button away.
CmdResult button_set(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const auto action = action_param(params);
  if (!action) return std::unexpected(action.error());
  // 3., 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids)
      (void)d.update_item(id, [&](doc::Item& item) {
        // With "none", an item that has no button is left alone, so make_mut is not called on
        // extras that would end up the same.
        if (*action || item.extras->button) item.extras.make_mut().button = *action;
      });
    return json::Value{{"buttons", ids->size()}};
  });
}

CmdResult button_clear(Session& session, const json::Value& params) {
  // Goes through the session's command dispatch rather than calling button_set directly; the
  // caller's other parameters, such as the ids, travel along.
  return session.execute(k_button_set, with_param(params, "action", "none"));
}

// Gives the stem that form_set numbers for a field without a name. The switch has no default, so a
// compiler can warn when a new kind lacks a case; the return after it serves values outside the
// enumerators.
std::string_view default_field_name(doc::FieldKind kind) {
  switch (kind) {
    case doc::FieldKind::text_field:
      return "Text Field";
    case doc::FieldKind::check_box:
      return "Check Box";
    case doc::FieldKind::combo_box:
      return "Combo Box";
    case doc::FieldKind::list_box:
      return "List Box";
    case doc::FieldKind::signature:
      return "Signature";
  }
  return "Field";
}

/// The items of the document spreads, members included, in item order, that `pick` keeps.
template <class Pick>
json::Value listed(const doc::Document& d, Pick pick) {
  // Starting from an explicit array makes a document with no matching items answer with an empty
  // list rather than null.
  json::Value out = json::Value::array();
  for (const doc::ItemId id : d.all_items())
    if (const doc::Item* item = d.item(id)) {
      if (auto row = pick(*item)) out.push_back(std::move(*row));
    }
  return out;
}

// Makes the targets form fields, or changes the ones that already are. Optional parameters are
// read into optionals and pointers before the edit, so that "not given" stays distinct from "given
// as empty or false" and leaves the field's present setting alone.
CmdResult form_set(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const std::optional<doc::FieldKind> kind =
      base::enum_from_name<doc::FieldKind>(str_param(params, "kind").value_or("textField"));
  if (!kind) return std::unexpected(bad(k_form_set, "`kind`: textField|checkBox|comboBox|listBox|signature"));
  const std::optional<std::string> name = str_param(params, "name");
  const std::optional<std::string> value = str_param(params, "value");
  // An empty array clears the choices, while a missing or non-array value keeps them. Entries that
  // are not strings are dropped: ["a", 3, "b"] gives a and b.
  std::optional<std::vector<std::string>> options;
  if (const json::Value* given = member(params, "options"); given != nullptr && given->is_array()) {
    options.emplace();
    for (const json::Value& entry : *given)
      if (entry.is_string()) options->push_back(entry.get<std::string>());
  }
  const json::Value* multiline = member(params, "multiline");
  const json::Value* required = member(params, "required");
  const json::Value* font_size = member(params, "fontSize");
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Names in use across the document, gathered once before the loop. They are consulted only
    // when a name has to be made up, not when the caller gives one.
    std::unordered_set<std::string> taken;
    for (const doc::ItemId id : d.all_items())
      if (const doc::Item* item = d.item(id); item != nullptr && item->extras->form_field)
        taken.insert(item->extras->form_field->name);
    for (std::size_t i = 0; i < ids->size(); ++i) {
      const doc::Item* item = d.item((*ids)[i]);
      // 3.1.
      if (item == nullptr) continue;
      // 3.2.
      doc::FormField field = item->extras->form_field.value_or(doc::FormField{});
      // The kind is written on each call, even to an existing field, so a call without `kind`
      // makes it a text field. The settings below change only when given.
      field.kind = *kind;
      // 3.3.
      if (name) {
        // One target takes the name as it is; several get their position in the id list appended.
        // A skipped target uses up its number: "Size" for three ids of which the second names no
        // item gives Size1 and Size3.
        field.name = ids->size() == 1 ? *name : fmt::format("{}{}", *name, i + 1);
      } else if (field.name.empty()) {
        // Takes the lowest free number. With "Text Field 1" and "Text Field 3" taken, the first
        // unnamed field becomes "Text Field 2" and the next "Text Field 4". The loop ends because
        // the set of taken names is finite.
        for (std::size_t n = 1;; ++n) {
          field.name = fmt::format("{} {}", default_field_name(*kind), n);
          if (!taken.contains(field.name)) break;
        }
      }
      // Without this, two unnamed targets in one call would get the same name, since the set is
      // not gathered again.
      taken.insert(field.name);
      // 3.4.
      if (value) field.value = *value;
      if (options) field.options = *options;
      if (multiline != nullptr && multiline->is_boolean()) field.multiline = multiline->get<bool>();
      if (required != nullptr && required->is_boolean()) field.required = required->get<bool>();
      // A negative size is raised to 0; a value that is not a number leaves the size unchanged.
      if (font_size != nullptr && font_size->is_number()) field.font_size = std::max(0.0, font_size->get<double>());
      // 3.5.
      (void)d.update_item((*ids)[i], [&](doc::Item& it) { it.extras.make_mut().form_field = field; });
    }
    return json::Value{{"fields", ids->size()}};
  });
}

CmdResult form_clear(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids)
      (void)d.update_item(id, [](doc::Item& item) {
        // Asks for writable extras only when there is a field to remove.
        if (item.extras->form_field) item.extras.make_mut().form_field.reset();
      });
    return ok();
  });
}

CmdResult form_list(Session& session, const json::Value&) {
  // as_const selects the const overload of active(), as this command only reads.
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  return listed(*state->doc, [](const doc::Item& item) -> std::optional<json::Value> {
    const auto& field = item.extras->form_field;
    // An empty optional tells the walk to leave the item out of the list.
    if (!field) return std::nullopt;
    return json::Value{{"id", item.id.value},
                       {"kind", base::name_of(field->kind)},
                       {"name", field->name},
                       {"value", field->value},
                       {"options", field->options}};
  });
}

CmdResult button_list(Session& session, const json::Value&) {
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  return listed(*state->doc, [](const doc::Item& item) -> std::optional<json::Value> {
    const auto& action = item.extras->button;
    if (!action) return std::nullopt;
    // The action is written by the JSON conversion of its own type, so the row shows the stored
    // action rather than the word given to "button.set".
    return json::Value{{"id", item.id.value}, {"name", item.name.str()}, {"action", json::to_value(*action)}};
  });
}

}  // namespace

// The commands that edit are offered with has_selection and end in two true flags; the two lists
// need only has_doc and end in two false ones.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_button_set, "Convert to Button", {"Object", "Interactive"},
          "{ids?, action: page|firstPage|lastPage|nextPage|previousPage|url|none, page?, url?} — the selected objects "
          "act on release in interactive PDF",
          has_selection, button_set, true, true),
      row(std::nullopt, "button.clear", "Convert to Object", {"Object", "Interactive"}, "{ids?}", has_selection,
          button_clear, true, true),
      row(std::nullopt, k_form_set, "Convert to Form Field", {"Object", "Interactive"},
          "{ids?, kind: textField|checkBox|comboBox|listBox|signature, name?, value?, options?: [string], multiline?, "
          "required?, fontSize?} — interactive PDF form fields",
          has_selection, form_set, true, true),
      row(std::nullopt, "form.clear", "Convert to Object", {}, "{ids?} — no longer a form field", has_selection,
          form_clear, true, true),
      row(std::nullopt, "form.list", "Form Fields", {}, "{} → [{id, kind, name, value, options}]", has_doc, form_list,
          false, false),
      row(std::nullopt, "button.list", "Buttons", {}, "{} → [{id, name, action}]", has_doc, button_list, false, false),
  };
}

}  // namespace vt::engine::cmd::buttons
