// The frame's shortcuts over the program's registry and keymap on the Null toolkit: Presentation's
// keys, tool families cycling on repeated presses, Escape back to the selection tool, the native
// key-equivalents filter, each quiet rule silencing a bound key beside a control row where it
// fires, the events a dispatch leaves, the Text scope while the type tool edits, forwarded presses
// and injected ones, and the paste chord's command.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/canvas/input.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/commands/menus/keys.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
namespace mk = menus::keys;

// Presses keys in a whole application on the Null toolkit and reads back what changed: the tool,
// the screen mode, the rulers flag, the recorded spread steps or a story's text. Keyed builds the
// application, connects the shortcuts and opens a sample document, and its helpers move the clock
// and run one frame for a list of events. Other tests call the menus::keys functions directly with
// a list of events or modifiers, to see what they take, leave or answer. The rulers toggle on
// Cmd+R serves as the probe in several tests, because one flag compared before and after shows
// whether the key fired.
constexpr ui::Modifiers k_none{};
// The flags go shift, ctrl, alt, command. Ctrl sets the second and the fourth together, so that
// this press matches a binding written as Cmd.
constexpr ui::Modifiers k_ctrl{false, true, false, true};
constexpr ui::Modifiers k_alt{false, false, true, false};

// The four values are the key's name, whether it is down, whether it is a repeat, and the
// modifiers. A press made here is never a repeat; a test that needs one builds the Key itself.
ui::InputEvent press(const char* key, ui::Modifiers m = k_none) { return ui::event::Key{key, true, false, m}; }
ui::InputEvent release(const char* key, ui::Modifiers m = k_none) { return ui::event::Key{key, false, false, m}; }

/// The program's window with its shortcuts, a sample document, and the spread steps recorded.
struct Keyed {
  // The hook passed to f captures this, so a Keyed must stay where it was built: a copy or a moved
  // one would still record into the first object's steps.
  explicit Keyed(const std::function<void(AppSeams&)>& more = {})
      : f(engine::command_registry(), engine::program_seams(), Services{}, [this, more](AppSeams& s) {
          // Later assignments win: the recorder is set after connect, and more runs last, so a
          // test can replace any seam set before it.
          mk::connect(s);
          s.step_spread = [this](VellumtroveApp&, std::int64_t n) { steps.push_back(n); };
          if (more) more(s);
        }) {
    f.start();
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failure here is recorded
    // and the test goes on without its sample document.
    EXPECT_TRUE(app().run("file.newSample", Json::object()));
    f.frame();
  }
  VellumtroveApp& app() { return *f.app; }
  /// A frame with these events, a second after the last one.
  void frame(std::vector<ui::InputEvent> events) {
    *f.now += 1000.0;
    f.frame(ui::RawInput::of(std::move(events)));
  }
  /// A press and its release in one frame.
  void key(const char* name, ui::Modifiers m = k_none) { frame({press(name, m), release(name, m)}); }
  [[nodiscard]] std::string tool() { return std::string(app().session.tool_id()); }
  // A failed command is reported with its id and error and null is returned, so a caller that
  // reads a field such as id from the result depends on the command having worked.
  Json run(std::string_view id, Json params = Json::object()) {
    auto r = app().run(id, std::move(params));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error());
    return r ? *r : Json(nullptr);
  }

  // Declared before f, so it is built before f's hook can write to it and destroyed only after f
  // is gone.
  std::vector<std::int64_t> steps;
  kit::AppFixture f;
};

