// The Preferences dialog over the program's registry: the OK sequence through a recording runner
// (order, clamps, the first failing step ending it), the readers of typed numbers, the live
// language and theme and what puts them back, and the section bodies drawn headless.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/preferences.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "engine/families.h"
#include "engine/prefs_file.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using Ids = std::vector<std::string>;

// Opens the dialog over a real app and lets a test press OK through a runner that notes each step
// before refusing it or really running it. Because accepted steps do run, tests can check the
// session and the interface state as well as the parameters sent.
struct Opened {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  /// What the recording runner was asked to run, in order, with the parameters.
  Ids ran;
  // Parallel to `ran`: `sent[i]` holds the parameters of step `ran[i]`.
  std::vector<Json> sent;
  /// The step the runner refuses.
  std::string refuse;

  /// Seeded as the menu opens it, or with `given` alone as a script's "ui.dialog.open" does.
  explicit Opened(bool document, std::optional<Json> given = std::nullopt) {
    // Set before the dialog opens, so this is the language that the live tests expect back after a
    // cancel.
    app.state.language = "";
    if (document) {
      EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"pages", 1}}));
    }
    if (given) open_dialog(app, "preferences", *given);
    else EXPECT_TRUE(app.run("app.preferences", Json::object()));
    // Fatal assertions cannot be used in a constructor, so a failure here does not stop the test,
    // and `d()` must not be called without an open dialog.
    EXPECT_TRUE(app.dialog && app.dialog->id == "preferences");
  }
  Dialog& d() { return *app.dialog; }
  Outcome ok() {
    // The dialog is taken out of the app before the sequence starts. If `app.dialog` is set
    // afterwards, `preferences_ok` has put it back, which is how tests tell that it stayed open.
    Dialog taken = std::move(*app.dialog);
    app.dialog.reset();
    return preferences_ok(app, std::move(taken), [this](std::string_view id, Json params) -> Outcome {
      // Recorded before the refusal check, so a refused step is the last one in `ran`.
      ran.emplace_back(id);
      // Copied here because the same object is moved into `app.run` below.
      sent.push_back(params);
      if (id == refuse) return std::unexpected(std::string("refused"));
      return app.run(id, std::move(params));
    });
  }
  // Returns the parameters of the first step with this id. For a step that never ran it fails the
  // test and returns a static null value, so the reference stays valid.
  const Json& params_of(std::string_view id) {
    for (std::size_t i = 0; i < ran.size(); ++i)
      if (ran[i] == id) return sent[i];
    ADD_FAILURE() << id << " not run";
    static const Json none;
    return none;
  }
};

// The exact order of the steps, with `prefs.set` first. The failing-step test walks this list by
// index and treats index 0 as the one step whose refusal keeps the dialog open.
const Ids k_with_document{"prefs.set",          "spelling.setWords", "view.typicalDisplay",
                          "window.richBlack",   "window.brightness", "window.toolsDoubleColumn",
                          "window.uiScale",     "view.snapPreferences", "document.preferences"};
// The same order without `spelling.setWords` and `document.preferences`, the two steps that need a
// document.
const Ids k_without_document{"prefs.set",        "view.typicalDisplay",      "window.richBlack", "window.brightness",
                             "window.toolsDoubleColumn", "window.uiScale", "view.snapPreferences"};

// Fills in values that are partly out of range, so that one OK shows both the clamps and the plain
// changes. Two fields exist only with a document and are touched only when the dialog holds them,
// so none is added that it did not have.
void edit(Dialog& d) {
  d.fields["recentFilesMax"] = "250";
  d.fields["uiScale"] = 150;
  d.fields["displayQuality"] = "typical";
  d.fields["brightness"] = "light";
  d.fields["toolsColumns"] = "double";
  d.fields["storyEditorSize"] = "50";
  d.fields["dynamicSpelling"] = true;
  d.fields["autoCollapseIconicPanels"] = true;
  if (d.field("userWords")) d.fields["userWords"] = "  zebu \n\n aardvark";
  if (d.field("bg.viewThreshold")) d.fields["bg.viewThreshold"] = 2;
}

