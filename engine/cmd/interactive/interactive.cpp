/*
 * Carries out the hyperlink and bookmark commands on the active document's two lists. The handlers
 * that change a list first read their parameters into plain values and then do the change inside
 * `session.edit`, returning an error from there when the target is not found or a reply when it is
 * done. Hyperlinks are found by an id taken from the document's allocator, bookmarks by their
 * place in the vector, so deleting a bookmark renumbers those after it. Listing goes through the
 * read-only state, and going to a source writes the selection without an edit. `specs` binds the
 * handlers to their command ids.
 */
#include "engine/cmd/interactive/interactive.h"

#include "base/json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::interactive {
namespace json = base::json;

namespace {

constexpr std::string_view k_create = "hyperlink.create";

/// A 1-based page number as a stored index: n − 1, with 0 also the first page.
std::uint64_t page_index(std::uint64_t n) { return n == 0 ? 0 : n - 1; }

// The address itself, or the page counted from 1: a stored index of 4 gives "Page 5". The last
// line takes whatever is neither URL nor email to be a page; a new kind of destination needs its
// own branch, since `std::get` throws on it.
std::string default_name(const doc::HyperlinkDest& dest) {
  if (const auto* url = std::get_if<doc::HyperlinkDest::Url>(&dest.kind)) return url->url;
  if (const auto* mail = std::get_if<doc::HyperlinkDest::Email>(&dest.kind)) return mail->address;
  return fmt::format("Page {}", std::get<doc::HyperlinkDest::Page>(dest.kind).page + 1);
}

/// The "ids" array when there is one (its selection left alone), else the selected text when it is
/// not a caret, else the selected items in selection order.
std::vector<doc::HyperlinkSource> sources(const DocState& state, const json::Value& params) {
  std::vector<doc::HyperlinkSource> out;
  // An "ids" array decides alone. When it is empty or cannot be read the result is empty too, and
  // `create` reports that instead of falling back to the selection. An "ids" that is not an array
  // is ignored.
  if (const json::Value* ids = member(params, "ids"); ids != nullptr && ids->is_array()) {
    for (const doc::ItemId id : ids_param(params, "ids").value_or(std::vector<doc::ItemId>{}))
      out.push_back({doc::HyperlinkSource::Item{id}});
    return out;
  }
  // A caret covers no text to link, so it falls through to the selected items.
  if (const auto& text = state.selection.text; text && !text->is_caret()) {
    const auto [start, end] = text->range();
    out.push_back({doc::HyperlinkSource::Text{text->story, start, end}});
    return out;
  }
  // With no items selected either, the result is empty; the caller has to handle that.
  for (const doc::ItemId id : state.selection.items) out.push_back({doc::HyperlinkSource::Item{id}});
  return out;
}

// The argument `id` is the command's own id, used for the error text; the hyperlink's id is the
// "id" member of `params`.
std::expected<std::uint64_t, EngineError> required_id(const json::Value& params, std::string_view id) {
  if (const auto given = id_param(params, "id")) return *given;
  return std::unexpected(bad(id, "missing id"));
}

// Checks only that an index was given. Its range depends on the bookmarks, so the callers compare
// it inside their edit.
std::expected<std::uint64_t, EngineError> required_index(const json::Value& params, std::string_view id) {
  if (const auto given = id_param(params, "index")) return *given;
  return std::unexpected(bad(id, "missing index"));
}

// `T` is deduced from the accessor passed in, which returns a reference, so the list is turned
// into JSON straight from the document.
template <class T>
CmdResult listed(Session& session, const T& (*of)(const doc::Document&)) {
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  return json::to_value(of(*state->doc));
}

const std::vector<doc::Hyperlink>& hyperlinks_of(const doc::Document& d) { return d.hyperlinks; }
const std::vector<doc::Bookmark>& bookmarks_of(const doc::Document& d) { return d.bookmarks; }

// An id that matches nothing is no error: `erase_if` removes nothing and the reply is still ok,
// unlike in `link_edit`.
CmdResult link_delete(Session& session, const json::Value& params) {
  const auto id = required_id(params, "hyperlink.delete");
  if (!id) return std::unexpected(id.error());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::erase_if(d.hyperlinks, [&](const doc::Hyperlink& link) { return link.id == *id; });
    return ok();
  });
}

