/*
 * Exercises collections of named shortcut sets: the rules for a name, the lookups against the
 * built-ins, and the changes with their answers and effects. Collections come from stored JSON
 * through profiles_from or with_sets, except for one that starts empty. The Operation helpers wrap
 * a call on Profiles, and `answer` turns its result into text, which lets one table hold
 * operations with different result types. That table runs each operation on a freshly read
 * collection, compares the answer, the active name and the set names, and then builds a keymap
 * from the active overrides.
 */
#include "keymap/profiles.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "keymap/files.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"
#include "keymap/tests/profiles_kit.h"

namespace vt::keymap {
namespace {

using testing::check_invariants;
using testing::default_only;
using testing::edited;
using testing::profiles_from;
using testing::with_sets;
using K = ProfileError::Kind;

// Newer is the one row built with a number: the 2 has to turn up inside the text. message() and
// the fmt formatter are both compared, so a change to one that misses the other fails here.
TEST(ProfileError, EachKindHasItsText) {
  const std::pair<ProfileError, std::string_view> rows[] = {
      {ProfileError::of(K::BadName), "bad set name"},
      {ProfileError::of(K::Exists), "a set with this name exists"},
      {ProfileError::of(K::NoSuchSet), "no such set"},
      {ProfileError::of(K::ReadOnly), "built-in sets are read only"},
      {ProfileError::of(K::TooMany), "too many sets"},
      {ProfileError::of(K::NotSetFile), "not a shortcut set file"},
      {ProfileError::of(K::WrongFormat), "not a plait-keymap file"},
      {ProfileError::of(K::Newer, 2), "shortcut set file version 2 is newer than this app reads"},
      {ProfileError::of(K::TooLarge), "shortcut set file too large"},
  };
  for (const auto& [error, text] : rows) {
    EXPECT_EQ(error.message(), text);
    EXPECT_EQ(fmt::format("{}", error), text);
  }
}

// Trimming comes before the length and control checks: a blank, 64 letters and a blank are 66
// characters, yet the name passes with 64. U+0085 shows the same order, being white space as well
// as a control: at the start it is trimmed away, between letters it refuses the name.
TEST(SetName, TrimsAndAdmitsOneToSixtyFourCharactersWithoutControls) {
  // é takes two bytes in UTF-8, so e64 is 64 characters in 128 bytes; a limit that counted bytes
  // would refuse it.
  const std::string a64(64, 'a'), e64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\u00e9";
    return s;
  }();
  // An empty optional is a refusal. Literals such as "a\x7f" "b" are written in two parts because
  // a hex escape takes every hex digit after it, and the b would be read as part of the number.
  const std::pair<std::string, std::optional<std::string>> rows[] = {
      {"Mine", "Mine"},
      {"  Mine \u3000", "Mine"},
      {"\u0085Mine\u2028", "Mine"},
      {"My set", "My set"},
      {"a\u00a0b", "a\u00a0b"},  // white space inside, not a control
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {a64, a64},
      {a64 + "a", std::nullopt},
      {" " + a64 + " ", a64},
      {e64, e64},  // characters, not bytes
      {e64 + "\u00e9", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\u0085b", std::nullopt},
      {std::string("a\x1f" "b"), std::nullopt},
      {"a\x7f" "b", std::nullopt},
      {"a\u009fb", std::nullopt},
      {"a\u00a0", "a"},
      {"a b\u00a1", "a b\u00a1"},  // just past the C1 controls
      {"a\xff" "b", std::nullopt},  // ill-formed: the stored forms cannot carry it
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(set_name(in), out) << in;
}

TEST(Profiles, QueriesOverTheDefaultBuiltIn) {
  const auto builtins = default_only();
  // With no user sets, "Default" is active whatever `active` says.
  const Profiles none = profiles_from(R"({"active": "Gone", "sets": []})");
  // The stored name is kept although no set bears it: active() returns it raw, and active_name
  // resolves it against the sets and the built-ins.
  EXPECT_EQ(none.active(), "Gone");
  EXPECT_EQ(none.active_name(builtins), "Default");
  EXPECT_TRUE(none.active_overrides(builtins).empty());
  // With neither sets nor built-ins there is nothing to fall back on, so the name is empty.
  // Comparing addresses below shows that the reference is to Overrides::none() itself, not merely
  // to something equal to it.
  EXPECT_EQ(none.active_name({}), "");
  EXPECT_EQ(&none.active_overrides({}), &Overrides::none());

  const Profiles p = profiles_from(
      R"({"active": "Mine", "sets": [{"name": "Zed", "overrides": []},
          {"name": "Mine", "overrides": [{"command": "app.bold", "keys": ["Cmd+Shift+B"]}]}]})");
  // Built-ins lead, then the user sets in sorted order: Zed is stored before Mine and still comes
  // last.
  EXPECT_EQ(p.names(builtins), (std::vector<std::string>{"Default", "Mine", "Zed"}));
  EXPECT_EQ(p.active_name(builtins), "Mine");
  ASSERT_NE(p.active_overrides(builtins).get("app.bold"), nullptr);
  EXPECT_TRUE(p.taken("DEFAULT", builtins));
  EXPECT_TRUE(p.taken("mINE", builtins));
  EXPECT_FALSE(p.taken("Mine2", builtins));
  // is_builtin wants the exact spelling, while taken and builtin_like ignore case. So "default" is
  // no built-in, yet a new user set cannot have that name either.
  EXPECT_TRUE(Profiles::is_builtin("Default", builtins));
  EXPECT_FALSE(Profiles::is_builtin("default", builtins));
  EXPECT_TRUE(Profiles::builtin_like("dEfAuLt", builtins));
  // Full lower-casing, not ASCII alone.
  const Profiles greek = profiles_from(R"({"sets": [{"name": "ΣΑΣ", "overrides": []}]})");
  // The capital sigma at the end of the word lowers to ς and the first one to σ, so the match
  // needs a mapping that looks at a letter's place in the word.
  EXPECT_TRUE(greek.taken("σας", builtins));
}

// unique returns a free name as it is. Otherwise it takes off a blank and a trailing number of up
// to three digits, then tries 2, 3 and so on behind the base, ignoring case. For "Custom 12" with
// "Custom 2" present the base is "Custom", 2 is taken, and "Custom 3" comes out. The spelling
// asked for is kept, as in "CUSTOM 2".
TEST(Profiles, UniqueAppendsABlankAndTheFirstFreeNumber) {
  const auto builtins = default_only();
  const std::string a61(61, 'a'), a64(64, 'a');
  struct Row {
    std::vector<std::string> sets;
    std::string name;
    std::string expected;
  };
  // The result has to stay within 64 characters, so a long base is shortened to make room. Of 64
  // letters, 62 plus " 2" fill the limit. For 61 letters and " bc" the cut at 62 ends in a blank,
  // which is dropped, and the result has 63.
  const Row rows[] = {
      {{}, "Fresh", "Fresh"},
      {{"Custom"}, "Custom", "Custom 2"},
      {{"Custom"}, "CUSTOM", "CUSTOM 2"},
      {{"Custom", "custom 2"}, "Custom", "Custom 3"},
      {{}, "default", "default 2"},
      {{"Custom 2"}, "Custom 2", "Custom 3"},
      {{"Custom 12"}, "Custom 12", "Custom 2"},   // a base with two digits
      {{"Custom 999"}, "Custom 999", "Custom 2"},  // three
      {{"Custom 1234"}, "Custom 1234", "Custom 1234 2"},  // four digits stay
      {{"Custom 12", "Custom 2"}, "Custom 12", "Custom 3"},
      {{"7"}, "7", "7 2"},  // digits alone are the base
      {{"x  5"}, "x  5", "x 2"},  // the base loses its trailing blank
      {{a64}, a64, std::string(62, 'a') + " 2"},
      {{a61 + " bc"}, a61 + " bc", a61 + " 2"},  // cut to a blank, which goes
  };
  for (const auto& row : rows) {
    // with_sets leaves nothing active, so the outcome rests on the names and the built-ins alone.
    const Profiles p = with_sets(row.sets);
    EXPECT_EQ(p.unique(row.name, builtins), row.expected) << row.name;
  }
  // Ten numbers past 9 take one character more of room.
  std::vector<std::string> many{a64};
  // Takes the numbers 2 to 9 on the 62-letter base. " 10" needs three characters, so the base
  // shrinks to 61 letters and the total is 64 again.
  for (int n = 2; n <= 9; ++n) many.push_back(fmt::format("{} {}", std::string(62, 'a'), n));
  EXPECT_EQ(with_sets(many).unique(a64, builtins), std::string(61, 'a') + " 10");
  // With 64 user sets no name is free.
  EXPECT_EQ(testing::full().unique("Fresh", builtins), std::unexpected(ProfileError::of(K::TooMany)));
  // The built-in does not count towards the 64: with 63 user sets and Default there is still room
  // for one.
  EXPECT_TRUE(testing::full(63).unique("Fresh", builtins));
}

/// One operation on a collection, its answer as a text: the name, "none", "ok", or the error's text.
using Operation = std::function<std::string(Profiles&, Builtins)>;

// The branches are `if constexpr` because a void result has no value to read and a string has no
// has_value(), so each T compiles its own branch alone. The "error: " prefix is what the table
// test looks for to tell a failure from a name. "none" is a success that has no name to report.
template <class T>
std::string answer(const ProfileResult<T>& r) {
  if (!r) return "error: " + r.error().message();
  if constexpr (std::is_void_v<T>) return "ok";
  else if constexpr (std::is_same_v<T, std::string>) return *r;
  else return r->has_value() ? **r : "none";
}

// `name` is what a new set would be called when the active one is a built-in; it plays no part
// when a user set takes the overrides. The arguments are captured by value since the Operation
// sits in a table and runs after they are gone.
Operation store(Overrides o, std::string name = "Custom") {
  return [o, name](Profiles& p, Builtins b) { return answer(p.store(o, name, b)); };
}
// The overrides default to edited(), so a saved set differs from the built-in Default, which has
// none.
Operation save_as(std::string name, Overrides o = edited()) {
  return [o, name](Profiles& p, Builtins b) { return answer(p.save_as(name, o, b)); };
}
// `to` is a wish: the answer is the name really given, with a number added when `to` is taken.
Operation duplicate(std::string from, std::string to) {
  return [from, to](Profiles& p, Builtins b) { return answer(p.duplicate(from, to, b)); };
}
// Unlike in duplicate, a taken `to` is an error here, but the set's own name in other letter case
// is not.
Operation rename(std::string from, std::string to) {
  return [from, to](Profiles& p, Builtins b) { return answer(p.rename(from, to, b)); };
}
// Inside this namespace the name hides the C library's remove, as rename above hides its namesake,
// so the table's calls reach these helpers.
Operation remove(std::string name) {
  return [name](Profiles& p, Builtins b) { return answer(p.remove(name, b)); };
}
Operation select(std::string name) {
  return [name](Profiles& p, Builtins b) { return answer(p.select(name, b)); };
}
// The name has to be one that set_name leaves unchanged: " Mine" is refused here, where save_as
// trims.
Operation add(std::string name) {
  return [name](Profiles& p, Builtins b) { return answer(p.add(name, edited(), b)); };
}
// reconcile answers a bool, true when a user set had to give way to a built-in of the same name in
// any letter case. The two words keep it comparable with the other answers.
Operation reconcile() {
  return [](Profiles& p, Builtins b) { return p.reconcile(b) ? std::string("renamed") : std::string("unchanged"); };
}

TEST(Profiles, ChangesAnswerAndLeaveTheCollectionAsTheyShould) {
  const auto builtins = default_only();
  const std::string mine = R"({"active": "Mine", "sets": [{"name": "Mine", "overrides": []}, {"name": "Other", "overrides": []}]})";
  const std::string on_default = R"({"active": "Default", "sets": [{"name": "Mine", "overrides": []}]})";
  // The user set DEFAULT clashes with the built-in Default. Reading leaves the clash in place; the
  // next change renames the set to "DEFAULT 2".
  const std::string old_file = R"({"active": "DEFAULT", "sets": [{"name": "DEFAULT", "overrides": []}]})";
  const std::string full = testing::full_text(64, "Default");
  struct Row {
    const char* what;
    std::string start;
    Operation op;
    std::string answer;
    // Compared with the raw active(), so a name that no longer resolves would show instead of
    // being hidden by a fallback.
    std::string active;
    std::vector<std::string> names;  // the user sets after
  };
  // Names are sorted with capitals before small letters, so "Custom 2" stands before "custom" and
  // "mine 2" comes last. A change reconciles before it acts: store on old_file first turns the
  // active DEFAULT into "DEFAULT 2", then replaces its overrides, and answers the new name instead
  // of "none". The limit of 64 holds for new sets alone, so overwriting "Set 03" works in a full
  // collection.
  const Row rows[] = {
      // store
      {"store on Default makes Custom", on_default, store(edited()), "Custom", "Custom", {"Custom", "Mine"}},
      {"store on a user set replaces it", mine, store(edited()), "none", "Mine", {"Mine", "Other"}},
      {"store equal to Default stores nothing", on_default, store(Overrides()), "none", "Default", {"Mine"}},
      {"store on Default with Custom taken", R"({"active": "Default", "sets": [{"name": "custom", "overrides": []}]})",
       store(edited()), "Custom 2", "Custom 2", {"Custom 2", "custom"}},
      {"store with a bad new-set name", on_default, store(edited(), " "), "error: bad set name", "Default", {"Mine"}},
      {"store with 64 sets on Default", full, store(edited()), "error: too many sets", "Default", testing::full_names(64)},
      {"store with 64 sets on a user set", testing::full_text(64, "Set 07"), store(edited()), "none", "Set 07",
       testing::full_names(64)},
      {"store after reconciling the active set", old_file, store(edited()), "DEFAULT 2", "DEFAULT 2", {"DEFAULT 2"}},
      // save_as
      {"save_as trims", mine, save_as("  New \t"), "New", "New", {"Mine", "New", "Other"}},
      {"save_as overwrites exactly even when full", testing::full_text(64, "Default"), save_as("Set 03"), "Set 03",
       "Set 03", testing::full_names(64)},
      {"save_as in other case", mine, save_as("MINE"), "error: a set with this name exists", "Mine", {"Mine", "Other"}},
      {"save_as a built-in name", mine, save_as("default"), "error: built-in sets are read only", "Mine",
       {"Mine", "Other"}},
      {"save_as a new set when full", full, save_as("New"), "error: too many sets", "Default", testing::full_names(64)},
      {"save_as a bad name", mine, save_as(std::string(65, 'x')), "error: bad set name", "Mine", {"Mine", "Other"}},
      // duplicate
      {"duplicate Default", mine, duplicate("Default", "Copy"), "Copy", "Copy", {"Copy", "Mine", "Other"}},
      {"duplicate onto a taken name", mine, duplicate("Mine", "mine"), "mine 2", "mine 2", {"Mine", "Other", "mine 2"}},
      {"duplicate a missing set", mine, duplicate("mine", "Copy"), "error: no such set", "Mine", {"Mine", "Other"}},
      {"duplicate to a bad name", mine, duplicate("Mine", "a\tb"), "error: bad set name", "Mine", {"Mine", "Other"}},
      {"duplicate when full", full, duplicate("Set 01", "Copy"), "error: too many sets", "Default",
       testing::full_names(64)},
      // rename
      {"rename follows active", mine, rename("Mine", "Yours"), "Yours", "Yours", {"Other", "Yours"}},
      {"rename in letter case only", mine, rename("Mine", "MINE"), "MINE", "MINE", {"MINE", "Other"}},
      {"rename to Default in any case", mine, rename("Mine", "dEFAULT"), "error: a set with this name exists", "Mine",
       {"Mine", "Other"}},
      {"rename onto another set in other case", mine, rename("Mine", "OTHER"), "error: a set with this name exists",
       "Mine", {"Mine", "Other"}},
      {"rename Default", mine, rename("Default", "X"), "error: built-in sets are read only", "Mine", {"Mine", "Other"}},
      {"rename a missing set", mine, rename("Nope", "X"), "error: no such set", "Mine", {"Mine", "Other"}},
      {"rename to a bad name", mine, rename("Mine", ""), "error: bad set name", "Mine", {"Mine", "Other"}},
      {"rename trims", mine, rename("Other", " Else "), "Else", "Mine", {"Else", "Mine"}},
      // remove
      {"remove the active set", mine, remove("Mine"), "ok", "Default", {"Other"}},
      {"remove another set", mine, remove("Other"), "ok", "Mine", {"Mine"}},
      {"remove Default", mine, remove("Default"), "error: built-in sets are read only", "Mine", {"Mine", "Other"}},
      {"remove a missing set", mine, remove("mine"), "error: no such set", "Mine", {"Mine", "Other"}},
      // select
      {"select a user set", on_default, select("Mine"), "ok", "Mine", {"Mine"}},
      {"select Default", mine, select("Default"), "ok", "Default", {"Mine", "Other"}},
      {"select in other letter case", mine, select("other"), "error: no such set", "Mine", {"Mine", "Other"}},
      // add
      {"add makes active under a free name", mine, add("Mine"), "Mine 2", "Mine 2", {"Mine", "Mine 2", "Other"}},
      {"add refuses a name set_name would change", mine, add(" Mine"), "error: bad set name", "Mine",
       {"Mine", "Other"}},
      // reconcile
      {"a set named like Default moves at the next change", old_file, select("Default"), "ok", "Default",
       {"DEFAULT 2"}},
      {"reconcile follows active", old_file, reconcile(), "renamed", "DEFAULT 2", {"DEFAULT 2"}},
      {"reconcile skips taken numbers",
       R"({"active": "default", "sets": [{"name": "default", "overrides": []}, {"name": "Default 2", "overrides": []}]})",
       reconcile(), "renamed", "default 3", {"Default 2", "default 3"}},
      {"reconcile without clashes", mine, reconcile(), "unchanged", "Mine", {"Mine", "Other"}},
  };
  const std::vector<Bindable> catalogue = testing::fixture_catalogue();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Profiles p = profiles_from(row.start);
    // Copied before the operation changes p in place. Reconciling the copy gives the state that a
    // failed change may leave behind; without a clash that is simply the start.
    Profiles reconciled = p;
    reconciled.reconcile(builtins);
    EXPECT_EQ(row.op(p, builtins), row.answer);
    EXPECT_EQ(p.active(), row.active);
    std::vector<std::string> names;
    for (const auto& [name, _] : p.sets()) names.push_back(name);
    EXPECT_EQ(names, row.names);
    // A failure changes nothing but what reconciling did.
    if (row.answer.starts_with("error: ")) {
      EXPECT_EQ(p, reconciled);
    }
    // The keymap built from the active set holds its invariants.
    const Keymap km = Keymap(catalogue, testing::fixture_scopes(), Platform::Linux).with_overrides(
        p.active_overrides(builtins));
    EXPECT_TRUE(check_invariants(km));
    EXPECT_EQ(km.overrides(), p.active_overrides(builtins));
  }
}