TEST(MenuKeys, PresentationKeysStepThroughTheSpreadsAndEscapeLeavesWhateverIsHeld) {
  Keyed t;
  t.run("view.togglePresentation");
  ASSERT_EQ(t.app().state.screen_mode, state::ScreenMode::presentation);
  // Home and End are expected as the smallest and largest 64-bit steps, not as a distance to the
  // first or last spread. Whoever takes a step must clamp it before adding: index 1 plus the
  // largest value would overflow.
  constexpr std::int64_t first = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  const std::pair<const char*, std::int64_t> table[] = {
      {"ArrowDown", 1}, {"ArrowRight", 1}, {"PageDown", 1}, {"ArrowUp", -1},
      {"ArrowLeft", -1}, {"PageUp", -1},   {"Home", first}, {"End", last}};
  for (const auto& [key, step] : table) {
    SCOPED_TRACE(key);
    // Cleared for each key, so the comparison proves that a press and its release together make
    // exactly one step.
    t.steps.clear();
    t.key(key);
    EXPECT_EQ(t.steps, std::vector<std::int64_t>{step});
    // Fatal, because once Presentation is left the remaining keys would go to their ordinary
    // bindings and the table would test something else.
    ASSERT_EQ(t.app().state.screen_mode, state::ScreenMode::presentation);
  }
  t.steps.clear();
  t.key("ArrowRight", k_ctrl);
  t.key("ArrowRight", k_alt);
  t.frame({ui::event::Key{"ArrowRight", true, true, k_none}});
  EXPECT_TRUE(t.steps.empty()) << "with Cmd or Alt held, or repeated, it is not Presentation's";
  // Alt+PageDown is not Presentation's either: it reaches its binding, the next spread.
  t.key("PageDown", k_alt);
  EXPECT_EQ(t.steps, std::vector<std::int64_t>{1});
  // Cmd is held here: unlike the arrows above, which Cmd takes away from Presentation, Escape
  // still leaves it.
  t.key("Escape", k_ctrl);
  EXPECT_EQ(t.app().state.screen_mode, state::ScreenMode::normal);
  t.key("Escape");
  EXPECT_EQ(t.app().state.screen_mode, state::ScreenMode::normal) << "only Presentation leaves by Escape";
}

TEST(MenuKeys, RepeatedPressesCycleAToolFamilyAndEscapeReturnsToTheSelectionTool) {
  Keyed t;
  std::vector<std::string> seen;
  // The family on B has two tools, so the third press is the one that shows the cycle wrapping
  // round to the first.
  for (int i = 0; i < 3; ++i) {
    t.key("B");
    seen.push_back(t.tool());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"contentCollector", "contentPlacer", "contentCollector"}));
  t.key("P");
  EXPECT_EQ(t.tool(), "pen");
  t.key("Escape");
  EXPECT_EQ(t.tool(), "selection");
  t.key("P");
  // The flyout is opened by setting the field directly. The first Escape is used up on closing it,
  // so the pen is still active afterwards.
  t.app().tool_flyout = "pen";
  t.key("Escape");
  EXPECT_EQ(t.tool(), "pen") << "Escape closes an open tool flyout first";
  // The flyout is already closed by now, so it is Alt alone that keeps this Escape from returning
  // to the selection tool.
  t.key("Escape", k_alt);
  EXPECT_EQ(t.tool(), "pen");
}

/// Whether Cmd+R toggled the rulers after `setup`.
bool rulers_toggled(const std::function<void(Keyed&)>& setup) {
  // Each call builds its own application, so focus, dialogs and menu state from one setup cannot
  // reach the next.
  Keyed t;
  setup(t);
  // Read after the setup, so that a change made by the setup itself is not mistaken for the key's
  // effect.
  const bool before = t.app().state.rulers;
  t.key("R", k_ctrl);
  return t.app().state.rulers != before;
}

