// Clashes, conflicts in their fixed order, twins, the cap on the conflicts, and the problems of
// stored overrides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "keymap/keymap.h"
#include "keymap/reserved.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"
#include "keymap/tests/print.h"

namespace vt::keymap {
namespace {

using namespace vt::keymap::testing;

CommandRef ref(std::string_view id) { return CommandRef(std::string(id)); }

std::string show(const Holder& h) {
  return fmt::format("{} {}{}", h.command.key(), h.binding.scope ? h.binding.scope->name() + ": " : "", h.binding.trigger.canonical());
}

std::string show(const Conflict& c) {
  return fmt::format("{} / {}{}{}", show(c.first), show(c.second), c.shadowed ? " shadowed" : "", c.both_default ? " defaults" : "");
}

std::vector<std::string> shown(const auto& list) {
  std::vector<std::string> out;
  for (const auto& x : list) out.push_back(show(x));
  return out;
}

Overrides stored(std::string_view json) { return Overrides::read(*base::json::parse(json)); }

Keymap fixture_with(std::string_view overrides, Platform platform = Platform::Mac, bool background = false) {
  return fixture_keymap(platform, background).with_reserved(reserved::system(platform)).with_overrides(stored(overrides));
}

// [SECTION] Conflicts

struct ConflictCase {
  std::string_view name;
  std::string_view overrides;
  Platform platform = Platform::Mac;
  bool background = false;
  std::vector<std::string> expected;
};

// The fixture's defaults, in trigger order (no modifiers before Cmd; then by key; within a trigger
// by entry and position): one family's tools never conflict, a context binding only shadows.
const std::vector<std::string> k_fixture_conflicts = {
    "tools.curve G / tools.ellipse G defaults",
    "tools.pen P / view.pixels P defaults",
    "tools.select Cmd+A / text.all Cmd+A shadowed defaults",
    "app.bold Cmd+B / text.bold Cmd+B shadowed defaults",
    "edit.first Cmd+E / edit.second Cmd+E defaults",
    "app.new Cmd+N / pages.new Cmd+N shadowed defaults",
    "app.new Cmd+N / layers.new Cmd+N shadowed defaults",
    "pages.new Cmd+N / layers.new Cmd+N defaults",
};

std::vector<std::string> with_rows(std::vector<std::string> list, std::size_t at, std::vector<std::string> rows) {
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), rows.begin(), rows.end());
  return list;
}

