/*
 * Carries out four table commands: an image put into a cell, graphics dropped from cells, selected
 * rows or columns dragged elsewhere, and body rows sorted by a column. Parameters and the target
 * are resolved first, and the table is changed inside an edit callback. `text_cell` and
 * `sort_rows` go through `edit_table`, while `place_graphic` and `drop_cells` open `session.edit`
 * themselves, since they also write an asset or the selection. For a sort, `sort_rows` turns the
 * texts into keys with `sort_key`, which tries `sort_number` before `lower`, and orders row
 * indexes with `sort_before`. Failures come back as unexpected values.
 */
#include "engine/cmd/table/content.h"

#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <locale.h>
#include <numeric>

#include <fmt/format.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include "base/ascii.h"
#include "doc/graphic.h"
#include "doc/table_grid.h"
#include "doc/white_space.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/selection.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"
#include "render/decode.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

// The ids repeat the command names listed in registry.cpp and go into the errors raised here, so a
// renamed command has to change in both places.
constexpr std::string_view k_place = "table.placeGraphic";
constexpr std::string_view k_text_cell = "table.textCell";
constexpr std::string_view k_drop = "table.dropCells";
constexpr std::string_view k_sort = "table.sortRows";

/// Full lower-casing in the root locale, never the process's; the text as it is should ICU refuse it.
std::string lower(std::string_view text) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode err = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr,
                            err);
  // The sink appends as the mapping runs, so after an error `out` may hold part of the text; the
  // failure path therefore copies the input.
  return U_SUCCESS(err) ? out : std::string(text);
}

using base::ascii_iequal;

/// The content box of the cell at (r, c) spanning `rows` × `cols`, from the stored sizes; none when
/// the table's tracks do not reach that far.
std::optional<std::pair<double, double>> content_box(const doc::Table& t, const doc::Cell& cell, std::size_t r,
                                                     std::size_t c) {
  // A stored span of 0 counts as 1, so a cell covers at least its own position.
  const std::size_t rows = std::max<std::uint32_t>(cell.row_span, 1);
  const std::size_t cols = std::max<std::uint32_t>(cell.col_span, 1);
  // The loops below index the tracks unchecked and rely on this bound.
  if (r + rows > t.nrows() || c + cols > t.ncols()) return std::nullopt;
  double w = 0, h = 0;
  for (std::size_t k = c; k < c + cols; ++k) w += t.columns[k].width;
  for (std::size_t k = r; k < r + rows; ++k) h += t.rows[k].height;
  // Insets are stored top, left, bottom, right, so 1 and 3 narrow the width while 0 and 2 reduce
  // the height.
  w -= cell.insets[1] + cell.insets[3];
  h -= cell.insets[0] + cell.insets[2];
  // Insets may exceed the cell: a 20 wide column with 12 on either side leaves -4, which is raised
  // to 1. The fitting in `place_graphic` thus gets a positive box.
  return std::pair{std::fmax(w, 1.0), std::fmax(h, 1.0)};
}

/// The x and y of an array parameter's first two elements, 0 where missing or not a number.
std::optional<geom::Point> drag_point(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_array()) return std::nullopt;
  const auto at = [&](std::size_t i) { return v->size() > i && (*v)[i].is_number() ? (*v)[i].get<double>() : 0.0; };
  return geom::Point{at(0), at(1)};
}

json::Value point_json(geom::Point p) { return json::Value::array({p.x, p.y}); }

}  // namespace

// [SECTION] Graphic cells

