#pragma once
// The five brightness themes and their design tokens. Every panel, bar, dialog, widget, icon and
// canvas overlay takes its colours from the record in force, which `apply` keeps in the toolkit
// context's memory; nothing draws with colours of its own for these roles. Token colours are
// premultiplied; they become straight alpha only where ImGui's style takes them (`fill_style`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/kit/state/ui_state.h"
#include "ui/painter.h"
#include "ui/toolkit.h"
#include "ui/visuals.h"

struct ImGuiStyle;

namespace vt::app_ui::theme {

using Brightness = state::Brightness;

inline constexpr std::size_t k_brightness_count = 5;
/// Dark, MediumDark, MediumLight, Light, HighContrast: the order menus list them in.
inline constexpr std::array<Brightness, k_brightness_count> k_brightnesses{
    Brightness::dark, Brightness::medium_dark, Brightness::medium_light, Brightness::light,
    Brightness::high_contrast};

/// The form commands, menus and the control channel use: "dark", "mediumDark", ...
[[nodiscard]] std::string_view id(Brightness b) noexcept;
/// The English label shown to the user (translated where drawn): "Dark", "Medium Dark", ...
[[nodiscard]] std::string_view label(Brightness b) noexcept;
/// The theme whose id or label equals `text`, ignoring ASCII letter case; none for any other text.
[[nodiscard]] std::optional<Brightness> parse_brightness(std::string_view text) noexcept;

/// One theme's design tokens: a plain value, copied freely.
struct Tokens {
  ui::Premul chrome_bg, panel_bg, faint_bg, field_bg, border, divider, text, text_strong, text_muted,
      text_disabled, icon, hover_bg, active_bg, accent, accent_strong, selected_bg, workspace_bg, ruler_bg,
      ruler_tick, alt_bg, control_bg, divider_strong, control_border, toggled_bg, toggled_border, ruler_line,
      rule, tab_strip_bg, overlay_guide, overlay_label_bg, overlay_label_text, overlay_alt_bg, overlay_alt_text,
      overlay_highlight, danger, on_danger;
  /// Corner radius of every widget, in points.
  std::uint8_t widget_radius = 1;
  /// Whether `apply` starts from ImGui's dark base style rather than its light one.
  bool dark = true;

  [[nodiscard]] static const Tokens& for_brightness(Brightness b) noexcept;
  /// The record the last `apply` stored in the context; the Dark record before the first.
  [[nodiscard]] static Tokens get(ui::Context& ctx);

  friend bool operator==(const Tokens&, const Tokens&) = default;
};

inline constexpr std::size_t k_token_count = 36;
struct TokenName {
  std::string_view name;
  ui::Premul Tokens::*member;
};
/// The 36 colour tokens by name, in their fixed order.
[[nodiscard]] std::span<const TokenName, k_token_count> token_names() noexcept;

/// `tokens` as ImGui's style: its dark or light base, then the tokens' overrides and the spacing
/// every theme shares. Sizes are in interface points.
void fill_style(const Tokens& tokens, ImGuiStyle& style);

/// `tokens` as the facade's visuals, for widget libraries that draw without the toolkit's style.
[[nodiscard]] ui::Visuals visuals(const Tokens& tokens);

/// Stores `tokens` in the context for `Tokens::get` and, when the context draws with ImGui,
/// installs the style `fill_style` gives.
void apply(ui::Context& ctx, const Tokens& tokens);

}  // namespace vt::app_ui::theme
