/*
 * Keeps two stores of snippets on the session, an object library and a conveyor, and moves
 * document objects in and out of them through the snippet helpers. The library is treated as a
 * value: adding or removing copies it, edits the copy and hands it to install, which writes the
 * file and then swaps the session's pointer. Opening parses text and swaps without writing;
 * closing just drops the pointer. The conveyor is a list of labels with raw snippet bytes, changed
 * in place and held in memory. The table in specs ties each handler to its command name and
 * availability check.
 */
#include "engine/cmd/library/library.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/file/snippets.h"
#include "engine/cmd/library/library_file.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::library {
namespace {

using Json = base::json::Value;
namespace fs = std::filesystem;

constexpr std::string_view k_open = "library.open";
constexpr std::string_view k_add = "library.add";
constexpr std::string_view k_place = "library.place";
constexpr std::string_view k_remove = "library.remove";
constexpr std::string_view k_conveyor_place = "conveyor.place";

EngineError no_library(std::string_view id) { return bad(id, "no library open"); }

/// Writes the library to its path; nothing for one without a path.
std::expected<void, EngineError> save(const Library& library) {
  // A library without a path counts as saved, so changes to one opened from JSON text still reach
  // the session and live only there.
  if (!library.path) return {};
  const std::string text = library_text(library.items, true);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto w = io::write_file(fs::path(*library.path), std::span(bytes, text.size())); !w)
    return std::unexpected(EngineError::message(w.error()));
  return {};
}

/// The changed copy, saved first and only then the session's.
std::expected<void, EngineError> install(Session& session, Library library) {
  // Returning here leaves session.library pointing at the old value, so memory never runs ahead of
  // the file.
  if (auto s = save(library); !s) return std::unexpected(std::move(s.error()));
  // A fresh object replaces the pointer instead of the old one being edited, so whoever still
  // holds the old pointer keeps seeing the old items.
  session.library = std::make_shared<Library>(std::move(library));
  return {};
}

/// The entry the "index" names, or "`index` required" / "no item {}".
std::expected<std::size_t, EngineError> entry_index(const Library& library, const Json& params, std::string_view id) {
  const Json* v = member(params, "index");
  if (v == nullptr || !is_index(*v)) return std::unexpected(bad(id, "`index` required"));
  const std::uint64_t at = v->get<std::uint64_t>();
  // The range check is done on the 64-bit value, before the narrowing to size_t. With three items,
  // 0 to 2 pass and 3 gives "no item 3".
  if (at >= library.items.size()) return std::unexpected(bad(id, fmt::format("no item {}", at)));
  return static_cast<std::size_t>(at);
}

/// The item's default label without its angle brackets ("<rectangle>" → "rectangle").
std::string bare_label(std::string_view label) {
  // Only the ends are trimmed; a bracket between other characters stays. For "<rectangle>" first
  // is 1 and last is 9, so 9 characters are kept. A label of nothing but brackets, or an empty
  // one, finds no first character and gives an empty string.
  const std::size_t first = label.find_first_not_of("<>");
  if (first == std::string_view::npos) return {};
  const std::size_t last = label.find_last_not_of("<>");
  return std::string(label.substr(first, last - first + 1));
}

// Empty when no document is active or the id names no item, so callers need no check of their own.
std::string default_label(const Session& session, doc::ItemId id) {
  const DocState* state = session.active();
  const doc::Item* item = state ? state->doc->item(id) : nullptr;
  return item ? bare_label(item->default_label()) : std::string();
}

// Goes through install, so with a path the empty library is written at once, and a path that can't
// be written fails here with the previously open library still in place.
CmdResult library_new(Session& session, const Json& params) {
  auto path = path_param(params, "library.new");
  if (!path) return std::unexpected(std::move(path.error()));
  Library library{.items = {}, .path = std::move(*path)};
  if (auto i = install(session, std::move(library)); !i) return std::unexpected(std::move(i.error()));
  return ok();
}

