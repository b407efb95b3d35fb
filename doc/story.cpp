/*
 * Turns stories and the records inside them into JSON and back, through schemas that are each
 * built once, on first use. Writing gathers a story's fields, text, paragraph formats and runs
 * into one flat StoredStory and hands that to the story schema. Reading fills a StoredStory first,
 * lets Story::from_parts check the text against its formats and runs, and only then moves the
 * remaining fields in. The first failure ends a read and is returned as its status, and the
 * caller's story is assigned only once everything has succeeded.
 */
#include "doc/story.h"

#include "base/fault.h"
#include "base/json.h"
#include "doc/mark_records.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"
#include "doc/table_grid.h"
#include "geom/cow_vector_json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// A run is its length with its character format flattened into the same object.
const json::Record<CharRun>& char_run_schema() {
  // A function-local static is built on the first call and shared by later ones; the language
  // guards that first build when threads race to it.
  static const auto s = json::Record<CharRun>("CharRun")
                            .field("len", &CharRun::len, json::required)
                            .custom(
                                "style", [](json::Out& o, const CharRun& r) { o.string(r.format.style); },
                                [](const json::Value& v, CharRun& r) {
                                  return json::Codec<std::string>::read(v, r.format.style);
                                },
                                {}, true)
                            .custom(
                                "over", [](json::Out& o, const CharRun& r) { write_json(o, r.format.over); },
                                [](const json::Value& v, CharRun& r) -> json::Status {
                                  // The overrides are read as run content, and an error is passed
                                  // on before `r.format.over` is touched. When the key is left out
                                  // because there are no overrides, a newly made run already holds
                                  // the matching empty set.
                                  auto over = CharAttrs::deserialize(v, CharAttrsSource::run_content);
                                  if (!over) return std::unexpected(over.error());
                                  r.format.over = std::move(*over);
                                  return {};
                                },
                                [](const CharRun& r) { return r.format.over.is_empty(); });
  return s;
}

const json::Record<ParaFormat>& para_format_schema() {
  // Only the style must be present. Paragraph overrides, character overrides and the table key are
  // left out when empty or absent, so a plain paragraph is stored as its style alone.
  static const auto s = json::Record<ParaFormat>("ParaFormat")
                            .field("style", &ParaFormat::style, json::required)
                            .field("para", &ParaFormat::para, [](const ParaAttrs& p) { return p.is_empty(); })
                            .field("chars", &ParaFormat::chars, [](const CharAttrs& c) { return c.is_empty(); })
                            .field("table", &ParaFormat::table, stored::is_absent);
  return s;
}

const json::Record<OpticalMargin>& optical_margin_schema() {
  // The story schema leaves this whole object out when the margin is off at 12 points. Off at 14
  // points is still written, so the chosen size survives while the margin is off.
  static const auto s =
      json::Record<OpticalMargin>("OpticalMargin").field("on", &OpticalMargin::on).field("size", &OpticalMargin::size);
  return s;
}

const json::Record<TextFileLink>& text_file_link_schema() {
  // Path, size and hash are required; the others are left out at their defaults, so adding an
  // optional field here needs a default that means the same as its absence.
  static const auto s = json::Record<TextFileLink>("TextFileLink")
                            .field("path", &TextFileLink::path, json::required)
                            .field("size", &TextFileLink::size, json::required)
                            .field("hash", &TextFileLink::hash, json::required)
                            .field("mtime", &TextFileLink::mtime, json::omit_default)
                            .field("styleMap", &TextFileLink::style_map, json::omit_default)
                            .field("styleConflicts", &TextFileLink::style_conflicts, json::omit_default)
                            .field("removeStyles", &TextFileLink::remove_styles, json::omit_default)
                            .field("storyHash", &TextFileLink::story_hash, json::omit_default);
  return s;
}

// The stored form holds text, paragraph formats and runs as the parts they are written as; a
// story is made from them only once they agree.
struct StoredStory : StoryFields {
  std::string text;
  std::vector<ParaFormat> paras;
  std::vector<CharRun> chars;
};

// The schema reaches a story's fields through the stored record that holds them.
template <class F>
constexpr F StoredStory::*story_field(F StoryFields::*m) {
  // The language converts a pointer to a base member into one to a derived member implicitly, but
  // not during template deduction. Even `&StoredStory::id` has the type of a StoryFields member,
  // so the conversion is spelled out here.
  return m;
}

// The link is stored as a two-element array: the source story's id, then its revision.
void write_link(json::Out& o, const StoredStory& s) {
  // Reads `s.link` without a test: the schema's omission predicate must keep this from running for
  // a story that has no link.
  o.begin_array();
  o.unsigned_integer(s.link->parent.value);
  o.unsigned_integer(s.link->rev);
  o.end_array();
}

json::Status read_link(const json::Value& v, StoredStory& s) {
  // An explicit null means the same as a missing key: no link.
  if (v.is_null()) {
    s.link.reset();
    return {};
  }
  std::array<std::uint64_t, 2> pair{};
  if (auto st = json::Codec<std::array<std::uint64_t, 2>>::read(v, pair); !st) return st;
  // Order carries the meaning, as the numbers have no names: [7, 3] is source story 7 at revision
  // 3.
  s.link = StoryLink{StoryId{pair[0]}, pair[1]};
  return {};
}

// Needs a file link to be present, which the schema's omission test ensures.
void write_file_link(json::Out& o, const StoredStory& s) { write_json(o, *s.file_link); }

