// The window, file, place and dialog commands of the interface: window requests, language and
// flattener settings, saving and its questions, packaging, placing (with Place and Link), the
// dialog-opening rows and menu customisation.

#include <fstream>

#include <fmt/format.h>

#include "app-ui/kit/file_dialogs.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/tests/commands_kit.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "geom/units.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;
using native::answer::Cancelled;
using native::answer::Paths;
namespace wc = ui::window_command;

// File › Revert drops what Undo cannot bring back, so a document with changes is asked about first:
// Cancel keeps the changes, Revert drops them; without changes it reverts at once, and the command
// as scripts and the control channel run it asks nothing.
TEST(RevertQuestion, AsksBeforeChangesAreLost) {
  Fixture t;
  t.letter();
  VellumtroveApp& app = t.app();
  // Saving first gives the document a file to revert to and leaves it clean, so the frame added
  // next is the one change at stake.
  t.ok("file.save", {{"path", (t.tmp.path() / "revert.vellumtrove").string()}});
  const auto add_frame = [&] {
    const Json made = t.ok("frame.create", {{"spread", 0}, {"rect", {100, 133, 300, 200}}, {"content", "text"}});
    return doc::ItemId{made["id"].get<std::uint64_t>()};
  };
  // Asks the session for the active document on every call, so the check reads what a revert left
  // in place and not a pointer taken before it.
  const auto has = [&](doc::ItemId id) { return app.session.active()->doc->item(id) != nullptr; };
  const doc::ItemId first = add_frame();
  ASSERT_TRUE(app.session.active()->is_dirty());

  // This is the menu's route, where the question is put. Running "file.revert" directly, as the
  // end of the test does, skips it.
  menus::invoke::activate(app, "file.revert", nullptr);
  ASSERT_TRUE(app.dialog && app.dialog->id == "revertDocument");
  EXPECT_TRUE(has(first)) << "nothing is lost before the answer";
  dialogs::cancel(app);
  EXPECT_FALSE(app.dialog);
  EXPECT_TRUE(has(first)) << "Cancel keeps the changes";

  menus::invoke::activate(app, "file.revert", nullptr);
  ASSERT_TRUE(app.dialog && app.dialog->id == "revertDocument");
  ASSERT_TRUE(dialogs::confirm(app));
  EXPECT_FALSE(app.dialog);
  EXPECT_FALSE(has(first)) << "Revert drops them";
  EXPECT_FALSE(app.session.active()->is_dirty());

  // A document without changes: at once, no question.
  menus::invoke::activate(app, "file.revert", nullptr);
  EXPECT_FALSE(app.dialog);

  // The second frame makes the document dirty again. Without it, the missing question below could
  // be due to there being nothing to lose.
  const doc::ItemId second = add_frame();
  t.ok("file.revert");
  EXPECT_FALSE(app.dialog) << "the command itself asks nothing";
  EXPECT_FALSE(has(second));
}

