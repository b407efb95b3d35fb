#pragma once
// The part of a table placed in one frame column, as the frame's composed text carries it: its
// placed cells and the stroke segments drawn over them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/shared.h"
#include "doc/graphic.h"
#include "doc/paint.h"
#include "doc/story.h"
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
  friend bool operator==(const TableFrag&, const TableFrag&) = default;
};

}  // namespace vt::compose
