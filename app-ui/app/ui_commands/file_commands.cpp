// The File menu's commands that need the interface (open, save, package, place, the exports), the
// desktop window controls, the interface language and flattener preset, menu customisation and the
// commands that only open a dialog. Documents change only through engine commands run here.

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/openers.h"
#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "engine/cmd/file/new_document.h"
#include "engine/cmd/file/save.h"
#include "geom/units.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;

// A null value means the command succeeded and has nothing to report. Commands that change a
// setting pass the new value instead, so the caller learns the state it ended in.
Outcome done(Json value = nullptr) { return Outcome(std::move(value)); }
// The message becomes the error side of the Outcome, so a plain string is enough at the call
// sites.
Outcome fail(std::string message) { return std::unexpected(std::move(message)); }



// [SECTION] Window controls

Outcome window_resize(VellumtroveApp& app, const Json& params) {
  using Edge = ui::window_command::ResizeEdge;
  // The names are compared exactly, so "northEast" matches and "northeast" or "north_east" does
  // not.
  static constexpr std::pair<std::string_view, Edge> k_edges[] = {
      {"north", Edge::north},         {"south", Edge::south},         {"east", Edge::east},
      {"west", Edge::west},           {"northEast", Edge::north_east}, {"southEast", Edge::south_east},
      {"northWest", Edge::north_west}, {"southWest", Edge::south_west},
  };
  // An absent edge and an unknown one give the same error, and in both cases nothing is queued.
  const std::string* edge = text_member(params, "edge");
  if (!edge) return fail("invalid window resize edge");
  for (const auto& [name, value] : k_edges)
    if (name == *edge) {
      // The resize is queued in window_commands, not performed here. A done answer therefore means
      // that the request was recorded, not that the window has changed.
      app.window_commands.push_back(ui::window_command::StartResize{value});
      return done();
    }
  return fail("invalid window resize edge");
}

Outcome window_maximize(VellumtroveApp& app, const Json& params) {
  // The wanted state is worked out from the current one and the parameters, but
  // app.window_maximized is not written here. Two calls made before that flag is updated both
  // start from the same value.
  const bool on = switched(app.window_maximized, params);
  app.window_commands.push_back(ui::window_command::Maximized{on});
  return done(on);
}

// [SECTION] Interface settings

// The interface languages in menu order; the empty code is English.
constexpr auto k_languages = std::to_array<std::string_view>(
    {"", "de", "fr", "es", "ja", "zh", "ar", "pt-br", "it", "uk", "ru", "cs", "pl", "ka"});

// Without a "lang" the command opens the preferences instead of changing anything. An empty string
// does count as given: it is in the list and selects English.
Outcome language(VellumtroveApp& app, const Json& params) {
  const std::string* lang = text_member(params, "lang");
  if (!lang) return app.run("app.preferences", Json::object());
  // The code is checked before it is stored, so a refused language leaves the current one in
  // place. The match is exact: "pt-br" is accepted and "pt-BR" is not.
  if (std::ranges::find(k_languages, *lang) == k_languages.end()) return fail(fmt::format("unknown language `{}`", *lang));
  app.state.language = *lang;
  return done(*lang);
}

// An absent preset and an empty one are treated alike. Calling this with no parameters therefore
// resets app.state.flattener to the empty string instead of reporting the current value.
Outcome flattener(VellumtroveApp& app, const Json& params) {
  const std::string* given = text_member(params, "preset");
  const std::string preset = given ? *given : std::string();
  // The check runs before the state is written, so an unknown name leaves the earlier preset
  // untouched.
  if (preset != "" && preset != "high" && preset != "medium" && preset != "low")
    return fail(fmt::format("unknown preset `{}`", preset));
  app.state.flattener = preset;
  return done(preset);
}

// [SECTION] Documents

Outcome new_document_dialog(VellumtroveApp& app) {
  // The dialog starts from the settings "file.new" uses when given none.
  const auto fields = openers::installed().new_document_fields;
  // The opener is a replaceable function that may be unset, so it is tested before it is called.
  // The error names the command that needed it.
  if (!fields) return fail(openers::not_installed("app.newDocumentDialog"));
  return open_dialog(app, "newDocument", fields(engine::cmd::file::new_doc::default_new_document(app.session)));
}

