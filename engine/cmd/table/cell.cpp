#include "engine/cmd/table/cell.h"

#include "base/json.h"

#include <cmath>

#include <fmt/format.h>

#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "compose/table.h"
#include "doc/paint.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;
namespace placed = ::vt::compose::table;

namespace {

const json::Value* present(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() || it->is_null() ? nullptr : &*it;
}

constexpr std::string_view k_plain_types[] = {"solid",        "dotted",        "thickThin", "thinThick",
                                              "thinThin",     "thickThick",    "thinThickThin",
                                              "thickThinThick", "wavy",        "hashed"};

std::expected<doc::StrokeType, EngineError> read_type(const doc::Document& document, const json::Value& v,
                                                      std::string_view id) {
  if (v.is_string()) {
    const std::string& name = v.get_ref<const std::string&>();
    if (std::ranges::find(k_plain_types, name) == std::end(k_plain_types))
      return std::unexpected(bad(id, fmt::format("unknown stroke type {}", v.dump())));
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
    const bool sound = stripes->bands.size() <= 64 && std::ranges::all_of(stripes->bands, [](const doc::StripeBand& b) {
      return std::isfinite(b.start) && std::isfinite(b.width) && b.start >= 0 && b.width >= 0;
    });
    if (!sound) return std::unexpected(bad(id, "stripes need up to 64 bands of non-negative numbers"));
  }
  if (const auto* style = std::get_if<doc::StrokeType::Style>(&read->kind)) {
    const bool known = std::ranges::any_of(document.stroke_styles,
                                           [&](const doc::StrokeStyleDef& s) { return s.name == style->name; });
    if (!known) return std::unexpected(bad(id, fmt::format("no stroke style `{}`", style->name)));
  }
  return *read;
}

}  // namespace

std::expected<std::optional<std::string>, EngineError> swatch_in(const doc::Document& document,
                                                                 const json::Value& params,
                                                                 std::initializer_list<std::string_view> keys,
                                                                 std::string_view id) {
  for (std::string_view key : keys) {
    const json::Value* v = present(params, key);
    if (!v) continue;
    if (!v->is_string()) return std::unexpected(bad(id, fmt::format("{} must be a swatch name", key)));
    const std::string& name = v->get_ref<const std::string&>();
    if (name != "[None]" && !document.swatch(name))
      return std::unexpected(bad(id, fmt::format("no swatch `{}`", name)));
    return name;
  }
  return std::nullopt;
}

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
  attrs.apply_to(stroke);
  if (default_dashes) {
    const double w = stroke.weight < 1 ? 1.0 : stroke.weight;
    stroke.kind = doc::StrokeType{doc::StrokeType::Dashed{{3 * w, 2 * w}}};
  }
  return stroke;
}

std::expected<EdgeSel, EngineError> EdgeSel::parse(const json::Value* value, std::string_view id) {
  EdgeSel all{true, true, true, true, true, true};
  if (!value || value->is_null()) return all;
  const auto unknown = [&](const json::Value& v) {
    return std::unexpected(bad(
        id, fmt::format("unknown edge {}; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical",
                        v.dump())));
  };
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
  if (out == EdgeSel{}) return std::unexpected(bad(id, "no edges chosen"));
  return out;
}

