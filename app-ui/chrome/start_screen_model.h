#pragma once
// The start screen's decisions without the toolkit: when a recent file's state is read again, the
// name a card shows and how it wraps, the print presets and their silhouettes, where a preview sits
// in its box, and how cards flow into rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/new_document.h"
#include "ui/toolkit.h"

namespace vt::app_ui::chrome {

/// A state is read again once it is this old (milliseconds), or when its read time lies ahead.
inline constexpr double k_state_ms = 3000.0;
inline constexpr std::size_t k_max_recent_cards = 8;

inline constexpr ui::Vec2 k_recent_card{140.0f, 170.0f};
inline constexpr ui::Vec2 k_preset_card{120.0f, 150.0f};
/// The preview box inside a recent card, from its top-left corner.
inline constexpr ui::Rect k_preview_box{{20.0f, 12.0f}, {120.0f, 120.0f}};
inline constexpr ui::Vec2 k_page_silhouette{62.0f, 80.0f};
inline constexpr float k_name_width = 128.0f;
inline constexpr std::uint32_t k_name_rows = 2;
inline constexpr float k_screen_inset = 48.0f;
inline constexpr float k_card_gap = 8.0f;

/// A modification time, seconds and nanoseconds.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct RecentState {
  std::optional<FileTime> modified;
  /// Wall-clock milliseconds of the read.
  double read_at = 0.0;
  bool exists = false;
  friend bool operator==(const RecentState&, const RecentState&) = default;
};

/// Whether a state read at `read_at` still stands at `now`.
[[nodiscard]] bool state_fresh(double read_at, double now) noexcept;

/// The card's name: the recent label without a trailing ".vellumtrove".
[[nodiscard]] std::string card_name(std::string_view label);

/// Rows of `text` no wider than `width` by `measure`, broken at the line-break opportunities of
/// Unicode (so CJK text breaks between characters and Latin words stay whole where they fit); a
/// word wider than a row is cut between characters. At most `max_rows`; the last one ends in "…"
/// when text was left over.
[[nodiscard]] std::vector<std::string> wrap_name(std::string_view text, float width, std::uint32_t max_rows,
                                                 const std::function<float(std::string_view)>& measure);

/// The print presets in list order.
[[nodiscard]] std::vector<doc::Preset> print_presets();
/// A preset's page silhouette: its sides scaled so that the longer is 80.
[[nodiscard]] ui::Vec2 preset_silhouette(const doc::Preset& preset) noexcept;
/// "{} × {}", each side in the preset's unit.
[[nodiscard]] std::string preset_size_text(const doc::Preset& preset);

/// Where an image of `size` pixels is drawn in `box`: scaled to fit, centred.
[[nodiscard]] ui::Rect preview_rect(ui::Rect box, ui::Vec2 size) noexcept;
/// A rectangle of `size` centred on `centre`.
[[nodiscard]] ui::Rect centred(ui::Vec2 centre, ui::Vec2 size) noexcept;

/// Top-left corners of `count` cards of `card` size flowing left to right into rows of `width`
/// from `origin` (right to left from `origin.x + width` when `rtl`), `gap` between them.
[[nodiscard]] std::vector<ui::Vec2> flow_cards(std::size_t count, ui::Vec2 card, float gap, ui::Vec2 origin,
                                               float width, bool rtl);

}  // namespace vt::app_ui::chrome
