/*
 * Turns numbering parameters into edits of the section list and of the chapter settings, and
 * reports the resulting page names or chapter details. Each command parses its parameters into a
 * struct of optionals before `session.edit` starts, so a refused value never reaches the document,
 * and `apply` then writes the fields that were given. `SectionEdit::apply` leaves the list sorted
 * by start and repaginates; `page_names` reads that same list to name the pages. The chapter
 * report also draws on the session's open book, which is matched to the document by path.
 */
#include "engine/cmd/layout/sections.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/pagination.h"
#include "engine/cmd/book/book_file.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::sections {
namespace json = base::json;
namespace {

/// A JSON number holding a whole number from 1 to 99999.
std::optional<std::uint32_t> whole_start(const json::Value& v) {
  // A signed value below 1 is turned away before the unsigned read, where -1 would wrap to a huge
  // number.
  if (v.is_number_unsigned() || v.is_number_integer()) {
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 1) return std::nullopt;
    const std::uint64_t n = v.get<std::uint64_t>();
    if (n >= 1 && n <= k_max_start) return static_cast<std::uint32_t>(n);
    return std::nullopt;
  }
  // A float counts when it has no fraction: 3.0 gives 3, 3.5 gives none. NaN fails the first
  // comparison, and the range is tested before the cast, so the cast can't overflow.
  if (v.is_number_float()) {
    const double x = v.get<double>();
    if (x >= 1.0 && x <= k_max_start && std::floor(x) == x) return static_cast<std::uint32_t>(x);
  }
  return std::nullopt;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é1" is three bytes and
// counts as two. A combining mark counts as a character of its own.
std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Reads an enum by name through its JSON codec. `error` is written on failure alone; callers that
// word their own refusal leave it out.
template <class E>
std::optional<E> read_name(const json::Value& v, std::string* error = nullptr) {
  E out{};
  if (auto done = json::Codec<E>::read(v, out); !done) {
    if (error) *error = done.error().message;
    return std::nullopt;
  }
  return out;
}

// A stored chapter number of 0 is reported as 1, and `book` is null when the document belongs to
// no open book.
json::Value report(const doc::Document& d, const std::optional<std::string>& book) {
  const doc::DocSettings& s = d.settings;
  return json::Value{{"chapterNumber", std::max<std::uint32_t>(s.chapter_number, 1)},
                     {"label", d.chapter_label()},
                     {"style", std::string(base::name_of(s.chapter_style))},
                     {"source", std::string(base::name_of(s.chapter_source))},
                     {"book", book ? json::Value(*book) : json::Value()}};
}

json::Value names_json(const doc::Document& d) { return json::Value{{"names", page_names(d)}}; }

}  // namespace

std::expected<std::uint32_t, EngineError> start_number(std::string_view id, std::string_view key, const json::Value& value) {
  if (auto n = whole_start(value)) return *n;
  return std::unexpected(bad(id, fmt::format("`{}` must be a whole number from 1 to {}", key, k_max_start)));
}

