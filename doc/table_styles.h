#pragma once
// Table and cell styles and the override records they are built from. Every setting is optional:
// one left unset does not touch the table or cell the style is applied to. Per-side arrays run
// top, left, bottom, right. A cell style name that is empty means no style; a table style name
// that is empty means "[Basic Table]".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/paint.h"
#include "doc/table_cells.h"
#include "doc/text_frame.h"

namespace vt::doc {

struct Table;

/// An override of one border stroke, field by field.
struct CellStrokeAttrs {
  std::optional<double> weight;
  std::optional<std::string> color;
  std::optional<float> tint;
  std::optional<StrokeType> kind;
  std::optional<std::string> gap_color;
  std::optional<float> gap_tint;

  /// Every field set from `stroke`.
  [[nodiscard]] static CellStrokeAttrs from_stroke(const CellStroke& stroke);
  /// Each field set in `other` replaces the one here.
  void merge(const CellStrokeAttrs& other);
  void apply_to(CellStroke& stroke) const;
  [[nodiscard]] bool is_empty() const;

  friend bool operator==(const CellStrokeAttrs&, const CellStrokeAttrs&) = default;
};

using EdgeAttrs = std::array<CellStrokeAttrs, 4>;
using InsetAttrs = std::array<std::optional<double>, 4>;

[[nodiscard]] bool no_edge_attrs(const EdgeAttrs& edges);
[[nodiscard]] bool no_inset_attrs(const InsetAttrs& insets);

/// An override of alternating fills.
struct AltFillsAttrs {
  std::optional<std::uint32_t> first;
  std::optional<std::string> first_color;
  std::optional<float> first_tint;
  std::optional<std::uint32_t> next;
  std::optional<std::string> next_color;
  std::optional<float> next_tint;
  std::optional<std::uint32_t> skip_first;
  std::optional<std::uint32_t> skip_last;

  void merge(const AltFillsAttrs& other);
  /// Lays the set fields over `fills` (over the default pattern when there is none); a resulting
  /// `first` of 0 switches the fills off. An empty override changes nothing.
  void apply_to(std::optional<AltFills>& fills) const;
  [[nodiscard]] bool is_empty() const;

  friend bool operator==(const AltFillsAttrs&, const AltFillsAttrs&) = default;
};

/// An override of alternating strokes.
struct AltStrokesAttrs {
  std::optional<std::uint32_t> first;
  std::optional<std::uint32_t> next;
  CellStrokeAttrs first_stroke;
  CellStrokeAttrs next_stroke;
  std::optional<std::uint32_t> skip_first;
  std::optional<std::uint32_t> skip_last;

  void merge(const AltStrokesAttrs& other);
  /// Lays the set fields over `strokes` (over the default pattern when there is none). Unlike
  /// fills, zero counts keep the pattern. An empty override changes nothing.
  void apply_to(std::optional<AltStrokes>& strokes) const;
  [[nodiscard]] bool is_empty() const;

  friend bool operator==(const AltStrokesAttrs&, const AltStrokesAttrs&) = default;
};

struct CellStyle {
  std::string name;
  std::optional<std::string> based_on;
  std::optional<std::string> fill;
  std::optional<float> fill_tint;
  /// All four insets at once; `inset_overrides` then sets single sides.
  std::optional<std::array<double, 4>> insets;
  InsetAttrs inset_overrides{};
  std::optional<VerticalJustification> vj;
  std::optional<FirstBaseline> first_baseline;
  std::optional<double> first_baseline_min;
  /// One complete stroke for all four sides; `strokes` then overrides single sides.
  std::optional<CellStroke> stroke;
  EdgeAttrs strokes{};
  /// Given to every paragraph of the cell's text.
  std::optional<std::string> paragraph_style;

  /// Lays the values the style sets over the cell's own, which stay wherever the style is silent.
  /// A stroke the style sets marks its side as set on the cell; a paragraph style goes to every
  /// paragraph of the cell's text, keeping their overrides. The cell then names this style, or
  /// no style for "[None]".
  void apply_to(Cell& cell) const;

  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct TableStyle {
  // Out of line: emitted once in the library rather than in every unit that makes, copies,
  // drops or compares one.
  TableStyle() noexcept;
  ~TableStyle();
  TableStyle(const TableStyle&);
  TableStyle(TableStyle&&) noexcept;
  TableStyle& operator=(const TableStyle&);
  TableStyle& operator=(TableStyle&&) noexcept;
  std::string name;
  std::optional<std::string> based_on;
  // A "same as body" flag counts only when set to true.
  std::optional<bool> header_same_as_body;
  std::optional<bool> footer_same_as_body;
  std::optional<bool> left_column_same_as_body;
  std::optional<bool> right_column_same_as_body;
  // Cell style names of the regions; `body` goes to every cell before the region styles.
  std::optional<std::string> header;
  std::optional<std::string> body;
  std::optional<std::string> footer;
  std::optional<std::string> left_column;
  std::optional<std::string> right_column;
  std::optional<CellStroke> border;
  EdgeAttrs borders{};
  std::optional<AltFills> alt_rows;
  AltFillsAttrs row_fills;
  AltFillsAttrs column_fills;
  AltStrokesAttrs row_strokes;
  AltStrokesAttrs column_strokes;
  std::optional<double> space_before;
  std::optional<double> space_after;

  /// Lays the values the style sets over the table's options, then gives every cell the cell
  /// styles of its regions, looked up in `cell_styles`: body first, then the left or right column
  /// as seen on the page (a right-to-left table's column 0 is its right column), then the header or
  /// footer row, so the later wins. Each region style is flattened once per call. The table then
  /// names this style, or none for "[Basic Table]".
  void apply_to(Table& table, std::span<const CellStyle> cell_styles) const;

  friend bool operator==(const TableStyle&, const TableStyle&);
};

/// The cell style of that name flattened through its based-on chain (the chain of the style
/// sheets), the nearer style winning. Insets and the all-sides stroke come out as per-side
/// overrides; the result has the asked name, no based-on name, and nothing else set when no style
/// has the name.
[[nodiscard]] CellStyle resolve_cell_style(std::span<const CellStyle> styles, std::string_view name);
/// The same for a table style over `styles`; the border comes out as four side overrides and the
/// complete alternating row fills as row-fill overrides.
[[nodiscard]] TableStyle resolve_table_style(std::span<const TableStyle> styles, std::string_view name);

// Stored forms: unset fields and empty overrides are left out ("{}" when nothing is set); every
// key may be missing, and null reads as unset.
void write_json(base::json::Out&, const CellStrokeAttrs&);
base::json::Status read_json(const base::json::Value&, CellStrokeAttrs&);
void write_json(base::json::Out&, const AltFillsAttrs&);
base::json::Status read_json(const base::json::Value&, AltFillsAttrs&);
void write_json(base::json::Out&, const AltStrokesAttrs&);
base::json::Status read_json(const base::json::Value&, AltStrokesAttrs&);
void write_json(base::json::Out&, const CellStyle&);
base::json::Status read_json(const base::json::Value&, CellStyle&);
void write_json(base::json::Out&, const TableStyle&);
base::json::Status read_json(const base::json::Value&, TableStyle&);

}  // namespace vt::doc
