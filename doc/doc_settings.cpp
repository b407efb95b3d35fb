/*
 * Maps the document's settings, ink and XML structures to and from their stored JSON. Each type
 * has one schema that pairs stored keys with members, and its write_json and read_json both go
 * through that schema, so the two directions cannot drift apart. The enum name tables supply the
 * stored spellings of this module's own enums. Reading DocSettings takes an extra step after the
 * schema, because a missing glyphFallback does not mean the member's default. Two small
 * calculations sit alongside: where the baseline grid starts on a page, and the document's
 * formatted chapter number.
 */
#include "doc/doc_settings.h"

#include "base/json.h"
#include "doc/document.h"
#include "doc/page.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// These spellings are part of the stored form, so changing one stops existing documents from
// matching it. The array length is written out and has to grow with the enum.
constexpr std::array<base::EnumName<RulerOrigin>, 3> k_ruler_origin_names{
    {{RulerOrigin::spread, "spread"}, {RulerOrigin::page, "page"}, {RulerOrigin::spine, "spine"}}};
constexpr std::array<base::EnumName<GridRelative>, 2> k_grid_relative_names{
    {{GridRelative::top_of_page, "topOfPage"}, {GridRelative::top_margin, "topMargin"}}};
constexpr std::array<base::EnumName<BlendSpace>, 2> k_blend_space_names{
    {{BlendSpace::cmyk, "cmyk"}, {BlendSpace::rgb, "rgb"}}};
constexpr std::array<base::EnumName<ChapterSource>, 3> k_chapter_source_names{
    {{ChapterSource::automatic, "automatic"},
     {ChapterSource::user_defined, "userDefined"},
     {ChapterSource::same_as_previous, "sameAsPrevious"}}};

// A negative zero counts as the origin, so it is left out and reads back as +0.
constexpr auto is_origin = [](const std::array<double, 2>& p) { return p[0] == 0.0 && p[1] == 0.0; };
// Omission test for flags whose member default is false. A test has to agree with the default,
// since a key that was left out reads back as that default; using this on a flag that defaults to
// true would turn a stored false into true.
constexpr auto is_false = [](bool v) { return !v; };

// The schema is a function-local static, built on the first call and then shared by every later
// read and write. Initialisation is thread-safe in C++, and the returned reference stays valid for
// callers. The other schema functions here work the same way.
const json::Record<BaselineGrid>& baseline_grid_schema() {
  static const auto s = json::Record<BaselineGrid>("BaselineGrid")
                            .field("start", &BaselineGrid::start)
                            .field("increment", &BaselineGrid::increment)
                            .field("relativeTo", &BaselineGrid::relative_to)
                            .field("color", &BaselineGrid::color)
                            .field("viewThreshold", &BaselineGrid::view_threshold);
  return s;
}

const json::Record<DocumentGrid>& document_grid_schema() {
  static const auto s = json::Record<DocumentGrid>("DocumentGrid")
                            .field("horizontal", &DocumentGrid::horizontal)
                            .field("vertical", &DocumentGrid::vertical)
                            .field("subdivisions", &DocumentGrid::subdivisions)
                            .field("color", &DocumentGrid::color)
                            .field("inBack", &DocumentGrid::in_back);
  return s;
}

const json::Record<AdvancedType>& advanced_type_schema() {
  static const auto s = json::Record<AdvancedType>("AdvancedType")
                            .field("superscriptSize", &AdvancedType::superscript_size)
                            .field("superscriptPosition", &AdvancedType::superscript_position)
                            .field("subscriptSize", &AdvancedType::subscript_size)
                            .field("subscriptPosition", &AdvancedType::subscript_position);
  return s;
}

const json::Record<NewObjectColors>& new_object_schema() {
  static const auto s = json::Record<NewObjectColors>("NewObjectColors")
                            .field("fill", &NewObjectColors::fill)
                            .field("fillTint", &NewObjectColors::fill_tint)
                            .field("stroke", &NewObjectColors::stroke)
                            .field("strokeTint", &NewObjectColors::stroke_tint);
  return s;
}

