// The keyboard map: its layout tables and sizes, the chord index against one built afresh, and the
// map drawn in the dialog with held and latched modifiers, picked keys and Assign to Selected.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keymap/editor.h"
#include "app-ui/dialogs/shortcuts/tests/dialog_run.h"
#include "app-ui/dialogs/shortcuts/view/keyboard.h"
#include "ui/access.h"

namespace vt::keymap::ui {
namespace {

namespace kb = view::keyboard;
using keymap::testing::binding;

// [SECTION] Tables and sizes

TEST(KeyboardLayout, EightyThreeCapsInRowsOfFifteenUnitsAndANavigationBlock) {
  for (const bool mac : {false, true}) {
    SCOPED_TRACE(mac ? "macOS" : "other");
    const auto& caps = kb::caps(mac);
    EXPECT_EQ(caps.size(), 83u);
    // Right edge reached in each of the six rows, in key units, leaving out the navigation block.
    float main_right[6] = {};
    std::size_t nav = 0, modifiers = 0, system = 0;
    for (const kb::Placed& p : caps) {
      ASSERT_LT(p.row, 6u);
      // The block's left edge alone decides which side a cap counts for; its caps must be ordinary
      // keys and fit within three units.
      if (p.x >= kb::k_navigation_left) {
        ++nav;
        EXPECT_EQ(p.cap.kind, kb::CapKind::Key);
        EXPECT_LE(p.x + p.cap.width, kb::k_navigation_left + 3.0f);
      } else {
        main_right[p.row] = std::max(main_right[p.row], p.x + p.cap.width);
      }
      // The comparison adds 0 or 1, so this counts caps of that kind.
      modifiers += p.cap.kind == kb::CapKind::Modifier;
      system += p.cap.kind == kb::CapKind::System;
    }
    // A cap added, removed or resized without balancing its row shows up here as a ragged right
    // edge.
    for (const float right : main_right) EXPECT_FLOAT_EQ(right, 15.0f);
    EXPECT_EQ(nav, 10u);
    // Two Shifts, then the bottom row's four (macOS: Control, Option, Command twice over six) .
    EXPECT_EQ(modifiers, mac ? 8u : 6u);
    EXPECT_EQ(system, mac ? 0u : 2u);
  }
  // Up stands in the middle column of row 4.
  const auto up = std::ranges::find_if(kb::caps(false), [](const kb::Placed& p) {
    return p.cap.kind == kb::CapKind::Key && p.cap.code == key::index(Key::Up);
  });
  // Stops the test before the iterator is dereferenced if no cap carries Up.
  ASSERT_NE(up, kb::caps(false).end());
  EXPECT_EQ(up->row, 4u);
  // With columns one unit wide, a middle column at 16.5 puts the block between 15.5 and 18.5,
  // which agrees with the 18.5 units the key size divides the width by.
  EXPECT_FLOAT_EQ(up->x, 16.5f);
}

TEST(KeyboardLayout, SizesClampOnBothSidesOfTheirLimits) {
  // Key size: the smaller of width / 18.5 and height / 6.25, at least 1.
  EXPECT_FLOAT_EQ(kb::key_size(370.0f, 1000.0f), 20.0f);
  // Here the height decides: 125 / 6.25 is 20, while 1000 / 18.5 would allow about 54.
  EXPECT_FLOAT_EQ(kb::key_size(1000.0f, 125.0f), 20.0f);
  // 10 / 18.5 is about 0.54, so the lower limit of 1 applies.
  EXPECT_FLOAT_EQ(kb::key_size(10.0f, 10.0f), 1.0f);
  EXPECT_FLOAT_EQ(kb::row_top(0, 20.0f), 0.0f);
  // The first row is followed by a gap of a quarter key: 20 + 5 = 25. Later rows add no further
  // gap, so row 5 starts at 5 * 20 + 5 = 105.
  EXPECT_FLOAT_EQ(kb::row_top(1, 20.0f), 25.0f);
  EXPECT_FLOAT_EQ(kb::row_top(5, 20.0f), 105.0f);
  // The list: 30 % within 160–320, never over half.
  EXPECT_FLOAT_EQ(kb::list_width(800.0f), 240.0f);
  // 30 % of 500 is 150, raised to the minimum of 160.
  EXPECT_FLOAT_EQ(kb::list_width(500.0f), 160.0f);
  // The half-width limit wins over the minimum: 90 would be raised to 160, but half of 300 is 150.
  EXPECT_FLOAT_EQ(kb::list_width(300.0f), 150.0f);
  // 30 % would be 600, cut to the maximum.
  EXPECT_FLOAT_EQ(kb::list_width(2000.0f), 320.0f);
  struct Case {
    float h, inset, font, padding;
  };
  // One height below the lower limits, one between and one above the upper limits. At 30 the
  // values are in proportion (5 %, 26 % and 10 % of the height); at 10 the font would be 2.6 and
  // is held at 7, at 60 it would be 15.6 and is held at 12.
  for (const Case c : {Case{10.0f, 1.0f, 7.0f, 2.0f}, Case{30.0f, 1.5f, 7.8f, 3.0f}, Case{60.0f, 2.0f, 12.0f, 4.0f}}) {
    SCOPED_TRACE(c.h);
    const kb::CapMetrics m = kb::metrics(c.h);
    EXPECT_FLOAT_EQ(m.inset, c.inset);
    EXPECT_FLOAT_EQ(m.font, c.font);
    EXPECT_FLOAT_EQ(m.padding, c.padding);
  }
  EXPECT_EQ(kb::small_rows(40.0f, 10.0f), 1u);
  // The second row appears just past the threshold, not at it; the main text's threshold is tested
  // the same way at 30.
  EXPECT_EQ(kb::small_rows(40.5f, 10.0f), 2u);
  EXPECT_EQ(kb::main_rows(30.0f, 10.0f, false), 1u);
  EXPECT_EQ(kb::main_rows(30.5f, 10.0f, false), 2u);
  // With the last argument true, even a height of 90 gives a single row.
  EXPECT_EQ(kb::main_rows(90.0f, 10.0f, true), 1u);
}

TEST(KeyboardLayout, CapNamesAndModifierWordsPerPlatform) {
  struct Case {
    Key key;
    const char* mac;
    const char* other;
  };
  // Space is blank on a Mac cap, so an empty name is a valid result and not a failed lookup.
  const Case cases[] = {{Key::Escape, "esc", "Esc"},           {Key::Tab, "tab", "Tab"},
                        {Key::Backspace, "delete", "Backspace"}, {Key::Enter, "return", "Enter"},
                        {Key::Space, "", "Space"},             {Key::Insert, "ins", "Ins"},
                        {Key::Delete, "fwd del", "Del"},       {Key::PageUp, "page up", "PgUp"},
                        {Key::PageDown, "page down", "PgDn"},  {Key::Up, "\u2191", "\u2191"},
                        {Key::F5, "F5", "F5"},                 {Key::Semicolon, ";", ";"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(key::name(c.key));
    EXPECT_EQ(kb::cap_name(c.key, true), c.mac);
    EXPECT_EQ(kb::cap_name(c.key, false), c.other);
  }
  // Off a Mac both modifiers read Ctrl, in line with Ctrl folding into the command flag there.
  EXPECT_EQ(kb::mod_word(kb::Modifier::Command, false), "Ctrl");
  EXPECT_EQ(kb::mod_word(kb::Modifier::Control, false), "Ctrl");
  EXPECT_EQ(kb::mod_word(kb::Modifier::Alt, true), "Option");
  EXPECT_EQ(kb::mod_word(kb::Modifier::Command, true), "Command");
}

TEST(KeyboardLayout, CapTextsWrapToTheirRowsAndCutTheLastWithAnEllipsis) {
  // Measures one unit per code point by skipping UTF-8 continuation bytes. The ellipsis takes
  // three bytes but counts as 1, so the expected lines can be checked by counting characters.
  const auto chars = [](std::string_view t) {
    float n = 0.0f;
    for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0.0f : 1.0f;
    return n;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(kb::wrap("Copy", 8.0f, 2, chars), Lines{"Copy"});
  // The last permitted line takes the remaining text and is cut to fit: seven characters and the
  // ellipsis make 8.
  EXPECT_EQ(kb::wrap("Select All Items", 8.0f, 2, chars), (Lines{"Select", "All Ite\u2026"}));
  EXPECT_EQ(kb::wrap("Select All Items", 8.0f, 1, chars), Lines{"Select \u2026"});
  // The row count is a maximum; unused rows are not returned as empty lines.
  EXPECT_EQ(kb::wrap("Select All", 8.0f, 3, chars), (Lines{"Select", "All"}));
  // A word wider than the line is broken inside: four letters, then three and the ellipsis.
  EXPECT_EQ(kb::wrap("Abcdefghijkl", 4.0f, 2, chars), (Lines{"Abcd", "efg\u2026"}));
  EXPECT_TRUE(kb::wrap("Copy", 8.0f, 0, chars).empty());
}

TEST(KeyboardLayout, ClassesModifierLatchesAndTheKeyListOrder) {
  // The two holders share a trigger and differ in scope, so the class can depend on the scope
  // alone. Holders of both sorts give 3, the sum of the single classes 1 and 2.
  const std::vector<KeyHolder> app{{CommandRef("a"), *Trigger::parse("F"), "Application"}};
  const std::vector<KeyHolder> panel{{CommandRef("p"), *Trigger::parse("F"), "Text"}};
  std::vector<KeyHolder> both = app;
  both.push_back(panel.front());
  EXPECT_EQ(kb::key_class({}), 0);
  EXPECT_EQ(kb::key_class(app), 1);
  EXPECT_EQ(kb::key_class(panel), 2);
  EXPECT_EQ(kb::key_class(both), 3);
  // A held modifier is never latched on by a click; a click on one not held toggles the latch.
  const Mods shift{false, false, false, true};
  EXPECT_EQ(kb::after_click({}, shift, kb::Modifier::Shift), Mods{});
  // A latch already set is cleared by the click even while the key is down.
  EXPECT_EQ(kb::after_click(shift, shift, kb::Modifier::Shift), Mods{});
  EXPECT_EQ(kb::after_click({}, {}, kb::Modifier::Shift), shift);
  EXPECT_EQ(kb::after_click(shift, {}, kb::Modifier::Shift), Mods{});
  // Held and latched modifiers are joined: Shift held and another flag latched give both.
  EXPECT_EQ(kb::effective(shift, {true, false, false, false}, false), (Mods{true, false, false, true}));
  EXPECT_EQ(kb::effective(shift, {}, true), Mods{}) << "nothing held counts while recording";
  // Ctrl folds into the command flag off a Mac: one chord, listed by modifiers then command id.
  const Keymap km = testing::table_keymap();
  KeyboardState keys;
  // The reference points into the index obtained from keys, so keys has to stay alive while it is
  // used.
  const KeyIndex& index = *keys.index(km);
  std::vector<std::string> on_s;
  for (const KeyHolder& h : kb::holders_of(index, {false, true, false, false}, Key::S, Platform::Linux))
    on_s.push_back(h.command.id());
  // Sorted so that the check covers which commands share the chord, not their order.
  std::ranges::sort(on_s);
  EXPECT_EQ(on_s, (std::vector<std::string>{"file.save", "file.send"}));
  std::vector<std::string> listed;
  for (const kb::ListEntry& e : kb::entries_on(index, Key::F)) listed.push_back(e.chord.canonical() + " " + e.holder->command.id());
  // The chord without modifiers comes first, and its two commands follow in id order. Frame Tool
  // is listed once per chord; its Text scope does not show because the canonical chord leaves
  // scopes out.
  EXPECT_EQ(listed, (std::vector<std::string>{"F tools.frame", "F tools.rect", "Cmd+Shift+F edit.flip",
                                               "Cmd+Alt+F tools.frame"}));
}

// The index a dialog keeps answers every cap as one built afresh would, over random edits, undos,
// platforms and modifier states; it is not rebuilt while the overrides stay the same.
RC_GTEST_PROP(KeyboardIndexProperty, CachedIndexAnswersEveryCapAsAFreshOne, ()) {
  // The same catalogue on two platforms; km points at the one being edited, and the last switch
  // case below swaps it.
  Keymap maps[] = {testing::table_keymap(Platform::Linux), testing::table_keymap(Platform::Mac)};
  Keymap* km = &maps[0];
  EditSession session = EditSession::begin(*km);
  KeyboardState keys;
  const std::vector<std::string> chords{"Cmd+S", "Ctrl+S", "F", "Cmd+Alt+F", "Shift+F", "Text: Cmd+B", "Ctrl+Shift+K"};
  // The upper bound is exclusive, so a run has 1 to 39 steps.
  const auto n = *rc::gen::inRange(1, 40);
  for (int step = 0; step < n; ++step) {
    // Holds a copy of the id, so the reference does not depend on the entry while the keymap is
    // edited.
    const CommandRef command(std::string(km->entries()[*rc::gen::inRange<std::size_t>(0, km->size())].command.id()));
    switch (*rc::gen::inRange(0, 6)) {
      // Results are dropped on purpose: an edit that changes nothing is a valid step too, since
      // the index must be right after it as well.
      case 0: (void)session.assign(*km, command, binding(*rc::gen::elementOf(chords)), OnClash::Take); break;
      case 1: (void)session.assign(*km, command, binding(*rc::gen::elementOf(chords)), OnClash::KeepBoth); break;
      case 2: (void)session.clear(*km, command); break;
      case 3: (void)session.undo(*km); break;
      case 4: (void)session.redo(*km); break;
      case 5: {
        Keymap* other = &maps[km == &maps[0] ? 1 : 0];
        // The overrides move along, so the dialog's index meets the same user changes under
        // another platform. An index reused across the switch would fold Ctrl wrongly.
        other->set_overrides(km->overrides());
        km = other;
        // The old session was begun on the other keymap, so editing starts with a new one.
        session = EditSession::begin(*km);
        break;
      }
    }
    // Four modifier flags give the 16 bit patterns 0 to 15.
    const Mods held = Mods::from_bits(*rc::gen::inRange(0u, 16u));
    const Mods latched = Mods::from_bits(*rc::gen::inRange(0u, 16u));
    const Mods eff = kb::effective(held, latched, *rc::gen::arbitrary<bool>());
    const std::shared_ptr<const KeyIndex> cached = keys.index(*km);
    // Asking again without an edit must return the same object, not merely an equal one.
    RC_ASSERT(keys.index(*km).get() == cached.get());
    // The temporary state is gone after this line; the shared pointer keeps its index alive for
    // the loop.
    const std::shared_ptr<const KeyIndex> fresh = KeyboardState{}.index(*km);
    for (const kb::Placed& p : kb::caps(km->platform() == Platform::Mac)) {
      // Modifier and system caps are skipped because key::at is meant for the code of an ordinary
      // key.
      if (p.cap.kind != kb::CapKind::Key) continue;
      const Key k = key::at(p.cap.code);
      const auto a = kb::holders_of(*cached, eff, k, km->platform());
      const auto b = kb::holders_of(*fresh, eff, k, km->platform());
      // Copied into vectors to compare contents and order element by element.
      RC_ASSERT(std::vector<KeyHolder>(a.begin(), a.end()) == std::vector<KeyHolder>(b.begin(), b.end()));
      // The key list is compared by length alone.
      RC_ASSERT(kb::entries_on(*cached, k).size() == kb::entries_on(*fresh, k).size());
    }
  }
}

// [SECTION] The map in the dialog

struct KeyboardRun : DialogRun {
  KeyboardRun() : DialogRun(testing::table_keymap()) {
    // Set before the first frame, so that the map's tags exist by the time a test looks them up or
    // clicks.
    options.keyboard_map = true;
    frame();
    frame();
  }
  /// The description assistive technology hears for the key's cap: its class.
  [[nodiscard]] std::string cap_class(const std::string& name) {
    // Nodes carry no tag, so the cap is found through the label its tag reported in the last pass.
    // The result "none" means no such button was found, which differs from a cap described as "Not
    // assigned".
    for (const vt::ui::access::Node& n : vt::ui::access::nodes(h.tk))
      if (n.role == vt::ui::access::Role::button && n.description && labels.contains("shortcuts.key." + name) &&
          n.label == labels.at("shortcuts.key." + name))
        return *n.description;
    return "none";
  }
  void click_with(const std::string& tag, vt::ui::Modifiers m) {
    // A failed assertion leaves this helper only; the calling test carries on.
    ASSERT_TRUE(tags.contains(tag)) << tag;
    const vt::ui::Vec2 p = centre(tag);
    // The modifiers travel with the key event and both button events, so they still count as held
    // when the click is handled. The plain click() sends none.
    frame({t::key("Shift", m), t::move_to(p)});
    frame({vt::ui::event::PointerButton{p, 0, true, m}});
    frame({vt::ui::event::PointerButton{p, 0, false, m}});
    frame();
  }
};

TEST(KeyboardMap, HeldAndLatchedModifiersChangeWhichCapsAreUsed) {
  KeyboardRun run;
  ASSERT_TRUE(run.tags.contains("shortcuts.key.C") && run.tags.contains("shortcuts.key.F"));
  // Linux: three toggles; Ctrl is the command flag.
  EXPECT_TRUE(run.tags.contains("shortcuts.mod.cmd") && run.tags.contains("shortcuts.mod.alt") &&
              run.tags.contains("shortcuts.mod.shift"));
  EXPECT_FALSE(run.tags.contains("shortcuts.mod.ctrl"));
  EXPECT_EQ(run.cap_class("C"), "Not assigned");
  EXPECT_EQ(run.cap_class("F"), "Application");
  EXPECT_EQ(run.cap_class("B"), "Not assigned");
  // Ctrl latched: Copy's Ctrl+C and Bold's text-panel Ctrl+B.
  run.click("shortcuts.mod.cmd");
  EXPECT_TRUE(run.state.latched_mods.cmd);
  EXPECT_EQ(run.cap_class("C"), "Application");
  EXPECT_EQ(run.cap_class("B"), "Panel or context");
  // F alone belongs to the tools; with Ctrl latched the cap stands for Ctrl+F, which no command
  // has.
  EXPECT_EQ(run.cap_class("F"), "Not assigned");
  EXPECT_EQ(run.labels.at("shortcuts.key.C"), "Ctrl+C: Copy");
  // Shift held as well: Flip's Ctrl+Shift+F; clicking Shift while it is held latches nothing.
  run.frame({t::key("Shift", {.shift = true, .command = true})});
  run.frame();
  // The command flag and the held Shift together make Ctrl+Shift+F.
  EXPECT_EQ(run.cap_class("F"), "Application");
  run.click_with("shortcuts.mod.shift", {.shift = true});
  EXPECT_FALSE(run.state.latched_mods.shift);
  // Let go: a click now latches it.
  run.frame({t::key_up("Shift", {})});
  run.click("shortcuts.mod.shift");
  EXPECT_TRUE(run.state.latched_mods.shift);
  EXPECT_EQ(run.cap_class("F"), "Application");
  // A second click on each toggle releases it, which brings the caps back to their state without
  // modifiers.
  run.click("shortcuts.mod.shift");
  run.click("shortcuts.mod.cmd");
  EXPECT_EQ(run.state.latched_mods, Mods{});
  EXPECT_EQ(run.cap_class("F"), "Application");
}

TEST(KeyboardMap, AClickedCapListsItsUsersAndAssignToSelectedGivesTheSelectedCommandItsChord) {
  KeyboardRun run;
  EXPECT_FALSE(run.tags.contains("shortcuts.assignKey")) << "no key picked: only the hint";
  // Without a selected command the button is there but does nothing.
  run.click("shortcuts.key.R");
  // R is picked by now, so the button exists, but no command is selected to receive the chord.
  run.click("shortcuts.assignKey");
  EXPECT_EQ(run.km.overrides(), testing::table_keymap().overrides());
  run.click("shortcuts.key.F");
  ASSERT_EQ(run.state.picked_key, Key::F);
  // Every command on F whatever its modifiers, with a link that goes to it.
  std::vector<std::string> listed;
  // Entries are numbered from 0 without gaps, so the first missing label ends the list.
  for (int i = 0; run.labels.contains("shortcuts.keylist." + std::to_string(i)); ++i)
    listed.push_back(run.labels.at("shortcuts.keylist." + std::to_string(i)));
  // The scope in parentheses tells Frame Tool's text binding from its application one.
  EXPECT_EQ(listed, (std::vector<std::string>{"Frame Tool", "Rectangle Tool", "Flip", "Frame Tool (Text)"}));
  // Index 2 is the third entry, Flip; following it selects the command while the picked key stays.
  run.click("shortcuts.keylist.2");
  EXPECT_EQ(run.selected(), "edit.flip");
  ASSERT_TRUE(run.tags.contains("shortcuts.assignKey"));
  // Rotate has no default shortcut, so whatever it holds afterwards came from the button.
  run.click("shortcuts.row.edit.rotate");
  ASSERT_EQ(run.selected(), "edit.rotate");
  run.click("shortcuts.mod.alt");
  run.click("shortcuts.assignKey");
  const std::vector<Binding> got = run.km.bindings(CommandRef("edit.rotate"));
  ASSERT_EQ(got.size(), 1u);
  // The chord joins the latched Alt with F, the key picked before the selection changed.
  EXPECT_EQ(got.front().trigger.canonical(), "Alt+F");
  // No scope is stored: the binding applies in the command's own scope.
  EXPECT_FALSE(got.front().scope);
  // The cap now names Rotate; one undo step takes it back.
  EXPECT_EQ(run.labels.at("shortcuts.key.F"), "Alt+F: Rotate");
  // Undo runs outside a frame, so it needs an environment of its own over the same keymap and
  // options that the dialog was drawn with.
  Env env{run.km, run.options, run.text, nullptr, keymap::testing::default_only()};
  run.state.undo(env);
  EXPECT_TRUE(run.km.bindings(CommandRef("edit.rotate")).empty());
}

}  // namespace
}  // namespace vt::keymap::ui
