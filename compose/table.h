#pragma once
// The part of a table placed in one frame column, as the frame's composed text carries it: its
// placed cells and the stroke segments drawn over them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/graphic.h"
#include "doc/paint.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::compose {

struct ComposedStory;

namespace table {

/// A resolved cell fill.
struct CellFill {
  std::string swatch;
  float tint = 1.0f;
  friend bool operator==(const CellFill&, const CellFill&) = default;
};

struct PlacedCell {
  std::optional<doc::Graphic> graphic;
  std::optional<CellFill> fill;
  /// The cell's composition, or a truncated copy when the cell is overset; compared by identity.
  std::shared_ptr<const ComposedStory> composition;
  base::Shared<doc::Story> text;
  /// The owner cell's grid position.
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  geom::Rect rect;
  /// Where the cell's composition is placed.
  geom::Point origin;
  /// The rectangle inside the insets.
  geom::Rect inner;
  bool overset = false;
  /// The cell belongs to a repeated header or footer row.
  bool repeated = false;
  friend bool operator==(const PlacedCell&, const PlacedCell&) = default;
};

/// One straight stroke segment of a fragment.
struct StrokeSeg {
  doc::StrokeType kind;
  std::string color;
  std::string gap_color;
  double weight = 0;
  float tint = 1.0f;
  float gap_tint = 1.0f;
  geom::Point p0;
  geom::Point p1;
  friend bool operator==(const StrokeSeg&, const StrokeSeg&) = default;
};

}  // namespace table

/// The part of a table placed in one frame column.
struct TableFrag {
  std::vector<table::PlacedCell> cells;
  std::vector<table::StrokeSeg> strokes;
  std::uint64_t table = 0;
  /// The table mark's byte offset in the story.
  std::uint64_t mark = 0;
  /// x0, x1 the table's edges; y0, y1 the fragment's top and bottom.
  geom::Rect rect;
  /// The fragment's line record in the frame's line list.
  std::uint64_t line = 0;
  std::int32_t column = 0;
  bool first = false;
  bool last = false;

  /// Moves the fragment, its cells and its strokes down by `dy`.
  void shift(double dy);
  /// The segment's end points, those on the fragment's four corners moved outwards by half the
  /// weight so that the outer border closes square.
  [[nodiscard]] std::pair<geom::Point, geom::Point> corner_capped(const table::StrokeSeg& seg) const;

  friend bool operator==(const TableFrag&, const TableFrag&) = default;
};

}  // namespace vt::compose

namespace vt::compose::table {

// [SECTION] Strokes

/// A grid position and the cell there (null for none: beyond the table's edge).
struct CellRef {
  std::size_t row = 0;
  std::size_t col = 0;
  const doc::Cell* cell = nullptr;
};

/// Where a boundary's stroke came from; segments merge only within one source.
struct StrokeSource {
  bool alternating = false;
  std::size_t row = 0;
  std::size_t col = 0;
  std::size_t side = 0;
  friend bool operator==(const StrokeSource&, const StrokeSource&) = default;
};

/// The one stroke drawn on a grid boundary.
struct BoundaryStroke {
  enum class From : std::uint8_t { none, cell, alternating };
  From from = From::none;
  doc::CellStroke stroke;
  std::int32_t priority = 0;
  /// The owner cell and its side, for `From::cell`.
  std::size_t row = 0;
  std::size_t col = 0;
  std::size_t side = 0;

