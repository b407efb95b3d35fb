/*
 * Resolves the ways a command can name a parent spread, and carries out the commands that create,
 * delete, show and re-base parents. parent_ref is the strict resolver: it keeps an absent key
 * apart from an explicit null and refuses ambiguous names. parent_spread_index is a looser lookup
 * that gives a list position. Changes to the document go through session.edit, while whether
 * parents are shown is a flag in the session's document state and is set outside it.
 */
#include "engine/cmd/layout/parents.h"

#include "base/json.h"

#include <fmt/format.h>

#include "doc/pagination.h"
#include "doc/parents.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::parents {
namespace json = base::json;
namespace {

std::string label_of(const doc::Spread& spread) { return spread.parent ? spread.parent->label() : std::string(); }

}  // namespace

std::expected<ParentRef, EngineError> parent_ref(std::string_view id, const doc::Document& document,
                                                 const json::Value* value) {
  // A null pointer means that the key was absent, JSON null that the caller asked for no parent.
  // Some callers treat the two differently, so they must not be merged here.
  if (value == nullptr) return ParentRef{};
  if (value->is_null()) return ParentRef{ParentRef::Kind::none};
  if (value->is_number()) {
    if (is_index(*value)) {
      const doc::SpreadId sid{value->get<std::uint64_t>()};
      if (doc::parent_index(document, sid)) return ParentRef{ParentRef::Kind::id, sid};
    }
    return std::unexpected(bad(id, fmt::format("no parent with id {}", shown(*value))));
  }
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    // Tested before the names, so a parent whose label is "[None]" can be reached only by its id.
    if (text == "[None]") return ParentRef{ParentRef::Kind::none};
    std::vector<doc::SpreadId> found;
    for (const auto& p : *document.parents)
      if (p->parent && p->parent->label() == text) found.push_back(p->id);
    // Prefixes are tried only when no label matched, so a parent labelled "A" wins over one with
    // the prefix "A". Two matches within the same round are refused instead of taking the first.
    if (found.empty())
      for (const auto& p : *document.parents)
        if (p->parent && p->parent->prefix == text) found.push_back(p->id);
    if (found.empty()) return std::unexpected(bad(id, fmt::format("no parent named `{}`", text)));
    if (found.size() > 1)
      return std::unexpected(bad(id, fmt::format("more than one parent is named `{}`: give its id", text)));
    return ParentRef{ParentRef::Kind::id, found.front()};
  }
  return std::unexpected(bad(id, "`parent` is a parent id, a parent name or null"));
}

// Unlike in parent_ref, a number here is a position in the parent list and not a spread id. A
// string takes the first parent whose prefix or label equals it, even if a later one matches too.
std::optional<std::size_t> parent_spread_index(const doc::Document& document, const json::Value& value) {
  const doc::SpreadList& list = *document.parents;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto& info = list[k]->parent;
      if (info && (info->prefix == text || info->label() == text)) return k;
    }
    return std::nullopt;
  }
  if (is_index(value) && value.get<std::uint64_t>() < list.size()) return value.get<std::size_t>();
  return std::nullopt;
}

CmdResult parent_new(Session& session, const json::Value& params) {
  const std::string name = str_param(params, "name").value_or("Parent");
  const std::optional<std::string> given = str_param(params, "prefix");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::string prefix = given ? *given : doc::next_parent_prefix(d);
    const doc::Page* tpl = d.page(0);
    const doc::Columns cols = tpl ? tpl->columns : doc::Columns{};
    // The first document page is the pattern for the new parent. Without pages, default columns
    // and margins of 36 points (half an inch) are used.
    const doc::Margins margins = tpl ? tpl->margins : doc::Margins::uniform(36.0);
    const doc::SpreadId sid = doc::add_parent(d, prefix, name, cols.count, margins, cols.gutter);
    if (tpl) {
      const doc::Page template_page = *tpl;
      doc::Spread& spread = d.parent_mut(d.parents->size() - 1);
      for (doc::Page& page : spread.pages) {
        doc::Columns taken = page.columns_from(template_page);
        // add_parent received only the column count and the gutter, so custom column positions are
        // carried over separately. They are taken only if they fit the margin box width of the new
        // page; otherwise the page keeps the columns it was created with.
        if (taken.valid_positions(page.margin_rect().width())) page.columns.positions = std::move(taken.positions);
      }
    }
    return json::Value{{"id", sid.value}, {"prefix", prefix}};
  });
}

