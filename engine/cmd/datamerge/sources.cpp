/*
 * Loads tabular data from a file, encoded bytes, CSV text or JSON rows, keeps it as the document's
 * data source, and reports the fields it offers. The select and update commands read and parse
 * before they open the session's edit, so a refused file changes nothing and the edit just moves
 * the finished table in. Reads by path go through one replaceable reader, whose fingerprint
 * travels with the bytes into the stored source. Two further functions look after the links: one
 * finds the files again when a document is opened, the other rewrites their relative paths for a
 * given document location.
 */
#include "engine/cmd/datamerge/sources.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/enum_names.h"
#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/datamerge/select.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/place_text.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_select = "data.source.select";
constexpr std::string_view k_update = "data.source.update";
constexpr std::string_view k_fields = "data.fields";

// A static inside the function exists before its first use, whatever the order of initialisation
// elsewhere. It starts empty, which read_source takes as a call for the real reader.
for_tests::SourceReader& reader_slot() {
  static for_tests::SourceReader reader;
  return reader;
}

Result<parse::SourceFile> read_source(const fs::path& path) {
  const for_tests::SourceReader& reader = reader_slot();
  return reader ? reader(path) : parse::read_source(path);
}

/// A reading taken within the second its file was last written may miss a later write of that
/// second, so the session's field cache does not keep it.
bool settled(const doc::Fingerprint& fp) { return place_text::settled(place_text::FileFingerprint{fp.size, fp.mtime}); }

std::string path_text(const fs::path& p) { return base::utf8::sanitize(p.native()); }

/// The last component, or the whole text when there is none.
std::string name_of_path(const std::string& text) {
  // A path that ends in a slash has an empty filename; that is when the whole text stands in.
  const std::string name = path_text(fs::path(text).filename());
  return name.empty() ? base::utf8::sanitize(text) : name;
}

/// "delimiter" when it is a string: one of the three words.
Result<std::optional<doc::Delimiter>> delimiter_param(const json::Value& params) {
  // An absent delimiter is a success holding an empty optional, which callers pass on to the table
  // parser; only an unknown word is refused. Callers therefore test the result first and hand over
  // the optional inside it.
  const std::optional<std::string> text = str_param(params, "delimiter");
  if (!text) return std::nullopt;
  const std::optional<doc::Delimiter> d = base::enum_from_name<doc::Delimiter>(*text);
  if (!d) return std::unexpected(fmt::format("unknown delimiter \"{}\"", *text));
  return d;
}

// An empty sheet name counts as none given, so the workbook parser is not asked for a sheet called
// "".
std::optional<std::string> sheet_param(const json::Value& params) {
  std::optional<std::string> sheet = str_param(params, "sheet");
  if (sheet && sheet->empty()) return std::nullopt;
  return sheet;
}

// Copies out of the table, so it has to run before an edit moves the fields, records and warnings
// away.
json::Value table_result(const parse::Table& table) {
  return json::Value{{"fields", field_pairs(table.fields)}, {"records", table.records.size()},
                     {"warnings", table.warnings}};
}

// Taking the records by value lets callers hand over a whole table's rows by move.
doc::SharedList<std::vector<std::string>> rows_of(std::vector<std::vector<std::string>> records) {
  return doc::SharedList<std::vector<std::string>>(std::move(records));
}

/// A stored path resolved against the document's file, or "{path}: {refusal}".
Result<fs::path> resolved(const std::string& stored, const std::optional<fs::path>& document) {
  auto at = io::document_path(stored, document);
  if (!at) return std::unexpected(fmt::format("{}: {}", stored, format::docpath::display_text(at.error())));
  return std::move(*at);
}

// The commands work on the front entry of the list only. The pointer leads into the document, so
// it is good only while the caller holds that document's state.
const doc::DataSource* first_source(const doc::Document& d) {
  return d.data_merge.sources.empty() ? nullptr : &d.data_merge.sources.front();
}