CmdResult library_open(Session& session, const Json& params) {
  std::string text;
  std::optional<std::string> path;
  // A string `json` wins over `path`, and then path stays empty, so later changes are not written
  // anywhere. A `json` of another type is passed over and `path` is tried.
  if (const Json* json = member(params, "json"); json && json->is_string()) {
    text = json->get<std::string>();
  } else if (auto given = path_param(params, k_open); !given) {
    // This branch is for a path parameter that was refused; one that was merely not given falls
    // through to the last branch.
    return std::unexpected(std::move(given.error()));
  } else if ((path = std::move(*given))) {
    auto bytes = io::read_file(fs::path(*path), k_max_library_bytes);
    if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
    text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  } else {
    return std::unexpected(bad(k_open, "`path` or `json` required"));
  }
  // Parsing finishes before the session is touched, so text that is not a library leaves the open
  // one as it was.
  auto items = parse_library(text);
  if (!items) return std::unexpected(bad(k_open, fmt::format("not a library: {}", items.error())));
  // Counted now because the items are moved away on the next line.
  const std::size_t count = items->size();
  // Set directly and not through install: the items were just read, so there is nothing to write
  // back.
  session.library = std::make_shared<Library>(Library{.items = std::move(*items), .path = std::move(path)});
  return Json{{"items", count}};
}

CmdResult library_list(Session& session, const Json&) {
  Json out = Json::array();
  // No open library lists as an empty array, not an error.
  if (!session.library) return out;
  const auto& items = session.library->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    out.push_back(Json{{"index", i}, {"name", items[i].name}, {"description", items[i].description}});
  return out;
}

CmdResult library_json(Session& session, const Json&) {
  return Json{{"json", library_text(session.library ? session.library->items : std::vector<LibraryItem>{}, false)}};
}

// Stores the current selection as a Base64 snippet at the end of the library. The row for this
// command checks for a selection, not for a library, so the handler has to check for the library
// itself.
CmdResult library_add(Session& session, const Json& params) {
  if (!session.library) return std::unexpected(no_library(k_add));
  auto snippet = file::snippets::snippet_bytes(session);
  if (!snippet) return std::unexpected(std::move(snippet.error()));
  const std::vector<doc::ItemId>& selected = session.active()->selection.items;
  std::string name;
  // The default name depends on the selection: three objects give "3 objects", while a single one
  // gives its own name or, when that is empty, its default label without brackets.
  if (selected.size() >= 2) {
    name = fmt::format("{} objects", selected.size());
  } else if (selected.size() == 1) {
    const doc::Item* item = session.active()->doc->item(selected.front());
    if (item) name = item->name.empty() ? bare_label(item->default_label()) : item->name.str();
  }
  // A given string replaces the default name even when it is empty; a value of another type is
  // ignored.
  if (const Json* n = member(params, "name"); n && n->is_string()) name = n->get<std::string>();
  std::string description;
  if (const Json* d = member(params, "description"); d && d->is_string()) description = d->get<std::string>();
  // The session's library stays untouched until install has saved this copy.
  Library changed = *session.library;
  changed.items.push_back(LibraryItem{.name = std::move(name), .description = std::move(description),
                                      .snippet = base::base64::encode(std::span<const std::uint8_t>(*snippet))});
  const std::size_t index = changed.items.size() - 1;
  if (auto i = install(session, std::move(changed)); !i) return std::unexpected(std::move(i.error()));
  return Json{{"index", index}};
}

CmdResult library_place(Session& session, const Json& params) {
  if (!session.library) return std::unexpected(no_library(k_place));
  auto at = entry_index(*session.library, params, k_place);
  if (!at) return std::unexpected(std::move(at.error()));
  // The text is copied out: placing runs other commands' code, which must not see it move.
  const std::string snippet = session.library->items[*at].snippet;
  // The caller's parameters go along with the snippet added, which is how spread, x and y reach
  // the placing code.
  return file::snippets::snippet_place(session, with_param(params, "base64", snippet));
}

CmdResult library_remove(Session& session, const Json& params) {
  if (!session.library) return std::unexpected(no_library(k_remove));
  auto at = entry_index(*session.library, params, k_remove);
  if (!at) return std::unexpected(std::move(at.error()));
  Library changed = *session.library;
  changed.items.erase(changed.items.begin() + static_cast<std::ptrdiff_t>(*at));
  if (auto i = install(session, std::move(changed)); !i) return std::unexpected(std::move(i.error()));
  return ok();
}

CmdResult library_close(Session& session, const Json&) {
  // Nothing is saved here, because install has already written every change for a library with a
  // path. One without a path loses its contents unless its text was fetched first.
  session.library.reset();
  return ok();
}