CmdResult link_list(Session& session, const json::Value&) { return listed(session, hyperlinks_of); }

// Name and destination change independently: `{id: 7, name: "A"}` keeps the destination, and `{id:
// 7, page: 3}` keeps the name and stores page index 2. With neither given the hyperlink stays as
// it was and the reply is ok.
CmdResult link_edit(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "hyperlink.edit";
  const auto id = required_id(params, k_id);
  if (!id) return std::unexpected(id.error());
  const std::optional<doc::HyperlinkDest> dest = dest_param(params);
  const std::optional<std::string> name = str_param(params, "name");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The search runs inside the edit because the iterator has to point into the document being
    // changed.
    const auto it = std::ranges::find(d.hyperlinks, *id, &doc::Hyperlink::id);
    if (it == d.hyperlinks.end()) return std::unexpected(bad(k_id, fmt::format("no hyperlink {}", *id)));
    if (name) it->name = *name;
    if (dest) it->dest = *dest;
    return ok();
  });
}

// Works in two halves: the link is looked up and the selection built from the read-only state,
// then the selection is written. Every error returns in the first half, so a failed call leaves
// the old selection standing.
CmdResult go_to_source(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "hyperlink.goToSource";
  const auto id = required_id(params, k_id);
  if (!id) return std::unexpected(id.error());
  const DocState* seen = std::as_const(session).active();
  if (seen == nullptr) return std::unexpected(EngineError::no_active_document());
  const auto& links = seen->doc->hyperlinks;
  const auto it = std::ranges::find(links, *id, &doc::Hyperlink::id);
  if (it == links.end()) return std::unexpected(bad(k_id, fmt::format("no hyperlink {}", *id)));
  doc::Selection selection;
  if (const auto* text = std::get_if<doc::HyperlinkSource::Text>(&it->source.kind)) {
    doc::TextSel sel{text->story, std::size_t(text->start), std::size_t(text->end), std::nullopt, std::nullopt};
    // The frame is the first one of the story. It stays unset when the story no longer exists or
    // has no frames, which also keeps `front` off an empty list.
    if (const doc::Story* story = seen->doc->story(text->story); story != nullptr && !story->frames.empty())
      sel.frame = story->frames.front();
    selection = doc::Selection::of_text(sel);
  } else {
    selection = doc::Selection::of_items({std::get<doc::HyperlinkSource::Item>(it->source.kind).id});
  }
  // The writable state is fetched only here. `it` and `links` refer to the document seen earlier
  // and are not used past this point; `selection` holds its own values.
  DocState* state = session.active();
  state->selection = std::move(selection);
  // The selection is assigned directly, not through `session.edit`, so the revision is raised by
  // hand.
  state->bump_revision();
  return ok();
}

// The name is trimmed before it is tested, so "  Intro " is stored as "Intro", and a name of white
// space alone fails just like a missing one, before the edit begins.
CmdResult mark_rename(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "bookmark.rename";
  const auto index = required_index(params, k_id);
  if (!index) return std::unexpected(index.error());
  const std::string name(doc::trim_white_space(str_param(params, "name").value_or(std::string())));
  if (name.empty()) return std::unexpected(bad(k_id, "missing name"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Positions count from 0: with three bookmarks 0 to 2 are accepted and 3 answers "no bookmark
    // 3".
    if (*index >= d.bookmarks.size()) return std::unexpected(bad(k_id, fmt::format("no bookmark {}", *index)));
    d.bookmarks[std::size_t(*index)].name = name;
    return ok();
  });
}

// The page is checked before the edit. In a document of four pages, page 4 becomes index 3 and
// passes, while page 5 becomes index 4 and answers "no page 5". A missing page means the first
// one.
CmdResult mark_add(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "bookmark.add";
  const std::uint64_t page = page_index(id_param(params, "page").value_or(0));
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (page >= state->doc->page_count()) return std::unexpected(bad(k_id, fmt::format("no page {}", page + 1)));
  const std::optional<std::string> name = str_param(params, "name");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The size before the push is the new bookmark's position. With two bookmarks present the
    // reply is index 2 and the default name is "Bookmark 3".
    const std::size_t at = d.bookmarks.size();
    d.bookmarks.push_back(doc::Bookmark{name.value_or(fmt::format("Bookmark {}", at + 1)), page, {}, false});
    return json::Value{{"index", at}};
  });
}