CmdResult place_graphic(Session& session, const json::Value& params) {
  namespace place = file::place;
  // 1.
  auto at = target(session, params, k_place);
  if (!at) return std::unexpected(std::move(at.error()));
  // 2. The checked reader: regular files only, a capped size, and the automation policy.
  auto source = place::read_source(params);
  if (!source) return std::unexpected(std::move(source.error()));
  doc::Asset asset;
  // Only the bytes are moved out of `source`; its name and path are still read further down.
  asset.bytes = base::Shared<doc::Bytes>(std::move(source->bytes));
  // 3.
  const auto pixels = place::pixel_size(asset.bytes, 0);
  if (!pixels) return std::unexpected(bad(k_place, "unsupported or corrupt image"));
  const auto natural = place::natural_size(asset.bytes, 0);
  // Written as "not greater than 0" so that a NaN is refused along with zero and negative sizes;
  // both values are divisors below.
  if (!natural || !(natural->first > 0) || !(natural->second > 0))
    return std::unexpected(bad(k_place, "invalid image dimensions"));
  const double nw = natural->first, nh = natural->second;
  // 4.
  const bool fill = str_param(params, "fit") == "fill";
  // 5.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Table* t = find_table(*(*state)->doc, at->story, at->table);
  if (!t) return std::unexpected(bad(k_place, "no table"));
  // 6.
  const doc::GridPos owner = t->owner(at->range.r0, at->range.c0);
  // A target position covered by a merged cell leads to the cell that owns it. The graphic is
  // stored at this owner position, and the reply names it too.
  const std::size_t r = owner.first, c = owner.second;
  const doc::Cell* cell = t->cell(r, c);
  if (!cell) return std::unexpected(bad(k_place, "no cell"));
  // 7.
  const auto box = content_box(*t, *cell, r, c);
  if (!box) return std::unexpected(bad(k_place, "invalid cell span"));
  const auto [bw, bh] = *box;
  // 8.
  const double sx = bw / nw, sy = bh / nh;
  // The smaller ratio shows the whole image, the larger one covers the box. A 200×200 image in a
  // 100×50 box has ratios 0.5 and 0.25: fitted it becomes 50×50 with offset (25, 0), filled it
  // becomes 100×100 with offset (0, -25) and overhangs by 25 above and below.
  const double scale = fill ? std::fmax(sx, sy) : std::fmin(sx, sy);
  // The offset is measured in box units from the already scaled size, so the scaling has to apply
  // before the translation.
  const geom::Affine xf =
      geom::Affine::translate({(bw - nw * scale) / 2, (bh - nh * scale) / 2}) * geom::Affine::scale(scale);
  // 9.
  if (auto valid = place::validate_placement(geom::Rect{0, 0, bw, bh}, xf, k_place, nw, nh); !valid)
    return std::unexpected(std::move(valid.error()));
  asset.name = source->name;
  asset.mime = std::string(render::image_mime(*asset.bytes));
  asset.link = source->path;
  asset.pixels = *pixels;
  const TableTarget where = *at;
  // 10.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The id comes from the document under edit, so it cannot be set before the edit opens. Story,
    // table and cell are looked up again here through their mutable accessors, because the
    // pointers used above lead into the read-only document.
    asset.id = doc::AssetId{d.alloc()};
    const doc::AssetId id = d.add_asset(std::move(asset));
    doc::Story* story = d.story_mut(where.story);
    if (!story) return std::unexpected(bad(k_place, "no story"));
    doc::Table* table = story->table_mut(where.table);
    if (!table) return std::unexpected(bad(k_place, "no table"));
    doc::Cell* target_cell = table->cell_mut(r, c);
    if (!target_cell) return std::unexpected(bad(k_place, fmt::format("no cell {},{}", r, c)));
    doc::Graphic g;
    g.asset = id;
    g.size = {nw, nh};
    g.xf = xf;
    // The chosen mode is kept beside the transform, which by itself would not tell fit from fill.
    g.auto_fit = fill ? doc::Fitting::fill_proportionally : doc::Fitting::fit_proportionally;
    g.fit_align = doc::center_ref;
    target_cell->graphic = std::move(g);
    clamp_selection(d, selection);
    // 11.
    return json::Value{{"asset", id.value}, {"row", r}, {"col", c}};
  });
}

