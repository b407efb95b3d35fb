#pragma once
// The Pages panel: the active document's parent spreads and document spreads as small pictures,
// in two scrolling panes split by a divider, and a footer with the count and three buttons. The
// panel keeps no document state: every frame it reads the session, draws, and runs at most the one
// command a drop asks for after drawing. Clicks run their command in the frame they happen.
//
// Drags carry a `PageDrag` in the toolkit's temporary memory until the pointer is released; only a
// page picture or the New Page button takes a drop. Only pages whose picture meets the pane's clip
// ask for a thumbnail (thumbs.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/panels/pages/options.h"
#include "base/json.h"
#include "doc/ids.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Spread;
struct Document;
}  // namespace vt::doc
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::pages {

class Thumbs;

// [SECTION] The height split

inline constexpr float k_footer_room = 28.0f;
inline constexpr float k_splitter_height = 9.0f;
/// Heights at or past this, and ones that are not finite, count as this total.
inline constexpr float k_unbounded_height = 4000.0f;
inline constexpr float k_unbounded_total = 443.0f;

struct Split {
  /// The height both panes share (T).
  float total = 0.0f;
  float parents = 0.0f;
  float pages = 0.0f;
  /// The bounds a splitter drag is held to.
  float least = 0.0f;
  float most = 0.0f;
  friend bool operator==(const Split&, const Split&) = default;
};
/// The pane heights for a body `available` high whose parents content is `content` high with rows
/// `row` high, given the stored split [height, total then].
[[nodiscard]] Split height_split(float available, float content, float row, PanelResize resize,
                                 std::optional<std::array<float, 2>> stored);

// [SECTION] Parent rows

struct ParentRow {
  struct Parent {
    std::size_t index = 0;
    doc::SpreadId id;
    friend bool operator==(const Parent&, const Parent&) = default;
  };
  /// None for "[None]".
  std::optional<Parent> parent;
  std::string label;
  std::optional<std::string> prefix;
  /// (x, width) of each page, in units of the spread's height.
  std::vector<std::array<double, 2>> pages;
  double width = 0.0;
  friend bool operator==(const ParentRow&, const ParentRow&) = default;

  /// The row of the parent spread at `index`; `aspect` is the default page's width over its height.
  [[nodiscard]] static ParentRow make(std::size_t index, const doc::Spread& spread, double aspect);
  [[nodiscard]] static ParentRow none(double aspect);
};
/// "[None]" and then one row per parent spread.
[[nodiscard]] std::vector<ParentRow> parent_rows(const doc::Document& doc);
/// The index of the parent spread whose id is `id`.
[[nodiscard]] std::optional<std::size_t> parent_index(const doc::Document& doc, doc::SpreadId id);
/// The default page's width over max(its height, 1).
[[nodiscard]] double default_aspect(const doc::Document& doc);

/// A tile's width for a row `row_height` high.
[[nodiscard]] float tile_width(const ParentRow& row, float row_height);
/// The lines the tiles wrap into within `width` (at least one).
[[nodiscard]] std::size_t tile_lines(std::span<const ParentRow> rows, float row_height, float width);
/// The parents pane's content height.
[[nodiscard]] float parents_content(std::span<const ParentRow> rows, float row_height, bool vertical, float width);

// [SECTION] Spreads and labels

/// The scale of every spread, points of the interface per document point, for pictures `m` high.
[[nodiscard]] double spread_scale(const doc::Document& doc, float m);
/// Whether a spread of two or more pages shows one label: some page's drawn width is below its
/// label's width plus 6.
[[nodiscard]] bool combined_label(std::span<const float> page_widths, std::span<const float> label_widths);
/// The one label: the first page's alone, else "{first}–{last}".
[[nodiscard]] std::string spread_label(std::span<const std::string> labels);
/// Where a page's badge and per-page label sit: left pages at the left, others at the right.
enum class BadgeSide : std::uint8_t { left, right };

// [SECTION] Drags and drops

struct PageDrag {
  enum class Kind : std::uint8_t { page, parent };
  Kind kind = Kind::page;
  /// The page's document-wide index.
  std::size_t page = 0;
  /// The parent's spread id; none for "[None]".
  std::optional<doc::SpreadId> parent;
  friend bool operator==(const PageDrag&, const PageDrag&) = default;
};

struct Command {
  std::string id;
  base::json::Value params;
  friend bool operator==(const Command&, const Command&) = default;
};

/// Where the dragged page stands: its spread and that spread's page count.
struct DraggedSpread {
  std::size_t spread = 0;
  std::size_t pages = 0;
};
/// The command of `drag` released on page `target` (Alt held or not); none when it does nothing.
[[nodiscard]] std::optional<Command> drop_on_page(const PageDrag& drag, std::size_t target, bool alt,
                                                  std::optional<DraggedSpread> from);
/// The command of `drag` released on the New Page button.
[[nodiscard]] std::optional<Command> drop_on_new_page(const PageDrag& drag, std::optional<DraggedSpread> from);

// [SECTION] The panel

/// The memory key of the drag payload.
[[nodiscard]] ui::MemoryId drag_key() noexcept;
/// The memory key of the command the last frame's drop ran (a `std::optional<Command>`).
[[nodiscard]] ui::MemoryId dropped_key() noexcept;

/// The whole panel for one frame, its thumbnails from `thumbs`.
void show(AppCore& app, ui::Area& area, Thumbs& thumbs);
/// Makes the panel the body of "pages", with a thumbnail cache of its own.
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::pages
