#pragma once
// Named hit regions: every interactive part of the docking surface has a name made from the
// layout (a tab by its panel, a divider by its split path), and its widget id is derived from that
// name, so an outside tool can find the region's rectangle of the last frame by name alone.
// `record` stores the frame's widget rectangles; `hit_rects` maps them back to names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "ui/docking/model.h"
#include "ui/focus.h"
#include "ui/toolkit.h"


namespace vt::ui::docking::hits {

/// At most this many split paths are named per tree.
inline constexpr std::size_t k_max_named_splits = 8192;

/// A floating frame's resize handles, in naming order.
enum class ResizeEdge : std::uint8_t { left, right, bottom, bottom_left, bottom_right, top, top_left, top_right };
[[nodiscard]] std::string_view edge_name(ResizeEdge e) noexcept;
/// The word the edge adds to its frame's id.
[[nodiscard]] std::string_view edge_word(ResizeEdge e) noexcept;

struct Divider {
  enum class Kind : std::uint8_t { split, stack, column, group, intersection, window_split, window_intersection };
  Kind kind = Kind::split;
  /// The panel of `stack`, `column`, `group`, and the window's first panel of the window kinds.
  PanelId panel;
  /// The split's path; the outer one of an intersection.
  SplitPath path;
  /// The inner split's path of an intersection.
  SplitPath inner;
  [[nodiscard]] static Divider of(Kind kind, PanelId panel, SplitPath path = {}, SplitPath inner = {}) {
    Divider d;
    d.kind = kind;
    d.panel = std::move(panel);
    d.path = std::move(path);
    d.inner = std::move(inner);
    return d;
  }
  friend bool operator==(const Divider&, const Divider&) = default;
};

struct Hit {
  enum class Kind : std::uint8_t {
    tab, drag_bar, border, overflow, column_bar, collapse, stack_toggle, title, close, icon, icon_grip, resize,
    divider
  };
  Kind kind = Kind::tab;
  PanelId panel;
  ResizeEdge edge = ResizeEdge::bottom_right;
  Divider divider;
  [[nodiscard]] static Hit on(Kind kind, PanelId panel, ResizeEdge edge = ResizeEdge::bottom_right) {
    Hit h;
    h.kind = kind;
    h.panel = std::move(panel);
    h.edge = edge;
    return h;
  }
  [[nodiscard]] static Hit of(Divider d) {
    Hit h;
    h.kind = Kind::divider;
    h.divider = std::move(d);
    return h;
  }
  friend bool operator==(const Hit&, const Hit&) = default;
};
inline constexpr std::size_t k_hit_kinds = 13;
inline constexpr std::size_t k_divider_kinds = 7;

void write_json(base::json::Out& out, const Hit& hit);
/// Refuses anything but one of the forms written, a path deeper than the layout's depth limit and
/// an empty panel id.
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Hit& hit);
[[nodiscard]] std::string hit_text(const Hit& hit);
[[nodiscard]] base::json::Result<Hit> read_hit(std::string_view text);

/// The widget id the drawing gives the region `hit` names.
[[nodiscard]] WidgetId hit_id(WidgetId area, const Hit& hit);

/// Every split path of the tree under `root` in pre-order, first children first, each reported
/// alone (`outer` absent) and then with each of its ancestors, root first (`outer` is the length
/// of the ancestor's path, a prefix of `path`). At most `k_max_named_splits` paths.
void name_splits(const Node& root,
                 const std::function<void(const SplitPath& path, std::optional<std::size_t> outer)>& report);

/// Every region name the layout can have, by widget id; a later name with the same id wins.
[[nodiscard]] std::unordered_map<WidgetId, Hit> named(WidgetId area, const Layout& layout);

/// What a drawn frame leaves: the layout as drawn and its widgets' rectangles in order.
struct Record {
  Layout layout;
  std::vector<std::pair<WidgetId, Rect>> rects;
};
/// Stores the rectangles the toolkit knows for `ids` this pass (only those with a positive extent
/// in both axes) with a copy of `layout`.
void record(Context& ctx, WidgetId area, const Layout& layout, std::span<const WidgetId> ids);
/// Stores an empty record: a refused frame drew nothing to name.
void record_nothing(Context& ctx, WidgetId area);
/// The named regions of the last stored record, in drawing order, each name once with its first
/// rectangle; empty when nothing was stored.
[[nodiscard]] std::vector<std::pair<Hit, Rect>> hit_rects(Context& ctx, WidgetId area);

}  // namespace vt::ui::docking::hits
