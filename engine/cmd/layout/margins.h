#pragma once
// Page margins and columns, the column gutter drag, and the adjustment that makes page objects
// follow a change of the margin boxes.

#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::layout::margins {

/// Margin boxes narrower or lower than this are taken as no box at all.
inline constexpr double k_min_box = 1e-6;
/// Refusal of margins that leave a page without a margin box.
inline constexpr std::string_view k_no_room = "the margins leave no room inside the page";

struct MarginBox {
  doc::SpreadRef spread;
  doc::PageId page;
  geom::Rect box;
};

/// "column guides are locked (View › Grids & Guides › Lock Column Guides)" after `has_doc`.
[[nodiscard]] std::optional<std::string> column_guides_unlocked(const Session& session);

/// One entry per page: every document spread, then every parent spread.
[[nodiscard]] std::vector<MarginBox> margin_boxes(const doc::Document& document);
/// Moves and scales the top-level items of each page whose margin box changed since `before`.
void adjust_layout(doc::Document& document, const std::vector<MarginBox>& before);
/// `margins`, `columns` and `gutter` of a command's arguments, on one page.
void set_margins_columns(doc::Page& page, const base::json::Value& params);
/// Keeps custom column positions in proportion to the margin box width, which was `before`.
void scale_columns(doc::Page& page, double before);
void set_page_width(doc::Page& page, double width);
/// How far x lies outside the box's horizontal span.
[[nodiscard]] double dist(const geom::Rect& box, double x);
/// The page's margin box is at least `k_min_box` wide and high.
[[nodiscard]] bool has_room(const doc::Page& page);

[[nodiscard]] CmdResult margins_and_columns(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult move_column_guide(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::layout::margins
