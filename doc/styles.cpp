/*
 * Supplies the style set a document starts with, picks names that are not yet taken, works out a
 * style's name inside a group, and converts style records to and from JSON. Each record type has
 * one schema pairing stored keys with members, and its `write_json` and `read_json` both go
 * through that schema, so the two directions cannot drift apart. The schemas are built on first
 * use and are constant from then on.
 */
#include "doc/styles.h"

#include <fmt/format.h>

#include "base/json.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

Styles::Styles() = default;
Styles::~Styles() = default;
Styles::Styles(const Styles&) = default;
// `StyleCacheSlot` declares a copy constructor and no move, so moving a `Styles` runs the slot's
// copy constructor, while members that can move do so.
Styles::Styles(Styles&&) = default;
Styles& Styles::operator=(const Styles&) = default;
Styles& Styles::operator=(Styles&&) = default;
// Memberwise, but any two cache slots compare equal, so what has been resolved so far never makes
// two style sets differ.
bool operator==(const Styles&, const Styles&) = default;

namespace json = base::json;

namespace {

// `S` needs a default constructor and a `name`; every other member keeps its default, so optional
// settings start unset.
template <class S>
S named(std::string name) {
  S s;
  s.name = std::move(name);
  return s;
}

}  // namespace

// The names must match the `default_*` strings in `Styles`, which refer to entries of these lists
// by text; changing one side alone leaves a default that names no style.
Styles Styles::builtin() {
  Styles s;
  s.paragraph.push_back(named<ParagraphStyle>("[No Paragraph Style]"));
  s.paragraph.push_back(named<ParagraphStyle>("[Basic Paragraph]"));
  // `back()` is the style pushed just before, so each such line has to stay directly below its
  // `push_back`.
  s.paragraph.back().next_style = "[Basic Paragraph]";
  s.character.push_back(named<CharacterStyle>("[None]"));
  s.object.push_back(named<ObjectStyle>("[None]"));
  s.object.push_back(named<ObjectStyle>("[Basic Graphics Frame]"));
  // An engaged optional holding a default `Stroke`, so the style sets a stroke; its fill stays
  // unset and leaves the item's own.
  s.object.back().stroke = Stroke{};
  s.object.push_back(named<ObjectStyle>("[Basic Text Frame]"));
  // "None" is a set value here: applying the style replaces the item's fill, whereas an empty
  // optional would keep it.
  s.object.back().fill = Fill::none();
  s.object.back().stroke = Stroke::none();
  s.object.back().paragraph_style = "[Basic Paragraph]";
  s.cell.push_back(named<CellStyle>("[None]"));
  s.table.push_back(named<TableStyle>("[Basic Table]"));
  return s;
}

// With "Head" and "Head 2" taken, "Head" gives "Head 3". The number is added to the whole wanted
// text, so a taken "Head 2" is tried next as "Head 2 2". The loop has no upper bound: `taken` must
// turn false for some candidate.
std::string Styles::unique_name(std::string_view wanted, const std::function<bool(std::string_view)>& taken) {
  if (!taken(wanted)) return std::string(wanted);
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{} {}", wanted, n);
    if (!taken(candidate)) return candidate;
  }
}

// Moving "Heads/Title" into "/Body/Large/" trims the group to "Body/Large", keeps "Title" and
// returns "Body/Large/Title". Whether the result is already in use is not checked here.
std::expected<std::string, DocError> grouped_style_name(std::string_view name, std::string_view group) {
  if (name.starts_with('[')) return std::unexpected(DocError::plain(fmt::format("`{}` is built in", name)));
  while (group.starts_with('/')) group.remove_prefix(1);
  while (group.ends_with('/')) group.remove_suffix(1);
  const auto slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Also reached by a group made only of slashes, since they were trimmed above. "Heads/Title"
  // then becomes "Title"; without this branch it would be "/Title".
  if (group.empty()) return std::string(base);
  return fmt::format("{}/{}", group, base);
}