// The index is only examined here to find a label for the file. Whether it is valid is left to
// "file.openRecent", which receives it unchanged, or null when none was given. With three recent
// files, index 1 gives the second file's name, while index 3 gives an empty label and is still
// passed on.
Outcome open_recent(VellumtroveApp& app, const Json& params) {
  const Json* given = member(params, "index");
  const Json index = given ? *given : Json(nullptr);
  std::string label;
  const auto& recent = app.session.prefs.recent_files;
  // The tests run left to right: the value must be an integer before it is read as one, and not
  // negative before it is cast to unsigned for the comparison with the list's size.
  if (index.is_number_integer() && index.get<std::int64_t>() >= 0 &&
      static_cast<std::uint64_t>(index.get<std::int64_t>()) < recent.size()) {
    const std::filesystem::path p(recent[index.get<std::size_t>()]);
    // A path that ends in a separator has no file name, so the whole path becomes the label. File
    // names may hold bytes that are not valid UTF-8, hence the sanitizing before the text is
    // shown.
    label = base::utf8::sanitize(p.has_filename() ? p.filename().native() : p.native());
  }
  return app.open_named_file("file.openRecent", Json{{"index", index}}, label);
}

// The order of the cases decides what happens. A download service takes over first, a document
// without a path goes to the save dialog, an explicit overwrite skips the disk check, and a file
// changed on disk opens a question. Only what is left is saved straight away.
Outcome save(VellumtroveApp& app, const Json& params) {
  if (app.services.download) return export_::download_document(app);
  const engine::DocState* active = app.session.active();
  // The parameters travel along, so a "path" given to "app.save" for a document that has none ends
  // in "file.saveAs" without a dialog. No active document takes the same route.
  if (!active || !active->path) return again(app, "app.saveDialog", params);
  const Json* overwrite = member(params, "overwrite");
  // Only the boolean true counts. A string "true" or the number 1 falls through to the check
  // against the disk.
  if (overwrite && overwrite->is_boolean() && overwrite->get<bool>())
    return app.run("file.save", Json{{"overwrite", true}});
  // Another program's edit of the file is the user's to keep or replace: asked, not overwritten.
  if (std::optional<std::string> changed = engine::cmd::file::save::changed_on_disk(*active, *active->path))
    return open_dialog(app, "fileChanged",
                       Json{{"uid", active->view_id},
                            {"title", active->title()},
                            {"path", base::utf8::sanitize(active->path->native())},
                            {"message", std::move(*changed)}});
  // Reached when changed_on_disk found nothing to report. The overwrite flag is left out, unlike
  // in the branch above.
  return app.run("file.save", Json::object());
}

// The download service is tested before the path, so where it exists a given path is not used.
// Otherwise a path saves directly and its absence asks the user.
Outcome save_dialog(VellumtroveApp& app, const Json& params) {
  if (app.services.download) return export_::download_document(app);
  if (const std::string* path = text_member(params, "path")) return app.run("file.saveAs", Json{{"path", *path}});
  return save_as_dialog(app);
}

// With a path the copy is written at once; without one the user is asked and the same engine
// command runs from the callback. Unlike the two save commands above, this one does not look at
// the download service.
Outcome save_copy_dialog(VellumtroveApp& app, const Json& params) {
  if (const std::string* path = text_member(params, "path")) return app.run("file.saveACopy", Json{{"path", *path}});
  // The proposed name is built from the active document's title, so a title of "Menu" proposes
  // "Menu copy.vellumtrove". Without a document the proposal is empty and the question is still
  // asked.
  const std::string name = app.session.active() ? fmt::format("{} copy.vellumtrove", proposed_title(app)) : std::string();
  // The callback receives the app as an argument and captures nothing, so it does not depend on
  // this call's locals still existing.
  return app.ask_save(name, false, [](VellumtroveApp& a, const std::string& path) {
    return a.run("file.saveACopy", Json{{"path", path}});
  });
}

// Works in two passes. Without a "dir" it asks for a folder and then runs itself again with the
// chosen path stored under "dir"; that second pass takes the first branch, which packages and
// reports in the status line.
Outcome package_dialog(VellumtroveApp& app, const Json& params) {
  if (const std::string* dir = text_member(params, "dir")) {
    Outcome answer = app.run("file.package", Json{{"dir", *dir}});
    // A failed package returns here, before the success message is built.
    if (!answer) return answer;
    const Json* files = member(*answer, "files");
    // The count comes from the answer's "files" array. If that member is absent or is not an
    // array, the message says 0 and the command still succeeds.
    const std::size_t count = files && files->is_array() ? files->size() : 0;
    const std::string* packaged_dir = text_member(*answer, "dir");
    std::string text = app.tr("Packaged {count} files into {dir}");
    // Each placeholder is replaced only if the translated text contains it; 7 and 5 are the
    // lengths of "{count}" and "{dir}". The count goes in first, so a folder whose own name
    // contains "{count}" is not altered.
    if (const auto at = text.find("{count}"); at != std::string::npos) text.replace(at, 7, std::to_string(count));
    if (const auto at = text.find("{dir}"); at != std::string::npos)
      text.replace(at, 5, packaged_dir ? *packaged_dir : std::string());
    app.status(std::move(text));
    return answer;
  }
  const std::string name = app.session.active() ? fmt::format("{} Folder", proposed_title(app)) : std::string();
  // The parameters are captured by copy because params is a reference to the caller's object,
  // which may be gone when the callback runs. Other members the caller gave are carried into the
  // second pass.
  return app.ask_save(name, false, [params](VellumtroveApp& a, const std::string& path) {
    return again(a, "app.packageDialog", file_dialogs::with_path(params, "dir", path));
  });
}

