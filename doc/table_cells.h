#pragma once
// The plain records a table is made of: cells with their own stories, border strokes, alternating
// fills and strokes, the table-wide options, rows and columns. Per-side arrays run top, left,
// bottom, right and mean the physical sides on the page whatever the table's direction. Values are
// not range-checked here: a negative weight or a tint outside 0..1 is stored as given.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/attr_enums.h"
#include "doc/graphic.h"
#include "doc/paint.h"
#include "doc/story.h"
#include "doc/text_frame.h"

namespace vt::doc {

/// The heaviest stroke a cell or table border takes, in points.
inline constexpr double k_max_cell_stroke_weight = 1000.0;

/// One border line of a cell or table.
struct CellStroke {
  double weight = 1.0;
  std::string color = "[Black]";
  float tint = 1.0f;
  StrokeType kind;
  /// The paint between the dashes or bands of a non-solid kind.
  std::string gap_color = "[None]";
  float gap_tint = 1.0f;

  /// The default stroke at weight 0, which draws nothing.
  [[nodiscard]] static CellStroke none();
  /// Weight above 0 (NaN is not) and a colour other than "[None]".
  [[nodiscard]] bool is_visible() const { return weight > 0.0 && color != "[None]"; }

  friend bool operator==(const CellStroke&, const CellStroke&) = default;
};

/// Alternating strokes between rows (or columns): `first` with one stroke, `next` with the other.
struct AltStrokes {
  std::uint32_t first = 0;
  std::uint32_t next = 0;
  CellStroke first_stroke;
  CellStroke next_stroke = [] {
    CellStroke s;
    s.weight = 0.25;
    return s;
  }();
  std::uint32_t skip_first = 0;
  std::uint32_t skip_last = 0;

  /// The one stroke that can stand for the whole pattern, or none when the pattern skips rows or
  /// alternates strokes that draw differently.
  [[nodiscard]] std::optional<CellStroke> uniform_stroke() const;

  friend bool operator==(const AltStrokes&, const AltStrokes&) = default;
};

/// The swatch and tint an alternating pattern paints at one position.
struct AltFill {
  std::string color;
  float tint = 1.0f;
  friend bool operator==(const AltFill&, const AltFill&) = default;
};

/// Alternating fills of rows (or columns).
struct AltFills {
  std::uint32_t first = 1;
  std::string first_color = "[Black]";
  float first_tint = 0.2f;
  std::uint32_t next = 1;
  std::string next_color = "[None]";
  float next_tint = 1.0f;
  std::uint32_t skip_first = 0;
  std::uint32_t skip_last = 0;

  /// The fill at `index` of `count` positions (body rows, or columns); none where the pattern is
  /// skipped or paints "[None]".
  [[nodiscard]] std::optional<AltFill> fill_for(std::uint64_t index, std::uint64_t count) const;

  friend bool operator==(const AltFills&, const AltFills&) = default;
};

struct TableOptions {
  /// Right to left puts column 0 rightmost.
  TextDirection direction = TextDirection::left_to_right;
  CellStroke border;
  /// Per-side replacements of `border`.
  std::array<std::optional<CellStroke>, 4> borders{};
  double space_before = 4.0;
  double space_after = -4.0;
  bool repeat_header = true;
  bool repeat_footer = true;
  std::optional<AltFills> alt_rows;
  std::optional<AltFills> alt_cols;
  std::optional<AltStrokes> row_strokes;
  std::optional<AltStrokes> column_strokes;

  /// The side's override when set, else `border`; sides past 3 give `border`.
  [[nodiscard]] const CellStroke& border_for(std::size_t side) const;

  friend bool operator==(const TableOptions&, const TableOptions&) = default;
};

enum class RowHeightMode : std::uint8_t { at_least, exactly };
enum class RowKind : std::uint8_t { header, body, footer };
std::span<const base::EnumName<RowHeightMode>> enum_names(RowHeightMode);
std::span<const base::EnumName<RowKind>> enum_names(RowKind);

struct Row {
  double height = 3.0;
  RowHeightMode mode = RowHeightMode::at_least;
  RowKind kind = RowKind::body;
  friend bool operator==(const Row&, const Row&) = default;
};

struct Column {
  double width = 0.0;
  friend bool operator==(const Column&, const Column&) = default;
};

struct Cell {
  std::uint32_t row_span = 1;
  std::uint32_t col_span = 1;
  Story text = Story::empty(StoryId{0});
  std::string fill = "[None]";
  float fill_tint = 1.0f;
  std::array<double, 4> insets{4.0, 4.0, 4.0, 4.0};
  VerticalJustification vj = VerticalJustification::top;
  FirstBaseline first_baseline = FirstBaseline::ascent;
  double first_baseline_min = 0.0;
  /// Degrees.
  double rotation = 0.0;
  std::array<CellStroke, 4> strokes{};
  /// On the table's outer edge the cell's own stroke replaces the table border.
  std::array<bool, 4> border_overrides{};
  /// The stroke was set on this cell explicitly.
  std::array<bool, 4> stroke_defined{};
  /// Where two cells meet, the side with the higher priority is drawn.
  std::array<std::int32_t, 4> stroke_priorities{};
  /// The applied cell style; empty for none.
  std::string style;
  std::optional<Graphic> graphic;

  [[nodiscard]] bool has_fill() const { return fill != "[None]"; }
  /// A default cell holding the text (outside text) with every paragraph in `format`, the table
  /// key dropped: the cell holds no table for it to name.
  [[nodiscard]] static Cell with_text(std::string_view text, const ParaFormat& format);
  /// An empty cell that looks like this one: spans 1 × 1 and an empty story keeping the first
  /// paragraph's and the first run's formats (the table reference dropped); every other setting
  /// kept.
  [[nodiscard]] Cell blank_like() const;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// Stored forms. Every key but a cell's "text" and a column's "width" may be missing and then takes
// the default record's value.
void write_json(base::json::Out&, const CellStroke&);
base::json::Status read_json(const base::json::Value&, CellStroke&);
void write_json(base::json::Out&, const AltStrokes&);
base::json::Status read_json(const base::json::Value&, AltStrokes&);
void write_json(base::json::Out&, const AltFills&);
base::json::Status read_json(const base::json::Value&, AltFills&);
void write_json(base::json::Out&, const TableOptions&);
base::json::Status read_json(const base::json::Value&, TableOptions&);
void write_json(base::json::Out&, const Row&);
base::json::Status read_json(const base::json::Value&, Row&);
void write_json(base::json::Out&, const Column&);
base::json::Status read_json(const base::json::Value&, Column&);
void write_json(base::json::Out&, const Cell&);
base::json::Status read_json(const base::json::Value&, Cell&);

}  // namespace vt::doc
