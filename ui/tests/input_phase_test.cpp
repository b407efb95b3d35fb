// The input phase on both toolkits: what it takes out of the frame's events never reaches a focused
// field (beside the same frames without the phase, where the field undoes), it runs once a frame
// before the first pass with the events held for writing, and the facts each pass leaves for it.

#include "ui/input_phase.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "ui/field.h"
#include "ui/null_toolkit.h"
#include "ui/tests/harness.h"

namespace vt::ui {
namespace {

using testing::Harness;

bool is_ctrl_z(const InputEvent& e) {
  const auto* k = std::get_if<event::Key>(&e);
  return k && k->key == "Z" && k->modifiers.ctrl;
}

/// A field given the focus in the first frame, typed into, then Ctrl+Z; its text at the end.
std::string typed_then_undone(bool take_undo) {
  Harness h;
  if (take_undo)
    h.tk.on_input_phase("take undo", [](Context&, InputLock& lock) { std::erase_if(lock.events(), is_ctrl_z); });
  std::string text;
  bool focus = true;
  const auto layout = [&] {
    if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
    (void)text_field(h.tk, "##field", text);
  };
  for (int i = 0; i < 3; ++i) h.frame({}, layout);
  EXPECT_TRUE(last_pass_facts(h.tk).text_field_focused);
  h.frame({event::Text{"a"}, event::Text{"b"}}, layout);
  EXPECT_EQ(text, "ab");
  Modifiers ctrl;
  ctrl.ctrl = ctrl.command = true;
  h.frame({testing::key("Z", ctrl)}, layout);
  h.frame({testing::key_up("Z", ctrl)}, layout);
  h.frame({}, layout);
  return text;
}

TEST(InputPhase, AKeyTakenInThePhaseNeverReachesAFocusedField) {
  EXPECT_NE(typed_then_undone(false), "ab") << "the field undoes its typing when it sees Ctrl+Z";
  EXPECT_EQ(typed_then_undone(true), "ab");
}

TEST(InputPhase, TheLastPassLeavesItsFocusedFieldAndOpenPopups) {
  Harness h;
  EXPECT_EQ(last_pass_facts(h.tk), PassFacts{});
  h.frame({}, [&] {
    ImGui::OpenPopup("menu");
    if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
  });
  const PassFacts open = last_pass_facts(h.tk);
  EXPECT_FALSE(open.text_field_focused);
  ASSERT_EQ(open.open_popups.size(), 1u);
  EXPECT_NE(open.open_popups[0], 0u);
  h.frame({}, [&] {
    if (ImGui::BeginPopup("menu")) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
  });
  EXPECT_TRUE(last_pass_facts(h.tk).open_popups.empty());
}

TEST(InputPhase, RunsOnceAFrameBeforeThePassInNameOrderUnderTheLock) {
  NullToolkit tk;
  std::vector<std::string> order;
  tk.on_input_phase("b", [&](Context& ctx, InputLock& lock) {
    order.push_back("b");
    EXPECT_TRUE(InputLock::held(ctx));
    EXPECT_THROW(InputLock{ctx}, std::logic_error) << "one hold at a time";
    if (!lock.events().empty()) lock.events().erase(lock.events().begin());
  });
  tk.on_input_phase("a", [&](Context&, InputLock& lock) {
    order.push_back("a");
    EXPECT_EQ(lock.events().size(), order.size() == 1 ? 3u : 0u);
  });
  tk.begin_frame(RawInput::of({event::Text{"1"}, event::Text{"2"}, event::Text{"3"}}));
  tk.begin_pass();
  tk.begin_pass();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(InputLock::held(tk));
  EXPECT_EQ(tk.input_events(), (std::vector<InputEvent>{event::Text{"2"}, event::Text{"3"}}));
  tk.set_text_field_focused(true);
  tk.end_frame();
  EXPECT_TRUE(last_pass_facts(tk).text_field_focused);
  tk.begin_frame();
  tk.begin_pass();
  EXPECT_EQ(order.size(), 4u) << "once more in the next frame";
}

}  // namespace
}  // namespace vt::ui
