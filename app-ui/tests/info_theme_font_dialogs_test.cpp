// File Info, Color Theme and Find/Replace Font over the program's registry: File Info seeded from
// the document, its keyword parsing, and OK applied to the document it was opened for with the
// active one restored around it (a failure at each step, a closed document, a merge preview); the
// PDF's metadata read back with pdfinfo; the colour theme equal to the extraction run directly,
// its refusal as an alert and its swatch group as one undo step; the font list's snapshot over
// stand-ins of "font.list" and "font.replace", and Replace All on the engine's own commands.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/cmd/file_info/file_info.h"
#include "engine/families.h"
#include "engine/session.h"
#include "images/png_write.h"
#include "shell/tests/temp_env.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// What the stand-ins saw and how they answer.
struct Fakes {
  // Command ids with their parameters, in call order. Refused calls are logged too, while
  // "font.list" is counted in `lists` instead.
  std::vector<std::pair<std::string, Json>> calls;
  // When set, "file.activate" fails with this text before the session is touched.
  std::optional<std::string> activate_fails;
  /// None: "font.list" fails.
  std::optional<Json> fonts = Json::array();
  // When set, "font.replace" fails with this text and leaves both the list and the document as
  // they were.
  std::optional<std::string> replace_fails;
  int lists = 0;
};
// The command functions capture nothing, so their state lives in this one object. Each `Program`
// resets it on construction, which means that building a second one while the first is in use
// would wipe the first one's settings and log.
Fakes& fakes() {
  static Fakes f;
  return f;
}

// The engine's own "file.activate", stored while `registry` builds its tables; `activate` depends
// on that having happened.
engine::CommandFn g_activate = nullptr;

// Logs the call first, then either refuses or passes it on to the engine's command, so a switch
// that is let through really changes the active document.
engine::CmdResult activate(engine::Session& s, const Json& p) {
  fakes().calls.emplace_back("file.activate", p);
  if (fakes().activate_fails) return std::unexpected(engine::EngineError::message(*fakes().activate_fails));
  return g_activate(s, p);
}

// Merges nothing: it only notes the record number on the active document, which is enough to see
// whether the number is put back after a switch.
engine::CmdResult merge_preview(engine::Session& s, const Json& p) {
  fakes().calls.emplace_back("data.preview", p);
  engine::DocState* state = s.active();
  if (!state) return std::unexpected(engine::EngineError::no_active_document());
  state->merge_preview = p["record"].get<std::uint32_t>();
  return Json(nullptr);
}

engine::CmdResult font_list(engine::Session&, const Json&) {
  // Counted before the failure check, so a refused fetch counts as well.
  ++fakes().lists;
  if (!fakes().fonts) return std::unexpected(engine::EngineError::message("font database offline"));
  return *fakes().fonts;
}

engine::CmdResult font_replace(engine::Session& s, const Json& p) {
  fakes().calls.emplace_back("font.replace", p);
  if (fakes().replace_fails) return std::unexpected(engine::EngineError::message(*fakes().replace_fails));
  // The replaced font leaves the list, as the engine's would.
  Json kept = Json::array();
  // An entry goes only when family and style both match; another style of the same family stays.
  // The list must be set here, since it is read without a check.
  for (const Json& e : *fakes().fonts)
    if (!(e["family"] == p["family"] && e["style"] == p["style"])) kept.push_back(e);
  fakes().fonts = kept;
  // The title gains a "+" so that the replacement is a real change to the document, one that
  // "edit.undo" can take back.
  return s.edit([](doc::Document& d, doc::Selection&) -> engine::CmdResult {
    d.title += "+";
    return Json(nullptr);
  });
}

/// Which font commands the registry holds: the stand-ins, none, or the engine's own.
enum class Fonts { fakes, none, engine };

