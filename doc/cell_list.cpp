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

// As a vector of cells reads, with its message, but each cell read straight into its handle, so
// the cells are never held twice.
json::Status read_json(const json::Value& v, CellList& out) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence"));
  CellList read;
  read.reserve(v.size());
  for (const json::Value& e : v) {
    Cell cell;
    if (auto st = read_json(e, cell); !st) return st;
    read.push_back(std::move(cell));
  }
  out = std::move(read);
  return {};
}

}  // namespace vt::doc
