// Editing one command's bindings: the scenarios as one table, each followed by the invariant
// checker, and random sequences of edits in which every refused edit leaves the keymap as it was.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "keymap/keymap.h"
#include "keymap/limits.h"
#include "keymap/reserved.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"
#include "keymap/tests/print.h"

namespace vt::keymap {
namespace {

using namespace vt::keymap::testing;
using Stored = std::map<std::string, std::vector<std::string>, std::less<>>;

CommandRef ref(std::string_view id) { return CommandRef(std::string(id)); }

std::string show(const Holder& h) {
  return fmt::format("{} {}{}", h.command.key(), h.binding.scope ? h.binding.scope->name() + ": " : "", h.binding.trigger.canonical());
}

// Turns the whole result of an edit into one string, so a scenario can compare errors, taken
// bindings and shared ones in the same way. The label is written only while the text is still
// empty; later holders follow after a comma, as in "taken edit.first Cmd+E, edit.second Cmd+E".
std::string outcome(const std::expected<Assigned, AssignError>& r) {
  if (!r) return r.error().message();
  std::string out;
  for (const auto& h : r->taken) out += (out.empty() ? "taken " : ", ") + show(h);
  for (const auto& h : r->sharing) out += (out.empty() ? "sharing " : ", ") + show(h);
  return out.empty() ? "assigned" : out;
}
std::string outcome(bool r) { return r ? "true" : "false"; }

std::vector<Binding> bindings(std::initializer_list<std::string_view> texts) {
  std::vector<Binding> out;
  for (const auto t : texts) out.push_back(binding(t));
  return out;
}

// Texts are written relative to the command's own scope, so expected lists can leave that scope
// out. The bindable is dereferenced only inside the loop, so an id with no bindings gives an empty
// list without touching it.
std::vector<std::string> texts_of(const Keymap& km, std::string_view id) {
  std::vector<std::string> out;
  const Bindable* b = km.bindable(ref(id));
  for (const auto& x : km.bindings(ref(id))) out.push_back(x.text(b->scope));
  return out;
}

// Copies the entries into a sorted map, so comparisons do not depend on the order in which a
// scenario lists them. The problems kept by the overrides are not part of this copy.
Stored stored_of(const Keymap& km) { return {km.overrides().entries().begin(), km.overrides().entries().end()}; }

// A refused insert is reported as a test failure here, so a scenario cannot quietly begin from
// fewer entries than it names.
Overrides overrides_of(const Stored& s) {
  Overrides o;
  for (const auto& [k, v] : s) EXPECT_TRUE(o.insert(std::string_view(k), v));
  return o;
}

/// The stored entries plus unknown commands up to `total` entries.
Overrides filled(Stored s, std::size_t total) {
  // The size is read again on each round and a key already present adds nothing, so the loop stops
  // at exactly `total` entries. With one entry given and a total of 4096 it adds unknown.0000 to
  // unknown.4094. A map that already has `total` entries or more is left alone.
  for (std::size_t i = 0; s.size() < total; ++i) s.emplace(fmt::format("unknown.{:04}", i), std::vector<std::string>{});
  return overrides_of(s);
}

// The same platform goes to the fixture and to the list of reserved chords, so the two agree on
// what the system keeps for itself.
Keymap start(Overrides o, Platform platform = Platform::Mac) {
  return fixture_keymap(platform).with_reserved(reserved::system(platform)).with_overrides(std::move(o));
}

// One row of the table. The rows are filled in by position, so a new field belongs at the end with
// a default, or the existing rows shift. In `stored`, an empty map demands that nothing is stored,
// while nullopt skips the comparison; mixing them up would drop a check without notice.
struct Scenario {
  std::string_view name;
  Overrides overrides;
  std::function<std::string(Keymap&)> edit;
  std::string result;
  /// The entries stored afterwards, or none when only the following checks matter.
  std::optional<Stored> stored;
  /// Commands and their current bindings afterwards.
  std::map<std::string, std::vector<std::string>> current{};
  /// Whether a refused edit must leave the keymap exactly as it was.
  bool refused = false;
  Platform platform = Platform::Mac;
};

// F1 to F16 on one command is the most it may hold, so a single further binding is refused.
Stored sixteen() {
  std::vector<std::string> keys;
  for (int i = 1; i <= 16; ++i) keys.push_back(fmt::format("F{}", i));
  return {{"tools.select", keys}};
}

// Two unusable bindings plus F1 to F15 make 17. An answer of "more than 16 bindings" therefore
// proves that the count is looked at before either of the first two is judged.
std::vector<Binding> seventeen() {
  // A reserved chord and an unknown scope among them: the count is checked first.
  std::vector<Binding> list = bindings({"Cmd+Tab", "Nowhere: Cmd+J"});
  for (int i = 1; i <= 15; ++i) list.push_back(binding(fmt::format("F{}", i)));
  return list;
}

TEST(Editing, Scenarios) {
  const auto take = OnClash::Take;
  const auto keep = OnClash::KeepBoth;
  std::vector<Scenario> cases;
  cases.push_back({"a 17th binding", overrides_of(sixteen()),
                   [&](Keymap& km) { return outcome(km.assign(ref("tools.select"), binding("F17"), take)); },
                   "more than 16 bindings", sixteen(), {}, true});
  cases.push_back({"17 bindings set, before any other check", {},
                   [&](Keymap& km) { return outcome(km.set_bindings(ref("tools.select"), seventeen(), take)); },
                   "more than 16 bindings", Stored{}, {}, true});
  cases.push_back({"16 bindings set", {},
                   [&](Keymap& km) {
                     // Dropping the two unusable bindings at the front leaves F1 to F15. With F16
                     // added the list is exactly the one from sixteen(), right at the limit.
                     auto list = seventeen();
                     list.erase(list.begin(), list.begin() + 2);
                     list.push_back(binding("F16"));
                     return outcome(km.set_bindings(ref("tools.select"), list, take));
                   },
                   "assigned", sixteen()});
  cases.push_back({"unknown command", {}, [&](Keymap& km) { return outcome(km.assign(ref("no.such"), binding("Cmd+J"), take)); },
                   "unknown command", Stored{}, {}, true});
  cases.push_back({"unknown command's list", {},
                   [&](Keymap& km) { return outcome(km.set_bindings(ref("no.such"), bindings({"Cmd+J"}), take)); },
                   "unknown command", Stored{}, {}, true});
  cases.push_back({"a reserved chord", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("file.save"), binding("Cmd+Tab"), take)); },
                   "Cmd+Tab is reserved by the system", Stored{}, {{"file.save", {"Cmd+S"}}}, true});
  // The unknown scope stands first in the list, yet the error names the reserved chord behind it.
  // So the whole list is checked for reserved chords before scopes are looked at, not binding by
  // binding.
  cases.push_back({"a reserved chord comes before an unknown scope", {},
                   [&](Keymap& km) { return outcome(km.set_bindings(ref("file.save"), bindings({"Nowhere: Cmd+J", "Cmd+`"}), take)); },
                   "Cmd+` is reserved by the system", Stored{}, {}, true});
  cases.push_back({"an unknown scope", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("file.save"), binding("Nowhere: Cmd+J"), take)); },
                   "unknown scope Nowhere", Stored{}, {}, true});
  // An entry replaces the defaults instead of adding to them, so the default P is written out next
  // to Cmd+K. The other holder keeps its binding and gets no entry.
  cases.push_back({"keep both", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("view.pixels"), binding("Cmd+K"), keep)); },
                   "sharing view.kerning Cmd+K", Stored{{"view.pixels", {"P", "Cmd+K"}}},
                   {{"view.pixels", {"P", "Cmd+K"}}, {"view.kerning", {"Cmd+K"}}}});
  // The command that loses its only binding needs an entry with an empty list. Without that entry
  // it would go back to its defaults and hold Cmd+K again.
  cases.push_back({"take", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("view.pixels"), binding("Cmd+K"), take)); },
                   "taken view.kerning Cmd+K", Stored{{"view.kerning", {}}, {"view.pixels", {"P", "Cmd+K"}}},
                   {{"view.pixels", {"P", "Cmd+K"}}, {"view.kerning", {}}}});
  // Taking Cmd+J leaves view.kerning with Cmd+K alone, which is its default, so its entry
  // disappears instead of repeating the default.
  cases.push_back({"take from a command that goes back to its defaults", overrides_of({{"view.kerning", {"Cmd+K", "Cmd+J"}}}),
                   [&](Keymap& km) { return outcome(km.assign(ref("view.pixels"), binding("Cmd+J"), take)); },
                   "taken view.kerning Cmd+J", Stored{{"view.pixels", {"P", "Cmd+J"}}},
                   {{"view.kerning", {"Cmd+K"}}}});
  // The stored Cmd+E had replaced file.save's own Cmd+S. Once it is taken the list is empty and
  // stays so; the command does not fall back to Cmd+S.
  cases.push_back({"take from two commands in one scope", overrides_of({{"file.save", {"Cmd+E"}}}),
                   [&](Keymap& km) { return outcome(km.assign(ref("app.new"), binding("Cmd+E"), take)); },
                   "taken edit.first Cmd+E, edit.second Cmd+E, file.save Cmd+E",
                   Stored{{"app.new", {"Cmd+N", "Cmd+E"}}, {"edit.first", {}}, {"edit.second", {}}, {"file.save", {}}}});
  // Assigning Cmd+E makes the list equal to the defaults again, so the entry goes. Even with Take,
  // edit.second keeps its Cmd+E, because both commands hold the trigger by default.
  cases.push_back({"twins do not clash", overrides_of({{"edit.first", {}}}),
                   [&](Keymap& km) { return outcome(km.assign(ref("edit.first"), binding("Cmd+E"), take)); },
                   "assigned", Stored{}, {{"edit.first", {"Cmd+E"}}, {"edit.second", {"Cmd+E"}}}});
  // On Linux Ctrl folds into Cmd, so Ctrl+S is the Cmd+S that file.save already has. The
  // assignment succeeds but adds no second binding and stores no entry.
  cases.push_back({"a binding already held, folded", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("file.save"), binding("Ctrl+S"), take)); },
                   "assigned", Stored{}, {{"file.save", {"Cmd+S"}}}, false, Platform::Linux});
  cases.push_back({"a list equal to the defaults only folded leaves them as the catalogue spells them", {},
                   [&](Keymap& km) { return outcome(km.set_bindings(ref("file.save"), bindings({"Ctrl+S"}), take)); },
                   "assigned", Stored{}, {{"file.save", {"Cmd+S"}}}, false, Platform::Linux});
  // The two lookups show that finding a command by its trigger follows the reset as well. Cmd+J
  // finds nothing, which is the empty text between the two spaces in the expected result, and
  // Cmd+B finds app.bold again.
  cases.push_back({"reset of a changed command refiles it", overrides_of({{"app.bold", {"Cmd+J"}}}),
                   [&](Keymap& km) {
                     const bool done = km.reset(ref("app.bold"));
                     return fmt::format("{} {} {}", outcome(done), look(km, {"Cmd+J"}), look(km, {"Cmd+B"}));
                   },
                   "true  app.bold", Stored{}, {{"app.bold", {"Cmd+B"}}}});
  cases.push_back({"reset of an unknown command", {}, [&](Keymap& km) { return outcome(km.reset(ref("no.such"))); }, "false",
                   Stored{}, {}, true});
  // The stored value 7 is not a list of texts. Clearing makes one entry, counted before the reset;
  // reset_all must then remove that entry and the problems kept from reading.
  cases.push_back({"clear, then reset all", Overrides::read(*base::json::parse(R"([{"command": "app.bold", "keys": 7}])")),
                   [&](Keymap& km) {
                     const bool cleared = km.clear(ref("app.bold"));
                     const auto during = km.overrides().size();
                     km.reset_all();
                     return fmt::format("{} {} {}", outcome(cleared), during, km.overrides().problems().size());
                   },
                   "true 1 0", Stored{}, {{"app.bold", {"Cmd+B"}}}});
  cases.push_back({"clear keeps an entry without texts", {}, [&](Keymap& km) { return outcome(km.clear(ref("app.bold"))); },
                   "true", Stored{{"app.bold", {}}}, {{"app.bold", {}}}});
  // Repeats collapse before the comparison with the defaults: Cmd+B given twice counts as the
  // single default Cmd+B, so the old entry is removed.
  cases.push_back({"the list of the defaults removes the entry", overrides_of({{"app.bold", {"Cmd+J"}}}),
                   [&](Keymap& km) { return outcome(km.set_bindings(ref("app.bold"), bindings({"Cmd+B", "Cmd+B"}), take)); },
                   "assigned", Stored{}, {{"app.bold", {"Cmd+B"}}}});
  cases.push_back({"remove", {}, [&](Keymap& km) { return outcome(km.remove(ref("layers.new"), binding("Cmd+N"))); }, "true",
                   Stored{{"layers.new", {"Cmd+L"}}}, {{"layers.new", {"Cmd+L"}}}});
  // The scope is part of what is matched. The command holds Cmd+N, but not under Pages, so nothing
  // is removed.
  cases.push_back({"remove a binding not held", {},
                   [&](Keymap& km) { return outcome(km.remove(ref("layers.new"), binding("Pages: Cmd+N"))); }, "false", Stored{},
                   {}, true});
  // The three texts behind Cmd+J name an unknown scope, a reserved chord and a malformed trigger.
  // They give no bindings, yet an edit must not lose them: Cmd+M goes after the usable Cmd+J, and
  // they follow in their stored order.
  cases.push_back({"unusable texts are kept behind the new ones",
                   overrides_of({{"app.bold", {"Cmd+J", "Nowhere: Cmd+J", "Cmd+Tab", "Cmd+Q+"}}}),
                   [&](Keymap& km) { return outcome(km.assign(ref("app.bold"), binding("Cmd+M"), take)); }, "assigned",
                   Stored{{"app.bold", {"Cmd+J", "Cmd+M", "Nowhere: Cmd+J", "Cmd+Tab", "Cmd+Q+"}}}});
  // Fourteen new bindings leave room for two of the three old texts under the limit of 16. The
  // first two stay and the third is dropped; new bindings are never given up for old texts.
  cases.push_back({"only as many as fit beside the new ones",
                   overrides_of({{"app.bold", {"Nowhere: Cmd+1", "Nowhere: Cmd+2", "Nowhere: Cmd+3"}}}),
                   [&](Keymap& km) {
                     std::vector<Binding> list;
                     for (int i = 1; i <= 14; ++i) list.push_back(binding(fmt::format("F{}", i)));
                     return outcome(km.set_bindings(ref("app.bold"), list, keep));
                   },
                   "sharing tools.select F5",
                   Stored{{"app.bold", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14",
                                        "Nowhere: Cmd+1", "Nowhere: Cmd+2"}}}});
  cases.push_back({"clear drops the unusable texts", overrides_of({{"app.bold", {"Cmd+J", "Nowhere: Cmd+J"}}}),
                   [&](Keymap& km) { return outcome(km.clear(ref("app.bold"))); }, "true", Stored{{"app.bold", {}}}});
  cases.push_back({"reset drops the unusable texts", overrides_of({{"app.bold", {"Cmd+J", "Nowhere: Cmd+J"}}}),
                   [&](Keymap& km) { return outcome(km.reset(ref("app.bold"))); }, "true", Stored{}});
  // The stored key spells its parameters in another order than the canonical one. The edit must
  // find that entry, carry its Cmd+3 over and write it under the canonical key, leaving one entry.
  // Were a loose key left behind, the result would end in " loose".
  cases.push_back({"another spelling of the key is replaced by the canonical one",
                   overrides_of({{R"(view.zoom {"level":2,"fit":true})", {"Cmd+3"}}}),
                   [&](Keymap& km) {
                     auto r = km.assign(CommandRef::with_params("view.zoom", *base::json::parse(R"({"fit":true,"level":2})")),
                                        binding("Cmd+4"), take);
                     return outcome(r) + (km.loose_keys() ? " loose" : "");
                   },
                   "assigned", Stored{{R"(view.zoom {"fit":true,"level":2})", {"Cmd+3", "Cmd+4"}}}});
  // The command's own scope is left out of the stored text and a different one is written, so
  // Cmd+N stays bare while the new binding carries "Layers: ".
  cases.push_back({"a scope other than the command's is written", {},
                   [&](Keymap& km) { return outcome(km.assign(ref("pages.new"), binding("Layers: Cmd+P"), take)); }, "assigned",
                   Stored{{"pages.new", {"Cmd+N", "Layers: Cmd+P"}}}});
  // The limit on changed commands, on both sides.
  cases.push_back({"4,096 stored, a new command", filled({{"app.bold", {"Cmd+J"}}}, 4096),
                   [&](Keymap& km) { return outcome(km.assign(ref("file.save"), binding("Cmd+M"), keep)); },
                   "more than 4096 changed commands", std::nullopt, {{"file.save", {"Cmd+S"}}}, true});
  // clear() returns only a bool, so running into the limit shows as false, without the message
  // that assign gives.
  cases.push_back({"4,096 stored, clearing a new command", filled({}, 4096),
                   [&](Keymap& km) { return outcome(km.clear(ref("file.save"))); }, "false", std::nullopt, {}, true});
  // app.bold already has an entry, but taking Cmd+K would need a new, empty one for view.kerning,
  // the 4,097th. The whole edit is refused, so neither command changes.
  cases.push_back({"4,096 stored, a taken binding needing a new entry", filled({{"app.bold", {"Cmd+J"}}}, 4096),
                   [&](Keymap& km) { return outcome(km.assign(ref("app.bold"), binding("Cmd+K"), take)); },
                   "more than 4096 changed commands", std::nullopt, {{"view.kerning", {"Cmd+K"}}}, true});
  // Changing an existing entry keeps the count at 4,096, so a full store still accepts the edit.
  cases.push_back({"4,096 stored, a command with an entry", filled({{"app.bold", {"Cmd+J"}}}, 4096),
                   [&](Keymap& km) { return outcome(km.assign(ref("app.bold"), binding("Cmd+M"), keep)); }, "assigned",
                   std::nullopt, {{"app.bold", {"Cmd+J", "Cmd+M"}}}});
  cases.push_back({"4,095 stored, a new command", filled({{"app.bold", {"Cmd+J"}}}, 4095),
                   [&](Keymap& km) { return outcome(km.assign(ref("file.save"), binding("Cmd+M"), keep)); }, "assigned",
                   std::nullopt, {{"file.save", {"Cmd+S", "Cmd+M"}}}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keymap km = start(c.overrides, c.platform);
    // A broken starting point ends the whole test here, since results of an edit made on it would
    // mean nothing.
    ASSERT_TRUE(check_invariants(km, {.exact = true}));
    // The edit changes `km` in place, so the copy has to be taken first for the comparison after a
    // refusal.
    const Keymap before = km;
    EXPECT_EQ(c.edit(km), c.result);
    EXPECT_TRUE(check_invariants(km, {.exact = true}));
    if (c.stored) {
      EXPECT_EQ(stored_of(km), *c.stored);
    }
    for (const auto& [id, list] : c.current) EXPECT_EQ(texts_of(km, id), list) << id;
    // Comparing whole keymaps goes further than comparing stored entries. This is also what covers
    // the refused rows at the limit, which leave `stored` unset.
    if (c.refused) {
      EXPECT_TRUE(km == before);
    }
  }
}