CmdResult parent_delete(Session& session, const json::Value& params) {
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad("layout.parents.delete", "missing parent id"));
  CmdResult r = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (auto done = doc::delete_parent(d, doc::SpreadId{*id}); !done) return std::unexpected(EngineError::from(done.error()));
    selection = doc::Selection{};
    return ok();
  });
  // Once the last parent is gone, there is nothing left to show. The flag belongs to DocState,
  // which the edit lambda does not receive, so it is changed afterwards and only if the deletion
  // succeeded.
  if (r) {
    DocState* state = session.active();
    if (state && state->doc->parents->empty()) state->show_parents = false;
  }
  return r;
}

CmdResult parent_edit(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.parents.edit";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  DocState& state = **got;
  const doc::Document& d = *state.doc;
  std::optional<doc::SpreadId> shown;
  const json::Value* p = member(params, "parent");
  if (p && !p->is_null()) {
    auto ref = parent_ref(id, d, p);
    if (!ref) return std::unexpected(std::move(ref.error()));
    if (!ref->is_id()) return std::unexpected(bad(id, "`parent` names a parent to show"));
    shown = ref->id;
  }
  const json::Value* on_value = member(params, "on");
  const bool was = state.show_parents;
  // A boolean `on` decides; failing that, naming a parent turns the view on, and with neither the
  // view is toggled. With parents hidden, {} shows them and a second {} hides them again.
  const bool on = on_value && on_value->is_boolean() ? on_value->get<bool>() : (shown ? true : !was);
  std::optional<std::size_t> index;
  std::optional<doc::SpreadId> answered;
  if (shown && on) {
    index = doc::parent_index(d, *shown);
    // Switching on without a name picks the first parent, but only if parents were hidden before.
    // In the remaining cases no spread is requested and the answer's parent is null, as with a
    // named parent and `on` false.
    answered = shown;
  } else if (!shown && !was && on && !d.parents->empty()) {
    index = 0;
    answered = (*d.parents)[0]->id;
  }
  state.show_parents = on;
  state.selection = doc::Selection{};
  state.bump_revision();
  if (index)
    session.ui_requests.emplace_back(ui_request::View{
        JsonValue(json::Value{{"showSpread", {{"kind", "parent"}, {"index", *index}}}})});
  return json::Value{{"on", on}, {"parent", answered ? json::Value(answered->value) : json::Value()}};
}

CmdResult parent_options(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.parents.options";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const doc::Document& d = *(*got)->doc;
  auto target = parent_ref(id, d, member(params, "parent"));
  if (!target) return std::unexpected(std::move(target.error()));
  if (!target->is_id()) return std::unexpected(bad(id, "`parent` names the parent to change"));
  const std::optional<std::size_t> index = doc::parent_index(d, target->id);
  if (!index) return std::unexpected(bad(id, fmt::format("no parent with id {}", target->id.value)));
  auto base = parent_ref(id, d, member(params, "basedOn"));
  if (!base) return std::unexpected(std::move(base.error()));
  // `basedOn` has to be present, since null is a real choice here: it detaches the parent from its
  // base.
  if (base->kind == ParentRef::Kind::not_given)
    return std::unexpected(bad(id, "missing `basedOn` (a parent, or null for [None])"));
  const std::string label = label_of(*(*d.parents)[*index]);
  std::optional<std::string> base_label;
  if (base->is_id()) {
    // The index can be dereferenced unchecked because parent_ref has just found this id in the
    // same document.
    base_label = label_of(*(*d.parents)[*doc::parent_index(d, base->id)]);
    // Refuses a base that leads back to this parent, as when A is based on B and B is then to be
    // based on A.
    if (doc::parent_base_cycles(d, *index, base->id))
      return std::unexpected(bad(id, fmt::format("{} cannot be based on {}: that would make a cycle", label, *base_label)));
  }
  json::Value result{{"parent", label}, {"basedOn", base_label ? json::Value(*base_label) : json::Value()}};
  const std::optional<doc::SpreadId> wanted = base->parent();
  // If the base is already the wanted one, the answer is returned without opening an edit.
  if ((*d.parents)[*index]->parent->based_on == wanted) return result;
  return session.edit([&](doc::Document& copy, doc::Selection&) -> CmdResult {
    if (*index >= copy.parents->size()) return std::unexpected(bad(id, "no such parent"));
    copy.parent_mut(*index).parent->based_on = wanted;
    return result;
  });
}

}  // namespace vt::engine::cmd::layout::parents