// Fields of the wrong type are treated in two ways: `prefix`, `marker`, `remove` and
// `includePrefix` are then left as absent, while a bad `page`, `startNumber` or `style` refuses
// the whole edit.
std::expected<SectionEdit, EngineError> SectionEdit::parse(std::string_view id, const Session& session,
                                                           const json::Value& params) {
  SectionEdit e;
  const json::Value* page = member(params, "page");
  if (!page || !is_index(*page)) return std::unexpected(bad(id, "missing page"));
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const std::uint64_t n = page->get<std::uint64_t>();
  // Zero is tested before the subtraction, which would wrap. Callers count pages from 1 and the
  // edit stores them from 0: page 3 becomes 2 and needs a document of at least three pages.
  if (n == 0 || n - 1 >= (*got)->doc->page_count()) return std::unexpected(bad(id, fmt::format("no page {}", n)));
  e.page = n - 1;
  if (const json::Value* v = member(params, "prefix"); v && v->is_string()) {
    const std::string& text = v->get_ref<const std::string&>();
    if (scalar_count(text) > 8 || text.find_first_of("+,") != std::string::npos)
      return std::unexpected(bad(id, "section prefix: up to 8 characters, without + or ,"));
    e.prefix = text;
  }
  // Three cases are kept apart: an absent key leaves the outer optional empty and the start as it
  // is, null sets the outer one around an empty inner one so that numbering continues, and a
  // number sets both.
  if (const json::Value* v = member(params, "startNumber")) {
    if (v->is_null()) {
      e.start_number = std::optional<std::uint32_t>{};
    } else {
      auto number = sections::start_number(id, "startNumber", *v);
      if (!number) return std::unexpected(std::move(number.error()));
      e.start_number = std::optional<std::uint32_t>{*number};
    }
  }
  if (const json::Value* v = member(params, "style"); v && !v->is_null()) {
    std::string error;
    e.style = read_name<doc::NumberStyle>(*v, &error);
    if (!e.style) return std::unexpected(bad(id, error));
    if (*e.style == doc::NumberStyle::symbols) return std::unexpected(bad(id, "symbols don't number pages"));
  }
  if (const json::Value* v = member(params, "remove"); v && v->is_boolean()) e.remove = v->get<bool>();
  if (const json::Value* v = member(params, "includePrefix"); v && v->is_boolean()) e.include_prefix = v->get<bool>();
  if (const json::Value* v = member(params, "marker"); v && v->is_string()) e.marker = v->get<std::string>();
  return e;
}

void SectionEdit::apply(doc::Document& d) const {
  auto& list = d.sections;
  const auto here = [&](const doc::Section& s) { return s.start == page; };
  // Page 0 is never removed: `remove` there falls through to the other branch and the remaining
  // fields are applied. On any other page `remove` wins and those fields are ignored.
  if (remove && page != 0) {
    std::erase_if(list, here);
  } else {
    // The section that counts at the page is the last listed of those starting there.
    doc::Section s;
    // The edit starts from the defaults or, if sections already start here, from the last of them,
    // so fields that weren't given keep their values.
    s.start = page;
    for (const doc::Section& x : list)
      if (here(x)) s = x;
    if (start_number) s.start_number = *start_number;
    if (style) s.style = *style;
    if (prefix) s.prefix = *prefix;
    if (marker) s.marker = *marker;
    if (include_prefix) s.include_prefix = *include_prefix;
    // All sections starting at the page go, so duplicates collapse into the one inserted below.
    std::erase_if(list, here);
    const auto by_start = [](const doc::Section& a, const doc::Section& b) { return a.start < b.start; };
    // The list is kept sorted, so the stable sort after appending is an insertion after the equal
    // starts; a list read in another order is sorted first.
    if (!std::is_sorted(list.begin(), list.end(), by_start)) std::stable_sort(list.begin(), list.end(), by_start);
    // With starts 0, 4 and 9 and an edit of page 4, the erase leaves 0 and 9 and the section goes
    // back in between.
    list.insert(std::upper_bound(list.begin(), list.end(), s, by_start), std::move(s));
  }
  doc::repaginate(d);
}

// `symbols` is refused with the same message as an unknown style name, since it can't number
// chapters here.
std::expected<ChapterEdit, EngineError> ChapterEdit::parse(std::string_view id, const json::Value& value) {
  ChapterEdit e;
  if (const json::Value* v = member(value, "style"); v && !v->is_null()) {
    e.style = read_name<doc::NumberStyle>(*v);
    if (!e.style || *e.style == doc::NumberStyle::symbols)
      return std::unexpected(bad(id, fmt::format("unknown chapter style {}", shown(*v))));
  }
  if (const json::Value* v = member(value, "source"); v && !v->is_null()) {
    e.source = read_name<doc::ChapterSource>(*v);
    if (!e.source) return std::unexpected(bad(id, fmt::format("unknown chapter number source {}", shown(*v))));
  }
  // Unlike a section's `startNumber`, null doesn't mean "continue" here: it is refused like any
  // other value that is no whole number.
  if (const json::Value* v = member(value, "start")) {
    e.start = whole_start(*v);
    if (!e.start) return std::unexpected(bad(id, fmt::format("chapter start: 1 to {}", k_max_start)));
    // A start number alone switches the source to user defined; a source given beside it is kept.
    if (!e.source) e.source = doc::ChapterSource::user_defined;
  }
  return e;
}

