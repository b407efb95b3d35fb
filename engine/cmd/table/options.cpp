/*
 * Changes a table's options and writes out a whole table as JSON. `options` reads the border
 * before the edit opens, then applies the parameters it was given inside `edit_table`, with the
 * alternating fills read by `parse_alt` and `read_alt`. `write_get` resolves its target, then
 * streams the table to a `json::Out`, and `get` runs the same writer through `tree_of` to return a
 * value. Keys are emitted in sorted order in both the table object and its cells, so a new key
 * belongs at its alphabetical place.
 */
#include "engine/cmd/table/options.h"

#include "base/json.h"
#include "base/json_compact.h"

#include <algorithm>
#include <limits>

#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/cell.h"
#include "engine/cmd/table/structure.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;
using json::PlainKey;

namespace {

/// The stored form as its text reads: a single-precision tint is 0.2, not the double it widens to.
template <class T>
json::Value stored_json(const T& v) {
  // Writing shortens the float and parsing takes the double nearest to that text. Should the text
  // not parse, the direct conversion stands in.
  auto parsed = json::parse(json::to_text(v, json::Style::compact));
  return parsed ? std::move(*parsed) : json::to_value(v);
}

template <class T>
json::Value list_json(const std::vector<T>& values) {
  // Starting from an array makes an empty list come out as [] and not as null.
  json::Value out = json::Value::array();
  for (const T& v : values) out.push_back(json::to_value(v));
  return out;
}

/// The stored names of an enumerated cell setting, by value.
template <class E>
std::string_view enum_text(E value) {
  // Built once per enumeration type, on the first call. The returned view points into this static
  // vector, so it stays valid after the call.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& e : enum_names(E{})) {
      const auto k = static_cast<std::size_t>(e.value);
      // The table only grows, so values may be listed in any order; numbers that no enumerator
      // uses are left as empty strings.
      if (out.size() <= k) out.resize(k + 1);
      out[k] = json::to_value(e.value).template get<std::string>();
    }
    return out;
  }();
  // `at` throws for a value beyond the largest one listed.
  return names.at(static_cast<std::size_t>(value));
}

// Keys go in sorted order, as the tree `tree_of` builds holds them, so that text written directly
// reads as that tree's does. `Writer` is `json::Out` or, for compact text, `json::CompactText`.
template <class Writer>
void write_cell(Writer& out, std::size_t r, std::size_t c, const doc::Cell& cell) {
  out.begin_object();
  out.key(PlainKey("col"));
  out.unsigned_integer(c);
  out.key(PlainKey("colSpan"));
  out.unsigned_integer(cell.col_span);
  out.key(PlainKey("fill"));
  out.string(cell.fill);
  out.key(PlainKey("firstBaseline"));
  out.string(enum_text(cell.first_baseline));
  out.key(PlainKey("firstBaselineMin"));
  out.number(cell.first_baseline_min);
  out.key(PlainKey("insets"));
  out.begin_array();
  for (double inset : cell.insets) out.number(inset);
  out.end_array();
  out.key(PlainKey("rotation"));
  out.number(cell.rotation);
  out.key(PlainKey("row"));
  out.unsigned_integer(r);
  out.key(PlainKey("rowSpan"));
  out.unsigned_integer(cell.row_span);
  out.key(PlainKey("style"));
  out.string(cell.style);
  out.key(PlainKey("text"));
  out.string(cell.text.text());
  out.key(PlainKey("vj"));
  out.string(enum_text(cell.vj));
  out.end_object();
}

/// About the compact text of a default cell, to make room for the cells at once.
constexpr std::size_t k_cell_bytes = 200;

/// Header and footer rows a table may have.
constexpr std::uint64_t k_max_edge_rows = 100;

std::optional<std::size_t> edge_rows(const json::Value& params, std::string_view key) {
  const auto n = id_param(params, key);
  if (!n) return std::nullopt;
  // Larger counts are cut to 100 without an error. A missing count stays distinct from 0, which
  // removes the rows.
  return static_cast<std::size_t>(std::min(*n, k_max_edge_rows));
}

}  // namespace

