// The preferences' stored form and the family "prefs", driven through the session as the interface
// and the control channel drive them.

#include "base/json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/utf8.h"
#include "engine/cmd/params.h"
#include "engine/cmd/prefs.h"
#include "engine/file_access.h"
#include "engine/prefs.h"
#include "engine/prefs_file.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
using json::Value;
using kit::json_of;

/// A session over the process registry with one clean document open.
struct OneDocument {
  OneDocument() : session(core_registry(), kit::recording_seams(calls)) {
    session.add_document(DocState(kit::document("Prefs")));
  }
  // The pointer is dereferenced without a test, which holds because the constructor adds a
  // document.
  DocState& state() { return *session.active(); }

  // Must stay declared before `session`: members are initialised in this order, and the session's
  // constructor call already uses `calls`.
  std::shared_ptr<kit::Calls> calls = std::make_shared<kit::Calls>();
  Session session;
};

// [SECTION] The documented cases, one table through the commands

struct CommandCase {
  // Printed as the trace of a failing row, so the text should tell the rows apart.
  const char* what;
  const char* id;
  const char* params;
  /// The refusal's full text; empty for a success.
  const char* error;
  /// Checks a success; the session's preferences start from the defaults with 100 recent files.
  void (*check)(Session& session, const Value& result);
};

// The list is full to the maximum of 100 on purpose: any lower maximum in a row must visibly drop
// entries, and "/doc/0" at the front shows which end is kept.
const Prefs k_start = [] {
  Prefs p;
  p.recent_files_max = 100;
  for (int i = 0; i < 100; ++i) p.recent_files.push_back("/doc/" + std::to_string(i));
  return p;
}();

