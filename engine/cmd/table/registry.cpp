/*
 * Builds the command list for tables and for cell and table styles. A row ties a command name to
 * its label, menu path, parameter help, availability check and handler. Where one function serves
 * several commands, a small adapter fixes its mode argument, so that it fits the handler signature
 * of a session and parameters. `specs` joins the style rows and the table rows into one list;
 * nothing is kept between calls.
 */
#include "engine/cmd/table/registry.h"

#include "base/json.h"

#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/table/cell.h"
#include "engine/cmd/table/content.h"
#include "engine/cmd/table/options.h"
#include "engine/cmd/table/selection.h"
#include "engine/cmd/table/sizing.h"
#include "engine/cmd/table/styles.h"
#include "engine/cmd/table/structure.h"
#include "engine/cmd/table/target.h"

namespace vt::engine::cmd::table::registry {
namespace {

// The target parameters, as most rows declare them.
#define VT_TARGET "story?, table?, rows?: [a, b] | row?, cols?: [a, b] | col? (the target cells; default: the selection)"
// Macros and not constants, because the help texts splice them in by joining adjacent string
// literals, which a `string_view` cannot do. They are undefined again once the last row has used
// them.
#define VT_STROKE "{weight?, color?, tint?, type?, gapColor?, gapTint?}"

using Params = const base::json::Value&;

// `Side::from_params` leaves the side to the `where` parameter; the next two adapters fix it for
// the menu commands.
CmdResult insert_row_where(Session& s, Params p) { return insert_row(s, p, Side::from_params); }
// `Side::before` means above for a row and left for a column, `Side::after` below and right.
CmdResult insert_row_above(Session& s, Params p) { return insert_row(s, p, Side::before); }
CmdResult insert_row_below(Session& s, Params p) { return insert_row(s, p, Side::after); }
// As for rows, the general command takes its side from the parameters, here left or right, and the
// two below have it fixed.
CmdResult insert_col_where(Session& s, Params p) { return insert_col(s, p, Side::from_params); }
CmdResult insert_col_left(Session& s, Params p) { return insert_col(s, p, Side::before); }
CmdResult insert_col_right(Session& s, Params p) { return insert_col(s, p, Side::after); }
// The flag chooses the direction of the cut: true puts the two halves one above the other. The
// command for it is `table.splitHorizontally`, so the name tells how the dividing line runs, not
// how the halves are placed.
CmdResult split_rows(Session& s, Params p) { return split(s, p, true); }
// False puts the halves side by side, for `table.splitVertically`.
CmdResult split_cols(Session& s, Params p) { return split(s, p, false); }
// Each of these three conversions is listed with the check below that passes the same row kind.
// Pairing a handler with another kind's check would offer the command on the wrong rows.
CmdResult to_header(Session& s, Params p) { return convert_rows(s, p, doc::RowKind::header); }
CmdResult to_body(Session& s, Params p) { return convert_rows(s, p, doc::RowKind::body); }
CmdResult to_footer(Session& s, Params p) { return convert_rows(s, p, doc::RowKind::footer); }
// The checks receive the session alone, so their answer cannot depend on cells named in the
// parameters of a later call.
std::optional<std::string> can_header(const Session& s) { return can_convert_rows(s, doc::RowKind::header); }
std::optional<std::string> can_body(const Session& s) { return can_convert_rows(s, doc::RowKind::body); }
std::optional<std::string> can_footer(const Session& s) { return can_convert_rows(s, doc::RowKind::footer); }
// No fixed unit is passed, which leaves the choice to the `what` parameter; the three adapters
// after it name the unit themselves.
CmdResult select_cells(Session& s, Params p) { return select(s, p, std::nullopt); }
CmdResult select_table(Session& s, Params p) { return select(s, p, "table"); }
CmdResult select_row(Session& s, Params p) { return select(s, p, "row"); }
CmdResult select_column(Session& s, Params p) { return select(s, p, "column"); }
// Stepping takes no parameters, so they are left unnamed; true goes forward and false goes back.
CmdResult next_cell(Session& s, Params) { return step_cell(s, true); }
CmdResult prev_cell(Session& s, Params) { return step_cell(s, false); }
// True moves a row and false a column, the same sense of the flag as in `split_rows` and
// `split_cols`.
CmdResult move_row(Session& s, Params p) { return move_rc(s, p, true); }
CmdResult move_column(Session& s, Params p) { return move_rc(s, p, false); }

}  // namespace

// These handlers already have the required signature and need no adapter. Creating or editing a
// style asks for an open document only, while applying one needs a table to act on, hence
// `in_table` on the two apply rows.
std::vector<CommandSpec> style_specs() {
  // Fills the shortcut place of a row that has none.
  constexpr auto none = std::nullopt;
  return {
      row(none, "style.cell.create", "New Cell Style…", {}, "{name, fromSelection?: bool (the target cell's look), fill?, tint?, insets?: n|[t,l,b,r], vj?: top|center|bottom|justify, firstBaseline?: ascent|capHeight|leading|xHeight|fixed|emboxHeight, firstBaselineMin?: pt, stroke?: " VT_STROKE " (all four edges; values as table.setCell's stroke), paragraphStyle?, basedOn?: cell style name, " VT_TARGET "} → {name}", has_doc, cell_style_create, true, true),  // 1
      row(none, "style.cell.apply", "Apply Cell Style", {}, "{name, story?, table?, rows?: [a,b] | row?, cols?: [a,b] | col?} — the target cells (the whole table when the cursor is in it)", in_table, cell_style_apply, true, true),  // 2
      row(none, "style.cell.edit", "Cell Style Options…", {}, "{name, …same as style.cell.create} — cells using the style follow", has_doc, cell_style_edit, true, true),  // 3
      row(none, "style.table.create", "New Table Style…", {}, "{name, basedOn?: table style name, header?, body?, footer?, leftColumn?, rightColumn?: cell style names, border?: " VT_STROKE ", altRows?: {first, firstColor, next, nextColor}, spaceBefore?, spaceAfter?} → {name}", has_doc, table_style_create, true, true),  // 4
      row(none, "style.table.apply", "Apply Table Style", {}, "{name, story?, table?, rows?: [a,b] | row?, cols?: [a,b] | col?}", in_table, table_style_apply, true, true),  // 5
      row(none, "style.table.edit", "Table Style Options…", {}, "{name, …same as style.table.create} — tables using the style follow", has_doc, table_style_edit, true, true),  // 6
  };
}

// The checks follow what a command works on. Inserting a table or converting text asks for
// `has_text`, stepping and toggling for `in_cell`, and most commands on target cells for
// `in_table`. `in_table_or_ids` goes to rows whose help lets the caller name the story and table.
// `table.dropCells` asks just for a document, because outside a block of selected cells it acts as
// a text drag.
std::vector<CommandSpec> table_specs() {
  constexpr auto none = std::nullopt;
  // Menu paths run from the outer menu inward. The views refer to string literals, which last as
  // long as the program, so they do not depend on these local vectors.
  const std::vector<std::string_view> table{"Table"};
  // Shared by the four commands with a fixed side. The general `table.insertRow` and
  // `table.insertColumn`, which take `where`, are given an empty path.
  const std::vector<std::string_view> insert_menu{"Table", "Insert"};
  const std::vector<std::string_view> delete_menu{"Table", "Delete"};
  // Holds the two opposite conversions: `table.placeGraphic` sets a cell's graphic and
  // `table.textCell` drops it.
  const std::vector<std::string_view> cell_type{"Table", "Convert Cell Type"};
  // Inside this function the name hides the function `convert_rows`. The rows below reach that
  // function through `to_header`, `to_body` and `to_footer`, which are defined outside.
  const std::vector<std::string_view> convert_rows{"Table", "Convert Rows"};
  // For the three commands with a fixed unit; `table.select`, which takes `what`, has an empty
  // path.
  const std::vector<std::string_view> select_menu{"Table", "Select"};
  // The two closing flags go by the kind of command: both false for the queries
  // `table.getCellStroke` and `table.get`, true then false for the commands that move or change
  // the selection, and both true for the rest. `table.get` alone is wrapped in `writing`, which
  // adds `write_get` beside `get`. The help texts are plain strings that the compiler does not
  // compare with the handlers, so a changed parameter or default, such as the 0-based sort column
  // taken from the target, has to be updated here by hand.
  return {
      row("Cmd+Alt+Shift+T", "table.insert", "Create Table", {}, "{rows?: body rows (4), cols? | columns? (4), headerRows? (0), footerRows? (0), width?} — at the text insertion point", has_text, insert, true, true),  // 7
      row(none, "table.convertFromText", "Convert Text to Table", table, "{columnSeparator?: tab|comma, width?: table width (default: the column)} — selected paragraphs become rows", has_text, convert_from_text, true, true),  // 8
      row(none, "table.convertToText", "Convert Table to Text", table, "{" VT_TARGET "} — cells separated by tabs, rows by paragraphs", in_table, convert_to_text, true, true),  // 9
      row(none, "table.insertRow", "Insert Row", {}, "{where?: above|below, count? (1), " VT_TARGET "}", in_table, insert_row_where, true, true),  // 10
      row(none, "table.insertRowAbove", "Insert Row Above", insert_menu, "{count?, " VT_TARGET "}", in_table, insert_row_above, true, true),  // 11
      row(none, "table.insertRowBelow", "Insert Row Below", insert_menu, "{count?, " VT_TARGET "}", in_table, insert_row_below, true, true),  // 12
      row(none, "table.insertColumn", "Insert Column", {}, "{where?: left|right, count? (1), width?, " VT_TARGET "}", in_table, insert_col_where, true, true),  // 13
      row(none, "table.insertColumnLeft", "Insert Column Left", insert_menu, "{count?, width?, " VT_TARGET "}", in_table, insert_col_left, true, true),  // 14
      row(none, "table.insertColumnRight", "Insert Column Right", insert_menu, "{count?, width?, " VT_TARGET "}", in_table, insert_col_right, true, true),  // 15
      row(none, "table.deleteRow", "Delete Row", delete_menu, "{" VT_TARGET "} — the rows of the target cells", in_table, delete_rows, true, true),  // 16
      row(none, "table.deleteColumn", "Delete Column", delete_menu, "{" VT_TARGET "} — the columns of the target cells", in_table, delete_cols, true, true),  // 17
      row(none, "table.delete", "Delete Table", delete_menu, "{" VT_TARGET "}", in_table, delete_table, true, true),  // 18
      row(none, "table.merge", "Merge Cells", table, "{" VT_TARGET "} — merge the target cell range", in_table, merge, true, true),  // 19
      row(none, "table.dropCells", "Drag Rows or Columns", {}, "{frame, from: [x, y], to: [x, y]} — selected whole rows (or columns) dragged from `from` move to the row (column) at `to`; otherwise a text drag", has_doc, drop_cells, true, true),  // 20
      row(none, "table.placeGraphic", "Convert Cell to Graphic Cell", cell_type, "{path? | base64?, name?: with base64, fit?: proportional|fill (default proportional), " VT_TARGET "} — an image in the target cell (its text is kept but hidden)", in_table, place_graphic, true, true),  // 21
      row(none, "table.textCell", "Convert Cell to Text Cell", cell_type, "{" VT_TARGET "} — drop the target cells' graphics", in_table, text_cell, true, true),  // 22
      row(none, "table.moveRow", "Move Row", {}, "{from?, to, " VT_TARGET "} (0-based; from defaults to the target row) — like dragging a row", in_table, move_row, true, true),  // 23
      row(none, "table.moveColumn", "Move Column", {}, "{from?, to, " VT_TARGET "} (0-based; from defaults to the target column)", in_table, move_column, true, true),  // 24
      row(none, "table.sortRows", "Sort", table, "{column?: 0-based (default: the target cell's), descending?: bool, " VT_TARGET "} — body rows by that column's text (numbers numerically)", in_table, sort_rows, true, true),  // 25
      row(none, "table.unmerge", "Unmerge Cells", table, "{" VT_TARGET "}", in_table, unmerge, true, true),  // 26
      row(none, "table.splitHorizontally", "Split Cell Horizontally", table, "{" VT_TARGET "} — each target cell becomes two, one above the other", in_table, split_rows, true, true),  // 27
      row(none, "table.splitVertically", "Split Cell Vertically", table, "{" VT_TARGET "} — each target cell becomes two, side by side", in_table, split_cols, true, true),  // 28
      row(none, "table.setCell", "Cell Options", {}, "{fill?: swatch, tint?: 0..1, insets?: n | [t,l,b,r], vj? | verticalJustification?: top|center|bottom|justify, firstBaseline?: ascent|capHeight|leading|xHeight|fixed|emboxHeight, firstBaselineMin?: pt, rotation?: 0|90|180|270 (Cell Options › Text › Rotation; kept and written back to IDML, composed horizontally for now), text?, stroke?: {weight?, color?: swatch, tint?: 0..1, type?: solid|dashed|dotted|thickThin|thinThick|thinThin|thickThick|thinThickThin|thickThinThick|wavy|hashed | {kind:…}, gapColor?: swatch, gapTint?: 0..1, edges?: name | [names] (all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical; default all)}, " VT_TARGET "} — top/left/bottom/right are the target range's outer sides, innerHorizontal/innerVertical the lines between its rows/columns", in_table, set_cell, true, true),  // 29
      row(none, "table.getCellStroke", "Get Cell Stroke", {}, "{story?, table?, rows?, cols?, edges?} → {weight, color, tint, type, gapColor, gapTint, fill, fillTint, edges: count} of the chosen edges of the target cells; a value that differs between them is null", in_table_or_ids, get_cell_stroke, false, false),  // 30
      row(none, "table.setRowHeight", "Row Height", {}, "{height, mode?: atLeast|exactly, " VT_TARGET "}", in_table, set_row_height, true, true),  // 31
      row(none, "table.setColumnWidth", "Column Width", {}, "{width, " VT_TARGET "}", in_table, set_col_width, true, true),  // 32
      row(none, "table.resizeBorder", "Resize Row or Column", {}, "{story?, table?, frame?, axis: column|row, index, delta? | size?, keepTableSize?: bool} — moves the border after column/row `index` by `delta` (or makes that column/row `size` wide/high); later columns/rows move along. The last index is the table's end/bottom edge. keepTableSize: on an inner border the next column/row gives or takes the change; on the edge all columns/rows scale proportionally. A dragged row becomes At Least. Refuses a locked `frame`", in_table_or_ids, resize_border, true, true),  // 33
      row(none, "table.distributeColumns", "Distribute Columns Evenly", table, "{" VT_TARGET "}", in_table, distribute_cols, true, true),  // 34
      row(none, "table.distributeRows", "Distribute Rows Evenly", table, "{story?, table?, rows?: [a,b] | row?, cols?: [a,b] | col?} — equal fixed heights preserving the selected rows' composed total height; may overset cell text; unmerge row-spanning cells first", in_table, distribute_rows, true, true),  // 35
      row(none, "table.options", "Table Options", {}, "{direction?: leftToRight|rightToLeft, border?: " VT_STROKE ", spaceBefore?, spaceAfter?, headerRows?, footerRows?, repeatHeader?, repeatFooter?, altRows?: {first, firstColor, firstTint, next, nextColor, nextTint, skipFirst, skipLast} | null, altCols?: … | null, " VT_TARGET "}", in_table, options, true, true),  // 36
      row(none, "table.convertRowsToHeader", "To Header", convert_rows, "{" VT_TARGET "} — the target rows, at the top of the table or right after its header rows", can_header, to_header, true, true),  // 37
      row(none, "table.convertRowsToBody", "To Body", convert_rows, "{" VT_TARGET "} — the target header rows next to the body, footer rows next to it, or both", can_body, to_body, true, true),  // 38
      row(none, "table.convertRowsToFooter", "To Footer", convert_rows, "{" VT_TARGET "} — the target rows, at the bottom of the table or right before its footer rows", can_footer, to_footer, true, true),  // 39
      row(none, "table.select", "Select Cells", {}, "{story?, table?, rows?: [a,b] | row?, cols?: [a,b] | col?, what?: cell|row|column|table}", in_table_or_ids, select_cells, true, false),  // 40
      row(none, "table.selectTable", "Select Table", select_menu, "{" VT_TARGET "}", in_table, select_table, true, false),  // 41
      row(none, "table.selectRow", "Select Row", select_menu, "{" VT_TARGET "}", in_table, select_row, true, false),  // 42
      row(none, "table.selectColumn", "Select Column", select_menu, "{" VT_TARGET "}", in_table, select_column, true, false),  // 43
      row(none, "table.nextCell", "Next Cell", {}, "{}", in_cell, next_cell, true, false),  // 44
      row(none, "table.prevCell", "Previous Cell", {}, "{}", in_cell, prev_cell, true, false),  // 45
      row(none, "table.toggleSelection", "Toggle Text and Cell Selection", {}, "{} — Esc in a table: the insertion point or text in a cell selects that cell; selected cells select the text of the first one", in_cell, toggle_selection, true, false),  // 46
      writing(row(none, "table.get", "Get Table", {}, "{story?, table?, rows?: [a,b] | row?, cols?: [a,b] | col?} → rows, columns, cells (text, spans, fill), options", in_table_or_ids, get, false, false), write_get),  // 47
  };
}

#undef VT_TARGET
#undef VT_STROKE

// The style rows come first, then the table rows, each group in the order it is written above. The
// numbers at the ends of the rows run on across both groups, from 1 to 47.
std::vector<CommandSpec> specs() {
  std::vector<CommandSpec> out = style_specs();
  std::vector<CommandSpec> tables = table_specs();
  // The entries are moved, not copied; `tables` is left with moved-from specs and is not read
  // again.
  out.insert(out.end(), std::make_move_iterator(tables.begin()), std::make_move_iterator(tables.end()));
  return out;
}

}  // namespace vt::engine::cmd::table::registry
