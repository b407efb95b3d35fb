/*
 * Keeps a book, an ordered list of chapter files with one style source, and runs the commands that
 * edit, list, renumber, synchronize and export it. The session holds the book through a shared
 * pointer; membership and style source changes are made on a copy, saved to the book file, and
 * then put in the session by `install`. Commands that rewrite chapters load each from disk, stage
 * the changed copies in a `ChapterBatch`, and replace the chapter files only once every copy is
 * staged. Page counts are cached in `Book::seen` under a file stamp, so listing a book reloads
 * only chapters that changed.
 */
#include "engine/cmd/book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/book/book_pdf.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/doc_state.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::book {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using Json = json::Value;

constexpr std::string_view k_new = "book.new";
constexpr std::string_view k_open = "book.open";
constexpr std::string_view k_add = "book.add";
constexpr std::string_view k_remove = "book.remove";
constexpr std::string_view k_source = "book.styleSource";

// Counts calls to `load`, failed ones included, because it is raised before the file is read.
std::atomic<std::uint64_t> g_loads{0};

EngineError no_book() { return bad("book", "no book open"); }

bool ends_idml(std::string_view path) { return base::ascii_iends_with(path, ".idml"); }

EngineError io_failed(std::string_view path, const format::IoError& e) {
  return EngineError::message(fmt::format("{}: {}", path, e.message));
}

// Declared early because `book_add` calls it ahead of its definition.
void remember(Book& book, const std::string& path, std::uint64_t pages);

/// The book's chapters as its file keeps them: relative to its folder where they lie beneath it.
std::expected<void, EngineError> save(const Book& book) {
  // All paths are checked and converted before anything is written, so one bad chapter path leaves
  // the book file untouched. `seen` has no place in `BookFile` and lives only in memory.
  const fs::path folder = book_folder(book.path);
  BookFile file{.documents = {}, .style_source = book.style_source};
  for (const std::string& d : book.documents) {
    if (!base::utf8::is_valid(d))
      return std::unexpected(EngineError::message(fmt::format("{}: the chapter path is not valid UTF-8", book.path)));
    file.documents.push_back(stored_path(d, folder));
  }
  const std::string text = book_text(file);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto w = io::write_file(fs::path(book.path), std::span(bytes, text.size())); !w)
    return std::unexpected(EngineError::message(w.error()));
  return {};
}

/// Writes the changed book, and only then lets the session hold it.
CmdResult install(Session& session, Book book) {
  if (auto s = save(book); !s) return std::unexpected(std::move(s.error()));
  // The session gets a new object, so code still holding the earlier pointer keeps the book as it
  // was.
  session.book = std::make_shared<Book>(std::move(book));
  return ok();
}

// Gives nothing for a missing or unsuitable value and leaves the meaning to the caller: "book.add"
// then appends, "book.styleSource" takes chapter 0 and "book.remove" refuses.
std::optional<std::uint64_t> index_of(const Json& params, std::string_view key) {
  const Json* v = member(params, key);
  if (v == nullptr || !is_index(*v)) return std::nullopt;
  return v->get<std::uint64_t>();
}

// Normalising works on the text alone and asks nothing of the disk: in the working folder "/work",
// "drafts/../one.idml" becomes "/work/one.idml". If the working folder can't be determined, the
// given text comes back unchanged.
std::string absolute_text(const std::string& given) {
  std::error_code ec;
  const fs::path abs = fs::absolute(fs::path(given), ec);
  // Not sanitised: a replaced byte would name another file; `save` refuses a path that is not UTF-8.
  return ec ? given : abs.lexically_normal().native();
}

/// The book file's name, "`path` required" when there is none.
std::expected<std::string, EngineError> required(const Json& params, std::string_view id) {
  // The result has two layers: an error when the parameter was refused, and an empty optional when
  // it was not given. Only the second becomes "`path` required".
  auto path = path_param(params, id);
  if (!path) return std::unexpected(std::move(path.error()));
  if (!*path) return std::unexpected(bad(id, "`path` required"));
  return std::move(**path);
}

