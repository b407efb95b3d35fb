#pragma once
// The flex-layout section, drawn in the Properties panel and as the docked panel "flexLayout": the
// Create check box ("flex.add" / "flex.remove", after which nothing else is drawn that frame), the
// 3 × 3 alignment grid, W and H with their sizing and constrain toggle, justification, direction
// and wrap, padding with its link, and the two gaps. It shows the first selected container but
// sends to the whole selection; the controls of one frame collect one pending "flex.set", the last
// control drawn that changed winning. The two link flags live in the toolkit's memory under fixed
// keys, so both places share them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "doc/flex.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
struct Item;
struct Selection;
}  // namespace vt::doc
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::properties::flex {

inline constexpr std::string_view k_size_linked = "flex_size_linked";
inline constexpr std::string_view k_padding_linked = "flex_padding_linked";
/// A current side at or below this is not scaled by constrain proportions.
inline constexpr double k_min_scaled_side = 0.000000001;

/// The first selected item, in selection order, that is a container.
[[nodiscard]] const doc::Item* selected_container(const doc::Document& d, const doc::Selection& sel);

/// The grid's cells as drawn for a container's layout (none: all drawn, none marked).
struct GridCells {
  std::optional<std::uint8_t> marked;
  std::array<bool, 9> drawn{};
  friend bool operator==(const GridCells&, const GridCells&) = default;
};
[[nodiscard]] GridCells grid_cells(const doc::FlexLayout* layout) noexcept;
/// The drawn cell of the 3 × 3 grid in `r` under `p`, edges included; on a border shared by two
/// drawn cells the lower index.
[[nodiscard]] std::optional<std::uint8_t> grid_hit(ui::Rect r, const std::array<bool, 9>& drawn, ui::Vec2 p) noexcept;

/// The change of a W ("width") or H ("height") edit to `v`; with `linked` the other side scaled
/// from the current `width` and `height` when the edited one is above `k_min_scaled_side`.
[[nodiscard]] base::json::Value size_edit(std::string_view key, double v, bool linked, double width, double height);
/// The change of padding side `side` (top, left, bottom, right) to `v`: all four with `linked`.
[[nodiscard]] base::json::Value padding_edit(std::array<double, 4> padding, std::size_t side, double v, bool linked);

/// What the two gap fields show: the main-axis gap first.
struct Gaps {
  std::string_view main_key, cross_key;
  bool main_enabled = false, cross_enabled = false;
  std::optional<double> main_value, cross_value;
  friend bool operator==(const Gaps&, const Gaps&) = default;
};
/// From the container's layout and the arrangement's first-line spacing; none: "gapH" main, both
/// disabled and empty.
[[nodiscard]] Gaps gaps(const doc::FlexLayout* layout, double spacing);

/// The frame's one change: each control that changes replaces it whole.
class Pending {
 public:
  void set(base::json::Value change) { change_ = std::move(change); }
  [[nodiscard]] const std::optional<base::json::Value>& change() const noexcept { return change_; }

 private:
  std::optional<base::json::Value> change_;
};

/// The alignment grid in `r` for the layout (none: no container): the cell clicked this frame.
std::optional<std::uint8_t> flex_grid(ui::Context& ctx, ui::Rect r, const doc::FlexLayout* layout);
/// The section for one frame, its command run.
void flex_section(AppCore& app, ui::Context& ctx);
/// The body of the panel "flexLayout": item spacing 6 × 5, then the section.
void flex_panel(AppCore& app, ui::Area& area);
/// Registers `flex_panel` as the "flexLayout" body.
void add_flex_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::properties::flex
