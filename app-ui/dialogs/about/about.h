#pragma once
// The About window: the mark, name, version and description, the community button, the links row
// (each link runs its "help." command), the suite's other applications (each adds its address to
// the pending addresses, which the application object opens through its http/https launcher), and
// the two credits tabs. A modal of the toolkit, drawn every frame while the interface state's
// "about" flag is set; Escape, a click outside it or Close clears the flag.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/painter.h"
#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::about {

inline constexpr float k_about_width = 460.0f;
inline constexpr float k_credits_width = 640.0f;
/// The mark's colour and the community button's, plain and hovered.
inline constexpr ui::Premul k_mark_colour{0x4E, 0x7B, 0xFB, 0xFF};
inline constexpr ui::Premul k_community{0x58, 0x65, 0xF2, 0xFF};
inline constexpr ui::Premul k_community_hovered{0x47, 0x52, 0xC4, 0xFF};
inline constexpr ui::Premul k_white{0xFF, 0xFF, 0xFF, 0xFF};

/// One of the suite's other applications.
struct SuiteApp {
  std::string_view key, name, description;
};
[[nodiscard]] std::span<const SuiteApp> suite_apps() noexcept;
/// "{website}/apps/{key}", the website's closing slashes dropped.
[[nodiscard]] std::string app_address(std::string_view key);

/// The window's width on a tab: 460 points on About (0), 640 on the credits tabs.
[[nodiscard]] float window_width(std::uint8_t tab) noexcept;
/// The credits area's height: 0.7 × the content height, held to 160 … 400 points.
[[nodiscard]] float credits_height(float content_height) noexcept;
/// The indent that centres a row of `row` points in `available`: never negative, in 1/32 points.
[[nodiscard]] float centring_indent(float available, float row) noexcept;
/// The links row is taken as 330 points wide.
inline constexpr float k_links_row = 330.0f;

/// The mark's side in pixels for a rectangle: its smaller side × pixels per point, rounded, held to
/// 8 … 1024.
[[nodiscard]] std::uint32_t mark_side(ui::Rect rect, float pixels_per_point) noexcept;
/// The mark drawn into a transparent square of `side` pixels, straight alpha.
[[nodiscard]] ui::Image draw_mark(std::uint32_t side, ui::Premul colour);
/// The mark in a square centred in `rect`, from a texture cached by side and colour in the
/// toolkit's memory; nothing when the toolkit has no texture store.
void paint_mark(ui::Context& ctx, ui::Rect rect, ui::Premul colour);

/// The chat icon's dots: #5865F2 on a light icon (luminance past one half, Rec. 709 weights on the
/// components), else white, so that they never vanish into the icon.
[[nodiscard]] ui::Premul chat_dot_colour(ui::Premul icon) noexcept;
/// A speech bubble of `size` centred at `centre`, with its tail and two dots.
void paint_chat_icon(ui::Painter& painter, ui::Premul colour, ui::Vec2 centre, float size);
/// The community button, a pill at least `min_width` wide and `height` high; true when clicked.
bool community_button(ui::Context& ctx, std::string_view text, std::string_view hover, float min_width,
                      float height);
/// A 13-point label that reacts to clicks, with its hover text; true when clicked.
bool link(ui::Context& ctx, std::string_view text, std::string_view hover, ui::Premul colour);

// The window's texts are laid out by the right-to-left label path (app-ui/rtl), so a translation
// in a right-to-left script is reordered and shaped; ids never carry the shown text.

/// A toolkit button under `id` with `label` laid out by the right-to-left path; true when clicked.
bool button(ui::Context& ctx, std::string_view id, std::string_view label);
/// A selectable label under `id`, as `button`.
bool selectable(ui::Context& ctx, std::string_view id, std::string_view label, bool selected);
/// The hovered item's tooltip, laid out by the right-to-left path; nothing for an empty text.
void tooltip(ui::Context& ctx, std::string_view text);

/// Where the last pass drew the window and its controls ("tab.0" … "tab.2", "community",
/// "link.github" and the other link keys, "app.lumenwicks" and the other application keys,
/// "close", and on the Contributors tab "credits_sort" with its open list's "credits_sort.0" …
/// "credits_sort.9"), in the toolkit's temporary memory: what
/// tests and automation aim at.
struct Layout {
  ui::Rect window;
  std::vector<std::pair<std::string, ui::Rect>> items;
  [[nodiscard]] std::optional<ui::Rect> find(std::string_view name) const;
};
[[nodiscard]] const Layout* last_layout(ui::Context& ctx);
/// Notes `rect` in the layout under `name`.
void record(ui::Context& ctx, std::string name, ui::Rect rect);

/// Draws the window while the flag is set (the `about` seam).
void show(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::about
