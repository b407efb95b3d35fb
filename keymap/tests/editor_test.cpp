// Edit sessions: one undo step per edit that changes the overrides, the bounds on steps and on the
// size estimate (both sides), and undo and redo against keymaps built fresh from the same overrides.
#include "keymap/editor.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/reserved.h"
#include "keymap/tests/fixture.h"
#include "keymap/tests/invariants.h"

namespace vt::keymap {
namespace {

using namespace vt::keymap::testing;

CommandRef ref(std::string_view id) { return CommandRef(std::string(id)); }

Keymap start(Overrides o = {}) {
  return fixture_keymap().with_reserved(reserved::system(Platform::Mac)).with_overrides(std::move(o));
}

std::vector<std::string> texts_of(const Keymap& km, std::string_view id) {
  std::vector<std::string> out;
  for (const auto& x : km.bindings(ref(id))) out.push_back(x.text(km.bindable(ref(id))->scope));
  return out;
}

TEST(EditSession, StepsOnlyForEditsThatChangeTheOverrides) {
  Keymap km = start();
  EditSession s = EditSession::begin(km);
  EXPECT_FALSE(s.undo(km));
  EXPECT_FALSE(s.redo(km));
  // Refused, or changing nothing: no step.
  EXPECT_FALSE(s.assign(km, ref("file.save"), binding("Cmd+Tab"), OnClash::Take));
  EXPECT_TRUE(s.reset(km, ref("file.save")));
  EXPECT_FALSE(s.remove(km, ref("file.save"), binding("Cmd+J")));
  EXPECT_TRUE(s.undo_steps().empty());
  // Two changing edits, one undone.
  ASSERT_TRUE(s.assign(km, ref("file.save"), binding("Cmd+J"), OnClash::Take));
  const Overrides after_first = km.overrides();
  EXPECT_TRUE(s.clear(km, ref("app.bold")));
  const Overrides after_second = km.overrides();
  EXPECT_EQ(s.undo_steps().size(), 2u);
  EXPECT_TRUE(s.undo(km));
  EXPECT_TRUE(km.overrides() == after_first);
  EXPECT_TRUE(check_invariants(km, {.exact = true}));
  // An edit that changes nothing keeps the redo stack; redo returns the step to undo.
  EXPECT_TRUE(s.reset(km, ref("app.bold")));
  ASSERT_EQ(s.redo_steps().size(), 1u);
  EXPECT_TRUE(s.redo(km));
  EXPECT_TRUE(km.overrides() == after_second);
  EXPECT_EQ(s.undo_steps().size(), 2u);
  EXPECT_TRUE(s.redo_steps().empty());
  // After an undo, a changing edit empties the redo stack.
  EXPECT_TRUE(s.undo(km));
  s.reset_all(km);
  EXPECT_TRUE(s.redo_steps().empty());
  EXPECT_FALSE(s.redo(km));
  // The initial overrides abandon the session.
  km.set_overrides(s.initial());
  EXPECT_TRUE(km.overrides().empty());
  EXPECT_TRUE(km == start());
}

TEST(EditSession, ReplaceAndEdit) {
  Keymap km = start();
  EditSession s = EditSession::begin(km);
  // The new binding is already held: one of them stays.
  ASSERT_TRUE(s.replace(km, ref("layers.new"), binding("Cmd+N"), binding("Cmd+L"), OnClash::Take));
  EXPECT_EQ(texts_of(km, "layers.new"), std::vector<std::string>{"Cmd+L"});
  ASSERT_TRUE(s.replace(km, ref("layers.new"), binding("Cmd+L"), binding("Cmd+K"), OnClash::KeepBoth));
  EXPECT_EQ(texts_of(km, "layers.new"), std::vector<std::string>{"Cmd+K"});
  EXPECT_EQ(s.replace(km, ref("layers.new"), binding("Cmd+K"), binding("Cmd+Tab"), OnClash::Take).error(),
            AssignError::reserved(trigger("Cmd+Tab")));
  EXPECT_EQ(s.undo_steps().size(), 2u);
  // Any function, one step.
  const int n = s.edit(km, [](Keymap& k) {
    k.clear(ref("app.bold"));
    k.clear(ref("text.bold"));
    return 2;
  });
  EXPECT_EQ(n, 2);
  EXPECT_EQ(s.undo_steps().size(), 3u);
  EXPECT_TRUE(s.undo(km));
  EXPECT_EQ(texts_of(km, "app.bold"), std::vector<std::string>{"Cmd+B"});
  EXPECT_EQ(texts_of(km, "text.bold"), std::vector<std::string>{"Cmd+B"});
  // Who holds a chord: layers.new holds Cmd+K only in its own local scope, under the application.
  const auto h = holders(km, ref("view.pixels"), binding("Cmd+K"));
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].command, ref("view.kerning"));
  EXPECT_EQ(holders(km, ref("pages.new"), binding("Cmd+K")).front().command, ref("layers.new"));
}