TEST(PreferencesOk, RunsItsStepsInOrderWithTheClampsWithAndWithoutADocument) {
  for (const bool document : {true, false}) {
    SCOPED_TRACE(document);
    Opened p(document);
    edit(p.d());
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.ran, document ? k_with_document : k_without_document);
    EXPECT_FALSE(p.app.dialog);
    const Json& set = p.params_of("prefs.set");
    // The typed 250 is clamped to 100.
    EXPECT_EQ(set["recentFilesMax"], 100);
    EXPECT_FALSE(set.contains("cjkFeatures")) << "left as seeded, the preference keeps following the language";
    // Without a document the units become defaults for new documents and travel inside
    // `prefs.set`.
    EXPECT_EQ(set.contains("defaultUnits"), !document);
    // The field holds a percentage and the command takes a factor: 150 becomes 1.5.
    EXPECT_EQ(p.params_of("window.uiScale"), (Json{{"scale", 1.5}}));
    EXPECT_EQ(p.params_of("window.toolsDoubleColumn"), (Json{{"on", true}}));
    // The typed 50 is clamped to 36. No step carries this value, so it is read from the interface
    // state.
    EXPECT_EQ(p.app.state.story_editor_size, 36.0f);
    EXPECT_TRUE(p.app.state.dynamic_spelling);
    EXPECT_TRUE(p.app.state.auto_collapse_iconic_panels);
    EXPECT_EQ(p.app.session.prefs.recent_files_max, 100u);
    if (document) {
      // Words are trimmed, blank lines are dropped and the typed order is kept, not sorted.
      EXPECT_EQ(p.params_of("spelling.setWords"), (Json{{"words", {"zebu", "aardvark"}}}));
      // The field is a percentage: 2 means 0.02, which is raised to the lower bound of 0.05.
      EXPECT_EQ(p.params_of("document.preferences")["baselineGrid"]["viewThreshold"], 0.05);
    }
  }
}

TEST(PreferencesOk, ADialogHoldingOneFieldChangesThatAloneAndKeepsTheAutocorrectList) {
  for (const bool document : {true, false}) {
    SCOPED_TRACE(document);
    Opened p(document, Json{{"uiScale", 150}});
    // Changed after the dialog was opened with `uiScale` alone. If OK filled in defaults for
    // fields that the dialog lacks, these values would be overwritten and the comparisons below
    // would fail.
    p.app.state.dynamic_spelling = true;
    p.app.state.rich_black = false;
    p.app.session.prefs.autocorrect_list = {{"teh", "the"}};
    p.app.session.prefs.recent_files_max = 7;
    const engine::Prefs prefs = p.app.session.prefs;
    // A copy of the whole state with one member altered, so a change to any other compared member
    // also shows.
    state::UiState want = p.app.state;
    want.ui_scale = 1.5f;
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.ran, Ids{"window.uiScale"});
    EXPECT_TRUE(p.app.session.prefs == prefs) << "no preference of the engine's moved";
    EXPECT_TRUE(p.app.state == want) << "the interface state moved in its scale only";
  }
  // The same through the host's own confirm and the real runner.
  Opened p(true, Json{{"uiScale", 150}});
  p.app.session.prefs.autocorrect_list = {{"teh", "the"}, {"adn", "and"}};
  const engine::Prefs prefs = p.app.session.prefs;
  // `confirm` takes the dialog from the app itself, so this covers the path without the recording
  // runner.
  ASSERT_TRUE(confirm(p.app));
  EXPECT_TRUE(p.app.session.prefs == prefs);
  EXPECT_EQ(p.app.state.ui_scale, 1.5f);
}

TEST(PreferencesOk, TheFirstFailingStepEndsTheSequence) {
  for (const bool document : {true, false}) {
    const Ids& steps = document ? k_with_document : k_without_document;
    // Refuses each step in turn on a freshly opened dialog, since earlier steps have already
    // changed the app by then.
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(steps[i]);
      Opened p(document);
      edit(p.d());
      p.refuse = steps[i];
      EXPECT_FALSE(p.ok());
      // Everything up to and including the refused step ran, and nothing after it. With a document
      // and `view.typicalDisplay` refused, i is 2 and three ids are recorded.
      EXPECT_EQ(p.ran, Ids(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(i) + 1));
      // A refused "prefs.set" loses nothing: the dialog stays with the user's entries.
      EXPECT_EQ(p.app.dialog.has_value(), i == 0);
      if (i == 0) {
        EXPECT_EQ(p.d().s("status"), "refused");
        // The entry comes back as typed, not as the clamped 100.
        EXPECT_EQ(p.d().s("recentFilesMax"), "250");
        // The interface state must not be changed before `prefs.set` has succeeded, or a refusal
        // would leave half of the dialog applied.
        EXPECT_FALSE(p.app.state.dynamic_spelling);
      }
    }
  }
}

