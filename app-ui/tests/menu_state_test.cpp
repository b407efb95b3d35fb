// The menu entries' states over the program's registry: each check row follows its own key and no
// other, the enabled rules on their edge cases, and the shortcut labels on this build's keyboard and
// on a Mac keymap.

#include <functional>
#include <map>
#include <random>

#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/tests/commands_kit.h"
#include "app-ui/tests/fake_docking.h"
#include "doc/document.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;
namespace es = menus::entry_state;

// Checks what the menus show for an entry, its check mark, whether it is enabled and its shortcut
// label, by changing application or document state and asking the entry_state functions again.
// CheckRows reads a list of entries into a map, so that one snapshot of all marks can be compared
// with another. EntryStateFixture adds a document with selected text for the marks that depend on
// one, while other tests start from a plain Fixture without a document. An empty answer means that
// the entry carries no mark at all, which is not the same as a mark that is off. Row names must be
// unique, since a second row of the same name would overwrite the first in the snapshot.
struct CheckRows {
  struct Row {
    std::string id;
    Json params;
  };
  std::vector<Row> rows;
  // Null parameters leave the bare id; others are appended as compact JSON, as in view.screenMode
  // {"mode":"bleed"}. The expected maps below must spell their keys in exactly this form.
  std::string name(const Row& r) const { return r.params.is_null() ? r.id : r.id + " " + r.params.dump(); }
  std::map<std::string, std::optional<bool>> read(const VellumtroveApp& app) const {
    std::map<std::string, std::optional<bool>> out;
    for (const Row& r : rows) out[name(r)] = es::checked(app, r.id, r.params);
    return out;
  }
};

