#pragma once
// The docked Swatches panel: a header with the fill and stroke proxy, the Formatting Affects
// buttons and the Tint field; the swatch list, which takes a gradient dropped from the Gradient
// panel; and a footer with Delete Swatch, New Swatch, New Color Group and the panel menu. It keeps
// nothing of its own but the swatch last clicked; every change is one command.

#include <string_view>

#include "app-ui/kit/widgets/widgets.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::swatches {

inline constexpr float k_proxy_side = 27.0f;
inline constexpr float k_header_top = 3.0f;
inline constexpr float k_tint_width = 44.0f;
inline constexpr float k_footer_gap = 6.0f;
inline constexpr float k_footer_button = 20.0f;

/// The fill and stroke squares in `area` (27 × 27): the one in back first. The one place the
/// header's proxy is painted, so another proxy can take its place.
void paint_proxy(ui::Painter& p, ui::Rect area, const widgets::Paint& fill, const widgets::Paint& stroke,
                 bool stroke_in_front, ui::Premul outline, ui::Premul background);
/// The header row; nothing without a document.
void header(AppCore& app, ui::Context& ctx);
/// A 20 × 20 folder glyph button with `tooltip`; its response.
ui::Response folder_button(ui::Context& ctx, std::string_view tooltip);

/// The panel "swatches" for the active document; nothing without one.
void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::swatches