const engine::Registry& registry(Fonts with) {
  const auto build = [](Fonts fonts) {
    std::vector<engine::CommandSpec> specs;
    for (engine::CommandSpec c : engine::command_registry().specs()) {
      // The merge preview is not built: its stand-in below takes its place.
      if (c.id == "data.preview") continue;
      if (fonts != Fonts::engine && c.id.starts_with("font.")) continue;
      if (c.id == "file.activate") {
        // The engine's function must be saved before it is replaced; in the other order `activate`
        // would call itself without end.
        g_activate = c.run;
        c.run = activate;
      }
      specs.push_back(c);
    }
    specs.push_back({.id = "data.preview", .label = "Preview Record", .params = "{record}", .run = merge_preview});
    if (fonts == Fonts::fakes) {
      specs.push_back({.id = "font.list", .label = "Fonts", .params = "{}", .run = font_list});
      specs.push_back({.id = "font.replace", .label = "Replace Font", .params = "{}", .run = font_replace, .edits = true});
    }
    return engine::Registry(std::move(specs));
  };
  // From here on `fakes` names a registry and hides the function of that name.
  static const engine::Registry fakes(build(Fonts::fakes)), none(build(Fonts::none)), own(build(Fonts::engine));
  return with == Fonts::fakes ? fakes : with == Fonts::none ? none : own;
}

// The app on a chosen registry, with a harness for drawing dialog bodies apart from the app's own
// frames. `app` refers into `f`, so `f` has to be declared before it.
struct Program {
  explicit Program(Fonts with = Fonts::fakes)
      : f(registry(with), engine::program_seams(), Services{}), app(*f.app) {
    // Clears what an earlier test left behind. Tests must therefore set their answers after
    // constructing this.
    fakes() = {};
  }
  app_ui::kit::AppFixture f;
  VellumtroveApp& app;
  ui::testing::Harness h;

  // Returns the uid and not the index, since an index can shift when another document closes.
  std::uint64_t new_document(const char* title) {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"title", title}}));
    return app.session.active()->uid;
  }
  // Dereferences the lookup unchecked, so the document must still be open.
  const engine::DocState& doc(std::uint64_t uid) { return *app.session.state(*app.session.index_of_uid(uid)); }
  Json info(std::uint64_t uid) { return engine::cmd::file_info::to_json(doc(uid).doc->file_info); }
  // Draws only the open dialog's body, with no input, and drops the action it reports. Bodies that
  // fill their fields while drawing, as Find Font does with its list, do so here, so tests call
  // this before reading such fields. A dialog must be open.
  void draw(int frames = 1) {
    for (int i = 0; i < frames; ++i)
      h.frame({}, [&] {
        Action a = Action::none;
        draw_body(app, h.tk, *app.dialog, {600.0f, 500.0f}, a);
      });
  }
  // The text "absent" marks a missing key and so tells it apart from a field that holds null, a
  // difference the `_fonts` checks rely on.
  Json field(const char* key) { return app.dialog->field_or(key, Json("absent")); }
  /// A new document saved in the test's folder; its path, for "file.open".
  std::string saved_document() {
    new_document("Saved");
    const std::string path = (tmp.path() / "saved.vellumtrove").string();
    EXPECT_TRUE(app.run("file.save", Json{{"path", path}}));
    return path;
  }
  shell::testing::TempDir tmp;
};

// [SECTION] File Info