TEST(PreferencesOk, NewDocumentDefaultsThatDoNotReadKeepTheDialogOpen) {
  struct Case {
    const char* key;
    const char* text;
    const char* message;
  };
  // "inf" and "nan" are included because common number parsers accept them, so the readers have to
  // refuse them separately from plain words.
  for (const Case& c : {Case{"keyboardIncrement", "abc", "Cursor Key: `abc` is not a measurement"},
                        Case{"keyboardIncrement", "inf", "Cursor Key: `inf` is not a measurement"},
                        Case{"kerningIncrement", "nan", "Kerning/Tracking: `nan` is not a number"},
                        Case{"kerningIncrement", "ten", "Kerning/Tracking: `ten` is not a number"}}) {
    SCOPED_TRACE(c.text);
    Opened p(false);
    p.d().fields[c.key] = c.text;
    EXPECT_EQ(p.ok().error(), c.message);
    // These fields are read before the first step, so a bad entry leaves nothing half done.
    EXPECT_TRUE(p.ran.empty());
    ASSERT_TRUE(p.app.dialog);
    EXPECT_EQ(p.d().s("status"), c.message);
    EXPECT_EQ(p.d().s(c.key), c.text);
  }
  Opened p(false);
  p.d().fields["keyboardIncrement"] = "2";
  p.d().fields["kerningIncrement"] = " 15 ";
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.params_of("prefs.set")["defaultUnits"]["keyboardIncrement"], 2.0) << "a bare number is points";
  // The spaces around 15 are ignored.
  EXPECT_EQ(p.app.session.prefs.default_units.kerning_increment, 15.0);
}

// [SECTION] Readers

