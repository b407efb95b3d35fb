/*
 * Reads and edits the fill, content settings and edge strokes of a range of table cells.
 * Parameters are first parsed and checked into edit records, so a bad one is refused before the
 * table is touched. `EdgeSel::sides` maps the edges chosen for a range to the four sides of each
 * cell, in the order top, left, bottom, right that every side index here follows. `set_cell` notes
 * the strokes drawn before the edit, writes the target cells, and then has
 * `mirror_edited_cell_edges` copy the border sides to the neighbours outside the range.
 * `get_cell_stroke` walks the same edges read-only and answers null where they disagree. Both
 * compare cells and strokes by address, since untouched cells can share one object.
 */
#include "engine/cmd/table/cell.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "base/enum_names.h"
#include "compose/table.h"
#include "doc/paint.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;
namespace placed = ::vt::compose::table;

namespace {

// JSON null counts as absent, so a caller can send null for "leave this alone". The pointer leads
// into `params`.
const json::Value* present(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() || it->is_null() ? nullptr : &*it;
}

// The types a bare name describes in full. A bare "dashed" is handled in `StrokeEdit::parse`,
// because its pattern depends on the weight.
constexpr std::string_view k_plain_types[] = {"solid",        "dotted",        "thickThin", "thinThick",
                                              "thinThin",     "thickThick",    "thinThickThin",
                                              "thickThinThick", "wavy",        "hashed"};

std::expected<doc::StrokeType, EngineError> read_type(const doc::Document& document, const json::Value& v,
                                                      std::string_view id) {
  if (v.is_string()) {
    const std::string& name = v.get_ref<const std::string&>();
    if (std::ranges::find(k_plain_types, name) == std::end(k_plain_types))
      return std::unexpected(bad(id, fmt::format("unknown stroke type {}", v.dump())));
    // The name is wrapped as {"kind": name}, so both spellings go through the same reader.
    auto read = json::from_value<doc::StrokeType>(json::Value{{"kind", name}});
    if (!read) return std::unexpected(bad(id, read.error().message));
    return *read;
  }
  if (!v.is_object()) return std::unexpected(bad(id, fmt::format("unknown stroke type {}", v.dump())));
  auto read = json::from_value<doc::StrokeType>(v);
  if (!read) return std::unexpected(bad(id, fmt::format("bad stroke type: {}", read.error().message)));
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&read->kind);
      dashed && !doc::StrokeType::valid_dash_pattern(dashed->pattern))
    return std::unexpected(bad(id, "a dash pattern needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, not all 0"));
  if (const auto* stripes = std::get_if<doc::StrokeType::Stripes>(&read->kind)) {
    // An empty list of bands passes, as `all_of` holds for nothing.
    const bool sound = stripes->bands.size() <= 64 && std::ranges::all_of(stripes->bands, [](const doc::StripeBand& b) {
      return std::isfinite(b.start) && std::isfinite(b.width) && b.start >= 0 && b.width >= 0;
    });
    if (!sound) return std::unexpected(bad(id, "stripes need up to 64 bands of non-negative numbers"));
  }
  // A style is stored by name only, so the name has to exist in the document at this point.
  if (const auto* style = std::get_if<doc::StrokeType::Style>(&read->kind)) {
    const bool known = std::ranges::any_of(document.stroke_styles,
                                           [&](const doc::StrokeStyleDef& s) { return s.name == style->name; });
    if (!known) return std::unexpected(bad(id, fmt::format("no stroke style `{}`", style->name)));
  }
  return *read;
}

}  // namespace

std::optional<std::array<double, 4>> insets_param(const json::Value& params) {
  const json::Value* v = present(params, "insets");
  if (!v) return std::nullopt;
  // A side that is negative, NaN or not a number becomes 0 instead of failing the command: [4,
  // "x", -2, 6] gives 4, 0, 0, 6.
  const auto side = [](const json::Value& x) { return x.is_number() ? std::max(0.0, x.get<double>()) : 0.0; };
  if (v->is_number()) {
    const double all = side(*v);
    return std::array<double, 4>{all, all, all, all};
  }
  // An array of another length falls through and reads as no insets given, so the cells keep
  // theirs.
  if (v->is_array() && v->size() == 4) return std::array<double, 4>{side((*v)[0]), side((*v)[1]), side((*v)[2]), side((*v)[3])};
  return std::nullopt;
}

std::expected<std::optional<std::string>, EngineError> swatch_in(const doc::Document& document,
                                                                 const json::Value& params,
                                                                 std::initializer_list<std::string_view> keys,
                                                                 std::string_view id) {
  // The first key that is present decides; later ones are then not even checked. With {"gapColor",
  // "gapSwatch"}, the second counts only when the first is missing or null.
  for (std::string_view key : keys) {
    const json::Value* v = present(params, key);
    if (!v) continue;
    if (!v->is_string()) return std::unexpected(bad(id, fmt::format("{} must be a swatch name", key)));
    const std::string& name = v->get_ref<const std::string&>();
    // "[None]" is accepted without a lookup, whether or not the document lists it.
    if (name != "[None]" && !document.swatch(name))
      return std::unexpected(bad(id, fmt::format("no swatch `{}`", name)));
    return name;
  }
  return std::nullopt;
}

