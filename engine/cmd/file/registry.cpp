/*
 * Binds the command names of the family to their handlers. Each row in the table pairs a name,
 * menu place and parameter help with an availability check and the function that runs. Most
 * handlers live in the sibling namespaces; the small ones that only touch the recent files list or
 * the active document are defined here. The checks and handlers share the session as their only
 * state, so saving a document, for instance, changes what the recent files commands see next.
 */
#include "engine/cmd/file/registry.h"

#include "base/json.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/new_document.h"
#include "engine/cmd/file/open.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/file/recovery.h"
#include "engine/cmd/file/save.h"
#include "engine/cmd/file/snippets.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::file::registry {
namespace json = base::json;

// An empty result means available, and a text is the reason for refusing. Reopening and clearing
// use this check; listing does not, so it answers an empty list with an empty array.
std::optional<std::string> has_recent(const Session& session) {
  if (session.prefs.recent_files.empty()) return std::string("no recent files");
  return std::nullopt;
}

// The order decides which reason is given: a new document with edits but no file reports that it
// was never saved, not that it has changes. The null test must stay first, as the later ones read
// through the pointer.
std::optional<std::string> can_revert(const Session& session) {
  const DocState* state = session.active();
  if (!state) return std::string("no document open");
  if (!state->path) return std::string("the document has never been saved");
  // This condition is tested only here. `save::file_revert` repeats the two tests above but not
  // this one, so a direct call on an unchanged document reads the file again.
  if (!state->is_dirty()) return std::string("no changes since the last save");
  return std::nullopt;
}

CmdResult recent_files(Session& session, const json::Value&) {
  // Made an array up front, so that no entries give [] and not null.
  json::Value out = json::Value::array();
  // The stored order is kept, because "file.openRecent" addresses an entry by its index in this
  // list.
  for (const std::string& entry : session.prefs.recent_files) out.push_back(open::recent_entry(entry));
  return out;
}

// Empties the list in the preferences and leaves the files themselves alone. Afterwards
// `has_recent` refuses both reopening and clearing until an entry is added, as `save::file_save`
// does through `note_recent_file`.
CmdResult clear_recent(Session& session, const json::Value&) {
  session.prefs.recent_files.clear();
  return ok();
}

// A missing index selects document 0, unlike "file.close", where a missing index means the active
// document. The answer is the same whether or not the active document changed, so a caller that
// needs to know must look at the session afterwards.
CmdResult activate(Session& session, const json::Value& params) {
  // 1.
  const std::size_t index = static_cast<std::size_t>(id_param(params, "index").value_or(0));
  // 2.
  session.set_active(index);
  // 3.
  return ok();
}