using EpubSplitKind = decltype(EpubSplit::kind);

// Describes the variant inside EpubSplit rather than the struct. The two alternatives without data
// are stored as bare strings, while a style carries its name: Style{"Heading"} becomes {"style":
// "Heading"}.
const json::Variant<EpubSplitKind>& epub_split_schema() {
  static const auto s = json::Variant<EpubSplitKind>("EpubSplit", json::External{})
                            .unit<EpubSplit::Off>("off")
                            .unit<EpubSplit::ExportTags>("exportTags")
                            .value("style", &EpubSplit::Style::name);
  return s;
}

// Field order matters here, not just the keys: read_json for DocSettings relies on glyphFallback
// being the thirtieth field. Inserting, removing or moving a field ahead of it means changing
// k_glyph_fallback_position too. The third argument, where given, decides when a value is left
// out, and each such test matches the member's default: columnGuidesLocked is dropped when true
// because it starts true, and epubSplit when off because Off is the variant's first alternative
// and so its initial state.
const json::Record<DocSettings>& settings_schema() {
  using S = DocSettings;
  static const auto s = json::Record<S>("DocSettings")
                            .field("intent", &S::intent)
                            .field("pageWidth", &S::page_width)
                            .field("pageHeight", &S::page_height)
                            .field("facingPages", &S::facing_pages)
                            .field("rightToLeftBinding", &S::right_to_left_binding, is_false)
                            .field("primaryTextFrame", &S::primary_text_frame)
                            .field("bleed", &S::bleed)
                            .field("slug", &S::slug)
                            .field("horizontalUnits", &S::horizontal_units)
                            .field("verticalUnits", &S::vertical_units)
                            .field("baselineGrid", &S::baseline_grid)
                            .field("grid", &S::grid)
                            .field("pasteboard", &S::pasteboard)
                            .field("marginColor", &S::margin_color)
                            .field("columnColor", &S::column_color)
                            .field("bleedColor", &S::bleed_color)
                            .field("slugColor", &S::slug_color)
                            .field("keyboardIncrement", &S::keyboard_increment)
                            .field("kerningIncrement", &S::kerning_increment)
                            .field("lists", &S::lists, json::omit_default)
                            .field("primaryStory", &S::primary_story, stored::is_absent)
                            .field("chapterNumber", &S::chapter_number)
                            .field("chapterStyle", &S::chapter_style)
                            .field("chapterSource", &S::chapter_source)
                            .field("globalLight", &S::global_light)
                            .field("advancedType", &S::advanced_type)
                            .field("blendSpace", &S::blend_space)
                            .field("overprintBlack", &S::overprint_black)
                            .field("trackChanges", &S::track_changes)
                            .field("glyphFallback", &S::glyph_fallback)
                            .field("rulerOrigin", &S::ruler_origin)
                            .field("zeroPoint", &S::zero_point, is_origin)
                            .field("zeroPointLocked", &S::zero_point_locked, is_false)
                            .field("columnGuidesLocked", &S::column_guides_locked, stored::is_true)
                            .field("newObject", &S::new_object)
                            .field("epubSplit", &S::epub_split, [](const EpubSplit& e) { return e.is_off(); });
  return s;
}

// No field has an omission test here, unlike in the settings. Leaving out an untouched ink setup
// as a whole is a question for the caller, which can ask is_default().
const json::Record<InkManager>& ink_manager_schema() {
  static const auto s = json::Record<InkManager>("InkManager")
                            .field("allToProcess", &InkManager::all_to_process)
                            .field("toProcess", &InkManager::to_process)
                            .field("aliases", &InkManager::aliases);
  return s;
}

// Only dtd has an omission test, so a document without a loaded DTD carries no empty string for
// it.
const json::Record<XmlSettings>& xml_settings_schema() {
  static const auto s = json::Record<XmlSettings>("XmlSettings")
                            .field("root", &XmlSettings::root)
                            .field("tags", &XmlSettings::tags)
                            .field("styleMap", &XmlSettings::style_map)
                            .field("dtd", &XmlSettings::dtd, json::omit_default);
  return s;
}

}  // namespace