  [[nodiscard]] std::optional<StrokeSource> source() const;
  friend bool operator==(const BoundaryStroke&, const BoundaryStroke&) = default;
};

/// Decides the stroke between A and B. A horizontal boundary has the upper cell as A (side 2) and
/// the lower as B (side 0); a vertical one the left cell as A (side 3) and the right as B (side 1).
[[nodiscard]] BoundaryStroke boundary_stroke(const doc::Table& table, const CellRef& a, const CellRef& b,
                                             std::size_t side_a, std::size_t side_b,
                                             const std::optional<doc::CellStroke>& alternating);

/// The uniform alternating row and column strokes, none when a pattern skips rows or columns.
[[nodiscard]] std::optional<doc::CellStroke> uniform_row_stroke(const doc::Table& table);
[[nodiscard]] std::optional<doc::CellStroke> uniform_column_stroke(const doc::Table& table);

/// One row entry of a fragment, in placement order.
struct PlacedRow {
  std::size_t row = 0;
  double y = 0;
  bool repeated = false;
  friend bool operator==(const PlacedRow&, const PlacedRow&) = default;
};

/// The stroke segments of a fragment in drawing order. `owners` is the table's owner grid, `edges`
/// the ncols + 1 running column edges, `x` the table's left edge.
[[nodiscard]] std::vector<StrokeSeg> fragment_strokes(const doc::Table& table, std::span<const doc::GridPos> owners,
                                                      std::span<const PlacedRow> rows,
                                                      std::span<const double> heights,
                                                      std::span<const double> edges, double x, double bottom);

/// One boundary of a cell side as the rule decides it.
struct SideStroke {
  std::optional<doc::GridPos> neighbour;
  doc::CellStroke stroke;
  /// The grid line the side lies on.
  std::size_t boundary = 0;
  friend bool operator==(const SideStroke&, const SideStroke&) = default;
};

/// The strokes along one side (0 top, 1 left, 2 bottom, 3 right, on the page) of the cell at the
/// position, in grid order; empty when no cell is there.
[[nodiscard]] std::vector<SideStroke> cell_side_strokes(const doc::Table& table, std::span<const doc::GridPos> owners,
                                                        std::size_t row, std::size_t col, std::size_t side);

/// A `SideStroke` pointing at its stroke instead of holding a copy.
struct SideStrokeRef {
  std::optional<doc::GridPos> neighbour;
  const doc::CellStroke* stroke = nullptr;
  std::size_t boundary = 0;
};

/// `cell_side_strokes` for a query meeting every side of a large range: strokes are not copied and
/// nothing is allocated per side. What `read` lists points into the table or the reader and holds
/// until the next `read`; the table and owners must outlive the reader.
class SideStrokeReader {
 public:
  SideStrokeReader(const doc::Table& table, std::span<const doc::GridPos> owners);
  [[nodiscard]] std::span<const SideStrokeRef> read(std::size_t row, std::size_t col, std::size_t side);
  /// The stroke `read` lists where two cells meet on the horizontal grid line `line` (0 the
  /// table's top), the cell above first; and where they meet on a vertical grid line beside grid
  /// row `row`, the cell of the lower grid column first. A ref without a cell is the table's edge;
  /// null when neither side has a cell.
  [[nodiscard]] const doc::CellStroke* between_rows(const CellRef& above, const CellRef& below, std::size_t line) const;
  [[nodiscard]] const doc::CellStroke* between_cols(const CellRef& lower, const CellRef& higher, std::size_t row) const;

 private:
  /// The alternating stroke that stands in on the grid line, or none.
  [[nodiscard]] const std::optional<doc::CellStroke>& row_alternating(std::size_t line) const;
  [[nodiscard]] const std::optional<doc::CellStroke>& col_alternating(std::size_t row) const;

  const doc::Table& table_;
  std::span<const doc::GridPos> owners_;
  std::optional<doc::CellStroke> row_alt_, col_alt_;
  std::pair<std::size_t, std::size_t> body_;
  std::vector<SideStrokeRef> out_;
};

// [SECTION] Hit tests

struct BorderHit {
  std::uint64_t table = 0;
  std::size_t index = 0;
  bool column = false;
  /// The table's direction for a column border.
  bool rtl = false;
  friend bool operator==(const BorderHit&, const BorderHit&) = default;
};

struct CellHit {
  std::uint64_t table = 0;
  std::size_t row = 0;
  std::size_t col = 0;
  std::uint64_t index = 0;
  friend bool operator==(const CellHit&, const CellHit&) = default;
};

/// The row or column border nearest the point within `tolerance`.
[[nodiscard]] std::optional<BorderHit> hit_border(const ComposedStory& composition, std::size_t frame,
                                                  std::span<const doc::Table* const> tables, geom::Point p,
                                                  double tolerance);

/// Hit-tests a cell composition's first frame at a point in its own coordinates.
using TextHitFn = std::function<std::optional<std::uint64_t>(const ComposedStory&, geom::Point)>;

[[nodiscard]] std::optional<CellHit> hit_cell_with(const ComposedStory& composition, std::size_t frame, geom::Point p,
                                                   const TextHitFn& hit);

struct FoundCell {
  const TableFrag* frag = nullptr;
  std::size_t frame = 0;
  const PlacedCell* cell = nullptr;
};

/// The placed cell, its first occurrence that is not a repetition when there is one.
[[nodiscard]] std::optional<FoundCell> find_cell(const ComposedStory& composition, std::uint64_t table,
                                                 std::size_t row, std::size_t col);

struct CellCaret {
  std::size_t frame = 0;
  double x = 0;
  double baseline = 0;
  double ascent = 0;
  double descent = 0;
  friend bool operator==(const CellCaret&, const CellCaret&) = default;
};

/// The caret of a cell composition for a text index, in that composition's coordinates.
using CaretFn = std::function<std::optional<CellCaret>(const ComposedStory&, std::uint64_t)>;

[[nodiscard]] std::optional<CellCaret> cell_caret_with(const ComposedStory& composition, std::uint64_t table,
                                                       std::size_t row, std::size_t col, std::uint64_t index,
                                                       const CaretFn& caret);

}  // namespace vt::compose::table

namespace vt::doc {
struct Item;
}  // namespace vt::doc

namespace vt::compose {
struct Cursor;
struct FrameSpec;
struct FrameText;
class FrameList;
}  // namespace vt::compose