/// The fields of the linked file as it is now: from the session's last reading while the file's
/// size and time are unchanged, else read again; none when it can't be read or parsed.
std::optional<std::vector<doc::DataField>> linked_fields(Session& session, const doc::DataSource& source,
                                                         const std::optional<fs::path>& document) {
  // A source loaded from bytes has no path, hence no file to look at; fields_cmd then uses the
  // stored fields.
  if (!source.path) return std::nullopt;
  auto at = io::document_path(*source.path, document);
  if (!at) return std::nullopt;
  const auto st = io::metadata(*at);
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  const doc::Fingerprint now = parse::fingerprint_from(*st);
  // The reading depends on how the source is read as well as on the file.
  const std::string key = fmt::format("{}\n{}\n{}\n{}", at->native(), source.name, base::name_of(source.delimiter),
                                      source.sheet.value_or(""));
  // A hit needs the same key and an unchanged file fingerprint, and the fields are then rebuilt
  // without opening the file. Cached text that does not parse as an array falls through to a fresh
  // read.
  if (auto hit = session.merge_sources.find(key);
      hit != session.merge_sources.end() && hit->second.fingerprint && hit->second.fingerprint->file == now) {
    if (auto stored = json::parse(hit->second.text); stored && stored->is_array()) {
      // Reads back what field_pairs wrote when the entry was stored; a kind name that is not known
      // becomes text.
      std::vector<doc::DataField> fields;
      fields.reserve(stored->size());
      for (const json::Value& f : *stored)
        fields.push_back({f.at("name").get<std::string>(),
                          base::enum_from_name<doc::DataFieldKind>(f.at("kind").get<std::string>())
                              .value_or(doc::DataFieldKind::text)});
      return fields;
    }
  }
  // The old entry goes before the read, so a file that can't be read or parsed any more leaves no
  // outdated fields in the cache.
  session.merge_sources.erase(key);
  auto file = read_source(*at);
  if (!file) return std::nullopt;
  // The extension of the stored name picks the parser, not that of the path, which is why the name
  // is part of the cache key.
  auto table = parse_file(file->bytes, source.name, source.delimiter, source.sheet);
  if (!table) return std::nullopt;
  // The entry carries the fingerprint that came with the bytes, not `now`: the file may have
  // changed between the two, and the next call must compare with what was really read.
  if (settled(file->fingerprint))
    session.merge_sources[key] = MergeSource{std::make_shared<const Fingerprint>(Fingerprint{file->fingerprint}),
                                             json::dump(field_pairs(table->fields))};
  return std::move(table->fields);
}

}  // namespace

// A path wins over "bytes", and "bytes" over "base64". Only the path branch fills in a path and a
// fingerprint, so a source made from bytes is later refused by source_update, which needs a file.
Result<TakenFile> take_file(const json::Value& params) {
  // 1. Made absolute now, against the working folder it was given in.
  auto given = path_param(params, "data.source.select");
  if (!given) return std::unexpected(given.error().text());
  // An empty path counts as absent, so a call with "path" set to "" and valid "bytes" still loads
  // the bytes.
  if (const std::optional<std::string>& path = *given; path && !path->empty()) {
    std::error_code ec;
    fs::path at = fs::absolute(fs::path(*path), ec);
    // With /work/a as the working folder, "../d.csv" becomes /work/d.csv. If the absolute form
    // can't be had, the path stays as given.
    at = ec ? fs::path(*path) : at.lexically_normal();
    auto file = read_source(at);
    if (!file) return std::unexpected(std::move(file.error()));
    return TakenFile{std::move(file->bytes), name_of_path(*path), path_text(at), file->fingerprint};
  }
  // 2.
  std::optional<std::string> data = str_param(params, "bytes");
  if (!data) data = str_param(params, "base64");
  if (data) {
    std::optional<std::string> name = str_param(params, "name");
    // Bytes have no file name of their own, and parse_file chooses the parser by the name's
    // extension, so the caller must supply one.
    if (!name || name->empty()) return std::unexpected(std::string("missing `name`"));
    return TakenFile{base::base64_decode(*data), std::move(*name), std::nullopt, std::nullopt};
  }
  // 3.
  return std::unexpected(std::string("pass path or bytes"));
}