// Window commands do not act on the window themselves: they append a request to window_commands,
// which is compared here before a frame runs.
TEST(WindowControls, QueueTheirRequests) {
  Fixture t;
  t.app().custom_window_controls = true;
  // Starts from an empty queue, since the whole vector is compared below.
  t.app().window_commands.clear();
  EXPECT_EQ(t.ok("window.drag"), Json(nullptr));
  EXPECT_EQ(t.ok("window.close"), Json(nullptr));
  EXPECT_EQ(t.ok("window.minimize"), Json(nullptr));
  EXPECT_EQ(t.ok("window.resize", {{"edge", "northEast"}}), Json(nullptr));
  EXPECT_EQ(t.ok("window.resize", {{"edge", "south"}}), Json(nullptr));
  // Edge names must be strings and match in case: "NorthEast" fails where "northEast" passes. A
  // number, a null and a missing edge get the same message as a wrong name.
  for (const Json& bad : {Json("NorthEast"), Json("up"), Json(3), Json(nullptr)})
    EXPECT_EQ(t.error("window.resize", {{"edge", bad}}), "invalid window resize edge") << bad.dump();
  EXPECT_EQ(t.error("window.resize"), "invalid window resize edge");
  // The comparison is of the whole queue in order, so it also proves that the refused resizes
  // queued nothing.
  EXPECT_EQ(t.app().window_commands,
            (std::vector<ui::WindowCommand>{wc::StartDrag{}, wc::Close{}, wc::Minimized{true},
                                            wc::StartResize{wc::ResizeEdge::north_east},
                                            wc::StartResize{wc::ResizeEdge::south}}));
  // Maximize toggles the state the window last reported, or sets the one given.
  t.app().window_commands.clear();
  t.app().window_commands.push_back(wc::CancelClose{});  // the close above is not carried out
  t.f.frame();
  ASSERT_FALSE(t.f.tk.viewport().maximized);
  // The answer is the state asked for, given before the window has changed. Settling lets the
  // window report back into window_maximized, which the next toggle starts from; without those
  // frames the second call would not see the new state.
  EXPECT_EQ(t.ok("window.maximize"), true);
  t.settle();
  EXPECT_TRUE(t.app().window_maximized) << "the window reported it";
  EXPECT_EQ(t.ok("window.maximize"), false);
  t.settle();
  EXPECT_FALSE(t.app().window_maximized) << "twice: back where it began";
  // With "on" given, the command sets and does not toggle, so the same call twice answers true
  // twice.
  EXPECT_EQ(t.ok("window.maximize", {{"on", true}}), true);
  EXPECT_EQ(t.ok("window.maximize", {{"on", true}}), true);
}

// Both commands answer with the value they stored, and a refused value leaves the stored one
// alone. The rows share one fixture, so each starts from the state the row before it left.
TEST(InterfaceSettings, LanguageAndFlattener) {
  Fixture t;
  struct Case {
    std::string_view id;
    Json params;
    Json result;
    std::string error;
  };
  // An empty error marks a row that must succeed. The empty language is accepted, a flattener call
  // without "preset" stores the empty string, and names are matched in case, so "PT-BR" and "High"
  // are refused.
  const Case cases[] = {
      {"app.language", {{"lang", ""}}, "", ""},
      {"app.language", {{"lang", "pt-br"}}, "pt-br", ""},
      {"app.language", {{"lang", "en"}}, nullptr, "unknown language `en`"},
      {"app.language", {{"lang", "PT-BR"}}, nullptr, "unknown language `PT-BR`"},
      {"app.flattener", Json::object(), "", ""},
      {"app.flattener", {{"preset", "medium"}}, "medium", ""},
      {"app.flattener", {{"preset", "ultra"}}, nullptr, "unknown preset `ultra`"},
      {"app.flattener", {{"preset", "High"}}, nullptr, "unknown preset `High`"},
  };
  // Neither start value appears as a result in the table, so the first success for each setting
  // has to change it. Later, "ultra" and "High" must leave the "medium" stored by the row before
  // them.
  t.app().state.language = "de";
  t.app().state.flattener = "low";
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.id, c.params.dump()));
    // A copy, unlike `now` below, which refers to the live setting. Were this a reference too, the
    // check after a failure would compare the field with itself.
    const std::string before = c.id == "app.language" ? t.app().state.language : t.app().state.flattener;
    const auto out = t.app().run(c.id, c.params);
    const std::string& now = c.id == "app.language" ? t.app().state.language : t.app().state.flattener;
    if (c.error.empty()) {
      ASSERT_TRUE(out) << out.error();
      EXPECT_EQ(*out, c.result);
      EXPECT_EQ(now, c.result.get<std::string>());
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.error);
      EXPECT_EQ(now, before) << "a failure changes nothing";
    }
  }
}