CmdResult book_new(Session& session, const Json& params) {
  auto path = required(params, k_new);
  if (!path) return std::unexpected(std::move(path.error()));
  return install(session, Book{.path = *path, .documents = {}, .style_source = 0, .seen = {}});
}

// Reads only the book file, not its chapters, so a missing or damaged chapter doesn't stop the
// book from opening. The session's current book is replaced last, and a failed open leaves it in
// place.
CmdResult book_open(Session& session, const Json& params) {
  auto path = required(params, k_open);
  if (!path) return std::unexpected(std::move(path.error()));
  auto bytes = io::read_file(fs::path(*path), k_max_book_bytes);
  if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
  auto file = parse_book(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!file) return std::unexpected(bad(k_open, fmt::format("not a book: {}", file.error())));
  Book book{.path = *path, .documents = {}, .style_source = file->style_source, .seen = {}};
  const fs::path folder = book_folder(*path);
  for (std::string& d : file->documents) {
    // A refused stored path stays as written, so "book.list" shows it and the chapter checks refuse it.
    auto at = io::folder_path(d, folder);
    // In memory, resolved chapters carry their full path; `save` turns them back into the stored
    // form.
    book.documents.push_back(at ? base::utf8::sanitize(at->lexically_normal().native()) : std::move(d));
  }
  const std::size_t count = book.documents.size();
  session.book = std::make_shared<Book>(std::move(book));
  return Json{{"documents", count}};
}

CmdResult book_close(Session& session, const Json&) {
  // Nothing is written here because `install` has already saved each change to the chapter list or
  // style source. The page cache goes with the book.
  session.book.reset();
  return ok();
}

CmdResult book_add(Session& session, const Json& params) {
  auto path = required(params, k_add);
  if (!path) return std::unexpected(std::move(path.error()));
  // Loading first proves that the chapter can be read and yields its page count for the cache; a
  // file that fails to load never enters the book.
  auto doc = load(session, *path);
  if (!doc) return std::unexpected(std::move(doc.error()));
  if (!session.book) return std::unexpected(no_book());
  Book book = *session.book;
  remember(book, absolute_text(*path), doc->page_count());
  // A position past the end appends: "at" 9 in a book of 3 chapters becomes 3.
  const std::size_t at = std::min<std::uint64_t>(index_of(params, "at").value_or(book.documents.size()),
                                                 book.documents.size());
  // Kept absolute, so the working folder at add time names the file rather than the book's folder.
  book.documents.insert(book.documents.begin() + static_cast<std::ptrdiff_t>(at), absolute_text(*path));
  return install(session, std::move(book));
}

CmdResult book_remove(Session& session, const Json& params) {
  auto index = index_of(params, "index");
  if (!index) return std::unexpected(bad(k_remove, "`index` required"));
  if (!session.book) return std::unexpected(no_book());
  Book book = *session.book;
  if (*index >= book.documents.size()) return std::unexpected(bad(k_remove, fmt::format("no document {}", *index)));
  // Only the entry goes; the chapter's file stays on disk.
  book.documents.erase(book.documents.begin() + static_cast<std::ptrdiff_t>(*index));
  if (book.style_source >= book.documents.size()) book.style_source = 0;
  return install(session, std::move(book));
}

CmdResult book_style_source(Session& session, const Json& params) {
  const std::uint64_t index = index_of(params, "index").value_or(0);
  if (!session.book) return std::unexpected(no_book());
  Book book = *session.book;
  if (index >= book.documents.size()) return std::unexpected(bad(k_source, fmt::format("no document {}", index)));
  book.style_source = index;
  return install(session, std::move(book));
}

// The three values together stand for the file's content without reading it. The time joins
// seconds and nanoseconds, so 2 s and 5 ns give 2,000,000,005. The inode tells another file put at
// the same path apart even when size and time agree.
ChapterStamp fingerprint(const struct stat& st) {
  return {.size = static_cast<std::uint64_t>(st.st_size),
          .mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          .inode = static_cast<std::uint64_t>(st.st_ino)};
}