// Cmd+Tab is refused when it is new to a command, but here the catalogue already gives it to the
// command. Assigning a binding already held has to succeed before the reserved check can reject
// it.
TEST(Editing, AssigningABindingHeldByDefaultChangesNothingEvenWhenReserved) {
  Keymap km = Keymap({entry("switch", "Application", {"Cmd+Tab"})}, {}, Platform::Mac).with_reserved(reserved::system(Platform::Mac));
  EXPECT_EQ(outcome(km.assign(ref("switch"), binding("Cmd+Tab"), OnClash::Take)), "assigned");
  EXPECT_TRUE(km.overrides().empty());
  // Clearing a command without defaults stores nothing.
  Keymap bare = Keymap({entry("bare", "Application", {})}, {}, Platform::Mac);
  // An empty list equals this command's defaults, so no entry is needed. For a command with
  // defaults, clearing does leave an empty entry.
  EXPECT_TRUE(bare.clear(ref("bare")));
  EXPECT_TRUE(bare.overrides().empty());
  EXPECT_TRUE(check_invariants(bare, {.exact = true}));
}

TEST(Editing, ErrorTexts) {
  EXPECT_EQ(AssignError::unknown_command().message(), "unknown command");
  EXPECT_EQ(AssignError::reserved(trigger("Cmd+Shift+Tab")).message(), "Cmd+Shift+Tab is reserved by the system");
  EXPECT_EQ(AssignError::too_many_bindings().message(), "more than 16 bindings");
  EXPECT_EQ(AssignError::unknown_scope(scope("Rulers")).message(), "unknown scope Rulers");
  EXPECT_EQ(AssignError::too_many_changed().message(), "more than 4096 changed commands");
}

