#pragma once
// The Pages panel's layout options as the panel uses them, read from the stored "pagesPanel" value
// of the interface state, and the fields of the Panel Options dialog that edits them (the dialog is
// dialogs/pages_panel_options.h); the panel itself is in panel.h.
//
// Reading: each missing key takes its default on its own, unknown keys are ignored; an enumeration
// text that is no key, a value of the wrong type, or an array of more than seven values fails the
// whole value. The value comes parsed from ui.json, whose reader keeps the later of a repeated key.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/translatable.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::pages {

enum class IconSize : std::uint8_t { extra_small, small, medium, large, extra_large, jumbo };
enum class PanelResize : std::uint8_t { proportional, pages_fixed, parents_fixed };

inline constexpr std::array<IconSize, 6> k_icon_sizes{IconSize::extra_small, IconSize::small,       IconSize::medium,
                                                      IconSize::large,       IconSize::extra_large, IconSize::jumbo};
inline constexpr std::array<PanelResize, 3> k_resizes{PanelResize::proportional, PanelResize::pages_fixed,
                                                      PanelResize::parents_fixed};

[[nodiscard]] std::string_view key(IconSize v) noexcept;
[[nodiscard]] std::string_view label(IconSize v) noexcept;
[[nodiscard]] std::string_view key(PanelResize v) noexcept;
[[nodiscard]] std::string_view label(PanelResize v) noexcept;
/// The value whose key is exactly `text`; none for any other text.
[[nodiscard]] std::optional<IconSize> icon_size_from_key(std::string_view text) noexcept;
[[nodiscard]] std::optional<PanelResize> resize_from_key(std::string_view text) noexcept;

/// The page picture size M of the pages pane, in points.
[[nodiscard]] float page_size_points(IconSize v) noexcept;
/// The parent row height R of the parents pane, in points.
[[nodiscard]] float parent_row_points(IconSize v) noexcept;

struct Options {
  IconSize page_size = IconSize::medium;
  bool page_thumbnails = true;
  IconSize parent_size = IconSize::small;
  bool parent_thumbnails = true;
  bool parents_vertical = true;
  bool pages_on_top = false;
  PanelResize resize = PanelResize::parents_fixed;
  friend bool operator==(const Options&, const Options&) = default;
};

/// The stored value read; the error names what failed.
[[nodiscard]] std::expected<Options, std::string> read_options(const base::json::Value& value);
/// The object form with all seven keys in their order.
[[nodiscard]] base::json::Value options_json(const Options& options);

/// The options in the interface state; the defaults when the stored value does not read.
[[nodiscard]] Options current_options(const AppCore& app);

// [SECTION] The Panel Options dialog's fields
inline constexpr std::string_view k_dialog_id = "pagesPanelOptions";
/// The dialog's fields for `options`.
[[nodiscard]] base::json::Value dialog_fields(const Options& options);
/// The fields written back over `old`: unknown sizes and resize keep the old value, a flag is true
/// only for JSON true, pagesOnTop only for "layout" exactly "pagesOnTop".
[[nodiscard]] Options options_from_fields(const base::json::Value& fields, const Options& old);

}  // namespace vt::app_ui::panels::pages
