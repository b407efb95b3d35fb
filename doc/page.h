#pragma once
// Pages, spreads, guides and sections, with the page geometry the rest of the system relies on.
//
// Every length is in points. Each spread has its own coordinates: x to the right from the left edge
// of its page row, y downwards from the top edge of its pages; every page's top lies at y = 0 and its
// left edge at its `x`, which `Spread::relayout` keeps side by side from 0. Rectangles are
// (x0, y0, x1, y1) in spread coordinates. None of the geometry fails: empty spreads give the zero or
// absent results documented below and invalid custom column positions fall back to equal columns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/item.h"
#include "doc/layer.h"
#include "doc/number_style.h"
#include "geom/rect.h"

namespace vt::doc {

enum class PageSide { single, left, right };
enum class Orientation { horizontal, vertical };
enum class TransitionKind { blinds, box, comb, cover, dissolve, fade, push, split, uncover, wipe, zoom_in, zoom_out };
enum class LiquidRule { off, scale, re_center, guide_based, object_based, controlled_by_parent };

std::span<const base::EnumName<PageSide>> enum_names(PageSide);
std::span<const base::EnumName<Orientation>> enum_names(Orientation);
std::span<const base::EnumName<TransitionKind>> enum_names(TransitionKind);
std::span<const base::EnumName<LiquidRule>> enum_names(LiquidRule);

/// The interface name: "Blinds" ... "Zoom In", "Zoom Out".
[[nodiscard]] std::string_view transition_label(TransitionKind);
/// "Horizontal" or "Vertical".
[[nodiscard]] std::string_view debug_text(Orientation);
[[nodiscard]] constexpr bool is_off(LiquidRule r) { return r == LiquidRule::off; }

/// "inside" lies on the spine side of a left or right page and on the left of a single page.
struct Margins {
  double top = 0.0;
  double bottom = 0.0;
  double inside = 0.0;
  double outside = 0.0;
  [[nodiscard]] static Margins uniform(double v) { return {v, v, v, v}; }
  friend bool operator==(const Margins&, const Margins&) = default;
};

/// Largest column count anywhere: more columns are laid out as this many.
inline constexpr std::uint32_t k_max_columns = 216;

/// The column layout of a margin box. Custom `positions` hold the left and right edge of each column
/// in turn, measured from the margin box's left edge; they are kept as set even while a later change
/// makes them invalid, and are used only while valid.
struct Columns {
  std::uint32_t count = 1;
  double gutter = 12.0;
  std::optional<std::vector<double>> positions;

  /// The positions when present and valid for `width`.
  [[nodiscard]] std::optional<std::vector<double>> valid_positions(double width) const;
  /// 2 × n column edges across 0..width: the valid positions clamped into it, else equal columns.
  [[nodiscard]] std::vector<double> edges(double width) const;
  /// The same columns seen from the other side of the spine.
  [[nodiscard]] Columns mirrored(double width) const;
  /// The edges with gutter `gutter` dragged to `to`, or nothing when that gives no valid layout.
  [[nodiscard]] std::optional<std::vector<double>> with_gutter_moved(std::size_t gutter, double width, double to) const;

  friend bool operator==(const Columns&, const Columns&) = default;
};

struct Guide {
  Orientation orientation = Orientation::horizontal;
  /// y of a horizontal guide, x of a vertical one, in spread coordinates.
  double position = 0.0;
  /// Spans the whole spread rather than its page.
  bool spread = false;
  bool locked = false;
  std::optional<LayerId> layer;
  bool liquid = false;

  /// Shown unless its layer exists and is hidden or hides guides.
  [[nodiscard]] bool visible_in(const LayerList& layers) const;
  /// Never when locked; otherwise unless its layer exists and is hidden, hides guides or is locked.
  [[nodiscard]] bool editable_in(const LayerList& layers) const;

  friend bool operator==(const Guide&, const Guide&) = default;
};

/// What makes a spread a parent spread.
struct ParentInfo {
  std::string prefix;
  std::string name;
  std::optional<SpreadId> based_on;
  /// "A-Parent".
  [[nodiscard]] std::string label() const;
  friend bool operator==(const ParentInfo&, const ParentInfo&) = default;
};

struct PageTransition {
  TransitionKind kind = TransitionKind::blinds;
  double duration = 1.0;  // seconds
  bool horizontal = false;
  friend bool operator==(const PageTransition&, const PageTransition&) = default;
};

struct Page {
  PageId id;
  double width = 0.0;
  double height = 0.0;
  double x = 0.0;
  Margins margins;
  Columns columns;
  /// Margins and columns were set on the page itself and no longer follow its parent page.
  bool local_margins = false;
  std::optional<SpreadId> parent;
  PageSide side = PageSide::single;
  /// Parent items overridden on this page.
  std::vector<ItemId> overridden;
  std::vector<Guide> guides;
  bool show_parent_items = true;
  LiquidRule liquid = LiquidRule::off;
  bool show_parent_overlay = false;
  std::optional<PageTransition> transition;
  /// Quarter turns clockwise, 0 to 3.
  std::uint8_t view_rotation = 0;

