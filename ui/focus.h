#pragma once
// Focus services. `turned_false` and `lost` tell whether a flag, or the window's keyboard focus,
// went from true to false since the previous pass; a gap of passes reports no transition, so a
// window that was not drawn for a while does not count as having lost the focus.
//
// The keyboard focus of the facade's own widgets (resize handles, buttons) lives here too: the
// toolkit gives keyboard focus only to its text fields unless keyboard navigation is on. One
// widget holds it at a time; a text field of the toolkit taking the focus ends the facade's hold.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::ui {

/// A widget identity of the toolkit (its id stack's hash).
using WidgetId = std::uint32_t;

}  // namespace vt::ui

namespace vt::ui::focus {

/// True exactly when `value` was true in `viewport`'s previous pass and is false now; asked again
/// in the same pass, it gives the same answer.
[[nodiscard]] bool turned_false(Context& ctx, MemoryId key, bool value, std::string_view viewport = k_main_viewport);
/// True exactly when the main window had the keyboard focus in the previous pass and has lost it.
[[nodiscard]] bool lost(Context& ctx);

/// Gives the keyboard focus to `id`, drawn on the toolkit window `layer` (0 when not known); a
/// text field being edited stops being edited.
void request(Context& ctx, WidgetId id, WidgetId layer = 0);
/// Gives it up, when `id` holds it.
void surrender(Context& ctx, WidgetId id);
/// Whether `id` holds the keyboard focus: the facade's own, or a toolkit text field being edited.
[[nodiscard]] bool has(Context& ctx, WidgetId id);

struct Holder {
  WidgetId id = 0;
  /// The toolkit window the holder was drawn on; 0 when not known.
  WidgetId layer = 0;
  friend bool operator==(const Holder&, const Holder&) = default;
};
/// The widget holding the keyboard focus, if any, with its layer.
[[nodiscard]] std::optional<Holder> holder(Context& ctx);

}  // namespace vt::ui::focus