// Has three outcomes: an empty optional for an absent key, the number, or an error for a value of
// the wrong type, one that is not finite or one outside 0..max. Callers must test the outer result
// before the inner one.
std::expected<std::optional<double>, EngineError> num_in(const json::Value& params, std::string_view key,
                                                         std::string_view id, double max) {
  const json::Value* v = present(params, key);
  if (!v) return std::nullopt;
  if (v->is_number()) {
    const double x = v->get<double>();
    if (std::isfinite(x) && x >= 0 && x <= max) return x;
  }
  return std::unexpected(bad(id, fmt::format("{} must be a number from {} to {}", key, 0, max)));
}

std::expected<StrokeEdit, EngineError> StrokeEdit::parse(const doc::Document& document, const json::Value& value,
                                                         std::string_view id) {
  if (!value.is_object()) return std::unexpected(bad(id, "stroke must be an object"));
  // Attributes left empty are not touched by `apply`, so {"color": …} alone keeps the weight, type
  // and gap.
  StrokeEdit out;
  auto weight = num_in(value, "weight", id, k_max_stroke_weight);
  if (!weight) return std::unexpected(std::move(weight.error()));
  out.attrs.weight = *weight;
  auto color = swatch_in(document, value, {"color"}, id);
  if (!color) return std::unexpected(std::move(color.error()));
  out.attrs.color = std::move(*color);
  auto tint = num_in(value, "tint", id, 1);
  if (!tint) return std::unexpected(std::move(tint.error()));
  if (*tint) out.attrs.tint = static_cast<float>(**tint);
  auto gap = swatch_in(document, value, {"gapColor", "gapSwatch"}, id);
  if (!gap) return std::unexpected(std::move(gap.error()));
  out.attrs.gap_color = std::move(*gap);
  auto gap_tint = num_in(value, "gapTint", id, 1);
  if (!gap_tint) return std::unexpected(std::move(gap_tint.error()));
  if (*gap_tint) out.attrs.gap_tint = static_cast<float>(**gap_tint);
  if (const json::Value* type = present(value, "type")) {
    // The default pattern is a multiple of the weight, and the weight may come from the stroke
    // being edited, which is unknown here. An empty pattern and the flag are kept until `apply`
    // can work it out.
    if (type->is_string() && type->get_ref<const std::string&>() == "dashed") {
      out.attrs.kind = doc::StrokeType{doc::StrokeType::Dashed{}};
      out.default_dashes = true;
    } else {
      auto kind = read_type(document, *type, id);
      if (!kind) return std::unexpected(std::move(kind.error()));
      out.attrs.kind = std::move(*kind);
    }
  }
  return out;
}

doc::CellStroke StrokeEdit::apply(doc::CellStroke stroke) const {
  // Must come first, because the default dashes below are sized by the weight after the edit.
  attrs.apply_to(stroke);
  if (default_dashes) {
    // Weights under 1 count as 1, which keeps the dashes from shrinking to nothing: a weight of 2
    // gives lengths 6 and 4, a weight of 0.5 gives 3 and 2.
    const double w = stroke.weight < 1 ? 1.0 : stroke.weight;
    stroke.kind = doc::StrokeType{doc::StrokeType::Dashed{{3 * w, 2 * w}}};
  }
  return stroke;
}

// Takes one name or an array of names, whose choices add up. An absent or null value chooses every
// edge.
std::expected<EdgeSel, EngineError> EdgeSel::parse(const json::Value* value, std::string_view id) {
  EdgeSel all{true, true, true, true, true, true};
  if (!value || value->is_null()) return all;
  const auto unknown = [&](const json::Value& v) {
    return std::unexpected(bad(
        id, fmt::format("unknown edge {}; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical",
                        v.dump())));
  };
  // A single name becomes an array of one, so the loop below handles both forms.
  json::Value names = value->is_string() ? json::Value::array({*value}) : *value;
  if (!names.is_array()) return unknown(*value);
  EdgeSel out;
  for (const json::Value& n : names) {
    if (!n.is_string()) return unknown(n);
    const std::string& name = n.get_ref<const std::string&>();
    if (name == "all") {
      out = all;
    } else if (name == "outer") {
      out.top = out.left = out.bottom = out.right = true;
    } else if (name == "inner") {
      out.inner_horizontal = out.inner_vertical = true;
    } else if (name == "top") {
      out.top = true;
    } else if (name == "left") {
      out.left = true;
    } else if (name == "bottom") {
      out.bottom = true;
    } else if (name == "right") {
      out.right = true;
    } else if (name == "innerHorizontal") {
      out.inner_horizontal = true;
    } else if (name == "innerVertical") {
      out.inner_vertical = true;
    } else {
      return unknown(n);
    }
  }
  // Only an empty array gets here, since each known name sets at least one edge.
  if (out == EdgeSel{}) return std::unexpected(bad(id, "no edges chosen"));
  return out;
}