// A row has either an error text or a check, and rows that are refused pass null for the check.
// The refusals also fix which fault is named when there are two: with "smartTextReflow" and "Zed"
// both bad, "Zed" is reported, because `Z` (0x5A) sorts before `s` (0x73) in byte order.
const CommandCase k_command_cases[] = {
    {"an empty patch returns every preference unchanged", "prefs.set", "{}", "",
     [](Session& s, const Value& r) {
       // The result is the whole set of preferences as a tree, not just the keys that were sent.
       EXPECT_EQ(r, json::to_value(k_start));
       EXPECT_EQ(s.prefs, k_start);
     }},
    {"one switch changes and all preferences come back", "prefs.set", R"({"smartTextReflow": false})", "",
     [](Session& s, const Value& r) {
       Prefs want = k_start;
       want.smart_text_reflow = false;
       EXPECT_EQ(r, json::to_value(want));
       EXPECT_EQ(s.prefs, want);
     }},
    {"parameters that are no object change nothing", "prefs.set", "[1, 2]", "",
     [](Session& s, const Value& r) {
       // An array has no keys to merge, so it acts like an empty patch and the command still
       // succeeds.
       EXPECT_EQ(r, json::to_value(k_start));
       EXPECT_EQ(s.prefs, k_start);
     }},
    {"the follow-the-language switch takes a boolean and null again", "prefs.set", R"({"cjkFeatures": true})", "",
     [](Session& s, const Value&) {
       EXPECT_EQ(s.prefs.cjk_features, true);
       // A second command within the same check: null is a real value for this key and clears the
       // choice, where leaving the key out would keep it.
       ASSERT_TRUE(s.execute("prefs.set", json_of(R"({"cjkFeatures": null})")));
       EXPECT_EQ(s.prefs.cjk_features, std::nullopt);
     }},
    {"the user grants absolute folders to automation", "prefs.set",
     R"({"automationFolders": ["/srv/layouts", "/home/u/jobs"]})", "",
     [](Session& s, const Value& r) {
       // The folders come back in the order given, both in the result and in the stored
       // preferences.
       EXPECT_EQ(r["automationFolders"], json_of(R"(["/srv/layouts", "/home/u/jobs"])"));
       EXPECT_EQ(s.prefs.automation_folders, (std::vector<std::string>{"/srv/layouts", "/home/u/jobs"}));
     }},
    {"a relative folder would depend on the working folder", "prefs.set",
     R"({"automationFolders": ["/srv/layouts", "jobs"]})",
     "invalid parameters for `prefs.set`: `automationFolders[1]` must be an absolute path", nullptr},
    {"an increment of 0", "prefs.set", R"({"defaultUnits": {"keyboardIncrement": 0}})",
     "invalid parameters for `prefs.set`: `defaultUnits.keyboardIncrement` must be more than 0 and at most 1000",
     nullptr},
    {"an increment just past 1000", "prefs.set", R"({"defaultUnits": {"kerningIncrement": 1000.0001}})",
     "invalid parameters for `prefs.set`: `defaultUnits.kerningIncrement` must be more than 0 and at most 1000",
     nullptr},
    {"the keyboard increment is checked first", "prefs.set",
     R"({"defaultUnits": {"kerningIncrement": -1, "keyboardIncrement": -1}})",
     "invalid parameters for `prefs.set`: `defaultUnits.keyboardIncrement` must be more than 0 and at most 1000",
     nullptr},
    {"increments of 1000 and just above 0 are taken", "prefs.set",
     R"({"defaultUnits": {"kerningIncrement": 1000, "keyboardIncrement": 1e-9}})", "",
     [](Session& s, const Value&) {
       // The range leaves out 0 and includes 1000, so the smallest positive values pass. The
       // horizontal units were not sent and keep their default, since the inner object is merged
       // and not replaced.
       EXPECT_EQ(s.prefs.default_units.kerning_increment, 1000.0);
       EXPECT_EQ(s.prefs.default_units.keyboard_increment, 1e-9);
       EXPECT_EQ(s.prefs.default_units.horizontal_units, geom::Unit::picas);
     }},
    {"an inner key the default units lack", "prefs.set", R"({"defaultUnits": {"foo": 1}})",
     "invalid parameters for `prefs.set`: unknown preference defaultUnits.foo", nullptr},
    {"a key the preferences lack", "prefs.set", R"({"foo": 1})",
     "invalid parameters for `prefs.set`: unknown preference foo", nullptr},
    {"keys are taken in byte order", "prefs.set", R"({"smartTextReflow": 1, "Zed": 1})",
     "invalid parameters for `prefs.set`: unknown preference Zed", nullptr},
    {"a wrong type fails with the reader's text", "prefs.set", R"({"polygonSides": "six"})",
     "invalid parameters for `prefs.set`: invalid type: string \"six\", expected u32", nullptr},
    {"recentFilesMax 500 is stored as 100", "prefs.set", R"({"recentFilesMax": 500})", "",
     [](Session& s, const Value& r) {
       // Too large a maximum is lowered without an error, and the result reports the stored 100,
       // not the 500 that was sent. The list already had 100 entries, so nothing is cut.
       EXPECT_EQ(s.prefs.recent_files_max, 100u);
       EXPECT_EQ(r["recentFilesMax"], 100);
       EXPECT_EQ(s.prefs.recent_files.size(), 100u);
       EXPECT_EQ(s.prefs.recent_files.front(), "/doc/0");
     }},
    {"recentFilesMax 101 is stored as 100", "prefs.set", R"({"recentFilesMax": 101})", "",
     [](Session& s, const Value&) { EXPECT_EQ(s.prefs.recent_files_max, 100u); }},
    {"recentFilesMax 99 keeps 99 files", "prefs.set", R"({"recentFilesMax": 99})", "",
     [](Session& s, const Value&) {
       // Lowering the maximum trims the list in the same command; 100 entries become 99 without
       // waiting for the next file to be opened.
       EXPECT_EQ(s.prefs.recent_files_max, 99u);
       EXPECT_EQ(s.prefs.recent_files.size(), 99u);
     }},
    {"recentFilesMax 0 empties the list", "prefs.set", R"({"recentFilesMax": 0})", "",
     [](Session& s, const Value& r) {
       // 0 is a valid maximum. The list comes back as an empty array, not as null or a missing
       // key.
       EXPECT_TRUE(s.prefs.recent_files.empty());
       EXPECT_EQ(r["recentFiles"], Value::array());
     }},

    {"a ruler origin changes the document in one undo step", "document.preferences", R"({"rulerOrigin": "page"})",
     "",
     [](Session& s, const Value& r) {
       // This command edits the open document, unlike `prefs.set`, so the change is looked for in
       // its settings and its undo history.
       const DocState& st = *s.active();
       EXPECT_EQ(st.doc->settings.ruler_origin, doc::RulerOrigin::page);
       ASSERT_EQ(st.history.undo.size(), 1u);
       EXPECT_EQ(st.history.undo.back().label, "Document Preferences");
       EXPECT_EQ(r["rulerOrigin"], "page");
       // The result lists the fifteen document keys, including those that were not sent. The size
       // and the loop together rule out both extra and missing keys.
       ASSERT_EQ(r.size(), 15u);
       for (std::string_view key : cmd::prefs::document_keys()) EXPECT_TRUE(r.contains(key)) << key;
     }},
    {"a partial grid merges into the grid", "document.preferences", R"({"grid": {"color": [1, 2, 3]}})", "",
     [](Session& s, const Value& r) {
       // Only the colour was sent. The other grid fields must still match a default grid, which
       // shows that the patch was merged into the old grid and did not replace it.
       const doc::DocumentGrid& g = s.active()->doc->settings.grid;
       EXPECT_EQ(g.color, (doc::Rgb{1, 2, 3}));
       EXPECT_EQ(g.horizontal, doc::DocumentGrid{}.horizontal);
       EXPECT_EQ(g.subdivisions, doc::DocumentGrid{}.subdivisions);
       EXPECT_EQ(r["grid"]["horizontal"], 72.0);
     }},
    {"no keys change nothing and report the fifteen", "document.preferences", "{}", "",
     [](Session& s, const Value& r) {
       // Without a change there must be no undo step and no unsaved mark, yet the report is
       // complete.
       EXPECT_FALSE(s.active()->is_dirty());
       EXPECT_TRUE(s.active()->history.undo.empty());
       EXPECT_EQ(r.size(), 15u);
       EXPECT_EQ(r["keyboardIncrement"], 1.0);
     }},
    {"a settings key outside the fifteen", "document.preferences", R"({"intent": "web"})",
     "invalid parameters for `document.preferences`: unknown preference intent", nullptr},
    {"an inner key the grid lacks", "document.preferences", R"({"grid": {"colour": [1, 2, 3]}})",
     "invalid parameters for `document.preferences`: unknown preference grid.colour", nullptr},
    {"a wrong type in the settings", "document.preferences", R"({"overprintBlack": "yes"})",
     "invalid parameters for `document.preferences`: invalid type: string \"yes\", expected a boolean", nullptr},

    {"a blend space in capitals", "edit.transparencyBlendSpace", R"({"space": "RGB"})",
     "invalid parameters for `edit.transparencyBlendSpace`: `space`: cmyk or rgb", nullptr},
    {"no blend space", "edit.transparencyBlendSpace", "{}",
     "invalid parameters for `edit.transparencyBlendSpace`: `space`: cmyk or rgb", nullptr},
    {"the rgb blend space", "edit.transparencyBlendSpace", R"({"space": "rgb"})", "",
     [](Session& s, const Value& r) {
       // The result repeats the space that was set, and the change is one undo step under its own
       // label.
       EXPECT_EQ(r, json_of(R"({"space": "rgb"})"));
       EXPECT_EQ(s.active()->doc->settings.blend_space, doc::BlendSpace::rgb);
       ASSERT_EQ(s.active()->history.undo.size(), 1u);
       EXPECT_EQ(s.active()->history.undo.back().label, "Transparency Blend Space");
     }},
};

