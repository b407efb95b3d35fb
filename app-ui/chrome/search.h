#pragma once
// The app bar's command search field: a field that lists the commands matching what is typed and
// carries the chosen one out as its menu entry would. While it has, or just had, the keyboard focus
// it takes Arrow Down, Arrow Up, Enter and Escape out of the frame's input before any widget sees
// them, and the frame's shortcuts stand aside (`search_had_focus`).

#include "app-ui/chrome/search_model.h"
#include "ui/focus.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::chrome {

/// The field's widget id, the same in every frame (the toolkit's hash of "##app_bar_search" with
/// no owner).
[[nodiscard]] ui::WidgetId search_id() noexcept;
/// Where `SearchState` is kept between frames.
[[nodiscard]] ui::MemoryId search_state_id() noexcept;
/// True when the field had the keyboard focus in the previous frame.
[[nodiscard]] bool search_had_focus(ui::Context& ctx);

/// Draws the field into `box` (125 × 18) of the current toolkit window and, while open, its list;
/// may carry out one command. Outside a toolkit pass it draws nothing.
void search_field(AppCore& app, ui::Context& ctx, ui::Rect box);

}  // namespace vt::app_ui::chrome