// Decides by the extension of `name` and not by the content. `sheet` matters for xlsx alone and
// `delimiter` for the text formats alone; whichever does not apply is ignored without a refusal.
Result<parse::Table> parse_file(std::span<const std::uint8_t> bytes, std::string_view name,
                                std::optional<doc::Delimiter> delimiter, const std::optional<std::string>& sheet) {
  const std::string ext = parse::extension(name);
  if (ext == "xls" || ext == "xlsm") return std::unexpected(fmt::format("{} workbooks are not supported", ext));
  if (ext == "xlsx") return parse::table_from_workbook(bytes, sheet, parse::xlsx_records());
  return parse::table_from_bytes(bytes, name, delimiter);
}

// The first kind of input present decides, in the order rows, csv, then path or bytes. A "rows"
// that is not an array is refused rather than passed over for a valid "csv". Only data read from a
// path comes with a folder.
Result<Inline> load_inline(const json::Value& params) {
  // 1.
  if (const json::Value* rows = member(params, "rows")) {
    if (!rows->is_array()) return std::unexpected(std::string("rows must be an array"));
    std::vector<json::Value> values(rows->begin(), rows->end());
    auto table = parse::table_from_objects(values);
    if (!table) return std::unexpected(std::move(table.error()));
    return Inline{std::move(*table), std::nullopt};
  }
  // 2.
  if (const json::Value* csv = member(params, "csv")) {
    if (!csv->is_string()) return std::unexpected(std::string("csv must be a string"));
    // The default supplies a csv extension when no name is sent. A name that is sent goes straight
    // to the text parser, so one ending in xlsx does not lead to the workbook parser here.
    const std::string name = str_param(params, "name").value_or("data.csv");
    auto delimiter = delimiter_param(params);
    if (!delimiter) return std::unexpected(std::move(delimiter.error()));
    const std::string& text = csv->get_ref<const std::string&>();
    // A view into the string held by `params`, not a copy; `params` must stay unchanged until the
    // table is built.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    auto table = parse::table_from_bytes(std::span(data, text.size()), name, *delimiter);
    if (!table) return std::unexpected(std::move(table.error()));
    return Inline{std::move(*table), std::nullopt};
  }
  // 3.
  const std::optional<std::string> sheet = sheet_param(params);
  // Checked before take_file, so a wrong delimiter is refused without reading the file.
  auto delimiter = delimiter_param(params);
  if (!delimiter) return std::unexpected(std::move(delimiter.error()));
  auto file = take_file(params);
  if (!file) return std::unexpected(std::move(file.error()));
  auto table = parse_file(file->bytes, file->name, *delimiter, sheet);
  if (!table) return std::unexpected(std::move(table.error()));
  std::optional<fs::path> folder;
  if (file->path)
    if (fs::path parent = fs::path(*file->path).parent_path(); !parent.empty()) folder = std::move(parent);
  return Inline{std::move(*table), std::move(folder)};
}

// linked_fields reads this same form back from the session's cache, so a change to the keys or to
// the way kinds are written has to be made in both places.
json::Value field_pairs(std::span<const doc::DataField> fields) {
  json::Value out = json::Value::array();
  for (const doc::DataField& f : fields) out.push_back({{"name", f.name}, {"kind", base::name_of(f.kind)}});
  return out;
}