namespace {

// Plays the part for the plain-string shortcut that `stored::is_absent` plays for the optionals:
// an empty string means no shortcut.
constexpr auto is_empty_text = [](const std::string& s) { return s.empty(); };

// The quoted keys are the stored form and are independent of the member names, so a member can be
// renamed freely while a changed key no longer matches existing data. The local static is
// initialized once, even with several threads calling.
const json::Record<ParagraphStyle>& paragraph_style_schema() {
  static const auto s = json::Record<ParagraphStyle>("ParagraphStyle")
                            .field("name", &ParagraphStyle::name, json::required)
                            .field("basedOn", &ParagraphStyle::based_on, stored::is_absent)
                            .field("nextStyle", &ParagraphStyle::next_style, stored::is_absent)
                            .field("para", &ParagraphStyle::para)
                            .field("chars", &ParagraphStyle::chars)
                            .field("shortcut", &ParagraphStyle::shortcut, is_empty_text);
  return s;
}

const json::Record<CharacterStyle>& character_style_schema() {
  static const auto s = json::Record<CharacterStyle>("CharacterStyle")
                            .field("name", &CharacterStyle::name, json::required)
                            .field("basedOn", &CharacterStyle::based_on, stored::is_absent)
                            .field("chars", &CharacterStyle::chars)
                            .field("shortcut", &CharacterStyle::shortcut, is_empty_text);
  return s;
}

const json::Record<ObjectStyle>& object_style_schema() {
  // The settings stay optional through storage because unset and set to none act differently when
  // the style is applied.
  static const auto s = json::Record<ObjectStyle>("ObjectStyle")
                            .field("name", &ObjectStyle::name)
                            .field("basedOn", &ObjectStyle::based_on, stored::is_absent)
                            .field("fill", &ObjectStyle::fill, stored::is_absent)
                            .field("stroke", &ObjectStyle::stroke, stored::is_absent)
                            .field("paragraphStyle", &ObjectStyle::paragraph_style, stored::is_absent)
                            .field("textFrame", &ObjectStyle::text_frame, stored::is_absent)
                            .field("effects", &ObjectStyle::effects, stored::is_absent);
  return s;
}

// The key "class" maps to `class_name`, as `class` is a reserved word in C++.
const json::Record<ExportTag>& export_tag_schema() {
  static const auto s = json::Record<ExportTag>("ExportTag")
                            .field("tag", &ExportTag::tag)
                            .field("class", &ExportTag::class_name)
                            .field("split", &ExportTag::split, json::omit_default);
  return s;
}

// The resolution cache has no key here: it is derived from the paragraph and character lists and
// can be worked out again.
const json::Record<Styles>& styles_schema() {
  static const auto s = json::Record<Styles>("Styles")
                            .field("compositeFonts", &Styles::composite_fonts, json::omit_default)
                            .field("mojikumiTables", &Styles::mojikumi_tables, json::omit_default)
                            .field("exportTags", &Styles::export_tags, json::omit_default)
                            .field("paragraph", &Styles::paragraph, json::required)
                            .field("character", &Styles::character, json::required)
                            .field("object", &Styles::object, json::required)
                            .field("cell", &Styles::cell)
                            .field("table", &Styles::table)
                            .field("defaultParagraph", &Styles::default_paragraph, json::required)
                            .field("defaultCharacter", &Styles::default_character, json::required)
                            .field("defaultTextFrame", &Styles::default_text_frame, json::required)
                            .field("defaultGraphicFrame", &Styles::default_graphic_frame, json::required);
  return s;
}

}  // namespace

// These overloads sit in the namespace of their types, where argument-dependent lookup finds them,
// while the schemas stay private to this unit. Each reader hands back the schema's status
// unchanged, leaving failures to the caller.
void write_json(json::Out& o, const ParagraphStyle& v) { paragraph_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, ParagraphStyle& out) { return paragraph_style_schema().read(v, out); }
void write_json(json::Out& o, const CharacterStyle& v) { character_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, CharacterStyle& out) { return character_style_schema().read(v, out); }
void write_json(json::Out& o, const ObjectStyle& v) { object_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, ObjectStyle& out) { return object_style_schema().read(v, out); }
void write_json(json::Out& o, const ExportTag& v) { export_tag_schema().write(o, v); }
json::Status read_json(const json::Value& v, ExportTag& out) { return export_tag_schema().read(v, out); }
void write_json(json::Out& o, const Styles& v) { styles_schema().write(o, v); }
json::Status read_json(const json::Value& v, Styles& out) { return styles_schema().read(v, out); }

}  // namespace vt::doc