/// What the chapter at `path` holds now, so the next "book.list" need not read it again.
void remember(Book& book, const std::string& path, std::uint64_t pages) {
  auto st = io::metadata(fs::path(path));
  // A file that can't be examined leaves the cache as it was. That does no harm to later listings,
  // since `pages_of` compares stamps before it uses an entry.
  if (!st) return;
  book.seen.insert_or_assign(path, ChapterSeen{.fingerprint = fingerprint(*st), .pages = pages, .failed = false});
}

/// The chapter's page count, read again only when its file's size or time changed.
std::uint64_t pages_of(const Session& session, Book& book, const fs::path& folder, std::string_view stored) {
  // A chapter that can't be resolved, examined or loaded counts as 0 pages, so one bad entry
  // doesn't make the whole listing fail.
  auto path = chapter_in(folder, stored);
  if (!path) return 0;
  auto st = io::metadata(fs::path(*path));
  if (!st) {
    book.seen.erase(*path);
    return 0;
  }
  // The stamp is taken before the file is loaded. If the file changes in between, the cached stamp
  // is the older one and the next listing reads the chapter again.
  const ChapterStamp now = fingerprint(*st);
  if (auto it = book.seen.find(*path); it != book.seen.end() && it->second.fingerprint == now) return it->second.pages;
  auto doc = load(session, *path);
  // Failures are cached too, with 0 pages, so a damaged chapter isn't parsed on every listing but
  // only after its file changes.
  ChapterSeen seen{.fingerprint = now, .pages = doc ? doc->page_count() : 0, .failed = !doc};
  book.seen.insert_or_assign(*path, seen);
  return seen.pages;
}

CmdResult book_list(Session& session, const Json&) {
  if (!session.book) return std::unexpected(no_book());
  // Taken by mutable reference because `pages_of` updates the cache in the session's own book. No
  // `install` is needed, as the cache isn't part of the book file.
  Book& book = *session.book;
  Json docs = Json::array();
  std::uint64_t first = 1;
  const fs::path folder = book_folder(book.path);
  for (const std::string& d : book.documents) {
    const std::uint64_t pages = pages_of(session, book, folder, d);
    docs.push_back(Json{{"path", d}, {"pages", pages}, {"firstPage", first}});
    // Chapters of 10, 0 and 5 pages start at 1, 11 and 11. The sum stops at the largest value
    // instead of wrapping round to a small page number.
    first = pages > UINT64_MAX - first ? UINT64_MAX : first + pages;
  }
  return Json{{"path", book.path}, {"styleSource", book.style_source}, {"documents", std::move(docs)}};
}

/// The chapters' resolved paths in book order, or the first that does not resolve.
std::expected<std::vector<std::string>, EngineError> chapter_paths(const Book& book) {
  std::vector<std::string> paths;
  paths.reserve(book.documents.size());
  for (const std::string& d : book.documents) {
    auto at = chapter(book, d);
    if (!at) return std::unexpected(std::move(at.error()));
    paths.push_back(std::move(*at));
  }
  return paths;
}

