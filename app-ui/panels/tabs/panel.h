#pragma once
// The floating Tabs panel: the first selected paragraph's tab stops and indents on the tab ruler,
// under a row of controls. On request it places its window just above the selected text frame and
// draws the ruler at the canvas zoom, so the marks stand over the text they govern. Every edit is
// one command run after drawing, so a drag is one undo step.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/canvas/transform.h"
#include "app-ui/panels/dock/tabs_placement.h"
#include "base/json.h"
#include "doc/ids.h"
#include "tools/layout.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::tabs {

/// The text column on screen: its top edge's ends.
struct ColumnOnScreen {
  float left = 0.0f, right = 0.0f, top = 0.0f;
  friend bool operator==(const ColumnOnScreen&, const ColumnOnScreen&) = default;
};
/// The column (x0, y0, x1, y1 in the frame's inner space) of text frame `frame` through the
/// frame's text and parents' transforms, the spread's place and the view; none when the frame or
/// its story is missing, the story is vertical, or the column is turned, skewed or mirrored on
/// screen.
[[nodiscard]] std::optional<ColumnOnScreen> column_on_screen(const doc::Document& d, doc::ItemId frame,
                                                             const std::array<double, 4>& column,
                                                             const engine::CanvasLayout& layout, const canvas::Xf& xf);
/// Where the window goes over that column, given the window's height last frame and how far right
/// of the window's left edge the ruler's zero stood (20 guessed before it was drawn): the zero over
/// the column's left edge, as much room on the right.
[[nodiscard]] dock::TabsPlacement placement(const ColumnOnScreen& c, std::optional<float> window_height,
                                            std::optional<float> zero_offset = std::nullopt);
/// `p` moved inside a main window of `main` points, the window `window_height` tall (guessed
/// without one): below the lowest place its top may take, and back from the right edge.
[[nodiscard]] dock::TabsPlacement kept_inside(dock::TabsPlacement p, std::optional<float> window_height, ui::Vec2 main);

using Commands = std::vector<std::pair<std::string, base::json::Value>>;

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::tabs