// A use is a placeholder whose field name matches exactly, case included. Placeholders naming a
// field that is not in the list show up nowhere, and without placeholders, as for inline data in
// fields_cmd, each count is 0.
json::Value fields_json(std::span<const doc::DataField> fields, std::span<const doc::Placeholder> placeholders) {
  json::Value out = json::Value::array();
  for (const doc::DataField& f : fields) {
    const auto uses = std::ranges::count_if(placeholders, [&](const doc::Placeholder& p) { return p.field == f.name; });
    out.push_back({{"name", f.name}, {"kind", base::name_of(f.kind)}, {"uses", uses}});
  }
  return out;
}

/// The folder holding the document file, made absolute as the stored paths are; none without one.
std::optional<fs::path> document_folder(const fs::path& document) {
  if (document.parent_path().empty()) return std::nullopt;
  std::error_code ec;
  const fs::path absolute = fs::absolute(document, ec);
  // relative_between compares components as text, so a ".." left inside the folder would spoil the
  // shared start; normalising folds it away first.
  return (ec ? document : absolute.lexically_normal()).parent_path();
}

// Each source is tried at its stored path, then at its relative path beside the document, and is
// marked missing when both fail. One without a stored path keeps its status in that last case, so
// data loaded from bytes is not reported as missing. Fields and rows are not touched.
void resolve_sources_on_open(doc::Document& document, const std::optional<fs::path>& path) {
  const std::optional<fs::path> folder = path ? document_folder(*path) : std::nullopt;
  for (doc::DataSource& source : document.data_merge.sources) {
    // 1.
    if (source.path) {
      if (auto at = io::document_path(*source.path, path); at && io::is_file(*at)) {
        source.status = parse::status_of(*at, source.fingerprint);
        continue;
      }
    }
    // 2.
    if (source.relative_path && folder) {
      if (auto at = io::document_path(*source.relative_path, path); at && io::is_file(*at)) {
        // A file whose fingerprint can't be taken is not adopted, because the source would then
        // point at a file that later checks have nothing to compare with.
        if (const std::optional<doc::Fingerprint> fp = parse::fingerprint_from_path(*at)) {
          source.path = path_text(*at);
          source.fingerprint = *fp;
          source.status = doc::SourceStatus::ok;
          source.relative_path = parse::relative_between(*folder, *at);
          continue;
        }
      }
    }
    // 3.
    if (source.path) source.status = doc::SourceStatus::missing;
  }
}

// `target` is the document file the paths are to be relative to: with /w/doc/a as target, a source
// at /w/data/x.csv gets "../data/x.csv". Sources without a stored path keep what they have.
void refresh_relative_paths(doc::Document& document, const fs::path& target) {
  const std::optional<fs::path> folder = document_folder(target);
  if (!folder) return;
  for (doc::DataSource& source : document.data_merge.sources)
    if (source.path) source.relative_path = parse::relative_between(*folder, fs::path(*source.path));
}

// Every step that can refuse the input comes before the edit. The edit's body empties `file` and
// `table`, which it captures by reference, so it can do its work only once.
CmdResult source_select(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> sheet = sheet_param(params);
  auto delimiter = delimiter_param(params);
  if (!delimiter) return std::unexpected(bad(k_select, delimiter.error()));
  // 2., 3.
  auto file = take_file(params);
  if (!file) return std::unexpected(bad(k_select, file.error()));
  auto table = parse_file(file->bytes, file->name, *delimiter, sheet);
  if (!table) return std::unexpected(bad(k_select, table.error()));
  // 4.
  json::Value result = table_result(*table);
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::DataSource>& sources = d.data_merge.sources;
    // Selecting again keeps the id of the source being replaced, so references to that id stay
    // good; a new id is drawn only when there was no source.
    const std::uint64_t id = sources.empty() ? d.alloc() : sources.front().id;
    // The delimiter kept is the one the table reports, not the parameter, so source_update reads
    // the file again with the one that was really used. The relative path stays empty until
    // refresh_relative_paths fills it in.
    doc::DataSource source{.id = id,
                           .path = std::move(file->path),
                           .relative_path = std::nullopt,
                           .name = std::move(file->name),
                           .delimiter = table->delimiter,
                           .sheet = sheet,
                           .fields = std::move(table->fields),
                           .rows = rows_of(std::move(table->records)),
                           .fingerprint = file->fingerprint,
                           .status = doc::SourceStatus::ok,
                           .warnings = std::move(table->warnings)};
    sources.clear();
    sources.push_back(std::move(source));
    return std::move(result);
  });
}

