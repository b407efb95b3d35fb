#pragma once
// The small drawing and mixing pieces the Color and Gradient panels share: a colour with an
// opacity as a premultiplied display colour, gradient previews and their drag, the ramp drag that
// survives frames, the channel rows, the ink ramps and the HSV spectrum. Display conversions go
// through one memo keyed by the active colour state and its generation, so a frame converts each
// colour once and a settings change can never be answered from before it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "color/color.h"
#include "color/gradient.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::panels::swatches {

// [SECTION] Display colours
/// `v` × 255 truncated toward zero into 0 to 255 (NaN and negatives 0).
[[nodiscard]] std::uint8_t unit_byte(float v) noexcept;
/// One straight channel `c` at alpha `a` premultiplied: c × a / 255 to the nearest integer.
[[nodiscard]] std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) noexcept;
/// The colour's display RGB at `opacity` (0 to 1) as the painter's premultiplied colour: fully
/// transparent at alpha 0, opaque and unscaled when opacity × 255 exceeds 254.
[[nodiscard]] ui::Premul color32(const color::Color& colour, float opacity);
[[nodiscard]] ui::Premul color32(ui::Context& ctx, const color::Color& colour, float opacity);

/// Display conversions remembered for the active colour state and settings generation (at most
/// `k_memo_entries`, then started afresh). `conversions` counts the ones actually made.
struct DisplayMemoStats {
  std::uint64_t conversions = 0;
  std::uint64_t lookups = 0;
};
inline constexpr std::size_t k_memo_entries = 1024;
/// `colour.to_rgb()`, from the context's memo when it is on.
[[nodiscard]] color::Float3 display_rgb(ui::Context& ctx, const color::Color& colour);
[[nodiscard]] DisplayMemoStats display_memo_stats(ui::Context& ctx);
/// Turns the memo off (every lookup converts) or on; for measuring what it saves.
void set_display_memo(ui::Context& ctx, bool on);

// [SECTION] Gradient previews
/// 32 strips (linear) or 32 discs (radial, outermost first) sampled at (i + 0.5) / 32, then a
/// 1-point outline.
void thumbnail(ui::Painter& p, ui::Rect r, const color::Gradient& gradient, ui::Premul outline);
/// The preview as a drag source of a `GradientDrag` named `name`, with an 18 × 18 thumbnail
/// following the pointer while it is carried.
void drag_gradient_thumbnail(ui::Context& ctx, const ui::Response& preview, const color::Gradient& gradient,
                             std::string_view name, const theme::Tokens& tokens);

// [SECTION] The ramp's selection and drag
/// A stop, or the midpoint between stop `index` and the next.
struct RampSel {
  enum class Kind : std::uint8_t { stop, midpoint };
  Kind kind = Kind::stop;
  std::size_t index = 0;
  friend bool operator==(const RampSel&, const RampSel&) = default;
};
/// The mark dragged, its value (a location 0 to 1, or a midpoint 0.13 to 0.87) and whether the
/// stop is to be removed on release.
struct LiveDrag {
  RampSel mark;
  float value = 0.0f;
  bool remove = false;
  friend bool operator==(const LiveDrag&, const LiveDrag&) = default;
};
/// The drag while it still names existing stops (a midpoint needs the stop after it).
[[nodiscard]] std::optional<LiveDrag> live_drag(const std::optional<LiveDrag>& drag, std::size_t stops) noexcept;

// [SECTION] Channels and spectrum
/// The ramp a channel track shows: one ink from none to full, or black to one primary.
enum class Ramp : std::uint8_t { ink, primary };
/// The opaque display colour of ink `channel` (0 to 3) alone at `t`.
[[nodiscard]] ui::Premul cmyk_ramp(ui::Context& ctx, std::size_t channel, float t);
[[nodiscard]] ui::Premul primary_ramp(std::size_t channel, float t) noexcept;
inline constexpr int k_track_strips = 24;
inline constexpr float k_track_height = 14.0f;
inline constexpr float k_track_min_width = 60.0f;
/// One channel row: the letter, a track of 24 strips with a marker at `value` (0 to 1, changed in
/// place while the pointer presses), and a drag number 0 to `max` with `suffix`. True when the
/// user committed a new value this frame: a click or the end of a drag on the track, or the end of
/// a drag or a typed number in the field.
bool channel(ui::Context& ctx, std::string_view letter, float& value, std::string_view suffix, std::size_t index,
             int max, Ramp ramp);

/// HSV (h wrapped into [0, 1), s clamped) to RGB by the six-sector formula.
[[nodiscard]] color::Float3 hsv_to_rgb(float h, float s, float v) noexcept;
inline constexpr int k_spectrum_columns = 48;
inline constexpr int k_spectrum_rows = 8;
inline constexpr float k_spectrum_height = 36.0f;
/// The spectrum's colour at fractions `fx` across and `fy` down, each clamped into 0 to 1 in double
/// first (NaN as 0); components rounded to multiples of 1/255.
[[nodiscard]] color::Float3 spectrum_at(double fx, double fy) noexcept;
/// Draws the 48 × 8 spectrum across the available width: the colour a primary click picked.
[[nodiscard]] std::optional<color::Float3> spectrum_pick(ui::Context& ctx);
/// `spectrum_pick`; a pick runs "object.color" at once on `target` ("fill" or "stroke").
void spectrum(AppCore& app, ui::Context& ctx, std::string_view target);

}  // namespace vt::app_ui::panels::swatches
