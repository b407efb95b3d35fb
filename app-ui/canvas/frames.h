#pragma once
// What shows the structure of page items rather than their print: frame edges, the dashed edges of
// parent-page items, tagged-frame outlines and overset markers (`draw_frames`), and the selection
// with its outlines, bounds, key object, handles, thread ports and lines, the anchors of paths while
// a path-editing tool is current and the bounds of selected graphic content (`draw_selection`).
// Drawn every frame in screen points; nothing is kept. An item whose transform or geometry is not
// finite draws nothing, and outlines are flattened within a quarter of a screen point whatever the
// zoom, so the work follows the item's own path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app-ui/canvas/transform.h"
#include "base/shared.h"
#include "doc/ids.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "ui/painter.h"

namespace vt::doc {
struct Document;
struct Item;
struct Spread;
}  // namespace vt::doc
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::canvas::frames {

/// Layer colour of an item whose layer is missing, and the selection colour by default.
inline constexpr ui::Premul k_default_color{79, 153, 255, 255};
/// Edge colour of an item whose layer is missing.
inline constexpr ui::Premul k_edge_default{173, 216, 230, 255};
/// Group levels searched for text frames.
inline constexpr std::size_t k_max_depth = 32;
/// Half the side of a thread port's square, and of a selection handle.
inline constexpr float k_port_half = 4.25f;
inline constexpr float k_handle_half = 3.25f;

/// Screen polylines of one outline, each of two or more points.
using Polylines = std::vector<std::vector<ui::Vec2>>;
/// An outline flattened in the item's own coordinates: polylines of two or more points.
using Flat = std::vector<std::vector<geom::Point>>;

/// The item's path flattened within `tolerance`: a move starts a polyline, a line extends it, a
/// close repeats its first point; polylines of fewer than two points are dropped.
[[nodiscard]] Flat flatten_outline(const doc::Item& item, double tolerance);

/// Flattened outlines kept per item value and tolerance, for the frame edges, whose every item is
/// drawn every frame. An entry holds the item value it was made from: values are never changed once
/// shared, so an address cannot come to stand for another item while its entry lives, and an edited
/// item is a new value with an entry of its own. `sweep` drops what the last frame did not ask for,
/// so the cache holds the outlines of one frame.
class OutlineCache {
 public:
  /// The outline, flattened on first need; null, flattening nothing, when `shown` refuses the
  /// path's bounds in the item's own coordinates.
  [[nodiscard]] const Flat* get(const base::Shared<doc::Item>& item, double tolerance,
                                const std::function<bool(const geom::Rect&)>& shown);
  /// The box, in spread coordinates, of every outline of the spread's items and their members
  /// through their transforms; none when nothing there is finite. Measured once per version of the
  /// item list (a changed list has a new one), so that the edges of a spread off screen cost a box
  /// test whatever it holds.
  [[nodiscard]] std::optional<geom::Rect> extent(const doc::Spread& spread);
  void sweep();
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  /// Item lists measured since the cache was made.
  [[nodiscard]] std::uint64_t measured() const noexcept { return measured_; }
  /// Outlines flattened since the cache was made.
  [[nodiscard]] std::uint64_t made() const noexcept { return made_; }

 private:
  struct Entry {
    base::Shared<doc::Item> item;
    double tolerance = 0.0;
    geom::Rect bounds;
    std::optional<Flat> flat;
    std::uint64_t used = 0;
  };
  struct Extent {
    std::optional<geom::Rect> box;
    std::uint64_t used = 0;
  };
  std::unordered_map<const doc::Item*, Entry> entries_;
  std::unordered_map<std::uint64_t, Extent> extents_;
  std::uint64_t frame_ = 1;
  std::uint64_t made_ = 0;
  std::uint64_t measured_ = 0;
};

/// The flattening tolerance in an item's own coordinates for a zoom.
[[nodiscard]] double tolerance(double zoom) noexcept;

/// The spread's canvas transform times the enclosing groups' transforms; none when the item is not
/// found.
[[nodiscard]] std::optional<geom::Affine> item_canvas_xf(const doc::Document& document,
                                                         const engine::CanvasLayout& layout, doc::ItemId id);
/// The item's path on screen through its own transform, then `outer`, then the canvas transform;
/// empty when any of them is not finite.
[[nodiscard]] Polylines path_screen(const doc::Item& item, const Xf& xf, const geom::Affine& outer);
/// The item's layer colour, opaque; `fallback` when its layer is missing.
[[nodiscard]] ui::Premul layer_color(const doc::Document& document, const doc::Item& item,
                                     ui::Premul fallback = k_default_color);
/// The layer colour of the first selected item of the active document; the default colour without
/// one.
[[nodiscard]] ui::Premul selection_color(const AppCore& app);
/// Appends the text frames the item is or holds (depth first, member order) with their stories;
/// groups deeper than `k_max_depth` below `depth` are not searched.
void text_frames_in(const doc::Item& item, std::size_t depth, std::vector<std::pair<doc::ItemId, doc::StoryId>>& out);
/// The canvas point a thread line ends at on the frame: 10 points in from its top-left (in) or its
/// bottom-right (out) corner along the top or bottom edge.
[[nodiscard]] std::optional<geom::Point> port_pos(const doc::Document& document, const engine::CanvasLayout& layout,
                                                  doc::ItemId id, bool out);

/// Frame edges, parent-item edges, overset markers and tagged-frame outlines, while frame edges
/// are shown; the edges' outlines through `cache` when one is given.
void draw_frames(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, OutlineCache* cache = nullptr);
/// The selection; answers where the task bar anchors: the screen bounds of the text selection's
/// frame, else the selected items' screen bounding box, else none. The text selection is painted
/// only when `ctx` is given (its memory holds the highlight's image).
[[nodiscard]] std::optional<ui::Rect> draw_selection(AppCore& app, ui::Painter& painter, const Xf& xf,
                                                     const doc::Document& document,
                                                     const engine::CanvasLayout& layout, ui::Context* ctx = nullptr);

/// The polylines drawn open.
void stroke_polylines(ui::Painter& painter, const Polylines& lines, float width, ui::Premul color);
/// A square of half side `half` about `c`, filled and stroked inside with `width`.
void square(ui::Painter& painter, ui::Vec2 c, float half, ui::Premul fill, float width, ui::Premul edge);

}  // namespace vt::app_ui::canvas::frames
