#pragma once
// The application's side of the docking surface: `PanelContent` answers the surface's questions
// about panels for one frame, with the canvas as the fixed pseudo-panel; and the per-panel facts
// the docking commands share (floating sizes, permissions) and the host's texts for the surface.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/docking/surface.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panel_docking {

/// The content size a panel wants when it floats, by exact id.
[[nodiscard]] ui::docking::Extent floating_size(std::string_view panel) noexcept;
/// Nothing for exactly "canvas", everything for every other id, known or not.
[[nodiscard]] ui::docking::Permissions model_permissions(std::string_view panel) noexcept;
/// The largest rectangle of whole device pixels inside `r`; `r` itself when none is.
[[nodiscard]] ui::Rect whole_pixels_inside(ui::Rect r, float pixels_per_point) noexcept;
/// The English text the host gives a style text key; none for a key it leaves to the surface.
[[nodiscard]] std::optional<std::string_view> dock_style_text(std::string_view key) noexcept;
/// The mapping `DockStyle::localized` takes: the host's texts translated into `language`.
[[nodiscard]] std::function<std::optional<std::string>(std::string_view)> dock_style(std::string language);

/// Minimum sizes in points.
inline constexpr ui::docking::Extent k_canvas_minimum{200.0f, 120.0f};
inline constexpr ui::docking::Extent k_panel_minimum{220.0f, 80.0f};
inline constexpr float k_body_margin = 8.0f;
inline constexpr float k_group_header_width = 24.0f;
inline constexpr float k_menu_button = 18.0f;

class PanelContent final : public ui::docking::DockContent {
 public:
  PanelContent(AppCore& app, const dock::BodyTable& bodies) : app_(app), bodies_(bodies) {}
  void body(std::string_view panel, ui::Area& area) override;
  [[nodiscard]] std::string logical_label(std::string_view panel) override;
  /// The title as drawn: right-to-left script in display order with its letters shaped.
  [[nodiscard]] std::string label(std::string_view panel, const ui::docking::DockStyle& style) override;
  [[nodiscard]] std::string shown(std::string_view text) override;
  [[nodiscard]] ui::docking::Permissions permissions(std::string_view panel) override {
    return model_permissions(panel);
  }
  [[nodiscard]] ui::docking::Limits limits(std::string_view panel) override;
  [[nodiscard]] ui::docking::Extent floating_size(std::string_view panel) override {
    return panel_docking::floating_size(panel);
  }
  void paint_icon(std::string_view panel, ui::Area& where) override;
  void panel_menu(ui::Area& menu, std::string_view panel) override;
  [[nodiscard]] float group_header_width(std::span<const ui::docking::PanelId>, std::size_t, bool, float) override {
    return k_group_header_width;
  }
  void group_header(ui::Area& area, std::span<const ui::docking::PanelId> panels, std::size_t active,
                    bool in_window, ui::Rect header) override;
  [[nodiscard]] bool opaque_body(std::string_view panel) override;

 private:
  AppCore& app_;
  const dock::BodyTable& bodies_;
};

}  // namespace vt::app_ui::panel_docking