// The position of a row is its place in the registry order, and the number at its end follows that
// position; a row put in the middle shifts the numbers after it. Two names may share one handler:
// "file.save" and "file.saveAs" both run `save::file_save`, whose own parameter errors are
// reported under "file.save".
std::vector<CommandSpec> specs() {
  // Stands for "no shortcut" in the first column.
  constexpr auto none = std::nullopt;
  // The menu path of the rows placed directly under File. Rows in a submenu spell out their own
  // path, and rows with {} have no menu place. The views point at string literals, so they stay
  // valid after this function returns.
  const std::vector<std::string_view> file{"File"};
  // The help texts are raw strings because they hold quotes and backquotes freely. Only the
  // sequence of a closing parenthesis, a tilde and a quote ends one, so a text may contain a
  // parenthesis followed by a quote but not that sequence.
  return {
      row("Cmd+N", "file.new", "Document…", {"File", "New"}, R"~({preset?: "Letter"|"A4"|… or a saved preset (file.savePreset), intent?: print|web|mobile, units?: points|picas|millimeters|…, width?, height?, pages?, startPage?, facingPages?, columns?, gutter?, margins?: number|{top,bottom,inside,outside}, bleed?, slug?: n | [top, bottom, inside, outside], title?, primaryTextFrame?: bool})~", always, new_doc::file_new, true, false),  // 1
      row(none, "file.newSample", "Sample Document", {"Help"}, R"~({} — a multi-page magazine sample)~", always, new_doc::file_new_sample, true, false),  // 2
      row(none, "file.presets", "Document Presets", {}, R"~({} → the built-in presets [{name, intent, width, height, units}], then the saved ones (with `saved: true`))~", always, new_doc::file_presets, false, false),  // 3
      row(none, "file.savePreset", "Save Document Preset", {}, R"~({name, …the settings as file.new} — kept with the preferences; `file.new {preset: name}` uses it. A saved preset of that name is replaced; built-in names are refused)~", always, new_doc::file_save_preset, true, false),  // 4
      row(none, "file.deletePreset", "Delete Document Preset", {}, R"~({name} — a saved document preset)~", always, new_doc::file_delete_preset, true, false),  // 5
      row("Cmd+O", "file.open", "Open…", file, R"~({path} — a Pellam Layout or IDML file (recognised by its content, so the extension may be missing), or an INDD .indd/.indt (recognised by its signature or extension, converted to IDML; its conversion warnings join `warnings`); the fonts in a `Document Fonts` folder beside it load first → {index, documentFonts: faces loaded, warnings: font files skipped, GREP styles whose pattern can't compile, Based on Parent links cleared and, for IDML and INDD files, package parts missing})~", always, open::file_open, true, false),  // 6
      row(none, "file.openBytes", "Open Bytes", {}, R"~({name, base64} — Pellam Layout JSON, an IDML package or an INDD .indd/.indt → {index, warnings})~", always, open::file_open_bytes, true, false),  // 7
      row(none, "file.openRecent", "Open Recent File", {}, R"~({index} — reopen entry `index` of File › Open Recent (as file.open); a file that is gone is an error and stays listed)~", has_recent, open::file_open_recent, true, false),  // 8
      row(none, "file.recentFiles", "Recent Files", {}, R"~({} → [{path, name, exists}] File › Open Recent, most recent first)~", always, recent_files, false, false),  // 9
      row(none, "file.clearRecent", "Clear Recent Files", {"File", "Open Recent"}, R"~({} — empty File › Open Recent)~", has_recent, clear_recent, true, false),  // 10
      row("Cmd+S", "file.save", "Save", file, R"~({path?, overwrite?: bool} — a `path` without the .vellumtrove extension gets it; the document's own file changed by another program since it was opened is refused unless `overwrite` → {path: the file written, bytes})~", has_doc, save::file_save, true, false),  // 11
      row("Cmd+Shift+S", "file.saveAs", "Save As…", file, R"~({path, overwrite?: bool} — a path without the .vellumtrove extension gets it; as file.save, the document's own file changed by another program is refused unless `overwrite` → {path: the file written, bytes})~", has_doc, save::file_save, true, false),  // 12
      row(none, "file.saveACopy", "Save a Copy…", file, R"~({path} — writes the document without changing which file it is or its unsaved state; a path without the .vellumtrove extension gets it → {path: the file written, bytes})~", has_doc, save::file_save_copy, true, false),  // 13
      row(none, "file.revert", "Revert", file, R"~({} — back to the last saved version (not undoable))~", can_revert, save::file_revert, true, false),  // 14
      row(none, "file.recovery.list", "Recovery Data", {}, R"~({dir?, dirBytes?: base64 of a folder name that is not UTF-8} → [{uid, path, title, saved}] unsaved documents left by a crash (default: the session's recovery folder))~", always, recovery::list, false, false),  // 15
      row(none, "file.recovery.save", "Save Recovery Data", {}, R"~({dir?, dirBytes?: base64 of a folder name that is not UTF-8} — write every unsaved document to the recovery folder (the app does this on a timer))~", always, recovery::save, true, false),  // 16
      row(none, "file.recovery.open", "Recover Documents", {}, R"~({dir?, dirBytes?: base64 of a folder name that is not UTF-8} — reopen documents left in the recovery folder (unsaved))~", always, recovery::open, true, false),  // 17
      row(none, "file.serialize", "Serialize", {}, R"~({} → {base64, bytes} the .vellumtrove file)~", has_doc, bytes::serialize, false, false),  // 18
      row("Cmd+W", "file.close", "Close", file, R"~({index?})~", has_doc, save::file_close, true, false),  // 19
      row(none, "file.activate", "Activate Document", {}, R"~({index})~", has_doc, activate, true, false),  // 20
      row(none, "snippet.export", "Export Selection as Snippet", {"File", "Export"}, R"~({path?} — the selected items (with their stories, styles and images) as a .vellumtrove snippet; no path: {base64})~", has_selection, snippets::snippet_export, false, false),  // 21
      row(none, "place.styles", "Import Options: Styles", {}, R"~({path | base64, name} → {paragraph: [name], character: [name], conflicts: [name]} — the styles a Word/RTF file brings (for styleMap / styleConflicts))~", has_doc, place::place_styles, false, false),  // 22
      row(none, "snippet.place", "Place Snippet", {}, R"~({path | base64, spread?, x?, y?} — items keep their positions unless x/y given (top-left))~", has_doc, snippets::snippet_place, true, true),  // 23
      row(none, "place.load", "Load Place Cursor", {}, R"~({path | base64, name?} — load a graphic into the place cursor (then click/drag with the placeGun tool))~", has_doc, place::place_load, true, true),  // 24
      row(none, "place.drop", "Place Loaded Graphic", {}, R"~({spread?, x, y, rect?: [x0,y0,x1,y1], frame?: id})~", has_doc, place::place_drop, true, true),  // 25
      row("Cmd+D", "file.place", "Place…", file, R"~({path?|base64?, name?, frame?: id (place into), spread?, x?, y?, width?: finite number > 0 (null: absent), height? (video/audio), pdfPage?: n (1-based, Image Import Options), pdfCrop?: crop|art|trim|bleed|media|contentVisible|contentAll (the box the graphic shows; `width` is the whole page's), loadCursor? (with no frame to fill and no x/y, an image loads into the place cursor, as File › Place), layoutPage?: n (IDML / .vellumtrove: that page's objects as a group), page?, rect?: [x0,y0,x1,y1] (text: a new frame there), autoflow? (threads one frame per page column from the first frame on, adding pages until the text fits), removeStyles?, styleMap?: {imported name: document style}, styleConflicts?: useExisting|redefine|autoRename, link? (keep the file linked in the Links panel; default: the linkTextFiles preference)} — places an image into `frame` when given; otherwise any explicit x/y/spread/width creates a new frame; otherwise uses the selected empty or graphic frame, or creates a new frame; text files (.txt, .docx, .rtf, .md) and Excel workbooks (.xlsx, as a table) go into the insertion point, the selected frame or a new frame on `page`/`rect`)~", has_doc, place::file_place, true, true),  // 26
  };
}

}  // namespace vt::engine::cmd::file::registry