TEST(Conflicts, InTheFixedOrderOnTheFixture) {
  const std::vector<ConflictCase> cases = {
      {"defaults", "{}", Platform::Mac, false, k_fixture_conflicts},
      // Ctrl folds into Cmd: Ctrl+S meets Cmd+S, after Cmd+N.
      {"defaults on Linux", "{}", Platform::Linux, false,
       with_rows(k_fixture_conflicts, 8, {"file.save Cmd+S / file.send Ctrl+S defaults"})},
      // Separate local scopes count only while background scopes stay active, and then only shadow.
      {"separate locals", R"({"swatches.new": ["Cmd+N"]})", Platform::Mac, false,
       with_rows(k_fixture_conflicts, 7, {"app.new Cmd+N / swatches.new Cmd+N shadowed"})},
      {"separate locals in the background", R"({"swatches.new": ["Cmd+N"]})", Platform::Mac, true,
       with_rows(with_rows(k_fixture_conflicts, 7, {"app.new Cmd+N / swatches.new Cmd+N shadowed"}), 9,
                 {"pages.new Cmd+N / swatches.new Cmd+N shadowed", "layers.new Cmd+N / swatches.new Cmd+N shadowed"})},
      // A command bound twice to one trigger never conflicts with itself; the pairs go by number.
      {"one command twice", R"({"app.bold": ["Cmd+B", "Pages: Cmd+B"]})", Platform::Mac, false,
       with_rows(k_fixture_conflicts, 4, {"app.bold Pages: Cmd+B / text.bold Cmd+B shadowed"})},
      // Three plain commands in one scope: (1st, 2nd), (1st, 3rd), (2nd, 3rd); no longer defaults.
      {"three in one scope", R"({"file.save": ["Cmd+E"]})", Platform::Mac, false,
       [] {
         auto l = k_fixture_conflicts;
         l[4] = "edit.first Cmd+E / edit.second Cmd+E defaults";
         l.insert(l.begin() + 5, {"edit.first Cmd+E / file.save Cmd+E", "edit.second Cmd+E / file.save Cmd+E"});
         return l;
       }()},
      // A family member and a plain command do conflict; two families of one name do not.
      {"family and plain", R"({"view.kerning": ["F"]})", Platform::Mac, false,
       with_rows(k_fixture_conflicts, 0, {"tools.frame F / view.kerning F", "tools.rect F / view.kerning F"})},
      // The double press is a trigger of its own.
      {"double press", R"({"file.save": ["Cmd+K Cmd+K"]})", Platform::Mac, false,
       with_rows(k_fixture_conflicts, 5, {"file.save Cmd+K Cmd+K / view.kerning.twice Cmd+K Cmd+K"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Keymap km = fixture_with(c.overrides, c.platform, c.background);
    ASSERT_TRUE(check_invariants(km));
    EXPECT_EQ(shown(km.conflicts()), c.expected);
    // Each command's own conflicts are the whole list's that name it, the command put first.
    EXPECT_TRUE(check_conflicts_agree(km));
  }
  EXPECT_TRUE(fixture_keymap().conflicts_with(ref("no.such")).empty());
}

TEST(Conflicts, TwinsAreBothDefaultAndNeverClash) {
  const Keymap km = fixture_with("{}");
  const auto all = km.conflicts();
  ASSERT_EQ(show(all[4]), "edit.first Cmd+E / edit.second Cmd+E defaults");
  EXPECT_TRUE(km.twins_in(all[4]));
  EXPECT_FALSE(km.pair_clashes(ref("edit.first"), binding("Cmd+E"), ref("edit.second"), binding("Cmd+E")));
  // Not twins once one of them holds the trigger other than by default.
  const Keymap moved = fixture_with(R"({"edit.first": ["Cmd+J"], "file.save": ["Cmd+J"]})");
  const Conflict c{{ref("edit.first"), binding("Cmd+J")}, {ref("file.save"), binding("Cmd+J")}, trigger("Cmd+J")};
  EXPECT_FALSE(moved.twins_in(c));
  EXPECT_TRUE(moved.pair_clashes(c.first.command, c.first.binding, c.second.command, c.second.binding));
  EXPECT_FALSE(moved.twins_in({{ref("no.such"), binding("Cmd+E")}, {ref("edit.second"), binding("Cmd+E")}, trigger("Cmd+E")}));
}

// [SECTION] Clashes

TEST(Clashes, OnlyBindingsInForceAtTheSameRank) {
  struct Case {
    std::string_view command;
    std::vector<std::string_view> bindings;
    std::vector<std::string> expected;
  };
  const Keymap km = fixture_with(R"({"file.save": ["Cmd+S", "Cmd+K"]})");
  const std::vector<Case> cases = {
      {"view.pixels", {"Cmd+K"}, {"file.save Cmd+K", "view.kerning Cmd+K"}},
      {"file.save", {"Cmd+K"}, {"view.kerning Cmd+K"}},
      // A context binding only hides an application one.
      {"text.bold", {"Cmd+K"}, {}},
      {"tools.rect", {"F"}, {}},      // one family
      {"view.pixels", {"P"}, {}},     // twins
      {"edit.first", {"Cmd+E"}, {}},  // twins
      {"app.new", {"Cmd+E", "Cmd+E"}, {"edit.first Cmd+E", "edit.second Cmd+E"}},  // each reported once
      {"swatches.new", {"Cmd+N"}, {}},  // layered under the application, separate from the others
      {"swatches.new", {"Pages: Cmd+N"}, {"pages.new Cmd+N", "layers.new Cmd+N"}},  // a shared pair
      {"pages.new", {"Layers: Cmd+N"}, {}},  // twins whatever the scope
      {"tools.rect", {"P"}, {"tools.pen P", "view.pixels P"}},  // another family, and a plain command
      {"no.such", {"Cmd+K"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<Binding> list;
    for (const auto b : c.bindings) list.push_back(binding(b));
    EXPECT_EQ(shown(km.clashing(ref(c.command), list)), c.expected) << c.command << " " << c.bindings.front();
    for (const auto& h : km.clashing(ref(c.command), list))
      EXPECT_TRUE(km.pair_clashes(ref(c.command), list.front(), h.command, h.binding)) << show(h);
  }
  EXPECT_FALSE(km.pair_clashes(ref("file.save"), binding("Cmd+K"), ref("file.save"), binding("Cmd+K")));
  EXPECT_FALSE(km.pair_clashes(ref("file.save"), binding("Cmd+K"), ref("view.kerning"), binding("Cmd+J")));
  EXPECT_FALSE(km.pair_clashes(ref("file.save"), binding("Cmd+K"), ref("no.such"), binding("Cmd+K")));
}

// [SECTION] The cap

/// `n` plain commands on F and `m` on G, all in the application scope.
Keymap crowded(std::size_t n, std::size_t m) {
  std::vector<Bindable> catalogue;
  for (std::size_t i = 0; i < n; ++i) catalogue.push_back(entry(fmt::format("f.{:03}", i), "Application", {"F"}));
  for (std::size_t i = 0; i < m; ++i) catalogue.push_back(entry(fmt::format("g.{:03}", i), "Application", {"G"}));
  return Keymap(std::move(catalogue), fixture_scopes(), Platform::Mac);
}

TEST(Conflicts, AtMost4096) {
  // 91 commands on one trigger make 4,095 pairs.
  struct Case {
    std::size_t on_f, on_g, count;
    std::string last;
  };
  const std::vector<Case> cases = {
      {91, 0, 4095, "f.089 F / f.090 F defaults"},
      {91, 2, 4096, "g.000 G / g.001 G defaults"},
      {91, 3, 4096, "g.000 G / g.001 G defaults"},  // (g.000, g.002) would be the 4,097th
      {92, 0, 4096, "f.078 F / f.079 F defaults"},  // 4,186 possible, cut within one trigger
  };
  for (const auto& c : cases) {
    const auto all = crowded(c.on_f, c.on_g).conflicts();
    ASSERT_EQ(all.size(), c.count) << c.on_f << " " << c.on_g;
    EXPECT_EQ(show(all.back()), c.last);
    EXPECT_EQ(show(all.front()), "f.000 F / f.001 F defaults");
  }
  // The list of one command is not capped.
  EXPECT_EQ(crowded(92, 0).conflicts_with(ref("f.000")).size(), 91u);
}

// [SECTION] Problems

TEST(Problems, StoredOverridesThatCannotBeUsed) {
  const Keymap km = fixture_with(R"([
    {"command": "no.such", "keys": ["Cmd+J"]},
    {"command": "app.bold", "keys": ["Cmd+Tab", "Nowhere: Cmd+J", "Cmd+Q+", "Cmd+J"]},
    {"command": "view.zoom {\"fit\":true,\"level\":2}", "keys": ["Cmd+3"]},
    {"command": "view.zoom {\"level\":2,\"fit\":true}", "keys": ["Cmd+4"]},
    {"command": "file.save", "keys": 7}
  ])");
  const auto bad = Binding::parse("Cmd+Q+");
  ASSERT_FALSE(bad);
  // The reader's problems come first, then the entries in key order, texts in stored order.
  std::vector<Problem> expected = km.overrides().problems();
  ASSERT_FALSE(expected.empty());
  for (Problem p : std::vector<Problem>{
           problem::Reserved{"app.bold", "Cmd+Tab"},
           problem::UnknownScope{"app.bold", "Nowhere: Cmd+J"},
           problem::BadText{"app.bold", "Cmd+Q+", bad.error()},
           problem::UnknownCommand{"no.such"},
           problem::Repeated{"view.zoom {\"level\":2,\"fit\":true}"},
       })
    expected.push_back(std::move(p));
  EXPECT_EQ(km.problems(), expected);
  EXPECT_TRUE(fixture_with("{}").problems().empty());
}

}  // namespace
}  // namespace vt::keymap