// A refused command must leave everything alone: preferences, document and undo history. A
// successful one is handed to the row's own check.
TEST(PrefsCommands, PartCases) {
  for (const CommandCase& c : k_command_cases) {
    SCOPED_TRACE(c.what);
    // A new session for each row, so that no row depends on the changes or undo steps of an
    // earlier one.
    OneDocument fresh;
    Session& s = fresh.session;
    // Set directly and not through a command, so the row under test is the first command that the
    // session runs.
    s.prefs = k_start;
    // Holds on to the same document object, not a copy, so the identity test below can tell an
    // untouched document from an equal one that was rebuilt.
    const base::Shared<doc::Document> before = s.active()->doc;
    const CmdResult r = s.execute(c.id, json_of(c.params));
    // Looks at the first character: an empty string means that the row expects success.
    if (*c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
      EXPECT_EQ(s.prefs, k_start);
      EXPECT_TRUE(s.active()->doc.same_object(before));
      EXPECT_TRUE(s.active()->history.undo.empty());
    } else {
      ASSERT_TRUE(r) << r.error().text();
      // An ASSERT inside the check returns only from the check itself, so the rows after it still
      // run.
      c.check(s, *r);
    }
  }
}

// The folder list limits what automation may reach, so a command that runs under an automation
// scope must not be able to widen it.
TEST(PrefsCommands, AutomationCannotGrantItselfFolders) {
  OneDocument one;
  Session& s = one.session;
  // Nothing reads this variable again: it acts by being alive, and it must last until the end of
  // the test for the later commands to run as automation.
  const file_access::Scope confined(file_access::AutomationRoots::for_automation(s));
  const Prefs before = s.prefs;
  // "/" is an absolute path and passes that rule, so the refusal can only come from the scope.
  const CmdResult widen = s.execute("prefs.set", json_of(R"({"automationFolders": ["/"]})"));
  ASSERT_FALSE(widen);
  EXPECT_EQ(widen.error().text(), "invalid parameters for `prefs.set`: `automationFolders` can be changed only by the user");
  // Even the value it already has: the key itself is the user's.
  EXPECT_FALSE(s.execute("prefs.set", json_of(R"({"automationFolders": []})")));
  EXPECT_EQ(s.prefs, before);
  // Every other preference stays open to automation.
  ASSERT_TRUE(s.execute("prefs.set", json_of(R"({"polygonSides": 7})")));
  // The scope is still in force here, so the refusal is tied to one key and not to the command.
  EXPECT_EQ(s.prefs.polygon_sides, 7U);
}