// The unnamed parameter only selects the overload; its value is ignored. The spans point at
// constants with static storage, so callers may keep them.
std::span<const base::EnumName<RulerOrigin>> enum_names(RulerOrigin) { return k_ruler_origin_names; }
std::span<const base::EnumName<GridRelative>> enum_names(GridRelative) { return k_grid_relative_names; }
std::span<const base::EnumName<BlendSpace>> enum_names(BlendSpace) { return k_blend_space_names; }
std::span<const base::EnumName<ChapterSource>> enum_names(ChapterSource) { return k_chapter_source_names; }

// Works in points from the page's top edge. With start 36 and a top margin of 48, the first line
// is at 84 when relative to the margin and at 36 when relative to the page. The margin is taken
// from the page passed in, so pages with different margins get different origins from the same
// grid.
double BaselineGrid::origin(const Page& page) const {
  return relative_to == GridRelative::top_margin ? start + page.margins.top : start;
}

void write_json(json::Out& o, const BaselineGrid& v) { baseline_grid_schema().write(o, v); }
json::Status read_json(const json::Value& v, BaselineGrid& out) { return baseline_grid_schema().read(v, out); }
void write_json(json::Out& o, const DocumentGrid& v) { document_grid_schema().write(o, v); }
json::Status read_json(const json::Value& v, DocumentGrid& out) { return document_grid_schema().read(v, out); }
void write_json(json::Out& o, const AdvancedType& v) { advanced_type_schema().write(o, v); }
json::Status read_json(const json::Value& v, AdvancedType& out) { return advanced_type_schema().read(v, out); }
void write_json(json::Out& o, const NewObjectColors& v) { new_object_schema().write(o, v); }
json::Status read_json(const json::Value& v, NewObjectColors& out) { return new_object_schema().read(v, out); }
// Passes the inner variant, because the schema is declared over EpubSplit::kind; the wrapper
// struct leaves no trace in the stored form.
void write_json(json::Out& o, const EpubSplit& v) { epub_split_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, EpubSplit& out) { return epub_split_schema().read(v, out.kind); }
void write_json(json::Out& o, const InkManager& v) { ink_manager_schema().write(o, v); }
json::Status read_json(const json::Value& v, InkManager& out) { return ink_manager_schema().read(v, out); }
void write_json(json::Out& o, const XmlSettings& v) { xml_settings_schema().write(o, v); }
json::Status read_json(const json::Value& v, XmlSettings& out) { return xml_settings_schema().read(v, out); }

// glyphFallback has no omission test in the schema, unlike the other flags that start false. That
// matters because a missing key reads as on, so dropping a false value would switch fallback back
// on at the next load.
void write_json(json::Out& o, const DocSettings& v) { settings_schema().write(o, v); }

// Reads into a local value first, so a failed read returns its status and leaves out as it was.
json::Status read_json(const json::Value& v, DocSettings& out) {
  DocSettings r;
  if (auto s = settings_schema().read(v, r); !s) return s;
  // Settings written before glyph fallback could be switched off have it on.
  constexpr std::size_t k_glyph_fallback_position = 29;
  // An object is asked for the key by name, while any other value is judged by its element count,
  // with fields taken by position from 0. Position 29 exists only from 30 elements on: a list of
  // 29 ends at trackChanges and counts as absent, while one of 30 includes glyphFallback and keeps
  // the value read.
  const bool absent = v.is_object() ? !v.contains("glyphFallback") : v.size() <= k_glyph_fallback_position;
  // Needed because r began as DocSettings{}, where the flag is false. An explicitly stored false
  // never gets here and stays off.
  if (absent) r.glyph_fallback = true;
  out = std::move(r);
  return {};
}

// Raises a chapter number of 0 to 1 before formatting, so a stored 0 gives the same label as 1;
// the setting itself is not changed.
std::string Document::chapter_label() const {
  return format_number(settings.chapter_style, std::max<std::uint32_t>(settings.chapter_number, 1));
}

}  // namespace vt::doc