// The first row is the control: it proves that Cmd+R is bound and fires in this fixture, so a
// false in a later row comes from its setup and not from a missing binding.
TEST(MenuKeys, EachQuietRuleSilencesABoundKeyThatFiresWithout) {
  struct Row {
    const char* name;
    std::function<void(Keyed&)> setup;
    bool fires;
  };
  const Row rows[] = {
      {"nothing quiet", [](Keyed&) {}, true},
      {"a text field had the focus",
       [](Keyed& t) {
         // The empty frame lets the focus be seen before the press, which comes in the frame after
         // it.
         t.f.tk.set_text_field_focused(true);
         t.frame({});
       },
       false},
      {"a dialog is open", [](Keyed& t) { dialogs::open_dialog(t.app(), "cmd:object.globalLight", Json::object()); },
       false},
      {"the tool composes",
       [](Keyed& t) {
         const Json made = t.run("frame.create", Json{{"spread", 0},
                                                       {"rect", Json::array({100, 100, 300, 200})},
                                                       {"content", "text"},
                                                       {"text", "abc"}});
         const doc::Document& d = *t.app().session.active()->doc;
         const std::uint64_t story =
             d.item(doc::ItemId{made["id"].get<std::uint64_t>()})->content.text_frame()->story.value;
         t.app().session.set_tool("type");
         // Anchor and focus are both 3, a caret after the last letter of "abc", which gives the
         // composition a place to start.
         t.run("text.select", Json{{"story", story}, {"anchor", 3}, {"focus", 3}});
         // A fatal assertion inside a lambda leaves only the lambda. If the composition did not
         // start, the row would still go on to press Cmd+R.
         ASSERT_TRUE(t.app().session.tool_preedit("\u304b", std::nullopt, t.app().view_info()));
         ASSERT_TRUE(t.app().session.tool_composing());
       },
       false},
      {"the canvas context menu is open",
       [](Keyed& t) {
         t.f.tk.memory().set_temporary(canvas::input::context_menu_id(0), canvas::input::MenuRequest{true, 2});
         // As the canvas does when it asks for a menu: the pass's answer is out of date.
         t.f.tk.memory().remove(ui::MemoryId::of("canvas_context_menu_open").with(0));
       },
       false},
      {"the command search had the focus", [](Keyed& t) { mk::remember_search_focus(t.f.tk, true); }, false},
  };
  for (const Row& row : rows) EXPECT_EQ(rulers_toggled(row.setup), row.fires) << row.name;
}

TEST(MenuKeys, ADispatchTakesItsPressesOutAndLeavesTheOtherEventsInOrder) {
  Keyed t;
  std::vector<ui::InputEvent> events = {ui::event::PointerMoved{{5, 5}}, press("R", k_ctrl),
                                        ui::event::Text{"q"},            press("Escape"),
                                        release("R", k_ctrl),            press("B"),
                                        ui::event::Text{"b"}};
  // Of the seven events four remain. The presses of R and B go, and "b" goes with the press that
  // typed it, while "q" stays although it follows a taken press.
  const mk::Keys keys = mk::take_keys(t.app(), events, k_none, 100.0, false);
  // Fatal, since the next lines index both hits.
  ASSERT_EQ(keys.hits.size(), 2u);
  EXPECT_EQ(keys.hits[0].command.id(), "view.rulers");
  EXPECT_FALSE(keys.hits[1].choices.empty()) << "the conveyor tools share B";
  // Escape is only reported, not removed: its press is still in the list below, so that a later
  // reader can act on it.
  EXPECT_TRUE(keys.escape);
  EXPECT_TRUE(keys.presentation_steps.empty());
  EXPECT_EQ(events, (std::vector<ui::InputEvent>{ui::event::PointerMoved{{5, 5}}, ui::event::Text{"q"},
                                                 press("Escape"), release("R", k_ctrl)}));
  std::vector<ui::InputEvent> alt_escape = {press("Escape", k_alt)};
  EXPECT_FALSE(mk::take_keys(t.app(), alt_escape, k_alt, 200.0, false).escape);
  // What stays where it stood is left as it was.
  std::vector<ui::InputEvent> first = {press("Escape"), release("Escape"), press("R", k_ctrl)};
  // Cmd is passed as the held modifiers, yet the Escape event carries none of its own and still
  // counts.
  EXPECT_TRUE(mk::take_keys(t.app(), first, k_ctrl, 300.0, false).escape);
  EXPECT_EQ(first, (std::vector<ui::InputEvent>{press("Escape"), release("Escape")}));
}

