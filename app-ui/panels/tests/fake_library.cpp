/*
 * Answers the library, conveyor, book and data merge commands for panel tests, with simple
 * handlers in place of the program's. Library and book state lives in one process-wide `Held`
 * record that `reset()` empties, while data merge works on the active document itself and the
 * conveyor on the session. A table ties each command id to its handler and to a kind, from which
 * `joined` derives the flags of the registry row. The three public registries differ only in which
 * table rows replace the program's, and each is built once on first use.
 */
#include "app-ui/panels/tests/fake_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "doc/data_merge.h"
#include "doc/document.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/readers.h"
#include "engine/command.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::kit::library {
namespace {

using Json = base::json::Value;
using engine::CmdResult;
using engine::EngineError;
using engine::Session;

CmdResult fail(std::string text) {
  return std::unexpected(EngineError::message(text));
}

// None for a missing or non-string `path`; an empty string passes.
std::optional<std::string> path_of(const Json& p) {
  if (!p.is_object() || !p.contains("path") || !p["path"].is_string()) return std::nullopt;
  return p["path"].get<std::string>();
}

// Takes only an unsigned number below `size`, so a negative number or a fraction gives none. With
// three items 2 is valid and 3 is not, and with an empty list no index is.
std::optional<std::size_t> index_of(const Json& p, std::size_t size) {
  if (!p.is_object() || !p.contains("index") || !p["index"].is_number_unsigned()) return std::nullopt;
  const auto i = p["index"].get<std::uint64_t>();
  return i < size ? std::optional<std::size_t>(i) : std::nullopt;
}

// [SECTION] Library and conveyor

CmdResult lib_list(Session&, const Json&) {
  if (!held().library) return fail("no library open");
  // A list the test has set goes out as it is, in place of one built from `items`, but still only
  // while a library is open.
  if (held().listed) return *held().listed;
  Json out = Json::array();
  for (std::size_t i = 0; i < held().items.size(); ++i)
    out.push_back(Json{{"index", i}, {"name", held().items[i]}, {"description", ""}});
  return out;
}

CmdResult lib_open(Session&, const Json& p) {
  const auto path = path_of(p);
  if (!path) return fail("`path` required");
  // The disk is never asked: a path containing "missing" plays the file that does not exist, and
  // any other opens. The library open before stays open on failure.
  if (path->find("missing") != std::string::npos) return fail(*path + ": no such file");
  held().library = *path;
  return Json{{"items", held().items.size()}};
}

// Empties the items and goes on as `lib_open`, so a new library answers with 0 items.
CmdResult lib_new(Session& s, const Json& p) {
  held().items.clear();
  return lib_open(s, p);
}

CmdResult lib_add(Session& s, const Json&) {
  if (!held().library) return fail("no library open");
  const engine::DocState* state = s.active();
  // Needs an active document with something selected, though the objects themselves are not
  // stored; an item is just its name.
  if (!state || state->selection.items.empty()) return fail("select objects first");
  // Named by position, counted from 1, while the answer's index counts from 0: the first item
  // added to an empty library is "Item 1" at index 0.
  held().items.push_back("Item " + std::to_string(held().items.size() + 1));
  return Json{{"index", held().items.size() - 1}};
}

CmdResult lib_place(Session& s, const Json& p) {
  const auto i = index_of(p, held().items.size());
  if (!i) return fail("no such library item");
  // An item a test names "Ghost" plays one that is listed but can no longer be placed. It fails
  // before the edit starts, so the document is not touched.
  if (held().items[*i] == "Ghost") return fail("the item's objects are gone");
  // Placing runs as a real edit: one new object is put into the document and becomes the whole
  // selection, and its id is the answer.
  return s.edit([](doc::Document& d, doc::Selection& sel) -> CmdResult {
    sel.items = {doc::page_kit::put(d, 0, 20.0, 60.0)};
    return Json{{"ids", Json::array({sel.items[0].value})}};
  });
}

CmdResult lib_remove(Session&, const Json& p) {
  const auto i = index_of(p, held().items.size());
  if (!i) return fail("no such library item");
  // Later items move down by one, so an index from an earlier list no longer fits: after removing
  // 0, the old item 1 is found at 0.
  held().items.erase(held().items.begin() + std::ptrdiff_t(*i));
  return engine::cmd::ok();
}

// The conveyor is part of the session, so `reset()` does not empty it.
CmdResult conveyor_clear(Session& s, const Json&) {
  s.conveyor.clear();
  return engine::cmd::ok();
}

// [SECTION] Book

CmdResult book_list(Session&, const Json&) {
  if (!held().book) return fail("no book open");
  return Json{{"path", *held().book}, {"styleSource", held().style_source}, {"documents", held().documents}};
}

CmdResult book_open(Session&, const Json& p) {
  const auto path = path_of(p);
  if (!path) return fail("`path` required");
  // Fails by name as `lib_open` does, and keeps the book that was open.
  if (path->find("missing") != std::string::npos) return fail(*path + ": no such file");
  held().book = *path;
  return Json{{"documents", held().documents}};
}

// Drops the documents and makes index 0 the style source again before opening, so the answer lists
// no documents.
CmdResult book_new(Session& s, const Json& p) {
  held().documents = Json::array();
  held().style_source = 0;
  return book_open(s, p);
}

CmdResult book_add(Session&, const Json& p) {
  if (!held().book) return fail("no book open");
  const auto path = path_of(p);
  if (!path) return fail("`path` required");
  if (path->find("missing") != std::string::npos) return fail(*path + ": no such file");
  // Goes to the end of the book as a single page with first page 1; the number stays so until
  // `book_paginate` runs.
  held().documents.push_back(Json{{"path", *path}, {"pages", 1}, {"firstPage", 1}});
  return engine::cmd::ok();
}

CmdResult book_remove(Session&, const Json& p) {
  const auto i = index_of(p, held().documents.size());
  if (!i) return fail("no such document in the book");
  held().documents.erase(held().documents.begin() + std::ptrdiff_t(*i));
  return engine::cmd::ok();
}

CmdResult book_source(Session&, const Json& p) {
  const auto i = index_of(p, held().documents.size());
  if (!i) return fail("no such document in the book");
  held().style_source = std::int64_t(*i);
  return engine::cmd::ok();
}

// Numbers the documents one after another from page 1. Documents of 4, 2 and 3 pages get first
// pages 1, 5 and 7, and the answer is 9 pages in 3 chapters.
CmdResult book_paginate(Session&, const Json&) {
  if (!held().book) return fail("no book open");
  std::uint64_t next = 1;
  for (Json& d : held().documents) {
    d["firstPage"] = next;
    // A document without `pages` adds none, so the one after it gets the same first page.
    next += d.value("pages", std::uint64_t{0});
  }
  // `next` is the page after the last, hence the minus one; an empty book gives 0.
  return Json{{"pages", next - 1}, {"chapters", held().documents.size()}};
}

CmdResult book_sync(Session&, const Json&) {
  return held().book ? engine::cmd::ok() : fail("no book open");
}

// Writes no file: it gives back the path asked for, or an empty one, with zero counts.
CmdResult book_export(Session&, const Json& p) {
  if (!held().book) return fail("no book open");
  return Json{{"path", path_of(p).value_or("")}, {"bytes", 0}, {"pages", 0}};
}

// [SECTION] Data merge: a header line of names (a name ending in "@" is an image field, "#" a QR
// field) and a line per record, split at commas.

std::vector<std::string> split(const std::string& line) {
  // Quotes have no meaning here, so a comma inside them still splits. "a,,b" gives three cells
  // with an empty one in the middle, and an empty line gives none.
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
  return out;
}

std::optional<doc::DataSource> read_source(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A file without a first line has no field names and counts as unreadable, as a missing one
  // does.
  if (!in || !std::getline(in, line)) return std::nullopt;
  doc::DataSource src;
  // A fixed id, as the document holds one source at a time; `data_placeholder` refers to the same
  // number.
  src.id = 1;
  src.path = path;
  src.name = std::filesystem::path(path).filename().string();
  for (std::string name : split(line)) {
    doc::DataField f;
    // The mark sets the kind and is then cut off: "photo@" becomes the image field "photo",
    // "link#" the QR field "link", and "city" stays text. The cut relies on a new field starting
    // as text.
    if (!name.empty() && name.back() == '@') f.kind = doc::DataFieldKind::image;
    if (!name.empty() && name.back() == '#') f.kind = doc::DataFieldKind::qr;
    if (f.kind != doc::DataFieldKind::text) name.pop_back();
    f.name = std::move(name);
    src.fields.push_back(std::move(f));
  }
  std::vector<std::vector<std::string>> rows;
  // Blank lines are no records. A row keeps as many cells as its line has, whatever the header's
  // length.
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(split(line));
  src.rows = doc::SharedList<std::vector<std::string>>(std::move(rows));
  return src;
}

CmdResult data_fields(Session& s, const Json&) {
  // Counted before the document check, so calls that fail count as well.
  ++held().field_reads;
  const engine::DocState* state = s.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const doc::DataMerge& dm = state->doc->data_merge;
  Json out = Json::array();
  // Without a source the answer is an empty list, not an error.
  if (dm.sources.empty()) return out;
  for (const doc::DataField& f : dm.sources.front().fields) {
    std::uint64_t uses = 0;
    // Placeholders are matched by field name; the comparison adds 1 for each match, so a field
    // placed twice has 2 uses.
    for (const doc::Placeholder& ph : dm.placeholders) uses += ph.field == f.name;
    const char* kind = f.kind == doc::DataFieldKind::image ? "image"
                       : f.kind == doc::DataFieldKind::qr  ? "qr"
                                                           : "text";
    out.push_back(Json{{"name", f.name}, {"kind", kind}, {"uses", uses}});
  }
  return out;
}

CmdResult data_select(Session& s, const Json& p) {
  const auto path = path_of(p);
  if (!path) return fail("`path` required");
  // Read before the edit begins, so an unreadable file leaves the document and its present source
  // alone.
  std::optional<doc::DataSource> src = read_source(*path);
  if (!src) return fail(*path + ": no such file");
  // The counts are taken now because the edit moves `src` into the document, where they can no
  // longer be read from it.
  const std::size_t fields = src->fields.size(), records = src->rows.size();
  return s.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Replaces whatever sources there were; placeholders and options stay, so choosing a file with
    // the same field names keeps them in use.
    d.data_merge.sources = {std::move(*src)};
    return Json{{"fields", fields}, {"records", records}, {"warnings", Json::array()}};
  });
}

