#pragma once
// The card that offers a newer release, drawn over a dimmed window: its palette (dark or light,
// every text at least 4.5:1 against what it stands on), the text on the accent chosen by contrast,
// what the card says and offers in each state, and its drawing. The texts are fixed English ones,
// outside the interface's translation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit.h"
#include "update/updater.h"

namespace vt::app_ui::updates_prompt {

using Rgb = std::array<std::uint8_t, 3>;

/// WCAG 2 relative luminance and contrast ratio.
[[nodiscard]] double luminance(Rgb c);
[[nodiscard]] double contrast(Rgb a, Rgb b);
/// White when it stands out from `accent` at least as much as black, else black.
[[nodiscard]] Rgb on_accent(Rgb accent);

struct Palette {
  Rgb panel, border, text, weak, hover, pressed, accent, on_accent, notice_outline, notice_text, notice_fill;
  /// Black at this alpha over the window.
  std::uint8_t backdrop_alpha = 150;
};
inline constexpr Rgb k_default_accent{52, 120, 246};
[[nodiscard]] Palette palette(bool dark, std::optional<Rgb> accent);

struct Button {
  std::string label;
  update::PromptAnswer answer = update::PromptAnswer::none;
  /// Filled with the accent.
  bool main = false;
  friend bool operator==(const Button&, const Button&) = default;
};

/// What the card shows for a prompt.
struct Card {
  /// The first character of the display name ("A" for none), in the accent square.
  std::string initial;
  std::string name, by, step;
  std::optional<std::string> notice;
  /// The announcement, or the progress line while busy.
  std::string status;
  bool spinner = false;
  /// Right to left: the first is the rightmost.
  std::vector<Button> buttons;
};
[[nodiscard]] Card card(const update::StartupPrompt& prompt, const update::App& app, bool can_self_update);

/// The icon's largest side, whatever the texture store allows, and the decoder's memory.
inline constexpr std::uint32_t k_icon_max_side = 1024;
inline constexpr std::size_t k_icon_max_memory = std::size_t{512} << 20;
/// A PNG icon as straight 8-bit RGBA: none for bytes that are no whole PNG, or for an image wider or
/// taller than `max_side` (at most `k_icon_max_side`) or needing more than `k_icon_max_memory`.
[[nodiscard]] std::optional<ui::Image> icon_image(std::span<const std::uint8_t> png, std::uint32_t max_side);
/// The record's icon as a texture ("update.icon." and the stem), decoded and uploaded once per
/// interface context, its absence remembered too; none without an icon or a texture store.
[[nodiscard]] std::optional<std::uint64_t> icon_texture(ui::Context& ctx, const update::App& app);

/// Draws the prompt for one frame; "What's new" opens the release page (HTTPS only) and keeps it.
/// `main_button`, when given, receives where the main button was drawn.
[[nodiscard]] update::PromptAnswer show(ui::Context& ctx, const update::StartupPrompt& prompt,
                                        const update::App& app, bool can_self_update,
                                        std::optional<ui::Rect>* main_button = nullptr);

}  // namespace vt::app_ui::updates_prompt
