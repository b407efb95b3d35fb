// The commands that open a dialog, a panel or the story editor, the page and spread commands of the
// page in view, style loading and saving the swatches. Most only seed a dialog, whose confirmation
// later runs the engine commands; none changes the open dialog, the palette or the story editor when
// it fails.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/openers.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "doc/pagination.h"
#include "engine/prefs.h"
#include "geom/units.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;
using invoke::guide_spread;
using invoke::text_attrs;

// Success without a result is a JSON null, which stays distinct from a failure, carried as the
// unexpected string.
Outcome done(Json value = nullptr) { return Outcome(std::move(value)); }
Outcome fail(std::string_view message) { return std::unexpected(std::string(message)); }

constexpr std::string_view k_no_document = "no document open";
constexpr std::string_view k_no_attrs = "select text or a text frame";

/// The member `key` of an object, null when absent or not an object.
Json at(const Json& v, const char* key) {
  // Null is not an object, so lookups can be chained through missing levels: at(at(v, "a"), "b")
  // is null when "a" is absent. The member is returned as a copy.
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() ? Json(nullptr) : *it;
}

double number_or(const Json& v, double fallback) { return v.is_number() ? v.get<double>() : fallback; }

/// The shortest plain decimal that reads back as `value`: "33", "58.3", never an exponent.
std::string plain_number(double value) {
  // to_chars would write infinity and NaN as words, so they become 0 first.
  if (!std::isfinite(value)) value = 0.0;
  // In fixed form the largest double takes about 310 characters and the tiniest about 330, so 400
  // always fit and the error code needs no test.
  std::array<char, 400> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

bool has_text_selection(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  return active && active->selection.text.has_value();
}

// [SECTION] Opening dialogs

Outcome export_pdf(VellumtroveApp& app, const Json& params) {
  // Parameters with content export at once. Null or an empty object means the choices are still to
  // be made, so the installed opener is run.
  if (params.is_object() && !params.empty()) return export_::export_pdf(app, params);
  const auto open = openers::installed().pdf_export;
  if (!open) return fail(openers::not_installed("app.exportPdf"));
  open(app);
  return Outcome(nullptr);
}

Outcome find_change(VellumtroveApp& app, const Json&) {
  // The reset comes before the dialog opens, so it starts from a fresh find scope. No document is
  // required.
  app.session.reset_find_scope();
  return open_dialog(app, "findChange");
}

Outcome find_font(VellumtroveApp& app, const Json&) {
  if (!app.session.active()) return fail(k_no_document);
  return open_dialog(app, "findFont");
}

Outcome insert_xref(VellumtroveApp& app, const Json&) {
  if (!has_text_selection(app)) return fail("place the insertion point in text to insert a cross-reference");
  return open_dialog(app, "insertXref");
}

Outcome insert_table(VellumtroveApp& app, const Json& params) {
  if (!has_text_selection(app)) return fail("place the insertion point in a text frame to create a table");
  // The caller's parameters become the dialog's starting fields, whereas insert_xref passes none.
  return open_dialog(app, "insertTable", params);
}

Outcome footnote_options(VellumtroveApp& app, const Json&) {
  const engine::DocState* active = app.session.active();
  if (!active) return fail(k_no_document);
  // The fields are a JSON copy of the options at this moment, so editing them leaves the document
  // alone.
  return open_dialog(app, "footnoteOptions", base::json::to_value(*active->doc->footnote_options));
}

// [SECTION] Paragraph dialogs

Outcome paragraph_local(VellumtroveApp& app, std::string_view section) {
  const std::optional<Json> attrs = text_attrs(app);
  // Failing before open_dialog matters, because opening a dialog cancels the one already open.
  if (!attrs) return fail(k_no_attrs);
  const Json chars = at(*attrs, "chars");
  return open_dialog(app, "paragraphLocal",
                     Json{{"section", std::string(section)},
                          {"current", at(*attrs, "para")},
                          {"family", at(chars, "fontFamily")},
                          {"style", at(chars, "fontStyle")}});
}

// Makes one plain function per section, with the signature the command table needs. A string
// literal cannot be a template argument, so the names are spelled out as constexpr arrays below.
template <const char* Section>
Outcome local_section(VellumtroveApp& app, const Json&) {
  return paragraph_local(app, Section);
}
constexpr char k_span[] = "span";
constexpr char k_keep[] = "keep";
constexpr char k_bullets[] = "bullets";
constexpr char k_grep[] = "grep";
constexpr char k_nested[] = "nested";

Outcome paragraph_borders(VellumtroveApp& app, const Json& params) {
  const std::string* tab = text_member(params, "tab");
  // Any tab other than "shading", including a missing one, leads to the border section.
  return paragraph_local(app, tab && *tab == "shading" ? "shading" : "border");
}

Outcome paragraph_rules(VellumtroveApp& app, const Json& params) {
  const std::optional<Json> attrs = text_attrs(app);
  if (!attrs) return fail(k_no_attrs);
  const std::string* rule = text_member(params, "rule");
  const Json para = at(*attrs, "para");
  // Both rules' current values are sent whichever one is asked for, and `rule` just picks the
  // starting one. Anything except "ruleBelow" counts as "ruleAbove".
  return open_dialog(app, "paragraphRules",
                     Json{{"rule", rule && *rule == "ruleBelow" ? "ruleBelow" : "ruleAbove"},
                          {"current", Json{{"ruleAbove", at(para, "ruleAbove")}, {"ruleBelow", at(para, "ruleBelow")}}}});
}

// These names are looked up as they stand in the selection's paragraph attributes. A name that is
// not found there is seeded with null, exactly like a mixed value, so a misspelling would show no
// error.
constexpr auto k_justification_keys = std::to_array<const char*>({
    "wordSpaceMin", "wordSpaceDesired", "wordSpaceMax", "letterSpaceMin", "letterSpaceDesired", "letterSpaceMax",
    "glyphScaleMin", "glyphScaleDesired", "glyphScaleMax", "composer", "kashidas", "koreanCharBreaks",
});
constexpr auto k_hyphenation_keys = std::to_array<const char*>({
    "hyphenate", "hyphMinWord", "hyphAfterFirst", "hyphBeforeLast", "hyphLimit", "hyphZone", "hyphWeight",
    "hyphCapitalized", "hyphLastWord", "hyphAcrossColumn",
});

/// The dialog's keys from the selection's paragraphs; a key whose values differ across them is
/// seeded with null.
Outcome mixed_dialog(VellumtroveApp& app, std::string id, std::span<const char* const> keys) {
  // The "mixed" flag asks for the list of differing keys, read below as "paraMixed".
  const std::optional<Json> attrs = text_attrs(app, Json{{"mixed", true}});
  if (!attrs) return fail(k_no_attrs);
  const Json mixed = at(*attrs, "paraMixed");
  const auto is_mixed = [&](std::string_view key) {
    // Without a list no key counts as mixed, and the paragraph values are used as they are.
    if (!mixed.is_array()) return false;
    for (const Json& k : mixed)
      if (k.is_string() && k.get_ref<const std::string&>() == key) return true;
    return false;
  };
  const Json para = at(*attrs, "para");
  Json current = Json::object();
  // With a mixed list of ["hyphZone"], hyphZone becomes null while hyphLimit keeps the value found
  // in `para`. Every key in `keys` gets an entry, so the dialog can tell them apart by value
  // alone.
  for (const char* key : keys) current[key] = is_mixed(key) ? Json(nullptr) : at(para, key);
  return open_dialog(app, std::move(id), Json{{"current", std::move(current)}});
}

Outcome justification(VellumtroveApp& app, const Json&) { return mixed_dialog(app, "justification", k_justification_keys); }
Outcome hyphenation(VellumtroveApp& app, const Json&) { return mixed_dialog(app, "hyphenation", k_hyphenation_keys); }

/// The ruby set on the selection's first character; empty without one.
std::string ruby_at_selection(const engine::DocState& active) {
  const std::optional<doc::TextSel>& sel = active.selection.text;
  if (!sel) return {};
  const doc::Story* story = active.doc->text_story(sel->story, sel->cell);
  const std::size_t start = sel->range().first;
  // A selection starting at the end has no character after it: in a story of length 10, start 9
  // reads the last character and start 10 gives an empty string. The test must come before
  // format_after.
  if (!story || start >= story->len()) return {};
  const std::string* ruby = story->format_after(start).over.ruby();
  return ruby ? *ruby : std::string();
}

// Needs a document but no text selection. Without one the dialog still opens, with an empty text,
// and with a null base when there are no text attributes.
Outcome ruby(VellumtroveApp& app, const Json&) {
  const engine::DocState* active = app.session.active();
  if (!active) return fail(k_no_document);
  std::string text = ruby_at_selection(*active);
  const std::optional<Json> attrs = text_attrs(app);
  return open_dialog(app, "ruby", Json{{"text", std::move(text)}, {"base", attrs ? at(*attrs, "chars") : Json(nullptr)}});
}

// [SECTION] The story editor

std::optional<std::uint64_t> story_of_selection(const engine::DocState& active) {
  // A text selection wins over selected items. Otherwise the first item that is a text frame
  // decides, so a picture followed by a frame gives the frame's story. Ids that no longer resolve
  // to an item are passed over.
  if (active.selection.text) return active.selection.text->story.value;
  for (const doc::ItemId id : active.selection.items) {
    const doc::Item* item = active.doc->item(id);
    if (const doc::TextFrame* frame = item ? item->text_frame() : nullptr) return frame->story.value;
  }
  return std::nullopt;
}

Outcome story_editor(VellumtroveApp& app, const Json& params) {
  const engine::DocState* active = app.session.active();
  std::optional<std::uint64_t> story;
  // A story named in the parameters takes precedence over the selection, and counts only if it is
  // a whole number.
  if (const auto given = whole_number(at(params, "story"))) story = *given;
  else if (active) story = story_of_selection(*active);
  // A document is needed even when the story was given, because the target also records the
  // document's view id.
  if (!active || !story) return fail("select a text frame or place the cursor in text");
  StoryEditorTarget& t = app.story_editor;
  // Makes the command a toggle. With story 7 shown, asking for 7 in the same document hides the
  // editor, while asking for 9 keeps it shown and switches the story. This must be worked out
  // before `t` is overwritten.
  const bool same = t.shown && t.document == active->view_id && t.story == *story;
  t = {!same, active->view_id, *story};
  return done();
}

// [SECTION] The page and spread in view

std::size_t page_in_view(const VellumtroveApp& app) { return app.current_page().value_or(0); }

Outcome delete_page(VellumtroveApp& app, const Json&) {
  if (!app.session.active()) return fail(k_no_document);
  // With no page in view this falls back to page 0, the first.
  const std::size_t page = page_in_view(app);
  const auto ask = openers::installed().delete_pages;
  if (!ask) return fail(openers::not_installed("app.deletePage"));
  // The span points at the local `page`, so it is valid only while this call runs; the callee must
  // copy the index to use it afterwards.
  return ask(app, std::span<const std::size_t>(&page, 1));
}

Outcome duplicate_spread(VellumtroveApp& app, const Json&) {
  const engine::DocState* active = app.session.active();
  if (!active) return fail(k_no_document);
  const auto loc = active->doc->page_loc(page_in_view(app));
  // A page that has no location in the document falls back to spread 0.
  return app.run("layout.pages.duplicateSpread", Json{{"spread", loc ? loc->spread : 0}});
}

Outcome delete_all_guides(VellumtroveApp& app, const Json&) {
  std::optional<Json> spread = guide_spread(app);
  // No guide spread is reported to the user as having no document.
  if (!spread) return fail(k_no_document);
  return app.run("guide.deleteAll", Json{{"spread", std::move(*spread)}});
}

// [SECTION] Styles and swatches

template <const char* Kind>
Outcome load_styles(VellumtroveApp& app, const Json&) {
  return app.pick_styles(Kind);
}
constexpr char k_paragraph[] = "paragraph";
constexpr char k_character[] = "character";
constexpr char k_both[] = "";

Outcome save_swatches(VellumtroveApp& app, const Json& params) {
  // The command runs in two passes. Without a path it asks for one, and the chosen path is added
  // to the parameters and sent through the same command again, which then lands in this branch and
  // writes the file.
  if (const std::string* path = text_member(params, "path")) {
    Outcome saved = app.run("swatch.save", Json::object());
    if (!saved) return saved;
    // The engine's result is the file's content in base64. It goes to the file and is not
    // returned, so the command's own result is null.
    if (auto written = export_::write_base64(app, *path, *saved); !written) return fail(written.error());
    return done();
  }
  // The callback holds its own copy of the parameters, so it does not depend on the caller's
  // object still existing when the path arrives.
  return app.ask_save("Swatches.ase", false, [params](VellumtroveApp& a, const std::string& path) {
    return again(a, "app.saveSwatches", file_dialogs::with_path(params, "path", path));
  });
}

// [SECTION] Preferences

Json query(AppCore& app, std::string_view id) {
  // A failed query becomes null, which at() and number_or() turn into null or fallback fields. One
  // failing query therefore does not stop the dialog from opening.
  engine::CmdResult r = app.session.execute(id, Json::object());
  return r ? std::move(*r) : Json(nullptr);
}

void document_fields(AppCore& app, const engine::DocState& active, Json& f) {
  const Json prefs = query(app, "document.preferences");
  const geom::Unit unit = active.doc->settings.horizontal_units;
  // Lengths become text in the document's horizontal unit, and a missing or non-numeric value is
  // written as a length of 0.
  const auto length = [&](const Json& v) { return geom::format_measure(number_or(v, 0.0), unit); };
  for (const char* key : {"horizontalUnits", "rulerOrigin", "overprintBlack", "glyphFallback", "verticalUnits",
                          "marginColor", "columnColor", "bleedColor", "slugColor"})
    f[key] = at(prefs, key);
  const Json advanced = at(prefs, "advancedType");
  // The nested values are flattened under dotted names such as "adv.superscriptSize" and stored as
  // text, not as numbers.
  for (const char* key : {"superscriptSize", "superscriptPosition", "subscriptSize", "subscriptPosition"})
    f[fmt::format("adv.{}", key)] = plain_number(number_or(at(advanced, key), 0.0));
  std::string words;
  if (const Json listed = query(app, "spelling.words"); listed.is_array())
    for (const Json& w : listed)
      if (w.is_string()) {
        // The separator goes in front of every word after the first, so "alpha" and "beta" give
        // two lines with no blank one at the end.
        if (!words.empty()) words += '\n';
        words += w.get_ref<const std::string&>();
      }
  f["userWords"] = std::move(words);
  // Written in points whatever unit the document uses, with 1 point when the preference is
  // missing.
  f["keyboardIncrement"] = geom::format_measure(number_or(at(prefs, "keyboardIncrement"), 1.0), geom::Unit::points);
  f["kerningIncrement"] = plain_number(number_or(at(prefs, "kerningIncrement"), 20.0));
  const Json bg = at(prefs, "baselineGrid");
  f["bg.start"] = length(at(bg, "start"));
  f["bg.increment"] = length(at(bg, "increment"));
  f["bg.relativeTo"] = at(bg, "relativeTo");
  f["bg.color"] = at(bg, "color");
  // The stored fraction is shown as a whole percentage, 0.75 as 75. Rounding is needed because
  // 0.29 * 100 comes out just under 29 and would be cut to 28.
  f["bg.viewThreshold"] = std::llround(number_or(at(bg, "viewThreshold"), 0.75) * 100.0);
  const Json grid = at(prefs, "grid");
  f["grid.horizontal"] = length(at(grid, "horizontal"));
  f["grid.vertical"] = length(at(grid, "vertical"));
  f["grid.subdivisions"] = at(grid, "subdivisions");
  f["grid.inBack"] = at(grid, "inBack");
  f["grid.color"] = at(grid, "color");
  const Json pasteboard = at(prefs, "pasteboard");
  const auto side = [&](std::size_t i) {
    // The size test guards the index: an array with one entry fills "pasteboard.h", while
    // "pasteboard.v" gets a length of 0.
    return length(pasteboard.is_array() && pasteboard.size() > i ? pasteboard[i] : Json(nullptr));
  };
  f["pasteboard.h"] = side(0);
  f["pasteboard.v"] = side(1);
}

void default_fields(const AppCore& app, Json& f) {
  const engine::DefaultUnits& units = app.session.prefs.default_units;
  // Marks the fields as the defaults used with no document open. document_fields never sets this
  // key, so its presence tells the two cases apart.
  f["defaults"] = true;
  f["horizontalUnits"] = base::json::to_value(units.horizontal_units);
  f["verticalUnits"] = base::json::to_value(units.vertical_units);
  f["rulerOrigin"] = base::json::to_value(units.ruler_origin);
  f["keyboardIncrement"] = geom::format_measure(units.keyboard_increment, geom::Unit::points);
  f["kerningIncrement"] = plain_number(units.kerning_increment);
}

void interface_fields(const AppCore& app, Json& f) {
  const state::UiState& st = app.state;
  f["snap.alignEdges"] = st.align_edges;
  f["snap.alignCenters"] = st.align_centers;
  f["snap.dimensions"] = st.smart_dimensions;
  f["snap.spacing"] = st.smart_spacing;
  f["snap.zone"] = st.snap_zone;
  f["displayQuality"] = base::json::to_value(st.display_quality);
  // A scale of 1.25 is seeded as 125; the widening to double comes before the multiplication.
  f["uiScale"] = std::llround(double(st.ui_scale) * 100.0);
  f["autoCollapseIconicPanels"] = st.auto_collapse_iconic_panels;
  f["brightness"] = std::string(theme::id(st.brightness));
  // The same value is stored twice: this copy records the brightness at opening, next to the one
  // the dialog starts from. "cjkFeatures.initial" and "openedLanguage" below record their opening
  // values too.
  f["openedBrightness"] = std::string(theme::id(st.brightness));
  f["toolsColumns"] = st.tools_double_column ? "double" : "single";
  f["richBlack"] = st.rich_black;
  f["dynamicSpelling"] = st.dynamic_spelling;
  f["storyEditorSize"] = st.story_editor_size;
  std::string pairs;
  for (const auto& [word, replacement] : app.session.prefs.autocorrect_list) {
    if (!pairs.empty()) pairs += '\n';
    // One pair per line, word first: "teh" and "the" become "teh → the".
    pairs += fmt::format("{} \u2192 {}", word, replacement);
  }
  f["autocorrectText"] = std::move(pairs);
  const bool cjk = app.cjk_features();
  f["cjkFeatures"] = cjk;
  f["cjkFeatures.initial"] = cjk;
  f["section"] = "general";
  f["openedLanguage"] = st.language;
}

Outcome preferences(VellumtroveApp& app, const Json&) {
  // Run with no parameters, the command serves as a read, and its result is the base that the
  // helpers below add to. A key they share with it is overwritten.
  Json f = query(app, "prefs.set");
  // The helpers store by key, which needs an object, so a failed or odd result is replaced by an
  // empty one.
  if (!f.is_object()) f = Json::object();
  if (const engine::DocState* active = app.session.active()) document_fields(app, *active, f);
  else default_fields(app, f);
  // Comes last and runs with or without a document, so its values win over equal keys set earlier.
  interface_fields(app, f);
  return open_dialog(app, "preferences", std::move(f));
}

// [SECTION] Dispatch

const auto k_commands = std::to_array<Command>({
    {"app.palette",
     [](VellumtroveApp& app, const Json&) {
       quick_apply::open_palette(app);
       return done();
     }},
    {"app.tabsPanel",
     [](VellumtroveApp& app, const Json&) {
       toggle_tabs_panel(app);
       return done();
     }},
    {"app.exportPdf", export_pdf},
    {"app.findChange", find_change},
    {"app.rubyDialog", ruby},
    {"app.deletePage", delete_page},
    {"app.storyEditor", story_editor},
    {"app.preferences", preferences},
    {"app.saveSwatches", save_swatches},
    {"app.loadTextStyles", load_styles<k_both>},
    {"app.findFontDialog", find_font},
    {"app.deleteAllGuides", delete_all_guides},
    {"app.duplicateSpread", duplicate_spread},
    {"app.grepStylesDialog", local_section<k_grep>},
    {"app.insertXrefDialog", insert_xref},
    {"app.insertTableDialog", insert_table},
    {"app.spanColumnsDialog", local_section<k_span>},
    {"app.keepOptionsDialog", local_section<k_keep>},
    {"app.hyphenationDialog", hyphenation},
    {"app.nestedStylesDialog", local_section<k_nested>},
    {"app.loadParagraphStyles", load_styles<k_paragraph>},
    {"app.loadCharacterStyles", load_styles<k_character>},
    {"app.justificationDialog", justification},
    {"app.paragraphRulesDialog", paragraph_rules},
    {"app.footnoteOptionsDialog", footnote_options},
    {"app.paragraphBordersDialog", paragraph_borders},
    {"app.bulletsNumberingDialog", local_section<k_bullets>},
});

}  // namespace

Handled run_ui_part2(VellumtroveApp& app, std::string_view id, Json& params) {
  // Lookup goes through k_commands, so a new command in this group needs just a function of the
  // shared signature and a row there; the table's size is deduced.
  return dispatch(k_commands, app, id, params);
}

}  // namespace vt::app_ui::menus::run
