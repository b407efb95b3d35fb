#pragma once
// The control bar's page mode: the Page tool's page (or the page at the centre of the view) with
// its position at the shared reference point, its size, the size preset and orientation, the
// liquid page rule and the parent-page overlay. Every change is one engine command; nothing is
// kept between frames but the reference point in the interface state.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/chrome/control_text.h"
#include "doc/page.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::chrome {

// [SECTION] Model

/// The reference point as stored: above 8 reads 8, so no index runs past the proxy.
[[nodiscard]] constexpr std::uint8_t ref_point(std::uint8_t stored) noexcept { return stored > 8 ? 8 : stored; }

/// X from the spread's spine and Y from the page's top edge of the reference point.
struct PagePoint {
  double x = 0, y = 0;
  friend bool operator==(const PagePoint&, const PagePoint&) = default;
};
[[nodiscard]] PagePoint page_point(double page_x, double spine_x, double width, double height,
                                   std::uint8_t ref) noexcept;

/// What the mode shows of one page.
struct PageShown {
  std::size_t index = 0;
  double width = 0, height = 0;
  PagePoint at;
  doc::LiquidRule rule = doc::LiquidRule::off;
  bool overlay = false;
  /// Wider than high; a square page is portrait.
  [[nodiscard]] bool landscape() const noexcept { return width > height; }
};
/// The page `index` of `document` at reference point `ref`; none when the document has no such page.
[[nodiscard]] std::optional<PageShown> page_shown(const doc::Document& document, std::size_t index,
                                                  std::uint8_t ref);
/// The page the mode edits: the Page tool's page, else the page at the centre of the view.
[[nodiscard]] std::optional<std::size_t> edited_page(const AppCore& app);

/// A new width or height (or both) of the page, kept at the reference point.
[[nodiscard]] Command page_size_command(std::size_t index, std::uint8_t ref, std::optional<double> width,
                                        std::optional<double> height);
/// The preset row `preset` (0 to 13) in the page's orientation.
[[nodiscard]] Command preset_command(const PageShown& page, std::uint8_t ref, std::size_t preset);
/// The toggle of the other orientation; none for the one already on.
[[nodiscard]] std::optional<Command> orientation_command(const PageShown& page, std::uint8_t ref, bool landscape);

/// The liquid rule menu's rows in their order.
struct RuleRow {
  std::string_view label;
  doc::LiquidRule rule;
  std::string_view json;
};
[[nodiscard]] std::span<const RuleRow> rule_rows() noexcept;
/// The row picked; none when it is the page's rule already.
[[nodiscard]] std::optional<Command> rule_command(const PageShown& page, std::size_t row);
[[nodiscard]] Command overlay_command(std::size_t index, bool on);

// [SECTION] Drawing

/// The page mode into the bar's row; nothing without a page.
void control_page(AppCore& app, ui::Context& ui);
/// The preset menu above the portrait and landscape toggles.
void page_preset_and_orientation(AppCore& app, ui::Context& ui, const PageShown& page, std::uint8_t ref);

}  // namespace vt::app_ui::chrome
