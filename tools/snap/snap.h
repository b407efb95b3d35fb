#pragma once
// Snapping: pulling a moving point or box onto the document grid, ruler guides, margins, columns,
// the bleed edge, the baseline grid and the edges and centres of pages and objects, and matching
// equal gaps, equal lengths and equal rotation angles. Snapping reads the document, the selection
// and the view settings of a tool context only; it never changes anything and never fails: missing
// or non-finite data removes candidates, the worst case is an empty `Snap`.
//
// Contracts every pass keeps:
// - The zone is screen pixels divided by the zoom (`tools::tol`). A candidate is accepted when it
//   lies within it and is strictly nearer than the pass's best so far, so the order in which a pass
//   offers its candidates decides ties. Every value is tested for finiteness before it is compared.
// - The passes of an axis stop at the first that finds a candidate.
// - Groups are descended only for target boxes, lengths and angles, at most 32 levels deep and never
//   twice into the same id.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "doc/selection.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::tools {
struct SpreadSlot;
}
namespace vt::engine {
struct CanvasLayout;
}

namespace vt::tools::snap {

/// What the gesture is; the values are the callers'.
enum class Mode : std::uint8_t { move = 0, resize = 1, draw = 2, rotate = 3, point = 4, ruler_guide = 5 };

enum class Axis : std::uint8_t { x, y };

/// An axis's three edge flags as one mask.
inline constexpr std::uint32_t k_low = 1u << 0;
inline constexpr std::uint32_t k_center = 1u << 8;
inline constexpr std::uint32_t k_high = 1u << 16;
inline constexpr std::uint32_t k_all_edges = k_low | k_center | k_high;

/// Low edge, centre, high edge.
using EdgeFlags = std::array<bool, 3>;
[[nodiscard]] std::uint32_t mask_of(const EdgeFlags& flags) noexcept;

/// Groups nest at most this deep for snapping; deeper members contribute nothing.
inline constexpr int k_max_group_depth = 32;
/// Guide overlays of box hits reach this far (document points) beyond both boxes.
inline constexpr double k_guide_overhang = 6.0;
/// Equal gaps and duplicate marks are compared within this.
inline constexpr double k_mark_epsilon = 1e-6;

struct SnapQuery {
  doc::SpreadRef spread;
  /// Own lengths, for equal-dimension matching.
  std::optional<double> width;
  std::optional<double> height;
  /// Rotate mode: the proposed rotation in degrees.
  std::optional<double> angle;
  /// Items whose treatment depends on `exclude_selection`.
  std::vector<doc::ItemId> listed;
  /// Ruler guides being dragged; never targets.
  std::vector<doc::GuideSel> dragged_guides;
  /// The moving box as it would be without snapping; a point is a box of zero size.
  geom::Rect rect;
  /// Rotate mode: distance from the rotation centre to the pointer.
  double radius = 0.0;
  /// Where labels are drawn: the pointer, in spread coordinates.
  geom::Point anchor;
  EdgeFlags x_edges{};
  EdgeFlags y_edges{};
  /// On: selected items are no targets unless listed. Off: listed items are no targets.
  bool exclude_selection = false;
  Mode mode = Mode::move;
};

struct Snap {
  std::optional<double> angle;
  /// Set only by an equal-dimension match: the matched length minus the own length.
  std::optional<double> size_change_x;
  std::optional<double> size_change_y;
  /// Canvas coordinates.
  std::vector<engine::Overlay> overlays;
  double dx = 0.0;
  double dy = 0.0;
};

/// One gap to draw, in spread coordinates.
struct GapMark {
  std::string label;
  geom::Point from;
  geom::Point to;
  friend bool operator==(const GapMark&, const GapMark&) = default;
};

enum class HitKind : std::uint8_t {
  none,
  /// A guide, grid line, margin, column, bleed edge, baseline, gap or dimension: the line is drawn
  /// already, or the marks carry what to draw.
  line,
  /// A page or object; `target_box` follows.
  box,
};

using Segment = std::pair<geom::Point, geom::Point>;

/// The winner on one axis, and the running best inside a pass.
struct AxisHit {
  HitKind kind = HitKind::none;
  geom::Rect target_box;
  std::optional<double> size_change;
  std::vector<GapMark> gap_marks;
  std::optional<std::string> label;
  std::optional<Segment> dimension_segment;
  /// Target coordinate minus the snapped coordinate of the moving box.
  double delta = 0.0;
  double target = 0.0;
  double distance = 0.0;