  [[nodiscard]] geom::Rect bounds() const;
  /// The margin box; it never turns inside out when the margins exceed the page.
  [[nodiscard]] geom::Rect margin_rect() const;
  [[nodiscard]] std::vector<geom::Rect> column_rects() const;
  /// `other`'s columns as they apply to this page: mirrored when exactly one of the two is a left page.
  [[nodiscard]] Columns columns_from(const Page& other) const;
  /// Equal margins, and this page's columns taken over to `other`'s side equal `other`'s.
  [[nodiscard]] bool same_margins(const Page& other) const;

  friend bool operator==(const Page&, const Page&) = default;
};

/// A row of pages. Parent spreads carry `parent`.
struct Spread {
  SpreadId id;
  std::vector<Page> pages;
  /// The top-level items, back to front, in spread coordinates through their transforms.
  ItemList items;
  std::optional<ParentInfo> parent;
  /// False keeps the spread's pages together when pages are redistributed.
  bool allow_shuffle = true;

  /// The smallest rectangle holding every page; the zero rectangle without pages.
  [[nodiscard]] geom::Rect bounds() const;
  /// The pages' bounds grown by amounts in the order of Margins, the left and right edges by inside
  /// or outside by the outer pages' sides; nothing without pages or when no amount exceeds 0.
  [[nodiscard]] std::optional<geom::Rect> outset_rect(const Margins& amounts) const;
  [[nodiscard]] std::optional<geom::Rect> slug_rect(const Margins& amounts) const { return outset_rect(amounts); }
  /// (leftmost, rightmost) page index by x, the earlier page winning ties.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> outer_page_indices() const;
  /// The page of this parent spread that serves a page of `side`.
  [[nodiscard]] std::optional<std::size_t> parent_page_for_side(PageSide side) const;
  [[nodiscard]] double spine_x() const;
  /// The page under x; positions beyond the pages map to the nearer outer page.
  [[nodiscard]] std::optional<std::size_t> page_at_x(double x) const;
  /// Places the pages side by side from x = 0 (a right page followed by a left page swaps them).
  void relayout();

  friend bool operator==(const Spread&, const Spread&) = default;
};

/// One entry of the document's page-numbering sections; `start` is a page index.
struct Section {
  std::uint64_t start = 0;
  /// Absent: numbering continues from the pages before the section.
  std::optional<std::uint32_t> start_number;
  NumberStyle style = NumberStyle::arabic;
  std::string prefix;
  std::string marker;
  bool include_prefix = false;
  friend bool operator==(const Section&, const Section&) = default;
};

namespace page {
/// Equal-width columns of `rect`: the count limited to 1..216, widths never below 0.
[[nodiscard]] std::vector<geom::Rect> column_rects(const geom::Rect& rect, std::uint32_t count, double gutter);
[[nodiscard]] bool valid_column_positions(std::span<const double> positions, std::uint32_t count, double width);
/// `value` clamped into 0..max; NaN gives 0.
[[nodiscard]] double inside(double value, double max);
}  // namespace page

void write_json(base::json::Out&, const Margins&);
base::json::Status read_json(const base::json::Value&, Margins&);
void write_json(base::json::Out&, const Columns&);
base::json::Status read_json(const base::json::Value&, Columns&);
void write_json(base::json::Out&, const Guide&);
base::json::Status read_json(const base::json::Value&, Guide&);
void write_json(base::json::Out&, const ParentInfo&);
base::json::Status read_json(const base::json::Value&, ParentInfo&);
void write_json(base::json::Out&, const PageTransition&);
base::json::Status read_json(const base::json::Value&, PageTransition&);
void write_json(base::json::Out&, const Page&);
base::json::Status read_json(const base::json::Value&, Page&);
void write_json(base::json::Out&, const Spread&);
base::json::Status read_json(const base::json::Value&, Spread&);
void write_json(base::json::Out&, const Section&);
base::json::Status read_json(const base::json::Value&, Section&);

}  // namespace vt::doc
