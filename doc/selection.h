#pragma once
// What is selected in one open document: items or their content, path anchor points, a caret or a
// text range, a block of table cells, the key object, a page and ruler guides. A plain value held
// beside the document and with each undo step, never stored in the file. It names things by id and
// offset only, so it may outlive them; whoever acts on it checks the ids and clamps the offsets.
// The JSON form is written for inspection and command results; nothing reads it back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "doc/table_grid.h"

namespace vt::doc {

/// A text nested in a story: a table cell's (table key, row, column) or a footnote's (the all-ones
/// table key, the note's id as the row, column 0).
struct CellAddr {
  static constexpr std::uint64_t k_footnote_table = ~std::uint64_t{0};

  std::uint64_t table = 0;
  std::uint64_t row = 0;
  std::uint64_t col = 0;

  [[nodiscard]] static constexpr CellAddr footnote(std::uint64_t id) { return {k_footnote_table, id, 0}; }
  [[nodiscard]] constexpr std::optional<std::uint64_t> footnote_id() const {
    if (table != k_footnote_table) return std::nullopt;
    return row;
  }
  friend constexpr bool operator==(const CellAddr&, const CellAddr&) = default;
};

/// A caret when `anchor` equals `focus`, else a range, possibly selected backwards. The offsets are
/// byte offsets into the text `story` and `cell` address.
struct TextSel {
  /// For nested text, the story holding the table or the footnote.
  StoryId story;
  std::size_t anchor = 0;
  std::size_t focus = 0;
  /// The text frame the caret was placed in, when known.
  std::optional<ItemId> frame;
  std::optional<CellAddr> cell;

  [[nodiscard]] static TextSel caret(StoryId story, std::size_t offset) { return {story, offset, offset, {}, {}}; }
  /// (smaller, larger) of the two offsets.
  [[nodiscard]] std::pair<std::size_t, std::size_t> range() const {
    return {std::min(anchor, focus), std::max(anchor, focus)};
  }
  [[nodiscard]] bool is_caret() const { return anchor == focus; }
  friend bool operator==(const TextSel&, const TextSel&) = default;
};

struct TableSel {
  StoryId story;
  /// The table's key in the story's `tables`.
  std::uint64_t table = 0;
  CellRange range;
  friend bool operator==(const TableSel&, const TableSel&) = default;
};

/// One ruler guide: the spread holding it, the page in that spread, the guide in the page's list.
struct GuideSel {
  SpreadRef spread;
  std::size_t page = 0;
  std::size_t index = 0;
  friend bool operator==(const GuideSel&, const GuideSel&) = default;
};

/// A selected anchor point: the item, the sub-path in its path, the anchor in that sub-path.
struct AnchorSel {
  ItemId item;
  std::size_t subpath = 0;
  std::size_t anchor = 0;
  friend bool operator==(const AnchorSel&, const AnchorSel&) = default;
};

struct Selection {
  /// In selection order.
  std::vector<ItemId> items;
  /// The content of the selected frames rather than the frames themselves.
  bool content = false;
  std::vector<AnchorSel> anchors;
  std::optional<TextSel> text;
  std::optional<TableSel> cells;
  /// The object alignment aligns to.
  std::optional<ItemId> key;
  /// A document-wide page index from 0.
  std::optional<std::size_t> page;
  std::vector<GuideSel> guides;

  [[nodiscard]] static Selection of_items(std::vector<ItemId> ids);
  [[nodiscard]] static Selection of_text(TextSel text);
  /// Whether the id is among `items`; the key object, anchors and guides are not consulted.
  [[nodiscard]] bool contains(ItemId id) const;
  friend bool operator==(const Selection&, const Selection&) = default;
};

void write_json(base::json::Out&, const CellAddr&);
void write_json(base::json::Out&, const TextSel&);
void write_json(base::json::Out&, const TableSel&);
void write_json(base::json::Out&, const GuideSel&);
void write_json(base::json::Out&, const Selection&);

}  // namespace vt::doc

template <>
struct std::hash<vt::doc::GuideSel> {
  std::size_t operator()(const vt::doc::GuideSel& g) const noexcept;
};