TEST(FileInfo, SeedsFromTheDocumentAndOpensNothingWithoutOne) {
  Program p;
  // With no document the menu step must leave the dialog null.
  ASSERT_TRUE(app_ui::kit::run_steps(p.app, R"([{"menu": "file.info", "$expect": {"dialog": null}}])"));
  const std::uint64_t uid = p.new_document("Report");
  // The first keyword holds a comma itself, so splitting the shown text at commas would break it
  // into two.
  ASSERT_TRUE(p.app.run("file.info", Json{{"author", "Ann"}, {"keywords", Json::array({"red, blue", "x"})}}));
  ASSERT_TRUE(app_ui::kit::run_steps(p.app, R"([{"menu": "file.info", "$expect": {"dialog": "fileInfo"}}])"));
  EXPECT_EQ(p.field("author"), "Ann");
  EXPECT_EQ(p.field("documentTitle"), "");
  // Keywords are joined with "; ". The same text is kept in `keywordsShown` to detect an edit, and
  // the list itself in `keywordsStored`.
  EXPECT_EQ(p.field("keywords"), "red, blue; x");
  EXPECT_EQ(p.field("keywordsShown"), "red, blue; x");
  EXPECT_EQ(p.field("keywordsStored"), Json::array({"red, blue", "x"}));
  EXPECT_EQ(p.field("uid"), uid);
  p.draw(2);
  // OK untouched sends no keywords, so the one holding a comma stays whole.
  ASSERT_TRUE(confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  EXPECT_EQ(p.info(uid)["keywords"], Json::array({"red, blue", "x"}));
}

TEST(FileInfo, KeywordTextBecomesTheSentList) {
  struct Case {
    const char* what;
    Json shown;
    const char* text;
    Json stored;
    Json want;  // "absent": not sent
  };
  const Case cases[] = {
      {"untouched", "a; b", "a; b", Json::array({"a", "b"}), "absent"},
      {"commas and semicolons split", "", "a; b, c", Json::array(), Json::array({"a", "b", "c"})},
      {"a stored keyword holding a comma stays one", "red, blue", "red, blue; green", Json::array({"red, blue"}),
       Json::array({"red, blue", "green"})},
      {"blanks dropped", "x", " ; ,,\u3000; ", Json::array({"x"}), Json::array()},
      {"repeats dropped", "", "a, a; b", Json::array(), Json::array({"a", "b"})},
      {"emptied clears", "a", "", Json::array({"a"}), Json::array()},
      {"no copy of the shown text counts as edited", nullptr, "a", Json::array({"a"}), Json::array({"a"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d{"fileInfo"};
    d.fields = Json{{"keywords", c.text}, {"keywordsStored", c.stored}, {"documentTitle", ""}};
    // For the null row the key is left out altogether, not set to null.
    if (!c.shown.is_null()) d.fields["keywordsShown"] = c.shown;
    const Json params = file_info_params(d);
    EXPECT_EQ(params.value("keywords", Json("absent")), c.want);
    // A cleared text is sent as "", which clears the stored value.
    EXPECT_EQ(params["documentTitle"], "");
  }
}

// The dialog is opened while A is active and stays open as B is created and becomes the active
// document, so OK has to reach a document in the background. B also previews record 3, which must
// survive the round trip.
struct TwoDocuments : Program {
  std::uint64_t a = 0, b = 0;
  TwoDocuments() {
    a = new_document("A");
    EXPECT_TRUE(app.run("file.info", Json{{"author", "Old"}}));
    open_file_info(app);
    b = new_document("B");
    EXPECT_TRUE(app.dialog);
    EXPECT_TRUE(app.run("data.preview", Json{{"record", 3}}));
    // Forgets the set-up's own preview call, so the log holds only what `confirm` causes.
    fakes().calls.clear();
    app.dialog->fields["author"] = "Ann";
  }
  // The ids of the logged calls without their parameters, for comparing the order of steps.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& [id, params] : fakes().calls) out.push_back(id);
    return out;
  }
};

TEST(FileInfo, AppliesToItsDocumentAndRestoresTheActiveOneWithItsRecord) {
  TwoDocuments t;
  ASSERT_TRUE(confirm(t.app));
  EXPECT_FALSE(t.app.dialog);
  EXPECT_EQ(t.info(t.a)["author"], "Ann");
  EXPECT_EQ(t.info(t.b)["author"], "");
  EXPECT_EQ(t.app.session.active()->uid, t.b);
  EXPECT_EQ(t.app.session.active()->merge_preview, std::optional<std::uint32_t>(3));
  EXPECT_EQ(t.ids(), (std::vector<std::string>{"file.activate", "file.activate", "data.preview"}));
  EXPECT_EQ(fakes().calls.back().second, (Json{{"record", 3}}));
}

TEST(FileInfo, AFailureAtEachStepKeepsTheDialogAndTheActiveDocument) {
  {
    SCOPED_TRACE("activating its document fails");
    TwoDocuments t;
    // Set after construction, which would have cleared it. The switch to A is refused, so A keeps
    // "Old" and B is still active.
    fakes().activate_fails = "cannot switch";
    EXPECT_EQ(confirm(t.app).error(), "cannot switch");
    EXPECT_EQ(t.app.session.active()->uid, t.b);
    EXPECT_EQ(t.info(t.a)["author"], "Old");
    ASSERT_TRUE(t.app.dialog);
    EXPECT_EQ(t.field("author"), "Ann");
    EXPECT_EQ(t.app.state.status, "cannot switch");
  }
  {
    SCOPED_TRACE("the change itself fails");
    TwoDocuments t;
    // A number where the engine wants text makes "file.info" itself refuse, so this failure comes
    // from the change and not from a switch.
    t.app.dialog->fields["documentTitle"] = 42;
    EXPECT_EQ(confirm(t.app).error(), "invalid parameters for `file.info`: `documentTitle` must be a string");
    EXPECT_EQ(t.app.session.active()->uid, t.b) << "the previous document is active again";
    EXPECT_EQ(t.app.session.active()->merge_preview, std::optional<std::uint32_t>(3));
    EXPECT_EQ(t.info(t.a)["author"], "Old");
    ASSERT_TRUE(t.app.dialog);
    // The rejected value stays in the field, so the user can correct it.
    EXPECT_EQ(t.field("documentTitle"), 42);
  }
}

TEST(FileInfo, ADocumentClosedMeanwhileSaysSoAndChangesNothing) {
  TwoDocuments t;
  // Closes A through its current index; B stays open and the dialog still carries A's uid.
  ASSERT_TRUE(t.app.run("file.close", Json{{"index", *t.app.session.index_of_uid(t.a)}}));
  // Cleared after the close, so the empty log below speaks for `confirm` alone.
  fakes().calls.clear();
  t.app.dialog->fields["author"] = "Ann";
  // Counts as success: the dialog closes and the status line says why nothing was changed.
  EXPECT_TRUE(confirm(t.app));
  EXPECT_FALSE(t.app.dialog);
  EXPECT_EQ(t.app.state.status, "the document is no longer open");
  EXPECT_TRUE(fakes().calls.empty());
  // The edited author must not land in the document that happens to be active.
  EXPECT_EQ(t.info(t.b)["author"], "");
}

TEST(FileInfo, TheExportedPdfCarriesTheTitleAndAuthor) {
  Program p;
  p.new_document("Report");
  open_file_info(p.app);
  p.app.dialog->fields["documentTitle"] = "Annual Review";
  p.app.dialog->fields["author"] = "Ann Lee";
  ASSERT_TRUE(confirm(p.app));
  const std::string path = (p.tmp.path() / "info.pdf").string();
  ASSERT_TRUE(p.app.run("file.exportPdf", Json{{"path", path}}));
  // Needs the `pdfinfo` tool on the machine. The path is put in single quotes for the shell, so it
  // must not contain one itself.
  const std::string out = test_tools::command_output("pdfinfo '" + path + "'");
  // The padding after the label is part of pdfinfo's output and of the match.
  EXPECT_NE(out.find("Title:           Annual Review\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Author:          Ann Lee\n"), std::string::npos) << out;
}


// [SECTION] Color Theme

/// A 40 × 40 image of four flat quarters, placed and selected in a new document.
struct PlacedImage : Program {
  // Goes through "file.place" like a real import, because the tests call the extraction with no
  // parameters and depend on the placed frame being selected.
  PlacedImage() {
    new_document("Theme");
    images::RgbaImage img{40, 40, std::vector<std::uint8_t>(40 * 40 * 4)};
    for (std::uint32_t y = 0; y < 40; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) {
        // The quarter's index: the right half adds 1 and the lower half 2, so pixel (25, 5) is in
        // quarter 1, (5, 25) in 2 and (25, 25) in 3.
        const std::uint8_t q = static_cast<std::uint8_t>((x < 20 ? 0 : 1) + (y < 20 ? 0 : 2));
        const std::uint8_t rgb[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 20}};
        // Four bytes a pixel, row by row: x = 1, y = 2 starts at byte (2 * 40 + 1) * 4 = 324.
        std::uint8_t* px = &img.pixels[(std::size_t{y} * 40 + x) * 4];
        px[0] = rgb[q][0], px[1] = rgb[q][1], px[2] = rgb[q][2], px[3] = 255;
      }
    const auto png = images::codec::encode_png(img, images::codec::PngEffort::fast);
    EXPECT_TRUE(png);
    EXPECT_TRUE(app.run("file.place", Json{{"base64", base::base64::encode(*png)}, {"name", "quarters.png"},
                                           {"spread", 0}, {"x", 100}, {"y", 100}}));
  }
};

TEST(ColorTheme, TheEnginesRequestOpensTheExtractedThemeAndAddsOneGroupInOneStep) {
  PlacedImage p;
  // The same extraction without the dialog; its colours and source are what the dialog must show.
  const engine::CmdResult direct = p.app.session.execute("color.extractTheme", Json::object());
  ASSERT_TRUE(direct) << direct.error().text();
  // One colour for each flat quarter of the image.
  ASSERT_EQ((*direct)["colors"].size(), 4u);
  // As the colour theme tool asks after a click on the frame.
  p.app.session.ui_requests.emplace_back(engine::ui_request::OpenDialog{"colorTheme", Json{{"id", (*direct)["from"]}}});
  // Handles the session's queued ui requests, which is what opens the dialog here.
  p.app.after_engine();
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->id, "colorTheme");
  EXPECT_EQ(p.field("colors"), (*direct)["colors"]);
  EXPECT_EQ(p.field("from"), (*direct)["from"]);
  EXPECT_EQ(p.field("name"), "Color Theme");
  p.draw(2);
  p.app.dialog->fields["name"] = "Quarters";
  const engine::DocState& state = *p.app.session.active();
  // A command's undo step is recorded when its after-work finishes, at the next command's start.
  const auto settled_steps = [&] {
    (void)p.app.session.execute("file.info.get", Json::object());
    return state.history.undo.size();
  };
  // Settled before counting, so a step still pending from placing the image is not taken for the
  // theme's.
  const std::size_t groups = state.doc->color_groups.size(), steps = settled_steps();
  ASSERT_TRUE(confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  ASSERT_EQ(state.doc->color_groups.size(), groups + 1);
  EXPECT_EQ(state.doc->color_groups.back().name, "Quarters");
  EXPECT_EQ(settled_steps(), steps + 1);
  EXPECT_EQ(state.history.undo.back().label, "Color Theme…");
  // A single undo has to remove the whole group, which confirms that adding it was one step.
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.app.session.active()->doc->color_groups.size(), groups);
}

TEST(ColorTheme, ARefusedExtractionOpensTheAlertInstead) {
  Program p;
  p.new_document("Empty");
  p.app.seams.open_color_theme(p.app, Json::object());
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->id, "alert");
  // Runs the refused extraction again to get its text, so the test does not repeat the engine's
  // wording.
  const engine::CmdResult refused = p.app.session.execute("color.extractTheme", Json::object());
  ASSERT_FALSE(refused);
  EXPECT_EQ(p.field("message"), refused.error().text());
  // The menu entry goes the same way.
  ASSERT_TRUE(app_ui::kit::run_steps(p.app, R"([{"menu": "swatch.addColorTheme", "$expect": {"dialog": "alert"}}])"));
}

