/*
 * Maps the data merge settings, from the sources and placeholders up to the whole record, to and
 * from their stored JSON form, and turns a delimiter into its character. Each record type has one
 * schema, built on first use, that its `write_json` and `read_json` both go through. Enumerations
 * are tied to their stored names by the tables at the top, handed out through the `enum_names`
 * overloads.
 */
#include "doc/data_merge.h"

#include "base/json.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// The strings in these tables are what documents hold, so changing one changes the stored form,
// while an enumerator can be renamed freely. A new enumerator needs a row here to have a name.
constexpr base::EnumName<DataFieldKind> k_field_kinds[] = {
    {DataFieldKind::text, "text"}, {DataFieldKind::image, "image"}, {DataFieldKind::qr, "qr"}};
constexpr base::EnumName<PlaceholderRole> k_roles[] = {{PlaceholderRole::text, "text"},
                                                       {PlaceholderRole::image, "image"},
                                                       {PlaceholderRole::qr, "qr"},
                                                       {PlaceholderRole::hyperlink, "hyperlink"}};
// Delimiters are stored by name, not as the character itself; `delimiter_char` gives the
// character.
constexpr base::EnumName<Delimiter> k_delimiters[] = {
    {Delimiter::comma, "comma"}, {Delimiter::tab, "tab"}, {Delimiter::semicolon, "semicolon"}};
constexpr base::EnumName<SourceStatus> k_statuses[] = {
    {SourceStatus::ok, "ok"}, {SourceStatus::missing, "missing"}, {SourceStatus::modified, "modified"}};

// Generic, so that one test serves lists of different element types: the warnings of a source as
// well as the sources and placeholders of the whole record.
constexpr auto is_empty_list = [](const auto& v) { return v.empty(); };

const json::Record<DataField>& field_schema() {
  // Plain `auto` makes `s` an object of its own. Binding a reference to the result of the chained
  // calls could leave it pointing into the temporary record that starts the chain. The static is
  // initialised once, even with several threads calling, and the returned reference stays good for
  // the rest of the run.
  static const auto s = json::Record<DataField>("DataField")
                            .field("name", &DataField::name, json::required)
                            .field("kind", &DataField::kind, json::required);
  return s;
}

const json::Record<Fingerprint>& fingerprint_schema() {
  static const auto s = json::Record<Fingerprint>("Fingerprint")
                            .field("size", &Fingerprint::size, json::required)
                            .field("mtime", &Fingerprint::mtime, json::required);
  return s;
}

// The id, name, fields and rows are marked required. The paths, sheet and fingerprint carry the
// `is_absent` test instead, since a source may have none of them. Keys are spelled apart from the
// members, as with `relativePath` and `relative_path`, so renaming a member leaves stored
// documents readable.
const json::Record<DataSource>& source_schema() {
  static const auto s = json::Record<DataSource>("DataSource")
                            .field("id", &DataSource::id, json::required)
                            .field("path", &DataSource::path, stored::is_absent)
                            .field("relativePath", &DataSource::relative_path, stored::is_absent)
                            .field("name", &DataSource::name, json::required)
                            .field("delimiter", &DataSource::delimiter)
                            .field("sheet", &DataSource::sheet, stored::is_absent)
                            .field("fields", &DataSource::fields, json::required)
                            .field("rows", &DataSource::rows, json::required)
                            .field("fingerprint", &DataSource::fingerprint, stored::is_absent)
                            .field("status", &DataSource::status)
                            .field("warnings", &DataSource::warnings, is_empty_list);
  return s;
}

// The schema describes the variant inside the anchor, not the anchor struct, and the "kind" key
// tells the alternatives apart. A text anchor over 2 to 5 has the kind "text" with its story,
// start 2 and end 5; an item anchor has the kind "item" and an id.
const json::Variant<decltype(PlaceholderAnchor::kind)>& anchor_schema() {
  using A = PlaceholderAnchor;
  // The schemas of the alternatives are statics set up before `s`, so they are complete when `s`
  // takes them and are destroyed after it.
  static const auto text = json::Record<A::Text>("variant PlaceholderAnchor::Text")
                               .field("story", &A::Text::story, json::required)
                               .field("start", &A::Text::start, json::required)
                               .field("end", &A::Text::end, json::required);
  static const auto item =
      json::Record<A::Item>("variant PlaceholderAnchor::Item").field("id", &A::Item::id, json::required);
  static const auto s = json::Variant<decltype(A::kind)>("PlaceholderAnchor", json::Internal{"kind"})
                            .record<A::Text>("text", text)
                            .record<A::Item>("item", item);
  return s;
}