// Decides for each side of a cell whether it lies inside the range or on its border. For rows 1–3
// and columns 0–2, left to right, the single cell at row 1, column 0 gets `top`, `left`,
// `inner_horizontal` for its bottom and `inner_vertical` for its right. Pass a range already grown
// to whole merged cells; the comparisons rely on no cell sticking out of it.
std::array<bool, 4> EdgeSel::sides(const doc::CellRange& range, std::size_t row, std::size_t col,
                                   std::uint32_t row_span, std::uint32_t col_span, bool right_to_left) const {
  // A span of 0 counts as 1; otherwise the unsigned subtraction would end before the cell's own
  // row.
  const std::size_t last_row = row + std::max<std::uint32_t>(row_span, 1) - 1;
  const std::size_t last_col = col + std::max<std::uint32_t>(col_span, 1) - 1;
  // Column 0 is drawn rightmost in a right-to-left table: the drawn left side is at the last column.
  const bool first_col_inner = range.c0 < col;
  const bool last_col_inner = last_col < range.c1;
  const bool left_inner = right_to_left ? last_col_inner : first_col_inner;
  const bool right_inner = right_to_left ? first_col_inner : last_col_inner;
  return {range.r0 < row ? inner_horizontal : top, left_inner ? inner_vertical : left,
          last_row < range.r1 ? inner_horizontal : bottom, right_inner ? inner_vertical : right};
}

// Either value may be missing, and each is set independently of the other.
std::expected<std::pair<std::optional<doc::FirstBaseline>, std::optional<double>>, EngineError>
first_baseline_params(const json::Value& params, std::string_view id) {
  std::pair<std::optional<doc::FirstBaseline>, std::optional<double>> out;
  if (const json::Value* v = present(params, "firstBaseline")) {
    auto kind = json::from_value<doc::FirstBaseline>(*v);
    if (!kind) return std::unexpected(bad(id, fmt::format("firstBaseline: {}", kind.error().message)));
    out.first = *kind;
  }
  if (const json::Value* v = present(params, "firstBaselineMin")) {
    // The -1 stands for a value that is not a number, so the range test below refuses it as well.
    const double x = v->is_number() ? v->get<double>() : -1;
    if (!(std::isfinite(x) && x >= 0 && x <= k_max_first_baseline_min))
      return std::unexpected(
          bad(id, fmt::format("firstBaselineMin: a number of points from 0 to {}", k_max_first_baseline_min)));
    out.second = x;
  }
  return out;
}

// Holds one flag per side, four to a position, row by row: 2 rows of 3 columns take 24. An
// inverted range is caught before the unsigned subtractions could wrap, and gives an empty set.
RangeSides::RangeSides(const doc::CellRange& range)
    : range_(range),
      set_(range.r1 < range.r0 || range.c1 < range.c0
               ? 0
               : (range.r1 - range.r0 + 1) * (range.c1 - range.c0 + 1) * 4,
           false) {}

// For rows 1–2 and columns 2–4, side 1 of row 2, column 3 is ((1 × 3) + 1) × 4 + 1 = 17. Positions
// outside the range give none.
std::optional<std::size_t> RangeSides::index(std::size_t row, std::size_t col, std::size_t side) const {
  if (row < range_.r0 || row > range_.r1 || col < range_.c0 || col > range_.c1 || side > 3) return std::nullopt;
  return ((row - range_.r0) * (range_.c1 - range_.c0 + 1) + (col - range_.c0)) * 4 + side;
}

// Asking about a position outside the range is allowed and answers false, whereas `insert` treats
// it as a broken precondition.
bool RangeSides::contains(std::size_t row, std::size_t col, std::size_t side) const {
  const auto i = index(row, col, side);
  return i && *i < set_.size() && set_[*i];
}

void RangeSides::insert(std::size_t row, std::size_t col, std::size_t side) {
  const auto i = index(row, col, side);
  VT_CHECK(i && *i < set_.size(), "a side outside the edited range");
  set_[*i] = true;
}

// Returns a priority above every one in the table and at least 1: a highest value of 7 gives 8,
// and a highest of 0 or less gives 1. It can write to the table, so addresses of cells taken
// before the call may no longer hold.
std::int32_t next_cell_stroke_priority(doc::Table& table) {
  if (table.cells.empty()) return 1;
  constexpr std::int32_t k_top = std::numeric_limits<std::int32_t>::max();
  std::int32_t m = std::numeric_limits<std::int32_t>::min();
  for (const doc::Cell& c : table.cells)
    for (std::int32_t p : c.stroke_priorities) m = std::max(m, p);
  if (m < k_top) return m < 0 ? 1 : m + 1;
  // The highest number is in use, so adding 1 would overflow. The positive priorities are
  // renumbered from 1 in the same order, which keeps their ranking: 5, 9 and the maximum become 1,
  // 2 and 3, and the result is 4. Zero and negative ones stay as they are.
  std::set<std::int32_t> distinct;
  for (const doc::Cell& c : table.cells)
    for (std::int32_t p : c.stroke_priorities)
      if (p > 0) distinct.insert(p);
  std::map<std::int32_t, std::int32_t> renumbered;
  std::int32_t next = 0;
  for (std::int32_t p : distinct) renumbered.emplace(p, next < k_top ? ++next : next);
  // Only the cells whose priorities change are written.
  for (std::size_t i = 0; i < table.cells.size(); ++i) {
    const auto& was = table.cells[i].stroke_priorities;
    if (std::ranges::none_of(was, [&](std::int32_t p) { return p > 0 && renumbered.at(p) != p; })) continue;
    for (std::int32_t& p : table.cells.mut(i).stroke_priorities)
      if (p > 0) p = renumbered.at(p);
  }
  // The count of distinct priorities is also the highest one now in use. It is capped so that
  // adding 1 still fits.
  return static_cast<std::int32_t>(std::min<std::size_t>(distinct.size(), k_top - 1)) + 1;
}

