/*
 * Covers the dialog's state without a set store: assigning chords and settling conflicts, typed
 * bindings, selection, capture of raw input, timed recording, Escape and the final outcome. Dialog
 * ties a keymap, options and text to a state that has begun on them, and an accepted action
 * changes that keymap at once, so tests read the result back as binding texts. Recorder builds on
 * Dialog and feeds it frames at times chosen by the test, with a repaint target that merely notes
 * the delays asked for. No test waits for real time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "keymap/tests/fixture.h"
#include "app-ui/dialogs/shortcuts/capture.h"
#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/tests/fake_text.h"
#include "ui/toolkit.h"

namespace vt::keymap::ui {
namespace {

using keymap::testing::binding;
using keymap::testing::entry;
using keymap::testing::trigger;
namespace ev = vt::ui::event;

// Takes a view so that literals and table entries can be passed alike; the CommandRef gets a
// string of its own.
CommandRef cmd(std::string_view id) { return CommandRef(std::string(id)); }

// About forty commands over the application scope, the "Text" context and local scopes, plain
// commands, a tool family, and Ctrl+Q reserved by the system, on the Linux keyboard.
Keymap dialog_keymap() {
  std::vector<Bindable> catalogue = keymap::testing::fixture_catalogue();
  // cmd.0 to cmd.17 start without shortcuts, so a test can bind one of them and know that what it
  // finds there came from its own action.
  for (int i = 0; i < 18; ++i) catalogue.push_back(entry("cmd." + std::to_string(i), "Application", {}));
  catalogue.push_back(entry("edit.copy", "Application", {"Cmd+C"}));
  catalogue.push_back(entry("edit.paste", "Application", {"Cmd+V"}));
  // Dereferenced without a check, which holds as long as this literal parses.
  const Chord quit = *Chord::parse("Cmd+Q");
  return Keymap(std::move(catalogue), keymap::testing::fixture_scopes(), Platform::Linux)
      .with_reserved(std::span<const Chord>(&quit, 1));
}

// The Env is built from the members above it and reads them during the test, so they are declared
// first. Leaving out the set store means that edits here live in the keymap alone.
struct Dialog {
  Keymap keymap = dialog_keymap();
  Options options;
  testing::FakeText text;
  DialogState state;
  Env env{keymap, options, text};
  Dialog() { state.begin(env); }
  [[nodiscard]] std::vector<std::string> bindings_of(std::string_view id) const {
    std::vector<std::string> out;
    const Bindable* e = keymap.bindable(cmd(id));
    // Passing the command's own scope lets the text leave out the prefix where the binding has
    // that scope: cmd.1 gives "Cmd+J", but "Text: Cmd+Alt+F" for a binding in another one.
    for (const Binding& b : keymap.bindings(cmd(id))) out.push_back(b.text(e->scope));
    return out;
  }
};

TEST(DialogCommit, TheSituationsAndTheirMessages) {
  struct Case {
    const char* what;
    ConflictPolicy policy;
    const char* command;
    const char* chord;
    const char* message;  // "" none
    bool error;
    std::vector<std::string> command_after;
    const char* holder;  // "" none
    std::vector<std::string> holder_after;
  };
  // The chords are canonical and the messages are in display form, so a row commits Cmd+Q and
  // expects Ctrl+Q in the text on Linux.
  const Case cases[] = {
      {"a free chord", ConflictPolicy::Ask, "cmd.1", "Cmd+J", "", false, {"Cmd+J"}, "", {}},
      {"reserved by the system", ConflictPolicy::TakeIt, "cmd.1", "Cmd+Q", "Ctrl+Q is reserved by the system", true,
       {}, "", {}},
      {"taken from the holder", ConflictPolicy::TakeIt, "cmd.1", "Cmd+K", "Ctrl+K was removed from view.kerning", false,
       {"Cmd+K"}, "view.kerning", {}},
      {"kept on both", ConflictPolicy::KeepBoth, "cmd.1", "Cmd+K", "Also used by view.kerning", false, {"Cmd+K"},
       "view.kerning", {"Cmd+K"}},
      // Ctrl folds into the primary modifier on Linux: file.send's Ctrl+S is file.save's Cmd+S too.
      {"taken from both across the folded modifier", ConflictPolicy::TakeIt, "cmd.1", "Ctrl+S",
       "Ctrl+S was removed from file.save, file.send", false, {"Ctrl+S"}, "file.save", {}},
      {"a holder in another scope is named with it", ConflictPolicy::TakeIt, "cmd.1", "Text: Cmd+Alt+F",
       "Ctrl+Alt+F was removed from tools.frame (Text)", false, {"Text: Cmd+Alt+F"}, "tools.frame", {"F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each row, since a row leaves chords taken and steps in the undo history.
    Dialog d;
    const Overrides before = d.keymap.overrides();
    const std::vector<std::string> holder_before = *c.holder ? d.bindings_of(c.holder) : std::vector<std::string>{};
    // The policy is passed in, so the options play no part. The one row with Ask uses a free
    // chord, which is why no row may leave a conflict open.
    d.state.commit_with(d.env, cmd(c.command), std::nullopt, binding(c.chord), c.policy);
    EXPECT_FALSE(d.state.conflict);
    if (*c.message) {
      ASSERT_TRUE(d.state.message);
      EXPECT_EQ(d.state.message->text, c.message);
      EXPECT_EQ(d.state.message->is_error, c.error);
      // The message offers Undo where another command lost its shortcut. Keeping both took nothing
      // away, and an error changed nothing.
      EXPECT_EQ(d.state.message->can_undo, c.policy == ConflictPolicy::TakeIt && !c.error);
      if (!c.error) {
        // With several holders the link leads to the first one named: file.save in the row that
        // also takes from file.send.
        EXPECT_EQ(d.state.message->go_to, cmd(c.holder));
      }
    } else {
      EXPECT_FALSE(d.state.message);
    }
    EXPECT_EQ(d.bindings_of(c.command), c.command_after);
    if (*c.holder) {
      // A holder loses just the clashing binding: tools.frame gives up its chord in the Text
      // context and keeps F.
      EXPECT_EQ(d.bindings_of(c.holder), c.holder_after);
    }
    // One user action, one undo step, which restores the keymap exactly.
    if (!c.error) {
      EXPECT_TRUE(d.state.changed);
      // Both sides have to come back in this single step, the new binding on the command and the
      // one taken from its holder.
      d.state.undo(d.env);
      EXPECT_EQ(d.keymap.overrides(), before);
      if (*c.holder) {
        EXPECT_EQ(d.bindings_of(c.holder), holder_before);
      }
      d.state.redo(d.env);
      EXPECT_EQ(d.bindings_of(c.command), c.command_after);
    } else {
      // A refused chord must not mark the dialog as changed either, or the host would be told of
      // changes that were not made.
      EXPECT_EQ(d.keymap.overrides(), before);
      EXPECT_FALSE(d.state.changed);
    }
  }
}

TEST(DialogCommit, AskingOpensTheBarAndItsAnswersAct) {
  Dialog d;
  const Overrides before = d.keymap.overrides();
  // No policy is passed, so the one in the options applies, and by default it asks.
  d.state.commit(d.env, cmd("cmd.2"), std::nullopt, binding("Cmd+S"));
  ASSERT_TRUE(d.state.conflict);
  // Both commands are named for one chord because file.send's Ctrl+S is the same key press as
  // Cmd+S on Linux.
  EXPECT_EQ(d.state.conflict->text, "\u26A0 Ctrl+S is used by file.save, file.send");
  EXPECT_EQ(d.keymap.overrides(), before);  // nothing until answered
  // Keep Both is not offered: the bar stays and nothing changes.
  d.options.keep_both = false;
  d.state.keep_both(d.env);
  EXPECT_TRUE(d.state.conflict);
  EXPECT_EQ(d.keymap.overrides(), before);
  d.options.keep_both = true;
  d.state.keep_both(d.env);
  EXPECT_FALSE(d.state.conflict);
  EXPECT_EQ(d.bindings_of("file.save"), std::vector<std::string>{"Cmd+S"});
  EXPECT_EQ(d.bindings_of("cmd.2"), std::vector<std::string>{"Cmd+S"});
  // Take It and Go: the chord moves and the row of the command that lost it is shown.
  Dialog g;
  // The query and the collapsed group could both hide the row of the command that lost its chord.
  // Going there has to clear them, or the scroll would have no row to aim at.
  g.state.query = "zzz";
  g.state.collapsed.insert("Edit");
  g.state.commit(g.env, cmd("cmd.3"), std::nullopt, binding("Cmd+K"));
  ASSERT_TRUE(g.state.conflict);
  g.state.take_it_and_go(g.env);
  EXPECT_EQ(g.state.selected, cmd("view.kerning"));
  EXPECT_TRUE(g.state.query.empty());
  EXPECT_TRUE(g.state.collapsed.empty());
  EXPECT_TRUE(g.state.scroll_to_selected);
  EXPECT_TRUE(g.bindings_of("view.kerning").empty());
  ASSERT_TRUE(g.state.message);
  EXPECT_TRUE(g.state.message->can_undo);
  // Undo still works after the jump: moving the selection and clearing the search did not use up
  // the step.
  g.state.undo(g.env);
  EXPECT_EQ(g.bindings_of("view.kerning"), std::vector<std::string>{"Cmd+K"});
  // Dismissing changes nothing.
  Dialog x;
  x.state.commit(x.env, cmd("cmd.4"), std::nullopt, binding("Cmd+S"));
  // Needs no Env, since dropping the bar touches neither the keymap nor the options.
  x.state.dismiss_conflict();
  EXPECT_FALSE(x.state.conflict);
  EXPECT_EQ(x.bindings_of("file.save"), std::vector<std::string>{"Cmd+S"});
}

TEST(DialogCommit, TheHostCheckAndTheBindingLimit) {
  Dialog d;
  // A returned text refuses the binding and becomes the message as it stands; nullopt lets it
  // through. The check sees the command as well as the binding, so F12 is refused for cmd.5 alone.
  d.options.validate = [](const Bindable& e, const Binding& b) -> std::optional<std::string> {
    if (e.command.id() == "cmd.5" && b.trigger.key() == Key::F12) return "F12 belongs to the debugger";
    return std::nullopt;
  };
  d.state.commit(d.env, cmd("cmd.5"), std::nullopt, binding("F12"));
  ASSERT_TRUE(d.state.message);
  EXPECT_EQ(d.state.message->text, "F12 belongs to the debugger");
  EXPECT_TRUE(d.state.message->is_error);
  // The host's sentence comes without a chord attached to the message.
  EXPECT_FALSE(d.state.message->chord);
  EXPECT_TRUE(d.bindings_of("cmd.5").empty());
  // Sixteen shortcuts fit; the seventeenth is refused with the limit named.
  for (int i = 1; i <= 16; ++i) d.state.commit(d.env, cmd("cmd.6"), std::nullopt, binding("Cmd+Alt+F" + std::to_string(i)));
  EXPECT_EQ(d.bindings_of("cmd.6").size(), 16u);
  // The sixteenth is still accepted silently, which puts the limit between 16 and 17.
  EXPECT_FALSE(d.state.message);
  d.state.commit(d.env, cmd("cmd.6"), std::nullopt, binding("Cmd+Alt+F17"));
  ASSERT_TRUE(d.state.message);
  EXPECT_EQ(d.state.message->text, "A command can have at most 16 shortcuts");
  // The refused shortcut does not push out an older one.
  EXPECT_EQ(d.bindings_of("cmd.6").size(), 16u);
}

TEST(DialogText, HolderLabelsAndTranslatedSentences) {
  Dialog d;
  // Four holders give three labels: the second file.save is dropped, a command the keymap does not
  // know appears by its id, and the binding in the Text context gets that scope in brackets.
  const std::vector<Holder> holders{{cmd("file.save"), binding("Cmd+S")},
                                    {cmd("gone.command"), binding("Cmd+S")},
                                    {cmd("file.save"), binding("Cmd+S")},
                                    {cmd("text.all"), binding("Text: Cmd+A")}};
  EXPECT_EQ(d.env.holder_labels(holders), "file.save, gone.command, text.all (Text)");
  // An Arabic interface isolates the chord and the labels in its sentences.
  Keymap km = dialog_keymap();
  const testing::FakeText arabic = testing::FakeText::arabic();
  Env env{km, d.options, arabic};
  // This state has not begun on any Env; a refused commit needs just the Env it is given.
  DialogState s;
  s.commit(env, cmd("cmd.1"), std::nullopt, binding("Cmd+Q"));
  ASSERT_TRUE(s.message);
  // The expected text goes through the same translation and formatting, so the comparison holds
  // whatever the Arabic wording is.
  EXPECT_EQ(s.message->text, plait_i18n::fmt(arabic.ui("{chord} is reserved by the system"), {{"chord", "Ctrl+Q"}}));
  // U+2068, the character that starts a directional isolate, takes three bytes in UTF-8, so the
  // first three bytes are that one character.
  EXPECT_EQ(s.message->text.substr(0, 3), "\u2068");
}

TEST(DialogField, TypedBindingsAndTheirErrors) {
  Dialog d;
  // Returns nothing on success and the error text otherwise. On success it also selects the
  // command and takes the context from the typed scope prefix.
  EXPECT_EQ(d.state.type_binding(d.env, cmd("cmd.7"), "Text: Cmd+A"), std::nullopt);
  EXPECT_EQ(d.state.selected, cmd("cmd.7"));
  EXPECT_EQ(d.state.context, "Text");
  ASSERT_TRUE(d.state.field);
  // Holders have the chord in the very scope that was typed; those who have it in another scope
  // that matters here are listed apart as elsewhere.
  ASSERT_EQ(d.state.field->holders.size(), 1u);
  EXPECT_EQ(d.state.field->holders[0].command, cmd("text.all"));
  // tools.select holds Cmd+A in the application scope, which the Text context layers over.
  ASSERT_EQ(d.state.field->elsewhere.size(), 1u);
  EXPECT_EQ(d.state.field->elsewhere[0].command, cmd("tools.select"));
  // The context changes: the field is derived again.
  d.state.set_context(d.env, std::nullopt);
  // Without a context the binding in the field loses its scope, so the typed "Text:" does not
  // linger from before.
  EXPECT_FALSE(d.state.field->binding.scope);
  struct Case {
    std::string text;
    const char* error;
  };
  // The limits apply to the whole input and to a part of it: the row with 70 letters after "Cmd+"
  // is refused for length and not as an unknown key.
  const Case cases[] = {
      {"", "empty shortcut"},
      {std::string(200, 'A'), "the shortcut is too long"},
      {"Cmd+" + std::string(70, 'Q'), "the shortcut is too long"},
      {"Cmd+Shift", "the shortcut has no key"},
      {"Cmd+Blorp", "unknown key Blorp"},
      {"Hyper+K", "unknown modifier Hyper"},
      {"Cmd+Cmd+K", "modifier Cmd given twice"},
      {"Cmd+K Cmd+J", "key sequences are not supported"},
      {"\x01: Cmd+K", "the scope name is not valid"},
  };
  for (const Case& c : cases) {
    // A fresh dialog per text, so that a field opened by another one cannot be mistaken for one
    // opened by this input.
    Dialog e;
    EXPECT_EQ(e.state.type_binding(e.env, cmd("cmd.7"), c.text), std::optional<std::string>(c.error)) << c.text;
    EXPECT_FALSE(e.state.field);
  }
  // Assigning the field never asks: the user saw who uses the chord.
  Dialog a;
  ASSERT_EQ(a.state.type_binding(a.env, cmd("cmd.8"), "Cmd+S"), std::nullopt);
  // Takes Cmd+S from file.save without a question although the default policy asks, because the
  // open field already listed the holders.
  a.state.assign_field(a.env);
  EXPECT_FALSE(a.state.conflict);
  EXPECT_FALSE(a.state.field);
  EXPECT_TRUE(a.bindings_of("file.save").empty());
  EXPECT_EQ(a.bindings_of("cmd.8"), std::vector<std::string>{"Cmd+S"});
}

TEST(DialogSelection, ContextsAndGoTo) {
  Dialog d;
  const auto contexts = DialogState::contexts(d.env, cmd("story.find"));
  ASSERT_FALSE(contexts.empty());
  // The empty first entry stands for the command's own scope. That is why Story, the scope of
  // story.find, must not appear again by name.
  EXPECT_EQ(contexts.front(), std::nullopt);
  EXPECT_EQ(std::count(contexts.begin(), contexts.end(), std::optional<std::string>("Story")), 0);
  EXPECT_EQ(contexts[1], "Application");
  EXPECT_NE(std::find(contexts.begin(), contexts.end(), std::optional<std::string>("Text")), contexts.end());
  d.state.select_row(cmd("cmd.1"));
  // A value other than 0 makes a reset visible: it survives selecting the same row again, while
  // going to another command sets it back to 0.
  d.state.focused_chip = 2;
  d.state.select_row(cmd("cmd.1"));
  EXPECT_EQ(d.state.focused_chip, 2u);  // the same command: nothing resets
  // Three separate filters are set, the query, the area and the conflict filter, and each could
  // hide file.save. go_to has to undo them all for the row to be listed.
  d.state.query = "nothing matches";
  d.state.set_area(AreaId::tools());
  d.state.filter = Filter::Conflicts;
  d.state.go_to(cmd("file.save"));
  EXPECT_EQ(d.state.selected, cmd("file.save"));
  EXPECT_TRUE(d.state.query.empty());
  EXPECT_EQ(d.state.area, AreaId::all());
  EXPECT_EQ(d.state.filter, Filter::All);
  EXPECT_EQ(d.state.focused_chip, 0u);
  // The command's row is certainly listed now.
  EXPECT_TRUE(d.state.lines(d.env).position(cmd("file.save")));
}

// ---- Capture and recording.

ev::Key key(std::string name, vt::ui::Modifiers m = {}, bool pressed = true, bool repeat = false) {
  // The event puts the modifiers last, while the helper takes them second, so that most calls can
  // leave out pressed and repeat.
  return ev::Key{std::move(name), pressed, repeat, m};
}
// Sets both flags. The cases that pass ctrl alone show that off the Mac this is enough to give a
// command chord.
vt::ui::Modifiers ctrl() { return {.ctrl = true, .command = true}; }
vt::ui::Modifiers shift() { return {.shift = true}; }

std::vector<std::string> texts(const std::vector<Chord>& chords, Platform p) {
  std::vector<std::string> out;
  for (const Chord& c : chords) out.push_back(c.display(p));
  return out;
}

TEST(Capture, KeysBecomeChordsAndNothingElseIsTyped) {
  struct Case {
    const char* what;
    std::vector<vt::ui::InputEvent> events;
    // Copy, cut and paste events carry no modifiers, so the chord is worked out from what is held
    // in the frame: a paste gives Ctrl+V with Ctrl held and Shift+Insert with Shift alone.
    vt::ui::Modifiers held;
    Platform platform;
    std::vector<std::string> chords;
  };
  const vt::ui::Modifiers mac_cmd{.command = true};
  // A clipboard event right after the key press that caused it is the same press and is absorbed,
  // once. After C, the first copy adds nothing and the second counts as a new Ctrl+C; after K, the
  // copy was not caused by the key and counts at once.
  const Case cases[] = {
      {"Ctrl+C delivered twice gives one chord", {key("C", ctrl()), ev::Copy{}}, ctrl(), Platform::Linux, {"Ctrl+C"}},
      {"a paste without its key press", {ev::Paste{"x"}}, ctrl(), Platform::Linux, {"Ctrl+V"}},
      {"Shift+Insert, then its paste", {key("Insert", shift()), ev::Paste{"x"}}, shift(), Platform::Linux,
       {"Shift+Insert"}},
      {"a paste with Shift alone is Shift+Insert", {ev::Paste{"x"}}, shift(), Platform::Linux, {"Shift+Insert"}},
      {"Shift+Delete, then its cut", {key("Delete", shift()), ev::Cut{}}, shift(), Platform::Linux, {"Shift+Delete"}},
      {"Ctrl+Insert, then its copy", {key("Insert", ctrl()), ev::Copy{}}, ctrl(), Platform::Linux, {"Ctrl+Insert"}},
      {"a copy after an unrelated key is its own chord", {key("K", ctrl()), ev::Copy{}}, ctrl(), Platform::Linux,
       {"Ctrl+K", "Ctrl+C"}},
      {"two copies: the second is a chord again", {key("C", ctrl()), ev::Copy{}, ev::Copy{}}, ctrl(), Platform::Linux,
       {"Ctrl+C", "Ctrl+C"}},
      {"Cmd+V on the Mac, key and paste", {key("V", mac_cmd), ev::Paste{"x"}}, mac_cmd, Platform::Mac, {"⌘V"}},
      {"releases and repeats give nothing", {key("K", ctrl(), false), key("K", ctrl(), true, true)}, ctrl(),
       Platform::Linux, {}},
      {"Ctrl+K off the Mac sets the command flag", {key("K", {.ctrl = true})}, {}, Platform::Linux, {"Ctrl+K"}},
      {"Tab is recorded", {key("Tab")}, {}, Platform::Linux, {"Tab"}},
      {"text and input methods are swallowed", {ev::Text{"k"}, ev::Ime{ev::Ime::Phase::commit, "ك"}}, {},
       Platform::Linux, {}},
      {"modifier keys alone and unknown keys", {key("Shift", shift()), key("VolumeUp")}, {}, Platform::Linux, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vt::ui::RawInput raw = vt::ui::RawInput::of(c.events);
    // Added behind the keys of every case to show that take removes keyboard events and leaves the
    // rest in place.
    raw.events.push_back(ev::PointerMoved{{3, 4}});
    const std::vector<Chord> chords = capture::take(raw, c.platform, c.held);
    EXPECT_EQ(texts(chords, c.platform), c.chords);
    // Only the pointer stays for the widgets.
    ASSERT_EQ(raw.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ev::PointerMoved>(raw.events[0]));
  }
  // Ctrl+K on the Linux keyboard is the command flag, never the Control one.
  vt::ui::RawInput raw = vt::ui::RawInput::of({key("K", {.ctrl = true})});
  const std::vector<Chord> c = capture::take(raw, Platform::Linux, {});
  ASSERT_EQ(c.size(), 1u);
  // Texts alone cannot show this, because both flags are displayed as Ctrl on Linux; a chord with
  // the wrong flag would look right and fail to match bindings written with Cmd.
  EXPECT_TRUE(c[0].mods.cmd);
  EXPECT_FALSE(c[0].mods.ctrl);
}

// Notes the requested delays instead of scheduling anything, so a test can check when the dialog
// wants its next frame.
struct Repaints : vt::ui::RepaintTarget {
  std::vector<std::chrono::milliseconds> asked;
  void repaint_after(std::chrono::milliseconds after) override { asked.push_back(after); }
};

struct Recorder : Dialog {
  std::shared_ptr<Repaints> repaints = std::make_shared<Repaints>();
  // Built from repaints, so that member has to be declared before it.
  vt::ui::Repainter repainter{repaints};
  void frame(double now, std::vector<vt::ui::InputEvent> events) {
    vt::ui::RawInput raw = vt::ui::RawInput::of(std::move(events));
    // The time is an argument in seconds, which lets a test step right up to the edge of the
    // window. No modifiers are passed as held; the key events bring their own.
    state.input(env, raw, {}, now, repainter);
  }
};

TEST(Recording, DoublePressesAroundTheWindow) {
  struct Case {
    double second;  // seconds after the first press
    std::vector<std::string> after;
  };
  // Both sides of 0.6 s.
  const Case cases[] = {{0.3, {"Cmd+J Cmd+J"}}, {0.599, {"Cmd+J Cmd+J"}}, {0.6, {"Cmd+J"}}, {0.7, {"Cmd+J"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    Recorder r;
    // Off by default. Without it the first press would commit at once and there would be no window
    // to test.
    r.options.double_press = true;
    r.state.record(r.env, target::Binding{cmd("cmd.9"), std::nullopt});
    r.frame(0.0, {key("J", ctrl())});
    ASSERT_TRUE(r.state.recording);
    ASSERT_FALSE(r.repaints->asked.empty());
    // Nothing else may happen after the first press, so the dialog has to ask for the frame in
    // which the window closes, here the full 600 ms.
    EXPECT_EQ(r.repaints->asked.back(), std::chrono::milliseconds(600));
    r.frame(c.second, {key("J", ctrl())});
    // At or after the window the timeout commits the first press and the second reaches nothing.
    EXPECT_FALSE(r.state.recording);
    EXPECT_EQ(r.bindings_of("cmd.9"), c.after);
  }
}

TEST(Recording, TheTimeoutCommitsWithoutFurtherInputAndAskedForTheFrame) {
  Recorder r;
  r.options.double_press = true;
  r.state.record(r.env, target::Binding{cmd("cmd.9"), std::nullopt});
  r.frame(1.0, {key("J", ctrl())});
  // An empty frame after 0.25 s commits nothing but asks again for what is left: 600 - 250 = 350
  // ms.
  r.frame(1.25, {});
  EXPECT_TRUE(r.state.recording);
  EXPECT_EQ(r.repaints->asked.back(), std::chrono::milliseconds(350));
  // 0.6 s after the press the window is closed, and a frame without any input is enough to commit
  // it.
  r.frame(1.6, {});
  EXPECT_FALSE(r.state.recording);
  EXPECT_EQ(r.bindings_of("cmd.9"), std::vector<std::string>{"Cmd+J"});
  // Two different chords in quick succession: the second only.
  Recorder q;
  q.options.double_press = true;
  q.state.record(q.env, target::Binding{cmd("cmd.9"), std::nullopt});
  // Both presses fall into one frame at the same time. L is not a repeat of J, so it takes its
  // place as the pending press and is committed once the window has passed.
  q.frame(1.0, {key("J", ctrl()), key("L", ctrl())});
  q.frame(2.0, {});
  EXPECT_EQ(q.bindings_of("cmd.9"), std::vector<std::string>{"Cmd+L"});
  // Without double presses the first press commits at once.
  Recorder o;
  o.state.record(o.env, target::Binding{cmd("cmd.9"), std::nullopt});
  // The same two presses as above, but J ends the recording, so L finds nothing that listens.
  o.frame(1.0, {key("J", ctrl()), key("L", ctrl())});
  EXPECT_FALSE(o.state.recording);
  EXPECT_EQ(o.bindings_of("cmd.9"), std::vector<std::string>{"Cmd+J"});
}

TEST(Recording, TargetsTheRemovalKeyAndEscape) {
  // Into the search field and into the detail pane's field.
  Recorder s;
  s.state.record(s.env, target::Search{});
  s.frame(1.0, {key("K", ctrl())});
  // The search field gets the display form, as the user would type it, whereas bindings are kept
  // with Cmd.
  EXPECT_EQ(s.state.query, "Ctrl+K");
  Recorder f;
  f.state.record(f.env, target::Field{cmd("cmd.10")});
  f.frame(1.0, {key("K", ctrl())});
  ASSERT_TRUE(f.state.field);
  ASSERT_EQ(f.state.field->holders.size(), 1u);
  EXPECT_EQ(f.state.field->holders[0].command, cmd("view.kerning"));
  // Recording into the field only fills it and looks up the holders; the binding is made when the
  // field is assigned.
  EXPECT_TRUE(f.bindings_of("cmd.10").empty());
  // Re-recording a binding: Backspace is recorded unless it is the removal key.
  for (const bool clears : {false, true}) {
    Recorder r;
    r.options.delete_clears = clears;
    r.state.commit(r.env, cmd("cmd.11"), std::nullopt, binding("Cmd+J"));
    // The second member is the binding to be replaced, where nullopt would add a new one.
    r.state.record(r.env, target::Binding{cmd("cmd.11"), binding("Cmd+J")});
    r.frame(1.0, {key("Backspace")});
    EXPECT_FALSE(r.state.recording);
    // With the option on, Backspace removes Cmd+J and leaves the command empty; with it off,
    // Backspace itself takes the place of Cmd+J.
    EXPECT_EQ(r.bindings_of("cmd.11"), clears ? std::vector<std::string>{} : std::vector<std::string>{"Backspace"});
  }
  // Escape ends a recording without a result and is never recorded.
  Recorder e;
  e.state.record(e.env, target::Binding{cmd("cmd.12"), std::nullopt});
  e.frame(1.0, {key("Escape")});
  EXPECT_FALSE(e.state.recording);
  EXPECT_TRUE(e.bindings_of("cmd.12").empty());
  // A dialog that only shows shortcuts records into the search field alone.
  Recorder v;
  v.options.editable = false;
  // Refused when it is asked for, so no recording starts that could take keys and then have
  // nowhere to put them.
  v.state.record(v.env, target::Binding{cmd("cmd.12"), std::nullopt});
  EXPECT_FALSE(v.state.recording);
  v.state.record(v.env, target::Search{});
  EXPECT_TRUE(v.state.recording);
}

TEST(DialogKeys, EscapeClosesTheInnermostOpenThing) {
  Recorder d;
  d.state.ask_reset_all();
  // The field opened here and the question opened before it both have to survive the commits
  // below, as the ladder starts with everything open.
  ASSERT_EQ(d.state.type_binding(d.env, cmd("cmd.13"), "Cmd+J"), std::nullopt);
  d.state.commit(d.env, cmd("cmd.13"), std::nullopt, binding("Cmd+S"));
  ASSERT_TRUE(d.state.conflict);
  // A new recording drops the bar.
  d.state.record(d.env, target::Search{});
  EXPECT_FALSE(d.state.conflict);
  d.state.stop_recording();
  d.state.commit(d.env, cmd("cmd.13"), std::nullopt, binding("Cmd+S"));
  ASSERT_TRUE(d.state.conflict && d.state.prompt && d.state.field);
  d.state.set_form = SetForm{"Mine", std::nullopt, false, true};
  d.state.review = Review{};
  // Set directly because starting a recording through record would drop the conflict bar, as seen
  // above.
  d.state.recording = Recording{target::Search{}, std::nullopt, 0.0};
  // One rung per press: recording, conflict bar, question, set form, import review, field, and
  // then the dialog itself is cancelled.
  const auto open = [&] {
    // Listed in the order in which Escape closes them; the expected values rely on that order.
    return std::vector<bool>{d.state.recording.has_value(), d.state.conflict.has_value(), d.state.prompt.has_value(),
                             d.state.set_form.has_value(), d.state.review.has_value(), d.state.field.has_value()};
  };
  for (std::size_t rung = 0; rung < 6; ++rung) {
    // After press number rung + 1 that rung and the earlier ones are closed and the later ones
    // still open. For rung 1, recording and conflict are false and the other four true.
    std::vector<bool> expected(6, false);
    for (std::size_t later = rung + 1; later < 6; ++later) expected[later] = true;
    d.state.escape(d.env);
    EXPECT_EQ(open(), expected) << "after press " << rung + 1;
    EXPECT_EQ(d.state.phase, 1u);
  }
  // The seventh press finds nothing open and cancels the dialog.
  d.state.escape(d.env);
  EXPECT_EQ(d.state.phase, 2u);
  EXPECT_TRUE(d.state.outcome && std::holds_alternative<outcome::Cancel>(*d.state.outcome));
}

TEST(DialogOutcome, FinishReportsChangesOnce) {
  Dialog d;
  // Nothing was done yet, so the host gets no outcome at all.
  EXPECT_FALSE(d.state.finish());
  d.state.commit(d.env, cmd("cmd.14"), std::nullopt, binding("Cmd+J"));
  const std::optional<Outcome> o = d.state.finish();
  ASSERT_TRUE(o);
  EXPECT_TRUE(std::holds_alternative<outcome::Changed>(*o));
  // Reporting the change also clears it, so a host that calls this every frame hears of it once.
  EXPECT_FALSE(d.state.finish());
  // An outcome that is already set is handed out as it is, even without any new change.
  d.state.outcome = outcome::Ok{};
  EXPECT_TRUE(std::holds_alternative<outcome::Ok>(*d.state.finish()));
}

}  // namespace
}  // namespace vt::keymap::ui
