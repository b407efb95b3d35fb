#pragma once
// The selection tool and its direct-selection twin: what lies under the pointer (handles, rotate
// zones, content grabbers, anchors, guides), the eight-handle resize arithmetic, and the gestures
// that turn presses, drags and releases into selection, move, resize and rotate commands. Every
// test divides its screen-pixel tolerance by the zoom, and nothing is cached between events but a
// summary of the selection held by the very document, layout and selection it was read from.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared.h"
#include "doc/ids.h"
#include "doc/item.h"
#include "doc/item_lookup.h"
#include "doc/selection.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/point.h"
#include "geom/rect.h"
#include "geom/warp.h"
#include "tools/corners/corners.h"
#include "tools/thread/thread.h"

namespace vt::tools::select {

/// Half the side of a handle's square hit area, and the reach of an anchor, in screen pixels.
inline constexpr double k_handle_px = 5.0;
/// A rotate zone lies more than the inner and at most the outer distance from a corner.
inline constexpr double k_rotate_inner_px = 5.0;
inline constexpr double k_rotate_outer_px = 18.0;
/// A frame gets a content grabber only when at least this wide and high on screen.
inline constexpr double k_grabber_min_px = 36.0;
/// How close to a grabber's centre a press takes it.
inline constexpr double k_grabber_px = 9.0;
/// How far a press must travel before it becomes a drag.
inline constexpr double k_drag_threshold_px = 3.0;
/// Below this, a side counts as zero wide for keeping proportions.
inline constexpr double k_min_side = 1e-9;
/// A path transform whose linear part has a smaller |determinant| cannot be inverted usefully.
inline constexpr double k_min_determinant = 1e-12;

// [SECTION] Hit tests and geometry

/// The eight handle points of a rectangle, clockwise from the top-left corner.
[[nodiscard]] std::array<geom::Point, 8> handles(const geom::Rect& r) noexcept;
/// The first handle of the rectangle whose square of half side `t` holds the point.
[[nodiscard]] std::optional<std::uint8_t> handle_in(const geom::Rect& r, geom::Point p, double t) noexcept;
/// A handle hit on the canvas in the orientation of a spread shown turned by `quarter_turns`.
[[nodiscard]] constexpr std::uint8_t spread_handle(std::uint8_t h, std::uint8_t quarter_turns) noexcept {
  return static_cast<std::uint8_t>((h + 8 - 2 * (quarter_turns % 4)) % 8);
}

/// A selection handle under the point; none when a lone placed graphic's content handles take over.
[[nodiscard]] std::optional<std::uint8_t> handle_at(const engine::ToolContext& ctx, geom::Point p);

struct ContentHandle {
  doc::ItemId item;
  std::uint8_t handle = 0;
  friend bool operator==(const ContentHandle&, const ContentHandle&) = default;
};
/// A handle of the placed graphic of the one frame selected in content mode.
[[nodiscard]] std::optional<ContentHandle> content_handle_at(const engine::ToolContext& ctx, geom::Point p);

/// The pivot of a rotation started at the point: the selection's centre when the point lies just
/// outside one of its corners.
[[nodiscard]] std::optional<geom::Point> rotate_zone(const engine::ToolContext& ctx, geom::Point p);

/// A frame (not a group) holding a placed graphic or pasted-in items.
[[nodiscard]] bool holds_content(const doc::Item* item) noexcept;
[[nodiscard]] std::optional<geom::Point> grabber_center(const engine::ToolContext& ctx, doc::ItemId item);

struct GrabberPoint {
  doc::ItemId item;
  geom::Point at;
  friend bool operator==(const GrabberPoint&, const GrabberPoint&) = default;
};
/// The grabbers to draw: the one selected frame's, then that of the frame under the hover point.
[[nodiscard]] std::vector<GrabberPoint> grabbers(const engine::ToolContext& ctx, std::optional<geom::Point> hover);
[[nodiscard]] std::optional<GrabberPoint> grabber_at(const engine::ToolContext& ctx, geom::Point p);
/// The canvas centres of `grabbers`, as the session's seam lists them.
[[nodiscard]] std::vector<geom::Point> grabber_points(const engine::ToolContext& ctx, std::optional<geom::Point> hover);

/// The union of the selected frames' contents on the canvas.
[[nodiscard]] std::optional<geom::Rect> content_bounds(const engine::ToolContext& ctx);
/// The point lies on the content of a selected frame in content mode (right and bottom edges out).
[[nodiscard]] bool on_selected_content(const engine::ToolContext& ctx, geom::Point p);

struct AnchorHit {
  doc::ItemId item;
  std::size_t subpath = 0;
  std::size_t anchor = 0;
  /// "" for the anchor point, "in" or "out" for a direction handle.
  std::string_view handle;
  friend bool operator==(const AnchorHit&, const AnchorHit&) = default;
};
/// The first anchor point, or else direction handle, of the items within 5 px of the point.
[[nodiscard]] std::optional<AnchorHit> anchor_at_in(const engine::ToolContext& ctx, std::span<const doc::ItemId> items,
                                                    geom::Point p);

/// The anchor's spread and its point there, through the item's transform and its groups'.
[[nodiscard]] std::optional<std::pair<doc::SpreadRef, geom::Point>> anchor_spread_point(const doc::Document& d,
                                                                                       doc::ItemId item,
                                                                                       std::size_t subpath,
                                                                                       std::size_t anchor);

/// Text on a path: its warp, the path-to-canvas transform and the text's start and end along it.
struct PathTextInfo {
  geom::warp::PathWarp warp;
  geom::Affine xf;
  double start = 0.0;
  double end = 0.0;
};
/// The path text of a text frame on a path; none for any other item or without a canvas transform.
/// The end is the path's length when unset, and never beyond it.
[[nodiscard]] std::optional<PathTextInfo> path_type_of(const engine::ToolContext& ctx, doc::ItemId item);

/// How near the live-corner switch or a diamond a press takes it.
inline constexpr double k_corner_widget_px = 5.0;

/// How near a path-text bracket a press takes it, and half its drawn length.
inline constexpr double k_bracket_px = 9.0;
/// The length of the tick that shows which way a bracket faces.
inline constexpr double k_bracket_tick_px = 5.4;

/// The editable ruler guides whose segment's canvas box meets the rectangle (edges count).
[[nodiscard]] std::vector<doc::GuideSel> guides_crossing(const engine::ToolContext& ctx, const geom::Rect& r);

/// The rectangle with the handle's edges at the point: proportions kept with Shift (unless a side
/// is zero), resized about the centre with Alt. A negative scale flips it.
[[nodiscard]] geom::Rect resize_rect(const geom::Rect& r, std::uint8_t handle, engine::Mods mods, geom::Point p) noexcept;

/// The top-level items of every laid-out spread, unlocked, shown and on shown unlocked layers, whose
/// canvas bounds overlap the rectangle strictly on all four sides.
[[nodiscard]] std::vector<doc::ItemId> marquee_hits(const engine::ToolContext& ctx, const geom::Rect& r);

// [SECTION] The tool

namespace drag {
struct Idle {};
struct Press {
  geom::Point start;
  bool on_selection = false;
  bool content = false;
};
struct Moving {
  std::optional<doc::SpreadRef> origin;
  std::optional<geom::Rect> bounds;
  std::vector<doc::ItemId> ids;
  geom::Point start;
  bool content = false;
};
struct Resizing {
  doc::SpreadRef spread;
  std::uint8_t handle = 0;
  geom::Rect bounds;
};
struct ResizingContent {
  doc::SpreadRef spread;
  doc::ItemId item;
  std::uint8_t handle = 0;
  geom::Rect bounds;
};
struct Rotating {
  std::optional<double> reference;
  geom::Point pivot;
  double start_angle = 0.0;
};
struct Marquee {
  geom::Point start, current;
};
struct AnchorDrag {
  std::optional<doc::SpreadRef> spread;
  /// The anchor in spread coordinates.
  geom::Point at;
  doc::ItemId item;
  std::size_t subpath = 0;
  std::size_t anchor = 0;
  /// "" for the anchor point, "in" or "out".
  std::string_view handle;
  geom::Point start;
};
struct LoadedPress {
  geom::Point start, current;
};
struct CornerDrag {
  corners::LiveFrame frame;
  std::size_t diamond = 0;
  geom::Point start;
};
struct BracketDrag {
  doc::ItemId item;
  /// The end bracket, else the start bracket.
  bool end = false;
};
}  // namespace drag
using SelectDrag = std::variant<drag::Idle, drag::Press, drag::Moving, drag::Resizing, drag::ResizingContent,
                                drag::Rotating, drag::Marquee, drag::LoadedPress, drag::AnchorDrag, drag::BracketDrag, drag::CornerDrag>;

struct BracketHit {
  doc::ItemId item;
  bool end = false;
  friend bool operator==(const BracketHit&, const BracketHit&) = default;
};

/// What every frame's cursor and overlays read of the whole selection. It holds the document and
/// layout it was read from, both immutable, and the selection's items, so a context with any
/// other document, layout or selection is not `made_for`.
struct SelectionSummary {
  base::Shared<doc::Document> document;
  std::shared_ptr<const engine::CanvasLayout> layout;
  std::vector<doc::ItemId> items;
  /// `selection_bounds`.
  std::optional<geom::Rect> bounds;
  /// The selected texts on a path, in selection order.
  std::vector<doc::ItemId> path_texts;