TEST(ColorTheme, TheBodyShowsTheFirstFiveTextsWithASwatchForEachHexColour) {
  using Rgb = std::array<std::uint8_t, 3>;
  struct Case {
    const char* what;
    Json colors;
    std::vector<ThemeEntry> want;
  };
  // A swatch needs "#" and exactly six hex digits in either case: "#FFfF00" gives 255, 255, 0,
  // while "#abc" is too short and "#12345g" ends in a letter that is no digit, so both are listed
  // without one. The number 7 and the null take no row, and a value that is no array gives no
  // rows.
  const Case cases[] = {
      {"fewer than five", Json::array({"#102030", "#FFfF00"}),
       {{"#102030", Rgb{16, 32, 48}}, {"#FFfF00", Rgb{255, 255, 0}}}},
      {"no colour, no swatch; no text, skipped", Json::array({"teal", 7, "#abc", "#0000ff", nullptr, "#12345g"}),
       {{"teal", std::nullopt}, {"#abc", std::nullopt}, {"#0000ff", Rgb{0, 0, 255}}, {"#12345g", std::nullopt}}},
      {"at most five", Json::array({"#000001", "#000002", "#000003", "#000004", "#000005", "#000006"}),
       {{"#000001", Rgb{0, 0, 1}}, {"#000002", Rgb{0, 0, 2}}, {"#000003", Rgb{0, 0, 3}}, {"#000004", Rgb{0, 0, 4}},
        {"#000005", Rgb{0, 0, 5}}}},
      {"no list", Json("#ffffff"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(theme_entries(c.colors), c.want);
  }
  // The body draws such a list with its failure text.
  Program p;
  p.new_document("Body");
  // The mixed list is used on purpose: entries without a swatch and entries that are no text both
  // have to get through drawing.
  open_dialog(p.app, "colorTheme", Json{{"name", "T"}, {"colors", cases[1].colors}, {"status", "no room"}});
  p.draw(2);
  EXPECT_EQ(p.field("name"), "T");
}

// [SECTION] Find/Replace Font

Json font(const char* family, const char* style, bool missing, bool style_missing = false) {
  // The resolved and the suggested replacement fonts are the same in every entry. `missing`
  // concerns the family, `styleMissing` a family that is there without the style asked for.
  return Json{{"family", family},           {"style", style},          {"missing", missing},
              {"styleMissing", style_missing}, {"resolvedFamily", "Source Sans 3"}, {"resolvedStyle", "Regular"},
              {"replacementFamily", "Source Serif 4"}, {"replacementStyle", "Bold"}};
}

TEST(FindFont, TheSnapshotIsKeptUntilAReplacementOrAnUndoDropsIt) {
  Program p;
  p.new_document("Fonts");
  fakes().fonts = Json::array({font("Gone Sans", "Regular", true), font("Here", "Oblique", false, true),
                               font("Source Sans 3", "Regular", false)});
  ASSERT_TRUE(p.app.run("app.findFontDialog", Json::object()));
  p.draw(3);
  EXPECT_EQ(fakes().lists, 1) << "fetched once, not each frame";
  // The first draw selects the list's first entry and fills the replacement fields from its
  // suggestion.
  EXPECT_EQ(p.field("family"), "Gone Sans");
  EXPECT_EQ(p.field("style"), "Regular");
  EXPECT_EQ(p.field("toFamily"), "Source Serif 4");
  // Family and style joined by a newline: the entry that the replacement fields were last filled
  // for.
  EXPECT_EQ(p.field("_fontKey"), "Gone Sans\nRegular");
  // An edited replacement stays until the selection changes.
  p.app.dialog->fields["toFamily"] = "Source Sans 3";
  p.draw();
  EXPECT_EQ(p.field("toFamily"), "Source Sans 3");
  // Replace All keeps the dialog open and fetches the list again.
  ASSERT_TRUE(confirm(p.app));
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->id, "findFont");
  EXPECT_EQ(fakes().calls.back().second["family"], "Gone Sans");
  EXPECT_EQ(fakes().calls.back().second["toFamily"], "Source Sans 3");
  // The key is gone rather than null, and that is what makes the next draw fetch again.
  EXPECT_EQ(p.field("_fonts"), "absent");
  p.draw();
  EXPECT_EQ(fakes().lists, 2);
  EXPECT_EQ(p.field("family"), "Here") << "the new list's first entry is selected";
  // Selecting another entry fills the field afresh, so the edited "Source Sans 3" does not carry
  // over.
  EXPECT_EQ(p.field("toFamily"), "Source Serif 4");
  // Undo drops the snapshot too.
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.field("_fonts"), "absent");
  p.draw();
  EXPECT_EQ(fakes().lists, 3);
}