// `out` is both the starting point and the result: a member absent from `value` keeps what the
// caller passed in.
doc::AltFills read_alt(const json::Value& value, doc::AltFills out) {
  // Saturates before narrowing: 5,000,000,000 becomes 4,294,967,295, where a bare cast would wrap
  // to 705,032,704.
  const auto count = [&](std::string_view key, std::uint32_t& field) {
    if (const auto n = id_param(value, key))
      field = static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()));
  };
  // A tint past 0 to 1 is no tint a page can show, and past the float range no value the file
  // can hold.
  const auto tint = [&](std::string_view key, float& field) {
    if (const auto it = value.find(key); it != value.end() && it->is_number())
      field = static_cast<float>(std::clamp(it->get<double>(), 0.0, 1.0));
  };
  // The readers below expect an object. Any other value leaves the fills as they came, so a plain
  // `true` reaching this through `parse_alt` gives the default pattern.
  if (!value.is_object()) return out;
  count("first", out.first);
  count("next", out.next);
  count("skipFirst", out.skip_first);
  count("skipLast", out.skip_last);
  if (auto c = str_param(value, "firstColor")) out.first_color = std::move(*c);
  if (auto c = str_param(value, "nextColor")) out.next_color = std::move(*c);
  tint("firstTint", out.first_tint);
  tint("nextTint", out.next_tint);
  return out;
}

std::optional<doc::AltFills> parse_alt(const json::Value& value) {
  if (value.is_null()) return std::nullopt;
  return read_alt(value, doc::AltFills{});
}

CmdResult options(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "table.options";
  auto at = target(session, params, k_id);
  if (!at) return std::unexpected(std::move(at.error()));
  std::optional<StrokeEdit> border;
  // A null border counts as absent. Parsing needs the document and happens before the edit, so a
  // malformed stroke is refused with nothing changed.
  if (params.contains("border") && !params["border"].is_null()) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    auto edit = StrokeEdit::parse(*(*state)->doc, params["border"], k_id);
    if (!edit) return std::unexpected(std::move(edit.error()));
    border = std::move(*edit);
  }
  return edit_table(session, *at, k_id, [&](doc::Table& t) -> CmdResult {
    doc::TableOptions& o = t.options;
    // Handled first because it can fail: an unknown direction returns before any other option is
    // written. The spacing and repeat members below are skipped when their type is wrong.
    if (params.contains("direction")) {
      auto direction = json::from_value<doc::TextDirection>(params["direction"]);
      if (!direction) return std::unexpected(bad(k_id, direction.error().message));
      o.direction = *direction;
    }
    if (border) {
      // The edit is laid over the current border. Resetting `borders` alongside means no earlier
      // value there outlasts the new one.
      o.border = border->apply(o.border);
      o.borders = {};
    }
    if (params.contains("spaceBefore") && params["spaceBefore"].is_number())
      o.space_before = params["spaceBefore"].get<double>();
    if (params.contains("spaceAfter") && params["spaceAfter"].is_number())
      o.space_after = params["spaceAfter"].get<double>();
    if (params.contains("repeatHeader") && params["repeatHeader"].is_boolean())
      o.repeat_header = params["repeatHeader"].get<bool>();
    if (params.contains("repeatFooter") && params["repeatFooter"].is_boolean())
      o.repeat_footer = params["repeatFooter"].get<bool>();
    // Null has a meaning here, unlike for the border: it removes the fills, while a missing key
    // keeps them. An object is read over the defaults, not over the present fills, so {"first": 2}
    // also resets the colors and tints.
    if (params.contains("altRows")) o.alt_rows = parse_alt(params["altRows"]);
    if (params.contains("altCols")) o.alt_cols = parse_alt(params["altCols"]);
    const std::optional<std::size_t> header = edge_rows(params, "headerRows");
    const std::optional<std::size_t> footer = edge_rows(params, "footerRows");
    if (header || footer) {
      // A count given alone leaves the other at its present value.
      const std::size_t h = header.value_or(t.header_rows());
      const std::size_t f = footer.value_or(t.footer_rows());
      // At least one body row has to remain, so missing rows are appended before the counts are
      // set. Three rows with 2 header and 2 footer rows need 5, hence 2 are added.
      if (t.nrows() < h + f + 1) t.insert_rows(t.nrows(), h + f + 1 - t.nrows());
      t.set_header_footer(h, f);
    }
    return json::Value{{"options", stored_json(t.options)}};
  });
}

