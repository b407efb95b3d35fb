/*
 * Builds the table that ties each style, swatch, colour and ink command to its title, argument
 * help, availability test and handler. The handlers written here cover composite fonts, export
 * tagging, the list of style names and the two redefine forms; the others come from the included
 * headers and are only named in the rows. Handlers here that only read take the document from
 * `session.doc()` and pass its error on, while those that change it do so inside `session.edit`.
 * Composite fonts are checked before the edit opens, but an export tag is checked within it,
 * against the styles the edit sees.
 */
#include "engine/cmd/style/style.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/composite_font.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/style/color.h"
#include "engine/cmd/style/definitions.h"
#include "engine/cmd/style/delete_rename.h"
#include "engine/cmd/style/object.h"
#include "engine/cmd/style/paragraph.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/cmd/style/swatches.h"
#include "engine/cmd/style/redefine.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// These two ids are repeated as literals in the table below. They have to agree with it, or errors
// would name a command that doesn't exist.
constexpr std::string_view k_composite_font_set = "style.compositeFont.set";
constexpr std::string_view k_export_tag = "style.exportTag";

// [SECTION] Bodies written in the table

CmdResult composite_font_list(Session& session, const json::Value&) {
  // A plain read: no edit is opened, and without a document the session's own error is returned.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  return json::to_value((*state)->doc->styles->composite_fonts);
}

/// Whether a size or scale factor lies in (0, 100]; NaN does not.
bool positive_factor(double v) { return v > 0 && v <= 100; }

// A definition passes with a name, between one and `k_max_composite_entries` entries, a family and
// numbers in range for each entry, and at least one base entry. The caller reports any failure
// with one and the same message, so the order of the tests doesn't show outside.
bool sound_composite_font(const doc::CompositeFont& font) {
  // Trimming serves the test alone: a name of nothing but white space is refused, while white
  // space around a real name is kept when the font is stored.
  if (doc::trim_white_space(font.name).empty()) return false;
  if (font.entries.empty() || font.entries.size() > k_max_composite_entries) return false;
  bool base = false;
  for (const doc::CompositeFontEntry& e : font.entries) {
    // An entry with empty `characters` is the base entry. One is enough, wherever it stands, and
    // several are accepted: entries for "A" and "" pass, an entry for "A" alone doesn't.
    base = base || e.characters.empty();
    if (doc::trim_white_space(e.family).empty()) return false;
    if (!positive_factor(e.relative_size) || !positive_factor(e.horizontal_scale) || !positive_factor(e.vertical_scale))
      return false;
    // Stated as "not within the range" so that NaN is refused: both comparisons are false for it,
    // and the negation turns that into a failure. Testing for below -100 or above 100 would let
    // NaN through. Both ends, -100 and 100, are allowed.
    if (!(e.baseline_shift >= -100 && e.baseline_shift <= 100)) return false;
  }
  // By now every entry has passed its own tests, so only the need for a base entry is left to
  // decide.
  return base;
}

// The arguments themselves are read as the font, with name and entries at the top level. Parsing
// and checking both come before the edit, so bad input never opens one. The definition is replaced
// whole: a field left out of the arguments isn't taken over from the stored font.
CmdResult composite_font_set(Session& session, const json::Value& params) {
  // 1.
  auto font = json::from_value<doc::CompositeFont>(params);
  if (!font) return std::unexpected(bad(k_composite_font_set, font.error().message));
  // 2.
  if (!sound_composite_font(*font)) return std::unexpected(bad(k_composite_font_set, k_bad_composite_font));
  // 3. Replaced by its exact name, untrimmed.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<doc::CompositeFont>& fonts = d.styles_mut().composite_fonts;
    // The comparison is exact, so "Mixed" and "Mixed " are two fonts, and setting the second
    // leaves the first alone.
    const auto same = std::ranges::find(fonts, font->name, &doc::CompositeFont::name);
    json::Value out = json::Value::object();
    // The name has to be copied into the answer before the font is moved into the list, because a
    // moved-from string no longer holds a value to rely on.
    out["name"] = font->name;
    // A known font is overwritten where it stands and keeps its place in the list; a new one goes
    // to the end.
    if (same != fonts.end())
      *same = std::move(*font);
    else
      fonts.push_back(std::move(*font));
    return out;
  });
}