  [[nodiscard]] static SelectionSummary of(const engine::ToolContext& ctx);
  [[nodiscard]] bool made_for(const engine::ToolContext& ctx) const;
};

/// The selected items that are texts on a path, in selection order.
[[nodiscard]] std::vector<doc::ItemId> selected_path_texts(const engine::ToolContext& ctx);

class SelectionTool final : public engine::Tool {
 public:
  explicit SelectionTool(bool direct) : direct_(direct) {}

  [[nodiscard]] std::string_view id() const override { return direct_ ? "directSelection" : "selection"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] engine::Actions key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& ctx, geom::Point p, engine::Mods mods) override;
  [[nodiscard]] bool busy() const override { return !std::holds_alternative<drag::Idle>(drag_); }

  [[nodiscard]] const SelectDrag& state() const noexcept { return drag_; }
  /// The bracket of a selected, unlocked text on a path within 9 px, the end bracket before the start
  /// bracket; in direct mode none while an anchor or handle of the selection lies within 5 px.
  [[nodiscard]] static std::optional<BracketHit> bracket_at(const engine::ToolContext& ctx, bool direct, geom::Point p);
  /// `bracket_at` among `path_texts`, the selection's texts on a path.
  [[nodiscard]] static std::optional<BracketHit> bracket_in(const engine::ToolContext& ctx,
                                                            std::span<const doc::ItemId> path_texts, bool direct,
                                                            geom::Point p);
  struct DiamondHit {
    corners::LiveFrame frame;
    std::size_t diamond = 0;
  };
  /// A diamond of the live frame under the point while corner mode is on for it; never in direct mode.
  [[nodiscard]] std::optional<DiamondHit> diamond_at(const engine::ToolContext& ctx, geom::Point p) const;
  /// The live frame whose switch is within 5 px while corner mode is not on for it; never in direct mode.
  [[nodiscard]] std::optional<corners::LiveFrame> widget_at(const engine::ToolContext& ctx, geom::Point p) const;
  /// The frame whose corners are being shaped.
  [[nodiscard]] const std::optional<doc::ItemId>& corners_item() const noexcept { return corners_item_; }
  [[nodiscard]] const std::optional<thread::Loaded>& loaded() const noexcept { return loaded_; }
  /// What snapping showed at the gesture's last step; cleared on release.
  [[nodiscard]] const std::vector<engine::Overlay>& feedback() const noexcept { return feedback_; }