// All five keys are required. `sourceId` and `field` are handled as values of this record alone;
// the schema does not look them up among the sources.
const json::Record<Placeholder>& placeholder_schema() {
  static const auto s = json::Record<Placeholder>("Placeholder")
                            .field("id", &Placeholder::id, json::required)
                            .field("sourceId", &Placeholder::source_id, json::required)
                            .field("field", &Placeholder::field, json::required)
                            .field("role", &Placeholder::role, json::required)
                            .field("anchor", &Placeholder::anchor, json::required);
  return s;
}

// No option is marked required, and only `limit` carries a test for being absent.
const json::Record<MergeOptions>& options_schema() {
  static const auto s = json::Record<MergeOptions>("MergeOptions")
                            .field("records", &MergeOptions::records)
                            .field("one", &MergeOptions::one)
                            .field("range", &MergeOptions::range)
                            .field("perPage", &MergeOptions::per_page)
                            .field("arrange", &MergeOptions::arrange)
                            .field("insets", &MergeOptions::insets)
                            .field("columnSpacing", &MergeOptions::column_spacing)
                            .field("rowSpacing", &MergeOptions::row_spacing)
                            .field("fitting", &MergeOptions::fitting)
                            .field("center", &MergeOptions::center)
                            .field("linkImages", &MergeOptions::link_images)
                            .field("limit", &MergeOptions::limit, stored::is_absent);
  return s;
}

// No key is required here. The two lists are tested for being empty and the options by their own
// `is_default`, so what counts as default is decided in `MergeOptions`, not in this schema.
const json::Record<DataMerge>& data_merge_schema() {
  static const auto s = json::Record<DataMerge>("DataMerge")
                            .field("sources", &DataMerge::sources, is_empty_list)
                            .field("placeholders", &DataMerge::placeholders, is_empty_list)
                            .field("options", &DataMerge::options,
                                   [](const MergeOptions& o) { return o.is_default(); });
  return s;
}

}  // namespace

// The argument only picks the overload by its type; its value is ignored. The spans view constant
// arrays of static lifetime, so callers may keep them.
std::span<const base::EnumName<DataFieldKind>> enum_names(DataFieldKind) { return k_field_kinds; }
std::span<const base::EnumName<PlaceholderRole>> enum_names(PlaceholderRole) { return k_roles; }
std::span<const base::EnumName<Delimiter>> enum_names(Delimiter) { return k_delimiters; }
std::span<const base::EnumName<SourceStatus>> enum_names(SourceStatus) { return k_statuses; }

char delimiter_char(Delimiter d) {
  switch (d) {
    case Delimiter::tab: return '\t';
    case Delimiter::semicolon: return ';';
    // Comma leaves the switch for the return below, which also catches a value outside the
    // enumerators, so every path yields a character. With no default label, compilers can warn
    // when a new enumerator is not handled.
    case Delimiter::comma: break;
  }
  return ',';
}

void write_json(json::Out& o, const DataField& v) { field_schema().write(o, v); }
json::Status read_json(const json::Value& v, DataField& out) { return field_schema().read(v, out); }
void write_json(json::Out& o, const Fingerprint& v) { fingerprint_schema().write(o, v); }
json::Status read_json(const json::Value& v, Fingerprint& out) { return fingerprint_schema().read(v, out); }
void write_json(json::Out& o, const DataSource& v) { source_schema().write(o, v); }
json::Status read_json(const json::Value& v, DataSource& out) { return source_schema().read(v, out); }
// Passes the inner variant rather than the struct, to match what `anchor_schema` describes;
// reading does the same, so the wrapper adds no level of its own to the stored form.
void write_json(json::Out& o, const PlaceholderAnchor& v) { anchor_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, PlaceholderAnchor& out) { return anchor_schema().read(v, out.kind); }
void write_json(json::Out& o, const Placeholder& v) { placeholder_schema().write(o, v); }
json::Status read_json(const json::Value& v, Placeholder& out) { return placeholder_schema().read(v, out); }
void write_json(json::Out& o, const MergeOptions& v) { options_schema().write(o, v); }
json::Status read_json(const json::Value& v, MergeOptions& out) { return options_schema().read(v, out); }
void write_json(json::Out& o, const DataMerge& v) { data_merge_schema().write(o, v); }
json::Status read_json(const json::Value& v, DataMerge& out) { return data_merge_schema().read(v, out); }

}  // namespace vt::doc
