#pragma once
// Widgets of known sizes drawn along a wrapping row (`ui::layout::flow_row`) in the available width
// from the layout cursor, mirrored for a right-to-left interface language, the cursor left below
// the row. The button rows of the object panels draw through it.

#include <cstddef>
#include <functional>
#include <span>

#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels {

/// Draws item `i` with the cursor at its place; nothing outside a pass.
void flow(ui::Context& ctx, std::span<const ui::Vec2> sizes, ui::Vec2 spacing, bool mirrored,
          const std::function<void(std::size_t)>& draw);

/// Records the widget's rectangle under its id for the pass, where scripts and tests find widgets
/// by name; gives the response back.
const ui::Response& listed(ui::Context& ctx, const ui::Response& r);

}  // namespace vt::app_ui::panels