void ChapterEdit::apply(doc::Document& d) const {
  if (style) d.settings.chapter_style = *style;
  if (source) d.settings.chapter_source = *source;
  if (start) d.settings.chapter_number = *start;
}

std::optional<OpenBook> open_book(const Session& session) {
  if (!session.book) return std::nullopt;
  OpenBook out{.path = session.book->path, .documents = {}};
  const std::filesystem::path folder = cmd::book::book_folder(session.book->path);
  for (const std::string& d : session.book->documents)
    if (auto at = io::folder_path(d, folder)) out.documents.push_back(std::move(*at));
  return out;
}

std::optional<std::string> book_name(const std::optional<OpenBook>& book,
                                     const std::optional<std::filesystem::path>& document) {
  if (!book || !document) return std::nullopt;
  if (std::none_of(book->documents.begin(), book->documents.end(),
                   [&](const std::filesystem::path& p) { return p == *document; }))
    return std::nullopt;
  const std::filesystem::path stem = book->path.stem();
  // The name goes into JSON as text, while the bytes of a file name need not be valid UTF-8.
  return base::utf8::sanitize(stem.empty() ? book->path.native() : stem.native());
}

CmdResult chapter_numbering(const Session& session) {
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  return report(*(*got)->doc, book_name(open_book(session), (*got)->path));
}

std::vector<std::string> page_names(const doc::Document& d) {
  const std::size_t count = d.page_count();
  const std::vector<std::uint32_t> numbers = d.page_numbers(count);
  // Pointers are sorted instead of the sections, so the document's own order stays untouched. The
  // sort is stable to keep the last listed of equal starts last.
  std::vector<const doc::Section*> order;
  for (const doc::Section& s : d.sections) order.push_back(&s);
  const auto by_start = [](const doc::Section* a, const doc::Section* b) { return a->start < b->start; };
  if (!std::is_sorted(order.begin(), order.end(), by_start)) std::stable_sort(order.begin(), order.end(), by_start);
  std::vector<std::string> out;
  out.reserve(count);
  std::size_t next = 0;
  const doc::Section* s = nullptr;
  // `next` only moves forward, so the sections are walked once for all pages. With sections at 0
  // and 4, pages 0 to 3 use the first and page 4 onwards the second.
  for (std::size_t q = 0; q < count; ++q) {
    // Of sections starting at the same page the last listed counts.
    while (next < order.size() && order[next]->start <= q) s = order[next++];
    // Pages ahead of the first section have no style or prefix and are named by their position,
    // counted from 1.
    if (s == nullptr) {
      out.push_back(std::to_string(q + 1));
      continue;
    }
    std::string number = doc::format_number(s->style, numbers[q]);
    out.push_back(s->include_prefix ? s->prefix + number : number);
  }
  return out;
}

CmdResult section(Session& session, const json::Value& params) {
  auto e = SectionEdit::parse("layout.section", session, params);
  if (!e) return std::unexpected(std::move(e.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    e->apply(d);
    return names_json(d);
  });
}

CmdResult chapter(Session& session, const json::Value& params) {
  // Without parameters the command is a query and opens no edit.
  if (!params.is_object() || params.empty()) return chapter_numbering(session);
  auto e = ChapterEdit::parse("layout.chapterNumbering", params);
  if (!e) return std::unexpected(std::move(e.error()));
  CmdResult done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    e->apply(d);
    return ok();
  });
  if (!done) return done;
  // The report is built after the edit because it needs the session's book as well as the changed
  // document.
  return chapter_numbering(session);
}

CmdResult numbering_options(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.numberingOptions";
  auto e = SectionEdit::parse(id, session, params);
  if (!e) return std::unexpected(std::move(e.error()));
  // The chapter part is parsed before the edit opens, so a bad chapter value also keeps the
  // section change out. Both parts are then applied in a single edit.
  std::optional<ChapterEdit> chapter_edit;
  if (const json::Value* c = member(params, "chapter")) {
    auto parsed = ChapterEdit::parse(id, *c);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    chapter_edit = *parsed;
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    e->apply(d);
    if (chapter_edit) chapter_edit->apply(d);
    json::Value out = names_json(d);
    out["chapter"] = d.chapter_label();
    return out;
  });
}

}  // namespace vt::engine::cmd::layout::sections