namespace vt::compose::table {

// [SECTION] Placement

/// What `place_table` needs of story composition and of the footnote placer.
struct TableServices {
  /// Composes a cell's story into one frame (the composition entry).
  std::function<std::shared_ptr<const ComposedStory>(const doc::Story&, const FrameSpec&)> compose;
  /// The footnote area of a frame column (`Notes::area`), and the height footnotes already need at
  /// the bottom of that column (`Notes::reserve`: frame, column, area width).
  std::function<std::optional<geom::Rect>(std::span<const geom::Rect>, std::size_t)> notes_area;
  std::function<double(std::size_t, std::size_t, double)> notes_reserve;
  /// The document's footnote space before.
  double note_space_before = 0;
  /// Whether an anchored object placed in a cell sits at a custom position; such objects do not
  /// raise their line's bottom.
  std::function<bool(const doc::Item&)> custom_anchor;
};

/// One owner cell's measures, made before any row is placed.
struct CellLayout {
  /// Per line of the first frame: the content height that shows the text up to that line.
  std::vector<double> fits;
  std::shared_ptr<const ComposedStory> composition;
  double height = 0;
};

/// A composed line's baseline and bottom.
struct CellLineExtent {
  double baseline = 0;
  double bottom = 0;
  /// A line's descent may hang into the cell's bottom inset.
  [[nodiscard]] double fit_height(double bottom_inset) const;
};

/// What a fragment is made from besides the table's rows and cells, compared whole: a field added
/// here is compared without anyone listing it.
struct FragInputs {
  std::vector<PlacedRow> rows;
  double top = 0;
  double bottom = 0;
  double clip_x0 = 0;
  double clip_x1 = 0;
  double x = 0;
  std::size_t frame = 0;
  std::size_t column = 0;
  bool first = false;
  bool last = false;
  friend bool operator==(const FragInputs&, const FragInputs&) = default;
};

/// One fragment as a placement emitted it, with what it was made from.
struct FragMemo : FragInputs {
  /// The fragment as emitted; its story position and line index are set anew wherever it is used
  /// again (its line record follows from the inputs).
  TableFrag frag;
};

/// What one placement of a table leaves for placing the table again after an edit: every owner
/// cell's layout with the cell and width it was made from, and every fragment with its inputs.
/// Cells are compared by identity (a cell list shares unchanged cells between versions of a table,
/// and the memo holds them, so an address is never reused while compared), widths, rows and
/// geometry by value. A placement takes over a layout or a fragment only where every input is
/// equal, so a memo from any earlier placement of the table gives what placing afresh gives,
/// provided the rest of the document is the same (as for compositions resumed inside another).
struct TableMemo {
  /// What every cell layout is made with besides its cell and width.
  struct LayoutInputs {
    std::size_t nrows = 0;
    std::size_t ncols = 0;
    bool left_page = false;
    bool cell_flag = false;
    friend bool operator==(const LayoutInputs&, const LayoutInputs&) = default;
  };
  /// What every fragment is made with besides its own inputs, rows and cells. Both are compared
  /// whole, as `FragInputs` is.
  struct TableInputs {
    LayoutInputs layout;
    doc::TableOptions options;
    std::size_t header_count = 0;
    std::size_t body_count = 0;
    std::vector<double> edges;
    friend bool operator==(const TableInputs&, const TableInputs&) = default;
  };
  TableInputs in;
  std::vector<doc::GridPos> owners;
  /// Row-major, every grid position's cell.
  std::vector<doc::CellList::Handle> cells;
  /// Row-major; owner cells only.
  std::vector<std::shared_ptr<const CellLayout>> layouts;
  std::vector<double> inner;
  std::vector<double> heights;
  std::vector<std::shared_ptr<const FragMemo>> frags;
  /// Of this placement: owner cells composed, and fragments emitted rather than taken over.
  std::size_t cells_composed = 0;
  std::size_t frags_emitted = 0;
};

/// Where the table stands in its story.
struct TableAt {
  const doc::Table* table = nullptr;
  std::uint64_t mark = 0;
  std::uint64_t para = 0;
  const doc::ParaProps* props = nullptr;
};

/// Places the table at the cursor, leaving one fragment per column that holds part of it. False
/// when it has no rows or columns, the cursor has no frame left, a row block does not fit even at
/// the top of an empty column, or the frames run out; fragments emitted before stay. With `before`
/// (a memo of an earlier placement of this table in the same document otherwise), cell layouts and
/// fragments whose inputs are unchanged are taken from it; `after`, when given, receives this
/// placement's memo.
[[nodiscard]] bool place_table(const TableAt& at, std::span<const FrameSpec> frames,
                               std::span<const std::vector<geom::Rect>> columns, Cursor& cursor,
                               FrameList& composed, const TableServices& services,
                               const TableMemo* before = nullptr, TableMemo* after = nullptr);

/// Searches a cell's composition, given as it is drawn on the page and its nesting depth; true
/// when it found what it looks for.
using CellSearch = std::function<bool(const ComposedStory&, const geom::Affine&, std::uint32_t)>;

/// The anchored-object search's step into tables: every placed cell of the frame's fragments whose
/// composition has a frame, in order, with the cell placed at its origin under `xf` and one level
/// deeper; true at the first hit.
bool search_cells(const FrameText& frame, const geom::Affine& xf, std::uint32_t depth, const CellSearch& search);

/// The largest bottom of the frame's fragments in `column` (every fragment when none is given).
[[nodiscard]] std::optional<double> content_bottom(const FrameText& frame, std::optional<std::uint32_t> column);

}  // namespace vt::compose::table