CmdResult data_update(Session& s, const Json&) {
  const engine::DocState* state = s.active();
  if (!state || state->doc->data_merge.sources.empty()) return fail("no data source");
  // Reads the current source's file again by running the selection anew with its path, so changed
  // rows and fields arrive in the same way as at first. The path must be set, which `read_source`
  // does.
  return data_select(s, Json{{"path", *state->doc->data_merge.sources.front().path}});
}

CmdResult data_remove(Session& s, const Json&) {
  return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
    // Only the source goes; the placeholders and merge options stay in the document.
    d.data_merge.sources.clear();
    return engine::cmd::ok();
  });
}

CmdResult data_placeholder(Session& s, const Json& p) {
  if (!p.is_object() || !p.contains("field") || !p["field"].is_string()) return fail("`field` required");
  return s.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Placeholder ph;
    ph.id = d.alloc();
    ph.source_id = 1;
    ph.field = p["field"].get<std::string>();
    // A box of its own, which the program's placeholder sync finds and keeps.
    ph.anchor.kind = doc::data_merge::ItemAnchor{doc::page_kit::put(d, 0, 0.0, 10.0)};
    d.data_merge.placeholders.push_back(ph);
    return Json{{"id", ph.id}};
  });
}

CmdResult data_preview(Session& s, const Json& p) {
  engine::DocState* state = s.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  // Without a usable `record` the preview shows record 1. The number is not checked against the
  // rows of the source.
  const std::uint32_t record = p.is_object() && p.contains("record") && p["record"].is_number_unsigned()
                                   ? p["record"].get<std::uint32_t>()
                                   : 1;
  // The previewed record belongs to the open document's state and not to the document, so no edit
  // runs and the revision has to be raised by hand.
  state->merge_preview = record;
  state->bump_revision();
  return engine::cmd::ok();
}