json::Status read_file_link(const json::Value& v, StoredStory& s) {
  if (v.is_null()) {
    s.file_link.reset();
    return {};
  }
  // Read into a local first, so a failed read leaves `s.file_link` as it was.
  TextFileLink link;
  if (auto st = read_json(v, link); !st) return st;
  s.file_link = std::move(link);
  return {};
}

// Tables under their keys as decimal strings, in key order; shared, so writing copies none.
void write_tables(json::Out& o, const StoredStory& s) {
  o.begin_object();
  // The map orders keys as numbers, so table 2 comes before table 10 although "10" sorts before
  // "2" as text. The same tables therefore give the same order each time.
  for (const auto& [key, table] : s.tables) {
    o.key(std::to_string(key));
    write_json(o, *table);
  }
  o.end_object();
}

json::Status read_tables(const json::Value& v, StoredStory& s) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  // Collected apart and moved into `s` at the end, so a bad key or table partway through leaves
  // `s.tables` unchanged.
  StoryTables out;
  for (const auto& [key, val] : v.items()) {
    auto k = json::parse_numeric_key(key);
    if (!k) return std::unexpected(k.error());
    Table t;
    if (auto st = read_json(val, t); !st) return st;
    // `try_emplace` keeps the table already filed under a key and reports false, which becomes a
    // duplicate-field error instead of a silently dropped table.
    if (!out.try_emplace(*k, base::Shared<Table>(std::move(t))).second) return std::unexpected(json::duplicate_field(key));
  }
  s.tables = std::move(out);
  return {};
}

// One generic test serves every record list, whatever its record type.
constexpr auto is_empty = [](const auto& list) { return list.empty(); };

const json::Record<StoredStory>& story_schema() {
  static const auto s = [] {
    // Each call adds to `r` in place, which is why the chain can stop and resume in a second
    // statement.
    auto r = json::Record<StoredStory>("Story");
    r.field("id", story_field(&StoryFields::id), json::required)
        .field("text", &StoredStory::text, json::required)
        .field("paras", &StoredStory::paras, json::required)
        .field("chars", &StoredStory::chars, json::required)
        .field("frames", story_field(&StoryFields::frames), json::required)
        .field("direction", story_field(&StoryFields::direction))
        .field("vertical", story_field(&StoryFields::vertical), json::omit_default)
        .field("opticalMargin", story_field(&StoryFields::optical_margin),
               [](const OpticalMargin& m) { return m.is_default(); })
        .field("rev", story_field(&StoryFields::rev))
        .custom("tables", write_tables, read_tables, [](const StoredStory& st) { return st.tables.empty(); });
    // The record lists are left out when empty, as are absent links, so a story without marks or
    // links stores none of these keys.
    r.field("notes", story_field(&StoryFields::notes), is_empty)
        .field("endnotes", story_field(&StoryFields::endnotes), is_empty)
        .field("anchors", story_field(&StoryFields::anchors), is_empty)
        .field("xrefs", story_field(&StoryFields::xrefs), is_empty)
        .field("indexRefs", story_field(&StoryFields::index_refs), is_empty)
        .field("objects", story_field(&StoryFields::objects), is_empty)
        .field("editorial", story_field(&StoryFields::editorial), is_empty)
        .custom("link", write_link, read_link, [](const StoredStory& st) { return !st.link; })
        .custom("fileLink", write_file_link, read_file_link, [](const StoredStory& st) { return !st.file_link; });
    return r;
  }();
  return s;
}

}  // namespace

void write_json(json::Out& o, const CharRun& v) { char_run_schema().write(o, v); }
json::Status read_json(const json::Value& v, CharRun& out) { return char_run_schema().read(v, out); }
void write_json(json::Out& o, const ParaFormat& v) { para_format_schema().write(o, v); }
json::Status read_json(const json::Value& v, ParaFormat& out) { return para_format_schema().read(v, out); }
void write_json(json::Out& o, const OpticalMargin& v) { optical_margin_schema().write(o, v); }
json::Status read_json(const json::Value& v, OpticalMargin& out) { return optical_margin_schema().read(v, out); }
void write_json(json::Out& o, const TextFileLink& v) { text_file_link_schema().write(o, v); }
json::Status read_json(const json::Value& v, TextFileLink& out) { return text_file_link_schema().read(v, out); }
void write_json(json::Out& o, const Story& v) {
  // Braces fill the StoryFields base first, then text, paras and chars in their declared order.
  // Copying the base shares the tables and records through their handles, while the text, formats
  // and runs are copied out of the pieces.
  const StoredStory s{v, v.text(), v.para_formats(), v.runs()};
  story_schema().write(o, s);
}

json::Status read_json(const json::Value& v, Story& out) {
  StoredStory s;
  if (auto st = story_schema().read(v, s); !st) return st;
  // Refuses parts that disagree: the three bytes "a\nb" need two paragraph formats and runs whose
  // lengths add up to 3.
  auto story = Story::from_parts(s.id, std::move(s.text), std::move(s.paras), std::move(s.chars));
  if (!story) return std::unexpected(json::Error{std::move(story.error())});
  // Moves only the StoryFields part of `s`; its text, formats and runs were already given away
  // above. This must follow `from_parts`, which receives none of these fields but the id, and it
  // replaces all of them at once, `rev` included.
  static_cast<StoryFields&>(*story) = std::move(s);
  out = std::move(*story);
  return {};
}

}  // namespace vt::doc