// Parameters built in code, not parsed, can hold numbers no stored text carries.
TEST(PrefsCommands, NonFiniteNumbersAreNeverInstalled) {
  OneDocument one;
  const base::Shared<doc::Document> before = one.state().doc;
  Value prefs = Value::object();
  // Infinity has no spelling in JSON text, so the patch is built as a value; it could not be
  // parsed from a string like the other cases.
  prefs["starInset"] = std::numeric_limits<double>::infinity();
  const CmdResult set = one.session.execute("prefs.set", prefs);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text(), "invalid parameters for `prefs.set`: `starInset` must be a finite number");
  EXPECT_EQ(one.session.prefs, Prefs{});
  Value settings = Value::object();
  settings["baselineGrid"] = Value::object();
  // The number sits one level down, so the check must look into nested objects, and the error
  // gives the path `baselineGrid.increment`.
  settings["baselineGrid"]["increment"] = std::numeric_limits<double>::quiet_NaN();
  const CmdResult doc = one.session.execute("document.preferences", settings);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().text(),
            "invalid parameters for `document.preferences`: `baselineGrid.increment` must be a finite number");
  // The document must be the very same object, not an equal copy that went through an edit.
  EXPECT_TRUE(one.state().doc.same_object(before));
}

TEST(PrefsCommands, PreferencesPrefsJsonCouldNotHoldAreRefused) {
  Session session;
  Value fonts = Value::array();
  // Each name is 1 MiB long, so five of them come to more than the file of preferences may hold.
  // The command refuses at once, so the session cannot hold preferences that the writer would turn
  // down later.
  for (int i = 0; i < 5; ++i) fonts.push_back(std::string(1 << 20, 'F'));
  Value patch = Value::object();
  patch["favoriteFonts"] = fonts;
  const CmdResult r = session.execute("prefs.set", patch);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("longer than"), std::string::npos) << r.error().text();
  EXPECT_EQ(session.prefs, Prefs{});
  // Index 4 goes before 3 because removing an entry shifts those after it. Three names remain, and
  // about 3 MiB fits.
  fonts.erase(4);
  fonts.erase(3);
  patch["favoriteFonts"] = fonts;
  EXPECT_TRUE(session.execute("prefs.set", patch));
  EXPECT_EQ(session.prefs.favorite_fonts.size(), 3u);
}

TEST(PrefsCommands, ApplicationPreferencesAreNoUndoStep) {
  OneDocument one;
  // The revision is noted so that a change to the document would show even if it left no undo
  // step.
  const std::uint64_t revision = one.state().revision;
  ASSERT_TRUE(one.session.execute("prefs.set", json_of(R"({"highlightKeeps": true})")));
  EXPECT_TRUE(one.session.prefs.highlight_keeps);
  EXPECT_TRUE(one.state().history.undo.empty());
  EXPECT_EQ(one.state().revision, revision);
  EXPECT_FALSE(one.state().is_dirty());
}

TEST(PrefsFamily, DeclaredInOrderWithTheirAvailability) {
  // No document is open in this session, which is what makes the two commands differ in
  // availability below.
  const Session session;
  const CommandSpec* blend = core_registry().find("edit.transparencyBlendSpace");
  const CommandSpec* set = core_registry().find("prefs.set");
  const CommandSpec* document = core_registry().find("document.preferences");
  ASSERT_TRUE(blend && set && document);
  // Comparing addresses works because the commands lie next to each other in the registry, so this
  // pins the order in which they are declared.
  EXPECT_EQ(set, blend + 1);
  EXPECT_EQ(document, set + 1);
  EXPECT_TRUE(blend->edits && document->edits);
  // `prefs.set` acts without editing the document, so it is enabled with none open;
  // `document.preferences` needs one.
  EXPECT_TRUE(set->acts && !set->edits);
  EXPECT_TRUE(set->info(session).enabled);
  EXPECT_FALSE(document->info(session).enabled);
  EXPECT_EQ(blend->menu, (std::vector<std::string_view>{"Edit", "Transparency Blend Space"}));
}

TEST(PrefsFamily, TheKeyCheckOfOtherProgramsAcceptsTheDeclaredKeys) {
  // The value is 1 for all keys, although several of them take an object, a word or a boolean. The
  // check therefore looks at the names of the keys and leaves the types to the command.
  const Value all_fifteen = [] {
    Value v = Value::object();
    for (std::string_view key : cmd::prefs::document_keys()) v[std::string(key)] = 1;
    return v;
  }();
  EXPECT_TRUE(cmd::params::check_params(core_registry(), "document.preferences", all_fifteen));
  EXPECT_TRUE(cmd::params::check_params(
      core_registry(), "prefs.set", json_of(R"({"cjkFeatures": null, "recentFilesMax": 3, "linkTextFiles": true, "defaultUnits": {}})")));
  EXPECT_TRUE(cmd::params::check_params(core_registry(), "edit.transparencyBlendSpace", json_of(R"({"space": "rgb"})")));
  EXPECT_TRUE(cmd::params::check_params(core_registry(), "view.zeroPoint", json_of(R"({"at": [1, 2], "reset": true})")));
  EXPECT_TRUE(cmd::params::check_params(core_registry(), "view.lockZeroPoint", json_of(R"({"on": true})")));
  // The key lacks an "i". A misspelt name must be refused and not ignored, or the caller would
  // believe that the setting had been changed.
  EXPECT_FALSE(cmd::params::check_params(core_registry(), "document.preferences", json_of(R"({"rulerOrign": "page"})")));
}