// [SECTION] Placing

Outcome load_swatches(VellumtroveApp& app, const Json& params) {
  // A given path is loaded directly and its result is the answer. Otherwise the pick_files service
  // is preferred where it exists, and the ordinary open dialog is the fallback.
  if (const std::string* path = text_member(params, "path")) return app.run("swatch.load", Json{{"path", *path}});
  if (app.services.pick_files) {
    (*app.services.pick_files)(app.import_request("swatches"));
    // This reports only that the file picker was asked for. The result of loading the swatches is
    // not part of this answer.
    return done();
  }
  app.ask_open("swatches", false, [](VellumtroveApp& a, const std::string& path) {
    return a.run("swatch.load", Json{{"path", path}});
  });
  return done();
}

// Only word-processing files have options to ask about. Other files are placed directly, and
// without a path the command first asks for one and is run again.
Outcome place_with_options(VellumtroveApp& app, const Json& params) {
  const std::string* path = text_member(params, "path");
  if (!path) {
    rerun_with_path(app, "app.placeWithOptions", params);
    return done();
  }
  // The comparison ignores ASCII case, so "Report.DOCX" reaches the options dialog. A file with
  // another ending is placed with just its path; other parameters are not passed on.
  if (!base::ascii_iends_with(*path, ".docx") && !base::ascii_iends_with(*path, ".rtf")) return app.place_file(Json{{"path", *path}});
  // The file's styles are read before the dialog opens because the dialog lists them. If reading
  // fails, that error is the answer and no dialog appears.
  Outcome styles = app.run("place.styles", Json{{"path", *path}});
  if (!styles) return styles;
  // A member absent from the answer becomes null, so the dialog's fields are present whatever
  // "place.styles" returned.
  const auto of = [&](const char* key) {
    const Json* v = member(*styles, key);
    return v ? *v : Json(nullptr);
  };
  return open_dialog(app, "importOptions",
                     Json{{"path", *path},
                          {"styles", of("paragraph")},
                          {"charStyles", of("character")},
                          {"conflicts", of("conflicts")},
                          {"styleConflicts", "useExisting"},
                          {"removeStyles", false},
                          {"map", Json::object()}});
}

/// The first selected object of the active document when the document holds it; null otherwise.
const doc::Item* first_selected(const AppCore& app, std::optional<doc::ItemLoc>& loc) {
  // Callers rely on one rule: when the returned pointer is not null, loc holds a value and may be
  // dereferenced. Nothing selected, or an id the document no longer finds, gives null.
  const engine::DocState* active = app.session.active();
  if (!active || active->selection.items.empty()) return nullptr;
  // Only the first id counts. If it is an image and a text frame comes second, the text frame is
  // not considered.
  const doc::ItemId id = active->selection.items.front();
  loc = active->doc->find(id);
  return loc ? active->doc->item(id) : nullptr;
}

/// The linked copy goes this far right and down of the frame it copies.
constexpr double k_place_and_link_offset = 24.0;

// Takes the story of the first selected text frame and asks the engine to place a linked copy on
// the same spread, shifted so that the two frames do not coincide.
Outcome place_and_link(VellumtroveApp& app) {
  std::optional<doc::ItemLoc> loc;
  const doc::Item* item = first_selected(app, loc);
  const doc::TextFrame* frame = item ? item->text_frame() : nullptr;
  if (!frame) return fail("select a text frame");
  // The bounds are taken under the transform of the frame's parent, so a frame nested in a group
  // is measured where it really lies. Without bounds an empty rectangle is used. Dereferencing loc
  // is valid because a frame was found.
  const geom::Rect r =
      item->bounds_under(app.session.active()->doc->parent_xf(*loc)).value_or(geom::Rect{});
  // The same distance is added to both corners, which keeps the size. A frame from (100, 50) to
  // (300, 200) gives a copy from (124, 74) to (324, 224).
  const double d = k_place_and_link_offset;
  // A failure is the caller's answer as well; the runner has shown it in the status line.
  return app.run("story.placeAndLink", Json{{"story", frame->story.value},
                                            {"rect", Json::array({r.x0 + d, r.y0 + d, r.x1 + d, r.y1 + d})},
                                            {"spread", base::json::to_value(loc->spread)}});
}