CmdResult data_preview_stop(Session& s, const Json&) {
  // Succeeds without an active document too, as there is then no preview to end.
  if (engine::DocState* state = s.active()) state->end_merge_preview();
  return engine::cmd::ok();
}

CmdResult data_options(Session& s, const Json& p) {
  // Only the first key is read below, so an empty object or one with two keys is turned down
  // instead of being applied in part.
  if (!p.is_object() || p.size() != 1) return fail("one option at a time");
  return s.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::MergeOptions& o = d.data_merge.options;
    const std::string key = p.begin().key();
    const Json& v = p.begin().value();
    // The values are taken without a check of their type, so a caller must send what the option
    // holds: a number for `columnSpacing`, four numbers for `insets`. Only `limit` accepts null,
    // which removes the limit.
    if (key == "records")
      o.records = v.get<std::string>();
    else if (key == "one")
      o.one = v.get<std::uint32_t>();
    else if (key == "range")
      o.range = v.get<std::string>();
    else if (key == "perPage")
      o.per_page = v.get<std::string>();
    else if (key == "arrange")
      o.arrange = v.get<std::string>();
    else if (key == "insets")
      for (std::size_t i = 0; i < 4; ++i) o.insets[i] = v[i].get<double>();
    else if (key == "columnSpacing")
      o.column_spacing = v.get<double>();
    else if (key == "rowSpacing")
      o.row_spacing = v.get<double>();
    else if (key == "fitting")
      o.fitting = v.get<std::string>();
    else if (key == "center")
      o.center = v.get<bool>();
    else if (key == "linkImages")
      o.link_images = v.get<bool>();
    else if (key == "limit")
      o.limit = v.is_null() ? std::nullopt : std::optional(v.get<std::uint32_t>());
    else
      return fail("unknown option `" + key + "`");
    return engine::cmd::ok();
  });
}

