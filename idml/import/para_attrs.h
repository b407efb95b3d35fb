#pragma once
// The paragraph attribute rows of IDML import: one table of (IDML name, how it is read, model key)
// that `Importer::para_attrs` walks with one dispatch on the way of reading. The bullets,
// numbering, border and shading rows are `para_lists.h`'s; both tables are read in one order, the
// lists' first two rows after the space before.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/para_attrs.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

class Importer;

/// How a row reads its value. "Trimmed" kinds trim the property first; lengths are kept within
/// what the paragraph settings accept (`doc::imported_measure`) and a clamped one is noted.
enum class ParaRead : std::uint8_t {
  text,            ///< the property as written
  length,          ///< a number in points, clamped
  opt_length,      ///< as `length`, into a three-state number
  count,           ///< a number raised to 0, its fraction dropped, saturating at 2^32 − 1
  cjk_count,       ///< a number clamped to 0 .. 1000, its fraction dropped
  ratio10,         ///< a number ÷ 10
  ratio100,        ///< a number ÷ 100
  flag,            ///< exactly "true" or "false", trimmed
  tint,            ///< a percentage as a tint
  align,           ///< trimmed, an alignment name
  start_para,      ///< trimmed, a start-paragraph name
  swatch,          ///< trimmed, a swatch reference
  char_style,      ///< trimmed, a character style reference
  stroke_type,     ///< trimmed, a stroke type reference
  cap,
  join,
  box_width,
  box_top,
  box_bottom,
  list_align,
  numbering_format,
  sides,           ///< four lengths by the name with "{}" for Top, Left, Bottom, Right
  corners,         ///< the four corners of the name prefix
  // Rows with rules of their own.
  kinsoku_hang,
  mojikumi,
  kinsoku,
  direction,
  kashidas,
  nested,          ///< also the drop cap style from a leading drop-cap entry
  nested_lines,
  grep,
  same_spacing,
  drop_cap_detail, ///< both drop cap flags from its bits
  grid_align,      ///< also the grid reference
  composer,
  span_columns,    ///< also the two split gutters
  rule,            ///< a paragraph rule, its settings also along the style chain (`Importer::rule`)
  tabs,
  list_name,
  start_at,
  list_type,
  bullet_char,
  balance_ragged,
  list_level,
  restart_policy,
  bullets_font,
  bullets_font_style,
};

struct ParaRow {
  std::string_view idml;
  ParaRead read;
  doc::ParaAttr key;  ///< the field the row writes (the first, for rows that write several)
};

/// The rows of alignment, CJK breaking, indents, spacing, nested styles, drop caps, hyphenation,
/// justification, keeps, columns, rules and tabs, in reading order.
[[nodiscard]] std::span<const ParaRow> para_rows();

/// What one reading of an element noticed: the keys of the lengths it clamped.
struct ParaNotes {
  std::vector<doc::ParaAttr> clamped;
};

/// The property with its white space trimmed.
[[nodiscard]] std::optional<std::string> trimmed(const xml::El& e, std::string_view name);

/// Reads one row of `e` into `out`.
void read_para_row(Importer& im, const xml::El& e, const ParaRow& row, doc::ParaAttrs& out, ParaNotes& notes);

}  // namespace vt::idml::import
