#pragma once
// The geometry of drops: each drawn tab group leaves a `DropTarget`, each dock its `DockDrop`
// regions; while something is dragged these answer what lies under the pointer (a zone of a group's
// body, a place in a tab strip, a dock region) and turn a dock region into the model's `Target`.
// Plain values: no state, no toolkit, the layout is never changed.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "ui/docking/vocabulary.h"
#include "ui/toolkit.h"

namespace vt::ui::docking::targets {

/// A frame records at most this many drop targets, and a list longer than this, or a target with
/// more tabs than this, proposes nothing.
inline constexpr std::size_t k_max_targets = 4096;
/// A frame records at most this many dock drop regions.
inline constexpr std::size_t k_max_dock_drops = 16384;

/// One tab group drawn this frame, as a place a dragged panel may go.
struct DropTarget {
  /// The panel a placement on this group names (the active one).
  PanelId anchor;
  /// In strip order; a tab in the overflow has an empty rectangle.
  std::vector<std::pair<PanelId, Rect>> tabs;
  /// The whole group, strip included.
  Rect rect;
  std::optional<Rect> strip;
  /// Side zones are offered.
  bool splittable = false;
  /// Panels may join as tabs, through the strip or the centre.
  bool joinable = false;
  /// The strip runs right to left.
  bool reversed = false;
};

struct DropProposal {
  PanelId anchor;
  Placement placement;
  Rect preview;
  /// The thin mark of a tab insertion point.
  std::optional<Rect> marker;
  /// The layout would stay arranged as it is.
  bool unchanged = false;
  friend bool operator==(const DropProposal&, const DropProposal&) = default;
};

/// A fixed band along each edge (plain drops), or zones by a fraction of the body with a preview
/// line `line_width` thick.
struct ZoneMode {
  struct Band {
    float width = 40.0f;
  };
  struct Relative {
    float fraction = 1.0f / 3.0f;
    float line_width = 4.0f;
  };
  std::variant<Band, Relative> kind;
};

/// Left, right, top, bottom.
using Sides = std::array<bool, 4>;
inline constexpr Sides k_all_sides{true, true, true, true};

/// Where a dock drop puts the dragged unit; earlier kinds win over later ones.
struct DockTarget {
  /// A new column beside the anchor's; `after` puts it away from the dock's outer edge.
  struct NewColumn {
    PanelId anchor;
    bool after = false;
    friend bool operator==(const NewColumn&, const NewColumn&) = default;
  };
  /// Into the anchor's column right below the anchor's group.
  struct Seam {
    PanelId anchor;
    friend bool operator==(const Seam&, const Seam&) = default;
  };
  /// Into the anchor's column above or below the anchor's group.
  struct GroupEdge {
    PanelId anchor;
    bool below = false;
    friend bool operator==(const GroupEdge&, const GroupEdge&) = default;
  };
  struct NewDock {
    Side side = Side::start;
    friend bool operator==(const NewDock&, const NewDock&) = default;
  };
  std::variant<NewColumn, Seam, GroupEdge, NewDock> kind;

  template <class K>
    requires std::constructible_from<decltype(kind), K&&>
  DockTarget(K&& k) : kind(std::forward<K>(k)) {}
  [[nodiscard]] Target to() const;
  friend bool operator==(const DockTarget&, const DockTarget&) = default;
};

struct DockDrop {
  DockTarget target;
  /// Where the pointer selects it.
  Rect rect;
  /// Painted as the preview line.
  Rect line;
  /// The preview is the line alone, not the rectangle the drop would make.
  bool line_only = false;
  friend bool operator==(const DockDrop&, const DockDrop&) = default;
};

/// Appends `t` unless the list holds `k_max_targets` already; false when it was not recorded.
bool record(std::vector<DropTarget>& list, DropTarget t);
bool record(std::vector<DockDrop>& list, DockDrop d);

/// The strip clipped to the target's rectangle, when that is a usable rectangle.
[[nodiscard]] std::optional<Rect> clipped_strip(const DropTarget& t);
/// The clipped strip's bottom less the rectangle's top; 0 without a usable clipped strip.
[[nodiscard]] float header_height(const DropTarget& t);

/// The zone of `rect`'s body (below `header`) under the pointer by the smallest edge fraction; with
/// `centre`, every side is a candidate and a pointer further in than min(fraction, 0.5) is the
/// centre, else only the allowed sides are.
[[nodiscard]] std::optional<Zone> body_zone_on(Rect rect, bool centre, Sides allowed, float header, float fraction,
                                               Vec2 pointer);
[[nodiscard]] std::optional<Zone> body_zone(Rect rect, bool centre, float header, float fraction, Vec2 pointer);
/// The zone by a fixed band, which shrinks to a quarter of the body's smaller side.
[[nodiscard]] std::optional<Zone> drop_zone(Rect rect, float header, float band, Vec2 pointer);

/// The whole rectangle for the centre, else the zone's half.
[[nodiscard]] std::optional<Rect> zone_rect(Rect rect, Zone zone);
/// A band along the zone's edge, at least 1 thick and at most the rectangle; none for the centre.
[[nodiscard]] std::optional<Rect> edge_line(Rect rect, Zone zone, float width);
/// The highlight of a zone of the body below `header`: the inset body for the centre, the
/// trapezoid between the body's edge and the inset body's for a side (which needs an inset).
[[nodiscard]] std::optional<std::array<Vec2, 4>> zone_shape(Rect rect, Zone zone, float header, float inset);

[[nodiscard]] Rect vertical_line(float x, float top, float bottom, float width);
[[nodiscard]] Rect horizontal_line(float y, float left, float right, float width);
/// The hit rectangle and the line of a column's edge at `x`.
[[nodiscard]] std::pair<Rect, Rect> column_edge(float x, float top, float bottom, float hit_width, float line_width);

/// What dropping `dragged` at the pointer onto the topmost target under it would do.
[[nodiscard]] std::optional<DropProposal> resolve_drop_on(std::string_view dragged, std::span<const DropTarget> targets,
                                                          const ZoneMode& mode, Sides allowed, Vec2 pointer);
/// The dock drop under the pointer: the first kind wins, then the first recorded.
[[nodiscard]] const DockDrop* resolve_dock(std::span<const DockDrop> drops, Vec2 pointer);

}  // namespace vt::ui::docking::targets
