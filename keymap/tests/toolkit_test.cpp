// The toolkit key dispatcher through frame scripts: each script is a run of frames (time, events,
// held modifiers, focus, typing) given to one dispatcher, and each frame's hits and the events left
// for the widgets are compared with the expected ones. Then the pairings, the AltGr pause and the
// toolkit key names.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "keymap/keymap.h"
#include "keymap/toolkit.h"

namespace vt::keymap {
namespace {

using toolkit::Event;

// Turns letters into flags, each adding to the ones before: "ks" gives ctrl, command and shift.
// Case matters, as k sets the command flag too and K does not. Other letters are ignored, so a
// mistyped one shows up only as a missing modifier.
toolkit::Modifiers tmods(std::string_view m) {
  toolkit::Modifiers out;
  for (char c : m) {
    if (c == 'k') out.ctrl = out.command = true;  // Control, which is the command flag off a Mac
    if (c == 'm') out.mac_cmd = out.command = true;
    if (c == 'K') out.ctrl = true;                 // Control alone (a Mac)
    if (c == 'a') out.alt = true;
    if (c == 's') out.shift = true;
  }
  return out;
}

/// A key event; `physical` "=" means the key's own name.
toolkit::KeyEvent key_event(std::string key, std::string_view mods, std::string physical, std::string shifted,
                            bool pressed) {
  toolkit::KeyEvent e;
  // Has to come before key is moved from in the next line, since "=" copies it. The equals key is
  // named "Equals" in these events, so the marker clashes with no key name. An empty text means
  // that no position is reported.
  e.physical = physical == "=" ? key : std::move(physical);
  e.key = std::move(key);
  e.shifted = std::move(shifted);
  e.mods = tmods(mods);
  e.pressed = pressed;
  return e;
}
// With an empty key and a position, as in down("", "k", "K"), it stands for a key whose character
// has no toolkit name, which is how the Russian and German rows use it.
Event down(std::string key, std::string_view mods = "", std::string physical = "=", std::string shifted = "") {
  return key_event(std::move(key), mods, std::move(physical), std::move(shifted), true);
}
Event up(std::string key, std::string_view mods = "") { return key_event(std::move(key), mods, "=", "", false); }
// An auto-repeat is a press with the repeat flag, so code that looks at `pressed` alone would take
// it for a new press.
Event repeat(std::string key, std::string_view mods) {
  toolkit::KeyEvent e = key_event(std::move(key), mods, "=", "", true);
  e.repeat = true;
  return e;
}
Event text(std::string t) { return toolkit::Text{std::move(t)}; }
Event paste(std::string t) { return toolkit::Paste{std::move(t)}; }

// Modifiers, position and the repeat flag are left out, so "+K" may be a press or an auto-repeat.
// The scripts thus compare which events remain and in what order, not their details.
std::string describe(const Event& e) {
  if (const auto* k = std::get_if<toolkit::KeyEvent>(&e)) return fmt::format("{}{}", k->pressed ? "+" : "-", k->key);
  if (const auto* t = std::get_if<toolkit::Text>(&e)) return "'" + t->text + "'";
  if (std::holds_alternative<toolkit::Copy>(e)) return "copy";
  if (std::holds_alternative<toolkit::Cut>(e)) return "cut";
  if (const auto* p = std::get_if<toolkit::Paste>(&e)) return "paste:" + p->text;
  if (const auto* f = std::get_if<toolkit::Focus>(&e)) return f->focused ? "focus" : "blur";
  return "other";
}
std::string describe(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) out += (out.empty() ? "" : " ") + describe(e);
  return out;
}
/// "command@trigger", "~" when the trigger was an alternative, "[text]" for pasted text.
std::string describe(const std::vector<Hit>& hits) {
  // The family row reads "shapes.a@Cmd+G/shapes.a/shapes.b": the hit's own command comes first,
  // and after the trigger all the choices, itself among them.
  std::string out;
  for (const Hit& h : hits) {
    out += (out.empty() ? "" : ", ") + h.command.key() + "@" + h.trigger.canonical() + (h.primary ? "" : "~");
    if (h.text) out += "[" + *h.text + "]";
    for (const CommandRef& c : h.choices) out += "/" + c.key();
  }
  return out;
}

// Each binding has the Application scope, so a script's focus or typing does not remove it by
// scope, and a missing hit has another reason.
Keymap script_keymap(Platform platform) {
  // Dereferences each parsed binding unchecked, so every text listed below has to parse.
  const auto entry = [](std::string_view id, std::initializer_list<std::string_view> bindings) {
    Bindable b(CommandRef(std::string(id)), std::string(id), Scope::app());
    for (const auto t : bindings) b = std::move(b).with_default(*Binding::parse(t));
    return b;
  };
  // view.kerning and its .twice share Cmd+K to set a single press beside a double one, while
  // find.twice has the double press alone. Ctrl+K can be told from Cmd+K on a Mac only, since
  // elsewhere Control is Cmd.
  std::vector<Bindable> catalogue{
      entry("view.kerning", {"Cmd+K"}),
      entry("view.kerning.twice", {"Cmd+K Cmd+K"}),
      entry("find.twice", {"Cmd+J Cmd+J"}),
      entry("help.shortcuts", {"Cmd+?"}),
      entry("tools.type", {"T"}),
      entry("tools.hand", {"Q"}),
      entry("edit.copy", {"Cmd+C"}),
      entry("edit.copyInsert", {"Cmd+Insert"}),
      entry("edit.copyStyle", {"Cmd+Shift+C"}),
      entry("edit.pasteInPlace", {"Cmd+Alt+V"}),
      entry("edit.cutAll", {"Alt+Shift+Delete"}),
      entry("zoom.in", {"Cmd+="}),
      entry("mac.control", {"Ctrl+K"}),
      Bindable(CommandRef("shapes.a"), "a", Scope::app()),
      Bindable(CommandRef("shapes.b"), "b", Scope::app()),
  };
  // Finds the two shapes by their being last; an entry added behind them would take the family
  // binding in place of shapes.a. Both get Cmd+G and the same family, so one press offers both as
  // choices.
  for (std::size_t i = catalogue.size() - 2; i < catalogue.size(); ++i)
    catalogue[i] = std::move(catalogue[i]).with_default(*Binding::parse("Cmd+G")).with_kind(Kind::of_family("shapes"));
  // Pages and Layers are places for the focus without a common group; Text is the context that is
  // active while a script types.
  Scopes scopes;
  scopes.locals = {*Scope::make("Pages"), *Scope::make("Layers")};
  return Keymap(std::move(catalogue), std::move(scopes).with_context("Text"), platform);
}

// One frame. `held` is reported apart from the events and matters for a clipboard event that comes
// without its key. `typing` also makes the Text context active.
struct Step {
  double time;
  std::vector<Event> events;
  std::string_view hits;
  std::string_view remaining;
  std::string_view held = "";
  std::optional<std::string_view> focus{};
  bool typing = false;
};
// The steps share one dispatcher, so a press in an earlier frame can be the first half of a double
// one. With `refuse_all` the filter turns down each hit.
struct Script {
  std::string_view name;
  std::vector<Step> steps;
  Platform platform = Platform::Linux;
  bool refuse_all = false;
};

// Presses pair when less than 0.6 apart: 0.59 makes the second a double press, 0.6 gives two
// singles. A completed double is used up, so the press at 0.7 is single although only 0.11 after
// the last. A hit takes its press and the letter typed by it, while the release stays for the
// widgets, as the "-K" shows.
TEST(KeymapDispatcher, FrameScripts) {
  const std::string_view p = "Pages", l = "Layers";
  // A clipboard event that has its key before it follows that key. Without one it is read as the
  // chord the held modifiers make: a paste with Cmd and Alt is Cmd+Alt+V, a cut with Alt and Shift
  // but no Cmd is Alt+Shift+Delete. The plain clipboard chords stay with the widgets: Cmd+C with
  // its copy is left whole although it is bound.
  const Script scripts[] = {
      {"Cmd+K@0, Cmd+K@0.59: single then double; a third press starts again",
       {{0.0, {down("K", "k"), up("K", "k")}, "view.kerning@Cmd+K", "-K"},
        {0.59, {down("K", "k")}, "view.kerning.twice@Cmd+K Cmd+K", ""},
        {0.7, {down("K", "k")}, "view.kerning@Cmd+K", ""}}},
      {"Cmd+K@0, @0.6: two singles",
       {{0.0, {down("K", "k")}, "view.kerning@Cmd+K", ""}, {0.6, {down("K", "k")}, "view.kerning@Cmd+K", ""}}},
      {"Cmd+K@0, @0.61: two singles",
       {{0.0, {down("K", "k")}, "view.kerning@Cmd+K", ""}, {0.61, {down("K", "k")}, "view.kerning@Cmd+K", ""}}},
      {"a press earlier than the last is never a double press",
       {{1.0, {down("K", "k")}, "view.kerning@Cmd+K", ""}, {0.9, {down("K", "k")}, "view.kerning@Cmd+K", ""}}},
      {"two presses in one frame pair up",
       {{0.0, {down("K", "k"), up("K", "k"), down("K", "k")}, "view.kerning@Cmd+K, view.kerning.twice@Cmd+K Cmd+K",
         "-K"}}},
      {"a focus change between presses: two singles",
       {{0.0, {down("K", "k")}, "view.kerning@Cmd+K", "", "", p},
        {0.2, {down("K", "k")}, "view.kerning@Cmd+K", "", "", l},
        {0.3, {down("K", "k")}, "view.kerning.twice@Cmd+K Cmd+K", "", "", l}}},
      {"bound only as a double press: nothing first, the hit second",
       {{0.0, {down("J", "k")}, "", "+J"}, {0.3, {down("J", "k")}, "find.twice@Cmd+J Cmd+J", ""}}},
      {"typing \"t\" in a text field: no hit, events intact",
       {{0.0, {down("T"), text("t"), up("T")}, "", "+T 't' -T", "", std::nullopt, true}}},
      {"the same key not typing: the hit, its letter gone",
       {{0.0, {down("T"), text("t"), up("T"), toolkit::Other{}}, "tools.type@T", "-T other"}}},
      {"Shift+/ with Cmd+? bound",
       {{0.0, {down("Slash", "ks", "=", "?")}, "help.shortcuts@Cmd+?", ""}}},
      {"Shift+ß on German (the minus position) with Cmd+? bound",
       {{0.0, {down("", "ks", "Minus", "?")}, "help.shortcuts@Cmd+?", ""}}},
      {"Cmd with the key that types + finds Cmd+=",
       {{0.0, {down("Equals", "ks", "=", "+")}, "zoom.in@Cmd+=~", ""}}},
      {"a family's commands come as choices", {{0.0, {down("G", "k")}, "shapes.a@Cmd+G/shapes.a/shapes.b", ""}}},
      {"an auto-repeat never hits", {{0.0, {repeat("K", "k")}, "", "+K"}}},
      {"Cmd+V with its paste, not typing: left to the widgets",
       {{0.0, {down("V", "k"), paste("clip")}, "", "+V paste:clip"}}},
      {"Cmd+C with its copy while typing, although bound: left", {{0.0, {down("C", "k"), toolkit::Copy{}}, "", "+C copy", "", std::nullopt, true}}},
      {"Cmd+Alt+V with its paste: the hit carries the text, both consumed",
       {{0.0, {down("V", "ka"), paste("clip"), up("V", "ka")}, "edit.pasteInPlace@Cmd+Alt+V[clip]", "-V"}}},
      {"a paste without its key, Cmd and Alt held: Cmd+Alt+V with the text",
       {{0.0, {paste("menu")}, "edit.pasteInPlace@Cmd+Alt+V[menu]", "", "ka"}}},
      {"a paste without its key, Cmd alone: the widgets'", {{0.0, {paste("menu")}, "", "paste:menu", "k"}}},
      {"a copy from the menu with Shift and Cmd held: Cmd+Shift+C",
       {{0.0, {toolkit::Copy{}}, "edit.copyStyle@Cmd+Shift+C", "", "ks"}}},
      {"a cut from the menu with Shift and Alt, no Cmd: Alt+Shift+Delete",
       {{0.0, {toolkit::Cut{}}, "edit.cutAll@Alt+Shift+Delete", "", "as"}}},
      {"a paste from the menu with Shift alone: Shift+Insert, the widgets'",
       {{0.0, {paste("x")}, "", "paste:x", "s"}}},
      {"a key press marked its paste to stay: the paste is not read again",
       {{0.0, {down("V", "k"), paste("clip")}, "", "+V paste:clip", "ka"}}},
      {"Ctrl+Insert not typing: dispatched", {{0.0, {down("Insert", "k")}, "edit.copyInsert@Cmd+Insert", ""}}},
      {"Ctrl+Insert typing: a clipboard chord, left",
       {{0.0, {down("Insert", "k")}, "", "+Insert", "", std::nullopt, true}}},
      {"Windows: Ctrl+C with its copy is Cmd+C, left",
       {{0.0, {down("C", "k"), toolkit::Copy{}}, "", "+C copy"}}, Platform::Windows},
      {"Mac: the Command key is Cmd, Control is Ctrl",
       {{0.0, {down("K", "m")}, "view.kerning@Cmd+K", ""}, {1.0, {down("K", "K")}, "mac.control@Ctrl+K", ""}},
       Platform::Mac},
      {"Mac: a copy from the menu with Control held keeps it",
       {{0.0, {toolkit::Copy{}}, "", "copy", "K"}}, Platform::Mac},
      {"a refused hit leaves the key, its text and its paste",
       {{0.0, {down("T"), text("t"), down("V", "ka"), paste("clip")}, "", "+T 't' +V paste:clip"}},
       Platform::Linux, true},
  };
  for (const Script& s : scripts) {
    const Keymap keymap = script_keymap(s.platform);
    // Created anew for each script, so no press or learned letter leaks into the next, and kept
    // over its frames, which is what lets a double press span two of them.
    Dispatcher d;
    // An empty filter accepts each hit; the refusing one has to leave the frame as if nothing were
    // bound.
    const HitFilter filter = s.refuse_all ? HitFilter([](const Hit&) { return false; }) : HitFilter();
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      toolkit::Input input;
      // A copy: dispatch_filtered removes from it the events that hits consume, and the remainder
      // is compared below.
      input.events = step.events;
      input.time = step.time;
      input.held = tmods(step.held);
      const std::vector<std::string_view> contexts = step.typing ? std::vector<std::string_view>{"Text"}
                                                                 : std::vector<std::string_view>{};
      const ActiveScopes active{contexts, step.focus, step.typing};
      const std::vector<Hit> hits = d.dispatch_filtered(input, keymap, active, filter);
      EXPECT_EQ(describe(hits), step.hits) << s.name << ", frame " << i;
      EXPECT_EQ(describe(input.events), step.remaining) << s.name << ", frame " << i;
    }
  }
}