/// A Letter document with a text frame whose story is selected.
struct EntryStateFixture {
  // The document comes first because the frame needs a spread to stand on, and the frame comes
  // before the selection because the selection needs its story.
  EntryStateFixture() {
    t.letter();
    const Json made =
        t.ok("frame.create", {{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", "Lines"}});
    frame = doc::ItemId{made["id"].get<std::uint64_t>()};
    story = active().doc->item(frame)->text_frame()->story;
    // The range 0 to 5 covers all five letters of "Lines". The list and story direction rows take
    // their answers from this selection.
    active().selection = doc::Selection::of_text(doc::TextSel{story, 0, 5, {}, {}});
  }
  // Dereferences the session's active document, so it must not be called once the last document is
  // closed.
  engine::DocState& active() { return *app().session.active(); }
  VellumtroveApp& app() { return t.app(); }
  Fixture t;
  doc::ItemId frame;
  doc::StoryId story;
};

// Takes a snapshot, applies one change, and compares every row with either its listed new value or
// its old one. A row that reacts to another row's key therefore fails just as one that ignores its
// own.
TEST(MenuState, EachCheckRowFollowsItsOwnKeyAndNoOther) {
  EntryStateFixture f;
  VellumtroveApp& app = f.app();
  const CheckRows rows{{
      {"view.rulers", nullptr},
      {"view.guides", nullptr},
      {"view.frameEdges", nullptr},
      {"view.lockGuides", nullptr},
      {"view.tagMarkers", nullptr},
      {"view.hiddenCharacters", nullptr},
      {"view.textThreads", nullptr},
      {"view.taggedFrames", nullptr},
      {"view.baselineGrid", nullptr},
      {"view.documentGrid", nullptr},
      {"view.snapToGuides", nullptr},
      {"view.snapToDocumentGrid", nullptr},
      {"view.smartGuides", nullptr},
      {"view.proofColors", nullptr},
      {"view.overprintPreview", nullptr},
      {"view.flattenerPreview", nullptr},
      {"view.storyEditorDepthRuler", nullptr},
      {"edit.dynamicSpelling", nullptr},
      {"window.controlBar", nullptr},
      {"window.toolsDoubleColumn", nullptr},
      {"window.taskBar", nullptr},
      {"window.taskBarPin", nullptr},
      {"view.fastDisplay", nullptr},
      {"view.typicalDisplay", nullptr},
      {"view.highQualityDisplay", nullptr},
      {"view.togglePreview", nullptr},
      {"view.togglePresentation", nullptr},
      {"view.screenMode", {{"mode", "bleed"}}},
      {"view.proofSetup", {{"target", "srgb"}}},
      {"view.proofSetup", {{"simulatePaper", true}}},
      {"view.separations", {{"plate", nullptr}}},
      {"view.separations", {{"plate", "all"}}},
      {"view.separations", {{"plate", "cyan"}}},
      {"view.separations", {{"inkLimit", 280}}},
      {"view.rotateSpread", {{"angle", 0}}},
      {"view.lockColumnGuides", nullptr},
      {"changes.track", nullptr},
      {"type.storyDirection", {{"vertical", true}}},
      {"list.bullets", nullptr},
      {"list.numbers", nullptr},
      {"window.split", nullptr},
      {"window.newWindow", nullptr},
      {"window.workspace", {{"name", "Typography"}}},
      {"window.brightness", {{"brightness", "light"}}},
      {"app.language", {{"lang", "en"}}},
      {"app.flattener", {{"preset", "High"}}},
  }};
  using state::UiState;
  // Builds a flip that inverts one flag and ignores its on argument, so calling it twice restores
  // any starting value. The expected values still depend on the defaults: rulers start on, so the
  // first flip must read false.
  const auto flag = [](bool UiState::*field) {
    return [field](EntryStateFixture& s, bool) {
      bool& v = s.app().state.*field;
      v = !v;
    };
  };
  struct Case {
    std::string key;
    // Called with true and then with false, and the second call must bring back the starting state
    // exactly, or the comparison after the undo fails.
    std::function<void(EntryStateFixture&, bool on)> flip;
    /// The rows that change, and what they read after the flip.
    std::map<std::string, std::optional<bool>> changed;
  };
  // Each flip is applied once and then undone by applying the saved state back.
  const Case cases[] = {
      {"rulers", flag(&UiState::rulers), {{"view.rulers", false}}},
      {"guides", flag(&UiState::guides), {{"view.guides", false}}},
      {"frameEdges", flag(&UiState::frame_edges), {{"view.frameEdges", false}}},
      {"guidesLocked", flag(&UiState::guides_locked), {{"view.lockGuides", true}}},
      {"tagMarkers", flag(&UiState::tag_markers), {{"view.tagMarkers", true}}},
      {"hiddenCharacters", flag(&UiState::hidden_characters), {{"view.hiddenCharacters", true}}},
      {"textThreads", flag(&UiState::text_threads), {{"view.textThreads", true}}},
      {"taggedFrames", flag(&UiState::tagged_frames), {{"view.taggedFrames", true}}},
      {"baselineGrid", flag(&UiState::baseline_grid), {{"view.baselineGrid", true}}},
      {"documentGrid", flag(&UiState::document_grid), {{"view.documentGrid", true}}},
      {"snapToGuides", flag(&UiState::snap_to_guides), {{"view.snapToGuides", false}}},
      {"snapToDocumentGrid", flag(&UiState::snap_to_document_grid), {{"view.snapToDocumentGrid", true}}},
      {"smartGuides", flag(&UiState::smart_guides), {{"view.smartGuides", false}}},
      {"proofColors", flag(&UiState::proof_colors), {{"view.proofColors", true}}},
      {"overprintPreview", flag(&UiState::overprint_preview), {{"view.overprintPreview", true}}},
      {"storyEditorDepthRuler", flag(&UiState::story_editor_depth_ruler), {{"view.storyEditorDepthRuler", false}}},
      {"dynamicSpelling", flag(&UiState::dynamic_spelling), {{"edit.dynamicSpelling", true}}},
      {"controlBar", flag(&UiState::control_bar), {{"window.controlBar", true}}},
      {"toolsDoubleColumn", flag(&UiState::tools_double_column), {{"window.toolsDoubleColumn", true}}},
      {"taskBar", flag(&UiState::task_bar), {{"window.taskBar", false}}},
      {"flattener preview",
       [](EntryStateFixture& s, bool on) { s.app().flattener_preview = on; },
       {{"view.flattenerPreview", true}}},
      {"taskBarPin",
       [](EntryStateFixture& s, bool on) {
         // The mark depends on whether a position is stored at all; the two numbers themselves do
         // not matter to it.
         s.app().state.task_bar_pin = on ? std::optional(std::array{4.0f, 5.0f}) : std::nullopt;
       },
       {{"window.taskBarPin", true}}},
      {"displayQuality",
       [](EntryStateFixture& s, bool on) {
         // The display rows act as a group: going from fast to high clears one mark and sets the
         // other, and the typical row must not move.
         s.app().state.display_quality = on ? state::DisplayQuality::high : state::DisplayQuality::fast;
       },
       {{"view.fastDisplay", false}, {"view.highQualityDisplay", true}}},
      {"screenMode bleed",
       [](EntryStateFixture& s, bool on) {
         // Only the bleed row may change. The rows for preview and presentation belong to other
         // values of the same field and must stay as they were.
         s.app().state.screen_mode = on ? state::ScreenMode::bleed : state::ScreenMode::normal;
       },
       {{"view.screenMode {\"mode\":\"bleed\"}", true}}},
      {"screenMode presentation",
       [](EntryStateFixture& s, bool on) {
         s.app().state.screen_mode = on ? state::ScreenMode::presentation : state::ScreenMode::normal;
       },
       {{"view.togglePresentation", true}}},
      {"screenMode preview",
       [](EntryStateFixture& s, bool on) {
         s.app().state.screen_mode = on ? state::ScreenMode::preview : state::ScreenMode::normal;
       },
       {{"view.togglePreview", true}}},
      {"proof target",
       [](EntryStateFixture& s, bool on) {
         s.app().state.proof_setup.target = on ? color::ProofTarget{color::ProofTarget::Srgb{}} : color::ProofTarget{};
       },
       {{"view.proofSetup {\"target\":\"srgb\"}", true}}},
      {"simulatePaper",
       [](EntryStateFixture& s, bool on) { s.app().state.proof_setup.simulate_paper = on; },
       {{"view.proofSetup {\"simulatePaper\":true}", true}}},
      {"separations all plates",
       [](EntryStateFixture& s, bool on) {
         // The row with a null plate stands for separations being off, so it is marked in the base
         // snapshot and loses its mark in each of the three separations cases.
         s.app().separations = on ? SeparationsSetting{.on = true, .plate = std::nullopt, .ink_limit = std::nullopt}
                                  : SeparationsSetting{};
       },
       {{"view.separations {\"plate\":null}", false}, {"view.separations {\"plate\":\"all\"}", true}}},
      {"separations one plate, named in other letter case",
       [](EntryStateFixture& s, bool on) {
         // The setting holds "Cyan" and the row asks for "cyan": plate names are compared without
         // regard to letter case.
         s.app().separations =
             on ? SeparationsSetting{.on = true, .plate = "Cyan", .ink_limit = std::nullopt} : SeparationsSetting{};
       },
       {{"view.separations {\"plate\":null}", false}, {"view.separations {\"plate\":\"cyan\"}", true}}},
      {"separations ink limit",
       [](EntryStateFixture& s, bool on) {
         // With a limit and no plate two rows are marked at once, the limit's own and the one for
         // all plates, because the plate is still empty.
         s.app().separations =
             on ? SeparationsSetting{.on = true, .plate = std::nullopt, .ink_limit = 280.0f} : SeparationsSetting{};
       },
       {{"view.separations {\"plate\":null}", false},
        {"view.separations {\"plate\":\"all\"}", true},
        {"view.separations {\"inkLimit\":280}", true}}},
      {"view rotation",
       [](EntryStateFixture& s, bool on) {
         // Writes the page through make_mut and not by a command. The row for angle 0 is marked
         // only while the rotation is 0, so it is the one that changes.
         s.active().doc.make_mut().spread_mut(1).pages[0].view_rotation = on ? 1 : 0;
       },
       {{"view.rotateSpread {\"angle\":0}", false}}},
      {"column guides locked",
       [](EntryStateFixture& s, bool on) { s.active().doc.make_mut().settings.column_guides_locked = !on; },
       {{"view.lockColumnGuides", false}}},
      {"track changes",
       [](EntryStateFixture& s, bool on) { s.active().doc.make_mut().settings.track_changes = on; },
       {{"changes.track", true}}},
      {"story vertical",
       [](EntryStateFixture& s, bool on) { s.active().doc.make_mut().story_mut(s.story)->vertical = on; },
       {{"type.storyDirection {\"vertical\":true}", true}}},
      {"bullets",
       [](EntryStateFixture& s, bool on) {
         (void)s.t.ok("list.bullets", {{"on", on}});
       },
       {{"list.bullets", true}}},
      {"numbers",
       [](EntryStateFixture& s, bool on) {
         (void)s.t.ok("list.numbers", {{"on", on}});
       },
       {{"list.numbers", true}}},
      {"split view", [](EntryStateFixture& s, bool on) { s.app().split_view = on; }, {{"window.split", true}}},
      {"second window",
       [](EntryStateFixture& s, bool on) { s.app().second_window = on; },
       {{"window.newWindow", true}}},
      {"workspace",
       [](EntryStateFixture& s, bool on) { s.app().state.workspace = on ? "Typography" : "Essentials"; },
       {{"window.workspace {\"name\":\"Typography\"}", true}}},
      {"brightness",
       [](EntryStateFixture& s, bool on) {
         // Off is medium light and not whatever the application starts with, which is why the test
         // sets that value before its first snapshot.
         s.app().state.brightness = on ? state::Brightness::light : state::Brightness::medium_light;
       },
       {{"window.brightness {\"brightness\":\"light\"}", true}}},
      {"language",
       [](EntryStateFixture& s, bool on) { s.app().state.language = on ? "en" : "de"; },
       {{"app.language {\"lang\":\"en\"}", true}}},
      {"flattener",
       [](EntryStateFixture& s, bool on) { s.app().state.flattener = on ? "High" : ""; },
       {{"app.flattener {\"preset\":\"High\"}", true}}},
  };
  // These three fields get the values that their flips restore when undone. Without this, a
  // different default would make the snapshot after the undo differ from the base.
  app.state.display_quality = state::DisplayQuality::fast;
  app.state.brightness = state::Brightness::medium_light;
  app.state.flattener.clear();
  const auto base = rows.read(app);
  for (const Case& c : cases) {
    c.flip(f, true);
    const auto now = rows.read(app);
    for (const auto& [row, value] : now) {
      const auto it = c.changed.find(row);
      // A row missing from the case's map must still read its base value; one that is listed must
      // read the listed value.
      EXPECT_EQ(value, it == c.changed.end() ? base.at(row) : it->second) << c.key << " → " << row;
    }
    // The loop above walks the rows that exist, so a misspelled key in a case would never be
    // compared there. This catches it.
    for (const auto& [row, value] : c.changed) EXPECT_TRUE(now.contains(row)) << row;
    // Undone before the next case, so that each case starts from the base and no changes add up.
    c.flip(f, false);
    EXPECT_EQ(rows.read(app), base) << c.key << " undone";
  }
}

TEST(MenuState, CheckRowsOnTheirParameterEdges) {
  EntryStateFixture f;
  VellumtroveApp& app = f.app();
  // Bleed is set so that the exact spelling is marked, while "Bleed", a number or no mode at all
  // gives no mark instead of one that is off.
  app.state.screen_mode = state::ScreenMode::bleed;
  // With an empty language, a missing or non-text lang is still marked.
  app.state.language = "";
  app.state.proof_setup.simulate_paper = true;
  struct Case {
    std::string_view id;
    Json params;
    // Three answers are told apart: marked, not marked, and no mark to show.
    std::optional<bool> expected;
  };
  // In the proof row with target 3, a target that is not text is passed over and simulatePaper
  // decides. It reads true from the state although the entry carries false. For the spread, only
  // angle 0 has a mark; 90, 0.5 and a missing angle have none.
  const Case cases[] = {
      {"view.screenMode", {{"mode", "bleed"}}, true},
      {"view.screenMode", {{"mode", "Bleed"}}, std::nullopt},
      {"view.screenMode", {{"mode", 2}}, std::nullopt},
      {"view.screenMode", nullptr, std::nullopt},
      {"view.proofSetup", Json::object(), std::nullopt},
      {"view.proofSetup", {{"target", 3}, {"simulatePaper", false}}, true},
      {"view.separations", Json::object(), false},
      {"view.separations", {{"plate", 4}}, false},
      {"view.rotateSpread", {{"angle", 90}}, std::nullopt},
      {"view.rotateSpread", {{"angle", 0.5}}, std::nullopt},
      {"view.rotateSpread", Json::object(), std::nullopt},
      {"type.storyDirection", {{"vertical", "yes"}}, std::nullopt},
      {"type.storyDirection", {{"vertical", false}}, true},
      {"window.brightness", nullptr, false},
      {"window.workspace", {{"name", 1}}, false},
      {"app.language", nullptr, true},
      {"app.language", {{"lang", 7}}, true},
      {"app.flattener", {{"preset", ""}}, true},
      {"view.fitPage", nullptr, std::nullopt},
      {"View.rulers", nullptr, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(es::checked(app, c.id, c.params), c.expected) << c.id << " " << c.params.dump();
  // Without a text selection or a document.
  f.active().selection = doc::Selection{};
  // With nothing selected there is no story to ask, so the row has no mark, rather than one that
  // is off.
  EXPECT_EQ(es::checked(app, "type.storyDirection", {{"vertical", false}}), std::nullopt);
  f.active().selection = doc::Selection::of_items({f.frame});
  EXPECT_EQ(es::checked(app, "type.storyDirection", {{"vertical", false}}), true) << "the selected frame's story";
  // The frame is selected but its text is not. The direction row falls back on the frame's story,
  // while a list row needs a text selection and reads false.
  EXPECT_EQ(es::checked(app, "list.bullets", nullptr), false);
  (void)f.t.ok("file.close", {{"index", 0}});
  // The document is closed by now, so the fixture's active() must not be used. These rows keep a
  // mark that is off instead of losing it.
  for (const std::string_view id : {"view.lockColumnGuides", "changes.track", "list.numbers"})
    EXPECT_EQ(es::checked(app, id, nullptr), false) << id;
  // Angle 0 is not assumed without a document: the row reads false, though it is marked in an
  // unrotated one.
  EXPECT_EQ(es::checked(app, "view.rotateSpread", {{"angle", 0}}), false);
}

// Compares two questions: enabled, whether a command could run, and menu_enabled, whether its menu
// entry is live. They can differ in either direction, so each edge names the one it asks.
TEST(MenuState, EnabledOnItsEdges) {
  Fixture t;
  VellumtroveApp& app = t.app();
  // Without a document: interface commands need one, except the application, window and help ones.
  EXPECT_FALSE(es::menu_enabled(app, "view.fitPage"));
  for (const std::string_view id : {"app.openDialog", "window.workspace", "help.about"})
    EXPECT_TRUE(es::menu_enabled(app, id)) << id;
  // The same id was refused by menu_enabled just above: the need for a document is a rule of the
  // menu entry, not of the command.
  EXPECT_TRUE(es::enabled(app, "view.fitPage")) << "an interface command can always run";
  EXPECT_FALSE(es::enabled(app, "edit.undo")) << "the engine's availability test";
  // enabled lets an id it does not know through, while menu_enabled refuses commands that the
  // registry lacks, as the next test shows.
  EXPECT_TRUE(es::enabled(app, "no.such.command"));
  EXPECT_FALSE(es::enabled(app, "window.panel.window"));
  EXPECT_FALSE(es::enabled(app, "window.workspace.lock"));
  // The reverse of the other differences: enabled refused this id two lines earlier, but its menu
  // entry is live.
  EXPECT_TRUE(es::menu_enabled(app, "window.panel.window")) << "a window command in a menu";

  // Window controls by host.
  const std::array<std::string_view, 5> controls = {"window.drag", "window.close", "window.resize", "window.minimize",
                                                    "window.maximize"};
  struct Host {
    bool own_frame, native_bar;
    // Matched by position with controls, so the single true of the second host, in fourth place,
    // is window.minimize.
    std::array<bool, 5> offered;
  };
  // A window that draws its own frame offers all five controls, one with a native menu bar offers
  // minimize alone, and one with neither offers none.
  for (const Host h :
       {Host{true, false, {true, true, true, true, true}}, Host{false, true, {false, false, false, true, false}},
        Host{false, false, {false, false, false, false, false}}}) {
    app.custom_window_controls = h.own_frame;
    app.native_menu_active = h.native_bar;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(es::enabled(app, controls[i]), h.offered[i]) << controls[i] << " " << h.own_frame << h.native_bar;
      EXPECT_EQ(es::menu_enabled(app, controls[i]), h.offered[i]) << controls[i];
    }
  }
  // Ids are compared with regard to letter case.
  EXPECT_FALSE(es::is_window_control("window.Minimize"));

  t.letter();
  EXPECT_TRUE(es::menu_enabled(app, "view.fitPage"));
  EXPECT_FALSE(es::menu_enabled(app, "view.goBack")) << "no page history yet";
  // An open document is not enough here: these two entries follow the conditions of the engine
  // commands named in the messages, and nothing is selected yet.
  EXPECT_FALSE(es::menu_enabled(app, "app.justificationDialog")) << "type.para needs text";
  EXPECT_FALSE(es::menu_enabled(app, "fit.frameToContent")) << "object.fit needs a frame";
  EXPECT_TRUE(es::menu_enabled(app, "guide.selectAll"));
  // Selecting all guides needs them both visible and unlocked, and each condition is broken on its
  // own.
  app.state.guides = false;
  EXPECT_FALSE(es::menu_enabled(app, "guide.selectAll"));
  // Shown again before the lock is set, so that the next refusal can only come from the lock.
  app.state.guides = true;
  app.state.guides_locked = true;
  EXPECT_FALSE(es::menu_enabled(app, "guide.selectAll"));
}

// An entry whose command the registry does not declare (a family not landed) is shown disabled, with
// a document open too, and the same entry is live once the registry declares the command. Every
// family the menus name has landed, so the registry leaves two of them out.
TEST(MenuState, AnEntryWhoseCommandIsNotBuiltIsDisabledUntilItLands) {
  // Static, so that the lambda that builds the registry below can use it without a capture.
  static constexpr std::array<std::string_view, 2> left_out = {"variables.define", "layout.createAlternate"};
  // The fixture is given the registry's address, so the registry must outlive it; a static does.
  static const engine::Registry without = [] {
    std::vector<engine::CommandSpec> specs = stand_ins(true);
    // Everything except the two ids is kept, so the fixture still finds the other commands it
    // needs, such as those that open the document.
    std::erase_if(specs, [](const engine::CommandSpec& c) { return std::ranges::find(left_out, c.id) != left_out.end(); });
    return engine::Registry(std::move(specs));
  }();
  {
    Fixture t({.commands = &without});
    t.letter();
    for (const std::string_view id : left_out) {
      // Fatal, because an entry that is disabled while its command is still declared would prove
      // nothing about the missing one.
      ASSERT_EQ(t.app().session.registry().find(id), nullptr) << id;
      EXPECT_FALSE(es::menu_enabled(t.app(), id)) << id;
    }
    // Shows that the shorter registry does not disable the menus as a whole.
    EXPECT_TRUE(es::menu_enabled(t.app(), "layout.documentSetup")) << "a built command beside them";
  }
  Fixture t;
  t.letter();
  // The same ids with the full registry and the same kind of document: only the declaration
  // differs, so it must be what enables them.
  for (const std::string_view id : left_out) EXPECT_TRUE(es::menu_enabled(t.app(), id)) << id;
}

// While an input method composes text, these edit commands are held back, since they would act on
// a story whose text is not settled yet.
TEST(MenuState, EditCommandsWaitWhileTheToolComposes) {
  EntryStateFixture f;
  VellumtroveApp& app = f.app();
  // The type tool is set before the caret is placed at 5, the end of "Lines"; the composition
  // starts from there.
  app.session.set_tool("type");
  (void)f.t.ok("text.select", {{"story", f.story.value}, {"anchor", 5}, {"focus", 5}});
  const std::array<std::string_view, 11> waiting = {
      "edit.cut",       "edit.copy",        "edit.undo",  "edit.redo",         "edit.clear",    "edit.duplicate",
      "edit.selectAll", "edit.deselectAll", "edit.paste", "edit.pasteInPlace", "edit.pasteInto"};
  // Asked before the composition as well, so that the later refusals can only come from it.
  for (const std::string_view id : waiting) EXPECT_FALSE(es::waits_for_ime(app, id)) << id;
  // The kana takes three bytes in UTF-8, and the pair 0 to 3 spans all of it.
  ASSERT_TRUE(app.session.tool_preedit("\u304b", std::pair<std::size_t, std::size_t>{0, 3}, app.view_info()));
  ASSERT_TRUE(app.session.tool_composing());
  for (const std::string_view id : waiting) {
    EXPECT_TRUE(es::waits_for_ime(app, id)) << id;
    EXPECT_FALSE(es::enabled(app, id)) << id;
    EXPECT_FALSE(es::menu_enabled(app, id)) << id;
  }
  // Near misses: an edit command that is not held back, another letter case, a shortened id and a
  // command of another family. Only whole, exact ids wait.
  for (const std::string_view id : {"edit.find", "edit.Copy", "edit.past", "view.rulers"})
    EXPECT_FALSE(es::waits_for_ime(app, id)) << id;
  // Asking every entry's state is only a query: the composition goes on.
  for (const auto& c : menus::ui_commands::all()) (void)es::menu_enabled(app, c.id);
  // Goes through the registry's commands as well as the interface ones, so that an availability
  // test that ended the composition as a side effect would show up below.
  for (const auto& spec : app.session.registry().specs()) (void)es::menu_enabled(app, spec.id);
  EXPECT_TRUE(app.session.tool_composing());
}

TEST(MenuState, TheNativeBarsTextFieldEditsFollowTheFocus) {
  Fixture t;
  VellumtroveApp& app = t.app();
  ui::NullToolkit& tk = t.f.tk;
  // Asked before the field has the focus, so that the answers after it can be traced to the focus
  // alone.
  EXPECT_FALSE(es::native_menu_enabled(app, tk, "edit.copy")) << "nothing to copy without a document";
  // With the focus in a text field these six edits are live even without a document, since they
  // then act on the field's text.
  tk.set_text_field_focused(true);
  for (const std::string_view id : {"edit.selectAll", "edit.copy", "edit.cut", "edit.paste", "edit.undo", "edit.redo"})
    EXPECT_TRUE(es::native_menu_enabled(app, tk, id)) << id;
  // The focus does not reach beyond those six: clear is not one of them, and fitting the page
  // still needs a document.
  EXPECT_FALSE(es::native_menu_enabled(app, tk, "edit.clear"));
  EXPECT_FALSE(es::native_menu_enabled(app, tk, "view.fitPage"));
}

TEST(MenuState, ShortcutLabels) {
  Fixture t;
  VellumtroveApp& app = t.app();
  struct Case {
    std::string_view id;
    Json params;
    // An empty label means that the entry shows no shortcut at all.
    std::optional<std::string> label;
  };
  // Parameters the catalogue knows show their own shortcut; unknown parameters show none, never the
  // bare command's.
  const Case linux_cases[] = {
      {"app.save", nullptr, "Ctrl+S"},
      {"app.save", Json::object(), "Ctrl+S"},
      {"app.save", {{"path", "/tmp/a"}}, std::nullopt},
      {"view.overprintPreview", nullptr, "Ctrl+Alt+Shift+Y"},
      // "Transform Again"'s three siblings in the Object menu carry parameters of their own.
      {"transform.again", {{"individually", true}}, std::nullopt},
      {"transform.again", {{"sequence", true}}, std::nullopt},
      {"transform.again", {{"sequence", true}, {"individually", true}}, std::nullopt},
      {"view.screenMode", {{"mode", "preview"}}, std::nullopt},
      {"window.panel", {{"panel", "pages"}}, "F12"},
      {"no.such.command", nullptr, std::nullopt},
  };
  // The bare command's own shortcut, which its three siblings must not show.
  (void)t.ok("window.setShortcut", {{"id", "transform.again"}, {"shortcut", "Cmd+Alt+4"}});
  // Stored as Cmd+Alt+4 and shown as Ctrl+Alt+4. The shortcut has to exist before the table runs,
  // or the siblings' empty labels would prove nothing.
  EXPECT_EQ(es::shortcut_label(app, "transform.again", nullptr), "Ctrl+Alt+4");
  for (const Case& c : linux_cases)
    EXPECT_EQ(es::shortcut_label(app, c.id, c.params), c.label) << c.id << c.params.dump();
  // This gives the keymap's own spelling, with Cmd, and not the label shown to the user.
  EXPECT_EQ(es::shortcut_of(app, "app.save"), "Cmd+S");
  EXPECT_EQ(es::tool_shortcut_label(app, "type"), "T");
  EXPECT_EQ(es::tool_shortcut_label(app, "noSuchTool"), std::nullopt);

  // Only the keymap is replaced, and the labels follow its platform: Ctrl+Alt+Shift+Y becomes the
  // option, shift and command signs and Y, with no plus signs between them.
  app.keymap = keys::keymap_for(keymap::Platform::Mac, {});
  EXPECT_EQ(es::shortcut_label(app, "app.save", nullptr), "\u2318S");
  EXPECT_EQ(es::shortcut_label(app, "view.overprintPreview", nullptr), "\u2325\u21e7\u2318Y");
  EXPECT_EQ(es::shortcut_label(app, "app.save", {{"path", "/tmp/a"}}), std::nullopt);

  // Still Ctrl although the keymap is now a Mac one: the function is given no application, so it
  // writes for the keyboard of this build.
  EXPECT_EQ(es::shortcut_text("Cmd+Shift+S"), "Ctrl+Shift+S");
  EXPECT_EQ(es::shortcut_text("Text: Cmd+B"), "Ctrl+B") << "the scope dropped";
  // Text that does not parse as a shortcut comes back unchanged.
  EXPECT_EQ(es::shortcut_text("not a shortcut"), "not a shortcut");
  EXPECT_EQ(es::default_shortcut("app.save"), "Cmd+S");
  EXPECT_EQ(es::default_shortcut("document.inspect"), std::nullopt);
}

// Makes random changes and asks for the list marks after each one, comparing them with a fresh
// answer and counting how often the engine was asked. A kept answer that outlived a change would
// differ, and one that was not kept would raise the count.
TEST(MenuState, ListMarksAreAskedOnceAndAgreeWithAFreshAnswer) {
  EntryStateFixture f;
  VellumtroveApp& app = f.app();
  const Json made =
      f.t.ok("frame.create",
             {{"spread", 0}, {"rect", {100, 300, 300, 500}}, {"content", "text"}, {"text", "one\ntwo\nthree\nfour"}});
  const doc::StoryId story = f.active().doc->item(doc::ItemId{made["id"].get<std::uint64_t>()})->text_frame()->story;
  // The seed is fixed so that a failing step can be met again with the same build. Another
  // standard library may draw other numbers, since the distribution's algorithm is left to the
  // implementation.
  std::mt19937 random(7);
  int marked = 0;
  // Draws from 0 to n - 1, so n must be at least 1: with 0 the unsigned subtraction would wrap
  // round.
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int step = 0; step < 200; ++step) {
    // The story's text is 18 characters long with its three line breaks, so 19 positions cover
    // every caret place including the end. a may lie after b or equal it, which gives backward and
    // empty selections too.
    const std::size_t a = pick(19), b = pick(19);
    switch (pick(4)) {
      case 0:
        f.active().selection = doc::Selection::of_text(doc::TextSel{story, a, b, {}, {}});
        break;
      case 1:
        (void)app.run(pick(2) ? "list.bullets" : "list.numbers", Json{{"on", pick(2) == 1}});
        // The command's result is dropped because it may well be refused, for instance after a
        // step that cleared the selection.
        break;
      case 2:
        f.active().selection = doc::Selection{};
        break;
      // One draw in four changes nothing, which tests that an answer kept from the step before is
      // still right.
      default:
        break;
    }
    const std::uint64_t before = es::list_state_queries();
    for (int entry = 0; entry < 3; ++entry)
      for (const auto& [id, list] :
           {std::pair{"list.bullets", doc::ListType::bullets}, std::pair{"list.numbers", doc::ListType::numbers}}) {
        // Asks the session directly, past the kept answer. Without a text selection the expected
        // mark is false and the session is not asked.
        const bool fresh = f.active().selection.text && app.session.selection_has_list(list);
        marked += fresh ? 1 : 0;
        EXPECT_EQ(es::checked(app, id, nullptr), fresh) << "step " << step << " " << id;
      }
    // Three rounds over two lists make six questions. One query may answer them all, and none is
    // needed when the answer from an earlier step still holds.
    EXPECT_LE(es::list_state_queries() - before, 1u) << "six entries, one engine answer";
  }
  // Without a single marked entry, every comparison above would have been false against false and
  // would have proved little.
  EXPECT_GT(marked, 0) << "no step made a list";
}

}  // namespace
}  // namespace vt::app_ui