// Works as a patch on the style's tagging: an argument left out keeps what is stored. A record
// with tag "h1" and class "a" becomes "h1" and "b" when only the class "b" is given. With `style`
// alone nothing changes, and the answer tells the present tagging.
CmdResult export_tag(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "style");
  if (!name) return std::unexpected(bad(k_export_tag, "`style` required"));
  // Anything but a boolean true means a paragraph style, so a `character` of the wrong type is not
  // an error: the name is then looked up among the paragraph styles.
  const bool character = params.is_object() && params.contains("character") && params["character"].is_boolean() &&
                         params["character"].get<bool>();
  // Kept as optionals because an empty tag is a value of its own, the automatic one, and must stay
  // apart from a tag that wasn't given.
  const std::optional<std::string> tag = str_param(params, "tag");
  const std::optional<std::string> class_name = str_param(params, "class");
  // Three states: none leaves the stored setting alone, while true and false are both written. A
  // value that isn't a boolean counts as none. For a character style just true is refused further
  // down; false passes, since it asks for nothing.
  std::optional<bool> split;
  if (params.is_object() && params.contains("split") && params["split"].is_boolean()) split = params["split"].get<bool>();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    const bool found = character ? d.styles->char_style(*name) != nullptr : d.styles->para(*name) != nullptr;
    // This test and the next both come before `styles_mut`, so a refused call leaves the styles
    // untouched.
    if (!found) return std::unexpected(bad(k_export_tag, fmt::format("no style `{}`", *name)));
    // 3.
    if (character && split == true) return std::unexpected(bad(k_export_tag, "`split` is for paragraph styles"));
    // 4. Stored as given: the writers that use a tag are the ones to check it.
    auto& tags = d.styles_mut().export_tags;
    const std::string key = export_tag_key(*name, character);
    // Indexing adds a default record when the style has none yet. Only the fields given are then
    // written over it, and the record is dropped again at the end if nothing in it differs from
    // the defaults.
    doc::ExportTag& record = tags[key];
    if (tag) record.tag = *tag;
    if (class_name) record.class_name = *class_name;
    if (split) record.split = *split;
    // 5.
    json::Value out = json::to_value(record);
    // Tagging that is back at its defaults isn't stored, so the map holds no idle entries. The
    // erase has to follow the line that fills `out`, because `record` refers into the map and
    // would dangle after it.
    if (record == doc::ExportTag{}) tags.erase(key);
    return out;
  });
}

// Takes any range whose elements have a `name`, and keeps its order.
template <class List>
json::Value names_of(const List& styles) {
  // Starts as an array, so a list without styles answers [] and not null.
  json::Value out = json::Value::array();
  for (const auto& s : styles) out.push_back(s.name);
  return out;
}

// The answer has the same five keys for every document, so a caller can read each of them without
// testing whether it is there.
CmdResult style_list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Styles& styles = *(*state)->doc->styles;
  json::Value out = json::Value::object();
  // Paragraph and character styles sit in collections that hand out their list through `items()`;
  // the other three are walked directly.
  out["paragraph"] = names_of(styles.paragraph.items());
  out["character"] = names_of(styles.character.items());
  out["object"] = names_of(styles.object);
  out["cell"] = names_of(styles.cell);
  out["table"] = names_of(styles.table);
  return out;
}

// A handler in the table takes just the session and the arguments, so this function and the next
// each fix the kind for the shared `redefine`.
CmdResult redefine_para(Session& session, const json::Value& params) {
  return redefine(session, params, RedefineKind::paragraph);
}
CmdResult redefine_char(Session& session, const json::Value& params) {
  return redefine(session, params, RedefineKind::character);
}

}  // namespace

// The prefix keeps a paragraph and a character style of the same name apart: "Lead" gives "p:Lead"
// or "c:Lead". It has a fixed length, so a colon within the name can't make two keys collide. The
// key contains the name, so tagging follows a renamed style only if its entry is moved to the new
// key.
std::string export_tag_key(std::string_view name, bool character) {
  return fmt::format("{}:{}", character ? "c" : "p", name);
}