// Both functions answer with one entry per event: the index of the event paired with that press,
// or empty. In the first row the press at 0 gets 3, since the text at 2 is empty and the release
// between does not part them.
TEST(KeymapDispatcher, Pairings) {
  struct Row {
    std::vector<Event> events;
    std::vector<std::optional<std::size_t>> texts;
    std::vector<std::optional<std::size_t>> clipboard;
  };
  using O = std::optional<std::size_t>;
  const O n;
  // Which press claims a clipboard event depends on its chord. For C, V, copy, paste the copy at 2
  // goes back to C at 0, as V does not claim a copy. Of two V presses the later one gets the
  // paste. For Insert and Delete the modifier decides: Shift+Insert claims a paste, Cmd+Insert a
  // copy, Shift+Delete a cut, and Insert alone nothing.
  const Row rows[] = {
      // A press pairs with the first non-empty text after it unless another press comes between.
      {{down("A"), up("A"), text(""), text("a")}, {3, n, n, n}, {n, n, n, n}},
      {{down("A"), down("B"), text("b")}, {n, 2, n}, {n, n, n}},
      {{repeat("A", ""), text("a")}, {1, n}, {n, n}},
      // Clipboard events belong to the nearest claiming press before them.
      {{down("C", "k"), down("V", "k"), toolkit::Copy{}, paste("p")}, {n, n, n, n}, {2, 3, n, n}},
      {{down("V", "k"), down("V", "k"), paste("p")}, {n, n, n}, {n, 2, n}},
      {{down("Insert", "s"), paste("p"), down("Insert", "k"), toolkit::Copy{}, down("Delete", "s"), toolkit::Cut{}},
       {n, n, n, n, n, n},
       {1, n, 3, n, 5, n}},
      {{down("Insert"), toolkit::Copy{}, down("X", "a"), toolkit::Cut{}}, {n, n, n, n}, {n, n, n, n}},
      {{toolkit::Copy{}, down("C", "k")}, {n, n}, {n, n}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text_of_press(r.events), r.texts) << describe(r.events);
    // The empty layout makes the pairing rest on the key events and not on learned letters.
    EXPECT_EQ(clipboard_event_follows(r.events, Layout{}, Platform::Linux), r.clipboard) << describe(r.events);
  }
}

