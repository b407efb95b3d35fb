#include "engine/cmd/table/options.h"

#include "base/json.h"

#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/structure.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

template <class T>
json::Value list_json(const std::vector<T>& values) {
  json::Value out = json::Value::array();
  for (const T& v : values) out.push_back(json::to_value(v));
  return out;
}

json::Value cell_json(std::size_t r, std::size_t c, const doc::Cell& cell) {
  return json::Value{{"row", r},
                     {"col", c},
                     {"rowSpan", cell.row_span},
                     {"colSpan", cell.col_span},
                     {"text", cell.text.text()},
                     {"fill", cell.fill},
                     {"insets", cell.insets},
                     {"vj", json::to_value(cell.vj)},
                     {"firstBaseline", json::to_value(cell.first_baseline)},
                     {"firstBaselineMin", cell.first_baseline_min},
                     {"rotation", cell.rotation},
                     {"style", cell.style}};
}

}  // namespace

CmdResult get(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "table.get";
  auto at = target(session, params, k_id);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* story = (*state)->doc->story(at->story);
  const auto it = story ? story->tables.find(at->table) : decltype(story->tables.end()){};
  if (!story || it == story->tables.end()) return std::unexpected(bad(k_id, "no table"));
  const doc::Table& t = *it->second;

  json::Value cells = json::Value::array();
  const std::vector<doc::GridPos> owners = t.owners();
  for (std::size_t r = 0; r < t.nrows(); ++r) {
    for (std::size_t c = 0; c < t.ncols(); ++c) {
      if (owners[r * t.ncols() + c] != doc::GridPos{r, c}) continue;
      if (const doc::Cell* cell = t.cell(r, c)) cells.push_back(cell_json(r, c, *cell));
    }
  }
  const std::optional<std::size_t> anchor = table_mark(*story, at->table);
  return json::Value{{"story", at->story.value},
                     {"table", at->table},
                     {"anchor", anchor ? json::Value(*anchor) : json::Value()},
                     {"rows", list_json(t.rows)},
                     {"columns", list_json(t.columns)},
                     {"headerRows", t.header_rows()},
                     {"footerRows", t.footer_rows()},
                     {"cells", std::move(cells)},
                     {"options", json::to_value(t.options)},
                     {"range", json::Value{{"r0", at->range.r0}, {"c0", at->range.c0}, {"r1", at->range.r1}, {"c1", at->range.c1}}},
                     {"style", t.style}};
}

}  // namespace vt::engine::cmd::table