// Each row gives the id, the title, the argument help, the availability test, the handler and two
// flags. The help text is written by hand, so a change to the arguments a handler reads has to be
// repeated here. Both flags are false for the three list commands and true for the others, except
// `swatch.save`, which has true and then false.
std::vector<CommandSpec> specs() {
  // The availability test follows what a command works on. Commands that name their subject ask
  // for a document, those for paragraph and character formatting for text or frames, and those for
  // objects for a selection. `object.color` asks only for a document, because with nothing
  // selected it sets the colour of new shapes. The `~` in the raw strings lets the help hold
  // quotes and brackets unescaped.
  return {
      row(std::nullopt, "style.compositeFont.list", "List Composite Fonts", {}, R"~({} → composite font definitions)~", has_doc, composite_font_list, false, false),  // 1
      row(std::nullopt, "style.compositeFont.set", "Set Composite Font", {}, R"~({name, entries: [{name?, characters?, family, style?, relativeSize?, horizontalScale?, verticalScale?, baselineShift?, scaleOption?}]} — replaces a composite font definition; empty characters selects the base entry)~", has_doc, composite_font_set, true, true),  // 2
      row(std::nullopt, "style.exportTag", "Export Tagging", {}, R"~({style, character?: bool, tag?: p|h1…h6|blockquote|pre|li|… (span|em|strong|code|sup|sub… for characters; "" = automatic), class?, split?: bool (paragraphs: Split Document, EPUB only)} → the tagging)~", has_doc, export_tag, true, true),  // 3
      row(std::nullopt, "style.paragraph.apply", "Apply Paragraph Style", {}, R"~({name, clearOverrides?: bool})~", has_text_or_frames, apply_para, true, true),  // 4
      row(std::nullopt, "style.character.apply", "Apply Character Style", {}, R"~({name})~", has_text_or_frames, apply_char, true, true),  // 5
      row(std::nullopt, "style.paragraph.redefine", "Redefine Paragraph Style", {}, R"~({name?} — incorporate the first selected paragraph/character's local formatting into its paragraph style; retain character styles; one undo step)~", has_text_or_frames, redefine_para, true, true),  // 6
      row(std::nullopt, "style.character.redefine", "Redefine Character Style", {}, R"~({name?} — incorporate the first selected character's local formatting into its character style without capturing paragraph attributes; one undo step)~", has_text_or_frames, redefine_char, true, true),  // 7
      row(std::nullopt, "style.paragraph.create", "New Paragraph Style…", {}, R"~({name, basedOn?, nextStyle?, para?: {paragraph attributes, as type.para names them: align, leftIndent, firstLineIndent, spaceBefore, spaceAfter, ignoreOpticalMargin, …; startAt?: null = continue numbering; grepStyles?: [{style, pattern}]: a pattern that can't compile is an error}, chars?: {character attributes, as type.char names them: fontFamily, fontStyle, size, leading, tracking, fill, …}, fromSelection?: bool})~", has_doc, create_para, true, true),  // 8
      row(std::nullopt, "style.paragraph.edit", "Paragraph Style Options…", {}, R"~({name, rename?, basedOn?, nextStyle?: style | null ([Same style]), resetToBase?: bool (Reset To Base: the style sets nothing of its own; `para`/`chars` then apply over its Based On), para?: {paragraph attributes, as type.para names them: align, leftIndent, spaceBefore, ignoreOpticalMargin, …; ruleAbove?/ruleBelow?: only the named rule fields change; startAt?: null = continue numbering; kinsoku?: set | null (default rules); a grepStyles pattern that can't compile is an error}, chars?: {character attributes, as type.char names them: fontFamily, fontStyle, size, leading, tracking, fill, …}})~", has_doc, edit_para, true, true),  // 9
      row(std::nullopt, "style.paragraph.delete", "Delete Paragraph Style", {}, R"~({name, replaceWith?})~", has_doc, delete_para, true, true),  // 10
      row(std::nullopt, "style.character.create", "New Character Style…", {}, R"~({name, basedOn?: style | "[None]", chars?: {character attributes, as type.char names them: fontFamily, fontStyle, size, leading, tracking, fill, …}, fromSelection?: bool (default false)} — if true, capture the first selected character's style/local overrides (caret: typing format), then overlay chars (null unsets); only explicit fill names are validated; paragraph formatting stays inherited; no text target: chars only → {name} (made unique))~", has_doc, create_char, true, true),  // 11
      row(std::nullopt, "style.character.edit", "Character Style Options…", {}, R"~({name, rename?, basedOn?: style | "[None]" | null, chars?: {character attribute (as type.char names them: fontFamily, fontStyle, size, …): value | null (no longer set)}} — renaming updates every use)~", has_doc, edit_char, true, true),  // 12
      row(std::nullopt, "style.character.delete", "Delete Character Style", {}, R"~({name, replaceWith?})~", has_doc, delete_char, true, true),  // 13
      row(std::nullopt, "style.list", "List Styles", {}, R"~({} → paragraph and character style names)~", has_doc, style_list, false, false),  // 14
      row(std::nullopt, "style.object.apply", "Apply Object Style", {}, R"~({name, ids?} — sets the style's fill, stroke, effects and text frame options on the items)~", has_selection, apply_object, true, true),  // 15
      row(std::nullopt, "style.object.create", "New Object Style…", {}, R"~({name, fromSelection?: true (fill, stroke, effects and text frame options of the first selected item), fill?, paragraphStyle?, effects?: {dropShadow?, feather?, innerShadow?, outerGlow?, innerGlow?, bevel?, satin?, gradientFeather?, directionalFeather?}, dropShadow?: {on?, color?, opacity? (0–1), angle?, globalLight?, distance?, size?, spread?}, feather?: width, innerShadow?, outerGlow?, innerGlow?, bevel?, satin?, gradientFeather?, directionalFeather?} → {name} (made unique))~", has_doc, create_object, true, true),  // 16
      row(std::nullopt, "style.object.edit", "Object Style Options…", {}, R"~({name, effects?: {…} | null (the style no longer sets effects), dropShadow?, feather?, innerShadow?, outerGlow?, innerGlow?, bevel?, satin?, gradientFeather?, directionalFeather?} — effect objects merge field by field into the style's effects (fields as in `document.inspect` item effects); values that aren't finite numbers are refused, the others clamped (opacities 0–1, sizes and distances ≥ 0); items using the style whose effects match the style's (no effects, when the style set none) take the new effects, items with their own effects keep them → {name, updated})~", has_doc, edit_object, true, true),  // 17
      row(std::nullopt, "style.object.clearOverrides", "Clear Object Style Overrides", {}, R"~({ids?} — each item takes its object style's fill, stroke, effects and text frame options again → {changed})~", has_selection, clear_object_overrides, true, true),  // 18
      row(std::nullopt, "swatch.create", "New Color Swatch…", {}, R"~({name?, color: "#rrggbb"|{c,m,y,k}(0..100)|[r,g,b](0..255)|{model: rgb|cmyk|gray, …}(0..1), spot?: bool} | {name? ("New Gradient Swatch"), gradient: {kind?: linear|radial, stops: [{location: 0–100, swatch?: a colour swatch's name | color?, opacity?: 0–100, midpoint?: 13–87}]}} → {name})~", has_doc, create_swatch, true, true),  // 19
      row(std::nullopt, "swatch.new", "New Swatch", {}, R"~({swatch?: name, target?: fill|stroke} → {name} — the Swatches panel's New Swatch: `swatch` (default: the selection's fill or stroke) as a new swatch. An unnamed colour or gradient becomes a named one (a gradient: "New Gradient Swatch"), still applied; a named swatch is duplicated ("… copy"); with nothing selected and no `swatch`, a new colour swatch)~", has_doc, new_swatch, true, true),  // 20
      row(std::nullopt, "object.gradient", "Gradient", {}, R"~({kind?: linear|radial, stops?: [{location: 0–100, color: "#rrggbb"|{c,m,y,k}(0..100)|[r,g,b](0..255)|{model: rgb|cmyk|gray, …}(0..1) | swatch: a color swatch's name (as dropped on the Gradient panel: its color on screen, its inks in print), opacity?: 0–100, midpoint?: 13–87}], reverse?: bool, angle?: degrees, from?: [x,y], to?: [x,y] (spread coords: the Gradient Swatch tool's drag), target?: fill|stroke, ids?} → {swatch, kind, stops: [{location, color, swatch?, opacity, midpoint}]} — edits the fill's (or the stroke's) gradient (an unnamed gradient unless it equals a gradient swatch))~", has_selection, apply_gradient, true, true),  // 21
      row(std::nullopt, "style.group", "Move to Group", {}, R"~({kind: paragraph|character, names: [style names], group: "Heads" | "Heads/Display" | "" (out of any group)} — styles are named Group/Name; every use is renamed → {renamed: {old: new}})~", has_doc, group_styles, true, true),  // 22
      row(std::nullopt, "swatch.load", "Load Swatches…", {}, R"~({path?|base64?, replace?: bool} — colour swatches from a swatch exchange (.ase) file; a name the file repeats gets a number ("Red 2") and an unnamed color is named by its value; names already in the document are kept unless `replace` → {added, replaced})~", has_doc, load_swatches, true, true),  // 23
      row(std::nullopt, "swatch.save", "Save Swatches for Exchange…", {}, R"~({path?, names?: [swatch names] (default: all colour swatches)} → {base64} or writes `path` (.ase))~", has_doc, save_swatches, true, false),  // 24
      row(std::nullopt, "object.color", "Apply Color", {}, R"~({color: "#rrggbb"|{c,m,y,k}(0..100)|[r,g,b](0..255)|{model: rgb|cmyk|gray, r,g,b|c,m,y,k|k}(0..1), target?: fill|stroke, text?: bool, ids?} — an unnamed colour (not in the Swatches panel until Add to Swatches) on the selection (with nothing selected, the colour of new shapes); `text`: on the selected text, or the text of the selected frames (Formatting Affects Text))~", has_doc, apply_color, true, true),  // 25
      row(std::nullopt, "color.sample", "Sample Color (Eyedropper)", {}, R"~({at: [x,y] (spread coords), spread?, target?: fill|stroke, ids?, matchFrom?: id, text?: bool} → {color: "#rrggbb", swatch, from: image id} — the Eyedropper on a placed image: the image's colour at the point (an unnamed colour) fills the selected text, else the selected objects. With no opaque image pixel there, `matchFrom` gives the object whose attributes apply instead (object.matchAttributes))~", has_text_or_selection, sample_color, true, true),  // 26
      row(std::nullopt, "swatch.addToSwatches", "Add to Swatches", {}, R"~({swatch?: name (default: the selection's fill), target?: fill|stroke, name?: new name} — makes an unnamed colour a swatch)~", has_doc, add_to_swatches, true, true),  // 27
      row(std::nullopt, "swatch.options", "Swatch Options…", {}, R"~({name, to?: new name, nameWithValue?: bool, color?: "#rrggbb"|{c,m,y,k}(0..100)|[r,g,b]|{gray}(0..100), spot?: bool, tint?: 0–1 (tint swatches), base?: colour swatch (tint swatches)} → {name} — every use follows a rename; [None], [Registration], [Black] and [Paper] keep their names)~", has_doc, swatch_options, true, true),  // 28
      row(std::nullopt, "swatch.addUnnamed", "Add Unnamed Colors", {}, R"~({} — every unnamed colour used becomes a swatch)~", has_doc, add_unnamed, true, true),  // 29
      row(std::nullopt, "swatch.delete", "Delete Swatch", {}, R"~({name})~", has_doc, delete_swatch, true, true),  // 30
      row(std::nullopt, "ink.list", "Ink Manager", {}, R"~({} → {allToProcess, inks: [{name, process: bool (printed as process), alias?}]} — the spot inks)~", has_doc, ink_list, false, false),  // 31
      row(std::nullopt, "ink.options", "Ink Manager", {}, R"~({allToProcess?: bool, ink?: spot swatch, toProcess?: bool, alias?: spot swatch | null} — output: spots to process, ink aliases)~", has_doc, ink_options, true, true),  // 32
      row(std::nullopt, "swatch.newColorGroup", "New Color Group", {}, R"~({name?, swatches?: [names]} — a Swatches panel folder (the swatches move into it) → {name})~", has_doc, new_color_group, true, true),  // 33
      row(std::nullopt, "swatch.moveToGroup", "Move to Color Group", {}, R"~({swatches: [names], group: name | null (top level)})~", has_doc, move_to_group, true, true),  // 34
      row(std::nullopt, "swatch.ungroupColorGroup", "Ungroup Color Group", {}, R"~({name} — its swatches go back to the top level)~", has_doc, ungroup_color_group, true, true),  // 35
      row(std::nullopt, "swatch.renameColorGroup", "Color Group Options", {}, R"~({name, to})~", has_doc, rename_color_group, true, true),  // 36
  };
}

}  // namespace vt::engine::cmd::style
