#pragma once
// The frame's toolkit events as the keymap's dispatcher reads them, and one frame dispatched over
// them: the hits come back and the events a hit consumed leave the frame's list, the others stay
// in their order. Injected key events (control requests) go the same road as the window's own.

#include <optional>
#include <vector>

#include "app-ui/kit/events.h"
#include "keymap/toolkit.h"
#include "ui/toolkit.h"

namespace vt::keymap {
class Keymap;
}

namespace vt::app_ui::keys {

/// The toolkit's modifiers in the dispatcher's terms; the Mac Command key is never held here:
/// Control is the command flag.
[[nodiscard]] keymap::toolkit::Modifiers modifiers_of(const ui::Modifiers& m) noexcept;
/// The event as the dispatcher reads it; kinds it does not read become `Other`.
[[nodiscard]] keymap::toolkit::Event event_of(const ui::InputEvent& event);
/// The modifiers an event carries (kit/events.h), or null.
using app_ui::modifiers_in;
/// The modifiers held after the events: those of the last event carrying modifiers, else `before`.
[[nodiscard]] ui::Modifiers held_after(const std::vector<ui::InputEvent>& events, ui::Modifiers before) noexcept;
/// The frame as the dispatcher reads it; the Latin report is the last one a key event carried.
[[nodiscard]] keymap::toolkit::Input input_of(const std::vector<ui::InputEvent>& events, double time_s,
                                              ui::Modifiers held);

/// Dispatches the frame and removes the events its hits consumed from `events`.
std::vector<keymap::Hit> dispatch(keymap::Dispatcher& dispatcher, std::vector<ui::InputEvent>& events, double time_s,
                                  ui::Modifiers held, const keymap::Keymap& keymap,
                                  const keymap::ActiveScopes& active, const keymap::HitFilter& filter = {});

}  // namespace vt::app_ui::keys
