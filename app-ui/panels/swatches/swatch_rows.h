#pragma once
// The body of the Swatches panel: the document's swatches as rows, colour groups as folders that
// open and close, what a click, a double-click, the context menu and a drag do on each, and the
// two drag payloads that tie the list to the Gradient panel. Folder state lives in the toolkit's
// memory only ("color_group_open" with the group's name, missing meaning open), as does the last
// clicked swatch ("swatches_picked").

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "ui/toolkit.h"

namespace vt::color {
struct Swatch;
}
namespace vt::doc {
struct Document;
struct ColorGroup;
}  // namespace vt::doc
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::swatches {

/// A swatch row's drag payload, and the Gradient panel preview's: a swatch name each.
struct SwatchDrag {
  std::string name;
  friend bool operator==(const SwatchDrag&, const SwatchDrag&) = default;
};
struct GradientDrag {
  std::string name;
  friend bool operator==(const GradientDrag&, const GradientDrag&) = default;
};

inline constexpr float k_row_height = 22.0f;
inline constexpr float k_group_indent = 16.0f;

/// One line of the list: a swatch (its index in the document's swatches) or a colour group's folder
/// (its index in the document's groups).
struct ListEntry {
  enum class Kind : std::uint8_t { swatch, folder };
  Kind kind = Kind::swatch;
  std::size_t index = 0;
  float indent = 0.0f;
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

/// The visible swatches in no group, in document order; then each group's folder, followed while
/// `open` says so by the swatches its list names that exist (hidden ones too), in its order.
[[nodiscard]] std::vector<ListEntry> list_order(const doc::Document& doc,
                                                const std::function<bool(std::string_view group)>& open);
/// `list_order` with the folders open as the toolkit's memory says, remembered for the document
/// value (held, so it cannot be replaced by another at the same place) and the folders' state:
/// a frame costs nothing for the rows it does not draw.
[[nodiscard]] std::shared_ptr<const std::vector<ListEntry>> shown_order(ui::Context& ctx,
                                                                        const base::Shared<doc::Document>& doc);
[[nodiscard]] bool group_open(ui::Context& ctx, std::string_view group);
void set_group_open(ui::Context& ctx, std::string_view group, bool open);
/// The swatch last clicked in a row, none before the first click.
[[nodiscard]] std::optional<std::string> picked(ui::Context& ctx);
void clear_picked(ui::Context& ctx);

/// A tint as its row shows it: the percentage with at most one decimal, trailing zeros dropped, and
/// "%" ("50%", "15.5%").
[[nodiscard]] std::string tint_label(float tint);
/// The row's accessible name: the name, then for colours "Spot" or "Process" and the model, then
/// "Cannot be edited" for a locked swatch other than the paper; joined with ", ", each but the
/// name translated by `tr`.
[[nodiscard]] std::string row_description(const color::Swatch& swatch,
                                          const std::function<std::string(std::string_view)>& tr);

/// A swatch row across the available width: clicks apply it to the paint in front, a double-click
/// opens its options, the context menu moves, groups and deletes it, a drag carries `SwatchDrag`.
void swatch_row(AppCore& app, ui::Context& ctx, const doc::Document& doc, const color::Swatch& swatch,
                std::optional<std::string_view> current, float indent);
/// A colour group's folder row: a click opens or closes it, a double-click opens its options.
void folder_row(AppCore& app, ui::Context& ctx, const doc::ColorGroup& group);
/// The whole list in a scroll area `height` high (rows outside it are skipped): the
/// `GradientDrag` released over it in this frame, if any.
std::optional<GradientDrag> list_body(AppCore& app, ui::Context& ctx, const base::Shared<doc::Document>& doc,
                                      std::optional<std::string_view> current, float height);

}  // namespace vt::app_ui::panels::swatches