TEST(FindFont, AFailedReplacementStaysOpenWithItsText) {
  Program p;
  p.new_document("Fonts");
  fakes().fonts = Json::array({font("Gone Sans", "Regular", true)});
  ASSERT_TRUE(p.app.run("app.findFontDialog", Json::object()));
  p.draw();
  fakes().replace_fails = "no such family";
  EXPECT_EQ(confirm(p.app).error(), "no such family");
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.field("error"), "no such family");
  // Nothing was replaced, so the snapshot is still right; the unchanged count below shows that it
  // is used again.
  EXPECT_TRUE(p.field("_fonts").is_array());
  p.draw();
  EXPECT_EQ(fakes().lists, 1);
}

TEST(FindFont, WithoutTheFontFamilyTheListIsEmptyAndNothingElseHappens) {
  Program p(Fonts::none);
  p.new_document("Fonts");
  ASSERT_TRUE(p.app.run("app.findFontDialog", Json::object()));
  p.draw(2);
  // Null records that there is no list to be had, unlike the missing key, which asks for a fetch.
  EXPECT_EQ(p.field("_fonts"), nullptr);
  EXPECT_EQ(p.field("family"), "absent");
  // With no entry to suggest a font, the field falls back to a default family.
  EXPECT_EQ(p.field("toFamily"), "Source Sans 3");
  EXPECT_EQ(confirm(p.app).error(), "`font.replace` is not built yet");
  ASSERT_TRUE(p.app.dialog);
}