// [SECTION] merge on its own

TEST(PrefsMerge, OneLevelDeepAndNeverInPlace) {
  const Value current = json_of(R"({"a": {"x": 1, "y": {"deep": 1}}, "b": {}, "c": 3})");
  // In `a`, `x` was not sent and stays, while `y` is replaced whole, so its `deep` is gone. `c`
  // goes from a number to an array, since merging does not compare types; that is left to the
  // reading afterwards.
  auto merged = cmd::prefs::merge("t", current, json_of(R"({"a": {"y": {"other": 2}}, "b": {"any": 1}, "c": [1]})"),
                                  std::nullopt);
  ASSERT_TRUE(merged);
  // An inner object is replaced, not merged; an empty one takes any key, more than one too.
  EXPECT_EQ(*merged, json_of(R"({"a": {"x": 1, "y": {"other": 2}}, "b": {"any": 1}, "c": [1]})"));
  // Normally an inner key must exist in the current object. An empty one has no keys to compare
  // with, so both `p` and `q` are let in.
  auto two = cmd::prefs::merge("t", current, json_of(R"({"b": {"p": 1, "q": 2}})"), std::nullopt);
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)["b"], json_of(R"({"p": 1, "q": 2})"));
  // The merge works on a copy. The caller can drop a refused result without having to restore
  // anything.
  EXPECT_EQ(current, json_of(R"({"a": {"x": 1, "y": {"deep": 1}}, "b": {}, "c": 3})"));

  // With a list of allowed keys, being present in the current value is not enough: `a` exists
  // there but is refused because the list has only `c`.
  const std::string_view allowed[] = {"c"};
  auto refused = cmd::prefs::merge("t", current, json_of(R"({"a": 1})"), std::span<const std::string_view>(allowed));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `t`: unknown preference a");
  // A current value that is no object has nothing to merge into and comes back unchanged, without
  // an error.
  EXPECT_EQ(cmd::prefs::merge("t", Value(5), json_of(R"({"a": 1})"), std::nullopt), Value(5));
}

// [SECTION] The stored form

TEST(PrefsForm, KeysInTheirOrderAndTheDefaultsWritten) {
  const std::string text = json::to_text(Prefs{}, json::Style::compact);
  constexpr std::string_view k_order[] = {
      "showHiddenCharacters", "typographersQuotes", "polygonSides", "starInset", "scaleStrokes",
      "dimensionsIncludeStroke", "transformationsAreTotals", "absolutePageNumbers", "highlightHj", "highlightKeeps",
      "highlightCustomTracking", "highlightSubstitutedFonts", "richBlackOutput", "favoriteFonts", "recentFonts",
      "showFontNamesInEnglish", "cjkFeatures", "smartTextReflow", "autocorrect", "autocorrectList", "showAddedText",
      "showNoteAnchors", "recoveryMinutes", "documentPresets", "linkTextFiles", "recentFiles", "recentFilesMax",
      "defaultUnits", "automationFolders"};
  // Each search starts where the last key was found, so a key that comes too early in the text is
  // not found and fails the test.
  std::size_t at = 0;
  for (std::string_view key : k_order) {
    // The quotes and the colon belong to the pattern; without them "recentFiles" would also match
    // the start of "recentFilesMax".
    const std::size_t found = text.find(fmt::format("\"{}\":", key), at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found;
  }
  // The loop proves that each listed key is there; the equal count proves that there are no
  // others. A new preference has to be added to the list.
  EXPECT_EQ(json::to_value(Prefs{}).size(), std::size(k_order));
  // An unset choice is written as null and not left out, so the file shows all the keys.
  EXPECT_NE(text.find(R"("cjkFeatures":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("autocorrectList":[["teh","the"],["adn","and"])"), std::string::npos);
  EXPECT_NE(text.find(R"("defaultUnits":{"horizontalUnits":"picas","verticalUnits":"picas","rulerOrigin":"spread",)"
                      R"("keyboardIncrement":1.0,"kerningIncrement":20.0})"),
            std::string::npos);
}

TEST(PrefsForm, MissingKeysDefaultAndUnknownKeysAreIgnored) {
  // Defaults are filled in at both levels: the outer keys that are missing, and the four fields of
  // the default units beside `verticalUnits`. An unknown key does not fail the reading here,
  // although `prefs.set` refuses one.
  auto p = read_prefs_text(R"({"polygonSides": 9, "notAPreference": [1], "defaultUnits": {"verticalUnits": "q"}})");
  ASSERT_TRUE(p) << p.error().message;
  Prefs want;
  want.polygon_sides = 9;
  want.default_units.vertical_units = geom::Unit::q;
  EXPECT_EQ(*p, want);
}

/// A value of another type than the key's default, for every key: the whole reading fails.
Value wrong_type_for(const Value& default_value) {
  // The choice follows the type of the default. `cjkFeatures` defaults to null and takes a boolean
  // or null, so a number is the wrong type for it. The last branch covers the numbers, which get a
  // string.
  switch (default_value.type()) {
    case Value::value_t::boolean: return "true";
    case Value::value_t::null: return 1;
    case Value::value_t::array: return Value::object();
    case Value::value_t::object: return Value::array();
    case Value::value_t::string: return 7;
    default: return "1";
  }
}

TEST(PrefsForm, OneWrongTypeFailsTheWholeReading) {
  const Value defaults = json::to_value(Prefs{});
  for (const auto& [key, value] : defaults.items()) {
    SCOPED_TRACE(key);
    Value file = Value::object();
    // A good value beside the bad one: the reading must fail as a whole and not return the half
    // that it understood.
    file["polygonSides"] = 9;
    file[key] = wrong_type_for(value);
    // When `polygonSides` is the key under test, its 9 has just been overwritten, so another
    // number takes the place of the second key.
    if (key == "polygonSides") file["starInset"] = 2.0;
    auto read = read_prefs_text(json::dump(file));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("invalid type"), std::string::npos) << read.error().message;

    // The same wrong value through the command, in a new session, must be refused and leave the
    // defaults.
    Session session;
    Value patch = Value::object();
    patch[key] = wrong_type_for(value);
    EXPECT_FALSE(session.execute("prefs.set", patch));
    EXPECT_EQ(session.prefs, Prefs{});
  }
  // Within the default units, with the reader's own text.
  auto unit = read_prefs_text(R"({"defaultUnits": {"horizontalUnits": "furlongs"}})");
  ASSERT_FALSE(unit);
  EXPECT_NE(unit.error().message.find("unknown variant `furlongs`"), std::string::npos) << unit.error().message;
  // An autocorrect entry is a pair of exactly two texts; a third element is refused, not dropped.
  EXPECT_FALSE(read_prefs_text(R"({"autocorrectList": [["teh", "the", "extra"]]})"));
  EXPECT_FALSE(read_prefs_text("[]"));
}