TEST(MenuKeys, TheNativeKeyEquivalentsLeaveTheirOwnTriggersToTheNativeMenuBar) {
  Keyed t;
  // The trigger text is parsed and dereferenced unchecked, so it must be a valid shortcut. A false
  // primary stands for a key matched through another keyboard layout.
  const auto hit = [](const char* id, const char* trigger, bool primary = true) {
    keymap::Hit h{keymap::CommandRef(id)};
    h.trigger = *keymap::Trigger::parse(trigger);
    h.primary = primary;
    return h;
  };
  // Linux has no native menu bar: an empty table lets everything but "edit.clear" through.
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("view.rulers", "Cmd+R")));
  EXPECT_FALSE(mk::keeps_hit(t.app(), hit("edit.clear", "Delete")));
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("edit.clear", "Delete", false)));
  // A hit is left to the bar only when its id, its whole trigger, its primary reading and its lack
  // of parameters all agree with an entry. Text that does not parse, as for view.guides, holds
  // nothing back.
  t.app().native_menu_texts = {{"view.rulers", "Cmd+R"}, {"view.guides", "not a shortcut"}};
  EXPECT_FALSE(mk::keeps_hit(t.app(), hit("view.rulers", "Cmd+R")));
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("view.rulers", "Cmd+R Cmd+R")));
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("view.rulers", "Cmd+Shift+R")));
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("view.rulers", "Cmd+R", false))) << "another layout's reading";
  EXPECT_TRUE(mk::keeps_hit(t.app(), hit("view.guides", "Cmd+;")));
  keymap::Hit with_params = hit("view.rulers", "Cmd+R");
  with_params.command = keymap::CommandRef::with_params("view.rulers", Json{{"on", true}});
  EXPECT_TRUE(mk::keeps_hit(t.app(), with_params));

  const bool before = t.app().state.rulers;
  // Nothing plays the native bar's part here, so the flag must stay put. If the window and the bar
  // both acted on one press, the rulers would flip twice.
  t.key("R", k_ctrl);
  EXPECT_EQ(t.app().state.rulers, before) << "the native menu bar delivers Cmd+R";
  t.app().native_menu_texts = {{"view.rulers", "Cmd+Shift+R"}};
  t.key("R", k_ctrl);
  EXPECT_NE(t.app().state.rulers, before);
}

TEST(MenuKeys, WhileTheTypeToolEditsCmdZUndoesThroughTheTextScopeAndLettersSwitchNoTool) {
  Keyed t;
  const Json made = t.run("frame.create", Json{{"spread", 0},
                                               {"rect", Json::array({100, 100, 300, 200})},
                                               {"content", "text"},
                                               {"text", "abc"}});
  const doc::ItemId frame{made["id"].get<std::uint64_t>()};
  // Looks the document up on each call, so it reads the text after the latest command or undo and
  // not a state held from before.
  const auto story_text = [&] {
    const doc::Document& d = *t.app().session.active()->doc;
    return d.story(d.item(frame)->content.text_frame()->story)->text();
  };
  const std::uint64_t story = t.app().session.active()->doc->item(frame)->content.text_frame()->story.value;
  t.app().session.set_tool("type");
  t.run("text.select", Json{{"story", story}, {"anchor", 3}, {"focus", 3}});
  ASSERT_TRUE(t.app().session.wants_text());
  t.run("text.insert", Json{{"text", "X"}});
  ASSERT_EQ(story_text(), "abcX");
  // P selects the pen when no text is being edited. Here it comes together with the text it types,
  // and the tool must not change.
  t.frame({press("P"), ui::event::Text{"p"}, release("P")});
  EXPECT_EQ(t.tool(), "type");
  t.key("Z", k_ctrl);
  EXPECT_EQ(story_text(), "abc");
}