TEST(FindFont, OpeningADocumentWithAMissingFontOpensTheDialog) {
  Program p;
  const std::string path = p.saved_document();
  fakes().fonts = Json::array({font("Here", "Regular", false)});
  ASSERT_TRUE(p.app.run("file.open", Json{{"path", path}}));
  EXPECT_FALSE(p.app.dialog) << "every font is available";
  // One missing style is enough to open the dialog, even though its family is available.
  fakes().fonts = Json::array({font("Here", "Regular", false), font("Here", "Black", false, true)});
  ASSERT_TRUE(p.app.run("file.open", Json{{"path", path}}));
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->id, "findFont");
  EXPECT_EQ(p.field("onOpen"), true);
  EXPECT_EQ(p.field("_fonts"), *fakes().fonts);
  p.draw();
  // One fetch for each of the two openings and none for the draw.
  EXPECT_EQ(fakes().lists, 2) << "the snapshot taken at opening is the one drawn";
}

// The engine's own commands: a document whose text asks for a family nobody has opens Find Font
// listing it, and Replace All changes the runs in one step that undo takes back.
TEST(FindFont, OpeningADocumentWithAMissingFontAndReplacingItOnTheEngine) {
  Program p(Fonts::engine);
  p.new_document("Gone");
  engine::DocState& made = *p.app.session.active();
  // A copy of the document is changed and then put back as a new shared one, so the missing font
  // gets into the text without going through a command.
  doc::Document d = *made.doc;
  doc::ParaFormat format;
  format.style = d.styles->default_paragraph;
  const auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 300}, d.default_layer(),
                                      "kept gone", format);
  ASSERT_TRUE(frame);
  // Characters 5 up to but not including 9 are the word "gone" in "kept gone".
  d.story_mut(frame->second)->format_chars(5, 9, [](doc::CharFormat& f) {
    f.over.set_font_family("Gone Sans");
    f.over.set_font_style("Regular");
  });
  made.doc = base::Shared<doc::Document>(std::move(d));
  const std::string path = (p.tmp.path() / "gone.vellumtrove").string();
  ASSERT_TRUE(p.app.run("file.save", Json{{"path", path}}));
  ASSERT_TRUE(p.app.run("file.close", Json::object()));

  ASSERT_TRUE(p.app.run("file.open", Json{{"path", path}}));
  // An "unknown command" status would mean that the opening check had not found the engine's font
  // commands in this registry.
  EXPECT_EQ(p.app.state.status.find("unknown command"), std::string::npos) << p.app.state.status;
  ASSERT_TRUE(p.app.dialog);
  ASSERT_EQ(p.app.dialog->id, "findFont");
  const Json listed = p.field("_fonts");
  ASSERT_TRUE(listed.is_array() && !listed.empty()) << listed.dump();
  EXPECT_EQ(listed[0]["family"], "Gone Sans");
  EXPECT_EQ(listed[0]["missing"], true);
  p.draw();
  EXPECT_EQ(p.field("family"), "Gone Sans");
  // Looked up anew at each call, since an edit or an undo may put another document in place of the
  // current one.
  const auto story_of = [&] { return p.app.session.active()->doc->story(frame->second); };
  // A copy by value, to be compared with the story after the undo.
  const doc::Story before = *story_of();

  p.app.dialog->fields["toFamily"] = "DejaVu Sans";
  p.app.dialog->fields["toStyle"] = "Book";
  ASSERT_TRUE(confirm(p.app));
  ASSERT_TRUE(p.app.dialog) << "Replace All keeps the dialog open";
  EXPECT_EQ(p.field("_fonts"), "absent");
  const std::vector<doc::CharRun> runs = story_of()->runs();
  // "kept " and "gone" stay two runs; only the second one takes the new font.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(*runs[1].format.over.font_family(), "DejaVu Sans");
  EXPECT_EQ(*runs[1].format.over.font_style(), "Book");
  p.draw();
  for (const Json& row : p.field("_fonts")) EXPECT_NE(row["family"], "Gone Sans");

  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_TRUE(*story_of() == before);
  p.draw();
  // Undo restored the missing font in the text and dropped the snapshot, so the fresh list has it
  // in first place again.
  EXPECT_EQ(p.field("_fonts")[0]["family"], "Gone Sans");
}

