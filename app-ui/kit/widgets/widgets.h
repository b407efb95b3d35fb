#pragma once
// The small building blocks panels, bars and dialogs share. Each draws at once in the toolkit's
// current window from the design tokens in force, takes exactly the rectangle it names from the
// layout (sizes in points), and answers the toolkit's response or a small result; none keeps state
// of its own. Texts go through the right-to-left-aware label painter; callers pass them
// translated. Outside a toolkit pass every widget draws nothing and answers an empty response.
// The chip painters draw into any painter.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::widgets {

// [SECTION] Paint chips

/// What a chip shows: a solid colour, a gradient by its two end colours, or neither (no paint).
/// A solid colour wins over a gradient.
struct Paint {
  std::optional<ui::Rgba8> solid;
  std::optional<std::pair<ui::Rgba8, ui::Rgba8>> gradient;
  friend bool operator==(const Paint&, const Paint&) = default;
};

inline constexpr ui::Premul k_no_paint_slash{0xe6, 0x1e, 0x1e, 0xff};
inline constexpr ui::Premul k_no_paint_outline{0x28, 0x28, 0x28, 0xff};
inline constexpr int k_gradient_strips = 12;

/// The swatch `name` at `tint` in `doc`: the first and last stop colours of a gradient with at
/// least one stop, else its colour with the tint applied, else no paint; opaque display RGB.
[[nodiscard]] Paint swatch_colors(const doc::Document& doc, std::string_view name, float tint);
/// Strip `i` (0 to 11) of a gradient chip: per channel start × (1 − i/11) + end × i/11, truncated,
/// opaque.
[[nodiscard]] ui::Rgba8 gradient_strip(const std::pair<ui::Rgba8, ui::Rgba8>& ends, int i) noexcept;
/// Fills `rect` with the paint: solid; twelve vertical strips overlapping by half a point; or
/// white with a 1.5-point slash from the bottom left to the top right.
void paint_chip(ui::Painter& painter, ui::Rect rect, const Paint& paint);
/// A stroke's chip: the paint with its middle, inset by 0.3 of the width on every side, filled with
/// `background`; with no paint the no-paint chip with that middle outlined.
void paint_stroke_chip(ui::Painter& painter, ui::Rect rect, const Paint& paint, ui::Premul background);
/// Two segments (x − 4, y − 2) → (x, y + 2) → (x + 4, y − 2).
void chevron_down(ui::Painter& painter, ui::Vec2 at, ui::Premul colour);

// [SECTION] Sizes and layout

/// The width of full-width controls: `available` less 8, at least 60.
[[nodiscard]] float full_width(float available) noexcept;
[[nodiscard]] float full_width(ui::Context& ctx);
/// (available width) × 1.5 filled in `rule`, the band reaching 12 points past both sides.
void rule(ui::Context& ctx);
/// 8 points down, then a rule.
void divider(ui::Context& ctx);
/// The thin scroll bars of strips and bars whose content may overflow, while the scope lives.
class OverflowScrolling {
 public:
  OverflowScrolling();
  ~OverflowScrolling();
  OverflowScrolling(const OverflowScrolling&) = delete;
  OverflowScrolling& operator=(const OverflowScrolling&) = delete;

 private:
  int vars_ = 0;
  int colours_ = 0;
};
inline constexpr float k_thin_scrollbar = 6.0f;
[[nodiscard]] inline OverflowScrolling overflow_scrolling() { return {}; }
/// Gives a combo box's response an accessible name.
void name_combo(ui::Context& ctx, const ui::Response& combo, std::string name);
void name_combo(ui::Context& ctx, const ui::Response& combo, std::string_view name);

// [SECTION] Texts

/// A plain label, size 11, in `text`.
ui::Response caption(ui::Context& ctx, std::string_view text);
/// A caption `w` × 21 before a field: size 11.5, anchored right 2 points inside the right edge.
ui::Response caption_w(ui::Context& ctx, std::string_view text, float w);
/// 7 points down, a heading band (available width) × 16 (semibold 11.5 in `text_strong`), 3 down.
bool section(ui::Context& ctx, std::string_view text);
/// The Properties panel's heading of the selection: (available width) × 33, then a rule.
ui::Response selection_band(ui::Context& ctx, std::string_view text);
/// A clickable text `w` × 21, underlined in `text_strong` when hovered and `text_muted` otherwise.
ui::Response link_label(ui::Context& ctx, std::string_view text, float w);
/// 8 points down, the label in a 100 × 23 box and `content` after it on the same row, 6 down.
void section_row(ui::Context& ctx, std::string_view label, const std::function<void()>& content);

// [SECTION] Buttons and choosers

inline constexpr float k_dropdown_button = 18.0f;
/// A drop-down button `w` × `h` showing `text`, sensed under `id`.
ui::Response dropdown_h(ui::Context& ctx, std::string_view id, std::string_view text, float w, float h);
/// The same, 21 high.
ui::Response dropdown(ui::Context& ctx, std::string_view id, std::string_view text, float w);
inline constexpr float k_dropdown_list_height = 320.0f;
/// A drop-down showing the current item whose click opens the list of `items` under it: the index
/// chosen in this frame (which closes the list), else none.
std::optional<std::size_t> dropdown_list(ui::Context& ctx, std::string_view id, std::span<const std::string> items,
                                         std::optional<std::size_t> current, float w);
/// A button `w` × 20 with a rounded outline and the text centred.
ui::Response outline_button(ui::Context& ctx, std::string_view text, float w);
/// Two outline buttons sharing the full width, 10 apart: whether each was clicked.
std::pair<bool, bool> button_pair(ui::Context& ctx, std::string_view first, std::string_view second);
/// An icon toggle `w` × `h`; a non-empty tooltip shows on hover.
ui::Response icon_toggle_sized(ui::Context& ctx, std::string_view icon, bool on, std::string_view tooltip, float w,
                               float h);
/// The same, 23 × 21.
ui::Response icon_toggle(ui::Context& ctx, std::string_view icon, bool on, std::string_view tooltip);
/// A check box with its label: a click flips `checked` and marks the response changed.
ui::Response checkbox(ui::Context& ctx, std::string_view label, bool& checked);
/// Segments of `w` / n over `w` × 20: the segment clicked in this frame (the last when several
/// were), else none.
std::optional<std::size_t> segmented(ui::Context& ctx, std::span<const std::string> labels, std::size_t selected,
                                     float w);
/// The "More Options" dots at the right of a strip (available width) × 14; `language` translates
/// the label and tooltip.
ui::Response more_options(ui::Context& ctx, std::string_view language);
/// A paint chip `s` × `s` with its outline in `border`, sensed under `id`.
ui::Response swatch_chip(ui::Context& ctx, std::string_view id, const Paint& paint, float s);

}  // namespace vt::app_ui::widgets