  [[nodiscard]] bool found() const noexcept { return kind != HitKind::none; }
};
using Best = AxisHit;

/// A target object's place for spacing.
struct Interval {
  double low = 0.0, high = 0.0;
  double cross_low = 0.0, cross_high = 0.0;
};

/// A gap between two target objects and the part of the cross axis both share.
struct StoredGap {
  double size = 0.0;
  double from = 0.0;
  double to = 0.0;
  double band_low = 0.0;
  double band_high = 0.0;
};

/// Which targets a query leaves out. The id lists are sorted once per call.
class Exclusion {
 public:
  Exclusion() = default;
  Exclusion(const doc::Selection& selection, const SnapQuery& query);
  [[nodiscard]] bool excludes(doc::ItemId id) const noexcept;
  friend bool operator==(const Exclusion&, const Exclusion&) = default;

 private:
  bool exclude_selection_ = false;
  bool active_ = false;
  std::vector<doc::ItemId> selected_;
  std::vector<doc::ItemId> listed_;
};

/// Group ids entered so far, kept sorted (never a hash map: the walk order must not depend on it).
class Visited {
 public:
  /// False when the id was there already.
  bool insert(doc::ItemId id);

 private:
  std::vector<doc::ItemId> ids_;
};

struct ShownParentItem {
  const doc::Item* item = nullptr;
  /// The page's x minus its parent page's.
  double offset = 0.0;
};

/// The edges and centres of target boxes on one axis, sorted, so that alignment looks only at the
/// few near the moving box. Boxes are numbered in offering order; absent ones offer nothing.
class AlignTargets {
 public:
  AlignTargets(std::span<const std::optional<geom::Rect>> first, std::span<const std::optional<geom::Rect>> then,
               Axis axis);
  /// What `offer_box` of every box in order would leave in `best`.
  void offer_all(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, double tol, bool align_edges,
                 bool align_centers) const;

 private:
  struct Target {
    double value;
    std::uint32_t box;
    /// Edges: 0 low, 1 high.
    std::uint32_t side;
  };
  std::vector<Target> edges_, centres_;
  std::vector<geom::Rect> boxes_;
};

/// One snapping call's inputs and what the passes of both axes share: the spread, the exclusion,
/// and the target boxes, lengths and angles, each computed on first use. Those are kept beyond the
/// call with the very spread and parent values they were computed from (held, so never changed
/// nor replaced at the same address), for the next calls of a drag over the same document.
class Scene {
 public:
  Scene(const engine::ToolContext& ctx, const SnapQuery& query);

  const engine::ToolContext& ctx;
  const SnapQuery& query;
  /// None when the document lacks the query's spread.
  const doc::Spread* spread = nullptr;
  Exclusion exclusion;

  /// `item_target_rect` of each top-level item of the spread, in stacking order.
  [[nodiscard]] const std::vector<std::optional<geom::Rect>>& item_boxes() const;
  /// The shown parent items' target boxes moved by their page offsets; empty where parent items
  /// take no part.
  [[nodiscard]] const std::vector<std::optional<geom::Rect>>& parent_boxes() const;
  /// The shown parent items, or none where they take no part.
  [[nodiscard]] const std::vector<ShownParentItem>& parent_items() const;
  /// The candidate lengths of equal-dimension matching, in order, each value once.
  [[nodiscard]] const std::vector<double>& lengths() const;
  /// The rotations equal-angle matching compares with, in order, each value once.
  [[nodiscard]] const std::vector<double>& rotations() const;
  /// The finite item boxes as intervals on the axis, in stacking order.
  [[nodiscard]] const std::vector<Interval>& intervals(Axis axis) const;
  /// The item boxes, then the parent boxes, for alignment on the axis.
  [[nodiscard]] const AlignTargets& align_targets(Axis axis) const;

  struct Targets;