TEST(MenuCustomisation, HideMenuItem) {
  Fixture t;
  t.app().state.show_full_menus = true;
  // The duplicate entry is deliberate: hiding an item that is already listed must leave it in the
  // list once, with the order of the others kept.
  t.app().state.hidden_menu_items = {"Type/Glyphs", "File/Export", "File/Export"};
  EXPECT_EQ(t.ok("window.hideMenuItem", {{"item", "File/Export"}}), Json(nullptr));
  EXPECT_EQ(t.app().state.hidden_menu_items, (std::vector<std::string>{"Type/Glyphs", "File/Export"}))
      << "listed twice, listed once";
  // Hiding an item also turns full menus off.
  EXPECT_FALSE(t.app().state.show_full_menus);
  (void)t.ok("window.hideMenuItem", {{"item", "File/Export"}, {"hidden", "yes"}});
  // A "hidden" that is not a boolean does not unhide: "yes" leaves the item listed, once. The
  // boolean false below is what removes it.
  EXPECT_EQ(t.app().state.hidden_menu_items, (std::vector<std::string>{"Type/Glyphs", "File/Export"}));
  (void)t.ok("window.hideMenuItem", {{"item", "File/Export"}, {"hidden", false}});
  EXPECT_EQ(t.app().state.hidden_menu_items, std::vector<std::string>{"Type/Glyphs"});
  // Switched back on so that the failing calls have something they could wrongly change.
  t.app().state.show_full_menus = true;
  EXPECT_EQ(t.error("window.hideMenuItem", {{"item", 3}}), "missing item");
  EXPECT_EQ(t.error("window.hideMenuItem"), "missing item");
  EXPECT_TRUE(t.app().state.show_full_menus) << "a failure changes nothing";
}

TEST(Saving, ANeverSavedDocumentSavesAsSaveAsDoes) {
  Fixture t;
  t.letter();
  // The title supplies the file name suggested in the dialog below.
  t.title("Report");
  // Save on a document without a file asks the Save As question itself: the same question, so
  // choosing Save As while it is open only brings its dialog forward.
  EXPECT_EQ(t.ok("app.save"), Json(nullptr));
  // No answer has been scripted, so the dialog stays on screen and the second command meets it
  // still open.
  t.settle();
  EXPECT_EQ(t.ok("app.saveDialog"), Json(nullptr));
  t.settle();
  // One dialog shown and one raise: the second command found the open question and did not queue
  // another.
  ASSERT_EQ(t.host->shown.size(), 1u);
  EXPECT_EQ(t.host->raises, 1u);
  EXPECT_EQ(t.shown(0).file_name, "Report.vellumtrove");
  EXPECT_EQ(t.shown(0).filters, (std::vector<native::Filter>{{"VELLUMTROVE", {"vellumtrove"}}}));
  // Chosen without an extension; the save adds it, so "Report" is written as "Report.vellumtrove".
  const fs::path chosen = t.tmp.path() / "Report";
  // Answers the dialog already on screen. Entries pushed to host->answers are for dialogs still to
  // be shown.
  native::ScriptedHost::answer(*t.host, Paths{{chosen.string()}});
  t.settle();
  const fs::path saved = chosen.string() + ".vellumtrove";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(t.app().session.active()->path, saved);
  // Now that it has a file, Save saves there without asking.
  fs::remove(saved);
  // The saved file was just removed, so its return proves a new write, and the emptied list proves
  // that no dialog came with it.
  t.host->shown.clear();
  EXPECT_TRUE(t.ok("app.save").is_object());
  EXPECT_TRUE(fs::exists(saved));
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
  // With a path, both take it at once.
  const fs::path other = t.tmp.path() / "Other.vellumtrove";
  (void)t.ok("app.saveDialog", {{"path", other.string()}});
  EXPECT_EQ(t.app().session.active()->path, other);
}