 private:
  /// The summary for the context: the one kept when it was made for it, else a fresh one.
  [[nodiscard]] const SelectionSummary& summary(const engine::ToolContext& ctx);
  [[nodiscard]] engine::Actions double_click(const engine::ToolContext& ctx, const engine::PointerEvent& e, bool& done);
  [[nodiscard]] engine::Actions with_loaded(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions press(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions pointer_drag(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions start_move(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions pointer_drag_move(const engine::ToolContext& ctx, const drag::Moving& m,
                                                  const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions resize_step(const engine::ToolContext& ctx, const drag::Resizing& r,
                                            const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions rotate_step(const engine::ToolContext& ctx, const drag::Rotating& r,
                                            const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions bracket_step(const engine::ToolContext& ctx, const drag::BracketDrag& b,
                                             const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions corner_step(const engine::ToolContext& ctx, const drag::CornerDrag& c,
                                            const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions anchor_step(const engine::ToolContext& ctx, const drag::AnchorDrag& a,
                                            const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions release(const engine::ToolContext& ctx, const engine::PointerEvent& e);
  [[nodiscard]] engine::Actions marquee(const engine::ToolContext& ctx, const geom::Rect& r, bool add);

  std::optional<doc::ItemId> pending_toggle_;
  std::optional<doc::ItemId> pending_key_;
  std::optional<doc::ItemId> corners_item_;
  std::optional<thread::Loaded> loaded_;
  std::vector<engine::Overlay> feedback_;
  SelectDrag drag_ = drag::Idle{};
  std::optional<SelectionSummary> summary_;
  bool direct_ = false;
};

}  // namespace vt::tools::select
