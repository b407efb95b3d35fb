/*
 * Lists, creates, fills, trims, reorders, renames and deletes a document's articles. A changing
 * command reads its parameters first, then runs its checks and its change inside one
 * `session.edit` call, so lookup and change see the same document. Commands that work on one
 * existing article share `on_article`, which finds it by name and passes it to a lambda. `specs`
 * binds the handlers to their command ids.
 */
#include "engine/cmd/articles/articles.h"

#include "base/json.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/hyperlink.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::articles {
namespace json = base::json;

namespace {

bool named(const std::vector<doc::Article>& list, std::string_view name) {
  return std::ranges::any_of(list, [&](const doc::Article& a) { return a.name == name; });
}

/// "ids" when it is an array, else the selected items.
std::vector<doc::ItemId> listed_ids(const Session& session, const json::Value& params) {
  // The test is on the optional, not on the list's length, so an empty list that was given is used
  // as it is and doesn't fall back to the selection.
  if (auto ids = ids_param(params, "ids")) return *ids;
  const DocState* state = session.active();
  return state != nullptr ? state->selection.items : std::vector<doc::ItemId>{};
}

EngineError exists(std::string_view id, std::string_view name) {
  return bad(id, fmt::format("an article named `{}` exists", name));
}

/// Runs `change` on the first article named "name" (empty when not a string) inside one edit.
template <class Change>
CmdResult on_article(Session& session, const json::Value& params, std::string_view id, Change change) {
  const std::string name = str_param(params, "name").value_or(std::string());
  // The search runs inside the edit because the reference passed to `change` points into
  // `d.articles`. `change` must therefore not add or remove articles while it uses that reference.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const auto it = std::ranges::find(d.articles, name, &doc::Article::name);
    if (it == d.articles.end()) return std::unexpected(bad(id, fmt::format("no article `{}`", name)));
    return change(d, *it);
  });
}

CmdResult list(Session& session, const json::Value&) {
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  return json::to_value(state->doc->articles);
}

CmdResult make(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "article.new";
  const std::optional<std::string> given = str_param(params, "name");
  const std::vector<doc::ItemId> ids = listed_ids(session, params);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1., 2.
    std::optional<std::string> name = given;
    if (name && named(d.articles, *name)) return std::unexpected(exists(k_id, *name));
    // With k articles, k + 1 candidates always include a free one. If "Article 1" and "Article 3"
    // exist, n = 1 is taken and n = 2 gives "Article 2", which ends the loop.
    for (std::size_t n = 1; !name && n <= d.articles.size() + 1; ++n)
      if (std::string candidate = fmt::format("Article {}", n); !named(d.articles, candidate)) name = candidate;
    if (!name) return std::unexpected(bad(k_id, "no free article name"));
    // 3.
    doc::Article article{*name, {}, true};
    // Ids the document can't find are skipped without an error, so a new article may start out
    // empty.
    for (const doc::ItemId id : ids)
      if (d.find(id)) article.items.push_back(id);
    // 4.
    d.articles.push_back(std::move(article));
    // The name is returned because it may have been generated here.
    return json::Value{{"name", *name}};
  });
}

CmdResult add(Session& session, const json::Value& params) {
  const std::vector<doc::ItemId> ids = listed_ids(session, params);
  return on_article(session, params, "article.add", [&](const doc::Document& d, doc::Article& a) -> CmdResult {
    // The search covers the ids appended so far, so a repeated id lands once: items [4, 7] with
    // ids [7, 9, 9] become [4, 7, 9] if the document holds 9.
    for (const doc::ItemId id : ids)
      if (d.find(id) && std::ranges::find(a.items, id) == a.items.end()) a.items.push_back(id);
    return ok();
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  const std::vector<doc::ItemId> ids = listed_ids(session, params);
  return on_article(session, params, "article.remove", [&](const doc::Document&, doc::Article& a) -> CmdResult {
    // Ids aren't looked up in the document, so an entry whose item is gone can still be taken out.
    // Ids the article doesn't list have no effect.
    std::erase_if(a.items, [&](doc::ItemId id) { return std::ranges::find(ids, id) != ids.end(); });
    return ok();
  });
}

CmdResult options(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "article.options";
  const json::Value* flag = member(params, "export");
  const std::optional<std::vector<doc::ItemId>> order = ids_param(params, "order");
  const std::optional<std::string> to = str_param(params, "to");
  // The name check comes before the first assignment, so a refused rename leaves the export flag
  // and the order as they were. Renaming an article to its own name passes.
  return on_article(session, params, k_id, [&](const doc::Document& d, doc::Article& a) -> CmdResult {
    // Two articles of one name could no longer be told apart, and deleting one would delete both.
    if (to && *to != a.name && named(d.articles, *to)) return std::unexpected(exists(k_id, *to));
    if (flag != nullptr && flag->is_boolean()) a.export_ = flag->get<bool>();
    // Reordering neither adds nor loses members: listed members come first, the rest follow in
    // their old order. Items [1, 2, 3, 4] with order [3, 9, 1] become [3, 1, 2, 4]; 9 is not a
    // member and is dropped.
    if (order) {
      std::vector<doc::ItemId> items;
      for (const doc::ItemId id : *order)
        if (std::ranges::find(a.items, id) != a.items.end()) items.push_back(id);
      for (const doc::ItemId id : a.items)
        if (std::ranges::find(*order, id) == order->end()) items.push_back(id);
      a.items = std::move(items);
    }
    if (to) a.name = *to;
    return ok();
  });
}

CmdResult remove_article(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "article.delete";
  const std::string name = str_param(params, "name").value_or(std::string());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The number of erased articles doubles as the existence check. The items an article listed
    // stay in the document.
    if (std::erase_if(d.articles, [&](const doc::Article& a) { return a.name == name; }) == 0)
      return std::unexpected(bad(k_id, fmt::format("no article `{}`", name)));
    return ok();
  });
}

}  // namespace

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "article.list", "Articles", {}, "{} → [{name, items, export}]", has_doc, list, false, false),
      row(std::nullopt, "article.new", "New Article", {"Window", "Articles"},
          "{name?, ids? (default: the selection)} → {name}", has_doc, make, true, true),
      row(std::nullopt, "article.add", "Add Selection to Article", {},
          "{name, ids? (default: the selection)} — appended in order", has_doc, add, true, true),
      row(std::nullopt, "article.remove", "Remove from Article", {}, "{name, ids}", has_doc, remove, true, true),
      row(std::nullopt, "article.options", "Article Options", {},
          "{name, to?: new name, export?: bool, order?: [ids] (reorder)}", has_doc, options, true, true),
      row(std::nullopt, "article.delete", "Delete Article", {}, "{name}", has_doc, remove_article, true, true),
  };
}

}  // namespace vt::engine::cmd::articles