std::array<bool, 4> EdgeSel::sides(const doc::CellRange& range, std::size_t row, std::size_t col,
                                   std::uint32_t row_span, std::uint32_t col_span, bool right_to_left) const {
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

std::int32_t next_cell_stroke_priority(doc::Table& table) {
  if (table.cells.empty()) return 1;
  constexpr std::int32_t k_top = std::numeric_limits<std::int32_t>::max();
  std::int32_t m = std::numeric_limits<std::int32_t>::min();
  for (const doc::Cell& c : table.cells)
    for (std::int32_t p : c.stroke_priorities) m = std::max(m, p);
  if (m < k_top) return m < 0 ? 1 : m + 1;
  std::set<std::int32_t> distinct;
  for (const doc::Cell& c : table.cells)
    for (std::int32_t p : c.stroke_priorities)
      if (p > 0) distinct.insert(p);
  std::map<std::int32_t, std::int32_t> renumbered;
  std::int32_t next = 0;
  for (std::int32_t p : distinct) renumbered.emplace(p, next < k_top ? ++next : next);
  for (doc::Cell& c : table.cells)
    for (std::int32_t& p : c.stroke_priorities)
      if (p > 0) p = renumbered.at(p);
  return static_cast<std::int32_t>(std::min<std::size_t>(distinct.size(), k_top - 1)) + 1;
}

std::optional<doc::CellStroke> drawn_side(const doc::Table& table, std::span<const doc::GridPos> owners,
                                          std::size_t row, std::size_t col, std::size_t side) {
  const doc::Cell* cell = table.cell(row, col);
  if (!cell || side > 3) return std::nullopt;
  const std::vector<placed::SideStroke> segments = placed::cell_side_strokes(table, owners, row, col, side);
  if (!segments.empty()) return segments.front().stroke;
  return cell->strokes[side];
}

namespace {

/// A value that is the same for every part, or null once two differ.
struct Slot {
  std::optional<json::Value> value;
  void merge(const json::Value& v) {
    if (!value) {
      value = v;
    } else if (*value != v) {
      value = json::Value();
    }
  }
  [[nodiscard]] json::Value get() const { return value.value_or(json::Value()); }
};

/// A single-precision value as its shortest float form reads.
json::Value float_json(float v) {
  auto parsed = json::parse(fmt::format("{}", v));
  return parsed ? std::move(*parsed) : json::Value(v);
}

json::Value kind_json(const doc::StrokeType& kind) {
  auto parsed = json::parse(json::to_text(kind, json::Style::compact));
  return parsed ? std::move(*parsed) : json::to_value(kind);
}

}  // namespace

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
  const doc::CellRange range = t.expand_range(at->range);
  const std::vector<doc::GridPos> owners = t.owners();
  const bool rtl = t.options.direction == doc::TextDirection::right_to_left;

  Slot weight, color, tint, type, gap_color, gap_tint, fill, fill_tint;
  // A line between two cells is met from both of them; it counts once.
  using Key = std::tuple<std::optional<doc::GridPos>, bool, std::size_t, doc::GridPos>;
  std::set<Key> counted;
  for (const doc::GridPos& pos : t.selected_owners(at->range)) {
    const doc::Cell* cell = t.cell(pos.first, pos.second);
    if (!cell) continue;
    fill.merge(cell->fill);
    fill_tint.merge(float_json(cell->fill_tint));
    const std::array<bool, 4> chosen = edges->sides(range, pos.first, pos.second, cell->row_span, cell->col_span, rtl);
    for (std::size_t side = 0; side < 4; ++side) {
      if (!chosen[side]) continue;
      for (const placed::SideStroke& seg : placed::cell_side_strokes(t, owners, pos.first, pos.second, side)) {
        const bool horizontal = side == 0 || side == 2;
        Key key = seg.neighbour ? Key{std::min(pos, *seg.neighbour), horizontal, seg.boundary, std::max(pos, *seg.neighbour)}
                                : Key{std::nullopt, horizontal, seg.boundary, pos};
        if (!counted.insert(std::move(key)).second) continue;
        weight.merge(seg.stroke.weight);
        color.merge(seg.stroke.color);
        tint.merge(float_json(seg.stroke.tint));
        type.merge(kind_json(seg.stroke.kind));
        gap_color.merge(seg.stroke.gap_color);
        gap_tint.merge(float_json(seg.stroke.gap_tint));
      }
    }
  }
  return json::Value{{"weight", weight.get()},       {"color", color.get()},     {"tint", tint.get()},
                     {"type", type.get()},           {"gapColor", gap_color.get()}, {"gapTint", gap_tint.get()},
                     {"fill", fill.get()},           {"fillTint", fill_tint.get()}, {"edges", counted.size()}};
}

}  // namespace vt::engine::cmd::table