// `owners` must be the list `owners()` gives for this same table. There is no result when the
// position has no cell or `side` is above 3.
std::optional<doc::CellStroke> drawn_side(const doc::Table& table, std::span<const doc::GridPos> owners,
                                          std::size_t row, std::size_t col, std::size_t side) {
  const doc::Cell* cell = table.cell(row, col);
  if (!cell || side > 3) return std::nullopt;
  placed::SideStrokeReader sides(table, owners);
  const auto segments = sides.read(row, col, side);
  // A long side can meet several neighbours with different strokes; the first segment speaks for
  // the whole side. The cell's own stroke is used only when no segment is found.
  if (!segments.empty()) return *segments.front().stroke;
  return cell->strokes[side];
}

namespace {

/// A value that is the same for every part, or mixed once two differ.
template <class T>
struct Slot {
  // Empty until the first merge. Once `mixed` is set it stays set, and the value kept here no
  // longer means anything.
  std::optional<T> value;
  bool mixed = false;
  void merge(const T& v) {
    if (mixed) return;
    if (!value) {
      value = v;
    } else if (!(*value == v)) {
      mixed = true;
    }
  }
  template <class F>
  [[nodiscard]] json::Value get(F&& to_json) const {
    // Differing values and no values at all both come out as JSON null.
    return value && !mixed ? to_json(*value) : json::Value();
  }
};

/// Addresses of values merged lately, one per slot: merging a value again changes nothing, and
/// cells never written share one object, so a value met again by address is skipped.
template <class T>
class MergedAlready {
 public:
  /// False when the value at `p` is remembered as merged; else remembers it.
  [[nodiscard]] bool first_time(const T* p) {
    // Dividing by the size puts neighbouring array elements in neighbouring slots. When two
    // addresses meet in one slot the newer replaces the older, which costs only a repeated merge.
    const auto slot = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p) / sizeof(T)) % seen_.size();
    if (seen_[slot] == p) return false;
    seen_[slot] = p;
    return true;
  }

 private:
  // The slots start as null, so a null pointer would look as if it were remembered; both callers
  // test for null first.
  std::array<const T*, 64> seen_{};
};

/// A single-precision value as its shortest float form reads.
json::Value float_json(float v) {
  // Widening 0.1f directly would give 0.10000000149011612, while its text "0.1" parses to the
  // number a reader expects. A value whose text is not JSON, such as NaN, is passed on directly.
  auto parsed = json::parse(fmt::format("{}", v));
  return parsed ? std::move(*parsed) : json::Value(v);
}

// Parsed back from the compact text, so the answer holds the numbers as that text writes them.
json::Value kind_json(const doc::StrokeType& kind) {
  auto parsed = json::parse(json::to_text(kind, json::Style::compact));
  return parsed ? std::move(*parsed) : json::to_value(kind);
}

template <class T>
json::Value plain_json(const T& v) {
  return json::Value(v);
}

}  // namespace