TEST(Profiles, StoredOverridesAndTheirProblemsGoWhereTheyBelong) {
  const auto builtins = default_only();
  Profiles p = profiles_from(R"({"active": "Default", "sets": []})");
  // A first store makes "Custom"; a second replaces its overrides and names nothing.
  ASSERT_EQ(answer(p.store(edited(), "Custom", builtins)), "Custom");
  Overrides again = edited();
  // edit.first is not among the commands in edited(), so the comparison below can tell a
  // replacement from a store that did nothing.
  ASSERT_TRUE(again.insert("edit.first", {"Cmd+Shift+E"}));
  ASSERT_EQ(answer(p.store(again, "Custom", builtins)), "none");
  EXPECT_EQ(p.active_overrides(builtins), again);
  // A duplicate keeps the source's problems.
  const Profiles damaged = profiles_from(
      R"({"active": "Bad", "sets": [{"name": "Bad", "overrides": [{"command": "x"}, {"command": "y", "keys": []}]}]})");
  // One problem for two entries: x lacks its keys, while an empty key list, as for y, is a valid
  // override.
  ASSERT_EQ(damaged.sets().at("Bad").problems().size(), 1u);
  Profiles copy = damaged;
  ASSERT_EQ(copy.duplicate("Bad", "Copy", builtins), "Copy");
  EXPECT_EQ(copy.sets().at("Copy").problems(), damaged.sets().at("Bad").problems());
  // Without built-ins and with nothing active, empty overrides store nothing and others make a set.
  Profiles bare;
  // With nothing active the overrides in force are empty, so storing empty ones is no change. No
  // set is made, and "none" is a success.
  EXPECT_EQ(answer(bare.store(Overrides(), "Custom", {})), "none");
  EXPECT_TRUE(bare.sets().empty());
  EXPECT_EQ(answer(bare.store(edited(), "Custom", {})), "Custom");
  // Removing the active set without built-ins leaves nothing active.
  ASSERT_TRUE(bare.remove("Custom", {}));
  // With a built-in in the list the active name would fall to the first one, as the table's remove
  // row shows.
  EXPECT_EQ(bare.active(), "");
}

