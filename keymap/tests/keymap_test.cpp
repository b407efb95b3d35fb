// Building a keymap, applying overrides, the queries, copies and the reserved tables.
#include "keymap/keymap.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "keymap/limits.h"
#include "keymap/reserved.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"
#include "keymap/tests/print.h"

namespace vt::keymap {
namespace {

using namespace vt::keymap::testing;

// The list order is kept, so comparing the result with a vector checks the order of the bindings
// as well as their texts.
std::vector<std::string> texts_of(const std::vector<Binding>& list, const Scope& own = Scope::app()) {
  std::vector<std::string> out;
  for (const auto& b : list) out.push_back(b.text(own));
  return out;
}

// Reads the public form, in which a binding in the command's own scope carries no scope name. An
// unknown id gives an empty list just as an unbound command does, so a mistyped id passes wherever
// an empty list is expected.
std::vector<std::string> bindings_of(const Keymap& km, std::string_view id) {
  return texts_of(km.bindings(CommandRef(std::string(id))));
}

// [SECTION] Building

TEST(KeymapBuild, CleansDefaultsAndCollectsScopes) {
  Bindable many(CommandRef("many"), "Many", scope("Swatches"));
  // Twenty consecutive keys from F1 on give twenty different chords, so only the limit on bindings
  // can shorten this list, not the removal of repeats.
  for (std::size_t i = 0; i < 20; ++i)
    many = std::move(many).with_default(Binding(Trigger(Chord{Mods{.cmd = true}, key::at(key::index(Key::F1) + i)})));
  std::vector<Bindable> catalogue;
  catalogue.push_back(std::move(many));
  // The first three texts all become Cmd+S in "Application", and the first of them is kept.
  // "Ruler" is not among the fixture's scopes, so the keymap can learn that name from this default
  // alone.
  catalogue.push_back(entry("save", "Application", {"Cmd+S", "Cmd+S", "Application: Cmd+S", "Ruler: Cmd+S"}));
  // The toggle flag and the other chord mark this entry, so the checks below can tell which of the
  // two entries named `save` was kept.
  catalogue.push_back(entry("save", "Application", {"F2"}).with_toggle());
  const Keymap km(std::move(catalogue), fixture_scopes(), Platform::Mac);
  ASSERT_TRUE(check_invariants(km));
  ASSERT_EQ(km.size(), 2u) << "the second entry of a key is dropped";
  EXPECT_FALSE(km.entries()[1].toggle) << "the first entry of a key stays";
  // Twenty defaults go in and sixteen are in force. The cut applies to the keymap's own list,
  // while the entry in the catalogue keeps all twenty.
  EXPECT_EQ(km.default_bindings(CommandRef("many")).size(), k_max_bindings);
  EXPECT_EQ(km.entries()[0].defaults.size(), 20u) << "the entry keeps its defaults as given";
  // Cmd+S without a scope and in "Application" are one placed binding; "Ruler" is another scope.
  EXPECT_EQ(bindings_of(km, "save"), (std::vector<std::string>{"Cmd+S", "Ruler: Cmd+S"}));
  EXPECT_TRUE(km.scope_names().contains(scope("Ruler")));
  EXPECT_TRUE(km.scope_names().contains(scope("Swatches")));
  EXPECT_TRUE(km.knows_scope(scope("Ruler")));
  // No entry in this catalogue uses "Story", so the answer has to come from the scope set. "Ruler"
  // above is the opposite case, known from a default only.
  EXPECT_TRUE(km.knows_scope(scope("Story"))) << "known to the scope set";
  EXPECT_FALSE(km.knows_scope(scope("Elsewhere")));
}

TEST(KeymapBuild, DefaultsAreInForceAsGivenEvenOnReservedChords) {
  // Only stored overrides are checked against the reserved chords and scopes.
  std::vector<Bindable> catalogue{entry("switch", "Application", {"Cmd+Tab", "Nowhere: Cmd+1"})};
  const Keymap km = Keymap(std::move(catalogue), fixture_scopes(), Platform::Mac).with_reserved(reserved::system(Platform::Mac));
  ASSERT_TRUE(check_invariants(km));
  EXPECT_TRUE(km.is_reserved(trigger("Cmd+Tab")));
  EXPECT_EQ(bindings_of(km, "switch"), (std::vector<std::string>{"Cmd+Tab", "Nowhere: Cmd+1"}));
  // Reserving a chord does not block it in the lookup: the press still reaches a command whose
  // default it is.
  EXPECT_EQ(look(km, {"Cmd+Tab"}), "switch");
}

TEST(KeymapBuild, AnEditedListReadsBackWithItsReservedAndUnknownScopeDefaults) {
  // The edit keeps the defaults in force and stores them with the new binding; the stored list
  // read back must give the same bindings, so that redo, a set switch or the next start agree.
  std::vector<Bindable> catalogue{entry("switch", "Application", {"Cmd+Tab", "Nowhere: Cmd+1"})};
  Keymap km = Keymap(std::move(catalogue), fixture_scopes(), Platform::Mac).with_reserved(reserved::system(Platform::Mac));
  // The catalogue has a single entry, so no other command can clash on Cmd+2 and the clash rule
  // has nothing to take away.
  ASSERT_TRUE(km.assign(CommandRef("switch"), *Binding::parse("Cmd+2"), OnClash::Take));
  EXPECT_EQ(bindings_of(km, "switch"), (std::vector<std::string>{"Cmd+Tab", "Nowhere: Cmd+1", "Cmd+2"}));
  Keymap read_back = km;
  // Setting the keymap's own overrides again makes it compute the bindings from the stored texts.
  // Comparing with `km`, whose bindings come from the edit, shows whether the two ways agree.
  read_back.set_overrides(km.overrides());
  EXPECT_TRUE(read_back == km);
  EXPECT_TRUE(km.problems().empty());
  // A reserved chord or an unknown scope that is not a default is still passed over.
  Keymap other = km;
  // The stored list replaces the whole earlier one, so Cmd+2 goes too. Cmd+Tab stays because it is
  // a default of this command, although it is reserved. The other two texts are passed over, and
  // each adds one problem.
  other.set_overrides(Overrides::read(*base::json::parse(R"({"switch": ["Cmd+Tab", "Cmd+`", "Elsewhere: Cmd+3"]})")));
  EXPECT_EQ(bindings_of(other, "switch"), (std::vector<std::string>{"Cmd+Tab"}));
  EXPECT_EQ(other.problems().size(), 2u);
}

// [SECTION] Applying overrides

constexpr std::string_view k_zoom = R"(view.zoom {"fit":true,"level":2})";
// The same command with its members spaced otherwise: sorts before the canonical key.
constexpr std::string_view k_zoom_loose = R"(view.zoom { "fit": true, "level": 2 })";

// The text must be valid JSON, because the parse result is dereferenced at once. Binding texts
// inside it may still be unreadable, which several cases below rely on.
Overrides read_json(std::string_view text) { return Overrides::read(*base::json::parse(text)); }

TEST(KeymapReload, AppliesOverridesOverTheDefaults) {
  // `json` holds the overrides to apply and `key` names the command to look at afterwards. The two
  // may differ in spelling, or even name different commands, as in the case of the unknown
  // command.
  struct Case {
    std::string_view what;
    std::string json;
    std::string_view key;
    std::vector<std::string> bindings;
    // The key as it is spelled in the overrides, not the canonical one. It is set even when none
    // of its texts is usable and the command is on its defaults, and empty when no override names
    // the command.
    std::optional<std::string> in_use;
    bool loose = false;
  };
  // Exactly as many texts as one list may hold, so none may be dropped. It also covers the other
  // JSON shape, an array of objects with `command` and `keys`, where the other cases use an object
  // from key to texts.
  const std::string sixteen = R"([{"command": "file.save", "keys": ["F1","F2","F3","F4","F5","F6","F7","F8","F9",)"
                              R"("F10","F11","F12","F13","F14","F15","F16"]}])";
  // An empty text and unusable texts end differently: the first leaves the command unbound, while
  // a list in which nothing is usable falls back to the defaults. With a mixed list the usable
  // texts alone are in force, so Cmd+Tab, an unknown scope and Cmd+Shift+S leave just Cmd+Shift+S
  // and not the default Cmd+S.
  const Case cases[] = {
      {"replaced", R"({"file.save": "Cmd+Shift+S"})", "file.save", {"Cmd+Shift+S"}, "file.save"},
      {"no texts: unbound", R"({"file.save": ""})", "file.save", {}, "file.save"},
      {"nothing reads: the defaults", R"({"file.save": ["Cmd+Foo", "Text:Cmd+A"]})", "file.save", {"Cmd+S"}, "file.save"},
      {"a reserved chord and an unusable scope are passed over",
       R"({"file.save": ["Cmd+Tab", "Nowhere: Cmd+1", "Cmd+Shift+S"]})", "file.save", {"Cmd+Shift+S"}, "file.save"},
      {"only unusable texts: the defaults", R"({"file.save": ["Cmd+Tab", "Cmd+` Cmd+`", "Nowhere: Cmd+1"]})", "file.save",
       {"Cmd+S"}, "file.save"},
      {"repeats counted once", R"({"file.save": ["Cmd+Shift+S", " shift+cmd+s ", "Application: Cmd+Shift+S"]})",
       "file.save", {"Cmd+Shift+S"}, "file.save"},
      {"usable scopes: a context and known locals",
       R"({"file.save": ["Text: Cmd+1", "Story: Cmd+2", "Swatches: Cmd+3", "Ruler: Cmd+4"]})", "file.save",
       {"Text: Cmd+1", "Story: Cmd+2", "Swatches: Cmd+3"}, "file.save"},
      {"sixteen texts", sixteen, "file.save",
       {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16"}, "file.save"},
      {"an unknown command changes nothing", R"({"file.nothing": "F1"})", "file.save", {"Cmd+S"}, std::nullopt},
      {"a loose key alone", R"({"view.zoom { \"fit\": true, \"level\": 2 }": "F1"})",
       k_zoom, {"F1"}, std::string(k_zoom_loose), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Keymap km = fixture_keymap().with_reserved(reserved::system(Platform::Mac)).with_overrides(read_json(c.json));
    ASSERT_TRUE(check_invariants(km));
    // Resolving accepts any spelling of the parameters, so the canonical `view.zoom` key finds the
    // entry even where the overrides use the loose one.
    const auto i = km.resolve_key(c.key);
    ASSERT_TRUE(i);
    EXPECT_EQ(texts_of(km.bindings(km.entries()[*i].command)), c.bindings);
    EXPECT_EQ(km.in_use(*i), c.in_use);
    EXPECT_EQ(km.loose_keys(), c.loose);
    EXPECT_EQ(km.overrides(), read_json(c.json)) << "passed-over texts stay in the overrides";
  }
}

TEST(KeymapReload, TheExactKeyWinsOverAnotherSpellingOfTheCommand) {
  Overrides o;
  ASSERT_TRUE(o.insert(k_zoom_loose, {"F1"}));
  ASSERT_TRUE(o.insert(k_zoom, {"F2"}));
  // The keys first differ right after the brace, where a space (0x20) sorts before a quote (0x22).
  // Without this order the test could pass for a keymap that simply takes the first key it meets.
  ASSERT_LT(o.entries().begin()->first, k_zoom) << "the loose key is read first in key order";
  const Keymap km = fixture_keymap().with_overrides(o);
  ASSERT_TRUE(check_invariants(km));
  const auto i = *km.resolve_key(k_zoom);
  EXPECT_EQ(texts_of(km.bindings(km.entries()[i].command)), std::vector<std::string>{"F2"});
  EXPECT_EQ(km.in_use(i), std::string(k_zoom));
  EXPECT_TRUE(km.loose_keys()) << "a passed-over loose key still sets the flag";
}

TEST(KeymapReload, ReservedChordsApplyAtEveryReloadAndFollowThePlatform) {
  // Each text is reserved on one platform only: Cmd+Tab on Mac and, through folding,
  // Ctrl+Alt+Delete on Windows. The same overrides can therefore give opposite results on the two.
  const Overrides o = read_json(R"({"file.save": ["Cmd+Tab"], "file.send": ["Ctrl+Alt+Delete"]})");
  // Without reserved chords the override is in force; with them, the command is on its defaults.
  Keymap km = fixture_keymap().with_overrides(o);
  EXPECT_EQ(bindings_of(km, "file.save"), std::vector<std::string>{"Cmd+Tab"});
  // The overrides are already set here, so adding the reserved chords has to judge the stored
  // texts anew. Cmd+Tab drops out, and as it was the only text, `file.save` returns to Cmd+S.
  km = std::move(km).with_reserved(reserved::system(Platform::Mac));
  ASSERT_TRUE(check_invariants(km));
  EXPECT_EQ(bindings_of(km, "file.save"), std::vector<std::string>{"Cmd+S"});
  EXPECT_EQ(bindings_of(km, "file.send"), std::vector<std::string>{"Ctrl+Alt+Delete"}) << "not reserved on Mac";
  // On Windows Ctrl+Alt+Delete folds into the reserved Cmd+Alt+Delete.
  const Keymap win = fixture_keymap(Platform::Windows).with_reserved(reserved::system(Platform::Windows)).with_overrides(o);
  ASSERT_TRUE(check_invariants(win));
  EXPECT_EQ(bindings_of(win, "file.save"), std::vector<std::string>{"Cmd+Tab"}) << "reserved on Mac only";
  // The default reads back as Ctrl+S although it folds to Cmd+S on Windows: folding serves
  // comparison and the index, and the binding keeps its own spelling.
  EXPECT_EQ(bindings_of(win, "file.send"), std::vector<std::string>{"Ctrl+S"});
}

// [SECTION] Reserved tables

TEST(Reserved, TablesPerPlatform) {
  // Keeps the order of the table, so the comparisons below also fix the order in which the chords
  // are listed.
  const auto texts = [](std::span<const Chord> chords) {
    std::vector<std::string> out;
    for (const Chord& c : chords) out.push_back(c.canonical());
    return out;
  };
  EXPECT_EQ(texts(reserved::system(Platform::Mac)),
            (std::vector<std::string>{"Cmd+Tab", "Cmd+Shift+Tab", "Cmd+Alt+Escape", "Cmd+`"}));
  EXPECT_EQ(texts(reserved::system(Platform::Windows)),
            (std::vector<std::string>{"Alt+Tab", "Alt+Shift+Tab", "Alt+F4", "Cmd+Alt+Delete", "Cmd+Escape",
                                      "Cmd+Shift+Escape"}));
  std::vector<std::string> linux_chords{"Alt+Tab", "Alt+Shift+Tab", "Alt+F4", "Cmd+Alt+Delete"};
  // Adds Cmd+Alt+F1 up to Cmd+Alt+F12, which makes sixteen chords in all for Linux.
  for (int f = 1; f <= 12; ++f) linux_chords.push_back(fmt::format("Cmd+Alt+F{}", f));
  EXPECT_EQ(texts(reserved::system(Platform::Linux)), linux_chords);
  EXPECT_EQ(reserved::text_editing(Platform::Mac).size(), 29u);
  EXPECT_EQ(reserved::text_editing(Platform::Windows).size(), 18u);
  EXPECT_EQ(texts(reserved::text_editing(Platform::Linux)), texts(reserved::text_editing(Platform::Windows)));
  // Table chords must already be in folded form. A chord written with Ctrl in the Windows or Linux
  // table would fold to Cmd and fail here.
  for (const Platform p : {Platform::Mac, Platform::Windows, Platform::Linux})
    for (const Chord& c : reserved::text_editing(p)) EXPECT_EQ(c, c.folded(p)) << c.canonical();
}

// No override puts a reserved chord into force, however it is spelled: as given, as the Ctrl form
// that folds into it, or pressed twice.
TEST(Reserved, NeverBoundFromOverrides) {
  for (const Platform p : {Platform::Mac, Platform::Windows, Platform::Linux}) {
    for (const Chord& c : reserved::system(p)) {
      std::vector<Trigger> spellings{Trigger(c), Trigger(c, true)};
      // Only a chord with Cmd has such a Ctrl form, and only off Mac. On Windows, Cmd+Alt+Delete
      // adds Ctrl+Alt+Delete, while Alt+Tab adds nothing.
      if (p != Platform::Mac && c.mods.cmd) {
        Chord ctrl = c;
        ctrl.mods.cmd = false;
        ctrl.mods.ctrl = true;
        spellings.emplace_back(ctrl);
      }
      for (const Trigger t : spellings) {
        const std::string text = t.canonical();
        SCOPED_TRACE(fmt::format("{} on platform {}", text, int(p)));
        Overrides o;
        // The second text puts the same chord in a context, because a chord is reserved whatever
        // scope it is bound in. Both texts must be passed over for the command to end on its
        // defaults.
        ASSERT_TRUE(o.insert("file.save", {text, "Text: " + text}));
        const Keymap km = fixture_keymap(p).with_reserved(reserved::system(p)).with_overrides(o);
        ASSERT_TRUE(check_invariants(km));
        EXPECT_TRUE(km.is_reserved(t));
        EXPECT_EQ(bindings_of(km, "file.save"), std::vector<std::string>{"Cmd+S"});
        // The empty result also depends on the fixture: none of its defaults may sit on a reserved
        // chord of any platform. Keep that in mind when adding entries to the catalogue.
        for (const std::string_view context : {"", "Text"}) {
          const std::vector<std::string_view> contexts{context};
          EXPECT_EQ(describe(km.lookup(t.chord(), t.twice(), ActiveScopes{contexts})), "");
        }
      }
    }
  }
  // On Mac, Ctrl is a modifier of its own: Ctrl+Tab is not Cmd+Tab.
  const Keymap mac = fixture_keymap().with_reserved(reserved::system(Platform::Mac));
  EXPECT_FALSE(mac.is_reserved(trigger("Ctrl+Tab")));
}

// [SECTION] Queries

TEST(KeymapQueries, FindResolveAndPublicForms) {
  const Keymap km = fixture_keymap();
  // The index is the position in the catalogue, where `text.bold` is the second entry. Inserting
  // an entry before it breaks this line and the constant `bold` below.
  EXPECT_EQ(km.find(CommandRef("text.bold")), 1u);
  EXPECT_EQ(km.find(CommandRef("text.nothing")), std::nullopt);
  EXPECT_EQ(km.resolve_key(k_zoom_loose), km.resolve_key(k_zoom));
  // One byte over the limit on keys, which must give no entry rather than an error.
  EXPECT_EQ(km.resolve_key(std::string(k_binding_key_bytes + 1, 'x')), std::nullopt);
  EXPECT_EQ(km.resolve_key("view.zoom"), std::nullopt) << "parameters are part of the command";
  ASSERT_NE(km.bindable(CommandRef("tools.frame")), nullptr);
  EXPECT_EQ(km.bindable(CommandRef("tools.frame"))->kind, Kind::of_family("shapes"));
  EXPECT_EQ(km.bindable(CommandRef("none")), nullptr);
  // The command's own scope is left out of its public bindings; another scope stays.
  EXPECT_EQ(texts_of(km.bindings(CommandRef("text.bold")), scope("Text")), std::vector<std::string>{"Cmd+B"});
  EXPECT_FALSE(km.bindings(CommandRef("text.bold")).front().scope);
  EXPECT_EQ(texts_of(km.default_bindings(CommandRef("tools.frame"))), (std::vector<std::string>{"F", "Text: Cmd+Alt+F"}));
  EXPECT_TRUE(km.bindings(CommandRef("none")).empty());
  EXPECT_TRUE(km.default_bindings(CommandRef("none")).empty());
  const std::size_t bold = 1;
  // `bound` fills in the command's own scope where the binding names none, and `to_public` takes
  // it out again.
  EXPECT_EQ(km.bound(bold, binding("Cmd+1")), (Placed{trigger("Cmd+1"), scope("Text")}));
  EXPECT_EQ(km.bound(bold, binding("Story: Cmd+1")), (Placed{trigger("Cmd+1"), scope("Story")}));
  EXPECT_EQ(km.to_public(bold, Placed{trigger("Cmd+1"), scope("Text")}), binding("Cmd+1"));
  // "Application" has to be written out here. Without it the text would be read back as Cmd+1 in
  // "Text", the command's own scope.
  EXPECT_EQ(km.to_public(bold, Placed{trigger("Cmd+1"), Scope::app()}), binding("Application: Cmd+1"));
}

TEST(KeymapQueries, IsDefaultComparesFoldedChordsInOrder) {
  // The default of `file.send` is Ctrl+S. Off Mac, Ctrl folds into Cmd, so Cmd+S counts as the
  // default there but not on Mac. An empty list, an extra binding or another scope makes the list
  // differ on any platform.
  const Placed cmd_s{trigger("Cmd+S"), Scope::app()}, ctrl_s{trigger("Ctrl+S"), Scope::app()},
      f1{trigger("F1"), Scope::app()};
  struct Case {
    Platform platform;
    std::vector<Placed> list;
    bool want;
  };
  const Case cases[] = {
      {Platform::Mac, {ctrl_s}, true},       {Platform::Mac, {cmd_s}, false},
      {Platform::Windows, {cmd_s}, true},    {Platform::Linux, {cmd_s}, true},
      {Platform::Windows, {}, false},        {Platform::Windows, {cmd_s, f1}, false},
      {Platform::Windows, {{trigger("Cmd+S"), scope("Text")}}, false},
  };
  for (const Case& c : cases) {
    const Keymap km = fixture_keymap(c.platform);
    const std::size_t send = *km.find(CommandRef("file.send"));  // defaults: Ctrl+S
    EXPECT_EQ(km.is_default(send, c.list), c.want);
  }
  const Keymap km = fixture_keymap();
  const std::size_t select = *km.find(CommandRef("tools.select"));
  // `tools.select` has eight different defaults, so reversing them keeps the same set and changes
  // only the order.
  auto reversed = km.defaults(select);
  std::ranges::reverse(reversed);
  EXPECT_TRUE(km.is_default(select, km.defaults(select)));
  EXPECT_FALSE(km.is_default(select, reversed));
  // An index past the entries is never on its defaults, not even with an empty list.
  EXPECT_FALSE(km.is_default(km.size(), {}));
}

// [SECTION] Index upkeep and copies

TEST(KeymapSetCurrent, RefilesTheEntryAndNothingElse) {
  Keymap km = fixture_keymap();
  const std::size_t save = *km.find(CommandRef("file.save"));
  // Cmd+E already belongs to `edit.first` and `edit.second`, which both come before `file.save` in
  // the catalogue. F9 is free, so it shows that the new bindings are filed at all.
  km.set_current(save, {{trigger("Cmd+E"), Scope::app()}, {trigger("F9"), Scope::app()}});
  // `set_current` leaves the overrides alone, so `file.save` now differs from its defaults without
  // a key in use. The full check would reject that, so this one stops after the limits and the
  // index.
  ASSERT_TRUE(check_invariants(km, {.in_step = false}));
  EXPECT_EQ(look(km, {"Cmd+S"}), "");
  EXPECT_EQ(look(km, {"F9"}), "file.save");
  EXPECT_EQ(look(km, {"Cmd+E"}), "edit.first") << "catalogue order decides among plain commands";
  // With `edit.first` unbound, the next entry in catalogue order answers, which is `edit.second`
  // and still not `file.save`.
  km.set_current(*km.find(CommandRef("edit.first")), {});
  ASSERT_TRUE(check_invariants(km, {.in_step = false}));
  EXPECT_EQ(look(km, {"Cmd+E"}), "edit.second");
  const Keymap before = km;
  km.set_current(km.size(), {{trigger("F10"), Scope::app()}});
  EXPECT_EQ(km, before) << "an index past the entries changes nothing";
  // Seventeen bindings throw, while the next line shows that a list of exactly sixteen is
  // accepted.
  EXPECT_ANY_THROW(km.set_current(save, Placements(k_max_bindings + 1, Placed{trigger("F8"), Scope::app()})));
  km.set_current(save, Placements(k_max_bindings, Placed{trigger("F8"), Scope::app()}));
  ASSERT_TRUE(check_invariants(km, {.in_step = false}));
}

TEST(KeymapCopy, SharesTheCatalogueAndStaysIndependent) {
  const Keymap original = fixture_keymap().with_reserved(reserved::system(Platform::Mac));
  Keymap copy = original;
  EXPECT_TRUE(copy.shares_catalogue_with(original));
  EXPECT_EQ(copy, original);
  const Keymap deep = original.deep_copy();
  EXPECT_FALSE(deep.shares_catalogue_with(original));
  // Equality goes by content, so a deep copy is equal although it shares nothing. Sharing has to
  // be asked for separately.
  EXPECT_EQ(deep, original);
  copy.set_overrides(read_json(R"({"file.save": "F7"})"));
  EXPECT_NE(copy, original);
  EXPECT_EQ(bindings_of(original, "file.save"), std::vector<std::string>{"Cmd+S"});
  EXPECT_EQ(look(original, {"F7"}), "");
  EXPECT_TRUE(copy.shares_catalogue_with(original)) << "overrides leave the catalogue shared";
  // Changing the reserved chords of a copy gives it a catalogue of its own.
  Keymap other = Keymap(original).with_reserved({});
  EXPECT_FALSE(other.shares_catalogue_with(original));
  EXPECT_TRUE(original.is_reserved(trigger("Cmd+Tab")));
  EXPECT_FALSE(other.is_reserved(trigger("Cmd+Tab")));
  ASSERT_TRUE(check_invariants(copy));
  ASSERT_TRUE(check_invariants(other));
}

// The index kept up by `set_current` against the index rebuilt from the current bindings, over
// random edits, override sets and reloads on all three platforms.
RC_GTEST_PROP(KeymapSetCurrent, KeepsTheIndexOfAFreshBuild, ()) {
  const Platform platform = *rc::gen::element(Platform::Mac, Platform::Windows, Platform::Linux);
  Keymap km = fixture_keymap(platform).with_reserved(reserved::system(platform));
  // The pool mixes chords that fold together off Mac (Cmd+S and Ctrl+S), reserved chords, an
  // unknown scope and double presses, so that entries often meet under one trigger and some
  // override texts are unusable.
  const std::vector<std::string> pool = {"Cmd+S", "Ctrl+S", "Cmd+B", "Text: Cmd+B", "Pages: Cmd+N", "F", "F F",
                                         "Cmd+Tab", "Alt+Tab", "Nowhere: F1", "Story: Cmd+F", "Cmd+K Cmd+K"};
  const auto gen_texts = rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(pool));
  const int steps = *rc::gen::inRange(1, 30);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 3);
    if (op == 0) {
      // The upper bound is exclusive, so the extra one lets the index equal `km.size()`.
      // `set_current` must ignore such an index, and `bound` has to cope with it as well.
      const std::size_t entry = *rc::gen::inRange<std::size_t>(0, km.size() + 1);
      Placements list;
      for (const auto& t : *gen_texts)
        if (list.size() < k_max_bindings) list.push_back(km.bound(entry, binding(t)));
      km.set_current(entry, std::move(list));
      // After a direct change the bindings may disagree with the overrides. The two other
      // operations compute them from the overrides again, so the full check can follow those
      // whatever steps came before.
      RC_ASSERT(check_invariants(km, {.in_step = false}));
    } else if (op == 1) {
      Overrides o;
      const auto n = *rc::gen::inRange(0, 5);
      for (int k = 0; k < n; ++k) {
        auto texts = *gen_texts;
        // Only ever shortens the list, since the new size is at most the old one. It keeps the
        // texts within the limit for one override.
        texts.resize(std::min(texts.size(), k_max_bindings));
        o.insert(std::string(km.keys()[*rc::gen::inRange<std::size_t>(0, km.size())]), std::move(texts));
      }
      km.set_overrides(std::move(o));
      RC_ASSERT(check_invariants(km));
    } else {
      // Drops whatever earlier `set_current` steps changed and returns to the defaults and the
      // overrides last set.
      km.reload();
      RC_ASSERT(check_invariants(km));
    }
  }
}

}  // namespace
}  // namespace vt::keymap