// Random preferences through the text the file holds and through the value tree the commands merge.
std::string any_text() {
  // The ranges exclude their upper end. Together they cover all code points up to 0x10FFFF except
  // the surrogates 0xD800 to 0xDFFF, which valid UTF-8 cannot hold. ASCII has a range of its own
  // so that it comes up often, with quotes, backslashes and control characters that the text must
  // escape.
  const auto points = *rc::gen::container<std::vector<char32_t>>(
      rc::gen::oneOf(rc::gen::inRange<char32_t>(0, 0x80), rc::gen::inRange<char32_t>(0x80, 0xD800),
                     rc::gen::inRange<char32_t>(0xE000, 0x110000)));
  std::string s;
  for (char32_t c : points) s += base::utf8::encode(c);
  return s;
}

double any_finite() {
  // Leaves out infinities and NaN, which the writer refuses and which would end the round trip
  // before it began.
  return *rc::gen::suchThat(rc::gen::arbitrary<double>(), [](double d) { return std::isfinite(d); });
}

/// Within (0, 1000], which the stored preferences keep to.
double any_increment() { return *rc::gen::inRange(1, 1'000'001) / 1000.0; }

std::vector<std::string> any_texts() {
  // Between 0 and 4 texts, so empty lists are covered too.
  std::vector<std::string> r(*rc::gen::inRange<std::size_t>(0, 5));
  for (auto& s : r) s = any_text();
  return r;
}

geom::Unit any_unit() { return *rc::gen::elementOf(std::vector<geom::Unit>(std::begin(geom::k_all_units), std::end(geom::k_all_units))); }

// The values must stay within what the writer accepts, or the property would fail on a refusal and
// not on a lost value. A preference with a range of its own needs a matching generator here.
Prefs any_prefs() {
  Prefs p;
  p.show_hidden_characters = *rc::gen::arbitrary<bool>();
  p.typographers_quotes = *rc::gen::arbitrary<bool>();
  p.polygon_sides = *rc::gen::arbitrary<std::uint32_t>();
  // Whole thousandths from 0 to 1000 divided by 1000, so both ends of the allowed range, 0 and 1,
  // can come up.
  p.star_inset = *rc::gen::inRange(0, 1001) / 1000.0;
  p.highlight_hj = *rc::gen::arbitrary<bool>();
  p.favorite_fonts = any_texts();
  p.recent_fonts = any_texts();
  // Three outcomes for an optional boolean: 0 gives false, 1 gives true and 2 gives no value.
  const int cjk = *rc::gen::inRange(0, 3);
  p.cjk_features = cjk == 2 ? std::nullopt : std::optional<bool>(cjk == 1);
  p.smart_text_reflow = *rc::gen::arbitrary<bool>();
  // New preferences already hold the default corrections, so they are removed first; otherwise an
  // empty list would never be tried.
  p.autocorrect_list.clear();
  // The count is drawn once, when the loop starts, and then runs down to 0.
  for (std::size_t i = *rc::gen::inRange<std::size_t>(0, 4); i > 0; --i) p.autocorrect_list.emplace_back(any_text(), any_text());
  p.recovery_minutes = any_finite();
  for (std::size_t i = *rc::gen::inRange<std::size_t>(0, 3); i > 0; --i) {
    doc::NewDocument d;
    d.title = any_text();
    d.width = any_finite();
    d.pages = *rc::gen::arbitrary<std::uint64_t>();
    d.units = any_unit();
    p.document_presets.push_back(std::move(d));
  }
  p.link_text_files = *rc::gen::arbitrary<bool>();
  p.recent_files = any_texts();
  // Any value is allowed here, also 0 and values above 100, so that the trimming done on reading
  // is exercised.
  p.recent_files_max = *rc::gen::arbitrary<std::uint32_t>();
  // Filled by position: horizontal units, vertical units, ruler origin, keyboard increment,
  // kerning increment.
  p.default_units = {any_unit(), any_unit(),
                     *rc::gen::element(doc::RulerOrigin::spread, doc::RulerOrigin::page, doc::RulerOrigin::spine),
                     any_increment(), any_increment()};
  return p;
}