// Walks the chapters in book order and carries two running values from one to the next, the first
// page and the chapter number. Each chapter is checked, loaded, changed and staged; a failure on
// the way returns before any chapter file is replaced, and the batch's destructor removes the
// staged copies.
CmdResult book_paginate(Session& session, const Json&) {
  constexpr std::string_view id = "book.paginate";
  if (!session.book) return std::unexpected(no_book());
  const Book& book = *session.book;
  // An empty book is answered before a staging folder is created.
  if (book.documents.empty()) return Json{{"pages", 0}, {"chapters", Json::array()}};
  auto batch = ChapterBatch::create(book.documents.size(), id);
  if (!batch) return std::unexpected(std::move(batch.error()));
  auto resolved = chapter_paths(book);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const std::vector<std::string>& paths = *resolved;
  std::uint32_t first = 1, number = 0;
  Json labels = Json::array();
  std::vector<std::uint64_t> counts;
  for (const std::string& path : paths) {
    if (auto ok = writable_chapter(session, path, id); !ok) return std::unexpected(std::move(ok.error()));
    auto doc = load(session, path);
    if (!doc) return std::unexpected(std::move(doc.error()));
    // The first page number is carried by the section that starts at page 0. A chapter without one
    // gets a default section at the front; an existing one keeps its other settings.
    auto opening = std::ranges::find(doc->sections, std::uint64_t{0}, &doc::Section::start);
    if (opening == doc->sections.end()) opening = doc->sections.insert(doc->sections.begin(), doc::Section{});
    opening->start_number = first;
    // Chapters of 12 and 8 pages begin at 1 and 13 and leave `first` at 21, so the total reported
    // below is 21 - 1 = 20.
    const auto next = next_first_page(first, doc->page_count());
    if (!next) return std::unexpected(bad(id, "too many pages for continuous numbering"));
    first = *next;
    counts.push_back(doc->page_count());
    number = chapter_number(number, doc->settings.chapter_source, doc->settings.chapter_number);
    doc->settings.chapter_number = number;
    labels.push_back(doc->chapter_label());
    if (auto staged = batch->stage(path, *doc); !staged) return std::unexpected(std::move(staged.error()));
  }
  const auto done = batch->commit();
  // Runs before the commit's result is looked at, because a failed commit may already have
  // replaced some files. Their stamps have changed, and without this the next listing would load
  // them again.
  for (std::size_t i = 0; i < paths.size(); ++i) remember(*session.book, paths[i], counts[i]);
  if (!done) return std::unexpected(done.error());
  return Json{{"pages", first - 1}, {"chapters", std::move(labels)}};
}

/// Each source style replaces the target's of its name and goes to the end, in the source's order.
/// Done as one pass: a source style whose name comes again later in the source would be removed
/// by that later one, so only the last of each name lands.
template <class T>
void sync_styles(doc::StyleList<T>& target, const doc::StyleList<T>& source) {
  // The keys are views into the source's names, so `source` must be a different list from `target`
  // and stay unchanged during the call; the caller skips the source chapter. Target [A, B, C] with
  // source [B1, D, B2], where B1 and B2 are both named B, becomes [A, C, D, B2].
  std::unordered_map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < source.size(); ++i) last.insert_or_assign(source[i].name, i);
  target.erase_if([&](const T& style) { return last.contains(style.name); });
  for (std::size_t i = 0; i < source.size(); ++i)
    if (last.at(source[i].name) == i) target.push_back(source[i]);
}

/// Source swatches replace the target's first of their name in place unless it is locked; the
/// others are appended.
void sync_swatches(doc::SwatchList& target, const doc::SwatchList& source) {
  // The keys are copies of the names because the target grows and its entries are overwritten
  // below. `try_emplace` keeps the first index when the target holds a name twice.
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < target.size(); ++i) first.try_emplace(std::as_const(target)[i].name, i);
  for (const color::Swatch& swatch : source) {
    auto it = first.find(swatch.name);
    if (it == first.end()) {
      // The size before the append is the index the new swatch will have, so a later source swatch
      // of the same name finds it. Target [Red, Blue (locked)] with source [Blue, Green, Red]
      // keeps its Blue, gains Green at the end and has Red replaced at index 0.
      first.emplace(swatch.name, target.size());
      target.push_back(swatch);
    } else if (!std::as_const(target)[it->second].locked) {
      target[it->second] = swatch;
    }
  }
}

