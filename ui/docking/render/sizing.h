#pragma once
// The geometry of resizing: dock column widths and group heights, split panes within their
// limits, how far a divider may move and which split sizes change when it does (pushing further
// dividers of the same direction out of the way), and rows sharing a height. Computes and
// returns; the layout is never changed here.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/surface.h"
#include "ui/layout/geometry.h"

namespace vt::ui::docking::render {

// [SECTION] Dock columns and groups

struct GroupSize {
  std::optional<float> stored_height;
  /// Preferred, minimum and fill, header included.
  std::optional<std::array<float, 3>> asked_heights;
  float min_height = 0.0f;
  bool minimized = false;
};

struct ColumnWant {
  float width = 0.0f;
  /// None for a column that is never narrowed (an iconic one).
  std::optional<float> min;
};

[[nodiscard]] std::vector<float> fit_widths(std::span<const ColumnWant> wants, float available);
[[nodiscard]] std::vector<float> group_heights(std::span<const GroupSize> sizes, float header, float available);
[[nodiscard]] std::vector<Rect> stacked(Rect rect, std::span<const float> heights);

// [SECTION] Rows

struct RowItem {
  float size = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
};

/// How far the boundary after row `boundary` may move: (lowest ≤ 0, highest ≥ 0).
[[nodiscard]] std::pair<float, float> row_range(std::span<const RowItem> rows, std::size_t boundary);
/// Every row's size after the boundary moved by `movement`, nearest rows giving way first.
[[nodiscard]] std::vector<float> row_drag(std::span<const RowItem> rows, std::size_t boundary, float movement);

// [SECTION] Splits

using Resize = std::vector<std::pair<SplitPath, SplitSize>>;

/// `first` of `total` as a size of `kind`; none for a total not finite and positive.
[[nodiscard]] std::optional<SplitSize> resized(SplitSize::Kind kind, float first, float total);
void push_size(const SplitPath& path, SplitSize::Kind kind, float first, float total, Resize& out);

/// A tree's size limits (tree.cpp): the panels' limits combined through splits, groups and stacks.
[[nodiscard]] Limits node_limits(const Node& node, const DockStyle& style, DockContent& content);
/// The same with a split's children's limits asked of `child`, which may remember them.
[[nodiscard]] Limits node_limits(const Node& node, const DockStyle& style, DockContent& content,
                                 const std::function<Limits(const Node&)>& child);

/// A column's width as drawn: an iconic column's strip width within the style's iconic range.
[[nodiscard]] float column_width(const Column& column, const DockStyle& style);
struct DockRects {
  Rect dock;
  Rect main;
  /// The widest a column may grow to.
  float largest = 0.0f;
  friend bool operator==(const DockRects&, const DockRects&) = default;
};

/// The dock's and the main node's rectangles laid out left to right, the dock on the left or not.
[[nodiscard]] DockRects dock_rects_on(bool left, std::span<const Column> columns, float main_min_width, Rect rect,
                                      const DockStyle& style);

/// Resizing over one frame's layout. It remembers the limits and the travel of the nodes it met
/// (a node's travel with the rectangle it had), so it lives no longer than the frame whose layout
/// it read, and each node's limits are computed once a frame.
class Sizer {
 public:
  Sizer(const DockStyle& style, DockContent& content) : style_(style), content_(content) {}

  struct Children {
    const Node* first = nullptr;
    Rect first_rect;
    const Node* second = nullptr;
    Rect second_rect;
    /// The divider, empty beside a dock.
    Rect divider;
    float available = 0.0f;
  };
  [[nodiscard]] std::optional<layout::SplitLayout> split(SplitAxis axis, SplitSize size, const Node& first,
                                                         const Node& second, Rect rect);
  [[nodiscard]] std::optional<Children> children(const Node& node, Rect rect);
  [[nodiscard]] std::optional<std::vector<std::pair<const Node*, Rect>>> chain(const Node& root, Rect rect,
                                                                              const SplitPath& path);
  /// (shrink, grow) of a node along `axis` with its end edge (`end`) or start edge moving.
  [[nodiscard]] std::pair<float, float> travel(const Node& node, Rect rect, SplitAxis axis, bool end);
  [[nodiscard]] std::pair<float, float> range(const Node& root, Rect rect, const SplitPath& path);
  /// The same over a chain the caller laid out already (one entry per path step plus the root).
  [[nodiscard]] std::pair<float, float> range(const std::vector<std::pair<const Node*, Rect>>& chain,
                                              const SplitPath& path);
  [[nodiscard]] Resize drag(const Node& root, Rect rect, const SplitPath& path, float movement);
  void follow(const Node& node, Rect rect, SplitAxis axis, bool end, float change, SplitPath& path, Resize& out);
  /// Whether every split of `axis` whose divider lies on `target`'s edge can move a point each way.
  [[nodiscard]] bool frees(const Node& root, Rect rect, Rect target, SplitAxis axis);

  [[nodiscard]] const Limits& limits(const Node& node);
  [[nodiscard]] std::size_t limits_computed() const noexcept { return computed_; }

 private:
  struct LineEntry {
    const Node* first;
    Rect first_rect;
    const Node* second;
    Rect second_rect;
    std::size_t depth;
    bool in_second;
    SplitSize::Kind kind;
  };
  std::vector<LineEntry> line(const std::vector<std::pair<const Node*, Rect>>& chain, const SplitPath& path,
                              SplitAxis axis);

  const DockStyle& style_;
  DockContent& content_;
  struct Travel {
    Rect rect;
    std::array<std::optional<std::pair<float, float>>, 4> by_axis_and_edge;
  };
  std::unordered_map<const Node*, Limits> limits_;
  std::unordered_map<const Node*, Travel> travel_;
  std::size_t computed_ = 0;
};

[[nodiscard]] inline float extent(Rect r, SplitAxis axis) noexcept {
  return axis == SplitAxis::horizontal ? r.width() : r.height();
}
[[nodiscard]] inline float along(Extent e, SplitAxis axis) noexcept {
  return axis == SplitAxis::horizontal ? e.width : e.height;
}

}  // namespace vt::ui::docking::render