// Reads the linked file again with the stored name, delimiter and sheet. The id, the paths, the
// name and the sheet stay as they are; only what the reading yields is replaced.
CmdResult source_update(Session& session, const json::Value&) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::DataSource* source = first_source(*(*state)->doc);
  if (!source) return std::unexpected(bad(k_update, "select a data source"));
  if (!source->path) return std::unexpected(bad(k_update, "this source has no file to update"));
  // 2.
  auto at = resolved(*source->path, (*state)->path);
  if (!at) return std::unexpected(bad(k_update, at.error()));
  // 3. The fingerprint is the read file's own, taken as it was read: the size and time stored are
  // what later checks compare.
  auto file = read_source(*at);
  if (!file) return std::unexpected(bad(k_update, file.error()));
  auto table = parse_file(file->bytes, source->name, source->delimiter, source->sheet);
  if (!table) return std::unexpected(bad(k_update, table.error()));
  // 4.
  json::Value result = table_result(*table);
  const doc::Fingerprint fingerprint = file->fingerprint;
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Tested again because this is the document being edited, not the state read above, and
    // front() on an empty list is undefined.
    if (d.data_merge.sources.empty()) return std::unexpected(bad(k_update, "select a data source"));
    doc::DataSource& first = d.data_merge.sources.front();
    first.fields = std::move(table->fields);
    first.rows = rows_of(std::move(table->records));
    first.warnings = std::move(table->warnings);
    first.delimiter = table->delimiter;
    first.fingerprint = fingerprint;
    first.status = doc::SourceStatus::ok;
    return std::move(result);
  });
}

// Only the list of sources is cleared; this command does not itself touch the placeholders bound
// to their fields.
CmdResult source_remove(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Nothing to remove records no step.
  if ((*state)->doc->data_merge.sources.empty()) return json::Value();
  return session.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
    d.data_merge.sources.clear();
    return json::Value();
  });
}

CmdResult fields_cmd(Session& session, const json::Value& params) {
  // 1.
  constexpr std::array<std::string_view, 5> k_inline = {"rows", "csv", "bytes", "base64", "path"};
  // The mere presence of one of these keys selects the inline branch, so faulty inline data is
  // refused instead of being answered with the document's fields.
  if (std::ranges::none_of(k_inline, [&](std::string_view key) { return member(params, key) != nullptr; })) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const doc::Document& d = *(*state)->doc;
    const doc::DataSource* source = first_source(d);
    // No source is an ordinary state here and gives an empty list, whereas source_update refuses
    // it.
    if (!source) return json::Value::array();
    const std::optional<std::vector<doc::DataField>> now = linked_fields(session, *source, (*state)->path);
    // A file that is gone or unreadable is no error: the fields stored at the last load answer
    // instead. Fresh fields are only reported, not written to the document. The span is a view, so
    // `now` has to outlive the call.
    return fields_json(now ? std::span<const doc::DataField>(*now) : std::span<const doc::DataField>(source->fields),
                       d.data_merge.placeholders);
  }
  // 2.
  auto table = load_inline(params);
  if (!table) return std::unexpected(bad(k_fields, table.error()));
  return fields_json(table->table.fields);
}

namespace for_tests {
// Returns the previous reader so that a test can put it back; setting an empty one brings back the
// real reader.
SourceReader set_source_reader(SourceReader reader) { return std::exchange(reader_slot(), std::move(reader)); }
}  // namespace for_tests

}  // namespace vt::engine::cmd::datamerge