CmdResult data_merge(Session& s, const Json&) {
  const engine::DocState* state = s.active();
  if (!state || state->doc->data_merge.sources.empty()) return fail("no data source");
  // No pages are made; the answer is worked out as one page per record, so a source with 3 rows
  // gives 3 records and 3 pages.
  const std::size_t n = state->doc->data_merge.sources.front().rows.size();
  return Json{
      {"records", n}, {"pages", n}, {"missingImages", 0}, {"oversetStories", 0}, {"warnings", Json::array()}};
}

/// How a stand-in runs: a query, a command acting on the session, or an edit of the document.
enum class Kind : std::uint8_t { query, acts, edits };
// One command of the table. `params` is the text shown for its parameters, and `kind` decides the
// row's flags in `joined`.
struct Row {
  std::string_view id, params;
  engine::CommandFn run;
  Kind kind;
};
constexpr Row k_rows[] = {
    {"library.list", "{} → [{index, name, description}]", lib_list, Kind::query},
    {"library.new", "{path}", lib_new, Kind::acts},
    {"library.open", "{path} → {items}", lib_open, Kind::acts},
    {"library.add", "{name?, description?} → {index}", lib_add, Kind::acts},
    {"library.place", "{index, spread?, x?, y?}", lib_place, Kind::edits},
    {"library.remove", "{index}", lib_remove, Kind::acts},
    {"conveyor.clear", "{}", conveyor_clear, Kind::acts},
    {"book.list", "{} → {path, styleSource, documents}", book_list, Kind::query},
    {"book.new", "{path}", book_new, Kind::acts},
    {"book.open", "{path} → {documents}", book_open, Kind::acts},
    {"book.add", "{path, at?}", book_add, Kind::acts},
    {"book.remove", "{index}", book_remove, Kind::acts},
    {"book.styleSource", "{index}", book_source, Kind::acts},
    {"book.paginate", "{} → {pages, chapters}", book_paginate, Kind::acts},
    {"book.syncStyles", "{}", book_sync, Kind::acts},
    {"book.exportPdf", "{path?} → {path, bytes, pages}", book_export, Kind::acts},
    {"data.fields", "{} → [{name, kind, uses}]", data_fields, Kind::query},
    {"data.source.select", "{path, delimiter?, sheet?} → {fields, records, warnings}", data_select,
     Kind::edits},
    {"data.source.update", "{}", data_update, Kind::edits},
    {"data.source.remove", "{}", data_remove, Kind::edits},
    {"data.placeholder.add", "{field, role?, story?, at?, end?, item?} → {id}", data_placeholder,
     Kind::edits},
    {"data.preview", "{record?}", data_preview, Kind::acts},
    {"data.preview.stop", "{}", data_preview_stop, Kind::acts},
    {"data.options",
     "{records?, one?, range?, perPage?, arrange?, insets?, columnSpacing?, rowSpacing?, fitting?, center?, "
     "linkImages?, limit?}",
     data_options, Kind::edits},
    {"data.merge", "{} → {records, pages, missingImages, oversetStories, warnings}", data_merge, Kind::acts},
};

}  // namespace

Held& held() {
  static Held h;
  return h;
}

// Assigns into the one record instead of making another, so a reference got from `held()` stays
// valid and sees the emptied state.
void reset() {
  held() = Held{};
}

namespace {

/// The program's rows, each of `k_rows` taking the place of the program's row of its id when `keep`
/// picks it, else left out so that the program's row answers.
engine::Registry joined(bool (*keep)(const Row&)) {
  std::vector<engine::CommandSpec> specs;
  for (const engine::CommandSpec& spec : engine::command_registry().specs())
    if (std::ranges::none_of(k_rows, [&](const Row& r) { return keep(r) && r.id == spec.id; })) specs.push_back(spec);
  for (const Row& r : k_rows) {
    if (!keep(r)) continue;
    // Rows that edit the document are available only with one open. The others have no such
    // condition, so their handlers check for a document, library or book themselves where they
    // need one.
    specs.push_back({.id = r.id,
                     .label = r.id,
                     .params = r.params,
                     .available = r.kind == Kind::edits ? engine::cmd::has_doc : nullptr,
                     .run = r.run,
                     .acts = r.kind != Kind::query,
                     .edits = r.kind == Kind::edits});
  }
  return engine::Registry(std::move(specs));
}

}  // namespace

const engine::Registry& registry() {
  static const engine::Registry all = joined([](const Row&) { return true; });
  return all;
}

const engine::Registry& registry_with_real_data_merge() {
  static const engine::Registry real = joined([](const Row& r) { return !r.id.starts_with("data."); });
  return real;
}

const engine::Registry& registry_with_real_library() {
  static const engine::Registry real = joined(
      [](const Row& r) { return !r.id.starts_with("library.") && !r.id.starts_with("conveyor."); });
  return real;
}

}  // namespace vt::app_ui::kit::library
