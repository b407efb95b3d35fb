#include "doc/cell_list.h"

#include <unordered_set>

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

std::size_t CellList::distinct() const {
  std::unordered_set<const Cell*> seen;
  for (const Handle& h : cells_) seen.insert(&*h);
  return seen.size();
}

void write_json(json::Out& o, const CellList& cells) {
  o.begin_array();
  for (const Cell& c : cells) write_json(o, c);
  o.end_array();
}

json::Status read_json(const json::Value& v, CellList& out) {
  std::vector<Cell> cells;
  if (auto st = json::Codec<std::vector<Cell>>::read(v, cells); !st) return st;
  out = CellList(std::move(cells));
  return {};
}

}  // namespace vt::doc