// Another program's edit of the document's file is not written over by Save: the interface asks,
// and Save with "overwrite" is the answer that replaces it.
TEST(Saving, AFileChangedByAnotherProgramIsAskedAbout) {
  Fixture t;
  t.letter();
  const fs::path file = t.tmp.path() / "Report.vellumtrove";
  (void)t.ok("file.saveAs", {{"path", file.string()}});
  // Gives the document an unsaved change, so that both sides have something to lose.
  t.title("Mine");
  {
    // The enclosing block closes the stream, so the six bytes of "theirs" are on disk before Save
    // looks at the file.
    std::ofstream other(file, std::ios::binary | std::ios::trunc);
    other << "theirs";
  }
  // A null result means that a question was asked and nothing is written yet; a completed save
  // answers with an object.
  EXPECT_EQ(t.ok("app.save"), Json(nullptr));
  ASSERT_TRUE(t.app().dialog);
  EXPECT_EQ(t.app().dialog->id, "fileChanged");
  EXPECT_EQ(t.app().dialog->fields.at("path"), file.string());
  EXPECT_EQ(t.app().dialog->fields.at("uid"), t.app().session.active()->view_id);
  EXPECT_TRUE(t.app().dialog->fields.at("message").get<std::string>().starts_with(
      "Report.vellumtrove was changed by another program since it was opened"));
  EXPECT_TRUE(t.app().session.active()->is_dirty());
  EXPECT_EQ(fs::file_size(file), 6u) << "their bytes stay until the user chooses";
  // Drops the question without choosing. The next line then runs the command as the replacing
  // answer would.
  t.app().dialog.reset();
  EXPECT_TRUE(t.ok("app.save", {{"overwrite", true}}).is_object());
  EXPECT_FALSE(t.app().session.active()->is_dirty());
  EXPECT_GT(fs::file_size(file), 6u);
  // Unchanged since: saved without a question.
  t.title("Mine again");
  // The overwrite above must also have recorded the new file as the known one, or the same
  // question would come up again here.
  EXPECT_TRUE(t.ok("app.save").is_object());
  EXPECT_FALSE(t.app().dialog);
}