// Works on the owners within the target range. A range without graphics still succeeds and leaves
// the cells alone.
CmdResult text_cell(Session& session, const json::Value& params) {
  auto at = target(session, params, k_text_cell);
  if (!at) return std::unexpected(std::move(at.error()));
  return edit_table(session, *at, k_text_cell, [&](doc::Table& t) -> CmdResult {
    for (const auto& [r, c] : t.selected_owners(at->range)) {
      // Only cells holding a graphic are written, so the others stay shared with earlier versions.
      const doc::Cell* cell = t.cell(r, c);
      if (cell && cell->graphic) t.cell_mut(r, c)->graphic.reset();
    }
    return ok();
  });
}

// [SECTION] Dragged rows and columns

CmdResult drop_cells(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> frame = id_param(params, "frame");
  // The three parameters are checked one by one so that the error names the one that is missing.
  if (!frame) return std::unexpected(bad(k_drop, "`frame` required"));
  const std::optional<geom::Point> from = drag_point(params, "from");
  if (!from) return std::unexpected(bad(k_drop, "`from` required"));
  const std::optional<geom::Point> to = drag_point(params, "to");
  if (!to) return std::unexpected(bad(k_drop, "`to` required"));
  // 2.
  const std::optional<CellAt> a = cell_at(session, doc::ItemId{*frame}, *from);
  // A point that hits no cell is no error here: `a` or `b` stays empty and the gesture is handled
  // as a text drag.
  const std::optional<CellAt> b = cell_at(session, doc::ItemId{*frame}, *to);
  // 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::TableSel> sel = (*state)->selection.cells;
  const doc::Table* t = sel ? find_table(*(*state)->doc, sel->story, sel->table) : nullptr;
  bool rows = false;
  bool block = false;
  if (sel && t && a && b && a->story == sel->story && a->table == sel->table && b->story == sel->story &&
      b->table == sel->table && t->nrows() > 0 && t->ncols() > 0) {
    const doc::CellRange& range = sel->range;
    const auto owners = t->selected_owners(range);
    // The press may land on a covered position of a merged cell, so it is mapped to its owner
    // before being looked up among the selected owners.
    const doc::GridPos hit = t->owner(a->row, a->col);
    const bool in_selection = std::ranges::find(owners, hit) != owners.end();
    // Range ends are inclusive, so with 4 columns whole rows means c0 = 0 and c1 = 3.
    const bool whole_rows = range.c0 == 0 && range.c1 + 1 == t->ncols();
    const bool whole_cols = range.r0 == 0 && range.r1 + 1 == t->nrows();
    block = in_selection && (whole_rows || whole_cols);
    // With the whole table selected both tests hold and rows win; a drop then falls inside the
    // block and moves nothing.
    rows = whole_rows;
  }
  // 7. A text drag.
  if (!block) {
    // The caret has to stand at `from` first, as it is the end the second command extends from. If
    // it cannot be placed, that failure is the result.
    auto caret = session.execute("text.placeCaret", json::Value{{"frame", *frame}, {"point", point_json(*from)}});
    if (!caret) return caret;
    return session.execute("text.extendTo", json::Value{{"frame", *frame}, {"point", point_json(*to)}});
  }
  // 4.
  const doc::CellRange range = sel->range;
  const std::size_t first = rows ? range.r0 : range.c0;
  const std::size_t last = rows ? range.r1 : range.c1;
  const std::size_t drop = rows ? b->row : b->col;
  // A drop inside the block returns before an edit is opened.
  if (drop >= first && drop <= last) return json::Value{{"moved", 0}};
  // 5.
  const std::size_t count = last - first + 1;
  // Moving forward, the block ends on the drop position; moving back, it starts there. Rows 1 to 2
  // dropped on row 4 start at 4 - 2 + 1 = 3, and dropped on row 0 they start at 0.
  const std::size_t start = drop > last ? drop - count + 1 : drop;
  const doc::TableSel at = *sel;
  auto done = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Story* story = d.story_mut(at.story);
    doc::Table* table = story ? story->table_mut(at.table) : nullptr;
    if (!table) return std::unexpected(bad(k_drop, "no table"));
    const auto move = [&](std::size_t f, std::size_t g) { return rows ? table->move_row(f, g) : table->move_col(f, g); };
    for (std::size_t i = 0; i < count; ++i) {
      // Forward, each move closes the gap at `first`, so the next row of the block is found there
      // again: A B C D E with B and C dropped on 4 goes through A C D E B to A D E B C. Backward,
      // rows not yet moved keep their index, so source and destination advance together.
      auto moved = drop > last ? move(first, drop) : move(first + i, drop + i);
      if (!moved) return std::unexpected(bad(k_drop, moved.error()));
    }
    // The selection follows the block; the other axis keeps its full extent from the copied range.
    doc::CellRange next = range;
    if (rows) {
      next.r0 = start;
      next.r1 = start + count - 1;
    } else {
      next.c0 = start;
      next.c1 = start + count - 1;
    }
    selection.cells = doc::TableSel{at.story, at.table, next};
    clamp_selection(d, selection);
    return ok();
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // 6.
  return json::Value{{"moved", count}, {"to", start}};
}

