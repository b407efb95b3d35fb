// Tables: the header, row and column groups, the cell strand's grid and formats, cells and their
// graphic items, then spans and effective values through formats, styles, regions and chains.
#include "indd/tables.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace {

// Usable only in functions that return a Result, and only in a braced scope, since it expands to
// several statements.
#define VT_TABLE_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)
#define VT_TABLE_SKIP(c, n) \
  if (auto sk_ = (c).skip(n); !sk_) return std::unexpected(sk_.error())

constexpr std::uint32_t k_marker_table = 0xB67D;
constexpr std::uint32_t k_table_class = 0xB608;
// Equal to k_table_class but used differently: this one is a chunk tag, the other is compared with
// an object's class.
constexpr std::uint32_t k_header = 0xB608;
constexpr std::uint32_t k_column_groups = 0xB617;
constexpr std::uint32_t k_row_groups = 0xB616;
constexpr std::uint32_t k_cell_strands = 0xB6FB;
constexpr std::uint32_t k_strand_class = 0xB606;
constexpr std::uint32_t k_table_style = 0xB6FC;
constexpr std::uint32_t k_table_attrs = 0xB668;
constexpr std::uint32_t k_direction = 0x50F65;
constexpr std::uint32_t k_graphic_cell_class = 0x1046B;
constexpr std::uint32_t k_graphic_children = 0x10466;
constexpr std::uint32_t k_column_width = 0xB60D;
constexpr std::uint32_t k_row_height = 0xB60C;
constexpr std::uint32_t k_row_minimum = 0xB66E;
// This code and k_graphic_slot are matched against the raw records of a grid slot to tell text
// cells from graphic ones.
constexpr std::uint32_t k_anchor_slot = 0xB666;
constexpr std::uint32_t k_graphic_slot = 0x10469;
constexpr std::uint32_t k_left_inset = 0xB62B;
constexpr std::uint32_t k_right_inset = 0xB62D;
constexpr std::uint32_t k_blocks = 0x261;
constexpr std::uint32_t k_block_runs = 0x262;
constexpr std::uint32_t k_style_record = 0x230;

// The attribute naming the body's cell style; it also serves a region whose flag is 1.
constexpr std::uint32_t k_body_style = 0x10452;

// Accepts three integer types and gives nullopt for others, a double included. A negative I32
// wraps, so -1 comes back as 0xFFFFFFFF.
std::optional<std::uint32_t> int_attr(const attrs::Attrs& a, std::uint32_t code) {
  const attrs::Value* v = a.get(code);
  if (!v) return std::nullopt;
  if (const auto* i = std::get_if<attrs::v::I32>(&v->v)) return static_cast<std::uint32_t>(i->value);
  if (const auto* u = std::get_if<attrs::v::U16>(&v->v)) return u->value;
  if (const auto* u = std::get_if<attrs::v::U32>(&v->v)) return u->value;
  return std::nullopt;
}

// A missing or non-numeric value counts as 0, so an inset that is not set adds nothing in
// resolve_spans.
double number_or_zero(const attrs::Value* v) {
  if (!v) return 0;
  if (const auto* f = std::get_if<attrs::v::F64>(&v->v)) return f->value;
  if (const auto* i = std::get_if<attrs::v::I32>(&v->v)) return i->value;
  if (const auto* u = std::get_if<attrs::v::U16>(&v->v)) return u->value;
  if (const auto* u = std::get_if<attrs::v::U32>(&v->v)) return u->value;
  return 0;
}

// The pointer leads into the map and is valid as long as that entry stays there.
const table::StyleValues* values_of(const std::map<std::uint32_t, table::StyleValues>& values, std::uint32_t uid) {
  const auto found = values.find(uid);
  return found == values.end() ? nullptr : &found->second;
}

// Walks a style chain from `uid` through `based_on`, each style once; a set of the uids seen, so
// that a long chain costs its length, not its square.
std::vector<table::StyleRef> chain_of(const std::map<std::uint32_t, table::TableStyle>& styles,
                                      const std::map<std::uint32_t, table::StyleValues>& values,
                                      std::optional<std::uint32_t> uid) {
  std::vector<table::StyleRef> out;
  std::set<std::uint32_t> seen;
  while (uid) {
    const auto found = styles.find(*uid);
    // A parent that is not among the styles ends the chain quietly; what was gathered so far is
    // kept.
    if (found == styles.end()) break;
    // Stops a loop: if A is based on B and B on A, the chain is A, B.
    if (!seen.insert(*uid).second) break;
    const table::StyleValues* v = values_of(values, *uid);
    out.push_back({&found->second, v});
    // A style without values is still listed, but it ends the chain because its parent is unknown.
    uid = v ? v->based_on : std::nullopt;
  }
  return out;
}