 private:
  std::shared_ptr<Targets> targets_;
};

// [SECTION] The entry points

/// Offsets, optional size and angle results and overlays for the query; empty when the box is not
/// finite, nothing snaps, or the zone is not a positive finite distance.
[[nodiscard]] Snap snap(const engine::ToolContext& ctx, const SnapQuery& query);

struct SnappedPoint {
  geom::Point point;
  std::vector<engine::Overlay> overlays;
};
/// One point in mode Point, every edge flag on, nothing listed.
[[nodiscard]] SnappedPoint snap_point(const engine::ToolContext& ctx, doc::SpreadRef spread, geom::Point p);

/// The passes of one axis in order; the first with a candidate answers.
[[nodiscard]] AxisHit first_on_axis(const engine::ToolContext& ctx, const SnapQuery& query, Axis axis, double tol);
[[nodiscard]] AxisHit first_on_axis(const Scene& scene, Axis axis, double tol);

/// Applies offsets to a box as the masks say: low and high both flagged grow it about its centre by
/// twice the offset, one of them moves that edge; the centre flag plays no part. A non-finite offset
/// leaves its axis unchanged.
[[nodiscard]] geom::Rect nudge_edges(const geom::Rect& box, std::uint32_t x_mask, std::uint32_t y_mask, double dx,
                                     double dy) noexcept;

// [SECTION] Targets

/// The box snapping uses for an item that moves: a group's `group_box`, else its visible bounds when
/// finite.
[[nodiscard]] std::optional<geom::Rect> moving_bounds(const doc::Item& item);
/// The box an item offers as a target; none for hidden and excluded items.
[[nodiscard]] std::optional<geom::Rect> item_target_rect(const doc::Item& item, const Exclusion* exclusion);
/// The union of a group's members' boxes through its transform; none past the depth limit, for a
/// group already entered, or when nothing contributes.
[[nodiscard]] std::optional<geom::Rect> group_box(const doc::Item& group, Visited& visited, int depth,
                                                  const Exclusion* exclusion);

/// Parent items the spread's pages show, each with its page offset; none for a missing spread.
[[nodiscard]] std::vector<ShownParentItem> shown_parent_items(const doc::Document& document, doc::SpreadRef spread);
/// Parent items take part unless the spread is a document spread while the canvas shows parent spreads.
[[nodiscard]] bool parent_items_apply(const engine::ToolContext& ctx, doc::SpreadRef spread);

// [SECTION] Candidate rules shared by the passes

/// (low, centre, high) of a box on an axis.
[[nodiscard]] std::array<double, 3> axis_triple(const geom::Rect& box, Axis axis) noexcept;
/// The other axis's span.
[[nodiscard]] std::pair<double, double> cross_extent(const geom::Rect& box, Axis axis) noexcept;
/// Spans that touch at one coordinate overlap.
[[nodiscard]] inline bool spans_overlap(double a_low, double a_high, double b_low, double b_high) noexcept {
  return a_low <= b_high && b_low <= a_high;
}

/// One moving coordinate against one target; kept only when within `tol` and strictly nearer.
void offer(Best& best, double moving, double target, double tol, HitKind kind, const geom::Rect& target_box);
/// A target line against the flagged coordinates, low, centre, high.
void offer_line(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, double target, double tol);
/// Edges against edges (low to low and high, then high to low and high) and centre to centre.
void offer_box(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, const geom::Rect& target,
               Axis axis, double tol, bool align_edges, bool align_centers);

/// The baseline nearest `value` among the page's lines first + k·increment (k ≥ 0) from the page top
/// to just above its bottom, clamped to the first and last; none without such lines or finite data.
[[nodiscard]] std::optional<double> nearest_baseline(double value, double first, double increment, double page_top,
                                                     double page_bottom) noexcept;
/// The baseline-grid pass (axis y only).
[[nodiscard]] Best pass_baseline(const engine::ToolContext& ctx, const SnapQuery& query, double tol);

// [SECTION] Spacing, dimensions and angles (spacing.cpp, dimensions.cpp)

[[nodiscard]] Best pass_spacing(const Scene& scene, Axis axis, double tol);
[[nodiscard]] Best pass_dimensions(const Scene& scene, Axis axis, double tol);
/// Rotate mode: the angle of the nearest equally rotated item, with its label.
[[nodiscard]] Snap match_rotation(const engine::ToolContext& ctx, const SnapQuery& query, double tol);

/// The box's place on the axis.
[[nodiscard]] Interval interval_of(const geom::Rect& box, Axis axis) noexcept;
/// The gaps between target intervals: each interval's nearest following neighbour, when nothing
/// overlaps or touches its high edge.
[[nodiscard]] std::vector<StoredGap> stored_gaps(const std::vector<Interval>& intervals);

/// Marks the moved box's gaps to its neighbours that equal `gap`.
void push_moving_gaps(std::vector<GapMark>& marks, const geom::Rect& moved, const std::vector<Interval>& intervals,
                      Axis axis, const std::string& label, double gap);
/// Appends a mark from `from` to `to` at the band's middle unless the same mark is there already.
void push_gap_mark(std::vector<GapMark>& marks, Axis axis, const std::string& label, double from, double to,
                   double band_low, double band_high);

/// Widths and heights of the item's leaves (stroke reach included, through the combined transform).
void push_own_lengths(std::vector<double>& lengths, const Exclusion& exclusion, const doc::Item& item,
                      const geom::Affine& parent, int depth, bool excluded, Visited& visited);
/// The segment that shows the box's length on the axis after `change`; none for non-finite input.
[[nodiscard]] std::optional<Segment> dimension_segment(const geom::Rect& box, Axis axis, std::uint32_t mask,
                                                       double change) noexcept;

struct RotationBest {
  std::optional<double> rotation;
  double distance = 0.0;
};
/// The rotation of the item, then of its members depth first, as equal-angle matching weighs them.
void push_rotations(std::vector<double>& rotations, const Exclusion& exclusion, const doc::Item& item,
                    const geom::Affine& parent, int depth, bool excluded, Visited& visited);

// [SECTION] Drawing hits and keeping marks on the box a tool finally uses (guides_out.cpp)

/// The overlays of one axis hit, mapped to the canvas with the spread's transform.
void push_hit_guides(std::vector<engine::Overlay>& overlays, const engine::CanvasLayout& layout,
                     const SnapQuery& query, Axis axis, const AxisHit& hit, const geom::Rect& snapped);

/// Moves the dimension guides of a `Snap`'s size changes from the box before constraints onto the
/// final box, or adds them.
void lay_dimension_guides(std::vector<engine::Overlay>& overlays, const geom::Affine& canvas_xf,
                          const geom::Rect& before, const geom::Rect& final_box, std::uint32_t x_mask,
                          std::uint32_t y_mask, std::optional<double> size_change_x,
                          std::optional<double> size_change_y);
/// Moves the horizontal dimension guide snapped from `dimension_start` (length `change` added) onto
/// the line itself, or adds it there.
void lay_line_dimension(std::vector<engine::Overlay>& overlays, const geom::Affine& canvas_xf, geom::Point line_start,
                        geom::Point dimension_start, geom::Point line_end, double change);

/// The angle folded into (−180, 180]; none when not finite.
[[nodiscard]] std::optional<double> folded_rotation(double angle) noexcept;
/// The rotation of the first selected item; none without one or with a non-finite transform.
[[nodiscard]] std::optional<double> reference_rotation(const engine::ToolContext& ctx);
/// The snapped change keeping the whole turns dragged: snapped − start + 360·k.
[[nodiscard]] std::optional<double> rotation_command_delta(double start, double snapped, double raw_delta) noexcept;
/// A rotation drag's turn (degrees, clockwise on screen) about `pivot` with the pointer at `pointer`
/// (canvas), pulled so that the first selected item ends at the rotation of an equally rotated
/// item: `reference` − turn is matched in mode Rotate on that item's spread, the selected items
/// listed so they are no targets. The turn unchanged without a match; the match's overlays are
/// appended to `overlays`.
[[nodiscard]] double snapped_turn(const engine::ToolContext& ctx, double reference, double turn, geom::Point pointer,
                                  geom::Point pivot, std::vector<engine::Overlay>& overlays);

/// "45°", or "12.5°" when not within 1e-6 of a whole number.
[[nodiscard]] std::string angle_label(double degrees);

}  // namespace vt::tools::snap