// [SECTION] Sorting

std::optional<double> sort_number(std::string_view key) {
  // Commas are dropped wherever they stand, without a check of the grouping: "1,234" and "12,34"
  // both read as 1234.
  std::string digits;
  digits.reserve(key.size());
  for (const char ch : key)
    if (ch != ',') digits.push_back(ch);
  std::string_view s = digits;
  // `from_chars` accepts no leading plus, hence the removal. Without the second test "+-5" would
  // read as -5.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
  }
  // A key of commas alone, or a lone "+", ends here and is sorted as text.
  if (s.empty()) return std::nullopt;
  const std::string_view body = s.starts_with('-') ? s.substr(1) : s;
  // `from_chars` also reads "nan(…)" and payloads; only the plain words count here.
  if (!body.empty() && base::ascii_letter(body[0])) {
    if (ascii_iequal(body, "inf") || ascii_iequal(body, "infinity"))
      return s.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
    // One NaN, whatever its sign, so that every NaN sorts after infinity.
    if (ascii_iequal(body, "nan")) return std::nan("");
    return std::nullopt;
  }
  double out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  // Anything left over makes the key a text: "12 kg" stops at the space, and "0x10" stops at the x
  // after reading 0. The test precedes the range check because an out-of-range number is still
  // consumed whole, so "1e999" passes on while "1e999x" is refused.
  if (end != s.data() + s.size()) return std::nullopt;
  // Out of range: the nearest value the type holds (infinity or a tiny or zero number), read as C
  // reads it, never in the process's locale.
  if (ec == std::errc::result_out_of_range) {
    // Created on the first out-of-range key and kept for the life of the process.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string text(s);
    // `strtod_l` needs a terminated string, which the view does not promise. "1e999" becomes
    // infinity and "1e-999" becomes 0.
    return strtod_l(text.c_str(), nullptr, c_locale);
  }
  if (ec != std::errc{}) return std::nullopt;
  return out;
}

SortKey sort_key(std::string_view text) {
  const std::string_view key = doc::trim_white_space(text);
  // A cell holding nothing but white space sorts with the empty ones.
  if (key.empty()) return {};
  // The condition tests whether a number was read, not its value, so "0" is a number key.
  if (const auto n = sort_number(key)) return SortKey{SortKey::Kind::number, *n, {}};
  return SortKey{SortKey::Kind::text, 0, lower(key)};
}

bool sort_before(const SortKey& a, const SortKey& b) {
  // Kinds rank by the order of the enumerators in `SortKey::Kind`; reordering them changes every
  // mixed sort. The texts "apple", "10", "" and "9" sort as "", "9", "10", "apple".
  if (a.kind != b.kind) return a.kind < b.kind;
  switch (a.kind) {
    case SortKey::Kind::empty:
      return false;
    case SortKey::Kind::number:
      // A plain `<` would make NaN equivalent to all numbers at once, which breaks the ordering
      // `stable_sort` depends on.
      return std::strong_order(a.number, b.number) < 0;
    case SortKey::Kind::text:
      // Strings compare as unsigned bytes, which for UTF-8 is code point order, not a language's
      // alphabet.
      return a.text < b.text;
  }
  return false;
}

