// The toolkit's events through the keymap's dispatcher: what each event becomes, the held
// modifiers, the Latin facts of the platform layer, and a frame whose consumed events leave the
// list while the others keep their order; injected key presses take the same road.

#include <gtest/gtest.h>

#include "app-ui/app/control/handle.h"
#include "app-ui/commands/menus/key_events.h"
#include "app-ui/tests/app_kit.h"
#include "keymap/keymap.h"

namespace vt::app_ui {
namespace {

using ui::InputEvent;
namespace tk = keymap::toolkit;

// Two bindings that are matched differently: one on a character that needs Shift, one on a bare
// letter that also types text. Both literals must parse, since the result is dereferenced
// unchecked.
keymap::Keymap shortcuts() {
  std::vector<keymap::Bindable> catalogue;
  for (auto [id, text] : {std::pair{"help.shortcuts", "Cmd+?"}, std::pair{"tools.type", "T"}}) {
    keymap::Bindable b(keymap::CommandRef(id), id, keymap::Scope::app());
    catalogue.push_back(std::move(b).with_default(*keymap::Binding::parse(text)));
  }
  return keymap::Keymap(std::move(catalogue), keymap::Scopes{}, keymap::k_build_platform);
}

ui::event::Key key(std::string name, bool pressed, ui::Modifiers mods = {}, std::string shifted = {}) {
  ui::event::Key k;
  // Copied before the next line moves the string away. In the other order the physical name would
  // be read from a moved-from string.
  k.physical = name;
  k.key = std::move(name);
  k.pressed = pressed;
  k.modifiers = mods;
  k.shifted = std::move(shifted);
  return k;
}

// Control sets both the ctrl and the command flag, which is how a Control press has to look for a
// Cmd binding to match it.
constexpr ui::Modifiers k_ctrl_shift{.shift = true, .ctrl = true, .command = true};

TEST(KeyEvents, EachEventAsTheDispatcherReadsIt) {
  // Key, physical key and Latin character are all given different values, so a conversion that
  // mixed them up would fail the comparison.
  ui::event::Key k = key("Q", true, {.alt = true});
  k.physical = "A";
  k.latin = "a";
  k.latin_layout = false;
  tk::KeyEvent want;
  want.key = "Q";
  want.physical = "A";
  want.latin = U'a';
  want.mods.alt = true;
  EXPECT_EQ(keys::event_of(k), tk::Event(want));
  k.latin = "ab";
  want.latin = std::nullopt;
  EXPECT_EQ(keys::event_of(k), tk::Event(want)) << "a Latin character is one character";
  EXPECT_EQ(keys::event_of(ui::event::Text{"x"}), tk::Event(tk::Text{"x"}));
  EXPECT_EQ(keys::event_of(ui::event::Paste{"p"}), tk::Event(tk::Paste{"p"}));
  EXPECT_EQ(keys::event_of(ui::event::Cut{}), tk::Event(tk::Cut{}));
  EXPECT_EQ(keys::event_of(ui::event::Copy{}), tk::Event(tk::Copy{}));
  EXPECT_EQ(keys::event_of(ui::event::Focus{false}), tk::Event(tk::Focus{false}));
  // A pointer event has no counterpart in the dispatcher and becomes Other.
  EXPECT_EQ(keys::event_of(ui::event::PointerMoved{}), tk::Event(tk::Other{}));
  // The command flag is Control here; the Mac Command key is never held.
  EXPECT_EQ(keys::modifiers_of(k_ctrl_shift), (tk::Modifiers{false, true, true, false, true}));

  const std::vector<InputEvent> events{key("A", true, {.alt = true}), ui::event::Text{"a"},
                                       ui::event::PointerButton{{}, 0, true, {.shift = true}}, ui::event::Text{"b"}};
  // The last event that carries modifiers decides. The key says Alt, the later button says Shift,
  // and the trailing text says nothing, so Shift is held and the starting Control is forgotten.
  EXPECT_EQ(keys::held_after(events, {.ctrl = true}), (ui::Modifiers{.shift = true}));
  // Text carries no modifiers, so the starting value passes through unchanged.
  EXPECT_EQ(keys::held_after({ui::event::Text{"a"}}, {.ctrl = true}), (ui::Modifiers{.ctrl = true}));
  // A reports a Latin layout, B a non-Latin one, and C is left as built. The input as a whole
  // takes B's answer.
  std::vector<InputEvent> reported{key("A", true), key("B", true), key("C", true)};
  std::get<ui::event::Key>(reported[0]).latin_layout = true;
  std::get<ui::event::Key>(reported[1]).latin_layout = false;
  const tk::Input input = keys::input_of(reported, 2.5, {});
  EXPECT_EQ(input.latin_layout, false) << "the last report counts";
  EXPECT_EQ(input.time, 2.5);
  EXPECT_EQ(input.events.size(), 3u);
}

TEST(KeyEvents, AFrameLosesWhatItsHitsConsumed) {
  const keymap::Keymap keymap = shortcuts();
  keymap::Dispatcher d;
  // Seven events go in. The Slash press, the T press and the text that T typed are consumed, which
  // leaves the two pointer moves and the two releases in their old order.
  std::vector<InputEvent> events{ui::event::PointerMoved{{1, 2}}, key("Slash", true, k_ctrl_shift, "?"),
                                 key("T", true), ui::event::Text{"t"}, ui::event::PointerMoved{{3, 4}},
                                 key("T", false), key("Slash", false, k_ctrl_shift)};
  // Returns the hits and edits the event list in place, so both have to be checked.
  const std::vector<keymap::Hit> hits = keys::dispatch(d, events, 0.0, {}, keymap, {});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].command.key(), "help.shortcuts");
  // The hit reports the trigger as it was bound, Cmd+?, and not the Shift and Slash that produced
  // it.
  EXPECT_EQ(hits[0].trigger, keymap::Trigger(*keymap::Chord::parse("Cmd+?")));
  EXPECT_EQ(hits[1].command.key(), "tools.type");
  EXPECT_EQ(events, (std::vector<InputEvent>{ui::event::PointerMoved{{1, 2}}, ui::event::PointerMoved{{3, 4}},
                                             key("T", false), key("Slash", false, k_ctrl_shift)}));
  // While a text field is being edited the same letter types.
  std::vector<InputEvent> typing{key("T", true), ui::event::Text{"t"}};
  const std::vector<std::string_view> contexts{"Text"};
  // The same keymap and letter as before, but with the "Text" scope active and editing under way.
  // The bare T must give no hit, and both the press and its text must stay.
  EXPECT_TRUE(keys::dispatch(d, typing, 1.0, {}, keymap, {contexts, std::nullopt, true}).empty());
  EXPECT_EQ(typing.size(), 2u);
}

TEST(KeyEvents, AnInjectedKeyTakesTheSameRoad) {
  kit::AppFixture f;
  f.start();
  // Unlike the hand-built press above, the request gives no shifted character, yet the press must
  // still match the binding on the question mark.
  ASSERT_EQ(f.control("ui.key", {{"key", "Slash"}, {"cmd", true}, {"shift", true}}).get(), control::ok(nullptr));
  f.frame({});
  // A copy, because dispatch removes consumed events from the list it is given.
  std::vector<InputEvent> events = f.tk.raw().events;
  ASSERT_EQ(events.size(), 2u);
  keymap::Dispatcher d;
  // The keymap is a temporary that ends with this statement, while the hits are read afterwards.
  const std::vector<keymap::Hit> hits = keys::dispatch(d, events, 0.0, {}, shortcuts(), {});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].command.key(), "help.shortcuts");
  EXPECT_TRUE(hits[0].primary);
  EXPECT_EQ(events.size(), 1u) << "the release stays";
}

}  // namespace
}  // namespace vt::app_ui