// One dispatcher runs through all the frames, and each builds on what the last one left: the W
// learned on the way is what the platform's report erases at the end. The pause matters because
// AltGr makes a key type another character, and recording "@" would give the Q position a wrong
// letter.
TEST(KeymapDispatcher, AltGraphPausesLearningUntilReleasedOrBlurred) {
  const Keymap keymap = script_keymap(Platform::Linux);
  Dispatcher d;
  toolkit::Input input;
  // AltGr+Q on German types "@": Alt+Q is bound to nothing, and the Q position learns nothing.
  input.events = {down("AltRight", "a", toolkit::k_right_alt.data()), down("Q", "a"), text("@"), up("Q", "a")};
  EXPECT_EQ(describe(d.dispatch_filtered(input, keymap, {})), "");
  // Nothing is bound to the chord, so all four events go on to the widgets in order.
  EXPECT_EQ(describe(input.events), "+AltRight +Q '@' -Q");
  EXPECT_TRUE(d.alt_graph());
  EXPECT_FALSE(d.layout().letter(Key::Q));
  // Losing the window's focus ends the pause (the release may never come).
  input.events = {toolkit::Focus{false}, down("W"), text("w")};
  (void)d.dispatch_filtered(input, keymap, {});
  // Events are handled in order, so W and its text, which follow the blur in the same frame, are
  // learned again.
  EXPECT_FALSE(d.alt_graph());
  EXPECT_EQ(d.layout().letter(Key::W), U'w');
  // Learned from a text field: a Cyrillic letter makes the layout count as not Latin.
  input.events = {down("", "", "F"), text("а")};
  (void)d.dispatch_filtered(input, keymap, {});
  // The Cyrillic letter on F outweighs the Latin w learned just before.
  EXPECT_FALSE(d.layout().counts_as_latin());
  input.events = {down("AltRight", "", toolkit::k_right_alt.data()), up("AltRight")};
  (void)d.dispatch_filtered(input, keymap, {});
  EXPECT_FALSE(d.alt_graph()) << "the release ends it";
  // A platform report outranks what was learned, and a changed one forgets the letters.
  input.events = {};
  // The first frame to set a report; until here the answer rested on learned letters. The report
  // wins over the Cyrillic one, and the letter of W is gone with the rest.
  input.latin_layout = true;
  (void)d.dispatch_filtered(input, keymap, {});
  EXPECT_TRUE(d.layout().counts_as_latin());
  EXPECT_FALSE(d.layout().letter(Key::W));
}