CmdResult sort_rows(Session& session, const json::Value& params) {
  // 1.
  auto at = target(session, params, k_sort);
  if (!at) return std::unexpected(std::move(at.error()));
  // Without `column`, the first column of the target range decides.
  const std::size_t column = id_param(params, "column").value_or(at->range.c0);
  const bool descending = bool_or(params, "descending", false);
  // The checks run on the table being edited, before anything is written. A cell spanning rows
  // refuses the sort wherever it stands, header included, because rows move singly and would part
  // it from its covered positions; column spans stay within one row and move with it.
  return edit_table(session, *at, k_sort, [&](doc::Table& t) -> CmdResult {
    // 2.
    if (column >= t.ncols()) return std::unexpected(bad(k_sort, fmt::format("no column {}", column)));
    // 3.
    for (const doc::Cell& cell : t.cells)
      if (cell.row_span > 1) return std::unexpected(bad(k_sort, "unmerge cells that span rows first"));
    const std::size_t cols = t.ncols();
    // Indexes below are computed as row times `cols` plus column, which holds only for a
    // completely filled grid.
    if (t.cells.size() != t.nrows() * cols) return std::unexpected(bad(k_sort, "no such row"));
    // 4.
    const std::size_t lo = std::min(t.header_rows(), t.nrows());
    // Ten rows with 2 header and 1 footer row give lo = 2, hi = 9 and n = 7. The inner minimum
    // limits the footer to what the header leaves, so the unsigned subtraction cannot wrap; 3 and
    // 3 on a table of 4 rows give an empty body.
    const std::size_t hi = std::max(lo, t.nrows() - std::min(t.footer_rows(), t.nrows() - lo));
    const std::size_t n = hi - lo;
    // 5. Keys are read once per row, and the order is total, so the sort never sees an
    // inconsistent comparison.
    // One walk for every position's owner: asking per row would walk the table once a row.
    const std::vector<doc::GridPos> owners = t.owners();
    std::vector<SortKey> keys;
    keys.reserve(n);
    for (std::size_t r = lo; r < hi; ++r) {
      // Where a cell spans columns over the sort column, its owner's text supplies the key.
      const auto [orow, ocol] = owners[r * cols + column];
      const doc::Cell* cell = t.cell(orow, ocol);
      keys.push_back(cell ? sort_key(cell->text.text()) : SortKey{});
    }
    // Entry i will name the old body row, counted from `lo`, that ends up at body position i.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t x, std::size_t y) {
      // Descending swaps the arguments instead of reversing the result, so rows with equal keys
      // keep their present order in both directions.
      return descending ? sort_before(keys[y], keys[x]) : sort_before(keys[x], keys[y]);
    });
    // 6. Handles move, not cells: an unchanged row stays shared with the table before.
    const std::vector<doc::Row> old_rows(t.rows.begin() + static_cast<std::ptrdiff_t>(lo),
                                         t.rows.begin() + static_cast<std::ptrdiff_t>(hi));
    // Both slices are copied before the first write, since the loop overwrites positions it has
    // yet to read.
    const std::vector<doc::CellList::Handle> old_cells(t.cells.handles().begin() + static_cast<std::ptrdiff_t>(lo * cols),
                                                       t.cells.handles().begin() + static_cast<std::ptrdiff_t>(hi * cols));
    for (std::size_t i = 0; i < n; ++i) {
      // Keys 30, 10, 20 give the order 1, 2, 0, so the first body position takes old row 1. The
      // row record travels with its cells, which keeps a row's height with its content.
      t.rows[lo + i] = old_rows[order[i]];
      for (std::size_t c = 0; c < cols; ++c) t.cells.set((lo + i) * cols + c, old_cells[order[i] * cols + c]);
    }
    // 7.
    return json::Value{{"sorted", n}};
  });
}

}  // namespace vt::engine::cmd::table
