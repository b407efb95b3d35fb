#pragma once
// The sections of the Properties panel built here: the document and page sections shown without a
// selection or under the page tool, and the text frame and text appearance sections.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/chrome/controls/page_presets.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/kit/widgets/num_field.h"
#include "ui/painter.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::document {

/// What an entered page count asks of a document of `n` pages: pages to insert after the last, or
/// the 0-based pages to delete (the last ones), or nothing.
struct PageCountChange {
  std::size_t insert = 0;
  std::vector<std::size_t> remove;
  friend bool operator==(const PageCountChange&, const PageCountChange&) = default;
};
inline constexpr double k_max_page_count = 9999.0;
[[nodiscard]] PageCountChange page_count_change(double entered, std::size_t n);
/// Applies an entered page count to the active document: the pages added after the last, or the
/// last pages deleted through `dialogs::delete_pages`, which asks first when one holds objects.
void set_page_count(AppCore& app, double entered);

/// The margins an entered value gives: all four when linked, else the one of `field` replaced
/// (field 0 top, 1 bottom, 2 outside, 3 inside).
[[nodiscard]] std::array<double, 4> margins_after(std::array<double, 4> top_bottom_outside_inside, std::size_t field,
                                                  double v, bool linked);

/// The document sections of the active document; nothing without one.
void document_sections(AppCore& app, ui::Context& ui);
/// The page sections of page `p` (0-based); true when "Back" or a page pick ended the panel's frame.
bool page_sections(AppCore& app, ui::Context& ui, std::size_t p);
/// The preset drop-down 93 wide over the size; `translate` shows the names translated. The chosen
/// preset's portrait size.
[[nodiscard]] std::optional<std::pair<double, double>> page_preset_menu(AppCore& app, ui::Context& ui,
                                                                        double width, double height, bool translate);

}  // namespace vt::app_ui::panels::properties::document

namespace vt::app_ui::panels::properties::text {

/// The "T" on a fill chip is black over a solid colour whose red, green and blue add up to more
/// than this, white otherwise.
inline constexpr int k_dark_letter_above = 380;
[[nodiscard]] bool black_letter(const std::optional<ui::Rgba8>& solid) noexcept;
/// The columns field's entry as a count: at least 1, the fraction dropped.
[[nodiscard]] std::uint32_t columns_of(double entered) noexcept;

void text_frame_section(AppCore& app, ui::Context& ui);
void text_appearance_section(AppCore& app, ui::Context& ui);

}  // namespace vt::app_ui::panels::properties::text