// Null stands both for a style without values and for a value not set, so callers simply go on to
// the next style.
const attrs::Value* get(const table::StyleRef& s, std::uint32_t code) { return s.values ? s.values->attrs.get(code) : nullptr; }

}  // namespace

namespace table {

// Keeps pointers to the four maps, and root_ points into them as well, so they must outlive this
// object and keep their entries.
TableStyles::TableStyles(const Styles& tables, const Values& table_values, const Styles& cells, const Values& cell_values)
    : tables_(&tables), table_values_(&table_values), cells_(&cells), cell_values_(&cell_values) {
  for (const auto& [uid, s] : tables) {
    const StyleValues* v = values_of(table_values, uid);
    // A style of this name that is based on another is not taken as the root, since the root must
    // end a chain.
    if (s.name == "[No table style]" && s.builtin && !(v && v->based_on)) {
      root_ = StyleRef{&s, v};
      break;
    }
  }
}

// Puts the root style last unless the chain already holds it: A based on B gives A, B, root.
// Without a uid the result is the root alone, or empty if there is none.
std::vector<StyleRef> TableStyles::table_chain(std::optional<std::uint32_t> uid) const {
  std::vector<StyleRef> out = chain_of(*tables_, *table_values_, uid);
  if (root_ && std::ranges::none_of(out, [&](const StyleRef& s) { return s.style->uid == root_->style->uid; }))
    out.push_back(*root_);
  return out;
}

// The nearest style that sets the value wins. No root is added here, unlike in table_chain.
const attrs::Value* TableStyles::cell_style_value(std::uint32_t uid, std::uint32_t code) const {
  for (const StyleRef& s : chain_of(*cells_, *cell_values_, uid))
    if (const attrs::Value* v = get(s, code)) return v;
  return nullptr;
}

// The table's own attribute comes first, then its style chain from the nearest style to the root.
const attrs::Value* value(const Table& table, std::uint32_t code, const TableStyles& styles) {
  if (const attrs::Value* v = table.attrs.get(code)) return v;
  for (const StyleRef& s : styles.table_chain(table.style))
    if (const attrs::Value* v = get(s, code)) return v;
  return nullptr;
}

// Looks in four places and stops at the first value: the cell's format with its cell style, the
// style of its region or the body, then the table itself. The span is a parameter because
// resolve_spans asks with candidate spans before column_span is settled; it matters only for the
// last-column test.
const attrs::Value* cell_value_at(const Table& table, const Cell& cell, std::size_t span, std::uint32_t code,
                                  const TableStyles& styles) {
  // 1.
  if (cell.format && *cell.format < table.cell_formats.size()) {
    const CellFormat& f = table.cell_formats[*cell.format];
    if (const attrs::Value* v = f.attrs.get(code)) return v;
    // Style 0 means that the format names no cell style.
    if (f.cell_style != 0)
      if (const attrs::Value* v = styles.cell_style_value(f.cell_style, code)) return v;
  }
  // 2. The region; a region's flag can send it to the body's style.
  const std::vector<StyleRef> chain = styles.table_chain(table.style);
  std::uint32_t style_code = k_body_style;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> region;  // flag, style code
  // The order settles corners: a header cell in the first column counts as header. With 10 rows
  // and 2 footer rows, row 8 is footer as 8 + 2 >= 10, and row 7 is not. Adding to the row avoids
  // an unsigned subtraction that would wrap if there were more footer rows than rows. With 5
  // columns, a cell at column 3 spanning 2 reaches the last one.
  if (cell.row < table.header_rows)
    region = {0x10457, 0x10450};
  else if (table.footer_rows > 0 && cell.row + table.footer_rows >= table.rows.size())
    region = {0x10458, 0x10451};
  else if (cell.column == 0)
    region = {0x10459, 0x10453};
  else if (cell.column + span >= table.column_widths.size())
    region = {0x1045A, 0x10454};
  if (region) {
    std::optional<std::uint32_t> flag;
    // The first style that holds the flag decides, even when the flag is 0; styles further up are
    // then not asked.
    for (const StyleRef& s : chain)
      if (s.values && (flag = int_attr(s.values->attrs, region->first))) break;
    // An absent flag, or one other than 1, leaves the region with its own style.
    style_code = flag == 1u ? k_body_style : region->second;
  }
  // 3.
  for (const StyleRef& s : chain)
    if (const auto uid = s.values ? int_attr(s.values->attrs, style_code) : std::nullopt) {
      if (*uid != 0)
        if (const attrs::Value* v = styles.cell_style_value(*uid, code)) return v;
      // The nearest style that names a cell style ends the search, even if it names 0 or a style
      // without this value. The lookup then falls through to the table and does not try the cell
      // styles named further up the chain.
      break;
    }
  // 4.
  return value(table, code, styles);
}

// Depends on column_span, so resolve_spans must have run; until then cells_from_grid's span of 1
// hides that a wide cell reaches the last column.
const attrs::Value* cell_value(const Table& table, const Cell& cell, std::uint32_t code, const TableStyles& styles) {
  return cell_value_at(table, cell, cell.column_span, code, styles);
}

// Works out spans from the gaps between anchors, as the cells carry none. All column spans are
// settled before any row span, because growing downwards needs the full width of the cell and the
// slots its neighbours cover. The grid, cells, widths and rows must be filled first.
void resolve_spans(Table& table, const TableStyles& styles) {
  // 1.
  std::vector<std::vector<bool>> anchors;
  anchors.reserve(table.grid.size());
  for (const auto& row : table.grid) anchors.emplace_back(row.size(), false);
  for (const Cell& c : table.cells)
    if (c.row < anchors.size() && c.column < anchors[c.row].size()) anchors[c.row][c.column] = true;
  // A second copy is needed: anchors stays as it is to find the gaps in a row, while taken also
  // collects the slots that spans cover.
  std::vector<std::vector<bool>> taken = anchors;
  // Widths summed once, so a cell's candidate spans cost one subtraction each.
  std::vector<double> prefix{0};
  // Widths 10, 20, 30 give 0, 10, 30, 60, so two columns from column 1 measure 60 - 10 = 50.
  prefix.reserve(table.column_widths.size() + 1);
  for (const double w : table.column_widths) prefix.push_back(prefix.back() + w);
  auto width_of = [&](std::size_t from, std::size_t count) {
    const std::size_t n = table.column_widths.size();
    // Both ends are clamped, so slots beyond the known widths add nothing.
    const std::size_t a = std::min(from, n), b = std::min(from + count, n);
    return prefix[b] - prefix[a];
  };
  // 2.
  for (Cell& c : table.cells) {
    // A cell outside the grid keeps the spans it came with; the row pass skips it in the same way.
    if (c.row >= anchors.size() || c.column >= anchors[c.row].size()) continue;
    const std::vector<bool>& row = anchors[c.row];
    // Counts the slots up to the next anchor or the end of the row, which is the widest the cell
    // can be.
    std::size_t free = 1;
    while (c.column + free < row.size() && !row[c.column + free]) ++free;
    // Without a usable layout width the cell takes the whole gap.
    std::size_t span = free;
    if (c.layout_width && *c.layout_width > 0) {
      double best = 0;
      for (std::size_t u = 1; u <= free; ++u) {
        // The insets are looked up for each candidate, since reaching the last column can change
        // the region and so the style. With columns of 50, a layout width of 92 and insets of 4
        // and 4, 100 is wanted: one column misses by 50, two by 0, so the span is 2.
        const double want = *c.layout_width + number_or_zero(cell_value_at(table, c, u, k_left_inset, styles)) +
                            number_or_zero(cell_value_at(table, c, u, k_right_inset, styles));
        const double d = std::abs(width_of(c.column, u) - want);
        // The first candidate sets the mark, and the strict comparison keeps the smaller span on a
        // tie.
        if (u == 1 || d < best) {
          best = d;
          span = u;
        }
      }
    }
    c.column_span = span;
    // Marks the covered slots so that a cell from a row above cannot grow down over them.
    for (std::size_t k = 0; k < span; ++k) taken[c.row][c.column + k] = true;
  }
  // 3.
  const std::size_t last = std::min(table.grid.size(), table.rows.size());
  for (Cell& c : table.cells) {
    if (c.row >= anchors.size() || c.column >= anchors[c.row].size()) continue;
    std::size_t rows = 1;
    // Grows downwards while all slots under the cell's full width are free. If (0,0) is an anchor,
    // (1,0) is covered and (2,0) is an anchor, a cell one column wide gets a row span of 2.
    for (std::size_t r = c.row + 1; r < last; ++r) {
      std::vector<bool>& t = taken[r];
      // A row too short to hold the cell's width ends the span, and it keeps the iterators below
      // within the row.
      if (t.size() < c.column + c.column_span) break;
      if (std::any_of(t.begin() + static_cast<std::ptrdiff_t>(c.column),
                      t.begin() + static_cast<std::ptrdiff_t>(c.column + c.column_span), [](bool b) { return b; }))
        break;
      // Claims the slots at once, so that cells later in the list cannot take them too.
      std::fill(t.begin() + static_cast<std::ptrdiff_t>(c.column),
                t.begin() + static_cast<std::ptrdiff_t>(c.column + c.column_span), true);
      ++rows;
    }
    c.row_span = rows;
  }
}

// Lists the formats slot by slot along each side, so a spanning cell can have a different one in
// each row or column. A cell at row 1, column 2 spanning 2 by 3 gives two entries left and right,
// and three at top and bottom. Spans must be at least 1, or the unsigned subtraction wraps.
EdgeFormats edge_formats(const Table& table, const Cell& cell) {
  auto at = [&](std::size_t r, std::size_t c) -> std::optional<std::size_t> {
    if (r >= table.grid.size() || c >= table.grid[r].size()) return std::nullopt;
    const auto f = table.grid[r][c];
    // An unusable slot still gives an entry, which keeps the index within a side equal to the
    // offset from the cell's first row or column.
    if (!f || *f >= table.cell_formats.size()) return std::nullopt;
    return f;
  };
  EdgeFormats e;
  const std::size_t last_row = cell.row + cell.row_span - 1, last_column = cell.column + cell.column_span - 1;
  for (std::size_t r = cell.row; r <= last_row; ++r) {
    e.left.push_back(at(r, cell.column));
    e.right.push_back(at(r, last_column));
  }
  for (std::size_t c = cell.column; c <= last_column; ++c) {
    e.top.push_back(at(cell.row, c));
    e.bottom.push_back(at(last_row, c));
  }
  return e;
}

// Unlike number_or_zero it keeps an absent value apart from 0, so a row can have no height set. A
// U32 also gives nullopt.
std::optional<double> f64_attr(const attrs::Attrs& a, std::uint32_t code) {
  const attrs::Value* v = a.get(code);
  if (!v) return std::nullopt;
  if (const auto* f = std::get_if<attrs::v::F64>(&v->v)) return f->value;
  if (const auto* i = std::get_if<attrs::v::I32>(&v->v)) return i->value;
  if (const auto* u = std::get_if<attrs::v::U16>(&v->v)) return u->value;
  return std::nullopt;
}

// Each entry pairs a repeat count with the attributes shared by that many rows or columns. The
// repeats are not expanded here; table_of_anchor does that and caps them by the header's counts.
Result<std::vector<std::pair<std::uint32_t, attrs::Attrs>>> groups(object::Encoding e,
                                                                   std::span<const std::uint8_t> chunk,
                                                                   audit::Recorder* recorder) {
  object::Cursor c(chunk, e);
  VT_TABLE_TRY(count, c.u32());
  std::vector<std::pair<std::uint32_t, attrs::Attrs>> out;
  // The count is not used to reserve memory; one that is too large fails at the read that runs out
  // of bytes.
  for (std::uint32_t i = 0; i < count; ++i) {
    VT_TABLE_TRY(n, c.u32());
    VT_TABLE_SKIP(c, 2);
    VT_TABLE_TRY(records, c.u16());
    VT_TABLE_TRY(a, attrs::Attrs::parse_text(c, records, audit::List::table, recorder));
    VT_TABLE_SKIP(c, 8);
    out.emplace_back(n, std::move(a));
  }
  return out;
}

Result<std::vector<RawRecord>> raw_attrs(object::Cursor& c, std::size_t count) {
  std::vector<RawRecord> out;
  for (std::size_t i = 0; i < count; ++i) {
    RawRecord r;
    VT_TABLE_TRY(code, c.u32());
    VT_TABLE_TRY(length, c.u16());
    // The body is taken as a whole by its length, so the next record starts in the right place
    // however much of this one is decoded.
    VT_TABLE_TRY(body, c.bytes(length));
    r.code = code;
    // A body of 0 or 1 bytes cannot hold the item count, so the record is kept with no strings.
    if (length > 1) {
      object::Cursor b(body, c.encoding());
      VT_TABLE_TRY(items, b.u16());
      for (std::uint16_t k = 0; k < items; ++k) {
        VT_TABLE_SKIP(b, 4);
        VT_TABLE_TRY(size, b.u16());
        VT_TABLE_TRY(bytes, b.bytes(size));
        r.strings.push_back(bytes);
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Walks past fields of varying presence to reach the double. Without the optional parts it starts
// at 4 + 4 + 4 + 16 = 28 bytes; with both it starts at 36. Bytes that end early give nullopt and
// not an error, and resolve_spans then falls back to the free gap.
std::optional<double> layout_width(object::Encoding e, std::span<const std::uint8_t> bytes) {
  object::Cursor c(bytes, e);
  const auto flags = c.u32();
  const auto count = c.u32();
  if (!flags || !count || *count == 0) return std::nullopt;
  // Four more bytes follow only when all four low bits are set: 0x1F has them, 0x17 does not.
  if ((*flags & 0xF) == 0xF && !c.skip(4)) return std::nullopt;
  const auto i = c.u32();
  if (!i) return std::nullopt;
  // A set top bit, seen as a negative number, means that another four bytes come before the
  // skipped block.
  if (static_cast<std::int32_t>(*i) < 0 && !c.skip(4)) return std::nullopt;
  if (!c.skip(16)) return std::nullopt;
  const auto w = c.f64();
  if (!w) return std::nullopt;
  return *w;
}

// Makes one cell for each slot that is not covered, row by row and left to right. The spans of 1
// are placeholders until resolve_spans runs.
std::vector<Cell> cells_from_grid(const std::vector<std::vector<Position>>& grid) {
  std::vector<Cell> out;
  for (std::size_t r = 0; r < grid.size(); ++r)
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const Position& p = grid[r][c];
      if (p.kind == Position::Kind::covered) continue;
      out.push_back(Cell{.layout_width = p.layout_width,
                         .format = p.format,
                         .runs = {},
                         .items = {},
                         .row = r,
                         .column = c,
                         .row_span = 1,
                         .column_span = 1,
                         .uid = p.value,
                         .graphic = p.kind == Position::Kind::graphic});
    }
  return out;
}

}  // namespace table

namespace reader {

// A missing chunk, or one too short for its count, gives an empty list that still carries the
// recorder; it is no error.
Result<attrs::Attrs> Reader::counted_attrs(std::uint32_t uid, std::uint32_t tag) {
  VT_TABLE_TRY(chunk, this->chunk(uid, tag));
  if (!chunk || chunk->data.size() < 2) return attrs::Attrs{.records = {}, .recorder = recorder(), .list = audit::List::table};
  object::Cursor c(chunk->data, encoding());
  const std::uint16_t count = *c.u16();
  return attrs::Attrs::parse_text(c, count, audit::List::table, recorder());
}

// Nullopt means that there is no style record or no name in it; a record too short for the parent
// is an error. The caller names the chunk that holds the attributes.
Result<std::optional<table::StyleObject>> Reader::table_style(std::uint32_t uid, std::uint32_t attrs_tag) {
  const object::Encoding e = encoding();
  VT_TABLE_TRY(record, chunk(uid, k_style_record));
  if (!record) return std::nullopt;
  const std::span<const std::uint8_t> data = record->data;
  object::Cursor c(data, e);
  // The cap lets a record shorter than four bytes get past the skip, so it fails at the parent
  // read below.
  VT_TABLE_SKIP(c, std::min<std::size_t>(4, data.size()));
  VT_TABLE_TRY(parent, c.u32());
  // The name is searched for from offset 12, and the predicate turns down empty strings.
  auto name = strings::find_flagged_string(e, data, 12, [](const object::Name& n) { return !n.text.empty(); });
  if (!name) return std::nullopt;
  VT_TABLE_TRY(a, counted_attrs(uid, attrs_tag));
  table::StyleObject out;
  out.style = {.uid = uid, .name = std::move(name->second.text), .builtin = name->second.builtin};
  // Parent 0 becomes nullopt, which is how chain_of knows that the chain has ended.
  out.values = {.attrs = std::move(a), .based_on = parent != 0 ? std::optional(parent) : std::nullopt};
  return out;
}

Result<std::vector<item::PageItem>> Reader::graphic_cell_items(std::uint32_t uid) {
  std::vector<item::PageItem> out;
  // An object of another class gives an empty list, so the cell is kept without items.
  if (class_of(uid) != k_graphic_cell_class) return out;
  VT_TABLE_TRY(children, this->children(uid, k_graphic_children));
  for (const std::uint32_t child : children)
    if (auto it = page_item(child, std::nullopt)) out.push_back(std::move(*it));
  return out;
}

// Goes from the table to its strand, the strand's blocks and their records, and appends the rows
// of each record to one grid. A table without a strand or blocks gives an empty grid, which
// table_of_anchor then refuses if the header counts any rows or columns.
Result<table::CellGrid> Reader::cell_grid(std::uint32_t table_uid) {
  const object::Encoding e = encoding();
  table::CellGrid out;
  // 1.
  std::optional<std::uint32_t> strand;
  {
    VT_TABLE_TRY(list, required(table_uid, k_cell_strands));
    object::Cursor c(list.data, e);
    VT_TABLE_TRY(count, c.u32());
    if (count > c.remaining() / 8)
      return std::unexpected(Error::corrupt(fmt::format("table {}: {} cell strands run past their chunk", table_uid, count)));
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t uid = *c.u32();
      // The class must be read for each entry to stay in step; if several match, the last one is
      // used.
      if (*c.u32() == k_strand_class) strand = uid;
    }
  }
  if (!strand) return out;
  // 2.
  VT_TABLE_TRY(blocks, chunk(*strand, k_blocks));
  if (!blocks) return out;
  object::Cursor bc(blocks->data, e);
  VT_TABLE_TRY(block_count, bc.u16());
  for (std::uint16_t b = 0; b < block_count; ++b) {
    VT_TABLE_SKIP(bc, 4);
    VT_TABLE_TRY(block, bc.u32());
    // A block named again would decode the same bytes once more per entry.
    if (!first_time(Once::strand_block, block))
      return std::unexpected(
          Error::corrupt(fmt::format("table {}: strand block {} is listed more than once", table_uid, block)));
    VT_TABLE_TRY(data, required(block, k_block_runs));
    object::Cursor c(data.data, e);
    VT_TABLE_SKIP(c, 8);
    VT_TABLE_TRY(records, c.u16());
    for (std::uint16_t i = 0; i < records; ++i) {
      VT_TABLE_TRY(length, c.u32());
      VT_TABLE_TRY(record, c.bytes(length));
      // Each record has its own cursor, so bytes left unread at its end do not shift the next
      // record.
      object::Cursor rc(record, e);
      // 2.1. Repeats are capped by what the record can hold, and added at once, not one by one.
      const std::size_t cap = record.size() / 4;
      std::vector<std::size_t> indices;
      VT_TABLE_TRY(formats, rc.u32());
      for (std::uint32_t f = 0; f < formats; ++f) {
        VT_TABLE_TRY(repeat, rc.u32());
        VT_TABLE_TRY(has, rc.u16());
        table::CellFormat format;
        // A format without attributes still gets an entry, since its priority and style follow and
        // slots refer to it.
        format.attrs = attrs::Attrs{.records = {}, .recorder = recorder(), .list = audit::List::cell};
        if (has != 0) {
          VT_TABLE_TRY(n, rc.u16());
          VT_TABLE_TRY(a, attrs::Attrs::parse_text(rc, n, audit::List::cell, recorder()));
          format.attrs = std::move(a);
        }
        VT_TABLE_TRY(priority, rc.u32());
        VT_TABLE_TRY(style, rc.u32());
        format.priority = priority;
        format.cell_style = style;
        out.formats.push_back(std::move(format));
        // The difference cannot wrap, because what is added is never more than what is left of the
        // cap. With a cap of 100 and 90 indices present, a repeat of 5000 adds 10.
        const std::size_t add = std::min<std::size_t>(repeat, cap - indices.size());
        // The index counts through the formats of the whole grid, while the list of indices starts
        // afresh with each record.
        indices.insert(indices.end(), add, out.formats.size() - 1);
      }
      // 2.2.
      VT_TABLE_TRY(row_count, rc.u32());
      // Allows four bytes per row at the least, which bounds the reserve: with 100 bytes left, 26
      // rows are refused.
      if (row_count > rc.remaining() / 4)
        return std::unexpected(Error::corrupt(fmt::format("table {}: {} grid rows run past their record", table_uid, row_count)));
      std::vector<std::vector<std::uint32_t>> rows;
      rows.reserve(row_count);
      for (std::uint32_t r = 0; r < row_count; ++r) {
        VT_TABLE_TRY(slots, rc.u32_list());
        rows.push_back(std::move(slots));
      }
      // 2.3.
      VT_TABLE_TRY(listed, rc.u32());
      // Rows beyond the listed count do not enter the grid, and entries listed beyond the rows are
      // not read.
      const std::size_t n = std::min<std::size_t>(listed, rows.size());
      for (std::size_t r = 0; r < n; ++r) {
        VT_TABLE_TRY(raw_count, rc.u16());
        VT_TABLE_TRY(raws, table::raw_attrs(rc, raw_count));
        std::vector<table::Position> row;
        row.reserve(rows[r].size());
        // Slot values, formats and raw records are matched by their place in the row. The value
        // list sets the row's length; a slot past the end of the other two lists keeps the
        // defaults of Position.
        for (std::size_t s = 0; s < rows[r].size(); ++s) {
          table::Position p;
          p.value = rows[r][s];
          if (s < indices.size()) p.format = indices[s];
          if (s < raws.size()) {
            // 3.
            const table::RawRecord& raw = raws[s];
            if (raw.code == k_anchor_slot) {
              p.kind = table::Position::Kind::text;
              if (raw.strings.size() >= 2) p.layout_width = table::layout_width(e, raw.strings[1]);
            } else if (raw.code == k_graphic_slot) {
              p.kind = table::Position::Kind::graphic;
              // The number takes up bytes 70 to 73, so at least 74 bytes are needed before the
              // unchecked read.
              if (!raw.strings.empty() && raw.strings[0].size() > 73) {
                object::Cursor g(raw.strings[0].subspan(70, 4), e);
                p.graphic_item = *g.u32();
              }
            }
          }
          row.push_back(p);
        }
        out.rows.push_back(std::move(row));
      }
    }
  }
  return out;
}

// Nullopt means that the marker leads to no table to build here; damaged table data is an error.
// The cells come back with spans of 1, as resolve_spans needs the styles, which are not at hand
// here.
Result<std::optional<table::Table>> Reader::table_of_anchor(std::uint32_t marker) {
  const object::Encoding e = encoding();
  // 1.
  VT_TABLE_TRY(link, chunk(marker, k_marker_table));
  if (!link || link->data.size() < 4) return std::nullopt;
  const std::uint32_t t = *object::Cursor(link->data, e).u32();
  if (class_of(t) != k_table_class) return std::nullopt;
  // Comes before any of the table's chunks are read, so a table that is turned down costs no
  // decoding.
  if (!once(Once::table, "table", t)) return std::nullopt;
  table::Table out;
  out.uid = t;
  // 2.
  std::uint32_t rows = 0, columns = 0;
  {
    VT_TABLE_TRY(header, required(t, k_header));
    object::Cursor c(header.data, e);
    VT_TABLE_TRY(r, c.u32());
    VT_TABLE_TRY(cl, c.u32());
    VT_TABLE_TRY(h, c.u32());
    VT_TABLE_TRY(f, c.u32());
    rows = r;
    columns = cl;
    out.header_rows = h;
    out.footer_rows = f;
  }
  // The grid is checked against the header before the header's counts fill anything, so the
  // rows and widths are bounded by the slots the grid's bytes hold.
  VT_TABLE_TRY(grid, cell_grid(t));
  // Rows may differ in length, so the longest one is held against the header's column count.
  std::size_t longest = 0;
  for (const auto& row : grid.rows) longest = std::max(longest, row.size());
  // More slots than the header counts are accepted, fewer are not. A header with a million columns
  // over rows of 12 slots fails here, before the reserve below.
  if (grid.rows.size() < rows || longest < columns)
    return std::unexpected(Error::corrupt(fmt::format("table {} has {} rows and {} columns, but its cells fill {} rows and {} columns",
                                                      t, rows, columns, grid.rows.size(), longest)));
  // 3.
  out.column_widths.reserve(columns);
  VT_TABLE_TRY(column_groups, chunk(t, k_column_groups));
  if (column_groups) {
    VT_TABLE_TRY(list, table::groups(e, column_groups->data, recorder()));
    for (const auto& [n, a] : list) {
      // Each step adds no more than is still missing, so the subtraction cannot wrap. For 5
      // columns, groups of 2 at width 50 and 9 at width 30 give 50, 50, 30, 30, 30.
      const std::size_t add = std::min<std::size_t>(n, columns - out.column_widths.size());
      out.column_widths.insert(out.column_widths.end(), add, table::f64_attr(a, k_column_width).value_or(0.0));
    }
  }
  // Columns that no group reaches repeat the last width, or get 0 if there were no groups.
  out.column_widths.resize(columns, out.column_widths.empty() ? 0.0 : out.column_widths.back());
  // 4.
  out.rows.reserve(rows);
  VT_TABLE_TRY(row_groups, chunk(t, k_row_groups));
  if (row_groups) {
    VT_TABLE_TRY(list, table::groups(e, row_groups->data, recorder()));
    for (const auto& [n, a] : list) {
      const std::size_t add = std::min<std::size_t>(n, rows - out.rows.size());
      const table::Row row{.height = table::f64_attr(a, k_row_height), .minimum_height = table::f64_attr(a, k_row_minimum), .attrs = a};
      out.rows.insert(out.rows.end(), add, row);
    }
  }
  // Rows that no group reaches get no heights and empty attributes; unlike the widths, the last
  // row's values are not repeated.
  out.rows.resize(rows, table::Row{.height = {}, .minimum_height = {}, .attrs = attrs::Attrs{.records = {}, .recorder = recorder(), .list = audit::List::table}});
  // 6.
  out.cells = table::cells_from_grid(grid.rows);
  {
    // Counts cells in step with cells_from_grid: the same order and the same skipping of covered
    // slots. A change to either there must be made here too, or items land in the wrong cells.
    std::size_t next = 0;
    for (const auto& row : grid.rows)
      for (const table::Position& p : row) {
        if (p.kind == table::Position::Kind::covered) continue;
        table::Cell& cell = out.cells[next++];
        if (!p.graphic_item) continue;
        VT_TABLE_TRY(items, graphic_cell_items(*p.graphic_item));
        cell.items = std::move(items);
      }
  }
  // 7.
  out.grid.reserve(grid.rows.size());
  for (const auto& row : grid.rows) {
    std::vector<std::optional<std::size_t>> formats;
    formats.reserve(row.size());
    // Covered slots are kept as well, because edge_formats reads the format of each slot along a
    // spanning cell's sides.
    for (const table::Position& p : row) formats.push_back(p.format);
    out.grid.push_back(std::move(formats));
  }
  // The list is moved whole, so the format indices in the grid and the cells still fit.
  out.cell_formats = std::move(grid.formats);
  // 8.
  VT_TABLE_TRY(style, chunk(t, k_table_style));
  if (style && style->data.size() >= 4)
    if (const std::uint32_t s = *object::Cursor(style->data, e).u32(); s != 0) out.style = s;
  VT_TABLE_TRY(a, counted_attrs(t, k_table_attrs));
  out.attrs = std::move(a);
  VT_TABLE_TRY(direction, chunk(t, k_direction));
  // Any number other than 1 means left to right; a missing or short chunk leaves the default.
  if (direction && direction->data.size() >= 2) out.right_to_left = *object::Cursor(direction->data, e).u16() == 1;
  return out;
}

}  // namespace reader

}  // namespace vt::indd::model
