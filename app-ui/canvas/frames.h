#pragma once
// What shows the structure of page items rather than their print: frame edges, the dashed edges of
// parent-page items, tagged-frame outlines and overset markers (`draw_frames`), and the selection
// with its outlines, bounds, key object, handles, thread ports and lines, the anchors of paths while
// a path-editing tool is current and the bounds of selected graphic content (`draw_selection`).
// Drawn in screen points, every frame or, in the window with many items in view, into a picture
// kept between frames and drawn again where they changed (`KeptEdges`). An item whose transform or
// geometry is not finite draws nothing, and outlines are flattened within a quarter of a screen
// point whatever the zoom, so the work follows the item's own path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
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

class KeptEdges;

/// Frame edges, parent-item edges, overset markers and tagged-frame outlines, while frame edges
/// are shown; the edges' outlines through `cache` when one is given. With `within`, only the
/// top-level items (and parent items) whose `reach` meets it are drawn, in the same order: under
/// a clip of `within` that is the whole picture there. `known`: the reach of the items it last
/// found drawn, taken from it rather than measured again.
void draw_frames(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, OutlineCache* cache = nullptr,
                 const ui::Rect* within = nullptr, const KeptEdges* known = nullptr);

/// The screen box, with room for hairlines, ports and tag outlines, outside which nothing drawn
/// for `item` (its members and markers included) under `outer` falls; none when nothing of it is
/// finite.
[[nodiscard]] std::optional<ui::Rect> reach(const doc::Item& item, const geom::Affine& outer, const Xf& xf);

/// What the frame edges drew last, kept so that a picture of them can be drawn again where they
/// changed alone: each item (and parent item) of the spreads in view with its transform and the
/// overset markers it shows, beside the view they were drawn in. `update` answers where this
/// frame's edges differ from the last's: nowhere, some areas, or everywhere (another view, layer
/// colours, a reordering, too much changed).
class KeptEdges {
 public:
  struct Plan {
    bool full = false;
    /// Disjoint, on whole device pixels, within the clip.
    std::vector<ui::Rect> areas;
  };
  /// Below this many units in view the edges cost less drawn straight into the frame than their
  /// kept picture costs blended over it.
  static constexpr std::size_t k_least_units = 256;
  [[nodiscard]] static bool worth_keeping(std::size_t units) noexcept { return units >= k_least_units; }
  /// Areas changed past this share of the clip draw everything again.
  static constexpr double k_full_share = 0.5;
  static constexpr std::size_t k_max_areas = 16;
  /// Past this many units changed (those taken away and those new counted apart), everything is
  /// drawn again.
  static constexpr std::size_t k_max_changed = 64;

  [[nodiscard]] Plan update(AppCore& app, const ui::Painter& painter, const Xf& xf, const doc::Document& document,
                            const engine::CanvasLayout& layout, OutlineCache& cache);
  /// The next `update` plans everything (the picture was lost).
  void forget() noexcept { known_ = false; }
  [[nodiscard]] std::size_t units() const noexcept { return units_.size(); }

  struct Unit {
    base::Shared<doc::Item> item;
    geom::Affine outer;
    bool parent = false;
    /// One bit a text frame it holds, in stacking order: its overset marker shows.
    std::vector<bool> markers;
    ui::Rect box;
    [[nodiscard]] bool same(const Unit& o) const noexcept;
  };
  struct View {
    ui::Rect clip;
    float ppp = 0.0f;
    std::array<double, 2> origin{};
    ui::Vec2 screen_min, centre;
    double zoom = 0.0;
    std::uint8_t turns = 0;
    /// Per layer: id, colour and visibility.
    std::vector<std::tuple<std::uint64_t, std::array<std::uint8_t, 3>, bool>> layers;
    bool operator==(const View&) const = default;
  };

  /// What the last `update` found drawn.
  [[nodiscard]] const std::vector<Unit>& drawn() const noexcept { return units_; }
  /// The reach of `item` under `outer` among what the last `update` found drawn, when it planned
  /// areas; none otherwise.
  [[nodiscard]] std::optional<ui::Rect> known_reach(const doc::Item& item, const geom::Affine& outer) const;

 private:
  std::vector<Unit> units_;
  /// The units by item value, made when a plan has areas.
  std::unordered_multimap<const doc::Item*, std::size_t> by_item_;
  View view_;
  bool known_ = false;
};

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