TEST(KeymapDispatcher, NonLatinLayoutUsesTheLatinCharacterOrThePosition) {
  const Keymap keymap = script_keymap(Platform::Linux);
  Dispatcher d;
  toolkit::Input input;
  input.latin_layout = false;
  // Russian: the K position types "л"; its logical key names nothing.
  input.events = {down("", "k", "K")};
  // With no key name to go by, the position K stands in, so the shortcut works on a layout that
  // types another letter there.
  EXPECT_EQ(describe(d.dispatch_filtered(input, keymap, {})), "view.kerning@Cmd+K");
  // With the Latin layout's character reported, it decides (Dvorak as the Latin layout: T types y).
  toolkit::KeyEvent e = std::get<toolkit::KeyEvent>(down("", "", "K"));
  // `down` has no parameter for this field, so it is set by hand. The position is still K, but the
  // reported t wins over it, and the hit is tools.type.
  e.latin = U't';
  input.events = {e};
  input.time = 5.0;
  EXPECT_EQ(describe(d.dispatch_filtered(input, keymap, {})), "tools.type@T");
}

TEST(KeymapDispatcher, KeyInputFromToolkit) {
  struct Row {
    Platform platform;
    Event event;
    std::optional<char32_t> latin;
    std::string_view want;  // mods, key, physical
  };
  // Writes the modifiers, the key and the position, with "-" for none. Here k means Control alone,
  // unlike in the letters tmods reads, where it sets command too. Without modifiers the text
  // starts with a blank, as in " / /".
  const auto describe_input = [](const KeyInput& in) {
    const auto name = [](std::optional<Key> k) { return k ? std::string(key::name(*k)) : std::string("-"); };
    return fmt::format("{}{}{}{} {} {}{}", in.mods.cmd ? "c" : "", in.mods.ctrl ? "k" : "", in.mods.alt ? "a" : "",
                       in.mods.shift ? "s" : "", name(in.key), name(in.physical), in.latin ? "+latin" : "");
  };
  // With Shift held, a single shifted character names the key: Slash with "?" is the key ? at the
  // position /. A shifted text of two characters is not used, and the key stays /. AltRight is
  // none of the known keys, so both its key and its position are empty.
  const Row rows[] = {
      {Platform::Linux, down("A", "k"), std::nullopt, "c A A"},
      {Platform::Linux, down("A", "K"), std::nullopt, "c A A"},  // Control folds into Cmd
      {Platform::Mac, down("A", "K"), std::nullopt, "k A A"},
      {Platform::Mac, down("A", "m"), std::nullopt, "c A A"},
      {Platform::Windows, down("ArrowUp", "as"), std::nullopt, "as Up Up"},
      {Platform::Linux, down("Slash", "s", "=", "?"), std::nullopt, "s ? /"},
      {Platform::Linux, down("Slash", "", "=", "?"), std::nullopt, " / /"},  // shifted counts only with Shift
      {Platform::Linux, down("Slash", "s", "=", "?x"), std::nullopt, "s / /"},
      {Platform::Linux, down("", "", "Q"), U'q', " - Q+latin"},
      {Platform::Linux, down("Q", "", ""), U'q', " Q -"},  // no position: no Latin character
      {Platform::Linux, down("AltRight", "a", "AltRight"), std::nullopt, "a - -"},
  };
  for (const Row& r : rows) {
    Event e = r.event;
    std::get<toolkit::KeyEvent>(e).latin = r.latin;
    // Dereferenced unchecked, which holds because each row is a key event; the text event below
    // gives no input.
    EXPECT_EQ(describe_input(*key_input(e, r.platform)), r.want) << describe(r.event);
  }
  EXPECT_FALSE(key_input(text("a"), Platform::Linux));
}

