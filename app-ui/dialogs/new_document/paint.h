#pragma once
// What the New Document dialog's drawing files paint with: a painter over the current toolkit
// window's draw list, the design tokens in force and a text helper. For this folder only.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui::new_document {

struct Pen {
  ui::Context& ctx;
  theme::Tokens tokens;
  ui::DrawListTarget target;
  ui::Painter painter;
  explicit Pen(ui::Context& c)
      : ctx(c),
        tokens(theme::Tokens::get(c)),
        target(*ImGui::GetWindowDrawList(), *ImGui::GetFont()),
        painter(target, c.viewport().pixels_per_point, clip()) {}
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  static ui::Rect clip() {
    const ImVec4 c = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    return {{c.x, c.y}, {c.z, c.w}};
  }
  /// A text anchored at `at` (0 left, 1 centre, 2 right; vertically centred).
  ui::Rect text(std::string_view s, float size, ui::Premul colour, ui::Vec2 at, std::uint8_t horizontal,
                bool semibold = false) {
    rtl::TextFormat format;
    format.family = std::string(semibold ? theme::k_semibold : ui::k_proportional);
    format.size = size;
    format.color = colour;
    return rtl::paint(ctx, painter, rtl::Anchor{horizontal, 1}, s, format, at);
  }
  /// The width a text would take.
  float measure(std::string_view s, float size, bool semibold = false) {
    rtl::TextFormat format;
    format.family = std::string(semibold ? theme::k_semibold : ui::k_proportional);
    format.size = size;
    return rtl::plain(ctx, s, format)->size.x;
  }
};

}  // namespace vt::app_ui::new_document