// Deleting position 1 of four moves the bookmarks at 2 and 3 to 1 and 2, so positions a caller
// holds from before are stale.
CmdResult mark_delete(Session& session, const json::Value& params) {
  const auto index = required_index(params, "bookmark.delete");
  if (!index) return std::unexpected(index.error());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // An index past the end is skipped and still answers ok; without the test `erase` would get an
    // iterator outside the vector, which is undefined.
    if (*index < d.bookmarks.size()) d.bookmarks.erase(d.bookmarks.begin() + std::ptrdiff_t(*index));
    return ok();
  });
}

CmdResult mark_list(Session& session, const json::Value&) { return listed(session, bookmarks_of); }

}  // namespace

// The first member found wins, so `{url, page}` gives a URL. A page is not compared with the page
// count here, as this reader sees only the parameters.
std::optional<doc::HyperlinkDest> dest_param(const json::Value& params) {
  if (auto url = str_param(params, "url")) return doc::HyperlinkDest{doc::HyperlinkDest::Url{std::move(*url)}};
  if (auto mail = str_param(params, "email")) return doc::HyperlinkDest{doc::HyperlinkDest::Email{std::move(*mail)}};
  if (const auto page = id_param(params, "page")) return doc::HyperlinkDest{doc::HyperlinkDest::Page{page_index(*page)}};
  return std::nullopt;
}

// The order of the checks settles which error is reported when several apply: destination first,
// then the document, then the sources.
CmdResult create(Session& session, const json::Value& params) {
  // 1.
  const std::optional<doc::HyperlinkDest> dest = dest_param(params);
  if (!dest) return std::unexpected(bad(k_create, "give `url`, `email` or `page`"));
  // 2.
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  // 3., 4.
  const std::vector<doc::HyperlinkSource> from = sources(*state, params);
  // Tested before the edit, so a call without sources never starts one.
  if (from.empty()) return std::unexpected(bad(k_create, "select text or frames first"));
  // 5.
  const std::string name = str_param(params, "name").value_or(default_name(*dest));
  // 6., 7.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    json::Value ids = json::Value::array();
    // Three sources make three hyperlinks, each with a fresh id but with the same name and its own
    // copy of the destination. The ids in the reply follow the order of the sources.
    for (const doc::HyperlinkSource& source : from) {
      const std::uint64_t id = d.alloc();
      d.hyperlinks.push_back(doc::Hyperlink{id, name, source, *dest});
      ids.push_back(id);
    }
    return json::Value{{"ids", std::move(ids)}};
  });
}

// The two flags that end a row go with how its handler works: false, false where it only reads;
// true, false for "hyperlink.goToSource", which sets the selection without an edit; true, true
// where it goes through `session.edit`. A new row should follow the same pattern.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_create, "New Hyperlink…", {"Type", "Hyperlinks & Cross-References"},
          "{url? | email? | page? (1-based), name?, ids?} — from the selected text, or the selected frames", has_doc,
          create, true, true),
      row(std::nullopt, "hyperlink.delete", "Delete Hyperlink", {}, "{id}", has_doc, link_delete, true, true),
      row(std::nullopt, "hyperlink.list", "Hyperlinks", {}, "{}", has_doc, link_list, false, false),
      row(std::nullopt, "hyperlink.edit", "Hyperlink Options…", {}, "{id, name?, url? | email? | page? (1-based)}",
          has_doc, link_edit, true, true),
      row(std::nullopt, "hyperlink.goToSource", "Go To Source", {}, "{id} — selects the hyperlink's text or frame",
          has_doc, go_to_source, true, false),
      row(std::nullopt, "bookmark.rename", "Rename Bookmark", {}, "{index, name}", has_doc, mark_rename, true, true),
      row(std::nullopt, "bookmark.add", "New Bookmark", {},
          "{name?, page? (1-based; default: current selection's page or 1)}", has_doc, mark_add, true, true),
      row(std::nullopt, "bookmark.delete", "Delete Bookmark", {}, "{index}", has_doc, mark_delete, true, true),
      row(std::nullopt, "bookmark.list", "Bookmarks", {}, "{}", has_doc, mark_list, false, false),
  };
}

}  // namespace vt::engine::cmd::interactive