/// A random frame over the keys the script keymap binds, texts, clipboard events, focus changes and
/// others.
rc::Gen<std::vector<Event>> frame_events() {
  // Includes the clipboard letters, Insert and Delete, so that presses claiming a clipboard event
  // turn up, and an empty name for a key known by position alone.
  const auto key_gen = rc::gen::element<std::string>("K", "T", "V", "C", "X", "Q", "J", "Slash", "Insert", "Delete", "");
  const auto mods_gen = rc::gen::element<std::string>("", "k", "ks", "ka", "s", "a", "m", "K");
  // Kinds run from 0 to 9, as inRange leaves out its upper end, and 9 falls to the default. `flag`
  // is drawn once for an event and means something else in each case, such as the shifted
  // character, the letter typed or whether the focus was gained.
  const auto event_gen = rc::gen::apply(
      [](int kind, std::string key, std::string mods, bool flag) -> Event {
        switch (kind) {
          case 0: case 1: case 2: {
            // An empty name gets the position F, so the event still identifies a key.
            toolkit::KeyEvent e = std::get<toolkit::KeyEvent>(down(key, mods, key.empty() ? "F" : "=", flag ? "?" : ""));
            e.repeat = kind == 2 && flag;
            return e;
          }
          // `up` takes no position, so an empty name is replaced by K; otherwise the release would
          // identify no key at all.
          case 3: return up(key.empty() ? "K" : key, mods);
          // The second letter is Cyrillic, so a frame can also teach the dispatcher a layout that
          // is not Latin.
          case 4: return text(flag ? "t" : "ф");
          case 5: return toolkit::Copy{};
          case 6: return toolkit::Cut{};
          case 7: return paste(flag ? "p" : "");
          case 8: return toolkit::Focus{flag};
          default: return toolkit::Other{};
        }
      },
      rc::gen::inRange(0, 10), key_gen, mods_gen, rc::gen::arbitrary<bool>());
  return rc::gen::container<std::vector<Event>>(event_gen);
}