// Whether store makes a set is decided against the active built-in's own overrides. Under Classic,
// edited() is no change and gives "none", while empty overrides differ and become "Custom",
// although they equal those of Default.
TEST(Profiles, TheBuiltInOfTheHostsChoiceIsStoredAgainstItsOwnOverrides) {
  // A built-in with overrides of its own: storing those stores nothing, anything else a new set.
  const std::vector<BuiltinSet> builtins = {{"Default", Overrides()}, {"Classic", edited()}};
  Profiles p = profiles_from(R"({"active": "Classic", "sets": []})");
  EXPECT_EQ(p.active_overrides(builtins), edited());
  EXPECT_EQ(answer(p.store(edited(), "Custom", builtins)), "none");
  EXPECT_TRUE(p.sets().empty());
  EXPECT_EQ(answer(p.store(Overrides(), "Custom", builtins)), "Custom");
  // Built-ins keep the order of the list passed in; sorting them with the user sets would put
  // Classic first.
  EXPECT_EQ(p.names(builtins), (std::vector<std::string>{"Default", "Classic", "Custom"}));
  // Deleting the active set makes the first built-in active.
  ASSERT_TRUE(p.remove("Custom", builtins));
  // The fallback is the first in the list, not Classic, which was active before Custom was made.
  EXPECT_EQ(p.active(), "Default");
  // A name like the second built-in is taken too.
  EXPECT_EQ(p.unique("CLASSIC", builtins), "CLASSIC 2");
}

}  // namespace
}  // namespace vt::keymap