// Returns each stroke attribute the chosen edges agree on, and in "edges" how many edges were
// looked at. The fill and its tint come from the cells of the range asked for, whatever edges are
// chosen.
CmdResult get_cell_stroke(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "table.getCellStroke";
  auto at = target(session, params, k_id);
  if (!at) return std::unexpected(std::move(at.error()));
  const json::Value* edges_param = params.is_object() && params.contains("edges") ? &params["edges"] : nullptr;
  auto edges = EdgeSel::parse(edges_param, k_id);
  if (!edges) return std::unexpected(std::move(edges.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Table* found = find_table(*(*state)->doc, at->story, at->table);
  if (!found) return std::unexpected(bad(k_id, "no table"));
  const doc::Table& t = *found;
  const doc::CellRange& asked = at->range;
  // Both ranges are needed: `asked` decides which cells are targets, while the grown one decides
  // which of their sides are inner.
  const doc::CellRange range = t.expand_range(asked);
  const std::vector<doc::GridPos> owners = t.owners();
  const bool rtl = t.options.direction == doc::TextDirection::right_to_left;
  const std::size_t nrows = t.nrows(), ncols = t.ncols();
  // `Table::cell` inlined for the owner of a position: the walk asks for both sides of every
  // segment of the grid.
  const auto owner_at = [&](std::size_t r, std::size_t c) -> placed::CellRef {
    // A position covered by a merged cell leads to that cell's owner, so all its positions give
    // the same reference. The cell is null when the owner lies outside the grid or the cell list.
    const doc::GridPos o = owners[r * ncols + c];
    const std::size_t i = o.first * ncols + o.second;
    return {o.first, o.second, o.first < nrows && o.second < ncols && i < t.cells.size() ? &t.cells[i] : nullptr};
  };
  // The sides of the cell the edge choice takes, one bit each (1 << side), when the cell is a
  // target: its area meets the range asked for.
  const auto taken = [&](const placed::CellRef& c) -> std::uint8_t {
    if (c.cell == nullptr) return 0;
    const std::size_t last_row = c.row + std::max<std::uint32_t>(c.cell->row_span, 1) - 1;
    const std::size_t last_col = c.col + std::max<std::uint32_t>(c.cell->col_span, 1) - 1;
    if (c.row > asked.r1 || last_row < asked.r0 || c.col > asked.c1 || last_col < asked.c0) return 0;
    const std::array<bool, 4> chosen = edges->sides(range, c.row, c.col, c.cell->row_span, c.cell->col_span, rtl);
    // Top is 1, left 2, bottom 4 and right 8, so top and right together give 9; the walk below
    // tests these bits.
    return static_cast<std::uint8_t>(chosen[0] | chosen[1] << 1 | chosen[2] << 2 | chosen[3] << 3);
  };

  Slot<double> weight;
  Slot<std::string> color, gap_color, fill;
  Slot<float> tint, gap_tint, fill_tint;
  Slot<doc::StrokeType> type;
  std::size_t counted = 0;
  MergedAlready<doc::Cell> cells_merged;
  MergedAlready<doc::CellStroke> strokes_merged;
  // An edge counts even when it has no stroke or its stroke was merged before, so "edges" is the
  // number of edges and not of different strokes.
  const auto count = [&](const doc::CellStroke* s) {
    ++counted;
    if (s == nullptr || !strokes_merged.first_time(s)) return;
    weight.merge(s->weight);
    color.merge(s->color);
    tint.merge(s->tint);
    type.merge(s->kind);
    gap_color.merge(s->gap_color);
    gap_tint.merge(s->gap_tint);
  };
  // Also makes sure there is at least one row and one column, without which `nrows - 1` and `ncols
  // - 1` would wrap around.
  if (asked.r0 < nrows && asked.c0 < ncols && asked.r0 <= asked.r1 && asked.c0 <= asked.c1) {
    for (std::size_t r = asked.r0; r <= std::min(asked.r1, nrows - 1); ++r)
      for (std::size_t c = asked.c0; c <= std::min(asked.c1, ncols - 1); ++c)
        if (const doc::Cell* cell = owner_at(r, c).cell; cell && cells_merged.first_time(cell)) {
          fill.merge(cell->fill);
          fill_tint.merge(cell->fill_tint);
        }
    // Each segment of the grid in the grown range is met once, row by row: the line above the
    // row, then the lines beside it. A line between two cells (or a cell and the table's edge) is
    // one edge however many segments it has: a run of segments between the same two cells counts,
    // and is read, at its first segment.
    // The two cells of a segment, the table's edge as a position past the grid; a run starts
    // wherever the pair differs from the one met last on the line (`k_no_run` before the first).
    using Pair = std::pair<doc::GridPos, doc::GridPos>;
    static constexpr std::size_t k_edge = std::numeric_limits<std::size_t>::max();
    // Its second members are 0, while `pair_of` writes `k_edge` in both places for a missing cell.
    // No real pair equals it, so the first segment on a line starts a run.
    static constexpr Pair k_no_run{{k_edge, 0}, {k_edge, 0}};
    const auto pair_of = [](const placed::CellRef& a, const placed::CellRef& b) {
      return Pair{a.cell ? doc::GridPos{a.row, a.col} : doc::GridPos{k_edge, k_edge},
                  b.cell ? doc::GridPos{b.row, b.col} : doc::GridPos{k_edge, k_edge}};
    };
    const auto one_cell = [](const placed::CellRef& a, const placed::CellRef& b) {
      return a.cell && b.cell && a.row == b.row && a.col == b.col;
    };
    const std::size_t r0 = range.r0, r1 = std::min(range.r1, nrows - 1);
    const std::size_t c0 = range.c0, c1 = std::min(range.c1, ncols - 1);
    // Two rows of owners with their taken sides, from column c0 - 1 to c1 + 1 (the table's edge
    // where the grid ends): each position is looked up once.
    struct At {
      placed::CellRef ref;
      std::uint8_t taken = 0;
    };
    // One extra column on each side: for columns 2–4 the rows hold columns 1–5, which is 5
    // entries.
    const std::size_t width = c1 - c0 + 3;
    std::vector<At> above(width), below(width);
    const auto row_of = [&](std::vector<At>& row, std::size_t r) {
      for (std::size_t x = 0; x < width; ++x) {
        // Entry 0 stands for column c0 - 1, which does not exist when c0 is 0; that is tested
        // before the subtraction could wrap.
        const bool inside = r < nrows && (x > 0 || c0 > 0) && c0 + x - 1 < ncols;
        row[x] = inside ? At{owner_at(r, c0 + x - 1), 0} : At{};
        row[x].taken = taken(row[x].ref);
      }
    };
    // The pair met last on each vertical line, for the runs down the lines.
    std::vector<Pair> down(width - 1, k_no_run);
    const placed::SideStrokeReader sides(t, owners);
    // At the top of the table there is no row to read, and `above` keeps its empty entries, which
    // stand for the table's edge.
    if (r0 > 0) row_of(above, r0 - 1);
    for (std::size_t line = r0; line <= r1 + 1; ++line) {
      row_of(below, line);
      // Starts afresh on each line, unlike `down`, which is kept from row to row because vertical
      // lines run on through the rows.
      Pair across = k_no_run;
      // The outer two entries are skipped, as they lie beside the range; only the vertical walk
      // needs them.
      for (std::size_t x = 1; x + 1 < width; ++x) {
        const At& a = above[x];
        const At& b = below[x];
        // Both sides belong to one merged cell, so no edge runs here. The run is ended too, and an
        // edge met after the gap counts as a new one.
        if (one_cell(a.ref, b.ref)) {
          across = k_no_run;
          continue;
        }
        const Pair pair = pair_of(a.ref, b.ref);
        if (across == pair) continue;
        across = pair;
        // The line is the bottom (4) of the cell above and the top (1) of the cell below. It is
        // enough that one of them is a target with that side chosen, and it counts once even if
        // both are.
        if ((a.taken & 4) || (b.taken & 1)) count(sides.between_rows(a.ref, b.ref, line));
      }
      // The row under the last line is outside the range, so its vertical lines are not looked at.
      if (line > r1) break;
      for (std::size_t x = 0; x + 1 < width; ++x) {
        const At& lower = below[x];
        const At& higher = below[x + 1];
        Pair& last = down[x];
        if (one_cell(lower.ref, higher.ref)) {
          last = k_no_run;
          continue;
        }
        const Pair pair = pair_of(lower.ref, higher.ref);
        if (last == pair) continue;
        last = pair;
        // Column 0 is drawn rightmost in a right-to-left table: there the lower column's drawn left
        // side meets the higher column's drawn right side.
        if (rtl ? (lower.taken & 2) || (higher.taken & 8) : (lower.taken & 8) || (higher.taken & 2))
          count(sides.between_cols(lower.ref, higher.ref, line));
      }
      // The row just read is the upper one for the next line; its old storage is filled again by
      // `row_of`.
      std::swap(above, below);
    }
  }
  const auto str = plain_json<std::string>;
  return json::Value{{"weight", weight.get(plain_json<double>)}, {"color", color.get(str)},
                     {"tint", tint.get(float_json)},             {"type", type.get(kind_json)},
                     {"gapColor", gap_color.get(str)},           {"gapTint", gap_tint.get(float_json)},
                     {"fill", fill.get(str)},                    {"fillTint", fill_tint.get(float_json)},
                     {"edges", counted}};
}

// Gives the plain cells just outside the range the same stroke, flags and priority on the side
// that faces an edited one, so both cells of a shared edge agree. It reads the strokes from the
// table, so the edited cells must be written before it runs. `rows`, `cols` and `owners` have to
// describe this table.
void mirror_edited_cell_edges(doc::Table& table, const doc::CellRange& range, std::size_t rows, std::size_t cols,
                              bool right_to_left, const std::optional<CellStrokeEdit>& edit,
                              const RangeSides& edited, std::span<const doc::GridPos> owners) {
  if (!edit) return;
  // Holds for an unmerged cell that owns its position. Merged cells are left out, since one of
  // their sides can face several cells. The bounds are tested first because they guard the index
  // into `owners`.
  const auto plain = [&](std::size_t r, std::size_t c) {
    if (r >= rows || c >= cols || owners[r * cols + c] != doc::GridPos{r, c}) return false;
    const doc::Cell* cell = table.cell(r, c);
    return cell && cell->row_span <= 1 && cell->col_span <= 1;
  };
  // The same side copied from the same cell onto the same cell gives the same cell: positions
  // that held one cell before take one copy. A cell written in place was held by its position
  // alone, so its address names nothing else and is not remembered.
  std::map<std::array<std::uintptr_t, 4>, doc::CellList::Handle> written;
  const auto copy = [&](std::size_t r, std::size_t c, std::size_t side, std::size_t to_r, std::size_t to_c,
                        std::size_t to_side) {
    if (!edited.contains(r, c, side) || !plain(r, c) || !plain(to_r, to_c)) return;
    const doc::Cell& from = *table.cell(r, c);
    const doc::Cell* was = table.cell(to_r, to_c);
    // `was` is taken before the write, so it still names the object the position shared with
    // others. Edited cells that share one written object have the same source address too, which
    // lets a long border reuse one copy.
    const std::array<std::uintptr_t, 4> key{reinterpret_cast<std::uintptr_t>(was), reinterpret_cast<std::uintptr_t>(&from),
                                            side, to_side};
    const std::size_t index = to_r * cols + to_c;
    if (const auto it = written.find(key); it != written.end()) {
      table.cells.set(index, it->second);
      return;
    }
    // Copied out before `cell_mut`, which may replace objects in the cell list and so leave `from`
    // pointing at something else.
    const doc::CellStroke stroke = from.strokes[side];
    const bool defined = from.stroke_defined[side];
    const std::int32_t priority = from.stroke_priorities[side];
    const bool overrides = from.border_overrides[side];
    doc::Cell& to = *table.cell_mut(to_r, to_c);
    to.strokes[to_side] = stroke;
    to.stroke_defined[to_side] = defined;
    to.stroke_priorities[to_side] = priority;
    to.border_overrides[to_side] = overrides;
    if (&to != was) written.emplace(key, table.cells.handle(index));
  };
  constexpr std::size_t top = 0, left = 1, bottom = 2, right = 3;
  const EdgeSel& e = edit->edges;
  // Only outer edges need this: an inner edge lies between two cells of the range, and both are
  // targets of the edit. Testing for row 0 keeps `range.r0 - 1` from wrapping.
  if (e.top && range.r0 > 0)
    for (std::size_t c = range.c0; c <= range.c1; ++c) copy(range.r0, c, top, range.r0 - 1, c, bottom);
  if (e.bottom && range.r1 + 1 < rows)
    for (std::size_t c = range.c0; c <= range.c1; ++c) copy(range.r1, c, bottom, range.r1 + 1, c, top);
  // The range's first column is drawn on the left, or on the right in a right-to-left table.
  const std::size_t first_side = right_to_left ? right : left;
  const std::size_t last_side = right_to_left ? left : right;
  const bool first_chosen = right_to_left ? e.right : e.left;
  const bool last_chosen = right_to_left ? e.left : e.right;
  for (std::size_t r = range.r0; r <= range.r1; ++r) {
    if (first_chosen && range.c0 > 0) copy(r, range.c0, first_side, r, range.c0 - 1, last_side);
    if (last_chosen && range.c1 + 1 < cols) copy(r, range.c1, last_side, r, range.c1 + 1, first_side);
  }
}

namespace {

/// What "table.setCell" sets, read and checked before the change.
struct CellOptions {
  // As with the other fields, an empty value leaves what each cell has.
  std::optional<std::string> fill;
  std::optional<float> tint;
  std::optional<std::array<double, 4>> insets;
  std::optional<doc::VerticalJustification> vj;
  std::optional<doc::FirstBaseline> first_baseline;
  std::optional<double> first_baseline_min;
  std::optional<double> rotation;
  std::optional<std::string> text;
  std::optional<CellStrokeEdit> stroke;
};

// "vj" wins over the long spelling when both are given.
std::expected<std::optional<doc::VerticalJustification>, EngineError> vj_param(const json::Value& params,
                                                                                 std::string_view id) {
  auto name = str_param(params, "vj");
  if (!name) name = str_param(params, "verticalJustification");
  if (!name) return std::nullopt;
  if (auto vj = base::enum_from_name<doc::VerticalJustification>(*name)) return vj;
  return std::unexpected(bad(id, fmt::format("unknown vj `{}`", *name)));
}

std::expected<std::optional<double>, EngineError> rotation_param(const json::Value& params, std::string_view id) {
  const json::Value* v = present(params, "rotation");
  if (!v) return std::nullopt;
  const auto refused = [&] { return std::unexpected(bad(id, "rotation: 0, 90, 180 or 270 degrees")); };
  if (!v->is_number()) return refused();
  // `fmod` keeps the sign, so whole turns are removed first and a negative rest is lifted by 360:
  // 450 gives 90 and -90 gives 270. An infinite value becomes NaN, equals none of the four angles
  // and is refused.
  double turned = std::fmod(v->get<double>(), 360.0);
  if (turned < 0) turned += 360.0;
  if (turned != 0 && turned != 90 && turned != 180 && turned != 270) return refused();
  // -360 leaves -0, which is stored as 0.
  return turned == 0 ? 0.0 : turned;
}

// Stops at the first parameter that is refused. Names are checked against the document passed in,
// and nothing is written here.
std::expected<CellOptions, EngineError> cell_options(const doc::Document& document, const json::Value& params,
                                                     std::string_view id) {
  CellOptions out;
  auto fill = swatch_in(document, params, {"fill"}, id);
  if (!fill) return std::unexpected(std::move(fill.error()));
  out.fill = std::move(*fill);
  auto tint = num_in(params, "tint", id, 1);
  if (!tint) return std::unexpected(std::move(tint.error()));
  if (*tint) out.tint = static_cast<float>(**tint);
  out.insets = insets_param(params);
  auto vj = vj_param(params, id);
  if (!vj) return std::unexpected(std::move(vj.error()));
  out.vj = *vj;
  auto baseline = first_baseline_params(params, id);
  if (!baseline) return std::unexpected(std::move(baseline.error()));
  std::tie(out.first_baseline, out.first_baseline_min) = *baseline;
  auto rotation = rotation_param(params, id);
  if (!rotation) return std::unexpected(std::move(rotation.error()));
  out.rotation = *rotation;
  // A "text" that is not a string is ignored, not refused. An empty string is kept and clears the
  // cells.
  if (params.is_object() && params.contains("text") && params["text"].is_string()) out.text = text_param(params, "text");
  if (const json::Value* stroke = present(params, "stroke")) {
    auto edit = StrokeEdit::parse(document, *stroke, id);
    if (!edit) return std::unexpected(std::move(edit.error()));
    // `find` relies on `StrokeEdit::parse` having refused anything that is not an object, so this
    // has to stay after it. A stroke without "edges" applies to all of them.
    const auto edges_at = stroke->find("edges");
    auto edges = EdgeSel::parse(edges_at == stroke->end() ? nullptr : &*edges_at, id);
    if (!edges) return std::unexpected(std::move(edges.error()));
    out.stroke = CellStrokeEdit{std::move(*edit), *edges};
  }
  return out;
}

/// What a target cell is written from: its cell and, per side, the stroke drawn there before the
/// edit (none for a side not chosen), all by address in the table as it was. Targets with equal
/// keys are written alike.
using WriteKey = std::array<const void*, 5>;

/// The strokes drawn before the edit on the chosen sides of the targets with one key, and the
/// cell written for the first of them.
struct WriteGroup {
  // Copies, not addresses: writing the first cells may change the strokes that the keys point to.
  std::array<std::optional<doc::CellStroke>, 4> drawn;
  // Empty until the first target of the group is written; the others then take this handle.
  std::optional<doc::CellList::Handle> written;
};

}  // namespace

// Works in two passes: the first groups the targets by what they hold and what is drawn around
// them, the second writes one cell per group and shares it with the rest. The edited border is
// mirrored at the end.
CmdResult set_cell(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "table.setCell";
  auto at = target(session, params, k_id);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto read = cell_options(*(*state)->doc, params, k_id);
  if (!read) return std::unexpected(std::move(read.error()));
  const CellOptions& set = *read;
  return edit_table(session, *at, k_id, [&](doc::Table& t) -> CmdResult {
    // Owners only, so a merged cell is not written through the positions it covers.
    const std::vector<doc::GridPos> targets = t.selected_owners(at->range);
    // Every read of the stroke edit sees the table as it was before the command.
    std::int32_t priority = 0;
    doc::CellRange range = at->range;
    std::vector<doc::GridPos> owners;
    const bool rtl = t.options.direction == doc::TextDirection::right_to_left;
    if (set.stroke) {
      // Has to come before any address is taken below, because it may renumber priorities and
      // write cells. All sides edited by this command share the one number.
      priority = next_cell_stroke_priority(t);
      range = t.expand_range(at->range);
      owners = t.owners();
    }
    // Cells never written share one object: targets holding the same cell with the same strokes
    // drawn around it get one written copy between them, not one each.
    std::vector<WriteGroup> groups;
    // Targets without a cell keep 0, which is not read, as the second pass skips them as well.
    std::vector<std::size_t> group_of(targets.size(), 0);
    {
      // The keys are addresses and mean something only while the table is unchanged, so the map
      // and the reader end with this block, before the first write.
      std::map<WriteKey, std::size_t> by_key;
      std::optional<placed::SideStrokeReader> sides;
      if (set.stroke) sides.emplace(t, owners);
      for (std::size_t k = 0; k < targets.size(); ++k) {
        const doc::GridPos& pos = targets[k];
        const doc::Cell* cell = t.cell(pos.first, pos.second);
        if (!cell) continue;
        WriteKey key{cell, nullptr, nullptr, nullptr, nullptr};
        std::array<const doc::CellStroke*, 4> drawn{};
        if (set.stroke) {
          const auto chosen = set.stroke->edges.sides(range, pos.first, pos.second, cell->row_span, cell->col_span, rtl);
          for (std::size_t side = 0; side < 4; ++side) {
            if (!chosen[side]) continue;
            const auto segments = sides->read(pos.first, pos.second, side);
            // The same rule as in `drawn_side`: the first segment speaks for the side, and the
            // cell's own stroke is used when there is none.
            drawn[side] = segments.empty() ? &cell->strokes[side] : segments.front().stroke;
            key[side + 1] = drawn[side];
          }
        }
        // A target with a known key joins that group; a new key opens one at the next index. A
        // side that is not chosen stays null in the key, so it does not keep targets apart.
        const auto [it, fresh] = by_key.try_emplace(key, groups.size());
        if (fresh) {
          WriteGroup& g = groups.emplace_back();
          for (std::size_t side = 0; side < 4; ++side)
            if (drawn[side]) g.drawn[side] = *drawn[side];
        }
        group_of[k] = it->second;
      }
    }
    // Covers the grown range because an owner can lie outside the one asked for. Without a stroke
    // edit the range is not grown, but then no side is inserted either.
    RangeSides edited(range);
    const std::size_t ncols = t.ncols();
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const doc::GridPos& pos = targets[k];
      if (!t.cell(pos.first, pos.second)) continue;
      WriteGroup& g = groups[group_of[k]];
      // Noted for every target, also those that only take a shared copy below; otherwise their
      // border would not be mirrored.
      for (std::size_t side = 0; side < 4; ++side)
        if (g.drawn[side]) edited.insert(pos.first, pos.second, side);
      const std::size_t index = pos.first * ncols + pos.second;
      if (g.written) {
        t.cells.set(index, *g.written);
        continue;
      }
      doc::Cell* cell = t.cell_mut(pos.first, pos.second);
      if (set.fill) cell->fill = *set.fill;
      if (set.tint) cell->fill_tint = *set.tint;
      if (set.insets) cell->insets = *set.insets;
      if (set.vj) cell->vj = *set.vj;
      if (set.first_baseline) cell->first_baseline = *set.first_baseline;
      if (set.first_baseline_min) cell->first_baseline_min = *set.first_baseline_min;
      if (set.rotation) cell->rotation = *set.rotation;
      if (set.text) cell->text.replace(0, cell->text.len(), *set.text);
      for (std::size_t side = 0; side < 4; ++side) {
        if (!g.drawn[side]) continue;
        // Starts from the stroke that was drawn, which may have come from the neighbour. If the
        // side showed the neighbour's 2 pt line and only a colour is set, this cell now holds a 2
        // pt line in the new colour.
        cell->strokes[side] = set.stroke->stroke.apply(*g.drawn[side]);
        cell->border_overrides[side] = true;
        cell->stroke_defined[side] = true;
        cell->stroke_priorities[side] = priority;
      }
      // Taken after all fields are set, since the other targets of the group get exactly this
      // cell.
      g.written = t.cells.handle(index);
    }
    // Runs after the last target is written, because it copies the finished strokes. Without a
    // stroke edit `owners` is empty, and the call returns before using it.
    mirror_edited_cell_edges(t, range, t.nrows(), t.ncols(), rtl, set.stroke, edited, owners);
    return json::Value();
  });
}

}  // namespace vt::engine::cmd::table
