#pragma once
// Split panes: a rectangle divided along one axis into two panes with a handle between them, at a
// size kept as a ratio or as a fixed size of either pane. `split_rect` keeps both panes at least
// the minimum while there is room for both, and shares the space equally when there is not.
// Invalid input (non-finite or inverted rectangles, negative sizes, not-a-number) gives nothing
// rather than rectangles that would poison the layout of everything drawn after them.

#include <array>
#include <optional>
#include <span>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "ui/toolkit.h"

namespace vt::ui::layout {

/// `horizontal`: the panes side by side, the first on the left, the handle a vertical bar.
/// `vertical`: one above the other, the first on top.
enum class SplitAxis : std::uint8_t { horizontal, vertical };

inline constexpr std::array<base::EnumName<SplitAxis>, 2> k_split_axis_names{{
    {SplitAxis::horizontal, "Horizontal"},
    {SplitAxis::vertical, "Vertical"},
}};
constexpr std::span<const base::EnumName<SplitAxis>> enum_names(SplitAxis) { return k_split_axis_names; }

/// The first pane's share of the space after the handle, or a fixed size of one pane in points.
struct SplitSize {
  enum class Kind : std::uint8_t { ratio, fixed_first, fixed_second };
  Kind kind = Kind::ratio;
  float value = 0.5f;

  [[nodiscard]] static constexpr SplitSize ratio(float r) noexcept { return {Kind::ratio, r}; }
  [[nodiscard]] static constexpr SplitSize fixed_first(float s) noexcept { return {Kind::fixed_first, s}; }
  [[nodiscard]] static constexpr SplitSize fixed_second(float s) noexcept { return {Kind::fixed_second, s}; }
  friend bool operator==(const SplitSize&, const SplitSize&) = default;
};

struct SplitLayout {
  Rect first;
  Rect handle;
  Rect second;
  /// Along the axis, in points.
  float first_size = 0.0f;
  /// The length along the axis minus the handle.
  float available = 0.0f;

  /// The size of `current`'s kind after the handle moved by `delta` points, kept within the same
  /// limits as `split_rect`; nothing for non-finite input, a negative minimum or no space.
  [[nodiscard]] std::optional<SplitSize> resized(SplitSize current, float delta, float min_pane) const;
  friend bool operator==(const SplitLayout&, const SplitLayout&) = default;
};

[[nodiscard]] std::optional<SplitLayout> split_rect(Rect rect, SplitAxis axis, SplitSize size, float handle,
                                                    float min_pane);

// Stored forms: "Horizontal" / "Vertical" (or {"Vertical": null}); {"Ratio": 0.5}, {"FixedFirst":
// 240}, {"FixedSecond": 320}, a non-finite number written as null and refused when read.
void write_json(base::json::Out& out, SplitAxis axis);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, SplitAxis& out);
void write_json(base::json::Out& out, const SplitSize& size);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, SplitSize& out);

}  // namespace vt::ui::layout