TEST(FindFont, TheReplacementStyleFollowsTheFamily) {
  const std::vector<std::string> bold_regular{"Regular", "Bold"}, light{"Light", "Heavy"};
  struct Case {
    const char* current;
    const char* selected;
    const std::vector<std::string>* styles;
    const char* kept;     // a family chosen
    const char* settled;  // before the style drop-down
  };
  const std::vector<std::string> none;
  // `kept_style` keeps the current style if the family has exactly that name, else takes
  // "Regular", else the first style. `settled_style` also tries the selected style before
  // "Regular", ignoring case: for "Black" with "bold" selected the first gives "Regular", the
  // second "Bold". The current style is compared with case, so "bold" is not taken for "Bold".
  // With "Light" and "Heavy" there is no "Regular" and the first one wins, and an empty list
  // leaves the current style alone.
  const Case cases[] = {
      {"Bold", "Italic", &bold_regular, "Bold", "Bold"},
      {"Black", "bold", &bold_regular, "Regular", "Bold"},
      {"Black", "Italic", &bold_regular, "Regular", "Regular"},
      {"Black", "Italic", &light, "Light", "Light"},
      {"bold", "x", &bold_regular, "Regular", "Regular"},
      {"Black", "heavy", &light, "Light", "Heavy"},
      {"Black", "Italic", &none, "Black", "Black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " / " + c.selected);
    EXPECT_EQ(kept_style(c.current, *c.styles), c.kept);
    EXPECT_EQ(settled_style(c.current, c.selected, *c.styles), c.settled);
  }
}

// [SECTION] Opening

TEST(InfoThemeFontOpening, EachOpenerReplacesPreferencesAndSwitchesItsLiveLanguageBack) {
  Program p;
  const std::string path = p.saved_document();
  // A missing family, so that the last row's "file.open" brings up Find Font by itself.
  fakes().fonts = Json::array({font("Gone Sans", "Regular", true)});
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* id;
  };
  // All rows share one `Program`, so each round puts Preferences in place of the dialog that the
  // round before left open.
  const Case cases[] = {
      {"File Info", [&] { open_file_info(p.app); }, "fileInfo"},
      {"Color Theme's refusal", [&] { p.app.seams.open_color_theme(p.app, Json::object()); }, "alert"},
      {"Find/Replace Font", [&] { (void)p.app.run("app.findFontDialog", Json::object()); }, "findFont"},
      {"Find/Replace Font after opening", [&] { (void)p.app.run("file.open", Json{{"path", path}}); }, "findFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.app.state.language = "de";
    // `openedLanguage` is the language to go back to if Preferences goes away without OK.
    open_dialog(p.app, "preferences", Json{{"openedLanguage", "de"}});
    // Changes the language live while Preferences is open, from "de" to "fr".
    ASSERT_TRUE(p.app.run("app.language", Json{{"lang", "fr"}}));
    ASSERT_EQ(p.app.state.language, "fr");
    c.open();
    // Replacing Preferences counts as leaving it without OK, so each opener must bring "de" back,
    // even the one that ends in an alert.
    EXPECT_EQ(p.app.state.language, "de");
    ASSERT_TRUE(p.app.dialog);
    EXPECT_EQ(p.app.dialog->id, c.id);
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
