#pragma once
// Every operation that reads or moves the active document's view: the spread and page at the
// centre of the view, fitting, zooming about a point, stepping between spreads, going to a page with
// the page history, the page box, where dropped files land, and the view requests the engine's tools
// queue. All run on the interface thread and change only the view and the page history (the page
// box alone switches parent-spread editing). Operations that need the canvas rectangle leave the
// view alone and answer none before the first laid-out frame has one.
//
// The centre of the view is the canvas point at the centre of the canvas rectangle, origin + size ×
// 0.5 ÷ zoom; the turn of the canvas does not move it.
//
// View requests come from engine commands that scripts and the control channel run, so they are
// read warily: an "at" or "zoomAt" member that is not an array of at least two elements, or any
// number in "at", "zoomAt", "pan" or "factor" that is not finite or lies beyond
// `k_max_request_coordinate`, is ignored with a warning, so that no such number reaches a view's
// origin or zoom. Within those limits the members read as the tools send them: a non-numeric
// element counts as 0, a missing "pan" element as 0, a missing or non-numeric "factor" as 2.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/canvas/page_history.h"
#include "base/json.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "geom/rect.h"
#include "tools/layout.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui
namespace vt::app_ui {
class CanvasCore;
}

namespace vt::app_ui::canvas::view {

inline constexpr double k_min_zoom = 0.05;
inline constexpr double k_max_zoom = 40.0;
/// Points left free on every side of the canvas rectangle by a fit.
inline constexpr double k_fit_margin = 40.0;
/// The selection's fitted area grows on every side by this share of its larger side, plus a point.
inline constexpr double k_selection_margin_share = 0.05;
/// The largest magnitude of a number in a view request (points); beyond it the member is ignored.
inline constexpr double k_max_request_coordinate = 1e9;

/// The page chooser's contents: every document page's label, then every parent spread's.
struct PageBox {
  std::vector<std::string> names;
  std::vector<doc::SpreadId> parent_ids;
  std::size_t current = 0;
  std::size_t page_count = 0;
  [[nodiscard]] std::optional<std::string> current_name() const;
};

/// The slot whose bounds' vertical centre is nearest the centre of the view, the first on a tie;
/// none without a view, a canvas rectangle or slots.
[[nodiscard]] std::optional<std::size_t> current_slot(const AppCore& app, const engine::CanvasLayout& layout);
[[nodiscard]] std::optional<doc::SpreadRef> current_spread(const AppCore& app);
/// The current spread and its page under the x of the centre (at the slot's vertical middle), 0
/// when none lies under it.
[[nodiscard]] std::optional<std::pair<doc::SpreadRef, std::size_t>> current_spread_page(const AppCore& app);
/// The document-wide page index; 0 on a parent spread.
[[nodiscard]] std::optional<std::size_t> current_page(const AppCore& app);
/// (parent spread index, page within it), only while parent spreads are edited.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> current_parent_page(const AppCore& app);
[[nodiscard]] std::optional<tools::SpreadPoint> view_centre(const AppCore& app);
/// The page at the centre and the view's offset from its centre: what the page history records.
/// None while parent spreads are edited, before the view was fitted or without a canvas rectangle.
[[nodiscard]] std::optional<PageSpot> page_in_view(const AppCore& app);
/// Where a drop at `at` lands: the nearest spread to that canvas point, or the centre of the view
/// when `at` is none or outside the canvas rectangle.
[[nodiscard]] std::optional<tools::SpreadPoint> drop_point(const AppCore& app, std::optional<ui::Vec2> at);

/// Fits "page", "selection", "all" or (anything else) the current spread into `area` with the margin.
void fit(CanvasCore& app, const ui::Rect& area, std::string_view what);
/// Fits the current spread exactly, without margin, for presentation; `fitted` is not changed.
void present_fit(AppCore& app, const ui::Rect& area);
void show_spread(AppCore& app, doc::SpreadRef spread);
/// (current slot, current + delta clamped to the slots).
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> spread_step(const AppCore& app,
                                                                             std::int64_t delta);
/// Centres the target slot of `spread_step`, keeping the zoom.
void centre_spread(AppCore& app, std::int64_t delta);
/// The previous (−1) or next (+1) spread, recorded in the page history.
void step_spread(CanvasCore& app, std::int64_t delta);
/// Centres the document page, recorded in the page history.
void go_to_page(CanvasCore& app, std::size_t index);
/// Back (direction < 0) or forward through the page history.
void go_through_history(CanvasCore& app, int direction);
/// Whether `go_through_history` would move; the history itself is not changed.
[[nodiscard]] bool can_go_through_history(const CanvasCore& app, int direction);
/// Multiplies the zoom about a screen point, clamped to the limits; the canvas point under it stays.
void zoom_at(AppCore& app, float sx, float sy, double factor);
/// The zoom about the centre of the canvas rectangle.
void set_zoom(AppCore& app, double zoom);
[[nodiscard]] std::optional<PageBox> page_box(const AppCore& app);
/// Shows the chosen entry: a document page, leaving parent-spread editing, or a parent spread.
void page_box_go(AppCore& app, const PageBox& box, std::size_t index);
/// Carries out an engine's view request: "showSpread", "powerZoom" (with "at"), "pan", "zoomAt"
/// (with "factor"), in that order.
void apply_view_request(CanvasCore& app, const base::json::Value& request);

}  // namespace vt::app_ui::canvas::view