RC_GTEST_PROP(PrefsRoundTrip, TextAndTreeGiveThePreferencesBack, ()) {
  const Prefs p = any_prefs();
  // The value tree must give back exactly what went in. No trimming happens on this way, even with
  // a maximum above 100.
  const auto tree = json::from_value<Prefs>(json::to_value(p));
  RC_ASSERT(tree.has_value());
  RC_ASSERT(*tree == p);
  const auto text = prefs_text(p);
  RC_ASSERT(text.has_value());
  const auto read = read_prefs_text(*text);
  RC_ASSERT(read.has_value());
  // Reading the text also trims, so the expected value is trimmed the same way. With four files
  // and a maximum of 2, the text holds all four but the reading returns the first two.
  Prefs trimmed = p;
  trimmed.trim_recent_files();
  RC_ASSERT(*read == trimmed);
}

// The message gives the path of the first bad field, with list positions counted from 0, so a
// refusal can be traced to one entry.
TEST(PrefsForm, WhatTheTextCannotCarryIsNamed) {
  Prefs p;
  p.star_inset = std::numeric_limits<double>::quiet_NaN();
  // NaN lies outside the range from 0 to 1 as well, but the answer is that the number is not
  // finite.
  EXPECT_EQ(unstorable_field(p), "`starInset` must be a finite number");
  p = Prefs{};
  p.favorite_fonts = {"Inter", "Bad\xff"};
  EXPECT_EQ(unstorable_field(p), "`favoriteFonts[1]` is not UTF-8");
  p = Prefs{};
  p.document_presets.resize(2);
  // The fault is in the second of two presets and inside its margins, so the path needs an index
  // and two nested names.
  p.document_presets[1].margins.top = std::numeric_limits<double>::infinity();
  EXPECT_EQ(unstorable_field(p), "`documentPresets[1].margins.top` must be a finite number");
  p = Prefs{};
  // Minus infinity also breaks the rule of more than 0; here again the missing finiteness is what
  // is reported.
  p.default_units.kerning_increment = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(unstorable_field(p), "`defaultUnits.kerningIncrement` must be a finite number");
  EXPECT_EQ(unstorable_field(Prefs{}), std::nullopt);
}

// [SECTION] Recent files, default units and the recovery timer

TEST(RecentFiles, NotingKeepsOneEntryAtTheFront) {
  Prefs p;
  p.recent_files = {"/b", "/a", "/c"};
  // A known path moves to the front and is not entered twice; the others keep their order.
  p.note_recent_file("/a");
  EXPECT_EQ(p.recent_files, (std::vector<std::string>{"/a", "/b", "/c"}));
  p.note_recent_file("/a");
  EXPECT_EQ(p.recent_files, (std::vector<std::string>{"/a", "/b", "/c"}));
  // The next three calls are ignored without an error: an empty path, one ending in a lone UTF-8
  // lead byte, and one that is too long by a single byte, the slash plus the full limit.
  p.note_recent_file("");
  p.note_recent_file("/not-utf8-\xc3");
  p.note_recent_file("/" + std::string(k_max_recent_path_bytes, 'x'));
  EXPECT_EQ(p.recent_files, (std::vector<std::string>{"/a", "/b", "/c"}));
  // The slash plus one less than the limit is exactly the limit, which is still accepted.
  const std::string longest = "/" + std::string(k_max_recent_path_bytes - 1, 'x');
  p.note_recent_file(longest);
  EXPECT_EQ(p.recent_files.front(), longest);
  // Takes the long path out again so that the next step starts from the three short ones.
  std::erase(p.recent_files, longest);
  p.recent_files_max = 2;
  // The new path enters at the front and then the list is cut to 2, so "/b" and "/c" drop off the
  // end.
  p.note_recent_file("/d");
  EXPECT_EQ(p.recent_files, (std::vector<std::string>{"/d", "/a"}));
  p.recent_files_max = 1000;
  // Noting a file also lowers the maximum from 1000 to 100. Of the 120 paths the newest 100
  // remain, "/f119" down to "/f20".
  for (int i = 0; i < 120; ++i) p.note_recent_file("/f" + std::to_string(i));
  EXPECT_EQ(p.recent_files_max, 100u);
  EXPECT_EQ(p.recent_files.size(), 100u);
  EXPECT_EQ(p.recent_files.front(), "/f119");
}