TEST(Editing, EveryWrittenBindingTextFitsTheStoredLimit) {
  // The commit may assert that storing never fails only because the longest scope name and the
  // longest trigger text fit 128 bytes together.
  std::size_t longest = 0;
  // The low bit is the trigger's second argument and the four bits from bit 8 up are the
  // modifiers. The key index comes from everything above the low bit, modifiers included, so it is
  // reduced modulo the key count: 259 gives modifier bits 1 and key 129 % k_key_count. For each
  // set of modifiers it runs through 128 consecutive values, which reach every key as long as
  // there are no more than 128.
  for (std::size_t packed = 0; packed < (std::size_t{1} << 12); ++packed) {
    const Trigger t(Chord{Mods::from_bits(static_cast<unsigned>(packed >> 8)), key::at((packed >> 1) % k_key_count)}, (packed & 1u) != 0);
    longest = std::max(longest, t.canonical().size());
  }
  // The 2 stands for the ": " between the scope name and the trigger.
  EXPECT_LE(k_scope_name_bytes + 2 + longest, k_binding_text_bytes);
}

// [SECTION] Random sequences

std::string stored_form(const Keymap& km) {
  // A second view of the state, beside the keymap's own comparison: the overrides as compact JSON
  // text. The number of problems is appended so that a change in it shows too.
  base::json::TextOut out(base::json::Style::compact);
  write_list(out, km.overrides());
  return std::move(out).text() + fmt::format(" {} problems", km.overrides().problems().size());
}

