#pragma once
// Small documents of items for the lookup, edit and hit-testing tests.

#include <cstdint>
#include <vector>

#include "doc/document.h"
#include "geom/shapes.h"

namespace vt::doc::test_items {

inline Item frame(std::uint64_t id, geom::Rect r = {0, 0, 10, 10}, LayerId layer = LayerId{1}) {
  return Item::make(ItemId{id}, layer, Shape::rectangle, geom::shapes::rectangle(r));
}

inline Item group_of(std::uint64_t id, std::vector<Item> members, geom::Affine xf = {}) {
  Item g = Item::make(ItemId{id}, LayerId{1}, Shape::group, {});
  g.xf = xf;
  Content::Group content;
  for (auto& m : members) content.items.emplace_back(std::move(m));
  g.content.kind = std::move(content);
  return g;
}

inline Spread spread_of(std::uint64_t id, std::vector<Item> items) {
  Spread s;
  s.id = SpreadId{id};
  for (auto& it : items) s.items.emplace_back(std::move(it));
  return s;
}

/// A document holding the given document and parent spreads, its counter past every id used.
inline Document document_of(std::vector<Spread> spreads, std::vector<Spread> parents = {}, std::uint64_t next_id = 1000) {
  Document d;
  for (auto& s : spreads) d.spreads.make_mut().emplace_back(std::move(s));
  for (auto& s : parents) d.parents.make_mut().emplace_back(std::move(s));
  d.next_id = next_id;
  return d;
}

}  // namespace vt::doc::test_items