// Whatever the frame, a refused hit changes nothing, and every event a frame takes out is a hit's
// own press or clipboard event, or the text of a press that hit.
RC_GTEST_PROP(KeymapDispatcherProperty, OnlyHitsTakeEventsOut, ()) {
  const auto platform = *rc::gen::element(Platform::Linux, Platform::Mac, Platform::Windows);
  // Static, so the keymaps are built once and not for each generated case. The order has to follow
  // the values of Platform, which index the array below: with another order a case would run one
  // platform against the keymap of a different one.
  static const Keymap keymaps[] = {script_keymap(Platform::Mac), script_keymap(Platform::Windows),
                                   script_keymap(Platform::Linux)};
  const Keymap& keymap = keymaps[static_cast<std::size_t>(platform)];
  toolkit::Input input;
  input.events = *frame_events();
  // Drawn apart from the modifiers inside the key events, so the two may disagree.
  input.held = tmods(*rc::gen::element<std::string>("", "k", "ks", "ka", "s", "as"));
  const bool typing = *rc::gen::arbitrary<bool>();
  const std::vector<std::string_view> contexts = typing ? std::vector<std::string_view>{"Text"}
                                                        : std::vector<std::string_view>{};
  const ActiveScopes active{contexts, std::nullopt, typing};

  // A dispatcher of its own, so that the refused run leaves no last press or learned letter behind
  // for the next.
  Dispatcher refusing;
  const Dispatcher::Frame none = refusing.dispatch(input, keymap, active, [](const Hit&) { return false; });
  RC_ASSERT(none.hits.empty());
  RC_ASSERT(std::ranges::all_of(none.stays, [](bool s) { return s; }));

  Dispatcher d;
  // dispatch reports through `stays`, one flag per event and true when the event is left, so the
  // indexes below fit both lists. dispatch_filtered is the form that removes events.
  const Dispatcher::Frame f = d.dispatch(input, keymap, active);
  RC_ASSERT(f.stays.size() == input.events.size());
  const auto texts = text_of_press(input.events);
  // Counts consumed presses and clipboard events. Texts are not counted: they go with their press
  // and make no hit of their own.
  std::size_t taken = 0;
  for (std::size_t i = 0; i < input.events.size(); ++i) {
    if (f.stays[i]) continue;
    const Event& e = input.events[i];
    if (std::holds_alternative<toolkit::Text>(e)) {
      // The text of a press that hit.
      bool paired = false;
      // The owner has to come before the text and be consumed itself. An empty entry of `texts`
      // never equals i, so presses without a text drop out.
      for (std::size_t j = 0; j < i; ++j) paired = paired || (texts[j] == i && !f.stays[j]);
      RC_ASSERT(paired);
      continue;
    }
    const auto* k = std::get_if<toolkit::KeyEvent>(&e);
    // Releases, auto-repeats, focus changes and other events have to stay, so a frame that takes
    // one fails here.
    RC_ASSERT((k && k->pressed && !k->repeat) || std::holds_alternative<toolkit::Copy>(e) ||
              std::holds_alternative<toolkit::Cut>(e) || std::holds_alternative<toolkit::Paste>(e));
    ++taken;
  }
  // A press whose hit took its clipboard event counts once: the clipboard event went with it.
  std::size_t paired_clipboard = 0;
  const ClipboardPairs clipboard = clipboard_event_follows(input.events, d.layout(), platform);
  for (std::size_t i = 0; i < input.events.size(); ++i)
    if (!f.stays[i] && std::get_if<toolkit::KeyEvent>(&input.events[i]) && clipboard[i] && !f.stays[*clipboard[i]])
      ++paired_clipboard;
  // A hit comes from a press or from a clipboard event without its key. For Cmd+Alt+V and its
  // paste two events are taken and one is paired, which leaves 2 - 1 = 1 hit; T with its letter
  // counts 1 from the start.
  RC_ASSERT(f.hits.size() == taken - paired_clipboard);

  toolkit::Input kept = input;
  Dispatcher again;
  // A fresh dispatcher starts from the same empty state as d did, so both forms have to find the
  // same hits.
  const std::vector<Hit> hits = again.dispatch_filtered(kept, keymap, active);
  RC_ASSERT(hits == f.hits);
  std::vector<Event> want;
  for (std::size_t i = 0; i < input.events.size(); ++i)
    if (f.stays[i]) want.push_back(input.events[i]);
  // Order counts as well as content: what is left has to be the original run with gaps, not
  // rearranged.
  RC_ASSERT(kept.events == want);
}

TEST(KeymapDispatcher, ToolkitNamesReadBack) {
  for (std::size_t i = 0; i < k_key_count; ++i) {
    const Key k = key::at(i);
    // Goes over every key, so one whose toolkit name does not read back, or is shared with another
    // key, fails here.
    EXPECT_EQ(key::from_toolkit(key::toolkit_name(k)), k) << key::name(k);
  }
  EXPECT_EQ(key::toolkit_name(Key::Left), "ArrowLeft");
  EXPECT_EQ(key::toolkit_name(Key::Questionmark), "Questionmark");
  EXPECT_EQ(key::toolkit_name(Key::Num5), "5");
}

}  // namespace
}  // namespace vt::keymap