TEST(PreferencesReaders, CountsSaturateThenClampAndNonFiniteTextDoesNotRead) {
  Opened p(true);
  struct Case {
    const char* key;
    Json typed;
    Json want;  // null: left out
  };
  // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, so the expected 100 shows that counts
  // saturate before they are clamped. Fractions of a count are cut off: 37.9 gives 37. A threshold
  // of 5000 percent is 50, clamped to 40. Non-finite text gives a fallback value for the two file
  // settings but leaves the other fields out altogether.
  const std::vector<Case> cases{
      {"recentFilesMax", "1e30", 100},        {"recentFilesMax", "4294967297", 100},
      {"recentFilesMax", "inf", 20},          {"recentFilesMax", "nan", 20},
      {"recentFilesMax", "-5", 0},            {"recentFilesMax", "37.9", 37},
      {"recentFilesMax", "100", 100},         {"recentFilesMax", "101", 100},
      {"recoveryMinutes", "nan", 0.5},        {"recoveryMinutes", "-inf", 0.5},
      {"recoveryMinutes", " 2.5 ", 2.5},      {"grid.subdivisions", "1e30", 100},
      {"grid.subdivisions", "4294967297", 100}, {"grid.subdivisions", "0", 1},
      {"grid.subdivisions", "inf", nullptr},  {"grid.subdivisions", "100", 100},
      {"kerningIncrement", "inf", nullptr},   {"kerningIncrement", "5000", 1000.0},
      {"kerningIncrement", "0.5", 1.0},       {"bg.viewThreshold", 2, 0.05},
      {"bg.viewThreshold", 5000, 40.0},       {"bg.viewThreshold", "nan", nullptr},
      {"adv.subscriptSize", "1e20", 200.0},   {"adv.superscriptPosition", "-900", -500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + std::string(" ") + c.typed.dump());
    // A copy for each case, so that one case's entry does not carry over into the next.
    Dialog d = p.d();
    d.fields[c.key] = c.typed;
    // Both readers run for each case, and the value is then looked up wherever its key belongs:
    // flat in `prefs.set`, or nested in the document's parameters, so that "adv.subscriptSize" is
    // found under `advancedType` as "subscriptSize". Both results are const, so a lookup cannot
    // add a key.
    const Json set = *prefs_set_params(p.app, d);
    const Json doc = document_preferences_params(d);
    const std::string key(c.key);
    const Json* got = nullptr;
    if (set.contains(key)) got = &set[key];
    else if (key == "grid.subdivisions" && doc["grid"].contains("subdivisions")) got = &doc["grid"]["subdivisions"];
    else if (key == "bg.viewThreshold" && doc["baselineGrid"].contains("viewThreshold")) got = &doc["baselineGrid"]["viewThreshold"];
    else if (key == "kerningIncrement" && doc.contains(key)) got = &doc[key];
    else if (key.starts_with("adv.") && doc["advancedType"].contains(key.substr(4))) got = &doc["advancedType"][key.substr(4)];
    if (c.want.is_null()) {
      // A null expectation means that the key must be absent, not present with a null value.
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(PreferencesReaders, AutocorrectLinesSplitAtTheFirstArrow) {
  Opened p(false);
  // Each line tests one rule. Either arrow form splits, with or without spaces around it. The left
  // side is trimmed and lower-cased, also beyond ASCII. Lines with no arrow or nothing after it
  // are dropped. In the fourth line the first arrow wins, so the second stays in the replacement
  // "x -> y".
  p.d().fields["autocorrectText"] = "Teh -> the\nno arrow here\nBlank \u2192   \n \u00c4BC \u2192 x -> y\n\nWAS->was";
  const Json set = *prefs_set_params(p.app, p.d());
  EXPECT_EQ(set["autocorrectList"],
            Json::array({Json::array({"teh", "the"}), Json::array({"\u00e4bc", "x -> y"}), Json::array({"was", "was"})}));
}

TEST(PreferencesReaders, ANonFiniteEntryNeverReachesPrefsJsonAsNull) {
  Opened p(false);
  p.d().fields["recoveryMinutes"] = "nan";
  p.d().fields["recentFilesMax"] = "inf";
  ASSERT_TRUE(p.ok());
  // JSON cannot express nan or infinity, so a value that slipped through would be written as
  // something other than a number. The test follows the entries through OK, the session and the
  // written text to rule that out.
  const auto text = engine::prefs_text(p.app.session.prefs);
  ASSERT_TRUE(text);
  const Json written = Json::parse(*text);
  EXPECT_TRUE(written["recoveryMinutes"].is_number()) << written["recoveryMinutes"];
  EXPECT_TRUE(written["recentFilesMax"].is_number()) << written["recentFilesMax"];
  EXPECT_EQ(p.app.session.prefs.recovery_minutes, 0.5);
  EXPECT_EQ(p.app.session.prefs.recent_files_max, 20u);
}

// [SECTION] Live language and theme

struct Live : Opened {
  ui::testing::Harness h;
  // One frame is drawn at once, so the dialog has been through a pass before a test looks for its
  // widgets.
  Live() : Opened(true) { frame(); }
  void frame(std::vector<ui::InputEvent> events = {}) {
    // The dialog is drawn by `show`, and requests such as `applyLanguage` take effect during that
    // call, so a test has to draw a frame after setting one.
    h.frame(std::move(events), [&] { show(app, h.tk); });
  }
  std::optional<ui::Rect> shown(std::string_view key) {
    // Looks in the current pass first and then in the previous one, so a widget can still be
    // reported one frame after it was last drawn.
    if (auto r = ui::rects::find(h.tk, preference_widget_id(key))) return r;
    return ui::rects::previous(h.tk, preference_widget_id(key));
  }
};

TEST(PreferencesLive, ALanguageAndThemeApplyNextFrameAndGoBackUnlessConfirmed) {
  enum class Away { cancel, replaced };
  for (const Away away : {Away::cancel, Away::replaced}) {
    Live l;
    // Remembered before any request, as the brightness that has to come back.
    const auto opened = l.app.state.brightness;
    l.d().fields["applyLanguage"] = "de";
    l.d().fields["applyBrightness"] = "highContrast";
    l.frame();
    EXPECT_EQ(l.app.state.language, "de");
    EXPECT_EQ(theme::id(l.app.state.brightness), "highContrast");
    EXPECT_FALSE(l.d().field("applyLanguage")) << "a one-shot request";
    // Both ways of leaving without OK must undo the live changes: an explicit cancel, and another
    // dialog taking this one's place.
    if (away == Away::cancel) cancel(l.app);
    else open_dialog(l.app, "alert", Json{{"message", "x"}});
    EXPECT_EQ(l.app.state.language, "");
    EXPECT_EQ(l.app.state.brightness, opened);
  }
}

TEST(PreferencesLive, ConfirmedLanguageStays) {
  Live l;
  l.d().fields["applyLanguage"] = "fr";
  // Without this frame the request would still be pending when the dialog is confirmed.
  l.frame();
  ASSERT_TRUE(confirm(l.app));
  EXPECT_EQ(l.app.state.language, "fr");
}

// [SECTION] Drawn

TEST(PreferencesDrawn, ThirteenOrEighteenSectionsEachWithItsFieldsBound) {
  struct Case {
    const char* section;
    std::vector<const char*> keys;
    bool with_document_only = false;
  };
  // An unknown section name is expected to show the fields of "general". The mark at the end of a
  // case says that its keys need a document, not that the section disappears: six cases carry it,
  // while the section count falls by only five, from 18 to 13.
  const std::vector<Case> cases{
      {"general", {"applyLanguage", "scaleStrokes", "dimensionsIncludeStroke", "transformationsAreTotals", "absolutePageNumbers"}},
      {"nonsense", {"applyLanguage", "scaleStrokes"}},
      {"interface", {"brightness", "toolsColumns"}},
      {"uiScaling", {"uiScale", "autoCollapseIconicPanels"}},
      {"type", {"typographersQuotes", "showFontNamesInEnglish", "cjkFeatures", "smartTextReflow"}},
      {"advancedType", {"adv.superscriptSize", "adv.superscriptPosition", "adv.subscriptSize", "adv.subscriptPosition"}, true},
      {"composition", {"highlightKeeps", "highlightHj", "highlightCustomTracking", "highlightSubstitutedFonts", "glyphFallback"}, true},
      {"units", {"rulerOrigin", "horizontalUnits", "verticalUnits", "keyboardIncrement", "kerningIncrement"}},
      {"grids", {"bg.color", "bg.start", "bg.relativeTo", "bg.increment", "bg.viewThreshold", "grid.color",
                 "grid.horizontal", "grid.vertical", "grid.subdivisions", "grid.inBack"}, true},
      {"guides", {"marginColor", "columnColor", "bleedColor", "slugColor", "pasteboard.h", "pasteboard.v",
                  "snap.alignEdges", "snap.alignCenters", "snap.dimensions", "snap.spacing", "snap.zone"}, true},
      {"dictionary", {"userWords"}, true},
      {"spelling", {"dynamicSpelling"}},
      {"autocorrect", {"autocorrect", "autocorrectText"}},
      {"notes", {"showNoteAnchors"}},
      {"trackChanges", {"showAddedText"}},
      {"storyEditor", {"storyEditorSize"}},
      {"display", {"displayQuality"}},
      {"black", {"richBlack", "richBlackOutput", "overprintBlack"}, true},
      {"files", {"recoveryMinutes", "recentFilesMax", "linkTextFiles"}},
  };
  for (const bool document : {true, false}) {
    Live l;
    if (!document) {
      // `Live` always opens with a document, so the dialog is dropped, the document closed and the
      // dialog opened again to seed it without one.
      l.app.dialog.reset();
      (void)l.app.run("file.close", Json::object());
      ASSERT_TRUE(l.app.run("app.preferences", Json::object()));
    }
    EXPECT_EQ(preference_sections(l.d()).size(), document ? 18u : 13u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section) + (document ? " with a document" : ""));
      if (c.with_document_only && !document) continue;
      l.d().fields["section"] = c.section;
      // After two frames both the current and the previous pass show the new section, so the
      // fallback in `shown` cannot report a widget from the section before.
      l.frame();
      l.frame();
      for (const char* key : c.keys)
        EXPECT_TRUE(l.shown(key)) << key;
    }
  }
  // Without a document the Missing Glyphs group has no field to show.
  Opened bare(false);
  EXPECT_FALSE(bare.d().field("glyphFallback"));
}

TEST(PreferencesDrawn, AClickOnACheckBoxOrASwatchStoresItsField) {
  Live l;
  l.d().fields["section"] = "general";
  for (int i = 0; i < 4; ++i) l.frame();
  const bool before = l.d().b("scaleStrokes");
  // Clicks `dx` to the right of the widget's left edge at mid-height, with move, press and release
  // each in a frame of their own. The assertion inside leaves only the lambda, so the test
  // continues after a failure.
  const auto click = [&](std::string_view key, float dx) {
    const auto r = l.shown(key);
    ASSERT_TRUE(r) << key;
    const ui::Vec2 at{r->min.x + dx, (r->min.y + r->max.y) * 0.5f};
    l.frame({ui::testing::move_to(at)});
    l.frame({ui::testing::press(at)});
    l.frame({ui::testing::release(at)});
  };
  click("scaleStrokes", 6.0f);
  EXPECT_EQ(l.d().b("scaleStrokes"), !before);
  l.d().fields["section"] = "interface";
  l.frame();
  l.frame();
  // The last swatch is High Contrast; the theme follows in the next frame.
  const auto swatches = l.shown("brightness");
  ASSERT_TRUE(swatches);
  // Aims 6 inside the right edge, because the offset counts from the left: a row from 100 to 220
  // gives an offset of 114 and a click at 214.
  click("brightness", swatches->max.x - swatches->min.x - 6.0f);
  l.frame();
  EXPECT_EQ(l.d().s("brightness"), "highContrast");
  EXPECT_EQ(theme::id(l.app.state.brightness), "highContrast");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