// [SECTION] Dialogs

Outcome fitting_options(VellumtroveApp& app) {
  // The location is required by first_selected but is not used afterwards; the dialog needs only
  // the item's content.
  std::optional<doc::ItemLoc> loc;
  const doc::Item* item = first_selected(app, loc);
  const doc::Graphic* g = item ? item->content.graphic() : nullptr;
  if (!g) return fail("select a frame with a placed graphic");
  // The crop array is ordered top, left, bottom, right, as the calls below show. Swapping two
  // indices would put a value in the wrong field without an error.
  const auto crop = [&](std::size_t side) { return geom::format_measure(g->crop[side], geom::Unit::points); };
  // "autoFit" is not stored separately; it is derived from the fitting mode and is false exactly
  // when that mode is none.
  return open_dialog(app, "fittingOptions",
                     Json{{"autoFit", g->auto_fit != doc::Fitting::none},
                          {"fitting", base::json::to_value(g->auto_fit)},
                          {"align", g->fit_align},
                          {"cropTop", crop(0)},
                          {"cropLeft", crop(1)},
                          {"cropBottom", crop(2)},
                          {"cropRight", crop(3)}});
}

// The opener returns an optional error, so the sense is reversed from a success flag: a value
// means failure and an empty optional means the dialog was opened.
Outcome cell_options_dialog(VellumtroveApp& app) {
  const auto open = openers::installed().cell_options;
  if (!open) return fail(openers::not_installed("app.cellOptionsDialog"));
  if (std::optional<std::string> failed = open(app)) return fail(std::move(*failed));
  return Json(nullptr);
}

// Without a "page" the dialog opens on transparency. The opener judges the page name and returns
// false for one it does not know, which becomes the error here.
Outcome effects(VellumtroveApp& app, const Json& params) {
  const std::string* given = text_member(params, "page");
  const std::string page = given ? *given : std::string("transparency");
  const auto open = openers::installed().effects;
  if (!open) return fail(openers::not_installed("effects.dialog"));
  if (!open(app, page)) return fail(fmt::format("unknown effects page `{}`", page));
  return done();
}

// The document is checked before the opener, so without a document the user gets that message even
// when no opener is installed.
Outcome epub_options(AppCore& app) {
  if (!app.session.active()) return fail(std::string(export_::k_no_document));
  const auto open = openers::installed().epub_export;
  if (!open) return fail(openers::not_installed("app.exportEpub"));
  open(app);
  return done();
}

// Hides the item unless "hidden" is the boolean false. An absent or non-boolean "hidden" also
// hides it, so a bare item name is enough.
Outcome hide_menu_item(VellumtroveApp& app, const Json& params) {
  const std::string* item = text_member(params, "item");
  if (!item) return fail("missing item");
  auto& hidden = app.state.hidden_menu_items;
  // Erasing first keeps the list free of duplicates: hiding an item twice leaves one entry, moved
  // to the end. It also does the whole work of showing an item again.
  std::erase(hidden, *item);
  const Json* h = member(params, "hidden");
  if (!(h && h->is_boolean() && !h->get<bool>())) hidden.push_back(*item);
  // Cleared when an item is shown again as well as when it is hidden, so that the customised menus
  // take effect in both cases.
  app.state.show_full_menus = false;
  return done();
}

// Fills in the settings that make the exported PDF an interactive one and hands over to the
// ordinary PDF export. A value the caller gave wins: with {"media": false} only the other three
// defaults are added.
Outcome interactive_pdf(VellumtroveApp& app, const Json& params) {
  // Works on a copy, so the caller's parameters stay as they were. Anything but an object is
  // replaced by an empty one, because the defaults are added by key.
  Json args = params.is_object() ? params : Json::object();
  for (const auto& [key, value] : {std::pair<const char*, Json>{"pageLayout", "single"},
                                   {"view", "fitPage"},
                                   {"bookmarksPanel", true},
                                   {"media", true}})
    if (!args.contains(key)) args[key] = value;
  return export_::export_pdf(app, args);
}

// [SECTION] Dispatch

template <Outcome (*F)(VellumtroveApp&)>
Outcome no_params(VellumtroveApp& app, const Json&) {
  // Adapts a command that ignores its parameters to the signature the table needs. The function is
  // a template argument, so each adapted command gets a plain function of its own.
  return F(app);
}