CmdResult book_sync_styles(Session& session, const Json&) {
  constexpr std::string_view id = "book.syncStyles";
  if (!session.book) return std::unexpected(no_book());
  const Book& book = *session.book;
  auto batch = ChapterBatch::create(book.documents.size(), id);
  if (!batch) return std::unexpected(std::move(batch.error()));
  auto paths = chapter_paths(book);
  if (!paths) return std::unexpected(std::move(paths.error()));
  const std::uint64_t source_index = book.style_source;
  if (source_index >= paths->size()) return std::unexpected(bad(id, "the book is empty"));
  // These handles outlive the block below, so the styles and swatches stay available while the
  // rest of the source chapter is released before the targets are loaded.
  base::Shared<doc::Styles> styles;
  base::Shared<doc::SwatchList> swatches;
  {
    auto source = load(session, (*paths)[source_index]);
    if (!source) return std::unexpected(std::move(source.error()));
    styles = source->styles;
    swatches = source->swatches;
  }
  std::vector<std::pair<std::string, std::uint64_t>> counts;
  for (std::size_t i = 0; i < paths->size(); ++i) {
    // The source is neither changed nor checked for writing, so an IDML chapter can serve as the
    // style source although it can't be a target.
    if (i == source_index) continue;
    const std::string& path = (*paths)[i];
    if (auto ok = writable_chapter(session, path, id); !ok) return std::unexpected(std::move(ok.error()));
    auto doc = load(session, path);
    if (!doc) return std::unexpected(std::move(doc.error()));
    doc::Styles& sheet = doc->styles_mut();
    sync_styles(sheet.paragraph, styles->paragraph);
    sync_styles(sheet.character, styles->character);
    sync_swatches(doc->swatches_mut(), *swatches);
    if (auto staged = batch->stage(path, *doc); !staged) return std::unexpected(std::move(staged.error()));
    counts.emplace_back(path, doc->page_count());
  }
  const auto done = batch->commit();
  // As in "book.paginate", the cache is refreshed even after a failed commit, since some chapters
  // may have been replaced by then.
  for (const auto& [path, pages] : counts) remember(*session.book, path, pages);
  if (!done) return std::unexpected(done.error());
  return Json{{"synced", counts.size()}};
}

// Exports the chapters one at a time and merges the finished parts, so only one chapter document
// is loaded at once while all the PDF parts stay in memory. A chapter that fails ends the export
// before anything is written.
CmdResult book_export_pdf(Session& session, const Json& params) {
  if (!session.book) return std::unexpected(no_book());
  auto paths = chapter_paths(*session.book);
  if (!paths) return std::unexpected(std::move(paths.error()));
  std::vector<ChapterPdf> parts;
  parts.reserve(paths->size());
  std::size_t pages = 0;
  for (const std::string& path : *paths) {
    auto doc = load(session, path);
    if (!doc) return std::unexpected(std::move(doc.error()));
    // Held until the chapter is exported: the scope closes with it.
    const file::open::DocumentFonts fonts = file::open::load_document_fonts(*doc, fs::path(path));
    auto part = chapter_pdf(*doc);
    if (!part) return std::unexpected(std::move(part.error()));
    pages += part->page_sizes.size();
    parts.push_back(std::move(*part));
  }
  auto merged = merge_chapters(parts);
  if (!merged) return std::unexpected(std::move(merged.error()));
  Json out{{"bytes", merged->size()}, {"pages", pages}};
  auto path = path_param(params, "book.exportPdf");
  if (!path) return std::unexpected(std::move(path.error()));
  // With a path the PDF goes to that file and the reply names it; without one the reply carries
  // the bytes as base64.
  if (*path) {
    if (auto w = io::write_file(fs::path(**path), *merged); !w) return std::unexpected(EngineError::message(w.error()));
    put_path(out, "path", **path);
    return out;
  }
  out["base64"] = base::base64::encode(*merged);
  return out;
}

// Six characters from an alphabet of 36 give 36^6 = 2,176,782,336 names. `arc4random_uniform`
// picks each index without favouring any character.
std::string random_suffix() {
  static constexpr std::string_view k_chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (int i = 0; i < 6; ++i) out.push_back(k_chars[static_cast<std::size_t>(::arc4random_uniform(k_chars.size()))]);
  return out;
}

