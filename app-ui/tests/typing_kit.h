#pragma once
// The input of typing over a field's text, one list of events a frame, for the headless tests that
// drive a field as a user does.

#include <vector>

#include "ui/tests/harness.h"

namespace vt::app_ui::testing {

/// Ctrl+A, the text, Enter, each key released in the frame after it.
inline std::vector<std::vector<ui::InputEvent>> replace_typing(const char* text) {
  using namespace ui::testing;
  return {{key("A", {.ctrl = true})}, {key_up("A")}, {ui::event::Text{text}}, {key("Enter")}, {key_up("Enter")}};
}

}  // namespace vt::app_ui::testing