// Looked up by id through dispatch, so the order of the rows does not matter as long as no id
// appears twice; a second row with the same id would not be reached.
const auto k_commands = std::to_array<Command>({
    {"window.drag",
     [](VellumtroveApp& app, const Json&) {
       app.window_commands.push_back(ui::window_command::StartDrag{});
       return done();
     }},
    {"window.close",
     [](VellumtroveApp& app, const Json&) {
       app.window_commands.push_back(ui::window_command::Close{});
       return done();
     }},
    {"window.resize", window_resize},
    {"window.minimize",
     [](VellumtroveApp& app, const Json&) {
       app.window_commands.push_back(ui::window_command::Minimized{true});
       return done();
     }},
    {"window.maximize", window_maximize},
    {"app.language", language},
    {"app.flattener", flattener},
    {"app.newDocumentDialog", no_params<new_document_dialog>},
    {"app.openDialog",
     [](VellumtroveApp& app, const Json& params) -> Outcome {
       // A given path goes straight to open_picked, which makes the command usable without a file
       // picker. Its result is the answer, whereas the picker branch answers before a file is
       // known.
       if (const std::string* path = text_member(params, "path")) return app.open_picked("open", *path);
       app.pick_and_open("open");
       return done();
     }},
    {"app.openRecent", open_recent},
    {"app.save", save},
    {"app.saveDialog", save_dialog},
    {"app.saveCopyDialog", save_copy_dialog},
    {"app.packageDialog", package_dialog},
    {"app.quit",
     [](VellumtroveApp& app, const Json&) {
       // This asks for the quit and returns. The answer does not mean that the application has
       // closed.
       app.request_quit();
       return done();
     }},
    {"app.placeDialog",
     [](VellumtroveApp& app, const Json& params) -> Outcome {
       if (const std::string* path = text_member(params, "path")) return app.open_picked("place", *path);
       app.pick_and_open("place");
       return done();
     }},
    {"app.placeWithOptions", place_with_options},
    {"app.placeAndLink", no_params<place_and_link>},
    {"app.graphicCell",
     [](VellumtroveApp& app, const Json& params) -> Outcome {
       if (const std::string* path = text_member(params, "path"))
         return app.run("table.placeGraphic", Json{{"path", *path}});
       // Asks for a file and runs this same command again with its path, which then takes the
       // branch above.
       rerun_with_path(app, "app.graphicCell", params);
       return done();
     }},
    {"app.loadSwatches", load_swatches},
    {"app.exportPng", [](VellumtroveApp& app, const Json& p) { return export_::export_png(app, p); }},
    {"app.exportIdml", [](VellumtroveApp& app, const Json& p) { return export_::export_idml(app, p); }},
    {"app.exportEpub",
     [](VellumtroveApp& app, const Json& params) -> Outcome {
       // The path only decides the route here: with one the export runs at once, without one the
       // options dialog opens. The export receives the full parameters and reads the path itself.
       if (text_member(params, "path")) return export_::export_epub(app, params);
       return epub_options(app);
     }},
    {"app.exportFixedEpub",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "epub", "file.exportFixedEpub"); }},
    {"app.exportHtml",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "html", "file.exportHtml"); }},
    {"app.exportPptx",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "pptx", "file.exportPptx"); }},
    {"app.exportText",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "rtf", "file.exportText"); }},
    {"app.exportXml",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "xml", "file.exportXml"); }},
    {"app.exportInteractivePdf", interactive_pdf},
    {"app.printBooklet",
     [](VellumtroveApp& app, const Json& p) { return export_::export_bytes(app, p, "pdf", "file.printBooklet"); }},
    {"effects.dialog", effects},
    {"app.menus", [](VellumtroveApp& app, const Json&) { return open_dialog(app, "menus", Json{{"query", ""}}); }},
    {"window.hideMenuItem", hide_menu_item},
    {"app.qrCode", [](VellumtroveApp& app, const Json&) { return open_dialog(app, "qrCode"); }},
    {"app.userDictionary",
     [](VellumtroveApp& app, const Json&) { return open_dialog(app, "userDictionary", Json{{"word", ""}}); }},
    {"app.fittingOptions", no_params<fitting_options>},
    {"app.cellOptionsDialog", no_params<cell_options_dialog>},
});

}  // namespace

// An id that is not in the table gives an empty result, not an error, which lets run_ui go on to
// the next handler.
Handled run_ui_part1(VellumtroveApp& app, std::string_view id, Json& params) {
  return dispatch(k_commands, app, id, params);
}

}  // namespace vt::app_ui::menus::run