TEST(EditSession, SizeEstimate) {
  Overrides o;
  EXPECT_EQ(estimated_size(o), 0u);
  ASSERT_TRUE(o.insert("a", {}));
  EXPECT_EQ(estimated_size(o), 1u + 88);
  ASSERT_TRUE(o.insert("bc", {"x", "yz"}));
  EXPECT_EQ(estimated_size(o), 1u + 88 + 2 + 88 + 1 + 40 + 2 + 40);
}

TEST(EditSession, AtMost500Steps) {
  Keymap km = start();
  EditSession s = EditSession::begin(km);
  std::vector<Overrides> after;
  for (int i = 0; i < 501; ++i) {
    ASSERT_TRUE(i % 2 == 0 ? s.clear(km, ref("app.bold")) : s.reset(km, ref("app.bold")));
    after.push_back(km.overrides());
  }
  EXPECT_EQ(s.undo_steps().size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(s.undo(km));
  // Back to the state after the first edit: the one before it is gone.
  EXPECT_TRUE(km.overrides() == after.front());
  EXPECT_FALSE(s.undo(km));
  EXPECT_EQ(s.undo_size(), 0u);
}

/// Overrides whose estimate is exactly 1 MiB: 512 entries of a 112-byte key and 11 texts of 128
/// bytes, 2,048 bytes each.
Overrides one_mebibyte() {
  Overrides o;
  for (int i = 0; i < 512; ++i) {
    const std::string key = fmt::format("k.{:0110}", i);
    EXPECT_TRUE(o.insert(std::string_view(key), Overrides::Texts(11, std::string(128, 'x'))));
  }
  return o;
}

TEST(EditSession, AtMost64MebibytesByTheEstimate) {
  const Overrides big = one_mebibyte();
  ASSERT_EQ(estimated_size(big), std::size_t{1} << 20);
  EditSession s;
  for (int i = 0; i < 64; ++i) s.push_undo(big);
  // Exactly at the bound: every step stays.
  EXPECT_EQ(s.undo_steps().size(), 64u);
  EXPECT_EQ(s.undo_size(), std::size_t{64} << 20);
  // One entry over it: the oldest goes.
  Overrides small;
  ASSERT_TRUE(small.insert("a", {}));
  s.push_undo(small);
  EXPECT_EQ(s.undo_steps().size(), 64u);
  EXPECT_EQ(s.undo_size(), (std::size_t{63} << 20) + 89);
  EXPECT_TRUE(s.undo_steps().back().overrides == small);
}

// Undo and redo against keymaps built fresh from the overrides each step left.
RC_GTEST_PROP(EditSession, UndoAndRedoAgreeWithFreshKeymaps, ()) {
  Keymap km = start();
  EditSession s = EditSession::begin(km);
  const std::vector<std::string_view> pool = {"Cmd+K", "Cmd+E", "Cmd+N", "P", "F", "Cmd+Tab", "Pages: Cmd+N", "Cmd+J"};
  std::vector<Overrides> history{km.overrides()};
  const auto steps = *rc::gen::inRange(1, 30);
  for (int i = 0; i < steps; ++i) {
    const CommandRef cmd = km.entries()[*rc::gen::inRange<std::size_t>(0, km.size())].command;
    const Binding b = binding(*rc::gen::elementOf(pool));
    const Overrides before = km.overrides();
    switch (*rc::gen::inRange(0, 5)) {
      case 0: s.assign(km, cmd, b, *rc::gen::element(OnClash::Take, OnClash::KeepBoth)); break;
      case 1: s.remove(km, cmd, b); break;
      case 2: s.clear(km, cmd); break;
      case 3: s.reset(km, cmd); break;
      default: s.replace(km, cmd, km.bindings(cmd).empty() ? b : km.bindings(cmd).front(), b, OnClash::Take); break;
    }
    if (!(km.overrides() == before)) history.push_back(km.overrides());
    RC_ASSERT(s.undo_steps().size() == history.size() - 1);
  }
  const auto agrees = [&](const Overrides& o) {
    RC_ASSERT(km.overrides() == o);
    RC_ASSERT(km == start(o));
    RC_ASSERT(check_invariants(km, {.exact = true}));
  };
  const auto undos = *rc::gen::inRange<std::size_t>(0, history.size());
  for (std::size_t k = 1; k <= undos; ++k) {
    RC_ASSERT(s.undo(km));
    agrees(history[history.size() - 1 - k]);
  }
  for (std::size_t k = undos; k > 0; --k) {
    RC_ASSERT(s.redo(km));
    agrees(history[history.size() - k]);
  }
  RC_ASSERT(!s.redo(km));
  RC_ASSERT(s.undo_steps().size() == history.size() - 1);
}

}  // namespace
}  // namespace vt::keymap
