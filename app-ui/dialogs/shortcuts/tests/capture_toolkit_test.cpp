// The recording step runs from the raw-input hook, before the toolkit sees the frame's events:
// what it takes never reaches a widget, which a step after the toolkit's frame start could not
// promise (the toolkit copies keys and characters into its own state there).

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "keymap/tests/fixture.h"
#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/tests/fake_text.h"
#include "ui/tests/harness.h"

namespace vt::keymap::ui {
namespace {

namespace t = vt::ui::testing;

TEST(CaptureInToolkit, ARecordedChordNeverReachesAFieldAndTabMovesNoFocus) {
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording" : "not recording");
    t::Harness h;
    Keymap km = keymap::testing::fixture_keymap(Platform::Linux);
    const Options options;
    const testing::FakeText text;
    Env env{km, options, text};
    DialogState state;
    std::string first(64, '\0'), second(64, '\0');
    bool focus = true, first_active = false;
    const auto layout = [&] {
      if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
      ImGui::InputText("##first", first.data(), first.size());
      first_active = ImGui::IsItemActive();
      ImGui::InputText("##second", second.data(), second.size());
    };
    h.frame({}, layout);
    h.frame({}, layout);
    ASSERT_TRUE(first_active);
    if (recording) state.record(env, target::Search{});
    // The platform layer's order: the key press, then the text it typed.
    vt::ui::RawInput raw = vt::ui::RawInput::of({t::key("K"), vt::ui::event::Text{"k"}, t::key("Tab")});
    state.input(env, raw, {}, 1.0, vt::ui::Repainter{});
    h.frame(std::move(raw.events), layout);
    h.frame({t::key_up("K"), t::key_up("Tab")}, layout);
    if (recording) {
      EXPECT_STREQ(first.c_str(), "");
      EXPECT_TRUE(first_active) << "Tab was recorded, not used to move the focus";
      EXPECT_EQ(state.query, "K");
    } else {
      EXPECT_STREQ(first.c_str(), "k") << "without the recording the field types: the check can fail";
      EXPECT_FALSE(first_active);
    }
  }
}

}  // namespace
}  // namespace vt::keymap::ui
