// The lookup of a press in the active scopes, as a matrix over the fixture catalogue: scopes
// (Application, the context Text, locals, a shared pair, the background) × typing × plain and
// family commands × platforms; then the limits of building on both sides of each constant.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "keymap/limits.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"
#include "keymap/tests/print.h"

namespace vt::keymap {
namespace {

using namespace vt::keymap::testing;

TEST(KeymapLookup, Matrix) {
  using P = Platform;
  struct Row {
    Platform platform;
    bool background;
    Press press;
    std::string_view want;
  };
  const std::vector<std::string_view> text{"Text"};
  const Row rows[] = {
      // A context outranks the application.
      {P::Mac, false, {"Cmd+B"}, "app.bold"},
      {P::Mac, false, {"Cmd+B", false, text}, "text.bold"},
      {P::Mac, false, {"Cmd+B", false, text, {}, true}, "text.bold"},
      {P::Mac, false, {"Cmd+B", false, {}, {}, true}, "app.bold"},
      // Several commands at one rank: plain ones give the first, one family gives all, mixed kinds
      // and two families give the first.
      {P::Mac, false, {"Cmd+E"}, "edit.first"},
      {P::Mac, false, {"F"}, "tools.frame|tools.rect"},
      {P::Mac, false, {"P"}, "tools.pen"},
      {P::Mac, false, {"G"}, "tools.curve"},
      // Locals: the focus (1), a scope shared with it (2), the application (3), the background (4).
      {P::Mac, false, {"Cmd+N"}, "app.new"},
      {P::Mac, false, {"Cmd+N", false, {}, "Pages"}, "pages.new"},
      {P::Mac, false, {"Cmd+N", false, {}, "Layers"}, "layers.new"},
      {P::Mac, false, {"Cmd+N", false, {}, "Swatches"}, "app.new"},
      {P::Mac, false, {"Cmd+L", false, {}, "Pages"}, "layers.new"},
      {P::Mac, false, {"Cmd+L", false, {}, "Swatches"}, ""},
      {P::Mac, false, {"Cmd+Alt+N", false, {}, "Pages"}, ""},
      {P::Mac, true, {"Cmd+Alt+N", false, {}, "Pages"}, "swatches.new"},
      {P::Mac, true, {"Cmd+Alt+N"}, "swatches.new"},
      {P::Mac, false, {"Cmd+Alt+N", false, {}, "Swatches"}, "swatches.new"},
      {P::Mac, true, {"Cmd+N", false, {}, "Swatches"}, "app.new"},
      {P::Mac, false, {"Cmd+F", false, {}, "Story"}, "story.find"},
      {P::Mac, false, {"Cmd+F"}, ""},
      // Typing: a press without Cmd, Ctrl or Alt, and a text-editing chord, see only active contexts.
      {P::Mac, false, {"A"}, "tools.select"},
      {P::Mac, false, {"A", false, {}, {}, true}, ""},
      {P::Mac, false, {"Shift+A", false, {}, {}, true}, ""},
      {P::Mac, false, {"Escape", false, text, {}, true}, ""},
      {P::Mac, false, {"Cmd+A", false, {}, {}, true}, ""},
      {P::Mac, false, {"Cmd+A", false, text, {}, true}, "text.all"},
      {P::Mac, false, {"Cmd+A"}, "tools.select"},
      {P::Mac, false, {"Cmd+A", false, text}, "text.all"},
      {P::Mac, false, {"Alt+B", false, {}, {}, true}, "tools.select"},
      {P::Mac, false, {"F5", false, {}, {}, true}, "tools.select"},
      {P::Mac, false, {"Cmd+Z", false, {}, {}, true}, ""},
      {P::Mac, false, {"Cmd+Y", false, {}, {}, true}, "tools.select"},
      {P::Windows, false, {"Cmd+Y", false, {}, {}, true}, ""},
      {P::Linux, false, {"Ctrl+Z", false, {}, {}, true}, ""},
      {P::Linux, false, {"Ctrl+Z"}, "tools.select"},
      {P::Mac, false, {"F", false, text, {}, true}, ""},
      {P::Mac, false, {"Cmd+Alt+F", false, text, {}, true}, "tools.frame"},
      // A double press finds only double-press bindings, and a single press only single ones.
      {P::Mac, false, {"Cmd+K"}, "view.kerning"},
      {P::Mac, false, {"Cmd+K", true}, "view.kerning.twice"},
      {P::Mac, false, {"Cmd+E", true}, ""},
      // Folding: on Windows and Linux Ctrl+S and Cmd+S are one trigger; on Mac two.
      {P::Mac, false, {"Ctrl+S"}, "file.send"},
      {P::Mac, false, {"Cmd+S"}, "file.save"},
      {P::Windows, false, {"Ctrl+S"}, "file.save"},
      {P::Linux, false, {"Cmd+S"}, "file.save"},
      {P::Linux, false, {"Ctrl+Alt+N", false, {}, "Swatches"}, "swatches.new"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("{} platform {} background {} focus {} typing {}", r.press.chord, int(r.platform),
                             r.background, r.press.focus.value_or("-"), r.press.typing));
    const Keymap km = fixture_keymap(r.platform, r.background);
    ASSERT_TRUE(check_invariants(km));
    EXPECT_EQ(look(km, r.press), r.want);
  }
}

// Every command reached by the lookup of its own bindings in its own scope, with nothing above it:
// the index files every current binding.
TEST(KeymapLookup, EveryBindingIsFiledUnderItsFoldedTrigger) {
  for (const Platform p : {Platform::Mac, Platform::Windows, Platform::Linux}) {
    const Keymap km = fixture_keymap(p);
    std::size_t filed = 0;
    km.by_trigger().for_each([&](Trigger t, std::span<const Slot> slots) {
      EXPECT_EQ(t, t.folded(p));
      EXPECT_TRUE(std::ranges::is_sorted(slots));
      filed += slots.size();
    });
    EXPECT_EQ(filed, km.by_trigger().size());
    std::size_t bindings = 0;
    for (std::size_t i = 0; i < km.size(); ++i) bindings += km.current(i).size();
    EXPECT_EQ(filed, bindings);
  }
}

// Both sides of each limit of building: entries, defaults per entry and key bytes.
TEST(KeymapLookup, LimitsOfBuilding) {
  struct Row {
    std::string_view what;
    std::size_t entries;
    std::size_t defaults;
    std::size_t key_bytes;
    bool last_kept;
  };
  const Row rows[] = {
      {"4,096 entries", k_max_commands, 1, 8, true},
      {"4,097 entries", k_max_commands + 1, 1, 8, false},
      {"16 defaults", 1, k_max_bindings, 8, true},
      {"17 defaults", 1, k_max_bindings + 1, 8, false},
      {"256-byte key", 1, 1, k_binding_key_bytes, true},
      {"257-byte key", 1, 1, k_binding_key_bytes + 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The last entry carries the key of the given length and the defaults F1 to Fn; the ones before
    // it have no bindings. The last default of the last entry is the one looked up.
    std::vector<Bindable> catalogue;
    for (std::size_t i = 0; i + 1 < r.entries; ++i)
      catalogue.emplace_back(CommandRef(fmt::format("c{:06}", i)), "filler", Scope::app());
    std::string id(r.key_bytes, 'k');
    Bindable last(CommandRef(id), "last", Scope::app());
    for (std::size_t d = 0; d < r.defaults; ++d)
      last = std::move(last).with_default(Binding(Trigger(Chord{Mods{.alt = true}, key::at(key::index(Key::F1) + d)})));
    catalogue.push_back(std::move(last));
    const Keymap km(std::move(catalogue), fixture_scopes(), Platform::Mac);
    ASSERT_TRUE(check_invariants(km));
    const Chord looked{Mods{.alt = true}, key::at(key::index(Key::F1) + r.defaults - 1)};
    EXPECT_EQ(look(km, {fmt::format("{}", looked)}), r.last_kept ? id : "");
    if (r.defaults > 1) {
      EXPECT_EQ(km.bindings(CommandRef(id)).size(), std::min(r.defaults, k_max_bindings));
    } else {
      EXPECT_EQ(km.find(CommandRef(id)).has_value(), r.last_kept);
      EXPECT_EQ(km.size(), r.entries - 1 + (r.last_kept ? 1 : 0));
    }
  }
}

}  // namespace
}  // namespace vt::keymap