// Runs random edits on one keymap, so later steps start from whatever earlier ones left. The
// invariants and the agreement of the conflict lists are checked after each step, whether it was
// refused or not.
RC_GTEST_PROP(Editing, RefusedEditsChangeNothingAndInvariantsHold, ()) {
  const auto platform = *rc::gen::element(Platform::Mac, Platform::Windows, Platform::Linux);
  // Stored data with unusable texts and a loose key, or none (then the overrides stay exact).
  const bool from_stored = *rc::gen::arbitrary<bool>();
  Keymap km = start(from_stored ? overrides_of({{"app.bold", {"Cmd+J", "Nowhere: Cmd+J"}},
                                                {R"(view.zoom {"level":2,"fit":true})", {"Cmd+3"}},
                                                {"no.such", {"Cmd+K"}}})
                                : Overrides(),
                    platform);
  // The pool is small on purpose of collision: commands often meet on the same trigger, so taking
  // and sharing both occur. It mixes in reserved chords, an unknown scope, a double press and
  // Ctrl+S, which folds on some platforms.
  const std::vector<std::string_view> pool = {"Cmd+K", "Cmd+E", "Cmd+N", "P", "F", "Cmd+Tab", "Alt+Tab", "Ctrl+S",
                                              "Cmd+S", "Pages: Cmd+N", "Layers: Cmd+N", "Text: Cmd+B", "Nowhere: Cmd+J",
                                              "Cmd+K Cmd+K", "Cmd+Alt+F4", "F5"};
  const auto steps = *rc::gen::inRange(1, 40);
  for (int s = 0; s < steps; ++s) {
    // The upper bound is exclusive, so the index runs from 0 to km.size(), and the last value
    // selects the unknown command.
    const std::size_t i = *rc::gen::inRange<std::size_t>(0, km.size() + 1);  // one past: unknown
    const CommandRef cmd = i < km.size() ? km.entries()[i].command : ref("no.such");
    const Binding b = binding(*rc::gen::elementOf(pool));
    const OnClash on = *rc::gen::element(OnClash::Take, OnClash::KeepBoth);
    const Keymap before = km;
    const std::string before_stored = stored_form(km);
    bool failed = false;
    // Draws 0 to 5. The default branch is reset_all, which reports no result, so `failed` stays
    // false and the comparison with the old state is skipped.
    switch (*rc::gen::inRange(0, 6)) {
      case 0: failed = !km.assign(cmd, b, on); break;
      case 1: {
        std::vector<Binding> list;
        // Lengths run from 0 to 17, so both an empty list and one beyond the limit of 16 come up.
        // The pool has 16 texts, so a list of 17 has at least one repeat.
        const auto n = *rc::gen::inRange(0, 18);
        for (int k = 0; k < n; ++k) list.push_back(binding(*rc::gen::elementOf(pool)));
        failed = !km.set_bindings(cmd, list, on);
        break;
      }
      // A false from remove, clear or reset counts as a refusal as well, for example when the
      // binding is not held, and must then leave everything as it was.
      case 2: failed = !km.remove(cmd, b); break;
      case 3: failed = !km.clear(cmd); break;
      case 4: failed = !km.reset(cmd); break;
      default: km.reset_all(); break;
    }
    // The exact check is asked for only when the run began without stored data, since the unusable
    // texts and the loose key may remain through many edits.
    if (const auto ok = check_invariants(km, {.exact = !from_stored}); !ok) RC_FAIL(ok.message());
    if (const auto ok = check_conflicts_agree(km); !ok) RC_FAIL(ok.message());
    if (failed) {
      RC_ASSERT(stored_form(km) == before_stored);
      RC_ASSERT(km == before);
    }
  }
}

}  // namespace
}  // namespace vt::keymap
