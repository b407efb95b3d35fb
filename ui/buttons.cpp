/*
 * Tests the button's states in a fixed order and returns a reference into the style, which must
 * outlive it.
 */
#include "ui/buttons.h"

namespace vt::ui::buttons {

const IconLook& IconButtonStyle::visuals(bool is_selected, bool is_hovered, bool is_pressed) const noexcept {
  if (is_selected) return selected;
  if (is_pressed && pressed_differs) return pressed;
  if (is_hovered) return hovered;
  return idle;
}

}  // namespace vt::ui::buttons
