#include <algorithm>
#include <limits>
#include <map>

#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {

std::vector<base::Shared<StoryPiece>> Story::adopt_tables(const Story& other) {
  auto pieces = other.pieces_;
  if (other.tables.empty()) return pieces;
  // An empty story takes the tables as they are: no key of its own can clash.
  if (is_empty()) {
    tables = other.tables;
    return pieces;
  }
  std::vector<std::uint64_t> used;
  used.reserve(tables.size());
  for (const auto& entry : tables) used.push_back(entry.first);
  std::uint64_t key = next_local_id(std::move(used));
  std::map<std::uint64_t, std::uint64_t> renamed;
  for (const auto& [old_key, table] : other.tables) {
    base::Shared<Table> moved = table;
    if (moved->id != key) moved.make_mut().id = key;
    tables.insert_or_assign(key, std::move(moved));
    renamed.emplace(old_key, key);
    do {
      key = key == std::numeric_limits<std::uint64_t>::max() ? 1 : key + 1;
    } while (tables.contains(key));
  }
  // Only pieces holding a keyed paragraph are copied; a key naming no table is cleared.
  for (base::Shared<StoryPiece>& shared : pieces) {
    const auto& paras = shared->paras;
    if (std::none_of(paras.begin(), paras.end(), [](const ParaFormat& f) { return f.table.has_value(); })) continue;
    for (ParaFormat& f : shared.make_mut().paras) {
      if (!f.table) continue;
      const auto it = renamed.find(*f.table);
      f.table = it != renamed.end() ? std::optional(it->second) : std::nullopt;
    }
  }
  return pieces;
}

}  // namespace vt::doc
