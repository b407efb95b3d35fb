#pragma once
// The toolkit's input events as every layer reads them.

#include <variant>

#include "ui/toolkit.h"

namespace vt::app_ui {

/// The modifiers an event carries (keys, pointer buttons, the wheel), or null.
[[nodiscard]] inline const ui::Modifiers* modifiers_in(const ui::InputEvent& e) noexcept {
  if (const auto* k = std::get_if<ui::event::Key>(&e)) return &k->modifiers;
  if (const auto* b = std::get_if<ui::event::PointerButton>(&e)) return &b->modifiers;
  if (const auto* s = std::get_if<ui::event::Scroll>(&e)) return &s->modifiers;
  return nullptr;
}

}  // namespace vt::app_ui