// Adds one conveyor entry per target object, not one for the whole group. The snippet helper works
// on the session's selection, so each object is selected alone in turn and the user's selection is
// put back at the end.
CmdResult conveyor_collect(Session& session, const Json& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  DocState* state = session.active();
  if (state == nullptr) return Json{{"count", session.conveyor.size()}};
  const doc::Selection before = state->selection;
  // A default-constructed expected holds success, so this stays good unless a snippet fails.
  std::expected<void, EngineError> failed;
  for (const doc::ItemId id : *ids) {
    std::string label = default_label(session, id);
    state->selection = doc::Selection::of_items({id});
    auto snippet = file::snippets::snippet_bytes(session);
    if (!snippet) {
      failed = std::unexpected(std::move(snippet.error()));
      // Leaves the loop instead of returning, so that the selection is restored on the failure
      // path too. Entries added before the failure stay on the conveyor.
      break;
    }
    session.conveyor.emplace_back(std::move(label),
                                  std::string(reinterpret_cast<const char*>(snippet->data()), snippet->size()));
  }
  state->selection = before;
  if (!failed) return std::unexpected(std::move(failed.error()));
  // The count is the conveyor's whole length: with two entries already there, collecting three
  // objects answers 5.
  return Json{{"count", session.conveyor.size()}};
}

CmdResult conveyor_place(Session& session, const Json& params) {
  const Json* v = member(params, "index");
  // A missing index, or a value that is not an index, means the first entry.
  const std::uint64_t at = v && is_index(*v) ? v->get<std::uint64_t>() : 0;
  if (at >= session.conveyor.size()) return std::unexpected(bad(k_conveyor_place, "the conveyor is empty"));
  // The conveyor holds raw bytes, while the placing helper takes Base64 as the library stores it.
  const std::string snippet = base::base64::encode(std::string_view(session.conveyor[at].second));
  auto placed = file::snippets::snippet_place(session, with_param(params, "base64", snippet));
  // A failed placement returns before the erase, so the object stays on the conveyor and can be
  // placed again.
  if (!placed) return placed;
  const Json* keep = member(params, "keep");
  // Only a literal true for `keep` holds the entry back. The index is tested again because the
  // placing call had the session in its hands. After an erase the later entries move down one, so
  // placing index 0 repeatedly hands objects out in the order they were collected.
  if (!(keep && keep->is_boolean() && keep->get<bool>()) && at < session.conveyor.size())
    session.conveyor.erase(session.conveyor.begin() + static_cast<std::ptrdiff_t>(at));
  return placed;
}

CmdResult conveyor_list(Session& session, const Json&) {
  Json out = Json::array();
  for (const auto& [label, bytes] : session.conveyor) out.push_back(label);
  return out;
}

CmdResult conveyor_clear(Session& session, const Json&) {
  session.conveyor.clear();
  return ok();
}

}  // namespace

std::optional<std::string> has_library(const Session& session) {
  if (session.library) return std::nullopt;
  return "no library open";
}

// Adding and placing are gated on a selection or a document rather than on an open library, so
// those handlers answer "no library open" themselves.
std::vector<CommandSpec> specs() {
  constexpr std::nullopt_t none = std::nullopt;
  return {
      row(none, "library.new", "New Library", {"File", "New"},
          "{path?} \u2014 an empty Object Library (saved to `path` when given)", always, library_new, true, false),
      row(none, k_open, "Open Library", {}, "{path | json} \u2192 {items}", always, library_open, true, false),
      row(none, "library.list", "Library Items", {}, "{} \u2192 [{index, name, description}]", has_library,
          library_list, false, false),
      row(none, "library.json", "Library Contents", {},
          "{} \u2192 the library as JSON text (to save where there's no file system)", has_library, library_json,
          false, false),
      row(none, k_add, "Add Item", {}, "{name?, description?} \u2014 the selection \u2192 {index}", has_selection,
          library_add, true, false),
      row(none, k_place, "Place Item", {},
          "{index, spread?, x?, y?} \u2014 at its original position unless x/y (top-left) are given", has_doc,
          library_place, true, true),
      row(none, k_remove, "Delete Item", {}, "{index}", has_library, library_remove, true, false),
      row(none, "conveyor.collect", "Collect", {},
          "{ids? (default: the selection)} \u2014 each object onto the Content Collector conveyor \u2192 {count}",
          has_selection, conveyor_collect, true, false),
      row(none, k_conveyor_place, "Place", {},
          "{index? (0), spread?, x?, y?, keep?: bool (stay on the conveyor)} \u2014 the Content Placer: the "
          "collected object at x/y (top-left)",
          has_doc, conveyor_place, true, true),
      row(none, "conveyor.list", "Conveyor", {}, "{} \u2192 [name]", always, conveyor_list, false, false),
      row(none, "conveyor.clear", "Clear Conveyor", {}, "{}", always, conveyor_clear, true, false),
      row(none, "library.close", "Close Library", {}, "{}", has_library, library_close, true, false),
  };
}

}  // namespace vt::engine::cmd::library