std::expected<void, EngineError> write_get(Session& session, const json::Value& params, json::Out& out) {
  static constexpr std::string_view k_id = "table.get";
  auto at = target(session, params, k_id);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* story = (*state)->doc->story(at->story);
  const doc::Table* found = find_table(*(*state)->doc, at->story, at->table);
  // The lookups that can fail all come before the first write, so an error leaves `out` without a
  // half-written object.
  if (!found) return std::unexpected(bad(k_id, "no table"));
  const doc::Table& t = *found;
  const std::optional<std::size_t> anchor = table_mark(*story, at->table);

  // Keys in sorted order, as in `write_cell`.
  out.begin_object();
  out.key("anchor");
  if (anchor) {
    out.unsigned_integer(*anchor);
  } else {
    out.null();
  }
  out.key("cells");
  out.begin_array();
  const std::vector<doc::GridPos> owners = t.owners();
  const auto each_cell = [&](auto&& write) {
    for (std::size_t r = 0; r < t.nrows(); ++r) {
      for (std::size_t c = 0; c < t.ncols(); ++c) {
        // Covered positions are skipped: a cell merged over 2×2 at (0, 0) is written there and
        // passed over at (0, 1), (1, 0) and (1, 1).
        if (owners[r * t.ncols() + c] != doc::GridPos{r, c}) continue;
        if (const doc::Cell* cell = t.cell(r, c)) write(r, c, *cell);
      }
    }
  };
  // A quarter of a million cells are 3 million items: compact text takes them without a call each.
  if (auto* compact = dynamic_cast<json::CompactOut*>(&out)) {
    // An estimate to avoid repeated growth, counting covered positions too: 250,000 positions
    // reserve 50 million bytes. The text may turn out longer or shorter.
    compact->reserve(owners.size() * k_cell_bytes);
    // Both branches instantiate the same `write_cell`, so the members and their order cannot drift
    // apart between the two writers.
    each_cell([&](std::size_t r, std::size_t c, const doc::Cell& cell) { write_cell(compact->whole_value(), r, c, cell); });
  } else {
    each_cell([&](std::size_t r, std::size_t c, const doc::Cell& cell) { write_cell(out, r, c, cell); });
  }
  out.end_array();
  out.key("columns");
  out.value(list_json(t.columns));
  out.key("footerRows");
  out.unsigned_integer(t.footer_rows());
  out.key("headerRows");
  out.unsigned_integer(t.header_rows());
  out.key("options");
  // The options hold the single-precision tints, so they take the way through text that the
  // columns and rows do without.
  out.value(stored_json(t.options));
  out.key("range");
  out.begin_object();
  out.key("c0");
  // Both ends are inclusive, so a single cell has c0 equal to c1 and r0 equal to r1. A caller that
  // named no cells learns here what its target resolved to.
  out.unsigned_integer(at->range.c0);
  out.key("c1");
  out.unsigned_integer(at->range.c1);
  out.key("r0");
  out.unsigned_integer(at->range.r0);
  out.key("r1");
  out.unsigned_integer(at->range.r1);
  out.end_object();
  out.key("rows");
  out.value(list_json(t.rows));
  out.key("story");
  out.unsigned_integer(at->story.value);
  out.key("style");
  out.string(t.style);
  out.key("table");
  out.unsigned_integer(at->table);
  out.end_object();
  return {};
}

CmdResult get(Session& session, const json::Value& params) { return tree_of(write_get, session, params); }

}  // namespace vt::engine::cmd::table