/// A new file beside `folder`'s other entries, named `prefix` and 6 random characters, mode 0600.
std::expected<std::pair<int, fs::path>, int> unique_file(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path at = folder / fmt::format("{}{}", prefix, random_suffix());
    // `O_EXCL` makes creation fail when the name is already taken, even by a symbolic link, so an
    // existing file is never opened. The caller owns the descriptor and the file, and has to close
    // the one and remove the other.
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return std::pair{fd, std::move(at)};
    // Only a name collision is worth another try. Any other error, such as a missing folder, would
    // come back each time and is returned at once.
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

std::string quoted_list(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ", ";
    // Writing each path as a JSON string escapes quotes and control characters, which keeps the
    // list readable whatever the names contain. The `replace` handler keeps `dump` from throwing
    // on bytes that are not valid UTF-8.
    out += json::Value(paths[i]).dump(-1, ' ', false, json::Value::error_handler_t::replace);
  }
  return out + "]";
}

}  // namespace

std::optional<std::uint32_t> next_first_page(std::uint32_t first, std::uint64_t pages) noexcept {
  const std::uint64_t next = std::uint64_t{first} + pages;
  // The sum is formed in 64 bits and checked before narrowing: 13 and 8 give 21, while
  // 4,294,967,295 and 1 give nothing. The separate test of `pages` catches a count so large that
  // even the 64-bit sum would wrap.
  if (pages > UINT32_MAX || next > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(next);
}

// A `previous` of 0 means that no chapter came before. Starting there, the sources automatic,
// automatic, user-defined 7, same as previous, automatic give 1, 2, 7, 7, 8. The three cases never
// return 0.
std::uint32_t chapter_number(std::uint32_t previous, doc::ChapterSource source, std::uint32_t own) noexcept {
  switch (source) {
    case doc::ChapterSource::automatic:
      return previous == UINT32_MAX ? previous : previous + 1;
    case doc::ChapterSource::user_defined:
      return own == 0 ? 1 : own;
    case doc::ChapterSource::same_as_previous:
      return previous == 0 ? 1 : previous;
  }
  return previous;
}

// An empty result means the command may run; otherwise the text is the reason it can't.
std::optional<std::string> has_book(const Session& session) {
  if (session.book) return std::nullopt;
  return "no book open";
}

std::uint64_t loads() { return g_loads.load(); }

// Reads the file on disk, so unsaved edits in an open document don't show up in the result. The
// extension alone, in either letter case, decides between the IDML import and the native format.
std::expected<doc::Document, EngineError> load(const Session& session, std::string_view path) {
  g_loads.fetch_add(1);
  auto bytes = io::read_file(fs::path(std::string(path)));
  if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
  if (ends_idml(path)) {
    auto doc = interchange::import_idml_confined(session.seams(), *bytes, fs::path(std::string(path)));
    if (!doc) return std::unexpected(EngineError::message(fmt::format("{}: {}", path, doc.error())));
    return std::move(*doc);
  }
  auto doc = file::bytes::from_bytes(*bytes);
  if (!doc) return std::unexpected(EngineError::message(fmt::format("{}: {}", path, doc.error().text())));
  return std::move(*doc);
}

std::expected<std::string, EngineError> chapter(const Book& book, std::string_view stored) {
  return chapter_in(book_folder(book.path), stored);
}

// Both page counting and the batch commands resolve stored paths here, so a chapter is looked up
// under one spelling. The error names the path as stored.
std::expected<std::string, EngineError> chapter_in(const fs::path& folder, std::string_view stored) {
  auto at = io::folder_path(stored, folder);
  if (!at)
    return std::unexpected(EngineError::message(fmt::format("{}: {}", stored, format::docpath::display_text(at.error()))));
  return base::utf8::sanitize(at->native());
}

// Chapters that don't resolve are left out, so the result can be shorter than `documents` and its
// indices need not match.
std::vector<fs::path> resolved_chapters(const Book& book) {
  std::vector<fs::path> out;
  for (const std::string& d : book.documents)
    if (auto at = chapter(book, d)) out.emplace_back(*at);
  return out;
}

// Runs the checks that can refuse a chapter before any file is replaced. They go from the file's
// kind, through open documents, to the file's own state and finally its folder.
std::expected<void, EngineError> writable_chapter(const Session& session, std::string_view path,
                                                  std::string_view command) {
  const fs::path at{std::string(path)};
  if (ends_idml(path))
    return std::unexpected(bad(command, fmt::format("cannot change imported IDML chapter {}; convert it to a native "
                                                    "Pellam Layout document first",
                                                    path)));
  // Both sides are compared in canonical form, so an open document is recognised even when the
  // book reaches it through a symbolic link or a different spelling. Documents without a path have
  // no file to clash with.
  auto canonical = io::canonicalize(at);
  if (!canonical) return std::unexpected(io_failed(path, canonical.error()));
  for (const DocState* state : session.documents()) {
    if (!state->path) continue;
    auto open = io::canonicalize(*state->path);
    if (open && std::ranges::equal(*open, *canonical))
      return std::unexpected(bad(command, fmt::format("chapter {} is open; close it before updating the book", path)));
  }
  if (!io::is_file(at)) return std::unexpected(bad(command, fmt::format("chapter {} is not a regular file", path)));
  if (auto w = io::writable(at); !w) return std::unexpected(io_failed(path, w.error()));
  if (!at.has_parent_path())
    return std::unexpected(bad(command, fmt::format("chapter {} has no parent folder", path)));
  // Creating and removing an empty file shows that the folder accepts new entries, which the
  // checks on the chapter file alone can't tell.
  auto probe = unique_file(at.parent_path(), ".vellumtrove-book-check-");
  if (!probe) return std::unexpected(io_failed(path, format::io_error(probe.error())));
  ::close(probe->first);
  ::unlink(probe->second.c_str());
  return {};
}

// [SECTION] ChapterBatch

ChapterBatch::ChapterBatch(fs::path folder, std::string command) : folder_(std::move(folder)), command_(std::move(command)) {}

// The source must end up with no folder and no staged files, because its destructor also calls
// `drop` and would delete what the new object now owns. `std::exchange` is used since a moved-from
// path isn't guaranteed to be empty.
ChapterBatch::ChapterBatch(ChapterBatch&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), command_(std::move(other.command_)), staged_(std::move(other.staged_)) {
  other.staged_.clear();
}

ChapterBatch::~ChapterBatch() { drop(); }

// Can run more than once: clearing the list and the folder turns a second call into a no-op.
// Staged files already moved away make `unlink` fail, which is ignored, and the error code
// overload keeps `remove_all` from throwing its filesystem errors out of a `noexcept` function.
void ChapterBatch::drop() noexcept {
  for (const auto& [target, file] : staged_) ::unlink(file.c_str());
  staged_.clear();
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::expected<ChapterBatch, EngineError> ChapterBatch::create(std::size_t chapters, std::string_view command) {
  if (chapters > k_max_batch_chapters)
    return std::unexpected(bad(command, fmt::format("a book update supports at most {} chapters", k_max_batch_chapters)));
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  // `mkdtemp` writes the chosen name over the X characters in this buffer, so `pattern` holds the
  // real folder afterwards. Without a usable temporary folder from the system, "/tmp" is taken.
  std::string pattern = ((ec ? fs::path("/tmp") : tmp) / ".vellumtrove-book-XXXXXX").native();
  // mkdtemp makes the folder 0700: the staged chapters hold document content.
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(EngineError::message(
        fmt::format("{}: cannot stage chapter changes: {}", command, format::io_error(errno).message)));
  return ChapterBatch(fs::path(pattern), std::string(command));
}

std::expected<void, EngineError> ChapterBatch::stage(std::string_view chapter_path, const doc::Document& document) {
  // Serialising comes first, so a document that can't be encoded leaves no file behind.
  auto bytes = file::bytes::to_bytes(document);
  if (!bytes) return std::unexpected(EngineError::message(fmt::format("{}: {}", chapter_path, bytes.error().text())));
  auto made = unique_file(folder_, "chapter-");
  const auto failed = [&](int err) {
    return EngineError::message(
        fmt::format("{}: cannot stage changes: {}", chapter_path, format::io_error(err).message));
  };
  if (!made) return std::unexpected(failed(made.error()));
  auto [fd, file] = std::move(*made);
  std::size_t done = 0;
  // `write` may accept fewer bytes than asked: if 4,096 of 10,000 are taken, the next round sends
  // the remaining 5,904 from there. An interrupted call is simply repeated, and a return of 0
  // counts as an I/O error so the loop can't spin forever.
  while (done < bytes->size()) {
    const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error number is saved first because `close` and `unlink` may overwrite `errno`.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(file.c_str());
      return std::unexpected(failed(err));
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing, so the chapter counts as staged only
  // after this succeeds.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(file.c_str());
    return std::unexpected(failed(err));
  }
  // Only complete files get this far. From here on the batch owns the file and `drop` removes it
  // if it is never committed.
  staged_.emplace_back(std::string(chapter_path), std::move(file));
  return {};
}

// Replaces the chapters in the order they were staged and stops at the first failure. Earlier
// replacements are not undone: if the second of three fails, the first stays updated, the third
// isn't tried, and the message lists the first as completed.
std::expected<void, EngineError> ChapterBatch::commit_with(const Replace& replace) {
  std::vector<std::string> completed;
  std::expected<void, EngineError> result;
  for (const auto& [target, file] : staged_) {
    if (auto r = replace(fs::path(target), file); !r) {
      result = std::unexpected(EngineError::message(fmt::format("{}: failed to save chapter {}: {}; completed chapter paths: {}",
                                                                command_, target, r.error().message,
                                                                quoted_list(completed))));
      break;
    }
    completed.push_back(target);
  }
  // Runs after success and failure alike and leaves the batch empty, so committing again replaces
  // nothing and succeeds.
  drop();
  return result;
}

std::expected<void, EngineError> ChapterBatch::commit() {
  return commit_with([](const fs::path& d, const fs::path& s) { return io::replace_with(d, s); });
}

// Creating and opening a book are offered at all times; the other rows need an open book. Handlers
// that read the book test for it again themselves.
std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  return {
      row(none, k_new, "New Book", {"File", "New"}, "{path} \u2014 an empty book file (.vtbook)", always, book_new,
          true, false),
      row(none, k_open, "Open Book", {}, "{path} \u2192 {documents}", always, book_open, true, false),
      row(none, "book.close", "Close Book", {}, "{}", has_book, book_close, true, false),
      row(none, k_add, "Add Document", {}, "{path, at?: index}", has_book, book_add, true, false),
      row(none, k_remove, "Remove Document", {}, "{index}", has_book, book_remove, true, false),
      row(none, k_source, "Style Source", {}, "{index}", has_book, book_style_source, true, false),
      row(none, "book.list", "Book", {}, "{} \u2192 {path, styleSource, documents: [{path, pages, firstPage}]}",
          has_book, book_list, false, false),
      row(none, "book.paginate", "Update Numbering", {},
          "{} \u2014 each document starts numbering where the previous one ended, and takes its chapter number "
          "(automatic: one more than the previous document's; same as previous; or its own start) (files are saved) "
          "\u2192 {pages, chapters}",
          has_book, book_paginate, true, false),
      row(none, "book.syncStyles", "Synchronize Book", {},
          "{} \u2014 paragraph and character styles and swatches of the style source go into every document (by name)",
          has_book, book_sync_styles, true, false),
      row(none, "book.exportPdf", "Export Book to PDF\u2026", {},
          "{path?} \u2014 every document in order as one PDF \u2192 {path, bytes, pages} (no path: {base64, \u2026})",
          has_book, book_export_pdf, true, false),
  };
}

}  // namespace vt::engine::cmd::book