// The command itself succeeds because it merely asks. The refusal comes later, when the answered
// question runs "file.saveAs", so it can be seen on the status line and not in the command's
// result.
TEST(Saving, WithNoDocumentSaveAsStillAsksAndTheEngineRefuses) {
  Fixture t;
  t.host->answers.push_back(Paths{{(t.tmp.path() / "nothing").string()}});
  EXPECT_EQ(t.ok("app.save"), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  // Without a document there is no title to suggest. The name is empty but present, which still
  // makes this a save dialog; an open dialog has no file name at all.
  EXPECT_EQ(t.shown(0).file_name, "");
  EXPECT_EQ(t.app().state.status, "command `file.saveAs` is not available right now: no document open");
}

TEST(Saving, ACopyKeepsTheDocumentsFile) {
  Fixture t;
  t.letter();
  t.title("Report");
  const fs::path chosen = t.tmp.path() / "Copy";
  t.host->answers.push_back(Paths{{chosen.string()}});
  EXPECT_EQ(t.ok("app.saveCopyDialog"), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  EXPECT_EQ(t.shown(0).file_name, "Report copy.vellumtrove");
  EXPECT_TRUE(fs::exists(chosen.string() + ".vellumtrove"));
  // The document still has no file: writing a copy does not adopt the copy's path.
  EXPECT_FALSE(t.app().session.active()->path);
}

TEST(Saving, ADownloadHostDownloadsEvenADocumentWithAFile) {
  Fixture t({.download = true});
  t.letter();
  const fs::path file = t.tmp.path() / "Has a file.vellumtrove";
  (void)t.ok("file.saveAs", {{"path", file.string()}});
  // A title that looks like a path to the parent folder, to show what becomes of it in a
  // download's name.
  t.title("../Report");
  const fs::path before = fs::current_path();
  // The document's path becomes a bare relative name below, so the working folder is moved into
  // the temporary one for these steps. It belongs to the whole process, hence the restore further
  // down.
  fs::current_path(t.tmp.path());
  for (const char* id : {"app.save", "app.saveDialog"}) {
    t.downloads->clear();
    const auto out = t.app().run(id, Json::object());
    ASSERT_TRUE(out) << id << ": " << out.error();
    ASSERT_EQ(t.downloads->size(), 1u) << id;
    // In "../Report" the leading dot and the slash each become an underscore while the second dot
    // stays, which gives "_._Report".
    EXPECT_EQ(t.downloads->front().first, "_._Report.vellumtrove");
    EXPECT_GT(t.downloads->front().second, 0u);
  }
  EXPECT_EQ(t.app().session.active()->path, fs::path("_._Report.vellumtrove")) << "saved under that name";
  // The save asked before closing or quitting downloads too, then goes on.
  t.downloads->clear();
  std::vector<std::string> went_on;
  // With a download host there is no dialog to wait for: the continuation runs inside this call,
  // gets the downloaded name, and its result becomes the result of save_then.
  const auto saved = t.app().save_then([&](VellumtroveApp&, const std::string& path) -> std::expected<Json, std::string> {
    went_on.push_back(path);
    return Json("saved");
  });
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, "saved");
  EXPECT_EQ(went_on, std::vector<std::string>{"_._Report.vellumtrove"});
  EXPECT_EQ(t.downloads->size(), 1u);
  fs::current_path(before);
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
  // A host without the service refuses after serialising.
  Fixture plain;
  plain.letter();
  EXPECT_EQ(menus::export_::download_document(plain.app()).error(), "no download service");
}

// The status line counts the entries of "files" in the engine's answer: [1, 2, 3] gives 3, and an
// answer without the list gives 0.
TEST(Packaging, ReportsTheCountAndAsksForTheFolder) {
  Fixture t;
  t.letter();
  t.title("Report");
  EXPECT_EQ(t.ok("app.packageDialog", {{"dir", "/three"}}), (Json{{"dir", "/three"}, {"files", {1, 2, 3}}}));
  EXPECT_EQ(t.app().state.status, "Packaged 3 files into /three");
  EXPECT_EQ(t.ok("app.packageDialog", {{"dir", "/elsewhere"}}), (Json{{"dir", "/elsewhere"}}));
  EXPECT_EQ(t.app().state.status, "Packaged 0 files into /elsewhere") << "no list counts none";
  seen().fail["file.package"] = "the folder exists";
  EXPECT_EQ(t.error("app.packageDialog", {{"dir", "/x"}}), "the folder exists");
  EXPECT_EQ(t.app().state.status, "the folder exists");
  seen().fail.clear();
  const fs::path chosen = t.tmp.path() / "Pack";
  t.host->answers.push_back(Paths{{chosen.string()}});
  EXPECT_EQ(t.ok("app.packageDialog", {{"fonts", true}}), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  EXPECT_EQ(t.shown(0).file_name, "Report Folder");
  EXPECT_TRUE(t.shown(0).filters.empty()) << "a folder name has no extension";
  // Just the folder reaches the engine; the "fonts" parameter given to the dialog command is not
  // passed on.
  EXPECT_EQ(seen().last.at("file.package"), (Json{{"dir", chosen.string()}}));
}

TEST(Placing, PlaceAndLinkBesideTheFrame) {
  Fixture t;
  EXPECT_EQ(t.error("app.placeAndLink"), "select a text frame") << "no document";
  t.letter();
  EXPECT_EQ(t.error("app.placeAndLink"), "select a text frame") << "nothing selected";
  (void)t.ok("frame.create", {{"rect", {10, 20, 60, 90}}, {"content", "graphic"}});
  EXPECT_EQ(t.error("app.placeAndLink"), "select a text frame") << "a graphic frame";
  // The refusals above happen before the engine is called, so it has seen no request.
  EXPECT_EQ(seen().count("story.placeAndLink"), 0);
  const Json made = t.ok("frame.create", {{"spread", 1}, {"rect", {100, 120, 300, 200}}, {"content", "text"}, {"text", "Hi"}});
  engine::DocState& active = *t.app().session.active();
  // Selects the new text frame explicitly, since the command works from the selection.
  active.selection = doc::Selection::of_items({doc::ItemId{made["id"].get<std::uint64_t>()}});
  const doc::Item* frame = active.doc->item(active.selection.items.front());
  ASSERT_TRUE(frame && frame->text_frame());
  EXPECT_EQ(t.ok("app.placeAndLink"), (Json{{"story", 99}})) << "the engine's answer";
  // The same size, 24 points right and down, on the frame's spread.
  EXPECT_EQ(seen().last.at("story.placeAndLink"),
            (Json{{"story", frame->text_frame()->story.value},
                  {"rect", {124, 144, 324, 224}},
                  {"spread", {{"kind", "doc"}, {"index", 1}}}}));
  // A failure reaches the caller too, not only the status line.
  seen().fail["story.placeAndLink"] = "the story is locked";
  EXPECT_EQ(t.error("app.placeAndLink"), "the story is locked");
  EXPECT_EQ(t.app().state.status, "the story is locked");
}

// The extension decides the path taken: Word and RTF files first have their styles read and then
// open a dialog, while the text file goes straight to "file.place".
TEST(Placing, FilesWithAndWithoutOptions) {
  Fixture t;
  t.letter();
  // A Word or RTF file, in any case, asks for its import options with its styles.
  EXPECT_EQ(t.ok("app.placeWithOptions", {{"path", "/in/Letter.DOCX"}}), Json(nullptr));
  ASSERT_TRUE(t.app().dialog);
  EXPECT_EQ(t.app().dialog->id, "importOptions");
  EXPECT_EQ(t.app().dialog->fields,
            (Json{{"path", "/in/Letter.DOCX"}, {"styles", {"Body"}}, {"charStyles", {"Em"}}, {"conflicts", {"Body"}},
                  {"styleConflicts", "useExisting"}, {"removeStyles", false}, {"map", Json::object()}}));
  // Opening the options dialog places nothing yet.
  EXPECT_EQ(seen().count("file.place"), 0);
  (void)t.ok("app.placeWithOptions", {{"path", "/in/a.Rtf"}});
  EXPECT_EQ(seen().last.at("place.styles"), (Json{{"path", "/in/a.Rtf"}}));
  seen().fail["place.styles"] = "not a Word file";
  // Closes the dialog left by the RTF file, so that finding none after the failure shows that the
  // failed style lookup opened none.
  t.app().dialog.reset();
  EXPECT_EQ(t.error("app.placeWithOptions", {{"path", "/in/b.docx"}}), "not a Word file");
  EXPECT_FALSE(t.app().dialog);
  // Anything else is placed at once with the place cursor loaded.
  (void)t.ok("app.placeWithOptions", {{"path", "/in/notes.txt"}});
  EXPECT_EQ(seen().last.at("file.place"), (Json{{"path", "/in/notes.txt"}, {"loadCursor", true}}));

  // Without a path: the place filters; a cancelled question changes nothing and says nothing.
  const std::uint64_t revision = t.app().session.active()->revision;
  t.app().status("");
  // One answer for each of the three questions below, in the order they are shown: a cancel, the
  // photo, then the cell's graphic.
  t.host->answers = {Cancelled{}, Paths{{"/in/photo.png"}}, Paths{{"/in/cell.png"}}};
  EXPECT_EQ(t.ok("app.placeWithOptions", {{"keep", 1}}), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  EXPECT_EQ(t.shown(0).filters, file_dialogs::open_filters("place"));
  EXPECT_EQ(t.app().session.active()->revision, revision);
  EXPECT_EQ(t.app().state.status, "");
  // The one placement counted is notes.txt from above; the cancelled question added none.
  EXPECT_EQ(seen().count("file.place"), 1);
  // Answered, the command runs again with the path and its other parameters.
  EXPECT_EQ(t.ok("app.placeWithOptions", {{"keep", 1}}), Json(nullptr));
  EXPECT_EQ(t.ok("app.graphicCell", {{"keep", 2}}), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 3u);
  EXPECT_EQ(t.shown(2).filters, file_dialogs::open_filters("place"));
  // "keep" returns to the interface command when it runs again, but the engine receives only the
  // path and the cursor flag.
  EXPECT_EQ(seen().last.at("file.place"), (Json{{"path", "/in/photo.png"}, {"loadCursor", true}}));
  EXPECT_EQ(seen().last.at("table.placeGraphic"), (Json{{"path", "/in/cell.png"}}));
}

TEST(Placing, SwatchesAskOrGoToTheHostsPicker) {
  {
    // A fixture of its own, without a file picker service, so the missing path leads to the native
    // dialog.
    Fixture t;
    t.letter();
    (void)t.ok("app.loadSwatches", {{"path", "/in/a.ase"}});
    EXPECT_EQ(seen().last.at("swatch.load"), (Json{{"path", "/in/a.ase"}}));
    t.host->answers.push_back(Paths{{"/in/b.ase"}});
    EXPECT_EQ(t.ok("app.loadSwatches"), Json(nullptr));
    t.settle();
    ASSERT_EQ(t.host->shown.size(), 1u);
    EXPECT_EQ(t.shown(0).filters, (std::vector<native::Filter>{{"Swatch Exchange (ASE)", {"ase"}}}));
    EXPECT_EQ(seen().last.at("swatch.load"), (Json{{"path", "/in/b.ase"}}));
  }
  Fixture t;
  t.letter();
  std::vector<PickRequest> picked;
  // Once this service is set it takes the place of the native dialog. The request arrives during
  // the command, before any frame, and names the document it is for.
  t.app().services.pick_files = [&](const PickRequest& r) { picked.push_back(r); };
  EXPECT_EQ(t.ok("app.loadSwatches"), Json(nullptr));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].kind, "swatches");
  EXPECT_EQ(picked[0].extensions, std::vector<std::string>{"ase"});
  EXPECT_EQ(picked[0].document, t.app().session.active()->view_id);
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
}

TEST(Opening, RecentFilesAndTheOpenQuestion) {
  Fixture t;
  t.app().session.prefs.recent_files = {"/docs/First.vellumtrove", "/docs/Second.idml"};
  // Fails for every index, even the valid one, so that each row ends in the alert whose label is
  // checked.
  seen().fail["file.openRecent"] = "no such recent file";
  struct Case {
    Json params;
    Json index;
    std::string label;
  };
  // The index counts from zero, so 1 names "Second.idml", shown without its folder. An index
  // outside the list, or none at all (sent on as null), gives an empty label but still goes to the
  // engine.
  const Case cases[] = {
      {{{"index", 1}}, 1, "Second.idml"},
      {{{"index", 5}}, 5, ""},
      {{{"index", -1}}, -1, ""},
      {Json::object(), nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    EXPECT_EQ(t.error("app.openRecent", c.params), "no such recent file");
    EXPECT_EQ(seen().last.at("file.openRecent"), (Json{{"index", c.index}})) << "the engine decides";
    ASSERT_TRUE(t.app().dialog);
    EXPECT_EQ(t.app().dialog->id, "alert");
    EXPECT_EQ(t.app().dialog->fields["file"], c.label);
  }
  // A single answer is enough: cancelling the first dialog lets the second, queued behind it, come
  // up, and that one may stay open.
  t.host->answers.push_back(Cancelled{});
  EXPECT_EQ(t.ok("app.openDialog"), Json(nullptr));
  EXPECT_EQ(t.ok("app.placeDialog"), Json(nullptr));
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 2u);
  EXPECT_EQ(t.shown(0).filters, file_dialogs::open_filters("open"));
  EXPECT_EQ(t.shown(1).filters, file_dialogs::open_filters("place"));
  EXPECT_FALSE(t.app().quit_requested);
  EXPECT_EQ(t.ok("app.quit"), Json(nullptr));
  EXPECT_TRUE(t.app().quit_requested);
}

TEST(Dialogs, OpenedWithTheirSeeds) {
  Fixture t;
  t.letter();
  struct Case {
    std::string_view id;
    Json params;
    std::string_view dialog;
    Json fields;
  };
  // The query's values under the eight keys, each also in "seed"; its edge count is not kept.
  Json cell_fields{{"weight", 1.5}, {"type", nullptr}, {"color", nullptr}, {"tint", nullptr}, {"gapColor", nullptr},
                   {"gapTint", nullptr}, {"fill", nullptr}, {"fillTint", nullptr}};
  // Copied before "edges" is added, so the seed holds the eight stroke and fill keys and no edge
  // list.
  cell_fields["seed"] = cell_fields;
  cell_fields["edges"] = Json::array({"top", "bottom", "left", "right", "innerHorizontal", "innerVertical"});
  const Case cases[] = {
      {"app.menus", Json::object(), "menus", {{"query", ""}}},
      {"app.qrCode", Json::object(), "qrCode", dialogs::defaults("qrCode")},
      {"app.userDictionary", Json::object(), "userDictionary", {{"word", ""}}},
      {"app.cellOptionsDialog", Json::object(), "cellOptions", cell_fields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Closes the previous row's dialog, so the one checked below was opened by this row.
    t.app().dialog.reset();
    EXPECT_EQ(t.ok(c.id, c.params), Json(nullptr));
    ASSERT_TRUE(t.app().dialog);
    EXPECT_EQ(t.app().dialog->id, c.dialog);
    EXPECT_EQ(t.app().dialog->fields, c.fields);
  }
  EXPECT_EQ(t.error("effects.dialog", {{"page", "glow"}}), "unknown effects page `glow`");
  // The table's last row left this dialog open, which is what a refused effects page must not
  // disturb.
  EXPECT_EQ(t.app().dialog->id, "cellOptions") << "a failure leaves the open dialog";
  seen().fail["table.getCellStroke"] = "no cells are selected";
  EXPECT_EQ(t.error("app.cellOptionsDialog"), "no cells are selected");
  // The New Document dialog starts from the session's default settings.
  (void)t.ok("app.newDocumentDialog");
  EXPECT_EQ(t.app().dialog->id, "newDocument");
  // Measures are held in the fields as text, so the expected width goes through the same
  // formatter.
  EXPECT_EQ(t.app().dialog->fields["width"], geom::format_measure(612.0, geom::Unit::picas))
      << t.app().dialog->fields.dump();
  EXPECT_EQ(t.app().dialog->fields["tab"], "recent");
  EXPECT_EQ(t.app().dialog->fields["preset"], "[Default]");
  EXPECT_FALSE(t.app().dialog->fields.contains("title")) << "the settings as fields, the name empty";
}

// The dialog's fields are read from the graphic in the selected frame. No document, a text frame
// and a graphic frame without a graphic are the cases to tell apart from that; the first two are
// refused here with one message.
TEST(Dialogs, FittingOptionsOfThePlacedGraphic) {
  Fixture t;
  EXPECT_EQ(t.error("app.fittingOptions"), "select a frame with a placed graphic");
  t.letter();
  (void)t.ok("frame.create", {{"rect", {0, 0, 100, 100}}, {"content", "text"}});
  EXPECT_EQ(t.error("app.fittingOptions"), "select a frame with a placed graphic");
  (void)t.ok("frame.create", {{"rect", {0, 0, 100, 100}}, {"content", "graphic"}});
  engine::DocState& active = *t.app().session.active();
  // A created frame becomes the selection, so the front item is the graphic frame just made.
  const doc::ItemId id = active.selection.items.front();
  // Puts a graphic straight into the frame's content, so no image file has to be imported.
  ASSERT_TRUE(active.doc.make_mut().update_item(id, [](doc::Item& item) {
    doc::Graphic g;
    g.auto_fit = doc::Fitting::fit_proportionally;
    g.fit_align = 2;
    // The first number comes back as cropTop and the last as cropRight. They differ, so mixed-up
    // sides would show.
    g.crop = {1.5, 0, 3, 12};
    item.content.kind = g;
  }));
  EXPECT_EQ(t.ok("app.fittingOptions"), Json(nullptr));
  ASSERT_TRUE(t.app().dialog);
  EXPECT_EQ(t.app().dialog->id, "fittingOptions");
  const Json& f = t.app().dialog->fields;
  // Nobody set this flag directly: it is on because the graphic has an auto_fit, whose value goes
  // into "fitting".
  EXPECT_EQ(f["autoFit"], true);
  EXPECT_EQ(f["fitting"], base::json::to_value(doc::Fitting::fit_proportionally));
  EXPECT_EQ(f["align"], 2);
  EXPECT_EQ(f["cropTop"], geom::format_measure(1.5, geom::Unit::points));
  EXPECT_EQ(f["cropRight"], geom::format_measure(12, geom::Unit::points));
}

}  // namespace
}  // namespace vt::app_ui