// The vertical units are taken from the defaults only if the document is not from a preset and its
// horizontal units equal the default ones. The ruler origin and the two increments are taken in
// all cases.
TEST(DefaultUnitsApply, WithAndWithoutAPreset) {
  struct Case {
    geom::Unit document_horizontal;
    bool from_preset;
    geom::Unit want_vertical;
  };
  const Case cases[] = {
      {geom::Unit::millimeters, false, geom::Unit::inches},  // equal horizontal units: the default vertical
      {geom::Unit::picas, false, geom::Unit::points},        // other horizontal units: kept
      {geom::Unit::millimeters, true, geom::Unit::points},   // from a preset: kept
  };
  // The default vertical unit, inches, differs from the points set on each document below, so the
  // result shows which of the two was used.
  DefaultUnits defaults{geom::Unit::millimeters, geom::Unit::inches, doc::RulerOrigin::spine, 0.25, 5.0};
  for (const Case& c : cases) {
    doc::DocSettings s;
    s.horizontal_units = c.document_horizontal;
    s.vertical_units = geom::Unit::points;
    defaults.apply(s, c.from_preset);
    EXPECT_EQ(s.vertical_units, c.want_vertical);
    // The horizontal units serve only for the comparison and are not changed.
    EXPECT_EQ(s.horizontal_units, c.document_horizontal);
    EXPECT_EQ(s.ruler_origin, doc::RulerOrigin::spine);
    EXPECT_EQ(s.keyboard_increment, 0.25);
    EXPECT_EQ(s.kerning_increment, 5.0);
  }
}

TEST(RecoveryInterval, AnySizeBecomesATimerOfAtLeastFiveSeconds) {
  struct Case {
    double minutes;
    std::int64_t ms;
  };
  // Minutes times 60,000 give the milliseconds, so 0.5 becomes 30,000. Four seconds, zero,
  // negative values and NaN all end at the floor of 5,000; exactly five seconds is kept. At the
  // top the result stops at the largest 64-bit number, since converting a larger double to an
  // integer is undefined in C++.
  const Case cases[] = {
      {0.5, 30'000},
      {5.0 / 60.0, 5'000},
      {6.0 / 60.0, 6'000},
      {4.0 / 60.0, 5'000},
      {0.0, 5'000},
      {-3.0, 5'000},
      {std::numeric_limits<double>::quiet_NaN(), 5'000},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : cases) {
    Prefs p;
    p.recovery_minutes = c.minutes;
    // The message prints the minutes, which identify the row.
    EXPECT_EQ(p.recovery_interval().count(), c.ms) << c.minutes;
  }
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// New polygons read the star inset as a fraction; the set command, the reader and the writer all
// keep it within 0 to 1.
TEST(PrefsStarInset, AFractionFromZeroToOne) {
  // The same sentence is expected from all three ways in, so it is written once; only the command
  // puts its own prefix before it.
  const std::string refusal = "`starInset` must be a fraction from 0 to 1";
  // Both ends of the range, a value just outside each of them, and one far above.
  for (const double inset : {0.0, 1.0, -0.001, 1.001, 33.0}) {
    SCOPED_TRACE(inset);
    const bool fits = inset >= 0.0 && inset <= 1.0;
    // A new session each time, so that a refused value can be compared with the default and not
    // with the last accepted one.
    Session session;
    base::json::Value patch = base::json::Value::object();
    patch["starInset"] = inset;
    auto set = session.execute("prefs.set", patch);
    EXPECT_EQ(set.has_value(), fits);
    if (!set) {
      EXPECT_EQ(set.error().text(), "invalid parameters for `prefs.set`: " + refusal);
    }
    // After a refusal the preference must still have its default of 0, not the refused number or
    // one clamped into the range.
    EXPECT_EQ(session.prefs.star_inset, fits ? inset : 0.0);

    // The patch doubles as the content of a file: it is an object with this one key, and the
    // reader fills in the rest.
    auto read = read_prefs_text(base::json::dump(patch));
    EXPECT_EQ(read.has_value(), fits);
    if (!read) {
      EXPECT_EQ(read.error().message, refusal);
    }
    // Setting the field directly goes round the command and the reader, so the writer has to make
    // the check itself. A value that it let through would be refused at the next start.
    Prefs p;
    p.star_inset = inset;
    auto text = prefs_text(p);
    EXPECT_EQ(text.has_value(), fits);
    if (!text) {
      EXPECT_EQ(text.error(), refusal);
    }
  }
}

}  // namespace
}  // namespace vt::engine