TEST(MenuKeys, ForwardedPressesRunOnACopyAndWhatIsLeftReachesTheCanvas) {
  Keyed t;
  // The frame is opened by hand so that the toolkit holds input of its own while the forwarded
  // presses run; end_frame at the bottom closes it.
  t.f.tk.begin_frame(ui::RawInput::of({ui::event::Text{"main"}}));
  const std::vector<ui::InputEvent> main = t.f.tk.input_events();
  const bool before = t.app().state.rulers;
  mk::forwarded_shortcuts(t.app(), t.f.tk, {press("R", k_ctrl)}, k_ctrl);
  EXPECT_NE(t.app().state.rulers, before);
  EXPECT_EQ(t.f.tk.input_events(), main) << "the window's own input is not touched";
  // An Escape no shortcut took goes to the canvas, whose selection tool leaves it: all deselected.
  const Json made = t.run("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 200})}});
  t.run("selection.set", Json{{"ids", Json::array({made["id"]})}});
  ASSERT_FALSE(t.app().session.active()->selection.items.empty());
  mk::forwarded_shortcuts(t.app(), t.f.tk, {press("Escape")}, k_none);
  EXPECT_TRUE(t.app().session.active()->selection.items.empty());
  dialogs::open_dialog(t.app(), "cmd:object.globalLight", Json::object());
  // The rulers were flipped once above. A second flip would bring back the first value, so still
  // differing from it proves that this press was dropped.
  mk::forwarded_shortcuts(t.app(), t.f.tk, {press("R", k_ctrl)}, k_ctrl);
  EXPECT_NE(t.app().state.rulers, before) << "dropped while a dialog is open";
  t.f.tk.end_frame();
}

TEST(MenuKeys, InjectedKeysTakeTheWindowsRoad) {
  Keyed t;
  const bool before = t.app().state.rulers;
  // The answer is read before the three empty frames run, so ok vouches for the request and not
  // yet for the toggle.
  EXPECT_EQ(t.f.control("ui.key", Json{{"key", "R"}, {"cmd", true}}).get()["ok"], true);
  for (int i = 0; i < 3; ++i) t.frame({});
  EXPECT_NE(t.app().state.rulers, before);
}

TEST(MenuKeys, APasteIsPasteInPlaceOnlyWhereItsChordIsBoundHere) {
  Keyed t;
  constexpr ui::Modifiers ctrl_alt_shift{true, true, true, true};
  constexpr ui::Modifiers ctrl_alt{false, true, true, true};
  // The call is given modifiers only; the key is V in each chord here. An empty answer means that
  // these modifiers do not make the paste a Paste in Place.
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt_shift), "edit.pasteInPlace") << "its default, Cmd+Alt+Shift+V";
  EXPECT_EQ(mk::paste_chord_command(t.app(), k_ctrl), std::nullopt);
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt), std::nullopt);
  // No menu texts are set yet, so the bar is taken to show the default chord, and the window must
  // not run the command as well.
  t.app().native_menu_active = true;
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt_shift), std::nullopt) << "the native bar delivers its default";
  // The command moves to a chord the bar does not show yet, so the window answers for it until the
  // texts below catch up. The old chord is no longer bound and gives nothing.
  ASSERT_TRUE(app_ui::keys::set(t.app(), keymap::CommandRef("edit.pasteInPlace"), "Cmd+Alt+V", keymap::OnClash::Take));
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt), "edit.pasteInPlace");
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt_shift), std::nullopt);
  t.app().native_menu_texts = {{"edit.pasteInPlace", "Cmd+Alt+V"}};
  EXPECT_EQ(mk::paste_chord_command(t.app(), ctrl_alt), std::nullopt) << "the native bar shows the new chord";
}

}  // namespace
}  // namespace vt::app_ui
